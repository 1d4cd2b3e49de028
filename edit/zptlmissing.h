// Characters of a text selection that their fonts cannot show: the check after a run of typing
// (a character typed that no font has is kept as its Unicode value, which its font lacks).
#pragma once
#include "runtime/dvktypes.h"

struct ZPTLSelect;

// 1 when a character of the selection (paragraph marks, line breaks, tabs and other control
// characters left out) is one its font does not show, with the first such character in *first
// (may be NULL); 0 when every character shows or for a NULL selection.
int zpTLSelectHasMissingChars(ZPTLSelect* selection, ichar* first);
