// Glyph maps: building a map from a glyph's device points, filtering it down, height snapping,
// plotting into a band, and keeping maps in the stored font.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "document/zpdoc_state.h"
#include "fonts/zpfont.h"
#include "fonts/zpftface.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zpstoredfont.h"
#include "content/zptextvisual.h"
#include "pdf/zpstring.h"
#include "render/enumpolys.h"
#include "render/rendwriter_testutil.h"
#include "render/ripglyph.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "pdf_testutil.h"
#include "testutil.h"

namespace {

struct SlotGuard {
  RipGlyphSlot slot{};
  ~SlotGuard() { ripGlyphSlotFreeMaps(&slot); }
};

TEST(RipGlyphMap, SizesOffsetsAndShiftFollowTheBoundingBox) {
  struct Case {
    ZPPoint lo, hi;
    int32_t width, height, offsetX, offsetY;
  } cases[] = {
      // Extent 4 x 6 (odd once 1 is added) grows by one in each direction.
      {{-2.0f, -1.0f}, {2.0f, 5.0f}, 6, 8, -2, -1},
      // Extent 3 x 1: 4 and 2, already even.
      {{-1.4f, -0.6f}, {1.6f, 0.4f}, 4, 2, -1, -1},
      // Minima rounded half away from zero; a positive minimum widens the map by the offset.
      {{2.5f, 1.5f}, {5.5f, 3.5f}, 4 + 3, 4 + 2, 3, 2},
  };
  for (const Case& c : cases) {
    SlotGuard g;
    std::vector<ZPPoint> pts = {c.lo, {c.hi.x, c.lo.y}, c.hi, {c.lo.x, c.hi.y}};
    ASSERT_EQ(ripGlyphSlotBuildMap(&g.slot, pts.data(), 4, 0), 0);
    EXPECT_EQ(g.slot.width, c.width);
    EXPECT_EQ(g.slot.height, c.height);
    EXPECT_EQ(g.slot.offsetX, c.offsetX);
    EXPECT_EQ(g.slot.offsetY, c.offsetY);
    EXPECT_FLOAT_EQ(g.slot.minY, c.lo.y);
    EXPECT_FLOAT_EQ(g.slot.maxY, c.hi.y);
    EXPECT_FLOAT_EQ(pts[0].x, c.lo.x - c.offsetX);
    EXPECT_FLOAT_EQ(pts[0].y, c.lo.y - c.offsetY);
    ASSERT_NE(g.slot.charMap, nullptr);
    for (int32_t i = 0; i < g.slot.width * g.slot.height; i++) ASSERT_EQ(g.slot.charMap[i], 255);
    EXPECT_EQ(g.slot.aaMap, nullptr);
  }
}

TEST(RipGlyphMap, AntiAliasedFieldsAreAThirdOfTheMap) {
  SlotGuard g;
  ZPPoint pts[] = {{-7.0f, -4.0f}, {10.0f, 20.0f}};
  ASSERT_EQ(ripGlyphSlotBuildMap(&g.slot, pts, 2, 1), 0);
  ASSERT_EQ(g.slot.width, 18);
  ASSERT_EQ(g.slot.height, 26);
  EXPECT_EQ(g.slot.aaWidth, 6);
  EXPECT_EQ(g.slot.aaHeight, 8);
  EXPECT_EQ(g.slot.aaStride, 6);
  EXPECT_EQ(g.slot.aaOffsetX, -2);  // -7 / 3 = -2.33
  EXPECT_EQ(g.slot.aaOffsetY, -1);  // -4 / 3 = -1.33
  ASSERT_NE(g.slot.aaMap, nullptr);
  EXPECT_EQ(g.slot.aaMap[6 * 8 - 1], 255);
}

TEST(RipGlyphMap, HostilePointsAndFailedAllocationsLeaveNoMap) {
  ScopedGlobal global;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    ZPPoint a, b;
  } cases[] = {{{0, 0}, {nan, 1}}, {{0, 0}, {1, inf}}, {{0, 0}, {1e6f, 1}}, {{-1e9f, 0}, {-1e9f + 1, 1}},
               {{5000, 0}, {9000, 1}}};
  for (const Case& c : cases) {
    SlotGuard g;
    ZPPoint pts[] = {c.a, c.b};
    EXPECT_EQ(ripGlyphSlotBuildMap(&g.slot, pts, 2, 0), DVK_ERR_OUT_OF_RANGE);
    EXPECT_EQ(g.slot.charMap, nullptr);
    EXPECT_EQ(g.slot.width, 0);
  }
  SlotGuard g;
  ZPPoint pts[] = {{0, 0}, {30, 30}};
  dvkMallocFailAfter(2);  // the full map succeeds, the anti-aliased one fails
  EXPECT_EQ(ripGlyphSlotBuildMap(&g.slot, pts, 2, 1), DVK_ERR_NO_MEMORY);
  dvkMallocFailAfter(0);
  EXPECT_EQ(g.slot.charMap, nullptr);
  EXPECT_EQ(g.slot.aaMap, nullptr);
  EXPECT_EQ(g.slot.width, 0);
  EXPECT_EQ(g.slot.height, 0);
}

TEST(RipGlyphMap, PointsInsideLargerRecordsAreSizedAndShiftedAlike) {
  // The path walk's points carry two flags after x and y.
  struct Rec {
    float x, y;
    int32_t subpathEnd, closing;
  } recs[] = {{-2.0f, -1.0f, 0, 0}, {2.0f, 5.0f, 1, 1}};
  RipGlyphPointRun run{&recs[0].x, &recs[0].y, 2, sizeof(Rec)};
  SlotGuard g;
  ASSERT_EQ(ripGlyphSlotBuildMapRun(&g.slot, &run, 0), 0);
  EXPECT_EQ(g.slot.width, 6);
  EXPECT_EQ(g.slot.height, 8);
  EXPECT_FLOAT_EQ(recs[1].x, 4.0f);
  EXPECT_FLOAT_EQ(recs[1].y, 6.0f);
  EXPECT_EQ(recs[1].subpathEnd, 1);
  EXPECT_EQ(recs[1].closing, 1);
  ASSERT_EQ(ripGlyphMovePointRun(&run, ZPPoint{10, 20}, 0), 0);
  EXPECT_FLOAT_EQ(recs[0].x, 10.0f);
  EXPECT_FLOAT_EQ(recs[1].y, 26.0f);
  EXPECT_EQ(recs[0].subpathEnd, 0);
}

TEST(RipGlyphMap, DownsampleWeighsEachThreeByThreeBlock) {
  struct Case {
    uint8_t block[9];
    uint8_t expected;
  } cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {{255, 255, 255, 255, 255, 255, 255, 255, 255}, 255},
      {{255, 255, 255, 255, 0, 255, 255, 255, 255}, 194},  // round(16 * 255 / 21)
      {{0, 255, 255, 255, 255, 255, 255, 255, 255}, 243},  // one corner: round(20 * 255 / 21)
      {{255, 0, 255, 255, 255, 255, 255, 255, 255}, 219},  // one edge: round(18 * 255 / 21)
  };
  for (const Case& c : cases) {
    // An 8 x 4 map holds two full blocks side by side; the last columns and row are left out.
    SlotGuard g;
    ZPPoint pts[] = {{0, 0}, {7.2f, 2.6f}};
    ASSERT_EQ(ripGlyphSlotBuildMap(&g.slot, pts, 2, 1), 0);
    ASSERT_EQ(g.slot.width, 8);
    ASSERT_EQ(g.slot.height, 4);
    for (int r = 0; r < 3; r++)
      for (int k = 0; k < 3; k++) g.slot.charMap[r * 8 + 3 + k] = c.block[r * 3 + k];
    g.slot.charMap[3 * 8 + 4] = 0;  // outside every full block
    ripDownsampleCharMap(&g.slot);
    ASSERT_EQ(g.slot.aaWidth, 2);
    ASSERT_EQ(g.slot.aaHeight, 1);
    EXPECT_EQ(g.slot.aaMap[0], 255);
    EXPECT_EQ(g.slot.aaMap[1], c.expected);
  }
  // Maps under three pixels give nothing.
  SlotGuard small;
  ZPPoint pts[] = {{0, 0}, {0.4f, 0.4f}};
  ASSERT_EQ(ripGlyphSlotBuildMap(&small.slot, pts, 2, 1), 0);
  EXPECT_EQ(small.slot.aaMap, nullptr);
  ripDownsampleCharMap(&small.slot);
}

TEST(RipGlyphMap, MatrixIsSkewedUnlessAPlainPositiveScale) {
  struct Case {
    ZPMatrix m;
    int skewed;
  } cases[] = {
      {{2, 0, 0, 3, 10, 20}, 0}, {{2, 0.0004f, -0.0004f, 3, 0, 0}, 0}, {{2, 0.001f, 0, 3, 0, 0}, 1},
      {{-2, 0, 0, 3, 0, 0}, 1},  {{2, 0, 0, -3, 0, 0}, 1},             {{0, 1, -1, 0, 0, 0}, 1},
      {{std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0, 0}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ripMatrixIsSkewed(&c.m), c.skewed);
}

TEST(RipGlyphMap, HeightCheckSnapsOrRelaysOut) {
  int32_t offsetY = 99;
  float factor = 0;
  // Zones 700 and -10 at 0.01 px per unit: T = 7, B = 0, hinted height 7.
  // Drawn 0..7: equal, snapped to the hinted bottom.
  EXPECT_EQ(ripGlyphHeightDecide(700, -10, 0.01f, 0.2f, 7.3f, 10, &offsetY, &factor), RIP_GLYPH_HEIGHT_SNAPPED);
  EXPECT_EQ(offsetY, 0);
  // A 9-pixel glyph drawn one pixel too tall is re-laid out to the hinted height.
  offsetY = 99;
  EXPECT_EQ(ripGlyphHeightDecide(700, -10, 0.01f, 0.0f, 8.0f, 10, &offsetY, &factor), RIP_GLYPH_HEIGHT_RELAYOUT);
  EXPECT_EQ(offsetY, 0);
  EXPECT_FLOAT_EQ(factor, 7.0f / 8.0f);
  // Far off (more than the tolerance of 4 at most): drawn unchanged, offset untouched.
  offsetY = 99;
  EXPECT_EQ(ripGlyphHeightDecide(700, -10, 0.01f, 0.0f, 30.0f, 40, &offsetY, &factor), RIP_GLYPH_HEIGHT_AS_IS);
  EXPECT_EQ(offsetY, 99);
  // A zero extent scales by the hinted height itself; hostile values change nothing.
  EXPECT_EQ(ripGlyphHeightDecide(100, 0, 0.01f, 3.0f, 3.0f, 10, &offsetY, &factor), RIP_GLYPH_HEIGHT_RELAYOUT);
  EXPECT_FLOAT_EQ(factor, 1.0f);
  EXPECT_EQ(ripGlyphHeightDecide(700, 0, std::numeric_limits<float>::infinity(), 0, 7, 10, &offsetY, &factor),
            RIP_GLYPH_HEIGHT_AS_IS);
  EXPECT_EQ(ripGlyphHeightDecide(700, 0, 0.01f, std::numeric_limits<float>::quiet_NaN(), 7, 10, &offsetY,
                                 &factor),
            RIP_GLYPH_HEIGHT_AS_IS);
}

TEST(RipGlyphMap, HintingOnlyAtSmallSizes) {
  EXPECT_EQ(ripGlyphHintingOn(1, 0, 12, 0), 0);  // 12 pixels without anti-aliasing
  EXPECT_EQ(ripGlyphHintingOn(1, 0, 9, 0), 1);
  EXPECT_EQ(ripGlyphHintingOn(1, 0, 30, 1), 1);
  EXPECT_EQ(ripGlyphHintingOn(1, 0, 31, 1), 0);
  EXPECT_EQ(ripGlyphHintingOn(0.0001f, 0, 9, 0), 0);
  EXPECT_EQ(ripGlyphHintingOn(1, 1, 9, 0), 0);
}

TEST(RipGlyphPlace, OriginCentringCompositesAndMarker) {
  ZPMatrix page{2, 0, 0, -2, 10, 500};
  ZPPoint o = ripGlyphOriginOf(&page, 3, 4, 1.5f, 1.0f);
  EXPECT_FLOAT_EQ(o.x, (2 * 3 + 10) * 1.5f);
  EXPECT_FLOAT_EQ(o.y, -2 * 4 + 500);

  // A glyph 6.6 wide centred on origin x 100: moved left by (7 + 1) / 2 = 4 first.
  ZPPoint pts[] = {{-1.0f, 0}, {5.6f, 9}};
  ASSERT_EQ(ripGlyphMovePoints(pts, 2, ZPPoint{100, 50}, 1), 0);
  EXPECT_FLOAT_EQ(pts[0].x, 95.0f);
  EXPECT_FLOAT_EQ(pts[1].y, 59.0f);
  ZPPoint plain[] = {{1, 2}};
  ASSERT_EQ(ripGlyphMovePoints(plain, 1, ZPPoint{10, 20}, 0), 0);
  EXPECT_FLOAT_EQ(plain[0].x, 11.0f);
  EXPECT_FLOAT_EQ(plain[0].y, 22.0f);
  {
    ScopedGlobal global;
    ZPPoint bad[] = {{std::numeric_limits<float>::quiet_NaN(), 0}, {1, 1}};
    EXPECT_EQ(ripGlyphMovePoints(bad, 2, ZPPoint{0, 0}, 0), DVK_ERR_OUT_OF_RANGE);
    EXPECT_EQ(ripGlyphMovePoints(plain, 1, ZPPoint{std::numeric_limits<float>::infinity(), 0}, 0),
              DVK_ERR_OUT_OF_RANGE);
    EXPECT_FLOAT_EQ(plain[0].x, 11.0f);
  }

  // Base at the character, accent raised 200 units: font scale 0.012, text matrix d 1.
  RipGlyph ch{0xC1, 10, 20}, base{'A', 0, 0}, accent{0xB4, 0, 0};
  ripSeacPartPositions(&ch, 0, 0, 30, 200, 0.012f, 0.012f, 1.0f, 1.0f, &base, &accent);
  EXPECT_EQ(base.code, 'A');
  EXPECT_FLOAT_EQ(base.x, 10.0f);
  EXPECT_FLOAT_EQ(accent.x, 10.0f + 30 * 0.012f);
  EXPECT_FLOAT_EQ(accent.y, 20.0f + 200 * 0.012f);
  EXPECT_EQ(accent.code, 0xB4);

  {
    ScopedGlobal global;
    int32_t code = 7;
    EXPECT_EQ(ripSeacPartCode(nullptr, -1, &code), DVK_ERR_OUT_OF_RANGE);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ripSeacPartCode(nullptr, 1 << 30, &code), DVK_ERR_OUT_OF_RANGE);
    EXPECT_EQ(ripSeacPartCode(nullptr, zpGlyphListIndex("Aacute"), &code), 0);
  }

  ZPFontPath path{};
  int32_t top = 700, bottom = -12, zt = 0, zb = 0;
  ripGlyphZones(&path, 1, &zt, &zb);
  EXPECT_EQ(zt, 0);
  EXPECT_EQ(zb, 0);
  path.top = &top;
  path.bottom = &bottom;
  ripGlyphZones(&path, 1, &zt, &zb);
  EXPECT_EQ(zt, 2100);
  EXPECT_EQ(zb, -36);
  ripGlyphZones(&path, 0, &zt, &zb);
  EXPECT_EQ(zt, 700);

  ZPQuad box{{{10, 100}, {10, 110}, {16, 110}, {16, 100}}};
  ZPRect r = ripBlankMarkerRect(&box);
  EXPECT_FLOAT_EQ(r.left, 12.0f);
  EXPECT_FLOAT_EQ(r.right, 14.0f);
  EXPECT_FLOAT_EQ(r.bottom, 103.0f);
  EXPECT_FLOAT_EQ(r.top, 105.0f);
}

struct Hit {
  int32_t x, row;
  float op[3];
};
void collect(void* ctx, int32_t x, int32_t row, const float op[3]) {
  static_cast<std::vector<Hit>*>(ctx)->push_back({x, row, {op[0], op[1], op[2]}});
}

TEST(RipGlyphPlot, GreyMapWritesInkScaledByOpacityAtTheOrigin) {
  // 2 x 2 map, row 0 at the bottom: bottom-left full ink, top-right half ink.
  const uint8_t bytes[] = {0, 255, 255, 127};
  RipGlyphMapView map{bytes, 2, 2, 0, -1, 0, RIP_GLYPH_MAP_GREY};
  RipGlyphBand band{100, 0, 0, 100, 50, 0, 0};
  std::vector<Hit> hits;
  EXPECT_EQ(ripPlotGlyphMapTo(&map, &band, 10.2f, 20.0f, 0.5f, collect, &hits), 2);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].x, 9);
  EXPECT_EQ(hits[0].row, 99 - 20);  // pixel row 20 from the bottom of a 100-row page
  EXPECT_FLOAT_EQ(hits[0].op[0], 0.5f);
  EXPECT_EQ(hits[1].x, 10);
  EXPECT_EQ(hits[1].row, 99 - 21);
  EXPECT_NEAR(hits[1].op[0], 0.5f * (1 - 127 / 255.0f), 1e-6);
}

TEST(RipGlyphPlot, EveryWriteIsClippedToTheBand) {
  std::vector<uint8_t> bytes(40 * 40, 0);
  RipGlyphMapView map{bytes.data(), 40, 40, 0, 0, 0, RIP_GLYPH_MAP_GREY};
  // Band rows [10, 20) of a 100-row page, 25 columns; the map straddles every edge.
  RipGlyphBand band{100, 0, 10, 20, 25, 0, 0};
  std::vector<Hit> hits;
  int64_t n = ripPlotGlyphMapTo(&map, &band, -10.0f, 70.0f, 1.0f, collect, &hits);
  EXPECT_EQ(n, 10 * 25);
  for (const Hit& h : hits) {
    ASSERT_GE(h.x, 0);
    ASSERT_LT(h.x, 25);
    ASSERT_GE(h.row, 10);
    ASSERT_LT(h.row, 20);
  }
  EXPECT_EQ(ripGlyphRowInBand(&band, 9), 0);
  EXPECT_EQ(ripGlyphRowInBand(&band, 10), 1);
  EXPECT_EQ(ripGlyphRowInBand(&band, 20), 0);
  // Hostile origins draw nothing.
  hits.clear();
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 3e9f};
  for (float o : bad) {
    EXPECT_EQ(ripPlotGlyphMapTo(&map, &band, o, 70.0f, 1.0f, collect, &hits), 0);
    EXPECT_EQ(ripPlotGlyphMapTo(&map, &band, 0.0f, o, 1.0f, collect, &hits), 0);
  }
  EXPECT_TRUE(hits.empty());
  // Offscreen work ignores the band rows but stays on the page.
  RipGlyphBand redirect{30, 0, 10, 20, 25, 1, 0};
  EXPECT_EQ(ripGlyphRowInBand(&redirect, 5), 1);
  EXPECT_EQ(ripPlotGlyphMapTo(&map, &redirect, 0.0f, 0.0f, 1.0f, collect, &hits), 30 * 25);
  // A page whose area starts 30 device pixels right of x = 0: its columns are x 30 to 54.
  RipGlyphBand shifted{100, 0, 10, 20, 25, 0, 30};
  hits.clear();
  EXPECT_EQ(ripPlotGlyphMapTo(&map, &shifted, 20.0f, 70.0f, 1.0f, collect, &hits), 10 * 25);
  for (const Hit& h : hits) {
    ASSERT_GE(h.x, 30);
    ASSERT_LT(h.x, 55);
  }
}

TEST(RipGlyphPlot, OneBitAndThreeChannelMaps) {
  // One-bit rows of two bytes: 0xFF writes eight pixels, 0x80 the first of the next eight.
  const uint8_t bits[] = {0xFF, 0x80, 0x00, 0x01};
  RipGlyphMapView one{bits, 16, 2, 2, 0, 0, RIP_GLYPH_MAP_ONE_BIT};
  RipGlyphBand band{100, 0, 0, 100, 100, 0, 0};
  std::vector<Hit> hits;
  EXPECT_EQ(ripPlotGlyphMapTo(&one, &band, 0, 0, 1.0f, collect, &hits), 10);
  for (const Hit& h : hits) EXPECT_FLOAT_EQ(h.op[0], 1.0f);
  EXPECT_EQ(hits.back().x, 15);
  // Row bytes too small for the width: nothing is read or written.
  RipGlyphMapView shortRows{bits, 16, 2, 1, 0, 0, RIP_GLYPH_MAP_ONE_BIT};
  EXPECT_EQ(ripPlotGlyphMapTo(&shortRows, &band, 0, 0, 1.0f, collect, &hits), 0);

  const uint8_t rgb[] = {255, 255, 255, 0, 255, 51};
  RipGlyphMapView three{rgb, 2, 1, 0, 0, 0, RIP_GLYPH_MAP_RGB};
  hits.clear();
  EXPECT_EQ(ripPlotGlyphMapTo(&three, &band, 0, 0, 0.5f, collect, &hits), 1);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_FLOAT_EQ(hits[0].op[0], 0.5f);
  EXPECT_FLOAT_EQ(hits[0].op[1], 0.0f);
  EXPECT_FLOAT_EQ(hits[0].op[2], 0.4f);
}

TEST(RipGlyphPlot, FreeTypeBitmapsBecomeMapsOfTheirKind) {
  const uint8_t bytes[64] = {};
  struct Case {
    uint32_t rows, width;
    int32_t pitch;
    uint8_t mono, lcd;
    int kind, viewWidth;  // viewWidth 0: refused
  } cases[] = {
      {4, 12, 2, 1, 0, RIP_GLYPH_MAP_ONE_BIT, 12}, {4, 12, 12, 0, 0, RIP_GLYPH_MAP_GREY, 12},
      {4, 12, 12, 0, 1, RIP_GLYPH_MAP_RGB, 4},     {4, 12, 1, 1, 0, 0, 0},  // pitch too small
      {4, 12, -12, 0, 0, 0, 0},                    {0, 12, 12, 0, 0, 0, 0},
      {100000, 12, 12, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ZPFtRenderRequest request{};
    request.rows = c.rows;
    request.width = c.width;
    request.pitch = c.pitch;
    request.mono = c.mono;
    request.lcd = c.lcd;
    request.left = -2;
    request.bottom = -3;
    RipGlyphMapView view = ripGlyphFtView(bytes, &request);
    EXPECT_EQ(view.width, c.viewWidth);
    if (c.viewWidth == 0) {
      EXPECT_EQ(view.bytes, nullptr);
      continue;
    }
    EXPECT_EQ(view.kind, c.kind);
    EXPECT_EQ(view.rowBytes, c.pitch);
    EXPECT_EQ(view.offsetX, -2);
    EXPECT_EQ(view.offsetY, -3);
  }
}

TEST(RipGlyphStore, MapsKeptInTheStoredFontAreFoundAgain) {
  ScopedGlobal global;
  ZPStoredFonts head{};
  ZPStoredFontRequest request{};
  ZPStoredFont* sf = zpStoredFontAdd(&request, &head, 1, 0);
  ASSERT_NE(sf, nullptr);

  RipGlyphSlot slot{};
  ZPPoint pts[] = {{-3, -3}, {14, 20}};
  ASSERT_EQ(ripGlyphSlotBuildMap(&slot, pts, 2, 1), 0);
  // The writers draw through the stored slot into the full-size map the RipGlyphSlot owns.
  ZPStoredGlyph drawing{};
  ripGlyphSlotLendMap(&slot, &drawing);
  ASSERT_EQ(drawing.pixels, slot.charMap);
  EXPECT_EQ(drawing.width, 18);
  EXPECT_EQ(drawing.stride, 18);
  EXPECT_EQ(drawing.bytes, 0);
  static_cast<uint8_t*>(drawing.pixels)[0] = 0;
  ripDownsampleCharMap(&slot);
  slot.advance[0] = 11.5f;
  ZPStoredGlyph stored{};
  ZPStoredGlyphMetrics metrics{};
  ripGlyphSlotToStored(&slot, 'A', &stored, &metrics);
  EXPECT_EQ(slot.charMap, nullptr);
  EXPECT_EQ(slot.aaMap, nullptr);
  EXPECT_EQ(stored.width, 6);
  EXPECT_EQ(stored.height, 8);
  EXPECT_EQ(stored.left, -1);
  EXPECT_EQ(stored.bytes, 48);
  int32_t index = -1;
  ASSERT_EQ(zpStoredFontAddGlyph(&head, sf, &stored, &metrics, &index), 0);
  EXPECT_EQ(index, 0);

  ZPStoredGlyph found{};
  ZPStoredGlyphMetrics foundMetrics{};
  int hit = 0;
  const void* bitmap = ripFindStoredGlyphIn(&head, sf, 0, 'A', &found, &foundMetrics, &hit);
  EXPECT_EQ(hit, 1);
  EXPECT_EQ(bitmap, stored.pixels);
  EXPECT_FLOAT_EQ(foundMetrics.advanceX, 11.5f);
  RipGlyphMapView view = ripGlyphStoredView(&found);
  EXPECT_EQ(view.width, 6);
  EXPECT_EQ(view.offsetY, -1);
  EXPECT_EQ(view.bytes[0], 243);  // the full-ink pixel is a corner of the first block
  // Not found: another code, the blank marker, or a font not stored yet (hint -1).
  EXPECT_EQ(ripFindStoredGlyphIn(&head, sf, 0, 'B', &found, &foundMetrics, &hit), nullptr);
  EXPECT_EQ(hit, 0);
  EXPECT_EQ(ripFindStoredGlyphIn(&head, sf, 0, ZPSTOREDFONT_BLANK_CODE, &found, &foundMetrics, &hit), nullptr);
  EXPECT_EQ(ripFindStoredGlyphIn(&head, sf, -1, 'A', &found, &foundMetrics, &hit), nullptr);

  zpStoredFontEmpty(&head, sf);
  free(sf);
}

TEST(RipGlyphRender, StoredMapsArePlottedIntoTheBandThroughTheWriters) {
  ScopedGlobal global;
  WriterBand band(RIP_DEVICE_GREY, 8, 6, 255);
  band->glyph.perPixel = 1;
  band->transparency.opacity = 1.0f;
  ZPColour black = rendTestColour(0);
  // Row 0 (bottom): full ink at column 0; row 1: half ink at column 1.
  uint8_t bytes[] = {0, 255, 255, 127};
  ZPStoredGlyph stored{};
  stored.pixels = bytes;
  stored.width = stored.height = stored.stride = 2;
  ASSERT_EQ(ripDrawGlyphMap(band.get(), &stored, &black, 0, 0, 0, 0, ZPPoint{3, 2}), 0);
  // Pixel row 2 from the bottom of a 6-row page is band row 3.
  EXPECT_EQ(band.at(3, 3), 0);
  EXPECT_NEAR(band.at(4, 2), 127, 2);
  EXPECT_EQ(band.at(4, 3), 255);
  EXPECT_EQ(band.at(3, 2), 255);
  EXPECT_FLOAT_EQ(band->transparency.opacity, 1.0f);
  // A glyph hanging over every edge writes nothing outside the band.
  std::vector<uint8_t> big(20 * 20, 0);
  stored.pixels = big.data();
  stored.width = stored.height = stored.stride = 20;
  ASSERT_EQ(ripDrawGlyphMap(band.get(), &stored, &black, 0, 0, 0, 0, ZPPoint{-5, -5}), 0);
  EXPECT_TRUE(band.guardIntact());
  EXPECT_EQ(band.at(7, 5), 0);
  // A one-bit FreeType map with a row stride of its own.
  WriterBand band2(RIP_DEVICE_GREY, 8, 2, 255);
  band2->glyph.perPixel = 1;
  uint8_t bits[] = {0xA0, 0x00};
  RipGlyphMapView oneBit{bits, 3, 1, 2, 0, 0, RIP_GLYPH_MAP_GREY};
  ASSERT_EQ(ripDrawGlyphMap(band2.get(), &oneBit, &black, 2, 1, 0, 0, ZPPoint{0, 0}), 0);
  EXPECT_EQ(band2.at(0, 1), 0);
  EXPECT_EQ(band2.at(1, 1), 255);
  EXPECT_EQ(band2.at(2, 1), 0);
  // Character-image renders plot through routines not written yet.
  band2->glyph.perPixel = 0;
  EXPECT_EQ(ripDrawGlyphMap(band2.get(), &oneBit, &black, 2, 1, 0, 0, ZPPoint{0, 0}), DVK_ERR_NOT_IN_VERSION);
}

TEST(RipGlyphRender, FreeTypeBitmapsAreStoredAndFoundInTheRendersStoredFont) {
  ScopedGlobal global;
  ZPStoredFonts head{};
  ZPStoredFontRequest request{};
  ZPStoredFont* sf = zpStoredFontAdd(&request, &head, 1, 0);
  ASSERT_NE(sf, nullptr);
  WriterBand band(RIP_DEVICE_GREY, 4, 4, 255);
  band->glyph.storedFont = sf;
  band->glyph.index = -1;
  ZPStoredGlyph bitmap{};
  bitmap.pixels = dvkMalloc(6, "test");
  bitmap.width = 3;
  bitmap.height = 2;
  bitmap.stride = 3;
  bitmap.bytes = 6;
  ZPStoredGlyphMetrics metrics{4.5f, 0, -1, -1, 2, 1};
  ASSERT_EQ(ripStoreGlyph(band.get(), 'g', &head, 0, &bitmap, &metrics), 0);
  EXPECT_EQ(band->glyph.index, 0);
  EXPECT_EQ(head.glyphCount, 1);
  ZPStoredGlyph out{};
  ZPStoredGlyphMetrics outMetrics{};
  EXPECT_EQ(ripFindStoredGlyph(band.get(), &head, 0, &out, 'g', &outMetrics), bitmap.pixels);
  EXPECT_EQ(out.width, 3);
  EXPECT_FLOAT_EQ(outMetrics.advanceX, 4.5f);
  EXPECT_EQ(ripFindStoredGlyph(band.get(), &head, -1, &out, 'g', &outMetrics), nullptr);
  EXPECT_EQ(ripFindStoredGlyph(band.get(), nullptr, 0, &out, 'g', &outMetrics), nullptr);
  zpStoredFontEmpty(&head, sf);
  free(sf);
}

class RipGlyphPathTest : public DocTest {};

TEST_F(RipGlyphPathTest, NewPathOnlyWithAFontLookupAndTurnsCacheModeOn) {
  WriterBand band(RIP_DEVICE_GREY, 2, 2, 255);
  EXPECT_EQ(ripGlyphNewPath(doc, band.get()), nullptr);  // no stored fonts yet
  EXPECT_EQ(band->glyph.cacheMode, 0);
  ASSERT_EQ(zpDocCreateStoredFonts(doc), 0);
  ZPFontPath* path = ripGlyphNewPath(doc, band.get());
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(band->glyph.cacheMode, 1);
  EXPECT_FLOAT_EQ(path->originX, 0.0f);
  EXPECT_EQ(path->doc, doc);
  free(path);
  zpDocFreeStoredFonts(doc);
}

TEST(RipGlyphRender, EntriesNotWrittenYetSayNotAvailable) {
  ScopedGlobal global;
  EXPECT_EQ(ripDrawCachedGlyph(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr),
            DVK_ERR_NOT_IN_VERSION);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NOT_IN_VERSION);
}

}  // namespace

namespace {

TEST(RipGlyphPlace, CachedGlyphsBuildTheirMapAndDirectOnesMoveToTheOrigin) {
  RendStruct rs{};
  RipGlyphSlot slot{};
  std::unique_ptr<ZPStoredFont, decltype(&free)> font(static_cast<ZPStoredFont*>(calloc(1, sizeof(ZPStoredFont))), &free);
  rs.glyph.slot = &slot;
  rs.glyph.storedFont = font.get();
  rs.glyph.index = 3;
  DVKBuffer* buffer = dvkBufferCreateX();
  ASSERT_NE(buffer, nullptr);
  ZPRect clip{100, 0, 0, 100};
  ZPMatrix identity{1, 0, 0, 1, 0, 0};
  RipPathState state;
  ripPathStateSetup(&state, buffer, &identity, 1, 1, &clip, 0, 1);
  const ZPPoint square[] = {{-1.5f, 2.0f}, {4.5f, 2.0f}, {4.5f, 9.0f}, {-1.5f, 9.0f}};
  ASSERT_EQ(enumAddPoints(&state, 4, square, 0), 0);
  ripPlaceGlyph(&rs, &state);
  // A 6 x 7 extent: a map 8 wide (7 made even) and 8 + 2 high (a positive minimum y adds its
  // offset), offsets rounded away from zero.
  EXPECT_EQ(slot.width, 8);
  EXPECT_EQ(slot.height, 10);
  EXPECT_EQ(slot.offsetX, -2);
  EXPECT_EQ(slot.offsetY, 2);
  EXPECT_FLOAT_EQ(ripPathPoints(&state)[0].x, 0.5f);
  // The glyph-map writers find the full map through the stored font's current slot.
  EXPECT_EQ(font->slots[3].pixels, slot.charMap);
  EXPECT_EQ(font->slots[3].width, 8);

  // Drawn directly: the points move by the origin, centred on it when asked.
  rs.glyph.direct = 1;
  rs.glyph.originX = 100;
  rs.glyph.originY = 50;
  rs.glyph.centre = 1;
  ripPlaceGlyph(&rs, &state);
  RipPoint* p = ripPathPoints(&state);
  EXPECT_FLOAT_EQ(p[0].x, 0.5f + 100 - 3);  // half of the rounded extent plus one: (6 + 1) / 2 = 3
  EXPECT_FLOAT_EQ(p[0].y, 0 + 50);
  ripGlyphSlotFreeMaps(&slot);
  dvkBufferFree(buffer);
}

TEST(RipGlyphPlace, MapsAgainstTheClipAndThePageArea) {
  RendStruct rs{};
  rs.clip.left = 10, rs.clip.right = 20, rs.clip.bottom = 0, rs.clip.top = 30;
  rs.geom.devLeft = 0, rs.geom.devRight = 50, rs.geom.devBottom = 0, rs.geom.devTop = 40;
  rs.glyph.originX = 15;
  rs.glyph.originY = 5;
  RipGlyphMapView map{nullptr, 4, 6, 0, -1, -1, RIP_GLYPH_MAP_GREY};
  EXPECT_EQ(ripGlyphOutsideClip(&rs, &map), 0);
  EXPECT_EQ(ripGlyphFitsBand(&rs, &map), 1);
  rs.glyph.originX = 22;  // the map starts right of the clip
  EXPECT_EQ(ripGlyphOutsideClip(&rs, &map), 1);
  rs.glyph.originX = 48;  // and runs off the page
  EXPECT_EQ(ripGlyphFitsBand(&rs, &map), 0);
  rs.glyph.originX = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ripGlyphOutsideClip(&rs, &map), 1);
  EXPECT_EQ(ripGlyphFitsBand(&rs, &map), 0);
}

}  // namespace

namespace {

std::vector<RipPoint> gMarkerPoints;
int recordFill(RendStruct*, RipPoint* points, int32_t count, ZPColour*) {
  gMarkerPoints.assign(points, points + count);
  return 0;
}

TEST(RipGlyphMarks, TheBlankMarkerIsATwoPixelSquareOnlyWhereTheCharacterAsksForIt) {
  alignas(8) static uint64_t fontStorage[64] = {};
  ZPRect box{20, 10, 10, 14};
  ZPCharArray* chars = zpCharArrayCreate(nullptr, 1, "test");
  ASSERT_NE(chars, nullptr);
  chars->chars[0].code = 0xE001;
  ZPText* text = zpTextCreate(reinterpret_cast<ZPFont*>(fontStorage), 10, 0, &box, chars);
  ASSERT_NE(text, nullptr);
  text->header.quad = ZPQuad{{{10, 10}, {10, 20}, {14, 20}, {14, 10}}};
  RendStruct rs{};
  zpMatrixSetIdentity(&rs.geom.pageMatrix);
  rs.geom.scaleX = rs.geom.scaleY = 2;  // device box: x 20 to 28, y 20 to 40
  rs.callbacks.fillPolygons = recordFill;
  gMarkerPoints.clear();
  EXPECT_EQ(ripDrawBlankMarker(&rs, &text->header, 0), 0);
  EXPECT_TRUE(gMarkerPoints.empty());  // the character does not ask for it
  text->flags |= 0x10;
  EXPECT_EQ(ripDrawBlankMarker(&rs, &text->header, 0), 0);
  ASSERT_EQ(gMarkerPoints.size(), 5u);
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const RipPoint& p : gMarkerPoints) {
    minX = std::fmin(minX, p.x), maxX = std::fmax(maxX, p.x);
    minY = std::fmin(minY, p.y), maxY = std::fmax(maxY, p.y);
  }
  // Centred across the box, at 40% of its height: (24, 28), two pixels a side.
  EXPECT_FLOAT_EQ(minX, 23);
  EXPECT_FLOAT_EQ(maxX, 25);
  EXPECT_FLOAT_EQ(minY, 27);
  EXPECT_FLOAT_EQ(maxY, 29);
  zpTextFree(text);
}

}  // namespace

namespace {

int gPolygonCalls = 0;
int countPolygon(RendStruct*, RipPoint*, int32_t, ZPColour*) {
  gPolygonCalls++;
  return 0;
}

// A render making glyph 2 of a stored font at one pixel per unit, and a walk of its outline.
struct GlyphDraw {
  RendStruct rs{};
  RipGlyphSlot slot{};
  std::unique_ptr<ZPStoredFont, decltype(&free)> font{static_cast<ZPStoredFont*>(calloc(1, sizeof(ZPStoredFont))),
                                                       &free};
  DVKBuffer* buffer = dvkBufferCreateX();
  RipPathState state;
  GlyphDraw() {
    zpMatrixSetIdentity(&rs.geom.pageMatrix);
    rs.geom.scaleX = rs.geom.scaleY = 1;
    rs.glyph.cacheMode = 1;
    rs.glyph.slot = &slot;
    rs.glyph.storedFont = font.get();
    rs.glyph.index = 2;
    ZPRect clip{100, 0, 0, 100};
    ripPathStateSetup(&state, buffer, &rs.geom.pageMatrix, 1, 1, &clip, 0, 1);
    state.fill = 1;
  }
  ~GlyphDraw() {
    ripGlyphSlotFreeMaps(&slot);
    dvkBufferFree(buffer);
  }
  int draw(std::initializer_list<ZPPoint> outline) {
    std::vector<ZPPoint> points(outline);
    if (enumAddPoints(&state, static_cast<int32_t>(points.size()), points.data(), 0) != 0) return -1;
    gPolygonCalls = 0;
    dvkErrorClear();
    return ripDrawPathPoints(&state, countPolygon, nullptr, &rs, 0);
  }
};

// A glyph drawn into its map is a success with nothing left in the error record; a glyph that
// cannot be placed is a failure the render hears of, not a glyph silently left out.
TEST(RipGlyphPlace, TheGlyphStepsReportWhatHappened) {
  {
    GlyphDraw g;
    EXPECT_EQ(g.draw({{1, 1}, {6, 1}, {6, 8}, {1, 8}}), 0) << dvkErrorGetMessage();
    EXPECT_EQ(dvkErrorGetCode(), 0) << dvkErrorGetMessage();
    EXPECT_EQ(gPolygonCalls, 1);
    EXPECT_NE(g.slot.charMap, nullptr);
  }
  {
    // A map wider than the largest one kept: nothing could be drawn.
    GlyphDraw g;
    EXPECT_EQ(g.draw({{0, 0}, {RIP_GLYPH_MAX_SIDE + 10.0f, 0}, {RIP_GLYPH_MAX_SIDE + 10.0f, 5}}),
              DVK_ERR_OUT_OF_RANGE);
    EXPECT_EQ(gPolygonCalls, 0);
    EXPECT_EQ(g.slot.charMap, nullptr);
  }
  {
    // Drawn directly to an origin that is no place on the page.
    GlyphDraw g;
    g.rs.glyph.direct = 1;
    g.rs.glyph.originX = std::numeric_limits<float>::infinity();
    EXPECT_EQ(g.draw({{1, 1}, {6, 1}, {6, 8}}), DVK_ERR_OUT_OF_RANGE);
    EXPECT_EQ(gPolygonCalls, 0);
  }
  {
    // A glyph with no outline (missing from its font) draws nothing and is no failure.
    GlyphDraw g;
    EXPECT_EQ(g.draw({{3, 3}}), 0);
    EXPECT_EQ(dvkErrorGetCode(), 0) << dvkErrorGetMessage();
    EXPECT_EQ(gPolygonCalls, 0);
  }
}

}  // namespace

namespace {

// The height check on a glyph walked from y 0.4 to 7.4 (drawn height 7, map 8 high, offset 0),
// zone values at a scale of 1: it answers from the zones alone and records nothing.
TEST(RipGlyphPlace, HeightCheckAnswersFromTheHintedZones) {
  const struct {
    const char* name;
    int32_t top, bottom;
    uint8_t hinting, direct;
    float skew;
    int relayout;
    int32_t offsetY, aaOffsetY;
  } cases[] = {
      {"hinted height equals drawn: snapped to the zone", 10, 3, 1, 0, 0, 0, 3, 1},
      {"within the tolerance: drawn again", 11, 3, 1, 0, 0, 1, 0, 0},
      {"far off: drawn as walked", 20, 3, 1, 0, 0, 0, 0, 0},
      {"hinting off", 10, 3, 0, 0, 0, 0, 0, 0},
      {"drawn directly", 10, 3, 1, 1, 0, 0, 0, 0},
      {"skewed", 10, 3, 1, 0, 0.3f, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GlyphDraw g;
    const ZPPoint outline[] = {{1, 0.4f}, {6, 0.4f}, {6, 7.4f}, {1, 7.4f}};
    ASSERT_EQ(enumAddPoints(&g.state, 4, outline, 0), 0);
    ASSERT_EQ(ripPlaceGlyph(&g.rs, &g.state), 0);
    ASSERT_EQ(g.slot.height, 8);
    ASSERT_EQ(g.slot.offsetY, 0);
    g.slot.zoneTop = c.top;
    g.slot.zoneBottom = c.bottom;
    g.slot.zoneScale = 1;
    g.rs.glyph.hinting = c.hinting;
    g.rs.glyph.direct = c.direct;
    g.state.pageMatrix.b = c.skew;
    dvkErrorClear();
    EXPECT_EQ(ripGlyphHeightCheck(&g.rs, &g.state), c.relayout);
    EXPECT_EQ(g.slot.offsetY, c.offsetY);
    EXPECT_EQ(g.slot.aaOffsetY, c.aaOffsetY);
    EXPECT_EQ(dvkErrorGetCode(), 0) << dvkErrorGetMessage();
  }
}

}  // namespace
