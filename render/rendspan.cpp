// Span, rectangle, target-bitmap, pattern, mask, glyph-map and clip-map-2 writers.
#include "render/rendspan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "fonts/zpstoredfont.h"
#include "render/rendpixel.h"
#include "render/rendtype1pattern.h"
#include "runtime/diag.h"
#include "fonts/zpdocfonts.h"

namespace {

uint8_t truncByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

// Half away from zero; values are never negative here.
uint8_t roundByte(float v) { return truncByte(std::isnan(v) ? 0.0f : v + 0.5f); }

// The band's fast paths serve opaque, plain objects only.
bool fastPath(const RendStruct* rs) {
  return rendIsOpaque(rs->transparency.opacity) && !rs->transparency.overprint &&
         rs->transparency.blendMode == ZP_BLEND_NORMAL;
}

int64_t bandIndex(const RendStruct* rs, int x, int y, int bytes) {
  return (static_cast<int64_t>(x) + static_cast<int64_t>(y) * rs->geom.pixelWidth) * bytes;
}

// Every pixel of a span through the point-writer arithmetic, each kept inside the band.
void spanSlow(RendStruct* rs, int device, int x, int y, int count, const ZPColour* colour) {
  const RendLayout* layout = rendDeviceLayout(device);
  if (!rs->band.bitmap || y < 0 || !layout) return;
  int64_t first = std::max(x, 0), last = std::min<int64_t>(static_cast<int64_t>(x) + count, rs->geom.pixelWidth);
  for (int64_t i = first; i < last; i++) {
    int64_t index = bandIndex(rs, static_cast<int>(i), y, layout->bytes);
    if (index + layout->bytes > rs->geom.bandBytes) return;
    rendPaintDevicePixel(rs, layout, rs->band.bitmap + index, colour->components);
  }
}

// Pixels of a span in the band; the first index and the pixel count cut to the band bitmap.
bool spanRange(const RendStruct* rs, int x, int y, int count, int bytes, int64_t* start, int64_t* n) {
  if (!rs->band.bitmap || count <= 0 || y < 0) return false;
  int64_t s = bandIndex(rs, x, y, bytes);
  int64_t e = s + static_cast<int64_t>(count) * bytes;
  s = std::max<int64_t>(s, 0);
  e = std::min<int64_t>(e, rs->geom.bandBytes);
  if (e <= s) return false;
  *start = s;
  *n = (e - s) / bytes;
  return *n > 0;
}

void fillWords(uint8_t* p, int64_t n, const uint8_t word[], int bytes) {
  for (int64_t i = 0; i < n; i++, p += bytes) std::memcpy(p, word, static_cast<size_t>(bytes));
}

}  // namespace

// ---- Band spans ---------------------------------------------------------------------------------

void rendSpanGrey(RendStruct* rs, int x, int y, int count, const ZPColour* colour) {
  if (!fastPath(rs)) return spanSlow(rs, RIP_DEVICE_GREY, x, y, count, colour);
  int64_t start, n;
  if (!spanRange(rs, x, y, count, 1, &start, &n)) return;
  std::memset(rs->band.bitmap + start, truncByte(colour->components[0]), static_cast<size_t>(n));
}

void rendSpanRGB(RendStruct* rs, int x, int y, int count, const ZPColour* colour) {
  if (!fastPath(rs)) return spanSlow(rs, RIP_DEVICE_RGB, x, y, count, colour);
  int64_t start, n;
  if (!spanRange(rs, x, y, count, 3, &start, &n)) return;
  const float* c = colour->components;
  const uint8_t word[3] = {truncByte(c[0]), truncByte(c[1]), truncByte(c[2])};
  fillWords(rs->band.bitmap + start, n, word, 3);
}

void rendSpanBGRA(RendStruct* rs, int x, int y, int count, const ZPColour* colour) {
  if (!fastPath(rs)) return spanSlow(rs, RIP_DEVICE_BGRA, x, y, count, colour);
  int64_t start, n;
  if (!spanRange(rs, x, y, count, 4, &start, &n)) return;
  const float* c = colour->components;
  const uint8_t word[4] = {truncByte(c[2]), truncByte(c[1]), truncByte(c[0]), 255};
  fillWords(rs->band.bitmap + start, n, word, 4);
}

void rendSpanRGBA(RendStruct* rs, int x, int y, int count, const ZPColour* colour) {
  if (!fastPath(rs)) return spanSlow(rs, RIP_DEVICE_RGBA, x, y, count, colour);
  int64_t start, n;
  if (!spanRange(rs, x, y, count, 4, &start, &n)) return;
  const float* c = colour->components;
  const uint8_t word[4] = {truncByte(c[0]), truncByte(c[1]), truncByte(c[2]), 255};
  fillWords(rs->band.bitmap + start, n, word, 4);
}

void rendSpanCMYK(RendStruct* rs, int x, int y, int count, const ZPColour* colour) {
  if (!fastPath(rs)) return spanSlow(rs, RIP_DEVICE_CMYK, x, y, count, colour);
  int64_t start, n;
  if (!spanRange(rs, x, y, count, 4, &start, &n)) return;
  const float* c = colour->components;
  const uint8_t word[4] = {truncByte(c[0]), truncByte(c[1]), truncByte(c[2]), truncByte(c[3])};
  fillWords(rs->band.bitmap + start, n, word, 4);
}

void rendSpanBilevel(RendStruct* rs, int x, int y, int count, const ZPColour* colour) {
  if (count <= 0) return;
  int64_t first = std::max(x, 0), last = std::min<int64_t>(static_cast<int64_t>(x) + count, rs->geom.pixelWidth);
  for (int64_t i = first; i < last; i++) rs->device.writers.setPixel(rs, static_cast<int>(i), y, colour);
}

void rendSpanMask(RendStruct* rs, int x, int y, int count, const ZPColour*) {
  int64_t start, n;
  if (!spanRange(rs, x, y, count, 1, &start, &n)) return;
  std::memset(rs->band.bitmap + start, rs->transparency.maskValue, static_cast<size_t>(n));
}

void rendSetRectDevice(RendStruct* rs, int x0, int x1, int y0, int y1, const ZPColour* colour) {
  int64_t end = rs->out.targetMode ? y1 : static_cast<int64_t>(y1) + 1;
  for (int64_t y = y0; y < end; y++) {
    if (x0 == x1) rs->device.putPoint(rs, x0, static_cast<int>(y), colour);
    else if (x1 > x0) rs->device.putSpan(rs, x0, static_cast<int>(y), x1 - x0, colour);
  }
}

void rendRectMask(RendStruct* rs, int x0, int x1, int y0, int y1, const ZPColour* colour) {
  if (x1 <= x0) return;
  for (int y = std::max(y0, 0); y < y1; y++) rendSpanMask(rs, x0, y, x1 - x0, colour);
}

// ---- Target bitmaps -----------------------------------------------------------------------------

namespace {

int bytesOf(int device) {
  switch (device) {
    case RIP_DEVICE_BILEVEL: return 0;
    case RIP_DEVICE_GREY:
    case RIP_DEVICE_MASK: return 1;
    case RIP_DEVICE_RGB: return 3;
    default: return 4;
  }
}

void markShape(RendBitmap* t, int x, int y, int count) {
  if (!t->shape || t->shapeStride <= 0 || y < 0 || y >= t->rows) return;
  int64_t first = std::max(x, 0), last = std::min<int64_t>(static_cast<int64_t>(x) + count, t->shapeStride);
  if (last > first) std::memset(t->shape + static_cast<int64_t>(y) * t->shapeStride + first, 255, last - first);
}

template <int Device>
void targetPixel(RendStruct* rs, int x, int y, const ZPColour* colour) {
  RendBitmap* t = rs->out.target;
  if (!t || !t->data || x < 0 || y < 0) return;
  const float* c = colour->components;
  if (Device == RIP_DEVICE_BILEVEL) {
    int64_t index = x / 8 + static_cast<int64_t>(y) * ((t->width + 7) / 8);
    if (index >= t->size) return;
    uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    if (c[0] > 127.0f) t->data[index] |= bit;
    else t->data[index] &= static_cast<uint8_t>(~bit);
  } else {
    const int bytes = bytesOf(Device);
    const int channels = Device == RIP_DEVICE_GREY ? 1 : (Device == RIP_DEVICE_RGB || Device == RIP_DEVICE_BGRA || Device == RIP_DEVICE_RGBA) ? 3 : 4;
    int64_t index = (static_cast<int64_t>(x) + static_cast<int64_t>(y) * t->width) * bytes;
    if (index + bytes > t->size) return;
    uint8_t* p = t->data + index;
    float a = rs->transparency.opacity;
    bool opaque = rendIsOpaque(a) && Device != RIP_DEVICE_CMYK;
    for (int i = 0; i < channels; i++)
      p[i] = opaque ? truncByte(c[i]) : roundByte((1.0f - a) * p[i] + a * (std::isnan(c[i]) ? 0.0f : c[i]));
    if (Device == RIP_DEVICE_RGBA) p[3] = 255;
  }
  markShape(t, x, y, 1);
}

template <int Device>
void targetSpan(RendStruct* rs, int x, int y, int count, const ZPColour* colour) {
  RendBitmap* t = rs->out.target;
  if (!t || !t->data || count <= 0 || y < 0) return;
  if (Device == RIP_DEVICE_BILEVEL) {
    for (int64_t i = std::max(x, 0); i < static_cast<int64_t>(x) + count && i < t->width; i++)
      targetPixel<Device>(rs, static_cast<int>(i), y, colour);
    return;
  }
  const int bytes = bytesOf(Device);
  const float* c = colour->components;
  uint8_t word[4] = {truncByte(c[0]), truncByte(c[1]), truncByte(c[2]), truncByte(c[3])};
  if (Device == RIP_DEVICE_RGBA) word[3] = 255;
  int64_t s = (static_cast<int64_t>(x) + static_cast<int64_t>(y) * t->width) * bytes;
  int64_t e = s + static_cast<int64_t>(count) * bytes;
  s = std::max<int64_t>(s, 0);
  e = std::min<int64_t>(e, t->size);
  if (e > s) fillWords(t->data + s, (e - s) / bytes, word, bytes);
  markShape(t, x, y, count);
}

template <int Device>
void targetRow(RendStruct* rs, const uint8_t* data, int count, int x, int y) {
  RendBitmap* t = rs->out.target;
  if (!t || !t->data || !data || count <= 0 || x < 0 || y < 0) return;
  if (Device == RIP_DEVICE_BILEVEL) {
    int64_t stride = (t->width + 7) / 8;
    int64_t rowStart = static_cast<int64_t>(y) * stride;
    if (rowStart >= t->size) return;
    rendCopyBits(t->data + rowStart, std::min<int64_t>(stride, t->size - rowStart), data, count, x);
  } else {
    const int bytes = bytesOf(Device);
    int64_t first = (static_cast<int64_t>(x) + static_cast<int64_t>(y) * t->width) * bytes;
    int64_t n = static_cast<int64_t>(count) * bytes;
    // Copied only when the whole run lies inside the bitmap (its last pixel included).
    if (first < 0 || first + n > t->size) return;
    const float a = rs->transparency.opacity;
    if (rendIsOpaque(a)) {
      std::memcpy(t->data + first, data, static_cast<size_t>(n));
    } else {
      // A partly opaque row (a reduced mask's edge pixels) is laid over what the target holds, as
      // the pixel writer lays a partly opaque pixel.
      const int channels = Device == RIP_DEVICE_GREY ? 1 : Device == RIP_DEVICE_CMYK ? 4 : 3;
      uint8_t* p = t->data + first;
      for (int64_t i = 0; i < count; i++, p += bytes, data += bytes) {
        for (int c = 0; c < channels; c++) p[c] = roundByte((1.0f - a) * p[c] + a * data[c]);
        if (Device == RIP_DEVICE_RGBA) p[3] = 255;
      }
    }
  }
  markShape(t, x, y, count);
}

}  // namespace

int rendFillTargetWriters(RendWriters* table, int device) {
  if (!table) return (DVKERR(DVK_ERR_INVALID_ARG, "no writer table"), DVK_ERR_INVALID_ARG);
  switch (device) {
#define TARGET(D)                       \
  case D:                               \
    table->setPixel = targetPixel<D>;   \
    table->setSpan = targetSpan<D>;     \
    table->putRow = targetRow<D>;       \
    break;
    TARGET(RIP_DEVICE_RGB)
    TARGET(RIP_DEVICE_BGRA)
    TARGET(RIP_DEVICE_RGBA)
    TARGET(RIP_DEVICE_GREY)
    TARGET(RIP_DEVICE_CMYK)
    TARGET(RIP_DEVICE_BILEVEL)
#undef TARGET
    case RIP_DEVICE_DITHERED:
      table->setPixel = targetPixel<RIP_DEVICE_GREY>;
      table->setSpan = targetSpan<RIP_DEVICE_GREY>;
      table->putRow = targetRow<RIP_DEVICE_GREY>;
      break;
    default: return (DVKERR(DVK_ERR_INVALID_ARG, "unknown colour device %d", device), DVK_ERR_INVALID_ARG);
  }
  table->setRect = rendSetRectDevice;
  return 0;
}

// ---- Pattern cells ------------------------------------------------------------------------------

namespace {

int positiveMod(int64_t a, int64_t m) {
  int64_t r = a % m;
  return static_cast<int>(r < 0 ? r + m : r);
}

int cellBytesOf(const RendStruct* rs) { return rs->device.code == RIP_DEVICE_DITHERED ? 1 : bytesOf(rs->device.code); }

// The tiling code's sampler when it is painting this very cell: the cell then holds one period in
// pattern-space axes, and each pixel is taken back through the pattern's matrix.
const RipPatternSampler* samplerOf(const RendStruct* rs, const RendBitmap* cell) {
  const RipPatternState* state = rs->pattern;
  return state && state->sampled == cell ? &state->sampler : nullptr;
}

// Wraps a cell position into the period and gives its pixel; false in the gap past the cell's n
// pixels, and for positions too far out to be numbers.
bool wrapCell(double v, double period, int32_t n, int64_t* out) {
  if (!(std::fabs(v) < 4e15)) return false;
  double w = v - std::floor(v / period) * period;
  if (!(w >= 0.0)) w = 0.0;
  int64_t i = static_cast<int64_t>(w);
  if (i >= n) {
    // Rounding may leave a period a hair wider than the cell it was made from.
    if (w < period - 1e-6 || static_cast<double>(n) < period - 1e-6) return false;
    i = n - 1;
  }
  *out = i;
  return true;
}

// Cell row (from the top) and column of a band pixel through the sampler.
bool sampledPosition(const RendStruct* rs, const RendBitmap* cell, const RipPatternSampler* s, int x, int y,
                     int64_t* r, int64_t* c) {
  double X = static_cast<double>(x) + rs->geom.devLeft + 0.5;
  double Y = static_cast<double>(rs->geom.pixelHeight) + rs->geom.devBottom - rs->geom.firstRow - y - 0.5;
  int64_t up;
  if (!wrapCell(s->ax * X + s->bx * Y + s->cx, s->periodX, cell->width, c) ||
      !wrapCell(s->ay * X + s->by * Y + s->cy, s->periodY, cell->rows, &up))
    return false;
  *r = cell->rows - 1 - up;
  return true;
}

// Cell row and column of a band pixel by the axis-aligned steps of the cell.
bool steppedPosition(const RendStruct* rs, const RendBitmap* cell, int x, int y, int64_t* row, int64_t* column) {
  int64_t stepX = std::max(cell->stepX, 1), stepY = std::max(cell->stepY, 1);
  auto origin = [](float v) -> int64_t {
    if (!(std::fabs(v) < 1e9f)) return 0;  // NaN or huge offsets tile from the page origin
    return static_cast<int64_t>(v);
  };
  int64_t py = static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom - rs->geom.firstRow - y;
  int v = positiveMod(py - origin(cell->offsetY), stepY);
  // Between tiles. Phase 0 and phase rows both reach the cell's first row; with a gap below the
  // tile only one of them may, or a gapped tile would be a row taller than its cell.
  if ((v > 0 && v > cell->rows) || (v == 0 && stepY > cell->rows)) return false;
  int64_t r = cell->rows - v;
  if (r >= cell->rows) r -= cell->rows;
  else if (r < 0) r += cell->rows;
  if (r < 0 || r >= cell->rows) return false;
  int64_t px = static_cast<int64_t>(x) + rs->geom.devLeft;
  int u = positiveMod(px - origin(cell->offsetX), stepX);
  if (u >= cell->width) return false;
  // The column within the tile: with a step wider than the cell, reading at the page column modulo
  // the width would shift every tile after the first.
  *row = r;
  *column = u;
  return true;
}

// The cell's colour at cell row r, column c; false where the pattern paints nothing there.
bool cellPixel(const RendStruct* rs, const RendBitmap* cell, int64_t r, int64_t c, bool sampled,
               const ZPColour* objectColour, ZPColour* out) {
  bool shaped = cell->shape && cell->shapeStride > 0;
  if (shaped) {
    int64_t at = r * cell->shapeStride + c;
    if (c >= cell->shapeStride || at >= static_cast<int64_t>(cell->rows) * cell->shapeStride || cell->shape[at] == 0)
      return false;
  }
  // A stencil drawn by the tiling code paints wherever its content painted (the content's own
  // colours do not count); a bare stencil where its first byte is 0.
  if (cell->paintType != 1 && sampled && shaped) {
    *out = *objectColour;
    return true;
  }
  int bytes = cellBytesOf(rs);
  float value[4] = {0, 0, 0, 0};
  int64_t at;
  if (rs->device.bitsPerPixel == 1) {
    at = r * ((cell->width + 7) / 8) + c / 8;
    if (at >= cell->size) return false;
    value[0] = (cell->data[at] & (0x80 >> (c % 8))) ? 255.0f : 0.0f;
  } else {
    at = (r * cell->width + c) * bytes;
    if (at + bytes > cell->size) return false;
    for (int i = 0; i < bytes; i++) value[i] = cell->data[at + i];
  }
  if (cell->paintType == 1) {
    // The cell keeps its pixels in component order, whatever the device's byte order.
    *out = *objectColour;
    for (int i = 0; i < 4; i++) out->components[i] = value[i];
    return true;
  }
  if (value[0] != 0.0f) return false;  // a stencil paints where its first byte is 0
  *out = *objectColour;
  return true;
}

// The cell's colour for a band pixel; false where the pattern paints nothing.
bool cellColour(RendStruct* rs, int x, int y, const ZPColour* objectColour, ZPColour* out) {
  RendBitmap* cell = rs->out.target;
  if (!cell || !cell->data || cell->rows <= 0 || cell->width <= 0) return false;
  const RipPatternSampler* sampler = samplerOf(rs, cell);
  int64_t r, c;
  bool found = sampler ? sampledPosition(rs, cell, sampler, x, y, &r, &c) : steppedPosition(rs, cell, x, y, &r, &c);
  return found && cellPixel(rs, cell, r, c, sampler != nullptr, objectColour, out);
}

}  // namespace

void rendPatternPixel(RendStruct* rs, int x, int y, const ZPColour* colour) {
  ZPColour c;
  if (!cellColour(rs, x, y, colour, &c)) return;
  RendBitmap* cell = rs->out.target;
  RendBitmap* outer = cell->outer;
  // The outer bitmap is painted with the device's own writers; the cell stays the target after.
  rs->out.target = outer;
  if (outer) rs->device.writers.setPixelIn(rs, outer, x, y, &c);
  else rs->device.writers.setPixel(rs, x, y, &c);
  rs->out.target = cell;
}

// Band columns of a span: pattern spans are painted pixel by pixel, so a count from a hostile path
// must not become billions of calls.
static void bandColumns(const RendStruct* rs, int x, int count, int64_t* first, int64_t* last) {
  *first = std::max(x, 0);
  *last = std::min<int64_t>(static_cast<int64_t>(x) + std::max(count, 0), rs->geom.pixelWidth);
}

void rendPatternSpan(RendStruct* rs, int x, int y, int count, const ZPColour* colour) {
  int64_t first, last;
  bandColumns(rs, x, count, &first, &last);
  RendBitmap* cell = rs->out.target;
  const RipPatternSampler* s = cell ? samplerOf(rs, cell) : nullptr;
  const RendLayout* layout = rendDeviceLayout(rs->device.code);
  // A span of the tiling code's cell painted onto the band: the cell position advances by a
  // constant step along the row, and each pixel goes through the device's own pixel arithmetic.
  if (s && !cell->outer && layout && rs->band.bitmap && cell->data && y >= 0 && first < last) {
    double X = static_cast<double>(first) + rs->geom.devLeft + 0.5;
    double Y = static_cast<double>(rs->geom.pixelHeight) + rs->geom.devBottom - rs->geom.firstRow - y - 0.5;
    double u = s->ax * X + s->bx * Y + s->cx, v = s->ay * X + s->by * Y + s->cy;
    for (int64_t i = first; i < last; i++, u += s->ax, v += s->ay) {
      int64_t c, up;
      if (!wrapCell(u, s->periodX, cell->width, &c) || !wrapCell(v, s->periodY, cell->rows, &up)) continue;
      ZPColour out;
      if (!cellPixel(rs, cell, cell->rows - 1 - up, c, true, colour, &out)) continue;
      int64_t index = bandIndex(rs, static_cast<int>(i), y, layout->bytes);
      if (index < 0 || index + layout->bytes > rs->geom.bandBytes) break;
      rendPaintDevicePixel(rs, layout, rs->band.bitmap + index, out.components);
    }
    return;
  }
  for (int64_t i = first; i < last; i++) rendPatternPixel(rs, static_cast<int>(i), y, colour);
}

void rendPatternRect(RendStruct* rs, int x0, int x1, int y0, int y1, const ZPColour* colour) {
  int64_t end = rs->out.targetMode ? y1 : static_cast<int64_t>(y1) + 1;
  for (int64_t y = y0; y < end; y++) {
    if (x0 == x1) rs->device.writers.setPatternPixel(rs, x0, static_cast<int>(y), colour);
    else if (x1 > x0) rs->device.writers.setPatternSpan(rs, x0, static_cast<int>(y), x1 - x0, colour);
  }
}

void rendPatternPixelMask(RendStruct* rs, int x, int y, const ZPColour* colour) {
  ZPColour c;
  if (!cellColour(rs, x, y, colour, &c)) return;
  int64_t index = bandIndex(rs, x, y, 1);
  if (x < 0 || y < 0 || !rs->band.bitmap || index >= rs->geom.bandBytes) return;
  rs->band.bitmap[index] = rs->transparency.maskValue;
}

void rendPatternSpanMask(RendStruct* rs, int x, int y, int count, const ZPColour* colour) {
  int64_t first, last;
  bandColumns(rs, x, count, &first, &last);
  for (int64_t i = first; i < last; i++) rendPatternPixelMask(rs, static_cast<int>(i), y, colour);
}

void rendPatternRowBGRX(RendStruct* rs, const uint8_t* data, int count, int x, int y) {
  if (!data || count <= 0) return;
  ZPColour c{};
  c.count = 3;
  for (int i = 0; i < count; i++, data += 4) {
    c.components[0] = data[2];
    c.components[1] = data[1];
    c.components[2] = data[0];
    rs->device.writers.setPatternPixel(rs, x + i, y, &c);
  }
}

// ---- Glyph maps ---------------------------------------------------------------------------------

namespace {

// The character map being made: its bytes, width, height and row stride; false when none.
bool glyphMap(RendStruct* rs, bool needLookup, uint8_t** pixels, int* width, int* height, int* stride) {
  ZPStoredFont* font = rs->glyph.storedFont;
  if (!font || rs->glyph.index < 0 || rs->glyph.index >= ZPSTOREDFONT_SLOTS) return false;
  if (needLookup && (!rs->job->page || !rs->job->page->doc || !zpDocGetFontLookup(rs->job->page->doc))) return false;
  ZPStoredGlyph* slot = &font->slots[rs->glyph.index];
  if (!slot->pixels || slot->width <= 0 || slot->height <= 0) return false;
  *pixels = static_cast<uint8_t*>(slot->pixels);
  *width = slot->width;
  *height = slot->height;
  *stride = slot->stride >= slot->width ? slot->stride : slot->width;
  return true;
}

}  // namespace

void rendGlyphMapPixel(RendStruct* rs, int x, int y, const ZPColour*) {
  uint8_t* map;
  int w, h, stride;
  if (!glyphMap(rs, true, &map, &w, &h, &stride)) return;
  if (x < 0 || x >= w || y < 0 || y >= h) return;
  map[static_cast<int64_t>(y) * stride + x] = 0;
}

void rendGlyphMapSpan(RendStruct* rs, int x, int y, int count, const ZPColour*) {
  uint8_t* map;
  int w, h, stride;
  if (!glyphMap(rs, false, &map, &w, &h, &stride) || y < 0 || y >= h) return;
  int64_t first = std::max(x, 0), last = std::min<int64_t>(static_cast<int64_t>(x) + count, w);
  if (last > first) std::memset(map + static_cast<int64_t>(y) * stride + first, 0, last - first);
}

void rendGlyphMapRect(RendStruct* rs, int x0, int x1, int y0, int y1, const ZPColour*) {
  uint8_t* map;
  int w, h, stride;
  if (!glyphMap(rs, true, &map, &w, &h, &stride)) return;
  // Columns x0 to x1 (x1 excluded; one column when they are equal), rows y0 to y1 as the point and
  // span writers number them.
  int64_t first = std::max(x0, 0), last = std::min<int64_t>(x1 == x0 ? static_cast<int64_t>(x0) + 1 : x1, w);
  if (last <= first) return;
  for (int64_t y = std::max(y0, 0); y <= y1 && y < h; y++)
    std::memset(map + y * stride + first, 0, static_cast<size_t>(last - first));
}

void rendGlyphMapRow(RendStruct* rs, const uint8_t* data, int count, int x, int y) {
  uint8_t* map;
  int w, h, stride;
  if (!data || count <= 0 || !glyphMap(rs, true, &map, &w, &h, &stride)) return;
  if (x < 0 || y < 0 || y >= h || static_cast<int64_t>(x) + count > w) return;
  std::memcpy(map + static_cast<int64_t>(y) * stride + x, data, static_cast<size_t>(count));
}

void rendBeginGlyphMap(RendStruct* rs, RendWriters* saved) {
  *saved = rs->device.writers;
  rs->device.writers.setPixel = rendGlyphMapPixel;
  rs->device.writers.setSpan = rendGlyphMapSpan;
  rs->device.writers.setRect = rendGlyphMapRect;
  rs->device.writers.putRow = rendGlyphMapRow;
  rs->device.putPoint = rendGlyphMapPixel;
  rs->device.putSpan = rendGlyphMapSpan;
  rs->device.putRect = rendGlyphMapRect;
}

void rendEndGlyphMap(RendStruct* rs, const RendWriters* saved) {
  rs->device.writers = *saved;
  rs->device.putPoint = saved->setPixel;
  rs->device.putSpan = saved->setSpan;
  rs->device.putRect = saved->setRect;
}

// ---- Clip map 2 ---------------------------------------------------------------------------------

namespace {

// Band row of a raster row, or -1 outside the band.
int64_t clipRow(const RendStruct* rs, int y) {
  int64_t row = static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom - y;
  if (row < rs->geom.firstRow || row >= rs->geom.endRow) return -1;
  return row - rs->geom.firstRow;
}

void clipMap2Run(RendStruct* rs, int64_t row, int64_t x0, int64_t x1) {
  x0 = std::max<int64_t>(x0, 0);
  x1 = std::min<int64_t>(x1, std::min<int64_t>(rs->geom.pixelWidth, rs->band.clipMapWidth));
  if (!rs->band.clipMap2 || row < 0 || x1 <= x0) return;
  int64_t at = row * rs->band.clipMapWidth + x0;
  if (at + (x1 - x0) > rs->band.clipMapSize) return;
  std::memset(rs->band.clipMap2 + at, 255, static_cast<size_t>(x1 - x0));
}

}  // namespace

void rendClipMap2Pixel(RendStruct* rs, int x, int y, const ZPColour*) {
  int64_t column = static_cast<int64_t>(x) - rs->geom.devLeft;
  clipMap2Run(rs, clipRow(rs, y), column, column + 1);
}

void rendClipMap2Span(RendStruct* rs, int x, int y, int count, const ZPColour*) {
  if (count <= 0) return;
  int64_t column = static_cast<int64_t>(x) - rs->geom.devLeft;
  clipMap2Run(rs, clipRow(rs, y), column, column + count);
}

void rendClipMap2Rect(RendStruct* rs, int x0, int x1, int yBottom, int yTop, const ZPColour*) {
  if (yTop < yBottom) return;
  // Only the rows of the band are visited, however tall the rectangle.
  int64_t lo =
      std::max<int64_t>(yBottom, static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom - rs->geom.endRow + 1);
  int64_t hi =
      std::min<int64_t>(yTop, static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom - rs->geom.firstRow);
  int64_t c0 = static_cast<int64_t>(x0) - rs->geom.devLeft, c1 = static_cast<int64_t>(x1) - rs->geom.devLeft;
  if (c1 == c0) c1 = c0 + 1;  // a rectangle one column wide
  for (int64_t y = lo; y <= hi; y++) clipMap2Run(rs, clipRow(rs, static_cast<int>(y)), c0, c1);
}

void rendBeginClipMap2(RendStruct* rs) {
  rs->device.putPoint = rendClipMap2Pixel;
  rs->device.putSpan = rendClipMap2Span;
  rs->device.putRect = rendClipMap2Rect;
  rs->device.redirect = 1;
}

void rendEndClipMap2(RendStruct* rs) {
  rs->device.putPoint = rs->device.writers.setPixel;
  rs->device.putSpan = rs->device.writers.setSpan;
  rs->device.putRect = rs->device.writers.setRect;
  rs->device.redirect = 0;
}
