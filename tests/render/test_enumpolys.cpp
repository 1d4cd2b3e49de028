#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/enumpolys.h"
#include "runtime/dvkbuffer.h"

namespace {

// A walk at 1 pixel per unit under the identity page matrix, clip 0..100 both ways.
struct Walk {
  DVKBuffer* buffer = dvkBufferCreateX();
  RipPathState s{};
  explicit Walk(int fill = 0, int glyphCache = 0) {
    ZPMatrix identity;
    zpMatrixSetIdentity(&identity);
    ZPRect clip{100.0f, 0.0f, 0.0f, 100.0f};
    ripPathStateSetup(&s, buffer, &identity, 1.0f, 1.0f, &clip, 0, glyphCache);
    s.fill = fill;
  }
  ~Walk() { dvkBufferFree(buffer); }
  std::vector<RipPoint> points() { return {ripPathPoints(&s), ripPathPoints(&s) + s.pointCount}; }
  void move(float x, float y) { ZPPoint p{x, y}; ASSERT_EQ(1, enumMoveTO(&p, &s)); }
  void line(float x, float y) { ZPPoint p{x, y}; ASSERT_EQ(1, enumLineTO(&p, &s)); }
};

TEST(EnumpolysWalk, AnUnclosedFilledSquareGetsOneClosingRecordAndAStrokedOneNone) {
  for (int fill : {1, 0}) {
    Walk w(fill);
    w.move(10, 10);
    w.line(20, 10);
    w.line(20, 20);
    w.line(10, 20);
    w.move(50, 50);  // starts the next subpath
    w.line(60, 50);
    auto pts = w.points();
    ASSERT_EQ(fill ? 7u : 6u, pts.size());
    if (fill) {
      EXPECT_EQ(1, pts[4].closing);
      EXPECT_EQ(10.0f, pts[4].x);
      EXPECT_EQ(10.0f, pts[4].y);
    }
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(fill && i == 4 ? 1 : 0, pts[i].closing) << i;
    int last = fill ? 4 : 3;
    EXPECT_EQ(1, pts[last].subpathEnd);
    EXPECT_EQ(1, w.s.subpathCount);
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(int(i) == last ? 1 : 0, pts[i].subpathEnd) << i;
  }
}

TEST(EnumpolysWalk, CloseAddsARealSegmentOnlyWhenNeeded) {
  Walk w;
  ZPPoint p{5, 5};
  EXPECT_EQ(1, enumClosePath(&w.s, 0));  // empty list: nothing
  w.move(5, 5);
  EXPECT_EQ(1, enumClosePath(&w.s, 0));  // move pending: nothing
  EXPECT_EQ(1, w.s.pointCount);
  w.line(15, 5);
  w.line(15, 15);
  EXPECT_EQ(1, enumClosePath(&w.s, 0));
  auto pts = w.points();
  ASSERT_EQ(4u, pts.size());
  EXPECT_EQ(0, pts[3].closing);
  EXPECT_EQ(p.x, pts[3].x);
  EXPECT_EQ(1, enumClosePath(&w.s, 0));  // already at the start
  EXPECT_EQ(4, w.s.pointCount);
}

TEST(EnumpolysWalk, RectangleAfterAMoveReplacesTheMovePoint) {
  Walk w;
  w.move(1, 1);
  ZPPoint a{10, 10}, b{20, 30};
  ASSERT_EQ(1, enumRectTO(&a, &b, &w.s));
  auto pts = w.points();
  ASSERT_EQ(5u, pts.size());
  EXPECT_EQ(10.0f, pts[0].x);
  EXPECT_EQ(20.0f, pts[1].x);
  EXPECT_EQ(30.0f, pts[2].y);
  EXPECT_EQ(10.0f, pts[4].x);
  EXPECT_EQ(10.0f, pts[4].y);
  EXPECT_EQ(0, w.s.subpathCount);
  // A second rectangle starts a subpath of its own.
  ASSERT_EQ(1, enumRectTO(&a, &b, &w.s));
  EXPECT_EQ(10, w.s.pointCount);
  EXPECT_EQ(1, w.s.subpathCount);
}

TEST(EnumpolysWalk, ACircleEndsTheWalk) {
  Walk w;
  w.move(0, 0);
  EXPECT_EQ(0, enumCircleTO(50, 50, 10, &w.s));
  EXPECT_EQ(1, w.s.hasCircle);
  EXPECT_EQ(10.0f, w.s.circleRadius);
}

TEST(EnumpolysWalk, SecondRelativeMoveOverwritesTheFirst) {
  Walk w;
  ZPPoint d1{10, 10}, d2{5, 0}, d3{0, 20};
  ASSERT_EQ(1, enumRelMoveTO(&d1, &w.s));
  ASSERT_EQ(1, enumRelMoveTO(&d2, &w.s));
  ASSERT_EQ(1, enumRelLineTO(&d3, &w.s));
  auto pts = w.points();
  ASSERT_EQ(2u, pts.size());
  EXPECT_EQ(15.0f, pts[0].x);
  EXPECT_EQ(10.0f, pts[0].y);
  EXPECT_EQ(30.0f, pts[1].y);
  EXPECT_EQ(0, w.s.subpathCount);
}

TEST(EnumpolysFlatten, InvisibleAndDegenerateCurvesKeepTheirControlPoints) {
  Walk w;
  DrawList list{};
  ZPPoint outside[4] = {{500, 500}, {600, 700}, {700, 600}, {800, 800}};
  ASSERT_EQ(0, ripFlattenCubicIn(&w.s, &list, outside, 0.1f, 1.0f, 1.0f, nullptr));
  ASSERT_EQ(4, list.count);
  EXPECT_EQ(600.0f, list.points[1].x);
  ripDrawListFree(&list);
  ZPPoint same[4] = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
  ASSERT_EQ(0, ripFlattenCubicIn(&w.s, &list, same, 0.1f, 1.0f, 1.0f, nullptr));
  EXPECT_EQ(4, list.count);
  ripDrawListFree(&list);
}

TEST(EnumpolysFlatten, VisibleCurveIsFlattenedWithinToleranceAndEndsExactly) {
  Walk w;
  DrawList list{};
  ZPPoint arc[4] = {{10, 10}, {10, 90}, {90, 90}, {90, 10.3f}};
  ASSERT_EQ(0, ripFlattenCubicIn(&w.s, &list, arc, 0.25f, 1.0f, 1.0f, nullptr));
  ASSERT_GT(list.count, 8);
  EXPECT_EQ(10.0f, list.points[0].x);
  EXPECT_EQ(10.3f, list.points[list.count - 1].y);
  // The curve's own point at one half lies near the polyline's middle.
  bool near = false;
  for (int i = 0; i < list.count; ++i)
    near |= std::hypot(list.points[i].x - 50.0f, list.points[i].y - 70.0375f) < 1.0f;
  EXPECT_TRUE(near);
  ripDrawListFree(&list);

  ZPPoint quad[3] = {{10, 10}, {50, 90}, {90, 10}};
  ASSERT_EQ(0, ripFlattenQuadIn(&w.s, &list, quad, 0.25f, 1.0f, 1.0f));
  ASSERT_GT(list.count, 5);
  for (int i = 0; i < list.count; ++i) {  // every point near the curve y = 10 + 80·2t(1 − t)
    double t = (list.points[i].x - 10.0) / 80.0;
    EXPECT_NEAR(10.0 + 160.0 * t * (1 - t), list.points[i].y, 1.0) << i;
  }
  EXPECT_EQ(90.0f, list.points[list.count - 1].x);
  ripDrawListFree(&list);
}

TEST(EnumpolysFlatten, SplitsStopAfterTheLimit) {
  // Far too large to flatten within 1/72 in 501 splits: 502 pieces, 1 + 3·502 points.
  Walk w(0, 1);
  DrawList list{};
  ZPPoint wild[4] = {{0, 0}, {0, 1e6f}, {1e6f, 1e6f}, {1e6f, 0}};
  ASSERT_EQ(0, ripFlattenCubicIn(&w.s, &list, wild, 0.0001f, 1.0f, 1.0f, nullptr));
  EXPECT_EQ(1 + 3 * 502, list.count);
  ripDrawListFree(&list);
}

TEST(EnumpolysDevice, ClosePointsCollapseExceptAtSubpathEnds) {
  Walk w;
  w.s.scaleX = w.s.scaleY = 2.0f;
  w.move(0, 0);
  w.line(10, 0);
  w.line(10.0001f, 0);  // collapses into the previous point
  w.line(10.0001f, 5);
  w.move(30, 30);       // marks (10.0001, 5) as a subpath end
  w.line(30.0001f, 30); // collapses: the point before it is no end
  std::vector<int32_t> ends(size_t(w.s.subpathCount));
  int32_t endCount = 0;
  ripPointsToDeviceIn(&w.s, nullptr, ends.data(), &endCount);
  auto pts = w.points();
  ASSERT_EQ(4u, pts.size());
  EXPECT_EQ(20.0f, pts[1].x);
  ASSERT_EQ(1, endCount);
  EXPECT_EQ(2, ends[0]);
  EXPECT_EQ(1, pts[2].subpathEnd);
  EXPECT_EQ(10.0f, pts[2].y);
  EXPECT_EQ(60.0f, pts[3].x);
}

TEST(EnumpolysSlant, RatioOfTheSmallerExtentToTheLarger) {
  struct Case {
    ZPPoint a, b;
    float expect;
  };
  for (const Case& c : {Case{{0, 0}, {9, 9}, 0.0f}, Case{{0, 0}, {30, 0}, 0.0f}, Case{{0, 0}, {20, 20}, 1.0f},
                        Case{{5, 5}, {15, 105}, 0.1f}, Case{{0, 0}, {-40, 20}, 0.5f}})
    EXPECT_FLOAT_EQ(c.expect, ripSegmentSlantRatio(c.a, c.b)) << c.b.x << "," << c.b.y;
  EXPECT_GT(double(ripSegmentSlantRatio({5, 5}, {15, 105})), 0.1);
}

TEST(EnumpolysDevice, PointToDeviceRoundsHalfAwayAndRefusesNan) {
  ZPMatrix m{1, 0, 0, 1, 0.25f, 0};
  RipDevicePoint p = ripPointToDeviceWith(&m, 2.0f, 2.0f, {-1.5f, 1.25f});
  EXPECT_EQ(-3, p.x);  // (-1.5 + 0.25) * 2 = -2.5
  EXPECT_EQ(3, p.y);   // 2.5
  EXPECT_EQ(INT32_MIN, ripPointToDeviceWith(&m, 2.0f, 2.0f, {std::nanf(""), 0}).x);
  EXPECT_EQ(INT32_MAX, ripPointToDeviceWith(&m, 2.0f, 2.0f, {0, 1e30f}).y);
}

}  // namespace
