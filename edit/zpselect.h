// Selection and undo of a document, and the pick and clipped-text services of text editing that the
// page layer calls.
//
// Every document owns one selection object (ZPSelect), made when it is loaded or created and freed
// when it closes; it carries the document's undo stack. Marks and queries on a NULL selection do
// nothing (queries answer 0 or NULL); a recorder given none fails, since it records nothing.
#pragma once
#include <cstdint>
#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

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
  ZPVisual* visual;  // to select again
  void* uiObject;
  void* uiObject2;
  int32_t uiType;
  int32_t* pages;  // 0-based page indexes, owned by the info
  int32_t pageCount;
  int32_t type;    // the undone record's type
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
// Selects the visuals inside each rectangle of page pageNum. 0 or an error code.
int zpSelectInRects(ZPSelect* select, int32_t pageNum, const ZPRect* rects, int32_t count);
// Deletes the selected visuals with undo records under label; out (may be NULL) receives the union
// of their boxes cut to the CropBox. 0 or an error code.
int zpSelectDeleteWithUndo(ZPSelect* select, int32_t pageNum, const char* label, ZPRect* out);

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
// Page records: the rotation quarter of each listed page (0-based indexes) as "Rotate Page"; the
// boxes of each listed page (1-based numbers) as "Resize Page/s"; one page's CropBox and, with
// mediaBox, its MediaBox as "Crop Page" (page: the record of page pageIndex, or NULL to take it).
// Undo puts them back on those pages wherever they stand by then; a page deleted since is left
// out. 0 or the error code.
int zpSelectUndoSaveRotatePage(ZPSelect* select, const int32_t* pages, int32_t count);
int zpSelectUndoSaveResizePage(ZPSelect* select, const int32_t* pageNumbers, int32_t count);
int zpSelectUndoSaveCropPage(ZPSelect* select, int32_t pageIndex, ZPPage* page, int mediaBox);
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
// The number of records on the document's undo stack (0 without a selection object), and whether
// it holds redaction records.
int32_t zpDocGetUndoCount(ZPDoc* doc);
int zpDocHasRedactions(ZPDoc* doc);
// Records the removal of a character with its line.
int zpSelectUndoSaveRemoveWithLine(ZPSelect* select, ZPVisual* visual, int32_t pageNum, const char* text, int flag,
                                   ZPTLine* line);

// Records the removal of a visual about to be removed (title: the undo label). 0 or an error code.
int zpSelectUndoSaveRemove(ZPSelect* select, ZPVisual* visual, int32_t pageNum, const char* title, int flag);
// Records the paste of visuals now linked between prev and next (either may be NULL). 0 or an error
// code.
int zpSelectUndoSavePaste(ZPSelect* select, int32_t pageNum, ZPVisual* prev, ZPVisual* next);
// Records one text-line undo record of the type (ZPUNDO_TL_*, edit/zpselectundo.h) for the visual,
// holding a copy of count bytes of data (type 0xC001: data is an array of count characters). 0
// without recording when select is NULL or recording is suspended; a NULL visual is error 3 "No Vis
// object array for zpTLUndoSave"; 0x800A needs the page loaded. A paragraph mark or line break of
// the control font is never recorded as removed or added: the line snapshot carries it.
int zpTLUndoSave(ZPSelect* select, ZPVisual* visual, const void* data, int32_t count, int32_t type, int32_t page);
// An undo recorder's status for an edit that goes on: 0 (the error cleared) when the undo stack
// is not in this version, so the edit is made without its record; otherwise rc.
int zpSelectUndoStatus(int rc);

// ---- Z-order -----------------------------------------------------------------------------------
// Moves v one object up (after the next page object or Clip group; the last object of a group comes
// out after the group) or down (before the previous one), with undo records under "bring forward"
// or "send backward". v's box is added to outRect when given. 0 or an undo error.
int zpSelectBringForward(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect);
int zpSelectSendBackward(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect);

// ---- Transparency ------------------------------------------------------------------------------
// A group visual wrapping first..last (in their place) into a transparency form with an ExtGState of
// the opacity and blend mode (index 1 Multiply). Opaque in Normal mode the group composites as its
// visuals do and is a Select group; other opacities and blend modes need the transparency forms of
// the editing layer: until then NULL with DVK_ERR_NOT_IN_VERSION "not available in this version".
ZPVisual* zpPageCreateTransparencyGroup(ZPPage* page, ZPVisual* first, ZPVisual* last, float opacity,
                                        int32_t blendIndex, int32_t options);

// ---- Picking -----------------------------------------------------------------------------------
// The topmost text or path visual from first on hit at the point that is selectable, unlocked and
// not hidden; NULL when none.
ZPVisual* zpPageFindPickableAt(ZPPage* page, ZPVisual* first, void* reserved, ZPPoint point, int option);

// ---- Clipped text of a galley chain ------------------------------------------------------------
// 1 when the chain's text does not fit and may not be clipped.
int zpTLHasClippedText(ZPTLine* first);
void zpTLSetAllowClippedText(ZPTLine* first);
void zpTLDeleteTextClips(ZPTLine* first);
