// Arranging the selection: z-order steps, to the front or back, clipping masks, grouping, layers and
// deleting, each recorded for undo.
#pragma once
#include <cstdint>

#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct ZPDict;
struct ZPDoc;
struct ZPPage;
struct ZPSelect;
struct ZPTLine;
struct ZPVisual;

// zpSelectDelete for the page layer: 0 (also when nothing was done) or an error code; out (may be
// NULL) receives the union of the deleted boxes cut to the CropBox.
int zpSelectDeleteWithUndo(ZPSelect* select, int32_t pageNum, const char* label, ZPRect* out);
// Deletes every character of the lines of the page's boxes that lie within the rectangle, each
// after a removal record with its line.
void zpPageDeleteTLinesInRect(ZPPage* page, ZPSelect* select, const ZPRect* rect);
// Deletes, with undo labelled text, what lies inside the rectangles (the selection is used and left
// empty), then the text lines within each of them; out gets the union of the deleted boxes. 0.
int zpPageDeleteTextInRects(ZPPage* page, const ZPRect* rects, int32_t count, const char* text, ZPRect* out);

// ---- Z-order -----------------------------------------------------------------------------------
// Moves v one object up (after the next page object or Clip group; the last object of a group comes
// out after the group) or down (before the previous one), with undo records under "bring forward"
// or "send backward". v's box is added to outRect when given. 0 or an undo error.
int zpVisualBringForwardOne(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect);
int zpVisualSendBackwardOne(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect);
// Moves v (a clipping path: its Clip group) out of the Clip group around it to right after it,
// recorded for undo ("remove from clip") when undo is set; a top-level Select group that starts
// with clipping text is ungrouped instead. v's box is added to redraw when given. 0 or the error.
int zpVisualReleaseFromClip(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* redraw, int undo);

// ---- The selection ---------------------------------------------------------------------------------
// Each works on the selected visuals of the page (0-based index) inside one undo group, adds what
// changed to redraw when given, and gives 0 or the error code.
int zpSelectBringForward(ZPSelect* select, int32_t page, ZPRect* redraw);
int zpSelectSendBackward(ZPSelect* select, int32_t page, ZPRect* redraw);
int zpSelectBringToFront(ZPSelect* select, int32_t page, ZPRect* redraw);
int zpSelectSendToBack(ZPSelect* select, int32_t page, ZPRect* redraw);
int zpSelectMoveToEnd(ZPSelect* select, int32_t page, int toFront, const char* label, ZPRect* redraw);
int zpSelectMakeClip(ZPSelect* select, int32_t page, ZPRect* redraw);
int zpSelectReleaseClip(ZPSelect* select, int32_t page, ZPRect* redraw);
int zpSelectRemoveFromClip(ZPSelect* select, int32_t page, ZPRect* redraw);
int zpSelectAddToClip(ZPSelect* select, int32_t page);
// Groups the selection (moved to the front, onto the first one's layer when the document has
// layers) into one new Select group, which becomes the selection.
int zpSelectGroup(ZPSelect* select, int32_t page, ZPRect* redraw);
// Dissolves the selected Select and Form groups; their members join the selection.
int zpSelectUngroup(ZPSelect* select, int32_t page, ZPRect* redraw);
// Puts the outermost selected visuals with all their members on the layer (NULL: none), with one
// layer-change undo record.
int zpSelectMoveToLayer(ZPSelect* select, int32_t page, ZPDict* layer, ZPRect* redraw);
// 1 when the selection was deleted, 0 when nothing was done, else the error code.
int zpSelectDelete(ZPSelect* select, int32_t page, const char* label, ZPRect* redraw);
int zpSelectDeleteIChar(ZPSelect* select, int32_t page, const char16_t* label, ZPRect* redraw);
// Wraps the sibling run first..last into a new Select group in its place (no undo).
int zpPageGroupRange(ZPPage* page, ZPVisual* first, ZPVisual* last);
