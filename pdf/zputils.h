// Copying and merging dictionaries within one document. None of them copies the private DVUID:
// a copied resource is a new resource.
#pragma once
#include "pdf/zpfobject.h"

struct ZPDict;
struct ZPDoc;

// Shallow: every entry but DVUID put into destination (records shared). 0 or the first failure.
int zpDictCopyEntries(ZPDict* destination, ZPDict* source);
// Every entry but DVUID deep-copied into destination.
int zpDictDeepCopy(ZPDoc* doc, ZPDict* destination, ZPDict* source);
// New dictionaries, strings and arrays in the document's main pool; other kinds copied as they are
// (references stay references). A structure that contains itself is copied with the same shape.
int zpObjDeepCopy(ZPDoc* doc, const ZPObj* source, ZPObj* out);
// Nested dictionaries (direct or through references) are merged; other values replace.
int zpDictMerge(ZPDoc* doc, ZPDict* destination, ZPDict* source);
