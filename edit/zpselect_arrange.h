// Arranging the selection: z-order steps, to the front or back, clipping masks, grouping, layers and
// deleting, each recorded for undo.
#pragma once
#include <cstdint>

#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct ZPDoc;
struct ZPPage;
struct ZPSelect;
struct ZPTLine;
struct ZPVisual;

// Deletes the selected visuals with undo records under label; out (may be NULL) receives the union
// of their boxes cut to the CropBox. 0 or an error code.
int zpSelectDeleteWithUndo(ZPSelect* select, int32_t pageNum, const char* label, ZPRect* out);

// ---- Z-order -----------------------------------------------------------------------------------
// Moves v one object up (after the next page object or Clip group; the last object of a group comes
// out after the group) or down (before the previous one), with undo records under "bring forward"
// or "send backward". v's box is added to outRect when given. 0 or an undo error.
int zpSelectBringForward(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect);
int zpSelectSendBackward(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect);

