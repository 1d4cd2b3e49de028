// Bezier flattening, polylines, hit tests of paths, spans along a line, smooth curves through
// points and the page's ruling-line points.
#include "content/zpbezier.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"

namespace {

// A polyline never grows past this many points: a hostile page of long curves is bounded in memory,
// and a hit test on it only loses precision.
constexpr size_t kMaxPolylinePoints = size_t(1) << 22;

// The cast relies on a ZPPath beginning with its ZPVisual part, so the type is checked first. NULL
// and visuals of other types both come out as NULL, which the callers turn into their own "no"
// result.
const ZPPath* asPath(const ZPVisual* v) {
  return v && v->type == ZPVISUAL_PATH ? reinterpret_cast<const ZPPath*>(v) : nullptr;
}

bool finite(const ZPPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool finiteCurve(const ZPBezCurve* n) {
  return finite(n->start) && finite(n->control1) && finite(n->control2) && finite(n->end);
}

ZPPoint mid(const ZPPoint& a, const ZPPoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Both axes must differ by less than 0.0005: (1, 1) and (1.0004, 1) are one point, (1, 1) and
// (1.001, 1) are two. A NaN coordinate makes the comparison false, so such points never count as
// equal.
bool samePoint(const ZPPoint& a, const ZPPoint& b) {
  return std::fabs(a.x - b.x) < 0.0005f && std::fabs(a.y - b.y) < 0.0005f;
}

uint16_t rawPaint(const ZPVisual* v) {
  const ZPPath* p = asPath(v);
  return p ? p->paintType : 0;
}

// A path that only clips paints nothing, so the point test must not treat its inside as filled.
bool clipOnly(const ZPVisual* v) {
  uint16_t t = rawPaint(v);
  return t == ZPPAINT_CLIP || t == ZPPAINT_CLIP_EO;
}

}  // namespace

// ---- Bezier nodes -------------------------------------------------------------------------------

ZPBezCurve* zpBezCurveCreate() {
  auto* node = static_cast<ZPBezCurve*>(dvkMalloc(sizeof(ZPBezCurve), "zpBezCurveCreate"));
  // The zeroed fields matter: next must be NULL for a single node to be a complete list, and depth
  // must start at 0 for the limit in zpBezCurveFlatten.
  if (node) memset(node, 0, sizeof(*node));
  return node;
}

// Frees the whole chain, including the nodes that splitting has inserted, so a caller keeps only
// the head. next is read before its node is released; NULL is an empty list.
void zpBezCurveFree(ZPBezCurve* list) {
  while (list) {
    ZPBezCurve* next = list->next;
    free(list);
    list = next;
  }
}

// Boxes the four defining points, not the curve itself. A Bezier curve stays inside the hull of
// these points, so the box contains it but can be larger: (0,0), (0,8), (8,8), (8,0) give top 8,
// while the curve rises only to 6.
void zpBezCurveComputeBounds(ZPBezCurve* n) {
  if (!n) return;
  const ZPPoint pts[4] = {n->start, n->control1, n->control2, n->end};
  // ZPRect is initialised in the order top, left, bottom, right, hence y before x.
  ZPRect b{pts[0].y, pts[0].x, pts[0].y, pts[0].x};
  for (const ZPPoint& p : pts) {
    b.left = std::min(b.left, p.x);
    b.right = std::max(b.right, p.x);
    b.bottom = std::min(b.bottom, p.y);
    b.top = std::max(b.top, p.y);
  }
  n->bounds = b;
}

// Takes the segment's operands as they stand in the path. The V form has its first control point
// on the start, the Y form its second on the end, so both read four floats where the full curve
// reads six. The length of v is not checked here; callers compare the segment's value count first.
void zpBezCurveSet(ZPBezCurve* n, const ZPPoint* start, const float* v, uint8_t kind) {
  if (!n || !start || !v) return;
  n->start = *start;
  switch (kind) {
    case ZPSEG_CURVE_V:
      n->control1 = *start;
      n->control2 = {v[0], v[1]};
      n->end = {v[2], v[3]};
      break;
    case ZPSEG_CURVE_Y:
      n->control1 = {v[0], v[1]};
      n->control2 = {v[2], v[3]};
      n->end = {v[2], v[3]};
      break;
    case ZPSEG_TWO_POINT:
      n->control1 = {v[0], v[1]};
      n->control2 = {v[2], v[3]};
      return;
    default:
      n->control1 = {v[0], v[1]};
      n->control2 = {v[2], v[3]};
      n->end = {v[4], v[5]};
      break;
  }
  zpBezCurveComputeBounds(n);
}

// Measures the distance between the middle of the two control points and the curve's own point at
// t = 1/2, which is (start + 3 control1 + 3 control2 + end) / 8. For (0,0), (0,8), (8,8), (8,0)
// these are (4,8) and (4,6), a distance of 2, so a tolerance of 1 calls for a split.
int zpBezCurveIsFlat(const ZPBezCurve* n, float tolerance) {
  if (!n || !finiteCurve(n)) return 0;
  ZPPoint m = mid(n->control1, n->control2);
  float bx = (n->start.x + 3 * n->control1.x + 3 * n->control2.x + n->end.x) / 8;
  float by = (n->start.y + 3 * n->control1.y + 3 * n->control2.y + n->end.y) / 8;
  double d = std::hypot(static_cast<double>(m.x) - bx, static_cast<double>(m.y) - by);
  return d <= tolerance;
}

// De Casteljau halving at t = 1/2: n becomes the first half and a new node after it the second,
// together tracing the same curve. (0,0), (0,8), (8,8), (8,0) splits at (4,6); the first half gets
// the controls (0,4) and (2,6).
int zpBezCurveSplit(ZPBezCurve* n) {
  if (!n) return 0;
  // Allocated before n is touched, so a failure leaves the curve whole.
  ZPBezCurve* second = zpBezCurveCreate();
  if (!second) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPPoint p01 = mid(n->start, n->control1), p12 = mid(n->control1, n->control2), p23 = mid(n->control2, n->end);
  ZPPoint p012 = mid(p01, p12), p123 = mid(p12, p23);
  ZPPoint centre = mid(p012, p123);
  second->start = centre;
  second->control1 = p123;
  second->control2 = p23;
  second->end = n->end;
  n->control1 = p01;
  n->control2 = p012;
  n->end = centre;
  // Both halves carry the raised depth, so the limit bounds the halvings behind each piece, not
  // the length of the list.
  n->depth = static_cast<uint8_t>(n->depth + 1);
  second->depth = n->depth;
  zpBezCurveComputeBounds(n);
  zpBezCurveComputeBounds(second);
  second->next = n->next;
  n->next = second;
  return 0;
}

// Works in place and returns the number of pieces. After a split n is not advanced, so the first
// half is tested again and its second half, now n->next, gets its turn later. The curve from the
// example above ends as two pieces: each half is about 0.56 off, within the tolerance of 1.
int32_t zpBezCurveFlatten(ZPBezCurve* list) {
  int32_t nodes = 0;
  for (ZPBezCurve* n = list; n;) {
    // A curve whose coordinates are not finite never tests flat and halving cannot help it; the
    // depth limit ends huge curves, which halve towards flat but may need too many steps.
    if (!finiteCurve(n) || n->depth >= ZP_BEZ_MAX_DEPTH || zpBezCurveIsFlat(n, 1.0f)) {
      nodes++;
      n = n->next;
      continue;
    }
    // On a failed split the list is still properly linked and holds what was split so far; it has
    // to be freed as usual.
    if (zpBezCurveSplit(n) != 0) return 0;
  }
  return nodes;
}

// ---- Polylines ----------------------------------------------------------------------------------

namespace {

// Collects points for several subpaths in one array. A point with start set opens a new run, and
// readers must not draw or test an edge from the point before it.
struct Polyline {
  std::vector<ZPPolyPoint> points;
  bool haveLast = false;
  ZPPoint last{};

  bool full() const { return points.size() >= kMaxPolylinePoints; }

  void add(const ZPPoint& p, int start) {
    if (full()) return;
    // Drops a repeated point, which would give an edge of no length. A start point is kept even
    // when it equals the last one, since its flag separates the runs.
    if (!start && haveLast && samePoint(p, last)) return;
    points.push_back({p.x, p.y, start});
    last = p;
    haveLast = true;
  }
};

// Turns the segments into runs of points. False means that v is no path or that a curve node could
// not be allocated; reaching the segment or point limit just ends the walk and keeps what was
// collected. With close set, open subpaths get an edge back to their start, as filling needs.
bool buildPolyline(const ZPVisual* v, int close, Polyline* out) {
  const ZPPath* path = asPath(v);
  if (!path) return false;
  ZPPoint subStart{}, prev{};
  bool inRun = false;
  int32_t segments = 0;
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    if (++segments > ZP_PATH_DISPLAY_SEGMENT_LIMIT || out->full()) break;
    uint8_t kind = zpPathSegKind(s);
    uint32_t n = zpPathSegCount(s);
    const float* val = zpPathSegValues(s);
    switch (kind) {
      case ZPSEG_MOVE: {
        if (n < 2) break;
        // A new move ends the previous subpath, so its closing edge has to be added before
        // subStart is overwritten.
        if (inRun && close && !samePoint(prev, subStart)) out->add(subStart, 0);
        ZPPoint p{val[0], val[1]};
        prev = p;
        subStart = p;
        inRun = false;
        // The start is stored only if something other than a move follows. Of several moves in a
        // row the last one counts, and a trailing move leaves no lone point.
        if (s->next && zpPathSegKind(s->next) != ZPSEG_MOVE) {
          out->add(p, 1);
          inRun = true;
        }
        break;
      }
      case ZPSEG_LINE:
        if (n < 2) break;
        prev = {val[0], val[1]};
        out->add(prev, inRun ? 0 : 1);
        inRun = true;
        break;
      case ZPSEG_CURVE:
      case ZPSEG_CURVE_V:
      case ZPSEG_CURVE_Y: {
        if (n < (kind == ZPSEG_CURVE ? 6u : 4u)) break;
        ZPBezCurve* list = zpBezCurveCreate();
        if (!list) return false;
        zpBezCurveSet(list, &prev, val, kind);
        zpBezCurveFlatten(list);
        if (!inRun) out->add(prev, 1);
        inRun = true;
        for (ZPBezCurve* c = list; c; c = c->next) {
          // Each flat piece contributes its control points as well as its end, so the polyline
          // follows the control polygon, which lies close to the curve once the piece is flat.
          out->add(c->control1, 0);
          out->add(c->control2, 0);
          out->add(c->end, 0);
        }
        // The next segment starts where the last piece ends; this must be read before the list is
        // freed.
        for (ZPBezCurve* c = list; c; c = c->next) prev = c->end;
        zpBezCurveFree(list);
        break;
      }
      case ZPSEG_CLOSE:
        if (inRun && !samePoint(prev, subStart)) out->add(subStart, 0);
        // The current point returns to the subpath's start. Later closing checks then find prev
        // equal to subStart and add no second closing edge.
        prev = subStart;
        break;
      default: break;
    }
  }
  if (inRun && close && !samePoint(prev, subStart)) out->add(subStart, 0);
  return true;
}

}  // namespace

// The caller owns the buffer of ZPPolyPoint records and releases it with dvkBufferFree. NULL, with
// *count 0, stands for a visual that is no path, a path that yields no points, or an allocation
// failure.
DVKBuffer* zpPathToPolyline(const ZPVisual* v, int32_t* count, int close) {
  if (count) *count = 0;
  Polyline line;
  if (!buildPolyline(v, close, &line) || line.points.empty()) return nullptr;
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) return nullptr;
  if (dvkBufferAppend(buffer, line.points.data(), line.points.size() * sizeof(ZPPolyPoint)) != 0) {
    dvkBufferFree(buffer);
    return nullptr;
  }
  if (count) *count = static_cast<int32_t>(line.points.size());
  return buffer;
}

// Tests each edge for a distance of at most t. Nearly horizontal and vertical edges are handled as
// boxes widened by t on all sides; others go through the perpendicular foot.
int zpPolylineNearPoint(const ZPPolyPoint* pts, int32_t count, const ZPPoint* p, float t) {
  if (!pts || !p) return 0;
  for (int32_t i = 1; i < count; i++) {
    if (pts[i].start) continue;
    const ZPPolyPoint& a = pts[i - 1];
    const ZPPolyPoint& b = pts[i];
    float minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
    float minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    if (std::fabs(a.y - b.y) < 0.0005f) {
      if (p->x >= minX - t && p->x <= maxX + t && std::fabs(p->y - a.y) <= t) return 1;
      continue;
    }
    if (std::fabs(a.x - b.x) < 0.0005f) {
      if (p->y >= minY - t && p->y <= maxY + t && std::fabs(p->x - a.x) <= t) return 1;
      continue;
    }
    double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    // u is the position of the perpendicular foot along the edge, 0 at a and 1 at b. For (0,0) to
    // (10,10) and p = (6,4), u = 100/200 = 0.5, the foot is (5,5) and the distance about 1.41. The
    // divisor cannot be zero, as edges without extent in x or y were dealt with above.
    double u = ((p->x - a.x) * dx + (p->y - a.y) * dy) / (dx * dx + dy * dy);
    double fx = a.x + u * dx, fy = a.y + u * dy;
    if (fx < minX || fx > maxX || fy < minY || fy > maxY) continue;
    if (std::hypot(p->x - fx, p->y - fy) <= t) return 1;
  }
  return 0;
}

// Casts a horizontal line through p, collects where the edges cross it and sorts the crossings by
// x. With fills 0 only a point on a crossing counts; otherwise paintType selects the even-odd or
// the non-zero winding rule.
int zpPolylineContainsPoint(const ZPPolyPoint* pts, int32_t count, const ZPPoint* p, uint16_t paintType, int fills) {
  if (!pts || !p) return 0;
  struct Crossing {
    float x;
    int direction;  // 0 downwards, 1 upwards
  };
  std::vector<Crossing> crossings;
  for (int32_t i = 1; i < count; i++) {
    if (pts[i].start) continue;
    const ZPPolyPoint& a = pts[i - 1];
    const ZPPolyPoint& b = pts[i];
    if (a.y == b.y) {
      if (a.y == p->y && p->x >= std::min(a.x, b.x) && p->x <= std::max(a.x, b.x)) return 1;
      continue;
    }
    // Half-open ranges, so that a vertex where two edges meet counts once.
    float lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
    if (p->y < lo || p->y >= hi) continue;
    float x = a.x + (p->y - a.y) * (b.x - a.x) / (b.y - a.y);
    crossings.push_back({x, b.y < a.y ? 0 : 1});
  }
  std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
  if (!fills) {
    for (const Crossing& c : crossings)
      if (std::fabs(c.x - p->x) < 0.0005f) return 1;
    return 0;
  }
  bool evenOdd = paintType == 3 || paintType == 6 || paintType == 19 || paintType == 21 || paintType == 23;
  if (evenOdd) {
    // Crossings pair up as enter and leave. With nested squares spanning 0 to 10 and 3 to 7, the
    // pairs are 0..3 and 7..10, so x = 5 is outside.
    for (size_t i = 0; i + 1 < crossings.size(); i += 2)
      if (p->x >= crossings[i].x && p->x <= crossings[i + 1].x) return 1;
    return 0;
  }
  int sum = 0;
  for (size_t i = 0; i + 1 < crossings.size(); i++) {
    // The sum is the winding number of the stretch between this crossing and the next. For the
    // same nested squares drawn in one direction it is -1, -2, -1 or the opposite signs, never 0
    // between 0 and 10, so x = 5 is inside.
    sum += crossings[i].direction == 0 ? 1 : -1;
    if (sum != 0 && p->x >= crossings[i].x && p->x <= crossings[i + 1].x) return 1;
  }
  return 0;
}

void zpPointsRotate(ZPPoint* points, int32_t count, const ZPPoint* centre, double angle) {
  if (!points || count <= 0) return;
  ZPPoint c = centre ? *centre : ZPPoint{0, 0};
  for (int32_t i = 0; i < count; i++) zpPointRotate(&points[i], angle, c.x, c.y);
}

// ---- Hit tests ----------------------------------------------------------------------------------

namespace {

// The bounds of a rectangle path's corners (its visual box may be widened for the stroke).
ZPRect cornerBounds(const ZPVisual* v) {
  int32_t n = 0;
  ZPRect r{};
  // Without points the result stays the all-zero rectangle. The buffer belongs to this function
  // and is freed below.
  DVKBuffer* pts = zpPathGetPoints(v, &n);
  if (!pts) return r;
  auto* p = reinterpret_cast<ZPPoint*>(dvkBufferGetData(pts));
  r = {p[0].y, p[0].x, p[0].y, p[0].x};
  for (int32_t i = 1; i < n; i++) {
    r.left = std::min(r.left, p[i].x);
    r.right = std::max(r.right, p[i].x);
    r.bottom = std::min(r.bottom, p[i].y);
    r.top = std::max(r.top, p[i].y);
  }
  dvkBufferFree(pts);
  return r;
}

bool inRect(const ZPRect& r, const ZPPoint* p) { return p->x >= r.left && p->x <= r.right && p->y >= r.bottom && p->y <= r.top; }

}  // namespace

int zpPathHitPoint(ZPVisual* v, const ZPPoint* point, float scale) {
  if (!asPath(v) || !point) return 0;
  // The tolerance is 5 divided by the scale but never above 5: scale 2 gives 2.5, scale 0.5 still
  // 5, and a scale of zero or less 5. A stroked path raises it to at least its line width.
  float t = scale > 0 ? std::min(5.0f, 5.0f / scale) : 5.0f;
  if (zpPathIsStroked(v, 1)) t = std::max(t, zpPathGetLineWidthOf(v));
  ZPRect box = v->bbox;
  dvkRectNormalise(&box);
  dvkRectGrow(&box, t, t);
  // The cheap box test comes first and spares most points the flattening. Paths for which
  // zpPathHasCircle answers yes are never hit here.
  if (!inRect(box, point) || zpPathHasCircle(v)) return 0;
  bool fills = zpPathUsesFillColour(v) && !clipOnly(v);
  if (zpPathIsRectangle(v)) {
    ZPRect r = cornerBounds(v);
    ZPRect outer = r;
    dvkRectGrow(&outer, t, t);
    if (!inRect(outer, point)) return 0;
    if (fills) return 1;
    ZPRect inner = r;
    dvkRectGrow(&inner, -t, -t);
    // An unfilled rectangle is hit only near its outline. With t = 5, a 100 by 60 rectangle has a
    // 90 by 50 inside that does not count. When it is too narrow to leave an inside, deep stays
    // false and the whole area hits.
    bool deep = inner.left < inner.right && inner.bottom < inner.top && point->x > inner.left &&
                point->x < inner.right && point->y > inner.bottom && point->y < inner.top;
    return !deep;
  }
  int32_t n = 0;
  // Closing follows fills: a filled subpath is bounded by its implicit closing edge too, while
  // that edge of an open, unfilled one is not drawn and must not be hit.
  DVKBuffer* buffer = zpPathToPolyline(v, &n, fills);
  if (!buffer) return 0;
  auto* pts = reinterpret_cast<ZPPolyPoint*>(dvkBufferGetData(buffer));
  int hit = zpPolylineNearPoint(pts, n, point, t) ||
            zpPolylineContainsPoint(pts, n, point, rawPaint(v), fills ? 1 : 0);
  dvkBufferFree(buffer);
  return hit;
}

namespace {

bool segmentHitsRect(const ZPPoint& a, const ZPPoint& b, const ZPRect& r) {
  const ZPPoint corners[4] = {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}};
  for (int i = 0; i < 4; i++)
    if (dvkSegmentsIntersect(&a, &b, &corners[i], &corners[(i + 1) % 4])) return true;
  ZPRect box{std::max(a.y, b.y), std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x)};
  return box.left <= r.right && box.right >= r.left && box.bottom <= r.top && box.top >= r.bottom;
}

}  // namespace

// Decides in stages: bounding boxes first, then paths that use the fill colour by their boxes
// alone, and only the remaining ones segment by segment. The first segment that hits ends the
// walk.
int zpPathHitRect(ZPVisual* v, const ZPRect* rect) {
  const ZPPath* path = asPath(v);
  if (!path || !rect || zpPathHasCircle(v)) return 0;
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  ZPRect box = v->bbox;
  dvkRectNormalise(&box);
  // Nothing far from the path's box can touch it.
  if (box.left > r.right || box.right < r.left || box.bottom > r.top || box.top < r.bottom) return 0;
  bool uses = zpPathUsesFillColour(v);
  if (zpPathIsRectangle(v) && uses) {
    if (!clipOnly(v)) return 1;
    if (dvkRectWithin(&box, &r, 0.1f)) return 1;
    return dvkRectsOverlap(&box, &r) && !dvkRectWithin(&r, &box, 0.1f);
  }
  if (uses) return dvkRectWithin(&r, &box, 0.1f);
  ZPPoint prev{}, start{};
  int32_t segments = 0;
  size_t flattened = 0;  // curve pieces tested so far, bounded like a polyline
  for (const ZPPathSeg* s = path->segments; s; s = s->next) {
    if (++segments > ZP_PATH_DISPLAY_SEGMENT_LIMIT || flattened > kMaxPolylinePoints) break;
    uint8_t kind = zpPathSegKind(s);
    uint32_t n = zpPathSegCount(s);
    const float* val = zpPathSegValues(s);
    switch (kind) {
      case ZPSEG_MOVE:
        if (n < 2) break;
        prev = start = {val[0], val[1]};
        break;
      case ZPSEG_LINE: {
        if (n < 2) break;
        ZPPoint p{val[0], val[1]};
        if (segmentHitsRect(prev, p, r)) return 1;
        prev = p;
        break;
      }
      case ZPSEG_CLOSE:
        if (segmentHitsRect(prev, start, r)) return 1;
        // Lines and curves after a close go on from the subpath's start, so prev moves there even
        // though no new move was seen.
        prev = start;
        break;
      case ZPSEG_CURVE:
      case ZPSEG_CURVE_V:
      case ZPSEG_CURVE_Y: {
        if (n < (kind == ZPSEG_CURVE ? 6u : 4u)) break;
        ZPBezCurve* list = zpBezCurveCreate();
        if (!list) return 0;
        zpBezCurveSet(list, &prev, val, kind);
        zpBezCurveFlatten(list);
        bool hit = false;
        // Tests the three legs of each piece's control polygon, the same points buildPolyline
        // would store, and stops at the first hit.
        for (ZPBezCurve* c = list; c && !hit; c = c->next, flattened++)
          hit = segmentHitsRect(c->start, c->control1, r) || segmentHitsRect(c->control1, c->control2, r) ||
                segmentHitsRect(c->control2, c->end, r);
        for (ZPBezCurve* c = list; c; c = c->next) prev = c->end;
        zpBezCurveFree(list);
        if (hit) return 1;
        break;
      }
      case ZPSEG_RECT: {
        if (n < 4) break;
        ZPRect sr{std::max(val[1], val[3]), std::min(val[0], val[2]), std::min(val[1], val[3]), std::max(val[0], val[2])};
        if (sr.left <= r.right && sr.right >= r.left && sr.bottom <= r.top && sr.top >= r.bottom) return 1;
        break;
      }
      default: break;
    }
  }
  return 0;
}

// Finds the outermost crossings of the path with the line through point at the given angle.
// Everything is turned by -angle about point, so the line becomes horizontal and only y has to be
// compared; the two ends are turned back at the finish. A square from 0 to 10 crossed at y = 5
// gives left 0 and right 10. Gaps between the crossings are not reported.
int zpPathGetSpanAtY(float* left, float* right, const ZPVisual* v, const ZPPoint* point, double angle, float band) {
  if (!point || !asPath(v)) return 0;
  Polyline line;
  if (!buildPolyline(v, 1, &line)) return 0;
  std::vector<ZPPolyPoint>& pts = line.points;
  for (ZPPolyPoint& q : pts) {
    ZPPoint p{q.x, q.y};
    if (angle != 0) zpPointRotate(&p, -angle, point->x, point->y);
    q.x = p.x;
    q.y = p.y;
  }
  const float y = point->y;
  std::vector<float> xs;
  // Both ends of the range are inclusive, so a vertex on the line is recorded by both its edges.
  // That does no harm here, as only the smallest and largest x are used. An edge lying on the line
  // gives both its ends, which also avoids dividing by zero.
  auto crossEdge = [&](const ZPPoint& a, const ZPPoint& b, std::vector<float>* out) {
    if ((a.y <= y && b.y >= y) || (b.y <= y && a.y >= y)) {
      if (a.y == b.y) {
        out->push_back(a.x);
        out->push_back(b.x);
      } else {
        out->push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
  };
  for (size_t i = 1; i < pts.size(); i++) {
    if (pts[i].start) continue;
    ZPPoint a{pts[i - 1].x, pts[i - 1].y}, b{pts[i].x, pts[i].y};
    if (band > 0) {
      ZPQuad q;
      dvkSegmentToQuad(&q, &a, &b, 2 * band);
      std::vector<float> local;
      // With a band, the edge is replaced by a quad around it and the quad's four sides are
      // crossed instead; the extremes of these crossings stand for the edge.
      for (int k = 0; k < 4; k++) crossEdge(q.pt[k], q.pt[(k + 1) % 4], &local);
      if (!local.empty()) {
        auto [lo, hi] = std::minmax_element(local.begin(), local.end());
        xs.push_back(*lo);
        xs.push_back(*hi);
      }
    } else {
      crossEdge(a, b, &xs);
    }
  }
  if (xs.size() < 2) return 0;
  std::sort(xs.begin(), xs.end());
  ZPPoint l{xs.front(), y}, r{xs.back(), y};
  if (angle != 0) {
    zpPointRotate(&l, angle, point->x, point->y);
    zpPointRotate(&r, angle, point->x, point->y);
  }
  if (left) *left = l.x;
  if (right) *right = r.x;
  return 1;
}

// ---- Smooth curves ------------------------------------------------------------------------------

ZPPoint* smoothCurveCoords(const ZPPoint* points, int32_t* count) {
  // Works on a heap copy that the caller must free(); points itself is never changed. *count is
  // both input and output. Fewer than three points are returned as copied.
  if (!points || !count || *count <= 0) return nullptr;
  int32_t n = *count;
  auto* p = static_cast<ZPPoint*>(dvkMalloc(n * sizeof(ZPPoint), "smoothCurveCoords"));
  if (!p) return nullptr;
  memcpy(p, points, n * sizeof(ZPPoint));
  if (n < 3) return p;
  int32_t i = 2;
  // Points are read as a start followed by triples of two controls and a joint. Each joint that
  // has controls on both sides moves to their middle, so the two tangents are in line and the
  // curves meet without a corner: controls (4,2) and (8,6) put the joint at (6,4). With seven
  // points only p[3] moves.
  for (; i + 3 < n; i += 3) p[i + 1] = mid(p[i], p[i + 2]);
  if (n - i == 1) {
    p[i - 2] = p[i - 1];
    p[i - 1] = p[i];
    *count = n - 1;
    n--;
  } else if (n - i == 2) {
    return p;
  }
  if (n >= 3 && samePoint(p[0], p[n - 1])) {
    ZPPoint m = mid(p[1], p[n - 2]);
    p[0] = m;
    p[n - 1] = m;
  }
  return p;
}

// Replaces the page's work path: up to three points become straight lines, more become curves with
// smoothed joints. Missing points are an error, checked before a NULL page, which does nothing and
// returns 0. The first segment that cannot be added stops the building, and its code is returned.
int zpPathBuildSmooth(ZPPage* page, const ZPPoint* points, int32_t count, int closed) {
  if (!points || count <= 0) {
    DVKERR(DVK_ERR_MISSING_ARGS, "coordinate array missing for buildPolyPath");
    return DVK_ERR_MISSING_ARGS;
  }
  if (!page) return 0;
  zpPathResetWork(page);
  int rc = 0;
  if (count <= 3) {
    for (int32_t i = 0; i < count && !rc; i++) {
      const float xy[2] = {points[i].x, points[i].y};
      rc = zpPathAddSegment(page, i == 0 ? ZPSEG_MOVE : ZPSEG_LINE, xy, 2);
    }
  } else {
    // Kept from the caller's array because smoothCurveCoords may change the first point of its
    // copy.
    const ZPPoint first = points[0];
    int32_t n = count;
    ZPPoint* p = smoothCurveCoords(points, &n);
    if (!p) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    const float xy[2] = {first.x, first.y};
    rc = zpPathAddSegment(page, ZPSEG_MOVE, xy, 2);
    for (int32_t k = 1; !rc && k + 2 < n; k += 3) {
      const float v[6] = {p[k].x, p[k].y, p[k + 1].x, p[k + 1].y, p[k + 2].x, p[k + 2].y};
      rc = zpPathAddSegment(page, ZPSEG_CURVE, v, 6);
    }
    free(p);
  }
  if (!rc && closed) rc = zpPathAddSegment(page, ZPSEG_CLOSE, nullptr, 0);
  return rc;
}

// ---- Ruling lines -------------------------------------------------------------------------------

ZPPoint* zpPageGetRulePoints(ZPPage*, int32_t* count) {
  if (count) *count = 0;
  return nullptr;
}

int zpPageEraseRulePoint(ZPPage*, int32_t index) {
  DVKERR(DVK_ERR_OUT_OF_RANGE, "Rule point %d outside the list", index);
  return DVK_ERR_OUT_OF_RANGE;
}
