// The rules of the selection frame's handles and gestures.
#include "gui/view/pallexselectrect_geom.h"

#include <algorithm>
#include <cmath>

#include "runtime/quad.h"

namespace {

// In the upright quad, with y up, corners 0 to 3 are left-bottom, left-top, right-top and
// right-bottom. Handles 1 to 4 are left-top, right-top, left-bottom and right-bottom; 5 to 8 are
// left, right, bottom and top. Each entry is the handle that slot holds, so handle 8 has slot 4.
constexpr int kSlotOrder[8] = {1, 2, 3, 4, 8, 7, 5, 6};
constexpr int kLineOrder[] = {5, 6};
constexpr int kAllOrder[] = {5, 8, 6, 7, 1, 2, 3, 4};
constexpr int kEdgeOrder[] = {5, 8, 6, 7};
constexpr int kCornerOrder[] = {1, 2, 3, 4};
constexpr int kGrabOrder[] = {1, 8, 5, 2, 3, 4, 6, 7};

// Locked handles per quarter turn (0, 90, 180, 270 degrees).
constexpr int kLocked[4][3] = {{1, 3, 5}, {3, 4, 7}, {2, 4, 6}, {1, 2, 8}};

// Adding 4 before the last remainder brings negative turns into range: -90 gives -1, then 3, the
// same as 270.
int quarter(int rotation) { return ((rotation / 90) % 4 + 4) % 4; }

bool near(float a, float b) { return std::fabs(double(a) - double(b)) < ZP_GEOM_TOLERANCE; }

float middle(float a, float b) { return near(a, b) ? b : b + (a - b) * 0.5f; }

// The corner a corner handle drags and the one diagonally opposite.
int draggedCorner(int handle) {
  switch (handle) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 0;
    default: return 3;
  }
}

// Free stretch in the upright frame.
void stretchUpright(ZPQuad* q, int handle, ZPPoint p, bool line) {
  ZPPoint* c = q->pt;
  switch (handle) {
    // A corner handle puts its own corner on the point, and each neighbour follows in the one
    // coordinate it shares, so the quad stays a rectangle.
    case 1: c[1] = p, c[0].x = p.x, c[2].y = p.y; break;
    case 2: c[2] = p, c[3].x = p.x, c[1].y = p.y; break;
    case 3: c[0] = p, c[1].x = p.x, c[3].y = p.y; break;
    case 4: c[3] = p, c[2].x = p.x, c[0].y = p.y; break;
    case 5:
      // Both corners of a line's end coincide, so the whole end goes to the point; a box's side
      // takes only the x.
      if (line) c[0] = c[1] = p;
      else c[0].x = c[1].x = p.x;
      break;
    case 6:
      if (line) c[2] = c[3] = p;
      else c[2].x = c[3].x = p.x;
      break;
    case 7: c[0].y = c[3].y = p.y; break;
    case 8: c[1].y = c[2].y = p.y; break;
    default: break;
  }
}

// Proportional stretch in the upright frame; a side of zero length has no proportion to keep and
// stretches freely.
void stretchKeepingAspect(ZPQuad* q, int handle, ZPPoint p) {
  ZPPoint* c = q->pt;
  // The old size must be read before stretchUpright writes through c, because the edge handles
  // scale by it.
  const float w = c[3].x - c[0].x, h = c[1].y - c[0].y;
  if (handle >= 1 && handle <= 4) {
    const ZPPoint d = c[draggedCorner(handle)], o = c[(draggedCorner(handle) + 2) % 4];
    ZPPoint target = p;
    // The axis that moved less sets the scale. With o at (0,0) and d at (100,50), a point at
    // (120,90) moved 20 by 40, so y becomes 50 * 120 / 100 = 60.
    if (std::fabs(p.y - d.y) > std::fabs(p.x - d.x)) {
      if (d.x != o.x) target.y = o.y + (d.y - o.y) * ((p.x - o.x) / (d.x - o.x));
    } else if (d.y != o.y) {
      target.x = o.x + (d.x - o.x) * ((p.y - o.y) / (d.y - o.y));
    }
    stretchUpright(q, handle, target, false);
    return;
  }
  stretchUpright(q, handle, p, false);
  // The other dimension grows evenly about its middle: a 100 by 50 box widened to 120 gets dh =
  // 10, so top and bottom each move out by 5.
  if ((handle == 5 || handle == 6) && w != 0) {
    const float dh = (c[3].x - c[0].x) / w * h - h;
    c[1].y += dh / 2, c[2].y += dh / 2, c[0].y -= dh / 2, c[3].y -= dh / 2;
  } else if ((handle == 7 || handle == 8) && h != 0) {
    const float dw = (c[1].y - c[0].y) / h * w - w;
    c[0].x -= dw / 2, c[1].x -= dw / 2, c[2].x += dw / 2, c[3].x += dw / 2;
  }
}

}  // namespace

ViewRect SelectHandleSquare(double x, double y) {
  // A centre at 10 gives 7 to 14, which is seven pixels when the right and bottom edges are not
  // drawn.
  ViewRect r{int32_t(x - 3), int32_t(y - 3), int32_t(x + 3 + 1), int32_t(y + 3 + 1)};
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

bool SelectSquareHolds(const ViewRect& square, ViewPoint p) {
  // A square never computed (a line's corners) is empty and holds nothing, not the client origin.
  if (square.right <= square.left || square.bottom <= square.top) return false;
  // Right and bottom count as inside here, so the hit area reaches one pixel past the drawn
  // square.
  return square.left <= p.x && p.x <= square.right && square.top <= p.y && p.y <= square.bottom;
}

int SelectHandleSlot(int handle) {
  for (int i = 0; i < 8; i++)
    if (kSlotOrder[i] == handle) return i;
  return -1;
}

bool SelectKindOffers(int kind, int handle) {
  for (int h : SelectHandleHitOrder(kind))
    if (h == handle) return true;
  return false;
}

// The spans view constants of static storage, so they stay valid after the return. An unlisted
// kind gets an empty span, and SelectKindOffers then refuses every handle.
std::span<const int> SelectHandleHitOrder(int kind) {
  switch (kind) {
    case SELRECT_HANDLES_LINE: return kLineOrder;
    case SELRECT_HANDLES_ALL: return kAllOrder;
    case SELRECT_HANDLES_EDGES: return kEdgeOrder;
    case SELRECT_HANDLES_CORNERS: return kCornerOrder;
    default: return {};
  }
}

std::span<const int> SelectGrabOrder() { return kGrabOrder; }

bool SelectHandleLocked(int handle, int rotation) {
  for (int h : kLocked[quarter(rotation)])
    if (h == handle) return true;
  return false;
}

bool SelectLockStopsHorizontalMove(int rotation) { return quarter(rotation) % 2 == 0; }

void SelectApplyLeftLock(ZPQuad* quad, const ZPQuad& before, int rotation) {
  ZPPoint* c = quad->pt;
  const ZPPoint* b = before.pt;
  switch (quarter(rotation)) {
    case 0:
      if (!near(c[0].x, b[0].x) || !near(c[1].x, b[1].x)) c[0].x = b[0].x, c[1].x = b[1].x;
      // Tested after the left edge is back in place: with left at 10, a right edge dragged to 5
      // leaves no width, so the whole earlier quad returns.
      if (!(c[1].x < c[2].x)) *quad = before;
      break;
    case 3:  // 270
      if (!near(c[1].y, b[1].y) || !near(c[2].y, b[2].y)) c[1].y = b[1].y, c[2].y = b[2].y;
      else if (!(c[3].y < c[2].y)) *quad = before;
      break;
    case 2:
      if (!near(c[2].x, b[2].x) || !near(c[3].x, b[3].x)) c[2].x = b[2].x, c[3].x = b[3].x;
      else if (!(c[0].x < c[3].x)) *quad = before;
      break;
    default:  // 90
      if (!near(c[0].y, b[0].y) || !near(c[3].y, b[3].y)) c[0].y = b[0].y, c[3].y = b[3].y;
      else if (!(c[0].y < c[1].y)) *quad = before;
      break;
  }
}

void SelectApplyAxisFlags(int flags, int rotation, float* dx, float* dy) {
  const bool upright = quarter(rotation) % 2 == 0;
  // Flag 0x20 wins when both are set. It clears dx at 0 and 180 degrees but dy at 90 and 270; 0x10
  // clears the other one.
  if (flags & 0x20) {
    *(upright ? dx : dy) = 0;
  } else if (flags & 0x10) {
    *(upright ? dy : dx) = 0;
  }
}

bool SelectHasMoved(double dx, double dy) {
  return std::fabs(dx) >= ZP_GEOM_TOLERANCE || std::fabs(dy) >= ZP_GEOM_TOLERANCE;
}

// The anchor is the part that stays put: the opposite corner for a corner handle, the middle of
// the opposite side for an edge handle.
ZPPoint SelectStretchAnchor(const ZPQuad& quad, int handle) {
  const ZPPoint* c = quad.pt;
  auto mid = [](const ZPPoint& a, const ZPPoint& b) { return ZPPoint{middle(a.x, b.x), middle(a.y, b.y)}; };
  switch (handle) {
    case 1: return c[3];
    case 2: return c[0];
    case 3: return c[2];
    case 4: return c[1];
    case 5: return mid(c[2], c[3]);
    case 6: return mid(c[1], c[0]);
    case 7: return mid(c[2], c[1]);
    case 8: return mid(c[3], c[0]);
    default: return ZPPoint{0, 0};
  }
}

void SelectStretchQuad(ZPQuad* quad, int handle, ZPPoint point, bool keepAspect, bool line) {
  // The angle is measured once, before the stretch, because dragging a line's end changes it. Quad
  // and point must turn about the same centre to stay aligned.
  const double angle = dvkQuadAngle(quad);
  zpQuadRotate(quad, -angle, 0, 0);
  zpPointRotate(&point, -angle, 0, 0);
  if (keepAspect && !line) stretchKeepingAspect(quad, handle, point);
  else stretchUpright(quad, handle, point, line);
  zpQuadRotate(quad, angle, 0, 0);
}

double SelectSnapRotation(double angle, double previous) {
  const int degrees = int(dvkRadToDeg(angle));
  // 52 degrees leaves 7 and snaps to 45; 70 leaves 25 and keeps the previous angle.
  if (std::abs(degrees % 45) > 10) return previous;
  return dvkDegToRad(degrees / 45 * 45);
}

int SelectCornerOnScreen(const ViewRect& square, const ViewRect& frame) {
  const bool right = square.left > frame.left, below = square.top > frame.top;
  return right ? (below ? 4 : 2) : (below ? 3 : 1);
}

void SelectRotateAbout(ZPPoint* points, int count, ZPPoint origin, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < count; i++) {
    // Both offsets are read before the point is overwritten, as each new coordinate needs both.
    const double x = points[i].x - origin.x, y = points[i].y - origin.y;
    points[i] = ZPPoint{float(x * c - y * s + origin.x), float(x * s + y * c + origin.y)};
  }
}

// Rounding lets a nearly square angle pass: 89.6 becomes 90, while 88 fails.
bool SelectGuidesShow(const ZPQuad& quad) { return int(std::fabs(dvkQuadAngle(&quad)) + 0.5) % 90 == 0; }
