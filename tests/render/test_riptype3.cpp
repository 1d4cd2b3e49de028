// Type 3 characters: glyph procedures drawn onto the page or through the stored fonts' maps, their
// colours, clipping text, and procedures that show Type 3 text themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "pdf/zpfdict.h"
#include "render/render.h"
#include "render/rip.h"
#include "render/type3parse.h"
#include "tool_testutil.h"

namespace {

constexpr int kWidth = 60, kHeight = 30;

// A page of kWidth x kHeight points whose font T3 has the glyph procedures given (codes A, B, ...).
class Type3Render : public MemDocTest {
 protected:
  ZPPage* page = nullptr;

  void makePage(const std::string& content, const std::vector<std::string>& procs) {
    std::string entries, names;
    for (size_t i = 0; i < procs.size(); i++) {
      std::string name = std::string("g") + char('A' + i);
      m.stream(name, procs[i]);
      entries += "/" + name + " @" + name + " ";
      names += "/" + name + " ";
    }
    m.define("procs", "<< " + entries + ">>");
    m.define("font", "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000]"
                     " /CharProcs @procs /Encoding << /Type /Encoding /Differences [65 " + names + "] >>"
                     " /FirstChar 65 /LastChar " + std::to_string(64 + procs.size()) + " /Widths [" +
                     widths(procs.size()) +
                     "] /Resources << /Font << /T3 @font >> >> >>");
    m.stream("content", content);
    ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
                                   "] /Resources << /Font << /T3 @font >> >> /Contents @content"),
              0);
    page = zpDocGetPage(m.doc, 0);
    ASSERT_NE(page, nullptr);
  }
  static std::string widths(size_t n) {
    std::string out;
    for (size_t i = 0; i < n; i++) out += "1000 ";
    return out;
  }
  void TearDown() override { zpPageRelease(page); }

  // A bitmap glyph A (a 2 x 2 image mask, 6.5 points a side, in a d1 procedure) at (2.4, 5) in red
  // and a coloured glyph B (a blue and a green sample, d0) 20 points further.
  void makeImageGlyphPage() {
    const std::string checker("\x40\x80", 2);  // ink (0 samples) at top left and bottom right
    const std::string blueGreen("\x00\x00\xff\x00\xff\x00", 6);
    makePage("BT /T3 10 Tf 1 0 0 rg 2.4 5 Td (A) Tj 20 0 Td (B) Tj ET",
             {"1000 0 0 0 1000 1000 d1 650 0 0 650 0 0 cm BI /IM true /W 2 /H 2 /BPC 1 ID " + checker + " EI",
              "1000 0 d0 650 0 0 650 0 0 cm BI /W 2 /H 1 /CS /RGB /BPC 8 ID " + blueGreen + " EI"});
  }

  // A file run of the page at one pixel a point: raw RGB rows, top first.
  int render(std::string* rows) {
    TempDir dir;
    std::string path = dir.path + "/page.raw";
    ZPRect area{kHeight, 0, 0, kWidth};
    Rip job{};
    job.doc = m.doc;
    job.page = page;
    job.area = &area;
    job.width = kWidth;
    job.height = kHeight;
    job.bandBudget = 64;
    job.outputFormat = RIP_FORMAT_RAW;
    job.colourDevice = RIP_DEVICE_RGB;
    snprintf(job.fileName, sizeof job.fileName, "%s", path.c_str());
    int rc = ripRenderFile(&job);
    if (!rc) *rows = readFile(path);
    return rc;
  }
};

// The pixel (x right, y down from the top) of raw RGB rows.
std::vector<int> pixel(const std::string& rows, int x, int y) {
  size_t i = (static_cast<size_t>(y) * kWidth + x) * 3;
  if (i + 3 > rows.size()) return {};
  return {static_cast<uint8_t>(rows[i]), static_cast<uint8_t>(rows[i + 1]), static_cast<uint8_t>(rows[i + 2])};
}

const std::vector<int> kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255};

}  // namespace

// An uncoloured glyph is walked only while its map is made; every later use, in the same render
// and the next, plots the stored map.
TEST_F(Type3Render, UncolouredGlyphsAreMadeOnceAndPlottedFromTheStoredFontAfter) {
  ASSERT_NO_FATAL_FAILURE(makePage("BT /T3 10 Tf 1 0 0 rg 2 5 Td (AAAA) Tj ET",
                                   {"1000 0 0 0 800 800 d1 0 0 800 800 re f"}));
  std::string first, second;
  int64_t before = ripType3ProcRuns();
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(render(&first), 0) << dvkErrorGetMessage();
  auto t1 = std::chrono::steady_clock::now();
  int64_t firstRuns = ripType3ProcRuns() - before;
  ASSERT_EQ(render(&second), 0) << dvkErrorGetMessage();
  auto t2 = std::chrono::steady_clock::now();
  // Making a map walks the procedure twice: once for its box, once into the map.
  EXPECT_EQ(firstRuns, 2);
  EXPECT_EQ(ripType3ProcRuns() - before, 2);
  EXPECT_EQ(second, first);
  // Four 8-point squares in the text's colour, 10 points apart, from (2, 5) up.
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(pixel(first, 6 + 10 * i, kHeight - 9), kRed) << i;
    EXPECT_EQ(pixel(first, 11 + 10 * i, kHeight - 9), kWhite) << i;
  }
  EXPECT_EQ(pixel(first, 6, kHeight - 15), kWhite);
  RecordProperty("first_render_us", std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(t1 - t0).count()));
  RecordProperty("second_render_us", std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(t2 - t1).count()));
}

// A coloured glyph (d0) paints in the colours of its procedure, walked at each use.
TEST_F(Type3Render, ColouredGlyphsPaintTheirOwnColours) {
  ASSERT_NO_FATAL_FAILURE(makePage("BT /T3 10 Tf 1 0 0 rg 2 5 Td (ABA) Tj ET",
                                   {"1000 0 d0 0 0 1 rg 0 0 800 800 re f", "1000 0 0 0 800 800 d1 0 0 800 800 re f"}));
  std::string rows;
  int64_t before = ripType3ProcRuns();
  ASSERT_EQ(render(&rows), 0) << dvkErrorGetMessage();
  EXPECT_EQ(ripType3ProcRuns() - before, 2 + 2);  // A twice onto the page, B once into its map
  EXPECT_EQ(pixel(rows, 6, kHeight - 9), kBlue);
  EXPECT_EQ(pixel(rows, 16, kHeight - 9), kRed);
  EXPECT_EQ(pixel(rows, 26, kHeight - 9), kBlue);
}

// Images inside glyph procedures go through the page's image drawer: a bitmap glyph (an image mask
// in a d1 procedure, 6.5 pixels a side here) is mapped with hard edges on whole pixels, its two
// samples a side replicated over 7 pixels, in the text's colour; an image in a d0 procedure paints
// its own samples.
TEST_F(Type3Render, ImagesInsideGlyphProceduresAreDrawn) {
  ASSERT_NO_FATAL_FAILURE(makeImageGlyphPage());
  std::string rows;
  ASSERT_EQ(render(&rows), 0) << dvkErrorGetMessage();
  // The bitmap glyph: only red or white, inked over exactly 7 x 7 pixels from its whole-pixel origin.
  int red = 0, left = kWidth, right = -1, top = kHeight, bottom = -1;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < 20; x++) {
      std::vector<int> p = pixel(rows, x, y);
      ASSERT_TRUE(p == kRed || p == kWhite) << x << " " << y;
      if (p != kRed) continue;
      red++;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  EXPECT_EQ(left, 2);
  EXPECT_EQ(right, 8);
  EXPECT_EQ(top, kHeight - 5 - 7);
  EXPECT_EQ(bottom, kHeight - 5 - 1);
  EXPECT_TRUE(red == 3 * 3 + 4 * 4 || red == 2 * 3 * 4) << red;
  // The coloured glyph at 22.4: its image's left sample blue, its right sample green.
  EXPECT_EQ(pixel(rows, 23, kHeight - 8), kBlue);
  EXPECT_EQ(pixel(rows, 28, kHeight - 8), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(pixel(rows, 25, kHeight - 3), kWhite);
}

// A memory run (target mode: pattern cells, thumbnails) walks glyph procedures onto its target; the
// page's image drawer draws their images there too: the mask in the text's colour within the glyph's
// pixels, the coloured glyph's samples in their own colours.
TEST_F(Type3Render, ImagesInsideGlyphProceduresAreDrawnInAMemoryRun) {
  ASSERT_NO_FATAL_FAILURE(makeImageGlyphPage());
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  ASSERT_NE(first, nullptr);
  ZPRect pixels{kHeight, 0, 0, kWidth};
  std::unique_ptr<uint8_t, decltype(&free)> rgba(ripDisplayListToMem(page, first, &pixels, 1.0f, &pixels), &free);
  ASSERT_NE(rgba, nullptr) << dvkErrorGetMessage();
  auto at = [&](int x, int y) {
    const uint8_t* p = rgba.get() + (static_cast<size_t>(y) * kWidth + x) * 4;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  int red = 0;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < 20; x++) {
      if (at(x, y) != kRed) continue;
      red++;
      // The mask covers the pixels its edges touch: columns 2 to 8, the rows of heights 5 to 11.5.
      EXPECT_TRUE(x >= 2 && x <= 8 && y >= kHeight - 12 && y <= kHeight - 5) << x << " " << y;
    }
  EXPECT_GE(red, 3 * 3 + 3 * 3);
  EXPECT_LE(red, 2 * 4 * 4);
  EXPECT_EQ(at(23, kHeight - 8), kBlue);
  EXPECT_EQ(at(28, kHeight - 8), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(at(25, kHeight - 3), kWhite);
}

// Clipping text of a Type 3 font clips to the glyphs' ink.
TEST_F(Type3Render, ClippingCharactersClipToTheirGlyphs) {
  ASSERT_NO_FATAL_FAILURE(makePage("BT 7 Tr /T3 10 Tf 2 5 Td (A) Tj ET 0 0 1 rg 0 0 60 30 re f",
                                   {"1000 0 0 0 800 800 d1 0 0 800 800 re f"}));
  std::string rows;
  ASSERT_EQ(render(&rows), 0) << dvkErrorGetMessage();
  EXPECT_EQ(pixel(rows, 6, kHeight - 9), kBlue);
  EXPECT_EQ(pixel(rows, 30, kHeight - 9), kWhite);
  EXPECT_EQ(pixel(rows, 6, kHeight - 2), kWhite);
}

// Codes without a procedure and procedures that draw nothing leave the page white, without error.
TEST_F(Type3Render, MissingAndEmptyGlyphsDrawNothing) {
  ASSERT_NO_FATAL_FAILURE(makePage("BT /T3 10 Tf 2 5 Td (ZBA) Tj <0141> Tj ET", {"1000 0 0 0 0 0 d1", "1000 0 d0 q Q"}));
  std::string rows;
  ASSERT_EQ(render(&rows), 0) << dvkErrorGetMessage();
  EXPECT_EQ(rows, std::string(kWidth * kHeight * 3, '\xff'));
}

// A glyph that shows itself thirty times ends: nesting is cut at a few levels and the procedures
// walked for one run of characters are bounded; the outermost square is drawn.
TEST_F(Type3Render, SelfShowingGlyphsAreBounded) {
  ASSERT_NO_FATAL_FAILURE(makePage("BT /T3 10 Tf 2 5 Td (A) Tj ET",
                                   {"1000 0 0 0 1000 1000 d1 0 0 800 800 re f BT /T3 30 Tf "
                                    "(AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA) Tj ET"}));
  std::string rows;
  int64_t before = ripType3ProcRuns();
  ASSERT_EQ(render(&rows), 0) << dvkErrorGetMessage();
  EXPECT_LE(ripType3ProcRuns() - before, RIP_TYPE3_PROC_BUDGET);
  EXPECT_EQ(pixel(rows, 6, kHeight - 9), (std::vector<int>{0, 0, 0}));
}

TEST(Type3Procedures, TheFirstMetricsOperatorTellsUncolouredFromColoured) {
  MemDoc m;
  struct Case {
    const char* body;
    int uncoloured;
  } cases[] = {
      {"1000 0 0 0 800 800 d1 0 0 1 1 re f", 1},
      {"  10 0 0 0 5 5\nd1", 1},
      {"1000 0 d0 0 0 800 800 re f", 0},
      {"/d1 pop 1000 0 d0", 0},  // a name is no operator
      {"0 0 1 1 re f", 0},       // no metrics: drawn as coloured
      {"", 0},
  };
  for (const Case& c : cases) {
    m.stream("proc", c.body);
    ZPObj* proc = zpDocGetObj(m.doc, m.ref("proc"));
    EXPECT_EQ(ripType3ProcIsUncoloured(proc), c.uncoloured) << c.body;
  }
  EXPECT_EQ(ripType3ProcIsUncoloured(nullptr), 0);
}

TEST(Type3Procedures, DeviceMatrixIsFontTextPageAndScale) {
  ZPMatrix font{0.001f, 0, 0, 0.001f, 0, 0}, text{20, 0, 0, 20, 100, 100}, rotate{0, 1, -1, 0, 500, 0};
  ZPMatrix m = ripType3DeviceMatrix(&font, &text, &rotate, 2, 3);
  // 1000 glyph units across become 20 points, turned a quarter and scaled: (0, 40 * 3 / 2)...
  EXPECT_NEAR(m.a, 0, 1e-6);
  EXPECT_NEAR(m.b, 0.02 * 3, 1e-6);
  EXPECT_NEAR(m.c, -0.02 * 2, 1e-6);
  EXPECT_NEAR(m.d, 0, 1e-6);
  // ...and no translation from the text or the page.
  EXPECT_EQ(m.e, 0);
  EXPECT_EQ(m.f, 0);
}
