// Anti-aliased strokes and clip masks through AGG.
#include "render/ripaggpaths.h"

#include <agg_basics.h>
#include <agg_conv_curve.h>
#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_ellipse.h>
#include <agg_gamma_functions.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "content/zpcolour.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "pdf/zpfarray.h"
#include "pdf/zpsettings.h"
#include "render/rendpixel.h"
#include "render/ripcallbacks.h"
#include "render/riporvalo.h"
#include "render/riputils.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

struct RipAggPath {
  agg::path_storage storage;
  float currentX = 0, currentY = 0;
  float startX = 0, startY = 0;
  int32_t hasCurves = 0;
  int32_t isCircle = 0;
};

namespace {

constexpr float kSame = 0.0005f;
// Band coordinates beyond this many pixels would overflow AGG's 24.8 fixed-point cells.
constexpr double kBandCoordLimit = 4.0e6;

bool near(float a, float b) { return std::fabs(a - b) < kSame; }

// ---- Counting walk ------------------------------------------------------------------------------

RipAggCount* counter(void* data) { return static_cast<RipAggCount*>(data); }

// NaN compares false, so it counts as out of range too.
void checkPoint(RipAggCount* c, const ZPPoint* p) {
  if (!(std::fabs(p->x) <= RIP_AGG_COORD_LIMIT) || !(std::fabs(p->y) <= RIP_AGG_COORD_LIMIT)) c->outOfRange = 1;
}

int aggCountMoveTo(const ZPPoint* p, void* data) {
  counter(data)->subpaths++;
  checkPoint(counter(data), p);
  return 1;
}
int aggCheckLineTo(const ZPPoint* p, void* data) {
  checkPoint(counter(data), p);
  return 1;
}
int aggCheckCurveTo(const ZPPoint* c1, const ZPPoint* c2, const ZPPoint* e, void* data) {
  checkPoint(counter(data), c1);
  checkPoint(counter(data), c2);
  checkPoint(counter(data), e);
  return 1;
}
int aggCheckTwoPoints(const ZPPoint* a, const ZPPoint* b, void* data) {
  checkPoint(counter(data), a);
  checkPoint(counter(data), b);
  return 1;
}
int aggCountRectTo(const ZPPoint* a, const ZPPoint* b, void* data) {
  counter(data)->subpaths++;
  checkPoint(counter(data), a);
  checkPoint(counter(data), b);
  return 1;
}
int aggCountCircleTo(float cx, float cy, float r, void* data) {
  counter(data)->subpaths++;
  // The disc's extent must stay in range as well as its centre.
  ZPPoint lo{cx - std::fabs(r), cy - std::fabs(r)}, hi{cx + std::fabs(r), cy + std::fabs(r)};
  checkPoint(counter(data), &lo);
  checkPoint(counter(data), &hi);
  return 1;
}

// ---- Build walk ---------------------------------------------------------------------------------

RipAggPathArray* arrayOf(void* data) { return static_cast<RipAggPathArray*>(data); }

// Page point to band pixels: page matrix, scales, then columns from the left of the output and rows
// down from the top of the band.
void toBand(const RendStruct* rs, float x, float y, double* bx, double* by) {
  const ZPMatrix& m = rs->geom.pageMatrix;
  double dx = (static_cast<double>(m.a) * x + static_cast<double>(m.c) * y + m.e) * rs->geom.scaleX;
  double dy = (static_cast<double>(m.b) * x + static_cast<double>(m.d) * y + m.f) * rs->geom.scaleY;
  *bx = dx - rs->geom.devLeft;
  *by = static_cast<double>(rs->geom.pixelHeight) + rs->geom.devBottom - dy - rs->geom.firstRow;
}

RipAggPath* current(RipAggPathArray* a) {
  if (a->index < 0 || a->index >= a->capacity) return nullptr;
  return a->paths[a->index];
}

bool lastIsVertex(RipAggPath* p) {
  unsigned n = p->storage.total_vertices();
  return n > 0 && agg::is_vertex(p->storage.command(n - 1));
}

void closeIfBack(RipAggPath* p) {
  if (p && near(p->currentX, p->startX) && near(p->currentY, p->startY) && lastIsVertex(p))
    p->storage.close_polygon();
}

// The slot handling of a move (moves, rectangles and circles): the path to add a subpath to, made
// when needed; null when the array is full or memory ran out (recorded, the subpath is missing).
RipAggPath* pathForSubpath(RipAggPathArray* a) {
  RipAggPath* p = current(a);
  closeIfBack(p);
  if (a->singlePath && p) return p;
  if (p) {
    if (a->index + 1 >= a->capacity) {
      DVKERR(1, "enumAggMoveTo");
      return nullptr;
    }
    a->index++;
  }
  if (!a->paths[a->index]) {
    auto* fresh = new (std::nothrow) RipAggPath();
    if (!fresh) {
      DVKERR(16, "enumAggMoveTo");
      return nullptr;
    }
    a->paths[a->index] = fresh;
  }
  return a->paths[a->index];
}

void setCurrent(RipAggPath* p, double x, double y) {
  p->currentX = static_cast<float>(x);
  p->currentY = static_cast<float>(y);
}

}  // namespace

int enumAggMoveTo(const ZPPoint* pt, void* data) {
  RipAggPathArray* a = arrayOf(data);
  RipAggPath* p = pathForSubpath(a);
  if (!p) return 1;  // the walk goes on; the subpath is missing
  double x, y;
  toBand(a->render, pt->x, pt->y, &x, &y);
  p->storage.move_to(x, y);
  setCurrent(p, x, y);
  p->startX = p->currentX, p->startY = p->currentY;
  return 1;
}

int enumAggLineTo(const ZPPoint* pt, void* data) {
  RipAggPathArray* a = arrayOf(data);
  RipAggPath* p = current(a);
  if (!p) return 1;
  double x, y;
  toBand(a->render, pt->x, pt->y, &x, &y);
  if (near(static_cast<float>(x), p->currentX) && near(static_cast<float>(y), p->currentY)) return 1;
  p->storage.line_to(x, y);
  setCurrent(p, x, y);
  return 1;
}

namespace {

int cubicTo(RipAggPathArray* a, const ZPPoint& c1, const ZPPoint& c2, const ZPPoint& e, bool c1IsCurrent) {
  RipAggPath* p = current(a);
  if (!p) return 1;
  double x1, y1, x2, y2, x, y;
  if (c1IsCurrent) {
    x1 = p->currentX, y1 = p->currentY;
  } else {
    toBand(a->render, c1.x, c1.y, &x1, &y1);
  }
  toBand(a->render, c2.x, c2.y, &x2, &y2);
  toBand(a->render, e.x, e.y, &x, &y);
  p->storage.curve4(x1, y1, x2, y2, x, y);
  setCurrent(p, x, y);
  p->hasCurves = 1;
  return 1;
}

}  // namespace

int enumAggCurveTo(const ZPPoint* c1, const ZPPoint* c2, const ZPPoint* e, void* data) {
  return cubicTo(arrayOf(data), *c1, *c2, *e, false);
}

int enumAggYCurveTo(const ZPPoint* c1, const ZPPoint* e, void* data) {
  return cubicTo(arrayOf(data), *c1, *e, *e, false);
}

int enumAggVCurveTo(const ZPPoint* c2, const ZPPoint* e, void* data) {
  return cubicTo(arrayOf(data), *c2, *c2, *e, true);
}

int enumAggQuadTo(const ZPPoint* c, const ZPPoint* e, void* data) {
  RipAggPathArray* a = arrayOf(data);
  RipAggPath* p = current(a);
  if (!p) return 1;
  double cx, cy, x, y;
  toBand(a->render, c->x, c->y, &cx, &cy);
  toBand(a->render, e->x, e->y, &x, &y);
  p->storage.curve3(cx, cy, x, y);
  setCurrent(p, x, y);
  p->hasCurves = 1;
  return 1;
}

int enumAggRectTo(const ZPPoint* ca, const ZPPoint* cb, void* data) {
  RipAggPathArray* a = arrayOf(data);
  RipAggPath* p = pathForSubpath(a);
  if (!p) return 1;
  if (lastIsVertex(p)) p->storage.close_polygon();
  // The corners go through the page matrix each: under a rotation the rectangle stays one.
  double x[4], y[4];
  toBand(a->render, ca->x, ca->y, &x[0], &y[0]);
  toBand(a->render, cb->x, ca->y, &x[1], &y[1]);
  toBand(a->render, cb->x, cb->y, &x[2], &y[2]);
  toBand(a->render, ca->x, cb->y, &x[3], &y[3]);
  p->storage.move_to(x[0], y[0]);
  for (int i = 1; i < 4; i++) p->storage.line_to(x[i], y[i]);
  p->storage.close_polygon();
  setCurrent(p, x[0], y[0]);
  p->startX = p->currentX, p->startY = p->currentY;
  return 1;
}

int enumAggCircleTo(float cx, float cy, float r, void* data) {
  RipAggPathArray* a = arrayOf(data);
  RipAggPath* p = pathForSubpath(a);
  if (!p) return 1;
  if (lastIsVertex(p)) p->storage.close_polygon();
  const RendStruct* rs = a->render;
  const ZPMatrix& m = rs->geom.pageMatrix;
  // The disc as the own filler draws it: the radius scaled by the page matrix's area factor.
  double scale = std::sqrt(std::fabs(static_cast<double>(m.a) * m.d - static_cast<double>(m.b) * m.c));
  double rx = std::fabs(r) * scale * rs->geom.scaleX, ry = std::fabs(r) * scale * rs->geom.scaleY;
  double x, y;
  toBand(rs, cx, cy, &x, &y);
  agg::ellipse disc(x, y, rx, ry);
  disc.rewind(0);
  double vx = 0, vy = 0;
  for (unsigned cmd = disc.vertex(&vx, &vy); !agg::is_stop(cmd); cmd = disc.vertex(&vx, &vy)) {
    if (agg::is_move_to(cmd)) p->storage.move_to(vx, vy);
    else if (agg::is_vertex(cmd)) p->storage.line_to(vx, vy);
  }
  p->storage.close_polygon();
  p->isCircle = 1;
  setCurrent(p, x + rx, y);
  p->startX = p->currentX, p->startY = p->currentY;
  return 1;
}

int enumAggClosePath(void* data, uint32_t) {
  RipAggPath* p = current(arrayOf(data));
  if (p && lastIsVertex(p)) {
    p->storage.close_polygon();
    setCurrent(p, p->startX, p->startY);
  }
  return 1;
}

int enumAggEnd(void* data) {
  RipAggPathArray* a = arrayOf(data);
  RipAggPath* p = current(a);
  if (!p || !lastIsVertex(p)) return 1;
  bool back = near(p->currentX, p->startX) && near(p->currentY, p->startY);
  // A clip is a closed area whatever its last point; a stroke ending on its start is stroked closed.
  if (a->singlePath ? !back : back) p->storage.close_polygon();
  return 1;
}

const ZPPathOps ripAggBuildOps = {enumAggMoveTo, enumAggLineTo,   enumAggCurveTo, enumAggYCurveTo,  enumAggVCurveTo,
                                  enumAggRectTo, enumAggCircleTo, enumAggQuadTo,  enumAggClosePath, enumAggEnd};

const ZPPathOps ripAggCountOps = {aggCountMoveTo, aggCheckLineTo,   aggCheckCurveTo,   aggCheckTwoPoints, aggCheckTwoPoints,
                                  aggCountRectTo, aggCountCircleTo, aggCheckTwoPoints, nullptr,           nullptr};

RipAggCount ripAggCountPath(const ZPVisual* path) {
  RipAggCount count{0, 0};
  if (path) zpPathEnumLimited(path, &ripAggCountOps, &count, ZP_PATH_DISPLAY_SEGMENT_LIMIT);
  return count;
}

RipAggPathArray* CreatePathArray(RendStruct* rs, int32_t count, float width, int32_t singlePath) {
  if (count <= 0) return nullptr;
  auto* a = static_cast<RipAggPathArray*>(dvkCalloc(sizeof(RipAggPathArray), "CreatePathArray"));
  if (!a) {
    DVKERR(DVK_ERR_NO_MEMORY, "Out of memory (%s)", "CreatePathArray");
    return nullptr;
  }
  a->paths = static_cast<RipAggPath**>(dvkCalloc(static_cast<size_t>(count) * sizeof(RipAggPath*), "CreatePathArray paths"));
  if (!a->paths) {
    free(a);
    DVKERR(DVK_ERR_NO_MEMORY, "Out of memory (%s)", "CreatePathArray paths");
    return nullptr;
  }
  a->render = rs;
  a->capacity = count;
  a->index = 0;
  a->width = width;
  a->singlePath = singlePath;
  return a;
}

void ripAggFreePathArray(RipAggPathArray* a) {
  if (!a) return;
  for (int32_t i = 0; i < a->capacity; i++) delete a->paths[i];
  free(a->paths);
  free(a);
}

namespace {

using Rasterizer = agg::rasterizer_scanline_aa<>;

// Frees the array on every way out.
struct ArrayHolder {
  RipAggPathArray* array;
  ~ArrayHolder() { ripAggFreePathArray(array); }
};

// The band's rows and the row at which device y = 0 would lie.
int32_t bandRows(const RendStruct* rs) { return rs->geom.endRow - rs->geom.firstRow; }
double bandBase(const RendStruct* rs) {
  return static_cast<double>(rs->geom.pixelHeight) + rs->geom.devBottom - rs->geom.firstRow;
}

// The clip rectangle in band pixels (x0, y0, x1, y1), cut to the band; false when empty.
bool clipBoxOf(const RendStruct* rs, double box[4]) {
  if (!(rs->clip.right > rs->clip.left && rs->clip.top > rs->clip.bottom)) return false;
  double base = bandBase(rs);
  box[0] = std::max(0.0, static_cast<double>(rs->clip.left) - rs->geom.devLeft);
  box[2] = std::min(static_cast<double>(rs->geom.pixelWidth), static_cast<double>(rs->clip.right) - rs->geom.devLeft);
  box[1] = std::max(0.0, base - rs->clip.top);
  box[3] = std::min(static_cast<double>(bandRows(rs)), base - rs->clip.bottom);
  return box[2] > box[0] && box[3] > box[1];
}

// The rasteriser's own clip: the clip rectangle's columns, and the whole page's rows. Rows are cut
// by the painting loops, never by AGG: a line clipped at a band's edge would be rounded there, and
// the rows beside it would differ by a level from the same page drawn in one band.
void setRasterBox(const RendStruct* rs, Rasterizer& ras, const double box[4]) {
  double top = -static_cast<double>(rs->geom.firstRow) - 2.0;
  double bottom = static_cast<double>(rs->geom.pixelHeight) - rs->geom.firstRow + 2.0;
  ras.clip_box(box[0], top, box[2], bottom);
}

// The band rows the clip rectangle reaches, [*lo, *hi).
void paintRows(const double box[4], int64_t* lo, int64_t* hi) {
  *lo = static_cast<int64_t>(std::floor(box[1]));
  *hi = static_cast<int64_t>(std::ceil(box[3]));
}

// The path's box in band pixels widened by grow, against the clip box.
bool meetsBox(const RendStruct* rs, const ZPRect& b, double grow, const double box[4]) {
  double xs[4], ys[4];
  toBand(rs, b.left, b.top, &xs[0], &ys[0]);
  toBand(rs, b.right, b.top, &xs[1], &ys[1]);
  toBand(rs, b.left, b.bottom, &xs[2], &ys[2]);
  toBand(rs, b.right, b.bottom, &xs[3], &ys[3]);
  double x0 = *std::min_element(xs, xs + 4) - grow, x1 = *std::max_element(xs, xs + 4) + grow;
  double y0 = *std::min_element(ys, ys + 4) - grow, y1 = *std::max_element(ys, ys + 4) + grow;
  if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return false;
  return x1 >= box[0] && x0 <= box[2] && y1 >= box[1] && y0 <= box[3];
}

bool pathIsEvenOdd(const ZPVisual* path) {
  switch (zpPathGetPaintType(path)) {
    case ZPPAINT_FILL_STROKE_EO:
    case ZPPAINT_FILL_EO:
    case ZPPAINT_CLIP_EO:
    case ZPPAINT_CLIP_FILL_STROKE_EO:
    case ZPPAINT_CLIP_FILL_EO: return true;
    default: return false;
  }
}

bool isDashed(const ZPVisual* path) {
  ZPArray* dashes = zpPathGetDashArray(path);
  return dashes && zpArrayGetCount(dashes) > 0;
}

// Walks the path into a fresh array; null with *rc set when it could not be made.
RipAggPathArray* buildArray(RendStruct* rs, const ZPVisual* path, int32_t count, float width, int32_t singlePath,
                            int* rc) {
  RipAggPathArray* a = CreatePathArray(rs, count, width, singlePath);
  if (!a) {
    *rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  zpPathEnumLimited(path, &ripAggBuildOps, a, ZP_PATH_DISPLAY_SEGMENT_LIMIT);
  // A lost subpath was recorded and is missing; the rest is drawn.
  dvkErrorClear();
  *rc = 0;
  return a;
}

// Every AGG path added to the rasteriser, outlines (clips) or strokes.
void addOutlines(Rasterizer& ras, RipAggPathArray* a) {
  for (int32_t i = 0; i < a->capacity; i++) {
    RipAggPath* p = a->paths[i];
    if (!p) continue;
    if (p->hasCurves) {
      agg::conv_curve<agg::path_storage> curves(p->storage);
      curves.approximation_scale(1.0);
      ras.add_path(curves);
    } else {
      ras.add_path(p->storage);
    }
  }
}

// The stroke of a source at a width; with back, the source lies in the pen's space (where the pen is
// a circle) and the outline is mapped back through it to band pixels. scale: band pixels per unit of
// the source, for the precision of round joins and caps.
template <class Source>
void addStroke(Rasterizer& ras, Source& source, const ZPVisual* path, double width,
               const agg::trans_affine* back = nullptr, double scale = 1.0) {
  agg::conv_stroke<Source> stroke(source);
  stroke.width(width);
  switch (zpPathGetLineCap(path)) {
    case 1: stroke.line_cap(agg::round_cap); break;
    case 2: stroke.line_cap(agg::square_cap); break;
    default: stroke.line_cap(agg::butt_cap); break;
  }
  switch (zpPathGetLineJoin(path)) {
    case 1: stroke.line_join(agg::round_join); break;
    case 2: stroke.line_join(agg::bevel_join); break;
    default: stroke.line_join(agg::miter_join_revert); break;
  }
  // AGG measures the miter from the vertex in half widths, as the PDF ratio of miter length to
  // width does in whole ones: the same number. 0 stands for the default 10.
  double limit = zpPathGetMiterLimit(path);
  if (!(limit > 0.0) || !std::isfinite(limit)) limit = 10.0;
  stroke.miter_limit(std::max(1.0, limit));
  stroke.approximation_scale(scale);
  if (back) {
    agg::trans_affine toBand = *back;
    agg::conv_transform<agg::conv_stroke<Source>> mapped(stroke, toBand);
    ras.add_path(mapped);
  } else {
    ras.add_path(stroke);
  }
}

// The dash pattern of a pen, in its lengths: pairs of dash and gap (an odd count repeats the whole
// array) and the phase brought into the first period.
struct PenDashes {
  double lengths[32];
  int count = 0;
  double period = 0;
  double phase = 0;
};

// False when the pattern is longer than AGG holds or has no length of its own.
bool penDashesOf(const ZPVisual* path, const ZPUserStroke& pen, PenDashes* out) {
  ZPArray* dashes = zpPathGetDashArray(path);
  int32_t n = dashes ? zpArrayGetCount(dashes) : 0;
  int32_t items = n % 2 ? 2 * n : n;
  if (items > 32) return false;
  for (int32_t i = 0; i < items; i++) {
    double v = zpObjGetReal(zpArrayGet(dashes, i % n)) / pen.dashScale;
    if (!(v >= 0) || !std::isfinite(v)) return false;
    out->lengths[i] = v;
    out->period += v;
  }
  out->count = items;
  if (items == 0) return true;
  if (!(out->period > 0) || !std::isfinite(out->period)) return false;
  // AGG walks the phase dash by dash: a huge one is brought into the first period here.
  double phase = std::fmod(static_cast<double>(zpPathGetDashPhase(path)) / pen.dashScale, out->period);
  out->phase = std::isfinite(phase) ? (phase < 0 ? phase + out->period : phase) : 0;
  return true;
}

// A stroke in pen space, dashed when the path is: the dash lengths and phase are lengths of that
// space as well.
template <class Source>
void addPenStroke(Rasterizer& ras, Source& source, const ZPVisual* path, const ZPUserStroke& pen,
                  const PenDashes& dashes, const agg::trans_affine& back, double scale) {
  if (dashes.count == 0) {
    addStroke(ras, source, path, pen.width, &back, scale);
    return;
  }
  agg::conv_dash<Source> dash(source);
  for (int i = 0; i + 1 < dashes.count; i += 2) dash.add_dash(dashes.lengths[i], dashes.lengths[i + 1]);
  dash.dash_start(dashes.phase);
  addStroke(ras, dash, path, pen.width, &back, scale);
}

// The length of a path's polygon (curves by their control points, which are never shorter).
double polygonLength(agg::path_storage& storage) {
  double length = 0, px = 0, py = 0;
  for (unsigned k = 0; k < storage.total_vertices(); k++) {
    double x, y;
    unsigned cmd = storage.vertex(k, &x, &y);
    if (!agg::is_vertex(cmd)) continue;
    if (!agg::is_move_to(cmd)) length += std::hypot(x - px, y - py);
    px = x, py = y;
  }
  return length;
}

// Stroke adjustment, as readers do it: a stroke whose segments all run along an axis gets a whole
// pixel width and sides on pixel edges, so that a thin rule is one crisp row rather than two grey
// ones. Returns the width to stroke with.
double adjustAxisStrokes(RipAggPathArray* a, double width, double trueWidth) {
  for (int32_t i = 0; i < a->capacity; i++) {
    RipAggPath* p = a->paths[i];
    if (!p) continue;
    if (p->hasCurves || p->isCircle) return width;
    double px = 0, py = 0;
    unsigned n = p->storage.total_vertices();
    for (unsigned k = 0; k < n; k++) {
      double x, y;
      unsigned cmd = p->storage.vertex(k, &x, &y);
      if (agg::is_line_to(cmd) && std::fabs(x - px) > 0.01 && std::fabs(y - py) > 0.01) return width;
      if (agg::is_vertex(cmd)) px = x, py = y;
    }
  }
  double whole = std::max(1.0, std::floor(width + 0.5));
  // The near side is rounded to a pixel edge from the stroke's true width, as readers do: a 0.4
  // wide rule centred a hair above an edge takes the row below it, not the one above.
  // A line of width 0 takes the pixel its path runs through, as readers draw the thinnest line.
  auto snap = [whole, trueWidth](double v) {
    return (trueWidth > 0 ? std::floor(v - trueWidth / 2 + 0.5) : std::floor(v)) + whole / 2;
  };
  for (int32_t i = 0; i < a->capacity; i++) {
    RipAggPath* p = a->paths[i];
    if (!p) continue;
    unsigned n = p->storage.total_vertices();
    for (unsigned k = 0; k < n; k++) {
      double x, y;
      if (agg::is_vertex(p->storage.vertex(k, &x, &y))) p->storage.modify_vertex(k, snap(x), snap(y));
    }
  }
  return whole;
}

void addStrokes(Rasterizer& ras, RipAggPathArray* a, const ZPVisual* path) {
  double width = a->width > 0.0f ? a->width : 1.0;
  // The width before the one-pixel minimum places thin rules (a NaN falls back to the stroke's).
  double trueWidth = a->render ? zpPathGetLineWidthOf(const_cast<ZPVisual*>(path)) * a->render->geom.scaleY : width;
  if (!(trueWidth >= 0.0 && trueWidth <= width)) trueWidth = width;
  width = adjustAxisStrokes(a, width, trueWidth);
  for (int32_t i = 0; i < a->capacity; i++) {
    RipAggPath* p = a->paths[i];
    if (!p) continue;
    if (p->hasCurves) {
      agg::conv_curve<agg::path_storage> curves(p->storage);
      curves.approximation_scale(1.0);
      addStroke(ras, curves, path, width);
    } else {
      addStroke(ras, p->storage, path, width);
    }
  }
}

// The gamma of the route: coverage raised to the exponent (a table of 256 entries).
void setGamma(Rasterizer& ras, double exponent) { ras.gamma(agg::gamma_power(exponent)); }

// ---- Painting the coverage into the band --------------------------------------------------------

// One covered pixel of a device with a plain byte layout, Normal blend at full opacity: the colour
// mixed over the pixel by coverage.
template <int Channels>
inline void mixPixel(uint8_t* p, const int8_t* offset, const uint8_t* colour, unsigned cover) {
  for (int c = 0; c < Channels; c++) {
    uint8_t& d = p[offset[c]];
    d = static_cast<uint8_t>((d * (255u - cover) + colour[c] * cover + 127u) / 255u);
  }
}

struct Painter {
  RendStruct* rs;
  const RendLayout* layout;
  uint8_t colour[4];
  float source[4];
  bool plain;        // Normal blend, opaque, no overprint or channel opacity
  bool clipMap;      // clip map 1 limits the stroke
  int32_t width;
  int64_t rowLo;     // the band rows painted, [rowLo, rowHi)
  int64_t rowHi;
};

template <int Bytes, int Channels>
void paintSpans(Painter& pt, Rasterizer& ras) {
  agg::scanline_u8 sl;
  sl.reset(ras.min_x(), ras.max_x());
  RendStruct* rs = pt.rs;
  const float opacity = rs->transparency.opacity;
  while (ras.sweep_scanline(sl)) {
    int y = sl.y();
    if (y < pt.rowLo || y >= pt.rowHi) continue;
    uint8_t* row = rs->band.bitmap + static_cast<int64_t>(y) * rs->geom.rowBytes;
    const uint8_t* clip = pt.clipMap ? rs->band.clipMap1 + static_cast<int64_t>(y) * rs->band.clipMapWidth : nullptr;
    unsigned spans = sl.num_spans();
    auto span = sl.begin();
    for (;;) {
      int x = span->x, len = span->len;
      const uint8_t* covers = span->covers;
      if (x < 0) {
        covers += -x;
        len += x;
        x = 0;
      }
      if (x + len > pt.width) len = pt.width - x;
      for (int i = 0; i < len; i++) {
        unsigned cover = covers[i];
        if (clip) cover = (cover * clip[x + i] + 127) / 255;
        if (!cover) continue;
        uint8_t* p = row + static_cast<int64_t>(x + i) * Bytes;
        if (pt.plain) {
          mixPixel<Channels>(p, pt.layout->offset, pt.colour, cover);
          if (pt.layout->alpha >= 0) p[pt.layout->alpha] = 255;
        } else {
          // Blend modes, overprint and opacity take the writers' own arithmetic, the coverage
          // folded into the opacity.
          rs->transparency.opacity = opacity * static_cast<float>(cover) / 255.0f;
          rendPaintDevicePixel(rs, pt.layout, p, pt.source);
        }
      }
      if (--spans == 0) break;
      ++span;
    }
  }
  rs->transparency.opacity = opacity;
}

// The coverage gathered in the rasteriser painted in the prepared colour under clip map 1.
void paintCoverage(RendStruct* rs, Rasterizer& ras, const ZPColour& prepared, const double box[4]) {
  Painter pt{};
  pt.rs = rs;
  pt.layout = rendDeviceLayout(rs->device.code);
  if (!pt.layout || !ras.rewind_scanlines()) return;
  for (int i = 0; i < 4; i++) {
    float c = i < pt.layout->channels ? prepared.components[i] : 0.0f;
    c = std::isfinite(c) ? std::clamp(c, 0.0f, 255.0f) : 0.0f;
    pt.source[i] = c;
    pt.colour[i] = static_cast<uint8_t>(c);  // the writers truncate too
  }
  pt.plain = rs->transparency.blendMode == ZP_BLEND_NORMAL && rendIsOpaque(rs->transparency.opacity) &&
             !rs->transparency.overprint && !rs->transparency.channelOpacityOn;
  pt.clipMap = rs->band.clipMapActive && rs->band.clipMap1 && !rs->band.clipMap1Unfilled;
  pt.width = std::min(rs->geom.pixelWidth, pt.clipMap ? rs->band.clipMapWidth : rs->geom.pixelWidth);
  paintRows(box, &pt.rowLo, &pt.rowHi);
  // Rows beyond the band bitmap or the clip map are never reached.
  pt.rowLo = std::max<int64_t>(pt.rowLo, 0);
  pt.rowHi = std::min<int64_t>(pt.rowHi, bandRows(rs));
  if (rs->geom.rowBytes > 0) pt.rowHi = std::min<int64_t>(pt.rowHi, rs->geom.bandBytes / rs->geom.rowBytes);
  if (pt.clipMap && rs->band.clipMapWidth > 0)
    pt.rowHi = std::min<int64_t>(pt.rowHi, rs->band.clipMapSize / rs->band.clipMapWidth);
  if (rs->geom.rowBytes < static_cast<int64_t>(pt.width) * pt.layout->bytes) return;
  switch (pt.layout->bytes) {
    case 1: paintSpans<1, 1>(pt, ras); break;
    case 3: paintSpans<3, 3>(pt, ras); break;
    case 4:
      if (pt.layout->channels == 4) paintSpans<4, 4>(pt, ras);
      else paintSpans<4, 3>(pt, ras);
      break;
    default: break;
  }
}

// Coverage is used as it is, for strokes and clips alike: readers blend edge pixels by their
// covered area, and a gamma that raises it would draw every slanted line bolder than they do.
constexpr double kGamma = 1.0;

// The stroke and clip route draws into the band itself: devices with a plain byte layout.
bool deviceTakesAgg(const RendStruct* rs) { return rendDeviceLayout(rs->device.code) != nullptr; }

// Band coordinates AGG can hold (24.8 fixed point).
bool inBandRange(const RendStruct* rs, const ZPRect& b, double grow) {
  double xs[2], ys[2];
  toBand(rs, b.left, b.top, &xs[0], &ys[0]);
  toBand(rs, b.right, b.bottom, &xs[1], &ys[1]);
  for (double v : {xs[0], xs[1], ys[0], ys[1]})
    if (!(std::fabs(v) + grow < kBandCoordLimit)) return false;
  return true;
}

// What every AGG stroke starts with, for a stroke reaching reach pixels from its path: the clip
// box, the subpaths and the prepared stroke colour. kStrokeGoesOn to draw; RIP_AGG_DONE when
// nothing shows, RIP_AGG_OWN_CODE for the own stroker, or an error code.
constexpr int kStrokeGoesOn = -2;  // apart from RIP_AGG_DONE, RIP_AGG_OWN_CODE and the error codes
int strokeSetup(RendStruct* rs, ZPVisual* path, double reach, double box[4], RipAggCount* count, ZPColour* prepared) {
  if (!clipBoxOf(rs, box) || !meetsBox(rs, path->bbox, 2.0 * reach, box)) return RIP_AGG_DONE;
  if (!inBandRange(rs, path->bbox, 2.0 * reach)) return RIP_AGG_OWN_CODE;
  *count = ripAggCountPath(path);
  if (count->subpaths == 0) return RIP_AGG_DONE;
  if (count->outOfRange) return RIP_AGG_OWN_CODE;
  ZPColour fill{}, stroke{};
  zpPathGetColours(path, &fill, &stroke, 0);
  int visible = 1;
  int rc = ripPrepareColour(rs, prepared, &stroke, &path->bbox, &rs->geom.pageMatrix, 0, &visible);
  if (rc) return rc;
  return visible ? kStrokeGoesOn : RIP_AGG_DONE;
}

// The pen of a stroke read under a matrix that is no similarity: an ellipse on the device. The
// path is built in band pixels, taken into the space where the pen is a circle (the inverse of the
// stroke's user-to-band map), stroked and dashed there, and mapped back. RIP_AGG_OWN_CODE for a
// pen thinner than a pixel every way (drawn as the thinnest line by the caller's route), for dash
// patterns longer than AGG holds, and for coordinates the route cannot hold.
int strokePenAgg(RendStruct* rs, ZPVisual* path, const ZPUserStroke& pen) {
  const ZPMatrix& m = rs->geom.pageMatrix;
  const ZPMatrix& u = pen.matrix;
  // User vectors to page vectors (u), page vectors to band pixels (rows run down).
  double d00 = static_cast<double>(m.a) * rs->geom.scaleX, d01 = static_cast<double>(m.c) * rs->geom.scaleX;
  double d10 = -static_cast<double>(m.b) * rs->geom.scaleY, d11 = -static_cast<double>(m.d) * rs->geom.scaleY;
  double l00 = d00 * u.a + d01 * u.b, l01 = d00 * u.c + d01 * u.d;
  double l10 = d10 * u.a + d11 * u.b, l11 = d10 * u.c + d11 * u.d;
  agg::trans_affine toDevice(l00, l10, l01, l11, 0.0, 0.0);
  double det = l00 * l11 - l01 * l10;
  double sum = l00 * l00 + l01 * l01 + l10 * l10 + l11 * l11;
  double largest = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4.0 * det * det))) / 2.0);
  double across = pen.width * largest;  // the pen's longest diameter in pixels
  if (!std::isfinite(det) || !(std::fabs(det) > 1e-12) || !std::isfinite(across) || across < 1.0 || across > 1.0e5)
    return RIP_AGG_OWN_CODE;
  PenDashes dashes;
  if (!penDashesOf(path, pen, &dashes)) return RIP_AGG_OWN_CODE;
  agg::trans_affine toPen = toDevice;
  toPen.invert();

  double box[4];
  RipAggCount count{};
  ZPColour prepared{};
  int rc = strokeSetup(rs, path, across, box, &count, &prepared);
  if (rc != kStrokeGoesOn) return rc;

  ArrayHolder held{buildArray(rs, path, count.subpaths, static_cast<float>(across), 0, &rc)};
  if (!held.array) return rc;
  Rasterizer ras;
  setGamma(ras, kGamma);
  setRasterBox(rs, ras, box);
  double length = 0;
  for (int32_t i = 0; i < held.array->capacity; i++) {
    RipAggPath* p = held.array->paths[i];
    if (!p) continue;
    p->storage.transform_all_paths(toPen);
    if (dashes.count) length += polygonLength(p->storage);
  }
  // Dashes finer than any pixel along a long path would be millions of outlines: the own dash code
  // draws those.
  if (dashes.count && !(length / dashes.period < 1.0e5)) return RIP_AGG_OWN_CODE;
  for (int32_t i = 0; i < held.array->capacity; i++) {
    RipAggPath* p = held.array->paths[i];
    if (!p) continue;
    if (p->hasCurves) {
      agg::conv_curve<agg::path_storage> curves(p->storage);
      curves.approximation_scale(largest);
      addPenStroke(ras, curves, path, pen, dashes, toDevice, largest);
    } else {
      addPenStroke(ras, p->storage, path, pen, dashes, toDevice, largest);
    }
  }
  paintCoverage(rs, ras, prepared, box);
  return RIP_AGG_DONE;
}

}  // namespace

int ripStrokePathAgg(RendStruct* rs, ZPVisual* text, ZPFont* font, ZPVisual* path, int flags) {
  (void)text, (void)font, (void)flags;
  if (!rs || !path) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (!zpVisualIsStroked(path)) return RIP_AGG_DONE;
  // The bilevel and mask devices, offscreen targets and groups keep the own stroker: this route
  // writes the band's device bytes itself.
  if (!deviceTakesAgg(rs) || rs->out.targetMode || rs->device.redirect || rs->transparency.inGroup || !rs->band.bitmap)
    return RIP_AGG_OWN_CODE;
  ZPUserStroke pen{};
  if (!zpGetShowOutlines() && zpPathGetUserStroke(path, &pen)) {
    int rc = strokePenAgg(rs, path, pen);
    if (rc != RIP_AGG_OWN_CODE) return rc;
  }
  if (isDashed(path)) return RIP_AGG_OWN_CODE;
  float width = zpPathGetLineWidthOf(path) * rs->geom.scaleY;
  if (!std::isfinite(width) || width < 0.0f || width > 1.0e5f) return RIP_AGG_OWN_CODE;
  // The thinnest line (width 0) is one pixel wide, as readers draw it; a thin line of some width
  // keeps it, so that slanted lines thinner than a pixel stay about as faint as readers draw them
  // (upright ones are widened to whole pixels by the stroke adjustment).
  // A reader sampling each pixel at four rows meets any line in one of them: a quarter pixel at least.
  width = width == 0.0f ? 1.0f : std::max(width, 0.25f);
  double box[4];
  RipAggCount count{};
  ZPColour prepared{};
  int rc = strokeSetup(rs, path, width, box, &count, &prepared);
  if (rc != kStrokeGoesOn) return rc;

  ArrayHolder held{buildArray(rs, path, count.subpaths, width, 0, &rc)};
  if (!held.array) return rc;
  Rasterizer ras;
  setGamma(ras, kGamma);
  setRasterBox(rs, ras, box);
  addStrokes(ras, held.array, path);
  paintCoverage(rs, ras, prepared, box);
  return RIP_AGG_DONE;
}

namespace {


}  // namespace

int ripClipPathAgg(RendStruct* rs, ZPVisual* path) {
  if (!rs || !path) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  if (rs->device.code == RIP_DEVICE_BILEVEL || rs->device.code == RIP_DEVICE_MASK) return RIP_AGG_OWN_CODE;
  if (rs->out.targetMode || rs->device.redirect || rs->walk.noCull) return RIP_AGG_OWN_CODE;
  if (!rs->band.clipMap1 || !rs->band.clipMap2 || rs->band.clipMapWidth <= 0) return RIP_AGG_OWN_CODE;
  if (!inBandRange(rs, path->bbox, 2.0)) return RIP_AGG_OWN_CODE;
  RipAggCount count = ripAggCountPath(path);
  if (count.outOfRange) return RIP_AGG_OWN_CODE;

  ripClipToRect(rs, &path->bbox);
  rs->clip.dirty = 0;
  double box[4];
  if (count.subpaths == 0 || !clipBoxOf(rs, box)) {
    // Nothing is inside: nothing is drawn until the restore.
    rs->clip.left = rs->clip.right = rs->clip.top = rs->clip.bottom = 0;
    rs->clip.leftI = rs->clip.rightI = rs->clip.topI = rs->clip.bottomI = 0;
    rs->band.clipMap1Plain = 0;
    return RIP_AGG_DONE;
  }
  ripFillClipMap1(rs);
  int rc = ripOwnClipMap(rs);
  if (rc) return rc;
  if (!rs->clip.notRect && !zpPathIsRectangle(path)) rs->clip.notRect = 1;

  int rc2 = 0;
  ArrayHolder held{buildArray(rs, path, 1, 0.0f, 1, &rc2)};
  if (!held.array) return rc2;
  Rasterizer ras;
  setGamma(ras, kGamma);
  ras.filling_rule(pathIsEvenOdd(path) ? agg::fill_even_odd : agg::fill_non_zero);
  setRasterBox(rs, ras, box);
  addOutlines(ras, held.array);

  // Clip map 2 takes the coverage of the rows the clip rectangle reaches; the rest of clip map 1
  // lies outside the rectangle and is not read while it holds.
  int64_t width = rs->band.clipMapWidth;
  int64_t mapRows = rs->band.clipMapSize / width;
  // The writers judge the rounded rectangle, a row either side of it included: those rows too.
  double base = bandBase(rs);
  int64_t first = static_cast<int64_t>(std::floor(std::min(box[1], base - (static_cast<double>(rs->clip.topI) + 1))));
  int64_t end =
      static_cast<int64_t>(std::ceil(std::max(box[3], base - (static_cast<double>(rs->clip.bottomI) - 1) + 1)));
  first = std::max<int64_t>(first, 0);
  end = std::min<int64_t>(end, mapRows);
  if (end <= first) return RIP_AGG_DONE;
  uint8_t* map2 = rs->band.clipMap2;
  memset(map2 + first * width, 0, static_cast<size_t>((end - first) * width));
  if (ras.rewind_scanlines()) {
    agg::scanline_u8 sl;
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
      int64_t y = sl.y();
      if (y < first || y >= end) continue;
      uint8_t* row = map2 + y * width;
      unsigned spans = sl.num_spans();
      auto span = sl.begin();
      for (;;) {
        int64_t x = span->x, len = span->len;
        const uint8_t* covers = span->covers;
        if (x < 0) covers -= x, len += x, x = 0;
        if (x + len > width) len = width - x;
        if (len > 0) memcpy(row + x, covers, static_cast<size_t>(len));
        if (--spans == 0) break;
        ++span;
      }
    }
  }
  // Coverage meets coverage: the product, so that two half-covered edges leave a quarter (and the
  // plain 0 and 255 of the own clips combine as before).
  uint8_t* map1 = rs->band.clipMap1 + first * width;
  const uint8_t* from = map2 + first * width;
  size_t bytes = static_cast<size_t>((end - first) * width);
  if (rs->band.clipMap1Plain && !rs->band.clipMapActive) {
    memcpy(map1, from, bytes);
  } else {
    for (size_t i = 0; i < bytes; i++) map1[i] = static_cast<uint8_t>((map1[i] * from[i] + 127) / 255);
  }
  rs->band.clipMap1Plain = 0;
  rs->band.clipMapActive = 1;
  return RIP_AGG_DONE;
}
