#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/ripgeneralfill.h"
#include "render/paint_recorder.h"

namespace {

TEST(RipgeneralfillPolygon, TriangleLeavesItsLoneHorizontalSideUnpainted) {
  PaintRecorder rec;
  std::vector<ZPPoint> tri = {{0, 0}, {10, 0}, {0, 10}};
  ASSERT_EQ(0, ripFillGeneralPolygonTo(&rec.ops, 3, tri.data(), 0, 0));
  EXPECT_EQ(std::make_pair(1, 10), rec.rowRange());
  EXPECT_FLOAT_EQ(1.0f, rec.at(0, 1));
  EXPECT_FLOAT_EQ(1.0f, rec.at(8, 1));
  EXPECT_FLOAT_EQ(0.0f, rec.at(9, 9));  // right of the sloped edge
}

TEST(RipgeneralfillPolygon, SquareGetsItsBottomSideButNotItsTop) {
  PaintRecorder rec;
  std::vector<ZPPoint> sq = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  ASSERT_EQ(0, ripFillGeneralPolygonTo(&rec.ops, 4, sq.data(), 0, 0));
  EXPECT_EQ(std::make_pair(0, 10), rec.rowRange());
  for (int y = 0; y <= 10; ++y) {
    EXPECT_FLOAT_EQ(1.0f, rec.at(0, y)) << y;  // each row painted once
    EXPECT_FLOAT_EQ(1.0f, rec.at(9, y)) << y;
    EXPECT_FLOAT_EQ(0.0f, rec.at(10, y)) << y;
  }
}

TEST(RipgeneralfillPolygon, StarCentreFollowsTheFillRule) {
  // A five-pointed star drawn in one stroke: its centre winds twice.
  std::vector<ZPPoint> star;
  for (int i = 0; i < 5; ++i) {
    double a = M_PI / 2 + i * 4 * M_PI / 5;
    star.push_back({float(50 + 40 * std::cos(a)), float(50 + 40 * std::sin(a))});
  }
  PaintRecorder nonZero, evenOdd;
  ASSERT_EQ(0, ripFillGeneralPolygonTo(&nonZero.ops, 5, star.data(), 0, 0));
  ASSERT_EQ(0, ripFillGeneralPolygonTo(&evenOdd.ops, 5, star.data(), 1, 0));
  EXPECT_FLOAT_EQ(1.0f, nonZero.at(50, 50));
  EXPECT_FLOAT_EQ(0.0f, evenOdd.at(50, 50));
  EXPECT_FLOAT_EQ(1.0f, evenOdd.at(50, 85));  // the top point is inside under both rules
}

TEST(RipgeneralfillPolygon, DegenerateAndOpenPieces) {
  PaintRecorder flat;
  std::vector<ZPPoint> row = {{3.4f, 7.2f}, {9.0f, 6.9f}, {12.0f, 7.1f}};
  ASSERT_EQ(0, ripFillGeneralPolygonTo(&flat.ops, 3, row.data(), 0, 1));
  ASSERT_EQ(1u, flat.cover.size());
  EXPECT_FLOAT_EQ(1.0f, flat.at(3, 7));

  // An open dash piece is not closed: without the side back to its start, row 3 has a single
  // edge and nothing to pair it with.
  std::vector<ZPPoint> open = {{0, 0}, {10, 10}, {20, 5}};
  PaintRecorder closed, dashed;
  ASSERT_EQ(0, ripFillGeneralPolygonTo(&closed.ops, 3, open.data(), 0, 0));
  ASSERT_EQ(0, ripFillGeneralPolygonTo(&dashed.ops, 3, open.data(), 0, 1));
  EXPECT_FLOAT_EQ(1.0f, closed.at(10, 3));
  EXPECT_FLOAT_EQ(0.0f, dashed.at(10, 3));
  EXPECT_FLOAT_EQ(1.0f, dashed.at(12, 8));  // above the bend both sloped edges pair up
}

TEST(RipgeneralfillPolygon, HostilePointsPaintNothingOrOnlyTheBand) {
  PaintRecorder rec;
  std::vector<ZPPoint> bad = {{0, 0}, {std::nanf(""), 5}, {5, 5}};
  EXPECT_EQ(0, ripFillGeneralPolygonTo(&rec.ops, 3, bad.data(), 0, 0));
  std::vector<ZPPoint> huge = {{0, 0}, {5e9f, 5}, {5, 5}};
  EXPECT_EQ(0, ripFillGeneralPolygonTo(&rec.ops, 3, huge.data(), 0, 0));
  EXPECT_TRUE(rec.cover.empty());

  PaintRecorder band(10, 12, 0, 31);
  std::vector<ZPPoint> tall = {{0, -9e8f}, {30, 9e8f}, {30, -9e8f}};
  ASSERT_EQ(0, ripFillGeneralPolygonTo(&band.ops, 3, tall.data(), 0, 0));
  EXPECT_EQ(std::make_pair(10, 12), band.rowRange());
}

}  // namespace
