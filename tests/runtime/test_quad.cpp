#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include "runtime/quad.h"

namespace {

ZPQuad quadOfRect(float top, float left, float bottom, float right) {
  const ZPRect r{top, left, bottom, right};
  ZPQuad q;
  dvkRectToQuad(&q, &r);
  return q;
}

// A w × h rectangle with its bottom-left corner at (x, y), turned by degrees about that corner.
ZPQuad turnedBox(float x, float y, float w, float h, double degrees) {
  ZPQuad q = quadOfRect(y + h, x, y, x + w);
  zpQuadRotate(&q, degrees, x, y);
  return q;
}

void expectPoint(const ZPPoint& p, float x, float y, float tol = 1e-4f) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

void expectRect(const ZPRect& r, float top, float left, float bottom, float right, float tol = 1e-4f) {
  EXPECT_NEAR(r.top, top, tol);
  EXPECT_NEAR(r.left, left, tol);
  EXPECT_NEAR(r.bottom, bottom, tol);
  EXPECT_NEAR(r.right, right, tol);
}

}  // namespace

// ---- Points and numbers

TEST(QuadPoints, AnglesDistancesAndRatios) {
  const ZPPoint a{1, 1}, b{4, 5};
  EXPECT_DOUBLE_EQ(dvkPointDistance(1, 1, 4, 5), 5);
  EXPECT_DOUBLE_EQ(dvkPointDistanceTo(&a, &b), 5);
  EXPECT_DOUBLE_EQ(dvkPointDistanceSq(1, 1, 4, 5), 25);
  EXPECT_NEAR(dvkPointAngleTo(&a, &b), std::atan2(4.0, 3.0), 1e-12);

  // Degrees with the near-horizontal rule; coinciding points give 0.
  const ZPPoint c{101, 1.009f};
  EXPECT_EQ(0, dvkPointAngleDegTo(&a, &c));
  const ZPPoint left{-99, 1};
  EXPECT_NEAR(dvkPointAngleDegTo(&a, &left), 180, 1e-9);
  EXPECT_EQ(0, dvkPointAngleDegTo(&a, &a));
  const ZPPoint down{1, -9};
  EXPECT_NEAR(dvkPointAngleDegTo(&a, &down), -90, 1e-9);

  const ZPPoint a2{1.0004f, 0.9996f};
  EXPECT_TRUE(dvkPointEqual(&a, &a2));
  const ZPPoint a3{1.0006f, 1};
  EXPECT_FALSE(dvkPointEqual(&a, &a3));
  EXPECT_TRUE(dvkPointsNear(&a, &a3, 0.001));
  EXPECT_FALSE(dvkPointsNear(&a, &b, 3));

  EXPECT_TRUE(dvkRatiosEqual(1, 0, 1.04, 1));  // 1 against 1.04
  EXPECT_FALSE(dvkRatiosEqual(1, 0, 1.06, 1));
  EXPECT_TRUE(dvkRatiosEqual(3, 2, 6, 4));
  EXPECT_FLOAT_EQ(dvkMinReal(2, -3), -3);
  EXPECT_FLOAT_EQ(dvkMaxReal(2, -3), 2);
}

// ---- Rectangles

TEST(QuadRects, BasicsNormaliseGrowScaleExtend) {
  ZPRect r{0, 10, 5, 2};
  dvkRectNormalise(&r);
  expectRect(r, 5, 2, 0, 10);
  EXPECT_FLOAT_EQ(dvkRectArea(&r), 40);
  ZPPoint c;
  dvkRectCentre(&c, &r);
  expectPoint(c, 6, 2.5f);

  dvkRectGrow(&r, 1, 2);
  expectRect(r, 7, 1, -2, 11);
  dvkRectScale(&r, 0.5f);
  expectRect(r, 4.75f, 3.5f, 0.25f, 8.5f);

  ZPRect e{1, 0, 0, 1};
  const ZPPoint p1{3, -2}, p2{-1, 5};
  dvkRectExtend(&p1, &e);
  dvkRectExtend(&p2, &e);
  expectRect(e, 5, -1, -2, 3);

  const ZPRect flat{3, 0, 3, 8};
  EXPECT_TRUE(dvkRectIsEmpty(&flat));
  EXPECT_FALSE(dvkRectIsEmpty(&e));
  dvkRectZero(&e);
  EXPECT_TRUE(zpRectIsZero(&e));

  const ZPRect s{5.0004f, -1, -2, 3};
  const ZPRect t{5, -1, -2, 3};
  EXPECT_TRUE(dvkRectEqual(&s, &t));
}

TEST(QuadRects, UnionAndIntersection) {
  ZPRect a{10, 0, 0, 10};
  const ZPRect b{15, 5, 5, 20};
  ZPRect u;
  dvkRectUnion(&u, &a, &b);
  expectRect(u, 15, 0, 0, 20);

  // A point-sized rectangle is ignored on either side; two points leave out alone.
  const ZPRect pt{50, 50, 50, 50};
  dvkRectUnionNonEmpty(&u, &pt, &a);
  expectRect(u, 10, 0, 0, 10);
  dvkRectUnionNonEmpty(&u, &b, &pt);
  expectRect(u, 15, 5, 5, 20);
  ZPRect keep{1, 2, 3, 4};
  dvkRectUnionNonEmpty(&keep, &pt, &pt);
  expectRect(keep, 1, 2, 3, 4);

  ZPRect i;
  EXPECT_EQ(1, dvkRectIntersect(&i, &a, &b));
  expectRect(i, 10, 5, 5, 10);
  // Output aliasing an input.
  EXPECT_EQ(1, dvkRectIntersect(&a, &a, &b));
  expectRect(a, 10, 5, 5, 10);

  // Sharing only an edge: no intersection, but the vertical spans touch.
  const ZPRect l{10, 0, 0, 10}, r{10, 10, 0, 20};
  i = ZPRect{1, 1, 1, 1};
  EXPECT_FALSE(dvkRectIntersects(&l, &r));
  EXPECT_EQ(0, dvkRectIntersect(&i, &l, &r));
  EXPECT_TRUE(zpRectIsZero(&i));
  EXPECT_TRUE(dvkRectsOverlapVert(&l, &r));
  EXPECT_TRUE(dvkRectsOverlapHorz(&l, &r));
  EXPECT_TRUE(dvkRectsOverlap(&l, &r));  // vertical spans overlap strictly
  const ZPRect far{30, 30, 20, 40};
  EXPECT_FALSE(dvkRectsOverlap(&l, &far));
  EXPECT_FALSE(dvkRectsOverlapVert(&l, &far));
}

TEST(QuadRects, WithinAndVertical) {
  const ZPRect outer{10, 0, 0, 10};
  const ZPRect slightly{10.05f, 1, 1, 5};
  const ZPRect sticking{10.2f, 1, 1, 5};
  EXPECT_TRUE(dvkRectWithinTol(&slightly, &outer));
  EXPECT_FALSE(dvkRectWithinTol(&sticking, &outer));
  EXPECT_TRUE(dvkRectWithin(&sticking, &outer, 0.25f));
  const ZPRect outside{30, 20, 20, 30};
  EXPECT_FALSE(dvkRectWithin(&outside, &outer, 100));  // must overlap

  // Vertically within, 1 unit allowed.
  EXPECT_TRUE(dvkRectVertWithin(&outer, &slightly));
  const ZPRect lowBottom{8, 0, -0.5f, 1};
  EXPECT_TRUE(dvkRectVertWithin(&outer, &lowBottom));
  const ZPRect tooLow{8, 0, -2, 1};
  EXPECT_FALSE(dvkRectVertWithin(&outer, &tooLow));
  const ZPRect highTop{10.9f, 0, 2, 1};
  EXPECT_TRUE(dvkRectVertWithin(&outer, &highTop));
  const ZPRect tooHigh{12, 0, 2, 1};
  EXPECT_FALSE(dvkRectVertWithin(&outer, &tooHigh));

  float pct = -1;
  const ZPRect half{15, 0, 5, 10};
  EXPECT_TRUE(dvkRectVertOverlapPercent(&outer, &half, &pct));
  EXPECT_FLOAT_EQ(pct, 50);
  const ZPRect inner{6, 0, 4, 10};
  EXPECT_TRUE(dvkRectVertOverlapPercent(&outer, &inner, &pct));
  EXPECT_FLOAT_EQ(pct, 100);
  const ZPRect line{5, 0, 5, 10};
  EXPECT_TRUE(dvkRectVertOverlapPercent(&outer, &line, &pct));
  EXPECT_FLOAT_EQ(pct, 0);
  EXPECT_FALSE(dvkRectVertOverlapPercent(&outer, &outside, &pct));

  const ZPRect a{100, 50, 20, 80}, b{103, 48, 18, 84}, c{106, 50, 20, 80};
  EXPECT_TRUE(dvkRectSizeWithin(&a, &b));
  EXPECT_FALSE(dvkRectSizeWithin(&c, &a));
}

TEST(QuadRects, PointTestsAndDistances) {
  const ZPRect r{10, 0, 0, 20};
  for (const ZPPoint p : {ZPPoint{0, 0}, ZPPoint{20, 10}, ZPPoint{5, 5}}) {
    EXPECT_TRUE(dvkRectContainsPoint(&r, &p));
    EXPECT_TRUE(dvkRectHasPoint(&r, &p));
    EXPECT_TRUE(dvkRectIncludesPoint(&r, &p));
  }
  const ZPPoint out{20.01f, 5};
  EXPECT_FALSE(dvkRectContainsPoint(&r, &out));
  EXPECT_TRUE(dvkRectNearPoint(&r, &out, 0.1f));
  const ZPPoint corner{20.5f, 10.5f};
  EXPECT_TRUE(dvkRectNearPoint(&r, &corner, 0.6f));  // each axis on its own
  EXPECT_FALSE(dvkRectNearPoint(&r, &corner, 0.4f));

  EXPECT_EQ(0, dvkRectDistanceToPoint(&r, 5, 5));
  EXPECT_DOUBLE_EQ(dvkRectDistanceToPoint(&r, -3, 5), 3);
  EXPECT_DOUBLE_EQ(dvkRectDistanceToPoint(&r, 25, 5), 5);
  EXPECT_DOUBLE_EQ(dvkRectDistanceToPoint(&r, 10, 14), 4);
  EXPECT_DOUBLE_EQ(dvkRectDistanceToPoint(&r, 10, -1), 1);
  // Diagonally outside a corner: distance to the centre (10, 5), not to the corner.
  EXPECT_DOUBLE_EQ(dvkRectDistanceToPoint(&r, 23, 12), dvkPointDistance(10, 5, 23, 12));
}

TEST(QuadRects, Gap) {
  const ZPRect a{10, 0, 0, 10};
  const ZPRect touching{10, 10, 0, 20};
  EXPECT_DOUBLE_EQ(dvkRectGap(&a, &touching), 10);  // touching gives the corner distance, not 0
  const ZPRect beside{10, 13, 0, 23};
  EXPECT_DOUBLE_EQ(dvkRectGap(&a, &beside), 3);
  const ZPRect above{20, 2, 14, 8};
  EXPECT_DOUBLE_EQ(dvkRectGap(&a, &above), 4);
  const ZPRect diagonal{-4, 13, -10, 20};  // below right: corner to corner
  EXPECT_DOUBLE_EQ(dvkRectGap(&a, &diagonal), 5);
}

TEST(QuadRects, Relate) {
  const ZPRect r{10, 0, 0, 10};
  int flags = 0;
  // Lower left, apart: diagonal distance.
  const ZPRect ll{-3, -14, -8, -4};
  EXPECT_DOUBLE_EQ(dvkRectRelate(&r, &ll, &flags), 5);
  EXPECT_EQ(0x01 | 0x08, flags);
  // Right, vertical overlap only: mirrored to the left, horizontal gap.
  const ZPRect right{8, 13, 2, 20};
  EXPECT_DOUBLE_EQ(dvkRectRelate(&r, &right, &flags), 3);
  EXPECT_EQ(0x02, flags);
  // Above, horizontal overlap only: mirrored below, vertical gap.
  const ZPRect above{16, 2, 12, 8};
  EXPECT_DOUBLE_EQ(dvkRectRelate(&r, &above, &flags), 2);
  EXPECT_EQ(0x04, flags);
  // Overlapping toward the upper right: overlap depth.
  const ZPRect overlap{13, 7, 8, 12};
  EXPECT_DOUBLE_EQ(dvkRectRelate(&r, &overlap, &flags), 2);
  EXPECT_EQ(0x02 | 0x04 | 0x10, flags);
  EXPECT_DOUBLE_EQ(dvkRectRelate(&r, &overlap, nullptr), 2);
}

TEST(QuadRects, ListSimplify) {
  ZPRect list[] = {{10, 0, 0, 10}, {10.05f, 1, 1, 5}, {0, 0, 0, 5}};
  EXPECT_EQ(1, dvkRectListSimplify(list, 3));
  expectRect(list[0], 10, 0, 0, 10);

  // A later rectangle never removes an earlier one.
  ZPRect reversed[] = {{10.05f, 1, 1, 5}, {10, 0, 0, 10}};
  EXPECT_EQ(2, dvkRectListSimplify(reversed, 2));
  expectRect(reversed[0], 10.05f, 1, 1, 5);

  // Order kept while compacting. The third lies within the second and goes; the last lies
  // within the third but sticks out of the second by 0.15: a removed rectangle no longer
  // removes others, so it stays.
  ZPRect mixed[] = {{5, 5, 5, 9}, {10, 0, 0, 10}, {10.08f, 1, 1, 9}, {50, 40, 40, 50}, {10.15f, 2, 2, 8}};
  EXPECT_EQ(3, dvkRectListSimplify(mixed, 5));
  expectRect(mixed[0], 10, 0, 0, 10);
  expectRect(mixed[1], 50, 40, 40, 50);
  expectRect(mixed[2], 10.15f, 2, 2, 8);

  EXPECT_EQ(0, dvkRectListSimplify(nullptr, 4));
  EXPECT_EQ(0, dvkRectListSimplify(list, 0));
}

TEST(QuadRects, ToQuadAndText) {
  const ZPRect r{10, 1, 2, 21};
  ZPQuad q;
  dvkRectToQuad(&q, &r);
  expectPoint(q.pt[0], 1, 2);
  expectPoint(q.pt[1], 1, 10);
  expectPoint(q.pt[2], 21, 10);
  expectPoint(q.pt[3], 21, 2);

  const ZPRect t{10.26f, -1.25f, 2, 21};
  EXPECT_STREQ("l=-1.2 t=10.3 r=21.0 b=2.0 w=22.2 h=8.3", dvkRectToText(&t));
  // Huge and non-finite values stay within the buffer.
  const ZPRect huge{3.4e38f, -3.4e38f, -3.4e38f, INFINITY};
  EXPECT_LT(std::strlen(dvkRectToText(&huge)), 400u);
  dvkRectTrace(&r);

  // Each thread has its own text.
  const char* mine = dvkRectToText(&r);
  std::string other;
  std::thread([&] {
    const ZPRect s{1, 2, 3, 4};
    other = dvkRectToText(&s);
  }).join();
  EXPECT_STREQ("l=1.0 t=10.0 r=21.0 b=2.0 w=20.0 h=8.0", mine);
  EXPECT_EQ("l=2.0 t=1.0 r=4.0 b=3.0 w=2.0 h=-2.0", other);
}

TEST(QuadRects, TextIgnoresProcessLocale) {
  // The GUI toolkit may switch the process to a locale with a decimal comma.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  bool switched = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_NUMERIC, name)) {
      switched = true;
      break;
    }
  }
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
  const ZPRect r{1.5f, 0, 0, 2.5f};
  const std::string text = dvkRectToText(&r);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ("l=0.0 t=1.5 r=2.5 b=0.0 w=2.5 h=1.5", text);
}

// ---- Quadrilaterals

TEST(Quads, AngleRules) {
  struct Case {
    ZPQuad q;
    double angle;
  } cases[] = {
      // Bottom edge rising 0.009 over 100 units counts as horizontal.
      {{{{0, 0}, {0, 10}, {100, 10.009f}, {100, 0.009f}}}, 0},
      // The same edge pointing straight left.
      {{{{100, 0.009f}, {100, 10}, {0, 10}, {0, 0}}}, 180},
      // Straight left without the snap, from a negative-zero difference.
      {{{{0, 0}, {0, 1}, {-5, 1}, {-5, -0.0f}}}, 180},
      // Direction −179.5 degrees becomes 180.5.
      {{{{0, 0}, {0, 0}, {0, 0},
         {static_cast<float>(std::cos(dvkDegToRad(-179.5)) * 100), static_cast<float>(std::sin(dvkDegToRad(-179.5)) * 100)}}},
       180.5},
      // −178 stays as it is.
      {{{{0, 0}, {0, 0}, {0, 0},
         {static_cast<float>(std::cos(dvkDegToRad(-178)) * 100), static_cast<float>(std::sin(dvkDegToRad(-178)) * 100)}}},
       -178},
      {{{{0, 0}, {0, 0}, {0, 0}, {0, 50}}}, 90},
      // Corners 0 and 3 coincide: the left edge turned by a quarter.
      {{{{5, 5}, {5, 15}, {5, 15}, {5, 5}}}, 0},
      {{{{5, 5}, {-5, 5}, {-5, 5}, {5, 5}}}, 90},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(dvkQuadAngle(&c.q), c.angle, 1e-4) << c.q.pt[3].x << "," << c.q.pt[3].y;
    EXPECT_EQ(dvkQuadAngle(&c.q), dvkQuadGetAngle(&c.q));
  }
  EXPECT_EQ(0, dvkQuadAngle(nullptr));

  const ZPQuad turned = turnedBox(10, 20, 30, 5, 37);
  EXPECT_NEAR(dvkQuadAngle(&turned), 37, 1e-4);
}

TEST(Quads, OffsetBoundsUprightOrder) {
  ZPQuad q = turnedBox(0, 0, 10, 10, 45);
  dvkQuadOffset(&q, 5, -5);
  dvkQuadOffset(nullptr, 1, 1);
  ZPRect b;
  dvkQuadBounds(&b, &q);
  const float h = static_cast<float>(10 * std::sqrt(2.0));
  expectRect(b, h - 5, 5 - h / 2, -5, 5 + h / 2);
  dvkQuadMakeUpright(&q);
  EXPECT_EQ(0, dvkQuadAngle(&q));
  ZPRect b2;
  dvkQuadBounds(&b2, &q);
  EXPECT_TRUE(dvkRectEqual(&b, &b2));

  // Mirrored in x and in y: ordering brings corner 1 to the top left.
  ZPQuad m{{{10, 8}, {10, 2}, {0, 2}, {0, 8}}};
  dvkQuadOrderCorners(&m);
  const ZPQuad expected = quadOfRect(8, 0, 2, 10);
  EXPECT_TRUE(zpQuadEqual(&m, &expected));

  EXPECT_FALSE(dvkQuadIsZero(&m));
  const ZPQuad zero{};
  EXPECT_TRUE(dvkQuadIsZero(&zero));
}

TEST(Quads, OwnFrameMeasures) {
  // A 40 × 10 box at (100, 50), turned 30 degrees about its bottom-left corner.
  const ZPQuad q = turnedBox(100, 50, 40, 10, 30);
  const double a = dvkDegToRad(30);
  const auto along = [&](float u, float v) {  // own-frame offsets from corner 0 to page space
    return ZPPoint{static_cast<float>(100 + u * std::cos(a) - v * std::sin(a)),
                   static_cast<float>(50 + u * std::sin(a) + v * std::cos(a))};
  };
  ZPPoint p;
  dvkQuadCentre(&p, &q);
  const ZPPoint centre = along(20, 5);
  expectPoint(p, centre.x, centre.y, 1e-3f);
  dvkQuadTopMid(&p, &q);
  ZPPoint e = along(20, 10);
  expectPoint(p, e.x, e.y, 1e-3f);
  dvkQuadBottomMid(&p, &q);
  e = along(20, 0);
  expectPoint(p, e.x, e.y, 1e-3f);
  dvkQuadLeftMid(&p, &q);
  e = along(0, 5);
  expectPoint(p, e.x, e.y, 1e-3f);
  dvkQuadRightMid(&p, &q);
  e = along(40, 5);
  expectPoint(p, e.x, e.y, 1e-3f);

  float w = 0, h = 0;
  dvkQuadGetSize(&q, &w, &h);
  EXPECT_NEAR(w, 40, 1e-3);
  EXPECT_NEAR(h, 10, 1e-3);
  dvkQuadGetSize(&q, nullptr, &h);
  dvkQuadGetSize(&q, &w, nullptr);
  dvkQuadEdgeLengths(&w, &h, &q);
  EXPECT_NEAR(w, 40, 1e-3);
  EXPECT_NEAR(h, 10, 1e-3);

  // Inside in the own frame, though outside the upright... and the reverse.
  const ZPPoint inside = along(39, 9);
  EXPECT_TRUE(dvkQuadContainsPoint(&q, &inside));
  ZPRect bounds;
  dvkQuadBounds(&bounds, &q);
  const ZPPoint inBoundsOnly{bounds.left + 1, bounds.top - 1};
  EXPECT_TRUE(dvkRectContainsPoint(&bounds, &inBoundsOnly));
  EXPECT_FALSE(dvkQuadContainsPoint(&q, &inBoundsOnly));
  const ZPPoint justOut = along(40.5f, 5);
  EXPECT_FALSE(dvkQuadContainsPoint(&q, &justOut));
  EXPECT_TRUE(dvkQuadNearPoint(&q, &justOut, 0.6f));
  EXPECT_FALSE(dvkQuadNearPoint(&q, &justOut, 0.4f));

  const ZPQuad small = turnedBox(static_cast<float>(100 + 5 * std::cos(a) - 2 * std::sin(a)),
                                 static_cast<float>(50 + 5 * std::sin(a) + 2 * std::cos(a)), 10, 5, 30);
  EXPECT_TRUE(dvkQuadContainsQuad(&small, &q));
  EXPECT_FALSE(dvkQuadContainsQuad(&q, &small));
  EXPECT_FALSE(dvkQuadContainsQuad(nullptr, &q));
  EXPECT_FALSE(dvkQuadContainsQuad(&small, nullptr));
}

TEST(Quads, ScaleAndInflateKeepAngleAndCentre) {
  for (const double angle : {0.0, 30.0, -120.0}) {
    const ZPQuad q = turnedBox(100, 50, 40, 10, angle);
    ZPPoint c0;
    dvkQuadCentre(&c0, &q);

    ZPQuad s = q;
    dvkQuadScale(&s, 1.5f, 2);
    float w, h;
    dvkQuadGetSize(&s, &w, &h);
    EXPECT_NEAR(w, 60, 1e-3) << angle;
    EXPECT_NEAR(h, 20, 1e-3) << angle;
    EXPECT_NEAR(dvkQuadAngle(&s), angle, 1e-3);
    ZPPoint c1;
    dvkQuadCentre(&c1, &s);
    expectPoint(c1, c0.x, c0.y, 1e-3f);

    ZPQuad in = q;
    dvkQuadInflate(&in, 2, 3);
    dvkQuadGetSize(&in, &w, &h);
    EXPECT_NEAR(w, 44, 1e-3) << angle;
    EXPECT_NEAR(h, 16, 1e-3) << angle;
    dvkQuadCentre(&c1, &in);
    expectPoint(c1, c0.x, c0.y, 1e-3f);
  }

  // Mirrored top to bottom (corner 0 above corner 1): still grows.
  ZPQuad m{{{0, 10}, {0, 0}, {20, 0}, {20, 10}}};
  dvkQuadInflate(&m, 1, 1);
  ZPRect b;
  dvkQuadBounds(&b, &m);
  expectRect(b, 11, -1, -1, 21);
  m = ZPQuad{{{0, 10}, {0, 0}, {20, 0}, {20, 10}}};
  dvkQuadScale(&m, 2, 2);
  dvkQuadBounds(&b, &m);
  expectRect(b, 15, -10, -5, 30);
}

TEST(Quads, UnionRules) {
  // At 10 and 10.5 degrees: kept at 10 degrees, result 1.
  const ZPQuad a = turnedBox(0, 0, 50, 10, 10);
  const ZPQuad b = turnedBox(60, 10, 30, 10, 10.5);
  ZPQuad u;
  EXPECT_EQ(1, dvkQuadUnion(&u, &a, &b));
  EXPECT_NEAR(dvkQuadAngle(&u), 10, 1e-3);
  for (const auto& p : a.pt) EXPECT_TRUE(dvkQuadNearPoint(&u, &p, 0.01f));

  // At 10 and 12 degrees: upright bounds, result 0.
  const ZPQuad c = turnedBox(60, 10, 30, 10, 12);
  EXPECT_EQ(0, dvkQuadUnion(&u, &a, &c));
  EXPECT_EQ(0, dvkQuadAngle(&u));
  ZPRect ra, rc, ru, expected;
  dvkQuadBounds(&ra, &a);
  dvkQuadBounds(&rc, &c);
  dvkRectUnion(&expected, &ra, &rc);
  dvkQuadBounds(&ru, &u);
  EXPECT_TRUE(dvkRectEqual(&ru, &expected));
  EXPECT_EQ(0, dvkQuadUnionX(&u, &a, &c));

  // Upright: componentwise, with the bottom edge flattened to its lower y.
  const ZPQuad up1 = quadOfRect(10, 0, 0, 10);
  const ZPQuad up2{{{20, 5}, {20, 15}, {30, 15}, {30, 5.0002f}}};
  EXPECT_EQ(1, dvkQuadUnion(&u, &up1, &up2));
  const ZPQuad upExpected = quadOfRect(15, 0, 0, 30);
  EXPECT_TRUE(zpQuadEqual(&u, &upExpected));

  // An all-zero operand is ignored.
  const ZPQuad zero{};
  EXPECT_EQ(1, dvkQuadUnion(&u, &zero, &c));
  EXPECT_EQ(0, std::memcmp(&u, &c, sizeof u));
  EXPECT_EQ(1, dvkQuadUnion(&u, &a, &zero));
  EXPECT_EQ(0, std::memcmp(&u, &a, sizeof u));

  // Output aliasing the first input.
  ZPQuad alias = up1;
  EXPECT_EQ(1, dvkQuadUnion(&alias, &alias, &up2));
  EXPECT_TRUE(zpQuadEqual(&alias, &upExpected));
}

TEST(Quads, SegmentCrossing) {
  struct Case {
    ZPPoint p1, p2, p3, p4;
    bool crosses;
  } cases[] = {
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}, true},           // crossing diagonals
      {{0, 0}, {0, 10}, {0, 5}, {0, 15}, false},            // two vertical, overlapping
      {{0, 0}, {0, 10}, {-5, 5}, {5, 5}, true},             // vertical and horizontal
      {{-5, 5}, {5, 5}, {0, 0}, {0, 10}, true},             // the same, other order
      {{0, 0}, {0, 10}, {-5, 12}, {5, 12}, false},          // misses the vertical's end
      {{0, 0}, {10, 0}, {10.05f, -5}, {10.05f, 5}, true},   // misses A's bounds by 0.05
      {{0, 0}, {10, 0}, {10.2f, -5}, {10.2f, 5}, false},    // misses by 0.2
      {{0, 0}, {10, 10}, {20, 0}, {30, -10}, false},        // lines cross outside
      {{0, 0}, {10, 0}, {0, 5}, {10, 5}, false},            // parallel horizontals
      {{0, 0}, {4, 2}, {0, 3}, {4, 1}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.crosses, dvkSegmentsIntersect(&c.p1, &c.p2, &c.p3, &c.p4))
        << c.p1.x << "," << c.p1.y << " " << c.p3.x << "," << c.p3.y;
  }
  ZPPoint at{-1, -1};
  EXPECT_TRUE(dvkSegmentsCrossPoint(&cases[0].p1, &cases[0].p2, &cases[0].p3, &cases[0].p4, &at));
  expectPoint(at, 5, 5);
  EXPECT_TRUE(dvkSegmentsCrossPoint(&cases[2].p1, &cases[2].p2, &cases[2].p3, &cases[2].p4, &at));
  expectPoint(at, 0, 5);
  EXPECT_TRUE(dvkSegmentsCrossPoint(&cases[9].p1, &cases[9].p2, &cases[9].p3, &cases[9].p4, &at));
  expectPoint(at, 3, 1.5f);
  at = ZPPoint{-1, -1};
  EXPECT_FALSE(dvkSegmentsCrossPoint(&cases[1].p1, &cases[1].p2, &cases[1].p3, &cases[1].p4, &at));
  expectPoint(at, -1, -1);  // no point for two verticals
}

TEST(Quads, EdgesCross) {
  const ZPQuad a = quadOfRect(10, 0, 0, 10);
  const ZPQuad overlapping = quadOfRect(15, 5, 5, 15);
  const ZPQuad inside = quadOfRect(8, 2, 2, 8);
  const ZPQuad apart = quadOfRect(40, 30, 30, 40);
  const ZPQuad diamond = turnedBox(5, -3, 6, 6, 45);  // pokes out of a's bottom edge
  EXPECT_TRUE(dvkQuadEdgesCross(&a, &overlapping));
  EXPECT_FALSE(dvkQuadEdgesCross(&a, &inside));
  EXPECT_FALSE(dvkQuadEdgesCross(&a, &apart));
  EXPECT_TRUE(dvkQuadEdgesCross(&a, &diamond));
}

TEST(Quads, SegmentToQuad) {
  const ZPPoint s{10, 10}, e{20, 10};
  ZPQuad q;
  dvkSegmentToQuad(&q, &s, &e, 4);
  const ZPQuad expected = quadOfRect(12, 8, 8, 22);
  EXPECT_TRUE(zpQuadEqual(&q, &expected));

  // Diagonal: width/2 beyond each end along the segment, at the segment's angle.
  const ZPPoint d{13, 14};  // length 5 at atan2(4, 3)
  dvkSegmentToQuad(&q, &s, &d, 2);
  EXPECT_NEAR(dvkQuadAngle(&q), dvkRadToDeg(std::atan2(4.0, 3.0)), 1e-3);
  float w, h;
  dvkQuadGetSize(&q, &w, &h);
  EXPECT_NEAR(w, 7, 1e-3);
  EXPECT_NEAR(h, 2, 1e-3);
  ZPPoint c;
  dvkQuadCentre(&c, &q);
  expectPoint(c, 11.5f, 12, 1e-3f);

  // The points may be corners of the output.
  ZPQuad alias{{{10, 10}, {0, 0}, {0, 0}, {20, 10}}};
  dvkSegmentToQuad(&alias, &alias.pt[0], &alias.pt[3], 4);
  EXPECT_TRUE(zpQuadEqual(&alias, &expected));
}

TEST(Quads, RelateAndVertOverlap) {
  const ZPQuad a = turnedBox(0, 0, 20, 10, 30);
  // Another box on the same baseline, 5 units further along it.
  const double r = dvkDegToRad(30);
  const ZPQuad b = turnedBox(static_cast<float>(25 * std::cos(r)), static_cast<float>(25 * std::sin(r)), 10, 10, 30);
  EXPECT_NEAR(dvkQuadRelate(&a, &b), 5, 1e-3);  // the gap along the baseline, in a's frame

  EXPECT_NEAR(dvkQuadVertOverlapPercent(&a, &b), 100, 1e-3);
  const ZPQuad half = turnedBox(static_cast<float>(-5 * std::sin(r) + 25 * std::cos(r)),
                                static_cast<float>(5 * std::cos(r) + 25 * std::sin(r)), 10, 10, 30);
  EXPECT_NEAR(dvkQuadVertOverlapPercent(&a, &half), 50, 1e-2);
  const ZPQuad far = turnedBox(static_cast<float>(-50 * std::sin(r)), static_cast<float>(50 * std::cos(r)), 10, 10, 30);
  EXPECT_EQ(0, dvkQuadVertOverlapPercent(&a, &far));
  EXPECT_EQ(0, dvkQuadVertOverlapPercent(nullptr, &a));
  EXPECT_EQ(0, dvkQuadVertOverlapPercent(&a, nullptr));
}

// ---- Quad space

namespace {

DVKQuadSpace spaceFor(int turns, float ownWidth, float ownHeight) {
  static const DVKQuadMapper mappers[4] = {nullptr, dvkQuadMapTurn90, dvkQuadMapTurn180, dvkQuadMapTurn270};
  const bool swap = turns % 2 == 1;
  return DVKQuadSpace{swap ? ownHeight : ownWidth, swap ? ownWidth : ownHeight, mappers[turns], nullptr,
                      static_cast<uint8_t>(turns)};
}

}  // namespace

TEST(QuadSpace, OneQuarterTurnExample) {
  // Shown 200 wide and 100 high; own box 100 × 200.
  const DVKQuadSpace space = spaceFor(1, 100, 200);
  ZPPoint p{0, 0};
  dvkQuadSpaceMapPoint(&space, &p);
  expectPoint(p, 0, 100, 0);
  dvkQuadSpaceRotatePoint(&space, &p);
  expectPoint(p, 0, 0, 0);

  p = ZPPoint{7, 8};
  dvkQuadSpaceRotatePoint(nullptr, &p);
  dvkQuadSpaceMapPoint(nullptr, &p);
  expectPoint(p, 7, 8, 0);
}

TEST(QuadSpace, MapAndRotateBackForAllTurns) {
  const float ownW = 300, ownH = 500;
  // Expected displayed positions of the own corners (0,0) and (ownW, ownH) and of (10, 20).
  struct Case {
    int turns;
    ZPPoint origin, far, probe;
  } cases[] = {
      {0, {0, 0}, {300, 500}, {10, 20}},
      {1, {0, 300}, {500, 0}, {20, 290}},
      {2, {300, 500}, {0, 0}, {290, 480}},
      {3, {500, 0}, {0, 300}, {480, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.turns);
    const DVKQuadSpace space = spaceFor(c.turns, ownW, ownH);
    ZPPoint o{0, 0}, f{ownW, ownH}, p{10, 20};
    dvkQuadSpaceMapPoint(&space, &o);
    dvkQuadSpaceMapPoint(&space, &f);
    dvkQuadSpaceMapPoint(&space, &p);
    expectPoint(o, c.origin.x, c.origin.y, 0);
    expectPoint(f, c.far.x, c.far.y, 0);
    expectPoint(p, c.probe.x, c.probe.y, 0);
    // Displayed positions stay on the displayed page.
    for (const ZPPoint& q : {o, f}) {
      EXPECT_TRUE(q.x >= 0 && q.x <= space.width && q.y >= 0 && q.y <= space.height);
    }
    dvkQuadSpaceRotatePoint(&space, &p);
    expectPoint(p, 10, 20, 0);

    // Rectangles: mapped, normalised, and back.
    ZPRect r{40, 10, 20, 30};
    dvkQuadSpaceMapRect(&space, &r);
    EXPECT_GE(r.top, r.bottom);
    EXPECT_GE(r.right, r.left);
    EXPECT_FLOAT_EQ(zpRectWidth(&r) * zpRectHeight(&r), 400);
    dvkQuadSpaceRotateRect(&space, &r);
    expectRect(r, 40, 10, 20, 30, 0);

    // Quads: the mapper, dvkQuadSpaceMapQuad and dvkQuadSpaceRotateQuad agree.
    const ZPQuad q0 = turnedBox(50, 60, 30, 10, 20);
    ZPQuad viaSpace = q0;
    dvkQuadSpaceMapQuad(&space, &viaSpace);
    if (space.quadMapper) {
      ZPQuad viaMapper = q0;
      space.quadMapper(&space, &viaMapper);
      EXPECT_TRUE(zpQuadEqual(&viaMapper, &viaSpace));
    }
    EXPECT_NEAR(dvkQuadAngle(&viaSpace), std::fmod(20 - 90.0 * c.turns + 540, 360) - 180, 1e-3);
    dvkQuadSpaceRotateQuad(&space, &viaSpace);
    EXPECT_TRUE(zpQuadEqual(&viaSpace, &q0));

    // Vectors turn like the differences of rotated points.
    ZPPoint a{100, 100}, b{103, 107}, v{3, 7};
    dvkQuadSpaceRotatePoint(&space, &a);
    dvkQuadSpaceRotatePoint(&space, &b);
    dvkQuadSpaceRotateVector(&space, &v);
    expectPoint(v, b.x - a.x, b.y - a.y, 1e-4f);
  }
}

TEST(QuadSpace, FlipMirrorsAfterTheInnerMapper) {
  DVKQuadSpace space = spaceFor(1, 100, 200);  // displayed 200 × 100
  space.innerQuadMapper = space.quadMapper;
  space.quadMapper = dvkQuadMapFlip;

  ZPPoint p{10, 20};
  dvkQuadSpaceMapPoint(&space, &p);
  expectPoint(p, 200 - 20, 100 - 10, 0);
  // Rotating back is never mirrored.
  ZPPoint back{180, 90};
  dvkQuadSpaceRotatePoint(&space, &back);
  expectPoint(back, 10, 180, 0);

  ZPQuad q = quadOfRect(30, 10, 20, 40);
  ZPQuad viaPoints = q;
  dvkQuadSpaceMapQuad(&space, &viaPoints);
  space.quadMapper(&space, &q);
  EXPECT_TRUE(zpQuadEqual(&q, &viaPoints));

  // Without an inner mapper only the mirror is applied.
  DVKQuadSpace flatSpace{50, 80, dvkQuadMapFlip, nullptr, 0};
  ZPQuad r = quadOfRect(30, 10, 20, 40);
  dvkQuadMapFlip(&flatSpace, &r);
  const ZPQuad mirrored{{{40, 20}, {40, 30}, {10, 30}, {10, 20}}};
  EXPECT_TRUE(zpQuadEqual(&r, &mirrored));

  ZPRect rect{30, 10, 20, 40};
  dvkQuadSpaceFlipRect(&flatSpace, &rect);
  expectRect(rect, 30, 10, 20, 40, 0);  // 50 − 40, 50 − 10
  rect = ZPRect{30, 5, 20, 15};
  dvkQuadSpaceFlipRect(&flatSpace, &rect);
  expectRect(rect, 30, 35, 20, 45, 0);
}
