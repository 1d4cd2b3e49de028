// Replacing texts in 16-bit text: one pair, or each pair of a look-up list.
#pragma once
#include "runtime/dvktypes.h"

struct DVKLookup;

// New text with every occurrence of find (ignoring case) replaced (free with free()); NULL when find is
// NULL or empty, text is NULL, or memory runs out. A NULL replacement leaves the matches in place.
ichar* istrReplaceAll(const ichar* text, const ichar* find, const ichar* replacement);
// istrReplaceAll with each source/target pair of the list in order; a new text, or NULL on failure.
ichar* istrReplaceList(const ichar* text, const DVKLookup* list);
