#include "render/ripfill.h"

#include <agg_basics.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_p.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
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

// Whole-pixel bounds of an axis-aligned rectangle: columns [round(left), round(right)) and rows
// (round(bottom), round(top)] (row r covers y in (r - 1, r]), at least one of each. Halves round
// toward the lower-left pixel, as the readers we are compared with round them.
void rectanglePixels(double left, double right, double bottom, double top, int64_t* x0, int64_t* x1, int64_t* y0,
                     int64_t* y1) {
  *x0 = static_cast<int64_t>(std::floor(left + 0.5));
  *x1 = static_cast<int64_t>(std::floor(right + 0.5));
  if (*x1 <= *x0) *x1 = *x0 + 1;
  *y0 = static_cast<int64_t>(std::ceil(bottom - 0.5)) + 1;
  *y1 = static_cast<int64_t>(std::ceil(top - 0.5));
  if (*y1 < *y0) *y0 = *y1;  // the row of the rounded top edge
}

// Fills the closed point list as a rectangle when it is one (four sides along the axes).
bool fillAsRectangle(const RipPaintOps* ops, int32_t n, const ZPPoint* p) {
  if (n != 5 || p[4].x != p[0].x || p[4].y != p[0].y) return false;
  for (int i = 0; i < 4; ++i) {
    bool vertical = p[i].x == p[i + 1].x, horizontal = p[i].y == p[i + 1].y;
    if (vertical == horizontal) return false;  // slanted, or no side at all
    if (i > 0 && vertical == (p[i - 1].x == p[i].x)) return false;  // sides must alternate
  }
  double left = std::min(p[0].x, p[2].x), right = std::max(p[0].x, p[2].x);
  double bottom = std::min(p[0].y, p[2].y), top = std::max(p[0].y, p[2].y);
  int64_t x0, x1, y0, y1;
  rectanglePixels(left, right, bottom, top, &x0, &x1, &y0, &y1);
  for (int64_t y = std::min<int64_t>(y1, ops->rowHigh); y >= std::max<int64_t>(y0, ops->rowLow); --y)
    putSpan(ops, x0, y, x1 - x0);
  return true;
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

  // An axis-aligned rectangle alone takes the rectangle rule: edges rounded to whole pixels.
  if (subpathEndCount == 0 && !ops->touchRectangles && fillAsRectangle(ops, n, pts)) {
    free(pts);
    return 0;
  }
  // Horizontal sides carry no winding but touch the pixels they run over.
  std::vector<RipEdge> horizontals;
  {
    std::vector<uint8_t> isEnd(static_cast<size_t>(n), 0);
    for (int32_t i = 0; subpathEnds && i < subpathEndCount; ++i)
      if (subpathEnds[i] >= 0 && subpathEnds[i] < n) isEnd[static_cast<size_t>(subpathEnds[i])] = 1;
    for (int32_t i = 0; i + 1 < n; ++i) {
      if (isEnd[static_cast<size_t>(i)] || !(std::fabs(pts[i].y - pts[i + 1].y) < 0.0005f)) continue;
      RipEdge h{};
      h.xTop = pts[i].x;
      h.xBottom = pts[i + 1].x;
      h.yTop = h.yBottom = pts[i].y;
      horizontals.push_back(h);
    }
  }
  EdgeTable table;
  int rc = ripBuildEdgeTable(&table, n, pts, subpathEnds, subpathEndCount, evenOdd);
  if (rc != 0) {
    free(pts);
    return rc;
  }
  bool flatSides = false;
  for (const RipEdge& h : horizontals) flatSides = flatSides || h.xTop != h.xBottom;
  if (table.count == 0 && !flatSides) {
    // A polygon that is one point.
    putPixel(ops, addHalfTrunc(pts[0].x), addHalfTrunc(pts[0].y), 1.0f);
    free(pts);
    ripFreeEdgeTable(&table);
    return 0;
  }
  free(pts);

  // Not anti-aliased: every pixel the polygon's inside touches is painted whole. Row r covers
  // y in (r - 1, r]; an edge touches the rows ceil(yBottom) to ceil(yTop) and, on each, the columns
  // its x runs over within the row. Inside is decided on the row's upper line y = r; pieces of
  // the inside and the edges' own columns that meet are painted as one span.
  struct Live {
    const RipEdge* edge;
    int64_t topRow;
    int64_t bottomRow;
  };
  std::vector<Live> byTop;
  byTop.reserve(static_cast<size_t>(table.count + horizontals.size()));
  for (int32_t i = 0; i < table.count; ++i)
    byTop.push_back({&table.edges[i], static_cast<int64_t>(std::ceil(double(table.edges[i].yTop))),
                     static_cast<int64_t>(std::ceil(double(table.edges[i].yBottom)))});
  for (const RipEdge& h : horizontals)
    byTop.push_back({&h, static_cast<int64_t>(std::ceil(double(h.yTop))), static_cast<int64_t>(std::ceil(double(h.yTop)))});
  std::stable_sort(byTop.begin(), byTop.end(), [](const Live& a, const Live& b) { return a.topRow > b.topRow; });

  int64_t firstRow = std::min<int64_t>(byTop.front().topRow, ops->rowHigh);
  struct Touch {
    int64_t x0;
    int64_t x1;
    int32_t count;
  };
  std::vector<Live> active;
  std::vector<Touch> touches;
  size_t next = 0;
  while (next < byTop.size() && byTop[next].topRow > firstRow) {
    if (byTop[next].bottomRow <= firstRow) active.push_back(byTop[next]);
    ++next;
  }
  for (int64_t r = firstRow; r >= ops->rowLow; --r) {
    while (next < byTop.size() && byTop[next].topRow >= r) active.push_back(byTop[next++]);
    active.erase(std::remove_if(active.begin(), active.end(), [r](const Live& l) { return l.bottomRow > r; }),
                 active.end());
    if (active.empty()) {
      if (next == byTop.size()) break;
      continue;
    }
    touches.clear();
    for (const Live& l : active) {
      const RipEdge* e = l.edge;
      double lo = std::max(double(r) - 1.0, double(e->yBottom)), hi = std::min(double(r), double(e->yTop));
      double xa, xb;
      double dy = double(e->yTop) - e->yBottom;
      if (dy <= 0.0) {
        xa = e->xBottom, xb = e->xTop;  // horizontal
      } else {
        double k = (double(e->xTop) - e->xBottom) / dy;
        xa = e->xBottom + (lo - e->yBottom) * k;
        xb = e->xBottom + (hi - e->yBottom) * k;
      }
      if (xa > xb) std::swap(xa, xb);
      int32_t count = (dy > 0.0 && e->yBottom < r && r <= e->yTop) ? (evenOdd ? 1 : e->direction) : 0;
      touches.push_back({static_cast<int64_t>(std::floor(xa)), static_cast<int64_t>(std::floor(xb)), count});
    }
    std::sort(touches.begin(), touches.end(), [](const Touch& a, const Touch& b) { return a.x0 < b.x0; });
    int32_t winding = 0;
    for (size_t i = 0; i < touches.size();) {
      int64_t x0 = touches[i].x0, x1 = touches[i].x1;
      winding += touches[i].count;
      ++i;
      while (i < touches.size() && (touches[i].x0 <= x1 || (evenOdd ? (winding & 1) : winding != 0))) {
        x1 = std::max(x1, touches[i].x1);
        winding += touches[i].count;
        ++i;
      }
      putSpan(ops, x0, r, x1 - x0 + 1);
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
  int64_t x0, x1, y0, y1;
  rectanglePixels(std::min(corners[0].x, xb), std::max(corners[0].x, xb), std::min(corners[0].y, yb),
                  std::max(corners[0].y, yb), &x0, &x1, &y0, &y1);
  if (limit) {
    if (!pointOk({limit->left, limit->top}) || !pointOk({limit->right, limit->bottom})) return;
    int64_t lt = roundAway(limit->top), lb = roundAway(limit->bottom);
    int64_t ll = roundAway(limit->left), lr = roundAway(limit->right);
    if (lt < lb) std::swap(lt, lb);
    if (lr < ll) std::swap(lr, ll);
    // The limit's own pixels: columns [left, right), rows (bottom, top]. The right edge is already
    // exclusive, so a rectangle that reaches it keeps its last column.
    y0 = std::max(y0, lb + 1);
    y1 = std::min(y1, lt);
    x0 = std::max(x0, ll);
    x1 = std::min(x1, lr);
    if (y0 > y1 || x0 >= x1) return;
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

namespace {

// A one-pixel line, not anti-aliased: on every row it crosses (row r covers y in (r - 1, r]) the
// columns its x runs over within the row, half-open toward the next row, so that the rows of a
// slanted line join without overlap; a steep line takes the column of its x on the row's upper line.
// Without withEnd, the pixel of b is left for the segment that starts there.
void thinLine(const RipPaintOps* ops, ZPPoint a, ZPPoint b, bool withEnd) {
  const int64_t endColumn = static_cast<int64_t>(std::floor(double(b.x)));
  const int64_t endRow = static_cast<int64_t>(std::ceil(double(b.y)));
  auto span = [&](int64_t x0, int64_t x1, int64_t r) {
    if (x1 < x0) std::swap(x0, x1);
    if (!withEnd && r == endRow) {
      if (x0 == endColumn) ++x0;
      else if (x1 == endColumn) --x1;
    }
    if (x1 >= x0) putSpan(ops, x0, r, x1 - x0 + 1);
  };
  ZPPoint top = a.y >= b.y ? a : b, bottom = a.y >= b.y ? b : a;
  const int64_t rTop = static_cast<int64_t>(std::ceil(double(top.y)));
  const int64_t rBottom = static_cast<int64_t>(std::ceil(double(bottom.y)));
  const int64_t cTop = static_cast<int64_t>(std::floor(double(top.x)));
  const int64_t cBottom = static_cast<int64_t>(std::floor(double(bottom.x)));
  if (rTop == rBottom) {
    span(cTop, cBottom, rTop);
    return;
  }
  const double dx = double(bottom.x) - top.x, dy = double(bottom.y) - top.y;  // dy < 0
  auto xAt = [&](double y) { return double(top.x) + (y - top.y) * dx / dy; };
  const int64_t hi = std::min<int64_t>(rTop, ops->rowHigh), lo = std::max<int64_t>(rBottom, ops->rowLow);
  const int64_t cLow = std::min(cTop, cBottom), cHigh = std::max(cTop, cBottom);
  if (std::fabs(dx) > std::fabs(dy)) {
    const bool right = dx > 0;
    for (int64_t r = hi; r >= lo; --r) {
      int64_t entry = r == rTop ? cTop : static_cast<int64_t>(std::floor(xAt(double(r))));
      int64_t exit = r == rBottom ? cBottom : static_cast<int64_t>(std::floor(xAt(double(r) - 1.0)));
      if (r != rBottom) exit += right ? -1 : 1;
      if (right ? exit < entry : exit > entry) exit = entry;
      span(std::clamp(entry, cLow, cHigh), std::clamp(exit, cLow, cHigh), r);
    }
  } else {
    for (int64_t r = hi; r >= lo; --r) {
      int64_t x = static_cast<int64_t>(std::floor(xAt(double(r))));
      x = std::clamp(x, cLow, cHigh);
      span(x, x, r);
    }
  }
}

}  // namespace

namespace {

int fillWithCoverage(const RipPaintOps* ops, int32_t count, const ZPPoint* points, const int32_t* subpathEnds,
                     int32_t subpathEndCount, int evenOdd) {
  for (int32_t i = 0; i < count; ++i)
    if (!pointOk(points[i])) return 0;
  if (ops->rowHigh < ops->rowLow || ops->colHigh < ops->colLow) return 0;
  // Clipping in doubles before AGG's 24.8 fixed point: huge coordinates never reach it.
  agg::rasterizer_scanline_aa<agg::rasterizer_sl_clip_dbl> ras;
  ras.filling_rule(evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
  // AGG's rows run down: raster row r (y in (r - 1, r]) is AGG row -r, column c is column c.
  int64_t low = ops->rowLow, high = ops->rowHigh;
  if (ops->areaRowHigh >= ops->areaRowLow) {
    low = std::min<int64_t>(low, ops->areaRowLow);
    high = std::max<int64_t>(high, ops->areaRowHigh);
  }
  ras.clip_box(double(ops->colLow), -double(high), double(ops->colHigh) + 1.0, 1.0 - double(low));
  int32_t nextEnd = 0;
  bool start = true;
  for (int32_t i = 0; i < count; ++i) {
    if (start) ras.move_to_d(points[i].x, -double(points[i].y));
    else ras.line_to_d(points[i].x, -double(points[i].y));
    start = false;
    if (subpathEnds && nextEnd < subpathEndCount && subpathEnds[nextEnd] == i) {
      start = true;  // the rasteriser closes each outline itself
      ++nextEnd;
    }
  }
  if (!ras.rewind_scanlines()) return 0;
  agg::scanline_p8 sl;
  sl.reset(ras.min_x(), ras.max_x());
  while (ras.sweep_scanline(sl)) {
    const int64_t y = -int64_t(sl.y());
    if (!rowVisible(ops, y)) continue;
    unsigned spans = sl.num_spans();
    auto span = sl.begin();
    for (; spans > 0; --spans, ++span) {
      int64_t x = span->x;
      if (span->len < 0) {
        // A run of one coverage.
        unsigned cover = *span->covers;
        int64_t len = -int64_t(span->len);
        if (cover >= 255) {
          putSpan(ops, x, y, len);
        } else {
          float c = float(cover) / 255.0f;
          for (int64_t k = std::max<int64_t>(x, ops->colLow); k < std::min<int64_t>(x + len, int64_t(ops->colHigh) + 1); ++k)
            putPixel(ops, k, y, c);
        }
        continue;
      }
      const agg::int8u* covers = span->covers;
      for (int64_t k = 0; k < span->len; ++k) {
        if (covers[k] >= 255) {
          int64_t run = 1;
          while (k + run < span->len && covers[k + run] >= 255) ++run;
          putSpan(ops, x + k, y, run);
          k += run - 1;
        } else {
          putPixel(ops, x + k, y, float(covers[k]) / 255.0f);
        }
      }
    }
  }
  return 0;
}

}  // namespace

int ripFillPolygonsAATo(const RipPaintOps* ops, int32_t count, const ZPPoint* points, const int32_t* subpathEnds,
                        int32_t subpathEndCount, int evenOdd) {
  if (count < 2 || !points) return 0;
  // The rasteriser's cell store grows with new; running out of memory must not leave the engine.
  try {
    return fillWithCoverage(ops, count, points, subpathEnds, subpathEndCount, evenOdd);
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "Out of memory (%s)", "ripFillPolygonsAATo");
    return DVK_ERR_NO_MEMORY;
  }
}

void ripDrawThinSegmentTo(const RipPaintOps* ops, ZPPoint a, ZPPoint b) {
  if (!pointOk(a) || !pointOk(b)) return;
  thinLine(ops, a, b, false);
}

void ripDrawThinPolylineTo(const RipPaintOps* ops, int32_t count, const ZPPoint* points) {
  if (!points || count < 2) return;
  // The last segment keeps its end pixel, unless the line came back to its start.
  bool closed = points[count - 1].x == points[0].x && points[count - 1].y == points[0].y;
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (!pointOk(points[i]) || !pointOk(points[i + 1])) continue;
    thinLine(ops, points[i], points[i + 1], i + 2 == count && !closed);
  }
}

void ripDrawThinOutlineTo(const RipPaintOps* ops, int32_t count, const ZPPoint* points, float width) {
  if (!points || count < 2) return;
  if (!(width > 0.0f) || !std::isfinite(width)) {
    ripDrawThinPolylineTo(ops, count, points);
    return;
  }
  const double h = std::min(double(width), 2.0) / 2.0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    ZPPoint a = points[i], b = points[i + 1];
    if (!pointOk(a) || !pointOk(b)) continue;
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y, length = std::hypot(dx, dy);
    if (!(length > 0.0)) continue;
    float nx = static_cast<float>(-dy / length * h), ny = static_cast<float>(dx / length * h);
    ZPPoint quad[5] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny},
                       {a.x + nx, a.y + ny}};
    if ((std::fabs(dx) < 0.0005 || std::fabs(dy) < 0.0005) && !ops->touchRectangles) {
      ripFillRectTo(ops, quad, nullptr, 1, 0);
    } else {
      ripFillPolygonsTo(ops, 5, quad, nullptr, 0, 0);
    }
  }
}

// ---- The render's entry points ----

#include "content/zppath.h"
#include "pdf/zpsettings.h"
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
  float saved = p->rs->transparency.opacity;
  p->rs->transparency.opacity = saved * coverage;
  rendPutPixel(p->rs, x, y, p->colour);
  p->rs->transparency.opacity = saved;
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
thread_local bool tStrokeTouch = false;
thread_local bool tAreaFill = false;

}  // namespace

RipAreaFillScope::RipAreaFillScope(bool area) : saved(tAreaFill) { tAreaFill = area; }
RipAreaFillScope::~RipAreaFillScope() { tAreaFill = saved; }

bool ripFillsWithCoverage(const RendStruct* rs) {
  // Offscreen targets (pattern cells) are tiled and sampled as whole pixels: they keep hard edges.
  if (!tAreaFill || !rs || rs->device.redirect || rs->out.targetMode || rs->glyph.cacheMode || rs->device.dither)
    return false;
  switch (rs->device.code) {
    case RIP_DEVICE_RGB:
    case RIP_DEVICE_BGRA:
    case RIP_DEVICE_RGBA:
    case RIP_DEVICE_GREY: return true;
    default: return false;
  }
}

RipStrokeTouchScope::RipStrokeTouchScope(bool touch) : saved(tStrokeTouch) { tStrokeTouch = touch; }
RipStrokeTouchScope::~RipStrokeTouchScope() { tStrokeTouch = saved; }

RipPaintOps ripRenderPaintOps(RendStruct* rs, const ZPColour* colour) {
  tPaint = {rs, colour};
  RipPaintOps ops{&tPaint, renderPixel, renderSpan, renderRect, -kWideRange, kWideRange, -kWideRange, kWideRange};
  if (!rs->out.targetMode && !rs->glyph.cacheMode && !rs->device.redirect) {
    // The page's rows, a margin each side.
    ops.areaRowLow = static_cast<int32_t>(std::max<int64_t>(int64_t(rs->geom.devBottom) - 2, -kWideRange));
    ops.areaRowHigh = static_cast<int32_t>(std::min<int64_t>(int64_t(rs->geom.devTop) + 2, kWideRange));
    // The writers clip to the clip rectangle too; the margin keeps the fillers' own cut outside it.
    ops.rowLow = std::max(rs->clip.bottomI - 1, -kWideRange);
    ops.rowHigh = std::min(rs->clip.topI + 1, kWideRange);
    ops.colLow = std::max(rs->clip.leftI - 1, -kWideRange);
    ops.colHigh = std::min(rs->clip.rightI + 1, kWideRange);
  } else if (rs->out.targetMode && !rs->glyph.cacheMode && !rs->device.redirect) {
    // A memory run's bitmap or a pattern cell has no pixel beyond its own rows and columns (its
    // writers clip to them): a piece that reaches past it is not walked over every row of the range.
    const int64_t top = std::max(rs->geom.devTop, rs->geom.devBottom);
    const int64_t bottom = std::min(rs->geom.devTop, rs->geom.devBottom);
    const int64_t right = std::max(rs->geom.devLeft, rs->geom.devRight);
    const int64_t left = std::min(rs->geom.devLeft, rs->geom.devRight);
    ops.rowLow = static_cast<int32_t>(std::clamp<int64_t>(bottom - 2, -kWideRange, kWideRange));
    ops.rowHigh = static_cast<int32_t>(std::clamp<int64_t>(top + 2, -kWideRange, kWideRange));
    ops.colLow = static_cast<int32_t>(std::clamp<int64_t>(left - 2, -kWideRange, kWideRange));
    ops.colHigh = static_cast<int32_t>(std::clamp<int64_t>(right + 2, -kWideRange, kWideRange));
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
  if (ripFillsWithCoverage(rs)) {
    // A fill the filler had no memory for fails the page rather than vanishing from it.
    int rc = ripFillPolygonsAATo(&ops, count, pts.data(), rs->path.subpathEnds, rs->path.subpathEndCount,
                                 ripPaintTypeIsEvenOdd(rs->walk.paintType));
    if (rc && !rs->walk.pageError) rs->walk.pageError = rc;
  } else
    ripFillPolygonsTo(&ops, count, pts.data(), rs->path.subpathEnds, rs->path.subpathEndCount,
                      ripPaintTypeIsEvenOdd(rs->walk.paintType));
}

void ripFillRect(RendStruct* rs, const ZPPoint corners[4], const ZPColour* colour) {
  RenderPaint paint{rs, colour};
  RipPaintOps ops = ripRenderPaintOps(rs, colour);
  ops.data = &paint;
  if (ripFillsWithCoverage(rs)) {
    // An upright rectangle keeps its edges on whole pixels, as readers adjust it, but one without
    // width or height covers nothing.
    float w = std::max({corners[0].x, corners[1].x, corners[2].x, corners[3].x}) -
              std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    float h = std::max({corners[0].y, corners[1].y, corners[2].y, corners[3].y}) -
              std::min({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    if (!(w >= 0.0005f) || !(h >= 0.0005f)) return;
  }
  bool clipPath = rs->walk.paintType >= 18 && rs->walk.paintType <= 23;
  ZPRect limit{};
  const ZPRect* use = nullptr;
  if (!clipPath) {
    // The page's area stands for its crop box here: the run maps its area to device pixels.
    if (!rs->out.targetMode)
      limit = {float(rs->geom.devTop), float(rs->geom.devLeft), float(rs->geom.devBottom), float(rs->geom.devRight)};
    else
      limit = {float(rs->clip.topI), float(rs->clip.leftI), float(rs->clip.bottomI), float(rs->clip.rightI)};
    use = &limit;
  }
  ripFillRectTo(&ops, corners, use, rs->band.clipMapActive || rs->clip.notRect, rs->device.redirect);
}

void ripDrawThinPolyline(RendStruct* rs, int32_t count, const ZPPoint* points, const ZPColour* colour) {
  RenderPaint paint{rs, colour};
  RipPaintOps ops = ripRenderPaintOps(rs, colour);
  ops.data = &paint;
  // Not anti-aliased, a thin line of positive width covers what its outline touches (two or three
  // pixels across a slanted line), as the non-anti-aliased readers draw it; a hairline is one pixel.
  float width = 0.0f;
  if (rs->walk.visual && rs->walk.visual->type == ZPVISUAL_PATH && !rs->glyph.cacheMode && !zpGetShowOutlines())
    width = zpPathGetLineWidthOf(rs->walk.visual) * std::fabs(rs->geom.scaleY);
  ops.touchRectangles = tStrokeTouch;
  ripDrawThinOutlineTo(&ops, count, points, width);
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
