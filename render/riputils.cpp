// Band memory, clip maps and drawing set-up shared by the band loop and the callbacks.
#include "render/riputils.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpfuncs_image.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "render/rendimage.h"
#include "render/rendpattern.h"
#include "render/ripcallbacks.h"
#include "render/rip.h"
#include "runtime/quad.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "content/zpdoccontent.h"

int ripCheckOutputSize(double width, double height) {
  if (std::isnan(width) || std::isnan(height) || width > RIP_MAX_SIDE || height > RIP_MAX_SIDE ||
      width * height > RIP_MAX_PIXELS) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "a picture of %.0f x %.0f pixels is beyond the limits of the rasteriser", width,
           height);
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (!(width >= 1 && height >= 1)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zero height or width of output");
    return DVK_ERR_OUT_OF_RANGE;
  }
  return 0;
}

void ripSetScale(RendStruct* rs, float pageWidth, float pageHeight) {
  // Double precision so that a page of whole points gives the pixel count back exactly.
  double sx = rs->geom.outWidth;
  double sy = rs->geom.outHeight;
  if (pageWidth != 0) sx = (double)rs->geom.outWidth / pageWidth;
  if (pageHeight != 0) sy = (double)rs->geom.outHeight / pageHeight;
  rs->geom.scaleX = (float)sx;
  rs->geom.scaleY = (float)sy;
}

// Pages of a document with more than one page are drawn in one band whatever the budget, unless
// the job forces bands (pictures compared band by band).
static int ripSingleBandDoc(RendStruct* rs) {
  if (!rs->job->page || rs->job->forceBands) return 0;
  ZPDoc* doc = zpPageGetDoc(rs->job->page);
  return doc && zpDocGetPageCount(doc) > 1;
}

void ripComputeStripes(RendStruct* rs) {
  int64_t rowBytes = rs->geom.rowBytes;
  int64_t height = rs->geom.pixelHeight;
  if (rowBytes <= 0 || height <= 0) return;
  int64_t rows = height;
  if ((int64_t)rs->band.bandBudget < rowBytes * height && !ripSingleBandDoc(rs)) rows = rs->band.bandBudget / rowBytes;
  // A budget below one row would give bands of no rows: such a run draws one row a band.
  if (rows < 1) rows = 1;
  rs->geom.bandHeight = (int32_t)rows;
  rs->geom.fullBandRows = (int32_t)(rows * (height / rows));
  rs->geom.bandCount = (int32_t)(height / rows + (height % rows ? 1 : 0));
}

namespace {

// A band is cleared and drawn all over once: on large pages of huge size the whole band costs a
// few page faults instead of one per 4 KB page (the kernel gives them where it can; the block stays
// an ordinary malloc block, freed with free).
void ripAdviseHugePages(void* block, size_t bytes) {
  constexpr uintptr_t kHuge = 2u << 20;
  if (!block || bytes < kHuge) return;
  uintptr_t from = ((uintptr_t)block + kHuge - 1) & ~(kHuge - 1);
  uintptr_t to = ((uintptr_t)block + bytes) & ~(kHuge - 1);
  if (to > from) madvise((void*)from, to - from, MADV_HUGEPAGE);  // advice only: failure changes nothing
}

}  // namespace

int ripAllocateBand(RendStruct* rs) {
  for (;;) {
    int64_t rows =
        rs->geom.bandIndex == 0 ? (int64_t)rs->geom.pixelHeight - rs->geom.fullBandRows : rs->geom.bandHeight;
    if (rows <= 0 || rs->geom.rowBytes <= 0 || rs->geom.pixelWidth <= 0) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "zero height or width of output");
      return DVK_ERR_OUT_OF_RANGE;
    }
    int64_t bytes = (int64_t)rs->geom.rowBytes * rows;
    int64_t mapBytes = (int64_t)rs->geom.pixelWidth * rows;
    if (bytes > INT32_MAX || mapBytes > INT32_MAX) {
      DVKERR(DVK_ERR_NO_MEMORY, "stripes too large");
      return DVK_ERR_NO_MEMORY;
    }
    rs->geom.bandBytes = (int32_t)bytes;
    rs->band.bitmap = (uint8_t*)dvkMalloc((size_t)bytes, "ImageMemoryWrite");
    rs->band.clipMap1 = (uint8_t*)dvkMalloc((size_t)mapBytes, "clipmap1");
    // Zeroed as a clip path starts from it: a large block comes zeroed from the system, so the
    // pages no clip reaches are never touched.
    rs->band.clipMap2 = (uint8_t*)dvkCalloc((size_t)mapBytes, "clipmap2");
    if (rs->band.bitmap && rs->band.clipMap1 && rs->band.clipMap2) {
      ripAdviseHugePages(rs->band.bitmap, (size_t)bytes);
      ripAdviseHugePages(rs->band.clipMap1, (size_t)mapBytes);
      rs->band.clipMapSize = (int32_t)mapBytes;
      dvkErrorClear();
      return 0;
    }
    free(rs->band.bitmap);
    free(rs->band.clipMap1);
    free(rs->band.clipMap2);
    rs->band.bitmap = rs->band.clipMap1 = rs->band.clipMap2 = nullptr;
    rs->band.clipMapSize = 0;
    rs->band.bandBudget /= 2;
    if ((int64_t)rs->band.bandBudget < bytes || rs->geom.bandHeight <= 1) {
      DVKERR(DVK_ERR_NO_MEMORY, "stripes too large");
      return DVK_ERR_NO_MEMORY;
    }
    ripComputeStripes(rs);
  }
}

void ripFillClipMap1(RendStruct* rs) {
  if (!rs->band.clipMap1Unfilled) return;
  rs->band.clipMap1Unfilled = 0;
  if (rs->band.clipMap1 && rs->band.clipMapSize > 0) memset(rs->band.clipMap1, 255, (size_t)rs->band.clipMapSize);
}

void ripCombineClipMaps(RendStruct* rs, int clear) {
  if (!rs->band.clipMap1 || !rs->band.clipMap2 || rs->band.clipMapSize <= 0) return;
  size_t n = (size_t)rs->band.clipMapSize;
  if (clear) {
    memset(rs->band.clipMap2, 0, n);
    return;
  }
  ripFillClipMap1(rs);
  if (rs->band.clipMap1Plain) {
    memcpy(rs->band.clipMap1, rs->band.clipMap2, n);
    return;
  }
  // Clip map 1 holds coverage (anti-aliased clipping paths), so maps combine by product, rounded:
  // (a*b+127)/255, computed as ((t + (t >> 8)) >> 8) with t = a*b + 128, which is the same for every
  // pair of bytes and keeps 0/255 maps exactly as an intersection. Blocks of 16 bytes with a fixed
  // count let the compiler turn the inner loop into vector code; the tail goes byte by byte.
  uint8_t* __restrict one = rs->band.clipMap1;
  const uint8_t* __restrict two = rs->band.clipMap2;
  size_t i = 0;
  for (; i + 16 <= n; i += 16)
    for (size_t k = 0; k < 16; k++) one[i + k] = ripCoverageProduct(one[i + k], two[i + k]);
  for (; i < n; i++) one[i] = ripCoverageProduct(one[i], two[i]);
}

int ripPrepareColour(RendStruct* rs, ZPColour* out, const ZPColour* in, const ZPRect* area, const ZPMatrix* matrix,
                     int flags, int* visible) {
  (void)area, (void)matrix, (void)flags;  // they reach the pattern and shading set-up only
  if (!rs || !out || !in) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripPrepareColour");
    return DVK_ERR_INVALID_ARG;
  }
  ZPColour colour = *in;
  if (rs->walk.colourOverride) zpColourSetGray(&colour, 0);
  // Where a pattern or shading cannot be painted as such (text, image masks), its plain stand-in is.
  if (colour.kind == ZP_CS_PATTERN || colour.kind == ZP_CS_SHADE) {
    ZPColour plain{};
    int rc = ripPatternPlainColour(rs, &colour, &plain);
    if (rc) return rc;
    colour = plain;
  }
  ZPColour device{};
  int paint = 1;
  // A Separation or Indexed colour whose alternate cannot be computed comes back black, as the
  // colour model draws it everywhere else.
  // Embedded profiles convert for the device's family: sRGB, or a CMYK profile's own inks on a
  // CMYK device.
  uint8_t family =
      rs->device.code == RIP_DEVICE_CMYK ? ZP_CS_DEVICE_CMYK
      : rs->device.code == RIP_DEVICE_RGB || rs->device.code == RIP_DEVICE_BGRA || rs->device.code == RIP_DEVICE_RGBA
          ? ZP_CS_DEVICE_RGB
          : ZP_CS_DEVICE_GRAY;
  zpColourResolveFor(rs->job->page, &device, &colour, &paint, family);
  dvkErrorClear();
  if (!paint && visible) *visible = 0;
  switch (rs->device.code) {
    case RIP_DEVICE_RGB:
    case RIP_DEVICE_BGRA:
    case RIP_DEVICE_RGBA:
      zpColourToRGB(out, &device);
      if (rs->job->lockDisplay && rs->walk.visual && zpVisualIsLocked(rs->walk.visual))
        for (int i = 0; i < 3; i++) out->components[i] += 0.8f * (1 - out->components[i]);
      break;
    case RIP_DEVICE_BILEVEL:
    case RIP_DEVICE_GREY:
    case RIP_DEVICE_DITHERED: zpColourToGray(out, &device); break;
    case RIP_DEVICE_CMYK: zpColourToCMYK(out, &device); break;
    default: *out = device; break;
  }
  int n = std::min<int>(out->count, ZP_COLOUR_MAX_COMPONENTS);
  for (int i = 0; i < n; i++) {
    float c = out->components[i];
    // Components outside 0-1 (or not numbers) from a damaged file are clamped before the writers
    // turn them into bytes. The writers truncate: the nearest whole level is what a 0.5 grey
    // must give (128, as other renderers paint it).
    c = std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f;
    out->components[i] = std::floor(c * 255 + 0.5f);
  }
  return 0;
}

int ripComparePoints(const ZPPoint* a, const ZPPoint* b) {
  if (std::fabs(a->y - b->y) >= 0.1f) return a->y > b->y ? -1 : 1;
  if (a->x < b->x) return -1;
  if (a->x > b->x) return 1;
  return 0;
}

namespace {

// The image visual whose record is `record`: the visual being drawn or one of its strips.
ZPVisual* ripImageVisualOf(RendStruct* rs, RendImage* state, ZPImage* record) {
  if (state && state->image && zpVisualGetImage(state->image) == record) return state->image;
  int guard = 0;
  for (ZPVisual* v = rs->walk.visual; v && guard < 100000; v = zpImageGetNextStrip(v), guard++) {
    if (zpVisualGetImage(v) == record) return v;
    if (zpImageGetNextStrip(v) == rs->walk.visual) break;
  }
  return nullptr;
}

// Corners in the order the image walk wants: from the top, then from the left, judged in device
// pixels (heights within 0.1 of a pixel count as equal).
void ripSortCorners(const RendStruct* rs, ZPPoint corners[4]) {
  std::sort(corners, corners + 4, [rs](const ZPPoint& a, const ZPPoint& b) {
    ZPPoint da{a.x * rs->geom.scaleX, a.y * rs->geom.scaleY}, db{b.x * rs->geom.scaleX, b.y * rs->geom.scaleY};
    return ripComparePoints(&da, &db) < 0;
  });
}

}  // namespace

int ripImageLoad(RendStruct* rs, ZPVisual* image) {
  if (!rs || !zpVisualGetImage(image)) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripImageLoad");
    return DVK_ERR_INVALID_ARG;
  }
  // The image module reads a joined chain's head at its own size.
  return rendImagePreLoad(rs, image);
}

int ripImageSetup(RendStruct* rs, RendImage* state, const ZPPoint* corners, ZPImage* record, const ZPMatrix* matrix) {
  if (!rs || !state || !corners || !record || !matrix) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripImageSetup");
    return DVK_ERR_INVALID_ARG;
  }
  ZPVisual* visual = ripImageVisualOf(rs, state, record);
  float inverse[6];
  if (!visual || !ripImageInverseMatrix(inverse, matrix)) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripImageSetup");
    return DVK_ERR_INVALID_ARG;
  }
  ZPPoint quad[4] = {corners[0], corners[1], corners[2], corners[3]};
  std::sort(quad, quad + 4, [](const ZPPoint& a, const ZPPoint& b) { return ripComparePoints(&a, &b) < 0; });
  return rendImageSetup(rs, state, quad, visual, inverse);
}

uint8_t* ripImageLineBuffer(RendStruct* rs, RendImage* state) {
  if (!rs || !state) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripImageLineBuffer");
    return nullptr;
  }
  // The set-up sizes the row for the widest span the band can take; a record set up by other
  // means gets one now.
  if (state->line) return state->line;
  double span = std::fabs((double)state->maxX - state->minX);
  double width = (span < 0 ? -std::floor(-span + 0.5) : std::floor(span + 0.5)) + 1;
  int bpp = rs->device.bitsPerPixel ? rs->device.bitsPerPixel : 32;
  if (!std::isfinite(width) || width * bpp / 8 + 1 > INT32_MAX) {
    DVKERR(DVK_ERR_NO_MEMORY, "Out of memory (%s)", "image line memory");
    return nullptr;
  }
  int32_t bytes = (int32_t)(((int64_t)width * bpp + 7) / 8);
  state->line = (uint8_t*)dvkCalloc((size_t)bytes + 8, "image line memory");
  if (state->line) state->lineBytes = bytes;
  return state->line;
}

int ripDrawImageBitmap(const ZPPoint* corners, ZPVisual* image, RendStruct* rs, const ZPMatrix* matrix) {
  ZPImage* record = zpVisualGetImage(image);
  if (!corners || !rs || !record) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripDrawImageBitmap");
    return DVK_ERR_INVALID_ARG;
  }
  ZPMatrix placement;
  if (matrix) placement = *matrix;
  else zpMatrixConcat(&placement, &record->matrix, &rs->geom.pageMatrix);
  float inverse[6];
  if (!ripImageInverseMatrix(inverse, &placement)) return 0;  // a flat placement covers no pixel
  for (int i = 0; i < 4; i++)
    if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y)) return 0;
  // The drawing loads the samples, at the size it draws them.
  ZPPoint quad[4] = {corners[0], corners[1], corners[2], corners[3]};
  ripSortCorners(rs, quad);
  int rc = rendImageDraw(image, quad, rs, inverse);
  // A page of many large images would hold them all: past the budget this one lets go.
  ZPDoc* doc = rs->job->page ? zpPageGetDoc(rs->job->page) : nullptr;
  if (doc && zpDocContent(doc)->imageBytes > ZP_IMAGE_BUDGET) zpImageFreePixels(doc, image);
  return rc;
}

void ripFreeBand(RendStruct* rs) {
  // Saved levels may share maps with each other and with the current map: the clip stack frees each once.
  ripFreeSavedClips(rs);
  free(rs->band.bitmap);
  free(rs->band.clipMap1);
  free(rs->band.clipMap2);
  rs->band.bitmap = rs->band.clipMap1 = rs->band.clipMap2 = nullptr;
  rs->band.clipMapSize = 0;
}

// ---- Progressive display -------------------------------------------------------------------------

namespace {

constexpr int64_t kReportIntervalMs = 500;

int32_t roundHalfAway(double v) {
  if (!std::isfinite(v)) return 0;
  double r = v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
  return static_cast<int32_t>(std::clamp(r, -1e9, 1e9));
}

bool finiteRect(const ZPRect& r) {
  return std::isfinite(r.left) && std::isfinite(r.right) && std::isfinite(r.top) && std::isfinite(r.bottom);
}

ZPRect normalisedRect(ZPRect r) {
  if (r.top < r.bottom) std::swap(r.top, r.bottom);
  if (r.right < r.left) std::swap(r.left, r.right);
  return r;
}

// Whether a visual's drawing counts towards the area reported.
bool countsForDisplay(const RendStruct* rs, ZPVisual* v) {
  if (!v || rs->device.redirect || rs->transparency.inGroup || rs->out.targetMode) return false;
  if (!zpVisualIsSelectable(v)) return false;
  if (v->type == ZPVISUAL_PATH) {
    if (zpVisualIsUnpaintedPath(v)) return false;
    if (zpVisualIsClipOnlyPath(v) && !rs->job->showClippingPaths) return false;
  }
  ZPRect box = normalisedRect(v->bbox);
  ZPRect area = normalisedRect(rs->geom.area);
  if (!finiteRect(box)) return false;
  return box.left <= area.right && area.left <= box.right && box.bottom <= area.top && area.bottom <= box.top;
}

}  // namespace

void ripGrowByLineWidth(RendStruct* rs, ZPRect* rect, ZPVisual* visual) {
  if (!rs || !rect) return;
  float w = 0;
  if (visual && visual->type == ZPVISUAL_GROUP) {
    w = zpPathGetMaxLineWidth(visual, 0, 0);
  } else if (visual && visual->type == ZPVISUAL_PATH && zpVisualIsStroked(visual)) {
    w = zpPathGetLineWidthOf(visual);
  }
  if (std::isfinite(w) && w > rs->progress.widestLine) rs->progress.widestLine = std::min(w, 1e6f);
  const float widest = rs->progress.widestLine;
  const float margin = widest > 0 ? std::max(widest + 10, 2 * widest) : 10;
  dvkRectGrow(rect, margin, margin);
}

int ripDirtyAreaPixels(const RendStruct* rs, const ZPRect* rect, ZPRect* pixels) {
  if (!rs || !rect || !pixels || !finiteRect(*rect)) return 0;
  ZPPoint corners[4] = {{rect->left, rect->bottom}, {rect->right, rect->bottom}, {rect->right, rect->top},
                        {rect->left, rect->top}};
  ZPRect mapped{};
  for (int i = 0; i < 4; i++) {
    ZPPoint p;
    zpMatrixTransformPoint(&p, &rs->geom.pageMatrix, &corners[i]);
    if (i == 0) {
      mapped = ZPRect{p.y, p.x, p.y, p.x};
    } else {
      mapped.top = std::max(mapped.top, p.y);
      mapped.bottom = std::min(mapped.bottom, p.y);
      mapped.left = std::min(mapped.left, p.x);
      mapped.right = std::max(mapped.right, p.x);
    }
  }
  ZPRect area = normalisedRect(rs->geom.area);
  ZPRect overlap{};
  if (!dvkRectIntersect(&overlap, &mapped, &area)) return 0;
  if (std::fabs(overlap.top - overlap.bottom) < 0.0005f || std::fabs(overlap.right - overlap.left) < 0.0005f) return 0;
  int32_t w = roundHalfAway(static_cast<double>(overlap.right - overlap.left) * rs->geom.scaleX);
  int32_t h = roundHalfAway(static_cast<double>(overlap.top - overlap.bottom) * rs->geom.scaleY);
  int32_t x = roundHalfAway(static_cast<double>(overlap.left) * rs->geom.scaleX - rs->geom.devLeft);
  int32_t y = roundHalfAway(static_cast<double>(rs->geom.pixelHeight) + rs->geom.devBottom - rs->geom.firstRow -
                            static_cast<double>(overlap.top) * rs->geom.scaleY);
  const int32_t bandRows = rs->geom.endRow - rs->geom.firstRow;
  if (y < 0) {
    h += y;
    y = 0;
  }
  if (y >= bandRows) return 0;
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (x >= rs->geom.pixelWidth) return 0;
  h = std::min(h, bandRows - y);
  w = std::min(w, rs->geom.pixelWidth - x);
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  if (h < 0 || w < 0) return 0;
  *pixels = ZPRect{static_cast<float>(y), static_cast<float>(x), static_cast<float>(y + h), static_cast<float>(x + w)};
  return 1;
}

int ripReportDirtyArea(RendStruct* rs, const ZPRect* rect) {
  if (!rs || !rs->job->update) return 0;
  ZPRect pixels;
  if (!ripDirtyAreaPixels(rs, rect, &pixels)) return 0;
  rs->job->update(rs->job->offScreen, rs->job->parent, rs, &pixels);
  return 0;
}

int ripUpdateDirtyArea(RendStruct* rs, ZPVisual* visual, int final) {
  if (!rs || !rs->job->update) return 0;
  if (final) {
    ZPRect dirty = rs->progress.dirty;
    rs->progress.dirty = ZPRect{};
    rs->progress.lastReportMs = ripMonotonicMs();
    return ripReportDirtyArea(rs, &dirty);
  }
  if (!countsForDisplay(rs, visual)) return 0;
  ZPRect box = normalisedRect(visual->bbox);
  ripGrowByLineWidth(rs, &box, visual);
  ZPRect dirty = rs->progress.dirty;
  dvkRectUnionNonEmpty(&rs->progress.dirty, &dirty, &box);
  const int64_t now = ripMonotonicMs();
  if (std::llabs(now - rs->progress.lastReportMs) < kReportIntervalMs) return 0;
  dirty = rs->progress.dirty;
  rs->progress.dirty = ZPRect{};
  rs->progress.lastReportMs = now;
  return ripReportDirtyArea(rs, &dirty);
}

// ---- Runs of similar fills --------------------------------------------------------------------------

namespace {

// Element kind codes of a path, in order (at most the display limit of them).
struct KindRecorder {
  std::vector<uint8_t> kinds;
  static int add(void* data, uint8_t kind) {
    static_cast<KindRecorder*>(data)->kinds.push_back(kind);
    return 1;
  }
};

std::vector<uint8_t> elementKinds(const ZPVisual* path) {
  KindRecorder recorder;
  ZPPathOps ops{};
  ops.move = [](const ZPPoint*, void* d) { return KindRecorder::add(d, RIP_OP_MOVE); };
  ops.line = [](const ZPPoint*, void* d) { return KindRecorder::add(d, RIP_OP_LINE); };
  ops.curve = [](const ZPPoint*, const ZPPoint*, const ZPPoint*, void* d) { return KindRecorder::add(d, RIP_OP_CURVE); };
  ops.curveY = [](const ZPPoint*, const ZPPoint*, void* d) { return KindRecorder::add(d, RIP_OP_CURVE_Y); };
  ops.curveV = [](const ZPPoint*, const ZPPoint*, void* d) { return KindRecorder::add(d, RIP_OP_CURVE_V); };
  ops.rectangle = [](const ZPPoint*, const ZPPoint*, void* d) { return KindRecorder::add(d, RIP_OP_RECTANGLE); };
  ops.circle = [](float, float, float, void* d) { return KindRecorder::add(d, RIP_OP_CIRCLE); };
  ops.twoPoint = [](const ZPPoint*, const ZPPoint*, void* d) { return KindRecorder::add(d, RIP_OP_TWO_POINT); };
  ops.close = [](void* d, uint32_t) { return KindRecorder::add(d, RIP_OP_CLOSE); };
  zpPathEnumLimited(path, &ops, &recorder, ZP_PATH_DISPLAY_SEGMENT_LIMIT);
  return std::move(recorder.kinds);
}

constexpr int32_t kSimilarRunLength = 50;
constexpr float kColourTolerance = 0.005f;

}  // namespace

int ripSameFill(RendStruct* rs, ZPVisual* a, ZPVisual* b, int* allIdentical) {
  (void)rs;
  if (!a || !b || a->type != ZPVISUAL_PATH || b->type != ZPVISUAL_PATH) return 0;
  const uint16_t paint = zpPathGetPaintType(b);
  if (paint != ZPPAINT_FILL && paint != ZPPAINT_FILL_EO) return 0;
  const ZPColour& ca = reinterpret_cast<const ZPPath*>(a)->fillColour;
  const ZPColour& cb = reinterpret_cast<const ZPPath*>(b)->fillColour;
  if (ca.kind != cb.kind || ca.count != cb.count || ca.count > ZP_COLOUR_MAX_COMPONENTS) return 0;
  for (int i = 0; i < ca.count; i++) {
    const float d = std::fabs(ca.components[i] - cb.components[i]);
    if (!(d < kColourTolerance)) return 0;
    if (d != 0 && allIdentical) *allIdentical = 0;
  }
  if (zpPathSegmentCount(a) != zpPathSegmentCount(b)) return 0;
  return elementKinds(a) == elementKinds(b) ? 1 : 0;
}

namespace {

// The run the walk is inside: a visual of a run that was drawn starts a run that is drawn too (it
// is as short, or as uniform), so the rest of a long run is not compared again for each visual.
// Only pointers are compared: a stale entry can only make a visual be drawn, which is always right.
struct DrawnRun {
  const RendStruct* rs = nullptr;
  ZPVisual* expected = nullptr;  // the visual after the last one asked about
  ZPVisual* end = nullptr;       // the run's last visual
};
thread_local DrawnRun tDrawnRun;

}  // namespace

void ripForgetSimilarFills() { tDrawnRun = DrawnRun{}; }

ZPVisual* ripSkipSimilarFills(RendStruct* rs, ZPVisual* filled) {
  if (!rs || !filled || rs->device.code != RIP_DEVICE_BILEVEL || filled->type != ZPVISUAL_PATH) return filled;
  DrawnRun& memo = tDrawnRun;
  if (memo.rs == rs && memo.expected == filled) {
    memo.expected = filled == memo.end ? nullptr : zpVisualGetNext(filled);
    return filled;
  }
  ZPVisual* last = filled;
  int32_t run = 0;
  int identical = 1;
  for (ZPVisual* next = zpVisualGetNext(filled); next; next = zpVisualGetNext(next)) {
    if (!ripSameFill(rs, last, next, &identical)) break;
    last = next;
    if (++run >= INT32_MAX - 1) break;  // the count never wraps
  }
  if (run >= kSimilarRunLength && !identical) {
    tDrawnRun = DrawnRun{};
    return last;
  }
  tDrawnRun = DrawnRun{rs, last == filled ? nullptr : zpVisualGetNext(filled), last};
  return filled;
}
