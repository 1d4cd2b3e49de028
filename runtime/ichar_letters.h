// Ligatures as the letters a reader's text gives (the functions live in ichar.cpp with the other
// character helpers; this header keeps them out of the header that nearly every file includes).
#pragma once
#include "runtime/ichar.h"

// The letters for a typographic ligature U+FB00-FB06 (ff, fi, fl, ffi, ffl, st, st), NULL for any
// other unit. For text output only: the engine keeps the ligature's own value.
const char* icharLigatureLetters(int unit);
// A new text with every U+FB00-FB06 replaced by its letters; NULL for NULL or when memory runs out
// (recorded).
ichar* istrExpandLigatureLetters(const ichar* text);
