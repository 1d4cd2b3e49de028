// Editing the page map of a document: deleting, inserting and moving pages, the look-ups between
// page indexes, page dictionaries and references, and the Pages tree normalised and rebuilt flat
// for saving. The page map (ZPDoc pageRefs/pages) is the truth between saves; the Pages tree in the
// file follows it only when the document is saved (pageTreeChanged says it must be rebuilt).
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPPageLabelOf;

// ---- Look-ups ----------------------------------------------------------------------------------
// The page-map entry of page index (0 for an index out of range).
uint32_t zpDocGetPageRef(ZPDoc* doc, int32_t index);
// The first index whose entry is ref; -1 when none.
int32_t zpDocGetPageIndexOfRef(ZPDoc* doc, uint32_t ref);
// The first index whose page dictionary is dict; -1 with DVK_ERR_DOES_NOT_EXIST when none.
int32_t zpDocGetPageIndexOfDict(ZPDoc* doc, ZPDict* dict);
// The page record (one reference taken) of the page the reference resolves to; NULL when the
// reference is not a page of the map.
ZPPage* zpDocGetPageByRef(ZPDoc* doc, uint32_t ref);
// The first page whose dictionary's GIDArray holds the integer id; -1 when none.
int32_t zpDocFindPageOfGalleyId(ZPDoc* doc, int32_t id);
// 1 when walking the Pages tree meets a page with that reference, else 0.
int zpDocPagesTreeHasRef(ZPDoc* doc, uint32_t ref);
void zpDocSetHasPageNodes(ZPDoc* doc);
int zpDocHasPageNodes(ZPDoc* doc);
// Inserts the page record's dictionary reference at index (0..pageCount); 0 or an error code.
int zpDocInsertPageRef(ZPDoc* doc, ZPPage* page, int32_t index);
int zpDocAppendPageRef(ZPDoc* doc, ZPPage* page);

// ---- Edits -------------------------------------------------------------------------------------
// 0 or an error code; DVK_ERR_OUT_OF_RANGE "Bad pagenumber" for an index past the end; a negative
// index does nothing.
int zpDocDeletePage(ZPDoc* doc, int32_t index);
// The same deletion, but the page's objects (its dictionary and the content streams it alone
// shows) stay loaded and their numbers unused, so that zpDocRestoreDeletedPage can bring the page
// back as it was: what an undoable deletion uses. The form's fields on the page go as above.
int zpDocDeletePageUndoably(ZPDoc* doc, int32_t index);
// Puts a page that zpDocDeletePageUndoably deleted back at index (0..pageCount) with its objects,
// giving it label when the document has page labels (NULL: its page number). 0 or an error code
// (DVK_ERR_INVALID_ARG for a page the document does not hold as deleted).
int zpDocRestoreDeletedPage(ZPDoc* doc, ZPPage* page, int32_t index, const ZPPageLabelOf* label);
// A blank page after page index (before it when before is 1). width -1: the boxes of page sizeFrom
// when it is loaded, else of page 0. 19 "Invalid page number to insert new page" past the end.
int zpDocInsertBlankPage(ZPDoc* doc, int32_t index, int before, int32_t sizeFrom, float width, float height);
// Moves count pages from from to stand just before (before 1) or after page to. to lies outside
// the run; indexes outside the page map give 19 and change nothing.
int zpDocMovePages(ZPDoc* doc, int32_t from, int32_t count, int32_t to, int before);

// Cuts the text-flow links that other loaded pages' galleys hold into page index, before the page
// goes. Galleys are not built in this version, so no page holds such a link: 0, or
// DVK_ERR_OUT_OF_RANGE for an index outside the page map.
int zpDocUnlinkPageGalleys(ZPDoc* doc, int32_t index);

// ---- Tree maintenance --------------------------------------------------------------------------
// Copies key down from the nearest ancestor that has it when the page dictionary lacks it.
int zpPageDictInheritAttr(ZPDict* pageDict, const char* key);
// Copies the inheritable attributes into every page, points pages at the root Pages object and
// drops the intermediate nodes (the root too with dropRoot). 0 or an error code.
int zpDocNormalisePageTree(ZPDoc* doc, int dropRoot);
// A new flat Pages dictionary from the page map, installed as the catalog's Pages; its stored
// value, or NULL with the error recorded.
ZPObj* zpDocBuildPagesTree(ZPDoc* doc);
// Whether the save about to write the document's objects writes a page tree: the catalog's Pages
// must be a Pages dictionary the save writes, and it must lead to a page the save writes when the
// document has pages. 0, or DVK_ERR_NO_SUCH_OBJECT recorded.
int zpDocCheckSavedPageTree(ZPDoc* doc);
