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
