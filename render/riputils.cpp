// Band memory, clip maps and drawing set-up shared by the band loop and the callbacks.
#include "render/riputils.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "content/zpcolour.h"
#include "content/zpfuncs_image.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "render/rendimage.h"
#include "render/rendpattern.h"
#include "render/ripcallbacks.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

void ripSetScale(RendStruct* rs, float pageWidth, float pageHeight) {
  // Double precision so that a page of whole points gives the pixel count back exactly.
  double sx = rs->outWidth;
  double sy = rs->outHeight;
  if (pageWidth != 0) sx = (double)rs->outWidth / pageWidth;
  if (pageHeight != 0) sy = (double)rs->outHeight / pageHeight;
  rs->scaleX = (float)sx;
  rs->scaleY = (float)sy;
}

// Pages of a document with more than one page are drawn in one band whatever the budget, unless
// the job forces bands (pictures compared band by band).
static int ripSingleBandDoc(RendStruct* rs) {
  if (!rs->page || rs->forceBands) return 0;
  ZPDoc* doc = zpPageGetDoc(rs->page);
  return doc && zpDocGetPageCount(doc) > 1;
}

void ripComputeStripes(RendStruct* rs) {
  int64_t rowBytes = rs->rowBytes;
  int64_t height = rs->pixelHeight;
  if (rowBytes <= 0 || height <= 0) return;
  int64_t rows = height;
  if ((int64_t)rs->bandBudget < rowBytes * height && !ripSingleBandDoc(rs)) rows = rs->bandBudget / rowBytes;
  // A budget below one row would give bands of no rows: such a run draws one row a band.
  if (rows < 1) rows = 1;
  rs->bandHeight = (int32_t)rows;
  rs->fullBandRows = (int32_t)(rows * (height / rows));
  rs->bandCount = (int32_t)(height / rows + (height % rows ? 1 : 0));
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
    int64_t rows = rs->bandIndex == 0 ? (int64_t)rs->pixelHeight - rs->fullBandRows : rs->bandHeight;
    if (rows <= 0 || rs->rowBytes <= 0 || rs->pixelWidth <= 0) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "zero height or width of output");
      return DVK_ERR_OUT_OF_RANGE;
    }
    int64_t bytes = (int64_t)rs->rowBytes * rows;
    int64_t mapBytes = (int64_t)rs->pixelWidth * rows;
    if (bytes > INT32_MAX || mapBytes > INT32_MAX) {
      DVKERR(DVK_ERR_NO_MEMORY, "stripes too large");
      return DVK_ERR_NO_MEMORY;
    }
    rs->bandBytes = (int32_t)bytes;
    rs->bitmap = (uint8_t*)dvkMalloc((size_t)bytes, "ImageMemoryWrite");
    rs->clipMap1 = (uint8_t*)dvkMalloc((size_t)mapBytes, "clipmap1");
    // Zeroed as a clip path starts from it: a large block comes zeroed from the system, so the
    // pages no clip reaches are never touched.
    rs->clipMap2 = (uint8_t*)dvkCalloc((size_t)mapBytes, "clipmap2");
    if (rs->bitmap && rs->clipMap1 && rs->clipMap2) {
      ripAdviseHugePages(rs->bitmap, (size_t)bytes);
      ripAdviseHugePages(rs->clipMap1, (size_t)mapBytes);
      rs->clipMapSize = (int32_t)mapBytes;
      dvkErrorClear();
      return 0;
    }
    free(rs->bitmap);
    free(rs->clipMap1);
    free(rs->clipMap2);
    rs->bitmap = rs->clipMap1 = rs->clipMap2 = nullptr;
    rs->clipMapSize = 0;
    rs->bandBudget /= 2;
    if ((int64_t)rs->bandBudget < bytes || rs->bandHeight <= 1) {
      DVKERR(DVK_ERR_NO_MEMORY, "stripes too large");
      return DVK_ERR_NO_MEMORY;
    }
    ripComputeStripes(rs);
  }
}

void ripFillClipMap1(RendStruct* rs) {
  if (!rs->clipMap1Unfilled) return;
  rs->clipMap1Unfilled = 0;
  if (rs->clipMap1 && rs->clipMapSize > 0) memset(rs->clipMap1, 255, (size_t)rs->clipMapSize);
}

void ripCombineClipMaps(RendStruct* rs, int clear) {
  if (!rs->clipMap1 || !rs->clipMap2 || rs->clipMapSize <= 0) return;
  size_t n = (size_t)rs->clipMapSize;
  if (clear) {
    memset(rs->clipMap2, 0, n);
    return;
  }
  ripFillClipMap1(rs);
  if (rs->clipMap1Plain) {
    memcpy(rs->clipMap1, rs->clipMap2, n);
    return;
  }
  // Word at a time; the compiler vectorises the loop, the tail goes byte by byte.
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t a, b;
    memcpy(&a, rs->clipMap1 + i, 8);
    memcpy(&b, rs->clipMap2 + i, 8);
    a &= b;
    memcpy(rs->clipMap1 + i, &a, 8);
  }
  for (; i < n; i++) rs->clipMap1[i] &= rs->clipMap2[i];
}

int ripPrepareColour(RendStruct* rs, ZPColour* out, const ZPColour* in, const ZPRect* area, const ZPMatrix* matrix,
                     int flags, int* visible) {
  (void)area, (void)matrix, (void)flags;  // they reach the pattern and shading set-up only
  if (!rs || !out || !in) {
    DVKERR(DVK_ERR_INVALID_ARG, "ripPrepareColour");
    return DVK_ERR_INVALID_ARG;
  }
  ZPColour colour = *in;
  if (rs->colourOverride) zpColourSetGray(&colour, 0);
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
  zpColourResolve(rs->page, &device, &colour, &paint);
  dvkErrorClear();
  if (!paint && visible) *visible = 0;
  switch (rs->device) {
    case RIP_DEVICE_RGB:
    case RIP_DEVICE_BGRA:
    case RIP_DEVICE_RGBA:
      zpColourToRGB(out, &device);
      if (rs->lockDisplay && rs->visual && zpVisualIsLocked(rs->visual))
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
  for (ZPVisual* v = rs->visual; v && guard < 100000; v = zpImageGetNextStrip(v), guard++) {
    if (zpVisualGetImage(v) == record) return v;
    if (zpImageGetNextStrip(v) == rs->visual) break;
  }
  return nullptr;
}

// Corners in the order the image walk wants: from the top, then from the left, judged in device
// pixels (heights within 0.1 of a pixel count as equal).
void ripSortCorners(const RendStruct* rs, ZPPoint corners[4]) {
  std::sort(corners, corners + 4, [rs](const ZPPoint& a, const ZPPoint& b) {
    ZPPoint da{a.x * rs->scaleX, a.y * rs->scaleY}, db{b.x * rs->scaleX, b.y * rs->scaleY};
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
  int bpp = rs->bitsPerPixel ? rs->bitsPerPixel : 32;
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
  else zpMatrixConcat(&placement, &record->matrix, &rs->pageMatrix);
  float inverse[6];
  if (!ripImageInverseMatrix(inverse, &placement)) return 0;  // a flat placement covers no pixel
  for (int i = 0; i < 4; i++)
    if (!std::isfinite(corners[i].x) || !std::isfinite(corners[i].y)) return 0;
  int rc = ripImageLoad(rs, image);
  if (rc) return rc;
  ZPPoint quad[4] = {corners[0], corners[1], corners[2], corners[3]};
  ripSortCorners(rs, quad);
  rc = rendImageDraw(image, quad, rs, inverse);
  // A page of many large images would hold them all: past the budget this one lets go.
  ZPDoc* doc = rs->page ? zpPageGetDoc(rs->page) : nullptr;
  if (doc && doc->imageBytes > ZP_IMAGE_BUDGET) zpImageFreePixels(doc, image);
  return rc;
}

void ripFreeBand(RendStruct* rs) {
  // Saved levels may share maps with each other and with the current map: the clip stack frees each once.
  ripFreeSavedClips(rs);
  free(rs->bitmap);
  free(rs->clipMap1);
  free(rs->clipMap2);
  rs->bitmap = rs->clipMap1 = rs->clipMap2 = nullptr;
  rs->clipMapSize = 0;
}

// Progressive display: the walk reports drawn areas to the update callback. Until the throttled
// reports exist, the screen run's single report at the end of the band stands.
int ripUpdateDirtyArea(RendStruct* rs, ZPVisual* visual, int final) {
  (void)rs, (void)visual, (void)final;
  return 0;
}

ZPVisual* ripSkipSimilarFills(RendStruct* rs, ZPVisual* filled) {
  (void)rs;
  return filled;
}
