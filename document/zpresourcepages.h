// Resource pages: hidden page dictionaries, listed in the editor's private dictionary and not in
// the page tree, that exist to carry fonts. The private dictionary lists them either as one page
// dictionary under "ResourcePage" (the single form) or as an array of references to page
// dictionaries with their number under "NumResPages" (the list form). Loaded records live in the
// document's resourcePages array (one reference each, index 0, not in the page map).
#pragma once
#include <cstdint>

struct ZPDict;
struct ZPDoc;
struct ZPPage;

// The resource pages, loaded once; NULL when there are none or they cannot be loaded. count and
// error (either may be NULL) start at 0; error gets the error code when a page record could not be
// made. A list shorter than NumResPages gives the pages it has.
ZPPage** zpDocGetResourcePages(ZPDoc* doc, int32_t* count, int* error);
// 1 when dict is the page dictionary of one of the resource pages.
int zpDocIsResourcePageDict(ZPDoc* doc, ZPDict* dict);
// 1 when the private dictionary lists resource pages (ResourcePage a dictionary or an array).
int zpDocHasResourcePages(ZPDoc* doc);
// Replaces the resource pages by copies of every page of the PDF file at path (widgets left out);
// the file is kept open with the document. 0 or the error code; after a failure the document has
// no resource pages.
int zpDocAddResourcePages(ZPDoc* doc, const char* path);
// Removes the resource pages: their keys go from the private dictionary and the objects only they
// reach from the document (a font a shown page also uses stays). 0 or the error code.
int zpDocRemoveResourcePages(ZPDoc* doc);
// Writes the resource pages, in order, as the pages of a new PDF file at path. annotMode is that of
// zpDocRewritePageContents (1 or 2 leaves annotations out of rewritten pages). 0 or the error code:
// DVK_ERR_TYPE_CHECK for a NULL document or path, or a document without resource pages.
int zpDocExtractResourcePages(ZPDoc* doc, const char* path, int annotMode);
// Releases the loaded resource-page records and forgets them (the private dictionary is left as
// it is). Used when the document closes.
void zpDocFreeResourcePages(ZPDoc* doc);
