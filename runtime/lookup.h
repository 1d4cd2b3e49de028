// Look-up lists: lines of "source" or "source" + separator + "target", which text replacement and
// the macro engine read.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKLookup {
  int32_t count;      // number of entries
  int32_t separator;  // ':' for lists read from files, '@' for the translation glossary
  ichar** entries;    // count texts from dvkMalloc, owned by the list
};

// Splits entry index at the separator into a new source text and a new target text (NULL when the entry
// has no separator); the caller frees both. 0; DVK_ERR_OUT_OF_RANGE (not recorded) when the index
// is outside the list; DVK_ERR_INVALID_ARG for NULL out arguments; DVK_ERR_NO_MEMORY when memory
// runs out.
int dvkLookupGetPair(const DVKLookup* list, int32_t index, ichar** source, ichar** target);
// Frees the entries and the list; NULL is accepted.
void lookupFree(DVKLookup* list);
// A list from the lines of text (line ends and the control characters after them end an entry;
// the first line is read as UTF-8, the others byte by byte), with separator; NULL with
// DVK_ERR_NO_MEMORY "Not enough memory for lookup list".
DVKLookup* lookupCreate(const char* text, int32_t separator);
// The lines of a file, separator ':', sorted by their sources (up to the first ':') ignoring case.
// NULL with DVK_ERR_OPEN_FAILED "Failed to open %s - %s" or DVK_ERR_NO_MEMORY.
DVKLookup* lookupLoad(const char* path);
// The target of an entry whose source (compared ignoring case) starts at a word start of text: the
// text's start, and each position after a run of non-blanks, the blanks after it and one '('
// after them. An entry matches where the text then ends or goes on with a blank, a punctuation
// mark or a plural 's' (a '/' counts as part of a word when any source holds one). With best
// off the first word start that matches wins; with best on every start is tried and a later match
// replaces the result only when its first two units are capitals (2) or its first is (1) and the
// result so far has fewer. start and end (either may be NULL) receive the match's span in text.
// The target is the text after the entry's separator, or the whole entry without one; it lives in
// the list. NULL when nothing matches or text has fewer than two units. The list must be sorted
// as lookupLoad sorts it.
const ichar* lookupFind(const ichar* text, const DVKLookup* list, int best, const ichar** start, const ichar** end);
