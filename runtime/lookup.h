// Look-up lists of the macro engine and of text replacement: lines of "source" or "source" + separator + "target".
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
