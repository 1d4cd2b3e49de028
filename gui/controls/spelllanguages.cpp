/*
 * Answers which spelling languages exist and whether a word is spelled correctly, from one
 * constant table and the spell checker. Look-ups turn a stored language code into an index or a
 * row of that table. The two spelling questions share one pattern: create a checker from a
 * language and an optional dictionary, ask it, then release it. The release call takes no
 * argument, so it must follow a successful create exactly once, and the answer has to be read
 * before it. InstallSpellCheckWord must run before the word test elsewhere gets its answers from
 * here.
 */
#include "gui/controls/spelllanguages.h"

#include <cstring>

#include "document/dvkspell.h"
#include "gui/controls/appprefs.h"
#include "text/spellcheckword.h"

// The first field is the key for look-ups and the fifth names the dictionary; they often differ,
// so one can't stand for the other: "de_DE" goes with "de_DE_frami" and "ru" with "russian-aot".
// The last field is a sum of SpellLanguageFlags: 7 is 1 + 2 + 4 (built-in, Hunspell and
// hyphenation), 6 is 2 + 4 and 2 is Hunspell alone. Look-ups return positions in this array, so a
// new or moved row shifts the index of those after it. A new row goes before the null row and
// raises SPELL_LANGUAGE_COUNT too.
const SpellLanguage SpellLanguageTable[] = {
    {"af_ZA", "hyph-af.tex", "Afrikaans", "afrikaans-102", "af_ZA", 6},
    {"sq_AL", "hyph-sq.tex", "Albanian", "albanian-101", "sq_AL", 6},
    {"am_ET", "hyph-ar.tex", "Amharic", "amharic-101", "am_ET", 2},
    {"ar", "hyph-ar.tex", "Arabic", "arabic-102", "ar", 2},
    {"hy_am_e_1940", "hyph-hy.tex", "Armenian (Eastern reformed)", "armenian-eastern-reformed-101", "hy_am_e_1940", 6},
    {"hy_AM_e_cl", "hyph-hy.tex", "Armenian (Eastern traditional)", "armenian-eastern-traditional-101", "hy_AM_e_cl", 6},
    {"hy_AM_western", "hyph-hy.tex", "Armenian (Western)", "armenian-western-101", "hy_AM_western", 6},
    {"az-Latn-AZ", "hyph-ar.tex", "Azeri (Latin)", "azerbaijani-101", "az-Latn-AZ", 2},
    {"eu", "hyph-eu.tex", "Basque", "basque-102", "eu", 6},
    {"bs_BA", "hyph-hr.tex", "Bosnian (Latin)", "bosnian-101", "bs_BA", 6},
    {"br_FR", "hyph-ar.tex", "Breton", "breton-101", "br_FR", 2},
    {"bg", "hyph-bg.tex", "Bulgarian", "bulgarian-101", "bg_BG", 7},
    {"be-classic", "hyph-be.tex", "Belarusian (Classic)", "belarusian-classic-101", "be-classic", 6},
    {"be-official", "hyph-be.tex", "Belarusian (Official)", "belarusian-official-101", "be-official", 6},
    {"ca_ES", "hyph-ca.tex", "Catalan", "catalan-102", "ca_ES", 6},
    {"ca_ES-valencia", "hyph-ca.tex", "Catalan (Valencia)", "catalan-valencia-102", "ca_ES-valencia", 6},
    {"hr", "hyph-hr.tex", "Croatian", "croatian-101", "hr_HR", 7},
    {"cs", "hyph-cs.tex", "Czech", "czech-101", "cs_CZ", 7},
    {"da", "hyph-da.tex", "Danish", "danish-101", "da_DK", 7},
    {"nl", "hyph-nl.tex", "Dutch", "dutch-101", "nl_NL", 7},
    {"en_AU", "hyph-en-gb.tex", "English (Australia)", "english-au-101", "en_AU", 6},
    {"en_CA", "hyph-en-gb.tex", "English (Canada)", "english-ca-101", "en_CA", 6},
    {"en_NZ", "hyph-en-gb.tex", "English (New Zealand)", "english-nz-101", "en_NZ", 6},
    {"en_GB", "hyph-en-gb.tex", "English (United Kingdom)", "english-gb-101", "en_GB", 7},
    {"en_US", "hyph-en-us.tex", "English (United States)", "english-us-101", "en_US", 7},
    {"en_ZA", "hyph-en-gb.tex", "English (South Africa)", "english-za-101", "en_ZA", 6},
    {"et", "hyph-et.tex", "Estonian", "estonian-101", "et_EE", 7},
    {"fo_FO", "hyph-ar.tex", "Faeroese", "faroese-101", "fo_FO", 2},
    {"fr-classique", "hyph-fr.tex", "French (classic)", "french-classic-101", "fr-classique", 6},
    {"fr-toutesvariantes", "hyph-fr.tex", "French (combined)", "french-combined-101", "fr-toutesvariantes", 6},
    {"fr-moderne", "hyph-fr.tex", "French (modern)", "french-modern-101", "fr-moderne", 6},
    {"fr_FR", "hyph-fr.tex", "French (reformed)", "french-reformed-101", "fr-reforme1990", 7},
    {"fy_NL", "hyph-ar.tex", "Frisian", "frisian-101", "fy_NL", 2},
    {"gl", "hyph-gl.tex", "Galician", "galician-101", "gl", 6},
    {"ka-GE", "hyph-ka.tex", "Georgian", "georgian-101", "ka-GE", 6},
    {"de_AT_frami", "hyph-de-1996.tex", "German (Austria)", "german-at-101", "de_AT_frami", 6},
    {"de_DE", "hyph-de-1996.tex", "German (Germany)", "german-de-101", "de_DE_frami", 7},
    {"de_DE_OLDSPELL", "hyph-de-1901.tex", "German (Germany, old)", "german-de-oldspell-101", "de_DE_OLDSPELL", 6},
    {"de_CH_frami", "hyph-de-1996.tex", "German (Switzerland)", "german-ch-101", "de_CH_frami", 6},
    {"el_GR", "hyph-el-monoton.tex", "Greek", "greek-101", "el_GR", 6},
    {"he_IL", "hyph-ar.tex", "Hebrew", "hebrew-101", "he_IL", 6},
    {"hu", "hyph-hu.tex", "Hungarian", "hungarian-101", "hu_HU", 7},
    {"is", "hyph-is.tex", "Icelandic", "icelandic-101", "is", 7},
    {"id_ID", "hyph-id.tex", "Indonesian", "indonesian-101", "id_ID", 6},
    {"it", "hyph-it.tex", "Italian", "italian-101", "it_IT", 7},
    {"kk", "hyph-ar.tex", "Kazakh", "kazakh-101", "kk", 2},
    {"ko-KR", "hyph-ar.tex", "Korean", "korean-101", "ko-KR", 2},
    {"la", "hyph-la.tex", "Latin", "latin-102", "la", 6},
    {"la_Classical", "hyph-la-x-classic.tex", "Latin (classical)", "latin-classical-102", "la_Classical", 7},
    {"lv_LV", "hyph-lv.tex", "Latvian", "latvian-101", "lv_LV", 6},
    {"lt", "hyph-lt.tex", "Lithuanian", "lithuanian-101", "lt", 6},
    {"lb_LU", "hyph-ar.tex", "Luxembourgish", "luxembourgish-101", "lb_LU", 2},
    {"mk_MK", "hyph-mk.tex", "Macedonian", "macedonian-101", "mk_MK", 6},
    {"ms_MY", "hyph-id.tex", "Malay", "malay-101", "ms_MY", 6},
    {"mt_MT", "hyph-ar.tex", "Maltese", "maltese-101", "mt_MT", 2},
    {"nb_NO", "hyph-nb.tex", "Norwegian (Bokmal)", "norwegian-bokmal-101", "nb_NO", 6},
    {"nn_NO", "hyph-nn.tex", "Norwegian (Nynorsk)", "norwegian-nynorsk-101", "nn_NO", 6},
    {"oc_FR", "hyph-oc.tex", "Occitan", "occitan-102", "oc_FR", 6},
    {"pl", "hyph-pl.tex", "Polish", "polish-101", "pl_PL", 7},
    {"pt_BR", "hyph-pt.tex", "Portuguese (Brazil)", "portuguese-br-101", "pt_BR", 7},
    {"pt_PT", "hyph-pt.tex", "Portuguese (Portugal)", "portuguese-pt-101", "pt_PT", 7},
    {"quz_EC", "hyph-ar.tex", "Quechua", "quechua-102", "quz_EC", 2},
    {"rm", "hyph-rm.tex", "Rhaeto-Romanic", "romansh-101", "rm", 6},
    {"ro", "hyph-ro.tex", "Romanian", "romanian-101", "ro_RO", 7},
    {"ro_RO-ante1993", "hyph-ro.tex", "Romanian (classic)", "romanian-classic-101", "ro_RO-ante1993", 6},
    {"ru", "hyph-ru.tex", "Russian", "russian-101", "russian-aot", 7},
    {"sr", "hyph-sr-cyrl.tex", "Serbian (Cyrillic)", "serbian-cyrillic-101", "sr", 7},
    {"sr-Latn", "hyph-sh.tex", "Serbian (Latin)", "serbian-latin-101", "sr-Latn", 6},
    {"st_ZA", "hyph-ar.tex", "Southern Soto", "sesotho-102", "st_ZA", 2},
    {"sk", "hyph-sk.tex", "Slovak", "slovak-101", "sk_SK", 7},
    {"sl", "hyph-sl.tex", "Slovenian", "slovenian-101", "sl_SI", 7},
    {"es", "hyph-es.tex", "Spanish", "spanish-101", "es_ANY", 7},
    {"sw_KE", "hyph-ar.tex", "Swahili (Kenya)", "swahili-ke-101", "sw_KE", 2},
    {"sw_TZ", "hyph-ar.tex", "Swahili (Tanzania)", "swahili-tz-101", "sw_TZ", 2},
    {"sv", "hyph-sv.tex", "Swedish", "swedish-se-101", "sv_SE", 7},
    {"sv_FI", "hyph-sv.tex", "Swedish (Finland)", "swedish-fi-101", "sv_FI", 6},
    {"tl_PH", "hyph-ar.tex", "Tagalog", "tagalog-101", "tl_PH", 2},
    {"tg_TJ", "hyph-ar.tex", "Tajik", "tajik-101", "tg_TJ", 2},
    {"tt_RU", "hyph-ar.tex", "Tatar", "tatar-101", "tt_RU", 2},
    {"ts_ZA", "hyph-ar.tex", "Tsonga", "tsonga-101", "ts_ZA", 2},
    {"tn_BW", "hyph-ar.tex", "Tswana", "tswana-102", "tn_BW", 2},
    {"tr", "hyph-tr.tex", "Turkish", "turkish-101", "tr-TR", 7},
    {"tk_TM", "hyph-tk.tex", "Turkmen", "turkmen-101", "tk_TM", 6},
    {"uk", "hyph-uk.tex", "Ukrainian", "ukrainian-101", "uk_UA", 7},
    {"ve_ZA", "hyph-ar.tex", "Venda", "venda-101", "ve_ZA", 2},
    {"vi-DauCu", "hyph-ar.tex", "Vietnamese (DauCu)", "vietnamese-daucu-101", "vi-DauCu", 2},
    {"vi-DauMoi", "hyph-ar.tex", "Vietnamese (DaMoi)", "vietnamese-daumoi-101", "vi-DauMoi", 2},
    {"cy", "hyph-cy.tex", "Welsh", "welsh-101", "cy_GB", 7},
    {"xh_ZA", "hyph-ar.tex", "Xhosa", "xhosa-101", "xh_ZA", 2},
    {"yi", "hyph-ar.tex", "Yiddish", "yiddish-102", "yi", 2},
    {"zu_ZA", "hyph-ar.tex", "Zulu", "zulu-101", "zu_ZA", 2},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0},
};

// Walks the table from the top until the null code, so that end row is what stops the loop. Case
// and separators count: "en_US" is found, "en_us" and "en-US" give -1. A dictionary code is no key
// either: "bg_BG" gives -1, because that row's code is "bg".
int appPrefsFindLanguage(const char* code) {
  if (!code) return -1;
  // The index returned is the row's place in the table, so "af_ZA" gives 0 and "sq_AL" gives 1.
  for (int i = 0; SpellLanguageTable[i].code; ++i)
    if (std::strcmp(SpellLanguageTable[i].code, code) == 0) return i;
  return -1;
}

// Takes null preferences as an unset language and leaves the search to the one-argument overload.
int appPrefsFindLanguage(const AppPrefs* prefs, const SpellLanguage** row) {
  const int index = appPrefsFindLanguage(prefs ? prefs->language : nullptr);
  // The row is written on failure too, as null, so a caller never keeps a pointer from an earlier
  // look-up. A negative index must not reach the table.
  if (row) *row = index < 0 ? nullptr : &SpellLanguageTable[index];
  return index;
}

// A language without a dictionary counts as usable as soon as a checker can be created. With a
// dictionary the checker must also report itself ready. Null and empty dictionary codes mean the
// same here: no dictionary.
bool IsSpellLanguageUsable(const char* languageCode, const char* dictionaryCode) {
  const bool withDictionary = dictionaryCode && *dictionaryCode;
  // Null language becomes an empty text while an empty dictionary becomes null, so the checker
  // gets one form of "not given" for each argument.
  DVKSpellChecker* checker = dvkSpellCheckerCreate(languageCode ? languageCode : "", withDictionary ? dictionaryCode : nullptr, -1);
  if (!checker) return false;
  // Asked before the release below, since the checker is not to be used after it.
  const bool usable = !withDictionary || dvkSpellCheckerIsReady(checker);
  dvkSpellCheckerRelease();
  return usable;
}

// Reads the preferences on each call, so a changed language or dictionary counts from the next
// word on. GetAppPrefs must return a record here, as it is used without a null test. False has two
// meanings: the word is wrong, or no checker could be created.
bool SpellCheckWord(const ichar* word) {
  const AppPrefs* prefs = GetAppPrefs();
  const char* dictionary = prefs->hunspellSuffix && *prefs->hunspellSuffix ? prefs->hunspellSuffix : nullptr;
  DVKSpellChecker* checker = dvkSpellCheckerCreate(prefs->language ? prefs->language : "", dictionary, -1);
  // Nothing was created on this path, so there is nothing to release.
  if (!checker) return false;
  // The checker answers with a number; anything other than zero counts as correct. The result is
  // kept in a local so that the release can come before the return.
  const bool correct = dvkSpellCheckerCorrect(checker, word, nullptr, nullptr, 0, 0, 0) != 0;
  dvkSpellCheckerRelease();
  return correct;
}

// The registered function captures nothing and turns the bool into 1 or 0. As SpellCheckWord looks
// up the preferences itself, there is no need to install it again when they change.
void InstallSpellCheckWord() {
  SpellCheckWordSetAnswer([](const ichar* word) { return SpellCheckWord(word) ? 1 : 0; });
}
