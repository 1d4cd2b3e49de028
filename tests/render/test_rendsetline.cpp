// Wide lines: segment quads, caps, joins and dashes, judged by the pixels they leave in a grey band.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zpcolour.h"
#include "render/fill_agreement.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfobject.h"
#include "runtime/dvkchainbuff.h"
#include "render/enumpolys.h"
#include "render/rendpixel.h"
#include "render/rendsetline.h"
#include "render/riporvalo.h"
#include "render/rendwriter_testutil.h"
#include "runtime/diag.h"

namespace {

// One band of W x H grey pixels, raster rows y = 1 (bottom) to H (top), no clip map.
class RendsetlineBand : public ::testing::Test {
 protected:
  static constexpr int W = 64, H = 64;
  RendStruct* rs = nullptr;
  std::vector<uint8_t> pixels;
  ZPColour black{};

  // Cases of a table call SetUp again for a fresh band.
  void SetUp() override {
    free(rs);
    rs = static_cast<RendStruct*>(calloc(1, sizeof(RendStruct)));
    rs->job = &kRipNoJob;
    ASSERT_EQ(rendInstallDeviceWriters(rs, 100), 0);
    pixels.assign(W * H, 255);
    rendTestBandFrame(rs, pixels.data(), W, W, H);
    rs->geom.devLeft = 0, rs->geom.devBottom = 0, rs->geom.devRight = W, rs->geom.devTop = H;
    rs->clip.left = 0, rs->clip.bottom = 0, rs->clip.right = W, rs->clip.top = H;
    rs->geom.scaleX = rs->geom.scaleY = 1.0f;
    rs->walk.paintType = 2;
    black.count = 1;
    black.components[0] = 0;
  }
  void TearDown() override {
    free(rs);
    rs = nullptr;
  }

  bool ink(int x, int y) const {
    if (x < 0 || x >= W || y < 1 || y > H) return false;
    return pixels[(H - y) * W + x] < 128;
  }
  int inkCount() const {
    int n = 0;
    for (uint8_t p : pixels) n += p < 128;
    return n;
  }
  std::string picture() const {
    std::string s;
    for (int row = 0; row < H; row++) {
      for (int x = 0; x < W; x++) s += pixels[row * W + x] < 128 ? '#' : '.';
      s += '\n';
    }
    return s;
  }
  void stroke(std::vector<ZPPoint> pts, uint32_t width, int cap, int join) {
    RipStrokeStyle style{join, width, cap, 0.1f, 0.0f, 0};
    ripStrokePolyline(rs, &style, (int32_t)pts.size(), pts.data(), &black);
  }
};

// A horizontal segment of width 8 from x = 20 to 44 on row 32: what each cap adds at the start.
TEST_F(RendsetlineBand, CapsShapeTheOpenEnds) {
  struct Case {
    int cap;
    bool beyondEnd;     // (17, 32): 3 pixels past the start on the axis
    bool beyondCorner;  // (16, 36): past the start, off the axis (a pixel the round cap does not touch)
  };
  const Case cases[] = {{RIP_CAP_BUTT, false, false}, {RIP_CAP_ROUND, true, false}, {RIP_CAP_PROJECTING, true, true}};
  for (const Case& c : cases) {
    SetUp();
    stroke({{20, 32}, {44, 32}}, 8, c.cap, RIP_JOIN_MITER);
    EXPECT_TRUE(ink(30, 32)) << c.cap;
    EXPECT_EQ(ink(17, 32), c.beyondEnd) << "cap " << c.cap << "\n" << picture();
    EXPECT_EQ(ink(16, 36), c.beyondCorner) << "cap " << c.cap << "\n" << picture();
    // The far end carries the same cap.
    EXPECT_EQ(ink(47, 32), c.beyondEnd) << "cap " << c.cap;
    TearDown();
  }
  SetUp();
}

TEST_F(RendsetlineBand, NarrowLinesTakeNoCaps) {
  for (uint32_t width : {1u, 2u}) {
    SetUp();
    stroke({{20, 32}, {44, 32}}, width, RIP_CAP_PROJECTING, RIP_JOIN_MITER);
    EXPECT_TRUE(ink(30, 32)) << width;
    EXPECT_FALSE(ink(18, 32)) << width << "\n" << picture();
    EXPECT_FALSE(ink(46, 32)) << width;
    TearDown();
  }
  SetUp();
}

// A right angle at (40, 10), width 8: the outer corner square is filled only by a miter.
TEST_F(RendsetlineBand, JoinsShapeTheCorner) {
  struct Case {
    int join;
    bool tip;  // (43, 7): outside both the bevel and the disc of radius 4
  };
  const Case cases[] = {{RIP_JOIN_MITER, true}, {RIP_JOIN_ROUND, false}, {RIP_JOIN_BEVEL, false}};
  for (const Case& c : cases) {
    SetUp();
    stroke({{10, 10}, {40, 10}, {40, 40}}, 8, RIP_CAP_BUTT, c.join);
    EXPECT_TRUE(ink(42, 9)) << "join " << c.join << "\n" << picture();
    EXPECT_EQ(ink(43, 7), c.tip) << "join " << c.join << "\n" << picture();
    TearDown();
  }
  SetUp();
}

// A 20-degree corner: its miter would be 5.76 widths long, beyond the limit, so it is bevelled.
TEST_F(RendsetlineBand, SharpCornerBeyondTheLimitIsBevelled) {
  const std::vector<ZPPoint> pts = {{8, 20}, {50, 20}, {8.0f + 0.0f, 20.0f + 42.0f * 0.36397f}};
  stroke(pts, 6, RIP_CAP_BUTT, RIP_JOIN_MITER);
  const int mitered = inkCount();
  TearDown();
  SetUp();
  stroke(pts, 6, RIP_CAP_BUTT, RIP_JOIN_BEVEL);
  EXPECT_EQ(mitered, inkCount());
  // A right angle is mitered: more ink than its bevel.
  TearDown();
  SetUp();
  stroke({{10, 10}, {40, 10}, {40, 40}}, 8, RIP_CAP_BUTT, RIP_JOIN_MITER);
  const int square = inkCount();
  TearDown();
  SetUp();
  stroke({{10, 10}, {40, 10}, {40, 40}}, 8, RIP_CAP_BUTT, RIP_JOIN_BEVEL);
  EXPECT_GT(square, inkCount());
}

// A square closed by a segment back to its start is joined at the start too; left open, its start
// is a butt end and its fourth side is missing.
TEST_F(RendsetlineBand, ClosedSquareIsJoinedAtItsStart) {
  stroke({{10, 10}, {50, 10}, {50, 50}, {10, 50}, {10, 10}}, 6, RIP_CAP_PROJECTING, RIP_JOIN_MITER);
  for (ZPPoint corner : {ZPPoint{8, 8}, ZPPoint{52, 8}, ZPPoint{52, 52}, ZPPoint{8, 52}})
    EXPECT_TRUE(ink((int)corner.x, (int)corner.y)) << corner.x << "," << corner.y << "\n" << picture();
  EXPECT_FALSE(ink(30, 30));
  TearDown();
  SetUp();
  stroke({{10, 10}, {50, 10}, {50, 50}, {10, 50}}, 6, RIP_CAP_BUTT, RIP_JOIN_MITER);
  EXPECT_FALSE(ink(8, 8)) << picture();
  EXPECT_FALSE(ink(10, 30));
  EXPECT_TRUE(ink(52, 52));
}

// Points that are not finite or lie far off the raster never reach the fillers as such: the line
// through the raster is still drawn, the rest is left out.
TEST_F(RendsetlineBand, HostileCoordinatesStayBounded) {
  stroke({{NAN, 5}, {20, 20}, {INFINITY, 30}}, 4, RIP_CAP_ROUND, RIP_JOIN_ROUND);
  EXPECT_EQ(inkCount(), 0);
  stroke({{-1e30f, 32}, {1e30f, 32}}, 4, RIP_CAP_ROUND, RIP_JOIN_MITER);
  stroke({{-1e9f, 20}, {1e9f, 20}, {1e9f, -1e9f}}, 1u << 30, RIP_CAP_PROJECTING, RIP_JOIN_MITER);
  TearDown();
  SetUp();
  stroke({{-1e9f, 32}, {1e9f, 32}}, 4, RIP_CAP_ROUND, RIP_JOIN_MITER);
  EXPECT_TRUE(ink(0, 32)) << picture();
  EXPECT_TRUE(ink(62, 32));
  EXPECT_FALSE(ink(30, 40));
}

class RendsetlineDashes : public RendsetlineBand {
 protected:
  RipPathState state{};
  // Runs of ink along row y.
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
  void dash(std::vector<float> lengths, float phase, float width, int cap, ZPPoint a, ZPPoint b) {
    state = RipPathState{};
    state.lineWidth = width;
    state.lineWidthPx = width;
    state.cap = cap;
    state.flatness = 0.1f;
    float period = 0;
    for (float l : lengths) period += l;
    RipDashState d{lengths.data(), (int32_t)lengths.size(), 0, lengths[0], period};
    const ZPPoint pts[2] = {a, b};
    rs->path.dashCount = (int32_t)lengths.size();
    ripDashPolyline(rs, &state, &d, phase, &black, 2, pts);
    rs->path.dashCount = 0;
  }
};

TEST_F(RendsetlineDashes, DashesCutTheLineIntoPieces) {
  dash({8, 8}, 0, 4, RIP_CAP_BUTT, {0, 32}, {64, 32});
  const auto pieces = runs(32);
  ASSERT_EQ(pieces.size(), 4u) << picture();
  for (const auto& piece : pieces) EXPECT_NEAR(piece.second - piece.first + 1, 8, 1) << piece.first;
  EXPECT_NEAR(pieces[1].first - pieces[0].first, 16, 1);
}

// The pattern keeps its period: a long line's dashes stay in step with the page.
TEST_F(RendsetlineDashes, DashesKeepTheirPeriod) {
  dash({6, 3}, 0, 3, RIP_CAP_BUTT, {5, 32}, {60, 32});
  const auto pieces = runs(32);
  ASSERT_EQ(pieces.size(), 7u) << picture();
  for (size_t i = 0; i < pieces.size(); i++) {
    EXPECT_EQ(pieces[i].first, 5 + 9 * int(i)) << i;
    EXPECT_EQ(pieces[i].second, std::min(10 + 9 * int(i), 59)) << i;
  }
}

// A phase beyond the whole pattern wraps around it, however large.
TEST_F(RendsetlineDashes, PhaseWrapsAroundThePattern) {
  dash({8, 8}, 4, 4, RIP_CAP_BUTT, {0, 32}, {64, 32});
  const auto small = runs(32);
  ASSERT_FALSE(small.empty());
  TearDown();
  SetUp();
  dash({8, 8}, 4 + 16 * 3, 4, RIP_CAP_BUTT, {0, 32}, {64, 32});
  EXPECT_EQ(runs(32), small);
  TearDown();
  SetUp();
  dash({8, 8}, 4 + 16.0f * 1e6f, 4, RIP_CAP_BUTT, {0, 32}, {64, 32});
  EXPECT_EQ(runs(32), small);
  // The first piece is the rest of the first dash.
  EXPECT_EQ(small[0].first, 0);
  EXPECT_NEAR(small[0].second, 3, 1);
}

// Each dash of a wide dashed line with round caps gets both caps: the gaps shrink by a width.
TEST_F(RendsetlineDashes, EveryDashTakesItsOwnCaps) {
  dash({10, 10}, 0, 6, RIP_CAP_BUTT, {2, 32}, {62, 32});
  const auto butt = runs(32);
  TearDown();
  SetUp();
  dash({10, 10}, 0, 6, RIP_CAP_ROUND, {2, 32}, {62, 32});
  const auto round = runs(32);
  ASSERT_EQ(butt.size(), round.size()) << picture();
  ASSERT_GE(butt.size(), 2u);
  for (size_t i = 0; i < butt.size(); i++) {
    EXPECT_LE(round[i].first, butt[i].first - 2) << i << "\n" << picture();
    EXPECT_GE(round[i].second, butt[i].second + 2) << i;
  }
}

// A segment far longer than the raster with tiny dashes is walked only where it can be seen.
TEST_F(RendsetlineDashes, LongDashedSegmentsStayBounded) {
  dash({0.5f, 0.5f}, 0, 2, RIP_CAP_BUTT, {-1e8f, 32}, {1e8f, 32});
  EXPECT_TRUE(ink(32, 32) || ink(33, 32)) << picture();
  dash({1, 1}, 0, 2, RIP_CAP_BUTT, {NAN, 32}, {10, 32});
}

}  // namespace

namespace {

// A path visual with a dash array of its own (heap array in a pool the test frees).
class RendsetlinePath : public RendsetlineDashes {
 protected:
  ZPPath path{};
  DVKChain* pool = nullptr;
  void usesDashes(std::vector<float> entries, float phase) {
    pool = dvkChainCreate(4096);
    ZPArray* array = zpArrayCreateInPool(nullptr, (int32_t)entries.size(), pool);
    ZPObj value;
    for (size_t i = 0; i < entries.size(); i++) zpArraySet(array, (int32_t)i, zpObjSetReal(entries[i], &value));
    path.header.type = ZPVISUAL_PATH;
    path.dashArray = array;
    path.dashPhase = phase;
    rs->walk.visual = &path.header;
  }
  void TearDown() override {
    dvkChainFree(pool);
    pool = nullptr;
    RendsetlineDashes::TearDown();
  }
  int strokeList(std::vector<RipPoint> points, std::vector<int32_t> ends, float width) {
    state = RipPathState{};
    state.lineWidth = width;
    state.lineWidthPx = width;
    state.flatness = 0.1f;
    state.pointCount = (int32_t)points.size();
    rs->path.subpathEnds = ends.empty() ? nullptr : ends.data();
    rs->path.subpathEndCount = (int32_t)ends.size();
    const int dashed = ripStrokeDashed(rs, &state, &black, points.data(), 1);
    if (!dashed) ripStrokeWideList(rs, &state, &black, points.data());
    EXPECT_EQ(rs->path.subpathEnds, ends.empty() ? nullptr : ends.data());
    rs->path.subpathEnds = nullptr;
    rs->path.subpathEndCount = 0;
    return dashed;
  }
};

TEST_F(RendsetlinePath, DashArraysDecideWhetherTheLineIsDashed) {
  struct Case {
    std::vector<float> entries;
    int dashed;
  };
  // All zero, negative, or finer than the pixels: stroked solid.
  const Case cases[] = {{{8, 8}, 1}, {{0, 0}, 0}, {{4, -2}, 0}, {{}, 0}, {{0.2f, 0.3f}, 0}, {{2, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 0}};
  for (const Case& c : cases) {
    SetUp();
    if (!c.entries.empty()) usesDashes(c.entries, 0);
    EXPECT_EQ(strokeList({{0, 32, 0, 0}, {64, 32, 0, 0}}, {}, 4), c.dashed) << c.entries.size();
    // Either way the line is drawn.
    EXPECT_TRUE(ink(2, 32)) << c.entries.size() << "\n" << picture();
    TearDown();
  }
  SetUp();
}

// Two subpaths of one list: each starts the pattern again; closing points are never stroked.
TEST_F(RendsetlinePath, SubpathsAreDashedAndStrokedSeparately) {
  usesDashes({8, 8}, 0);
  EXPECT_EQ(strokeList({{0, 20, 0, 0}, {20, 20, 0, 0}, {4, 44, 0, 0}, {60, 44, 0, 0}}, {1}, 4), 1);
  EXPECT_EQ(runs(20).size(), 2u) << picture();
  const auto second = runs(44);
  ASSERT_FALSE(second.empty());
  EXPECT_EQ(second[0].first, 4) << picture();
  // A whole first dash (the first subpath ended half-way through one).
  EXPECT_NEAR(second[0].second, 11, 1) << picture();
  EXPECT_FALSE(ink(12, 32)) << "no piece joins the subpaths";
  TearDown();
  SetUp();
  strokeList({{10, 10, 0, 0}, {50, 10, 0, 0}, {50, 50, 0, 0}, {10, 10, 0, 1}}, {}, 4);
  EXPECT_TRUE(ink(30, 10));
  EXPECT_TRUE(ink(50, 30));
  EXPECT_FALSE(ink(30, 30)) << "the closing diagonal is filled, never stroked\n" << picture();
}

}  // namespace

namespace {

// Wide lines against pdftoppm (its anti-aliased picture cut to whole pixels) at 72 dpi: the same polyline, width, cap
// and join in a content stream. Raster row y of the band is picture row H - y.
TEST_F(RendsetlineBand, WideLinesAgreeWithPdftoppm) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  struct Case {
    const char* name;
    std::vector<ZPPoint> points;
    int width, cap, join;
    int maxFar;  // of 4096 pixels; a side next to a join may take one more row than the reader gives it,
                 // and a slanted side's faintest pixels in the reader's picture stay under the cut
  };
  const std::vector<Case> cases = {
      {"horizontal, butt", {{8, 20.3f}, {56, 20.3f}}, 4, 0, 0, 0},
      {"vertical, projecting", {{30.6f, 8}, {30.6f, 54}}, 5, 2, 0, 0},
      {"slanted, round caps", {{10, 10}, {54, 40}}, 6, 1, 0, 36},
      {"corner, miter join", {{8, 12}, {40, 12}, {40, 52}}, 6, 0, 0, 12},
      {"corner, round join", {{8, 12}, {40, 12}, {52, 52}}, 6, 0, 1, 56},
      {"corner, bevel join", {{8, 12}, {40, 12}, {52, 52}}, 6, 0, 2, 56},
      {"zigzag", {{4, 8}, {20, 56}, {36, 8}, {52, 56}}, 3, 0, 0, 4},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    std::string content = std::to_string(c.width) + " w " + std::to_string(c.cap) + " J " + std::to_string(c.join) +
                          " j 10 M ";
    for (size_t i = 0; i < c.points.size(); ++i)
      content += std::to_string(c.points[i].x) + " " + std::to_string(c.points[i].y) + (i ? " l " : " m ");
    content += "S";
    // The own stroker paints whole pixels: judged against the pixels the reader inks at all.
    std::vector<uint8_t> peer = fillagreement::touched(fillagreement::popplerGrey(content, W, H));
    ASSERT_FALSE(peer.empty()) << c.name;
    RipStrokeStyle style{c.join, uint32_t(c.width), c.cap, 0.1f, 0.0f, 0};
    ripStrokePolyline(rs, &style, int32_t(c.points.size()), c.points.data(), &black);
    fillagreement::Score score = fillagreement::score(pixels, peer);
    RecordProperty(c.name, score.far);
    EXPECT_LE(score.far, c.maxFar) << c.name << ", PSNR " << score.psnr << "\n"
                                   << fillagreement::sideBySide(pixels, peer, W, H);
  }
}

}  // namespace
