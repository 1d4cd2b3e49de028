// Copying and merging dictionaries within one document, and copying values between documents.
// The copies within one document never copy the private DVUID: a copied resource is a new resource.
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

// ---- Copying values between documents ------------------------------------------------------
// Every object of source copied into target is recorded in target's import map, so an object is
// copied once per target however often it is referenced; an object whose DVUID target already
// holds maps to target's object. Page dictionaries lose Parent and B; unless keepLinks is set, the
// D of a GoTo action (and of a GoToR action that names a page of the source by reference) is left
// out, unless the source's file record says it is a page-link mark (its linkMarked hook,
// pdf/zpfile.h); a GoToR's page of another file is kept. Stream data is not read: a copied stream reads the source's file
// when target is written, so source must stay open until then.

// Deep copy of value (a value of source) into target; out gets null when anything fails.
// Procedures become arrays; signature placeholders and unknown tokens become null.
int zpObjCopyToDoc(ZPDoc* target, ZPDoc* source, const ZPObj* value, ZPObj* out, int keepLinks);
// A new direct dictionary of target, or NULL.
ZPDict* zpDictCopyBetweenDocs(ZPDoc* target, ZPDoc* source, ZPDict* dict, int keepLinks);
// The reference in target of the copied object; 0 when it is not copied. The same document gives
// the reference itself.
uint32_t zpDocCopyRef(ZPDoc* target, ZPDoc* source, uint32_t ref, int keepLinks);
// The dictionary (or a stream's dictionary) of the object whose cross-reference entry holds the
// DVUID uid; NULL without error when none or uid is empty; DVK_ERR_MISMATCH when the entry's object
// does not load or is neither a dictionary nor a stream.
ZPDict* zpDocFindDictByUID(ZPDoc* doc, const char* uid);
