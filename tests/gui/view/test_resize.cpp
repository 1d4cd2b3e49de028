// Resizing pages from the view: the unit conversions, resizing about the centre or with the content,
// and long runs resized in batches that are each saved under a numbered name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/view/doc_testfiles.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageunits.h"
#include "gui/view/test_place_fixtures.h"
#include "pdf/zpfdict.h"
#include "pdf/zpserialise.h"
#include "pdf_bytes_testutil.h"
#include "platform/gui/msgbox.h"
#include "tool_testutil.h"

namespace {

using placetest::streamObject;

// Page 1: Letter, its lower-left quarter painted black. Page 2: 200 by 100 points turned a quarter.
std::string twoPagePdf(const TempDir& dir) {
  std::string path = dir.file("pages.pdf");
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                           streamObject("0 g 0 0 306 396 re f"),
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Rotate 90 >>"}));
  return path;
}

// The batch size is put back after each test.
class ResizeTest : public placetest::EngineTest {
 protected:
  int savedBatch = GetAppPrefs()->batchPages;
  void TearDown() override {
    GetAppPrefs()->batchPages = savedBatch;
    EngineTest::TearDown();
  }
};

ZPRect boxOf(ZPDoc* doc, int32_t index, const char* name) {
  ZPRect box{};
  ZPPage* page = zpDocGetPage(doc, index);
  EXPECT_NE(page, nullptr);
  if (!page) return box;
  if (std::string(name) == "CropBox")
    zpPageGetCropBox(page, &box);
  else
    zpPageGetMediaBox(page, &box);
  zpPageRelease(page);
  return box;
}

void expectBox(const ZPRect& box, float left, float bottom, float right, float top) {
  EXPECT_NEAR(box.left, left, 0.01);
  EXPECT_NEAR(box.bottom, bottom, 0.01);
  EXPECT_NEAR(box.right, right, 0.01);
  EXPECT_NEAR(box.top, top, 0.01);
}

int save(ZPDoc* doc, const std::string& path) { return zpSerialise(path.c_str(), doc, 0, 0, 1, 0, 0, nullptr, 0); }

// The grey levels of page `page` (1-based) of a file drawn by pdftoppm at 9 dpi (one pixel for
// eight points); empty when pdftoppm fails.
struct Grey {
  int width = 0, height = 0;
  std::string pixels;
  int at(int x, int y) const { return static_cast<unsigned char>(pixels[static_cast<size_t>(y * width + x)]); }
};
Grey drawn(const TempDir& dir, const std::string& file, int page) {
  std::string out = dir.file("drawn");
  Grey g;
  ToolRun r = run("pdftoppm -gray -r 9 -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                  q(file) + " " + q(out));
  if (r.status != 0) return g;
  std::istringstream in(readFile(out + ".pgm"));
  std::string magic;
  int most = 0;
  in >> magic >> g.width >> g.height >> most;
  in.get();
  g.pixels.assign(std::istreambuf_iterator<char>(in), {});
  if (magic != "P5" || g.pixels.size() != static_cast<size_t>(g.width * g.height)) g = Grey{};
  return g;
}

// The size of page n (1-based) as pdfinfo reads it, in points; {0, 0} when it cannot.
std::pair<double, double> pageSize(const std::string& file, int n) {
  std::string out = run("pdfinfo -f " + std::to_string(n) + " -l " + std::to_string(n) + " " + q(file)).out;
  std::string key = "Page " + std::string(n < 10 ? "   " : n < 100 ? "  " : " ") + std::to_string(n) + " size:";
  size_t at = out.find(key);
  double w = 0, h = 0;
  if (at == std::string::npos || sscanf(out.c_str() + at + key.size(), " %lf x %lf", &w, &h) != 2) return {0, 0};
  return {w, h};
}

}  // namespace

TEST_F(ResizeTest, UnitsConvertByTheUnitTableAndPercentFollowsTheShownPage) {
  TempDir dir;
  ZPDoc* doc = zpDocOpen(twoPagePdf(dir).c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* letter = zpDocGetPage(doc, 0);
  ZPPage* turned = zpDocGetPage(doc, 1);
  struct Case {
    ZPPage* page;
    int unit;
    float h, v;        // in the unit
    float ph, pv;      // in points
    double sh, sv;     // scale factors
  } cases[] = {
      {letter, UNIT_PERCENT, 50, 50, 306, 396, 0.5, 0.5},
      {letter, UNIT_INCHES, 8.5f, 11, 612, 792, 1, 1},
      {letter, UNIT_CENTIMETRES, 21.59f, 27.94f, 612, 792, 1, 1},
      {letter, UNIT_MILLIMETRES, 215.9f, 279.4f, 612, 792, 1, 1},
      {letter, UNIT_POINTS, 306, 792, 306, 792, 0.5, 1},
      {letter, UNIT_PICAS, 51, 33, 612, 396, 1, 0.5},
      // Shown turned: 100 wide and 200 high; the factors refer to the page's own axes.
      {turned, UNIT_PERCENT, 200, 100, 200, 200, 1, 2},
      {turned, UNIT_POINTS, 100, 400, 100, 400, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "unit " << c.unit << " " << c.h << " x " << c.v);
    float h = c.h, v = c.v;
    UnitToPoints(c.page, c.unit, &h, &v);
    EXPECT_NEAR(h, c.ph, 0.01);
    EXPECT_NEAR(v, c.pv, 0.01);
    PointsToUnit(c.page, c.unit, &h, &v);
    EXPECT_NEAR(h, c.h, 0.001);
    EXPECT_NEAR(v, c.v, 0.001);
    double sh = 0, sv = 0;
    SizeToScaleFactors(c.page, c.unit, c.h, c.v, &sh, &sv);
    EXPECT_NEAR(sh, c.sh, 0.0001);
    EXPECT_NEAR(sv, c.sv, 0.0001);
  }
  float h = 2.54f, v = 2.54f;
  UnitToPoints(nullptr, UNIT_CENTIMETRES, &h, &v);
  EXPECT_FLOAT_EQ(h, 72.0f);
  // Unknown codes, and percent without a page, leave the values.
  h = 7, v = 9;
  UnitToPoints(letter, 9, &h, &v);
  PointsToUnit(nullptr, UNIT_PERCENT, &h, &v);
  EXPECT_EQ(h, 7);
  EXPECT_EQ(v, 9);
  zpPageRelease(letter);
  zpPageRelease(turned);
  zpDocClose(doc);
}

TEST_F(ResizeTest, KeepingTheContentResizesTheBoxesAboutTheirCentre) {
  TempDir dir;
  ZPDoc* doc = zpDocOpen(twoPagePdf(dir).c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView view;
  ASSERT_EQ(view.ResizePages(doc, UNIT_PERCENT, 50, 50, 1, 2, false, false), 0) << dvkErrorGetMessage();
  expectBox(boxOf(doc, 0, "MediaBox"), 153, 198, 459, 594);
  expectBox(boxOf(doc, 0, "CropBox"), 153, 198, 459, 594);
  expectBox(boxOf(doc, 1, "MediaBox"), 50, 25, 150, 75);
  // 100 percent leaves a page as it was.
  ASSERT_EQ(view.ResizePages(doc, UNIT_PERCENT, 100, 100, 2, 1, false, false), 0);
  expectBox(boxOf(doc, 1, "MediaBox"), 50, 25, 150, 75);
  std::string out = dir.file("out.pdf");
  ASSERT_EQ(save(doc, out), 0) << dvkErrorGetMessage();
  zpDocClose(doc);
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // The content stayed where it was: the black quarter now fills the lower-left of the smaller page.
  Grey g = drawn(dir, out, 1);
  ASSERT_GT(g.width, 0);
  EXPECT_LT(g.at(2, g.height - 3), 64);
  EXPECT_GT(g.at(g.width - 3, 2), 192);
  EXPECT_LT(g.at(g.width / 2 - 2, g.height / 2 + 2), 64);
  EXPECT_GT(g.at(g.width / 2 + 2, g.height / 2 + 2), 192);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ResizeTest, ScalingTheContentShrinksWhatThePageShowsWithIt) {
  // The page as read from the file, with its display list read, and with unsaved edits in it.
  enum State { kUnread, kRead, kEdited };
  for (State state : {kUnread, kRead, kEdited}) {
    SCOPED_TRACE(::testing::Message() << "state " << state);
    TempDir dir;
    ZPDoc* doc = zpDocOpen(twoPagePdf(dir).c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    if (state != kUnread) {
      ZPPage* page = zpDocGetPage(doc, 0);
      ASSERT_EQ(zpPageLoadContents(page), 0) << dvkErrorGetMessage();
      if (state == kEdited) zpPageSetEdited(page);
      zpPageRelease(page);
    }
    COrvaloUnekView view;
    ASSERT_EQ(view.ResizePages(doc, UNIT_PERCENT, 50, 25, 1, 1, false, true), 0) << dvkErrorGetMessage();
    expectBox(boxOf(doc, 0, "MediaBox"), 0, 0, 306, 198);
    std::string out = dir.file("out.pdf");
    ASSERT_EQ(save(doc, out), 0) << dvkErrorGetMessage();
    zpDocClose(doc);
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    EXPECT_NE(run("pdfinfo " + q(out)).out.find("306 x 198 pts"), std::string::npos);
    // Scaled with the page, the black area is still its lower-left quarter: nothing was cut off.
    Grey g = drawn(dir, out, 1);
    ASSERT_GT(g.width, 0);
    EXPECT_LT(g.at(2, g.height - 2), 64);
    EXPECT_LT(g.at(g.width / 2 - 2, g.height / 2 + 1), 64);
    EXPECT_GT(g.at(g.width / 2 + 2, g.height / 2 + 1), 192);
    EXPECT_GT(g.at(g.width / 2 - 2, g.height / 2 - 2), 192);
  }
}

TEST_F(ResizeTest, AnUndoableResizeIsOneUndoStep) {
  TempDir dir;
  ZPDoc* doc = zpDocOpen(twoPagePdf(dir).c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView view;
  // Content scaled with the page: undo gives back the boxes and the page's own contents.
  ZPPage* first = zpDocGetPage(doc, 0);
  ASSERT_NE(first, nullptr);
  const ZPObj contents = zpDictFind(first->dict, zpNameIntern("Contents"))->value;
  ASSERT_EQ(view.ResizePages(doc, UNIT_PERCENT, 50, 50, 1, 1, true, true), 0) << dvkErrorGetMessage();
  expectBox(boxOf(doc, 0, "MediaBox"), 0, 0, 306, 396);
  EXPECT_EQ(zpDictFind(first->dict, zpNameIntern("Contents"))->value.kind, ZPOBJ_ARRAY);
  ZPUndoInfo* scaled = zpSelectUndoForView(zpDocGetSelect(doc));
  ASSERT_NE(scaled, nullptr) << dvkErrorGetMessage();
  zpUndoInfoFree(scaled);
  expectBox(boxOf(doc, 0, "MediaBox"), 0, 0, 612, 792);
  const ZPObj back = zpDictFind(first->dict, zpNameIntern("Contents"))->value;
  EXPECT_EQ(back.kind, contents.kind);
  EXPECT_EQ(memcmp(&back.payload, &contents.payload, sizeof back.payload), 0);
  zpPageRelease(first);
  EXPECT_EQ(zpDocGetUndoCount(doc), 0);

  ASSERT_EQ(view.ResizePages(doc, UNIT_PERCENT, 50, 50, 1, 2, true, false), 0) << dvkErrorGetMessage();
  expectBox(boxOf(doc, 1, "MediaBox"), 50, 25, 150, 75);
  ZPSelect* select = zpDocGetSelect(doc);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Resize Page/s");
  ZPUndoInfo* info = zpSelectUndoForView(select);
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  zpUndoInfoFree(info);
  EXPECT_EQ(zpSelectCanUndo(select), 0);
  expectBox(boxOf(doc, 0, "MediaBox"), 0, 0, 612, 792);
  expectBox(boxOf(doc, 1, "MediaBox"), 0, 0, 200, 100);
  zpDocClose(doc);
}

TEST_F(ResizeTest, ALongRunIsSavedAfterEachBatchUnderNumberedNamesEachWhole) {
  TempDir dir;
  std::string file = doctest::textPagesPdf(dir, "long.pdf", 400);
  if (file.empty()) GTEST_SKIP() << "reportlab is missing";
  std::string original = readFile(file);
  GetAppPrefs()->batchPages = 150;
  ZPDoc* doc = zpDocOpen(file.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView view;

  // Declining the question changes nothing.
  answer = IDCANCEL;
  EXPECT_EQ(view.ResizePages(doc, UNIT_POINTS, 300, 400, 1, 400, true, false), DVK_ERR_CANCEL);
  EXPECT_TRUE(shown("not be able to Undo"));
  EXPECT_FALSE(exists(dir.file("long-01.pdf")));
  const ZPRect before = boxOf(doc, 0, "MediaBox");
  EXPECT_GT(before.right - before.left, 500);

  answer = IDOK;
  messages.clear();
  ASSERT_EQ(view.ResizePages(doc, UNIT_POINTS, 300, 400, 1, 400, true, false), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(shown("document has been renamed"));
  const ZPRect last = boxOf(doc, 399, "MediaBox");
  EXPECT_NEAR(last.right - last.left, 300, 0.01);
  EXPECT_NEAR(last.top - last.bottom, 400, 0.01);
  EXPECT_EQ(zpDocGetUndoCount(doc), 0);
  zpDocClose(doc);

  // Two saves, after the first and the second batch; the last batch stays in the open document.
  EXPECT_FALSE(exists(dir.file("long-03.pdf")));
  struct Part {
    const char* name;
    int lastResized;
  } parts[] = {{"long-01.pdf", 150}, {"long-02.pdf", 300}};
  for (const Part& p : parts) {
    SCOPED_TRACE(p.name);
    std::string path = dir.file(p.name);
    ASSERT_TRUE(exists(path));
    EXPECT_EQ(run("qpdf --check " + q(path)).status, 0);
    EXPECT_EQ(run("qpdf --show-npages " + q(path)).out, "400\n");
    auto resized = pageSize(path, p.lastResized), next = pageSize(path, p.lastResized + 1);
    EXPECT_NEAR(resized.first, 300, 0.01);
    EXPECT_NEAR(resized.second, 400, 0.01);
    EXPECT_NEAR(next.first, before.right - before.left, 0.01);
  }
  EXPECT_EQ(readFile(file), original);
}
