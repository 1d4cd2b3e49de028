// tvtool page-attrs and preflight against outside readers: typed attributes set on one page are in
// that page's dictionary of the saved file (qpdf), with the kinds the product configuration gives
// them, and nowhere else; keys it does not define and values of the wrong kind are usage errors
// that write nothing. The preflight of a file without text boxes finds nothing.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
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
