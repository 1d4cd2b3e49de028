// Selection and undo of a document, and the pick and clipped-text services of text editing that the
// page layer calls.
//
// Every document owns one selection object (ZPSelect), made when it is loaded or created and freed
// when it closes; it carries the document's undo stack. Marks and queries on a NULL selection do
// nothing (queries answer 0 or NULL); so do the undo recorders, which then answer 0.
#pragma once
#include <cstdint>
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"
#include "document/zpdocundo.h"
#include "text/zptlselect.h"

struct ZPDoc;
struct ZPPage;
struct ZPSelect;
struct ZPTLine;
struct ZPVisual;

// What one undo step tells the view: what to redraw, which page to show, which tool to return to.
struct ZPUndoInfo {
  ZPRect rect;          // area to redraw, page coordinates in the displayed orientation
  ZPRect rect2;         // a second area when not empty
  int32_t page;         // 0-based page to show
  int32_t tool;         // mouse mode to return to, 0 none
  uint8_t textCleared;  // drop the text selection
  uint8_t redrawAll;    // redraw the whole view
  uint8_t textChanged;
  uint8_t textMode;
  uint8_t pagesChanged;  // the pages listed changed size or rotation
  uint8_t noRedraw;
  uint8_t textSelected;
  int32_t coloursChanged;
  ZPTLSelect textSelection;  // the text selection or caret to restore (with textSelected)
  ZPVisual* visual;  // to select again
  void* uiObject;
  void* uiObject2;
  int32_t uiType;
  int32_t* pages;  // 0-based page indexes, owned by the info
  int32_t pageCount;
  int32_t type;    // the undone record's type
  uint8_t linksChanged;  // a hyperlink's address was put back: the view's links are stale
  uint8_t pageMapChanged;  // pages came back into the page map: what is kept by page index is stale
};

// ---- Selection object --------------------------------------------------------------------------
// A selection object for doc with an empty undo stack; NULL (error recorded) when memory runs out.
ZPSelect* zpSelectCreate(ZPDoc* doc);
// Drops every undo record (giving back the pages they hold) and frees the object; NULL is accepted.
void zpSelectFree(ZPSelect* select);
void zpSelectClear(ZPSelect* select);
// Raises the change counter of the document's selection (every modification of the document).
void zpSelectCountChange(ZPDoc* doc);
// The change counter of the document's selection: it moves with every undo push and pop and every
// modification, so that a caller can skip work when nothing changed. 0 without a selection.
uint32_t zpDocGetChangeCount(ZPDoc* doc);
// Membership. Visuals are not owned; a removed visual leaves a null slot. Status results are 0 or
// the error code; a NULL selection or visual does nothing (0).
uint32_t zpSelectCount(ZPSelect* select);
int32_t zpSelectGetPageNum(ZPSelect* select);
ZPVisual* zpSelectGetFirst(ZPSelect* select);
// The slots (null ones included) and their number; NULL and 0 when the buffer is empty.
ZPVisual** zpSelectGetSlots(ZPSelect* select, int32_t* slotCount);
// Adds the visual itself (nothing when zpSelectContains reports it); pageNum follows the page.
int zpSelectAppend(ZPSelect* select, ZPPage* page, ZPVisual* v);
// Adds the outermost object group holding v (v itself with keep, or when none holds it).
int zpSelectAddVisual(ZPSelect* select, ZPPage* page, ZPVisual* v);
int zpSelectAddVisualEx(ZPSelect* select, ZPPage* page, ZPVisual* v, int keep);
// The user's click: refused silently (0, nothing changed, *removed untouched) for a locked visual,
// an image XObject in OCR correction mode, a guide while guides are hidden, a visual on a layer that
// is off. A visual held in a slot itself is removed (*removed 1); otherwise it is added through
// zpSelectAddVisualEx (*removed 0).
int zpSelectToggleVisual(ZPSelect* select, ZPVisual* v, ZPPage* page, int* removed);
int zpSelectToggleVisualEx(ZPSelect* select, ZPVisual* v, ZPPage* page, int* removed, int keep);
void zpSelectRemoveSlot(ZPSelect* select, ZPVisual** slots, int32_t index);
// A slot holds v, or a group holding v at any depth.
int zpSelectContains(ZPSelect* select, ZPVisual* v);
// The first slot of the document's selection holding oldVisual takes newVisual. 0.
int zpSelectReplaceVisual(ZPDoc* doc, ZPVisual* oldVisual, ZPVisual* newVisual);
// The first slot holding v takes v's grandparent group, when v has one.
void zpDocSelectLiftToGrandparent(ZPDoc* doc, ZPVisual* v);
// With guides and other visuals selected, the guides leave the selection.
void zpSelectDropGuides(ZPSelect* select);

// Arrays of the selection: the caller frees them with free; NULL with code 0 when there is nothing,
// with DVK_ERR_NO_MEMORY when memory ran out.
// The non-null slots, compacted.
ZPVisual** zpSelectGetVisArray(ZPSelect* select, int32_t* count);
// Non-group visuals as themselves, groups by their non-group members at any depth.
ZPVisual** zpSelectGetLeafArray(ZPSelect* select, int32_t* count);
// The top-level visuals holding the selected ones, each once (freed with dvkBufferFree).
struct DVKBuffer* zpSelectGetTopVisuals(ZPSelect* select, int32_t* count);
// Selected galleys and the galleys at any depth inside other selected groups.
ZPVisual** zpSelectGetTextGroups(ZPSelect* select, int32_t* count);
// The images of the selection, groups expanded (with patternImages, a path filled with an image
// pattern gives an image visual of it), in reading order: rows from the top, left to right.
ZPVisual** zpSelectGetExpandedVisArray(ZPSelect* select, int patternImages, int32_t* count);
// Galleys counted as zpVisualsCountGalleys counts them.
ZPVisual** zpSelectGetGalleys(ZPSelect* select, int textPlusOnly, int32_t* count);
// Selected non-empty galleys, and every galley inside selected Select and Form groups (with
// textPlusOnly only Text-Plus galleys); fills array (when given) from index 0.
int32_t zpVisualsCountGalleys(ZPVisual** visuals, int32_t count, int textPlusOnly, ZPVisual** array);
// Numbers the page's visuals and sorts the array of its visuals into display order.
void zpPageSortVisuals(ZPPage* page, ZPVisual** array, int32_t count);

// ---- Picking by point, rectangle and range ---------------------------------------------------
// Selectable, painted or a group, unlocked, not removed, not hidden, no image XObject in OCR
// correction mode, no guide while guides are hidden.
int zpPageIsPickable(ZPPage* page, ZPVisual* v);
// The hit test with a tolerance (paths by outline, text and images by box and shape, groups by
// their members or quad).
int zpVisualHitTest(ZPVisual* v, const ZPPoint* point, float tolerance);
// Rectangle tests (page, rectangle, visual): only selectable, not hidden, not removed visuals pass.
typedef int (*ZPSelectRectTest)(ZPPage* page, const ZPRect* rect, ZPVisual* v);
int zpSelectTestInside(ZPPage* page, const ZPRect* rect, ZPVisual* v);
int zpSelectTestClippedInside(ZPPage* page, const ZPRect* rect, ZPVisual* v);
int zpSelectTestTouching(ZPPage* page, const ZPRect* rect, ZPVisual* v);
// Toggles the topmost visual under the point of page pageNum (0 when none is hit); the page
// look-up's error when the page is not loaded. PickAt then drops guides.
int zpSelectToggleVisualAt(ZPSelect* select, int32_t pageNum, ZPPoint point, int* removed, float tolerance);
int zpSelectPickAt(ZPSelect* select, int32_t pageNum, ZPPoint point, int* removed, float tolerance);
int zpSelectPickVisual(ZPSelect* select, ZPVisual* v, ZPPage* page);
// The next pickable visual under the point behind v, wrapping round to the top; v when there is
// no other.
ZPVisual* zpPageGetVisualBelowAt(ZPPage* page, ZPVisual* v, ZPPoint point);
// The topmost pickable visual of v's list and what lies before it (Clip groups entered from their
// last member); NULL when there is none.
ZPVisual* zpPageLastPickable(ZPPage* page, ZPVisual* v);
// The topmost visual of the list under the point (Clip groups walked in place); locked ones may
// win. PreferSelected: never a locked one, and a selected one also when hit without tolerance.
ZPVisual* zpPageTopVisualAt(ZPPage* page, ZPVisual* list, ZPPoint point, float tolerance);
ZPVisual* zpPageTopVisualAtPreferSelected(ZPPage* page, ZPVisual* list, ZPPoint point, float tolerance,
                                          ZPSelect* select);
// The topmost character or painted non-clipping path under the point, inside every group.
ZPVisual* zpPageTopLeafAt(ZPPage* page, ZPVisual* list, ZPPoint point, float tolerance);
int zpSelectIsHitAt(ZPSelect* select, int32_t pageNum, ZPPoint point, float tolerance);
int zpSelectContainsPoint(ZPSelect* select, ZPPoint point);
int zpPageHasTextAt(ZPPage* page, ZPPoint point);
// Marquee: toggles every visual that passes the marquee test.
int zpSelectInRect(ZPSelect* select, int32_t pageNum, const ZPRect* rect);
// Adds (never removes) every visual inside each rectangle, in turn; stops at the first failure.
int zpSelectInRects(ZPSelect* select, int32_t pageNum, const ZPRect* rects, int32_t count);
// Adds (never removes) every visual touching each rectangle, in turn; stops at the first failure.
int zpSelectTouchingRects(ZPSelect* select, int32_t pageNum, const ZPRect* rects, int32_t count);
// The common step: mode 1 appends the visuals that pass, mode 0 toggles them; guides dropped.
int zpSelectByRect(ZPSelect* select, int32_t pageNum, const ZPRect* rect, ZPSelectRectTest test, int mode);
// Clears the selection and adds every pickable visual of the page. 0 or the error code.
int zpSelectAll(ZPSelect* select, int32_t pageNum);
int zpSelectToggleAllInList(ZPPage* page, ZPSelect* select, ZPVisual* list);
// Adds the selectable, unlocked, visible visuals from first up to stop (Clip groups entered).
int zpSelectAddRange(ZPSelect* select, ZPPage* page, ZPVisual* first, ZPVisual* stop);
// The same for freshly inserted content: guides skipped, single characters left to their galleys
// while the engine keeps text lines.
int zpSelectAddBetween(ZPSelect* select, ZPPage* page, ZPVisual* first, ZPVisual* stop);
// Selects what was placed after anchor (from the page's start without) up to stop. With position it
// is moved into place: with centre into the centre of centreRect cut to the crop box, else keeping
// its place relative to the crop box targetRect (the source page's); outRect gets the moved box.
// 0, ZPSELECT_PLACED_OFF_PAGE when the moved content lies wholly off the page, or the error code.
enum { ZPSELECT_PLACED_OFF_PAGE = 70 };
int zpSelectPlaced(ZPSelect* select, ZPPage* page, ZPVisual* anchor, ZPVisual* stop, int position,
                   const ZPRect* centreRect, ZPRect* outRect, int centre, const ZPRect* targetRect);

// ---- Queries, bounds and page look-ups ---------------------------------------------------------
int zpSelectHasStroked(ZPSelect* select);
int zpSelectHasStrokedPath(ZPSelect* select);
int zpSelectHasGalleys(ZPSelect* select, int textPlusOnly);
int zpSelectHasGroup(ZPSelect* select);
int zpSelectHasClipOnlyPath(ZPSelect* select);
int zpSelectHasClipped(ZPSelect* select);
int zpSelectHasImage(ZPSelect* select, int withPatterns);
int zpSelectGetImageTextFlags(ZPSelect* select, int* hasImage, int* hasText);
int zpSelectIsSingle(ZPSelect* select, int* isGroup);
int zpSelectIsSingleNonClip(ZPSelect* select);
int zpSelectIsClippedImage(ZPSelect* select);
int zpSelectCanMakeClip(ZPSelect* select, int32_t pageNum);
int zpSelectIsAtBack(ZPSelect* select, int32_t pageNum);
int zpSelectIsAtFront(ZPSelect* select, int32_t pageNum);
int zpSelectIsHorizontalLine(ZPSelect* select);
int zpSelectIsVerticalLine(ZPSelect* select);
// 1 or 0; the page look-up's error code when the page is not loaded.
int zpSelectHasPaint(ZPSelect* select, int32_t pageNum);
int32_t zpSelectCountMembers(ZPSelect* select, int32_t* groups, int galleyAsOne);
int32_t zpSelectCountImages(ZPSelect* select);
uint32_t zpSelectGetGuideFlags(ZPSelect* select);
struct ZPDict* zpSelectGetCommonLayer(ZPSelect* select, int32_t pageNum);
// The scale an edit gave the visual: 1 when it has none (0 returned).
int zpVisualGetScale(ZPVisual* v, float* sx, float* sy);
void zpSelectGetCommonScale(ZPSelect* select, int32_t pageNum, float* sx, float* sy);
// Degrees, of the one selected visual's matrix; 0 otherwise. The skew is rounded to whole degrees.
double zpSelectGetRotation(ZPSelect* select);
double zpSelectGetSkew(ZPSelect* select);
int zpSelectGetLineEnds(ZPSelect* select, ZPPoint* start, ZPPoint* end);
// Union of the selected boxes grown by half their line widths; out, or NULL when the page is not
// loaded.
ZPRect* zpSelectGetBounds(ZPSelect* select, int32_t pageNum, ZPRect* out);
ZPRect* zpSelectGetRefreshRectArray(ZPSelect* select, int32_t pageNum, int32_t* count);
int zpSelectGetBoundingQuad(ZPSelect* select, ZPQuad* out, int32_t* pageNum);
ZPVisual** zpPageGetRedactPathArray(ZPPage* page, int32_t* count);
ZPVisual** zpPageGetRedactImageArray(ZPPage* page, int32_t* count, ZPVisual** paths, int32_t n);
ZPVisual* zpPageFindImageOver(ZPPage* page, ZPVisual* v);
int zpPageHasImageOver(ZPPage* page, ZPVisual* v);
// The n-th (from 0) visual other than excluded that passes test (every one for NULL) and whose
// box meets the rectangle.
ZPVisual* zpPageFindIntersecting(ZPPage* page, ZPVisual* excluded, const ZPRect* rect, int32_t n,
                                 int (*test)(const ZPVisual* v));
void zpPageUnlinkVisuals(ZPPage* page, ZPVisual** visuals, int32_t count);


// ---- Undo --------------------------------------------------------------------------------------
// Suspends (1) or resumes (0) undo recording: a counter, never below 0. While it is above 0 the
// marks push nothing; the object recorders push regardless.
void zpSelectUndoSuspend(ZPSelect* select, int on);
void zpSelectUndoSuspend(ZPDoc* doc, int on);
int zpSelectUndoIsSuspended(ZPSelect* select);
// Opens an undo group labelled label (at most 39 characters kept); tool is the mouse mode undo
// returns to (0 none). 0 or the error code; nothing is pushed while recording is suspended.
int zpSelectUndoBegin(ZPSelect* select, const char* label);
int zpSelectUndoBeginMark(ZPSelect* select, const char* label, int32_t tool);
int zpSelectUndoBeginIChar(ZPSelect* select, const char16_t* label);
int zpSelectUndoBeginMarkIChar(ZPSelect* select, const char16_t* label, int32_t tool);
// Closes the innermost open group: 0 when an end mark was pushed, DVK_ERR_NOT_AVAILABLE (26) when
// the group was empty and has been dropped.
int zpSelectUndoEndMark(ZPSelect* select);
// Removes the newest group with its marks, restoring nothing.
void zpSelectUndoDiscardOpenGroup(ZPSelect* select);
// Undoes the records of the innermost open group, newest first, and leaves the group open and empty
// for zpSelectUndoDiscardOpenGroup: an edit that fails half-way gives back what it changed with its
// records. 0 (nothing to do without an open group or while recording is suspended; the error
// recorded before stays recorded) or the error of a restorer.
int zpSelectUndoRollBackOpenGroup(ZPSelect* select);
// Page records: the rotation quarter of each listed page (0-based indexes) as "Rotate Page"; the
// boxes and the /Contents entry of each listed page (1-based numbers) as "Resize Page/s", so that
// undo also takes back content scaled with the page; one page's CropBox and, with
// mediaBox, its MediaBox as "Crop Page" (page: the record of page pageIndex, or NULL to take it).
// Undo puts them back on those pages wherever they stand by then; a page deleted since is left
// out. 0 or the error code.
int zpSelectUndoSaveRotatePage(ZPSelect* select, const int32_t* pages, int32_t count);
int zpSelectUndoSaveResizePage(ZPSelect* select, const int32_t* pageNumbers, int32_t count);
int zpSelectUndoSaveCropPage(ZPSelect* select, int32_t pageIndex, ZPPage* page, int mediaBox);
// Deletes page index (0-based) of the selection's document as an undoable step "Delete Pages" (a
// deletion of several pages puts its calls in one group, deleting from the last page to the
// first): undo brings the page back where it stood with its contents, annotations, form fields,
// label and object number. While recording is suspended the page is deleted for good. 0 or the
// error code of zpDocDeletePage, with nothing changed.
int zpSelectDeletePage(ZPSelect* select, int32_t index);
// 1 when the undo stack holds a record.
int zpSelectCanUndo(ZPSelect* select);
// The label of the newest undo step ("" when none).
const char* zpSelectUndoGetLabel(ZPSelect* select);
// Undoes the newest step (recording as it is); its info, freed with zpUndoInfoFree, or NULL: with no
// error recorded when the stack was empty, with the error when the undo failed.
ZPUndoInfo* zpSelectUndo(ZPSelect* select);
// zpSelectUndo with recording suspended, the refresh rectangles then mapped into the displayed
// orientation of the step's page when that page is loaded.
ZPUndoInfo* zpSelectUndoRun(ZPSelect* select);
// zpSelectUndoRun for the view: NULL with 21 "No undos left" recorded when nothing is left to undo,
// or with the error when the undo failed.
ZPUndoInfo* zpSelectUndoForView(ZPSelect* select);
void zpUndoInfoFree(ZPUndoInfo* info);
// Drops every record (open groups and the suspend counter stay as they are).
void zpSelectUndoFlush(ZPSelect* select);
// For a page record about to be freed: every record that names it forgets it and undoes as nothing
// for that page.
void zpSelectUndoForgetPage(ZPSelect* select, ZPPage* page);
// The page's display list (textOnly: its text lines) is about to be freed or rebuilt while the page
// stays: every record that names the page and what goes (textOnly: text-line records and removed
// characters with their line) becomes type 0, keeping the page's index, and gives its reference
// back without freeing the page.
void zpSelectUndoForgetPageContents(ZPSelect* select, ZPPage* page, int textOnly);
// The number of records on the document's undo stack (0 without a selection object), and whether
// it holds redaction records.
int32_t zpDocGetUndoCount(ZPDoc* doc);
int zpDocHasRedactions(ZPDoc* doc);
// Records one text-line undo record of the type (ZPUNDO_TL_*, edit/zpselectundo.h) for the visual,
// holding a copy of count bytes of data (type 0xC001: data is an array of count characters). 0
// without recording when select is NULL or recording is suspended; a NULL visual is error 3 "No Vis
// object array for zpTLUndoSave"; 0x800A needs the page loaded. A paragraph mark or line break of
// the control font is never recorded as removed or added: the line snapshot carries it.
int zpTLUndoSave(ZPSelect* select, ZPVisual* visual, const void* data, int32_t count, int32_t type, int32_t page);
// zpSelectUndoStatus, a recorder's status for its edit: document/zpdocundo.h.
// Test hook: the n-th following undo record (marks included) asked for on the calling thread
// cannot be made, failing with code (as when memory runs out); 0 turns it off.
void zpSelectUndoFailAfter(int n, int code);

// ---- Picking -----------------------------------------------------------------------------------
// The topmost pickable text or path visual from first on hit at the point; NULL when none.
ZPVisual* zpPageFindPickableAt(ZPPage* page, ZPVisual* first, void* reserved, ZPPoint point, int option);
// zpPageFindPickableAt over the page's whole display list at (x, y).
ZPVisual* zpPageFindSelectableAt(ZPPage* page, float x, float y, int option);


