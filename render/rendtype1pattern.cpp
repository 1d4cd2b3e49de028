// Tiling pattern cells and their use as the paint of a path.
#include "render/rendtype1pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "content/zpcontentstate.h"
#include "content/zppattern.h"
#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "render/rendpixel.h"
#include "render/rendspan.h"
#include "render/ripcallbacks.h"
#include "render/riputils.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "content/zpdisplaylist.h"

namespace {

int dictError(const char* message) {
  DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr(message));
  return DVK_ERR_NO_SUCH_OBJECT;
}

bool finiteNumber(ZPObj* value, float* out) {
  if (!value || (value->kind != ZPOBJ_INT && value->kind != ZPOBJ_REAL)) return false;
  *out = zpObjGetReal(value);
  return std::isfinite(*out);
}

// Affine maps in double precision: the sampler of a page-sized fill must not drift by a pixel.
struct Affine {
  double a, b, c, d, e, f;
};

Affine affineOf(const ZPMatrix& m) { return Affine{m.a, m.b, m.c, m.d, m.e, m.f}; }

// first followed by second.
Affine concat(const Affine& p, const Affine& q) {
  return Affine{p.a * q.a + p.b * q.c,       p.a * q.b + p.b * q.d,       p.c * q.a + p.d * q.c,
                p.c * q.b + p.d * q.d,       p.e * q.a + p.f * q.c + q.e, p.e * q.b + p.f * q.d + q.f};
}

bool finiteAffine(const Affine& m) {
  return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
         std::isfinite(m.e) && std::isfinite(m.f);
}

bool invert(const Affine& m, Affine* out) {
  double det = m.a * m.d - m.b * m.c;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
  Affine r{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
  r.e = -(m.e * r.a + m.f * r.c);
  r.f = -(m.e * r.b + m.f * r.d);
  if (!finiteAffine(r)) return false;
  *out = r;
  return true;
}

// The space the pattern's Matrix maps to, in page space: the default space of the content that
// painted the path, followed by what editing did to the path since it was read.
Affine contentBase(const RendStruct* rs, ZPVisual* path) {
  ZPMatrix base;
  zpMatrixSetIdentity(&base);
  if (rs->job->page && zpPatternBaseMatrix(rs->job->page, path, &base) != 0) {
    dvkErrorClear();
    zpMatrixSetIdentity(&base);
  }
  // Editing moves the pattern's own Matrix with its path, so the path's edit matrix is not added.
  return affineOf(base);
}

// A pattern painted as plain black: inside glyph procedures, too deep inside other cells, or once
// the cells of one fill are used up.
int paintBlack(RendStruct* rs, ZPVisual* path, int stroke) {
  ZPColour black{}, prepared{};
  zpColourSetBlack(&black);
  int visible = 1;
  ZPRect box = path->bbox;
  int rc = ripPrepareColour(rs, &prepared, &black, &box, &rs->geom.pageMatrix, 0, &visible);
  if (rc || !visible) return rc;
  if (!stroke) return ripFillPathWith(rs, path, &prepared);
  float widthPx = zpGetShowOutlines() ? 0.0f : zpPathGetLineWidthOf(path) * rs->geom.scaleY;
  return ripStrokePathWith(rs, path, &prepared, widthPx);
}

// Everything of the band a cell substitutes while its content is drawn.
struct BandState {
  struct {
    uint8_t* bitmap;
    uint8_t* clipMap1;
    uint8_t* clipMap2;
    int32_t clipMapSize, clipMapWidth;
    uint8_t clipMap1Plain, clipMapActive, clipMap1Unfilled;
  } band;
  struct {
    int32_t bandBytes, rowBytes, pixelWidth, pixelHeight, bandHeight, firstRow, endRow, bandIndex;
    int32_t devTop, devBottom, devLeft, devRight;
    ZPRect bandRect, area;
    ZPMatrix pageMatrix;
    float scaleX, scaleY;
  } geom;
  struct {
    float top, bottom, left, right;
    int32_t topI, bottomI, leftI, rightI;
    uint8_t dirty, text, notRect;
    int32_t level;
    RipClipLevel stack[RIP_CLIP_LEVELS];
    RipPoint* poly;
    int32_t polyCount;
  } clip;
  struct {
    RendSetPixelFn putPoint;
    RendSetSpanFn putSpan;
    RendSetRectFn putRect;
    RendWriters writers;
    uint8_t redirect;
  } device;
  struct {
    RendBitmap* target;
    uint8_t targetMode;
  } out;
  struct {
    uint8_t noCull, paintType;
    ZPVisual* visual;
    ZPVisual* previousVisual;
  } walk;
  struct {
    uint8_t blendMode;
    float opacity;
    int32_t overprint;
  } transparency;
  struct {
    ZPRect dirty;
  } progress;
};

// Copies the band fields one way or the other: a saved state and the run have the same names, so
// one list serves both and the save and the restore cannot drift apart.
template <class To, class From>
void copyBandFields(To* t, const From* f) {
  t->band.bitmap = f->band.bitmap;
  t->geom.bandBytes = f->geom.bandBytes, t->geom.rowBytes = f->geom.rowBytes;
  t->geom.pixelWidth = f->geom.pixelWidth, t->geom.pixelHeight = f->geom.pixelHeight,
  t->geom.bandHeight = f->geom.bandHeight;
  t->geom.firstRow = f->geom.firstRow, t->geom.endRow = f->geom.endRow, t->geom.bandIndex = f->geom.bandIndex;
  t->geom.devTop = f->geom.devTop, t->geom.devBottom = f->geom.devBottom, t->geom.devLeft = f->geom.devLeft,
  t->geom.devRight = f->geom.devRight;
  t->geom.bandRect = f->geom.bandRect, t->geom.area = f->geom.area;
  t->clip.top = f->clip.top, t->clip.bottom = f->clip.bottom, t->clip.left = f->clip.left,
  t->clip.right = f->clip.right;
  t->clip.topI = f->clip.topI, t->clip.bottomI = f->clip.bottomI;
  t->clip.leftI = f->clip.leftI, t->clip.rightI = f->clip.rightI;
  t->band.clipMap1 = f->band.clipMap1, t->band.clipMap2 = f->band.clipMap2;
  t->band.clipMapSize = f->band.clipMapSize, t->band.clipMapWidth = f->band.clipMapWidth;
  t->band.clipMap1Plain = f->band.clipMap1Plain, t->device.redirect = f->device.redirect,
  t->band.clipMapActive = f->band.clipMapActive;
  t->band.clipMap1Unfilled = f->band.clipMap1Unfilled, t->clip.dirty = f->clip.dirty, t->clip.text = f->clip.text;
  t->clip.notRect = f->clip.notRect;
  t->clip.level = f->clip.level;
  static_assert(sizeof t->clip.stack == sizeof f->clip.stack);
  std::memcpy(t->clip.stack, f->clip.stack, sizeof t->clip.stack);
  t->clip.poly = f->clip.poly, t->clip.polyCount = f->clip.polyCount;
  t->device.putPoint = f->device.putPoint, t->device.putSpan = f->device.putSpan, t->device.putRect = f->device.putRect;
  t->device.writers = f->device.writers;
  t->out.target = f->out.target;
  t->out.targetMode = f->out.targetMode, t->walk.noCull = f->walk.noCull, t->walk.paintType = f->walk.paintType;
  t->transparency.blendMode = f->transparency.blendMode;
  t->geom.pageMatrix = f->geom.pageMatrix;
  t->geom.scaleX = f->geom.scaleX, t->geom.scaleY = f->geom.scaleY, t->transparency.opacity = f->transparency.opacity;
  t->transparency.overprint = f->transparency.overprint;
  t->walk.visual = f->walk.visual, t->walk.previousVisual = f->walk.previousVisual;
  t->progress.dirty = f->progress.dirty;
}

void saveBand(const RendStruct* rs, BandState* s) { copyBandFields(s, rs); }

void restoreBand(RendStruct* rs, const BandState* s) { copyBandFields(rs, s); }

// The geometry of the cell: the part of one period that the BBox covers (all of it when the BBox
// is larger than the steps), at device resolution.
struct CellGeometry {
  int32_t width, rows;     // cell pixels
  double kx, ky;           // cell pixels per pattern unit along each pattern axis
  double periodX, periodY; // |XStep|, |YStep| in pattern units
  double spanX, spanY;     // the extent of the cell in pattern units
  RipPatternSampler sampler;
};

// toDevice maps pattern space to raster pixels. False when the pattern paints nothing (a singular
// matrix).
bool cellGeometry(const RipPatternDict& dict, const Affine& toDevice, CellGeometry* g) {
  Affine inverse;
  if (!finiteAffine(toDevice) || !invert(toDevice, &inverse)) return false;
  // Device pixels along one pattern unit of each axis.
  double ux = std::hypot(toDevice.a, toDevice.b), uy = std::hypot(toDevice.c, toDevice.d);
  if (!(ux > 0) || !(uy > 0)) return false;
  // A step of 0 (or one too small to see) tiles with a step of one device pixel.
  g->periodX = std::max<double>(std::fabs(dict.xStep), 1.0 / ux);
  g->periodY = std::max<double>(std::fabs(dict.yStep), 1.0 / uy);
  double bw = static_cast<double>(dict.bbox.right) - dict.bbox.left;
  double bh = static_cast<double>(dict.bbox.top) - dict.bbox.bottom;
  // Beyond the BBox nothing is painted: a cell smaller than its steps leaves gaps, and a pattern of
  // huge steps (one tile meant) costs no more than its BBox.
  g->spanX = std::clamp(bw, 1.0 / ux, g->periodX);
  g->spanY = std::clamp(bh, 1.0 / uy, g->periodY);
  double w = std::max(1.0, std::ceil(g->spanX * ux - 1e-6)), h = std::max(1.0, std::ceil(g->spanY * uy - 1e-6));
  // A huge cell is drawn at a lower resolution: memory stays bounded, the picture coarser.
  const double most = static_cast<double>(RIP_PATTERN_MAX_CELL_PIXELS);
  double pixels = w * h;
  if (!(pixels <= most)) {
    double shrink = std::sqrt(most / pixels);
    w = std::max(1.0, std::floor(std::min(w * shrink, most)));
    h = std::max(1.0, std::floor(std::min(h * shrink, most / w)));
  }
  g->width = static_cast<int32_t>(w);
  g->rows = static_cast<int32_t>(h);
  g->kx = w / g->spanX;
  g->ky = h / g->spanY;
  // Cell position of a raster point: pattern point (inverse), less the BBox corner, in cell pixels.
  double x0 = dict.bbox.left, y0 = dict.bbox.bottom;
  g->sampler = RipPatternSampler{g->kx * inverse.a, g->kx * inverse.c, g->kx * (inverse.e - x0),
                                 g->ky * inverse.b, g->ky * inverse.d, g->ky * (inverse.f - y0),
                                 g->periodX * g->kx, g->periodY * g->ky};
  const RipPatternSampler& s = g->sampler;
  return std::isfinite(s.ax) && std::isfinite(s.bx) && std::isfinite(s.cx) && std::isfinite(s.ay) &&
         std::isfinite(s.by) && std::isfinite(s.cy) && std::isfinite(s.periodX) && std::isfinite(s.periodY) &&
         s.periodX >= 1.0 - 1e-9 && s.periodY >= 1.0 - 1e-9;
}

// Scratch of one cell drawing; everything is freed when it goes.
struct CellMemory {
  uint8_t* clipMap1 = nullptr;
  uint8_t* clipMap2 = nullptr;
  DVKChain* pool = nullptr;
  ~CellMemory() {
    free(clipMap1);
    free(clipMap2);
    if (pool) dvkChainFree(pool);
  }
};

// The pattern's content as a private chain of visuals in pattern space (never the page's list).
ZPVisual* parseContent(RendStruct* rs, ZPStream* stream, ZPDict* dict, DVKChain* pool, int* rc) {
  *rc = 0;
  ZPPage* page = rs->job->page;
  if (!page || !stream) return nullptr;
  auto gstate = std::make_unique<ZPGState>();
  ZPMatrix identity;
  zpMatrixSetIdentity(&identity);
  zpGStateInit(gstate.get(), &identity);
  // The run takes its CTM from the page's current one; the content starts in pattern space.
  ZPMatrix kept = page->run->gstate.ctm;
  page->run->gstate.ctm = identity;
  *rc = zpPagePushFormResources(page, dict);
  ZPVisual* first = nullptr;
  if (!*rc) {
    first = zpPageParseStreamToVisuals(page, stream, pool, &identity, gstate.get());
    zpPagePopFormResources(page);
    // Content that cannot be read draws what was read of it, as a page does.
    if (!first) dvkErrorClear();
  }
  page->run->gstate.ctm = kept;
  return first;
}

// Draws the pattern's content into the cell, once for every copy of the BBox that reaches the
// period (BBoxes larger than the steps overlap their neighbours).
int drawCell(RendStruct* rs, RendBitmap* cell, const RipPatternDict& dict, const CellGeometry& g, ZPVisual* first) {
  CellMemory memory;
  size_t mapBytes = static_cast<size_t>(g.width) * static_cast<size_t>(g.rows);
  memory.clipMap1 = static_cast<uint8_t*>(dvkMalloc(mapBytes, "clipmap1"));
  memory.clipMap2 = static_cast<uint8_t*>(dvkCalloc(mapBytes, "clipmap2"));
  if (!memory.clipMap1 || !memory.clipMap2) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::memset(memory.clipMap1, 255, mapBytes);

  BandState saved;
  saveBand(rs, &saved);
  rs->band.bitmap = cell->data;
  rs->geom.bandBytes = cell->size;
  rs->geom.rowBytes = static_cast<int32_t>((static_cast<int64_t>(rs->device.bitsPerPixel) * g.width + 7) / 8);
  rs->geom.pixelWidth = g.width;
  rs->geom.pixelHeight = g.rows;
  rs->geom.bandHeight = g.rows;
  rs->geom.firstRow = 0;
  rs->geom.endRow = g.rows;
  rs->geom.devLeft = 0, rs->geom.devBottom = 0, rs->geom.devRight = g.width, rs->geom.devTop = g.rows;
  rs->geom.bandRect = ZPRect{float(g.rows), 0.0f, 0.0f, float(g.width)};
  // Nothing in the cell is culled against the page.
  rs->geom.area = ZPRect{1e30f, -1e30f, -1e30f, 1e30f};
  rs->band.clipMapWidth = g.width;
  rs->band.clipMapSize = static_cast<int32_t>(mapBytes);
  rs->band.clipMap2 = memory.clipMap2;
  rs->device.redirect = 0;
  std::memset(rs->clip.stack, 0, sizeof rs->clip.stack);
  rs->clip.poly = nullptr, rs->clip.polyCount = 0;
  rs->out.target = cell;
  rs->out.targetMode = 1;
  rs->walk.noCull = 0;
  rs->transparency.opacity = 1.0f;
  rs->transparency.blendMode = 0;
  rs->transparency.overprint = 0;
  // The mask device keeps its cells in grey: the mask writers only ask where the cell painted.
  int cellDevice =
      rs->device.code == RIP_DEVICE_MASK ? static_cast<int>(RIP_DEVICE_GREY) : static_cast<int>(rs->device.code);
  int rc = rendFillTargetWriters(&rs->device.writers, cellDevice);
  if (!rc && rs->device.code == RIP_DEVICE_BGRA) {
    // The cell holds its pixels in component order whatever the device: images come in through
    // the encoder too, so it is the RGBA one while the cell is drawn.
    RendWriters rgba{};
    if (rendFillWriters(&rgba, RIP_DEVICE_RGBA) == 0) rs->device.writers.encodeColour = rgba.encodeColour;
  }
  rs->device.putPoint = rs->device.writers.setPixel;
  rs->device.putSpan = rs->device.writers.setSpan;
  rs->device.putRect = rs->device.writers.setRect;

  // Copies of the BBox shifted back by whole periods that reach the cell (a BBox larger than the
  // steps overlaps its neighbours); the cell starts at the BBox corner.
  double bw = static_cast<double>(dict.bbox.right) - dict.bbox.left;
  double bh = static_cast<double>(dict.bbox.top) - dict.bbox.bottom;
  int64_t spanX = static_cast<int64_t>(std::min(std::ceil(bw / g.periodX), double(RIP_PATTERN_MAX_COPIES)));
  int64_t spanY = static_cast<int64_t>(std::min(std::ceil(bh / g.periodY), double(RIP_PATTERN_MAX_COPIES)));
  spanX = std::max<int64_t>(spanX, 1), spanY = std::max<int64_t>(spanY, 1);
  int copies = 0;
  for (int64_t j = 0; !rc && j < spanY && copies < RIP_PATTERN_MAX_COPIES; j++) {
    for (int64_t i = 0; !rc && i < spanX && copies < RIP_PATTERN_MAX_COPIES; i++, copies++) {
      double shiftX = -static_cast<double>(i) * g.periodX, shiftY = -static_cast<double>(j) * g.periodY;
      zpMatrixSetIdentity(&rs->geom.pageMatrix);
      rs->geom.pageMatrix.e = static_cast<float>(shiftX - dict.bbox.left);
      rs->geom.pageMatrix.f = static_cast<float>(shiftY - dict.bbox.bottom);
      rs->geom.scaleX = static_cast<float>(g.kx);
      rs->geom.scaleY = static_cast<float>(g.ky);
      // The content is clipped to its BBox: a rectangle of the cell, whose axes are pattern space's.
      float left = static_cast<float>(shiftX * g.kx), bottom = static_cast<float>(shiftY * g.ky);
      rs->clip.left = std::max(0.0f, left);
      rs->clip.bottom = std::max(0.0f, bottom);
      rs->clip.right = std::min(float(g.width), left + static_cast<float>(bw * g.kx));
      rs->clip.top = std::min(float(g.rows), bottom + static_cast<float>(bh * g.ky));
      if (!(rs->clip.right > rs->clip.left && rs->clip.top > rs->clip.bottom)) continue;
      rs->clip.leftI = static_cast<int32_t>(std::lround(rs->clip.left));
      rs->clip.rightI = static_cast<int32_t>(std::lround(rs->clip.right));
      rs->clip.topI = static_cast<int32_t>(std::lround(rs->clip.top));
      rs->clip.bottomI = static_cast<int32_t>(std::lround(rs->clip.bottom));
      std::memset(memory.clipMap1, 255, mapBytes);
      rs->band.clipMap1 = memory.clipMap1;
      rs->band.clipMap1Plain = 1, rs->band.clipMapActive = 0, rs->band.clipMap1Unfilled = 0, rs->clip.dirty = 0;
      rs->clip.text = 0, rs->clip.notRect = 0;
      rs->clip.level = 0;
      // Text in a nested walk switches culling off for what follows it; each copy starts afresh.
      rs->walk.noCull = 0;
      rc = dvkProcessDisplayListX(rs, first, &rs->callbacks, nullptr, nullptr, 1);
      // Clip maps the content's clips made are the cell's own.
      ripFreeSavedClips(rs);
      if (rs->band.clipMap1 != memory.clipMap1) free(rs->band.clipMap1);
      rs->band.clipMap1 = memory.clipMap1;
    }
  }
  restoreBand(rs, &saved);
  return rc;
}

}  // namespace

int parsePatternDict(ZPDict* dict, RipPatternDict* out) {
  if (!dict || !out) return dictError("invalid pattern: no paint type in dict\n");
  ZPObj* paint = zpDictProbe(dict, "PaintType");
  if (!paint || paint->kind != ZPOBJ_INT) return dictError("invalid pattern: no paint type in dict\n");
  out->paintType = static_cast<int32_t>(paint->payload.i);
  ZPObj* tiling = zpDictProbe(dict, "TilingType");
  if (!tiling || tiling->kind != ZPOBJ_INT) return dictError("invalid pattern: no tiling type in dict\n");
  out->tilingType = static_cast<int32_t>(tiling->payload.i);
  if (!finiteNumber(zpDictProbe(dict, "XStep"), &out->xStep)) return dictError("invalid pattern: no xstep type in dict\n");
  if (!finiteNumber(zpDictProbe(dict, "YStep"), &out->yStep)) return dictError("ystep for a pattern\n");
  ZPObj* box = zpDictProbe(dict, "BBox");
  float r[4];
  bool boxOk = box && box->kind == ZPOBJ_ARRAY && zpArrayGetCount(box->payload.array) >= 4;
  for (int i = 0; boxOk && i < 4; i++) boxOk = finiteNumber(zpArrayGet(box->payload.array, i), &r[i]);
  if (!boxOk) {
    dvkErrorClear();
    return dictError("invalid pattern: no bbox in dict\n");
  }
  out->bbox = ZPRect{std::max(r[1], r[3]), std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2])};
  if (zpDictGetMatrix(dict, "Matrix", &out->matrix)) {
    dvkErrorClear();
    return dictError("an error occurred parsing the pattern matrix");
  }
  return 0;
}

RendBitmap* ripPatternCreate(RendStruct* rs) {
  if (!rs) return nullptr;
  auto* cell = static_cast<RendBitmap*>(dvkCalloc(sizeof(RendBitmap), "ripPatternCreate"));
  if (!cell) {
    DVKERR(DVK_ERR_NO_MEMORY, "ripPatternCreate");
    return nullptr;
  }
  cell->outer = rs->out.target;
  rs->out.target = cell;
  return cell;
}

void ripPatternRelease(RendStruct* rs) {
  if (!rs || !rs->out.target) return;
  RendBitmap* cell = rs->out.target;
  rs->out.target = cell->outer;
  free(cell->data);
  free(cell->shape);
  free(cell);
}

int ripTilingPaintPath(RendStruct* rs, ZPVisual* path, const ZPColour* pattern, int stroke) {
  if (!rs || !path || !pattern) return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  RipPatternState outermost{};
  bool top = rs->pattern == nullptr;
  if (top) rs->pattern = &outermost;
  struct Leave {
    RendStruct* rs;
    bool top;
    ~Leave() {
      if (top) rs->pattern = nullptr;
    }
  } leave{rs, top};
  RipPatternState* state = rs->pattern;

  // Glyph procedures paint patterns black, and so does a cell too deep inside others or one past
  // the number of cells a fill may draw (a pattern that uses itself ends here).
  if (rs->walk.noCull || state->depth >= RIP_PATTERN_MAX_DEPTH || state->cellsDrawn >= RIP_PATTERN_MAX_CELLS)
    return paintBlack(rs, path, stroke);

  RipPatternDict dict{};
  int rc = parsePatternDict(pattern->patternDict, &dict);
  if (rc) return rc;
  float widthPx = zpGetShowOutlines() ? 0.0f : zpPathGetLineWidthOf(path) * rs->geom.scaleY;

  // Pattern space to raster pixels.
  Affine device = concat(concat(affineOf(dict.matrix), contentBase(rs, path)), affineOf(rs->geom.pageMatrix));
  device = concat(device, Affine{rs->geom.scaleX, 0, 0, rs->geom.scaleY, 0, 0});
  CellGeometry g{};
  if (!cellGeometry(dict, device, &g)) return 0;  // a singular pattern matrix paints nothing

  // The uncoloured pattern's underlying colour, for the device.
  ZPColour paint{};
  if (dict.paintType != 1) {
    ZPColour underlying{};
    if (pattern->base) underlying = *pattern->base;
    else zpColourSetGray(&underlying, 0);
    int n = std::min<int>(underlying.count, ZP_COLOUR_MAX_COMPONENTS);
    if (pattern->base)
      for (int i = 0; i < n; i++) underlying.components[i] = pattern->components[i];
    int visible = 1;
    ZPRect box = path->bbox;
    rc = ripPrepareColour(rs, &paint, &underlying, &box, &rs->geom.pageMatrix, 0, &visible);
    if (rc || !visible) return rc;
  }

  RendBitmap* cell = ripPatternCreate(rs);
  if (!cell) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The cell is the current target only while its content is drawn and sampled.
  rs->out.target = cell->outer;
  struct Release {
    RendStruct* rs;
    RendBitmap* cell;
    ~Release() {
      RendBitmap* current = rs->out.target;
      rs->out.target = cell;
      ripPatternRelease(rs);
      rs->out.target = current;
    }
  } release{rs, cell};

  int64_t pixels = static_cast<int64_t>(g.width) * g.rows;
  int64_t bytes = rs->device.bitsPerPixel == 1 ? g.rows * ((static_cast<int64_t>(g.width) + 7) / 8)
                                               : pixels * std::max(1, rs->device.bitsPerPixel / 8);
  cell->data = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(bytes), "dvkPattern image data"));
  cell->shape = static_cast<uint8_t*>(dvkCalloc(static_cast<size_t>(pixels), "pattern clipmap"));
  if (!cell->data || !cell->shape) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::memset(cell->data, 255, static_cast<size_t>(bytes));
  cell->paintType = static_cast<uint8_t>(dict.paintType == 1 ? 1 : 2);
  cell->shapeStride = g.width;
  cell->rows = g.rows;
  cell->width = g.width;
  cell->size = static_cast<int32_t>(bytes);
  cell->stepX = g.width;
  cell->stepY = g.rows;

  // The content, drawn one level deeper.
  {
    CellMemory content;
    content.pool = dvkChainCreate(16384);
    if (!content.pool) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPVisual* first = parseContent(rs, pattern->patternStream, pattern->patternDict, content.pool, &rc);
    if (rc) return rc;
    state->cellsDrawn++;
    state->depth++;
    if (first) {
      // What the walk keeps with the cell's visuals (an inline image's samples) goes into the
      // cell's pool, and decoded pixels are released, before the pool goes.
      ZPPage* page = rs->job->page;
      DVKChain* pagePool = page ? page->visPool : nullptr;
      if (page) page->visPool = content.pool;
      rc = drawCell(rs, cell, dict, g, first);
      if (page) {
        page->visPool = pagePool;
        zpVisualListFreePixels(page->doc, first);
      }
    }
    state->depth--;
    if (rc) return rc;
  }

  // The path painted through the pattern writers, each pixel taken from the cell.
  const RendBitmap* savedSampled = state->sampled;
  RipPatternSampler savedSampler = state->sampler;
  RendSetPixelFn savedPoint = rs->device.putPoint;
  RendSetSpanFn savedSpan = rs->device.putSpan;
  RendSetRectFn savedRect = rs->device.putRect;
  RendBitmap* savedTarget = rs->out.target;
  state->sampled = cell;
  state->sampler = g.sampler;
  rs->out.target = cell;
  rs->device.putPoint = rs->device.writers.setPatternPixel;
  rs->device.putSpan = rs->device.writers.setPatternSpan;
  rs->device.putRect = rs->device.writers.setPatternRect;
  if (dict.paintType == 1) zpColourSetGray(&paint, 0);
  rc = stroke ? ripStrokePathWith(rs, path, &paint, widthPx) : ripFillPathWith(rs, path, &paint);
  rs->device.putPoint = savedPoint;
  rs->device.putSpan = savedSpan;
  rs->device.putRect = savedRect;
  rs->out.target = savedTarget;
  state->sampled = savedSampled;
  state->sampler = savedSampler;
  return rc;
}
