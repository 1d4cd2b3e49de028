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

// ---- The driver on real path visuals ----

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "render/rendpixel.h"
#include "render/ripcallbacks.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"

namespace {

// Paths of a page drawn straight through the driver into one 64 x 64 grey band (raster rows y = 1
// at the bottom to 64 at the top), as the draw-path callback hands them over.
class EnumpolysDriver : public MemDocTest {
 protected:
  static constexpr int W = 64, H = 64;
  RendStruct* rs = nullptr;
  std::vector<uint8_t> pixels;
  ZPColour black{};
  std::vector<ZPVisual*> paths;

  void load(const std::string& content) {
    ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 64 64] /Contents @c"), 0);
    m.stream("c", content);
    int status = 0;
    for (ZPVisual* v = zpPageGetVisList(zpDocGetPage(m.doc, 0), &status); v; v = v->next)
      if (v->type == ZPVISUAL_PATH) paths.push_back(v);
    rs = static_cast<RendStruct*>(calloc(1, sizeof(RendStruct)));
    rs->job = &kRipNoJob;
    ASSERT_EQ(rendInstallDeviceWriters(rs, 100), 0);
    pixels.assign(W * H, 255);
    rs->band.bitmap = pixels.data();
    rs->geom.bandBytes = W * H;
    rs->geom.pixelWidth = W, rs->geom.pixelHeight = H, rs->band.clipMapWidth = W;
    rs->geom.firstRow = 0, rs->geom.endRow = H;
    rs->geom.devLeft = 0, rs->geom.devBottom = 0, rs->geom.devRight = W, rs->geom.devTop = H;
    rs->clip.left = 0, rs->clip.bottom = 0, rs->clip.right = W, rs->clip.top = H;
    rs->clip.leftI = 0, rs->clip.bottomI = 0, rs->clip.rightI = W, rs->clip.topI = H;
    rs->geom.scaleX = rs->geom.scaleY = 1.0f;
    rs->transparency.opacity = 1.0f;
    zpMatrixSetIdentity(&rs->geom.pageMatrix);
    rs->path.points = dvkBufferCreateX();
    black.count = 1;
  }
  void TearDown() override {
    if (rs) dvkBufferFree(rs->path.points);
    free(rs);
    MemDocTest::TearDown();
  }
  // Strokes path i as the draw-path callback does: thin through drawPoly, else wide through fillPoly.
  int stroke(size_t i) {
    ZPVisual* path = paths.at(i);
    rs->walk.visual = path;
    rs->walk.paintType = static_cast<uint8_t>(zpPathGetPaintType(path));
    RipPathState state;
    ripPathStateInit(rs, nullptr, nullptr, &state);
    state.fill = 0;
    if (zpPathEnumLimited(path, &ripAbsolutePathOps, &state, ZP_PATH_DISPLAY_SEGMENT_LIMIT) == 0) return -1;
    bool wide = state.lineWidthPx > 1.49f;
    return ripDrawPathPoints(&state, wide ? fillPoly : drawPoly, &black, rs, wide);
  }
  bool ink(int x, int y) const { return x >= 0 && x < W && y >= 1 && y <= H && pixels[(H - y) * W + x] < 128; }
  std::vector<std::pair<int, int>> runs(int y) const {
    std::vector<std::pair<int, int>> out;
    for (int x = 0; x < W; x++) {
      if (!ink(x, y)) continue;
      int start = x;
      while (x + 1 < W && ink(x + 1, y)) x++;
      out.push_back({start, x});
    }
    return out;
  }
};

TEST_F(EnumpolysDriver, StrokesTakeTheirWidthCapJoinAndDashesFromThePath) {
  load("4 w [8 8] 0 d 4 32.5 m 60 32.5 l S "       // wide and dashed
       "[] 0 d 4 w 2 J 10 10.5 m 50 10.5 l S "      // wide, projecting caps
       "0.5 w [4 4] 0 d 4 50.5 m 60 50.5 l S");     // thin and dashed
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(stroke(0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(runs(33), (std::vector<std::pair<int, int>>{{4, 11}, {20, 27}, {36, 43}, {52, 59}}));
  EXPECT_TRUE(ink(6, 31) && ink(6, 34) && !ink(6, 30) && !ink(6, 35));  // four rows: 30.5 to 34.5
  EXPECT_EQ(stroke(1), 0) << dvkErrorGetMessage();
  EXPECT_EQ(runs(11), (std::vector<std::pair<int, int>>{{8, 51}}));  // the caps reach 2 past each end
  EXPECT_EQ(stroke(2), 0) << dvkErrorGetMessage();
  EXPECT_EQ(runs(51).size(), 7u);
}

TEST_F(EnumpolysDriver, NanAndHugeCoordinatesDrawOnlyWhatCanBeSeen) {
  load("3 w 1 J 1 j 0 0 m 1e30 1e30 l -1e30 5 l S "
       "0 w 1e38 32 m -1e38 32.5 l S");
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(stroke(0), 0);
  EXPECT_EQ(stroke(1), 0);
  EXPECT_FALSE(runs(33).empty());  // the hairline across the page is drawn where it is seen
}

}  // namespace

namespace {

// A glyph outline in page space (a Type 3 procedure's path): filled and stroked with its own
// colours and width, the render's visual and paint type given back afterwards.
TEST_F(EnumpolysDriver, GlyphPathIsFilledAndStrokedWithItsOwnColours) {
  load("0 g 10 10 m 30 10 l 20 30 l f 3 w 10 45.5 m 50 45.5 l S");
  ASSERT_EQ(paths.size(), 2u);
  ZPVisual marker{};
  rs->walk.visual = &marker;
  rs->walk.paintType = 99;
  for (ZPVisual* path : paths) {
    RipPathState state;
    ripPathStateInit(rs, nullptr, nullptr, &state);
    EXPECT_EQ(ripDrawGlyphPath(rs, path, &state), 0) << dvkErrorGetMessage();
    EXPECT_EQ(rs->walk.visual, &marker);
    EXPECT_EQ(rs->walk.paintType, 99);
  }
  EXPECT_TRUE(ink(20, 15));
  EXPECT_FALSE(ink(35, 15));
  EXPECT_EQ(runs(46), (std::vector<std::pair<int, int>>{{10, 49}}));
  EXPECT_TRUE(ink(30, 45) && ink(30, 47) && !ink(30, 44) && !ink(30, 48));  // y 44 to 47
  RipPathState state;
  ripPathStateInit(rs, nullptr, nullptr, &state);
  EXPECT_EQ(ripDrawGlyphPath(rs, nullptr, &state), DVK_ERR_INVALID_ARG);
}

// Circle elements come from the shading code (discs of a radial shading), never from content: a
// glyph procedure's path that is one is filled as a disc.
TEST_F(EnumpolysDriver, AGlyphPathThatIsACircleIsFilledAsADisc) {
  load("0 g 0 0 1 1 re f");
  ASSERT_EQ(paths.size(), 1u);
  const float disc[3] = {32, 32, 10};
  auto* path = reinterpret_cast<ZPPath*>(paths[0]);
  path->segments = zpPathAllocSegment(zpDocGetPage(m.doc, 0), ZPSEG_CIRCLE, disc, 3);
  ASSERT_NE(path->segments, nullptr);
  paths[0]->bbox = ZPRect{42, 22, 22, 42};
  RipPathState state;
  ripPathStateInit(rs, nullptr, nullptr, &state);
  EXPECT_EQ(ripDrawGlyphPath(rs, paths[0], &state), 0) << dvkErrorGetMessage();
  for (auto [x, y] : {std::pair{32, 32}, std::pair{24, 32}, std::pair{40, 32}, std::pair{32, 24}, std::pair{32, 40}})
    EXPECT_TRUE(ink(x, y)) << x << "," << y;
  for (auto [x, y] : {std::pair{24, 24}, std::pair{40, 40}, std::pair{32, 45}, std::pair{19, 32}})
    EXPECT_FALSE(ink(x, y)) << x << "," << y;
}

}  // namespace

#include "render/fill_agreement.h"

namespace {

// Axis-aligned strokes keep their sides on rounded pixel edges only in a path whose segments all
// run along an axis; in a path that also holds a slanted segment or a curve they paint every pixel
// their outline touches, as pdftoppm does.
TEST_F(EnumpolysDriver, AxisAlignedStrokesOfASlantedPathPaintEveryPixelTheyTouch) {
  const std::string content =
      "3 w 6 4 m 6 60 l 14 4 m 14 60 l S "                   // all along an axis: three columns each
      "3 w 24 4 m 24 60 l 32 20 m 38 26 38 34 32 40 c S "    // with a curve: four
      "1 w 42 50.5 m 60 50.5 l S "                           // a thin line alone: one row
      "1 w 42 10 m 60 10 l 51 30 l S";                       // a thin slanted corner: two at its foot
  load(content);
  ASSERT_EQ(paths.size(), 4u);
  for (size_t i = 0; i < paths.size(); i++) EXPECT_EQ(stroke(i), 0) << i << ": " << dvkErrorGetMessage();
  using Runs = std::vector<std::pair<int, int>>;
  EXPECT_EQ(runs(45), (Runs{{5, 7}, {13, 15}, {22, 25}}));  // the curved path's line: 22.5 to 25.5
  EXPECT_EQ(runs(51), (Runs{{5, 7}, {13, 15}, {22, 25}, {42, 59}}));
  EXPECT_FALSE(ink(50, 52));
  EXPECT_TRUE(ink(46, 10) && ink(46, 11));  // the foot's outline 9.5 to 10.5 touches two rows
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  std::vector<uint8_t> peer = fillagreement::popplerGrey(content, W, H);
  ASSERT_FALSE(peer.empty());
  for (int y : {10, 11, 45, 51, 52}) {
    Runs theirs;
    for (int x = 0; x < W; x++) {
      // Every pixel the outline touches: every pixel the reader inks at all.
      if (peer[(H - y) * W + x] >= 240) continue;
      int start = x;
      while (x + 1 < W && peer[(H - y) * W + x + 1] < 240) x++;
      theirs.push_back({start, x});
    }
    EXPECT_EQ(runs(y), theirs) << "row " << y;
  }
}

}  // namespace
