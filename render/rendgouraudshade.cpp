// Shading canvases, Gouraud triangles and the writers that paint a path from a canvas.
#include "render/rendgouraudshade.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "content/zpshading.h"
#include "render/ripcallbacks.h"
#include "render/riputils.h"
#include "render/zpgouraudshade.h"
#include "runtime/diag.h"

namespace {

// Widened before the subtraction so that it cannot overflow; a band whose end lies before its
// first row counts as empty.
int64_t bandRows(const RendStruct* rs) {
  return std::max<int64_t>(static_cast<int64_t>(rs->geom.endRow) - rs->geom.firstRow, 0);
}

// Raster y of the bottom edge of band row 0 plus one: row r covers raster y in [base - r - 1, base - r].
int64_t rowBase(const RendStruct* rs) {
  // Raster y grows upwards while rows count downwards. With pixelHeight 100, devBottom 0 and
  // firstRow 20 the base is 80, so band row 0 covers raster y 79 to 80.
  return static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom - rs->geom.firstRow;
}

// The limits are compared as doubles before the cast, because casting a double that does not fit
// an int64_t is undefined.
int64_t clampToInt64(double v, int64_t lo, int64_t hi) {
  if (!(v > static_cast<double>(lo))) return lo;  // NaN too
  if (v > static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(v);
}

// Rounds half up, so 127.5 gives 128. NaN fails the first test and gives 0, and large values are
// caught before the cast.
uint8_t toByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v + 0.5f);
}

// Plane through three values at three points: v = a x + b y + c. false for a degenerate triangle.
bool plane(const double x[3], const double y[3], const double v[3], double* a, double* b, double* c) {
  // Twice the signed area of the triangle, so either winding is accepted. The negated test below
  // refuses NaN as well as slivers.
  double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (!(std::fabs(det) > 1e-12)) return false;
  *a = ((v[1] - v[0]) * (y[2] - y[0]) - (v[2] - v[0]) * (y[1] - y[0])) / det;
  *b = ((x[1] - x[0]) * (v[2] - v[0]) - (x[2] - x[0]) * (v[1] - v[0])) / det;
  *c = v[0] - *a * x[0] - *b * y[0];
  // Corner values that are not finite, or that overflow the division, end here, so callers get
  // coefficients they can use.
  return std::isfinite(*a) && std::isfinite(*b) && std::isfinite(*c);
}

// Calls paint(row, firstColumn, endColumn, yCentre) for each canvas row the triangle covers, with
// the columns whose centres lie inside it (half-open at the right and bottom so that a shared edge
// is painted once).
template <typename Paint>
void scanTriangle(const RendStruct* rs, RipShadeCanvas* canvas, const double x[3], const double y[3],
                  Paint&& paint) {
  // A corner at infinity or NaN has no usable edges, so the triangle is dropped before any row is
  // counted against the budget.
  for (int i = 0; i < 3; i++)
    if (!std::isfinite(x[i]) || !std::isfinite(y[i])) return;
  const double yMin = std::min({y[0], y[1], y[2]}), yMax = std::max({y[0], y[1], y[2]});
  const int64_t base = rowBase(rs);
  // Row r has its centre at raster y = base - r - 0.5.
  const int64_t rowFirst = clampToInt64(std::floor(base - yMax - 0.5), -1, canvas->top + canvas->height) - canvas->top;
  // The range may take in a row too many at either end. With base 100 and a triangle from y 90 to
  // 95 it is rows 4 to 10; rows 4 and 10, centred at 95.5 and 89.5, then cross no edge. The limits
  // of -1 and the canvas end make the range empty for a triangle wholly above or below the canvas.
  const int64_t rowLast = clampToInt64(std::ceil(base - yMin - 0.5), -1, canvas->top + canvas->height) - canvas->top;
  const int64_t r0 = std::max<int64_t>(rowFirst, 0), r1 = std::min<int64_t>(rowLast, canvas->height - 1);
  const double columnOrigin = static_cast<double>(rs->geom.devLeft) + canvas->left;
  // A negative budget means no limit, 0 means spent. Otherwise a row costs one unit, even when
  // nothing in it is painted, and each painted pixel one more.
  int64_t* work = &canvas->budget;
  for (int64_t r = r0; r <= r1; r++) {
    if (*work == 0) return;
    if (*work > 0) (*work)--;
    const double yc = static_cast<double>(base - (canvas->top + r)) - 0.5;
    // Inside out at first, so a row that crosses no edge fails the test for xr > xl below.
    double xl = INFINITY, xr = -INFINITY;
    for (int e = 0; e < 3; e++) {
      const double ax = x[e], ay = y[e], bx = x[(e + 1) % 3], by = y[(e + 1) % 3];
      const double lo = std::min(ay, by), hi = std::max(ay, by);
      // Half-open in y: a corner exactly at the row's centre counts for one of two edges that pass
      // through it, not both. A horizontal edge never gets past this line, which keeps the
      // division by (by - ay) from being one by zero.
      if (!(yc >= lo && yc < hi)) continue;
      const double xi = ax + (yc - ay) * (bx - ax) / (by - ay);
      xl = std::min(xl, xi);
      xr = std::max(xr, xi);
    }
    if (!(xr > xl)) continue;
    // Column c has its centre at columnOrigin + c + 0.5; painted when xl <= centre < xr.
    const int64_t c0 = std::max<int64_t>(clampToInt64(std::ceil(xl - columnOrigin - 0.5), -1, canvas->width), 0);
    // Measured from columnOrigin, xl 10.2 and xr 13.5 give c0 10 and c1 13: columns 10 to 12 are
    // painted, and column 13, centred exactly on the right edge, is left to the neighbouring
    // triangle.
    const int64_t c1 = std::min<int64_t>(clampToInt64(std::ceil(xr - columnOrigin - 0.5), -1, canvas->width),
                                         canvas->width);
    if (c1 <= c0) continue;
    // The row is still painted whole when it costs more than is left. The floor of 0 matters: a
    // negative result would read as no limit.
    if (*work > 0) *work = std::max<int64_t>(*work - (c1 - c0), 0);
    paint(static_cast<int32_t>(r), static_cast<int32_t>(c0), static_cast<int32_t>(c1), yc, columnOrigin);
  }
}

// ---- Writers ------------------------------------------------------------------------------------

// Paints columns [x, x + count) of band row y from the canvas through the replaced span writer,
// one call per run of pixels of one colour.
void shadeSpan(RendStruct* rs, int x, int y, int count, const ZPColour*) {
  RipShadeState* s = rs->shade;
  if (!s || !s->canvas || count <= 0) return;
  RipShadeCanvas* canvas = s->canvas;
  // x and y count from the band's corner, the canvas from its own left and top within the band;
  // pixels off the canvas are dropped.
  const int64_t row = static_cast<int64_t>(y) - canvas->top;
  if (row < 0 || row >= canvas->height) return;
  const int64_t first = std::max<int64_t>(x, canvas->left) - canvas->left;
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(x) + count, static_cast<int64_t>(canvas->left) + canvas->width) -
                      canvas->left;
  const int channels = canvas->channels;
  // A pixel is its channel bytes followed by one coverage byte, 0 where no shading was painted.
  const size_t stride = static_cast<size_t>(channels + 1);
  // Only the components are replaced per run; the rest of the device colour reaches the writer as
  // the paint was given it.
  ZPColour colour = s->colour;
  // The replaced writer may itself read the shading state of an outer paint.
  rs->shade = s->outer;
  int64_t i = first;
  while (i < end) {
    const uint8_t* p = canvas->at(static_cast<int32_t>(i), static_cast<int32_t>(row));
    // An uncovered pixel is skipped, not written, so what the page already shows there stays.
    if (!p[channels]) {
      i++;
      continue;
    }
    int64_t j = i + 1;
    const uint8_t* q = p + stride;
    // Coverage is tested as well as colour, because an unpainted pixel holds zeros and would
    // otherwise join a run whose channels are all 0.
    while (j < end && q[channels] && memcmp(q, p, static_cast<size_t>(channels)) == 0) {
      j++;
      q += stride;
    }
    for (int k = 0; k < channels; k++) colour.components[k] = p[k];
    if (j - i == 1) s->point(rs, static_cast<int>(canvas->left + i), y, &colour);
    else s->span(rs, static_cast<int>(canvas->left + i), y, static_cast<int>(j - i), &colour);
    i = j;
  }
  // Put back for the next call within the same paint, which finds its canvas through rs->shade.
  rs->shade = s;
}

// The colour handed in is not used, as the canvas supplies it.
void shadePoint(RendStruct* rs, int x, int y, const ZPColour* colour) { shadeSpan(rs, x, y, 1, colour); }

// As the device rectangle writers: rows y0 to y1 (y1 excluded in target mode).
void shadeRect(RendStruct* rs, int x0, int x1, int y0, int y1, const ZPColour* colour) {
  // With y0 3 and y1 5 this paints rows 3 and 4 in target mode, and 3 to 5 otherwise. The sum is
  // made in 64 bits so that y1 + 1 cannot overflow.
  int64_t end = rs->out.targetMode ? y1 : static_cast<int64_t>(y1) + 1;
  for (int64_t y = y0; y < end; y++) {
    // x1 is excluded, yet a rectangle with x0 equal to x1 still gets one column; one with x1 below
    // x0 gets nothing.
    if (x0 == x1) shadeSpan(rs, x0, static_cast<int>(y), 1, colour);
    else if (x1 > x0) shadeSpan(rs, x0, static_cast<int>(y), x1 - x0, colour);
  }
}

}  // namespace

// Sizes the canvas to what the box, the clip and the band have in common. When that is nothing the
// result is 0 with an empty pixel store, which the painting functions below take as nothing to do.
int ripShadeCanvasInit(RendStruct* rs, RipShadeCanvas* canvas, const ZPRect& box, int channels) {
  if (!rs || !canvas || channels < 1 || channels > RIP_SHADE_MAX_CHANNELS) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "ripShadeCanvasInit");
    return DVK_ERR_INVALID_ARG;
  }
  *canvas = RipShadeCanvas{};
  canvas->channels = channels;
  const int64_t width = rs->geom.pixelWidth, rows = bandRows(rs), base = rowBase(rs);
  // Far outside the range of 32-bit pixel coordinates, yet small enough that the offsets added
  // below cannot overflow 64 bits.
  const int64_t big = int64_t{1} << 40;
  int64_t c0 = clampToInt64(std::floor(std::min(box.left, box.right)), -big, big) - rs->geom.devLeft - 1;
  // The box gets a margin, since shadeSpan drops pixels that fall off the canvas. With devLeft 0 a
  // box from 10.2 to 20.7 gives c0 9 and c1 23, the end being excluded.
  int64_t c1 = clampToInt64(std::ceil(std::max(box.left, box.right)), -big, big) - rs->geom.devLeft + 2;
  c0 = std::max<int64_t>({c0, static_cast<int64_t>(rs->clip.leftI) - rs->geom.devLeft, 0});
  // The clip's right column is itself inside the clip, so one is added to make an excluded end;
  // the bottom row is treated the same way below.
  c1 = std::min<int64_t>({c1, static_cast<int64_t>(rs->clip.rightI) - rs->geom.devLeft + 1, width});
  // The box's top gives the first row, as rows count downwards. With base 100, a top of 90 and a
  // bottom of 80 give r0 9 and r1 22.
  int64_t r0 = base - clampToInt64(std::ceil(std::max(box.top, box.bottom)), -big, big) - 1;
  int64_t r1 = base - clampToInt64(std::floor(std::min(box.top, box.bottom)), -big, big) + 2;
  r0 = std::max<int64_t>({r0, base - rs->clip.topI - 1, 0});
  r1 = std::min<int64_t>({r1, base - rs->clip.bottomI + 1, rows});
  if (c1 <= c0 || r1 <= r0) return 0;
  canvas->left = static_cast<int32_t>(c0);
  canvas->top = static_cast<int32_t>(r0);
  canvas->width = static_cast<int32_t>(c1 - c0);
  canvas->height = static_cast<int32_t>(r1 - r0);
  try {
    // The zero fill also clears the coverage bytes, so the canvas starts with no pixel painted.
    canvas->pixels.assign(static_cast<size_t>(canvas->width) * static_cast<size_t>(canvas->height) *
                              static_cast<size_t>(channels + 1),
                          0);
  } catch (const std::bad_alloc&) {
    *canvas = RipShadeCanvas{};
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "shading canvas");
    return DVK_ERR_NO_MEMORY;
  }
  return 0;
}

// Uses the same sums as scanTriangle, so a colour worked out for this point belongs to the same
// pixel a triangle would paint there.
void ripShadeCanvasCentre(const RendStruct* rs, const RipShadeCanvas* canvas, int32_t column, int32_t row, double* x,
                          double* y) {
  *x = static_cast<double>(rs->geom.devLeft) + canvas->left + column + 0.5;
  *y = static_cast<double>(rowBase(rs) - (canvas->top + row)) - 0.5;
}

// Fits one plane per channel over raster x and y and evaluates it at each covered pixel's centre.
// Values are on the 0 to 255 scale, and a later triangle overwrites an earlier one.
void ripGouraudTriangle(RendStruct* rs, RipShadeCanvas* canvas, const double x[3], const double y[3],
                        const float values[3][RIP_SHADE_MAX_CHANNELS]) {
  if (!rs || !canvas || canvas->pixels.empty()) return;
  const int channels = canvas->channels;
  double a[RIP_SHADE_MAX_CHANNELS], b[RIP_SHADE_MAX_CHANNELS], c[RIP_SHADE_MAX_CHANNELS];
  for (int k = 0; k < channels; k++) {
    const double v[3] = {values[0][k], values[1][k], values[2][k]};
    // The planes are fitted before any pixel is touched, so a channel that fails leaves the canvas
    // as it was.
    if (!plane(x, y, v, &a[k], &b[k], &c[k])) return;
  }
  scanTriangle(rs, canvas, x, y, [&](int32_t row, int32_t c0, int32_t c1, double yc, double origin) {
    uint8_t* p = canvas->at(c0, row);
    for (int32_t col = c0; col < c1; col++, p += channels + 1) {
      const double xc = origin + col + 0.5;
      for (int k = 0; k < channels; k++) p[k] = toByte(static_cast<float>(a[k] * xc + b[k] * yc + c[k]));
      p[channels] = 255;
    }
  });
}

// Interpolates the parameter, not the colour, and looks the colour up per pixel. Halfway between t
// 0 and t 1 it shows the table's middle entry, which need not be the mean of the two end colours.
void ripGouraudTriangleLut(RendStruct* rs, RipShadeCanvas* canvas, const double x[3], const double y[3],
                           const float t[3], const uint8_t* lut) {
  if (!rs || !canvas || canvas->pixels.empty() || !lut) return;
  const int channels = canvas->channels;
  double a, b, c;
  const double v[3] = {t[0], t[1], t[2]};
  if (!plane(x, y, v, &a, &b, &c)) return;
  scanTriangle(rs, canvas, x, y, [&](int32_t row, int32_t c0, int32_t c1, double yc, double origin) {
    uint8_t* p = canvas->at(c0, row);
    for (int32_t col = c0; col < c1; col++, p += channels + 1) {
      double s = a * (origin + col + 0.5) + b * yc + c;
      // Keeps the index within the table, even when rounding carries s slightly past 0 or 1.
      s = std::isfinite(s) ? std::clamp(s, 0.0, 1.0) : 0.0;
      // Takes the nearest entry; s 1 gives the last one, RIP_SHADE_LUT_SIZE - 1. The table must
      // therefore hold RIP_SHADE_LUT_SIZE entries of one byte per canvas channel.
      const uint8_t* entry = lut + static_cast<size_t>(s * (RIP_SHADE_LUT_SIZE - 1) + 0.5) * static_cast<size_t>(channels);
      memcpy(p, entry, static_cast<size_t>(channels));
      p[channels] = 255;
    }
  });
}

// Draws the path as a plain fill or stroke while the device's writers are replaced, so the path
// decides which pixels are written and the canvas which colours they get.
int ripShadeCanvasPaint(RendStruct* rs, RipShadeCanvas* canvas, ZPVisual* path, const ZPColour* deviceColour,
                        int stroke, float widthPx) {
  if (!rs || !canvas || !path || !deviceColour) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "ripShadeCanvasPaint");
    return DVK_ERR_INVALID_ARG;
  }
  if (canvas->pixels.empty()) return 0;
  // Keeps the writers and the shading state in force before this paint. It lives on the stack, so
  // rs->shade must not point to it after the return.
  RipShadeState state{rs->shade, canvas, rs->device.putPoint, rs->device.putSpan, rs->device.putRect, *deviceColour};
  // Leaves before rs is changed. A missing rectangle writer is no obstacle, as shadeRect goes
  // through spans.
  if (!state.point || !state.span) return 0;
  rs->shade = &state;
  rs->device.putPoint = shadePoint;
  rs->device.putSpan = shadeSpan;
  rs->device.putRect = shadeRect;
  // The path functions take a pointer they could write through, so they get a copy and the
  // caller's colour stays.
  ZPColour ink = *deviceColour;
  int rc = stroke ? ripStrokePathWith(rs, path, &ink, widthPx) : ripFillPathWith(rs, path, &ink);
  // Undone whether the path was drawn or failed, before rc is returned; otherwise later drawing
  // would still go through the shade writers.
  rs->device.putPoint = state.point;
  rs->device.putSpan = state.span;
  rs->device.putRect = state.rect;
  rs->shade = state.outer;
  return rc;
}

// ---- Meshes -------------------------------------------------------------------------------------

namespace {

// What the mesh functions share during one call. With a lut the first value of a vertex is the
// parameter to look up; without one the values are colour components.
struct MeshPaint {
  RendStruct* rs;
  RipShadeCanvas* canvas;
  ZPT2P* record;
  const ZPMatrix* toDevice;
  const uint8_t* lut;
  int rc;
};

// The vertex colour values prepared for the device (0-255 a channel).
int deviceValues(MeshPaint& m, const float* values, float* out) {
  // The record's colour serves as a template: its components are replaced by the vertex values, at
  // most ZP_GOURAUD_MAX_VALUES of them, and the rest is kept for ripPrepareColour.
  ZPColour colour = m.record->colour;
  const int n = std::min<int>(colour.count, ZP_GOURAUD_MAX_VALUES);
  for (int k = 0; k < n; k++) colour.components[k] = values[k];
  ZPColour prepared{};
  int visible = 1;
  int rc = ripPrepareColour(m.rs, &prepared, &colour, nullptr, nullptr, 0, &visible);
  if (rc) return rc;
  for (int k = 0; k < m.canvas->channels; k++) out[k] = prepared.components[k];
  return 0;
}

// Maps t0 to t1 onto 0 to 1: with t0 2 and t1 6, a t of 3 gives 0.25. A reversed range works too,
// and a range of no length gives 0 instead of a division by zero.
float parametric(const ZPT2P* record, float t) {
  const float span = record->t1 - record->t0;
  if (!(std::fabs(span) > 1e-12f)) return 0.0f;
  float s = (t - record->t0) / span;
  return std::isfinite(s) ? std::clamp(s, 0.0f, 1.0f) : 0.0f;
}

int triangleOut(MeshPaint& m, const double x[3], const double y[3], const float* const values[3]) {
  if (m.lut) {
    const float t[3] = {parametric(m.record, values[0][0]), parametric(m.record, values[1][0]),
                        parametric(m.record, values[2][0])};
    ripGouraudTriangleLut(m.rs, m.canvas, x, y, t, m.lut);
    return 0;
  }
  float device[3][RIP_SHADE_MAX_CHANNELS] = {};
  // The corners are converted to device colours first and interpolated there, so a failed
  // conversion paints nothing of this triangle.
  for (int i = 0; i < 3; i++)
    if (int rc = deviceValues(m, values[i], device[i])) return rc;
  ripGouraudTriangle(m.rs, m.canvas, x, y, device);
  return 0;
}

// What meshTriangle returns to end the walk of a mesh that has painted all it may.
constexpr int kBudgetSpent = -1;

// Callback for zpGouraudShadeTriangles, with user pointing to the MeshPaint. It moves the corners
// to raster space, where the canvas is addressed.
int meshTriangle(const ZPGouraudVertex* a, const ZPGouraudVertex* b, const ZPGouraudVertex* c, void* user) {
  auto& m = *static_cast<MeshPaint*>(user);
  if (m.canvas->budget == 0) return kBudgetSpent;
  const ZPGouraudVertex* v[3] = {a, b, c};
  double x[3], y[3];
  for (int i = 0; i < 3; i++) {
    const ZPMatrix& t = *m.toDevice;
    x[i] = static_cast<double>(t.a) * v[i]->x + static_cast<double>(t.c) * v[i]->y + t.e;
    y[i] = static_cast<double>(t.b) * v[i]->x + static_cast<double>(t.d) * v[i]->y + t.f;
  }
  const float* values[3] = {a->values, b->values, c->values};
  return triangleOut(m, x, y, values);
}

// Subdivision of a patch into n x n cells of two triangles each: about four device pixels a cell
// edge, at least 2 and at most 64 cells a side.
int patchSteps(const ZPGouraudPatch& p, const ZPMatrix& t) {
  // The longest leg of the control net, in device pixels, times the three legs of a curve stands
  // for the length of a side. A longest leg of 20 pixels gives 60, so 15 cells a side.
  double extent = 0;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 3; j++) {
      // The first pair of differences runs along the second index, the other along the first. The
      // matrix's translation is left out because it cancels in a difference.
      double dx0 = p.px[i][j + 1] - p.px[i][j], dy0 = p.py[i][j + 1] - p.py[i][j];
      double dx1 = p.px[j + 1][i] - p.px[j][i], dy1 = p.py[j + 1][i] - p.py[j][i];
      double l0 = std::hypot(t.a * dx0 + t.c * dy0, t.b * dx0 + t.d * dy0);
      double l1 = std::hypot(t.a * dx1 + t.c * dy1, t.b * dx1 + t.d * dy1);
      extent = std::max({extent, l0 * 3, l1 * 3});
    }
  // Without this an infinite extent would be clamped to 64, the costliest cut.
  if (!std::isfinite(extent)) return 2;
  return static_cast<int>(std::clamp(std::ceil(extent / 4.0), 2.0, 64.0));
}

int paintPatch(MeshPaint& m, const ZPGouraudShade* mesh, size_t index, int steps) {
  const ZPGouraudPatch& p = mesh->patches[index];
  const int valueCount = mesh->valueCount;
  const float* colours[4];
  for (int k = 0; k < 4; k++) {
    colours[k] = zpGouraudPatchColour(mesh, index, k);
    // A patch without all four corner colours is passed over, and 0 lets the rest of the mesh go
    // on.
    if (!colours[k]) return 0;
  }
  const int n = steps;
  // n cells a side need n + 1 points: 64 steps make 65 x 65, or 4225, grid points.
  std::vector<double> gx((n + 1) * (n + 1)), gy((n + 1) * (n + 1));
  std::vector<float> gv(static_cast<size_t>((n + 1) * (n + 1) * ZP_GOURAUD_MAX_VALUES));
  const ZPMatrix& t = *m.toDevice;
  for (int i = 0; i <= n; i++)
    for (int j = 0; j <= n; j++) {
      const float u = static_cast<float>(i) / n, v = static_cast<float>(j) / n;
      float sx, sy;
      zpGouraudPatchPoint(&p, u, v, &sx, &sy);
      // Points of equal u lie next to each other, with v running fastest; the corner indices below
      // rely on this layout.
      const size_t at = static_cast<size_t>(i * (n + 1) + j);
      gx[at] = static_cast<double>(t.a) * sx + static_cast<double>(t.c) * sy + t.e;
      gy[at] = static_cast<double>(t.b) * sx + static_cast<double>(t.d) * sy + t.f;
      // Colours are bilinear in (u, v) between the corners (0,0), (0,1), (1,1), (1,0).
      float* out = &gv[at * ZP_GOURAUD_MAX_VALUES];
      for (int k = 0; k < valueCount; k++)
        out[k] = (1 - u) * (1 - v) * colours[0][k] + (1 - u) * v * colours[1][k] + u * v * colours[2][k] +
                 u * (1 - v) * colours[3][k];
    }
  // Where a patch folds over itself the point of larger v shows, then of larger u: cells are
  // painted in increasing v, and in increasing u within a row.
  // Without a Function each grid point's colour is prepared for the device once, not once for
  // every triangle it is a corner of.
  std::vector<float> device;
  if (!m.lut) {
    device.resize(static_cast<size_t>((n + 1) * (n + 1) * RIP_SHADE_MAX_CHANNELS));
    for (size_t at = 0; at < gx.size(); at++)
      if (int rc = deviceValues(m, &gv[at * ZP_GOURAUD_MAX_VALUES], &device[at * RIP_SHADE_MAX_CHANNELS])) return rc;
  }
  // Later cells overwrite earlier ones on the canvas, so swapping these loops would change which
  // part of a folded patch shows.
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      // One step in v is the next index, one step in u is n + 1 further. With n 2, i 1 and j 0 the
      // corners are 3, 4, 6 and 7.
      const size_t c00 = static_cast<size_t>(i * (n + 1) + j), c01 = c00 + 1, c10 = c00 + static_cast<size_t>(n + 1),
                   c11 = c10 + 1;
      // Both triangles include the diagonal from c00 to c11, so together they fill the cell.
      const size_t tri[2][3] = {{c00, c01, c11}, {c00, c11, c10}};
      for (const auto& corner : tri) {
        double x[3], y[3];
        const float* values[3];
        float prepared[3][RIP_SHADE_MAX_CHANNELS];
        for (int k = 0; k < 3; k++) {
          x[k] = gx[corner[k]];
          y[k] = gy[corner[k]];
          values[k] = &gv[corner[k] * ZP_GOURAUD_MAX_VALUES];
          // Filled only without a lut, and read only in that case below.
          if (!m.lut) std::copy_n(&device[corner[k] * RIP_SHADE_MAX_CHANNELS], RIP_SHADE_MAX_CHANNELS, prepared[k]);
        }
        if (m.lut) {
          if (int rc = triangleOut(m, x, y, values)) return rc;
        } else {
          ripGouraudTriangle(m.rs, m.canvas, x, y, prepared);
        }
      }
    }
  return 0;
}

}  // namespace

int ripShadeFreeFormMesh(RendStruct* rs, RipShadeCanvas* canvas, ZPT2P* record, const ZPGouraudShade* mesh,
                         const ZPMatrix& toDevice, const uint8_t* lut) {
  if (!rs || !canvas || !record || !mesh) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "ripShadeFreeFormMesh");
    return DVK_ERR_INVALID_ARG;
  }
  if (canvas->pixels.empty()) return 0;
  MeshPaint m{rs, canvas, record, &toDevice, lut, 0};
  const int64_t area = static_cast<int64_t>(canvas->width) * canvas->height;
  // Limits the work of a mesh that paints the same pixels over and over. The floor of 4,194,304
  // units keeps a small canvas from running out early.
  canvas->budget = std::max<int64_t>(area * RIP_SHADE_MESH_COVERAGE, int64_t{1} << 22);
  struct Unlimit {
    RipShadeCanvas* c;
    // Runs on each way out, errors and exceptions included, so triangles painted on this canvas
    // afterwards are not held to the mesh's budget.
    ~Unlimit() { c->budget = -1; }
  } unlimit{canvas};
  try {
    // Types 4 and 5 are PDF's free-form and lattice triangle meshes; other types are painted from
    // the patch list.
    if (mesh->shadingType == 4 || mesh->shadingType == 5) {
      int rc = zpGouraudShadeTriangles(mesh, meshTriangle, &m);
      // A spent budget is not an error: what has been painted so far is the result.
      return rc == kBudgetSpent ? 0 : rc;
    }
    // Patches: the finer cut while the whole mesh stays within the triangle budget.
    const int64_t patches = static_cast<int64_t>(mesh->patches.size());
    // The cap is halved for the whole mesh at once: 100 patches at 64 steps make 819,200
    // triangles, at 32 steps 204,800. It stops at 2, however many patches there are.
    int cap = 64;
    while (cap > 2 && patches * cap * cap * 2 > RIP_SHADE_MAX_TRIANGLES) cap /= 2;
    for (size_t i = 0; i < mesh->patches.size(); i++) {
      // Checked between patches; within a patch scanTriangle itself stops painting once the budget
      // is 0.
      if (canvas->budget == 0) break;  // the mesh has painted all it may
      int steps = std::min(patchSteps(mesh->patches[i], toDevice), cap);
      if (int rc = paintPatch(m, mesh, i, steps)) return rc;
    }
  } catch (const std::bad_alloc&) {
    // The grids paintPatch allocates can end up here; patches painted before stay on the canvas.
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "mesh shading");
    return DVK_ERR_NO_MEMORY;
  }
  return 0;
}
