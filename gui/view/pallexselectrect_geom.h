// The rules of the selection frame's handles and gestures as plain functions over client pixels
// and page points: the handle squares and the order they are hit in, the left-edge lock, the
// anchor and the quadrilateral of a stretch, the axis of a constrained move and the snapping of a
// rotation. PallexSelectRect (pallexselectrect.h) applies them to its view.
//
// Handle numbers: 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right, 5 left middle (or the
// start of a line), 6 right middle (or the end of a line), 7 bottom middle, 8 top middle; 0 none.
// Quadrilateral corners are those of ZPQuad: 0 bottom-left, 1 top-left, 2 top-right,
// 3 bottom-right.
#pragma once
#include <cstdint>
#include <span>

#include "gui/view/orvalounekview_private.h"
#include "runtime/zpmatrix.h"

// Handle kinds of a frame.
enum : int {
  SELRECT_HANDLES_NONE = 0,
  SELRECT_HANDLES_ALL = 1,    // corners and edge middles
  SELRECT_HANDLES_EDGES = 2,  // edge middles, each with a bar
  SELRECT_HANDLES_CORNERS = 3,
  SELRECT_HANDLES_LINE = 4,  // a line with its two ends (handles 5 and 6)
};

// The square of a handle at a client point: 3 pixels to either side and one more to the right and
// below, truncated towards zero. Hit tests include its right and bottom lines (8 pixels across);
// drawn as a rectangle it leaves them out (7 pixels).
ViewRect SelectHandleSquare(double x, double y);
bool SelectSquareHolds(const ViewRect& square, ViewPoint p);

// Where handle h is kept in the frame's array of squares (order 1, 2, 3, 4, 8, 7, 5, 6); -1 for
// no handle.
int SelectHandleSlot(int handle);
// Whether a kind offers the handle.
bool SelectKindOffers(int kind, int handle);
// The handles a hit test of the kind tries, first to last.
std::span<const int> SelectHandleHitOrder(int kind);
// The order of a grab: every handle, whatever the kind.
std::span<const int> SelectGrabOrder();

// The left-edge lock: whether the handle may not be grabbed on a page turned by rotation degrees
// (0, 90, 180, 270), and whether moves lose their horizontal part there.
bool SelectHandleLocked(int handle, int rotation);
bool SelectLockStopsHorizontalMove(int rotation);
// A stretch step under the lock (quadrilaterals in the page's own orientation): the edge that shows
// on the left of the screen keeps the values it had before the step, and a step that would turn
// the frame inside out is taken back (quad becomes before).
void SelectApplyLeftLock(ZPQuad* quad, const ZPQuad& before, int rotation);

// The axis flags of a move (0x10 only sideways, 0x20 only up and down, meant for a page's own
// orientation) applied to a displayed delta on a page turned by rotation degrees.
void SelectApplyAxisFlags(int flags, int rotation, float* dx, float* dy);
// Whether a move delta counts as a move (either part 5e-4 or more).
bool SelectHasMoved(double dx, double dy);

// The fixed point of a stretch by the handle: the opposite corner or the middle of the opposite
// edge. A middle is b + (a − b) / 2 per coordinate, or b itself when the two are within 5e-4.
ZPPoint SelectStretchAnchor(const ZPQuad& quad, int handle);
// One stretch step: the quadrilateral follows the point by the handle in its own unrotated frame.
// keepAspect keeps its proportions (see the comment in the implementation); line is a kind-4
// frame, whose ends are its first two and its last two corners.
void SelectStretchQuad(ZPQuad* quad, int handle, ZPPoint point, bool keepAspect, bool line);

// The snapped rotation (radians) for a rotation of angle radians: the multiple of 45 degrees below
// the whole degrees when they are at most 10 past it, else the previous snapped angle.
double SelectSnapRotation(double angle, double previous);
// The corner handle (1 to 4) that sits where a corner's square lies on screen relative to the
// frame's client rectangle: right of its left and below its top gives 4, right only 2, below only
// 3, else 1.
int SelectCornerOnScreen(const ViewRect& square, const ViewRect& frame);
// Points turned by angle radians (counter-clockwise, y up) about the origin, in place.
void SelectRotateAbout(ZPPoint* points, int count, ZPPoint origin, double angle);
// Whether a stretch's guides show: the quadrilateral lies at 0, 90, 180 or 270 degrees (within
// half a degree).
bool SelectGuidesShow(const ZPQuad& quad);
