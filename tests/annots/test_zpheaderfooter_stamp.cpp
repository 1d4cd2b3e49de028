// Stamping through the engine on files Ghostscript makes: a page subset stamps only its pages and
// numbers only them, every stamped page names a form of its own, pages of different sizes get
// their footers inside their own boxes (pdftotext's word boxes), and a run over files that do
// not exist or cannot be saved reports each of them, the numbers going on from the last file written;
// a portfolio's PDF members are stamped one after another, and a page with unsaved edits keeps both.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "annots/zpheaderfooter.h"
#include "content/zpvisual.h"
#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "document/zppage.h"
#include "document/dvkheaderitem.h"
#include "pdf_testutil.h"
#include "pdf/zpserialise.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "tool_testutil.h"

namespace {

struct HeaderFooterStamp : ::testing::Test {
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  void SetUp() override {
    for (const char* tool : {"gs", "pdftotext", "qpdf"})
      if (!have(tool)) GTEST_SKIP() << tool << " is needed";
    ASSERT_EQ(zpd.status, 0);
  }
  DVKHeaderItem item(int position, const char16_t* text) {
    DVKHeaderItem it{};
    it.position = static_cast<uint8_t>(position);
    it.text = static_cast<ichar*>(malloc((std::u16string(text).size() + 1) * sizeof(ichar)));
    std::u16string(text).copy(it.text, std::u16string(text).size());
    it.text[std::u16string(text).size()] = 0;
    it.marginTop = it.marginLeft = it.marginBottom = it.marginRight = 20;
    it.fontSize = 10;
    it.lastPage = -1;
    it.startNumber = 1;
    return it;
  }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_F(HeaderFooterStamp, ASubsetStampsAndNumbersOnlyItsPages) {
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  ASSERT_EQ(ghostscriptPdf(in, "1 1 5 { pop showpage } for").status, 0);
  DVKHeaderItem items[1] = {item(6, u"B[BATES]")};
  items[0].pageSubset = 1;  // even page numbers
  items[0].batesNumber = 1;
  const char* paths[] = {in.c_str()};
  ZPHeaderFooterReport report{};
  ASSERT_EQ(dvkHeaderFooterAddToFiles(items, 1, paths, 1, out.c_str(), 1.0f, &report), 0);
  EXPECT_EQ(report.stamped, 1);
  std::vector<std::string> texts = pdfPageTexts(out);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "");
  EXPECT_EQ(texts[1], "B1");
  EXPECT_EQ(texts[2], "");
  EXPECT_EQ(texts[3], "B2");
  EXPECT_EQ(texts[4], "");
  EXPECT_EQ(items[0].batesNumber, 3);
  // Each stamped page draws a form of its own, named for its page.
  const std::string qdf = run("qpdf --qdf --object-streams=disable " + q(out) + " -").out;
  EXPECT_TRUE(has(qdf, "/DravikFormH-1 ")) << "page 2's form";
  EXPECT_TRUE(has(qdf, "/DravikFormH-3 ")) << "page 4's form";
  EXPECT_FALSE(has(qdf, "/DravikFormH-0 "));
  zpHeaderFooterReportFree(&report);
  zpHeaderFooterSettingsFree(&items[0]);
}

TEST_F(HeaderFooterStamp, PagesOfDifferentSizesGetFootersInsideTheirOwnBoxes) {
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
  // A Letter page, then a small landscape page.
  ASSERT_EQ(ghostscriptPdf(in, "<< /PageSize [612 792] >> setpagedevice showpage "
                               "<< /PageSize [400 200] >> setpagedevice showpage")
                .status,
            0);
  DVKHeaderItem items[1] = {item(6, u"Right[PAGENUM]")};
  const char* paths[] = {in.c_str()};
  ZPHeaderFooterReport report{};
  ASSERT_EQ(dvkHeaderFooterAddToFiles(items, 1, paths, 1, out.c_str(), 1.0f, &report), 0);
  // The word's box on each page: its right edge 20 points from the page's right edge, at the bottom.
  const std::string bbox = run("pdftotext -bbox " + q(out) + " -").out;
  size_t at = 0;
  for (const auto& [page, width, height] : std::vector<std::tuple<int, double, double>>{{1, 612, 792}, {2, 400, 200}}) {
    at = bbox.find("Right" + std::to_string(page), at);
    ASSERT_NE(at, std::string::npos) << bbox;
    const size_t open = bbox.rfind("<word", at);
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    ASSERT_EQ(sscanf(bbox.c_str() + open, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &xMin, &yMin, &xMax,
                     &yMax),
              4);
    EXPECT_NEAR(xMax, width - 20, 3) << page;
    EXPECT_GT(yMin, height - 40) << page;  // pdftotext measures from the top
    EXPECT_LT(yMax, height) << page;
  }
  zpHeaderFooterReportFree(&report);
  zpHeaderFooterSettingsFree(&items[0]);
}

TEST_F(HeaderFooterStamp, FilesThatCannotBeReadAreReportedAndUseUpNoNumbers) {
  const std::string good = dir.file("good.pdf"), folder = dir.file("out");
  ASSERT_EQ(ghostscriptPdf(good, "showpage showpage").status, 0);
  ASSERT_EQ(run("mkdir " + q(folder)).status, 0);
  DVKHeaderItem items[1] = {item(7, u"[BATES]")};
  items[0].batesNumber = 10;
  const std::string missing = dir.file("missing.pdf");
  const char* paths[] = {missing.c_str(), good.c_str()};
  ZPHeaderFooterReport report{};
  EXPECT_NE(dvkHeaderFooterAddToFiles(items, 1, paths, 2, folder.c_str(), 1.0f, &report), 0);
  ASSERT_EQ(report.failureCount, 1);
  EXPECT_EQ(std::string(report.failures[0].path), missing);
  EXPECT_NE(std::string(report.failures[0].message), "");
  EXPECT_EQ(report.stamped, 1);
  std::vector<std::string> texts = pdfPageTexts(folder + "/good.pdf");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "10");
  EXPECT_EQ(texts[1], "11");
  zpHeaderFooterReportFree(&report);
  EXPECT_EQ(report.failures, nullptr);
  zpHeaderFooterSettingsFree(&items[0]);
}

TEST_F(HeaderFooterStamp, ASaveThatFailsIsCountedAsFailedAndItsNumbersGoToTheNextFile) {
  const std::string a = dir.file("a.pdf"), b = dir.file("b.pdf");
  ASSERT_EQ(ghostscriptPdf(a, "showpage showpage").status, 0);
  ASSERT_EQ(ghostscriptPdf(b, "showpage").status, 0);
  DVKHeaderItem items[1] = {item(7, u"N[BATES]")};
  items[0].batesNumber = 1;
  // No folder of that name: the first save cannot be written.
  const char* paths[] = {a.c_str()};
  ZPHeaderFooterReport report{};
  EXPECT_NE(dvkHeaderFooterAddToFiles(items, 1, paths, 1, dir.file("no/such/folder").c_str(), 1.0f, &report), 0);
  EXPECT_EQ(report.stamped, 0);
  ASSERT_EQ(report.failureCount, 1);
  EXPECT_EQ(std::string(report.failures[0].path), a);
  zpHeaderFooterReportFree(&report);
  EXPECT_EQ(items[0].batesNumber, 1);
  const std::string out = dir.file("b-out.pdf");
  const char* next[] = {b.c_str()};
  ASSERT_EQ(dvkHeaderFooterAddToFiles(items, 1, next, 1, out.c_str(), 1.0f, &report), 0);
  EXPECT_EQ(pdfPageTexts(out), std::vector<std::string>{"N1"});
  zpHeaderFooterReportFree(&report);
  zpHeaderFooterSettingsFree(&items[0]);
}

// The members of a portfolio take the run's numbers in the portfolio's order, its other files and
// its own page are left as they were, and the next file of the batch goes on from its last number.
TEST_F(HeaderFooterStamp, APortfoliosPdfMembersAreStampedInTurnAndTheRunGoesOn) {
  const std::string a = dir.file("a.pdf"), b = dir.file("b.pdf"), c = dir.file("c.pdf"), notes = dir.file("notes.txt");
  ASSERT_EQ(ghostscriptPdf(a, "showpage showpage").status, 0);
  ASSERT_EQ(ghostscriptPdf(b, "showpage").status, 0);
  ASSERT_EQ(ghostscriptPdf(c, "showpage").status, 0);
  writeFile(notes, "left alone\n");
  const std::string portfolio = dir.file("portfolio.pdf");
  {
    std::vector<const char*> members = {a.c_str(), notes.c_str(), b.c_str()};
    ZPDoc* doc = zpDocCreateCollection(members.data(), 3, nullptr);
    ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(zpDocSaveCollection(portfolio.c_str(), doc, 0, 0, 0, 0, 0, nullptr), 0) << dvkErrorGetMessage();
    zpDocClose(doc);
  }
  const std::string folder = dir.file("out");
  ASSERT_EQ(run("mkdir " + q(folder)).status, 0);
  DVKHeaderItem items[1] = {item(7, u"B[BATES] [DOCNUM]/[DOCCOUNT]")};
  items[0].batesNumber = 1;
  const char* paths[] = {portfolio.c_str(), c.c_str()};
  ZPHeaderFooterReport report{};
  ASSERT_EQ(dvkHeaderFooterAddToFiles(items, 1, paths, 2, folder.c_str(), 1.0f, &report), 0) << dvkErrorGetMessage();
  EXPECT_EQ(report.stamped, 2);
  zpHeaderFooterReportFree(&report);

  const std::string out = folder + "/portfolio.pdf";
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
  auto member = [&](const std::string& key) {
    const std::string file = dir.file("member-" + key);
    writeFile(file, runStdout("qpdf --show-attachment=" + q(key) + " " + q(out) + " 2>/dev/null").out);
    return pdfPageTexts(file);
  };
  EXPECT_EQ(member("a.pdf"), (std::vector<std::string>{"B1 1/3", "B2 1/3"}));
  EXPECT_EQ(member("b.pdf"), (std::vector<std::string>{"B3 2/3"}));
  EXPECT_EQ(runStdout("qpdf --show-attachment=notes.txt " + q(out) + " 2>/dev/null").out, "left alone\n");
  for (const std::string& text : pdfPageTexts(out)) EXPECT_EQ(text.find("B"), std::string::npos) << text;
  EXPECT_EQ(pdfPageTexts(folder + "/c.pdf"), std::vector<std::string>{"B4 3/3"});
  zpHeaderFooterSettingsFree(&items[0]);
}

// An edit not yet saved (a rectangle deleted from the page's display list) is kept by the stamp's
// save, and the stamp is kept with it.
TEST_F(HeaderFooterStamp, APageWithUnsavedEditsKeepsThemAndItsStamp) {
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is needed";
  const std::string in = dir.file("edited.pdf"), out = dir.file("edited-out.pdf");
  ASSERT_EQ(ghostscriptPdf(in, "<< /PageSize [612 792] >> setpagedevice 0 0 1 setrgbcolor 100 600 200 100 rectfill 0 setgray "
                               "/Helvetica findfont 20 scalefont setfont 100 400 moveto (KEEP) show showpage")
                .status, 0);
  ZPDoc* doc = zpDocOpen(in.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(zpPageLoadContents(page), 0) << dvkErrorGetMessage();
  ZPVisual* rect = nullptr;
  for (ZPVisual* v = page->head ? page->head->next : nullptr; v && !rect; v = v->next)
    if (v->type == ZPVISUAL_PATH) rect = v;
  ASSERT_NE(rect, nullptr);
  zpPageDeleteVisual(page, rect);
  zpPageSetEdited(page);
  zpPageRelease(page);
  DVKHeaderItem items[1] = {item(7, u"F[PAGENUM]")};
  ASSERT_EQ(zpHeaderFooterStampDoc(doc, items, 1, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_EQ(zpSerialise(out.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  zpDocClose(doc);
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
  std::vector<std::string> texts = pdfPageTexts(out);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(has(texts[0], "KEEP")) << texts[0];
  EXPECT_TRUE(has(texts[0], "F1")) << texts[0];
  // Where the blue rectangle was (its middle at 200, 650 in points; 10 dpi) is white now.
  const std::string ppm = dir.file("edited");
  ASSERT_EQ(run("pdftoppm -r 10 -singlefile " + q(out) + " " + q(ppm)).status, 0);
  const std::string pixels = readFile(ppm + ".ppm");
  // "P6\nW H\n255\n", then the rows of RGB.
  int width = 0, height = 0, offset = 0;
  ASSERT_EQ(sscanf(pixels.c_str(), "P6 %d %d 255%n", &width, &height, &offset), 2);
  const size_t start = size_t(offset) + 1;
  const int x = 200 * width / 612, y = (792 - 650) * height / 792;
  const size_t at = start + 3 * size_t(y * width + x);
  ASSERT_LT(at + 2, pixels.size());
  EXPECT_EQ(static_cast<unsigned char>(pixels[at + 2]), 255);
  EXPECT_EQ(static_cast<unsigned char>(pixels[at]), 255) << "the deleted rectangle came back";
  zpHeaderFooterSettingsFree(&items[0]);
}
