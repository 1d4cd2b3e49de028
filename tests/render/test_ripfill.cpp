#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/enumpolys.h"
#include "render/ripfill.h"
#include "render/ripgeneralfill.h"
#include "render/paint_recorder.h"
#include "render/rendwriter_testutil.h"

namespace {

std::vector<ZPPoint> square(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(RipfillScanLine, SquareFillsInnerRowsWithHalfCoveredEdgeColumns) {
  PaintRecorder rec;
  auto pts = square(0.5f, 0.5f, 10.5f, 10.5f);
  ASSERT_EQ(0, ripFillPolygonsTo(&rec.ops, 4, pts.data(), nullptr, 0, 0));
  EXPECT_EQ(std::make_pair(2, 11), rec.rowRange());
  for (int y = 2; y <= 11; ++y) {
    for (int x = 1; x <= 9; ++x) EXPECT_FLOAT_EQ(1.0f, rec.at(x, y)) << x << "," << y;
    EXPECT_FLOAT_EQ(0.5f, rec.at(0, y));
    EXPECT_FLOAT_EQ(0.5f, rec.at(10, y));
    EXPECT_FLOAT_EQ(0.0f, rec.at(11, y));
  }
}

TEST(RipfillScanLine, OverlapIsSolidUnderNonZeroAndAHoleUnderEvenOdd) {
  // Two squares drawn in the same direction, the second subpath closed by the walk.
  std::vector<ZPPoint> pts = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}, {10, 10}, {30, 10}, {30, 30}, {10, 30}};
  int32_t ends[] = {4};
  PaintRecorder nonZero, evenOdd;
  ASSERT_EQ(0, ripFillPolygonsTo(&nonZero.ops, int32_t(pts.size()), pts.data(), ends, 1, 0));
  ASSERT_EQ(0, ripFillPolygonsTo(&evenOdd.ops, int32_t(pts.size()), pts.data(), ends, 1, ripPaintTypeIsEvenOdd(6)));
  EXPECT_FLOAT_EQ(1.0f, nonZero.at(15, 15));
  EXPECT_FLOAT_EQ(0.0f, evenOdd.at(15, 15));
  EXPECT_FLOAT_EQ(1.0f, evenOdd.at(5, 5));
  EXPECT_FLOAT_EQ(1.0f, evenOdd.at(25, 25));
  // No edge joins the end of the first subpath (0, 0) to the start of the second (10, 10).
  EXPECT_FLOAT_EQ(0.0f, nonZero.at(25, 5));
}

TEST(RipfillScanLine, EvenOddPaintTypes) {
  std::vector<int> evenOdd;
  for (int t = 0; t <= 25; ++t)
    if (ripPaintTypeIsEvenOdd(t)) evenOdd.push_back(t);
  EXPECT_EQ((std::vector<int>{3, 6, 19, 21, 23}), evenOdd);
}

TEST(RipfillScanLine, PointsOnOneRowPaintOnlyTheFirstPoint) {
  PaintRecorder rec;
  std::vector<ZPPoint> pts = {{3.2f, 7.1f}, {9.0f, 7.1f}, {15.0f, 7.1f}};
  ASSERT_EQ(0, ripFillPolygonsTo(&rec.ops, 3, pts.data(), nullptr, 0, 0));
  ASSERT_EQ(1u, rec.cover.size());
  EXPECT_FLOAT_EQ(1.0f, rec.at(3, 7));
}

TEST(RipfillScanLine, SpanEndsInOnePixelWriteItTwice) {
  PaintRecorder rec;
  auto pts = square(4.2f, 0.0f, 4.7f, 3.0f);
  ASSERT_EQ(0, ripFillPolygonsTo(&rec.ops, 4, pts.data(), nullptr, 0, 0));
  EXPECT_EQ(0, rec.spanCalls);
  EXPECT_EQ(2 * 3, rec.pixelCalls);  // rows 1 to 3, two writes each
  EXPECT_NEAR(0.8f + 0.7f, rec.at(4, 2), 1e-5);
}

TEST(RipfillScanLine, HostileCoordinatesFillNothingOrOnlyTheVisibleRows) {
  const float nan = std::nanf("");
  for (auto pts : {square(0, 0, nan, 10), square(0, 0, 3e9f, 10), square(-INFINITY, 0, 10, 10)}) {
    PaintRecorder rec;
    EXPECT_EQ(0, ripFillPolygonsTo(&rec.ops, 4, pts.data(), nullptr, 0, 0));
    EXPECT_TRUE(rec.cover.empty());
  }
  // A triangle half a billion rows high, seen through a band of 8 rows: only those are walked.
  PaintRecorder band(100, 107, 0, 63);
  std::vector<ZPPoint> tall = {{0, -5e8f}, {60, 5e8f}, {60, -5e8f}};
  ASSERT_EQ(0, ripFillPolygonsTo(&band.ops, 3, tall.data(), nullptr, 0, 0));
  EXPECT_EQ(std::make_pair(100, 107), band.rowRange());
  for (const auto& [p, c] : band.cover) EXPECT_TRUE(p.first >= 0 && p.first <= 63);
}

TEST(RipfillThinLines, StraightRunsLeaveTheEndPixelToTheNextSegment) {
  struct Case {
    ZPPoint a, b;
    std::vector<std::pair<int, int>> pixels;
  };
  std::vector<Case> cases = {
      {{5, 1}, {5, 4}, {{5, 1}, {5, 2}, {5, 3}}},
      {{5, 4}, {5, 1}, {{5, 2}, {5, 3}, {5, 4}}},
      {{1, 6}, {4, 6}, {{1, 6}, {2, 6}, {3, 6}}},
      {{4, 6}, {1, 6}, {{2, 6}, {3, 6}, {4, 6}}},
      {{7, 7}, {7.2f, 7.1f}, {{7, 7}}},
  };
  for (const Case& c : cases) {
    PaintRecorder rec;
    ripDrawThinSegmentTo(&rec.ops, c.a, c.b);
    ASSERT_EQ(c.pixels.size(), rec.cover.size()) << c.a.x << "," << c.a.y;
    for (auto [x, y] : c.pixels) EXPECT_FLOAT_EQ(1.0f, rec.at(x, y)) << x << "," << y;
  }
}

TEST(RipfillThinLines, SlantedLineIsAntiAliasedAlongItsPath) {
  PaintRecorder rec;
  ripDrawThinSegmentTo(&rec.ops, {0, 0}, {20, 10});
  EXPECT_FLOAT_EQ(1.0f, rec.at(0, 0));
  // Every step of the major axis has its strongest pixel within one pixel of the ideal line, and no
  // pixel is written past the end point.
  for (int x = 1; x < 20; ++x) {
    int best = 0;
    float bestCover = -1;
    for (int y = -2; y <= 12; ++y)
      if (rec.at(x, y) > bestCover) bestCover = rec.at(x, y), best = y;
    EXPECT_GT(bestCover, 0.5f);
    EXPECT_LE(std::fabs(best - x / 2.0f), 1.0f) << x;
  }
  for (const auto& [p, c] : rec.cover) {
    EXPECT_LT(p.first, 20);
    EXPECT_GT(c, 0.0f);
    EXPECT_LE(c, 1.0f);
  }
}

TEST(RipfillThinLines, HugeAndNanLinesEndQuickly) {
  PaintRecorder band(0, 9, 0, 99);
  ripDrawThinSegmentTo(&band.ops, {-1e9f, -5e8f}, {1e9f, 5e8f});
  EXPECT_FALSE(band.cover.empty());
  for (const auto& [p, c] : band.cover) EXPECT_TRUE(p.second >= 0 && p.second <= 9 && p.first >= 0 && p.first <= 99);
  PaintRecorder rec;
  ripDrawThinSegmentTo(&rec.ops, {std::nanf(""), 0}, {5, 5});
  ripDrawThinSegmentTo(&rec.ops, {0, 0}, {5, INFINITY});
  EXPECT_TRUE(rec.cover.empty());
}

TEST(RipfillRect, RectangleIsLimitedAndItsRightEdgePulledIn) {
  ZPPoint corners[4] = {{2.4f, 1.6f}, {12.5f, 1.6f}, {12.5f, 5.4f}, {2.4f, 5.4f}};
  PaintRecorder whole;
  ripFillRectTo(&whole.ops, corners, nullptr, 0, 0);
  EXPECT_EQ(1, whole.rectCalls);
  EXPECT_FLOAT_EQ(1.0f, whole.at(2, 2));
  EXPECT_FLOAT_EQ(1.0f, whole.at(12, 5));  // columns 2 to 13 (excluded), rows 2 to 5
  EXPECT_FLOAT_EQ(0.0f, whole.at(13, 5));

  ZPRect limit{4.0f, 0.0f, 0.0f, 10.0f};  // top, left, bottom, right
  PaintRecorder limited;
  ripFillRectTo(&limited.ops, corners, &limit, 1, 0);
  EXPECT_EQ(3, limited.spanCalls);  // rows 2 to 4, span by span
  EXPECT_FLOAT_EQ(1.0f, limited.at(8, 4));
  EXPECT_FLOAT_EQ(0.0f, limited.at(9, 4));  // the right edge met the limit's and was pulled in
  EXPECT_FLOAT_EQ(0.0f, limited.at(5, 5));

  ZPRect outside{40.0f, 30.0f, 20.0f, 50.0f};
  PaintRecorder none;
  ripFillRectTo(&none.ops, corners, &outside, 0, 0);
  EXPECT_TRUE(none.cover.empty());
}

}  // namespace

namespace {

TEST(RipfillRender, CoverageReachesTheBandThroughThePixelWriters) {
  WriterBand band(RIP_DEVICE_GREY, 16, 16, 255);
  band->paintType = 1;
  ZPColour black = rendTestColour(0);
  std::vector<RipPoint> sq = {{0.5f, 0.5f, 0, 0}, {10.5f, 0.5f, 0, 0}, {10.5f, 10.5f, 0, 0}, {0.5f, 10.5f, 0, 0}};
  ripFillPolygons(band.get(), 4, sq.data(), &black);
  // Raster rows 2 to 11 are band rows 14 down to 5.
  for (int row = 5; row <= 14; ++row) {
    EXPECT_EQ(0, band.at(5, row)) << row;
    EXPECT_NEAR(128, band.at(0, row), 1) << row;
    EXPECT_NEAR(128, band.at(10, row), 1) << row;
    EXPECT_EQ(255, band.at(11, row)) << row;
  }
  EXPECT_EQ(255, band.at(5, 4));
  EXPECT_EQ(255, band.at(5, 15));
  EXPECT_FLOAT_EQ(1.0f, band->opacity);  // restored after the end pixels
  EXPECT_TRUE(band.guardIntact());
}

TEST(RipfillRender, HugePolygonsAndLinesStayInsideTheBand) {
  WriterBand band(RIP_DEVICE_GREY, 8, 8, 255);
  ZPColour black = rendTestColour(0);
  std::vector<RipPoint> tri = {{-3e8f, -3e8f, 0, 0}, {3e8f, -2e8f, 0, 0}, {0, 3e8f, 0, 0}};
  ripFillPolygons(band.get(), 3, tri.data(), &black);
  EXPECT_EQ(0, band.at(4, 4));
  ZPPoint line[2] = {{-1e9f, 1e9f}, {1e9f, -1e9f}};
  ripDrawThinPolyline(band.get(), 2, line, &black);
  ZPPoint piece[3] = {{-1e9f, -1e9f}, {1e9f, 0}, {0, 1e9f}};
  ripFillGeneralPolygon(band.get(), 3, piece, &black);
  EXPECT_TRUE(band.guardIntact());
}

}  // namespace
