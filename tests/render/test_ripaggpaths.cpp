// Anti-aliased strokes and clip masks: what the AGG route draws, which paths it sends back to the
// own code, hostile paths, and agreement with pdftoppm's anti-aliased render.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "render/page_run_testutil.h"
#include "pdf_testutil.h"
#include "render/render.h"
#include "render/render_testutil.h"
#include "render/ripaggpaths.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

// A 40 x 40 point page drawn at 72 dpi (a point a pixel) by a file run into raw rows.
class AggPaths : public RawPageTest {
 protected:
  void page(const std::string& content) {
    ASSERT_EQ(d->definePages(1, "/MediaBox [0 0 40 40] /Contents @c /Resources << >>"), 0);
    d->stream("c", content);
  }

  // The first visual of the page, a path.
  ZPPath* firstPath() {
    int status = 0;
    ZPVisual* first = zpPageGetVisList(zpDocGetPage(d->doc, 0), &status);
    EXPECT_NE(first, nullptr);
    if (!first || first->type != ZPVISUAL_PATH) return nullptr;
    return reinterpret_cast<ZPPath*>(first);
  }
};

// The grey level (red channel) of the pixel whose lower left corner is the page point (x, y).
int levelAt(const std::string& rows, int x, int y) {
  size_t i = (static_cast<size_t>(39 - y) * 40 + x) * 3;
  return i + 3 <= rows.size() ? static_cast<uint8_t>(rows[i]) : -1;
}

// Pixels that are neither white nor black: the anti-aliased edges.
int greyPixels(const std::string& rows) {
  int n = 0;
  for (size_t i = 0; i + 3 <= rows.size(); i += 3) {
    int v = static_cast<uint8_t>(rows[i]);
    n += v > 8 && v < 247;
  }
  return n;
}

TEST_F(AggPaths, SlantedStrokesAreAntiAliasedAndAxisRulesStayOneCrispRow) {
  page("0 g 1 w 2 5 m 38 30 l S 0 36 m 40 36 l S");
  std::string rows = renderBoth();
  EXPECT_GT(greyPixels(rows), 30);  // the slanted line's edges
  // The rule at y = 36 (one point wide, half a pixel either side of a pixel edge) is put on whole
  // pixels, as pdftoppm adjusts strokes: one black row (the pixel from 35 to 36), white around it.
  for (int x : {5, 20, 35}) {
    EXPECT_EQ(levelAt(rows, x, 35), 0) << x;
    EXPECT_EQ(levelAt(rows, x, 36), 255) << x;
    EXPECT_EQ(levelAt(rows, x, 34), 255) << x;
  }
}

TEST_F(AggPaths, DashedStrokesKeepTheOwnStroker) {
  // The own stroker paints whole pixels: the dashed line has no grey edge where the same line
  // undashed has many.
  const std::pair<const char*, bool> cases[] = {{"[6 2] 0 d", false}, {"[] 0 d", true}};
  for (const auto& [dash, greys] : cases) {
    SCOPED_TRACE(dash);
    MemDoc doc;
    d = &doc;
    page(std::string("0 g 1 w ") + dash + " 2 5 m 38 30 l S");
    std::string rows = renderBoth();
    int black = 0;
    for (size_t i = 0; i + 3 <= rows.size(); i += 3) black += static_cast<uint8_t>(rows[i]) < 128;
    EXPECT_GT(black, 20);
    EXPECT_EQ(greyPixels(rows) > 30, greys) << greyPixels(rows);
    d = &m;
  }
}

TEST_F(AggPaths, ClipMasksKeepTheInsideByTheirOwnRule) {
  // A five-pointed star drawn in one subpath: its centre is inside by non-zero winding and outside
  // by even-odd.
  const std::string star = "20 38 m 31 4 l 2 26 l 38 26 l 9 4 l h";
  const std::tuple<const char*, const char*, int> cases[] = {{"W", "non-zero", 0}, {"W*", "even-odd", 255}};
  for (const auto& [op, name, centre] : cases) {
    SCOPED_TRACE(name);
    MemDoc doc;
    d = &doc;
    page("q " + star + " " + op + " n 0 g 0 0 40 40 re f Q");
    std::string rows = renderBoth();
    EXPECT_EQ(levelAt(rows, 20, 20), centre);
    EXPECT_EQ(levelAt(rows, 20, 33), 0);  // a tip, inside by both rules
    EXPECT_EQ(levelAt(rows, 2, 2), 255);  // outside the star
    d = &m;
  }
}

TEST_F(AggPaths, StrokesUnderAClipMaskTakeItsCoverage) {
  // A band forty points wide, clipped to the triangle below the diagonal: the diagonal edge is
  // grey where the clip covers part of a pixel.
  page("q 0 0 m 40 0 l 0 40 l h W n 0 g 40 w 0 20 m 40 20 l S Q");
  std::string rows = renderBoth();
  EXPECT_EQ(levelAt(rows, 5, 5), 0);
  EXPECT_EQ(levelAt(rows, 35, 35), 255);
  EXPECT_GT(greyPixels(rows), 30);
  for (int x = 1; x < 39; x++) {
    // Each pixel the diagonal crosses is half covered.
    int v = levelAt(rows, x, 39 - x);
    EXPECT_GT(v, 64) << x;
    EXPECT_LT(v, 192) << x;
  }
}

TEST_F(AggPaths, MiterJoinsFollowTheLimitAsTheStandardMeasuresIt) {
  // A join of about 62 degrees: its miter is 1.94 widths long, within a limit of 3 and beyond one
  // of 1.5. The miter's tip reaches y = 35.8, a bevel stops at y = 32.6.
  const std::pair<const char*, int> cases[] = {{"3", 0}, {"1.5", 255}};
  for (const auto& [limit, tip] : cases) {
    SCOPED_TRACE(limit);
    MemDoc doc;
    d = &doc;
    page(std::string("0 g 6 w ") + limit + " M 5 5 m 20 30 l 35 5 l S");
    std::string rows = renderBoth();
    EXPECT_EQ(levelAt(rows, 19, 33), tip);
    EXPECT_EQ(levelAt(rows, 19, 30), 0);
    d = &m;
  }
}

TEST_F(AggPaths, ACircleElementIsStrokedAsARing) {
  // Circle elements come from the shading code, not from content: the parsed outline is swapped
  // for a circle of radius 10 about the page's centre.
  page("0 g 2 w 0 0 1 1 re S");
  ZPPath* path = firstPath();
  ASSERT_NE(path, nullptr);
  const float disc[3] = {20, 20, 10};
  path->segments = zpPathAllocSegment(zpDocGetPage(d->doc, 0), ZPSEG_CIRCLE, disc, 3);
  ASSERT_NE(path->segments, nullptr);
  path->header.bbox = ZPRect{31, 9, 9, 31};
  std::string rows = renderBoth();
  for (auto [x, y] : {std::pair{20, 29}, std::pair{10, 20}, std::pair{29, 20}, std::pair{20, 10}})
    EXPECT_LT(levelAt(rows, x, y), 64) << x << "," << y;
  for (auto [x, y] : {std::pair{20, 20}, std::pair{2, 2}, std::pair{15, 15}})
    EXPECT_EQ(levelAt(rows, x, y), 255) << x << "," << y;
}

TEST_F(AggPaths, EveryDeviceDrawsTheStrokeInItsOwnBytes) {
  // A cyan rule four points wide across the middle, on each device with bytes of its own: RGB,
  // RGBA, BGRA, grey, CMYK, and the one-bit device that keeps the own stroker.
  page("1 0 0 0 K 4 w 0 20 m 40 20 l S");
  struct DeviceCase {
    uint32_t device;
    int bytes;
    std::vector<int> inside;  // the pixel at (20, 20)
  };
  const DeviceCase cases[] = {
      // Cyan on the RGB devices as readers show it.
      {RIP_DEVICE_RGB, 3, {0, 173, 239}},         {RIP_DEVICE_RGBA, 4, {0, 173, 239, 255}},
      {RIP_DEVICE_BGRA, 4, {239, 173, 0, 255}},   {RIP_DEVICE_GREY, 1, {179}},
      {RIP_DEVICE_CMYK, 4, {255, 0, 0, 0}},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.device);
    std::string rows;
    ASSERT_EQ(render(&rows, 64, c.device), 0) << dvkErrorGetMessage();
    ASSERT_EQ(rows.size(), 40u * 40 * c.bytes);
    size_t at = (static_cast<size_t>(39 - 20) * 40 + 20) * c.bytes;
    std::vector<int> pixel;
    for (int i = 0; i < c.bytes; i++) pixel.push_back(static_cast<uint8_t>(rows[at + i]));
    for (size_t i = 0; i < pixel.size(); i++) EXPECT_NEAR(pixel[i], c.inside[i], 2) << "byte " << i;
    size_t outside = (static_cast<size_t>(39 - 30) * 40 + 20) * c.bytes;
    int blank = c.device == RIP_DEVICE_CMYK ? 0 : 255;
    EXPECT_EQ(static_cast<uint8_t>(rows[outside]), blank);
  }
  std::string bits;
  ASSERT_EQ(render(&bits, 64, RIP_DEVICE_BILEVEL), 0) << dvkErrorGetMessage();
  ASSERT_EQ(bits.size(), 40u * 5);
  // Cyan is light as grey (0.7): the one-bit device shows it as a light rule, and the page is drawn.
  EXPECT_EQ(static_cast<uint8_t>(bits[(39 - 30) * 5]), 0xFF);
}

TEST_F(AggPaths, TheCountingWalkFindsSubpathsAndCoordinatesOutOfRange) {
  struct CountCase {
    const char* content;
    int32_t subpaths;
    int32_t outOfRange;
  };
  const CountCase cases[] = {
      {"0 0 m 10 10 l 20 0 m 30 10 l 0 0 40 40 re S", 3, 0},
      {"10000 0 m 0 -10000 l S", 1, 0},  // exactly at the limit
      {"10000.5 0 m 0 0 l S", 1, 1},
      {"0 0 m 1 1 2 2 3 -10001 c S", 1, 1},
      {"0 0 m 5 5 l 0 5 20000 10 re S", 2, 1},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.content);
    MemDoc doc;
    d = &doc;
    page(c.content);
    ZPPath* path = firstPath();
    ASSERT_NE(path, nullptr);
    RipAggCount count = ripAggCountPath(&path->header);
    EXPECT_EQ(count.subpaths, c.subpaths);
    EXPECT_EQ(count.outOfRange, c.outOfRange);
    d = &m;
  }
}

TEST_F(AggPaths, HostilePathsEndWithAPictureOrAnError) {
  // Huge widths, coordinates far beyond the page and curves of huge extent go back to the own code
  // or draw what can be seen; a stroke of a NaN point is refused before any filler.
  const char* const contents[] = {
      "0 g 1e30 w 0 0 m 40 40 l S",
      "0 g 1 w 1e30 1e30 m 0 0 l S",
      "0 g 1 w 0 0 m 1e30 0 -1e30 40 40 40 c S",
      "0 g 50000 w 1 J 1 j 20 20 m 21 21 l S",
      "q 0 0 m 1e30 0 l 0 1e30 l h W n 0 g 4 w 0 20 m 40 20 l S Q",
      "q 20 20 m 20 20 l W n 0 g 4 w 0 20 m 40 20 l S Q",
  };
  for (const char* content : contents) {
    SCOPED_TRACE(content);
    MemDoc doc;
    d = &doc;
    page(content);
    std::string rows;
    int rc = render(&rows);
    EXPECT_TRUE(rc == 0 || rc == DVK_ERR_NO_MEMORY || rc == DVK_ERR_OUT_OF_RANGE) << rc;
    if (rc == 0) {
      EXPECT_EQ(rows.size(), 40u * 40 * 3);
    }
    d = &m;
  }
  page("0 g 2 w 0 0 m 40 40 l S");
  ZPPath* path = firstPath();
  ASSERT_NE(path, nullptr);
  const float line[2] = {NAN, 10};
  path->segments->next = zpPathAllocSegment(zpDocGetPage(d->doc, 0), ZPSEG_LINE, line, 2);
  ASSERT_NE(path->segments->next, nullptr);
  EXPECT_EQ(ripAggCountPath(&path->header).outOfRange, 1);
  std::string rows;
  EXPECT_EQ(render(&rows), 0) << dvkErrorGetMessage();
}

// A page of strokes (slanted lines, curves, round and mitred joins, a thick ring) and strokes under
// an even-odd star clip, against pdftoppm's anti-aliased render: the main-road bounds.
TEST(AggPathsAgreement, StrokesAndClipMasksMatchPdftoppmAntiAliased) {
  const std::string content =
      "1 w 0 0 0 RG 20 20 m 280 140 l S 20 40 m 280 300 l S "
      "0.5 w 0.8 0 0 RG 30 180 m 90 300 150 60 280 200 c S "
      "6 w 1 j 0 0 0.7 RG 40 320 m 120 380 l 200 320 l S "
      "8 w 0 j 0 0.5 0 RG 220 320 m 250 390 l 280 320 l S "
      "3 w 0 0 0 RG 150 240 m 150 267.6 127.6 290 100 290 c 72.4 290 50 267.6 50 240 c "
      "50 212.4 72.4 190 100 190 c 127.6 190 150 212.4 150 240 c h S "
      "q 200 290 m 235 180 l 145 248 l 255 248 l 165 180 l h W* n 0.2 0.2 0.9 RG 10 w "
      "150 180 m 260 290 l S 150 290 m 260 180 l S 140 235 m 270 235 l S Q";
  std::string pdf = makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                 "\nendstream"});
  TempDir dir;
  std::string file = dir.file("strokes.pdf");
  writeFile(file, pdf);
  for (int dpi : {72, 150}) {
    SCOPED_TRACE(dpi);
    std::string ours = dir.file("ours.png"), peer = dir.file("peer.png");
    ToolRun r = rendertest::renderOurs(file, 1, dpi, ours);
    ASSERT_EQ(r.status, 0) << r.out;
    r = rendertest::renderPopplerAA(file, 1, dpi, peer);
    ASSERT_EQ(r.status, 0) << r.out;
    rendertest::Agreement a = rendertest::compare(ours, peer);
    EXPECT_TRUE(rendertest::meetsBounds(a)) << a;
  }
}

}  // namespace
