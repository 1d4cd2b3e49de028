// The spelling languages the program offers (the preference sheet's list and the preferences
// record's "Language" look-up share one table), and the two spelling questions the rest of the
// window asks: can a language be used, and is a word spelled correctly in the preferred one.
#pragma once
#include "runtime/dvktypes.h"

struct AppPrefs;

enum SpellLanguageFlags : int {
  SPELL_LANG_BUILT_IN = 1,  // the built-in checker has it
  SPELL_LANG_HUNSPELL = 2,  // a Hunspell dictionary exists
  SPELL_LANG_HYPHENATION = 4,  // hyphenation patterns exist
};

struct SpellLanguage {
  const char* code;  // kept in "Language"; null ends the table
  const char* patternFile;  // hyphenation patterns ("hyph-ar.tex" stands in where there are none)
  const char* displayName;  // UTF-8
  const char* package;  // dictionary download package
  const char* dictionaryCode;  // kept in "HunspellSuffix"
  int flags;
};

// 91 languages and the all-zero end row.
extern const SpellLanguage SpellLanguageTable[];
constexpr int SPELL_LANGUAGE_COUNT = 91;

// The row whose code equals the text byte for byte; -1 for null or an unknown code.
int appPrefsFindLanguage(const char* code);
// The row of the preferences' "Language" (and the row itself when row is given); -1 when it is
// unset or unknown.
int appPrefsFindLanguage(const AppPrefs* prefs, const SpellLanguage** row);

// Whether the spell checker for the language (and, when given, its Hunspell dictionary) can be had.
bool IsSpellLanguageUsable(const char* languageCode, const char* dictionaryCode);
// Whether the checker of the preferred language ("Language", "HunspellSuffix") counts the word as
// correctly spelled; false without a checker.
bool SpellCheckWord(const ichar* word);
// Makes SpellCheckWord the answer of the run contexts' spell-checker word test.
void InstallSpellCheckWord();
