// The document outline (bookmarks), read and edited directly in the PDF objects: the catalog's
// Outlines root and its items with Title, Parent, Prev, Next, First, Last, Count and Dest.
//
// Items are passed as values (a dictionary value, references resolved); the getters answer the
// shared null value (zpObjNull) for a missing entry, so that callers walk until they meet it.
// Every structural edit keeps First, Last, Next, Prev, Parent and Count consistent: Count of the
// root is the number of all items, Count of an item with children the number of its descendants
// (positive: every item is written open). Edits mark the document modified.
//
// Outlines come from untrusted files: every walk meets each item once (a Next or First that leads
// back ends its chain) and reading never trusts Count.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pdf/zpfobject.h"
#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct ZPDict;
struct ZPDoc;

// Bytes zpBookmarkGetTitle writes, the terminator included.
enum { ZPBOOKMARK_TITLE_SIZE = 201 };

// ---- Reading -------------------------------------------------------------------------------------
// The catalog's Outlines (a dictionary, else a stream, whose dictionary is then used), else null.
ZPObj* zpDocGetOutlines(ZPDoc* doc);
ZPObj* zpBookmarkGetFirst(const ZPObj* item);
ZPObj* zpBookmarkGetLast(const ZPObj* item);
ZPObj* zpBookmarkGetNext(const ZPObj* item);
// Parent as a dictionary value; NULL when absent.
ZPObj* zpBookmarkGetParent(ZPDict* dict);
// 1 when the item has a First.
int zpBookmarkHasChildren(const ZPObj* item);
// Title as new 16-bit text (caller frees); NULL when absent or not a string. An item that is not a
// dictionary: NULL with 35 "Dictionary expected in zpBookmarkGetiTitle".
ichar* zpBookmarkGetiTitle(const ZPObj* item);
// Title as UTF-8 into out (ZPBOOKMARK_TITLE_SIZE bytes, cut at a character boundary); empty when
// the item has none.
void zpBookmarkGetTitle(const ZPObj* item, char* out);
// The pane's private mark of an item it has shown (an in-memory value the writer saves as null);
// 0 when absent or when the item is not a dictionary.
int32_t zpBookmarkGetVisited(const ZPObj* item);
void zpBookmarkSetVisited(ZPObj* item, int32_t value);
// The items whose title equals title (UTF-8) ignoring case, depth first; the children of a found
// item are not searched. A new array (tag "zpBookmarkFindByTitle", caller frees) and its length in
// *count; NULL when none (error slot cleared) or when memory runs out (4).
ZPObj** zpBookmarkFindByTitle(ZPDoc* doc, const char* title, int32_t* count);
// The last item of the Next chain that starts at item.
ZPObj* zpBookmarkGetLastSibling(ZPObj* item);

// Calls visit for every item in reading order (an item, then its children, then its next sibling)
// with its level (0 for the top level); a non-zero answer stops the walk and is returned. An item
// met a second time (an outline that loops) ends its chain: the walk goes on with the rest and then
// answers 42 "Outline loop".
typedef int (*ZPBookmarkVisitFn)(ZPObj* item, int32_t level, void* user);
int zpBookmarkWalk(ZPDoc* doc, ZPBookmarkVisitFn visit, void* user);

// ---- Editing -------------------------------------------------------------------------------------
// Each returns the item (NULL with the error recorded) or 0 / an error code.
// A new indirect dictionary with Type Outlines (not yet the catalog's).
ZPObj* zpDocCreateOutlines(ZPDoc* doc);
// Sets the catalog's Outlines to root (a reference when root is indirect).
int zpDocSetOutlines(ZPDoc* doc, ZPObj* root);
// A new root with item as its only child, counted and set as Outlines; the root.
ZPObj* zpDocSetOutlinesWithItem(ZPDoc* doc, ZPObj* item);
// item (a new indirect dictionary when NULL) becomes the last child of parent.
ZPObj* zpBookmarkAddChild(ZPDoc* doc, ZPObj* parent, ZPObj* item);
// item (new when NULL) becomes the last item of the level of sibling.
ZPObj* zpBookmarkAddSibling(ZPDoc* doc, ZPObj* sibling, ZPObj* item);
// A new item becomes the only child of parent.
ZPObj* zpBookmarkAddFirstChild(ZPDoc* doc, ZPObj* parent);
// Title (single bytes when every character is below 128, else UTF-16BE) and Dest [page /XYZ left
// top zoom] on the page of pageIndex; a zoom of 0 keeps the viewer's.
int zpBookmarkSetTitleDest(ZPDoc* doc, ZPObj* item, const ichar* title, const ZPRect* rect, int32_t pageIndex,
                           float zoom);
// Title as UTF-16BE with its byte-order mark.
int zpBookmarkSetTitle(ZPDoc* doc, ZPObj* item, const ichar* title);
// A new top-level item at the end with title and destination (the root made when there is none);
// the outline is counted again.
ZPObj* zpBookmarkAppend(ZPDoc* doc, const ichar* title, int32_t pageIndex, const ZPRect* rect, float zoom);
// Unlinks the item with its subtree. The only top-level item takes the whole outline with it
// (Outlines leaves the catalog). An item without Parent: 34.
int zpBookmarkDelete(ZPDoc* doc, ZPObj* item);
// Moves item to follow target (after 1) or into target as its last child (after 0; nothing when
// target is its parent already). A target that is the item or lies inside it: 24, nothing moved.
int zpBookmarkMove(ZPDoc* doc, ZPObj* item, ZPObj* target, int after);
// Root Count = all items of the tree; every item with children gets the number of its descendants.
int zpBookmarkUpdateCounts(ZPDoc* doc, ZPObj* root);
// Counts item's children's subtrees (setting their Count) and, unless single, those of item's
// following siblings: single gives the descendants of item, else the items of the chain with all
// their descendants. -1 when a Count cannot be written or the outline is nested too deeply.
int32_t zpBookmarkCountSubtree(ZPDoc* doc, ZPObj* item, int single);
// Sets Last of dict to the end of its First chain. 0 or an error code.
int zpBookmarkFixLast(ZPDict* dict);
// Appends the outline of another open document under one new top-level item titled "Bookmarks
// from NAME" (NAME the other file's name); nothing when it has none.
int zpDocAppendOutlines(ZPDoc* doc, ZPDoc* other);
// FE FF and each 16-bit unit high byte first, without the empty marker U+E000; a new buffer
// (caller frees) and its length in *length. NULL when memory runs out.
char* zpIStrToUTF16BE(const ichar* text, size_t* length);
