// Path enumeration and geometry: the callback walk, boxes, quadrilaterals, rotation, shape tests
// and the geometry of the underline finder.
#include "content/zppath_geom.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"

namespace {

// The cast is valid because a ZPPath begins with its ZPVisual header. NULL and visuals of other
// types both give NULL, so callers need only one test.
const ZPPath* asPath(const ZPVisual* v) {
  return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<const ZPPath*>(v) : nullptr;
}

// Strictly closer than the tolerance. A coordinate that is not a number is never near anything.
bool near(float a, float b, float tolerance = 0.0005f) { return std::fabs(a - b) < tolerance; }

// Guards every read of the float values: a segment holding fewer values than its kind needs is
// skipped by the walks below. Unknown kinds need -1 and are refused, and a close needs 0 and
// passes with no values at all.
bool usable(const ZPPathSeg* s) {
  int need = zpPathSegValuesNeeded(zpPathSegKind(s));
  return need >= 0 && zpPathSegCount(s) >= static_cast<uint32_t>(need);
}

// Reads the i-th x, y pair without looking at the count, so the segment must have passed usable
// and i must lie within what its kind guarantees.
ZPPoint pointAt(const ZPPathSeg* s, int i) {
  const float* v = zpPathSegValues(s);
  return {v[2 * i], v[2 * i + 1]};
}

// The points a drawing segment goes through, in order (control points included).
int drawingPoints(const ZPPathSeg* s, ZPPoint* out) {
  // The out array must have room for three points. A v curve leaves out its first control point,
  // which is the current point, and a y curve its second, which is its end point, so both give
  // two. Moves, rectangles, circles and closes give 0 and are handled by the callers that need
  // them.
  switch (zpPathSegKind(s)) {
    case ZPSEG_LINE: out[0] = pointAt(s, 0); return 1;
    case ZPSEG_CURVE:
      for (int i = 0; i < 3; i++) out[i] = pointAt(s, i);
      return 3;
    case ZPSEG_CURVE_V:
    case ZPSEG_CURVE_Y:
    case ZPSEG_TWO_POINT:
      out[0] = pointAt(s, 0);
      out[1] = pointAt(s, 1);
      return 2;
    default: return 0;
  }
}

// Counts the clip types made from stroked paths (20 and 21) as stroking, so their boxes are
// widened like those of the painted originals.
bool strokes(const ZPPath* path) {
  uint16_t t = path->paintType;
  return t == ZPPAINT_FILL_STROKE || t == ZPPAINT_FILL_STROKE_EO || t == ZPPAINT_STROKE ||
         t == ZPPAINT_CLIP_FILL_STROKE || t == ZPPAINT_CLIP_FILL_STROKE_EO;
}

// Each side is tested on its own, so the box must already hold a real point. A coordinate that is
// not a number fails all four tests and leaves the box as it was.
void extend(ZPRect* box, const ZPPoint& p) {
  if (p.x < box->left) box->left = p.x;
  if (p.x > box->right) box->right = p.x;
  if (p.y < box->bottom) box->bottom = p.y;
  if (p.y > box->top) box->top = p.y;
}

void unite(ZPRect* box, const ZPRect& r) {
  box->left = std::min(box->left, r.left);
  box->right = std::max(box->right, r.right);
  box->bottom = std::min(box->bottom, r.bottom);
  box->top = std::max(box->top, r.top);
}

// Returns 0 when a callback asked to stop (the end callback is then not run), 1 after a full walk
// or for a visual that is no path, and 2 when the limit cut the walk short. The end callback runs
// in the capped case too.
int enumerate(const ZPVisual* v, const ZPPathOps* ops, void* data, int32_t limit) {
  const ZPPath* path = asPath(v);
  if (!path) return 1;
  static const ZPPathOps none{};
  // With no callbacks the walk still runs over an empty table, so counting and the limit work the
  // same.
  if (!ops) ops = &none;
  int32_t counted = 0;
  bool capped = false;
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    if (!usable(s)) continue;
    const float* val = zpPathSegValues(s);
    ZPPoint p[3];
    int go = 1;
    switch (zpPathSegKind(s)) {
      case ZPSEG_MOVE:
        p[0] = pointAt(s, 0);
        // A move with nothing after it draws nothing, so it is not reported, though it still
        // counts towards the limit.
        if (s->next && ops->move) go = ops->move(&p[0], data);
        break;
      case ZPSEG_LINE:
        p[0] = pointAt(s, 0);
        if (ops->line) go = ops->line(&p[0], data);
        break;
      case ZPSEG_CURVE:
        for (int i = 0; i < 3; i++) p[i] = pointAt(s, i);
        if (ops->curve) go = ops->curve(&p[0], &p[1], &p[2], data);
        break;
      case ZPSEG_CURVE_Y:
        p[0] = pointAt(s, 0);
        p[1] = pointAt(s, 1);
        if (ops->curveY) go = ops->curveY(&p[0], &p[1], data);
        break;
      case ZPSEG_CURVE_V:
        p[0] = pointAt(s, 0);
        p[1] = pointAt(s, 1);
        if (ops->curveV) go = ops->curveV(&p[0], &p[1], data);
        break;
      case ZPSEG_RECT:
        p[0] = pointAt(s, 0);
        p[1] = pointAt(s, 1);
        if (ops->rectangle) go = ops->rectangle(&p[0], &p[1], data);
        break;
      case ZPSEG_CIRCLE:
        if (ops->circle) go = ops->circle(val[0], val[1], val[2], data);
        break;
      case ZPSEG_TWO_POINT:
        p[0] = pointAt(s, 0);
        p[1] = pointAt(s, 1);
        if (ops->twoPoint) go = ops->twoPoint(&p[0], &p[1], data);
        break;
      case ZPSEG_CLOSE:
        // The callback gets the value count stored in the close segment's header, which may be
        // anything from 0 up.
        if (ops->close) go = ops->close(data, zpPathSegCount(s));
        break;
      default: continue;
    }
    if (!go) return 0;
    counted++;
    // The cap applies only when more segments follow. With a limit of 3, a path of three segments
    // completes and returns 1, while one of four stops after the third and returns 2.
    if (limit > 0 && counted >= limit && s->next) {
      dvkTrace(__FILE__, __LINE__, "Skipping long path [%d]\n", counted);
      capped = true;
      break;
    }
  }
  if (ops->end) ops->end(data);
  return capped ? 2 : 1;
}

}  // namespace

// ---- The walk -----------------------------------------------------------------------------------

int zpPathEnum(const ZPVisual* path, const ZPPathOps* ops, void* data) { return enumerate(path, ops, data, 0); }

int zpPathEnumLimited(const ZPVisual* path, const ZPPathOps* ops, void* data, int32_t limit) {
  return enumerate(path, ops, data, limit);
}

// ---- Boxes --------------------------------------------------------------------------------------

void zpSegmentBox(const ZPPoint* p0, const ZPPoint* p1, float halfWidth, ZPRect* rect) {
  if (!rect) return;
  *rect = ZPRect{};
  if (!p0 || !p1) return;
  // The offset is perpendicular to the segment and the ends get no extension for caps. From (0,0)
  // to (10,0) with a half width of 1 the angle is 0 and the offset about (0,1), giving left 0,
  // right 10, bottom -1 and top 1. Two equal points give an angle of 0, so the box then grows only
  // up and down.
  double a = std::atan2(static_cast<double>(p1->y) - p0->y, static_cast<double>(p1->x) - p0->x);
  float dx = static_cast<float>(halfWidth * std::cos(a + M_PI / 2));
  float dy = static_cast<float>(halfWidth * std::sin(a + M_PI / 2));
  const ZPPoint pts[4] = {{p0->x + dx, p0->y + dy}, {p0->x - dx, p0->y - dy}, {p1->x + dx, p1->y + dy}, {p1->x - dx, p1->y - dy}};
  *rect = {pts[0].y, pts[0].x, pts[0].y, pts[0].x};
  for (const ZPPoint& p : pts) extend(rect, p);
}

namespace {

// The box of the path's points turned by minus angle degrees about the origin, read on the fly so
// that measuring never changes the stored coordinates.
ZPRect boxOf(const ZPPath* path, double angle) {
  // This zero rectangle is the answer for a path without a usable segment that has a point.
  ZPRect rect{};
  const double rad = -dvkDegToRad(angle);
  const double cs = std::cos(rad), sn = std::sin(rad);
  auto turn = [&](ZPPoint p) -> ZPPoint {
    if (angle == 0) return p;
    return {static_cast<float>(p.x * cs - p.y * sn), static_cast<float>(p.x * sn + p.y * cs)};
  };
  // These lambdas hide the file-level functions of the same names, so everything below measures
  // turned points. Calling the outer versions directly would mix the two frames in one box.
  auto pointAt = [&](const ZPPathSeg* s, int i) { return turn(::pointAt(s, i)); };
  auto drawingPoints = [&](const ZPPathSeg* s, ZPPoint* out) {
    int n = ::drawingPoints(s, out);
    for (int i = 0; i < n; i++) out[i] = turn(out[i]);
    return n;
  };
  // Only the centre is turned, since a circle's radius is the same at any angle. ZPRect is filled
  // in the order top, left, bottom, right.
  auto circleOf = [&](const ZPPathSeg* s) {
    const float* c = zpPathSegValues(s);
    ZPPoint centre = turn({c[0], c[1]});
    return ZPRect{centre.y + c[2], centre.x - c[2], centre.y - c[2], centre.x + c[2]};
  };
  const ZPPathSeg* first = path->segments;
  while (first && (!usable(first) || zpPathSegKind(first) == ZPSEG_CLOSE)) first = first->next;
  if (!first) return rect;
  // Widening follows what a stroke covers, unless the thread asks for plain boxes.
  bool widen = strokes(path) && !zpGetPlainBBoxes();
  // Half the effective width, but at least 0.5, so a hairline still gets a box about one unit
  // thick: a width of 0.2 gives 0.5, a width of 6 gives 3.
  float half = std::max(0.5f, path->effectiveWidth / 2);
  ZPRect box{};
  // The box starts from a point of the path rather than from zeros, which would pull the origin
  // into every result. A circle has no point on its outline stored, so its centre serves.
  if (zpPathSegKind(first) == ZPSEG_CIRCLE) {
    ZPRect c = circleOf(first);
    box = {(c.top + c.bottom) / 2, (c.left + c.right) / 2, (c.top + c.bottom) / 2, (c.left + c.right) / 2};
  } else {
    ZPPoint p = pointAt(first, 0);
    box = {p.y, p.x, p.y, p.x};
  }
  ZPPoint prev{box.left, box.bottom}, start = prev;
  for (const ZPPathSeg* s = first; s; s = s->next) {
    if (!usable(s)) continue;
    uint8_t kind = zpPathSegKind(s);
    ZPPoint pts[3];
    switch (kind) {
      case ZPSEG_MOVE:
        // A final move draws nothing and must not stretch the box.
        if (!s->next) break;
        prev = start = pointAt(s, 0);
        extend(&box, prev);
        break;
      case ZPSEG_LINE:
      case ZPSEG_CURVE:
      case ZPSEG_CURVE_V:
      case ZPSEG_CURVE_Y:
      case ZPSEG_TWO_POINT: {
        int n = drawingPoints(s, pts);
        // Control points count as corners of the path. A Bezier curve lies within the hull of its
        // control points, so the box surely contains it, though it can be larger than the curve.
        for (int i = 0; i < n; i++) {
          extend(&box, pts[i]);
          if (widen) {
            ZPRect r;
            zpSegmentBox(&prev, &pts[i], half, &r);
            unite(&box, r);
          }
          prev = pts[i];
        }
        break;
      }
      // Both ends of the closing edge are already in the box, so the edge matters only for the
      // stroke's width around it.
      case ZPSEG_CLOSE:
        if (widen) {
          ZPRect r;
          zpSegmentBox(&prev, &start, half, &r);
          unite(&box, r);
        }
        // After a close the current point is the start of the subpath, and a line that follows
        // without a move is measured from there.
        prev = start;
        break;
      case ZPSEG_RECT:
        extend(&box, pointAt(s, 0));
        extend(&box, pointAt(s, 1));
        if (widen) dvkRectGrow(&box, half, half);
        break;
      case ZPSEG_CIRCLE:
        box = circleOf(s);
        if (widen) dvkRectGrow(&box, half, half);
        break;
      default: break;
    }
  }
  return box;
}

}  // namespace

void zpPathComputeBBox(ZPRect* rect, const ZPVisual* v) {
  if (!rect) return;
  const ZPPath* path = asPath(v);
  *rect = path ? boxOf(path, 0) : ZPRect{};
}

// The angle in degrees that the quad of the path should have. A rotation applied by editing wins;
// otherwise only a path of exactly one move and one line gets an angle, taken from the line's
// direction. Everything else gives 0 and so an upright quad.
double zpPathGetRotation(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  if (!path) return 0;
  double angle = dvkRadToDeg(zpMatrixGetRotation(&path->editMatrix));
  if (std::fabs(angle) < 0.001) {
    angle = 0;
    const ZPPathSeg* a = path->segments;
    const ZPPathSeg* b = a ? a->next : nullptr;
    if (a && b && !b->next && zpPathSegKind(a) == ZPSEG_MOVE && zpPathSegKind(b) == ZPSEG_LINE && usable(a) &&
        usable(b)) {
      ZPPoint p = pointAt(a, 0), q = pointAt(b, 0);
      // Coincident ends have no meaningful direction.
      if (!near(p.x, q.x) || !near(p.y, q.y)) {
        double line = dvkRadToDeg(std::atan2(q.y - p.y, q.x - p.x));
        // Distance in degrees to the nearest multiple of 90. A line at 30 degrees is 30 away and
        // keeps its angle; one at 89.995 is 0.005 away and counts as vertical, so horizontal and
        // vertical lines get an upright quad.
        double offRight = std::fabs(line - 90 * std::round(line / 90));
        if (offRight >= 0.01) angle = line;
      }
    }
  }
  if (!std::isfinite(angle) || std::fabs(angle) < 0.001) return 0;
  return angle;
}

// Measures the path in a frame turned by minus the angle, then turns the resulting rectangle back
// about the same origin, which gives a quad that hugs a slanted path. A line from (0,0) to (10,10)
// has angle 45, is measured as (0,0) to about (14.14,0), and its thin box is turned back by 45.
// Both steps have to use the same angle and origin.
void zpPathComputeQuad(ZPQuad* quad, ZPVisual* v) {
  if (!v || v->type != ZPVISUAL_PATH) return;
  double angle = zpPathGetRotation(v);
  ZPRect box = boxOf(reinterpret_cast<const ZPPath*>(v), angle);
  // Bogus coordinates are only traced; the quad and the box are stored all the same.
  if (zpRectIsBogus(&box)) dvkTrace(__FILE__, __LINE__, "Looks like bogus coords in path:\n");
  ZPQuad q;
  dvkRectToQuad(&q, &box);
  if (angle != 0) zpQuadRotate(&q, angle, 0, 0);
  // The visual's own quad and bbox are refreshed even when the caller passes no quad to fill.
  v->quad = q;
  dvkQuadBounds(&v->bbox, &q);
  if (quad) *quad = q;
}

void zpPathComputeQuad(ZPVisual* v) { zpPathComputeQuad(nullptr, v); }

// One box per subpath, from the bare points without any line width. The array comes from dvkMalloc
// and belongs to the caller; NULL with a count of 0 means no boxes, no path or no memory.
ZPRect* zpPathComputeBBoxes(const ZPVisual* v, int32_t* count) {
  if (count) *count = 0;
  const ZPPath* path = asPath(v);
  if (!path) return nullptr;
  std::vector<ZPRect> boxes;
  // open says that box holds a subpath not yet stored, drawn that something has been drawn in it
  // since it began. A move ends the subpath only when both are set, so moves in a row do not
  // produce empty boxes.
  bool open = false, drawn = false;
  ZPRect box{};
  auto startAt = [&](const ZPPoint& p) {
    box = {p.y, p.x, p.y, p.x};
    open = true;
    drawn = false;
  };
  auto closeBox = [&]() {
    if (open) boxes.push_back(box);
    open = false;
  };
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    if (!usable(s)) continue;
    uint8_t kind = zpPathSegKind(s);
    ZPPoint pts[3];
    switch (kind) {
      case ZPSEG_MOVE:
        if (!s->next) break;
        if (open && drawn) closeBox();
        if (!open) startAt(pointAt(s, 0));
        else extend(&box, pointAt(s, 0));
        break;
      case ZPSEG_CLOSE: closeBox(); break;
      case ZPSEG_RECT:
        // A rectangle is a complete subpath: it joins a box still open, or starts its own, and
        // then closes it.
        if (!open) startAt(pointAt(s, 0));
        extend(&box, pointAt(s, 0));
        extend(&box, pointAt(s, 1));
        closeBox();
        break;
      case ZPSEG_CIRCLE: {
        const float* c = zpPathSegValues(s);
        box = {c[1] + c[2], c[0] - c[2], c[1] - c[2], c[0] + c[2]};
        open = true;
        closeBox();
        break;
      }
      default: {
        int n = drawingPoints(s, pts);
        if (n == 0) break;
        // After a close, drawing can go on without a move; the new box then begins at the first
        // point drawn.
        if (!open) startAt(pts[0]);
        for (int i = 0; i < n; i++) extend(&box, pts[i]);
        drawn = true;
        break;
      }
    }
  }
  // A last subpath without a close is still waiting here.
  closeBox();
  if (boxes.empty()) return nullptr;
  auto* out = static_cast<ZPRect*>(dvkMalloc(boxes.size() * sizeof(ZPRect), "zpPathComputeBBoxes"));
  if (!out) return nullptr;
  memcpy(out, boxes.data(), boxes.size() * sizeof(ZPRect));
  if (count) *count = static_cast<int32_t>(boxes.size());
  return out;
}

// Changes the stored coordinates in place but neither quad nor bbox, which keep their old values
// until zpPathComputeQuad runs.
void zpPathRotate(ZPVisual* v, double angle, float cx, float cy) {
  if (!v || v->type != ZPVISUAL_PATH) return;
  auto* path = reinterpret_cast<ZPPath*>(v);
  for (ZPPathSeg* s = path->segments; s; s = s->next) {
    if (!usable(s)) continue;
    float* val = zpPathSegValues(s);
    int points = 0;
    switch (zpPathSegKind(s)) {
      case ZPSEG_MOVE:
      case ZPSEG_CIRCLE: points = s->next ? 1 : 0; break;
      case ZPSEG_LINE: points = 1; break;
      case ZPSEG_CURVE: points = 3; break;
      case ZPSEG_CURVE_V:
      case ZPSEG_CURVE_Y:
      case ZPSEG_RECT:
      case ZPSEG_TWO_POINT: points = 2; break;
      default: break;
    }
    for (int i = 0; i < points; i++) {
      ZPPoint p{val[2 * i], val[2 * i + 1]};
      zpPointRotate(&p, angle, cx, cy);
      val[2 * i] = p.x;
      val[2 * i + 1] = p.y;
    }
  }
}

// A rectangle counts as five points, its four corners and the return to the first; closes and
// circles count as none. So "m l l l h" gives 4 and "re" gives 5, the two totals zpPathIsRectangle
// accepts.
int32_t zpPathPointCount(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  int32_t n = 0;
  for (const ZPPathSeg* s = path ? path->segments : nullptr; s; s = s->next) {
    switch (zpPathSegKind(s)) {
      case ZPSEG_CURVE: n += 3; break;
      case ZPSEG_CURVE_V:
      case ZPSEG_CURVE_Y:
      case ZPSEG_TWO_POINT: n += 2; break;
      case ZPSEG_LINE: n += 1; break;
      case ZPSEG_MOVE: n += s->next ? 1 : 0; break;
      case ZPSEG_RECT: n += 5; break;
      default: break;
    }
  }
  return n;
}

int zpPathHasCircle(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  for (const ZPPathSeg* s = path ? path->segments : nullptr; s; s = s->next)
    if (zpPathSegKind(s) == ZPSEG_CIRCLE) return 1;
  return 0;
}

// ---- Shape tests --------------------------------------------------------------------------------

int zpPathIsRectangle(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  if (!path) return 0;
  // The cheap count turns away long paths before any points are collected.
  int32_t n = zpPathPointCount(v);
  if (n != 4 && n != 5) return 0;
  std::vector<ZPPoint> pts;
  bool moved = false;
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    uint8_t kind = zpPathSegKind(s);
    if (kind == ZPSEG_CLOSE) continue;
    if (!usable(s)) return 0;
    switch (kind) {
      case ZPSEG_LINE: pts.push_back(pointAt(s, 0)); break;
      case ZPSEG_MOVE:
        // A second move means a second subpath, which is no single rectangle.
        if (moved) return 0;
        moved = true;
        pts.push_back(pointAt(s, 0));
        break;
      case ZPSEG_RECT: {
        ZPPoint a = pointAt(s, 0), b = pointAt(s, 1);
        // The corners go round in drawing order and come back to the first, just as a path drawn
        // with four explicit lines would.
        pts.insert(pts.end(), {a, {b.x, a.y}, b, {a.x, b.y}, a});
        break;
      }
      default: return 0;
    }
  }
  // A fifth point is accepted only as the return to the first and is then dropped, since the edge
  // loop wraps round by itself.
  if (pts.size() == 5) {
    if (!near(pts[4].x, pts[0].x) || !near(pts[4].y, pts[0].y)) return 0;
    pts.pop_back();
  }
  if (pts.size() != 4) return 0;
  // Edges alternate horizontal and vertical, starting with either.
  for (int startWith = 0; startWith < 2; startWith++) {
    bool ok = true;
    for (int i = 0; i < 4 && ok; i++) {
      const ZPPoint& a = pts[i];
      const ZPPoint& b = pts[(i + 1) % 4];
      bool horizontal = (i + startWith) % 2 == 0;
      // Each edge must be level in one axis and have real length in the other, so a rectangle of
      // no width or height fails, as does one that is turned. For (0,0), (10,0), (10,5), (0,5) the
      // edges run horizontal, vertical, horizontal, vertical and the first pass succeeds.
      ok = horizontal ? near(a.y, b.y) && !near(a.x, b.x) : near(a.x, b.x) && !near(a.y, b.y);
    }
    if (ok) return 1;
  }
  return 0;
}

int zpPathGetLineEnds(const ZPVisual* v, ZPPoint* p0, ZPPoint* p1) {
  const ZPPath* path = asPath(v);
  if (!path) return 0;
  const ZPPathSeg* a = path->segments;
  const ZPPathSeg* b = a ? a->next : nullptr;
  if (!a || !b || b->next || !usable(a) || !usable(b)) return 0;
  if (zpPathSegKind(a) != ZPSEG_MOVE && zpPathSegKind(b) != ZPSEG_LINE) return 0;
  // A close passes usable with no values, so the counts are tested before two floats are read from
  // each segment.
  if (zpPathSegCount(a) < 2 || zpPathSegCount(b) < 2) return 0;
  // Either output may be NULL, and both are left untouched when the result is 0.
  if (p0) *p0 = pointAt(a, 0);
  if (p1) *p1 = pointAt(b, 0);
  return 1;
}

int zpPathIsHorizontalLine(const ZPVisual* v) {
  ZPPoint p, q;
  return zpPathGetLineEnds(v, &p, &q) && near(p.y, q.y);
}

int zpPathIsVerticalLine(const ZPVisual* v) {
  ZPPoint p, q;
  return zpPathGetLineEnds(v, &p, &q) && near(p.x, q.x);
}

namespace {

bool firstPoint(const ZPVisual* v, ZPPoint* out) {
  const ZPPath* path = asPath(v);
  for (const ZPPathSeg* s = path ? path->segments : nullptr; s; s = s->next) {
    // A close has no point to read. For a circle the point returned is the centre.
    if (!usable(s) || zpPathSegKind(s) == ZPSEG_CLOSE) continue;
    *out = pointAt(s, 0);
    return true;
  }
  return false;
}

}  // namespace

int zpPathsShareY(const ZPVisual* a, const ZPVisual* b) {
  ZPPoint p, q;
  return firstPoint(a, &p) && firstPoint(b, &q) && std::fabs(p.y - q.y) < 1;
}

int zpPathsShareX(const ZPVisual* a, const ZPVisual* b) {
  ZPPoint p, q;
  return firstPoint(a, &p) && firstPoint(b, &q) && std::fabs(p.x - q.x) < 1;
}

// Change in x over change in y, the same in either direction: (0,0) to (2,4) gives 0.5. A vertical
// line gives 0 and a horizontal one the fixed 1000, which avoids a division by zero. Missing or
// coincident points also give 0, so callers must filter those out if they have to tell them from a
// vertical line.
float zpLineInverseSlope(const ZPPoint* p0, const ZPPoint* p1) {
  if (!p0 || !p1 || p0 == p1) return 0;
  if (p0->x == p1->x && p0->y == p1->y) return 0;
  if (p1->y == p0->y) return 1000;
  return (p1->x - p0->x) / (p1->y - p0->y);
}

int zpPathIsStraight(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  if (!path) return 0;
  // Guide paths count as straight without a look at their segments.
  if (path->guideFlags) return 1;
  bool havePrev = false, haveSlope = false;
  ZPPoint prev{};
  float slope = 0;
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    if (!usable(s)) continue;
    uint8_t kind = zpPathSegKind(s);
    if (kind == ZPSEG_CURVE || kind == ZPSEG_CIRCLE) return 0;
    // A move changes the point to measure from but keeps the slope found so far, so separate lines
    // pass only when they are parallel: two horizontal ones at different heights both give 1000.
    if (kind == ZPSEG_MOVE) {
      if (s->next) {
        prev = pointAt(s, 0);
        havePrev = true;
      }
      continue;
    }
    ZPPoint pts[3];
    int n = drawingPoints(s, pts);
    for (int i = 0; i < n; i++) {
      if (!havePrev) {
        prev = pts[i];
        havePrev = true;
        continue;
      }
      // Steps under 0.1 in both axes are too short for a reliable direction. They are skipped
      // before the slope is taken, which also keeps coincident points from reading as vertical.
      if (std::fabs(pts[i].x - prev.x) < 0.1f && std::fabs(pts[i].y - prev.y) < 0.1f) {
        prev = pts[i];
        continue;
      }
      float m = zpLineInverseSlope(&prev, &pts[i]);
      // The first real step sets the slope and later ones are compared with that one, not with
      // their neighbour, so a gentle bend cannot build up unnoticed over many short steps.
      if (haveSlope && std::fabs(m - slope) > 0.01f) return 0;
      if (!haveSlope && m != 0) {
        slope = m;
        haveSlope = true;
      } else if (!haveSlope && m == 0) {
        // A vertical run so far: any later slope must be vertical too.
        slope = 0;
        haveSlope = true;
      }
      prev = pts[i];
    }
  }
  return 1;
}

// Relies on the stored bbox, which has to be current. A rectangle larger than the CropBox also
// counts, and one that falls short by up to 0.1 on a side still passes.
int zpPathIsFullPageRect(ZPPage* page, const ZPVisual* v) {
  if (!page || !zpPathIsRectangle(v)) return 0;
  ZPRect crop = page->cropBox;
  dvkRectNormalise(&crop);
  ZPRect box = v->bbox;
  dvkRectNormalise(&box);
  if (dvkRectEqual(&box, &crop)) return 1;
  dvkRectGrow(&box, 0.1f, 0.1f);
  return crop.left >= box.left && crop.right <= box.right && crop.bottom >= box.bottom && crop.top <= box.top;
}

namespace {

bool isPatternColour(const ZPColour& c) { return c.kind == ZP_CS_PATTERN || c.kind == ZP_CS_SHADE; }

}  // namespace

int zpPathPaintsPattern(const ZPVisual* v) {
  if (!v) return 0;
  if (const ZPPath* path = asPath(v)) {
    // A shading region paints a shade by its paint type alone, whatever its fill colour says.
    if (path->paintType == ZPPAINT_SHADE) return 1;
    return zpPathUsesFillColour(v) && isPatternColour(path->fillColour);
  }
  // Filled text comes with the text layer; until then no visual here is a text visual.
  return 0;
}

int zpPathStrokesPattern(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path && zpPathIsStroked(v, 1) && isPatternColour(path->strokeColour);
}

int zpPathHasTilingPattern(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  if (!path || !zpPathUsesFillColour(v) || path->fillColour.kind != ZP_CS_PATTERN || !path->fillColour.patternDict)
    return 0;
  ZPObj* type = zpDictProbe(path->fillColour.patternDict, "PatternType");
  if (!type || (type->kind != ZPOBJ_INT && type->kind != ZPOBJ_REAL)) {
    dvkTrace(__FILE__, __LINE__, "invalid pattern: no pattern type in dict\n");
    return 0;
  }
  // PatternType 1 is a tiling pattern in PDF, 2 a shading pattern. The number may be stored as an
  // integer or a real.
  return zpObjIntValue(type) == 1;
}

// Looks at the fill saved before the first recolouring, not at the current one; a path that was
// never recoloured gives 0.
int zpPathPriorFillIsPattern(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  return path && path->priorFill && (path->priorFill->patternMarker == 12 || path->priorFill->patternMarker == 13);
}

// Finds a path of exactly two subpaths that run through the same points in the same order, within
// 0.0005. Only points are compared, not segment kinds or the paint type, and closes are ignored,
// so one subpath may be closed and the other left open.
int clipIsStrangeEmptyClip(const ZPVisual* v) {
  const ZPPath* path = asPath(v);
  if (!path || !path->segments || zpPathSegKind(path->segments) != ZPSEG_MOVE) return 0;
  std::vector<ZPPoint> parts[2];
  int moves = 0;
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    if (!usable(s)) continue;
    uint8_t kind = zpPathSegKind(s);
    if (kind == ZPSEG_MOVE && ++moves > 2) return 0;
    if (kind == ZPSEG_CLOSE) continue;
    int part = moves - 1;
    if (kind == ZPSEG_MOVE) {
      parts[part].push_back(pointAt(s, 0));
      continue;
    }
    if (kind == ZPSEG_CIRCLE) {
      const float* c = zpPathSegValues(s);
      parts[part].push_back({c[0], c[1]});
      // The radius is stored as if it were a point, so two circles with one centre but different
      // radii do not match.
      parts[part].push_back({c[2], 0});
      continue;
    }
    if (kind == ZPSEG_RECT) {
      parts[part].push_back(pointAt(s, 0));
      parts[part].push_back(pointAt(s, 1));
      continue;
    }
    ZPPoint pts[3];
    int n = drawingPoints(s, pts);
    parts[part].insert(parts[part].end(), pts, pts + n);
  }
  if (moves != 2 || parts[0].size() != parts[1].size()) return 0;
  for (size_t i = 0; i < parts[0].size(); i++)
    if (!near(parts[0][i].x, parts[1][i].x) || !near(parts[0][i].y, parts[1][i].y)) return 0;
  return 1;
}

// Hands each straight line to the test as a pair of end points. A result of 31 from the test ends
// the walk at once and is passed back; any other result goes on.
int zpPathVisitLines(const ZPVisual* v, ZPLineVisitor test, void* state) {
  if (!test) return (DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPathVisitLines without a test"), DVK_ERR_INVALID_ARG);
  const ZPPath* path = asPath(v);
  if (!path) return 0;
  bool inRun = false;
  ZPPoint prev{};
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    if (!usable(s)) continue;
    switch (zpPathSegKind(s)) {
      case ZPSEG_MOVE:
        prev = pointAt(s, 0);
        inRun = true;
        break;
      case ZPSEG_LINE: {
        if (!inRun) break;
        ZPPoint p = pointAt(s, 0);
        if (test(&prev, &p, state) == 31) return 31;
        prev = p;
        break;
      }
      case ZPSEG_CLOSE: break;
      // The end point of other segments is not tracked, so the lines after one are left out until
      // the next move gives a known start.
      default: inRun = false; break;
    }
  }
  return 0;
}

// ---- Underline detection ------------------------------------------------------------------------

DVKBuffer* zpPathGetPoints(const ZPVisual* v, int32_t* count) {
  if (count) *count = 0;
  const ZPPath* path = asPath(v);
  if (!path) return nullptr;
  // The buffer holds ZPPoint records one after another and belongs to the caller, who frees it
  // with dvkBufferFree.
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) return nullptr;
  int32_t n = 0;
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    if (!usable(s)) continue;
    ZPPoint pts[5];
    int k = 0;
    switch (zpPathSegKind(s)) {
      case ZPSEG_MOVE: pts[k++] = pointAt(s, 0); break;
      case ZPSEG_CIRCLE: pts[k++] = pointAt(s, 0); break;
      case ZPSEG_RECT: {
        // Four corners without the return to the first, so the number of points here can differ
        // from zpPathPointCount. Use the count this function gives to read the buffer.
        ZPPoint a = pointAt(s, 0), b = pointAt(s, 1);
        pts[k++] = a;
        pts[k++] = {b.x, a.y};
        pts[k++] = b;
        pts[k++] = {a.x, b.y};
        break;
      }
      default: k = drawingPoints(s, pts); break;
    }
    if (k && dvkBufferAppend(buffer, pts, k * sizeof(ZPPoint)) != 0) {
      dvkBufferFree(buffer);
      return nullptr;
    }
    n += k;
  }
  // A path without points gives NULL just as a failure does, never an empty buffer.
  if (n == 0) {
    dvkBufferFree(buffer);
    return nullptr;
  }
  if (count) *count = n;
  return buffer;
}

int zpPointsShareAny(const ZPPoint* a, int32_t countA, const ZPPoint* b, int32_t countB) {
  if (!a || !b) return 0;
  for (int32_t i = 0; i < countA; i++)
    for (int32_t j = 0; j < countB; j++)
      if (std::fabs(a[i].x - b[j].x) < 1 && std::fabs(a[i].y - b[j].y) < 1) return 1;
  return 0;
}

int zpBufferHasPointer(const DVKBuffer* buffer, const void* pointer) {
  if (!buffer) return 0;
  auto* b = const_cast<DVKBuffer*>(buffer);
  // Whole pointers only; leftover bytes at the end are ignored.
  int64_t n = dvkBufferGetLength(b) / static_cast<int64_t>(sizeof(void*));
  const char* data = dvkBufferGetData(b);
  for (int64_t i = 0; i < n; i++) {
    const void* p = nullptr;
    // Copying the bytes out avoids assuming that the buffer's data is aligned for pointers.
    memcpy(&p, data + i * sizeof(void*), sizeof(void*));
    if (p == pointer) return 1;
  }
  return 0;
}

int32_t zpPageCountPaintedVisuals(ZPPage* page) {
  if (!page) return 0;
  int32_t n = 0;
  // The list head is a marker and not a visual, so the walk begins after it.
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
    if (!zpVisualIsGroup(v) && (zpVisualIsFilled(v) || zpVisualIsStroked(v))) n++;
  return n;
}

int zpPageIsTooComplex(ZPPage* page) { return page ? page->tooComplex : 0; }

int zpPageSetTooComplex(ZPPage* page, int on) {
  dvkTrace(__FILE__, __LINE__, "Page is %stoo complex!\n", on ? "" : "not ");
  if (!page) return 0;
  page->tooComplex = on ? 1 : 0;
  return 0;
}

// Collects the painted paths that touch the start path directly or through one another. The buffer
// holds pointers to visuals that stay with the page; it leaves out the start itself, may be empty
// with a count of 0, and is freed by the caller. NULL means bad arguments or no memory.
DVKBuffer* zpPathFindConnected(ZPPage* page, ZPVisual* start, int32_t* count) {
  if (count) *count = 0;
  if (!page || !asPath(start)) return nullptr;
  DVKBuffer* found = dvkBufferCreateX();
  if (!found) return nullptr;
  int32_t n0 = 0;
  DVKBuffer* startPoints = zpPathGetPoints(start, &n0);
  std::vector<ZPPoint> points;
  if (startPoints) {
    auto* p = reinterpret_cast<ZPPoint*>(dvkBufferGetData(startPoints));
    // The points are copied because their buffer is freed right after, and the list grows with
    // every path found.
    points.assign(p, p + n0);
    dvkBufferFree(startPoints);
  }
  ZPQuad region = start->quad;
  dvkQuadInflate(&region, 5, 5);
  float startHeight = 0;
  dvkQuadGetSize(&start->quad, nullptr, &startHeight);
  int32_t n = 0;
  // Passes repeat until one adds nothing, because a path can precede in the list the one that
  // links it to the start. If C touches only B, B touches the start and C comes first, the first
  // pass finds B and the second C. Every pass but the last adds a path not yet in the buffer, so
  // the loop ends.
  for (bool added = true; added;) {
    added = false;
    for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) {
      if (v == start || !asPath(v) || !zpPathPaints(v) || zpBufferHasPointer(found, v)) continue;
      float h = 0;
      dvkQuadGetSize(&v->quad, nullptr, &h);
      // Only paths whose quad height is within 1 of the start's are joined, which keeps taller
      // shapes that happen to touch it out of the group.
      if (std::fabs(h - startHeight) >= 1) continue;
      ZPRect a, b;
      dvkQuadBounds(&a, &region);
      dvkQuadBounds(&b, &v->quad);
      // A cheap test against the area covered so far, before any points are fetched. The region is
      // inflated by 5 while points must agree within 1, so near neighbours are not lost here.
      if (!dvkRectsOverlap(&a, &b) && !dvkQuadEdgesCross(&region, &v->quad)) continue;
      int32_t k = 0;
      DVKBuffer* pts = zpPathGetPoints(v, &k);
      if (!pts) continue;
      auto* p = reinterpret_cast<ZPPoint*>(dvkBufferGetData(pts));
      bool shares = zpPointsShareAny(points.data(), static_cast<int32_t>(points.size()), p, k);
      if (shares) {
        // The new points are added before pts is freed below, as p points into that buffer. From
        // now on other paths can connect through this one.
        points.insert(points.end(), p, p + k);
        if (dvkBufferPutPointer(found, v) != 0) {
          dvkBufferFree(pts);
          dvkBufferFree(found);
          return nullptr;
        }
        n++;
        ZPQuad grown = v->quad;
        dvkQuadInflate(&grown, 5, 5);
        dvkQuadUnion(&region, &region, &grown);
        added = true;
      }
      dvkBufferFree(pts);
    }
  }
  if (count) *count = n;
  return found;
}

// The rectangle is given in a frame turned by the angle, so each point is turned back by it before
// the test. Control points count too: a curve that stays inside fails if a control point sticks
// out. A path without usable segments gives 1.
int zpRectHoldsPath(const ZPRect* rect, const ZPVisual* v, double angle) {
  const ZPPath* path = asPath(v);
  if (!rect || !path) return 0;
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  // Half a unit of slack on each side: with a right edge at 100, a point at x 100.4 is inside and
  // one at 100.6 is not.
  dvkRectGrow(&r, 0.5f, 0.5f);
  auto inside = [&](ZPPoint p) {
    if (angle != 0) zpPointRotate(&p, -angle, 0, 0);
    return p.x >= r.left && p.x <= r.right && p.y >= r.bottom && p.y <= r.top;
  };
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    if (!usable(s)) continue;
    if (zpPathSegKind(s) == ZPSEG_CIRCLE) {
      const float* c = zpPathSegValues(s);
      if (!inside({c[0] - c[2], c[1] - c[2]}) || !inside({c[0] + c[2], c[1] + c[2]})) return 0;
      continue;
    }
    if (zpPathSegKind(s) == ZPSEG_MOVE || zpPathSegKind(s) == ZPSEG_RECT) {
      if (!inside(pointAt(s, 0))) return 0;
      if (zpPathSegKind(s) == ZPSEG_RECT && !inside(pointAt(s, 1))) return 0;
      continue;
    }
    ZPPoint pts[3];
    int k = drawingPoints(s, pts);
    for (int i = 0; i < k; i++)
      if (!inside(pts[i])) return 0;
  }
  return 1;
}

// An empty list gives 1, while a NULL entry or a visual that is no path makes the whole answer 0.
int zpRectHoldsPaths(const ZPRect* rect, ZPVisual* const* paths, int32_t count, double angle) {
  if (!rect || !paths) return 0;
  for (int32_t i = 0; i < count; i++)
    if (!zpRectHoldsPath(rect, paths[i], angle)) return 0;
  return 1;
}

// The least number of floats each kind must carry, on which usable rests. A new segment kind has
// to be listed here first: with -1 the walks that test usable pass over it without any message.
int zpPathSegValuesNeeded(uint8_t kind) {
  switch (kind) {
    case ZPSEG_MOVE:
    case ZPSEG_LINE: return 2;
    case ZPSEG_CURVE: return 6;
    case ZPSEG_CURVE_V:
    case ZPSEG_CURVE_Y:
    case ZPSEG_RECT:
    case ZPSEG_TWO_POINT: return 4;
    case ZPSEG_CIRCLE: return 3;
    case ZPSEG_CLOSE: return 0;
    default: return -1;
  }
}

