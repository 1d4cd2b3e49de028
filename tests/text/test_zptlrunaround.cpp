// Run-around: profiles of boxes beside pictures and other boxes, the free span of a line, and text
// laid out in a box over a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "text/zptlchars.h"
#include "pdf/zpfdict.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "pdf/zpserialise.h"
#include "runtime/ichar.h"
#include "text/test_zptline_fixture.h"
#include "tool_testutil.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlparabreak.h"
#include "text/zptlreflow.h"
#include "text/zptlrunaround.h"
#include "text/zptlstyle.h"

namespace {

// A 400 x 400 page with one line of text (for its font) and a picture at x 40..120, y 150..250.
class RunaroundTest : public TextLineTest {
 protected:
  ZPVisual* picture = nullptr;
  ZPVisual* shape = nullptr;  // a filled rectangle at x 340..380, y 60..180
  uint8_t savedSwitch = 0;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(TextLineTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(loadPage("q 80 0 0 100 40 150 cm /Im Do Q"));
    savedSwitch = zpSetRunaroundOn(1);
  }

  // The page with a line of text for its font, a filled rectangle and what is given (/Im draws the
  // picture). Only before any line is made: the lines die with the page.
  void loadPage(const std::string& pictureContent) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def 1 begincodespacerange"
        " <00> <FF> endcodespacerange 1 beginbfrange <20> <7E> <0020> endbfrange endcmap CMapName currentdict"
        " /CMap defineresource pop end end";
    std::string toUnicode = "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream";
    std::string image =
        "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8"
        " /Filter /ASCIIHexDecode /Length 3 >>\nstream\n80>\nendstream";
    model = nullptr;
    picture = shape = nullptr;
    ZPVisual* first = loadContent("BT /F1 10 Tf 100 380 Td (A) Tj ET " + pictureContent + " 0.5 g 340 60 40 120 re f",
                                  "0 0 400 400", "<< /Font << /F1 " + fontDict() + " >> /XObject << /Im 6 0 R >> >>",
                                  {toUnicode, image});
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
    for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
      if (!model) model = zpVisualAsText(v);
      if (zpVisualIsImage(v)) picture = v;
      if (zpVisualGetType(v) == ZPVISUAL_PATH && zpVisualIsFilled(v)) shape = v;
    }
    ASSERT_NE(model, nullptr);
    ASSERT_NE(picture, nullptr);
    font = model->font;
    control = zpDocCreateControlFont(doc);
    ASSERT_NE(control, nullptr) << dvkErrorGetMessage();
  }

  void TearDown() override {
    zpSetRunaroundOn(savedSwitch);
    TextLineTest::TearDown();
  }

  // A new box over the rectangle (top, left, bottom, right), its first line kept for clearing.
  ZPTextGalley* newBox(ZPRect rect, float size = 10) {
    ZPTLine* first = zpPageAddTextGalley(page, &rect, font, size, 0);
    EXPECT_NE(first, nullptr) << dvkErrorGetMessage();
    return first ? keep(first)->galley : nullptr;
  }

  // Types the text at the end of the box's story in 10-point type; '\r' is a line break.
  void type(ZPTextGalley* g, const std::string& text) {
    ZPTLine* first = g->firstLine;
    for (char c : text) {
      int rc = c == '\r' ? zpTLInsertCharCode(first, first->count - 1, ZPTL_LINE_BREAK, control, 10)
                         : zpTLInsertChar(first, first->count - 1, char16_t(c), font, 10, nullptr, nullptr);
      ASSERT_EQ(rc, 0) << dvkErrorGetMessage();
    }
  }

  // The box's lines that hold characters, in order.
  static std::vector<ZPTLine*> linesOf(ZPTextGalley* g) {
    std::vector<ZPTLine*> lines;
    for (ZPTLine* l = g->firstLine; l && l->galley == g; l = l->next)
      if (l->count > 0) lines.push_back(l);
    return lines;
  }

  // The largest left and right intrusions of the samples at heights y0..y1 of the box (page y).
  static void intrusions(ZPTextGalley* g, float y0, float y1, float* left, float* right) {
    *left = *right = 0;
    const ZPRect& r = g->group.header.bbox;
    for (int32_t j = 0; j < g->runaroundCount; j++) {
      float y = r.bottom + g->runaround[j][ZPRA_T] * (r.top - r.bottom);
      if (y < y0 || y > y1) continue;
      *left = std::max(*left, g->runaround[j][ZPRA_LEFT]);
      *right = std::max(*right, g->runaround[j][ZPRA_RIGHT]);
    }
  }
};

// Where an obstacle lies across a box 200 wide decides which side the text keeps.
TEST_F(RunaroundTest, ObstacleSendsTheTextToTheWiderSideAndABackgroundPushesNothing) {
  struct Case {
    const char* name;
    float left, right;          // obstacle's x range; the box runs from 100 to 300
    float wantLeft, wantRight;  // intrusions at the obstacle's height
  } cases[] = {
      {"middle, more room on the right", 140, 180, 80, 0},
      {"middle, more room on the left", 220, 260, 0, 80},
      {"middle, equal room goes right", 180, 220, 120, 0},
      {"over the left edge", 60, 150, 50, 0},
      {"over the right edge", 250, 340, 0, 50},
      {"wider than the box", 50, 350, 0, 0},
      {"beside the box", 310, 360, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTextGalley* g = newBox(ZPRect{300, 100, 100, 300});
    ASSERT_NE(g, nullptr);
    ZPRect o{220, c.left, 180, c.right};
    ZPQuad q;
    dvkRectToQuad(&q, &o);
    ASSERT_EQ(zpPageComputeGalleyRunaround(g, picture, &q, 0), 0) << dvkErrorGetMessage();
    ASSERT_TRUE(zpGalleyHasRunaround(g));
    EXPECT_EQ(g->runaroundCount, 40);  // two samples per point of the 10-point type over 200 points
    float left, right;
    intrusions(g, 185, 215, &left, &right);
    EXPECT_NEAR(left, c.wantLeft, 0.01);
    EXPECT_NEAR(right, c.wantRight, 0.01);
    intrusions(g, 100, 175, &left, &right);
    EXPECT_EQ(left + right, 0) << "nothing below the obstacle";
    // The gap grows the obstacle on every side.
    if (c.wantLeft > 0 && c.left > 100) {
      zpGalleyDropRunaround(g);
      ASSERT_EQ(zpPageComputeGalleyRunaround(g, picture, &q, 5), 0);
      intrusions(g, 185, 215, &left, &right);
      EXPECT_NEAR(left, c.wantLeft + 5, 0.01);
    }
  }
}

// A box whose type is tiny (or that holds no type) must not ask for a sample every hundredth of a
// point: samples stay at most two per point, and at most kRunaroundMaxSamples for a huge box.
TEST_F(RunaroundTest, ProfileOfTinyTypeHasBoundedSamples) {
  ZPTextGalley* g = newBox(ZPRect{300, 100, 100, 300});
  ASSERT_NE(g, nullptr);
  ZPTLine* l = g->firstLine;
  for (int i = 0; i < 5; i++) ASSERT_EQ(zpTLInsertChar(l, 0, u'a', font, 1e-6f, nullptr, nullptr), 0);
  ZPRect o{220, 140, 180, 180};
  ZPQuad q;
  dvkRectToQuad(&q, &o);
  ASSERT_EQ(zpPageComputeGalleyRunaround(g, picture, &q, 0), 0) << dvkErrorGetMessage();
  EXPECT_GT(g->runaroundCount, 0);
  EXPECT_LE(g->runaroundCount, 400);
  float left, right;
  intrusions(g, 185, 215, &left, &right);
  EXPECT_NEAR(left, 80, 0.01);

  // A box far taller than any page, from a damaged file.
  ZPTextGalley* tall = newBox(ZPRect{300, 100, 100, 300});
  ASSERT_NE(tall, nullptr);
  tall->group.header.bbox = ZPRect{1e9f, 100, 0, 300};
  dvkRectToQuad(&tall->group.header.quad, &tall->group.header.bbox);
  ASSERT_EQ(zpPageComputeGalleyRunaround(tall, picture, &q, 0), 0) << dvkErrorGetMessage();
  EXPECT_EQ(tall->runaroundCount, kRunaroundMaxSamples);
  // A box of no height or of numbers that are no numbers has no profile.
  tall->group.header.bbox = ZPRect{NAN, 100, 0, 300};
  dvkRectToQuad(&tall->group.header.quad, &tall->group.header.bbox);
  zpGalleyDropRunaround(tall);
  EXPECT_EQ(zpPageComputeGalleyRunaround(tall, picture, &q, 0), 0);
  EXPECT_FALSE(zpGalleyHasRunaround(tall));
}

TEST_F(RunaroundTest, AProfileSmallerThanTheBoxNeedsIsAnError) {
  ZPTextGalley* g = newBox(ZPRect{300, 100, 100, 300});
  ASSERT_NE(g, nullptr);
  g->runaround = static_cast<float(*)[4]>(calloc(3, sizeof(float[4])));
  g->runaroundCount = 3;
  ZPRect o{220, 140, 180, 180};
  ZPQuad q;
  dvkRectToQuad(&q, &o);
  dvkErrorClear();
  EXPECT_EQ(zpPageComputeGalleyRunaround(g, picture, &q, 0), 1);
  EXPECT_STREQ(dvkErrorGetMessage(), "Profile too small for galley");
  EXPECT_EQ(g->runaroundCount, 3);
}

// A line takes the free span of its box at its height; a span under 5 points leaves its flag alone.
TEST_F(RunaroundTest, LineTakesTheFreeSpanAtItsHeight) {
  ZPTextGalley* g = newBox(ZPRect{300, 100, 100, 300});
  ASSERT_NE(g, nullptr);
  ZPTLine* l = g->firstLine;
  ASSERT_EQ(zpTLInsertChar(l, 0, u'a', font, 10, nullptr, nullptr), 0);
  zpTLMeasureLine(l);
  ZPRect o{220, 140, 180, 180};
  ZPQuad q;
  dvkRectToQuad(&q, &o);
  ASSERT_EQ(zpPageComputeGalleyRunaround(g, picture, &q, 0), 0);
  // On the obstacle's height: beside it. The quad follows the baseline and comes back with it.
  const float baseline = l->baseline;
  EXPECT_EQ(zpTLApplyRunaround(l, 200, 0), 1);
  EXPECT_TRUE(zpTLHasRunaround(l));
  EXPECT_NEAR(l->left, 180, 0.01);
  EXPECT_NEAR(l->right, 300, 0.01);
  EXPECT_EQ(zpTLApplyRunaround(l, 200, 0), 1);
  EXPECT_NEAR(l->left, 180, 0.01) << "applying twice at one baseline moves nothing";
  // Above the obstacle: the whole box, and the flag goes.
  EXPECT_EQ(zpTLApplyRunaround(l, 260, 0), 0);
  EXPECT_FALSE(zpTLHasRunaround(l));
  ZPRect at;
  dvkQuadBounds(&at, &l->quad);
  EXPECT_NEAR(at.bottom, l->box.bottom + 260 - baseline, 0.01);

  // An obstacle that leaves 3 points: the span is written but the flag does not change.
  zpGalleyDropRunaround(g);
  ZPRect narrow{220, 103, 180, 297};
  dvkRectToQuad(&q, &narrow);
  ASSERT_EQ(zpPageComputeGalleyRunaround(g, picture, &q, 0), 0);
  EXPECT_EQ(zpTLApplyRunaround(l, 200, 0), 0);
  EXPECT_FALSE(zpTLHasRunaround(l));
  EXPECT_NEAR(l->right - l->left, 3, 0.01);

  // Mirrored for right-to-left text: the intrusions change sides.
  zpGalleyDropRunaround(g);
  dvkRectToQuad(&q, &o);
  ASSERT_EQ(zpPageComputeGalleyRunaround(g, picture, &q, 0), 0);
  zpGalleyMirrorRunaround(g);
  float left, right;
  intrusions(g, 185, 215, &left, &right);
  EXPECT_NEAR(left, 0, 0.01);
  EXPECT_NEAR(right, 80, 0.01);
}

// The page set-up: a picture the box's text already runs over stays covered, also when another
// box over it (looked at after this one) leaves it free; with the switch off nothing is computed.
TEST_F(RunaroundTest, PageSetUpLeavesPicturesUnderExistingTextAlone) {
  ZPTextGalley* empty = newBox(ZPRect{240, 60, 160, 110});  // over the picture, holding no text
  ZPTextGalley* g = newBox(ZPRect{350, 30, 50, 330});
  ASSERT_TRUE(empty && g);
  ASSERT_EQ(page->galleys, g) << "the newest box is looked at first";
  std::u16string words;
  for (int i = 0; i < 120; i++) words += u"word ";
  ZPTLine* first = g->firstLine;
  for (char16_t u : words) ASSERT_EQ(zpTLInsertChar(first, first->count - 1, u, font, 10, nullptr, nullptr), 0);
  ASSERT_EQ(zpSetRunaroundOn(0), 1);
  ASSERT_EQ(zpTLReflow(first, 0, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpPageInitRunaround(page), 0);
  EXPECT_FALSE(zpGalleyHasRunaround(g)) << "run-around is off";
  zpSetRunaroundOn(1);
  EXPECT_EQ(zpPageInitRunaround(page), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpVisualGetRunaround(page, picture), 0);
  EXPECT_FALSE(zpGalleyHasRunaround(g));
  EXPECT_EQ(zpVisualGetRunaround(page, &g->group.header), 1);
}

// Text flows around a picture: a box over it lays its lines beside it, none overlapping it, and
// the lines above and below it use the whole width.
TEST_F(RunaroundTest, TextInABoxOverAPictureRunsBesideIt) {
  ZPTextGalley* g = newBox(ZPRect{350, 30, 50, 330});
  ASSERT_NE(g, nullptr);
  std::u16string words;
  for (int i = 0; i < 200; i++) words += u"word ";
  ZPTLine* first = g->firstLine;
  for (char16_t u : words) ASSERT_EQ(zpTLInsertChar(first, first->count - 1, u, font, 10, nullptr, nullptr), 0);
  ASSERT_EQ(zpVisualSetRunaround(page, picture, 1), 0);
  ASSERT_EQ(zpGalleyComputeRunaround(g, 10), 0) << dvkErrorGetMessage();
  ASSERT_TRUE(zpGalleyHasRunaround(g));
  ASSERT_EQ(zpTLReflow(first, 0, nullptr), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(zpGalleyHasRunaround(g)) << "the profile stays";

  const ZPRect pic = picture->bbox;
  int beside = 0, above = 0, below = 0;
  std::string trace;
  for (ZPTLine* l = zpTLGetFirstLine(first); l; l = l->next) {
    if (l->count == 0 || l->galley != g || zpTLIsAllClipped(l)) continue;
    ZPRect r = l->box;
    trace += std::to_string(int(r.left)) + ".." + std::to_string(int(r.right)) + "@" + std::to_string(int(r.bottom)) +
             " ";
    for (int32_t i = 0; i < l->count; i++) {
      ZPRect c = l->chars[i]->bbox;
      bool overlaps = c.right > pic.left && c.left < pic.right && c.top > pic.bottom && c.bottom < pic.top;
      EXPECT_FALSE(overlaps) << "character " << i << " of the line at " << l->baseline << " lies over the picture";
    }
    // The gap kept around the picture is the box's type size.
    if (r.top > pic.bottom - 10 && r.bottom < pic.top + 10) {
      beside++;
      EXPECT_GE(r.left, pic.right + 10 - 0.01f) << "a line at the picture's height starts after it and its gap";
      EXPECT_TRUE(zpTLHasRunaround(l));
    } else {
      EXPECT_LT(r.left, pic.left) << "a line above or below the picture uses the whole width";
      (r.bottom >= pic.top ? above : below)++;
    }
  }
  EXPECT_GE(beside, 8) << trace;
  EXPECT_GE(above, 4) << trace;
  EXPECT_GE(below, 2) << trace;

  // Opened again as read, the page keeps that layout: the gap is taken from the lines beside the
  // picture, and the profile intrudes no further than they do.
  page->editCount = 0;
  ASSERT_EQ(zpGalleyComputeRunaround(g, 20), 0) << dvkErrorGetMessage();
  EXPECT_NEAR(zpVisualGetRunaroundOffset(page, picture, -1), 10, 1);
  for (ZPTLine* l = zpTLGetFirstLine(first); l; l = l->next) {
    if (l->count == 0 || l->galley != g || zpTLIsAllClipped(l)) continue;
    float left = 0, right = 0, leftIn = 0, rightIn = 0;
    if (zpTLGetRunaroundSpan(l, &left, &right, &leftIn, &rightIn)) {
      EXPECT_LE(left, l->box.left + 0.01f) << l->baseline;
    }
  }
}

// Another box whose text lies over this one is an obstacle as a whole, unless it is taken out.
TEST_F(RunaroundTest, TextOfAnotherBoxIsAnObstacle) {
  ZPTextGalley* a = newBox(ZPRect{350, 30, 50, 330});
  ZPTextGalley* b = newBox(ZPRect{300, 250, 260, 330});
  ASSERT_TRUE(a && b);
  ASSERT_EQ(zpVisualSetRunaround(page, picture, 0), 0);
  ZPTLine* l = b->firstLine;
  for (char16_t u : std::u16string(u"word word word word")) ASSERT_EQ(zpTLInsertChar(l, l->count - 1, u, font, 10, nullptr, nullptr), 0);
  ASSERT_EQ(zpTLReflow(l, 0, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpGalleyComputeRunaround(a, 10), 0) << dvkErrorGetMessage();
  float left, right;
  intrusions(a, 270, 290, &left, &right);
  EXPECT_NEAR(left, 0, 0.01);
  EXPECT_NEAR(right, 330 - (250 - 10), 0.01);
  intrusions(a, 50, 240, &left, &right);
  EXPECT_EQ(left + right, 0);
  ASSERT_EQ(zpVisualSetRunaround(page, &b->group.header, 0), 0);
  EXPECT_EQ(zpVisualGetRunaround(page, &b->group.header), 0);
  ASSERT_EQ(zpGalleyComputeRunaround(a, 10), 0);
  EXPECT_FALSE(zpGalleyHasRunaround(a));
}

// The same on a page that reportlab made with a photograph-like picture: the saved file, read by
// pdftotext, has no word over the picture and words beside it.
TEST_F(RunaroundTest, SavedTextRunsBesideAReportlabPicture) {
  const std::string script =
      "import sys\n"
      "from PIL import Image\n"
      "from reportlab.pdfgen import canvas\n"
      "from reportlab.lib.utils import ImageReader\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(400, 400))\n"
      "c.setFont('Helvetica', 10)\n"
      "c.drawString(30, 380, 'Heading')\n"
      "im = Image.new('RGB', (40, 50), (30, 120, 200))\n"
      "c.drawImage(ImageReader(im), 200, 150, width=100, height=100)\n"
      "c.showPage()\n"
      "c.save()\n";
  std::string py = dir.file("picture.py"), in = dir.file("picture.pdf"), out = dir.file("flowed.pdf");
  writeFile(py, script);
  ToolRun made = run("/usr/bin/python3 " + q(py) + " " + q(in));
  if (made.status != 0 && made.out.find("ModuleNotFoundError") != std::string::npos) GTEST_SKIP() << made.out;
  ASSERT_EQ(made.status, 0) << made.out;
  close();
  doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  picture = nullptr;
  model = nullptr;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v)) {
    if (!model) model = zpVisualAsText(v);
    if (zpVisualIsImage(v)) picture = v;
  }
  ASSERT_TRUE(picture && model);
  font = model->font;
  ZPTextGalley* g = newBox(ZPRect{350, 30, 50, 370});
  ASSERT_NE(g, nullptr);
  ZPTLine* first = g->firstLine;
  for (int i = 0; i < 160; i++)
    for (char16_t u : std::u16string(u"text ")) ASSERT_EQ(zpTLInsertChar(first, first->count - 1, u, font, 10, nullptr, nullptr), 0);
  ASSERT_EQ(zpGalleyComputeRunaround(g, 10), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpTLReflow(first, 0, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();

  // pdftotext measures from the page's top: the picture spans y 150..250 from 400 down.
  ToolRun text = runStdout("pdftotext -q -bbox -f 1 -l 1 " + q(out) + " - 2>/dev/null");
  ASSERT_EQ(text.status, 0);
  std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  int words = 0, beside = 0;
  std::istringstream lines(text.out);
  for (std::string l; std::getline(lines, l);) {
    std::smatch m;
    if (!std::regex_search(l, m, word) || m[5] != "text") continue;
    words++;
    double x0 = std::stod(m[1]), y0 = 400 - std::stod(m[4]), x1 = std::stod(m[3]), y1 = 400 - std::stod(m[2]);
    EXPECT_FALSE(x1 > 200 && x0 < 300 && y1 > 150 && y0 < 250) << "a word over the picture at " << x0 << "," << y0;
    if (y1 > 150 && y0 < 250) {
      beside++;
      EXPECT_LT(x1, 200) << "more room is left of the picture";
    }
  }
  EXPECT_EQ(words, 160);
  EXPECT_GE(beside, 20);
}

// Only the part of a picture that its clip lets show pushes text.
TEST_F(RunaroundTest, AClippedPictureCountsOnlyWhereItShows) {
  ASSERT_NO_FATAL_FAILURE(loadPage("q 40 150 40 100 re W n q 80 0 0 100 40 150 cm /Im Do Q Q"));
  ZPTextGalley* g = newBox(ZPRect{350, 30, 50, 330});
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(zpGalleyComputeRunaround(g, 10), 0) << dvkErrorGetMessage();
  float left, right;
  intrusions(g, 160, 240, &left, &right);
  EXPECT_NEAR(left, 80 + 10 - 30, 0.01);
  EXPECT_NEAR(right, 0, 0.01);
}

// A box widens to the nearest obstacle beside it, and a column box goes back to its saved width.
TEST_F(RunaroundTest, BoxWidensUpToItsNeighbourAndAColumnGoesBack) {
  ZPTextGalley* a = newBox(ZPRect{300, 30, 260, 100});
  ZPTextGalley* b = newBox(ZPRect{310, 250, 250, 330});
  ASSERT_TRUE(a && b);
  ASSERT_EQ(zpGalleyComputeRunaround(a, 10), 0) << dvkErrorGetMessage();
  zpSetRunaroundOn(0);
  EXPECT_EQ(zpGalleyFitColumn(a, 15), 0);
  EXPECT_NEAR(a->group.header.bbox.right, 100, 0.01);
  zpSetRunaroundOn(1);
  EXPECT_EQ(zpGalleyFitColumn(a, 15), 1) << dvkErrorGetMessage();
  EXPECT_NEAR(a->group.header.bbox.left, 30, 0.01);
  EXPECT_NEAR(a->group.header.bbox.right, 235, 0.01);
  EXPECT_EQ(zpGalleyFitColumn(a, 15), 0) << "already as wide as it gets";
  ASSERT_EQ(zpDictPutInt(zpGalleyGetAttribs(&a->group.header), "GalleyColumn", 1), 0);
  EXPECT_EQ(zpGalleyFitColumn(a, 15), 1);
  EXPECT_NEAR(a->group.header.bbox.right, 100, 0.01);
}

// A shape beside a box that grows down by 20 stretches: what lies below the box's old bottom moves
// down with it, what lies beside the box moves by its share of the band, what lies above stays.
TEST_F(RunaroundTest, ShapeBesideAGrowingBoxStretches) {
  ASSERT_NE(shape, nullptr);
  const ZPRect band{200, 30, 100, 330};
  ASSERT_EQ(zpVisualStretch(page, shape, &band, 20, page->quadSpace), 0) << dvkErrorGetMessage();
  EXPECT_NEAR(shape->bbox.bottom, 40, 0.5);
  EXPECT_NEAR(shape->bbox.top, 176, 0.5);
  EXPECT_NEAR(shape->bbox.left, 340, 0.5);
  const ZPRect above{50, 30, 20, 330};
  ASSERT_EQ(zpVisualStretch(page, shape, &above, 20, page->quadSpace), 0);
  EXPECT_NEAR(shape->bbox.top, 176, 0.5);
  // Pictures are scaled through the selection, which is still to come.
  EXPECT_EQ(zpVisualStretch(page, picture, &band, 20, page->quadSpace), DVK_ERR_NOT_IN_VERSION);
}

// Opening a page fits the profile to the text beside a picture: a line there that a line break
// ends in the middle of a phrase ended only for the picture, and loses the break. A line that
// closes a sentence, a blank line and the lines above the picture keep theirs. The lines beside the
// picture start further right than those above it, which the profile explains: no paragraph break.
TEST_F(RunaroundTest, OpeningAPageDropsTheLineBreaksOnlyThePictureMade) {
  ZPTextGalley* g = newBox(ZPRect{350, 30, 50, 330});
  ASSERT_NE(g, nullptr);
  std::string text;
  for (int i = 0; i < 22; i++) text += i == 9 ? "word word all done.\r" : i == 11 ? "\r" : "word word word word\r";
  ASSERT_NO_FATAL_FAILURE(type(g, text));
  ASSERT_EQ(zpGalleyComputeRunaround(g, 10), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpTLReflow(g->firstLine, 0, nullptr), 0) << dvkErrorGetMessage();
  std::vector<ZPTLine*> lines = linesOf(g);
  ASSERT_GE(lines.size(), 22u);
  std::vector<std::u16string> before;
  for (ZPTLine* l : lines) before.push_back(this->text(l));
  page->editCount = 0;  // as a file gives the page: laid out, nothing unsaved

  ASSERT_EQ(zpPageInitRunaround(page), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpVisualGetRunaround(page, picture), 1) << "the text runs beside the picture, not over it";
  int dropped = 0, besideKept = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    ZPTLine* l = lines[i];
    SCOPED_TRACE(testing::Message() << "line " << i << " at " << l->baseline);
    const bool beside = zpTLGetRunaroundSpan(l, nullptr, nullptr, nullptr, nullptr) != 0;
    const bool hadBreak = before[i].back() == u'\r';
    const bool phraseOpen = before[i].size() > 1 && before[i][before[i].size() - 2] == u'd';
    if (beside && hadBreak && phraseOpen) {
      dropped++;
      EXPECT_FALSE(zpTLEndsWithLineBreak(l));
      EXPECT_EQ(this->text(l), before[i].substr(0, before[i].size() - 1));
    } else {
      EXPECT_EQ(this->text(l), before[i]);
      if (beside && hadBreak) besideKept++;
    }
    if (l->baseline > 270) {
      EXPECT_FALSE(beside) << "above the picture";
    }
  }
  EXPECT_GE(dropped, 5);
  EXPECT_EQ(besideKept, 2) << "the sentence's end and the blank line";
}

// Whether a line's text closes a phrase decides whether its line break stays.
TEST(RunaroundPhraseEnd, ALetterDigitOrJoiningMarkLeavesThePhraseOpen) {
  struct Case {
    std::u16string text;
    int closes;
  } cases[] = {
      {u"", 0},          {u"  ", 1},          {u"word", 0},   {u"word 42 \uE000", 0}, {u"word,", 0},
      {u"see (", 0},     {u"co\u00AD", 0},    {u"mail@", 0},  {u"end.", 1},            {u"done!", 1},
      {u"and so...", 0}, {u"...", 1},          {u"a...", 1},   {u"word. ", 1},          {u"x-", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(istrEndsPhrase(reinterpret_cast<const ichar*>(c.text.c_str())), c.closes)
        << std::string(c.text.begin(), c.text.end());
}

// A paragraph whose left edge moves from one line to the next holds two paragraphs: the line above
// the move ends with a paragraph mark. A first-line indent that the paragraph gives, a move under a
// point and the keep-together setting find nothing.
TEST_F(RunaroundTest, AMovedLeftEdgeIsAParagraphBreak) {
  struct Case {
    const char* name;
    int line;          // the line moved right
    float shift;
    float textIndent;  // of the paragraph
    bool keepTogether;
    int breakAfter;    // the line that gets the mark; -1 none
  } cases[] = {
      {"nothing moved", 2, 0, 0, false, -1},
      {"third line moved", 2, 20, 0, false, 1},
      {"third line moved, text kept together", 2, 20, 0, true, -1},
      {"third line moved under a point", 2, 0.5f, 0, false, -1},
      {"first line indented as the paragraph says", 0, 15, 15, false, -1},
      {"first line further than its indent", 0, 25, 15, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPTextGalley* g = newBox(ZPRect{350, 30, 50, 330});
    ASSERT_NE(g, nullptr);
    std::string words;
    for (int i = 0; i < 60; i++) words += "word ";
    ASSERT_NO_FATAL_FAILURE(type(g, words));
    ASSERT_EQ(zpTLReflow(g->firstLine, 0, nullptr), 0) << dvkErrorGetMessage();
    std::vector<ZPTLine*> lines = linesOf(g);
    ASSERT_GE(lines.size(), 5u);
    if (c.textIndent != 0) {
      ASSERT_EQ(zpTLSetParaRealAttr(lines[0], "TextIndent", c.textIndent), 0);
    }
    zpTLShiftLine(lines[c.line], c.shift, 0);
    zpTLMeasureLine(lines[c.line]);
    std::vector<std::u16string> before;
    for (ZPTLine* l : lines) before.push_back(text(l));
    const uint8_t kept = zpSetKeepTogether(c.keepTogether ? 1 : 0);
    dvkErrorClear();
    EXPECT_EQ(zpTLComputeIndentParaBreaks(g->firstLine), 0) << dvkErrorGetMessage();
    zpSetKeepTogether(kept);
    std::vector<ZPTLine*> after = linesOf(g);
    ASSERT_EQ(after.size(), lines.size());
    for (size_t i = 0; i < lines.size(); i++)
      EXPECT_EQ(text(after[i]), int(i) == c.breakAfter ? before[i] + u"\n" : before[i]) << "line " << i;
  }
}

// "Runaround" and "Offset" of a picture are kept where a save writes them: set, saved and opened
// again they read back, on any thread, and the saved page looks as it did.
TEST_F(RunaroundTest, ValuesOfAPictureSurviveASave) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"image XObject", "q 80 0 0 100 40 150 cm /Im Do Q"},
      {"inline image", "q 80 0 0 100 40 150 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(loadPage(c.content));
    const std::string in = contentFile(), out = dir.file("values.pdf");
    EXPECT_EQ(zpVisualGetRunaround(page, picture), 1) << "absent reads 1";
    EXPECT_EQ(zpVisualGetRunaroundOffset(page, picture, -1), -1);
    ASSERT_EQ(zpVisualSetRunaround(page, picture, 0), 0) << dvkErrorGetMessage();
    ASSERT_EQ(zpVisualSetRunaroundOffset(page, picture, 7.5f), 0) << dvkErrorGetMessage();
    EXPECT_EQ(zpVisualSetRunaroundOffset(page, picture, NAN), DVK_ERR_INVALID_ARG);
    int otherRunaround = -1;
    float otherOffset = -1;
    std::thread([&] {
      otherRunaround = zpVisualGetRunaround(page, picture);
      otherOffset = zpVisualGetRunaroundOffset(page, picture, -1);
    }).join();
    EXPECT_EQ(otherRunaround, 0);
    EXPECT_EQ(otherOffset, 7.5f);
    // An inline image's dictionary is written with its page's content, which an edit writes again.
    zpPageSetEdited(page);
    ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    close();
    doc = zpDocOpen(out.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    page = zpDocGetPage(doc, 0);
    ASSERT_NE(page, nullptr);
    picture = nullptr;
    for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v))
      if (zpVisualIsImage(v)) picture = v;
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(zpVisualGetRunaround(page, picture), 0);
    EXPECT_EQ(zpVisualGetRunaroundOffset(page, picture, -1), 7.5f);
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    ToolRun was = runStdout("pdftoppm -r 36 -gray " + q(in) + " 2>/dev/null");
    ToolRun now = runStdout("pdftoppm -r 36 -gray " + q(out) + " 2>/dev/null");
    ASSERT_EQ(was.status, 0);
    ASSERT_EQ(now.status, 0);
    EXPECT_FALSE(was.out.empty());
    EXPECT_TRUE(was.out == now.out) << "the saved page looks different";
  }
}

// A shape beside a growing box stretches point by point; a circle moves its centre and keeps its
// radius, and a circle segment too short to hold both is left alone.
TEST_F(RunaroundTest, ACircleBesideAGrowingBoxKeepsItsRadius) {
  ASSERT_NE(shape, nullptr);
  struct Case {
    const char* name;
    uint32_t count;
    float want[3];
  } cases[] = {
      {"circle", 3, {360, 104, 20}},
      {"circle without its radius", 2, {360, 120, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const float values[3] = {360, 120, 20};
    ZPPathSeg* seg = zpPathAllocSegment(page, ZPSEG_CIRCLE, values, c.count);
    ASSERT_NE(seg, nullptr);
    reinterpret_cast<ZPPath*>(shape)->segments = seg;
    const ZPRect band{200, 30, 100, 330};
    ASSERT_EQ(zpVisualStretch(page, shape, &band, 20, page->quadSpace), 0) << dvkErrorGetMessage();
    for (uint32_t i = 0; i < c.count; i++) EXPECT_NEAR(zpPathSegValues(seg)[i], c.want[i], 0.01) << i;
  }
}

}  // namespace
