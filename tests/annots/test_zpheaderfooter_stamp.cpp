// Stamping through the engine on files Ghostscript makes: a page subset stamps only its pages and
// numbers only them, every stamped page names a form of its own, pages of different sizes get
// their footers inside their own boxes (pdftotext's word boxes), and a run over files that do
// not exist or cannot be saved reports each of them, the numbers going on from the last file written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "annots/zpheaderfooter.h"
#include "document/dvkheaderitem.h"
#include "pdf_testutil.h"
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
