// Image rendering: the inverse placement, sample loading, the scan walk over the device
// parallelogram, the samplers and sample fetching with colour-key masking.
#include "render/rendimage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "content/zpfuncs_image.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "render/rendpixel.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"

namespace {

// Device coordinates beyond this are refused before any row is walked: no page is that large, and
// NaN or huge corners must not reach the span arithmetic.
constexpr float kMaxDeviceCoordinate = 1.0e7f;
// Box filtering reads at most this many samples along each side of a pixel's footprint; larger
// reductions read every n-th sample, so that a huge image costs a bounded number of reads a pixel.
constexpr int kMaxBoxSide = 9;
// A cell of the picture as drawn reads at most this many samples along each axis.
constexpr int kMaxCellTaps = 32;

int32_t roundHalfAway(double v) { return static_cast<int32_t>(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// The device's colour family: what the samples are converted to.
void deviceOutput(const RendStruct* rs, ZPColour* out) {
  *out = ZPColour{};
  switch (rs->device.code) {
    case RIP_DEVICE_RGB:
    case RIP_DEVICE_BGRA:
    case RIP_DEVICE_RGBA:
      out->kind = ZP_CS_DEVICE_RGB;
      out->count = 3;
      break;
    case RIP_DEVICE_CMYK:
      out->kind = ZP_CS_DEVICE_CMYK;
      out->count = 4;
      break;
    default:
      out->kind = ZP_CS_DEVICE_GRAY;
      out->count = 1;
      break;
  }
}

int bitsOf(const ZPImageDetails* d) {
  if (d->stencil) return 1;
  if (d->codeStreamPrecision) return d->codeStreamPrecision;
  return d->bitsPerComponent ? d->bitsPerComponent : 1;
}

int componentsOf(const ZPImageDetails* d) {
  if (d->stencil) return 1;
  if (d->codeStreamChannels) return d->codeStreamChannels;
  return d->colourSpace.count ? d->colourSpace.count : 1;
}

// One component of sample (column j, row i) as stored (no scaling).
inline uint32_t rawComponent(const RendImage* r, int32_t j, int32_t i, int c) {
  const uint8_t* row = r->data + static_cast<int64_t>(i - r->firstRow) * r->rowBytes;
  int64_t bit = (static_cast<int64_t>(j) * r->components + c) * r->bits;
  switch (r->bits) {
    case 8: return row[bit >> 3];
    case 16: return static_cast<uint32_t>(row[bit >> 3]) << 8 | row[(bit >> 3) + 1];
    default: {
      int shift = 8 - r->bits - static_cast<int>(bit & 7);
      return (row[bit >> 3] >> shift) & ((1u << r->bits) - 1);
    }
  }
}

// A component value as a fraction: every width is scaled by its own maximum (a 4-bit 15 is 1.0).
inline float componentFraction(const RendImage* r, uint32_t v) {
  switch (r->bits) {
    case 8: return static_cast<float>(v) * (1.0f / 255.0f);
    case 16: return static_cast<float>(v) * (1.0f / 65535.0f);
    case 1: return static_cast<float>(v);
    default: return static_cast<float>(v) / static_cast<float>((1u << r->bits) - 1);
  }
}

bool finitePoint(const ZPPoint& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < kMaxDeviceCoordinate &&
         std::fabs(p.y) < kMaxDeviceCoordinate;
}

// Band row of raster row y (negative or beyond the band when outside it).
inline int32_t bandRow(const RendStruct* rs, int32_t y) {
  return rs->geom.pixelHeight + rs->geom.devBottom - y - rs->geom.firstRow;
}

// The grid row of raster row y in an upright placement (rows counted down from the raster's top).
inline int32_t gridRowOf(const RendImage* r, const RendStruct* rs, int32_t y) {
  return rs->geom.pixelHeight + rs->geom.devBottom - y - r->gridTop;
}

// Writes the encoded run of count pixels that starts at raster column x.
void flushRun(RendImage* r, RendStruct* rs, uint8_t* end, int32_t x, int32_t y, int32_t count) {
  (void)end;
  if (count <= 0) return;
  int32_t px = x, py = y;
  if (r->unclipped) px += roundHalfAway(rs->walk.offsetX);
  rendPutRow(rs, r->line, count, px, py);
}

// The span of pixel columns of row y that the sampler may touch: the clip rectangle (outside the
// unclipped mode), the band's columns and the quad's extent. False when nothing is left.
bool clampSpan(const RendImage* r, const RendStruct* rs, int32_t y, int32_t* start, int32_t* end) {
  int32_t left = rs->geom.devLeft, right = rs->geom.devLeft + rs->band.clipMapWidth;
  if (!r->unclipped) {
    if (y < rs->clip.bottomI || y > rs->clip.topI) return false;
    left = std::max(left, rs->clip.leftI);
    right = std::min(right, rs->clip.rightI);
  }
  // A sectioned placement's corner rows may reach one pixel past its box.
  left = std::max<int32_t>(left, static_cast<int32_t>(std::floor(r->minX)) - (r->sectioned ? 1 : 0));
  right = std::min<int32_t>(right, static_cast<int32_t>(std::ceil(r->maxX)) + 1);
  *start = std::max(*start, left);
  *end = std::min(*end, right);
  return *start < *end;
}

// Sample-space position of the centre of pixel (x, y) and its steps per pixel to the right.
struct SamplePos {
  double sc, sr, colStep, rowStep, footprint;
};

SamplePos samplePosition(const RendImage* r, const RendStruct* rs, int32_t x, int32_t y) {
  const float* m = r->inverse;
  double sx = rs->geom.scaleX != 0 ? rs->geom.scaleX : 1.0, sy = rs->geom.scaleY != 0 ? rs->geom.scaleY : 1.0;
  double px = (x + 0.5) / sx, py = (y - 0.5) / sy;
  double u = m[0] * px + m[2] * py + m[4];
  double v = m[1] * px + m[3] * py + m[5];
  SamplePos p;
  p.sc = u * r->columns;
  p.sr = r->rows - v * r->rows;
  p.colStep = m[0] / sx * r->columns;
  p.rowStep = -m[1] / sx * r->rows;
  // The footprint of a pixel: the larger of its steps across and down.
  double downCol = m[2] / sy * r->columns, downRow = -m[3] / sy * r->rows;
  p.footprint = std::max({std::fabs(p.colStep), std::fabs(p.rowStep), std::fabs(downCol), std::fabs(downRow)});
  return p;
}

// 1 when the image's dictionary asks for smoothing (/Interpolate true; /I in an inline image).
bool interpolateAsked(ZPVisual* visual) {
  if (!zpVisualIsImage(visual)) return false;
  auto* iv = reinterpret_cast<ZPImageVisual*>(visual);
  ZPStream* stream = iv->xobjectStream ? iv->xobjectStream : iv->inlineStream;
  if (!stream && iv->object.kind == ZPOBJ_STREAM) stream = iv->object.payload.stream;
  ZPDict* dict = stream ? zpStreamGetDict(stream) : nullptr;
  if (!dict) return false;
  for (const char* key : {"Interpolate", "I"}) {
    if (key[1] == 0 && iv->xobjectStream) break;
    ZPName* name = zpNameFind(key);
    ZPDictEntry* e = name ? zpDictFind(dict, name) : nullptr;
    if (e && e->value.kind == ZPOBJ_BOOL) return e->value.payload.i != 0;
  }
  return false;
}

}  // namespace

// ---- Inverse placement -----------------------------------------------------------------------------

int ripImageInverseMatrix(float out[6], const ZPMatrix* m) {
  if (!out || !m) return 0;
  float det = m->a * m->d - m->b * m->c;
  if (det == 0.0f || !std::isfinite(det)) return 0;
  float inv[6];
  inv[0] = m->d / det;
  inv[1] = -m->b / det;
  inv[2] = -m->c / det;
  inv[3] = m->a / det;
  inv[4] = (m->c * m->f - m->d * m->e) / det;
  inv[5] = (m->b * m->e - m->a * m->f) / det;
  for (float v : inv)
    if (!std::isfinite(v)) return 0;
  std::memcpy(out, inv, sizeof inv);
  return 1;
}

// ---- Samples -----------------------------------------------------------------------------------------

void rendImageReadKeyMask(RendImage* record, const ZPArray* mask) {
  record->keyCount = 0;
  record->keyMask = mask;
  if (!mask) return;
  auto* array = const_cast<ZPArray*>(mask);
  int32_t pairs = std::min<int32_t>(zpArrayGetCount(array) / 2, REND_IMAGE_MAX_KEYS);
  pairs = std::min<int32_t>(pairs, record->components ? record->components : 1);
  for (int32_t i = 0; i < pairs; i++) {
    float lo = 0, hi = 0;
    if (getRealFromObj(&lo, zpArrayGet(array, 2 * i)) != 0 || getRealFromObj(&hi, zpArrayGet(array, 2 * i + 1)) != 0 ||
        !std::isfinite(lo) || !std::isfinite(hi)) {
      dvkErrorClear();  // an unreadable Mask masks nothing
      record->keyCount = 0;
      return;
    }
    record->keyMin[i] = static_cast<uint8_t>(std::clamp(lo, 0.0f, 255.0f));
    record->keyMax[i] = static_cast<uint8_t>(std::clamp(hi, 0.0f, 255.0f));
  }
  record->keyCount = pairs;
}

namespace {

// 1 when the components (fractions, or an index) lie within every colour-key range.
bool keyedComponents(const RendImage* r, const float* components) {
  if (r->keyCount <= 0) return false;
  bool indexed = r->kind == ZP_CS_INDEXED;
  for (int32_t c = 0; c < r->keyCount; c++) {
    float value = components[c];
    int32_t v = indexed ? static_cast<int32_t>(value) : roundHalfAway(value * 255.0);
    v = ((v % 256) + 256) % 256;
    if (v < r->keyMin[c] || v > r->keyMax[c]) return false;
  }
  return true;
}

}  // namespace

int rendImageKeyedOut(const RendImage* record) { return keyedComponents(record, record->sampleColour.components) ? 1 : 0; }

void rendImageFetchSample(RendImage* r, float colStep, float rowStep, float sc, float sr) {
  if (!r->data || r->columns <= 0 || r->rows <= 0) return;
  float* out = r->sampleColour.components;
  int comps = std::min<int>(r->components, ZP_COLOUR_MAX_COMPONENTS);
  int32_t rows = r->heldRows ? r->heldRows : r->rows;
  auto clampCol = [&](double v) { return static_cast<int32_t>(std::clamp<double>(v, 0, r->columns - 1)); };
  auto clampRow = [&](double v) { return static_cast<int32_t>(std::clamp<double>(v, 0, rows - 1)); };
  r->missing = r->heldRows && std::floor(sr) >= r->heldRows ? 1 : 0;
  if (r->missing) return;
  if (r->kind == ZP_CS_INDEXED && !r->isMask) {
    // An index is never averaged; other widths than these read index 0.
    uint32_t index = 0;
    if (r->bits == 1 || r->bits == 2 || r->bits == 4 || r->bits == 8)
      index = rawComponent(r, clampCol(std::floor(sc)), clampRow(std::floor(sr)), 0);
    out[0] = static_cast<float>(index);
    return;
  }
  if (r->bits != 1 && r->bits != 2 && r->bits != 4 && r->bits != 8 && r->bits != 16) {
    dvkTrace(__FILE__, __LINE__, "Unsupported Image BPC: %d\n", r->bits);
    return;
  }
  double h = std::max(std::fabs(colStep), std::fabs(rowStep)) * 0.5;
  // sc and sr are continuous: sample j covers [j, j + 1).
  int32_t j0 = clampCol(std::floor(sc - h)), j1 = clampCol(std::floor(sc + h));
  int32_t i0 = clampRow(std::floor(sr - h)), i1 = clampRow(std::floor(sr + h));
  // A magnified image shows the sample under the pixel's centre (no interpolation unless asked),
  // so that sample edges stay sharp.
  if (h <= 0.5) j0 = j1 = clampCol(std::floor(sc)), i0 = i1 = clampRow(std::floor(sr));
  if (j0 == j1 && i0 == i1) {
    for (int c = 0; c < comps; c++) out[c] = componentFraction(r, rawComponent(r, j0, i0, c));
    return;
  }
  int32_t stepJ = std::max(1, (j1 - j0 + kMaxBoxSide - 1) / kMaxBoxSide);
  int32_t stepI = std::max(1, (i1 - i0 + kMaxBoxSide - 1) / kMaxBoxSide);
  double sum[ZP_COLOUR_MAX_COMPONENTS] = {};
  double weights = 0;
  // Samples sit at their centres: the weight falls with the squared distance from the pixel's.
  double cx = sc - 0.5, cy = sr - 0.5;
  for (int32_t i = i0; i <= i1; i += stepI) {
    for (int32_t j = j0; j <= j1; j += stepJ) {
      double d2 = (j - cx) * (j - cx) + (i - cy) * (i - cy);
      double w = 1.0 / std::max(1.0, d2);
      for (int c = 0; c < comps; c++) sum[c] += w * componentFraction(r, rawComponent(r, j, i, c));
      weights += w;
    }
  }
  for (int c = 0; c < comps; c++) out[c] = static_cast<float>(sum[c] / weights);
}

namespace {

// The samples [*lo, *hi) that grid pixel k of count pixels shows out of n samples. Magnified, each
// sample takes its share of the pixels, the odd pixels spread evenly (the pixel belongs to the
// sample under its far edge); reduced, each pixel takes its share of the samples.
void gridShare(int64_t k, int64_t count, int64_t n, int32_t* lo, int32_t* hi) {
  k = std::clamp<int64_t>(k, 0, count - 1);
  int64_t a, b;
  if (count >= n) {
    a = ((k + 1) * n + count - 1) / count - 1;
    b = a + 1;
  } else {
    a = k * n / count;
    b = std::max(a + 1, (k + 1) * n / count);
  }
  *lo = static_cast<int32_t>(std::clamp<int64_t>(a, 0, n - 1));
  *hi = static_cast<int32_t>(std::clamp<int64_t>(b, *lo + 1, n));
}

}  // namespace

void rendImageFetchGrid(RendImage* r, int32_t kx, int32_t ky) {
  if (r->gridWidth <= 0 || r->gridHeight <= 0) return;
  kx = std::clamp(kx, 0, r->gridWidth - 1);
  ky = std::clamp(ky, 0, r->gridHeight - 1);
  if (r->flipX) kx = r->gridWidth - 1 - kx;
  if (r->flipY) ky = r->gridHeight - 1 - ky;
  if (r->turned)
    rendImageFetchCell(r, ky, kx);
  else
    rendImageFetchCell(r, kx, ky);
}

namespace {

// The samples one cell shows along one axis, with their weights.
struct AxisTaps {
  int32_t index[kMaxCellTaps];
  float weight[kMaxCellTaps];
  int count;
};

// Cell k of cells along an axis of n samples: reduced, the samples of its share (every n-th when
// the share is wider than the taps); enlarged, the sample its share lies in or, smoothed, the
// samples either side of the position k * n / cells weighted by nearness.
void axisTaps(int64_t k, int64_t cells, int64_t n, bool smooth, AxisTaps* t, int32_t reduction = 1, int64_t full = 0) {
  k = std::clamp<int64_t>(k, 0, cells - 1);
  t->count = 0;
  if (reduction > 1 && full > 0 && cells < full) {
    // Samples decoded smaller each stand for reduction whole ones: the cell takes the whole
    // samples' share, each held sample weighted by how many of its whole ones lie in it.
    int32_t a, b;
    gridShare(k, cells, full, &a, &b);
    int64_t lo = std::min<int64_t>(a / reduction, n - 1), hi = std::min<int64_t>((b - 1) / reduction, n - 1);
    if (hi - lo < kMaxCellTaps) {
      for (int64_t i = lo; i <= hi; i++) {
        int64_t inside = std::min<int64_t>(b, (i + 1) * reduction) - std::max<int64_t>(a, i * reduction);
        t->index[t->count] = static_cast<int32_t>(i);
        t->weight[t->count++] = static_cast<float>(std::max<int64_t>(1, inside));
      }
      return;
    }
  }
  if (cells >= n && smooth) {
    double c = static_cast<double>(k) * static_cast<double>(n) / static_cast<double>(cells);
    int64_t p = std::clamp<int64_t>(static_cast<int64_t>(c), 0, n - 1);
    float f = static_cast<float>(c - static_cast<double>(p));
    t->index[0] = static_cast<int32_t>(p);
    t->weight[0] = 1.0f - f;
    t->count = 1;
    if (f > 0.0f && p + 1 < n) {
      t->index[1] = static_cast<int32_t>(p + 1);
      t->weight[1] = f;
      t->count = 2;
    } else {
      t->weight[0] = 1.0f;
    }
    return;
  }
  int32_t lo, hi;
  gridShare(k, cells, n, &lo, &hi);
  int32_t step = std::max(1, (hi - lo + kMaxCellTaps - 1) / kMaxCellTaps);
  for (int32_t i = lo; i < hi && t->count < kMaxCellTaps; i += step) {
    t->index[t->count] = i;
    t->weight[t->count++] = 1.0f;
  }
}

bool readableBits(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

}  // namespace

void rendImageFetchCell(RendImage* r, int32_t column, int32_t row) {
  if (!r->data || r->columns <= 0 || r->rows <= 0 || r->cellColumns <= 0 || r->cellRows <= 0) return;
  if (column == r->lastCellColumn && row == r->lastCellRow) return;
  r->lastCellColumn = column;
  r->lastCellRow = row;
  AxisTaps across, down;
  axisTaps(column, r->cellColumns, r->columns, r->smooth, &across, r->reduction, r->fullColumns);
  axisTaps(row, r->cellRows, r->rows, r->smooth, &down, r->reduction, r->fullRows);
  // Data that ends early: rows past those held are not shown.
  if (r->heldRows) {
    int kept = 0;
    for (int i = 0; i < down.count; i++)
      if (down.index[i] < r->heldRows) {
        down.index[kept] = down.index[i];
        down.weight[kept++] = down.weight[i];
      }
    down.count = kept;
  }
  r->missing = down.count == 0 ? 1 : 0;
  r->keyedCell = 0;
  r->deviceReady = 0;
  if (r->missing) return;
  bool indexed = r->kind == ZP_CS_INDEXED && !r->isMask;
  if (indexed ? r->bits > 8 || !readableBits(r->bits) : !readableBits(r->bits)) {
    if (!indexed) return;
    // Other index widths read index 0.
    for (int c = 0; c < 4; c++) r->deviceColour[c] = r->paletteSize ? r->palette[0][c] : 0.0f;
    r->sampleColour.components[0] = 0.0f;
    r->deviceReady = r->paletteSize ? 1 : 0;
    return;
  }
  int comps = indexed ? 1 : std::min<int>(r->components, ZP_COLOUR_MAX_COMPONENTS);
  int sums = indexed ? 4 : comps;
  double sum[ZP_COLOUR_MAX_COMPONENTS] = {};
  double weights = 0, keyedWeight = 0;
  float sample[ZP_COLOUR_MAX_COMPONENTS] = {};
  for (int a = 0; a < down.count; a++) {
    for (int b = 0; b < across.count; b++) {
      double w = static_cast<double>(down.weight[a]) * across.weight[b];
      if (w <= 0) continue;
      if (indexed) {
        sample[0] = static_cast<float>(rawComponent(r, across.index[b], down.index[a], 0));
      } else {
        for (int c = 0; c < comps; c++)
          sample[c] = componentFraction(r, rawComponent(r, across.index[b], down.index[a], c));
      }
      if (r->keyCount > 0 && keyedComponents(r, sample)) {
        keyedWeight += w;
        continue;
      }
      weights += w;
      if (indexed) {
        int32_t entry = std::min<int32_t>(static_cast<int32_t>(sample[0]), r->paletteSize - 1);
        if (entry >= 0)
          for (int c = 0; c < 4; c++) sum[c] += w * r->palette[entry][c];
      } else {
        for (int c = 0; c < comps; c++) sum[c] += w * sample[c];
      }
    }
  }
  // A cell mostly of keyed samples is not painted; otherwise it shows the samples kept.
  if (keyedWeight > weights || weights <= 0) {
    r->keyedCell = 1;
    return;
  }
  if (indexed) {
    // Averages are whole levels, truncated as the samples are.
    for (int c = 0; c < sums; c++) r->deviceColour[c] = std::floor(static_cast<float>(sum[c] / weights) + 1e-3f);
    r->deviceReady = r->paletteSize ? 1 : 0;
    r->sampleColour.components[0] = sample[0];
    return;
  }
  float* out = r->sampleColour.components;
  for (int c = 0; c < comps; c++) {
    double v = sum[c] / weights;
    out[c] = r->bits == 8 ? static_cast<float>(std::floor(v * 255.0 + 1e-3) / 255.0) : static_cast<float>(v);
  }
}

int rendImageResolveSample(RendImage* r) {
  const float* in = r->sampleColour.components;
  float* out = r->deviceColour;
  // Device levels are whole: the nearest one, as the pixel writers truncate (a sample of 111 must
  // not come out as 110 through 111/255*255).
  auto level = [](float v) { return std::isfinite(v) ? std::clamp(std::floor(v * 255.0f + 0.5f), 0.0f, 255.0f) : 0.0f; };
  if (r->deviceFamily) {
    if (r->kind == ZP_CS_DEVICE_GRAY && r->output.count == 3) {
      out[0] = out[1] = out[2] = level(in[0]);
    } else {
      for (int c = 0; c < r->output.count && c < 4; c++) out[c] = level(in[c]);
    }
    return 0;
  }
  ZPColour pixel = r->sampleColour;
  int rc = zpColourToOutput(r->page, &r->output, &pixel);
  if (rc) return rc;
  for (int c = 0; c < 4; c++) out[c] = 0.0f;
  if (pixel.kind == ZP_CS_DEVICE_GRAY && r->output.count == 3) {
    out[0] = out[1] = out[2] = level(pixel.components[0]);
  } else {
    for (int c = 0; c < r->output.count && c < 4; c++) out[c] = level(pixel.components[c]);
  }
  return 0;
}

int rendImagePreLoad(RendStruct* rs, ZPVisual* visual, int64_t columns, int64_t rows) {
  ZPImage* image = zpVisualGetImage(visual);
  if (!rs || !image || !image->details || (image->details->data && !image->details->heldWidth)) return 0;
  ZPColour output;
  deviceOutput(rs, &output);
  // The head of a joined strip chain carries the chain's size; its own samples are read at its
  // own size, kept in the saved fields.
  bool joined = image->savedWidth || image->savedHeight;
  uint32_t joinedWidth = image->width, joinedHeight = image->height;
  if (joined) {
    if (image->savedWidth) image->width = image->savedWidth;
    if (image->savedHeight) image->height = image->savedHeight;
  }
  // Image masks keep their one-bit samples: they are painted in the fill colour.
  int rc = zpImagePreLoadDrawn(rs->job->page, visual, image->details->stencil ? nullptr : &output, columns, rows);
  if (joined) {
    // The loader may have cut a short image to its complete rows.
    image->savedWidth = image->width;
    image->savedHeight = image->height;
    image->width = joinedWidth;
    image->height = joinedHeight;
  }
  return rc;
}

const uint8_t* rendImageLoadData(RendStruct* rs, RendImage* record) {
  ZPImage* image = zpVisualGetImage(record->image);
  ZPImageDetails* details = image ? image->details : nullptr;
  if (!details) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", zpGStrTr("Image data exhausted"));
    return nullptr;
  }
  if (!details->data || details->heldWidth) {
    int rc = rendImagePreLoad(rs, record->image, record->cellColumns, record->cellRows);
    // A nearly complete image cut to its whole rows is drawn from the rows it has.
    uint32_t rows = image->gridHeight ? image->gridHeight : image->savedHeight ? image->savedHeight : image->height;
    record->rows = std::min(record->rows, static_cast<int32_t>(std::min<uint32_t>(rows, INT32_MAX)));
    if (rc) {
      dvkTrace(__FILE__, __LINE__, "Failed to get image stram: %s\n", dvkErrorGetMessage());
      return nullptr;
    }
  }
  // Samples decoded for a smaller drawing span the picture as the whole ones would.
  if (details->heldWidth) {
    record->fullColumns = record->columns;
    record->fullRows = record->rows;
    record->reduction = static_cast<int32_t>(details->heldReduction);
    record->columns = static_cast<int32_t>(std::min<uint32_t>(details->heldWidth, INT32_MAX));
    record->rows = static_cast<int32_t>(std::min<uint32_t>(details->heldHeight, INT32_MAX));
  }
  // The converted copy holds 8-bit samples of the device's family; the image's own otherwise.
  ZPImageDetails* held = details->converted && !record->isMask ? details->converted : details;
  record->info = held;
  record->bits = static_cast<uint8_t>(bitsOf(held));
  record->components = static_cast<uint8_t>(std::clamp<int>(componentsOf(held), 1, ZP_COLOUR_MAX_COMPONENTS));
  record->kind = held->stencil ? static_cast<uint8_t>(ZP_CS_DEVICE_GRAY) : held->colourSpace.kind;
  record->decode = held->decode;
  record->sampleColour = held->colourSpace;
  record->sampleColour.count = record->components;
  record->deviceFamily =
      !record->isMask && (record->kind == record->output.kind ||
                          (record->kind == ZP_CS_DEVICE_GRAY && record->output.kind == ZP_CS_DEVICE_RGB));
  int64_t rowBytes = 0;
  int64_t total = zpImageSampleBytes(record->bits, record->components, record->columns, record->rows, &rowBytes);
  if (!held->data || total <= 0 || total > INT32_MAX || held->dataLength < rowBytes) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", zpGStrTr("Image data exhausted"));
    return nullptr;
  }
  // Data that ends early (a stream cut short) shows the rows it holds, as other readers draw it.
  record->heldRows = held->dataLength < total ? static_cast<int32_t>(held->dataLength / rowBytes) : 0;
  record->rowBytes = static_cast<int32_t>(rowBytes);
  record->totalBytes = static_cast<int32_t>(total);
  record->firstRow = 0;
  record->data = held->data;
  record->lastCellColumn = record->lastCellRow = -1;
  record->paletteSize = 0;
  if (record->kind == ZP_CS_INDEXED && !record->isMask && record->bits <= 8) {
    // Each entry resolved once; cells average the entries' device colours.
    int32_t entries = 1 << record->bits;
    for (int32_t i = 0; i < entries; i++) {
      record->sampleColour.components[0] = static_cast<float>(i);
      if (rendImageResolveSample(record) != 0) {
        dvkErrorClear();  // an unresolvable entry draws black
        for (float& c : record->deviceColour) c = 0.0f;
      }
      for (int c = 0; c < 4; c++) record->palette[i][c] = static_cast<uint8_t>(std::clamp(record->deviceColour[c], 0.0f, 255.0f));
    }
    record->paletteSize = entries;
  }
  return record->data;
}

// ---- Sectioned placements -----------------------------------------------------------------------------

namespace {

// The floor of a device coordinate computed in single precision: a value a rounding short of a whole
// pixel (10.4 - 1.4) counts as that pixel, as it does for readers that place pictures in double.
double wholeFloor(double v) { return std::floor(v + 1e-4); }

// Sets up a picture placed off the pixel grid (quad: device corners, y up) to be walked as readers
// walk it: its corners found by the corner of the picture each shows and, for an image mask
// (keepCells false), its size as drawn: the reach in whole pixels of each side from the first
// sample, across or down, whichever is larger. Left as it is when the corners do not name the
// picture's four corners.
void sectionPlacement(RendImage* r, const RendStruct* rs, const ZPPoint quad[4], bool keepCells) {
  const float* m = r->inverse;
  double sx = rs->geom.scaleX != 0 ? rs->geom.scaleX : 1.0, sy = rs->geom.scaleY != 0 ? rs->geom.scaleY : 1.0;
  double raster = static_cast<double>(rs->geom.pixelHeight) + rs->geom.devBottom;
  bool seen[4] = {};
  double x[4], y[4];
  for (int i = 0; i < 4; i++) {
    double px = quad[i].x / sx, py = quad[i].y / sy;
    double u = m[0] * px + m[2] * py + m[4], v = m[1] * px + m[3] * py + m[5];
    // 0: the first sample's corner (u 0, v 1), 1: the first row's end, 2: the first column's end.
    int k = (v > 0.5 ? 0 : 2) + (u > 0.5 ? 1 : 0);
    if (seen[k]) return;
    seen[k] = true;
    x[k] = quad[i].x;
    y[k] = raster - quad[i].y;
  }
  auto reach = [](double a, double b) { return wholeFloor(std::max(a, b)) + 1 - wholeFloor(std::min(a, b)); };
  double columns = std::max(reach(x[0], x[1]), reach(y[0], y[1]));
  double rows = std::max(reach(x[0], x[2]), reach(y[0], y[2]));
  if (!(columns >= 1 && rows >= 1 && columns < INT32_MAX && rows < INT32_MAX)) return;
  if (!keepCells) {
    r->cellColumns = static_cast<int32_t>(columns);
    r->cellRows = static_cast<int32_t>(rows);
  }
  for (int k = 0; k < 4; k++) r->cornerX[k] = x[k], r->cornerY[k] = y[k];
  r->sectioned = 1;
}

// Where edge (a, b) of a sectioned placement crosses height y.
double edgeAt(const RendImage* r, int a, int b, double y) {
  double dy = r->cornerY[b] - r->cornerY[a];
  if (std::fabs(dy) < 1e-9) return r->cornerX[a];
  return r->cornerX[a] + (y - r->cornerY[a]) * (r->cornerX[b] - r->cornerX[a]) / dy;
}

}  // namespace

bool rendImageSectionSpan(const RendImage* r, int64_t row, int64_t* start, int64_t* end) {
  if (!r->sectioned) return false;
  // Round the parallelogram: 0, 1, 3, 2. The top corner (the left one of a level top edge), the
  // bottom one opposite, and the side corners: the higher (h) and the lower (l).
  static const int kNext[4] = {1, 3, 0, 2}, kPrevious[4] = {2, 0, 3, 1};
  int top = 0;
  for (int k = 1; k < 4; k++)
    if (r->cornerY[k] < r->cornerY[top] || (r->cornerY[k] == r->cornerY[top] && r->cornerX[k] < r->cornerX[top])) top = k;
  int bottom = 3 - top;
  int h = kNext[top], l = kPrevious[top];
  if (r->cornerY[l] < r->cornerY[h]) std::swap(h, l);
  const double* y = r->cornerY;
  double centre = static_cast<double>(row) + 0.5;
  double a, b;  // the crossings of the row's two edges
  if (y[top] == y[h]) {
    // A level top edge: one section between the two slanting sides.
    if (row < wholeFloor(y[top]) || row > wholeFloor(y[bottom])) return false;
    a = edgeAt(r, top, l, centre);
    b = edgeAt(r, h, bottom, centre);
    if (r->cornerX[h] < r->cornerX[top]) std::swap(a, b);
  } else {
    // Three sections; the middle one holds the rows of both side corners.
    double hRow = wholeFloor(y[h]), lRow = wholeFloor(y[l]);
    if (row < wholeFloor(y[top]) || row > wholeFloor(y[bottom])) return false;
    if (row < hRow) {
      a = edgeAt(r, top, h, centre);
      b = edgeAt(r, top, l, centre);
    } else if (row <= lRow) {
      a = edgeAt(r, h, bottom, centre);
      b = edgeAt(r, top, l, centre);
    } else {
      a = edgeAt(r, h, bottom, centre);
      b = edgeAt(r, l, bottom, centre);
    }
    if (!(r->cornerX[h] < r->cornerX[l])) std::swap(a, b);
  }
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  a = std::clamp(a, -static_cast<double>(kMaxDeviceCoordinate), static_cast<double>(kMaxDeviceCoordinate));
  b = std::clamp(b, -static_cast<double>(kMaxDeviceCoordinate), static_cast<double>(kMaxDeviceCoordinate));
  int64_t first = static_cast<int64_t>(wholeFloor(a)), past = static_cast<int64_t>(wholeFloor(b)) + 1;
  // A span crossed by one pixel (a sharp corner's row) still shows that pixel.
  if (first == past) past++;
  if (first >= past) return false;
  *start = first;
  *end = past;
  return true;
}

// ---- Set-up --------------------------------------------------------------------------------------

void rendImageRelease(RendImage* record) {
  if (!record) return;
  free(record->line);
  record->line = nullptr;
  record->lineBytes = 0;
}

int rendImageSetup(RendStruct* rs, RendImage* record, const ZPPoint quad[4], ZPVisual* image, const float inverse[6]) {
  *record = RendImage{};
  ZPImage* info = zpVisualGetImage(image);
  if (!rs || !info || !info->details) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "rendImageSetup");
    return DVK_ERR_OUT_OF_RANGE;
  }
  record->image = image;
  record->page = rs->job->page;
  record->info = info->details;
  // The head of a joined strip chain keeps its own size in the saved fields.
  uint32_t width = info->gridWidth ? info->gridWidth : info->savedWidth ? info->savedWidth : info->width;
  uint32_t height = info->gridHeight ? info->gridHeight : info->savedHeight ? info->savedHeight : info->height;
  record->columns = static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX));
  record->rows = static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX));
  record->isMask = info->details->stencil;
  record->unclipped = rs->walk.noCull;
  deviceOutput(rs, &record->output);
  std::memcpy(record->inverse, inverse, sizeof record->inverse);
  if (record->isMask) {
    ZPColour fill = info->fillColour;
    if (fill.kind == 0) zpColourSetBlack(&fill);
    int rc = zpColourToOutput(rs->job->page, &record->output, &fill);
    if (rc) return rc;
    record->fillColour = record->output;
    for (int c = 0; c < record->output.count && c < 4; c++)
      record->fillColour.components[c] = std::clamp(fill.components[c] * 255.0f, 0.0f, 255.0f);
    if (fill.kind == ZP_CS_DEVICE_GRAY && record->output.count == 3)
      record->fillColour.components[1] = record->fillColour.components[2] = record->fillColour.components[0];
    record->sampler = rendImageMaskSampler;
  } else {
    record->sampler = rendImageSampler;
  }
  record->minX = std::min({quad[0].x, quad[1].x, quad[2].x, quad[3].x});
  record->maxX = std::max({quad[0].x, quad[1].x, quad[2].x, quad[3].x});
  // Upright: the inverse placement maps x to columns only and y to rows only; or, turned by a
  // quarter, x to rows only and y to columns only.
  const float* m = record->inverse;
  bool straight = m[0] != 0 && m[3] != 0 && std::fabs(m[1]) <= 1e-4f * std::fabs(m[3]) &&
                  std::fabs(m[2]) <= 1e-4f * std::fabs(m[0]);
  bool turned = m[1] != 0 && m[2] != 0 && std::fabs(m[0]) <= 1e-4f * std::fabs(m[2]) &&
                std::fabs(m[3]) <= 1e-4f * std::fabs(m[1]);
  // Only an unflipped upright placement is drawn on its grid; flipped, turned and skewed ones map
  // each pixel's centre back onto the picture as drawn, whose size is the grid of their box, as
  // other readers draw them.
  bool upright = straight && !turned && m[0] > 0;
  bool placed = true;
  for (int i = 0; i < 4; i++) placed = placed && finitePoint(quad[i]);
  if (placed) {
    float minY = std::min({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
    float maxY = std::max({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
    double raster = static_cast<double>(rs->geom.pixelHeight) + rs->geom.devBottom;  // y of the raster's top edge
    int64_t left = static_cast<int64_t>(std::floor(record->minX));
    int64_t right = static_cast<int64_t>(std::floor(record->maxX)) + 1;
    int64_t top = static_cast<int64_t>(std::floor(raster - maxY));
    int64_t bottom = static_cast<int64_t>(std::floor(raster - minY)) + 1;
    record->upright = upright ? 1 : 0;
    record->gridLeft = static_cast<int32_t>(left);
    record->gridTop = static_cast<int32_t>(top);
    record->gridWidth = static_cast<int32_t>(right - left);
    record->gridHeight = static_cast<int32_t>(bottom - top);
    // Sample rows run down the grid unless the placement turns them over.
    record->flipY = upright && m[3] < 0;
  }
  // The picture's columns run along the box's longer reach of its first side: across the page
  // unless the placement turns them nearer upright.
  bool columnsDown = std::fabs(m[1]) > std::fabs(m[3]);
  record->cellColumns = columnsDown ? record->gridHeight : record->gridWidth;
  record->cellRows = columnsDown ? record->gridWidth : record->gridHeight;
  // Pictures turned or skewed off the grid are walked over the rows readers give them; image
  // masks also take the size readers give them (other pictures keep their box's grid).
  if (placed && !straight && !turned) sectionPlacement(record, rs, quad, !record->isMask);
  // Enlarged both ways, readers smooth a picture less than four times its size, and any picture
  // that asks for it; masks stay sharp, and so does a picture at its own size (its box's grid may
  // take one pixel more than it has samples).
  bool ownSize = record->cellColumns - record->columns <= 1 && record->cellRows - record->rows <= 1;
  if (!record->isMask && !ownSize && record->columns > 0 && record->rows > 0 &&
      record->cellColumns >= record->columns && record->cellRows >= record->rows)
    record->smooth = interpolateAsked(image) ||
                     (record->cellColumns / record->columns < 4 && record->cellRows / record->rows < 4);
  record->lastCellColumn = record->lastCellRow = -1;
  // The row buffer holds the widest span the band can take.
  float left = std::max<float>(record->minX, static_cast<float>(rs->geom.devLeft) - 1.0f);
  float right = std::min<float>(record->maxX, static_cast<float>(rs->geom.devLeft + rs->band.clipMapWidth) + 1.0f);
  int64_t n = std::max<int64_t>(0, roundHalfAway(right - left)) + 4;  // sectioned placements reach a pixel past each side
  int bpp = rs->device.writers.bitsPerPixel ? rs->device.writers.bitsPerPixel : 32;
  int64_t bytes = ((n + 1) * bpp + 7) / 8 + 8;
  record->line = static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(bytes), "image line memory"));
  if (!record->line) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  std::memset(record->line, 0, static_cast<size_t>(bytes));
  record->lineBytes = static_cast<int32_t>(bytes);
  return 0;
}

// ---- Samplers ----------------------------------------------------------------------------------------

namespace {

// Reads the cell a pixel shows: by its grid position (kx, ky) in an upright placement, else by the
// sample position (sc, sr) of its centre.
void fetchPixel(RendImage* r, int32_t kx, int32_t ky, double sc, double sr) {
  if (r->upright) {
    rendImageFetchGrid(r, kx, ky);
    return;
  }
  if (r->columns <= 0 || r->rows <= 0) return;
  auto cellOf = [](double at, int32_t samples, int32_t cells) {
    double c = std::floor(at * cells / samples);
    return static_cast<int32_t>(std::clamp<double>(c, 0, cells - 1));
  };
  rendImageFetchCell(r, cellOf(sc, r->columns, r->cellColumns), cellOf(sr, r->rows, r->cellRows));
}

}  // namespace

void rendImageSampler(RendImage* r, RendStruct* rs, int32_t y, int32_t start, int32_t end) {
  if (!clampSpan(r, rs, y, &start, &end)) return;
  int32_t row = bandRow(rs, y);
  if (row < 0 || row >= rs->geom.endRow - rs->geom.firstRow) return;
  const uint8_t* clip = r->unclipped || !rs->band.clipMap1 || rs->band.clipMap1Unfilled
                            ? nullptr
                            : rs->band.clipMap1 + static_cast<int64_t>(row) * rs->band.clipMapWidth;
  SamplePos p = samplePosition(r, rs, start, y);
  r->startCol = roundHalfAway(p.sc);
  r->startRow = roundHalfAway(p.sr);
  r->endCol = roundHalfAway(p.sc + p.colStep * (end - start));
  r->endRow = roundHalfAway(p.sr + p.rowStep * (end - start));
  float lastIn[ZP_COLOUR_MAX_COMPONENTS];
  bool haveLast = false;
  ZPColour device = r->output;
  uint8_t* out = r->line;
  int32_t runStart = start;
  int32_t gridRow = gridRowOf(r, rs, y);
  if (rs->device.writers.beginRow) rs->device.writers.beginRow(rs, start, rs->geom.devLeft);
  for (int32_t x = start; x < end; x++) {
    double k = x - start;
    double sc = p.sc + k * p.colStep, sr = p.sr + k * p.rowStep;
    bool paint = !clip || clip[x - rs->geom.devLeft] != 0;
    if (paint) {
      fetchPixel(r, x - r->gridLeft, gridRow, sc, sr);
      paint = !r->missing && !r->keyedCell;
    }
    if (paint && r->deviceReady) {
      for (int c = 0; c < 4; c++) device.components[c] = r->deviceColour[c];
      out = rs->device.writers.encodeColour(rs, out, &device);
      continue;
    }
    if (paint) {
      int comps = std::min<int>(r->components, ZP_COLOUR_MAX_COMPONENTS);
      bool same = haveLast && std::memcmp(lastIn, r->sampleColour.components, sizeof(float) * comps) == 0;
      if (!same) {
        if (rendImageResolveSample(r) != 0) dvkErrorClear();  // an unresolvable sample draws black
        std::memcpy(lastIn, r->sampleColour.components, sizeof(float) * comps);
        haveLast = true;
      }
      for (int c = 0; c < 4; c++) device.components[c] = r->deviceColour[c];
      out = rs->device.writers.encodeColour(rs, out, &device);
      continue;
    }
    flushRun(r, rs, out, runStart, y, x - runStart);
    out = r->line;
    runStart = x + 1;
    if (rs->device.writers.beginRow) rs->device.writers.beginRow(rs, runStart, rs->geom.devLeft);
  }
  flushRun(r, rs, out, runStart, y, end - runStart);
}

void rendImageMaskSampler(RendImage* r, RendStruct* rs, int32_t y, int32_t start, int32_t end) {
  if (!clampSpan(r, rs, y, &start, &end)) return;
  int32_t row = bandRow(rs, y);
  if (row < 0 || row >= rs->geom.endRow - rs->geom.firstRow) return;
  const uint8_t* clip = r->unclipped || !rs->band.clipMap1 || rs->band.clipMap1Unfilled
                            ? nullptr
                            : rs->band.clipMap1 + static_cast<int64_t>(row) * rs->band.clipMapWidth;
  SamplePos p = samplePosition(r, rs, start, y);
  int32_t gridRow = gridRowOf(r, rs, y);
  float objectOpacity = rs->transparency.opacity;
  ZPColour fill = r->fillColour;
  // Fully covered pixels join runs at the object's opacity; partly covered ones (a reduced mask's
  // edges) are written one by one with the coverage folded into the opacity.
  int32_t runStart = start;
  uint8_t* out = r->line;
  auto flush = [&](int32_t x) {
    rs->transparency.opacity = objectOpacity;
    flushRun(r, rs, out, runStart, y, x - runStart);
    out = r->line;
  };
  if (rs->device.writers.beginRow) rs->device.writers.beginRow(rs, start, rs->geom.devLeft);
  for (int32_t x = start; x < end; x++) {
    double k = x - start;
    double sc = p.sc + k * p.colStep, sr = p.sr + k * p.rowStep;
    float s = 1.0f;
    if (!clip || clip[x - rs->geom.devLeft] != 0) {
      fetchPixel(r, x - r->gridLeft, gridRow, sc, sr);
      s = r->missing ? 1.0f : std::clamp(r->sampleColour.components[0], 0.0f, 1.0f);
    }
    if (s <= 0.0f) {
      out = rs->device.writers.encodeColour(rs, out, &fill);
      continue;
    }
    flush(x);
    if (s < 1.0f) {
      rs->transparency.opacity = (1.0f - s) * objectOpacity;
      if (rs->device.writers.beginRow) rs->device.writers.beginRow(rs, x, rs->geom.devLeft);
      uint8_t* one = rs->device.writers.encodeColour(rs, r->line, &fill);
      flushRun(r, rs, one, x, y, 1);
      rs->transparency.opacity = objectOpacity;
    }
    runStart = x + 1;
    if (rs->device.writers.beginRow) rs->device.writers.beginRow(rs, runStart, rs->geom.devLeft);
  }
  flush(end);
  rs->transparency.opacity = objectOpacity;
}

// ---- Scan walk ---------------------------------------------------------------------------------------

int rendImageScanQuad(const ZPPoint quad[4], RendImage* record, RendStruct* rs) {
  for (int i = 0; i < 4; i++)
    if (!finitePoint(quad[i])) return 0;
  if (record->upright) {
    // The grid's rows within the band, from the top.
    int64_t raster = static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom;
    int64_t first = std::max<int64_t>(record->gridTop, rs->geom.firstRow);
    int64_t last = std::min<int64_t>(static_cast<int64_t>(record->gridTop) + record->gridHeight, rs->geom.endRow);
    int64_t end = static_cast<int64_t>(record->gridLeft) + record->gridWidth;
    for (int64_t row = first, counter = 1; row < last; row++, counter++) {
      if (counter % 50 == 0 && rs->job->progress && dvkProgressCancelled(rs->job->progress)) return 0;
      record->sampler(record, rs, static_cast<int32_t>(raster - row), record->gridLeft, static_cast<int32_t>(end));
    }
    return 0;
  }
  if (record->sectioned) {
    // The rows between the top and bottom corners within the band, each over its section's span.
    int64_t raster = static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom;
    double highest = std::min({record->cornerY[0], record->cornerY[1], record->cornerY[2], record->cornerY[3]});
    double lowest = std::max({record->cornerY[0], record->cornerY[1], record->cornerY[2], record->cornerY[3]});
    int64_t first = std::max<int64_t>(static_cast<int64_t>(wholeFloor(highest)), rs->geom.firstRow);
    int64_t last =
        std::min<int64_t>(static_cast<int64_t>(wholeFloor(lowest)), static_cast<int64_t>(rs->geom.endRow) - 1);
    for (int64_t row = first, counter = 1; row <= last; row++, counter++) {
      if (counter % 50 == 0 && rs->job->progress && dvkProgressCancelled(rs->job->progress)) return 0;
      int64_t start, end;
      if (!rendImageSectionSpan(record, row, &start, &end)) continue;
      start = std::max<int64_t>(start, INT32_MIN / 2);
      end = std::min<int64_t>(end, INT32_MAX / 2);
      record->sampler(record, rs, static_cast<int32_t>(raster - row), static_cast<int32_t>(start),
                      static_cast<int32_t>(end));
    }
    return 0;
  }
  float top = std::max({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
  float bottom = std::min({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
  // Raster row y covers device heights (y - 1, y]; its centre is y - 0.5. Every row the quad's box
  // touches is walked, its span taken where the row's centre, held within the quad's heights,
  // crosses the edges; only the band's rows are walked.
  int32_t yTop = static_cast<int32_t>(std::ceil(top));
  int32_t yBottom = static_cast<int32_t>(std::ceil(bottom));
  int32_t bandTop = rs->geom.pixelHeight + rs->geom.devBottom - rs->geom.firstRow;
  int32_t bandBottom = rs->geom.pixelHeight + rs->geom.devBottom - rs->geom.endRow + 1;
  yTop = std::min(yTop, bandTop);
  yBottom = std::max(yBottom, bandBottom);
  int32_t counter = 0;
  for (int32_t y = yTop; y >= yBottom; y--) {
    if (++counter % 50 == 0 && rs->job->progress && dvkProgressCancelled(rs->job->progress)) return 0;
    // The span of the parallelogram at the row's centre: the crossings of its four edges.
    double yc = std::clamp<double>(y - 0.5, bottom, top);
    double xl = 1e30, xr = -1e30;
    for (int e = 0; e < 4; e++) {
      // Edges of the sorted corners: 0-1, 1-3, 3-2, 2-0 go round the parallelogram.
      static const int kFrom[4] = {0, 1, 3, 2}, kTo[4] = {1, 3, 2, 0};
      const ZPPoint& a = quad[kFrom[e]];
      const ZPPoint& b = quad[kTo[e]];
      double ylo = std::min(a.y, b.y), yhi = std::max(a.y, b.y);
      if (yc < ylo || yc > yhi) continue;
      double x;
      if (yhi - ylo < 1e-9) {
        xl = std::min<double>(xl, std::min(a.x, b.x));
        xr = std::max<double>(xr, std::max(a.x, b.x));
        continue;
      }
      x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
      xl = std::min(xl, x);
      xr = std::max(xr, x);
    }
    if (xl > xr) continue;
    record->edgeA[0] = static_cast<float>(xl);
    record->edgeA[1] = static_cast<float>(yc);
    record->edgeB[0] = static_cast<float>(xr);
    record->edgeB[1] = static_cast<float>(yc);
    // The pixels the span touches, as other readers cover a placed picture's box.
    int32_t start = static_cast<int32_t>(std::floor(xl));
    int32_t end = static_cast<int32_t>(std::floor(xr)) + 1;
    if (start >= end) continue;
    record->sampler(record, rs, y, start, end);
  }
  return 0;
}

namespace {

// Draws one image visual over its device quad.
int drawOne(ZPVisual* visual, const ZPPoint device[4], RendStruct* rs, const float inverse[6]) {
  RendImage record;
  int rc = rendImageSetup(rs, &record, device, visual, inverse);
  if (rc == 0 && !rendImageLoadData(rs, &record)) rc = dvkErrorCodeOr(DVK_ERR_BUFFER_TOO_SMALL);
  if (rc == 0 && !record.isMask) rendImageReadKeyMask(&record, record.info->colourKeyMask);
  if (rc == 0) rc = rendImageScanQuad(device, &record, rs);
  rendImageRelease(&record);
  return rc;
}

// Decoded pictures this large or larger are let go once drawn unless the page draws them again:
// a page of photos then holds one at a time, not all of them.
constexpr int64_t kReleaseAfterDrawBytes = 1 << 20;
// Visuals looked at for a later placement of the same picture; past them it is kept.
constexpr int kDrawnAgainLookAhead = 1 << 16;

// 1 when a visual after visual (depth-first, strips included) places the same samples.
bool drawnAgain(ZPVisual* visual, const ZPImageDetails* details) {
  int looked = 0;
  for (ZPVisual* v = zpVisualWalkNext(visual); v; v = zpVisualWalkNext(v)) {
    if (!zpVisualIsImage(v)) continue;
    for (ZPVisual* s = v; s; s = zpImageGetNextStrip(s)) {
      if (++looked > kDrawnAgainLookAhead) return true;
      ZPImage* image = zpVisualGetImage(s);
      if (image && image->details == details) return true;
    }
  }
  return false;
}

// Frees the decoded samples of an image XObject just drawn (device corners quad, pixels) when they
// are large, no later band reaches the picture and no later visual draws it again; a later draw
// decodes them anew.
void releaseWhenDone(RendStruct* rs, ZPVisual* visual, const ZPPoint quad[4]) {
  // Pattern cells, groups and glyph maps are drawn again for every use, with no later band to tell
  // the last one: their pictures stay decoded until the page lets them go.
  if (!rs->job->page || visual->type != ZPVISUAL_IMAGE || rs->out.targetMode || rs->glyph.cacheMode) return;
  float minY = std::min({quad[0].y, quad[1].y, quad[2].y, quad[3].y});
  double lowestRow = std::floor(static_cast<double>(rs->geom.pixelHeight) + rs->geom.devBottom - minY);  // from the top
  if (rs->geom.endRow < rs->geom.pixelHeight && !(lowestRow < rs->geom.endRow)) return;
  ZPImage* image = zpVisualGetImage(visual);
  ZPImageDetails* d = image ? image->details : nullptr;
  if (!d || !d->data) return;
  int64_t held = static_cast<int64_t>(d->dataLength) + (d->converted ? d->converted->dataLength : 0);
  if (held < kReleaseAfterDrawBytes || drawnAgain(visual, d)) return;
  zpImageFreePixels(zpPageGetDoc(rs->job->page), visual);
}

}  // namespace

int rendImageDeviceQuad(RendStruct* rs, ZPVisual* visual, ZPPoint out[4], float inverse[6]) {
  ZPImage* image = zpVisualGetImage(visual);
  if (!rs || !image) return 0;
  ZPMatrix m;
  zpMatrixConcat(&m, &image->matrix, &rs->geom.pageMatrix);
  if (!ripImageInverseMatrix(inverse, &m)) return 0;
  static const ZPPoint kUnit[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; i++) {
    zpMatrixTransformPoint(&out[i], &m, &kUnit[i]);
    out[i].x *= rs->geom.scaleX;
    out[i].y *= rs->geom.scaleY;
    if (!finitePoint(out[i])) return 0;
  }
  // From the top (heights within 0.1 count as equal), then from the left.
  std::sort(out, out + 4, [](const ZPPoint& a, const ZPPoint& b) {
    if (std::fabs(a.y - b.y) >= 0.1f) return a.y > b.y;
    return a.x < b.x;
  });
  return 1;
}

int rendImageDraw(ZPVisual* visual, const ZPPoint quad[4], RendStruct* rs, const float inverse[6]) {
  if (!visual || !quad || !rs || !inverse) return 0;
  ZPPoint device[4];
  bool usable = true;
  for (int i = 0; i < 4; i++) {
    device[i].x = quad[i].x * rs->geom.scaleX;
    device[i].y = quad[i].y * rs->geom.scaleY;
    if (!finitePoint(device[i])) usable = false;
  }
  // The strips chained under a head are not drawn here: the walk hands each strip to the image
  // callback by its own placement, as it does the head.
  int rc = usable ? drawOne(visual, device, rs, inverse) : 0;
  if (usable) releaseWhenDone(rs, visual, device);
  return rc;
}
