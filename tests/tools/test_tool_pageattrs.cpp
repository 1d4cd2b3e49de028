// tvtool's page and document edits of the window against outside readers: typed attributes set on
// one page are in that page's dictionary of the saved file (qpdf), with the kinds the product
// configuration gives them, and nowhere else; keys it does not define and values of the wrong kind
// are usage errors that write nothing. The preflight of a file without text boxes finds nothing.
// Hidden text paints nothing but is still found (pdftoppm, pdftotext); margins land in the pages'
// Margins entries; document information reaches pdfinfo in UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

struct ToolPageAttrs : ::testing::Test {
  TempDir dir;
  std::string in = dir.file("in.pdf");
  void SetUp() override {
    if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
    const std::string content = "BT /F1 12 Tf 20 50 Td (Page) Tj ET";
    writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 5 0 R "
                           "/Resources << /Font << /F1 6 0 R >> >> >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 5 0 R "
                           "/Resources << /Font << /F1 6 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  }
  // The page dictionary of page n (from 1) as qpdf shows it.
  std::string pageObject(const std::string& pdf, int n) {
    std::string pages = run("qpdf --show-pages " + q(pdf)).out;
    std::string head = "page " + std::to_string(n) + ": ";
    size_t at = pages.find(head);
    if (at == std::string::npos) return "";
    at += head.size();
    std::string object = pages.substr(at, pages.find(' ', at) - at);
    return run("qpdf --show-object=" + object + " " + q(pdf)).out;
  }
};

}  // namespace

TEST_F(ToolPageAttrs, AttributesReachThePageOfTheSavedFile) {
  std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("page-attrs " + q(in) + " " + q(out) + " 2 PageNote=Été PageCopies=3 PageRole=Cover "
                     "PrintPage=False PageBleed=4.5");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("PageRole = Cover"), std::string::npos) << r.out;
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  std::string page = pageObject(out, 2);
  for (const char* entry : {"/PageCopies 3", "/PageRole /Cover", "/PrintPage false", "/PageBleed 4.5",
                            "/PageNote <feff00c9007400e9>"})
    EXPECT_NE(page.find(entry), std::string::npos) << entry << " in " << page;
  EXPECT_EQ(pageObject(out, 1).find("/PageRole"), std::string::npos);
  // Read back, the stored values are what the page shows; a choice may be named by its value.
  std::string again = dir.file("again.pdf");
  r = tvtool("page-attrs " + q(out) + " " + q(again) + " 2 PageRole=Advert");
  ASSERT_EQ(r.status, 0) << r.out;
  for (const char* line : {"PageRole = Advertisement", "PageNote = Été", "PageCopies = 3", "PrintPage = False"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in " << r.out;
}

TEST_F(ToolPageAttrs, UnknownKeysAndWrongKindsAreUsageErrors) {
  const char* const cases[] = {"1 Unknown=1", "1 PageCopies=-", "1 PageCopies=2.5", "1 PageBleed=wide",
                               "1 PrintPage=yes", "1 PageRole=Poster", "1 PageNote", "3 PageNote=x"};
  for (const char* args : cases) {
    std::string out = dir.file("refused.pdf");
    ToolRun r = tvtool("page-attrs " + q(in) + " " + q(out) + " " + args);
    EXPECT_EQ(r.status, 2) << args << ": " << r.out;
    EXPECT_FALSE(exists(out)) << args;
  }
}

TEST_F(ToolPageAttrs, PreflightOfAFileWithoutTextBoxesFindsNothing) {
  ToolRun r = tvtool("preflight " + q(in));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "findings: 0\n");
  r = tvtool("preflight " + q(dir.file("missing.pdf")));
  EXPECT_EQ(r.status, 1) << r.out;
}

TEST_F(ToolPageAttrs, HiddenTextPaintsNothingButIsStillFound) {
  if (!have("pdftoppm") || !have("pdftotext")) GTEST_SKIP() << "poppler-utils are needed";
  std::string out = dir.file("hidden.pdf");
  ToolRun r = tvtool("hide-text " + q(in) + " " + q(out) + " 2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("page 2: hidden 1"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("page 1:"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // Page 1 still draws its text; page 2 draws as a blank page would, and its text is still there.
  auto blank = [](const Raster& r) {
    for (char sample : r.samples)
      if (static_cast<uint8_t>(sample) != 255) return false;
    return r.width > 0;
  };
  EXPECT_EQ(differingShare(renderPdftoppm(dir, out, 1, "a"), renderPdftoppm(dir, in, 1, "b")), 0);
  EXPECT_FALSE(blank(renderPdftoppm(dir, in, 2, "c")));
  EXPECT_TRUE(blank(renderPdftoppm(dir, out, 2, "d")));
  EXPECT_NE(run("pdftotext -f 2 -l 2 " + q(out) + " -").out.find("Page"), std::string::npos);
}

TEST_F(ToolPageAttrs, MarginsAreStoredOnTheRange) {
  std::string out = dir.file("margins.pdf");
  ToolRun r = tvtool("margins " + q(in) + " " + q(out) + " 2 10 20 30.5 40");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_NE(pageObject(out, 2).find("/Margins ["), std::string::npos) << pageObject(out, 2);
  EXPECT_NE(pageObject(out, 2).find("30.5"), std::string::npos) << pageObject(out, 2);
  EXPECT_EQ(pageObject(out, 1).find("/Margins"), std::string::npos);
  for (const char* widths : {"-1 0 0 0", "x 0 0 0", "0 0 0 inf"}) {
    std::string refused = dir.file("refused.pdf");
    EXPECT_EQ(tvtool("margins " + q(in) + " " + q(refused) + " 1 " + widths).status, 2) << widths;
    EXPECT_FALSE(exists(refused)) << widths;
  }
}

TEST_F(ToolPageAttrs, DocumentInformationReachesPdfinfo) {
  if (!have("pdfinfo")) GTEST_SKIP() << "pdfinfo is needed";
  std::string out = dir.file("info.pdf");
  ToolRun r = tvtool("set-info " + q(in) + " " + q(out) + " 'Title=Zpráva č. 5' Author=Ann Keywords=");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  std::string info = "\n" + run("pdfinfo -enc UTF-8 " + q(out)).out;
  auto entry = [&](const std::string& key) {
    size_t at = info.find("\n" + key + ":");
    if (at == std::string::npos) return std::string();
    size_t from = info.find_first_not_of(' ', at + key.size() + 2);
    return info.substr(from, info.find('\n', from) - from);
  };
  EXPECT_EQ(entry("Title"), "Zpráva č. 5") << info;
  EXPECT_EQ(entry("Author"), "Ann") << info;
  std::string refused = dir.file("refused.pdf");
  EXPECT_EQ(tvtool("set-info " + q(in) + " " + q(refused) + " Producer=me").status, 2);
  EXPECT_FALSE(exists(refused));
}
