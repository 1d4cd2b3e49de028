#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "render/fill_agreement.h"
#include "render/enumpolys.h"
#include "render/ripfill.h"
#include "render/ripgeneralfill.h"
#include "render/paint_recorder.h"
#include "render/rendwriter_testutil.h"
#include "runtime/dvkbuffer.h"

namespace {

std::vector<ZPPoint> square(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(RipfillScanLine, SquareTakesRoundedEdgesAndSlantedSidesEveryPixelTheyTouch) {
  PaintRecorder rect;
  auto pts = square(0.5f, 0.5f, 10.4f, 10.6f);
  ASSERT_EQ(0, ripFillPolygonsTo(&rect.ops, 4, pts.data(), nullptr, 0, 0));
  // Columns [round(0.5), round(10.4)) = 1..9, rows (round(0.5), round(10.6)] = 1..11 (halves down).
  EXPECT_EQ(std::make_pair(1, 11), rect.rowRange());
  EXPECT_EQ(9u * 11u, rect.cover.size());
  EXPECT_FLOAT_EQ(1.0f, rect.at(1, 1));
  EXPECT_FLOAT_EQ(1.0f, rect.at(9, 11));
  EXPECT_FLOAT_EQ(0.0f, rect.at(10, 5));

  // A right triangle: row r covers y in (r - 1, r]; the slanted side x = 10 - y touches columns
  // 10 - r and 11 - r of it, and the bottom side on y = 0 still touches row 0.
  PaintRecorder tri;
  std::vector<ZPPoint> t = {{0, 0}, {10, 0}, {0, 10}};
  ASSERT_EQ(0, ripFillPolygonsTo(&tri.ops, 3, t.data(), nullptr, 0, 0));
  EXPECT_EQ(std::make_pair(0, 10), tri.rowRange());
  for (int r = 1; r <= 10; ++r) {
    EXPECT_FLOAT_EQ(1.0f, tri.at(11 - r, r)) << r;
    EXPECT_FLOAT_EQ(0.0f, tri.at(12 - r, r)) << r;
    EXPECT_FLOAT_EQ(1.0f, tri.at(0, r)) << r;
  }
  EXPECT_FLOAT_EQ(1.0f, tri.at(10, 0));
  for (const auto& [p, c] : tri.cover) EXPECT_FLOAT_EQ(1.0f, c) << p.first << "," << p.second;  // no pixel twice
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

TEST(RipfillScanLine, PolygonsWithoutHeightPaintWhatTheyTouch) {
  PaintRecorder row;
  std::vector<ZPPoint> pts = {{3.2f, 7.1f}, {9.0f, 7.1f}, {15.0f, 7.1f}};
  ASSERT_EQ(0, ripFillPolygonsTo(&row.ops, 3, pts.data(), nullptr, 0, 0));
  EXPECT_EQ(13u, row.cover.size());  // columns 3 to 15 of row 8
  EXPECT_FLOAT_EQ(1.0f, row.at(3, 8));
  EXPECT_FLOAT_EQ(1.0f, row.at(15, 8));
  PaintRecorder point;
  std::vector<ZPPoint> one = {{3.2f, 7.1f}, {3.2f, 7.1f}};
  ASSERT_EQ(0, ripFillPolygonsTo(&point.ops, 2, one.data(), nullptr, 0, 0));
  ASSERT_EQ(1u, point.cover.size());
  EXPECT_FLOAT_EQ(1.0f, point.at(3, 7));
}

TEST(RipfillScanLine, HostileCoordinatesFillNothingOrOnlyTheVisibleRows) {
  const float nan = std::nanf("");
  // The whole-pixel filler and the anti-aliased one alike.
  for (auto filler : {ripFillPolygonsTo, ripFillPolygonsAATo}) {
    for (auto pts : {square(0, 0, nan, 10), square(0, 0, 3e9f, 10), square(-INFINITY, 0, 10, 10)}) {
      PaintRecorder rec;
      EXPECT_EQ(0, filler(&rec.ops, 4, pts.data(), nullptr, 0, 0));
      EXPECT_TRUE(rec.cover.empty());
    }
    // A triangle half a billion rows high, seen through a band of 8 rows: only those are painted.
    PaintRecorder band(100, 107, 0, 63);
    std::vector<ZPPoint> tall = {{0, -5e8f}, {60, 5e8f}, {60, -5e8f}};
    ASSERT_EQ(0, filler(&band.ops, 3, tall.data(), nullptr, 0, 0));
    EXPECT_EQ(std::make_pair(100, 107), band.rowRange());
    for (const auto& [p, c] : band.cover) EXPECT_TRUE(p.first >= 0 && p.first <= 63);
  }
}

// The anti-aliased filler: edge pixels take the share of them the polygon covers (row r covers y in
// (r - 1, r]), the inside goes out as whole spans, and the two fill rules decide what is inside.
TEST(RipfillCoverage, EdgePixelsTakeTheirShareAndTheInsideWholeSpans) {
  PaintRecorder rec;
  std::vector<ZPPoint> box = square(10.5f, 10.25f, 20.5f, 20.75f);
  ASSERT_EQ(0, ripFillPolygonsAATo(&rec.ops, 4, box.data(), nullptr, 0, 0));
  const float level = 1.0f / 255.0f;
  EXPECT_NEAR(rec.at(10, 15), 0.5f, level);   // left column half covered
  EXPECT_NEAR(rec.at(20, 15), 0.5f, level);   // right column too
  EXPECT_NEAR(rec.at(15, 11), 0.75f, level);  // bottom row: 10.25 to 11
  EXPECT_NEAR(rec.at(15, 21), 0.75f, level);  // top row: 20 to 20.75
  EXPECT_NEAR(rec.at(10, 11), 0.375f, level);
  EXPECT_FLOAT_EQ(rec.at(15, 15), 1.0f);
  EXPECT_EQ(rec.at(9, 15) + rec.at(21, 15) + rec.at(15, 10) + rec.at(15, 22), 0.0f);
  EXPECT_GT(rec.spanCalls, 0);
  float sum = 0;
  for (const auto& [p, c] : rec.cover) sum += c;
  EXPECT_NEAR(sum, 10.0f * 10.5f, 0.5f);

  // Two squares, the inner one inside the outer, both counter-clockwise.
  std::vector<ZPPoint> nested = square(2, 2, 30, 30);
  for (const ZPPoint& p : square(10, 10, 20, 20)) nested.push_back(p);
  const int32_t ends[] = {3};
  for (int evenOdd : {0, 1}) {
    PaintRecorder two;
    ASSERT_EQ(0, ripFillPolygonsAATo(&two.ops, 8, nested.data(), ends, 1, evenOdd));
    EXPECT_FLOAT_EQ(two.at(5, 5), 1.0f);
    EXPECT_FLOAT_EQ(two.at(15, 15), evenOdd ? 0.0f : 1.0f) << "even-odd " << evenOdd;
  }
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

TEST(RipfillThinLines, SlantedLinesAreOnePixelWideAndJoinWithoutOverlap) {
  // Shallow: one pixel in every column from the start to just before the end.
  PaintRecorder rec;
  ripDrawThinSegmentTo(&rec.ops, {0, 0}, {20, 10});
  EXPECT_EQ(20u, rec.cover.size());
  for (int x = 0; x < 20; ++x) {
    int found = 0;
    for (int y = -2; y <= 12; ++y)
      if (rec.at(x, y) > 0) {
        ++found;
        EXPECT_FLOAT_EQ(1.0f, rec.at(x, y));
        EXPECT_LE(std::fabs((y - 0.5f) - x / 2.0f), 1.0f) << x;
      }
    EXPECT_EQ(1, found) << x;
  }
  // Steep: one pixel on every row, the column of the line on the row's upper line.
  PaintRecorder steep;
  ripDrawThinPolylineTo(&steep.ops, 2, std::vector<ZPPoint>{{2, 2}, {8, 20}}.data());
  EXPECT_EQ(std::make_pair(2, 20), steep.rowRange());
  EXPECT_EQ(19u, steep.cover.size());  // the last segment keeps its end row
  for (int r = 3; r <= 20; ++r) EXPECT_FLOAT_EQ(1.0f, steep.at(int(std::floor(2 + (r - 2) / 3.0)), r)) << r;
  // A closed triangle: every corner once, the last point's pixel being the first's.
  PaintRecorder closed;
  std::vector<ZPPoint> tri = {{1, 1}, {9, 1}, {1, 9}, {1, 1}};
  ripDrawThinPolylineTo(&closed.ops, 4, tri.data());
  for (const auto& [p, c] : closed.cover) EXPECT_FLOAT_EQ(1.0f, c) << p.first << "," << p.second;
  EXPECT_FLOAT_EQ(1.0f, closed.at(1, 1));
  EXPECT_FLOAT_EQ(1.0f, closed.at(9, 1));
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

TEST(RipfillRect, RectangleIsRoundedToWholePixelsAndLimited) {
  ZPPoint corners[4] = {{2.4f, 1.6f}, {12.5f, 1.6f}, {12.5f, 5.4f}, {2.4f, 5.4f}};
  PaintRecorder whole;
  ripFillRectTo(&whole.ops, corners, nullptr, 0, 0);
  EXPECT_EQ(1, whole.rectCalls);
  EXPECT_FLOAT_EQ(1.0f, whole.at(2, 3));
  EXPECT_FLOAT_EQ(1.0f, whole.at(12, 5));  // columns 2 to 13 (excluded), rows 3 to 5
  EXPECT_FLOAT_EQ(0.0f, whole.at(13, 5));
  EXPECT_FLOAT_EQ(0.0f, whole.at(2, 2));
  EXPECT_EQ(11u * 3u, whole.cover.size());

  ZPRect limit{4.0f, 0.0f, 0.0f, 10.0f};  // top, left, bottom, right
  PaintRecorder limited;
  ripFillRectTo(&limited.ops, corners, &limit, 1, 0);
  EXPECT_EQ(2, limited.spanCalls);  // rows 3 and 4, span by span
  EXPECT_FLOAT_EQ(1.0f, limited.at(9, 4));  // the limit's last column stays
  EXPECT_FLOAT_EQ(0.0f, limited.at(10, 4));
  EXPECT_FLOAT_EQ(0.0f, limited.at(5, 5));

  // A rectangle thinner than a pixel still paints one.
  ZPPoint thin[4] = {{4.2f, 3.1f}, {4.4f, 3.1f}, {4.4f, 3.3f}, {4.2f, 3.3f}};
  PaintRecorder one;
  ripFillRectTo(&one.ops, thin, nullptr, 1, 0);
  ASSERT_EQ(1u, one.cover.size());
  EXPECT_FLOAT_EQ(1.0f, one.at(4, 3));  // the row below its rounded top edge

  ZPRect outside{40.0f, 30.0f, 20.0f, 50.0f};
  PaintRecorder none;
  ripFillRectTo(&none.ops, corners, &outside, 0, 0);
  EXPECT_TRUE(none.cover.empty());
}

}  // namespace

namespace {

TEST(RipfillRender, PixelsReachTheBandThroughThePixelWriters) {
  WriterBand band(RIP_DEVICE_GREY, 16, 16, 255);
  band->walk.paintType = 1;
  ZPColour black = rendTestColour(0);
  std::vector<RipPoint> tri = {{0.5f, 0.5f, 0, 0}, {10.5f, 0.5f, 0, 0}, {0.5f, 10.5f, 0, 0}};
  ripFillPolygons(band.get(), 3, tri.data(), &black);
  // Raster rows 1 to 11 are band rows 15 down to 5; the slanted side x = 11 - y touches columns
  // 11 - r and 12 - r of row r (only 10 on row 1, where the polygon starts at y = 0.5).
  for (int r = 1; r <= 11; ++r) {
    int row = 16 - r, last = r == 1 ? 10 : 12 - r;
    EXPECT_EQ(0, band.at(0, row)) << r;
    EXPECT_EQ(0, band.at(last, row)) << r;
    EXPECT_EQ(255, band.at(last + 1, row)) << r;
  }
  EXPECT_EQ(255, band.at(0, 4));
  EXPECT_FLOAT_EQ(1.0f, band->transparency.opacity);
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

TEST(RipfillRender, AMemoryTargetsFillersWalkOnlyItsOwnRowsAndColumns) {
  // A memory run's bitmap (or a pattern cell) of 8 x 6 pixels whose device rows are 100 to 106: a
  // piece that reaches far past it is walked over those rows and a margin, not the whole range.
  WriterBand band(RIP_DEVICE_GREY, 8, 6, 255);
  band->out.targetMode = 1;
  band->geom.devLeft = 20, band->geom.devRight = 28, band->geom.devBottom = 100, band->geom.devTop = 106;
  ZPColour black = rendTestColour(0);
  RipPaintOps ops = ripRenderPaintOps(band.get(), &black);
  EXPECT_LE(ops.rowLow, 100);
  EXPECT_GE(ops.rowLow, 96);
  EXPECT_GE(ops.rowHigh, 106);
  EXPECT_LE(ops.rowHigh, 110);
  EXPECT_LE(ops.colLow, 20);
  EXPECT_GE(ops.colLow, 16);
  EXPECT_GE(ops.colHigh, 28);
  EXPECT_LE(ops.colHigh, 32);
}

}  // namespace

namespace {

// Agreement with pdftoppm (vectors not anti-aliased) on small pages: the path walked, flattened,
// mapped and filled as a page render does at 72 dpi, against the same path in a content stream.
struct PathPage {
  static constexpr int W = 64, H = 64;
  DVKBuffer* buffer = dvkBufferCreateX();
  RipPathState s{};
  PathPage() {
    ZPMatrix identity;
    zpMatrixSetIdentity(&identity);
    ZPRect clip{float(H), 0.0f, 0.0f, float(W)};
    ripPathStateSetup(&s, buffer, &identity, 1.0f, 1.0f, &clip, 0, 0);
    s.fill = 1;
    s.flatness = 0.1f;  // a path flatness of 1 at 72 dpi
  }
  ~PathPage() { dvkBufferFree(buffer); }
  // Walks the content's path operators (m, l, c, h, re) into the state.
  void walk(const std::string& content) {
    std::istringstream in(content);
    std::vector<float> args;
    for (std::string word; in >> word;) {
      if (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-' || word[0] == '.') {
        args.push_back(std::stof(word));
        continue;
      }
      std::vector<ZPPoint> p;
      for (size_t i = 0; i + 1 < args.size(); i += 2) p.push_back({args[i], args[i + 1]});
      if (word == "m") enumMoveTO(&p[0], &s);
      else if (word == "l") enumLineTO(&p[0], &s);
      else if (word == "c") enumCurveTO(&p[0], &p[1], &p[2], &s);
      else if (word == "h") enumClosePath(&s, 0);
      else if (word == "re") {
        ZPPoint b{p[0].x + p[1].x, p[0].y + p[1].y};
        enumRectTO(&p[0], &b, &s);
      }
      args.clear();
    }
  }
  // The filled picture, grey levels top row first: anti-aliased as pages fill, or with whole
  // pixels as one-bit devices fill.
  std::vector<uint8_t> fill(int evenOdd, bool coverage) {
    std::vector<int32_t> ends(static_cast<size_t>(s.subpathCount) + 1);
    int32_t endCount = 0;
    ripPointsToDeviceIn(&s, nullptr, ends.data(), &endCount);
    std::vector<ZPPoint> pts;
    for (int32_t i = 0; i < s.pointCount; ++i) pts.push_back({ripPathPoints(&s)[i].x, ripPathPoints(&s)[i].y});
    PaintRecorder rec(1, H, 0, W - 1);
    auto filler = coverage ? ripFillPolygonsAATo : ripFillPolygonsTo;
    EXPECT_EQ(0, filler(&rec.ops, int32_t(pts.size()), pts.data(), ends.data(), endCount, evenOdd));
    return picture(rec);
  }
  // The thin-line picture: each subpath as one polyline, closing records left out.
  std::vector<uint8_t> stroke(float width = 0.0f) {
    s.fill = 0;
    std::vector<int32_t> ends(static_cast<size_t>(s.subpathCount) + 1);
    int32_t endCount = 0;
    ripPointsToDeviceIn(&s, nullptr, ends.data(), &endCount);
    PaintRecorder rec(1, H, 0, W - 1);
    std::vector<ZPPoint> run;
    for (int32_t i = 0; i < s.pointCount; ++i) {
      const RipPoint& p = ripPathPoints(&s)[i];
      if (!p.closing) run.push_back({p.x, p.y});
      if (p.subpathEnd || i + 1 == s.pointCount) {
        ripDrawThinOutlineTo(&rec.ops, int32_t(run.size()), run.data(), width);
        run.clear();
      }
    }
    return picture(rec);
  }
  static std::vector<uint8_t> picture(const PaintRecorder& rec) {
    std::vector<uint8_t> grey(size_t(W) * H, 255);
    for (const auto& [p, c] : rec.cover)
      if (p.first >= 0 && p.first < W && p.second >= 1 && p.second <= H)
        grey[size_t(H - p.second) * W + p.first] = uint8_t(std::lround(255.0 * (1.0 - std::min(c, 1.0f))));
    return grey;
  }
};

TEST(RipfillAgreement, FillsMatchPdftoppmWithinAFewEdgePixels) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  struct Case {
    const char* name;
    std::string path;
    const char* op;
    float width;  // of the thin lines, in the content too
    int maxFar;   // pixels more than 32 levels apart (of 4096) from the reader's picture; -1: not filled so
    int maxFarWhole;  // the whole-pixel filler's, from the pixels the reader inks at all
  };
  // The reader samples each pixel at 16 points and weighs partial cover by a power of 1.5: edge
  // pixels of the anti-aliased filler lie within a few levels of its, a few curve pixels beyond.
  // Rectangles keep whole pixels on pages too (the reader adjusts their edges to pixels alike). The
  // whole-pixel filler paints every pixel a slanted side touches, where the reader's faintest edge
  // pixels may stay under the cut: a pixel or so along each slanted side.
  const std::vector<Case> cases = {
      {"rectangle at fractional positions", "10.3 12.7 30.3 17.5 re", "f", 0, -1, 0},
      {"the same as four lines", "10.3 12.7 m 40.6 12.7 l 40.6 30.2 l 10.3 30.2 l h", "f", 0, -1, 0},
      {"triangle", "2 2 m 60 20 l 24 58 l h", "f", 0, 30, 36},
      {"star, nonzero", "32 60 m 45.5 8 l 4 40 l 60 40 l 18.5 8 l h", "f", 0, 20, 30},
      {"star, even-odd", "32 60 m 45.5 8 l 4 40 l 60 40 l 18.5 8 l h", "f*", 0, 28, 36},
      {"circle of four curves", "52 32 m 52 43.05 43.05 52 32 52 c 20.95 52 12 43.05 12 32 c "
                                "12 20.95 20.95 12 32 12 c 43.05 12 52 20.95 52 32 c h", "f", 0, 8, 46},
      {"thin lines: across, down, slanted both ways", "0 w 3 10.3 m 60 10.3 l 10.7 4 m 10.7 60 l "
                                                      "14 14 m 60 37 l 20 60 m 30 16 l", "S", 0, -1, 2},
      {"thin closed triangle", "0 w 6 6 m 58 20 l 30 58 l h", "S", 0, -1, 2},
      {"half-point lines", "3 10.3 m 60 10.3 l 10.7 4 m 10.7 60 l 14 14 m 60 37 l 20 60 m 30 16 l", "S", 0.5f, -1, 20},
      {"one-point slanted lines", "6 6 m 58 20 l 30 58 l", "S", 1, -1, 38},
      {"thin curve", "0 w 4 4 m 4 60 60 60 60 4 c", "S", 0, -1, 24},
  };
  for (const Case& c : cases) {
    std::string width = c.width > 0 ? std::to_string(c.width) + " w " : "";
    std::vector<uint8_t> peer = fillagreement::popplerGrey(width + c.path + " " + c.op, PathPage::W, PathPage::H);
    ASSERT_FALSE(peer.empty()) << c.name;
    bool stroke = std::string(c.op) == "S";
    for (bool coverage : {true, false}) {
      int limit = coverage ? c.maxFar : c.maxFarWhole;
      if (limit < 0) continue;  // thin lines of the own code, and rectangles, are whole pixels only
      PathPage page;
      if (stroke) page.s.fill = 0;
      page.walk(c.path);
      std::vector<uint8_t> ours = stroke ? page.stroke(c.width) : page.fill(std::string(c.op) == "f*", coverage);
      std::vector<uint8_t> theirs = coverage ? peer : fillagreement::touched(peer);
      fillagreement::Score score = fillagreement::score(ours, theirs);
      RecordProperty(std::string(c.name) + (coverage ? "" : ", whole pixels"), score.far);
      EXPECT_LE(score.far, limit)
          << c.name << (coverage ? "" : ", whole pixels") << ", PSNR " << score.psnr << "\n"
          << fillagreement::sideBySide(ours, theirs, PathPage::W, PathPage::H);
    }
  }
}

}  // namespace
