// The fill-in field under a point of a printed form that has no interactive fields: a ruled box, a
// table cell, a tick square, an underline or a run of underscores, found from the page's vector
// graphics and text alone.
#pragma once
#include <cstdint>

#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPVisual;

// The search state of one look-up.
struct ZPFieldBoxHit {
  float bestArea;   // area of the best box so far; starts at 1000000
  int* lineFlag;    // the caller's line flag: set for an underscore run
};

// One narrowing between vertical rules: the box being narrowed, the height it started with, the
// point and the text size, and whether a rule split it.
struct ZPFieldLineBox {
  ZPRect box;
  float height;
  ZPPoint point;
  float size;
  int changed;
};

// The field under the point: 1 with its rectangle, the line flag (a line to write on) and the box
// flag (a tick box, or a check-box galley) and the visual that gave it; 0 when none (also for a
// point outside the crop box or missing outputs). size is the expected text size (0: 14);
// forceBox takes a path's own box as a tick box whatever its shape.
int zpPageFindFieldBoxAt(ZPPage* page, ZPPoint point, ZPRect* rect, int* lineFlag, int* boxFlag, float size,
                         int forceBox, ZPVisual** visual);
// The candidate test of one visual (groups descended): paths give their subpath boxes, other visuals
// their box, each when it hits loosely and is smaller than the best so far. 1 when the visual is a
// check-box galley hit at the point (*visual then set); *best and *visual follow the best box.
int zpVisualFieldBoxAt(ZPPage* page, ZPVisual* visual, ZPPoint point, float size, ZPVisual** out,
                       ZPFieldBoxHit* state, ZPRect* best);
// The point in the rectangle (edges included), or in a rule (wider than 35, less than 2 high)
// raised by size.
int zpRectHitsLoose(const ZPRect* rect, ZPPoint point, float size);
// Narrows box between the vertical rules of the page's top-level paths around the point.
void zpPageFindLineBox(ZPPage* page, ZPPoint point, float size, ZPRect* box);
// One segment's rule: a vertical segment at least 4 long across the box splits it, keeping the part
// the point hits loosely. 0.
int zpLineToFieldBox(ZPPoint start, ZPPoint end, ZPFieldLineBox* state);
// The box of the underscore run under the point, raised by 4 units; 1 when there is one.
int zpTextUnderscoreFieldBox(ZPPage* page, ZPVisual* text, ZPPoint point, ZPRect* out);
// Splits a run so that its first underscore run stands alone as a visual; 1 when the run has one.
int zpTextIsolateUnderscores(ZPPage* page, ZPVisual* text);
// 1 when every character is U+005F.
int zpTextIsUnderscores(const ZPVisual* text);
