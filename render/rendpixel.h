// Pixel writers: the only code that touches band bitmap bytes. Each colour device installs its
// writer table in the rasteriser context; fillers, strokes, images and patterns reach it through
// the clipped entry points below. Writers report nothing: pixels outside the band, the clip or the
// bitmap are skipped.
#pragma once
#include <cstdint>
#include "render/riporvalo.h"

// The opacity test of the writers: |opacity - 1| below this counts as opaque.
constexpr float REND_OPAQUE_EPSILON = 0.0005f;
inline bool rendIsOpaque(float opacity) {
  return opacity > 1.0f - REND_OPAQUE_EPSILON && opacity < 1.0f + REND_OPAQUE_EPSILON;
}

// Blends one channel (source a over backdrop b, both 0..1) with a separable blend code of the
// graphics state and composites with alpha: alpha * B(b, a) + (1 - alpha) * b. An empty backdrop
// gives the source. The non-separable codes (Hue, Saturation, Color, Luminosity) act on a grey
// channel: the first three keep the backdrop, Luminosity takes the source.
float rendBlend(float source, float backdrop, float alpha, int code, bool backdropEmpty);
// Blends a whole additive colour (three channels, 0..1) with any blend code, non-separable ones
// included, and composites with alpha into out.
void rendBlendRGB(const float source[3], const float backdrop[3], float alpha, int code, float out[3]);

// Fills a writer table with the point, span, rectangle, pattern, row and colour-encoding writers
// of a device (5, 15, 39, 42, 99, 100, 211; 101 takes the grey writers with the dither flag).
// Device code, bits per pixel, components and the glyph oversampling factor are set too.
// 0, or DVK_ERR_INVALID_ARG (nothing changed) for an unknown device code.
int rendFillWriters(RendWriters* table, int device);
// Installs a device's table in the context and makes its point, span and rectangle writers the
// current routines. 0 or DVK_ERR_INVALID_ARG.
int rendInstallDeviceWriters(RendStruct* rs, int device);

// Byte layout of a colour device's pixel (devices 5, 15, 39, 100/101, 211).
struct RendLayout {
  int bytes;          // bytes of one pixel
  int channels;       // colour channels
  int8_t offset[4];   // byte of each channel within the pixel (R, G, B or C, M, Y, K or grey)
  int8_t alpha;       // byte always written 255, or -1
  bool subtractive;   // inks: darker is larger
};
// Null for the devices without a plain byte layout (1-bit, mask) and unknown codes.
const RendLayout* rendDeviceLayout(int device);
// The point-writer arithmetic on one stored pixel p with source components s (0..255): the blend
// path for a non-Normal blend mode, else the mix path with opacity, per-channel opacity and
// overprint. The writers of the span module share it.
// A pixel of the band while the page is painted as its page group is painted with the page's
// alpha (ripPaintPagePixel).
void rendPaintDevicePixel(const RendStruct* rs, const RendLayout* layout, uint8_t* p, const float* s);
// The same arithmetic on p alone, whatever group is painted.
void rendPaintDevicePixelPlain(const RendStruct* rs, const RendLayout* layout, uint8_t* p, const float* s);
// Paints n pixels encoded in the device's layout (BGRA as the device stores it) at p, one by one
// through rendPaintDevicePixel.
void rendPaintDeviceRow(const RendStruct* rs, const RendLayout* layout, uint8_t* p, const uint8_t* data, int n,
                        bool bgra);
// Copies count bits of a 1-bit run into a row from bit x on; data holds each bit at the position it
// takes within its destination byte. Bits outside the run and bytes past rowLimit stay.
void rendCopyBits(uint8_t* row, int64_t rowLimit, const uint8_t* data, int count, int x);

// The grey encoder that truncates instead of rounding (rows of Type 3 glyph maps).
uint8_t* rendEncodeGreyTrunc(RendStruct* rs, uint8_t* out, ZPColour* colour);

// Clipped entry points, raster coordinates (column, row counted upwards).
void rendPutPixel(RendStruct* rs, int x, int y, const ZPColour* colour);
void rendPutSpan(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
void rendPutRect(RendStruct* rs, int x0, int x1, int yBottom, int yTop, const ZPColour* colour);
void rendPutRow(RendStruct* rs, const uint8_t* data, int count, int x, int y);
