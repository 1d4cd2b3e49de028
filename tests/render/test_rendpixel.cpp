// Pixel writers: blending, device byte orders, opacity, overprint, rows and the clipped entry points.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "content/zpgstate.h"
#include "render/rendpixel.h"
#include "render/rendspan.h"
#include "render/rendwriter_testutil.h"

namespace {

struct BlendCase {
  int code;
  float a, b, expected;
};

TEST(RendPixelBlend, SeparableModesFollowThePdfFormulas) {
  const BlendCase cases[] = {
      {ZP_BLEND_NORMAL, 0.3f, 0.8f, 0.3f},
      {ZP_BLEND_MULTIPLY, 0.5f, 0.4f, 0.2f},
      {ZP_BLEND_SCREEN, 0.5f, 0.4f, 0.7f},
      {ZP_BLEND_DARKEN, 0.5f, 0.4f, 0.4f},
      {ZP_BLEND_LIGHTEN, 0.5f, 0.4f, 0.5f},
      {ZP_BLEND_OVERLAY, 0.6f, 0.25f, 0.3f},       // 2ab for a dark backdrop
      {ZP_BLEND_OVERLAY, 0.5f, 0.75f, 0.75f},      // screen(a, 2b - 1)
      {ZP_BLEND_HARD_LIGHT, 0.25f, 0.6f, 0.3f},    // 2ab for a dark source
      {ZP_BLEND_HARD_LIGHT, 0.75f, 0.5f, 0.75f},   // screen(b, 2a - 1)
      {ZP_BLEND_SOFT_LIGHT, 0.25f, 0.5f, 0.375f},  // b - (1 - 2a) b (1 - b)
      {ZP_BLEND_SOFT_LIGHT, 0.75f, 0.64f, 0.72f},  // b + (2a - 1)(sqrt(b) - b)
      {ZP_BLEND_SOFT_LIGHT, 0.75f, 0.125f, 0.234375f},  // the polynomial below a quarter
      {ZP_BLEND_COLOR_DODGE, 1.0f, 0.5f, 1.0f},
      {ZP_BLEND_COLOR_DODGE, 1.0f, 0.0f, 0.0f},
      {ZP_BLEND_COLOR_DODGE, 0.5f, 0.25f, 0.5f},
      {ZP_BLEND_COLOR_BURN, 0.5f, 0.75f, 0.5f},
      {ZP_BLEND_COLOR_BURN, 0.0f, 0.75f, 0.0f},
      {ZP_BLEND_COLOR_BURN, 0.0f, 1.0f, 1.0f},
      {ZP_BLEND_DIFFERENCE, 0.25f, 0.75f, 0.5f},
      {ZP_BLEND_EXCLUSION, 0.5f, 0.5f, 0.5f},
      {ZP_BLEND_LUMINOSITY, 0.2f, 0.9f, 0.2f},     // a grey channel: luminosity is the value
      {ZP_BLEND_HUE, 0.2f, 0.9f, 0.9f},
  };
  for (const BlendCase& c : cases)
    EXPECT_NEAR(rendBlend(c.a, c.b, 1.0f, c.code, false), c.expected, 1e-5f)
        << zpBlendModeName(c.code) << " a=" << c.a << " b=" << c.b;
}

TEST(RendPixelBlend, AlphaCompositesAndAnEmptyBackdropGivesTheSource) {
  EXPECT_NEAR(rendBlend(0.5f, 0.4f, 0.5f, ZP_BLEND_MULTIPLY, false), 0.5f * 0.2f + 0.5f * 0.4f, 1e-6f);
  EXPECT_NEAR(rendBlend(0.5f, 0.4f, 1.0f, ZP_BLEND_MULTIPLY, true), 0.5f, 1e-6f);
  EXPECT_NEAR(rendBlend(0.5f, 0.4f, 0.0f, ZP_BLEND_SCREEN, false), 0.4f, 1e-6f);
}

TEST(RendPixelBlend, NonSeparableModesKeepHueSaturationAndLuminosityApart) {
  const float red[3] = {1, 0, 0}, grey[3] = {0.5f, 0.5f, 0.5f};
  float out[3];
  // Luminosity of grey over red: red's hue at luminosity 0.5, brought back inside the cube.
  rendBlendRGB(grey, red, 1.0f, ZP_BLEND_LUMINOSITY, out);
  EXPECT_NEAR(out[0], 1.0f, 1e-4f);
  EXPECT_NEAR(out[1], 0.2857143f, 1e-4f);
  EXPECT_NEAR(out[2], 0.2857143f, 1e-4f);
  // Color of red over grey is the same colour.
  float colour[3];
  rendBlendRGB(red, grey, 1.0f, ZP_BLEND_COLOR, colour);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(colour[i], out[i], 1e-4f);
  // A grey backdrop has no saturation to lend: Hue leaves it grey.
  rendBlendRGB(red, grey, 1.0f, ZP_BLEND_HUE, out);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], 0.5f, 1e-4f);
  // Saturation of grey over red removes the saturation, keeping red's luminosity.
  rendBlendRGB(grey, red, 1.0f, ZP_BLEND_SATURATION, out);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(out[i], 0.3f, 1e-4f);
}

struct DeviceCase {
  int device;
  std::vector<uint8_t> bytes;  // of the colour (R 10, G 20, B 30, K 40)
};

TEST(RendPixelDevices, PointWritersAndEncodersStoreEachDevicesByteOrder) {
  const DeviceCase cases[] = {
      {RIP_DEVICE_RGB, {10, 20, 30}},      {RIP_DEVICE_BGRA, {30, 20, 10, 255}},
      {RIP_DEVICE_RGBA, {10, 20, 30, 255}}, {RIP_DEVICE_CMYK, {10, 20, 30, 40}},
      {RIP_DEVICE_GREY, {10}},
  };
  for (const DeviceCase& c : cases) {
    WriterBand band(c.device, 4, 2);
    ZPColour colour = rendTestColour(10, 20, 30, 40);
    band->device.writers.setPixel(band.get(), 1, 1, &colour);
    for (size_t i = 0; i < c.bytes.size(); i++) EXPECT_EQ(band.at(1, 1, static_cast<int>(i)), c.bytes[i]) << c.device;
    EXPECT_EQ(band.at(0, 1, 0), 0) << c.device;
    // The encoder rounds: 9.6 becomes 10.
    ZPColour near = rendTestColour(9.6f, 19.6f, 29.6f, 39.6f);
    uint8_t encoded[8] = {};
    uint8_t* end = band->device.writers.encodeColour(band.get(), encoded, &near);
    ASSERT_EQ(end - encoded, static_cast<long>(c.bytes.size())) << c.device;
    for (size_t i = 0; i < c.bytes.size(); i++) EXPECT_EQ(encoded[i], c.bytes[i]) << c.device;
  }
}

TEST(RendPixelDevices, UnknownDeviceIsRefusedAndDitheredUsesGreyWriters) {
  uint8_t byte = 0;
  ZPColour almost = rendTestColour(9.9f);
  rendEncodeGreyTrunc(nullptr, &byte, &almost);
  EXPECT_EQ(byte, 9);
  RendWriters table{};
  EXPECT_NE(rendFillWriters(&table, 7), 0);
  ASSERT_EQ(rendFillWriters(&table, RIP_DEVICE_DITHERED), 0);
  EXPECT_EQ(table.deviceCode, RIP_DEVICE_GREY);
  EXPECT_EQ(table.dither, 1);
  ASSERT_EQ(rendFillWriters(&table, RIP_DEVICE_BILEVEL), 0);
  EXPECT_EQ(table.oversampling, 1.0f);
  EXPECT_EQ(table.bitsPerPixel, 1);
}

TEST(RendPixelMix, OpacityOverprintAndTheOpaqueTolerance) {
  // Rows: 0.9996 counts as opaque and is copied whole, 0.999 is mixed per pixel.
  for (float opacity : {0.9996f, 0.999f}) {
    WriterBand band(RIP_DEVICE_GREY, 4, 1, 100);
    band->transparency.opacity = opacity;
    const uint8_t row[2] = {200, 200};
    band->device.writers.putRow(band.get(), row, 2, 1, 0);
    EXPECT_EQ(band.at(1, 0), opacity > 0.9995f ? 200 : 199) << opacity;
    EXPECT_EQ(band.at(3, 0), 100);
  }
  // Overprint: the darker stored value stays; for inks the larger one.
  WriterBand rgb(RIP_DEVICE_RGB, 2, 1, 100);
  rgb->transparency.overprint = 1;
  ZPColour light = rendTestColour(200, 200, 50);
  rgb->device.writers.setPixel(rgb.get(), 0, 0, &light);
  EXPECT_EQ(rgb.at(0, 0, 0), 100);
  EXPECT_EQ(rgb.at(0, 0, 2), 50);
  WriterBand cmyk(RIP_DEVICE_CMYK, 2, 1, 120);
  cmyk->transparency.overprint = 1;
  ZPColour ink = rendTestColour(50, 50, 50, 200);
  cmyk->device.writers.setPixel(cmyk.get(), 0, 0, &ink);
  EXPECT_EQ(cmyk.at(0, 0, 0), 120);
  EXPECT_EQ(cmyk.at(0, 0, 3), 200);
  // Per-channel opacity of a subpixel glyph on the screen device.
  WriterBand screen(RIP_DEVICE_BGRA, 2, 1, 0);
  screen->transparency.channelOpacityOn = 1;
  screen->transparency.channelOpacity[0] = 1.0f;
  screen->transparency.channelOpacity[1] = 0.5f;
  screen->transparency.channelOpacity[2] = 0.0f;
  ZPColour white = rendTestColour(255, 255, 255);
  screen->device.writers.setPixel(screen.get(), 0, 0, &white);
  EXPECT_EQ(screen.at(0, 0, 2), 255);  // R
  EXPECT_EQ(screen.at(0, 0, 1), 127);  // G
  EXPECT_EQ(screen.at(0, 0, 0), 0);    // B
}

TEST(RendPixelMix, EveryBlendModeIsDrawnByItsFormulaInPointSpanAndRowWriters) {
  // Multiply of grey 128 over 128: 128 * 128 / 255, not the plain 128 of Normal.
  const uint8_t expected = static_cast<uint8_t>(128.0f / 255.0f * 128.0f / 255.0f * 255.0f);
  ZPColour grey = rendTestColour(128);
  for (int way = 0; way < 3; way++) {
    WriterBand band(RIP_DEVICE_GREY, 4, 1, 128);
    band->transparency.blendMode = ZP_BLEND_MULTIPLY;
    if (way == 0) band->device.writers.setPixel(band.get(), 1, 0, &grey);
    if (way == 1) band->device.writers.setSpan(band.get(), 1, 0, 2, &grey);
    const uint8_t row[1] = {128};
    if (way == 2) band->device.writers.putRow(band.get(), row, 1, 1, 0);
    EXPECT_EQ(band.at(1, 0), expected) << way;
    EXPECT_EQ(band.at(0, 0), 128) << way;
  }
  // Inks blend as their complements: Multiply adds ink.
  WriterBand cmyk(RIP_DEVICE_CMYK, 1, 1, 100);
  cmyk->transparency.blendMode = ZP_BLEND_MULTIPLY;
  ZPColour ink = rendTestColour(100, 100, 100, 100);
  cmyk->device.writers.setPixel(cmyk.get(), 0, 0, &ink);
  float paper = 155.0f / 255.0f;
  EXPECT_EQ(cmyk.at(0, 0, 0), static_cast<uint8_t>((1.0f - paper * paper) * 255.0f));
  // A non-separable mode on the RGB device: Luminosity of grey over red.
  WriterBand rgb(RIP_DEVICE_RGB, 1, 1, 0);
  ZPColour red = rendTestColour(255, 0, 0);
  rgb->device.writers.setPixel(rgb.get(), 0, 0, &red);
  rgb->transparency.blendMode = ZP_BLEND_LUMINOSITY;
  ZPColour mid = rendTestColour(127.5f, 127.5f, 127.5f);
  rgb->device.writers.setPixel(rgb.get(), 0, 0, &mid);
  EXPECT_EQ(rgb.at(0, 0, 0), 255);
  EXPECT_NEAR(rgb.at(0, 0, 1), 72, 1);
}

TEST(RendPixelBilevel, PointsRowsAndTheBandEnd) {
  WriterBand band(RIP_DEVICE_BILEVEL, 16, 2, 0);
  ZPColour white = rendTestColour(255);
  band->device.writers.setPixel(band.get(), 9, 1, &white);
  EXPECT_EQ(band.bits[3], 0x40);
  // Pixel index at the band size: not written.
  band->device.writers.setPixel(band.get(), 0, 2, &white);
  EXPECT_TRUE(band.guardIntact());
  // A row from column 5 changes only bits 5-7 of its first byte.
  band.bits[0] = 0xF0;
  uint8_t data[2] = {0xFF, 0xFF};
  band->device.writers.beginRow(band.get(), 5, 0);
  band->device.writers.putRow(band.get(), data, 3, 5, 0);
  EXPECT_EQ(band.bits[0], 0xF7);
  EXPECT_EQ(band.bits[1], 0x00);
  // The encoder fills bits from the phase beginRow set.
  uint8_t encoded[2] = {0, 0};
  band->device.writers.beginRow(band.get(), 6, 0);
  uint8_t* out = encoded;
  for (int i = 0; i < 3; i++) out = band->device.writers.encodeColour(band.get(), out, &white);
  EXPECT_EQ(encoded[0], 0x03);
  EXPECT_EQ(encoded[1], 0x80);
  EXPECT_EQ(out, encoded + 1);
}

TEST(RendPixelBands, PointWriterSkipsTheLastIndexAndTheMaskWritesItsValue) {
  WriterBand band(RIP_DEVICE_RGB, 3, 2, 0);
  ZPColour c = rendTestColour(9, 9, 9);
  band->device.writers.setPixel(band.get(), 0, 2, &c);  // index == band size
  band->device.writers.setPixel(band.get(), -1, 0, &c);
  band->device.writers.setPixel(band.get(), INT_MAX, INT_MAX, &c);
  EXPECT_TRUE(band.guardIntact());
  EXPECT_EQ(band.at(0, 0), 0);
  WriterBand mask(RIP_DEVICE_MASK, 3, 1, 0);
  mask->transparency.maskValue = 77;
  mask->device.writers.setPixel(mask.get(), 2, 0, &c);
  EXPECT_EQ(mask.at(2, 0), 77);
}

// Records the spans the entry point passes on.
std::vector<std::pair<int, int>> gSpans;
void recordSpan(RendStruct*, int x, int, int count, const ZPColour*) { gSpans.push_back({x, count}); }

TEST(RendPixelEntry, ClipRectangleRowsAndClipMap) {
  WriterBand band(RIP_DEVICE_GREY, 8, 4, 0);
  ZPColour white = rendTestColour(255);
  band->clip.bottomI = 1;  // raster rows 2..4 inside
  // A single pixel on the bottom row of the clip is outside, a span there is inside.
  rendPutPixel(band.get(), 3, 1, &white);
  EXPECT_EQ(band.at(3, 3), 0);
  rendPutSpan(band.get(), 3, 1, 2, &white);
  EXPECT_EQ(band.at(3, 3), 255);
  EXPECT_EQ(band.at(4, 3), 255);
  // Raster row 4 is band row 0.
  rendPutPixel(band.get(), 0, 4, &white);
  EXPECT_EQ(band.at(0, 0), 255);

  band->device.putSpan = recordSpan;
  band->clip.leftI = 2;
  band->clip.rightI = 6;
  gSpans.clear();
  rendPutSpan(band.get(), 0, 2, 4, &white);  // starts left of the clip: shortened
  rendPutSpan(band.get(), 7, 2, 3, &white);  // entirely right of it: dropped
  rendPutSpan(band.get(), INT_MIN, 2, INT_MAX, &white);  // ends at -1: dropped, no overflow
  rendPutSpan(band.get(), -1000, 2, 2000, &white);
  ASSERT_EQ(gSpans.size(), 2u);
  EXPECT_EQ(gSpans[0], std::make_pair(2, 2));
  EXPECT_EQ(gSpans[1], std::make_pair(2, 4));

  // Clip map 255, 0, 255 under a three-pixel span: two one-pixel runs.
  gSpans.clear();
  band->band.clipMapActive = 1;
  int row = band->geom.pixelHeight - 2;  // band row of raster row 2
  band.clip[row * 8 + 3] = 0;
  rendPutSpan(band.get(), 2, 2, 3, &white);
  ASSERT_EQ(gSpans.size(), 2u);
  EXPECT_EQ(gSpans[0], std::make_pair(2, 1));
  EXPECT_EQ(gSpans[1], std::make_pair(4, 1));
}

TEST(RendPixelEntry, RectanglesAndRowsStayInsideTheBand) {
  WriterBand band(RIP_DEVICE_RGB, 6, 3, 0);
  ZPColour c = rendTestColour(50, 60, 70);
  rendPutRect(band.get(), -100000, 100000, -100000, 100000, &c);
  EXPECT_EQ(band.at(0, 0, 0), 50);
  EXPECT_EQ(band.at(5, 2, 2), 70);
  EXPECT_TRUE(band.guardIntact());
  // Rows: clipped to the band's rows and columns; a row longer than the band is cut.
  std::vector<uint8_t> row(3 * 50, 9);
  rendPutRow(band.get(), row.data(), 50, 2, 3);
  EXPECT_EQ(band.at(1, 0, 0), 50);
  EXPECT_EQ(band.at(2, 0, 0), 9);
  rendPutRow(band.get(), row.data(), 50, 2, 0);  // below the raster
  rendPutRow(band.get(), row.data(), 50, -3, 2);
  EXPECT_TRUE(band.guardIntact());
  EXPECT_EQ(band.at(0, 1, 0), 50);
}

}  // namespace
