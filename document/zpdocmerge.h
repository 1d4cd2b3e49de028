// Moving pages between documents: extracting pages into a new file, inserting the pages of another
// file into an open document, importing single pages for placement
// (joining files: content/pictures/zpdocjoin.h).
//
// Values are copied with zpObjCopyToDoc (pdf/zputils.h), through the target's import map, so an
// object shared by the copied pages (a font, an image) is copied once per target. Copies share the
// stream data with their source, which is read when the target is written: a source document stays
// open until then (insertion keeps it with the target, see zpDocAddSourceDoc).
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct ZPDoc;
struct ZPPage;
struct ZPSaveOptions;

// ---- Extraction --------------------------------------------------------------------------------
// Writes pages first .. first+count-1 (0-based) of doc into a new PDF file at path. annotMode 1 or 2
// leaves the annotations out; keep is save option 3; options is handed to the save. The file gets
// the copied pages, the source's encryption (when it is encrypted), its Info Creator and the form
// of the copied widgets' fields (zpDocCarryForm); nothing else of the source's catalog. doc is left
// as it was. 0 or an error code: DVK_ERR_TYPE_CHECK for a NULL document or path or a count of 0,
// DVK_ERR_OUT_OF_RANGE for a page past the end (nothing is written then).
int zpDocExtractPages(ZPDoc* doc, const char* path, int32_t first, int32_t count, int annotMode, int keep,
                      ZPSaveOptions* options);
// The same for a list of page indexes in the order given (a page may come twice).
int zpDocExtractPageList(ZPDoc* doc, const char* path, const int32_t* pages, int32_t count, int annotMode,
                         int keep, ZPSaveOptions* options);
// Appends copies of pages first .. first+count-1 of doc to target. 0 or an error code.
int zpDocCopyPagesTo(ZPDoc* doc, ZPDoc* target, int32_t first, int32_t count, int annotMode);
// Appends a copy of one page record of doc to target. 0 or an error code.
int zpDocCopyPageTo(ZPDoc* doc, ZPDoc* target, ZPPage* page);
// Writes an edited page's display list into a new content stream, keeping the former Contents in
// refs[slot] (refs may be NULL). 0 or an error code.
int zpDocRewritePageContents(ZPDoc* doc, ZPPage* page, int annotMode, ZPObj* refs, int32_t slot,
                             ZPSaveOptions* options);
// The two halves around a copy: rewrite the edited pages of the range, and put their former
// Contents back (refs holds one slot per page of the range).
int zpDocRewriteEditedPages(ZPDoc* doc, int32_t first, int32_t count, int annotMode, ZPObj* refs,
                            ZPSaveOptions* options);
int zpDocRestorePageContents(ZPDoc* doc, int32_t first, int32_t count, ZPObj* refs);
// Fills doc's importPageRefs with the reference of every page (0 for a page that cannot be had):
// while it is set, a page dictionary reached through a reference is copied only when listed.
int zpDocImportPagesForExtraction(ZPDoc* doc);
// Forgets importPageRefs.
void zpDocFreeImportedPages(ZPDoc* doc);

// ---- Page copies (page records) ----------------------------------------------------------------
// A new page record of doc (one reference) copied from the page record of source: boxes and
// resources are written into the source page first, the page dictionary copied as a new indirect
// object (flags: keep links). NULL with the error.
ZPPage* zpDocClonePage(ZPDoc* doc, ZPDoc* source, ZPPage* page, int flags);
// The same from page n of source; the copy remembers the source page (sourceObjId).
ZPPage* zpDocCopyPageFrom(ZPDoc* doc, ZPDoc* source, int32_t n, int flags);

// ---- Insertion and import ----------------------------------------------------------------------
// Inserts pages from .. to (0-based, inclusive; -1 for either: all pages) of the PDF file path
// after page at of doc (before it when before is 1; at equal to the page count appends); doc's
// form lists the fields of their widgets (zpDocCarryForm). firstNew
// (may be NULL) gets the index of the first inserted page. With markEdited the new pages count as
// edited. The source document is kept with doc until doc closes (a file already kept is reused).
// 0, DVK_ERR_CANCEL when the user cancelled (the page map is unchanged), or an error code.
int zpDocInsertPages(ZPDoc* doc, const char* path, int32_t at, int before, int32_t* firstNew, int32_t from,
                     int32_t to, int markEdited);
// A page record of doc copied from page pageIndex of the file (opened once and kept), or NULL.
ZPPage* zpDocImportPageFromFile(ZPDoc* doc, const char* path, int32_t pageIndex, int invalidate);
// The same from an open document; with invalidate the source's structure-valid flag is cleared.
ZPPage* zpDocImportPageFromDoc(ZPDoc* doc, ZPDoc* source, int32_t pageIndex, int invalidate);
