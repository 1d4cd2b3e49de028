#include "render/ripfill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// Beyond this a device coordinate cannot be a pixel of any raster; such polygons fill nothing.
constexpr double kCoordLimit = 1073741824.0;  // 2^30

bool coordOk(float v) { return std::isfinite(v) && std::fabs(v) <= kCoordLimit; }
bool pointOk(ZPPoint p) { return coordOk(p.x) && coordOk(p.y); }

// The two roundings of the rasteriser, which are not interchangeable.
int64_t roundAway(double v) { return static_cast<int64_t>(std::round(v)); }
int64_t addHalfTrunc(double v) { return static_cast<int64_t>(std::trunc(v + 0.5)); }

bool rowVisible(const RipPaintOps* ops, int64_t y) { return y >= ops->rowLow && y <= ops->rowHigh; }

void putPixel(const RipPaintOps* ops, int64_t x, int64_t y, float coverage) {
  if (coverage <= 0.0f || !rowVisible(ops, y) || x < ops->colLow || x > ops->colHigh) return;
  ops->pixel(ops->data, static_cast<int32_t>(x), static_cast<int32_t>(y), std::min(coverage, 1.0f));
}

// A run of whole pixels, cut to the visible columns.
void putSpan(const RipPaintOps* ops, int64_t x, int64_t y, int64_t count) {
  if (count <= 0 || !rowVisible(ops, y)) return;
  int64_t x0 = std::max<int64_t>(x, ops->colLow);
  int64_t x1 = std::min<int64_t>(x + count, int64_t(ops->colHigh) + 1);
  if (x1 <= x0) return;
  ops->span(ops->data, static_cast<int32_t>(x0), static_cast<int32_t>(y), static_cast<int32_t>(x1 - x0));
}

// Pixels left..right of one row: whole pixels as a span, the two ends with their coverage.
void fillStretch(const RipPaintOps* ops, int64_t row, double xLeft, double xRight) {
  // floor rather than truncation, so that stretches left of column 0 get the same coverage as any
  // other (truncation toward zero folds two columns into column 0).
  int64_t c = static_cast<int64_t>(std::floor(xRight));
  int64_t d = static_cast<int64_t>(std::floor(xLeft + 1.0));
  if (c - d > 0) putSpan(ops, d, row, c - d);
  putPixel(ops, static_cast<int64_t>(std::floor(xLeft)), row, static_cast<float>(d - xLeft));
  putPixel(ops, c, row, static_cast<float>(xRight - c));
}

}  // namespace

int ripPaintTypeIsEvenOdd(int32_t paintType) {
  return paintType >= 0 && paintType <= 23 && ((0xA80048u >> paintType) & 1u);
}

float ripEdgeSlope(ZPPoint top, ZPPoint bottom) {
  if (std::fabs(top.x - bottom.x) < 0.0005f) return 0.0f;
  if (top.y == bottom.y) return bottom.x - top.x;
  return (bottom.x - top.x) / (top.y - bottom.y);
}

RipActiveEdge* ripAETInsert(RipActiveEdge* list, RipActiveEdge* node) {
  RipActiveEdge** link = &list;
  while (*link) {
    const RipEdge* e = (*link)->edge;
    if (e->x > node->edge->x ||
        (std::fabs(e->x - node->edge->x) < 0.0005f && e->xBottom >= node->edge->xBottom))
      break;
    link = &(*link)->next;
  }
  node->next = *link;
  *link = node;
  return list;
}

int ripCompareSpanX(const void* a, const void* b) {
  float xa = static_cast<const RipSpan*>(a)->x;
  float xb = static_cast<const RipSpan*>(b)->x;
  return xa < xb ? -1 : (xa > xb ? 1 : 0);
}

int32_t ripBuildSpanTable(const RipActiveEdge* list, RipSpan* spans) {
  int32_t n = 0;
  bool ordered = true;
  for (; list; list = list->next, ++n) {
    spans[n].x = list->edge->x;
    spans[n].direction = list->edge->direction;
    if (n > 0 && spans[n].x < spans[n - 1].x) ordered = false;
  }
  if (!ordered)
    std::stable_sort(spans, spans + n, [](const RipSpan& a, const RipSpan& b) { return a.x < b.x; });
  return n;
}

int ripBuildEdgeTable(EdgeTable* table, int32_t count, const ZPPoint* points, const int32_t* subpathEnds,
                      int32_t subpathEndCount, int evenOdd) {
  table->edges = nullptr;
  table->count = 0;
  table->yMax = 0.0f;
  table->yMin = 1e11f;
  if (count < 2) return 0;
  std::vector<uint8_t> isEnd(static_cast<size_t>(count), 0);
  for (int32_t i = 0; subpathEnds && i < subpathEndCount; ++i)
    if (subpathEnds[i] >= 0 && subpathEnds[i] < count) isEnd[static_cast<size_t>(subpathEnds[i])] = 1;
  table->edges = static_cast<RipEdge*>(dvkCalloc(sizeof(RipEdge) * static_cast<size_t>(count), "EdgeTable Edges"));
  if (!table->edges) return DVK_ERR_NO_MEMORY;
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (isEnd[static_cast<size_t>(i)]) continue;
    ZPPoint p = points[i], q = points[i + 1];
    if (std::fabs(p.y - q.y) < 0.0005f) continue;
    RipEdge& e = table->edges[table->count++];
    bool downwards = p.y > q.y;
    const ZPPoint& top = downwards ? p : q;
    const ZPPoint& bottom = downwards ? q : p;
    e.xTop = top.x;
    e.yTop = top.y;
    e.xBottom = bottom.x;
    e.yBottom = bottom.y;
    e.direction = evenOdd ? 0 : (downwards ? 1 : -1);
    table->yMax = std::max(table->yMax, e.yTop);
    table->yMin = std::min(table->yMin, e.yBottom);
  }
  return 0;
}

void ripFreeEdgeTable(EdgeTable* table) {
  free(table->edges);
  table->edges = nullptr;
  table->count = 0;
}

int ripFillPolygonsTo(const RipPaintOps* ops, int32_t count, const ZPPoint* points, const int32_t* subpathEnds,
                      int32_t subpathEndCount, int evenOdd) {
  if (count < 2 || !points) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (!pointOk(points[i])) return 0;

  // Close the last subpath (the path walk closed the earlier ones).
  int32_t lastStart = 0;
  for (int32_t i = 0; subpathEnds && i < subpathEndCount; ++i)
    if (subpathEnds[i] >= 0 && subpathEnds[i] + 1 < count) lastStart = std::max(lastStart, subpathEnds[i] + 1);
  ZPPoint* pts = static_cast<ZPPoint*>(dvkMalloc(sizeof(ZPPoint) * (static_cast<size_t>(count) + 1), "fillpoly ptsIn"));
  if (!pts) return DVK_ERR_NO_MEMORY;
  std::copy(points, points + count, pts);
  int32_t n = count;
  if (addHalfTrunc(pts[n - 1].x) != addHalfTrunc(pts[lastStart].x) ||
      addHalfTrunc(pts[n - 1].y) != addHalfTrunc(pts[lastStart].y))
    pts[n++] = pts[lastStart];

  EdgeTable table;
  int rc = ripBuildEdgeTable(&table, n, pts, subpathEnds, subpathEndCount, evenOdd);
  if (rc != 0) {
    free(pts);
    return rc;
  }
  if (table.count == 0) {
    putPixel(ops, addHalfTrunc(pts[0].x), addHalfTrunc(pts[0].y), 1.0f);
    free(pts);
    ripFreeEdgeTable(&table);
    return 0;
  }
  free(pts);

  // An edge covers the rows r with round(yBottom) < r <= round(yTop); its x on row r follows from its
  // top, so rows outside the visible range are never walked.
  struct Live {
    const RipEdge* edge;
    int64_t topRow;
    int64_t bottomRow;
  };
  std::vector<Live> byTop;
  byTop.reserve(static_cast<size_t>(table.count));
  for (int32_t i = 0; i < table.count; ++i)
    byTop.push_back({&table.edges[i], roundAway(table.edges[i].yTop), roundAway(table.edges[i].yBottom)});
  std::stable_sort(byTop.begin(), byTop.end(), [](const Live& a, const Live& b) { return a.topRow > b.topRow; });

  int64_t firstRow = std::min<int64_t>(roundAway(table.yMax), ops->rowHigh);
  int64_t lastRow = std::max<int64_t>(roundAway(table.yMin), ops->rowLow);
  std::vector<Live> active;
  std::vector<RipSpan> spans;
  std::vector<float> bottoms;
  size_t next = 0;
  for (int64_t r = firstRow; r >= lastRow; --r) {
    while (next < byTop.size() && byTop[next].topRow >= r) active.push_back(byTop[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [r](const Live& l) { return l.bottomRow >= r; }),
                 active.end());
    if (active.empty()) {
      if (next == byTop.size()) break;
      continue;
    }
    spans.clear();
    for (const Live& l : active) {
      const RipEdge* e = l.edge;
      float slope = ripEdgeSlope({e->xTop, e->yTop}, {e->xBottom, e->yBottom});
      spans.push_back({static_cast<float>(e->xTop + double(slope) * double(l.topRow - r)), e->direction});
    }
    std::stable_sort(spans.begin(), spans.end(), [](const RipSpan& a, const RipSpan& b) { return a.x < b.x; });
    if (evenOdd) {
      for (size_t i = 0; i + 1 < spans.size(); i += 2) fillStretch(ops, r, spans[i].x, spans[i + 1].x);
    } else {
      int32_t winding = 0;
      for (size_t i = 0; i + 1 < spans.size(); ++i) {
        winding += spans[i].direction;
        if (winding != 0) fillStretch(ops, r, spans[i].x, spans[i + 1].x);
      }
    }
  }
  ripFreeEdgeTable(&table);
  return 0;
}

void ripFillRectTo(const RipPaintOps* ops, const ZPPoint corners[4], const ZPRect* limit, int rowWise, int redirect) {
  for (int i = 0; i < 4; ++i)
    if (!pointOk(corners[i])) return;
  float yb = std::fabs(corners[3].y - corners[0].y) < 0.0005f ? corners[1].y : corners[3].y;
  float xb = std::fabs(corners[1].x - corners[0].x) < 0.0005f ? corners[3].x : corners[1].x;
  int64_t y0 = roundAway(corners[0].y), y1 = roundAway(yb);
  int64_t x0 = roundAway(corners[0].x), x1 = roundAway(xb);
  if (y0 > y1) std::swap(y0, y1);
  if (x0 > x1) std::swap(x0, x1);
  if (limit) {
    if (!pointOk({limit->left, limit->top}) || !pointOk({limit->right, limit->bottom})) return;
    int64_t lt = roundAway(limit->top), lb = roundAway(limit->bottom);
    int64_t ll = roundAway(limit->left), lr = roundAway(limit->right);
    if (lt < lb) std::swap(lt, lb);
    if (lr < ll) std::swap(lr, ll);
    y0 = std::max(y0, lb);
    y1 = std::min(y1, lt);
    x0 = std::max(x0, ll);
    x1 = std::min(x1, lr);
    if (y0 > y1 || x0 > x1) return;
    if (x1 == lr) --x1;
    if (x1 < x0) return;
  }
  // Only the visible rows and columns go out (the writers clip again).
  y0 = std::max<int64_t>(y0, ops->rowLow);
  y1 = std::min<int64_t>(y1, ops->rowHigh);
  if (y0 > y1) return;
  if (redirect) {
    x0 = std::max<int64_t>(x0, int64_t(ops->colLow) - 1);
    x1 = std::min<int64_t>(x1, int64_t(ops->colHigh) + 1);
    if (x0 > x1) return;
    ops->rect(ops->data, int32_t(x0), int32_t(x1), int32_t(y0), int32_t(y1));
    return;
  }
  if (x0 == x1) ++x1;
  x0 = std::max<int64_t>(x0, ops->colLow);
  x1 = std::min<int64_t>(x1, int64_t(ops->colHigh) + 1);
  if (x0 >= x1) return;
  if (rowWise) {
    for (int64_t y = y0; y <= y1; ++y) putSpan(ops, x0, y, x1 - x0);
  } else {
    ops->rect(ops->data, int32_t(x0), int32_t(x1), int32_t(y0), int32_t(y1));
  }
}

void ripDrawVerticalRunTo(const RipPaintOps* ops, int32_t x, float y, int32_t count) {
  if (!coordOk(y) || count <= 0) return;
  int64_t first = addHalfTrunc(y);
  int64_t lo = std::max<int64_t>(first, ops->rowLow);
  int64_t hi = std::min<int64_t>(first + count - 1, ops->rowHigh);
  for (int64_t r = lo; r <= hi; ++r) putPixel(ops, x, r, 1.0f);
}

namespace {

// From a toward b: the first coordinate of the run and its length, leaving b's own pixel.
void runFrom(float a, float b, double* first, int64_t* count) {
  if (a <= b) {
    *first = a;
    *count = addHalfTrunc(double(b) - a);
  } else {
    *first = double(b) + 1.0;
    *count = addHalfTrunc(double(a) - b);
  }
}

// Clips the segment to the visible area grown by a margin, so that a line of huge extent costs
// only its visible steps; the margin keeps the stepping of visible pixels as it was.
bool clipSegment(const RipPaintOps* ops, ZPPoint* a, ZPPoint* b) {
  constexpr double kMargin = 64.0;
  double xmin = double(ops->colLow) - kMargin, xmax = double(ops->colHigh) + kMargin;
  double ymin = double(ops->rowLow) - kMargin, ymax = double(ops->rowHigh) + kMargin;
  double t0 = 0.0, t1 = 1.0;
  double dx = double(b->x) - a->x, dy = double(b->y) - a->y;
  auto edge = [&](double p, double q) {
    if (p == 0.0) return q >= 0.0;
    double t = q / p;
    if (p < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!edge(-dx, a->x - xmin) || !edge(dx, xmax - a->x) || !edge(-dy, a->y - ymin) || !edge(dy, ymax - a->y))
    return false;
  ZPPoint na{static_cast<float>(a->x + t0 * dx), static_cast<float>(a->y + t0 * dy)};
  ZPPoint nb{static_cast<float>(a->x + t1 * dx), static_cast<float>(a->y + t1 * dy)};
  *a = na;
  *b = nb;
  return true;
}

}  // namespace

void ripDrawAALineTo(const RipPaintOps* ops, ZPPoint a, ZPPoint b) {
  if (!pointOk(a) || !pointOk(b)) return;
  if (!clipSegment(ops, &a, &b)) return;
  double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  bool xMajor = std::fabs(dx) >= std::fabs(dy);
  double dMajor = std::fabs(xMajor ? dx : dy), dMinor = std::fabs(xMajor ? dy : dx);
  if (dMajor == 0.0) return;
  int stepMajor = (xMajor ? dx : dy) < 0 ? -1 : 1;
  int stepMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
  int64_t major = addHalfTrunc(xMajor ? a.x : a.y);
  int64_t minor = addHalfTrunc(xMajor ? a.y : a.x);
  auto plot = [&](int64_t mj, int64_t mn, double coverage) {
    if (coverage <= 0.0) return;
    if (xMajor) putPixel(ops, mj, mn, float(coverage));
    else putPixel(ops, mn, mj, float(coverage));
  };
  int64_t steps = roundAway(dMajor);
  double v = 1.0 / (2.0 * std::sqrt(dMajor * dMajor + dMinor * dMinor));
  double twoVdx = 2.0 * dMajor * v;
  plot(major, minor, 1.0);
  if (std::fabs(twoVdx) <= 1.0) {
    plot(major, minor + 1, 1.0 - std::fabs(twoVdx));
    plot(major, minor - 1, 1.0 - std::fabs(twoVdx));
  }
  double d = 2.0 * dMinor - dMajor;
  for (int64_t i = 1; i < steps; ++i) {
    double distance;
    major += stepMajor;
    if (d > 0.0) {
      minor += stepMinor;
      distance = v * (d - dMajor);
      d += 2.0 * (dMinor - dMajor);
    } else {
      distance = v * (d + dMajor);
      d += 2.0 * dMinor;
    }
    plot(major, minor, 1.0 - std::fabs(distance));
    double ahead = std::fabs(twoVdx - distance), behind = std::fabs(twoVdx + distance);
    if (ahead <= 1.0) plot(major, minor + stepMinor, 1.0 - ahead);
    if (behind <= 1.0) plot(major, minor - stepMinor, 1.0 - behind);
  }
}

void ripDrawThinSegmentTo(const RipPaintOps* ops, ZPPoint a, ZPPoint b) {
  if (!pointOk(a) || !pointOk(b)) return;
  double first;
  int64_t count;
  if (std::fabs(a.x - b.x) < 1.0f) {
    runFrom(a.y, b.y, &first, &count);
    int64_t x = addHalfTrunc(a.x);
    if (count == 0) {
      putPixel(ops, x, addHalfTrunc(first), 1.0f);
      return;
    }
    if (x < ops->colLow || x > ops->colHigh) return;
    ripDrawVerticalRunTo(ops, static_cast<int32_t>(x), static_cast<float>(first), static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)));
  } else if (std::fabs(a.y - b.y) < 1.0f) {
    runFrom(a.x, b.x, &first, &count);
    int64_t y = addHalfTrunc(a.y);
    if (count == 0) putPixel(ops, addHalfTrunc(first), y, 1.0f);
    else putSpan(ops, addHalfTrunc(first), y, count);
  } else {
    ripDrawAALineTo(ops, a, b);
  }
}

void ripDrawThinPolylineTo(const RipPaintOps* ops, int32_t count, const ZPPoint* points) {
  for (int32_t i = 0; points && i + 1 < count; ++i) ripDrawThinSegmentTo(ops, points[i], points[i + 1]);
}

// ---- The render's entry points ----

#include "render/enumpolys.h"
#include "render/rendpixel.h"
#include "render/riporvalo.h"

namespace {

struct RenderPaint {
  RendStruct* rs;
  const ZPColour* colour;
};

void renderPixel(void* d, int32_t x, int32_t y, float coverage) {
  auto* p = static_cast<RenderPaint*>(d);
  float saved = p->rs->opacity;
  p->rs->opacity = saved * coverage;
  rendPutPixel(p->rs, x, y, p->colour);
  p->rs->opacity = saved;
}
void renderSpan(void* d, int32_t x, int32_t y, int32_t count) {
  auto* p = static_cast<RenderPaint*>(d);
  rendPutSpan(p->rs, x, y, count, p->colour);
}
void renderRect(void* d, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  auto* p = static_cast<RenderPaint*>(d);
  rendPutRect(p->rs, x0, x1, y0, y1, p->colour);
}

// Rows and columns beyond which a glyph map or pattern cell has nothing.
constexpr int32_t kWideRange = 1 << 16;

thread_local RenderPaint tPaint;

}  // namespace

RipPaintOps ripRenderPaintOps(RendStruct* rs, const ZPColour* colour) {
  tPaint = {rs, colour};
  RipPaintOps ops{&tPaint, renderPixel, renderSpan, renderRect, -kWideRange, kWideRange, -kWideRange, kWideRange};
  if (!rs->targetMode && !rs->glyphCacheMode && !rs->redirect) {
    // The writers clip to the clip rectangle too; the margin keeps the fillers' own cut outside it.
    ops.rowLow = std::max(rs->clipBottomI - 1, -kWideRange);
    ops.rowHigh = std::min(rs->clipTopI + 1, kWideRange);
    ops.colLow = std::max(rs->clipLeftI - 1, -kWideRange);
    ops.colHigh = std::min(rs->clipRightI + 1, kWideRange);
  }
  return ops;
}

void ripFillPolygons(RendStruct* rs, int32_t count, const RipPoint* points, const ZPColour* colour) {
  if (count < 2 || !points) return;
  std::vector<ZPPoint> pts(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) pts[static_cast<size_t>(i)] = {points[i].x, points[i].y};
  RenderPaint paint{rs, colour};
  RipPaintOps ops = ripRenderPaintOps(rs, colour);
  ops.data = &paint;
  ripFillPolygonsTo(&ops, count, pts.data(), rs->subpathEnds, rs->subpathEndCount, ripPaintTypeIsEvenOdd(rs->paintType));
}

void ripFillRect(RendStruct* rs, const ZPPoint corners[4], const ZPColour* colour) {
  RenderPaint paint{rs, colour};
  RipPaintOps ops = ripRenderPaintOps(rs, colour);
  ops.data = &paint;
  bool clipPath = rs->paintType >= 18 && rs->paintType <= 23;
  ZPRect limit{};
  const ZPRect* use = nullptr;
  if (!clipPath) {
    // The page's area stands for its crop box here: the run maps its area to device pixels.
    if (!rs->targetMode)
      limit = {float(rs->devTop), float(rs->devLeft), float(rs->devBottom), float(rs->devRight)};
    else
      limit = {float(rs->clipTopI), float(rs->clipLeftI), float(rs->clipBottomI), float(rs->clipRightI)};
    use = &limit;
  }
  ripFillRectTo(&ops, corners, use, rs->clipMapActive || rs->clipNotRect, rs->redirect);
}

void ripDrawThinPolyline(RendStruct* rs, int32_t count, const ZPPoint* points, const ZPColour* colour) {
  RenderPaint paint{rs, colour};
  RipPaintOps ops = ripRenderPaintOps(rs, colour);
  ops.data = &paint;
  ripDrawThinPolylineTo(&ops, count, points);
}

void ripDrawThinSegment(RendStruct* rs, ZPPoint a, ZPPoint b, const ZPColour* colour) {
  RenderPaint paint{rs, colour};
  RipPaintOps ops = ripRenderPaintOps(rs, colour);
  ops.data = &paint;
  ripDrawThinSegmentTo(&ops, a, b);
}

void ripDrawAALine(RendStruct* rs, ZPPoint a, ZPPoint b, const ZPColour* colour) {
  RenderPaint paint{rs, colour};
  RipPaintOps ops = ripRenderPaintOps(rs, colour);
  ops.data = &paint;
  ripDrawAALineTo(&ops, a, b);
}
