// Wide lines, joins, caps and dashes. Pieces are filled with the integer polygon filler, axis-
// aligned segments with the rectangle filler, round joins as discs of spans.
#include "render/rendsetline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "content/zppath.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfobject.h"
#include "render/enumpolys.h"
#include "render/rendpixel.h"
#include "render/ripcallbacks.h"
#include "render/ripfill.h"
#include "render/ripgeneralfill.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

constexpr float kEpsilon = 0.0005f;
// Widths beyond this many pixels are clamped: no raster is that large, and the quads stay finite.
constexpr uint32_t kMaxWidth = 1u << 21;
// Segments reaching further than this beyond the raster are cut there (the same cut in every band,
// so banded and single-band renders agree), keeping the fillers' rows and coordinates bounded.
constexpr float kFarMargin = 4096.0f;
// Dash patterns shorter than this many pixels are stroked solid (also those whose entries average
// under half a pixel), so the dash walk takes at most a few steps a pixel.
constexpr double kMinDashPeriod = 1.0;

// Pieces go through the rasteriser's own fillers: quads, joins and caps through the scan-line
// filler, whose pixels are those the piece touches, so that the pieces of one line paint exactly
// what the whole outline would; axis-aligned segments through the rectangle filler. A stroke's
// pieces are filled by the non-zero rule whatever the path's fill rule.
// The rows (a horizontal segment) or columns (a vertical one) that a capped axis-aligned segment
// keeps: its sides lie on rounded pixel edges like the segment's own rectangle, so its caps must
// not reach a row or column beyond them.
struct SideLimit {
  bool rows;
  int64_t low, high;  // inclusive
};
thread_local const SideLimit* tSideLimit = nullptr;

void wideFillPolygon(RendStruct* rs, int32_t count, const ZPPoint* points, const ZPColour* colour,
                     bool touchRectangles = false) {
  RipPaintOps ops = ripRenderPaintOps(rs, colour);
  ops.touchRectangles = touchRectangles;
  if (const SideLimit* limit = tSideLimit) {
    int32_t& low = limit->rows ? ops.rowLow : ops.colLow;
    int32_t& high = limit->rows ? ops.rowHigh : ops.colHigh;
    low = static_cast<int32_t>(std::max<int64_t>(low, limit->low));
    high = static_cast<int32_t>(std::min<int64_t>(high, limit->high));
    if (low > high) return;
  }
  ripFillPolygonsTo(&ops, count, points, nullptr, 0, 0);
}

// The pixel rows (y-up, row r covering (r - 1, r]) or columns between two rounded side lines.
SideLimit sideLimit(bool rows, double low, double high) {
  if (rows) {
    int64_t r0 = static_cast<int64_t>(std::ceil(low - 0.5)) + 1, r1 = static_cast<int64_t>(std::ceil(high - 0.5));
    return {true, std::min(r0, r1), r1};  // a side narrower than a row keeps its top edge's row
  }
  int64_t c0 = static_cast<int64_t>(std::floor(low + 0.5)), c1 = static_cast<int64_t>(std::floor(high + 0.5)) - 1;
  return {false, c0, std::max(c0, c1)};
}

void wideFillRect(RendStruct* rs, const ZPPoint corners[4], const ZPColour* colour) {
  ripFillRect(rs, corners, colour);
}

bool finitePoint(ZPPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool samePoint(ZPPoint a, ZPPoint b, float tolerance) {
  return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

// The rectangle a piece must meet to be seen in this band (device pixels, y up).
bool boxMeetsClip(const RendStruct* rs, const ZPPoint* points, int count) {
  if (rs->out.targetMode) return true;
  float left = points[0].x, right = points[0].x, bottom = points[0].y, top = points[0].y;
  for (int i = 1; i < count; i++) {
    left = std::fmin(left, points[i].x);
    right = std::fmax(right, points[i].x);
    bottom = std::fmin(bottom, points[i].y);
    top = std::fmax(top, points[i].y);
  }
  return !(right < rs->clip.left || left > rs->clip.right || top < rs->clip.bottom || bottom > rs->clip.top);
}

bool allFinite(const ZPPoint* points, int count) {
  for (int i = 0; i < count; i++)
    if (!finitePoint(points[i])) return false;
  return true;
}

// Fills one closed piece, unless it cannot be seen in this band or holds coordinates that are not
// finite.
void fillPiece(RendStruct* rs, const ZPPoint* points, int count, const ZPColour* colour) {
  if (count < 2 || !allFinite(points, count) || !boxMeetsClip(rs, points, count)) return;
  wideFillPolygon(rs, count, points, colour);
}

// The rectangle that segments are cut to: the raster (or the target of a pattern cell, group or
// memory run, which is one band) grown by the far margin.
void farRect(const RendStruct* rs, float margin, float* left, float* right, float* bottom, float* top) {
  if (rs->out.targetMode) {
    *left = rs->clip.left;
    *right = rs->clip.right;
    *bottom = rs->clip.bottom;
    *top = rs->clip.top;
  } else {
    *left = (float)rs->geom.devLeft;
    *right = (float)rs->geom.devRight;
    *bottom = (float)rs->geom.devBottom;
    *top = (float)rs->geom.devTop;
  }
  *left -= margin;
  *right += margin;
  *bottom -= margin;
  *top += margin;
}

// Liang-Barsky: the parameter range [t0, t1] of a + t (b - a) inside the rectangle; false when the
// segment misses it.
bool clipSegment(ZPPoint a, ZPPoint b, float left, float right, float bottom, float top, float* t0, float* t1) {
  double lo = 0.0, hi = 1.0;
  const double dx = (double)b.x - a.x, dy = (double)b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {(double)a.x - left, (double)right - a.x, (double)a.y - bottom, (double)top - a.y};
  for (int i = 0; i < 4; i++) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0.0) {
      if (r > hi) return false;
      if (r > lo) lo = r;
    } else {
      if (r < lo) return false;
      if (r < hi) hi = r;
    }
  }
  *t0 = (float)lo;
  *t1 = (float)hi;
  return true;
}

// A filled disc of radius r (pixels) at c: spans of the two octant pairs, each row once.
void fillDisc(RendStruct* rs, ZPPoint c, float r, const ZPColour* colour) {
  if (!finitePoint(c) || !(r > 0.0f)) return;
  const int k = (int)(r * 0.70710677f + 0.5f);
  if (k <= 0) return;
  const float cxf = std::round(c.x), cyf = std::round(c.y);
  // Invisible discs are left out before their row table is built.
  const ZPPoint box[2] = {{cxf - r - 1, cyf - r - 1}, {cxf + r + 1, cyf + r + 1}};
  if (!boxMeetsClip(rs, box, 2)) return;
  if (std::fabs(cxf) > 1e9f || std::fabs(cyf) > 1e9f) return;
  const int cx = (int)cxf, cy = (int)cyf;
  // Half-width of each row offset from the centre: the wider of the two octants' spans.
  const int rows = (int)(r + 1.0f);
  int32_t* half = (int32_t*)dvkCalloc(sizeof(int32_t) * (size_t)(rows + 1), "fill Circle pts");
  if (!half) return;
  for (int i = k; i >= 0; i--) {
    const float d = r * r - (float)i * (float)i;
    const int w = (d < kEpsilon) ? 0 : (int)std::floor(std::sqrt(d) + 0.5f);
    if (w <= rows) half[w] = std::max(half[w], i);
    half[i] = std::max(half[i], w);
  }
  for (int dy = 0; dy <= rows; dy++) {
    const int w = half[dy];
    if (w <= 0) continue;
    rendPutSpan(rs, cx - w, cy + dy, 2 * w, colour);
    if (dy > 0) rendPutSpan(rs, cx - w, cy - dy, 2 * w, colour);
  }
  free(half);
}

// The polygon of the first point run followed by the second, oriented so that the outline does not
// cross itself: the second run starts at its end nearer to the first run's last point.
int joinRuns(const ZPPoint* a, int na, const ZPPoint* b, int nb, ZPPoint* out) {
  int n = 0;
  for (int i = 0; i < na; i++) out[n++] = a[i];
  const ZPPoint last = a[na - 1];
  // Euclidean: across a segment the two ends are further apart than along it by the width, which
  // the sum of |dx| and |dy| of a slanted segment does not show.
  auto far = [&](ZPPoint p) { return (double(p.x) - last.x) * (double(p.x) - last.x) + (double(p.y) - last.y) * (double(p.y) - last.y); };
  const double dFirst = far(b[0]);
  const double dLast = far(b[nb - 1]);
  if (dFirst <= dLast) {
    for (int i = 0; i < nb; i++) out[n++] = b[i];
  } else {
    for (int i = nb - 1; i >= 0; i--) out[n++] = b[i];
  }
  out[n++] = a[0];
  return n;
}

// Fills a cap polygon: the start run (a cap, or the two corners at an uncapped start) and the end
// run likewise.
void fillCapped(RendStruct* rs, const ZPPoint* a, int na, const ZPPoint* b, int nb, const ZPColour* colour,
                const char* tag) {
  if (na <= 0 || nb <= 0) return;
  ZPPoint* poly = (ZPPoint*)dvkMalloc(sizeof(ZPPoint) * (size_t)(na + nb + 1), tag);
  if (!poly) return;
  const int n = joinRuns(a, na, b, nb, poly);
  fillPiece(rs, poly, n, colour);
  free(poly);
}

// Intersection of the line through a, b with the line through c, d; false when parallel. Where one
// line is vertical the point is taken on the other at its x (not raised by a row: that would leave
// a notch at the corner of a square miter).
bool lineIntersection(ZPPoint a, ZPPoint b, ZPPoint c, ZPPoint d, ZPPoint* out) {
  const bool abVertical = std::fabs(a.x - b.x) < kEpsilon;
  const bool cdVertical = std::fabs(c.x - d.x) < kEpsilon;
  if (abVertical && cdVertical) return false;
  if (abVertical || cdVertical) {
    const ZPPoint v = abVertical ? a : c;
    const ZPPoint p = abVertical ? c : a;
    const ZPPoint q = abVertical ? d : b;
    out->x = v.x;
    out->y = p.y + (v.x - p.x) * (q.y - p.y) / (q.x - p.x);
    return finitePoint(*out);
  }
  const double m1 = ((double)b.y - a.y) / ((double)b.x - a.x);
  const double m2 = ((double)d.y - c.y) / ((double)d.x - c.x);
  if (std::fabs(m1 - m2) < 1e-9) return false;
  const double b1 = a.y - m1 * a.x, b2 = c.y - m2 * c.x;
  const double x = (b2 - b1) / (m1 - m2);
  out->x = (float)x;
  out->y = (float)(m1 * x + b1);
  return finitePoint(*out);
}

RipSegmentQuad reversedQuad(const RipSegmentQuad& q) {
  RipSegmentQuad r;
  r.corner[0] = q.corner[3];
  r.corner[1] = q.corner[2];
  r.corner[2] = q.corner[1];
  r.corner[3] = q.corner[0];
  r.corner[4] = r.corner[0];
  return r;
}

// The quad of a segment from its angle (floats, as the filler's vertices are rounded from them).
void segmentQuad(float x0, float y0, float x1, float y1, float h, RipSegmentQuad* q, ZPPoint* u) {
  const float theta = std::atan2(x1 - x0, y1 - y0);
  const float nx = h * std::sin(1.5707964f - theta);
  const float ny = -h * std::cos(1.5707964f - theta);
  q->corner[0] = {x0 + nx, y0 + ny};
  q->corner[1] = {x0 - nx, y0 - ny};
  q->corner[2] = {x1 - nx, y1 - ny};
  q->corner[3] = {x1 + nx, y1 + ny};
  q->corner[4] = q->corner[0];
  u->x = std::sin(theta);
  u->y = std::cos(theta);
}

int32_t wideMarks(const RipPoint* points, int32_t from, int32_t to, ZPPoint* out) {
  int32_t n = 0;
  for (int32_t i = from; i <= to; i++)
    if (points[i].closing == 0) out[n++] = {points[i].x, points[i].y};
  return n;
}

// The subpaths of a point list of count records: [start, end] pairs from the render's subpath ends,
// taken only while they are in range and increasing.
template <typename F>
int forEachSubpath(const RendStruct* rs, int32_t count, F&& visit) {
  int32_t start = 0;
  if (rs->path.subpathEnds) {
    for (int32_t i = 0; i < rs->path.subpathEndCount; i++) {
      const int32_t end = rs->path.subpathEnds[i];
      if (end < start || end >= count - 1) continue;
      const int status = visit(start, end);
      if (status) return status;
      start = end + 1;
    }
  }
  return start < count ? visit(start, count - 1) : 0;
}

// The quad of a segment without caps: as a rectangle when the segment runs along an axis, else as
// a polygon; not at all when it cannot be seen in this band.
void fillQuad(RendStruct* rs, const RipStrokeStyle* style, const RipSegmentQuad& q, ZPPoint a, ZPPoint b, float t0,
              float t1, const ZPColour* colour) {
  if (!boxMeetsClip(rs, q.corner, 4)) return;
  if (style->touch) {
    wideFillPolygon(rs, 5, q.corner, colour, true);
    return;
  }
  const float x0 = a.x + (b.x - a.x) * t0, x1 = a.x + (b.x - a.x) * t1;
  const float y0 = a.y + (b.y - a.y) * t0, y1 = a.y + (b.y - a.y) * t1;
  if (std::fabs(x0 - x1) < kEpsilon || std::fabs(y0 - y1) < kEpsilon) {
    wideFillRect(rs, q.corner, colour);
  } else {
    wideFillPolygon(rs, 5, q.corner, colour);
  }
}

}  // namespace

RipStrokeStyle ripStrokeStyleOf(const RendStruct* rs, const RipPathState* state) {
  RipStrokeStyle style{};
  style.join = state->join;
  style.cap = state->cap;
  style.flatness = state->flatness;
  const float px = state->lineWidth * rs->geom.scaleX + 0.5f;
  if (!(px > 0.0f)) {
    style.width = 0;
  } else if (px >= (float)kMaxWidth) {
    style.width = kMaxWidth;
  } else {
    style.width = (uint32_t)px;
  }
  // Outlines keep the true width: a 1.5-pixel line built 2 pixels wide paints a pixel more across
  // than the page asks once every touched pixel is painted.
  const float exact = state->lineWidth * rs->geom.scaleX;
  style.exact = exact > 0.0f ? std::fmin(exact, (float)kMaxWidth) : 0.0f;
  // Sides stay on rounded edges (stroke adjustment) only in a path whose segments all run along an
  // axis, as pdftoppm draws it.
  style.touch = state->slanted;
  return style;
}

float ripStrokeHalfWidth(const RipStrokeStyle* style) {
  return (style->exact > 0.0f ? style->exact : (float)style->width) / 2.0f;
}

int ripStrokeWideList(RendStruct* rs, RipPathState* state, const ZPColour* colour, const RipPoint* points) {
  const int32_t count = state->pointCount;
  if (count < 2 || !points) return 0;
  const RipStrokeStyle style = ripStrokeStyleOf(rs, state);
  const bool whole = rs->path.subpathEndCount <= 0 || !rs->path.subpathEnds;
  ZPPoint* scratch = (ZPPoint*)dvkMalloc(sizeof(ZPPoint) * (size_t)count,
                                         whole ? "enumpolys wideline" : "enumpolys wideline 1");
  if (!scratch) return DVK_ERR_NO_MEMORY;
  // A subpath that fails is left out and the others are still drawn.
  int status = 0;
  forEachSubpath(rs, count, [&](int32_t from, int32_t to) {
    const int32_t n = wideMarks(points, from, to, scratch);
    const int result = ripStrokePolyline(rs, &style, n, scratch, colour);
    if (result && !status) status = result;
    return 0;
  });
  free(scratch);
  return status;
}

int ripStrokePolyline(RendStruct* rs, const RipStrokeStyle* style, int32_t count, const ZPPoint* points,
                      const ZPColour* colour) {
  if (count < 2 || !points) return 0;
  const bool closed = count > 2 && points[0].x == points[count - 1].x && points[0].y == points[count - 1].y;
  RipSegmentQuad previous{}, first{}, current{};
  int status = 0;
  for (int32_t i = 1; i < count; i++) {
    const ZPPoint a = points[i - 1], b = points[i];
    const int result = drawGenLine(rs, style, colour, a.x, b.x, a.y, b.y, i == 1, i == count - 1, closed, &current);
    if (result && !status) status = result;
    if (i >= 2) ripDrawJoin(rs, style, colour, &previous, &current, a);
    if (i == 1) first = current;
    previous = current;
  }
  if (closed && count > 2) {
    // Walked backwards, the first segment ends at p0 and the last begins there: their reversed
    // corners meet at the start point.
    const RipSegmentQuad firstReversed = reversedQuad(first);
    const RipSegmentQuad lastReversed = reversedQuad(previous);
    ripDrawJoin(rs, style, colour, &firstReversed, &lastReversed, points[0]);
  }
  return status;
}

int drawGenLine(RendStruct* rs, const RipStrokeStyle* style, const ZPColour* colour, float x0, float x1, float y0,
                float y1, int isFirst, int isLast, int closed, RipSegmentQuad* quad) {
  const float h = ripStrokeHalfWidth(style);
  ZPPoint u;
  segmentQuad(x0, y0, x1, y1, h, quad, &u);
  ZPPoint a{x0, y0}, b{x1, y1};
  if (!finitePoint(a) || !finitePoint(b) || !allFinite(quad->corner, 5)) return 0;

  // Ends far outside the raster are cut; a cut end takes no cap.
  float left, right, bottom, top;
  farRect(rs, kFarMargin + 4.0f * (float)style->width, &left, &right, &bottom, &top);
  float t0 = 0.0f, t1 = 1.0f;
  if (!clipSegment(a, b, left, right, bottom, top, &t0, &t1)) return 0;
  RipSegmentQuad drawn = *quad;
  if (t0 > 0.0f || t1 < 1.0f) {
    const ZPPoint ca{a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0};
    const ZPPoint cb{a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1};
    const float nx = quad->corner[0].x - a.x, ny = quad->corner[0].y - a.y;
    drawn.corner[0] = {ca.x + nx, ca.y + ny};
    drawn.corner[1] = {ca.x - nx, ca.y - ny};
    drawn.corner[2] = {cb.x - nx, cb.y - ny};
    drawn.corner[3] = {cb.x + nx, cb.y + ny};
    drawn.corner[4] = drawn.corner[0];
    if (t0 > 0.0f) isFirst = 0;
    if (t1 < 1.0f) isLast = 0;
  }

  const RipSegmentQuad& q = drawn;
  const bool capped = (style->cap == RIP_CAP_ROUND || style->cap == RIP_CAP_PROJECTING);
  if ((isFirst || isLast) && capped && !closed && style->width >= 2.5f) {
    int status = 0;
    RipCap start{nullptr, 0}, end{nullptr, 0};
    if (isFirst) {
      const ZPPoint four[4] = {q.corner[0], q.corner[1], {q.corner[1].x - h * u.x, q.corner[1].y - h * u.y},
                               {q.corner[0].x - h * u.x, q.corner[0].y - h * u.y}};
      status = ripMakeCap(rs, style, four, &start);
    }
    if (isLast && !status) {
      const ZPPoint four[4] = {q.corner[3], q.corner[2], {q.corner[2].x + h * u.x, q.corner[2].y + h * u.y},
                               {q.corner[3].x + h * u.x, q.corner[3].y + h * u.y}};
      status = ripMakeCap(rs, style, four, &end);
    }
    const RipCap* s = start.count > 0 ? &start : nullptr;
    const RipCap* e = end.count > 0 ? &end : nullptr;
    const bool drawn = !status && (s || e);
    if (drawn) {
      // An axis-aligned segment keeps its sides on the rows (columns) of its own rectangle.
      SideLimit limit{};
      const bool horizontal = std::fabs(y1 - y0) < kEpsilon, vertical = std::fabs(x1 - x0) < kEpsilon;
      if ((horizontal || vertical) && !style->touch) {
        limit = horizontal ? sideLimit(true, y0 - h, y0 + h) : sideLimit(false, x0 - h, x0 + h);
        tSideLimit = &limit;
      }
      if (style->cap == RIP_CAP_PROJECTING)
        ripProjectingCapsLine(rs, s, e, &q, colour);
      else
        ripRoundCapsLine(rs, s, e, &q, colour);
      tSideLimit = nullptr;
    }
    ripCapFree(&start);
    ripCapFree(&end);
    if (drawn) return 0;
    // Without its caps (no memory, or no scale to flatten them) the segment is still drawn.
    if (status) {
      const int result = status;
      fillQuad(rs, style, q, a, b, t0, t1, colour);
      return result;
    }
  }
  fillQuad(rs, style, q, a, b, t0, t1, colour);
  return 0;
}

void ripDrawJoin(RendStruct* rs, const RipStrokeStyle* style, const ZPColour* colour, const RipSegmentQuad* previous,
                 const RipSegmentQuad* current, ZPPoint joint) {
  if (style->width < 2) return;
  if (!finitePoint(joint) || !allFinite(previous->corner, 4) || !allFinite(current->corner, 4)) return;
  if (style->join == RIP_JOIN_ROUND) {
    fillDisc(rs, joint, ripStrokeHalfWidth(style), colour);
  } else if (style->join == RIP_JOIN_MITER) {
    ripMiterJoin(rs, style, colour, previous, current);
  } else {
    ripBevelJoin(rs, colour, previous, current);
  }
}

void ripBevelJoin(RendStruct* rs, const ZPColour* colour, const RipSegmentQuad* previous,
                  const RipSegmentQuad* current) {
  ZPPoint p[4] = {previous->corner[2], previous->corner[3], current->corner[0], current->corner[1]};
  // Higher first (rows closer than half a pixel count as one), then left first. An insertion sort:
  // the tolerance makes the order not strictly weak.
  auto before = [](ZPPoint a, ZPPoint b) {
    if (std::fabs(a.y - b.y) >= 0.5f) return a.y > b.y;
    return a.x < b.x;
  };
  for (int i = 1; i < 4; i++) {
    const ZPPoint v = p[i];
    int j = i - 1;
    while (j >= 0 && before(v, p[j])) {
      p[j + 1] = p[j];
      j--;
    }
    p[j + 1] = v;
  }
  const ZPPoint poly[5] = {p[0], p[1], p[3], p[2], p[0]};
  fillPiece(rs, poly, 5, colour);
}

bool ripMiterWithinLimit(ZPPoint t1, ZPPoint t2, float width, float limit) {
  if (!(width > 0.0f)) return false;
  const float dx = t1.x - t2.x, dy = t1.y - t2.y;
  return std::sqrt(dx * dx + dy * dy) / width <= limit;
}

void ripMiterJoin(RendStruct* rs, const RipStrokeStyle* style, const ZPColour* colour,
                  const RipSegmentQuad* previous, const RipSegmentQuad* current) {
  const ZPPoint* p = previous->corner;
  const ZPPoint* c = current->corner;
  const bool bothVertical = std::fabs(p[1].x - p[2].x) < kEpsilon && std::fabs(c[1].x - c[2].x) < kEpsilon;
  const bool bothHorizontal = std::fabs(p[1].y - p[2].y) < kEpsilon && std::fabs(c[1].y - c[2].y) < kEpsilon;
  if (bothVertical || bothHorizontal || samePoint(p[2], c[1], kEpsilon)) return;
  ZPPoint t1, t2;
  if (!lineIntersection(p[1], p[2], c[1], c[2], &t1)) return;
  if (!lineIntersection(p[0], p[3], c[0], c[3], &t2)) return;
  if (ripMiterWithinLimit(t1, t2, 2.0f * ripStrokeHalfWidth(style), RIP_WIDE_MITER_LIMIT)) {
    const ZPPoint poly[7] = {p[2], c[0], t2, p[3], c[1], t1, p[2]};
    fillPiece(rs, poly, 7, colour);
  } else {
    ripBevelJoin(rs, colour, previous, current);
  }
}

int ripMakeCap(RendStruct* rs, const RipStrokeStyle* style, const ZPPoint four[4], RipCap* cap) {
  cap->points = nullptr;
  cap->count = 0;
  if (style->cap == RIP_CAP_PROJECTING) {
    cap->points = (ZPPoint*)dvkMalloc(sizeof(ZPPoint) * 2, "capStruct projecting");
    if (!cap->points) return DVK_ERR_NO_MEMORY;
    cap->points[0] = four[2];
    cap->points[1] = four[3];
    cap->count = 2;
    return 0;
  }
  if (style->cap != RIP_CAP_ROUND) return 0;
  const float sx = rs->geom.scaleX, sy = rs->geom.scaleY;
  if (sx == 0.0f || sy == 0.0f || !std::isfinite(sx) || !std::isfinite(sy)) return 0;
  // A semicircle from corner to corner: the cubic's handles run 4/3 of the half-width out, so the
  // arc reaches the half-width beyond the end as a round cap must.
  const ZPPoint c0 = four[0], c1 = four[1];
  const ZPPoint h0{c0.x + (four[3].x - c0.x) * (4.0f / 3.0f), c0.y + (four[3].y - c0.y) * (4.0f / 3.0f)};
  const ZPPoint h1{c1.x + (four[2].x - c1.x) * (4.0f / 3.0f), c1.y + (four[2].y - c1.y) * (4.0f / 3.0f)};
  // Flattened in page units so that the path's flatness applies, then back to pixels.
  const ZPPoint curve[4] = {{c0.x / sx, c0.y / sy}, {h0.x / sx, h0.y / sy}, {h1.x / sx, h1.y / sy},
                            {c1.x / sx, c1.y / sy}};
  DrawList list{nullptr, 0};
  // The render's clip decides visibility; a cap that cannot be seen keeps its control polygon.
  const int status = ripFlattenCubic(rs, &list, curve, style->flatness, 0.0f, sx, nullptr);
  if (status || !list.points || list.count <= 0) {
    ripDrawListFree(&list);
    if (!status) return 0;
    DVKERR(DVK_ERR_NO_MEMORY, "Out of memory (%s)", "roundcaps curve");
    return DVK_ERR_NO_MEMORY;
  }
  cap->points = (ZPPoint*)dvkMalloc(sizeof(ZPPoint) * (size_t)list.count, "capStruct round");
  if (!cap->points) {
    ripDrawListFree(&list);
    return DVK_ERR_NO_MEMORY;
  }
  for (int32_t i = 0; i < list.count; i++) cap->points[i] = {list.points[i].x * sx, list.points[i].y * sy};
  cap->count = list.count;
  ripDrawListFree(&list);
  return 0;
}

void ripCapFree(RipCap* cap) {
  free(cap->points);
  cap->points = nullptr;
  cap->count = 0;
}

void ripProjectingCapsLine(RendStruct* rs, const RipCap* start, const RipCap* end, const RipSegmentQuad* quad,
                           const ZPColour* colour) {
  const ZPPoint* q = quad->corner;
  if (start && end) {
    fillCapped(rs, start->points, start->count, end->points, end->count, colour, "iCap both final");
  } else if (start) {
    const ZPPoint other[2] = {q[2], q[3]};
    fillCapped(rs, start->points, start->count, other, 2, colour, "iCap start final");
  } else if (end) {
    const ZPPoint other[2] = {q[0], q[1]};
    fillCapped(rs, end->points, end->count, other, 2, colour, "iCap end final");
  }
}

void ripRoundCapsLine(RendStruct* rs, const RipCap* start, const RipCap* end, const RipSegmentQuad* quad,
                      const ZPColour* colour) {
  const ZPPoint* q = quad->corner;
  if (start && end) {
    fillCapped(rs, start->points, start->count, end->points, end->count, colour, "1 round cap line");
  } else if (start) {
    const ZPPoint other[2] = {q[2], q[3]};
    fillCapped(rs, start->points, start->count, other, 2, colour, "1 round cap line");
  } else if (end) {
    const ZPPoint other[2] = {q[0], q[1]};
    fillCapped(rs, end->points, end->count, other, 2, colour, "1 round cap line");
  }
}

// ---- Dashes -------------------------------------------------------------------------------------

bool ripIsDashed(const RendStruct* rs, int stroke) {
  // Only a path carries a dash array (a glyph outline is drawn while its text is the visual).
  if (!stroke || !rs->walk.visual || rs->walk.visual->type != ZPVISUAL_PATH) return false;
  ZPArray* dashes = zpPathGetDashArray(rs->walk.visual);
  return dashes && zpArrayGetCount(dashes) > 0;
}

void ripDashNext(RipDashState* dash) {
  dash->index = (dash->index + 1) % dash->count;
  dash->remaining = dash->lengths[dash->index];
}

void ripDashStart(RipDashState* dash, float phase) {
  dash->index = 0;
  dash->remaining = dash->lengths[0];
  if (!std::isfinite(phase)) phase = 0.0f;
  // Whole patterns are skipped at once, so a huge phase costs nothing; a negative one counts back.
  if (dash->period > 0.0f && std::isfinite(dash->period) && (phase >= dash->period || phase < 0.0f)) {
    phase = std::fmod(phase, dash->period);
    if (phase < 0.0f) phase += dash->period;
  }
  for (int32_t guard = 0; phase > dash->remaining && guard <= dash->count; guard++) {
    phase -= dash->remaining;
    ripDashNext(dash);
  }
  if (phase > 0.0f) dash->remaining -= std::fmin(phase, dash->remaining);
  if (dash->remaining <= 0.0f) ripDashNext(dash);
}

namespace {

// Moves the walk on by a length without drawing (a part of a segment that cannot be seen).
void dashSkip(RipDashState* dash, float length) {
  if (!(length > 0.0f)) return;
  if (length >= dash->remaining && dash->period > 0.0f) {
    length -= dash->remaining;
    ripDashNext(dash);
    if (length >= dash->period) length = std::fmod(length, dash->period);
  }
  for (int32_t guard = 0; length >= dash->remaining && guard <= dash->count; guard++) {
    length -= dash->remaining;
    ripDashNext(dash);
  }
  dash->remaining -= std::fmin(length, dash->remaining);
  if (dash->remaining <= 0.0f) ripDashNext(dash);
}

int drawDashPiece(RendStruct* rs, RipPathState* state, const ZPColour* colour, ZPPoint a, ZPPoint b) {
  RipPoint piece[2] = {{a.x, a.y, 0, 0}, {b.x, b.y, 0, 0}};
  // The same width split as solid strokes: thin lines up to 1.49 pixels.
  if (state->lineWidthPx <= 1.49f) return drawPoly(rs, piece, 2, const_cast<ZPColour*>(colour));
  RipPathState two = *state;
  two.pointCount = 2;
  return ripStrokeWideList(rs, &two, colour, piece);
}

}  // namespace

int ripDashSegment(RendStruct* rs, RipPathState* state, RipDashState* dash, const ZPColour* colour, ZPPoint a,
                   ZPPoint b) {
  if (!finitePoint(a) || !finitePoint(b)) return 0;
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.0f) || !std::isfinite(length)) return 0;
  const float ux = dx / length, uy = dy / length;
  // Only the part that can reach the raster is walked piece by piece; the rest moves the pattern on.
  float left, right, bottom, top;
  const float width = std::fmax(state->lineWidthPx, 1.0f);
  farRect(rs, 4.0f * width + 4.0f, &left, &right, &bottom, &top);
  float t0 = 0.0f, t1 = 1.0f;
  if (!clipSegment(a, b, left, right, bottom, top, &t0, &t1)) {
    dashSkip(dash, length);
    return 0;
  }
  dashSkip(dash, length * t0);
  // Positions are counted from where the walk enters, so they stay small beside the steps.
  const ZPPoint origin{a.x + dx * t0, a.y + dy * t0};
  const float stop = length * (t1 - t0);
  float pos = 0.0f;
  int status = 0;
  int32_t stalls = 0;
  while (pos < stop) {
    const float step = std::fmin(stop - pos, dash->remaining);
    const float next = pos + step;
    if (!(next > pos)) {
      // What is left of the entry is too small to move on in floats: it counts as used up.
      ripDashNext(dash);
      if (++stalls > 2 * dash->count) break;
      continue;
    }
    stalls = 0;
    if ((dash->index & 1) == 0) {
      const ZPPoint from{origin.x + ux * pos, origin.y + uy * pos};
      const ZPPoint to{origin.x + ux * next, origin.y + uy * next};
      const int result = drawDashPiece(rs, state, colour, from, to);
      if (result && !status) status = result;
    }
    dash->remaining -= step;
    if (dash->remaining <= 0.0f) ripDashNext(dash);
    pos = next;
  }
  if (t1 < 1.0f) dashSkip(dash, length * (1.0f - t1));
  return status;
}

int ripDashPolyline(RendStruct* rs, RipPathState* state, RipDashState* dash, float phase, const ZPColour* colour,
                    int32_t count, const ZPPoint* points) {
  if (count < 2) return 0;
  ripDashStart(dash, phase);
  int status = 0;
  for (int32_t i = 1; i < count; i++) {
    const int result = ripDashSegment(rs, state, dash, colour, points[i - 1], points[i]);
    if (result && !status) status = result;
  }
  return status;
}

int ripStrokeDashed(RendStruct* rs, RipPathState* state, const ZPColour* colour, const RipPoint* points, int stroke) {
  if (!ripIsDashed(rs, stroke)) return 0;
  ZPArray* array = zpPathGetDashArray(rs->walk.visual);
  const int32_t n = zpArrayGetCount(array);
  float* lengths = (float*)dvkMalloc(sizeof(float) * (size_t)n, "dash array");
  if (!lengths) return 1;
  bool allZero = true, valid = true;
  double period = 0.0;
  for (int32_t i = 0; i < n; i++) {
    const ZPObj* item = zpArrayGet(array, i);
    const int kind = zpObjGetType(item);
    const float entry = (kind == ZPOBJ_INT || kind == ZPOBJ_REAL) ? zpObjGetReal(item) : NAN;
    float v = entry * rs->geom.scaleX;
    // Entries that are not numbers, not finite or negative make the array unusable: the line is
    // stroked solid, as for a path without dashes.
    if (!std::isfinite(v) || v < 0.0f) {
      valid = false;
      break;
    }
    // The lengths stay as scaled: half a pixel added to each would stretch the pattern by a pixel
    // a period, and a long dashed line would drift out of step with its own page.
    if (std::fabs(v) >= kEpsilon) allZero = false;
    lengths[i] = v;
    period += v;
  }
  // A pattern shorter than a pixel, or whose entries are on average shorter than half a pixel,
  // cannot be seen as dashes (and would cost many steps a pixel): the line is stroked solid.
  if (!valid || allZero || !std::isfinite(period) || period < std::max(kMinDashPeriod, 0.5 * n)) {
    free(lengths);
    return 0;
  }
  RipDashState dash{lengths, n, 0, lengths[0], (float)period};
  const float phase = zpPathGetDashPhase(rs->walk.visual) * rs->geom.scaleX;

  const int32_t count = state->pointCount;
  int status = 0;
  if (count >= 2 && points) {
    ZPPoint* scratch = (ZPPoint*)dvkMalloc(sizeof(ZPPoint) * (size_t)count, "dashed line 1");
    if (scratch) {
      // The pieces are open polylines of their own: no subpath ends while they are drawn, and the
      // integer filler leaves them unclosed.
      int32_t* ends = rs->path.subpathEnds;
      const int32_t endCount = rs->path.subpathEndCount;
      const int32_t savedDashCount = rs->path.dashCount;
      float* savedDashes = rs->path.dashes;
      rs->path.dashCount = n;
      rs->path.dashes = lengths;
      auto visit = [&](int32_t from, int32_t to) {
        const int32_t m = wideMarks(points, from, to, scratch);
        rs->path.subpathEnds = nullptr;
        rs->path.subpathEndCount = 0;
        const int result = ripDashPolyline(rs, state, &dash, phase, colour, m, scratch);
        rs->path.subpathEnds = ends;
        rs->path.subpathEndCount = endCount;
        if (result && !status) status = result;
        return 0;
      };
      forEachSubpath(rs, count, visit);
      rs->path.dashCount = savedDashCount;
      rs->path.dashes = savedDashes;
      free(scratch);
    }
  }
  free(lengths);
  (void)status;
  return 1;
}
