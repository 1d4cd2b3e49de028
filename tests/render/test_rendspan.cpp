// Span, rectangle, target-bitmap, pattern-cell, glyph-map and clip-map-2 writers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "content/zpgstate.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "fonts/zpstoredfont.h"
#include "render/rendspan.h"
#include "render/rendwriter_testutil.h"
#include "fonts/zpdocfonts.h"

namespace {

TEST(RendSpanBand, FastSpansOfEveryDeviceStopAtTheBandEnd) {
  struct Case {
    int device;
    std::vector<uint8_t> pixel;
  };
  const Case cases[] = {
      {RIP_DEVICE_GREY, {10}},           {RIP_DEVICE_RGB, {10, 20, 30}},
      {RIP_DEVICE_BGRA, {30, 20, 10, 255}}, {RIP_DEVICE_RGBA, {10, 20, 30, 255}},
      {RIP_DEVICE_CMYK, {10, 20, 30, 40}},
  };
  for (const Case& c : cases) {
    WriterBand band(c.device, 5, 2);
    ZPColour colour = rendTestColour(10.9f, 20.9f, 30.9f, 40.9f);  // truncated
    band->device.writers.setSpan(band.get(), 3, 1, 1000, &colour);  // runs past the band
    band->device.writers.setSpan(band.get(), -4, 0, 5, &colour);    // starts before it
    band->device.writers.setSpan(band.get(), INT_MAX - 2, 1, INT_MAX, &colour);
    EXPECT_TRUE(band.guardIntact()) << c.device;
    for (size_t i = 0; i < c.pixel.size(); i++) {
      EXPECT_EQ(band.at(4, 1, static_cast<int>(i)), c.pixel[i]) << c.device;
      EXPECT_EQ(band.at(0, 0, static_cast<int>(i)), c.pixel[i]) << c.device;
    }
    EXPECT_EQ(band.at(2, 1, 0), 0) << c.device;
  }
}

TEST(RendSpanBand, SlowSpansMixAndBlendAndTheMaskWritesItsValue) {
  WriterBand band(RIP_DEVICE_RGB, 4, 1, 100);
  band->transparency.opacity = 0.5f;
  ZPColour c = rendTestColour(200, 200, 200);
  band->device.writers.setSpan(band.get(), 1, 0, 2, &c);
  EXPECT_EQ(band.at(0, 0), 100);
  EXPECT_EQ(band.at(1, 0), 150);
  EXPECT_EQ(band.at(2, 0, 2), 150);
  band->transparency.opacity = 1.0f;
  band->transparency.blendMode = ZP_BLEND_SCREEN;
  ZPColour grey = rendTestColour(100, 100, 100);
  band->device.writers.setSpan(band.get(), 3, 0, 1, &grey);
  float b = 100.0f / 255.0f;
  EXPECT_EQ(band.at(3, 0), static_cast<uint8_t>((b + b - b * b) * 255.0f));

  WriterBand mask(RIP_DEVICE_MASK, 4, 3, 0);
  mask->transparency.maskValue = 99;
  mask->device.writers.setRect(mask.get(), 1, 3, -5, 2, &c);
  EXPECT_EQ(mask.at(1, 0), 99);
  EXPECT_EQ(mask.at(2, 1), 99);
  EXPECT_EQ(mask.at(3, 1), 0);
  EXPECT_EQ(mask.at(1, 2), 0);  // y1 excluded
}

TEST(RendSpanBand, RectanglesIncludeTheirLastRowOnTheBandAndExcludeItInTargetMode) {
  WriterBand band(RIP_DEVICE_GREY, 4, 4);
  ZPColour c = rendTestColour(7);
  band->device.writers.setRect(band.get(), 1, 3, 1, 2, &c);
  EXPECT_EQ(band.at(1, 2), 7);
  EXPECT_EQ(band.at(3, 2), 0);
  band->device.writers.setRect(band.get(), 0, 0, 0, 3, &c);  // one column: points
  EXPECT_EQ(band.at(0, 3), 7);
  band->out.targetMode = 1;
  band->device.writers.setRect(band.get(), 3, 4, 0, 3, &c);
  EXPECT_EQ(band.at(3, 2), 7);
  EXPECT_EQ(band.at(3, 3), 0);
}

// A 2 x 2 cell (colours 1, 2 / 3, 4) tiled with the given steps over a 6 x 4 grey band.
struct PatternBand {
  WriterBand band{RIP_DEVICE_GREY, 6, 4, 0};
  std::vector<uint8_t> cellBytes;
  RendBitmap cell{};
  PatternBand(int stepX, int stepY, float offsetX = 0, float offsetY = 0) : cellBytes(4) {
    for (int i = 0; i < 4; i++) cellBytes[i] = static_cast<uint8_t>(i + 1);
    cell.paintType = 1;
    cell.data = cellBytes.data();
    cell.rows = 2;
    cell.width = 2;
    cell.size = 4;
    cell.stepX = stepX;
    cell.stepY = stepY;
    cell.offsetX = offsetX;
    cell.offsetY = offsetY;
    band->out.target = &cell;
  }
};

TEST(RendSpanPattern, CellsTileWithGapsAndNegativePhases) {
  PatternBand p(3, 2);
  ZPColour black = rendTestColour(0);
  for (int y = 0; y < 4; y++) p.band->device.writers.setPatternSpan(p.band.get(), 0, y, 6, &black);
  // Column 2 and 5 lie in the gap of a 3-pixel step over a 2-pixel cell.
  for (int y = 0; y < 4; y++) {
    EXPECT_EQ(p.band.at(2, y), 0) << y;
    EXPECT_EQ(p.band.at(5, y), 0) << y;
    EXPECT_NE(p.band.at(0, y), 0) << y;
    EXPECT_EQ(p.band.at(0, y), p.band.at(3, y)) << y;
  }
  // Rows repeat with the 2-row step, and the two cell rows differ.
  EXPECT_EQ(p.band.at(0, 0), p.band.at(0, 2));
  EXPECT_NE(p.band.at(0, 0), p.band.at(0, 1));
  // An origin right of and above the page tiles the same way (phases stay non-negative).
  PatternBand shifted(3, 2, 6, -4);
  for (int y = 0; y < 4; y++) shifted.band->device.writers.setPatternSpan(shifted.band.get(), 0, y, 6, &black);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 6; x++) EXPECT_EQ(shifted.band.at(x, y), p.band.at(x, y)) << x << "," << y;
  EXPECT_TRUE(p.band.guardIntact());
  // Spans from a redirected path are cut to the band before they are walked pixel by pixel.
  p.band->device.writers.setPatternSpan(p.band.get(), INT_MIN, 1, INT_MAX, &black);
  p.band->device.writers.setPatternSpan(p.band.get(), 3, 1, INT_MAX, &black);
  EXPECT_TRUE(p.band.guardIntact());
  // A 3-row step over a 2-row cell leaves exactly one empty row in three, each cell row once.
  PatternBand tall(2, 3);
  for (int y = 0; y < 3; y++) tall.band->device.writers.setPatternSpan(tall.band.get(), 0, y, 1, &black);
  std::vector<int> seen;
  for (int y = 0; y < 3; y++)
    if (tall.band.at(0, y)) seen.push_back(tall.band.at(0, y));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0], seen[1]);
}

TEST(RendSpanPattern, UncolouredCellsPaintWhereTheCellIsEmptyAndShapeHidesPixels) {
  PatternBand p(2, 2);
  p.cell.paintType = 2;
  p.cellBytes = {0, 9, 9, 0};
  p.cell.data = p.cellBytes.data();
  ZPColour ink = rendTestColour(200);
  for (int y = 0; y < 2; y++) p.band->device.writers.setPatternSpan(p.band.get(), 0, y, 2, &ink);
  int painted = 0;
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) painted += p.band.at(x, y) == 200;
  EXPECT_EQ(painted, 2);
  EXPECT_EQ(p.band.at(0, 0) == 200, p.band.at(1, 1) == 200);

  // A coloured cell with a shape plane paints only where the shape is set.
  PatternBand s(2, 2);
  std::vector<uint8_t> shape{255, 0, 0, 0};
  s.cell.shape = shape.data();
  s.cell.shapeStride = 2;
  for (int y = 0; y < 2; y++) s.band->device.writers.setPatternSpan(s.band.get(), 0, y, 2, &ink);
  int set = 0;
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 2; x++) set += s.band.at(x, y) != 0;
  EXPECT_EQ(set, 1);
}

TEST(RendSpanPattern, UncolouredOneBitCellPaintsExactlyWhereItsBitsAreZero) {
  WriterBand band(RIP_DEVICE_BILEVEL, 8, 1, 0);
  uint8_t cellRow = 0xA0;  // 1 0 1 0 0 0 0 0 over 8 columns
  RendBitmap cell{};
  cell.paintType = 2;
  cell.data = &cellRow;
  cell.rows = 1;
  cell.width = 8;
  cell.size = 1;
  cell.stepX = 8;
  cell.stepY = 1;
  band->out.target = &cell;
  ZPColour white = rendTestColour(255);
  band->device.writers.setPatternSpan(band.get(), 0, 0, 8, &white);
  EXPECT_EQ(band.bits[0], 0x5F);
}

TEST(RendSpanTarget, TargetWritersPaintTheBitmapAndItsShape) {
  WriterBand band(RIP_DEVICE_RGBA, 2, 2);
  ASSERT_EQ(rendFillTargetWriters(&band->device.writers, RIP_DEVICE_RGBA), 0);
  std::vector<uint8_t> data(3 * 2 * 4, 0), shape(3 * 2, 0);
  RendBitmap t{};
  t.data = data.data();
  t.shape = shape.data();
  t.shapeStride = 3;
  t.rows = 2;
  t.width = 3;
  t.size = static_cast<int32_t>(data.size());
  band->out.target = &t;
  ZPColour c = rendTestColour(10, 20, 30);
  band->device.writers.setSpan(band.get(), 1, 0, 5, &c);  // runs on into the next row, cut at the bitmap's end
  EXPECT_EQ(data[4], 10);
  EXPECT_EQ(data[7], 255);
  EXPECT_EQ(shape[1], 255);
  EXPECT_EQ(shape[0], 0);
  // A row of one pixel at the last column is copied; one that overruns the bitmap is not.
  const uint8_t px[4] = {1, 2, 3, 4};
  band->device.writers.putRow(band.get(), px, 1, 2, 1);
  EXPECT_EQ(data[20], 1);
  EXPECT_EQ(data[23], 4);
  band->device.writers.putRow(band.get(), px, 2, 2, 1);
  EXPECT_EQ(data[20], 1);
  // Translucent points mix and round.
  band->transparency.opacity = 0.5f;
  ZPColour w = rendTestColour(255, 255, 255);
  band->device.writers.setPixel(band.get(), 0, 1, &w);
  EXPECT_EQ(data[12], 133);  // 10 and 255 half and half, rounded
  EXPECT_EQ(shape[3], 255);
  band->device.writers.setPixel(band.get(), 3, 1, &w);  // past the bitmap
  band->device.writers.setPixel(band.get(), -1, 0, &w);
  EXPECT_EQ(data.size(), 24u);
}

TEST(RendSpanGlyphMap, InkGoesIntoTheGlyphSlotAndStaysInsideIt) {
  WriterBand band(RIP_DEVICE_GREY, 4, 4);
  std::unique_ptr<ZPStoredFont, decltype(&free)> font(static_cast<ZPStoredFont*>(calloc(1, sizeof(ZPStoredFont))), &free);
  std::vector<uint8_t> map(4 * 3, 255);
  ZPStoredGlyph& slot = font->slots[5];
  slot.pixels = map.data();
  slot.width = 4;
  slot.height = 3;
  slot.stride = 4;
  band->glyph.storedFont = font.get();
  band->glyph.index = 5;
  RendWriters saved;
  rendBeginGlyphMap(band.get(), &saved);
  ZPColour c = rendTestColour(0);
  band->device.putSpan(band.get(), -2, 1, 4, &c);
  band->device.putSpan(band.get(), 0, 7, 4, &c);
  EXPECT_EQ(map[4], 0);
  EXPECT_EQ(map[5], 0);
  EXPECT_EQ(map[6], 255);
  // Without a document that has a font lookup, points do nothing.
  band->device.putPoint(band.get(), 3, 2, &c);
  EXPECT_EQ(map[11], 255);
  band->glyph.index = ZPSTOREDFONT_SLOTS;  // outside the slots
  band->device.putSpan(band.get(), 0, 0, 4, &c);
  EXPECT_EQ(map[0], 255);
  rendEndGlyphMap(band.get(), &saved);
  EXPECT_EQ(band->device.putSpan, saved.setSpan);
}

TEST(RendSpanGlyphMap, RectanglesAndPointsNumberRowsAsSpansDo) {
  WriterBand band(RIP_DEVICE_GREY, 4, 4);
  std::unique_ptr<ZPStoredFont, decltype(&free)> font(static_cast<ZPStoredFont*>(calloc(1, sizeof(ZPStoredFont))), &free);
  // A bare record without the engine's set-up: the font part it makes on first use is freed here.
  auto freeDoc = [](ZPDoc* d) {
    free(d->fontPart);
    free(d);
  };
  std::unique_ptr<ZPDoc, decltype(freeDoc)> doc(static_cast<ZPDoc*>(calloc(1, sizeof(ZPDoc))), freeDoc);
  std::unique_ptr<ZPPage, decltype(&free)> page(static_cast<ZPPage*>(calloc(1, sizeof(ZPPage))), &free);
  ZPStoredFonts lookup{};
  zpDocSetFontLookup(doc.get(), &lookup);
  page->doc = doc.get();
  Rip job{};
  job.page = page.get();
  band->job = &job;
  std::vector<uint8_t> map(5 * 4, 255);  // 5 wide, 4 rows, row 0 first
  ZPStoredGlyph& slot = font->slots[0];
  slot.pixels = map.data();
  slot.width = 5;
  slot.height = 4;
  slot.stride = 5;
  band->glyph.storedFont = font.get();
  band->glyph.index = 0;
  RendWriters saved;
  rendBeginGlyphMap(band.get(), &saved);
  ZPColour c = rendTestColour(0);
  band->device.putRect(band.get(), 1, 3, 0, 1, &c);  // columns 1 and 2 of rows 0 and 1
  band->device.putRect(band.get(), 4, 4, 3, 9, &c);  // one column, cut at the last row
  band->device.putPoint(band.get(), 0, 2, &c);
  band->device.putSpan(band.get(), 2, 2, 1, &c);
  rendEndGlyphMap(band.get(), &saved);
  const char* expect =
      ".##.."
      ".##.."
      "#.#.."
      "....#";
  for (int i = 0; i < 20; i++) EXPECT_EQ(map[i], expect[i] == '#' ? 0 : 255) << "row " << i / 5 << " column " << i % 5;
}

TEST(RendSpanClipMap, ClipPathsFillClipMapTwoWithinTheBand) {
  WriterBand band(RIP_DEVICE_GREY, 5, 3);
  std::vector<uint8_t> map2(15, 0);
  band->band.clipMap2 = map2.data();
  rendBeginClipMap2(band.get());
  ZPColour c = rendTestColour(0);
  rendPutPixel(band.get(), 1, 3, &c);             // raster row 3 = band row 0
  rendPutSpan(band.get(), 3, 1, 100, &c);         // band row 2, cut at the width
  rendPutRect(band.get(), 0, 1, -1000000, 1000000, &c);  // every band row, column 0
  EXPECT_EQ(map2[1], 255);
  EXPECT_EQ(map2[13], 255);
  EXPECT_EQ(map2[14], 255);
  EXPECT_EQ(map2[12], 0);
  EXPECT_EQ(map2[5], 255);
  EXPECT_EQ(map2[6], 0);
  EXPECT_EQ(band.at(1, 0), 0);  // the band itself is untouched
  rendEndClipMap2(band.get());
  EXPECT_EQ(band->device.redirect, 0);
  rendPutPixel(band.get(), 1, 3, &c);
  EXPECT_EQ(band->device.putPoint, band->device.writers.setPixel);
}

}  // namespace
