/*
 * Collects the moves, lines, curves and rectangles of a path as a flat list of points, maps that
 * list in place to device pixels and hands it to a fill or stroke routine. The path walker calls
 * the functions in one of two operation tables, for absolute or relative coordinates; they append
 * to the render's point buffer through RipPathState and return 1 to go on or 0 to stop.
 * ripDrawPathPoints then maps, compacts and draws the list. A state must be set up before the
 * walk, which empties the shared buffer, so one path at a time can use it. Once devicePoints is
 * set, the buffer holds pixels, and a second pass over the same outline must not transform it
 * again.
 */
#include "render/enumpolys.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"

namespace {

constexpr float kMinTolerance = 0.013888889f;  // 1/72
constexpr float kMaxTolerance = 100.0f;
// Limits the splits of one curve as a whole, not their depth. Each split turns one piece into two,
// so a curve ends as at most 502 pieces and 1 + 3 * 502 = 1507 points. It also ends the loop for
// NaN coordinates, which fail the flatness test at each depth.
constexpr int kMaxCubicSplits = 501;

RipPathState* st(void* p) { return static_cast<RipPathState*>(p); }

bool samePoint(ZPPoint a, ZPPoint b) { return a.x == b.x && a.y == b.y; }

ZPPoint apply(const ZPMatrix* m, ZPPoint p) {
  ZPPoint out;
  zpMatrixTransformPoint(&out, m, &p);
  return out;
}

// closing = 1 marks a point added just to close an area; anySlanted does not take the step into it
// for a stroked segment. Unlike the path callbacks, this returns 0 on success.
int appendOne(RipPathState* s, ZPPoint p, int32_t closing) { return enumAddPoints(s, 1, &p, closing); }

// Called when the next subpath begins, so the last subpath of a path stays unmarked and uncounted:
// three subpaths give a subpathCount of 2.
void markLastEnd(RipPathState* s) {
  RipPoint* pts = ripPathPoints(s);
  if (!pts || s->pointCount <= 0) return;
  pts[s->pointCount - 1].subpathEnd = 1;
  s->subpathCount++;
}

// Appends a flattened curve; its first point repeats the current point and is removed later by the
// compaction of the device mapping.
int appendList(RipPathState* s, DrawList* list) {
  // Takes over the list and frees it whether or not the append worked. The new current point is
  // read from the list before that.
  int rc = enumAddPoints(s, list->count, list->points, 0);
  if (rc == 0 && list->count > 0) s->current = list->points[list->count - 1];
  ripDrawListFree(list);
  s->movePending = 0;
  return rc == 0;
}

// Returns 1 or 0 like the callbacks that end in it. The stroke width in pixels goes in as the
// margin, so a curve just outside the clip whose stroke reaches inside is still flattened.
int cubic(RipPathState* s, ZPPoint c1, ZPPoint c2, ZPPoint e) {
  ZPPoint pts[4] = {s->current, c1, c2, e};
  DrawList list{};
  if (ripFlattenCubicIn(s, &list, pts, s->flatness, s->lineWidthPx, s->scaleY, &s->pageMatrix) != 0) return 0;
  return appendList(s, &list);
}

int quad(RipPathState* s, ZPPoint c, ZPPoint e) {
  ZPPoint pts[3] = {s->current, c, e};
  DrawList list{};
  if (ripFlattenQuadIn(s, &list, pts, s->flatness, s->lineWidthPx, s->scaleY) != 0) return 0;
  return appendList(s, &list);
}

// Leaves relCurrent for the caller to move on. Offsets add up before glyphMatrix is applied, so
// relCurrent and current hold the same position in different coordinates.
ZPPoint relPoint(RipPathState* s, ZPPoint d) {
  return {s->relCurrent.x + d.x * s->relScale, s->relCurrent.y + d.y * s->relScale};
}

// Keeps a point unless it falls on the same device pixel as the last one kept.
struct Deduper {
  std::vector<ZPPoint>* out;
  float scale;
  // Compares with the last point kept, not the last one offered, so a run of tiny steps still
  // yields a point once it adds up to a pixel. At scale 2, x = 10.1 and 10.2 both round to 20 and
  // the second is dropped; 10.3 rounds to 21 and is kept.
  void add(ZPPoint p) {
    if (!out->empty()) {
      ZPPoint q = out->back();
      if (std::round(double(p.x) * scale) == std::round(double(q.x) * scale) &&
          std::round(double(p.y) * scale) == std::round(double(q.y) * scale))
        return;
    }
    out->push_back(p);
  }
};

// The copy belongs to the caller, who releases it with ripDrawListFree. On failure the list is
// left empty, so there is nothing to free.
int fillList(DrawList* list, const ZPPoint* pts, int32_t n, const char* tag) {
  list->points = static_cast<ZPPoint*>(dvkMalloc(sizeof(ZPPoint) * static_cast<size_t>(n), tag));
  if (!list->points) {
    list->count = 0;
    return DVK_ERR_NO_MEMORY;
  }
  std::memcpy(list->points, pts, sizeof(ZPPoint) * static_cast<size_t>(n));
  list->count = n;
  return 0;
}

ZPPoint mid(ZPPoint a, ZPPoint b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }

// Measures the distance from the middle of the two inner control points to the curve's own point
// at t = 1/2, which is (p0 + 3p1 + 3p2 + p3) / 8. For (0,0), (0,8), (8,8), (8,0) these are (4,8)
// and (4,6), so the piece is flat from a tolerance of 2 upwards.
bool cubicFlat(const ZPPoint p[4], float tolerance) {
  ZPPoint m = mid(p[1], p[2]);
  double cx = (double(p[0].x) + 3.0 * p[1].x + 3.0 * p[2].x + p[3].x) / 8.0;
  double cy = (double(p[0].y) + 3.0 * p[1].y + 3.0 * p[2].y + p[3].y) / 8.0;
  return std::hypot(m.x - cx, m.y - cy) <= tolerance;  // false for NaN
}

}  // namespace

// The state borrows the buffer and does not own it. Line width, cap and join stay zero here and
// flatness is 1 until setLineFields runs.
void ripPathStateSetup(RipPathState* state, DVKBuffer* buffer, const ZPMatrix* pageMatrix, float scaleX, float scaleY,
                       const ZPRect* clipRect, int clipEmpty, int glyphCacheMode) {
  std::memset(state, 0, sizeof *state);
  state->points = buffer;
  if (buffer) dvkBufferClear(buffer);
  if (pageMatrix) state->pageMatrix = *pageMatrix;
  else zpMatrixSetIdentity(&state->pageMatrix);
  zpMatrixSetIdentity(&state->glyphMatrix);
  state->scaleX = scaleX;
  state->scaleY = scaleY;
  state->relScale = 1.0f;
  state->flatness = 1.0f;
  if (clipRect) state->clipRect = *clipRect;
  // A missing clip rectangle counts as an empty one: outside glyph cache mode, curves then count
  // as invisible and go out as their bare control points.
  state->clipEmpty = static_cast<uint8_t>(clipEmpty || !clipRect);
  state->glyphCacheMode = static_cast<uint8_t>(glyphCacheMode != 0);
}

// The functions here fetch this pointer after their appends and do not hold it across one; keep to
// that when adding code.
RipPoint* ripPathPoints(RipPathState* state) {
  if (!state->points) return nullptr;
  return reinterpret_cast<RipPoint*>(dvkBufferGetData(state->points));
}

// Returns 0 or an error code, and 0 for n <= 0. A state set up without a buffer cannot take points
// and fails here.
int enumAddPoints(RipPathState* state, int32_t n, const ZPPoint* points, int32_t closing) {
  if (n <= 0) return 0;
  if (!state->points || state->pointCount > INT32_MAX - n) {
    DVKERR(DVK_ERR_NO_MEMORY, "Out of memory (%s)", "enumAddPoints");
    return DVK_ERR_NO_MEMORY;
  }
  for (int32_t i = 0; i < n; ++i) {
    RipPoint r{points[i].x, points[i].y, 0, closing};
    if (dvkBufferAppend(state->points, &r, sizeof r) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    // Counted point by point, so after a failure part of the way pointCount still matches what was
    // stored.
    state->pointCount++;
  }
  return 0;
}

// Rounds halves away from zero: 10.25 at scale 2 is 20.5 and becomes 21.
RipDevicePoint ripPointToDeviceWith(const ZPMatrix* pageMatrix, float scaleX, float scaleY, ZPPoint p) {
  ZPPoint q = apply(pageMatrix, p);
  auto conv = [](double v) -> int32_t {
    // INT32_MIN stands for a coordinate that is not finite. Finite values are clamped to INT32_MIN
    // + 1 and above, so they cannot be mistaken for it, and the clamp comes before the cast
    // because converting an out-of-range double to int is undefined.
    if (!std::isfinite(v)) return INT32_MIN;
    v = std::round(v);
    return static_cast<int32_t>(std::clamp(v, double(INT32_MIN + 1), double(INT32_MAX)));
  };
  return {conv(double(q.x) * scaleX), conv(double(q.y) * scaleY)};
}

int enumMoveTO(const ZPPoint* p, void* data) {
  RipPathState* s = st(data);
  // A filled subpath left open gets its start point again, unless both ends already fall on the
  // same device pixel. This must come before markLastEnd, so that the end mark lands on the added
  // point.
  if (s->fill && s->pointCount > 0) {
    RipDevicePoint a = ripPointToDeviceWith(&s->pageMatrix, s->scaleX, s->scaleY, s->subpathStart);
    RipDevicePoint b = ripPointToDeviceWith(&s->pageMatrix, s->scaleX, s->scaleY, s->current);
    if ((a.x != b.x || a.y != b.y) && appendOne(s, s->subpathStart, 1) != 0) return 0;
  }
  if (s->pointCount > 0) markLastEnd(s);
  if (appendOne(s, *p, 0) != 0) return 0;
  s->current = s->subpathStart = *p;
  s->movePending = 1;
  return 1;
}

// The position moves on after the append has worked, so a failed call leaves current at the last
// stored point.
int enumLineTO(const ZPPoint* p, void* data) {
  RipPathState* s = st(data);
  if (appendOne(s, *p, 0) != 0) return 0;
  s->current = *p;
  s->movePending = 0;
  return 1;
}

int enumCurveTO(const ZPPoint* c1, const ZPPoint* c2, const ZPPoint* e, void* data) {
  return cubic(st(data), *c1, *c2, *e);
}

// The end point doubles as the second control point.
int enumYCurveTO(const ZPPoint* c1, const ZPPoint* e, void* data) { return cubic(st(data), *c1, *e, *e); }

// The current point doubles as the first control point.
int enumVCurveTO(const ZPPoint* c2, const ZPPoint* e, void* data) {
  RipPathState* s = st(data);
  return cubic(s, s->current, *c2, *e);
}

int enumQuadTO(const ZPPoint* c, const ZPPoint* e, void* data) { return quad(st(data), *c, *e); }

// a and b are opposite corners: (0,0) and (4,2) give (0,0), (4,0), (4,2), (0,2), (0,0). The
// outline is already closed, so a close that follows adds nothing.
int enumRectTO(const ZPPoint* a, const ZPPoint* b, void* data) {
  RipPathState* s = st(data);
  ZPPoint five[5] = {{a->x, a->y}, {b->x, a->y}, {b->x, b->y}, {a->x, b->y}, {a->x, a->y}};
  // A move just made is overwritten by the first corner; otherwise it would remain as a subpath of
  // one point.
  if (s->movePending && s->pointCount > 0) {
    RipPoint& last = ripPathPoints(s)[s->pointCount - 1];
    last.x = a->x;
    last.y = a->y;
    last.closing = 0;
    if (enumAddPoints(s, 4, five + 1, 0) != 0) return 0;
  } else {
    if (s->pointCount > 0) markLastEnd(s);
    if (enumAddPoints(s, 5, five, 0) != 0) return 0;
  }
  s->current = s->subpathStart = *a;
  s->movePending = 0;
  return 1;
}

int enumCircleTO(float cx, float cy, float r, void* data) {
  RipPathState* s = st(data);
  s->circleX = cx;
  s->circleY = cy;
  s->circleRadius = r;
  // This flag lets ripDrawGlyphPath tell the 0 returned here from a failed append.
  s->hasCircle = 1;
  return 0;  // a path with a circle is drawn as that one disc
}

// A close after a bare move, or on an empty path, does nothing. The point added here has closing =
// 0 because it ends a real edge that a stroke must draw, unlike the one enumMoveTO adds for fills.
int enumClosePath(void* data, uint32_t) {
  RipPathState* s = st(data);
  if (s->movePending || s->pointCount == 0) return 1;
  if (!samePoint(s->current, s->subpathStart) && appendOne(s, s->subpathStart, 0) != 0) return 0;
  s->current = s->subpathStart;
  s->movePending = 0;
  return 1;
}

int enumRelMoveTO(const ZPPoint* d, void* data) {
  RipPathState* s = st(data);
  if (s->fill && s->pointCount > 0 && !samePoint(s->subpathStart, s->current) &&
      appendOne(s, s->subpathStart, 1) != 0)
    return 0;
  // While a move is pending its point is about to be overwritten, so it must not be marked as an
  // end.
  if (!s->movePending && s->pointCount > 0) markLastEnd(s);
  s->relCurrent = relPoint(s, *d);
  ZPPoint p = apply(&s->glyphMatrix, s->relCurrent);
  // Moves in a row merge into one point: offsets of 5 and then 3 along x leave a single point at
  // 8, with relScale 1 and an identity glyphMatrix. enumMoveTO instead keeps a point for each
  // move.
  if (s->movePending && s->pointCount > 0) {
    RipPoint& last = ripPathPoints(s)[s->pointCount - 1];
    last.x = p.x;
    last.y = p.y;
    last.closing = 0;
  } else if (appendOne(s, p, 0) != 0) {
    return 0;
  }
  s->current = s->subpathStart = p;
  s->movePending = 1;
  return 1;
}

int enumRelLineTO(const ZPPoint* d, void* data) {
  RipPathState* s = st(data);
  s->relCurrent = relPoint(s, *d);
  ZPPoint p = apply(&s->glyphMatrix, s->relCurrent);
  if (appendOne(s, p, 0) != 0) return 0;
  s->current = p;
  s->movePending = 0;
  return 1;
}

// Each offset counts from the point before it, not from the curve's start. From (10,10), offsets
// (5,0), (0,5), (5,0) at relScale 1 give (15,10), (15,15) and (20,15).
int enumRelCurveTO(const ZPPoint* d1, const ZPPoint* d2, const ZPPoint* d3, void* data) {
  RipPathState* s = st(data);
  ZPPoint c1 = relPoint(s, *d1);
  s->relCurrent = c1;
  ZPPoint c2 = relPoint(s, *d2);
  s->relCurrent = c2;
  ZPPoint e = relPoint(s, *d3);
  s->relCurrent = e;
  return cubic(s, apply(&s->glyphMatrix, c1), apply(&s->glyphMatrix, c2), apply(&s->glyphMatrix, e));
}

int enumRelQuadTO(const ZPPoint* d1, const ZPPoint* d2, void* data) {
  RipPathState* s = st(data);
  ZPPoint c = relPoint(s, *d1);
  s->relCurrent = c;
  ZPPoint e = relPoint(s, *d2);
  s->relCurrent = e;
  return quad(s, apply(&s->glyphMatrix, c), apply(&s->glyphMatrix, e));
}

// relCurrent is left alone, so the next relative move counts from the last point drawn and not
// from the subpath's start. The start point is added even when it repeats current; the compaction
// of the device mapping deals with the repeat.
int enumRelClosePath(void* data, uint32_t) {
  RipPathState* s = st(data);
  if (s->movePending || s->pointCount == 0) return 1;
  if (appendOne(s, s->subpathStart, 0) != 0) return 0;
  s->current = s->subpathStart;
  s->movePending = 0;
  return 1;
}

// Filled in by position, so the order here must match the members of ZPPathOps.
const ZPPathOps ripAbsolutePathOps = {enumMoveTO, enumLineTO,   enumCurveTO, enumYCurveTO,  enumVCurveTO,
                                      enumRectTO, enumCircleTO, enumQuadTO,  enumClosePath, nullptr};
// Charstring outlines deliver relative moves; the y- and v-curve, rectangle and circle slots stay
// empty. The quadratic goes in the two-point slot.
const ZPPathOps ripRelativePathOps = {enumRelMoveTO, enumRelLineTO, enumRelCurveTO, nullptr,          nullptr,
                                      nullptr,       nullptr,       enumRelQuadTO,  enumRelClosePath, nullptr};

// Maps and compacts in one pass over the same array; kept never runs ahead of i, so no point is
// overwritten before it is read. Coordinates stay fractional here. With devicePoints set the
// points are only compacted, and it is the caller who sets that flag afterwards.
void ripPointsToDeviceIn(RipPathState* state, const ZPMatrix* targetMatrix, int32_t* ends, int32_t* endCount) {
  RipPoint* pts = ripPathPoints(state);
  int32_t kept = 0, nEnds = 0;
  if (endCount) *endCount = 0;
  if (!pts) {
    state->pointCount = 0;
    return;
  }
  // Taken before the loop because subpathCount can shrink inside it, while the size of the
  // caller's array does not.
  int32_t capacity = state->subpathCount;
  for (int32_t i = 0; i < state->pointCount; ++i) {
    RipPoint r = pts[i];
    if (!state->devicePoints) {
      ZPPoint p{r.x, r.y};
      if (targetMatrix) p = apply(targetMatrix, p);
      p = apply(&state->pageMatrix, p);
      r.x = p.x * state->scaleX;
      r.y = p.y * state->scaleY;
    }
    // A point closer than 0.0005 to the last kept one on both axes is dropped, except at subpath
    // borders. Without an end point its mark would be lost and two subpaths would run together;
    // the first point after an end starts a new subpath even where it coincides with that end.
    bool keep = kept == 0 || std::fabs(r.x - pts[kept - 1].x) >= 0.0005f || std::fabs(r.y - pts[kept - 1].y) >= 0.0005f ||
                r.subpathEnd || pts[kept - 1].subpathEnd;
    if (!keep) continue;
    // The index stored is that of the compacted list: if raw point 1 was dropped, an end at raw
    // index 3 is stored as 2.
    if (r.subpathEnd) {
      if (kept > 0 && ends && nEnds < capacity) ends[nEnds++] = kept;
      else if (kept == 0) state->subpathCount--;
    }
    pts[kept++] = r;
  }
  state->pointCount = kept;
  if (endCount) *endCount = nEnds;
}

// Tests the box around the four control points, which encloses the curve, so the answer can be yes
// for a curve that misses the clip. The clip's bottom is its smaller y. NaN coordinates do not
// change the box, as std::min and std::max then keep their first argument.
int ripCubicIsVisibleIn(const RipPathState* state, const ZPPoint pts[4], float margin, float scale,
                        const ZPMatrix* matrix) {
  if (state->clipEmpty) return 0;
  double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    ZPPoint p = matrix ? apply(matrix, pts[i]) : pts[i];
    x0 = std::min(x0, double(p.x) * scale);
    x1 = std::max(x1, double(p.x) * scale);
    y0 = std::min(y0, double(p.y) * scale);
    y1 = std::max(y1, double(p.y) * scale);
  }
  // The box grows by twice the margin on each side: with margin 3 and the clip's left edge at 10,
  // a curve that ends at x = 4 still counts as visible.
  double grow = 2.0 * margin;
  const ZPRect& c = state->clipRect;
  return x1 + grow >= c.left && x0 - grow <= c.right && y1 + grow >= c.bottom && y0 - grow <= c.top;
}

int ripFlattenCubicIn(const RipPathState* state, DrawList* list, const ZPPoint pts[4], float tolerance, float margin,
                      float scale, const ZPMatrix* matrix) {
  // The list's old contents are overwritten without being freed, so an earlier result must be
  // released first.
  list->points = nullptr;
  list->count = 0;
  bool allEqual = true;
  for (int i = 0; i < 3; ++i)
    if (std::fabs(pts[i].x - pts[i + 1].x) >= 0.0005f || std::fabs(pts[i].y - pts[i + 1].y) >= 0.0005f)
      allEqual = false;
  // A curve shrunk to a point or outside the clip goes out as its control points, so the path
  // still runs on to its end. Glyph cache mode skips the clip test.
  if (allEqual || (!state->glyphCacheMode && !ripCubicIsVisibleIn(state, pts, margin, scale, matrix)))
    return fillList(list, pts, 4, "Unrendered curve");
  if (!(tolerance >= kMinTolerance)) tolerance = kMinTolerance;  // NaN too
  tolerance = std::min(tolerance, kMaxTolerance);

  // Depth-first over the pieces, which emits them in curve order.
  struct Piece {
    ZPPoint p[4];
  };
  std::vector<Piece> stack{{{pts[0], pts[1], pts[2], pts[3]}}};
  std::vector<ZPPoint> out;
  Deduper keep{&out, scale};
  keep.add(pts[0]);
  int splits = 0;
  while (!stack.empty()) {
    Piece c = stack.back();
    stack.pop_back();
    if (splits < kMaxCubicSplits && !cubicFlat(c.p, tolerance)) {
      ++splits;
      ZPPoint a = mid(c.p[0], c.p[1]), b = mid(c.p[1], c.p[2]), d = mid(c.p[2], c.p[3]);
      ZPPoint ab = mid(a, b), bd = mid(b, d), m = mid(ab, bd);
      // The second half is pushed first so that the first half is popped next. Both share m, the
      // curve's point at t = 1/2.
      stack.push_back({{m, bd, d, c.p[3]}});
      stack.push_back({{c.p[0], a, ab, m}});
      continue;
    }
    // A flat piece gives its inner control points as well as its end. Its start is left out, being
    // the end of the piece before it or the point added ahead of the loop.
    keep.add(c.p[1]);
    keep.add(c.p[2]);
    keep.add(c.p[3]);
  }
  // The last point may have been dropped for a neighbour on the same pixel; putting the exact end
  // back makes the next segment start where this one stops.
  out.back() = pts[3];
  if (out.size() <= 3) {
    int rc = fillList(list, pts, 4, "Unrendered curve");
    if (rc == 0) list->points[3] = pts[3];
    return rc;
  }
  return fillList(list, out.data(), static_cast<int32_t>(out.size()), "DrawList");
}

// Raising (0,0), (3,3), (6,0) to a cubic gives the inner control points (2,2) and (4,2), two
// thirds of the way from each end to the quadratic's control point.
int ripFlattenQuadIn(const RipPathState* state, DrawList* list, const ZPPoint pts[3], float tolerance, float margin,
                     float scale) {
  list->points = nullptr;
  list->count = 0;
  bool allEqual = true;
  for (int i = 0; i < 2; ++i)
    if (std::fabs(pts[i].x - pts[i + 1].x) >= 0.0005f || std::fabs(pts[i].y - pts[i + 1].y) >= 0.0005f)
      allEqual = false;
  // The middle point is doubled to fit the four-point visibility test; the box stays the same.
  ZPPoint hull[4] = {pts[0], pts[1], pts[1], pts[2]};
  if (allEqual || (!state->glyphCacheMode && !ripCubicIsVisibleIn(state, hull, margin, scale, &state->pageMatrix)))
    return fillList(list, pts, 3, "Unrendered curve");
  // The quadratic is flattened as the cubic it equals, so that every piece is a true sub-curve
  // (pieces that are not its own sub-curves drift off it as they are split further).
  ZPPoint asCubic[4] = {pts[0],
                        {pts[0].x + 2.0f / 3.0f * (pts[1].x - pts[0].x), pts[0].y + 2.0f / 3.0f * (pts[1].y - pts[0].y)},
                        {pts[2].x + 2.0f / 3.0f * (pts[1].x - pts[2].x), pts[2].y + 2.0f / 3.0f * (pts[1].y - pts[2].y)},
                        pts[2]};
  // The copy shares the point buffer with the original, which is harmless because flattening
  // writes to the list and not to the buffer.
  RipPathState visible = *state;
  visible.glyphCacheMode = 1;  // visibility was decided above
  int rc = ripFlattenCubicIn(&visible, list, asCubic, tolerance, margin, scale, nullptr);
  // A cubic that was flat without a split gives these same four points, so it too ends up as the
  // quadratic's three control points.
  if (rc == 0 && list->count == 4 && list->points[1].x == asCubic[1].x && list->points[1].y == asCubic[1].y) {
    // Too short to flatten: the three control points, as the quadratic's own fallback.
    ripDrawListFree(list);
    return fillList(list, pts, 3, "Unrendered curve");
  }
  return rc;
}

// Leaves an empty list, so a second call does nothing.
void ripDrawListFree(DrawList* list) {
  free(list->points);
  list->points = nullptr;
  list->count = 0;
}

// The shorter extent over the longer one, from just above 0 up to 1 at 45 degrees: 20 by 5 gives
// 0.25. Segments under 10 on both axes, and those almost along an axis, give 0.
float ripSegmentSlantRatio(ZPPoint a, ZPPoint b) {
  float dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
  if ((dx < 10.0f && dy < 10.0f) || dx * dy < 0.1f) return 0.0f;
  return dx < dy ? dx / dy : dy / dx;
}

// ---- The render's entry points ----

#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "pdf/zpsettings.h"
#include "render/rendsetline.h"
#include "render/ripfill.h"
#include "render/rendspan.h"
#include "render/ripcallbacks.h"
#include "render/riputils.h"
#include "render/ripglyph.h"
#include "render/riporvalo.h"

namespace {

void setupFromRender(RipPathState* state, RendStruct* rs, bool withBuffer = true) {
  ZPRect clip{rs->clip.top, rs->clip.left, rs->clip.bottom, rs->clip.right};
  // Written as negated comparisons so that a NaN edge also makes the clip empty.
  bool empty = !(rs->clip.top >= rs->clip.bottom) || !(rs->clip.right >= rs->clip.left);
  ripPathStateSetup(state, withBuffer ? rs->path.points : nullptr, &rs->geom.pageMatrix, rs->geom.scaleX,
                    rs->geom.scaleY, &clip, empty, rs->glyph.cacheMode);
  state->render = rs;
}

// Line width, cap, join and curve tolerance of a path. The path's flatness is in device pixels;
// the flattener compares distances in page units, and a tenth of it keeps curves within a tenth
// of a pixel at the default flatness of 1.
void setLineFields(RipPathState* state, RendStruct* rs, ZPVisual* path) {
  state->lineWidth = zpPathGetLineWidthOf(path);
  state->lineWidthPx = zpGetShowOutlines() ? 0.0f : state->lineWidth * rs->geom.scaleY;
  state->cap = zpPathGetLineCap(path);
  state->join = zpPathGetLineJoin(path);
  float flatness = zpPathGetFlatness(path);
  if (!(flatness > 0.0f) || !std::isfinite(flatness)) flatness = 1.0f;
  float scale = std::fabs(rs->geom.scaleY);
  // At scaleY 2 and flatness 1 this is 0.05 page units. At scaleY 10 it is 0.01, which the
  // flattener raises to kMinTolerance.
  state->flatness = scale > 0.0f && std::isfinite(scale) ? flatness * 0.1f / scale : kMinTolerance;
}

}  // namespace

// Empties the render's point buffer, so it must run before the walk that fills it. In glyph cache
// mode the line fields are left for ripDrawGlyphPath to set.
RipPathState* ripPathStateInit(RendStruct* rs, ZPVisual*, ZPFont*, RipPathState* state) {
  setupFromRender(state, rs);
  if (rs->glyph.cacheMode) {
    state->relScale = rs->device.oversampling > 0.0f ? rs->device.oversampling : 1.0f;
  } else if (rs->walk.visual && rs->walk.visual->type == ZPVISUAL_PATH) {
    // The line fields of the path being drawn; the path callback may set them again.
    setLineFields(state, rs, rs->walk.visual);
  }
  return state;
}

RipDevicePoint ripPointToDevice(RendStruct* rs, ZPPoint p) {
  return ripPointToDeviceWith(&rs->geom.pageMatrix, rs->geom.scaleX, rs->geom.scaleY, p);
}

// rs->path.subpathEnds must hold at least state->subpathCount entries. Without that array the
// subpath counts are reset to 0.
void ripPointsToDevice(RendStruct* rs, RipPathState* state) {
  int32_t count = 0;
  ripPointsToDeviceIn(state, nullptr, rs->path.subpathEnds, &count);
  rs->path.subpathEndCount = rs->path.subpathEnds ? count : 0;
  if (!rs->path.subpathEnds) state->subpathCount = 0;
}

int ripFlattenCubic(RendStruct* rs, DrawList* list, const ZPPoint pts[4], float tolerance, float margin, float scale,
                    const ZPMatrix* matrix) {
  // No point buffer: the render's holds the path being drawn (a round cap is flattened mid-stroke).
  RipPathState s;
  setupFromRender(&s, rs, false);
  return ripFlattenCubicIn(&s, list, pts, tolerance, margin, scale, matrix);
}

int ripFlattenQuad(RendStruct* rs, DrawList* list, const ZPPoint pts[3], float tolerance, float margin, float scale) {
  RipPathState s;
  setupFromRender(&s, rs, false);
  return ripFlattenQuadIn(&s, list, pts, tolerance, margin, scale);
}

namespace {

// Whether a stroked segment of the device points runs along neither axis (a step between subpaths
// and one into a point added only for filling are no segments).
bool anySlanted(const RipPoint* points, int32_t count) {
  for (int32_t i = 1; points && i < count; i++) {
    const RipPoint &a = points[i - 1], &b = points[i];
    if (a.subpathEnd || b.closing) continue;
    if (std::fabs(b.x - a.x) >= 0.0005f && std::fabs(b.y - a.y) >= 0.0005f) return true;
  }
  return false;
}

// Whether every point lies on one row of device space.
bool flat(const RipPoint* points, int32_t count) {
  for (int32_t i = 1; i < count; i++)
    if (points[i].y != points[0].y) return false;
  return true;
}

}  // namespace

int ripDrawPathPoints(RipPathState* state, RipPolygonFn polygon, ZPColour* colour, RendStruct* rs, int wide) {
  if (state->pointCount <= 1) return 0;
  // The closing point is in page units like the rest, so it can be added only before the mapping;
  // after that it would mix page units with pixels.
  if (((state->fill && state->lineWidthPx <= 1.0f) || rs->glyph.cacheMode) && !state->devicePoints &&
      !samePoint(state->current, state->subpathStart)) {
    if (appendOne(state, state->subpathStart, 1) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // Releases the array of subpath ends on each way out, the error returns included.
  struct EndsGuard {
    RendStruct* rs;
    ~EndsGuard() {
      free(rs->path.subpathEnds);
      rs->path.subpathEnds = nullptr;
      rs->path.subpathEndCount = 0;
    }
  } guard{rs};
  free(rs->path.subpathEnds);
  rs->path.subpathEnds = nullptr;
  rs->path.subpathEndCount = 0;
  if (state->subpathCount > 0) {
    rs->path.subpathEnds =
        static_cast<int32_t*>(dvkMalloc(sizeof(int32_t) * static_cast<size_t>(state->subpathCount), "enumpolysmoveto"));
    if (!rs->path.subpathEnds) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  ripPointsToDevice(rs, state);
  // Set right after the mapping, because a glyph that is both filled and stroked comes through
  // here twice with the same points.
  state->devicePoints = 1;

  int pt = rs->walk.paintType;
  if ((pt == 18 || pt == 19 || (pt >= 20 && pt <= 23 && state->devicePoints)) && !rs->clip.notRect) {
    // The flag is set here and not cleared, so one path that is not a rectangle is enough. A
    // missing visual counts as not a rectangle.
    if (!(rs->walk.visual && zpPathIsRectangle(rs->walk.visual))) rs->clip.notRect = 1;
  }
  RipPoint* points = ripPathPoints(state);
  // Decided from the routine passed in as well as from wide, since a thin stroke arrives with wide
  // = 0 and drawPoly.
  bool stroke = wide || (polygon && (polygon == rs->callbacks.strokePolygons || polygon == drawPoly));
  state->slanted = stroke && anySlanted(points, state->pointCount);
  RipStrokeTouchScope touch(state->slanted);
  // The area of a filled path takes coverage at its edges; stroke pieces keep whole pixels, so that
  // the pieces of one stroke leave no seams where they meet.
  RipAreaFillScope area(!stroke && state->fill);
  // An area without height covers nothing.
  if (!stroke && state->fill && ripFillsWithCoverage(rs) && flat(points, state->pointCount)) return 0;
  // A dashed stroke is drawn whole by the dash code, whatever its width.
  if (stroke && ripStrokeDashed(rs, state, colour, points, 1)) return 0;
  // Type 3 glyphs are placed by their own procedure drawing, not here.
  // A glyph that cannot be placed is not drawn unplaced: the render hears why.
  if (rs->glyph.cacheMode) {
    int rc = ripPlaceGlyph(rs, state);
    if (rc) return rc;
  }
  // A wide stroke of at most one pixel is not expanded and goes on to the polygon routine.
  if (wide && state->lineWidthPx > 1.0f) return ripStrokeWideList(rs, state, colour, points);
  if (rs->glyph.cacheMode && ripGlyphHeightCheck(rs, state)) return ripGlyphRelayout(rs, state);
  // Checked this late because the dashed, wide and relayout branches return without needing a
  // polygon routine.
  if (!polygon) {
    DVKERR(DVK_ERR_INVALID_ARG, "no polygon routine");
    return DVK_ERR_INVALID_ARG;
  }
  return polygon(rs, points, state->pointCount, colour);
}

namespace {

// Whether a pass of a glyph outline goes into the glyph's character map rather than the page.
bool intoCharMap(const RendStruct* rs, bool strokePass) {
  if (!rs->glyph.cacheMode || rs->glyph.direct) return false;
  if (strokePass) return !zpGetShowOutlines();
  return !rs->out.targetMode && rs->glyph.index < 400;
}

// One pass of a glyph outline, through the character-map writers when it goes there.
int glyphPass(RendStruct* rs, RipPathState* state, RipPolygonFn polygon, ZPColour* colour, int wide, bool charMap) {
  // The result is held in rc so that the writers and the redirect flag are put back after a failed
  // draw too.
  RendWriters saved{};
  uint8_t savedRedirect = rs->device.redirect;
  if (charMap) {
    rendBeginGlyphMap(rs, &saved);
    rs->device.redirect = 1;
  }
  int rc = ripDrawPathPoints(state, polygon, colour, rs, wide);
  if (charMap) {
    rendEndGlyphMap(rs, &saved);
    rs->device.redirect = savedRedirect;
  }
  return rc;
}

}  // namespace

// state must come fresh from ripPathStateInit. The outline is walked once, then filled and stroked
// from the same points, so the stroke pass finds them already mapped by the fill.
int ripDrawGlyphPath(RendStruct* rs, ZPVisual* glyphPath, RipPathState* state) {
  if (!rs || !glyphPath || !state || glyphPath->type != ZPVISUAL_PATH) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripDrawGlyphPath");
    return DVK_ERR_INVALID_ARG;
  }
  // Charstring outlines arrive as relative moves; Type 3 procedures and pattern cells draw page paths.
  const ZPPathOps* ops = rs->glyph.cacheMode ? &ripRelativePathOps : &ripAbsolutePathOps;
  ZPVisual* savedVisual = rs->walk.visual;
  uint8_t savedPaint = rs->walk.paintType;
  // ripDrawPathPoints looks at walk.visual and walk.paintType, so both describe the glyph's path
  // while it is drawn. There is no return between here and the lines that restore them.
  rs->walk.visual = glyphPath;
  setLineFields(state, rs, glyphPath);
  // Must follow setLineFields, which would otherwise overwrite it with the path's own flatness.
  state->flatness = kMinTolerance;
  state->fill = zpPathUsesFillColour(glyphPath);
  int rc = 0;
  // A circle element ends the walk: the path is that one disc, filled as the page's discs are.
  int walked = zpPathEnumLimited(glyphPath, ops, state, ZP_PATH_DISPLAY_SEGMENT_LIMIT);
  if (walked == 0 && !state->hasCircle) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  rs->walk.paintType = static_cast<uint8_t>(zpPathGetPaintType(glyphPath));
  ZPColour fill{}, stroke{};
  zpPathGetColours(glyphPath, &fill, &stroke, 0);
  ZPRect box = glyphPath->bbox;
  if (!rc && state->hasCircle) {
    if (state->fill) {
      ZPColour prepared{};
      int visible = 1;
      rc = ripPrepareColour(rs, &prepared, &fill, &box, &rs->geom.pageMatrix, 0, &visible);
      // A colour that turns out not to be visible skips the drawing and is no error; rc stays 0.
      if (!rc && visible) rc = ripFillCircle(rs, state, &prepared);
    }
  } else if (!rc && state->fill) {
    ZPColour prepared{};
    int visible = 1;
    rc = ripPrepareColour(rs, &prepared, &fill, &box, &rs->geom.pageMatrix, 0, &visible);
    if (!rc && visible) rc = glyphPass(rs, state, fillPoly, &prepared, 0, intoCharMap(rs, false));
    state->devicePoints = 1;
  }
  if (!rc && !state->hasCircle && zpPathIsStroked(glyphPath, 0)) {
    ZPColour prepared{};
    int visible = 1;
    rc = ripPrepareColour(rs, &prepared, &stroke, &box, &rs->geom.pageMatrix, 0, &visible);
    // A stroke of 1.2 pixels goes to drawPoly as a line. One of 1.6 is passed as wide, and
    // ripDrawPathPoints hands it to ripStrokeWideList unless the dash code has drawn it first.
    bool thin = state->lineWidthPx <= 1.49f;
    if (!rc && visible)
      rc = glyphPass(rs, state, thin ? drawPoly : fillPoly, &prepared, thin ? 0 : 1, intoCharMap(rs, true));
  }
  rs->walk.visual = savedVisual;
  rs->walk.paintType = savedPaint;
  return rc;
}
