// Pixel writers of the colour devices: point, row and colour-encoding writers, their opacity,
// overprint and blend arithmetic, and the clipped entry points.
#include "render/rendpixel.h"
#include "render/riptransparencygroup.h"

#include <algorithm>
#include <cmath>

#include "content/zpgstate.h"
#include "render/rendspan.h"
#include "runtime/diag.h"

// ---- Blending -----------------------------------------------------------------------------------

namespace {

// NaN fails both comparisons and comes back as NaN, so this limits ordinary numbers only; the
// conversion to bytes deals with NaN separately.
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The separable blend functions of the PDF standard, B(backdrop, source).
float separable(float a, float b, int code) {
  // The first argument is the source and the second the backdrop, the reverse of the order in
  // B(backdrop, source). Both run from 0 to 1 as additive values. The asymmetric cases below
  // depend on that order.
  switch (code) {
    case ZP_BLEND_MULTIPLY: return a * b;
    case ZP_BLEND_SCREEN: return a + b - a * b;
    case ZP_BLEND_OVERLAY:  // hard light with the roles swapped
      return b <= 0.5f ? 2.0f * a * b : a + (2.0f * b - 1.0f) - a * (2.0f * b - 1.0f);
    case ZP_BLEND_DARKEN: return a < b ? a : b;
    case ZP_BLEND_LIGHTEN: return a > b ? a : b;
    case ZP_BLEND_COLOR_DODGE:
      // The order of the two guards matters: a black backdrop stays black even under a full
      // source, and the second guard keeps 1 - a from being zero in the division. With a = 0.5 and
      // b = 0.3 the result is 0.3 / 0.5 = 0.6.
      if (b <= 0.0f) return 0.0f;
      if (a >= 1.0f) return 1.0f;
      return std::min(1.0f, b / (1.0f - a));
    case ZP_BLEND_COLOR_BURN:
      // This mirrors the dodge case: a white backdrop stays white before the zero source is
      // tested, and that test protects the division by a. With a = 0.5 and b = 0.8 the result is 1
      // - 0.2 / 0.5 = 0.6.
      if (b >= 1.0f) return 1.0f;
      if (a <= 0.0f) return 0.0f;
      return 1.0f - std::min(1.0f, (1.0f - b) / a);
    case ZP_BLEND_HARD_LIGHT:
      return a <= 0.5f ? 2.0f * a * b : b + (2.0f * a - 1.0f) - b * (2.0f * a - 1.0f);
    case ZP_BLEND_SOFT_LIGHT: {
      // A source of exactly 0.5 returns the backdrop unchanged in this branch, and the other
      // branch starts from the same value, so there is no step between them.
      if (a <= 0.5f) return b - (1.0f - 2.0f * a) * b * (1.0f - b);
      // The polynomial replaces the square root near black, where the root rises too steeply. Both
      // give 0.5 at b = 0.25, so the curve is continuous.
      float dark = b <= 0.25f ? ((16.0f * b - 12.0f) * b + 4.0f) * b : std::sqrt(b);
      return b + (2.0f * a - 1.0f) * (dark - b);
    }
    case ZP_BLEND_DIFFERENCE: return std::fabs(b - a);
    case ZP_BLEND_EXCLUSION: return a + b - 2.0f * a * b;
    // A grey channel has no hue or saturation: those keep the backdrop's luminosity.
    case ZP_BLEND_HUE:
    case ZP_BLEND_SATURATION:
    case ZP_BLEND_COLOR: return b;
    case ZP_BLEND_LUMINOSITY: return a;
    default: return a;  // Normal, Compatible and codes outside the table
  }
}

// The weights add up to 1, so adding the same amount to all three channels moves the luminosity by
// that amount. setLum relies on this.
float lum(const float c[3]) { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }

// Pulls an out-of-range colour towards its own luminosity, so the luminosity stays while the
// contrast shrinks. For (1.2, 0.5, 0.1) the luminosity is 0.666 and the factor 0.334 / 0.534,
// which gives about (1.0, 0.56, 0.31).
void clipColour(float c[3]) {
  // The luminosity and both extremes are taken before the loop, because the loop overwrites the
  // channels they are computed from.
  float l = lum(c);
  float n = std::min({c[0], c[1], c[2]});
  float x = std::max({c[0], c[1], c[2]});
  for (int i = 0; i < 3; i++) {
    if (n < 0.0f && l - n > 0.0f) c[i] = l + (c[i] - l) * l / (l - n);
    if (x > 1.0f && x - l > 0.0f) c[i] = l + (c[i] - l) * (1.0f - l) / (x - l);
    c[i] = clamp01(c[i]);
  }
}

// Shifts all channels equally to reach luminosity l. The shift can push a channel below 0 or above
// 1, so the result has to go through clipColour.
void setLum(const float c[3], float l, float out[3]) {
  float d = l - lum(c);
  for (int i = 0; i < 3; i++) out[i] = c[i] + d;
  clipColour(out);
}

float sat(const float c[3]) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

// Stretches the channels so that the smallest becomes 0 and the largest s, with the middle one in
// proportion. For (0.2, 0.8, 0.5) and s = 0.3 the result is (0, 0.3, 0.15).
void setSat(const float c[3], float s, float out[3]) {
  int mx = 0, mn = 0;
  for (int i = 1; i < 3; i++) {
    if (c[i] > c[mx]) mx = i;
    if (c[i] < c[mn]) mn = i;
  }
  // Both indices stay at 0 only when no channel differs from the first. Returning here also keeps
  // the range below from being a zero divisor.
  if (mx == mn) {  // all three equal
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  // The three indices add up to 3, so subtracting two of them leaves the third.
  int mid = 3 - mx - mn;
  float range = c[mx] - c[mn];
  out[mid] = (c[mid] - c[mn]) * s / range;
  out[mx] = s;
  out[mn] = 0.0f;
}

}  // namespace

// a is the source and b the backdrop. With an empty backdrop there is nothing to blend with, so
// the source itself takes the place of the blend result. Multiply with a = 0.5, b = 0.4 and alpha
// = 0.5 gives 0.5 * 0.2 + 0.5 * 0.4 = 0.3.
float rendBlend(float a, float b, float alpha, int code, bool backdropEmpty) {
  float d = backdropEmpty ? a : separable(a, b, code);
  return alpha * d + (1.0f - alpha) * b;
}

void rendBlendRGB(const float source[3], const float backdrop[3], float alpha, int code, float out[3]) {
  float mixed[3];
  float tmp[3];
  switch (code) {
    case ZP_BLEND_HUE:
      // Saturation is set before luminosity because setSat changes the luminosity too; in the
      // reverse order the backdrop's luminosity would be lost.
      setSat(source, sat(backdrop), tmp);
      setLum(tmp, lum(backdrop), mixed);
      break;
    case ZP_BLEND_SATURATION:
      setSat(backdrop, sat(source), tmp);
      setLum(tmp, lum(backdrop), mixed);
      break;
    case ZP_BLEND_COLOR: setLum(source, lum(backdrop), mixed); break;
    case ZP_BLEND_LUMINOSITY: setLum(backdrop, lum(source), mixed); break;
    // Separable codes work here as well, channel by channel, so a caller may pass any blend code.
    default:
      for (int i = 0; i < 3; i++) mixed[i] = separable(source[i], backdrop[i], code);
  }
  for (int i = 0; i < 3; i++) out[i] = alpha * mixed[i] + (1.0f - alpha) * backdrop[i];
}

// ---- Device pixels ------------------------------------------------------------------------------

namespace {

// Colour components arrive on 0..255 as floats; anything outside (or NaN) must not reach the
// float-to-byte conversions, which would be undefined.
uint8_t truncByte(float v) {
  // The test is negated so that NaN, which fails every comparison, ends up as 0 together with the
  // negative values.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}

}  // namespace

// The fields are bytes per pixel, colour channels, the byte offset of each channel, the alpha
// offset (-1 for none) and whether the channels are inks. The layouts are static, so the pointer
// stays valid and is not to be freed. Bilevel and mask devices have no layout and get null.
const RendLayout* rendDeviceLayout(int device) {
  static constexpr RendLayout kRGB{3, 3, {0, 1, 2, 0}, -1, false};
  static constexpr RendLayout kBGRA{4, 3, {2, 1, 0, 0}, 3, false};
  static constexpr RendLayout kRGBA{4, 3, {0, 1, 2, 0}, 3, false};
  static constexpr RendLayout kGrey{1, 1, {0, 0, 0, 0}, -1, false};
  static constexpr RendLayout kCMYK{4, 4, {0, 1, 2, 3}, -1, true};
  switch (device) {
    case RIP_DEVICE_RGB: return &kRGB;
    case RIP_DEVICE_BGRA: return &kBGRA;
    case RIP_DEVICE_RGBA: return &kRGBA;
    case RIP_DEVICE_GREY:
    case RIP_DEVICE_DITHERED: return &kGrey;
    case RIP_DEVICE_CMYK: return &kCMYK;
    default: return nullptr;
  }
}

void rendPaintDeviceRow(const RendStruct* rs, const RendLayout* layout, uint8_t* p, const uint8_t* data, int n,
                        bool bgra) {
  // Source and destination advance by the same pixel size, so data must already be encoded for
  // this device. An alpha byte in data is stepped over and not read.
  for (int i = 0; i < n; i++, p += layout->bytes, data += layout->bytes) {
    float s[4] = {0, 0, 0, 0};
    if (bgra) {  // stored B, G, R: taken back as R, G, B
      s[0] = data[2], s[1] = data[1], s[2] = data[0];
    } else {
      for (int c = 0; c < layout->channels; c++) s[c] = data[layout->offset[c]];
    }
    rendPaintDevicePixel(rs, layout, p, s);
  }
}

void rendPaintDevicePixel(const RendStruct* rs, const RendLayout* layout, uint8_t* p, const float* s) {
  // While transparency state is active, a pixel for which ripPageAlphaOf finds an alpha byte is
  // painted together with that alpha. Every other pixel takes the plain path, which treats the
  // backdrop as opaque.
  if (rs->transparency.state)
    if (uint8_t* alpha = ripPageAlphaOf(rs, p)) return ripPaintPagePixel(rs, layout, p, alpha, s);
  rendPaintDevicePixelPlain(rs, layout, p, s);
}

void rendPaintDevicePixelPlain(const RendStruct* rs, const RendLayout* layout, uint8_t* p, const float* s) {
  const int code = rs->transparency.blendMode;
  const float alpha = rs->transparency.opacity;
  const int n = layout->channels;
  if (code != ZP_BLEND_NORMAL) {
    // Blend path: every blend code is drawn by its own formula. Subtractive channels are blended
    // as their additive complements, as the PDF standard asks.
    float src[4], dst[4], out[4];
    for (int i = 0; i < n; i++) {
      // NaN is replaced before the clamp, since std::clamp would let it through.
      float si = std::clamp(std::isnan(s[i]) ? 0.0f : s[i], 0.0f, 255.0f) / 255.0f;
      float di = p[layout->offset[i]] / 255.0f;
      // A full ink of 255 becomes 0, which is dark like black in an additive space. The result is
      // complemented back before it is stored.
      src[i] = layout->subtractive ? 1.0f - si : si;
      dst[i] = layout->subtractive ? 1.0f - di : di;
    }
    if (n >= 3 && code >= ZP_BLEND_COLOR && code <= ZP_BLEND_LUMINOSITY) {
      // Only the first three channels are mixed here; a fourth channel of out is still unset and
      // is filled in next.
      rendBlendRGB(src, dst, alpha, code, out);
      // Black ink is no hue: Luminosity takes the source's, the others keep the backdrop's.
      if (n == 4) out[3] = code == ZP_BLEND_LUMINOSITY ? alpha * src[3] + (1.0f - alpha) * dst[3] : dst[3];
    } else {
      for (int i = 0; i < n; i++) out[i] = rendBlend(src[i], dst[i], alpha, code, false);
    }
    for (int i = 0; i < n; i++) {
      float v = layout->subtractive ? 1.0f - out[i] : out[i];
      p[layout->offset[i]] = truncByte(v * 255.0f);
    }
  } else {
    // Normal mode works on the 0 to 255 scale without complementing the inks. With d = 200, a
    // source of 100 and opacity 0.25 the byte becomes 0.75 * 200 + 0.25 * 100 = 175.
    for (int i = 0; i < n; i++) {
      uint8_t* b = p + layout->offset[i];
      float d = *b;
      float si = std::isnan(s[i]) ? 0.0f : s[i];
      // Overprint: the darker value wins (for inks the larger one).
      if (rs->transparency.overprint && (layout->subtractive ? d > si : d < si)) si = d;
      // A separate opacity for each channel replaces the common one only on RGB and BGRA devices;
      // elsewhere the common opacity holds even when the switch is on.
      float a = alpha;
      if (rs->transparency.channelOpacityOn && n == 3 &&
          (rs->device.code == RIP_DEVICE_RGB || rs->device.code == RIP_DEVICE_BGRA))
        a = rs->transparency.channelOpacity[i];
      *b = truncByte((1.0f - a) * d + a * si);
    }
  }
  // Painting on this path leaves the pixel fully opaque, whatever opacity was used for the mix.
  if (layout->alpha >= 0) p[layout->alpha] = 255;
}

namespace {

// Point writers (band-relative).
template <int Device>
void setPixelDevice(RendStruct* rs, int x, int y, const ZPColour* colour) {
  const RendLayout* layout = rendDeviceLayout(Device);
  // The index is computed in 64 bits so that a large y cannot overflow before the range test. That
  // test covers the band as a whole, so x must already be below pixelWidth; rendPutPixel checks
  // this when there is no redirect.
  int64_t index = (static_cast<int64_t>(x) + static_cast<int64_t>(y) * rs->geom.pixelWidth) * layout->bytes;
  if (x < 0 || y < 0 || index < 0 || index + layout->bytes > rs->geom.bandBytes || !rs->band.bitmap) return;
  rendPaintDevicePixel(rs, layout, rs->band.bitmap + index, colour->components);
}

void setPixelBilevel(RendStruct* rs, int x, int y, const ZPColour* colour) {
  if (x < 0 || y < 0 || !rs->band.bitmap) return;
  // Rows are padded to whole bytes and the leftmost pixel is the highest bit. For x = 10 that is
  // byte 1 and bit 0x80 >> 2 = 0x20.
  int64_t index = x / 8 + static_cast<int64_t>(y) * ((rs->geom.pixelWidth + 7) / 8);
  if (index >= rs->geom.bandBytes) return;
  uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
  if (colour->components[0] > 127.0f) rs->band.bitmap[index] |= bit;
  else rs->band.bitmap[index] &= static_cast<uint8_t>(~bit);
}

void setPixelMask(RendStruct* rs, int x, int y, const ZPColour*) {
  int64_t index = static_cast<int64_t>(x) + static_cast<int64_t>(y) * rs->geom.pixelWidth;
  if (x < 0 || y < 0 || index >= rs->geom.bandBytes || !rs->band.bitmap) return;
  // The mask value is written directly; colour, opacity and blend mode play no part.
  rs->band.bitmap[index] = rs->transparency.maskValue;
}

// Paints into another bitmap for one call; null paints through the point writer as it is.
void setPixelInDevice(RendStruct* rs, RendBitmap* target, int x, int y, const ZPColour* colour) {
  if (!target) {
    rs->device.writers.setPixel(rs, x, y, colour);
    return;
  }
  RendBitmap* saved = rs->out.target;
  rs->out.target = target;
  rs->device.writers.setPixel(rs, x, y, colour);
  rs->out.target = saved;
}

// Colour encoders: the device's bytes of one pixel, components rounded.
uint8_t roundByte(float v) { return truncByte(std::isnan(v) ? 0.0f : v + 0.5f); }

// Each encoder returns the position after the pixel it wrote, so calls can be chained along a row.
// Values are rounded here, whereas painting truncates.
template <int Device>
uint8_t* encodeDevice(RendStruct*, uint8_t* out, ZPColour* colour) {
  const float* c = colour->components;
  switch (Device) {
    case RIP_DEVICE_RGB:
      *out++ = roundByte(c[0]); *out++ = roundByte(c[1]); *out++ = roundByte(c[2]);
      break;
    case RIP_DEVICE_BGRA:
      *out++ = roundByte(c[2]); *out++ = roundByte(c[1]); *out++ = roundByte(c[0]); *out++ = 255;
      break;
    case RIP_DEVICE_RGBA:
      // This changes the caller's colour record as well: its fourth component is 255 after the
      // call.
      colour->components[3] = 255.0f;
      *out++ = roundByte(c[0]); *out++ = roundByte(c[1]); *out++ = roundByte(c[2]); *out++ = 255;
      break;
    case RIP_DEVICE_CMYK:
      for (int i = 0; i < 4; i++) *out++ = roundByte(c[i]);
      break;
    default: *out++ = roundByte(c[0]);
  }
  return out;
}

}  // namespace

// Drops the fraction where the ordinary grey encoder rounds: 127.9 becomes 127 here and 128 there.
uint8_t* rendEncodeGreyTrunc(RendStruct*, uint8_t* out, ZPColour* colour) {
  *out++ = truncByte(colour->components[0]);
  return out;
}

namespace {

uint8_t* encodeMask(RendStruct* rs, uint8_t* out, ZPColour*) {
  *out++ = rs->transparency.maskValue;
  return out;
}

// Bits accumulate in the byte at out; the phase set by beginRow says which bit comes next.
thread_local int tBitPhase = 0;

// The returned pointer moves on only after the eighth bit, so the caller must pass it back in for
// the next pixel. Bits of the byte that were not reached keep their old value.
uint8_t* encodeBilevel(RendStruct*, uint8_t* out, ZPColour* colour) {
  uint8_t bit = static_cast<uint8_t>(0x80 >> tBitPhase);
  if (colour->components[0] > 127.0f) *out |= bit;
  else *out &= static_cast<uint8_t>(~bit);
  if (++tBitPhase == 8) {
    tBitPhase = 0;
    return out + 1;
  }
  return out;
}

void beginRowBilevel(RendStruct*, int x, int xOrigin) {
  // The remainder of a negative number is negative or zero in C++, so it is shifted into 0 to 7: x
  // - xOrigin = -3 gives phase 5. This has to run before each row on the thread that encodes it,
  // since a row may end in the middle of a byte.
  int phase = (x - xOrigin) % 8;
  tBitPhase = phase < 0 ? phase + 8 : phase;
}

// Devices with whole bytes per pixel keep no phase, but the table still holds a function so that
// beginRow can be called for any device.
void beginRowNone(RendStruct*, int, int) {}

// Row writers: count encoded pixels into band row y from column x.
template <int Device>
void putRowDevice(RendStruct* rs, const uint8_t* data, int count, int x, int y) {
  const RendLayout* layout = rendDeviceLayout(Device);
  const int w = rs->geom.pixelWidth;
  if (!rs->band.bitmap || !data || x < 0 || y < 0 || x >= w || count <= 0) return;
  // A row is trimmed at the right edge only. One that starts left of column 0 has already been
  // dropped whole, because its data would need to be shifted.
  int n = std::min(count, w - x);
  int64_t start = (static_cast<int64_t>(x) + static_cast<int64_t>(y) * w) * layout->bytes;
  if (start + static_cast<int64_t>(n) * layout->bytes > rs->geom.bandBytes) return;
  uint8_t* p = rs->band.bitmap + start;
  // In Normal mode at full opacity the encoded bytes are the final pixels, alpha byte included, so
  // they are copied without any arithmetic.
  if (rs->transparency.blendMode == ZP_BLEND_NORMAL && rendIsOpaque(rs->transparency.opacity)) {
    std::copy(data, data + static_cast<size_t>(n) * layout->bytes, p);
    return;
  }
  rendPaintDeviceRow(rs, layout, p, data, n, Device == RIP_DEVICE_BGRA);
}

void putRowBilevel(RendStruct* rs, const uint8_t* data, int count, int x, int y) {
  const int w = rs->geom.pixelWidth;
  if (!rs->band.bitmap || !data || x < 0 || y < 0 || x >= w || count <= 0) return;
  count = std::min(count, w - x);
  // The limit passed on is the number of band bytes from this row to the end, so rendCopyBits can
  // cut the run there, or do nothing when none are left.
  rendCopyBits(rs->band.bitmap + static_cast<int64_t>(y) * ((w + 7) / 8),
               rs->geom.bandBytes - static_cast<int64_t>(y) * ((w + 7) / 8), data, count, x);
}

void putRowMask(RendStruct* rs, const uint8_t* data, int count, int x, int y) {
  const int w = rs->geom.pixelWidth;
  if (!rs->band.bitmap || !data || x < 0 || y < 0 || x >= w || count <= 0) return;
  int n = std::min(count, w - x);
  int64_t start = static_cast<int64_t>(x) + static_cast<int64_t>(y) * w;
  if (start + n > rs->geom.bandBytes) return;
  std::copy(data, data + n, rs->band.bitmap + start);
}

}  // namespace

void rendCopyBits(uint8_t* row, int64_t rowLimit, const uint8_t* data, int count, int x) {
  // Bit i of the run sits at bit (x + i) of the row; data holds it at the same position within
  // its byte (beginRow aligned the encoder's phase to x).
  if (count <= 0 || x < 0 || !row || !data || rowLimit <= 0) return;
  int64_t end = static_cast<int64_t>(x) + count;  // bits [x, end)
  // With x = 5, count = 20 and a limit of 2 bytes, end drops from 25 to 16. If x lies beyond the
  // new end, the loop does not run at all.
  if ((end + 7) / 8 > rowLimit) end = rowLimit * 8;
  int64_t bit = x;
  const uint8_t* src = data;
  while (bit < end) {
    int64_t byte = bit / 8;
    int first = static_cast<int>(bit % 8);
    int last = static_cast<int>(std::min<int64_t>(8, end - byte * 8));  // bits [first, last)
    // The mask selects the bits of this byte that belong to the run, and its neighbours are kept.
    // For x = 5 and count = 6 the first byte uses 0x07 and the second 0xE0.
    uint8_t mask = static_cast<uint8_t>((0xFF >> first) & (0xFF << (8 - last)));
    row[byte] = static_cast<uint8_t>((row[byte] & ~mask) | (*src & mask));
    src++;
    bit = (byte + 1) * 8;
  }
}

// ---- The table ----------------------------------------------------------------------------------

int rendFillWriters(RendWriters* t, int device) {
  if (!t) return (DVKERR(DVK_ERR_INVALID_ARG, "no writer table"), DVK_ERR_INVALID_ARG);
  // The table is built in a local copy and stored only at the end, so an unknown device leaves the
  // caller's table as it was.
  RendWriters w{};
  w.deviceCode = static_cast<uint8_t>(device);
  // These defaults suit the devices with whole colour bytes; the bilevel and mask cases below
  // override those that do not fit them.
  w.setPixelIn = setPixelInDevice;
  w.setPatternPixel = rendPatternPixel;
  w.setPatternSpan = rendPatternSpan;
  w.setPatternRect = rendPatternRect;
  w.beginRow = beginRowNone;
  w.oversampling = 3.0f;
  w.setRect = rendSetRectDevice;
  switch (device) {
    case RIP_DEVICE_RGB:
      w.bitsPerPixel = 24; w.components = 3;
      w.setPixel = setPixelDevice<RIP_DEVICE_RGB>; w.setSpan = rendSpanRGB;
      w.putRow = putRowDevice<RIP_DEVICE_RGB>; w.encodeColour = encodeDevice<RIP_DEVICE_RGB>;
      break;
    case RIP_DEVICE_BGRA:
      w.bitsPerPixel = 32; w.components = 3;
      w.setPixel = setPixelDevice<RIP_DEVICE_BGRA>; w.setSpan = rendSpanBGRA;
      w.putRow = putRowDevice<RIP_DEVICE_BGRA>; w.encodeColour = encodeDevice<RIP_DEVICE_BGRA>;
      break;
    case RIP_DEVICE_RGBA:
      w.bitsPerPixel = 32; w.components = 3;
      w.setPixel = setPixelDevice<RIP_DEVICE_RGBA>; w.setSpan = rendSpanRGBA;
      w.putRow = putRowDevice<RIP_DEVICE_RGBA>; w.encodeColour = encodeDevice<RIP_DEVICE_RGBA>;
      break;
    case RIP_DEVICE_GREY:
    case RIP_DEVICE_DITHERED:
      // A dithered device is recorded as grey plus a flag, so code that compares the installed
      // device code has to look at the flag to tell them apart.
      w.deviceCode = RIP_DEVICE_GREY;
      w.dither = device == RIP_DEVICE_DITHERED;
      w.bitsPerPixel = 8; w.components = 1;
      w.setPixel = setPixelDevice<RIP_DEVICE_GREY>; w.setSpan = rendSpanGrey;
      w.putRow = putRowDevice<RIP_DEVICE_GREY>; w.encodeColour = encodeDevice<RIP_DEVICE_GREY>;
      break;
    case RIP_DEVICE_CMYK:
      w.bitsPerPixel = 32; w.components = 4;
      w.setPixel = setPixelDevice<RIP_DEVICE_CMYK>; w.setSpan = rendSpanCMYK;
      w.putRow = putRowDevice<RIP_DEVICE_CMYK>; w.encodeColour = encodeDevice<RIP_DEVICE_CMYK>;
      break;
    case RIP_DEVICE_BILEVEL:
      w.bitsPerPixel = 1; w.components = 1; w.oversampling = 1.0f;
      w.setPixel = setPixelBilevel; w.setSpan = rendSpanBilevel;
      w.putRow = putRowBilevel; w.encodeColour = encodeBilevel; w.beginRow = beginRowBilevel;
      break;
    case RIP_DEVICE_MASK:
      w.bitsPerPixel = 8; w.components = 1;
      w.setPixel = setPixelMask; w.setSpan = rendSpanMask; w.setRect = rendRectMask;
      w.setPatternPixel = rendPatternPixelMask; w.setPatternSpan = rendPatternSpanMask;
      w.putRow = putRowMask; w.encodeColour = encodeMask;
      break;
    default: return (DVKERR(DVK_ERR_INVALID_ARG, "unknown colour device %d", device), DVK_ERR_INVALID_ARG);
  }
  *t = w;
  return 0;
}

int rendInstallDeviceWriters(RendStruct* rs, int device) {
  if (!rs) return (DVKERR(DVK_ERR_INVALID_ARG, "no render context"), DVK_ERR_INVALID_ARG);
  RendWriters table;
  int err = rendFillWriters(&table, device);
  // Returning before the first assignment keeps the writers already installed when the device is
  // unknown.
  if (err) return err;
  rs->device.writers = table;
  rs->device.code = table.deviceCode;
  rs->device.bitsPerPixel = table.bitsPerPixel;
  rs->device.dither = table.dither;
  rs->device.components = table.components;
  rs->device.oversampling = table.oversampling;
  // rendPutPixel, rendPutSpan and rendPutRect call these three copies, while rendPutRow goes
  // through the table. Replacing a writer later means changing the one that is actually called.
  rs->device.putPoint = table.setPixel;
  rs->device.putSpan = table.setSpan;
  rs->device.putRect = table.setRect;
  return 0;
}

// ---- Clipped entry points -----------------------------------------------------------------------

void rendPutPixel(RendStruct* rs, int x, int y, const ZPColour* colour) {
  if (!rs || !rs->device.putPoint) return;
  // Under a redirect the coordinates go on unchanged, with no clipping and no conversion to band
  // rows; the installed writer must expect that.
  if (rs->device.redirect) {
    rs->device.putPoint(rs, x, y, colour);
    return;
  }
  if (x < rs->clip.leftI || x >= rs->clip.rightI || y <= rs->clip.bottomI || y > rs->clip.topI) return;
  // Device y grows upwards and rows grow downwards. With a height of 100 and devBottom 0, y = 100
  // is row 0 and y = 1 is row 99.
  int64_t row = static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom - y;
  if (row < rs->geom.firstRow || row >= rs->geom.endRow) return;
  int64_t column = static_cast<int64_t>(x) - rs->geom.devLeft;
  if (column < 0 || column >= rs->geom.pixelWidth) return;
  int64_t bandRow = row - rs->geom.firstRow;
  if (rs->band.clipMap1 && !rs->band.clipMap1Unfilled) {
    // The map holds one byte per band pixel and zero blocks painting. A position outside the map
    // counts as blocked.
    int64_t at = column + bandRow * rs->band.clipMapWidth;
    if (at < 0 || at >= rs->band.clipMapSize || rs->band.clipMap1[at] == 0) return;
  }
  rs->device.putPoint(rs, static_cast<int>(column), static_cast<int>(bandRow), colour);
}

void rendPutSpan(RendStruct* rs, int x, int y, int count, const ZPColour* colour) {
  if (!rs || !rs->device.putSpan || count <= 0) return;
  if (rs->device.redirect) {
    rs->device.putSpan(rs, x, y, count, colour);
    return;
  }
  // The end is computed in 64 bits because x + count could overflow an int.
  int64_t x0 = x, x1 = static_cast<int64_t>(x) + count;  // [x0, x1)
  if (x0 > rs->clip.rightI || x1 < rs->clip.leftI || y < rs->clip.bottomI || y > rs->clip.topI) return;
  x0 = std::max<int64_t>(x0, rs->clip.leftI);
  x1 = std::min<int64_t>(x1, rs->clip.rightI);
  int64_t row = static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom - y;
  if (row < rs->geom.firstRow || row >= rs->geom.endRow) return;
  // Only after devLeft is subtracted are these band columns, so they are limited to the bitmap's
  // width as a second step after the clip box.
  x0 = std::max<int64_t>(x0 - rs->geom.devLeft, 0);
  x1 = std::min<int64_t>(x1 - rs->geom.devLeft, rs->geom.pixelWidth);
  if (x1 <= x0) return;
  int bandRow = static_cast<int>(row - rs->geom.firstRow);
  if (!rs->band.clipMapActive || !rs->band.clipMap1 || rs->band.clipMap1Unfilled) {
    rs->device.putSpan(rs, static_cast<int>(x0), bandRow, static_cast<int>(x1 - x0), colour);
    return;
  }
  int64_t base = static_cast<int64_t>(bandRow) * rs->band.clipMapWidth;
  // A map that does not cover the whole span drops the span, which keeps the scan below inside the
  // map.
  if (base < 0 || base + x1 > rs->band.clipMapSize) return;
  const uint8_t* map = rs->band.clipMap1 + base;
  int64_t i = x0;
  // Splits the span into runs of nonzero map bytes. With x0 = 0 and the map 0, 1, 1, 0, 1, two
  // spans are painted: two pixels from column 1 and one from column 4.
  while (i < x1) {
    while (i < x1 && map[i] == 0) i++;
    int64_t start = i;
    while (i < x1 && map[i] != 0) i++;
    // When only blocked pixels remain at the end, start equals i and nothing is painted.
    if (i > start) rs->device.putSpan(rs, static_cast<int>(start), bandRow, static_cast<int>(i - start), colour);
  }
}

void rendPutRect(RendStruct* rs, int x0, int x1, int yBottom, int yTop, const ZPColour* colour) {
  if (!rs || !rs->device.putRect) return;
  if (rs->device.redirect) {
    rs->device.putRect(rs, x0, x1, yBottom, yTop, colour);
    return;
  }
  int64_t left = std::max<int64_t>(x0, rs->clip.leftI), right = std::min<int64_t>(x1, rs->clip.rightI);
  int64_t bottom = std::max<int64_t>(yBottom, rs->clip.bottomI), top = std::min<int64_t>(yTop, rs->clip.topI);
  if (right < left || top < bottom) return;
  left = std::max<int64_t>(left - rs->geom.devLeft, 0);
  right = std::min<int64_t>(right - rs->geom.devLeft, rs->geom.pixelWidth);
  // Rows of the band, top row first; the band's own rows bound them.
  int64_t rowTop = static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom - top - rs->geom.firstRow;
  // The bottom edge gives the larger row number because of the flip. With height 100, devBottom 0
  // and band rows 20 to 59, top = 90 and bottom = 30 give rows -10 and 50, which are limited to 0
  // and 39.
  int64_t rowBottom = static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom - bottom - rs->geom.firstRow;
  int64_t bandRows = static_cast<int64_t>(rs->geom.endRow) - rs->geom.firstRow;
  rowTop = std::max<int64_t>(rowTop, 0);
  rowBottom = std::min<int64_t>(rowBottom, bandRows - 1);
  if (rowBottom < rowTop || right < left) return;
  // From here the vertical arguments are band rows with the top one first, and the last row is
  // included.
  rs->device.putRect(rs, static_cast<int>(left), static_cast<int>(right), static_cast<int>(rowTop),
                     static_cast<int>(rowBottom), colour);
}

void rendPutRow(RendStruct* rs, const uint8_t* data, int count, int x, int y) {
  if (!rs || !rs->device.writers.putRow) return;
  if (rs->device.redirect) {
    rs->device.writers.putRow(rs, data, count, x, y);
    return;
  }
  // Only the band and the starting column are tested here; the row writer trims the right end. A
  // row starting left of the band is dropped whole.
  int64_t row = static_cast<int64_t>(rs->geom.pixelHeight) + rs->geom.devBottom - y;
  if (row < rs->geom.firstRow || row >= rs->geom.endRow) return;
  int64_t column = static_cast<int64_t>(x) - rs->geom.devLeft;
  if (column < 0 || column >= rs->geom.pixelWidth) return;
  rs->device.writers.putRow(rs, data, count, static_cast<int>(column), static_cast<int>(row - rs->geom.firstRow));
}
