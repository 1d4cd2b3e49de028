// Rectangles, quadrilaterals and page quarter turns.
#include "runtime/quad.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include "runtime/diag.h"

namespace {

// The comparison is strict, and a NaN on either side is not near anything.
inline bool nearValue(double value, double target) {
  return std::fabs(value - target) < ZP_GEOM_TOLERANCE;
}

// The near-horizontal rule shared by quadrilateral and segment angles; false when dx, dy are both 0.
bool angleOfDelta(double dx, double dy, double* degrees) {
  // Snapping tiny heights keeps almost level text at exactly 0 degrees. It comes before the zero
  // test, so dx 0 with dy 0.005 also counts as having no direction.
  if (dy != 0 && std::fabs(dy) < 0.01) dy = 0;
  if (dx == 0 && dy == 0) return false;
  // The direction of most text: atan2 gives the zero of dy's sign, without its cost.
  if (dy == 0 && dx > 0) {
    *degrees = dy;
    return true;
  }
  double a = dvkRadToDeg(std::atan2(dy, dx));
  // Keeps leftward directions together near 180 instead of jumping between the two signs: dx -10,
  // dy -0.05 gives about -179.7, which becomes 180.3. Results can therefore exceed 180.
  if (a < -179) a += 360;
  *degrees = a;
  return true;
}

// Exact comparison. A rectangle with no width but some height is not a single point, though
// dvkRectIsEmpty calls it empty.
bool isSinglePoint(const ZPRect* r) {
  return r->top == r->bottom && r->left == r->right;
}

// Bounds of the segment p-q.
ZPRect segmentBounds(const ZPPoint* p, const ZPPoint* q) {
  // ZPRect is initialised in the order top, left, bottom, right, with y growing upwards.
  return ZPRect{std::max(p->y, q->y), std::min(p->x, q->x), std::min(p->y, q->y), std::max(p->x, q->x)};
}

// A quadrilateral's own frame: turned by minus its angle about the origin. The same rule as
// zpQuadRotate (angles within the tolerance are left alone) is used for points, so that a
// quadrilateral and the points measured against it always share one frame.
struct OwnFrame {
  // Must stay declared before turned, whose initialiser reads it: members are initialised in
  // declaration order.
  double angle = 0;
  bool turned = false;

  explicit OwnFrame(const ZPQuad* quad) : angle(dvkQuadAngle(quad)), turned(!nearValue(angle, 0)) {}

  // Turning about the origin moves the shape far from its place on the page, so own-frame
  // coordinates mean something only against others from the same frame.
  ZPQuad in(const ZPQuad* quad) const {
    ZPQuad q = *quad;
    if (turned) zpQuadRotate(&q, -angle, 0, 0);
    return q;
  }
  ZPPoint in(const ZPPoint* point) const {
    ZPPoint p = *point;
    if (turned) zpPointRotate(&p, -angle, 0, 0);
    return p;
  }
  // For a quadrilateral other than the one the frame was built from, these are its bounds as seen
  // in this frame, not in its own.
  ZPRect bounds(const ZPQuad* quad) const {
    const ZPQuad q = in(quad);
    ZPRect r;
    zpQuadBounds(&r, &q);
    return r;
  }
  // Undoes in() by the opposite turn about the same origin.
  void back(ZPPoint* point) const {
    if (turned) zpPointRotate(point, angle, 0, 0);
  }
  void back(ZPQuad* quad) const {
    if (turned) zpQuadRotate(quad, angle, 0, 0);
  }
};

// Corner-wise union: corner 0 takes the minimum x and y of both corners 0, corner 1 min x and
// max y, corner 2 max x and max y, corner 3 max x and min y.
ZPQuad componentUnion(const ZPQuad& q, const ZPQuad& p) {
  // Both inputs must share a frame and have corner 0 at the lower left, 1 upper left, 2 upper
  // right and 3 lower right; otherwise the minima and maxima pick the wrong sides.
  ZPQuad r;
  r.pt[0] = {std::min(q.pt[0].x, p.pt[0].x), std::min(q.pt[0].y, p.pt[0].y)};
  r.pt[1] = {std::min(q.pt[1].x, p.pt[1].x), std::max(q.pt[1].y, p.pt[1].y)};
  r.pt[2] = {std::max(q.pt[2].x, p.pt[2].x), std::max(q.pt[2].y, p.pt[2].y)};
  r.pt[3] = {std::max(q.pt[3].x, p.pt[3].x), std::min(q.pt[3].y, p.pt[3].y)};
  return r;
}

// Grows the own-frame quadrilateral q by gx on the left and right and gy at bottom and top,
// in the mirrored sense when corner 0 lies right of corner 3 or above corner 1.
void growOwnFrame(ZPQuad* q, float gx, float gy) {
  if (q->pt[0].x > q->pt[3].x) gx = -gx;
  // A mirrored box from x 100 to 0 and y 0 to 10 has angle 180; in its own frame corner 0 lies at
  // y 0 and corner 1 at -10. With gy 2 turned to -2 they move to 2 and -12, so the box still
  // grows, from 10 to 14.
  if (q->pt[0].y > q->pt[1].y) gy = -gy;
  q->pt[0].x -= gx;
  q->pt[1].x -= gx;
  q->pt[2].x += gx;
  q->pt[3].x += gx;
  q->pt[0].y -= gy;
  q->pt[3].y -= gy;
  q->pt[1].y += gy;
  q->pt[2].y += gy;
}

// The quarter-turn rows, own to displayed.
ZPPoint turnOwnToDisplayed(int turns, float w, float h, ZPPoint p) {
  // Here w and h are the displayed page's size, not the own one. With h 800 and one turn, (10, 20)
  // goes to (20, 790). The mask brings any count into 0 to 3: 5 acts as 1, and -1 as 3.
  switch (turns & 3) {
    case 1: return {p.y, h - p.x};
    case 2: return {w - p.x, h - p.y};
    case 3: return {w - p.y, p.x};
    default: return p;
  }
}

void mapQuadCorners(int turns, const DVKQuadSpace* space, ZPQuad* quad) {
  // Corners keep their index, so corner 0 stays the same corner of the content and the
  // quadrilateral's angle turns with the page.
  for (auto& p : quad->pt) p = turnOwnToDisplayed(turns, space->width, space->height, p);
}

// Appends text to the buffer, keeping room for the terminating zero.
char* appendText(char* pos, char* end, const char* text) {
  while (*text && pos < end) *pos++ = *text++;
  return pos;
}

// "%.1f" independent of the process locale.
char* appendNumber(char* pos, char* end, float value) {
  // to_chars adds no terminating zero; the caller does. A number that does not fit becomes a
  // question mark.
  const auto result = std::to_chars(pos, end, static_cast<double>(value), std::chars_format::fixed, 1);
  return result.ec == std::errc() ? result.ptr : appendText(pos, end, "?");
}

}  // namespace

// ---- Points and numbers

double dvkPointAngleTo(const ZPPoint* from, const ZPPoint* to) {
  // Radians, straight from atan2, without the near-horizontal rule that the version in degrees
  // applies.
  return std::atan2(static_cast<double>(to->y) - from->y, static_cast<double>(to->x) - from->x);
}

double dvkPointAngleDegTo(const ZPPoint* from, const ZPPoint* to) {
  // Stays 0 when the points coincide, since angleOfDelta then writes nothing.
  double a = 0;
  angleOfDelta(static_cast<double>(to->x - from->x), static_cast<double>(to->y - from->y), &a);
  return a;
}

double dvkPointDistance(double x1, double y1, double x2, double y2) {
  return std::sqrt(dvkPointDistanceSq(x1, y1, x2, y2));
}

double dvkPointDistanceTo(const ZPPoint* first, const ZPPoint* second) {
  return dvkPointDistance(first->x, first->y, second->x, second->y);
}

// Without the square root this is enough for comparing distances. The arguments arrive as double,
// so float coordinates are widened before the subtraction.
double dvkPointDistanceSq(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  return dx * dx + dy * dy;
}

bool dvkPointEqual(const ZPPoint* first, const ZPPoint* second) {
  return nearValue(first->x, second->x) && nearValue(first->y, second->y);
}

// The tolerance applies to x and y separately, so the area is a square: (0, 0) and (0.9, 0.9) are
// near at tolerance 1, although they are about 1.27 apart.
bool dvkPointsNear(const ZPPoint* first, const ZPPoint* second, double tolerance) {
  return std::fabs(static_cast<double>(first->x) - second->x) < tolerance &&
         std::fabs(static_cast<double>(first->y) - second->y) < tolerance;
}

// A zero denominator leaves the numerator as the ratio, which avoids dividing by zero. The margin
// is absolute: 1.33 and 1.37 are equal, 1.33 and 1.40 are not.
bool dvkRatiosEqual(double a, double b, double c, double d) {
  const double left = b != 0 ? a / b : a;
  const double right = d != 0 ? c / d : c;
  return std::fabs(left - right) < 0.05;
}

float dvkMinReal(float first, float second) {
  // If either value is NaN the comparison is false and second is returned; dvkMaxReal does the
  // same.
  return first < second ? first : second;
}

float dvkMaxReal(float first, float second) {
  return first > second ? first : second;
}

// ---- Rectangles

void dvkRectNormalise(ZPRect* rect) {
  // Establishes top >= bottom and left <= right, which the tests below rely on.
  if (rect->top < rect->bottom) std::swap(rect->top, rect->bottom);
  if (rect->left > rect->right) std::swap(rect->left, rect->right);
}

void dvkRectZero(ZPRect* rect) {
  *rect = ZPRect{0, 0, 0, 0};
}

bool dvkRectIsEmpty(const ZPRect* rect) {
  // Exact comparison, so a very thin rectangle is not empty, and neither is an inverted one.
  return rect->top == rect->bottom || rect->left == rect->right;
}

bool dvkRectEqual(const ZPRect* first, const ZPRect* second) {
  return nearValue(first->top, second->top) && nearValue(first->left, second->left) &&
         nearValue(first->bottom, second->bottom) && nearValue(first->right, second->right);
}

float dvkRectArea(const ZPRect* rect) {
  // Negative when just one axis is inverted.
  return (rect->right - rect->left) * (rect->top - rect->bottom);
}

void dvkRectCentre(ZPPoint* out, const ZPRect* rect) {
  const ZPRect r = *rect;
  *out = ZPPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Negative amounts shrink. Nothing stops the sides from crossing when more than half the size is
// taken away.
void dvkRectGrow(ZPRect* rect, float dx, float dy) {
  rect->left -= dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom -= dy;
}

// Scales about the centre, which is worked out before any side changes. Left 10 and right 20 with
// factor 2 give centre 15, half width 10, and so 5 to 25.
void dvkRectScale(ZPRect* rect, float factor) {
  const float cx = (rect->left + rect->right) / 2;
  const float cy = (rect->top + rect->bottom) / 2;
  const float halfW = (rect->right - rect->left) * factor / 2;
  const float halfH = (rect->top - rect->bottom) * factor / 2;
  rect->left = cx - halfW;
  rect->right = cx + halfW;
  rect->bottom = cy - halfH;
  rect->top = cy + halfH;
}

void dvkRectExtend(const ZPPoint* point, ZPRect* rect) {
  const ZPPoint p = *point;
  // Testing the second side only when the first fails is enough as long as left <= right; a single
  // point can pass just one of them. To collect bounds, start from a rectangle that lies on the
  // first point, not from zeros.
  if (p.x > rect->right)
    rect->right = p.x;
  else if (p.x < rect->left)
    rect->left = p.x;
  if (p.y > rect->top)
    rect->top = p.y;
  else if (p.y < rect->bottom)
    rect->bottom = p.y;
}

void dvkRectUnion(ZPRect* out, const ZPRect* first, const ZPRect* second) {
  // The copies let out be one of the inputs, as callers do when they accumulate a union.
  const ZPRect r = *first;
  const ZPRect s = *second;
  *out = ZPRect{std::max(r.top, s.top), std::min(r.left, s.left), std::min(r.bottom, s.bottom),
                std::max(r.right, s.right)};
}

// Leaves single-point rectangles out, because a zeroed one would pull the union to the origin.
// When both are points out is not written, so the caller must have given it a value.
void dvkRectUnionNonEmpty(ZPRect* out, const ZPRect* first, const ZPRect* second) {
  const bool firstPoint = isSinglePoint(first);
  const bool secondPoint = isSinglePoint(second);
  if (firstPoint && secondPoint) return;
  if (firstPoint)
    *out = *second;
  else if (secondPoint)
    *out = *first;
  else
    dvkRectUnion(out, first, second);
}

// Strict on both axes: rectangles that just touch do not intersect, and one without width or
// height intersects nothing.
bool dvkRectIntersects(const ZPRect* first, const ZPRect* second) {
  return std::max(first->left, second->left) < std::min(first->right, second->right) &&
         std::max(first->bottom, second->bottom) < std::min(first->top, second->top);
}

int dvkRectIntersect(ZPRect* out, const ZPRect* first, const ZPRect* second) {
  // The test is finished before out is written, so out may be an input here too.
  if (!dvkRectIntersects(first, second)) {
    dvkRectZero(out);
    return 0;
  }
  const ZPRect r = *first;
  const ZPRect s = *second;
  *out = ZPRect{std::min(r.top, s.top), std::max(r.left, s.left), std::max(r.bottom, s.bottom),
                std::min(r.right, s.right)};
  return 1;
}

bool dvkRectsOverlap(const ZPRect* first, const ZPRect* second) {
  const bool vertical = first->bottom < second->top && second->bottom < first->top;
  const bool horizontal = second->left < first->right && first->left < second->right;
  return vertical || horizontal;
}

// Touching counts here, unlike in dvkRectIntersects; the same holds for dvkRectsOverlapHorz.
bool dvkRectsOverlapVert(const ZPRect* first, const ZPRect* second) {
  return first->bottom <= second->top && second->bottom <= first->top;
}

bool dvkRectsOverlapHorz(const ZPRect* first, const ZPRect* second) {
  return second->left <= first->right && first->left <= second->right;
}

bool dvkRectWithin(const ZPRect* rect, const ZPRect* outer, float tolerance) {
  // Real overlap is required first, so an empty rectangle is never within another, and a large
  // tolerance cannot accept one that lies beside it.
  if (!dvkRectIntersects(rect, outer)) return false;
  const double tol = tolerance;
  // Each side may stick out by up to the tolerance, independently of the others.
  return static_cast<double>(outer->left) - rect->left <= tol &&
         static_cast<double>(rect->right) - outer->right <= tol &&
         static_cast<double>(rect->top) - outer->top <= tol &&
         static_cast<double>(outer->bottom) - rect->bottom <= tol;
}

bool dvkRectWithinTol(const ZPRect* rect, const ZPRect* outer) {
  return dvkRectWithin(rect, outer, 0.1f);
}

// At most one edge may stick out, and by less than 1. With outer 10 to 20, inner 9.5 to 20 passes,
// but 9.5 to 20.5 fails.
bool dvkRectVertWithin(const ZPRect* outer, const ZPRect* inner) {
  if (inner->top <= outer->top)
    return inner->bottom >= outer->bottom || std::fabs(inner->bottom - outer->bottom) < 1;
  return inner->bottom >= outer->bottom && std::fabs(inner->top - outer->top) < 1;
}

bool dvkRectVertOverlapPercent(const ZPRect* first, const ZPRect* second, float* percent) {
  // Touching edges go on and report 0 percent with a true result. On false, percent is not
  // written.
  if (first->bottom > second->top || first->top < second->bottom) return false;
  // The percentage refers to the lower of the two heights: 0 to 10 against 8 to 28 overlaps by 2
  // of 10, so 20.
  const float smaller = std::min(first->top - first->bottom, second->top - second->bottom);
  float value = 0;
  // A rectangle without height would divide by zero; it reports 0.
  if (!nearValue(smaller, 0)) {
    const float overlap = std::min(first->top, second->top) - std::max(first->bottom, second->bottom);
    value = std::min(overlap * 100 / smaller, 100.0f);
  }
  if (percent) *percent = value;
  return true;
}

bool dvkRectContainsPoint(const ZPRect* rect, const ZPPoint* point) {
  // All four edges belong to the rectangle, so a point is contained even in one without any size.
  return rect->left <= point->x && point->x <= rect->right && rect->bottom <= point->y && point->y <= rect->top;
}

bool dvkRectHasPoint(const ZPRect* rect, const ZPPoint* point) {
  return dvkRectContainsPoint(rect, point);
}

bool dvkRectIncludesPoint(const ZPRect* rect, const ZPPoint* point) {
  return dvkRectContainsPoint(rect, point);
}

// Like growing the rectangle by distance on every side: near a corner the limit is square, not
// round. A point exactly at the distance counts as near.
bool dvkRectNearPoint(const ZPRect* rect, const ZPPoint* point, float distance) {
  const double d = distance;
  const double x = point->x;
  const double y = point->y;
  if (rect->left - x > d || x - rect->right > d) return false;
  if (rect->bottom - y > d || y - rect->top > d) return false;
  return true;
}

double dvkRectDistanceToPoint(const ZPRect* rect, float x, float y) {
  const ZPRect r = *rect;
  if (y >= r.bottom && y <= r.top) {
    if (x < r.left) return static_cast<double>(r.left) - x;
    if (x > r.right) return static_cast<double>(x) - r.right;
    return 0;
  }
  // The point is above or below from here on, since the branch before took every y between bottom
  // and top.
  if (x >= r.left && x <= r.right) {
    if (y < r.bottom) return static_cast<double>(r.bottom) - y;
    return static_cast<double>(y) - r.top;
  }
  // Diagonal regions measure to the centre, which callers rely on for ranking hits.
  return dvkPointDistance((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, x, y);
}

double dvkRectGap(const ZPRect* first, const ZPRect* second) {
  const ZPRect R = *first;
  const ZPRect S = *second;
  double g = 0;
  if (R.bottom <= S.top && S.bottom <= R.top)
    g = std::min(std::fabs(static_cast<double>(R.left) - S.right), std::fabs(static_cast<double>(S.left) - R.right));
  if (S.left <= R.right && R.left <= S.right)
    g = std::min(std::fabs(static_cast<double>(R.bottom) - S.top), std::fabs(static_cast<double>(S.bottom) - R.top));
  // Rectangles that lie diagonally are measured between facing corners: with R from (0, 0) to (10,
  // 10) and S starting at (13, 14), the distance is 5.
  double d = dvkPointDistance(R.right, R.top, S.left, S.bottom);
  if (g != 0 && g < d) d = g;
  d = std::min(d, dvkPointDistance(R.right, R.bottom, S.left, S.top));
  d = std::min(d, dvkPointDistance(R.left, R.bottom, S.right, S.top));
  d = std::min(d, dvkPointDistance(R.left, R.top, S.right, S.bottom));
  return d;
}

// The flags tell where other lies: 0x01 left, 0x02 right, 0x04 above, 0x08 below, with equal
// centres counted as left and below. Mirroring keeps all distances, so the rest needs to handle
// just the lower-left case.
double dvkRectRelate(const ZPRect* rect, const ZPRect* other, int* flags) {
  const ZPRect R = *rect;
  ZPRect S = *other;
  const float cx = (R.left + R.right) / 2;
  const float cy = (R.top + R.bottom) / 2;
  int side;
  int vertical;
  // Mirror S about R's centre so that it lies toward R's lower left.
  if ((S.left + S.right) / 2 <= cx) {
    side = 0x01;
  } else {
    side = 0x02;
    // With R from 0 to 10 and S from 20 to 30, cx is 5 and S becomes -20 to -10. The gap stays 10.
    // Left goes through a temporary because both new values need the old ones.
    const float left = 2 * cx - S.right;
    S.right = 2 * cx - S.left;
    S.left = left;
  }
  if ((S.top + S.bottom) / 2 > cy) {
    vertical = 0x04;
    const float top = 2 * cy - S.bottom;
    S.bottom = 2 * cy - S.top;
    S.top = top;
  } else {
    vertical = 0x08;
  }
  const bool overlapV = (S.top >= R.bottom && R.bottom >= S.bottom) || (R.top >= S.bottom && S.bottom >= R.bottom);
  const bool overlapH = (S.right >= R.left && R.left >= S.left) || (R.right >= S.left && S.left >= R.left);
  int f;
  double distance;
  if (overlapV && overlapH) {
    // With 0x10 set the distance is the smaller depth of overlap, not a gap. Both are positive, so
    // the flags are needed to tell them apart.
    f = side | vertical | 0x10;
    distance = std::min(static_cast<double>(S.top) - R.bottom, static_cast<double>(S.right) - R.left);
  } else if (overlapV) {
    // Overlap on one axis drops that axis from the flags, so a neighbour on the same line reports
    // just left or right.
    f = side;
    distance = static_cast<double>(R.left) - S.right;
  } else if (overlapH) {
    f = vertical;
    distance = static_cast<double>(R.bottom) - S.top;
  } else {
    f = side | vertical;
    distance = dvkPointDistance(R.left, R.bottom, S.right, S.top);
  }
  if (flags) *flags = f;
  return distance;
}

bool dvkRectSizeWithin(const ZPRect* first, const ZPRect* second) {
  return std::fabs(first->top) - std::fabs(second->top) <= 5 &&
         std::fabs(first->left) - std::fabs(second->left) <= 5 &&
         std::fabs(first->bottom) - std::fabs(second->bottom) <= 5 &&
         std::fabs(first->right) - std::fabs(second->right) <= 5;
}

void dvkRectToQuad(ZPQuad* out, const ZPRect* rect) {
  const ZPRect r = *rect;
  // This corner order, lower left, upper left, upper right, lower right, is what the angle, size
  // and union functions assume.
  out->pt[0] = {r.left, r.bottom};
  out->pt[1] = {r.left, r.top};
  out->pt[2] = {r.right, r.top};
  out->pt[3] = {r.right, r.bottom};
}

const char* dvkRectToText(const ZPRect* rect) {
  // Per thread, so that threads tracing at once do not overwrite each other's text.
  // Six values of at most ~50 characters each, plus the labels.
  thread_local char buffer[400];
  const ZPRect r = *rect;
  const float values[6] = {r.left, r.top, r.right, r.bottom, r.right - r.left, r.top - r.bottom};
  static const char* const labels[6] = {"l=", " t=", " r=", " b=", " w=", " h="};
  char* pos = buffer;
  // The last byte is held back for the terminating zero.
  char* const end = buffer + sizeof(buffer) - 1;
  for (int i = 0; i < 6; ++i) {
    pos = appendText(pos, end, labels[i]);
    pos = appendNumber(pos, end, values[i]);
  }
  *pos = 0;
  // The next call on the same thread overwrites the text, so two results cannot be used in one
  // print call without copying the first.
  return buffer;
}

void dvkRectTrace(const ZPRect* rect) {
  dvkTrace(__FILE__, __LINE__, "%s\n", dvkRectToText(rect));
}

int dvkRectListSimplify(ZPRect* rects, int count) {
  if (!rects || count <= 0) return 0;
  for (int i = 0; i < count; ++i) {
    if (dvkRectIsEmpty(&rects[i])) continue;
    // Rectangles are tested only against earlier ones, so the order of the list decides the
    // result: a small one that comes before a larger one around it is kept.
    for (int j = i + 1; j < count; ++j) {
      // Zeroing marks a rectangle for removal while the indexes stay valid for the loops.
      if (dvkRectWithinTol(&rects[j], &rects[i])) dvkRectZero(&rects[j]);
    }
  }
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    // Compacts in place and keeps the order. Since kept never passes i, no unread rectangle is
    // overwritten. Rectangles that were empty on entry are dropped as well; entries from kept on
    // are leftovers.
    if (!dvkRectIsEmpty(&rects[i])) rects[kept++] = rects[i];
  }
  dvkTrace(__FILE__, __LINE__, "Simplified %d rects down to %d", count, kept);
  return kept;
}

// ---- Quadrilaterals

double dvkQuadAngle(const ZPQuad* quad) {
  if (!quad) return 0;
  const ZPPoint* p = quad->pt;
  double angle = 0;
  // The bottom edge, from corner 0 to corner 3, gives the reading direction. An upright box
  // without width falls through: its left edge points down at -90, and adding 90 gives 0.
  if (angleOfDelta(static_cast<double>(p[3].x - p[0].x), static_cast<double>(p[3].y - p[0].y), &angle))
    return angle;
  // Degenerate bottom edge: the left edge's direction turned by a quarter.
  return dvkRadToDeg(std::atan2(static_cast<double>(p[0].y - p[1].y), static_cast<double>(p[0].x - p[1].x))) + 90;
}

double dvkQuadGetAngle(const ZPQuad* quad) {
  return dvkQuadAngle(quad);
}

void dvkQuadOffset(ZPQuad* quad, float dx, float dy) {
  if (!quad) return;
  for (auto& p : quad->pt) {
    p.x += dx;
    p.y += dy;
  }
}

void dvkQuadBounds(ZPRect* out, const ZPQuad* quad) {
  // Bounds on the page's axes, so a tilted quadrilateral gets a box larger than itself.
  zpQuadBounds(out, quad);
}

void dvkQuadMakeUpright(ZPQuad* quad) {
  ZPRect r;
  zpQuadBounds(&r, quad);
  dvkRectToQuad(quad, &r);
}

void dvkQuadOrderCorners(ZPQuad* quad) {
  ZPPoint* p = quad->pt;
  // Swaps coordinates rather than whole corners, x and y on their own, so an upright box flipped
  // both ways ends in standard order. For a tilted shape this would change its form, so turn it
  // into its own frame first.
  if (p[1].x > p[2].x) {
    std::swap(p[0].x, p[3].x);
    std::swap(p[1].x, p[2].x);
  }
  if (p[1].y < p[0].y) {
    std::swap(p[0].y, p[1].y);
    std::swap(p[3].y, p[2].y);
  }
}

bool dvkQuadIsZero(const ZPQuad* quad) {
  for (const auto& p : quad->pt) {
    // Exactly zero, without tolerance: this recognises a quadrilateral that was never filled in,
    // not one that is merely small.
    if (p.x != 0 || p.y != 0) return false;
  }
  return true;
}

namespace {

// A point of the quadrilateral's own-frame bounds, chosen by fx (0 left, 0.5 middle, 1 right)
// and fy (0 bottom, 0.5 middle, 1 top), turned back.
void ownFramePoint(ZPPoint* out, const ZPQuad* quad, float fx, float fy) {
  const OwnFrame frame(quad);
  // Using the bounds makes the result independent of the corner order, so top and left are those
  // of the frame even for a mirrored quadrilateral.
  const ZPRect r = frame.bounds(quad);
  ZPPoint p;
  // Exact comparison is fine because callers pass the literals 0, 0.5 and 1; another value would
  // act as 1.
  p.x = fx == 0.5f ? (r.left + r.right) / 2 : (fx == 0 ? r.left : r.right);
  p.y = fy == 0.5f ? (r.top + r.bottom) / 2 : (fy == 0 ? r.bottom : r.top);
  frame.back(&p);
  *out = p;
}

}  // namespace

void dvkQuadCentre(ZPPoint* out, const ZPQuad* quad) {
  ownFramePoint(out, quad, 0.5f, 0.5f);
}

void dvkQuadTopMid(ZPPoint* out, const ZPQuad* quad) {
  ownFramePoint(out, quad, 0.5f, 1);
}

void dvkQuadBottomMid(ZPPoint* out, const ZPQuad* quad) {
  ownFramePoint(out, quad, 0.5f, 0);
}

void dvkQuadLeftMid(ZPPoint* out, const ZPQuad* quad) {
  ownFramePoint(out, quad, 0, 0.5f);
}

void dvkQuadRightMid(ZPPoint* out, const ZPQuad* quad) {
  ownFramePoint(out, quad, 1, 0.5f);
}

// Extents along the frame's axes, while dvkQuadEdgeLengths measures the edges themselves. For a
// slanted shape with corner 0 at (0, 0) and corner 1 at (3, 4) the height is 4 here and 5 there.
void dvkQuadGetSize(const ZPQuad* quad, float* width, float* height) {
  const OwnFrame frame(quad);
  const ZPQuad q = frame.in(quad);
  if (width) *width = std::fabs(q.pt[3].x - q.pt[0].x);
  if (height) *height = std::fabs(q.pt[1].y - q.pt[0].y);
}

void dvkQuadEdgeLengths(float* width, float* height, const ZPQuad* quad) {
  const ZPQuad q = *quad;
  // Uses the top edge and the left edge; turning does not change them, so no frame is needed.
  const float w = static_cast<float>(dvkPointDistanceTo(&q.pt[1], &q.pt[2]));
  const float h = static_cast<float>(dvkPointDistanceTo(&q.pt[1], &q.pt[0]));
  if (width) *width = w;
  if (height) *height = h;
}

void dvkQuadScale(ZPQuad* quad, float sx, float sy) {
  float w = 0;
  float h = 0;
  dvkQuadEdgeLengths(&w, &h, quad);
  const OwnFrame frame(quad);
  ZPQuad q = frame.in(quad);
  // Half of the change goes to each side, which keeps the centre in place: width 100 with sx 1.5
  // grows by 25 left and right.
  growOwnFrame(&q, (w * sx - w) / 2, (h * sy - h) / 2);
  frame.back(&q);
  *quad = q;
}

void dvkQuadInflate(ZPQuad* quad, float dx, float dy) {
  const OwnFrame frame(quad);
  ZPQuad q = frame.in(quad);
  // Takes distances per side where dvkQuadScale takes factors; negative ones shrink.
  growOwnFrame(&q, dx, dy);
  frame.back(&q);
  *quad = q;
}

bool dvkQuadContainsPoint(const ZPQuad* quad, const ZPPoint* point) {
  const OwnFrame frame(quad);
  // Testing in the own frame makes the box fit tilted text closely. A slanted shape is still
  // tested by its bounds there, so points beside its slanted edges can count as inside.
  const ZPRect r = frame.bounds(quad);
  const ZPPoint p = frame.in(point);
  return dvkRectContainsPoint(&r, &p);
}

bool dvkQuadNearPoint(const ZPQuad* quad, const ZPPoint* point, float distance) {
  const OwnFrame frame(quad);
  const ZPRect r = frame.bounds(quad);
  const ZPPoint p = frame.in(point);
  return dvkRectNearPoint(&r, &p, distance);
}

bool dvkQuadContainsQuad(const ZPQuad* inner, const ZPQuad* outer) {
  if (!inner || !outer) return false;
  // Checking corners is enough: the area tested against is a rectangle, and with all corners
  // inside, the edges between them are inside too.
  for (const auto& p : inner->pt) {
    if (!dvkQuadContainsPoint(outer, &p)) return false;
  }
  return true;
}

// Returns 1 when the result follows the inputs' direction and 0 when the angles differ too much
// and an upright box was made instead.
int dvkQuadUnion(ZPQuad* out, const ZPQuad* first, const ZPQuad* second) {
  ZPQuad q = *first;
  ZPQuad p = *second;
  // A zero quadrilateral must be handled before the angles: its own angle comes out as 90, and its
  // corners would draw the union to the origin.
  if (dvkQuadIsZero(&q)) {
    *out = p;
    return 1;
  }
  if (dvkQuadIsZero(&p)) {
    *out = q;
    return 1;
  }
  const double aq = dvkQuadAngle(&q);
  const double ap = dvkQuadAngle(&p);
  if (nearValue(aq, 0) && nearValue(ap, 0)) {
    for (ZPQuad* c : {&q, &p}) {
      dvkQuadOrderCorners(c);
      // Levels the bottom edge at the lower of its two corners, so small tilts within the
      // tolerance do not leave the union uneven.
      const float low = std::min(c->pt[0].y, c->pt[3].y);
      c->pt[0].y = low;
      c->pt[3].y = low;
    }
    *out = componentUnion(q, p);
    return 1;
  }
  // Less than one degree apart counts as the same direction. Each is levelled by its own angle,
  // and the result takes the angle of the first.
  if (std::fabs(aq - ap) < 1) {
    zpQuadRotate(&q, -aq, 0, 0);
    zpQuadRotate(&p, -ap, 0, 0);
    dvkQuadOrderCorners(&q);
    dvkQuadOrderCorners(&p);
    ZPQuad r = componentUnion(q, p);
    zpQuadRotate(&r, aq, 0, 0);
    *out = r;
    return 1;
  }
  // With no common direction both are replaced by their page bounds, so the union covers them but
  // loses the tilt.
  for (ZPQuad* c : {&q, &p}) dvkQuadMakeUpright(c);
  *out = componentUnion(q, p);
  return 0;
}

int dvkQuadUnionX(ZPQuad* out, const ZPQuad* first, const ZPQuad* second) {
  return dvkQuadUnion(out, first, second);
}

// Tests all 16 pairs of edges. One quadrilateral lying wholly inside the other crosses no edge and
// gives false, so use dvkQuadContainsQuad for that case.
bool dvkQuadEdgesCross(const ZPQuad* first, const ZPQuad* second) {
  // Edges in the order top, right, bottom, left.
  static const int edges[4][2] = {{1, 2}, {2, 3}, {3, 0}, {0, 1}};
  for (const auto& e : edges) {
    for (const auto& f : edges) {
      if (dvkSegmentsIntersect(&first->pt[e[0]], &first->pt[e[1]], &second->pt[f[0]], &second->pt[f[1]]))
        return true;
    }
  }
  return false;
}

bool dvkSegmentsIntersect(const ZPPoint* p1, const ZPPoint* p2, const ZPPoint* p3, const ZPPoint* p4) {
  return dvkSegmentsCrossPoint(p1, p2, p3, p4, nullptr);
}

namespace {

// A division whose divisor is within the tolerance of 0 is replaced by its numerator.
inline double guardedDivide(double numerator, double divisor) {
  return nearValue(divisor, 0) ? numerator : numerator / divisor;
}

// Slope-intercept form of the line through p and q (not vertical).
void lineOf(const ZPPoint& p, const ZPPoint& q, double* slope, double* intercept) {
  // Gives a nearly level line a slope of exactly 0, so its height does not drift with x.
  if (nearValue(p.y, q.y)) {
    *slope = 0;
    *intercept = p.y;
    return;
  }
  *slope = guardedDivide(static_cast<double>(q.y) - p.y, static_cast<double>(q.x) - p.x);
  *intercept = p.y - *slope * p.x;
}

}  // namespace

bool dvkSegmentsCrossPoint(const ZPPoint* p1, const ZPPoint* p2, const ZPPoint* p3, const ZPPoint* p4,
                           ZPPoint* crossing) {
  // Copied first, since crossing may point to one of the four ends.
  const ZPPoint a1 = *p1, a2 = *p2, b1 = *p3, b2 = *p4;
  const bool aVertical = nearValue(a1.x, a2.x);
  const bool bVertical = nearValue(b1.x, b2.x);
  double x;
  double y;
  double m1, c1, m2, c2;
  if (aVertical) {
    // Two vertical lines have no single crossing; the result is false and crossing is not written,
    // even if they lie on each other.
    if (bVertical) return false;
    // A vertical line has no slope-intercept form, so its x is put into the other line's equation.
    lineOf(b1, b2, &m2, &c2);
    x = a1.x;
    y = m2 * x + c2;
  } else if (bVertical) {
    lineOf(a1, a2, &m1, &c1);
    x = b1.x;
    y = m1 * x + c1;
  } else {
    lineOf(a1, a2, &m1, &c1);
    lineOf(b1, b2, &m2, &c2);
    // Setting both equations equal gives x. For (0, 0)-(10, 10) and (0, 10)-(10, 0) the slopes are
    // 1 and -1, the intercepts 0 and 10, so x is 10 / 2 = 5 and y is 5.
    x = guardedDivide(c2 - c1, m1 - m2);
    y = m1 * x + c1;
  }
  const ZPPoint point{static_cast<float>(x), static_cast<float>(y)};
  // This is where the endless lines meet and is written even if the segments stop short of it;
  // check the result before using it.
  if (crossing) *crossing = point;
  const ZPRect boundsA = segmentBounds(&a1, &a2);
  const ZPRect boundsB = segmentBounds(&b1, &b2);
  // The point already lies on both lines, so being within the bounds of each segment decides. The
  // margin of 0.1 absorbs rounding and gives level or vertical segments, whose bounds have no
  // thickness, some room.
  return dvkRectNearPoint(&boundsA, &point, 0.1f) && dvkRectNearPoint(&boundsB, &point, 0.1f);
}

void dvkSegmentToQuad(ZPQuad* out, const ZPPoint* start, const ZPPoint* end, float width) {
  // The points may be corners of out.
  const ZPPoint s = *start;
  ZPPoint e = *end;
  const double a = dvkPointAngleDegTo(&s, &e);
  // Turning the end about the start makes the segment level, so the box can be built upright and
  // then turned back about the same point.
  zpPointRotate(&e, -a, s.x, s.y);
  const float h = width / 2;
  ZPQuad q;
  // The box reaches half the width beyond both ends too: (0, 0) to (10, 0) with width 2 gives x
  // from -1 to 11 and y from -1 to 1. Equal ends give a square.
  q.pt[0] = {s.x - h, s.y - h};
  q.pt[1] = {s.x - h, s.y + h};
  q.pt[2] = {e.x + h, s.y + h};
  q.pt[3] = {e.x + h, s.y - h};
  zpQuadRotate(&q, a, s.x, s.y);
  *out = q;
}

double dvkQuadRelate(const ZPQuad* quad, const ZPQuad* other) {
  const OwnFrame frame(quad);
  const ZPRect r = frame.bounds(quad);
  // Both are measured in the frame of quad, so swapping the arguments can change the result when
  // the angles differ.
  const ZPRect s = frame.bounds(other);
  int flags = 0;
  return dvkRectRelate(&r, &s, &flags);
}

float dvkQuadVertOverlapPercent(const ZPQuad* first, const ZPQuad* second) {
  if (!first || !second) return 0;
  const OwnFrame frame(first);
  const ZPRect r = frame.bounds(first);
  const ZPRect s = frame.bounds(second);
  float percent = 0;
  // A result of 0 covers null input, no overlap and touching edges alike.
  return dvkRectVertOverlapPercent(&r, &s, &percent) ? percent : 0;
}

// ---- Quad space

void dvkQuadSpaceMapPoint(const DVKQuadSpace* space, ZPPoint* point) {
  if (!space) return;
  *point = turnOwnToDisplayed(space->quarterTurns, space->width, space->height, *point);
  // The flip comes after the turn because space->width is the displayed width. The mapper pointer
  // serves as the flag for a mirrored page.
  if (space->quadMapper == dvkQuadMapFlip) point->x = space->width - point->x;
}

void dvkQuadSpaceMapRect(const DVKQuadSpace* space, ZPRect* rect) {
  if (!space) return;
  // Two opposite corners are enough for quarter turns. The turn can change which one is upper or
  // left, so the sides are sorted again afterwards.
  ZPPoint a{rect->left, rect->top};
  ZPPoint b{rect->right, rect->bottom};
  dvkQuadSpaceMapPoint(space, &a);
  dvkQuadSpaceMapPoint(space, &b);
  *rect = ZPRect{std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x)};
}

void dvkQuadSpaceMapQuad(const DVKQuadSpace* space, ZPQuad* quad) {
  for (auto& p : quad->pt) dvkQuadSpaceMapPoint(space, &p);
}

// The inverse of the quarter turn in dvkQuadSpaceMapPoint, without any flip: with height 800 and
// one turn, (20, 790) goes back to (800 - 790, 20) = (10, 20).
void dvkQuadSpaceRotatePoint(const DVKQuadSpace* space, ZPPoint* point) {
  if (!space) return;
  const float w = space->width;
  const float h = space->height;
  const ZPPoint p = *point;
  switch (space->quarterTurns & 3) {
    case 1: *point = {h - p.y, p.x}; break;
    case 2: *point = {w - p.x, h - p.y}; break;
    case 3: *point = {p.y, w - p.x}; break;
    default: break;
  }
}

void dvkQuadSpaceRotateRect(const DVKQuadSpace* space, ZPRect* rect) {
  if (!space) return;
  ZPPoint a{rect->left, rect->top};
  ZPPoint b{rect->right, rect->bottom};
  dvkQuadSpaceRotatePoint(space, &a);
  dvkQuadSpaceRotatePoint(space, &b);
  *rect = ZPRect{std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x)};
}

void dvkQuadSpaceRotateQuad(const DVKQuadSpace* space, ZPQuad* quad) {
  for (auto& p : quad->pt) dvkQuadSpaceRotatePoint(space, &p);
}

// The same turn as dvkQuadSpaceRotatePoint but without the page size, since a direction or offset
// has no position to shift.
void dvkQuadSpaceRotateVector(const DVKQuadSpace* space, ZPPoint* vector) {
  if (!space) return;
  const ZPPoint v = *vector;
  switch (space->quarterTurns & 3) {
    case 1: *vector = {-v.y, v.x}; break;
    case 2: *vector = {-v.x, -v.y}; break;
    case 3: *vector = {v.y, -v.x}; break;
    default: break;
  }
}

void dvkQuadSpaceFlipRect(const DVKQuadSpace* space, ZPRect* rect) {
  if (!space) return;
  // Mirroring exchanges the sides, so the new left comes from the old right and is held until
  // right is written. On a width of 600, 100 to 150 becomes 450 to 500.
  const float left = space->width - rect->right;
  rect->right = space->width - rect->left;
  rect->left = left;
}

// The fixed-turn mappers take their turn from the function chosen and ignore space->quarterTurns.
// Unlike the dvkQuadSpace functions, they need a space that is not null.
void dvkQuadMapTurn90(const DVKQuadSpace* space, ZPQuad* quad) {
  mapQuadCorners(1, space, quad);
}

void dvkQuadMapTurn180(const DVKQuadSpace* space, ZPQuad* quad) {
  mapQuadCorners(2, space, quad);
}

void dvkQuadMapTurn270(const DVKQuadSpace* space, ZPQuad* quad) {
  mapQuadCorners(3, space, quad);
}

void dvkQuadMapFlip(const DVKQuadSpace* space, ZPQuad* quad) {
  // The inner mapper does the turn first, so that the mirroring works on displayed coordinates. It
  // must not be dvkQuadMapFlip itself, which would call itself without end.
  if (space->innerQuadMapper) space->innerQuadMapper(space, quad);
  for (auto& p : quad->pt) p.x = space->width - p.x;
}
