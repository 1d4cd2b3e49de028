/*
 * Rounds a small polygon's corners to whole pixels and fills it row by row from the top, sending
 * runs and single pixels to the paint routines without partial coverage. Sides are split in two:
 * sloping and vertical ones drive the row walk through an active list, while horizontal ones are
 * merged per row and painted beforehand. Both paths write through one clipping helper, so pixels
 * outside the visible rows and columns are dropped there. The render's entry point supplies the
 * paint routines, the fill rule and whether the piece stays open.
 */
#include "render/ripgeneralfill.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/diag.h"

namespace {

constexpr double kCoordLimit = 1073741824.0;  // 2^30

struct IntPoint {
  int64_t x;
  int64_t y;
};

// A side with its ends ordered by height, so yUpper > yLower holds and step never divides by zero.
// From (10,8) down to (4,5), step is (4 - 10) / 3 = -2.
struct IntEdge {
  int64_t xUpper;
  int64_t yUpper;
  int64_t xLower;
  int64_t yLower;
  double step;  // x per row downwards
  int32_t direction;
};

struct HorizEdge {
  int64_t left;
  int64_t right;
  int64_t y;
};

// The right end is exclusive: 3 to 7 paints columns 3 to 6. Equal ends still paint one pixel, so a
// narrow piece does not vanish. The 64-bit sum keeps colHigh + 1 from overflowing.
void span(const RipPaintOps* ops, int64_t x0, int64_t y, int64_t x1) {
  if (y < ops->rowLow || y > ops->rowHigh) return;
  if (x0 > x1) std::swap(x0, x1);
  if (x0 == x1) {
    if (x0 >= ops->colLow && x0 <= ops->colHigh) ops->pixel(ops->data, int32_t(x0), int32_t(y), 1.0f);
    return;
  }
  int64_t a = std::max<int64_t>(x0, ops->colLow), b = std::min<int64_t>(x1, int64_t(ops->colHigh) + 1);
  if (a < b) ops->span(ops->data, int32_t(a), int32_t(y), int32_t(b - a));
}

}  // namespace

int ripFillGeneralPolygonTo(const RipPaintOps* ops, int32_t count, const ZPPoint* points, int evenOdd, int dashed) {
  if (count < 2 || !points) return 0;
  std::vector<IntPoint> pts;
  pts.reserve(static_cast<size_t>(count) + 1);
  for (int32_t i = 0; i < count; ++i) {
    // One unusable point rejects the whole piece before anything is painted, and before the casts
    // below could meet a value they cannot represent.
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || std::fabs(points[i].x) > kCoordLimit ||
        std::fabs(points[i].y) > kCoordLimit)
      return 0;
    pts.push_back({static_cast<int64_t>(std::trunc(double(points[i].x) + 0.5)),
                   static_cast<int64_t>(std::trunc(double(points[i].y) + 0.5))});
  }
  if (!dashed && (pts.front().x != pts.back().x || pts.front().y != pts.back().y)) pts.push_back(pts.front());

  std::vector<IntEdge> edges;
  std::vector<HorizEdge> horiz;  // in order of falling y
  int64_t yHigh = INT64_MIN, yLow = INT64_MAX;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    IntPoint p = pts[i], q = pts[i + 1];
    yHigh = std::max({yHigh, p.y, q.y});
    yLow = std::min({yLow, p.y, q.y});
    if (p.y != q.y) {
      bool down = p.y > q.y;
      IntPoint up = down ? p : q, lo = down ? q : p;
      edges.push_back({up.x, up.y, lo.x, lo.y, double(lo.x - up.x) / double(up.y - lo.y), down ? 1 : -1});
    } else if (p.x != q.x) {
      // A side that starts where a listed one on the same row ends extends it.
      bool merged = false;
      for (HorizEdge& h : horiz) {
        if (h.y == p.y && (h.right == p.x || h.left == p.x) ) {
          int64_t lo = std::min({h.left, h.right, q.x}), hi = std::max({h.left, h.right, q.x});
          h.left = lo;
          h.right = hi;
          merged = true;
          break;
        }
      }
      if (!merged) {
        HorizEdge h{std::min(p.x, q.x), std::max(p.x, q.x), p.y};
        auto at = std::find_if(horiz.begin(), horiz.end(), [&](const HorizEdge& e) { return e.y < h.y; });
        // Inserting before the first lower row keeps y falling, with equal rows side by side; the
        // pairing loop below compares neighbours and relies on this.
        horiz.insert(at, h);
      }
    }
  }

  // Horizontal edges: pairs on one row are painted, and the lowest row's edge.
  for (size_t i = 0; i + 1 < horiz.size(); ++i) {
    if (horiz[i].y == horiz[i + 1].y) {
      span(ops, horiz[i].left, horiz[i].y, horiz[i].right);
      span(ops, horiz[i + 1].left, horiz[i + 1].y, horiz[i + 1].right);
    } else if (horiz[i + 1].y == yLow) {
      span(ops, horiz[i + 1].left, horiz[i + 1].y, horiz[i + 1].right);
    }
  }

  // Without a sloping or vertical side there are no rows to walk, so one pixel at the first point
  // is painted.
  if (edges.empty()) {
    span(ops, pts.front().x, pts.front().y, pts.front().x);
    return 0;
  }

  // Row r is covered by the edges with yLower < r <= yUpper; x follows from the upper end, so
  // invisible rows are skipped without walking them.
  std::stable_sort(edges.begin(), edges.end(), [](const IntEdge& a, const IntEdge& b) { return a.yUpper > b.yUpper; });
  int64_t first = std::min<int64_t>(yHigh, ops->rowHigh);
  int64_t last = std::max<int64_t>(yLow, ops->rowLow);
  std::vector<const IntEdge*> active;
  struct Entry {
    int64_t x;
    int32_t direction;
    int64_t xLower;
  };
  std::vector<Entry> entries;
  size_t next = 0;
  for (int64_t r = first; r >= last; --r) {
    while (next < edges.size() && edges[next].yUpper >= r) active.push_back(&edges[next++]);
    // An edge is dropped at its lower end's row, so two edges meeting at a vertex are not both
    // counted there. Edges wholly above the visible rows are added and removed in the same pass.
    active.erase(std::remove_if(active.begin(), active.end(), [r](const IntEdge* e) { return e->yLower >= r; }),
                 active.end());
    if (active.empty()) {
      if (next == edges.size()) break;
      continue;
    }
    entries.clear();
    // For the edge from (10,8) to (4,5), row 7 gives 10 - 2 * 1 + 0.5 = 8.5, cut to column 8.
    for (const IntEdge* e : active)
      entries.push_back({static_cast<int64_t>(std::trunc(double(e->xUpper) + e->step * double(e->yUpper - r) + 0.5)),
                         e->direction, e->xLower});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return a.x != b.x ? a.x < b.x : a.xLower < b.xLower;
    });
    if (evenOdd) {
      for (size_t i = 0; i + 1 < entries.size(); i += 2) span(ops, entries[i].x, r, entries[i + 1].x);
    } else {
      // The running sum of directions is the winding number between one crossing and the next; a
      // gap where it returns to 0 stays unpainted.
      int32_t sum = 0;
      for (size_t i = 0; i + 1 < entries.size(); ++i) {
        sum += entries[i].direction;
        if (sum != 0) span(ops, entries[i].x, r, entries[i + 1].x);
      }
    }
  }
  return 0;
}

#include "render/riporvalo.h"

void ripFillGeneralPolygon(RendStruct* rs, int32_t count, const ZPPoint* points, const ZPColour* colour) {
  RipPaintOps ops = ripRenderPaintOps(rs, colour);
  ripFillGeneralPolygonTo(&ops, count, points, ripPaintTypeIsEvenOdd(rs->walk.paintType), rs->path.dashCount > 0);
}
