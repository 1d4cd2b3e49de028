// The display switches of the thread that draws: "Show Fields" shades the characters of fields in
// text (and leaves form widgets as their appearances draw them), a document that shows changes
// paints its changed characters in the change colour, and the layout marks of the control font
// show only with Show Invisibles.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "document/doc_testutil.h"
#include "document/zpdoc_state.h"
#include "pdf/zpfarray.h"
#include "pdf/zpsettings.h"
#include "render/render.h"
#include "render/render_testutil.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "text/zptext.h"
#include "fonts/zpsysfonts.h"
#include "text/zptlfield.h"
#include "tool_testutil.h"

namespace {

// The raw RGB rows of a file run of page 0 of doc, width x height points at one pixel a point.
std::string rawRun(ZPDoc* doc, int width, int height, const std::string& path) {
  ZPRect area{(float)height, 0, 0, (float)width};
  Rip job{};
  job.doc = doc;
  job.page = zpDocGetPage(doc, 0);
  job.area = &area;
  job.width = (float)width;
  job.height = (float)height;
  job.bandBudget = 64;
  job.outputFormat = RIP_FORMAT_RAW;
  job.colourDevice = RIP_DEVICE_RGB;
  job.outputMode = 1;
  snprintf(job.fileName, sizeof job.fileName, "%s", path.c_str());
  EXPECT_EQ(ripRenderFile(&job), 0) << dvkErrorGetMessage();
  zpPageRelease(job.page);
  return readFile(path);
}

struct Rgb {
  int r, g, b;
};
Rgb at(const std::string& rows, int width, int height, int x, int y) {
  size_t i = ((size_t)(height - 1 - y) * width + x) * 3;
  if (i + 3 > rows.size()) return {-1, -1, -1};
  return {(uint8_t)rows[i], (uint8_t)rows[i + 1], (uint8_t)rows[i + 2]};
}

// Pixel counts of a run over the columns [x0, x1): tinted (its samples differ: a colour, not grey),
// and how many of those lean to one channel.
struct Tints {
  int tinted = 0, blue = 0, green = 0;
};
Tints tintsIn(const std::string& rows, int width, int height, int x0, int x1) {
  Tints t;
  for (int y = 0; y < height; y++)
    for (int x = x0; x < x1; x++) {
      Rgb p = at(rows, width, height, x, y);
      if (p.r == p.g && p.g == p.b) continue;
      t.tinted++;
      if (p.b > p.r + 60 && p.b > p.g + 60) t.blue++;
      if (p.g > p.r + 60 && p.g > p.b + 60) t.green++;
    }
  return t;
}

// Two black letters of 20 points on a 60 x 30 page: the first of them at x 2..~21, the second after.
class SwitchedText : public MemDocTest {
 protected:
  TempDir dir;
  ZPPage* page = nullptr;
  ZPVisual* first = nullptr;   // the first letter
  float split = 0;             // a column between the two letters
  int runs = 0;

  void SetUp() override {
    MemDocTest::SetUp();
    ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 60 30] /Contents @c /Resources << /Font << /F1 << /Type /Font "
                               "/Subtype /Type1 /BaseFont /Helvetica >> >> >>"),
              0);
    // The first letter carries the change id an earlier session's save wrote.
    m.stream("c", "BT /F1 20 Tf 2 8 Td /DravikCID << /CI 1 >> DP (H) Tj /DravikCID << /CI 0 >> DP (H) Tj ET");
    page = zpDocGetPage(m.doc, 0);
    ASSERT_NE(page, nullptr);
    int status = 0;
    for (ZPVisual* v = zpPageGetVisList(page, &status); v && !first; v = zpVisualWalkNext(v))
      if (zpVisualGetType(v) == ZPVISUAL_TEXT) first = v;
    ASSERT_NE(first, nullptr);
    split = zpVisualAsText(first)->header.bbox.right + 0.5f;
    ASSERT_LT(split, 40);
  }
  void TearDown() override {
    zpSetShowFields(0);
    zpSetShowInvisibles(1);
    zpDocSetShowChanges(m.doc, 0, 0);
    if (page) zpPageRelease(page);
  }
  std::string draw() { return rawRun(m.doc, 60, 30, dir.file("run" + std::to_string(runs++) + ".raw")); }
};

TEST_F(SwitchedText, ShowFieldsShadesTheCharactersOfAFieldInItsColourAtHalfOpacity) {
  ZPDict* field = zpDocCreateFieldDict(page, nullptr);
  ASSERT_NE(field, nullptr);
  ZPArray* blue = zpArrayCreate(m.doc, 3);
  ZPObj item;
  for (int i = 0; i < 3; i++) ASSERT_EQ(zpArraySet(blue, i, zpObjSetReal(i == 2 ? 1.0f : 0.0f, &item)), 0);
  ASSERT_EQ(zpDictPut(field, zpNameIntern("Colour"), zpObjSetArray(blue, &item)), 0);
  ZPDict* attribs = zpDictCreate(m.doc);
  ASSERT_EQ(zpDictPut(attribs, zpNameIntern("FID"), zpObjSetInt((int32_t)zpFieldGetId(field), &item)), 0);
  zpVisualAsText(first)->textAttribs = attribs;
  const ZPRect box = zpVisualAsText(first)->header.bbox;

  zpSetShowFields(0);
  const std::string plain = draw();
  EXPECT_EQ(tintsIn(plain, 60, 30, 0, 60).tinted, 0);  // grey text only

  zpSetShowFields(1);
  const std::string shaded = draw();
  // Inside the letter's box, away from its strokes, white under blue at half: (127, 127, 255).
  const int cx = (int)((box.left + box.right) / 2);
  const Rgb bg = at(shaded, 60, 30, cx, (int)box.top - 1);
  EXPECT_NEAR(bg.r, 128, 3);
  EXPECT_NEAR(bg.g, 128, 3);
  EXPECT_EQ(bg.b, 255);
  // The letter stays drawn over the shading, and the letter without a field is not shaded.
  EXPECT_GT(tintsIn(shaded, 60, 30, 0, (int)split).blue, 50);
  EXPECT_EQ(tintsIn(shaded, 60, 30, (int)split + 1, 60).tinted, 0);
  int dark = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < (int)split; x++) dark += at(shaded, 60, 30, x, y).r < 40;
  EXPECT_GT(dark, 20);
  // Outside the box the page is white.
  const Rgb outside = at(shaded, 60, 30, cx, (int)box.bottom - 3);
  EXPECT_EQ(outside.r + outside.g + outside.b, 3 * 255);
}

TEST_F(SwitchedText, ShownChangesPaintChangedCharactersInTheChangeColour) {
  ASSERT_EQ(zpVisualAsText(first)->ci, 1);
  ASSERT_EQ(zpSetChangeCol(0, 160, 0), 0);
  struct Case {
    int show;
    int greenFirst;  // the changed letter green
  } cases[] = {{0, 0}, {100000, 1}};
  for (const Case& c : cases) {
    zpDocSetShowChanges(m.doc, 0, c.show);
    const std::string rows = draw();
    const Tints changed = tintsIn(rows, 60, 30, 0, (int)split);
    if (c.greenFirst)
      EXPECT_GT(changed.green, 40) << "show " << c.show;
    else
      EXPECT_EQ(changed.tinted, 0) << "show " << c.show;
    // The character no edit touched (change id 0) keeps its black.
    EXPECT_EQ(tintsIn(rows, 60, 30, (int)split + 1, 60).tinted, 0) << "show " << c.show;
  }
}

// A Type 3 character whose procedure paints in the text's colour (d1) takes the change colour too.
class SwitchedType3 : public MemDocTest {};
TEST_F(SwitchedType3, ShownChangesPaintAChangedType3CharacterInTheChangeColour) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 60 30] /Contents @c /Resources << /Font << /T3 @t3 >> >>"), 0);
  m.define("t3", "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                 "/CharProcs << /a @sq >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
                 "/LastChar 97 /Widths [1000] >>");
  m.stream("sq", "1000 0 0 0 1000 1000 d1 100 100 800 800 re f");
  m.stream("c", "BT /T3 20 Tf 5 5 Td /DravikCID << /CI 2 >> DP (a) Tj ET");
  ASSERT_EQ(zpSetChangeCol(0, 160, 0), 0);
  TempDir dir;
  for (int show : {0, 100000}) {
    zpDocSetShowChanges(m.doc, 0, show);
    const std::string rows = rawRun(m.doc, 60, 30, dir.file("t3-" + std::to_string(show) + ".raw"));
    const Rgb inside = at(rows, 60, 30, 15, 15);
    if (show)
      EXPECT_TRUE(inside.r == 0 && inside.g == 160 && inside.b == 0) << inside.r << "," << inside.g << "," << inside.b;
    else
      EXPECT_TRUE(inside.r == 0 && inside.g == 0 && inside.b == 0) << inside.r << "," << inside.g << "," << inside.b;
  }
}

// The first letter made a layout mark (a paragraph mark of the control font, shown as the text
// editor shows marks: render mode fill): nothing is drawn there unless Show Invisibles is on, and
// then the frame of a glyph box; the letter beside it is drawn either way.
TEST_F(SwitchedText, ControlFontMarksAreDrawnOnlyWithShowInvisibles) {
  ZPFont* control = zpDocCreateControlFont(m.doc);
  ASSERT_NE(control, nullptr);
  zpVisualAsText(first)->font = control;
  const auto inkIn = [](const std::string& rows, int x0, int x1) {
    int ink = 0;
    for (int y = 0; y < 30; y++)
      for (int x = x0; x < x1; x++) ink += at(rows, 60, 30, x, y).r < 128;
    return ink;
  };
  zpSetShowInvisibles(0);
  const std::string hidden = draw();
  EXPECT_EQ(inkIn(hidden, 0, (int)split), 0);
  EXPECT_GT(inkIn(hidden, (int)split + 1, 60), 20);
  zpSetShowInvisibles(1);
  const std::string shown = draw();
  EXPECT_GT(inkIn(shown, 0, (int)split), 10);
  EXPECT_EQ(inkIn(shown, (int)split + 1, 60), inkIn(hidden, (int)split + 1, 60));
}

// A filled form made by reportlab: its widgets are drawn from their appearances whatever "Show
// Fields" says (it shades fields in text, not the form's widgets), so the page is the same.
TEST(SwitchedForm, ShowFieldsLeavesTheFormWidgetsAsTheirAppearancesDrawThem) {
  RENDER_FIXTURE_FILE_OF(file, "tools/annot_producers.py", "annot-fixtures", "reportlab-form");
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ZPDoc* doc = zpDocOpen(file.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  TempDir dir;
  zpSetShowFields(0);
  const std::string off = rawRun(doc, 300, 300, dir.file("off.raw"));
  zpSetShowFields(1);
  const std::string on = rawRun(doc, 300, 300, dir.file("on.raw"));
  zpSetShowFields(0);
  ASSERT_EQ(off.size(), 300u * 300 * 3);
  EXPECT_TRUE(off == on);
  // The text field's yellow background (x 20..220, y 200..224) is there in both.
  const Rgb fill = at(on, 300, 300, 210, 204);
  EXPECT_TRUE(fill.r > 240 && fill.g > 240 && fill.b < 30) << fill.r << "," << fill.g << "," << fill.b;
  zpDocClose(doc);
}

}  // namespace
