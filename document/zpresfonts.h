// The walk over every font a resources dictionary can use: its Font entries, those of the
// ancestors' resources when it has none, and those of the forms it draws.
#pragma once
#include "pdf/zpfdict.h"

// Handed to zpResourcesEnumFonts as its user data; fontDict is the Font dictionary whose entries
// the callback is being called for.
struct ZPFontEnumState {
  ZPDict* fontDict;
  void* user;
};

// Calls callback (key, value, state) for each entry of each Font dictionary reachable from
// resources; owner (a page or Pages dictionary, may be NULL) gives the /Parent chain to inherit
// from. Walked dictionaries get object state 1 (the caller clears the marks with
// zpDocClearObjStates when done). 0 or the error code; a callback's non-zero answer stops the walk.
int zpResourcesEnumFonts(ZPDict* resources, ZPDict* owner, ZPDictEnumFn callback,
                         ZPFontEnumState* state);
