// The annotation item list of an editor document: what page analysis and export know about the
// document's links, crop boxes and image boxes, with the outline and hyperlink services the
// document object uses.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/range.h"
#include "runtime/zpmatrix.h"

struct DVKDoc;
struct DVKProgress;
struct ZPDict;
struct ZPDoc;

// Kinds of item.
#define DVK_ANNOT_KIND_LINK "Link"
#define DVK_ANNOT_KIND_IMAGE_BOX "Dravik Image Box"
#define DVK_ANNOT_KIND_CROP_BOX "Dravik Crop Box"
#define DVK_ANNOT_KIND_TABLE_BOX "Dravik Table Box"
// Joins two lists that belong to different owners: freeing a list stops at its separator.
#define DVK_ANNOT_KIND_SEPARATOR "Link Separator"

enum { DVK_ANNOT_KIND_SIZE = 32 };

struct DVKAnnot {
  char kind[DVK_ANNOT_KIND_SIZE];
  DVKPageRange pages;      // 0-based pages the item covers
  ZPRect rect;             // on the page, in its own coordinates
  ZPDict* annot;           // the annotation dictionary, NULL for items of our own
  ZPDict* action;          // its action (A), NULL when none
  DVKAnnot* next;
};

// A hyperlink record of the export: a link source (an annotation item) or a destination.
struct DVKHyperLink {
  int32_t id;              // 1-based number among the document's gathered links
  int32_t page;            // 0-based page
  ZPRect rect;
  DVKAnnot* item;          // the annotation item of a source, NULL for a destination
  DVKHyperLink* next;
};

// ---- Item list ----------------------------------------------------------------------------
// A new item (kind cut to 31 bytes); NULL with DVK_ERR_NO_MEMORY "Annotation item".
DVKAnnot* dvkAnnotCreate(const char* kind, int32_t firstPage, int32_t lastPage, const ZPRect* rect);
// The document's item list: one item for each Link annotation of each page (its action, page
// and rectangle), then, with the "Full Page Render Zone" feature, one image box item covering
// each whole page. NULL with the error pending on failure; NULL with no error for a document
// that has no such items. Progress (may be NULL) shows the pages read.
DVKAnnot* dvkAnnotAddFullPageBox(DVKDoc* doc, DVKProgress* progress);
// first with second appended through a separator item; either may be NULL (NULL + NULL: NULL).
// The separator ends what dvkAnnotListFree frees, so each list keeps its owner. When the
// separator cannot be made, DVK_ERR_NO_MEMORY is recorded and first is returned without second.
DVKAnnot* dvkAnnotJoinLists(DVKAnnot* first, DVKAnnot* second);
// Frees the items up to and including the first separator item; NULL is accepted.
void dvkAnnotListFree(DVKAnnot* list);
// The item of the document's list that owns the annotation dictionary, or NULL.
DVKAnnot* dvkDocFindAnnotItem(DVKDoc* doc, ZPDict* annot);
// From item on, the first item that has a kind (separators have none), whose range covers page of
// a document of pageCount pages and whose kind is kind (any kind for NULL); its box (core order)
// and count into the outputs (either may be NULL; items keep no count, so 0). NULL when none.
// Continue a search from dvkAnnotGetNext of the item found.
DVKAnnot* dvkAnnotListFind(DVKAnnot* item, const char* kind, int32_t page, int32_t pageCount, ZPRect* box,
                           int32_t* count);
// The next item, skipping one separator; NULL at the end or for NULL.
DVKAnnot* dvkAnnotGetNext(DVKAnnot* item);
// The list with item at its head (the list unchanged for NULL).
DVKAnnot* dvkAnnotListPrepend(DVKAnnot* list, DVKAnnot* item);
// The list without item, which is unlinked, not freed (unchanged when item is NULL or not in it).
DVKAnnot* dvkAnnotListRemove(DVKAnnot* list, DVKAnnot* item);

// ---- Outline ------------------------------------------------------------------------------
// Counts the outline items (0 when there is none). 0 or an error code (a loop in the outline
// gives 42 "Outline loop").
int dvkDocCountOutlineItems(DVKDoc* doc, int32_t* count);
// The outline items in reading order (none for a document without an outline). 0 or an error
// code (a loop in the outline gives 42 "Outline loop").
int dvkDocGetOutlineItems(DVKDoc* doc, std::vector<ZPDict*>* items);
void dvkDocFreeSynthBookmarks(DVKDoc* doc);
void dvkDocFreeBookmarkFonts(DVKDoc* doc);

// ---- Hyperlinks ---------------------------------------------------------------------------
// For each Link item of the page (or of all pages for -1) adds a source record to the page's
// hyperlink source list, counting them in the document's link counter. Stops when the user
// cancels progress (may be NULL).
void dvkDocGatherLinks(DVKDoc* doc, int32_t page, DVKProgress* progress);
// Frees each page's hyperlink source list and the array.
void dvkDocFreeHyperSrcLists(DVKDoc* doc);
// Frees one list of hyperlink records.
void dvkHyperLinkListFree(DVKHyperLink* list);

// ---- Articles -----------------------------------------------------------------------------
// Number of article threads (entries of the catalog's Threads array); 0 for none or NULL.
int32_t zpDocGetThreadCount(ZPDoc* doc);

// ---- Items the page view's link and box tools make and change -----------------------------
// The item's pages and its box (page points); NULL for a NULL item.
const DVKPageRange* dvkAnnotGetRange(DVKAnnot* item);
const ZPRect* dvkAnnotGetBBox(DVKAnnot* item);
// The action kind of a Link item ("GoTo", "GoToR", "URI", "Launch"; "GoTo" for a Dest without an
// action); NULL for a box, for a link whose action is a box kind, and for NULL.
const char* dvkAnnotGetActionName(DVKAnnot* item);
// The box kind of an item: its own kind, or for a Link annotation whose action kind is a box kind
// (as a box written to a page reads back), that kind; NULL for a link and for NULL.
const char* dvkAnnotGetBoxKind(DVKAnnot* item);
// The item's label, kept as its annotation's IID: at most 99 bytes, an empty text removes it.
// 0 (nothing to do for an item without an annotation), or the error code.
int dvkAnnotSetLabel(DVKAnnot* item, const char* text);
// Writes a box item (kind one of the box kinds) to the first page of its range as a Link
// annotation whose action S is the kind, with End (the pages of the range's first part); an item
// that already has its annotation gets its rectangle written. 0 or the error code (14 for a kind
// that is no box, 19 for a page outside the document).
int dvkAnnotWriteToPage(ZPDoc* doc, DVKAnnot* item);
// Puts the item at the head of the document's list unless it is in it already.
void dvkDocAddAnnotItem(DVKDoc* doc, DVKAnnot* item);
// Unlinks the item from the document's list when it is there, drops the hyperlink sources that
// name it and frees it; its PDF annotation is not touched.
void dvkDocRemoveAnnotItem(DVKDoc* doc, DVKAnnot* item);
