/*
 * Picks an installed font in two stages. First the installed names are narrowed to candidates that
 * hold a family listed in kRows for the language or, failing that, to general Noto fonts; then the
 * candidates are ranked by the class bits they share with the missing font's name. The whole
 * decision rests on names; no font is opened. zpFontClassifySubstitute builds the names from the
 * font list and turns the chosen index back into an entry.
 */
#include "macros/dvktransfonts.h"

#include <bit>
#include <string>
#include <vector>

#include "fonts/zpfontlist.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {

struct Word {
  const char* word;
  uint32_t bit;
};
constexpr Word kWords[] = {
    {"mono", ZPFONTCLASS_MONO},        {"serif", ZPFONTCLASS_SERIF},     {"condensed", ZPFONTCLASS_CONDENSED},
    {"narrow", ZPFONTCLASS_CONDENSED}, {"italic", ZPFONTCLASS_ITALIC},   {"obliq", ZPFONTCLASS_ITALIC},
    {"wide", ZPFONTCLASS_WIDE},        {"extended", ZPFONTCLASS_WIDE},   {"extra", ZPFONTCLASS_EXTRA},
    {"semi", ZPFONTCLASS_SEMI},        {"bold", ZPFONTCLASS_BOLD},       {"thin", ZPFONTCLASS_THIN},
    {"light", ZPFONTCLASS_LIGHT},      {"medium", ZPFONTCLASS_MEDIUM},   {"black", ZPFONTCLASS_BLACK},
};

// A family to try for a language; a language can take several rows, and their order is the order
// of the candidates, which decides ties.
struct Row {
  const char* code;
  const char* language;
  const char* family;
};
// The families made for a language, in the order they are tried; the first three rows are the
// generic families (no language).
constexpr Row kRows[] = {
    {"", "", "Noto Sans Mono"}, {"", "", "Noto Serif Regular"}, {"", "", "Noto Sans Regular"},
    {"am", "Amharic", "Noto Serif Ethiopic"}, {"am", "Amharic", "Noto Sans Ethiopic"},
    {"ar", "Arabic", "Noto Sans Arabic"}, {"as", "Assamese", "Noto Sans Bengali"},
    {"bn", "Bengali", "Noto Serif Bengali"}, {"bn", "Bengali", "Noto Serif Bengali"},
    {"bn", "Bengali", "Noto Serif Bengali"}, {"bn", "Bengali", "Noto Sans Bengali"},
    {"bn", "Bengali", "Noto Sans Bengali"}, {"bn", "Bengali", "Noto Sans Bengali"},
    {"yue", "Cantonese (Traditional)", "Noto Sans Mono CJK TC"},
    {"yue", "Cantonese (Traditional)", "Noto Serif CJK TC"}, {"yue", "Cantonese (Traditional)", "Noto Sans CJK TC"},
    {"zh-Hant", "Chinese (Traditional)", "Noto Sans Mono CJK TC"},
    {"zh-Hant", "Chinese (Traditional)", "Noto Serif CJK TC"}, {"zh-Hant", "Chinese (Traditional)", "Noto Sans CJK TC"},
    {"zh-Hans", "Chinese (Simplified)", "Noto Serif CJK SC"}, {"zh-Hans", "Chinese (Simplified)", "Noto Sans CJK SC"},
    {"gu", "Gujarati", "Noto Serif Gujarati"}, {"gu", "Gujarati", "Noto Sans Gujarati"},
    {"he", "Hebrew", "Noto Serif Hebrew"}, {"he", "Hebrew", "Noto Sans Hebrew"},
    {"hi", "Hindi", "Noto Serif Devanagari"}, {"hi", "Hindi", "Noto Serif Devanagari"},
    {"hi", "Hindi", "Noto Sans Devanagari"}, {"hi", "Hindi", "Noto Sans Devanagari"},
    {"iu", "Inuktituk", "Noto Sans Canadian Aboriginal"},
    {"ja", "Japanese", "Noto Sans Mono CJK JP"}, {"ja", "Japanese", "Noto Serif CJK JP"},
    {"ja", "Japanese", "Noto Sans CJK JP"}, {"kn", "Kannada", "Noto Sans Kannada"},
    {"ko", "Korean", "Noto Sans Mono CJK KR"}, {"ko", "Korean", "Noto Serif CJK KR"}, {"ko", "Korean", "Noto Sans CJK KR"},
    {"ko", "KoreanHangul", "Noto Sans Mono CJK KR"}, {"ko", "KoreanHangul", "Noto Serif CJK KR"},
    {"ko", "KoreanHangul", "Noto Sans CJK KR"}, {"lo", "Lao", "Noto Sans Lao"}, {"lo", "Lao", "Noto Serif Lao"},
    {"ml", "Malayalam", "Noto Serif Malayalam"}, {"ml", "Malayalam", "Noto Sans Malayalam"},
    {"om", "Oromo", "Noto Serif Ethiopic"}, {"om", "Oromo", "Noto Sans Ethiopic"},
    {"fa", "Persian", "Noto Sans Arabic"}, {"pa", "Punjabi", "Noto Sans Gurmukhi"}, {"prs", "Dari", "Noto Sans Arabic"},
    {"ps", "Pashto", "Noto Sans Arabic"}, {"ta", "Tamil", "Noto Serif Tamil"}, {"ta", "Tamil", "Noto Sans Tamil"},
    {"te", "Telugu", "Noto Serif Telugu"}, {"te", "Telugu", "Noto Sans Telugu"}, {"th", "Thai", "Noto Serif Thai"},
    {"th", "Thai", "Noto Sans Thai"}, {"ti", "Tigrinya", "Noto Serif Ethiopic"}, {"ti", "Tigrinya", "Noto Sans Ethiopic"},
    {"ur", "Urdu", "Noto Sans Arabic"},
};

// A name lower-cased without its spaces, hyphens and underscores.
std::string cleaned(const char* name) {
  // Makes spellings comparable: "Noto_Sans-Mono" and "Noto Sans Mono" both give "notosansmono";
  // NULL gives an empty text.
  std::string out;
  for (const char* p = name ? name : ""; *p; p++) {
    if (*p == ' ' || *p == '-' || *p == '_') continue;
    out += char(tolower(static_cast<unsigned char>(*p)));
  }
  return out;
}

// The first run of consecutive names that hold the family.
void appendRun(const std::vector<std::string>& names, const char* family, std::vector<int32_t>& out) {
  // A name matches when the family stands anywhere in it, so "Noto Sans Mono" also finds "Noto
  // Sans Mono CJK JP".
  const std::string f = cleaned(family);
  bool inRun = false;
  for (size_t i = 0; i < names.size(); i++) {
    if (names[i].empty()) continue;
    if (names[i].find(f) != std::string::npos) {
      out.push_back(int32_t(i));
      inRun = true;
    } else if (inRun) {
      // Ends at the first non-empty name after the run, so faces of the family further down the
      // list are not taken.
      break;
    }
  }
}

}  // namespace

uint32_t zpFontClassifyName(const char* name) {
  // Words inside longer ones count too: "ExtraBold" gives EXTRA and BOLD together, 0x80200.
  uint32_t bits = 0;
  for (const Word& w : kWords)
    if (name && stristr(name, w.word)) bits |= w.bit;
  return bits;
}

int32_t zpFontClassifyChoose(const char* const* names, int32_t count, const char* missingFont, const char* language) {
  std::vector<std::string> clean;
  for (int32_t i = 0; i < count; i++) clean.push_back(cleaned(names[i]));
  // An empty language equals the empty code of the first three rows, which is how the generic
  // families get chosen. Repeated rows may list a candidate twice; the strict comparisons below
  // then keep the first.
  const char* lang = language ? language : "";
  std::vector<int32_t> candidates;
  for (const Row& row : kRows)
    if (!dvkStricmp(row.code, lang) || !dvkStricmp(row.language, lang)) appendRun(clean, row.family, candidates);
  if (candidates.empty()) {
    // No listed family is installed for the language: take the fonts with "noto" in their name,
    // leaving out those found for the rows of a particular language.
    std::vector<int32_t> special;
    for (const Row& row : kRows)
      if (row.code[0]) appendRun(clean, row.family, special);
    for (int32_t i = 0; i < count; i++) {
      if (!names[i] || !stristr(names[i], "noto")) continue;
      bool excluded = false;
      for (int32_t s : special) excluded = excluded || s == i;
      if (!excluded) candidates.push_back(i);
    }
  }
  if (candidates.empty()) return -1;
  const uint32_t wanted = zpFontClassifyName(missingFont);
  std::vector<uint32_t> bits;
  for (int32_t c : candidates) bits.push_back(zpFontClassifyName(names[c]));
  for (size_t i = 0; i < candidates.size(); i++)
    if (bits[i] == wanted) return candidates[i];
  // best has the most shared bits and, among equals, the fewest bits of its own: for a missing
  // "Bold Italic", "Noto Sans Bold" and "Noto Serif Bold" both share one bit, and the Sans wins
  // with one bit against two. fewest is the plainest candidate, used when none shares a bit.
  int32_t best = -1, bestScore = 0, bestOwn = 0, fewest = -1, fewestOwn = 0;
  for (size_t i = 0; i < candidates.size(); i++) {
    // Monospaced and proportional faces are not exchanged; if no candidate agrees on this, the
    // result is -1 although candidates exist.
    if ((bits[i] & ZPFONTCLASS_MONO) != (wanted & ZPFONTCLASS_MONO)) continue;
    const int score = std::popcount(bits[i] & wanted), own = std::popcount(bits[i]);
    if (score > bestScore || (score == bestScore && score > 0 && own < bestOwn)) {
      best = candidates[i];
      bestScore = score;
      bestOwn = own;
    }
    if (fewest < 0 || own < fewestOwn) {
      fewest = candidates[i];
      fewestOwn = own;
    }
  }
  return best >= 0 ? best : fewest;
}

ZPFontListEntry* zpFontClassifySubstitute(ZPFontListEntry* list, int32_t count, const char* missingFont,
                                          const char* language) {
  if (!list || count <= 0) return nullptr;
  std::vector<std::string> names;
  for (int32_t i = 0; i < count; i++) {
    const ZPFontListEntry& e = list[i];
    // Family "Noto Sans" with style "Regular" becomes "Noto Sans Regular", the form the generic
    // rows need.
    names.push_back(e.family && *e.family ? std::string(e.family) + " " + (e.style ? e.style : "") : e.name);
  }
  // Taken after names is complete, since its growth could move the strings.
  std::vector<const char*> pointers;
  for (const std::string& n : names) pointers.push_back(n.c_str());
  const int32_t chosen = zpFontClassifyChoose(pointers.data(), count, missingFont, language);
  return chosen >= 0 ? &list[chosen] : nullptr;
}
