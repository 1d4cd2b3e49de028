// Page placement: the fit, angle and form matrices as tables of cases, and source pages made by
// Ghostscript placed as forms on pages of other files and of the same file. Outside programs judge
// the saved result: qpdf --check accepts it, pdftotext finds the placed text inside the placement
// rectangle, and pdftoppm shows a turned placement turned.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "content/zpimage.h"
#include "content/pictures/zpinsertimage.h"
#include "content/zppagecontent.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/doc_testutil.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/pictures/zpplace.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise.h"
#include "pdf/zpsettings.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

ZPRect rect(float left, float bottom, float right, float top) { return ZPRect{top, left, bottom, right}; }

void expectMatrix(const ZPMatrix& m, const ZPMatrix& want, const std::string& label) {
  EXPECT_NEAR(m.a, want.a, 1e-4) << label;
  EXPECT_NEAR(m.b, want.b, 1e-4) << label;
  EXPECT_NEAR(m.c, want.c, 1e-4) << label;
  EXPECT_NEAR(m.d, want.d, 1e-4) << label;
  EXPECT_NEAR(m.e, want.e, 1e-3) << label;
  EXPECT_NEAR(m.f, want.f, 1e-3) << label;
}

// A grey picture as pdftoppm renders it (PGM), with a look-up of one pixel.
struct Grey {
  int width = 0, height = 0;
  std::string pixels;
  int at(int x, int y) const { return static_cast<unsigned char>(pixels[static_cast<size_t>(y) * width + x]); }
};

Grey renderGrey(const TempDir& dir, const std::string& pdf) {
  Grey g;
  std::string stem = dir.file("render");
  if (run("pdftoppm -r 72 -gray -singlefile " + q(pdf) + " " + q(stem)).status != 0) return g;
  std::string data = readFile(stem + ".pgm");
  int maxValue = 0, consumed = 0;
  if (sscanf(data.c_str(), "P5 %d %d %d%n", &g.width, &g.height, &maxValue, &consumed) != 3) return g;
  g.pixels = data.substr(static_cast<size_t>(consumed) + 1);
  if (g.pixels.size() < static_cast<size_t>(g.width) * g.height) g.width = g.height = 0;
  return g;
}

// The text pdftotext finds inside a rectangle of the first page (PDF coordinates; the page is
// pageHeight high).
std::string textIn(const std::string& pdf, const ZPRect& r, float pageHeight) {
  char area[128];
  snprintf(area, sizeof area, "-x %d -y %d -W %d -H %d", static_cast<int>(r.left),
           static_cast<int>(pageHeight - r.top), static_cast<int>(r.right - r.left),
           static_cast<int>(r.top - r.bottom));
  return run("pdftotext -f 1 -l 1 " + std::string(area) + " " + q(pdf) + " -").out;
}

class PagePlacementFiles : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  std::string target, stamp;
  ZPDoc* doc = nullptr;

  // A Ghostscript file of the PostScript, made once and kept in the build tree under the text's
  // hash: CTest runs each test in a process of its own, and the tests share the files. Made under a
  // name of this process's own and renamed, so that no test reads a half-written file.
  static std::string gsCached(const std::string& postscript) {
    std::string folder = taveloBinDir() + "/../place-fixtures";
    std::filesystem::create_directories(folder);
    std::string out = folder + "/" + std::to_string(std::hash<std::string>{}(postscript)) + ".pdf";
    if (exists(out)) return out;
    std::string part = out + ".part" + std::to_string(getpid());
    if (ghostscriptPdf(part, postscript).status == 0) std::rename(part.c_str(), out.c_str());
    std::remove(part.c_str());
    return out;
  }

  void SetUp() override {
    for (const char* tool : {"gs", "qpdf", "pdftotext", "pdftoppm"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    ASSERT_EQ(zpd.status, 0);
    ensureStopOperators();
    // A 400 x 300 target page, and a 200 x 100 stamp with a bar along its top edge.
    target = gsCached("<< /PageSize [400 300] >> setpagedevice /Helvetica findfont 20 scalefont setfont "
                      "20 270 moveto (Target) show showpage");
    stamp = gsCached("<< /PageSize [200 100] >> setpagedevice /Helvetica findfont 30 scalefont setfont "
                     "20 30 moveto (Stamp) show 0 90 200 10 rectfill showpage");
    ASSERT_TRUE(exists(target) && exists(stamp));
    doc = zpDocOpen(target.c_str());
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  }
  void TearDown() override {
    if (doc) zpDocClose(doc);
  }

  ZPPagePlacement request(ZPRect* place) {
    ZPPagePlacement r{};
    r.doc = doc;
    r.sourcePath = stamp.c_str();
    r.placementRect = place;
    r.mode = ZPPLACE_FIT;
    return r;
  }

  std::string save(const std::string& name) {
    std::string out = dir.file(name);
    EXPECT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    ToolRun check = run("qpdf --check " + q(out));
    EXPECT_EQ(check.status, 0) << check.out;
    return out;
  }

  ZPDict* xobjects() {
    ZPPage* page = zpDocGetPage(doc, 0);
    EXPECT_NE(page, nullptr);
    ZPDict* resources = zpPageGetResources(page);
    zpPageRelease(page);
    ZPObj* value = resources ? zpDictProbe(resources, "XObject") : nullptr;
    if (value && value->kind == ZPOBJ_REF) value = zpDocGetObj(doc, value->payload.ref);
    return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
  }

  // The decoded text of the page's Contents item i.
  std::string contentsItem(int32_t i) {
    ZPPage* page = zpDocGetPage(doc, 0);
    ZPObj* contents = page ? zpDictProbe(page->dict, "Contents") : nullptr;
    zpPageRelease(page);
    if (!contents || contents->kind != ZPOBJ_ARRAY) return "(no array)";
    ZPObj* item = zpArrayGet(contents->payload.array, i);
    if (item && item->kind == ZPOBJ_REF) item = zpDocGetObj(doc, item->payload.ref);
    if (!item || item->kind != ZPOBJ_STREAM) return "(no stream)";
    int64_t n = 0;
    uint8_t* data = loadStreamToBuffer(item->payload.stream, &n);
    std::string text(reinterpret_cast<char*>(data), static_cast<size_t>(n));
    free(data);
    return text;
  }
  int32_t contentsCount() {
    ZPPage* page = zpDocGetPage(doc, 0);
    ZPObj* contents = page ? zpDictProbe(page->dict, "Contents") : nullptr;
    zpPageRelease(page);
    return contents && contents->kind == ZPOBJ_ARRAY ? zpArrayGetCount(contents->payload.array) : -1;
  }
};

}  // namespace

TEST(PagePlacement, FitMatricesPutTheSourceWhereTheModeSays) {
  struct Case {
    const char* label;
    ZPRect dest, src;
    uint8_t mode;
    int32_t alignH, alignV, noEnlarge;
    ZPMatrix want;
    ZPRect destAfter;
    uint8_t modeAfter;
  };
  const ZPRect src = rect(0, 0, 200, 100);
  const Case cases[] = {
      {"fit, room above and below, centred", rect(100, 100, 300, 300), src, ZPPLACE_FIT, 0, 0, 0,
       {1, 0, 0, 1, 100, 150}, rect(100, 100, 300, 300), ZPPLACE_FIT},
      {"fit, top", rect(100, 100, 300, 300), src, ZPPLACE_FIT, 0, 'T', 0, {1, 0, 0, 1, 100, 200},
       rect(100, 100, 300, 300), ZPPLACE_FIT},
      {"fit, bottom", rect(100, 100, 300, 300), src, ZPPLACE_FIT, 0, 'B', 0, {1, 0, 0, 1, 100, 100},
       rect(100, 100, 300, 300), ZPPLACE_FIT},
      {"fit, room beside, right", rect(0, 0, 400, 50), src, ZPPLACE_FIT, 'R', 0, 0, {0.5, 0, 0, 0.5, 300, 0},
       rect(0, 0, 400, 50), ZPPLACE_FIT},
      {"fit by width when the height is 0", rect(10, 10, 110, 10), src, ZPPLACE_FIT, 0, 0, 0,
       {0.5, 0, 0, 0.5, 10, 10}, rect(10, 10, 110, 10), ZPPLACE_FIT},
      {"fit by height when the width is 0", rect(10, 10, 10, 210), src, ZPPLACE_FIT, 0, 0, 0,
       {2, 0, 0, 2, 10, 10}, rect(10, 10, 10, 210), ZPPLACE_FIT},
      {"fill covers", rect(0, 0, 100, 100), src, ZPPLACE_FILL, 0, 0, 0, {1, 0, 0, 1, -50, 0},
       rect(0, 0, 100, 100), ZPPLACE_FILL},
      {"stretch", rect(10, 20, 110, 220), src, ZPPLACE_STRETCH, 0, 0, 0, {0.5, 0, 0, 2, 10, 20},
       rect(10, 20, 110, 220), ZPPLACE_STRETCH},
      {"natural size meets top-left corners", rect(10, 10, 500, 500), src, ZPPLACE_NATURAL, 0, 0, 0,
       {1, 0, 0, 1, 10, 400}, rect(10, 10, 500, 500), ZPPLACE_NATURAL},
      {"never enlarge: own size, centred", rect(0, 0, 400, 300), src, ZPPLACE_FIT, 0, 0, 1,
       {1, 0, 0, 1, 100, 100}, rect(0, 0, 400, 300), ZPPLACE_NO_ENLARGE},
      {"a source without area stays put", rect(0, 0, 400, 300), rect(5, 5, 5, 50), ZPPLACE_FIT, 0, 0, 0,
       {1, 0, 0, 1, 0, 0}, rect(0, 0, 400, 300), ZPPLACE_FIT},
  };
  for (const Case& c : cases) {
    ZPPagePlacement r{};
    r.mode = c.mode;
    r.alignH = c.alignH;
    r.alignV = c.alignV;
    r.noEnlarge = c.noEnlarge;
    ZPRect dest = c.dest, source = c.src;
    ZPMatrix m{};
    ASSERT_EQ(zpPlacementFitMatrix(&m, nullptr, &dest, &source, c.mode, &r), 0) << c.label;
    expectMatrix(m, c.want, c.label);
    EXPECT_EQ(r.mode, c.modeAfter) << c.label;
  }
  ZPMatrix m{9, 9, 9, 9, 9, 9};
  ZPRect source = src;
  EXPECT_EQ(zpPlacementFitMatrix(&m, nullptr, nullptr, &source, ZPPLACE_FIT, nullptr), 0);
  expectMatrix(m, {1, 0, 0, 1, 0, 0}, "no rectangle");
}

TEST(PagePlacement, AngleMatricesTurnAboutTheBoxAndFitCentredKeepsProportions) {
  ZPRect box = rect(0, 0, 200, 100);
  struct Case {
    int32_t angle;
    ZPMatrix want;
  } cases[] = {{90, {0, -1, 1, 0, 0, 200}}, {180, {-1, 0, 0, -1, 200, 100}}, {270, {0, 1, -1, 0, 100, 0}},
               {45, {1, 0, 0, 1, 0, 0}}};
  for (const Case& c : cases) {
    ZPMatrix m{};
    zpPlacementAngleMatrix(&box, &m, c.angle);
    expectMatrix(m, c.want, std::to_string(c.angle));
    // The turned box starts at the origin again.
    ZPRect turned{};
    zpMatrixTransformRect(&turned, &m, &box);
    dvkRectNormalise(&turned);
    EXPECT_NEAR(turned.left, 0, 1e-3) << c.angle;
    EXPECT_NEAR(turned.bottom, 0, 1e-3) << c.angle;
  }
  ZPRect out{};
  EXPECT_EQ(zpRectFitCentred(&out, &box, &box), 1);
  ZPRect outer = rect(0, 0, 400, 400);
  EXPECT_EQ(zpRectFitCentred(&out, &box, &outer), 1);
  EXPECT_FLOAT_EQ(out.left, 100);
  EXPECT_FLOAT_EQ(out.bottom, 150);
  ZPRect small = rect(0, 0, 100, 100);
  EXPECT_EQ(zpRectFitCentred(&out, &box, &small), 0);
  EXPECT_FLOAT_EQ(out.right - out.left, 100);
  EXPECT_FLOAT_EQ(out.top - out.bottom, 50);
  EXPECT_FLOAT_EQ(out.bottom, 25);
}

TEST_F(PagePlacementFiles, APlacedPageIsAFormDrawnAfterThePageAtThePlace) {
  ZPRect place = rect(150, 40, 350, 140);
  ZPPagePlacement r = request(&place);
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  EXPECT_NEAR(r.placedRect.left, 150, 0.01);
  EXPECT_NEAR(r.placedRect.top, 140, 0.01);
  ZPDict* names = xobjects();
  ASSERT_NE(names, nullptr);
  EXPECT_NE(zpDictProbe(names, "DravikForm1"), nullptr);
  // The page's own contents keep their graphics state: "q" first, the drawing of the form last.
  ASSERT_EQ(contentsCount(), 3);
  EXPECT_EQ(contentsItem(0), "q\n\n");
  std::string drawing = contentsItem(2);
  EXPECT_EQ(drawing.rfind("Q\nq\n", 0), 0u) << drawing;
  EXPECT_NE(drawing.find("/DravikForm1 Do"), std::string::npos) << drawing;

  std::string out = save("placed.pdf");
  std::string inside = textIn(out, place, 300);
  EXPECT_NE(inside.find("Stamp"), std::string::npos) << inside;
  EXPECT_EQ(inside.find("Target"), std::string::npos) << inside;
  std::string elsewhere = textIn(out, rect(0, 150, 400, 300), 300);
  EXPECT_NE(elsewhere.find("Target"), std::string::npos) << elsewhere;
  EXPECT_EQ(elsewhere.find("Stamp"), std::string::npos) << elsewhere;
}

TEST_F(PagePlacementFiles, FormNamesFollowTheHighestNumberOnThePage) {
  ZPRect place = rect(0, 0, 100, 50);
  ZPPagePlacement first = request(&place);
  ASSERT_EQ(zpDocPlacePage(&first), 0) << dvkErrorGetMessage();
  ZPPagePlacement second = request(&place);
  ASSERT_EQ(zpDocPlacePage(&second), 0) << dvkErrorGetMessage();
  ZPDict* names = xobjects();
  ASSERT_NE(names, nullptr);
  EXPECT_NE(zpDictProbe(names, "DravikForm2"), nullptr);
  ZPDictEntry* one = zpDictFind(names, zpNameIntern("DravikForm1"));
  ASSERT_NE(one, nullptr);
  ASSERT_EQ(one->value.kind, ZPOBJ_REF);
  ASSERT_EQ(zpDictPut(names, zpNameIntern("DravikForm7"), &one->value), 0);
  ZPPagePlacement third = request(&place);
  ASSERT_EQ(zpDocPlacePage(&third), 0) << dvkErrorGetMessage();
  EXPECT_NE(zpDictProbe(names, "DravikForm8"), nullptr);
  // Each placement wraps the contents once more; every item stays a reference to its stream.
  EXPECT_EQ(contentsCount(), 7);
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPObj* contents = zpDictProbe(page->dict, "Contents");
  zpPageRelease(page);
  ASSERT_TRUE(contents && contents->kind == ZPOBJ_ARRAY);
  for (int32_t i = 0; i < contents->payload.array->count; i++)
    EXPECT_EQ(contents->payload.array->items[i].kind, ZPOBJ_REF) << i;
  // A given name is used as it is.
  ZPPagePlacement named = request(&place);
  named.formName = "Logo";
  ASSERT_EQ(zpDocPlacePage(&named), 0) << dvkErrorGetMessage();
  EXPECT_NE(zpDictProbe(names, "Logo"), nullptr);
  std::string out = save("four.pdf");
  std::string text = run("pdftotext " + q(out) + " -").out;
  EXPECT_NE(text.find("Stamp"), std::string::npos);
}

TEST_F(PagePlacementFiles, ATurnedPlacementShowsTheSourceTurned) {
  // The stamp turned a quarter clockwise stands 100 wide and 200 tall: its top bar becomes a column
  // at the right edge of the place.
  ZPRect place = rect(100, 50, 200, 250);
  ZPPagePlacement r = request(&place);
  r.angle = 90;
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  EXPECT_NEAR(r.placedRect.left, 100, 0.01);
  EXPECT_NEAR(r.placedRect.right, 200, 0.01);
  EXPECT_NEAR(r.placedRect.bottom, 50, 0.01);
  EXPECT_NEAR(r.placedRect.top, 250, 0.01);
  std::string out = save("turned.pdf");
  Grey g = renderGrey(dir, out);
  ASSERT_EQ(g.width, 400);
  ASSERT_EQ(g.height, 300);
  // Rows count from the top: y = 150 is row 150.
  EXPECT_LT(g.at(195, 150), 64);   // the bar, now upright at the right
  EXPECT_LT(g.at(195, 60), 64);
  EXPECT_GT(g.at(105, 150), 192);  // no bar at the left
  EXPECT_GT(g.at(150, 55), 192);   // nor across the top, where an unturned stamp would have it
}

TEST_F(PagePlacementFiles, ClipOpacityAndBorderAreDrawnAroundTheForm) {
  ZPRect place = rect(50, 50, 250, 150);
  ZPPagePlacement r = request(&place);
  r.clipRect = rect(50, 50, 150, 150);
  r.opacity = 0.5f;
  r.border = 1;
  r.borderWidth = 2;
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  std::string drawing = contentsItem(2);
  EXPECT_NE(drawing.find("W*\nn\n"), std::string::npos) << drawing;
  EXPECT_NE(drawing.find(" gs\n"), std::string::npos) << drawing;
  EXPECT_NE(drawing.find("2 w\n"), std::string::npos) << drawing;
  std::string out = save("decorated.pdf");
  Grey g = renderGrey(dir, out);
  ASSERT_EQ(g.width, 400);
  // Only the clip's part of the half-opaque bar shows, grey.
  int bar = g.at(100, 300 - 145);
  EXPECT_GT(bar, 64);   // half opaque: grey, not black
  EXPECT_LT(bar, 192);
  EXPECT_GT(g.at(200, 300 - 145), 192);  // clipped away
}

TEST_F(PagePlacementFiles, PagesOfTheSameDocumentPlaceOnEachOther) {
  std::string two = gsCached("<< /PageSize [400 300] >> setpagedevice /Helvetica findfont 20 scalefont setfont "
                             "20 270 moveto (One) show showpage 20 270 moveto (Two) show showpage");
  zpDocClose(doc);
  doc = zpDocOpen(two.c_str());
  ASSERT_NE(doc, nullptr);
  ZPRect place = rect(0, 0, 200, 150);
  ZPPagePlacement r{};
  r.doc = doc;
  r.sourceDoc = doc;
  r.sourcePage = 1;
  r.placementRect = &place;
  r.mode = ZPPLACE_FIT;
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  std::string out = save("same.pdf");
  std::vector<std::string> texts = pdfPageTexts(out);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("One"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("Two"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1].find("One"), std::string::npos) << texts[1];
}

TEST_F(PagePlacementFiles, SourcesWithoutContentsOrWithBrokenOnesGiveTheirAnswers) {
  auto page = [](const std::string& contents) {
    return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] " + contents + " >>",
                    "<< /Length 0 >>\nstream\n\nendstream"});
  };
  std::string empty = dir.file("empty.pdf");
  writeFile(empty, page(""));
  std::string broken = dir.file("broken.pdf");
  writeFile(broken, page("/Contents [5]"));
  ZPRect place = rect(0, 0, 100, 100);
  ZPPagePlacement r = request(&place);
  r.sourcePath = empty.c_str();
  EXPECT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  EXPECT_EQ(xobjects() ? zpDictProbe(xobjects(), "DravikForm1") : nullptr, nullptr);
  r = request(&place);
  r.sourcePath = broken.c_str();
  EXPECT_EQ(zpDocPlacePage(&r), DVK_ERR_SYNTAX);
  std::string missing = dir.file("missing.pdf");
  r = request(&place);
  r.sourcePath = missing.c_str();
  EXPECT_EQ(zpDocPlacePage(&r), DVK_ERR_OPEN_FAILED);
  r = request(&place);
  r.pageIndex = 5;
  EXPECT_EQ(zpDocPlacePage(&r), DVK_ERR_OUT_OF_RANGE);
  // Nothing was half-placed.
  std::string out = save("untouched.pdf");
  EXPECT_EQ(run("pdftotext " + q(out) + " -").out.find("Stamp"), std::string::npos);
}

TEST_F(PagePlacementFiles, TurningASourcePageTurnsItsVisualsClockwiseAboutTheCropBox) {
  zpDocClose(doc);
  doc = zpDocOpen(stamp.c_str());
  ASSERT_NE(doc, nullptr);
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  ASSERT_NE(zpPageGetVisList(page, &status), nullptr);
  // The bar is the widest path.
  ZPVisual* bar = nullptr;
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v))
    if (v->type == ZPVISUAL_PATH && (!bar || v->bbox.right - v->bbox.left > bar->bbox.right - bar->bbox.left)) bar = v;
  ASSERT_NE(bar, nullptr);
  EXPECT_NEAR(bar->bbox.bottom, 90, 0.5);
  ASSERT_EQ(zpSelectRotatePage(nullptr, page, 90), 0);
  // About the centre (100, 50): (x, y) goes to (y + 50, 150 - x).
  EXPECT_NEAR(bar->bbox.left, 140, 0.5);
  EXPECT_NEAR(bar->bbox.right, 150, 0.5);
  EXPECT_NEAR(bar->bbox.bottom, -50, 0.5);
  EXPECT_NEAR(bar->bbox.top, 150, 0.5);
  ASSERT_EQ(zpSelectRotatePage(nullptr, page, -90), 0);
  EXPECT_NEAR(bar->bbox.bottom, 90, 0.5);
  EXPECT_NEAR(bar->bbox.left, 0, 0.5);

  // The guides come back on after a placement, failed or not.
  ZPPagePlacement r = request(nullptr);
  EXPECT_EQ(zpPagePlaceVisualsGuarded(page, nullptr, &r, 0), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpGetGuidesActive(), 1);
  page->editCount = 0;
  zpPageRelease(page);
}

TEST(PagePlacement, ACachedWatermarkFormServesPagesOfTheSameBoxAndTurns) {
  ZPPagePlacement r{};
  ZPRect crop = rect(0, 0, 612, 792);
  EXPECT_NE(zpPlacementFormReusable(&r, &crop, 0), 0);  // nothing cached yet
  EXPECT_EQ(zpPlacementFormReusable(&r, &crop, 0), 0);
  EXPECT_NE(zpPlacementFormReusable(&r, &crop, 1), 0);
  ZPRect other = rect(0, 0, 612, 1008);
  EXPECT_NE(zpPlacementFormReusable(&r, &other, 1), 0);
  EXPECT_EQ(zpPlacementFormReusable(&r, &other, 1), 0);
}

TEST_F(PagePlacementFiles, APdfInsertedAsAPictureIsItsFirstPagePlacedInTheRectangle) {
  ZPRect place = rect(200, 20, 380, 200);
  ZPRect changed{};
  ZPImageInsert insert{};
  insert.doc = doc;
  insert.path = stamp.c_str();
  insert.placementRect = &place;
  insert.inRect = 1;
  insert.scaleMode = 2;
  insert.alignV = 'B';
  insert.changedArea = &changed;
  ASSERT_EQ(zpImageInsertPdfPage(&insert), 0) << dvkErrorGetMessage();
  // Fitted by width (180 x 90) and put at the bottom of the rectangle.
  EXPECT_NEAR(changed.left, 200, 0.01);
  EXPECT_NEAR(changed.bottom, 20, 0.01);
  EXPECT_NEAR(changed.right, 380, 0.01);
  EXPECT_NEAR(changed.top, 110, 0.01);
  std::string out = save("picture.pdf");
  std::string inside = textIn(out, rect(200, 20, 380, 110), 300);
  EXPECT_NE(inside.find("Stamp"), std::string::npos) << inside;

  // A cancel before the placement leaves the page as it was.
  insert.cancel = [](void*) { return 1; };
  EXPECT_EQ(zpImageInsertPdfPage(&insert), DVK_ERR_CANCEL);
}

TEST_F(PagePlacementFiles, AReplacedImageFitsTheOldFrameByModeAndAlignment) {
  std::string framed = gsCached("<< /PageSize [300 300] >> setpagedevice /s 64 string def "
                                "gsave 50 50 translate 100 100 scale 8 8 8 [8 0 0 8 0 0] { s } image grestore "
                                "showpage");
  std::string png = dir.file("wide.png");  // 120 x 80
  ASSERT_EQ(redRectanglePng(png).status, 0);
  zpDocClose(doc);
  doc = zpDocOpen(framed.c_str());
  ASSERT_NE(doc, nullptr);
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  zpPageGetVisList(page, &status);
  ZPVisual* old = nullptr;
  for (ZPVisual* v = page->head->next; v && !old; v = zpVisualWalkNext(v))
    if (zpVisualIsImage(v)) old = v;
  ASSERT_NE(old, nullptr);
  ASSERT_NEAR(old->bbox.left, 50, 0.01);

  struct Case {
    uint8_t mode;
    uint8_t alignH, alignV;
    ZPRect box;
  } cases[] = {
      {2, 0, 'T', rect(50, 150 - 100 * 80 / 120.0f, 150, 150)},  // fit: 100 wide, at the top
      {2, 0, 'B', rect(50, 50, 150, 50 + 100 * 80 / 120.0f)},
      {1, 'L', 0, rect(50, 50, 200, 150)},                         // fill: 150 x 100 from the left
      {3, 0, 0, rect(50, 50, 150, 150)},                           // stretch
  };
  for (const Case& c : cases) {
    ZPRect changed{};
    ZPImageInsert replace{};
    replace.doc = doc;
    replace.path = png.c_str();
    replace.visual = old;
    replace.scaleMode = c.mode;
    replace.alignH = c.alignH;
    replace.alignV = c.alignV;
    replace.changedArea = &changed;
    replace.insertAfter = 1;  // the old image stays, so that every case fits the same frame
    replace.noClip = 1;       // a fill is not wrapped into a clip group, so it follows the old image
    ASSERT_EQ(zpImageReplace(&replace), 0) << dvkErrorGetMessage();
    ZPVisual* now = replace.result;
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(zpVisualGetNext(old), now);
    EXPECT_NEAR(now->bbox.left, c.box.left, 0.01) << int(c.mode);
    EXPECT_NEAR(now->bbox.bottom, c.box.bottom, 0.01) << int(c.mode);
    EXPECT_NEAR(now->bbox.right, c.box.right, 0.01) << int(c.mode);
    EXPECT_NEAR(now->bbox.top, c.box.top, 0.01) << int(c.mode);
    EXPECT_EQ(zpVisualGetImage(now)->width, 120u);
    EXPECT_EQ(zpVisualGetImage(now)->height, 80u);
    EXPECT_LE(changed.left, 46);
    // The new image shows an XObject of its own; the save names it in the page's resources.
    EXPECT_NE(reinterpret_cast<ZPImageVisual*>(now)->xobjectStream, nullptr);
    zpPageUnlinkVisual(page, now);
  }
  // Replacing in place, with the keep-orientation flag: the picture takes the old quad.
  ZPImageInsert turned{};
  turned.doc = doc;
  turned.path = png.c_str();
  turned.visual = old;
  turned.keepOrientation = 1;
  ASSERT_EQ(zpImageReplace(&turned), 0) << dvkErrorGetMessage();
  EXPECT_FALSE(zpPageHasVisual(page, old));
  EXPECT_NEAR(turned.result->bbox.left, 50, 0.01);
  EXPECT_NEAR(turned.result->bbox.top, 150, 0.01);
  // A visual that is no image, or a file that is no picture, is refused.
  ZPImageInsert bad = turned;
  bad.visual = nullptr;
  EXPECT_EQ(zpImageReplace(&bad), DVK_ERR_INVALID_ARG);
  bad.visual = turned.result;
  std::string text = dir.file("notes.txt");
  writeFile(text, "no picture\n");
  bad.path = text.c_str();
  EXPECT_EQ(zpImageReplace(&bad), DVK_ERR_UNEXPECTED_FORMAT);
  EXPECT_TRUE(zpPageHasVisual(page, turned.result));
  page->editCount = 0;
  zpPageRelease(page);
}

TEST_F(PagePlacementFiles, AWatermarkOnPagesOfOneSizeSharesItsForm) {
  std::string three = gsCached("<< /PageSize [400 300] >> setpagedevice showpage showpage "
                               "<< /PageSize [300 400] >> setpagedevice showpage");
  zpDocClose(doc);
  doc = zpDocOpen(three.c_str());
  ASSERT_NE(doc, nullptr);
  ZPRect place = rect(0, 0, 200, 100);
  ZPPagePlacement r = request(&place);
  r.watermark = 1;
  uint32_t forms[3] = {};
  for (uint32_t i = 0; i < 3; i++) {
    r.pageIndex = i;
    ASSERT_EQ(zpDocPlacePage(&r), 0) << i << ": " << dvkErrorGetMessage();
    ZPPage* page = zpDocGetPage(doc, static_cast<int32_t>(i));
    ASSERT_NE(page, nullptr);
    ZPObj* xobjects = zpDictProbe(zpPageGetResources(page), "XObject");
    if (xobjects && xobjects->kind == ZPOBJ_REF) xobjects = zpDocGetObj(doc, xobjects->payload.ref);
    ASSERT_TRUE(xobjects && xobjects->kind == ZPOBJ_DICT) << i;
    ZPDictEntry* form = zpDictFind(xobjects->payload.dict, zpNameIntern("DravikForm1"));
    ASSERT_TRUE(form && form->value.kind == ZPOBJ_REF) << i;
    forms[i] = form->value.payload.ref;
    zpPageRelease(page);
  }
  ASSERT_NE(r.cachedForm, nullptr);
  EXPECT_NE(zpDictProbe(zpStreamGetDict(r.cachedForm), "DravikWatermark"), nullptr);
  EXPECT_EQ(forms[0], forms[1]);
  EXPECT_NE(forms[1], forms[2]);  // a page of another size gets a form of its own
  std::string out = save("watermarked.pdf");
  std::vector<std::string> texts = pdfPageTexts(out);
  ASSERT_EQ(texts.size(), 3u);
  for (const std::string& t : texts) EXPECT_NE(t.find("Stamp"), std::string::npos);
}

TEST_F(PagePlacementFiles, APageReadBeforeThePlacementReadsItAfterwards) {
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  ASSERT_NE(zpPageGetVisList(page, &status), nullptr);
  ZPRect place = rect(150, 40, 350, 140);
  ZPPagePlacement r = request(&place);
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  // The list is read again from the new contents: the form is in it, where it was placed.
  ZPVisual* form = nullptr;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v))
    if (zpVisualIsFormGroup(v)) form = v;
  ASSERT_NE(form, nullptr);
  EXPECT_NEAR(form->bbox.left, 150, 1);
  EXPECT_NEAR(form->bbox.top, 140, 1);
  zpPageRelease(page);
}

TEST_F(PagePlacementFiles, AReplacedImageIsSavedWithTheNewPicturesSize) {
  if (!have("pdfimages")) GTEST_SKIP() << "pdfimages is needed";
  std::string framed = gsCached("<< /PageSize [300 300] >> setpagedevice /s 64 string def "
                                "gsave 50 50 translate 100 100 scale 8 8 8 [8 0 0 8 0 0] { s } image grestore "
                                "showpage");
  std::string png = dir.file("wide.png");  // 120 x 80
  ASSERT_EQ(redRectanglePng(png).status, 0);
  zpDocClose(doc);
  doc = zpDocOpen(framed.c_str());
  ASSERT_NE(doc, nullptr);
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  ZPVisual* old = nullptr;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v && !old; v = zpVisualWalkNext(v))
    if (zpVisualIsImage(v)) old = v;
  ASSERT_NE(old, nullptr);
  ZPImageInsert replace{};
  replace.doc = doc;
  replace.path = png.c_str();
  replace.visual = old;
  replace.scaleMode = 2;
  replace.alignV = 'T';
  ASSERT_EQ(zpImageReplace(&replace), 0) << dvkErrorGetMessage();
  zpPageRelease(page);
  std::string out = save("replaced.pdf");
  // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
  ToolRun list = run("pdfimages -list " + q(out));
  ASSERT_EQ(list.status, 0) << list.out;
  std::vector<std::string> rows;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line.find_first_not_of(' ') != std::string::npos && std::isdigit(line[line.find_first_not_of(' ')]))
      rows.push_back(line);
  ASSERT_EQ(rows.size(), 1u) << list.out;
  std::istringstream row(rows[0]);
  std::string pageNo, num, type, width, height, colour, comp, bpc, enc, interp, object, id, xppi, yppi;
  row >> pageNo >> num >> type >> width >> height >> colour >> comp >> bpc >> enc >> interp >> object >> id >> xppi >> yppi;
  EXPECT_EQ(type, "image");
  EXPECT_EQ(width, "120");
  EXPECT_EQ(height, "80");
  EXPECT_EQ(colour, "rgb");
  // Fitted into the 100 x 100 frame: 100 x 66.7 points, 86.4 pixels per inch both ways.
  EXPECT_NEAR(std::stod(xppi), 86.4, 1);
  EXPECT_NEAR(std::stod(yppi), 86.4, 1);
  // At the top of the frame (y 83.3 to 150): the picture's red rectangle (its pixels 2.8 to 19.4 across
  // and 2.8 to 13.9 up) lands at x 52 to 66, y 86 to 95; below the picture, where the old black image
  // was, the page is blank.
  Grey g = renderGrey(dir, out);
  ASSERT_EQ(g.width, 300);
  EXPECT_LT(g.at(59, 300 - 90), 160);
  EXPECT_GT(g.at(59, 300 - 70), 192);
  EXPECT_GT(g.at(100, 300 - 120), 192);
}

namespace {

// The Font (or XObject) entries of the first page of a saved file, each by its name and object.
std::vector<std::pair<std::string, uint32_t>> pageResources(const std::string& pdf, const char* category) {
  std::vector<std::pair<std::string, uint32_t>> out;
  ZPDoc* saved = zpDocOpen(pdf.c_str());
  if (!saved) return out;
  ZPPage* page = zpDocGetPage(saved, 0);
  ZPDict* resources = page ? zpPageGetResources(page) : nullptr;
  ZPObj* value = resources ? zpDictProbe(resources, category) : nullptr;
  if (value && value->kind == ZPOBJ_REF) value = zpDocGetObj(saved, value->payload.ref);
  if (value && value->kind == ZPOBJ_DICT)
    for (ZPDictEntry* e = zpDictFirstEntry(value->payload.dict); e; e = zpDictNextEntry(e))
      out.emplace_back(e->key, e->value.kind == ZPOBJ_REF ? e->value.payload.ref : 0);
  zpPageRelease(page);
  zpDocClose(saved);
  return out;
}

// Loads page 0 and moves its every visual down by dy: an edit that no save has written yet.
ZPRect normalised(ZPRect r) {
  dvkRectNormalise(&r);
  return r;
}

ZPPage* editedFirstPage(ZPDoc* doc, float dy) {
  ZPPage* page = zpDocGetPage(doc, 0);
  int status = 0;
  ZPVisual* first = page ? zpPageGetVisList(page, &status) : nullptr;
  if (!first) return page;
  ZPMatrix down{1, 0, 0, 1, 0, -dy};
  zpVisualListTransform(page, first, nullptr, &down, 1);
  zpPageSetEdited(page);
  return page;
}

}  // namespace

// A page with unsaved edits gets the source's visuals in its display list; the save writes both.
TEST_F(PagePlacementFiles, VisualsPlacedOnAnEditedPageKeepTheEditsAndDrawBoth) {
  ZPPage* page = editedFirstPage(doc, 100);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->editCount, 0u);
  ZPRect place = rect(150, 40, 350, 140);
  ZPPagePlacement r = request(&place);
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  // The placed visuals are the page's own (no form around them), in the placement rectangle.
  int status = 0;
  bool formGroup = false, inside = false;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = v->next) {
    formGroup = formGroup || zpVisualIsFormGroup(v);
    ZPRect b = v->bbox;
    inside = inside || (b.left >= 149 && b.right <= 351 && b.bottom >= 39 && b.top <= 141);
  }
  EXPECT_FALSE(formGroup);
  EXPECT_TRUE(inside);
  zpPageRelease(page);

  std::string out = save("visuals.pdf");
  std::string placed = textIn(out, place, 300);
  EXPECT_NE(placed.find("Stamp"), std::string::npos) << placed;
  // The target's text is where the edit moved it (from 270 down to 170), no longer at the top.
  std::string moved = textIn(out, rect(0, 150, 400, 200), 300);
  EXPECT_NE(moved.find("Target"), std::string::npos) << moved;
  EXPECT_EQ(textIn(out, rect(0, 250, 400, 300), 300).find("Target"), std::string::npos);
  // Both are drawn: the stamp's bar along the top of the placement, the target's text dark.
  Grey g = renderGrey(dir, out);
  ASSERT_EQ(g.width, 400);
  EXPECT_LT(g.at(250, 300 - 137), 64);   // the bar, 10 of 100 high, is 5 high at this scale
  EXPECT_GT(g.at(250, 300 - 20), 192);   // nothing where the target's text was
  int dark = 0;
  for (int x = 20; x < 90; x++)
    for (int y = 300 - 190; y < 300 - 165; y++) dark += g.at(x, y) < 128;
  EXPECT_GT(dark, 20);
  // Ghostscript names the fonts of both files alike: the saved page keeps two fonts apart.
  auto fonts = pageResources(out, "Font");
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_NE(fonts[0].first, fonts[1].first);
  EXPECT_NE(fonts[0].second, fonts[1].second);
}

// A display list read again (or dropped) no longer names the form placed into the old one.
TEST_F(PagePlacementFiles, ReadingAPageAgainForgetsTheFormPlacedIntoItsOldList) {
  ZPPage* page = editedFirstPage(doc, 100);
  ASSERT_NE(page, nullptr);
  ZPRect place = rect(150, 40, 350, 140);
  ZPPagePlacement r = request(&place);
  r.asForm = 1;
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  EXPECT_TRUE(zpPageHasPlacedForm(page));
  zpPageDiscardContents(page);
  EXPECT_FALSE(zpPageHasPlacedForm(page));
  zpPageRelease(page);
}

namespace {

// PostScript of a page of the size with a 60 x 60 grey picture at (x, y).
std::string picturePage(const std::string& size, const std::string& x, const std::string& y) {
  return "<< /PageSize [" + size + "] >> setpagedevice /DeviceGray setcolorspace "
         "/s 4096 string def 0 1 4095 { s exch dup 7 mul 256 mod put } for gsave " + x + " " + y +
         " translate 60 60 scale 64 64 8 [64 0 0 -64 0 64] { s } image grestore showpage";
}

ZPVisual* firstImage(ZPPage* page) {
  int status = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v))
    if (zpVisualIsImage(v)) return v;
  return nullptr;
}

}  // namespace

TEST_F(PagePlacementFiles, ImagesOfPlacedVisualsComeInUnderNamesOfTheirOwn) {
  std::string targetFile = gsCached(picturePage("400 300", "10", "10"));
  std::string sourceFile = gsCached(picturePage("200 100", "100", "20"));
  ASSERT_TRUE(exists(targetFile) && exists(sourceFile));
  zpDocClose(doc);
  doc = zpDocOpen(targetFile.c_str());
  ASSERT_NE(doc, nullptr);
  ZPPage* page = editedFirstPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPRect place = rect(200, 100, 400, 200);
  ZPPagePlacement r = request(&place);
  r.sourcePath = sourceFile.c_str();
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  zpPageRelease(page);
  std::string out = save("images.pdf");
  auto images = pageResources(out, "XObject");
  ASSERT_EQ(images.size(), 2u);
  EXPECT_NE(images[0].first, images[1].first);
  EXPECT_NE(images[0].second, images[1].second);
  std::string list = run("pdfimages -list " + q(out)).out;
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 4) << list;  // two heading lines, two images
  // Both pictures drawn: the target's at its place, the source's at (300, 120) to (360, 180).
  Grey g = renderGrey(dir, out);
  ASSERT_EQ(g.width, 400);
  EXPECT_LT(g.at(15, 300 - 15), 250);
  EXPECT_GT(g.at(250, 300 - 150), 250);  // outside both
  int marked = 0;
  for (int x = 302; x < 358; x += 4) marked += g.at(x, 300 - 150) < 250;
  EXPECT_GT(marked, 3);
}

TEST_F(PagePlacementFiles, AFailedPlacementOnAnEditedPageLeavesItAsItWas) {
  ZPPage* page = editedFirstPage(doc, 100);
  ASSERT_NE(page, nullptr);
  int status = 0;
  size_t before = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = v->next) before++;
  std::string broken = dir.file("broken.pdf");
  writeFile(broken, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents [5] >>"}));
  std::string missing = dir.file("missing.pdf");
  ZPRect place = rect(0, 0, 100, 100);
  struct Case {
    const char* path;
    uint32_t sourcePage;
    int want;
  } cases[] = {{missing.c_str(), 0, DVK_ERR_OPEN_FAILED}, {stamp.c_str(), 7, DVK_ERR_OPEN_FAILED},
               {broken.c_str(), 0, -1}};
  for (const Case& c : cases) {
    ZPPagePlacement r = request(&place);
    r.sourcePath = c.path;
    r.sourcePage = c.sourcePage;
    int rc = zpDocPlacePage(&r);
    if (c.want < 0) EXPECT_NE(rc, 0) << c.path;
    else EXPECT_EQ(rc, c.want) << c.path;
  }
  size_t after = 0;
  for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = v->next) after++;
  EXPECT_EQ(after, before);
  EXPECT_NE(page->editCount, 0u);
  zpPageRelease(page);
  std::string out = save("unchanged.pdf");
  std::string text = run("pdftotext " + q(out) + " -").out;
  EXPECT_EQ(text.find("Stamp"), std::string::npos) << text;
  EXPECT_NE(textIn(out, rect(0, 150, 400, 200), 300).find("Target"), std::string::npos);
}

TEST_F(PagePlacementFiles, AWatermarkOnAnEditedPageIsOneLockedTranslucentForm) {
  ZPPage* page = editedFirstPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPRect place = rect(150, 40, 350, 140);
  ZPPagePlacement r = request(&place);
  r.watermark = 1;
  r.opacity = 0.5f;
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  ZPVisual* form = zpPageContent(page)->placedForm;
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(zpVisualIsFormGroup(form));
  EXPECT_TRUE(zpVisualIsLocked(form));
  EXPECT_NEAR(place.left, 150, 1);  // the form's box written back
  EXPECT_NEAR(place.top, 140, 1);
  ASSERT_NE(r.cachedForm, nullptr);
  EXPECT_NE(zpDictProbe(zpStreamGetDict(r.cachedForm), "DravikWatermark"), nullptr);
  zpPageRelease(page);
  std::string out = save("watermark.pdf");
  EXPECT_NE(textIn(out, place, 300).find("Stamp"), std::string::npos);
  EXPECT_NE(textIn(out, rect(0, 250, 400, 300), 300).find("Target"), std::string::npos);
  // The bar at half opacity: grey, not black.
  Grey g = renderGrey(dir, out);
  ASSERT_EQ(g.width, 400);
  int bar = g.at(250, 300 - 137);
  EXPECT_GT(bar, 90);
  EXPECT_LT(bar, 170);
}

TEST_F(PagePlacementFiles, APdfPageTakesThePlaceOfAnImageAsOneFormInItsFrame) {
  std::string targetFile = gsCached(picturePage("400 300", "10", "10"));
  ASSERT_TRUE(exists(targetFile));
  zpDocClose(doc);
  doc = zpDocOpen(targetFile.c_str());
  ASSERT_NE(doc, nullptr);
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPVisual* image = firstImage(page);
  ASSERT_NE(image, nullptr);
  ZPRect changed{};
  ZPImageInsert insert{};
  insert.doc = doc;
  insert.visual = image;
  insert.path = stamp.c_str();
  insert.scaleMode = 2;
  insert.alignV = 'B';
  insert.changedArea = &changed;
  ASSERT_EQ(zpImageInsertPdfPage(&insert), 0) << dvkErrorGetMessage();
  ASSERT_NE(insert.result, nullptr);
  EXPECT_TRUE(zpVisualIsFormGroup(insert.result));
  // 200 x 100 fitted into the 60 x 60 frame at (10, 10): 60 x 30 at its bottom.
  EXPECT_NEAR(insert.result->bbox.left, 10, 0.5);
  EXPECT_NEAR(insert.result->bbox.bottom, 10, 0.5);
  EXPECT_NEAR(insert.result->bbox.right, 70, 0.5);
  EXPECT_NEAR(insert.result->bbox.top, 40, 0.5);
  EXPECT_EQ(firstImage(page), nullptr);
  zpPageRelease(page);
  std::string out = save("replaced.pdf");
  std::string list = run("pdfimages -list " + q(out)).out;
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2) << list;  // headings only
  EXPECT_NE(textIn(out, rect(5, 5, 75, 45), 300).find("Stamp"), std::string::npos);
}

TEST_F(PagePlacementFiles, VisualsPlacedBehindComeFirstAndAReplacedPlacementGoes) {
  ZPPage* page = editedFirstPage(doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  ZPVisual* own = zpPageGetVisList(page, &status);
  ASSERT_NE(own, nullptr);
  ZPRect place = rect(150, 40, 350, 140);
  auto within = [&](ZPVisual* v) {
    ZPRect b = normalised(v->bbox);
    return b.left >= place.left - 1 && b.right <= place.right + 1 && b.bottom >= place.bottom - 1 &&
           b.top <= place.top + 1;
  };
  ZPPagePlacement r = request(&place);
  r.behind = 1;
  r.asForm = 1;
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  ZPVisual* placed = zpPageGetVisList(page, &status);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(placed, zpPageContent(page)->placedForm);
  EXPECT_TRUE(within(placed));
  EXPECT_FALSE(within(zpPageGetLastVisual(page)));  // the page's own text stays on top
  // A second placement replacing the first takes its place in the list.
  ZPRect lower = rect(150, 0, 350, 50);
  r = request(&lower);
  r.asForm = 1;
  r.replace = placed;
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  EXPECT_FALSE(zpPageHasVisual(page, placed));
  ZPVisual* second = zpPageGetVisList(page, &status);
  EXPECT_EQ(second, zpPageContent(page)->placedForm);
  EXPECT_NEAR(second->bbox.top, 50, 1);
  zpPageRelease(page);
  std::string out = save("behind.pdf");
  EXPECT_EQ(textIn(out, place, 300).find("Stamp"), std::string::npos);
  EXPECT_NE(textIn(out, lower, 300).find("Stamp"), std::string::npos);
  EXPECT_NE(textIn(out, rect(0, 250, 400, 300), 300).find("Target"), std::string::npos);
}

// A source drawing beyond its CropBox is clipped to the placed box.
TEST_F(PagePlacementFiles, PlacedVisualsReachingOutOfTheBoxStayClippedInTheirForm) {
  std::string wide = dir.file("wide.pdf");
  writeFile(wide, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /CropBox [0 0 100 100] "
                           "/Contents 4 0 R >>",
                           "<< /Length 18 >>\nstream\n0 0 200 100 re f\nendstream"}));
  ZPPage* page = editedFirstPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPRect place = rect(100, 100, 200, 200);
  ZPPagePlacement r = request(&place);
  r.sourcePath = wide.c_str();
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  // The form's BBox comes along as a Clip group holding the placed visuals.
  ZPVisual* placed = zpPageGetLastVisual(page);
  ASSERT_NE(placed, nullptr);
  EXPECT_TRUE(zpVisualIsGroup(placed));
  EXPECT_EQ(zpGroupGetKind(placed), ZPGROUP_CLIP);
  EXPECT_NEAR(placed->bbox.right, 200, 0.5);
  zpPageRelease(page);
  std::string out = save("clipped.pdf");
  Grey g = renderGrey(dir, out);
  ASSERT_EQ(g.width, 400);
  EXPECT_LT(g.at(150, 300 - 150), 64);   // inside the placed box
  EXPECT_GT(g.at(250, 300 - 150), 192);  // where the unclipped rectangle would reach
}

// Mode 4 without a rectangle starts the tiling at the tile of the grid that holds the CropBox's
// lower-left corner, and names the placed run.
TEST_F(PagePlacementFiles, TheFirstTileHoldsTheLowerLeftCornerOfTheCropBox) {
  ZPPage* page = editedFirstPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ZPRect tile{};
  ZPPagePlacement r = request(&tile);
  r.mode = ZPPLACE_TILE;
  r.tileX = 10;
  r.tileY = 290;
  ASSERT_EQ(zpDocPlacePage(&r), 0) << dvkErrorGetMessage();
  // 200 x 100 tiles with a top-left corner at (10, 290): the one from (-190, -10) to (10, 90).
  EXPECT_NEAR(tile.left, -190, 0.01);
  EXPECT_NEAR(tile.bottom, -10, 0.01);
  EXPECT_NEAR(tile.right, 10, 0.01);
  EXPECT_NEAR(tile.top, 90, 0.01);
  ASSERT_NE(r.firstPlaced, nullptr);
  ASSERT_NE(r.lastPlaced, nullptr);
  EXPECT_TRUE(zpPageHasVisual(page, r.firstPlaced));
  EXPECT_EQ(r.lastPlaced, zpPageGetLastVisual(page));
  // The stamp's bar (its top tenth) lies along the top of the tile.
  EXPECT_NEAR(r.lastPlaced->bbox.top, 90, 1);
  zpPageRelease(page);
  save("tile.pdf");
}
