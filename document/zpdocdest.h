// Named destinations of a document: the catalog's Names/Dests name tree.
#pragma once
#include <cstddef>
#include "pdf/zpfobject.h"

struct ZPDoc;

// The value (references resolved) of the name (count bytes, compared as bytes) in the catalog's
// Names/Dests name tree. NULL without an error recorded when the catalog has no Names; NULL with
// DVK_ERR_NO_SUCH_OBJECT "No 'Dests' name tree" when Names has no Dests, and with the name tree's
// error when the name is not there.
ZPObj* zpDocFindNamedDest(ZPDoc* doc, const char* name, size_t count);
