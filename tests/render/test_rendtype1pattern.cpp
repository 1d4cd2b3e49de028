// Tiling patterns: the pattern dictionary, the cell drawn from the pattern's content and tiled
// along the pattern's own axes, uncoloured cells, gaps, strokes, nesting and hostile geometry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "document/doc_testutil.h"
#include "content/zpvisual.h"
#include "render/page_run_testutil.h"
#include "render/render.h"
#include "render/rendtype1pattern.h"
#include "render/rip.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

// A 40 x 40 point page drawn at one pixel a point into RGB rows, whole and in bands of a
// kilobyte; its resources name the pattern P (and Q) defined by the test.
class TilingPage : public RawPageTest {
 protected:
  void page(const std::string& content) {
    ASSERT_EQ(d->definePages(1, "/MediaBox [0 0 40 40] /Contents @c /Resources << /Pattern << /P @P /Q @Q >> "
                                "/ColorSpace << /U [/Pattern /DeviceRGB] >> >>"),
              0);
    d->stream("c", content);
  }

  // A tiling pattern under the label: its dictionary entries (besides the types) and content.
  void pattern(const std::string& label, const std::string& entries, const std::string& content) {
    ZPStream* s = d->stream(label, content);
    ZPObj dict = d->value("<< /Type /Pattern /PatternType 1 /TilingType 1 " + entries + " >>", ZPOBJ_DICT);
    s->dict = dict.payload.dict;
  }
};

// A 4 x 4 cell: red left half, blue right half.
const char kStripes[] = "1 0 0 rg 0 0 2 4 re f 0 0 1 rg 2 0 2 4 re f";

TEST_F(TilingPage, ColouredCellsTileTheWholeFillUpToItsLastRowAndColumn) {
  pattern("P", "/PaintType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4", kStripes);
  page("/Pattern cs /P scn 0 0 40 40 re f");
  std::string rows = renderBoth();
  for (int y : {0, 1, 2, 3, 4, 17, 38, 39})
    for (int x = 0; x < 40; x++) EXPECT_EQ(colourAt(rows, x, y), x % 4 < 2 ? "red" : "blue") << x << "," << y;
}

TEST_F(TilingPage, EveryDeviceReadsItsCellInItsOwnByteOrder) {
  pattern("P", "/PaintType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4", kStripes);
  page("/Pattern cs /P scn 0 0 40 40 re f");
  struct Case {
    uint32_t device;
    int bytes;
    std::vector<int> red, blue;  // the first bytes of a red and of a blue pixel
  };
  const Case cases[] = {
      {RIP_DEVICE_BGRA, 4, {0, 0, 255}, {255, 0, 0}},
      {RIP_DEVICE_RGBA, 4, {255, 0, 0}, {0, 0, 255}},
      {RIP_DEVICE_GREY, 1, {76}, {29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    std::string rows;
    ASSERT_EQ(render(&rows, 64, c.device), 0) << dvkErrorGetMessage();
    ASSERT_GE(rows.size(), 40u * c.bytes);
    for (int x = 0; x < 8; x++) {
      const std::vector<int>& want = x % 4 < 2 ? c.red : c.blue;
      for (size_t k = 0; k < want.size(); k++)
        EXPECT_NEAR(static_cast<uint8_t>(rows[x * c.bytes + k]), want[k], 1) << x << " byte " << k;
    }
  }
}

TEST_F(TilingPage, TheGridFollowsTheMatrixThroughRotationAndSkew) {
  struct Case {
    const char* name;
    const char* matrix;
    // The colour of device pixel (x, y) by the pattern coordinate its centre maps to.
    bool (*red)(int x, int y);
  };
  const Case cases[] = {
      // Pattern (u, v) to page (u + v, v): stripes slanted at 45 degrees; u = x - y.
      {"skew", "[1 0 1 1 0 0]", [](int x, int y) { return ((x - y) % 4 + 4) % 4 < 2; }},
      // A quarter turn: (u, v) to (-v, u), so u = y and the stripes run across.
      {"rotation", "[0 1 -1 0 0 0]", [](int, int y) { return y % 4 < 2; }},
      // Half a turn with a shift of one unit: u = 1 - x - 0.5 at pixel centres.
      {"half turn shifted", "[-1 0 0 -1 1 0]", [](int x, int) { return ((-x) % 4 + 4) % 4 < 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemDoc doc;
    d = &doc;
    pattern("P", std::string("/PaintType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 /Matrix ") + c.matrix, kStripes);
    page("/Pattern cs /P scn 0 0 40 40 re f");
    std::string rows = renderBoth();
    int wrong = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 40; x++) wrong += colourAt(rows, x, y) != (c.red(x, y) ? "red" : "blue");
    EXPECT_EQ(wrong, 0);
    d = &m;
  }
}

TEST_F(TilingPage, PatternsArePlacedInTheDefaultSpaceOfTheirContentNotByTheCTMAtTheirUse) {
  // A flip and a shift before the colour is set leave the pattern where the page's space puts it;
  // inside a form shifted by its Matrix, the pattern shifts with the form.
  pattern("P", "/PaintType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4", kStripes);
  ZPStream* form = d->stream("F", "/Pattern cs /P scn 0 0 40 20 re f");
  form->dict = d->value("<< /Type /XObject /Subtype /Form /BBox [0 0 40 20] /Matrix [1 0 0 1 1 0] "
                        "/Resources << /Pattern << /P @P >> >> >>",
                        ZPOBJ_DICT)
                   .payload.dict;
  ASSERT_EQ(d->definePages(1, "/MediaBox [0 0 40 40] /Contents @c /Resources << /Pattern << /P @P >> "
                              "/XObject << /F @F >> >>"),
            0);
  d->stream("c", "q 1 0 0 -1 1 40 cm /Pattern cs /P scn 0 0 40 20 re f Q /F Do");
  std::string rows = renderBoth();
  for (int x = 1; x < 40; x++) {
    EXPECT_EQ(colourAt(rows, x, 30), x % 4 < 2 ? "red" : "blue") << x;         // the flipped page content
    EXPECT_EQ(colourAt(rows, x, 10), (x - 1) % 4 < 2 ? "red" : "blue") << x;   // the shifted form
  }
}

TEST_F(TilingPage, CellsHoldImagesWhosePixelsGoWithTheCell) {
  // A 2 x 1 image XObject (red, blue) over the left half of the cell and an inline 1 x 1 green one
  // over its right half; the decoded pixels and inline samples are freed with the cell (the
  // sanitizer build holds the leak check).
  ZPStream* image = d->stream("I", std::string("\xff\x00\x00\x00\x00\xff", 6));
  image->dict = d->value("<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB "
                         "/BitsPerComponent 8 >>",
                         ZPOBJ_DICT)
                    .payload.dict;
  pattern("P", "/PaintType 1 /BBox [0 0 8 4] /XStep 8 /YStep 4 /Resources << /XObject << /Im @I >> >>",
          std::string("q 4 0 0 4 0 0 cm /Im Do Q q 4 0 0 4 4 0 cm BI /W 1 /H 1 /CS /RGB /BPC 8 ID ") +
              std::string("\x00\xff\x00", 3) + " EI Q");
  page("/Pattern cs /P scn 0 0 40 40 re f");
  std::string rows = renderBoth();
  for (int y : {0, 17, 39})
    for (int x = 0; x < 40; x++) {
      int u = x % 8;
      EXPECT_EQ(colourAt(rows, x, y), u < 2 ? "red" : u < 4 ? "blue" : "green") << x << "," << y;
    }
}

TEST_F(TilingPage, UncolouredCellsPaintTheirShapeInTheUnderlyingColourOverTheBackdrop) {
  // The cell's content paints its lower left quarter; its own colour does not count.
  pattern("P", "/PaintType 2 /BBox [0 0 4 4] /XStep 4 /YStep 4", "0 0 2 2 re f");
  page("1 1 0 rg 0 0 40 40 re f /U cs 0 1 0 /P scn 0 0 40 20 re f 0 0 1 /P scn 0 20 40 20 re f");
  std::string rows = renderBoth();
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++) {
      bool inside = x % 4 < 2 && y % 4 < 2;
      EXPECT_EQ(colourAt(rows, x, y), !inside ? "yellow" : y < 20 ? "green" : "blue") << x << "," << y;
    }
}

TEST_F(TilingPage, StepsLargerThanTheBoxLeaveGapsAndStrokesTakeThePattern) {
  // A 2 x 2 red cell every 5 points, and a BBox that clips content drawn outside it.
  pattern("P", "/PaintType 1 /BBox [0 0 2 2] /XStep 5 /YStep 5", "1 0 0 rg -3 -3 10 10 re f");
  page("/Pattern cs /P scn 0 0 20 40 re f /Pattern CS /P SCN 10 w 30 0 m 30 40 l S");
  std::string rows = renderBoth();
  for (int y = 0; y < 40; y++) {
    for (int x = 0; x < 20; x++)
      EXPECT_EQ(colourAt(rows, x, y), x % 5 < 2 && y % 5 < 2 ? "red" : "white") << x << "," << y;
    // The stroke from x = 25 to 35 paints the pattern; beyond it the page stays white.
    EXPECT_EQ(colourAt(rows, 31, y), 31 % 5 < 2 && y % 5 < 2 ? "red" : "white") << y;
    EXPECT_EQ(colourAt(rows, 37, y), "white") << y;
  }
  EXPECT_EQ(colourAt(rows, 25, 0), "red");
}

TEST_F(TilingPage, BoxesLargerThanTheStepsOverlapTheirNeighbours) {
  // Each cell paints a 6 x 2 bar from its origin on steps of 4: a bar reaches into the next cell.
  pattern("P", "/PaintType 1 /BBox [0 0 6 4] /XStep 4 /YStep 4", "0 0 1 rg 0 0 6 2 re f 1 0 0 rg 0 2 2 2 re f");
  page("/Pattern cs /P scn 0 0 40 40 re f");
  std::string rows = renderBoth();
  for (int x = 0; x < 40; x++) EXPECT_EQ(colourAt(rows, x, 1), "blue") << x;  // the bars join up
  for (int x = 0; x < 40; x++) EXPECT_EQ(colourAt(rows, x, 3), x % 4 < 2 ? "red" : "white") << x;
}

TEST_F(TilingPage, NestedPatternsDrawAndAPatternThatUsesItselfEndsInBlack) {
  // P paints its upper half with Q (green) and its lower half red.
  pattern("Q", "/PaintType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1", "0 1 0 rg 0 0 1 1 re f");
  pattern("P",
          "/PaintType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8 /Resources << /Pattern << /Q @Q >> >>",
          "/Pattern cs /Q scn 0 4 8 4 re f 1 0 0 rg 0 0 8 4 re f");
  page("/Pattern cs /P scn 0 0 40 40 re f");
  std::string rows = renderBoth();
  EXPECT_EQ(colourAt(rows, 3, 1), "red");
  EXPECT_EQ(colourAt(rows, 3, 6), "green");
  EXPECT_EQ(colourAt(rows, 35, 38), "green");

  // R fills its left half with itself at half the size and its right half blue: the recursion
  // stops at a bounded depth, where the innermost cells are black.
  MemDoc doc;
  d = &doc;
  pattern("Q", "/PaintType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1", "0 g 0 0 1 1 re f");
  pattern("P",
          "/PaintType 1 /BBox [0 0 32 32] /XStep 32 /YStep 32 /Resources << /Pattern << /R @P >> >> "
          "/Matrix [0.5 0 0 0.5 0 0]",
          "/Pattern cs /R scn 0 0 16 32 re f 0 0 1 rg 16 0 16 32 re f");
  page("/Pattern cs /P scn 0 0 40 40 re f");
  rows = renderBoth();
  EXPECT_EQ(colourAt(rows, 12, 5), "blue");  // level 1's right half
  EXPECT_EQ(colourAt(rows, 6, 5), "blue");   // level 2's right half
  EXPECT_EQ(colourAt(rows, 0, 5), "black");  // the innermost level
  d = &m;
}

TEST_F(TilingPage, HostileGeometryStaysBoundedAndNeverFaults) {
  // Numbers past what a float holds in either direction, written as PDF writes numbers.
  const std::string big = "1000000000000000000000000000000", tiny = "0.000000000000000000000000000001";
  struct Case {
    const char* name;
    std::string entries;
    bool draws;  // whether some pixel of the fill must be painted
  };
  const Case cases[] = {
      {"huge steps", "/BBox [0 0 4 4] /XStep " + big + " /YStep " + big, true},
      {"tiny steps", "/BBox [0 0 4 4] /XStep " + tiny + " /YStep " + tiny, true},
      {"zero steps", "/BBox [0 0 4 4] /XStep 0 /YStep 0", true},
      {"negative steps", "/BBox [0 0 4 4] /XStep -4 /YStep -4", true},
      {"huge box", "/BBox [-" + big + " -" + big + " " + big + " " + big + "] /XStep 4 /YStep 4", false},
      {"huge matrix", "/BBox [0 0 4 4] /XStep 4 /YStep 4 /Matrix [" + big + " 0 0 " + big + " 0 0]", false},
      {"tiny matrix", "/BBox [0 0 4 4] /XStep 4 /YStep 4 /Matrix [" + tiny + " 0 0 " + tiny + " 0 0]", false},
      {"singular matrix", "/BBox [0 0 4 4] /XStep 4 /YStep 4 /Matrix [1 1 1 1 0 0]", false},
      {"far offset", "/BBox [0 0 4 4] /XStep 4 /YStep 4 /Matrix [1 0 0 1 " + big + " -" + big + "]", false},
      {"inverted box", "/BBox [4 4 0 0] /XStep 4 /YStep 4", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemDoc doc;
    d = &doc;
    pattern("P", std::string("/PaintType 1 ") + c.entries, "0 g -2 -2 8 8 re f");
    page("/Pattern cs /P scn 0 0 40 40 re f");
    std::string rows = renderBoth();
    int black = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 40; x++) black += colourAt(rows, x, y) == "black";
    if (c.draws) {
      EXPECT_GT(black, 0);
    }
    d = &m;
  }
}

TEST_F(TilingPage, MissingDictionaryEntriesFailWithTheirMessage) {
  struct Case {
    const char* entries;
    const char* message;
  };
  const Case cases[] = {
      {"/TilingType 1 /XStep 4 /YStep 4 /BBox [0 0 4 4]", "no paint type"},
      {"/PaintType 1 /XStep 4 /YStep 4 /BBox [0 0 4 4]", "no tiling type"},
      {"/PaintType 1 /TilingType 1 /YStep 4 /BBox [0 0 4 4]", "no xstep"},
      {"/PaintType 1 /TilingType 1 /XStep 4 /BBox [0 0 4 4]", "ystep for a pattern"},
      {"/PaintType 1 /TilingType 1 /XStep 4 /YStep 4", "no bbox"},
      {"/PaintType 1 /TilingType 1 /XStep 4 /YStep 4 /BBox [0 0 4]", "no bbox"},
      {"/PaintType 1 /TilingType 1 /XStep 4 /YStep 4 /BBox [0 0 4 4] /Matrix [1 0 0]", "pattern matrix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    ZPObj dict = m.value(std::string("<< ") + c.entries + " >>", ZPOBJ_DICT);
    RipPatternDict out{};
    dvkErrorClear();
    EXPECT_EQ(parsePatternDict(dict.payload.dict, &out), DVK_ERR_NO_SUCH_OBJECT);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find(c.message), std::string::npos) << dvkErrorGetMessage();
  }
  ZPObj dict = m.value("<< /PaintType 2 /TilingType 3 /XStep 4.5 /YStep -2 /BBox [4 6 0 1] /Matrix [2 0 0 2 1 1] >>",
                       ZPOBJ_DICT);
  RipPatternDict out{};
  ASSERT_EQ(parsePatternDict(dict.payload.dict, &out), 0);
  EXPECT_EQ(out.paintType, 2);
  EXPECT_FLOAT_EQ(out.xStep, 4.5f);
  EXPECT_FLOAT_EQ(out.yStep, -2.0f);
  EXPECT_FLOAT_EQ(out.bbox.left, 0.0f);
  EXPECT_FLOAT_EQ(out.bbox.top, 6.0f);
  EXPECT_FLOAT_EQ(out.matrix.a, 2.0f);
  // A pattern with a broken dictionary fails the page's fill with that error.
  pattern("P", "/PaintType 1 /BBox [0 0 4 4] /XStep 4", "0 g 0 0 4 4 re f");
  page("/Pattern cs /P scn 0 0 40 40 re f");
  std::string rows;
  EXPECT_NE(render(&rows), 0);
}

TEST_F(TilingPage, MemoryRunsPaintPatternsIntoTheirBitmap) {
  pattern("P", "/PaintType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4", kStripes);
  page("/Pattern cs /P scn 0 0 40 40 re f");
  ZPPage* p = zpDocGetPage(m.doc, 0);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(zpPageLoadContents(p), 0);
  RipVisualSource source{p->head->next, ZPRect{40, 0, 0, 40}, nullptr};
  int width = 0, height = 0;
  float left = 0, bottom = 0;
  uint8_t* pixels = ripVisualsToMem(p, &source, 1.0f, &width, &height, &left, &bottom);
  ASSERT_NE(pixels, nullptr) << dvkErrorGetMessage();
  // The picture may hold a margin around the bounds: page point (x, y) is at column x - left, and
  // its row counts down from the top at bottom + height.
  int wrong = 0, seen = 0;
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++) {
      int column = x - static_cast<int>(left), row = static_cast<int>(bottom) + height - 1 - y;
      if (column < 0 || column >= width || row < 0 || row >= height) continue;
      const uint8_t* px = pixels + (static_cast<size_t>(row) * width + column) * 4;
      bool red = x % 4 < 2;
      seen++;
      wrong += !(px[0] == (red ? 255 : 0) && px[1] == 0 && px[2] == (red ? 0 : 255));
    }
  EXPECT_EQ(seen, 1600) << width << "x" << height << " from " << left << "," << bottom;
  EXPECT_EQ(wrong, 0);
  free(pixels);
  zpPageRelease(p);
}

TEST(RipPatternStack, CellsPushAndPopOnTheTargetBitmap) {
  RendStruct rs{};
  RendBitmap outer{};
  rs.out.target = &outer;
  RendBitmap* first = ripPatternCreate(&rs);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->outer, &outer);
  EXPECT_EQ(first->data, nullptr);
  RendBitmap* second = ripPatternCreate(&rs);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(rs.out.target, second);
  EXPECT_EQ(second->outer, first);
  second->data = static_cast<uint8_t*>(malloc(8));  // the release frees the cell's pixels
  ripPatternRelease(&rs);
  EXPECT_EQ(rs.out.target, first);
  ripPatternRelease(&rs);
  EXPECT_EQ(rs.out.target, &outer);
}

}  // namespace
