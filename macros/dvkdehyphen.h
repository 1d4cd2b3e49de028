// De-hyphenation: whether a hyphen at the end of a line belongs to the word (a compound such as
// well-known) or only marks the break, so that the halves join.
#pragma once

#include "runtime/dvktypes.h"

struct Runway;

// 1 when the hyphen between lastWord (the line's last word) and nextText (the next line's text)
// is removed and the halves join, 0 when it stays. The decision needs the run context's word
// test or word list with the suffix list and the stemmer, which are not built yet: the hyphen
// always stays, so no compound is ever joined wrongly.
int dehyphenJoin(Runway* runway, const ichar* lastWord, const ichar* nextText);
