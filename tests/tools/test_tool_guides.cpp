// tvtool guides against outside readers: the guides land in the page's DravikGuides resources of the
// saved file (qpdf), come back when the file is read again, and leave the page looking as it did
// (pdftoppm); a turned page stores a guide in its own axes. Bad positions and pages are usage errors.
#include <gtest/gtest.h>

#include <string>

#include "pdf_bytes_testutil.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

struct ToolGuides : ::testing::Test {
  TempDir dir;
  std::string in = dir.file("in.pdf");
  void SetUp() override {
    if (!have("qpdf") || !have("pdftoppm")) GTEST_SKIP() << "qpdf and pdftoppm are needed";
    const std::string content = "0 0 1 rg 100 500 100 80 re f BT /F1 12 Tf 20 50 Td (Guides) Tj ET";
    writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
                           "/Resources << /Font << /F1 6 0 R >> >> >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 /Contents 5 0 R "
                           "/Resources << /Font << /F1 6 0 R >> >> >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}));
  }
  std::string pageObject(const std::string& pdf, int n) {
    std::string pages = run("qpdf --show-pages " + q(pdf)).out;
    std::string head = "page " + std::to_string(n) + ": ";
    size_t at = pages.find(head);
    if (at == std::string::npos) return "";
    at += head.size();
    std::string object = pages.substr(at, pages.find(' ', at) - at);
    return run("qpdf --show-object=" + object + " --resolve-refs " + q(pdf)).out;
  }
};

}  // namespace

TEST_F(ToolGuides, GuidesAreKeptInTheFileAndThePageLooksAsBefore) {
  const std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("guides " + q(in) + " " + q(out) + " 1 --x 100 250.5 --y 300");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("x: 100 250.5\ny: 300\n"), std::string::npos) << r.out;
  ToolRun check = run("qpdf --check " + q(out));
  EXPECT_EQ(check.status, 0) << check.out;
  const std::string qdf = dir.file("out.qdf");
  ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + q(out) + " " + q(qdf)).status, 0);
  const std::string text = readFile(qdf);
  EXPECT_NE(text.find("/DravikGuides"), std::string::npos);
  // Nothing of the guides is drawn: every page renders as the original does.
  for (int n : {1, 2}) {
    const Raster before = renderPdftoppm(dir, in, n, "before" + std::to_string(n));
    const Raster after = renderPdftoppm(dir, out, n, "after" + std::to_string(n));
    ASSERT_GT(before.width, 0);
    EXPECT_EQ(differingShare(before, after), 0.0) << "page " << n;
  }
  EXPECT_EQ(pageObject(out, 2).find("DravikGuides"), std::string::npos);

  // Read again: the stored guides are there, and a new one joins them.
  const std::string again = dir.file("again.pdf");
  r = tvtool("guides " + q(out) + " " + q(again) + " 1 --y 50");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("x: 100 250.5\ny: 300 50\n"), std::string::npos) << r.out;

  // The page turned a quarter: a line upright on the screen is one across the page's own axes.
  r = tvtool("guides " + q(in) + " " + q(dir.file("turned.pdf")) + " 2 --x 100");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("x:\ny: 100\n"), std::string::npos) << r.out;
}

TEST_F(ToolGuides, BadPositionsAndPagesAreUsageErrors) {
  const std::string out = dir.file("bad.pdf");
  for (const std::string& args : {std::string("1 --x abc"), std::string("0 --x 10"), std::string("3 --y 10"),
                                  std::string("1 --x 1e9"), std::string("1 --x")}) {
    ToolRun r = tvtool("guides " + q(in) + " " + q(out) + " " + args);
    EXPECT_EQ(r.status, 2) << args << ": " << r.out;
    EXPECT_FALSE(exists(out)) << args;
  }
}

// tvtool grid: the grid is a setting of the document kept in the file (read back by the next run),
// the pages render as before, and bad values are usage errors that write nothing.
TEST_F(ToolGuides, TheGridIsADocumentSettingThatDrawsNothing) {
  const std::string out = dir.file("grid.pdf");
  ToolRun r = tvtool("grid " + q(in) + " " + q(out) + " 72 4 --show 1 --snap 1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("grid: spacing 72 divisions 4 show 1 snap 1\n"), std::string::npos) << r.out;
  // 612 x 792: main lines at 72 ... 576 and 72 ... 720, subdivisions every 18 points between.
  EXPECT_NE(r.out.find("page 1: 18 main lines, 58 subdivision lines\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  for (int n : {1, 2}) {
    const Raster before = renderPdftoppm(dir, in, n, "gbefore" + std::to_string(n));
    const Raster after = renderPdftoppm(dir, out, n, "gafter" + std::to_string(n));
    ASSERT_GT(before.width, 0);
    EXPECT_EQ(differingShare(before, after), 0.0) << "page " << n;
  }
  // Read again: the switches stay as the file has them when not given.
  r = tvtool("grid " + q(out) + " " + q(dir.file("grid2.pdf")) + " 36 1 --page 2");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("grid: spacing 36 divisions 1 show 1 snap 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("page 2: 37 main lines, 0 subdivision lines\n"), std::string::npos) << r.out;
  for (const std::string& args : {std::string("0 1"), std::string("0.4 1"), std::string("72 0"), std::string("72 101"),
                                  std::string("abc 2"), std::string("72 4 --show 2"), std::string("72 4 --page 3")}) {
    const std::string bad = dir.file("badgrid.pdf");
    r = tvtool("grid " + q(in) + " " + q(bad) + " " + args);
    EXPECT_EQ(r.status, 2) << args << ": " << r.out;
    EXPECT_FALSE(exists(bad)) << args;
  }
}
