// tvtool replace-font-size and replace-text-font: the runs of text of one size (or font) take
// another over the whole document, judged by pdftotext -bbox (the heights of the words), pdffonts
// and qpdf --check; the text of other sizes and fonts stays as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pdf_bytes_testutil.h"
#include "pdftotext_words_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

class ToolReplaceFontSize : public ::testing::Test {
 protected:
  TempDir dir;

  // Two 12-point Times lines and an 18-point one between them, over two pages, the second page
  // in Helvetica.
  std::string sizes() {
    const std::string one =
        "BT /F1 12 Tf 72 748 Td (Alpha beta) Tj ET\nBT /F1 18 Tf 72 600 Td (Big lines) Tj ET\n"
        "BT /F1 12 Tf 72 148 Td (Other words) Tj ET";
    const std::string two = "BT /F2 12 Tf 72 748 Td (Second page) Tj ET";
    const std::string file = dir.file("sizes.pdf");
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                             "/Resources << /Font << /F1 5 0 R >> >> >>",
                             "<< /Length " + std::to_string(one.size()) + " >>\nstream\n" + one + "\nendstream",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 7 0 R "
                             "/Resources << /Font << /F2 8 0 R >> >> >>",
                             "<< /Length " + std::to_string(two.size()) + " >>\nstream\n" + two + "\nendstream",
                             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}));
    return file;
  }

  static std::map<std::string, double> heights(const std::string& pdf) {
    std::map<std::string, double> h;
    for (const pdftotextwords::Word& w : pdftotextwords::read(pdf)) h[w.text] = w.yMax - w.yMin;
    return h;
  }
};

TEST_F(ToolReplaceFontSize, EveryRunOfTheSizeTakesTheNewSizeAndNothingElseChanges) {
  const std::string in = sizes();
  const auto before = heights(in);
  ASSERT_GT(before.at("Alpha"), 6);
  struct Row {
    const char* name;
    std::string args;
    std::vector<const char*> grown, kept;
  } rows[] = {
      // Any font: the 12-point text of both pages grows; the 18-point line stays.
      {"any font", "12 20", {"Alpha", "beta", "Other", "Second"}, {"Big", "lines"}},
      // One font: the Helvetica page keeps its size.
      {"times only", "12 20 --font Times-Roman", {"Alpha", "Other"}, {"Big", "Second"}},
      // Every size.
      {"any size", "any 20", {"Alpha", "Second"}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string out = dir.file(std::string(r.name) + ".pdf");
    const ToolRun t = tvtool("replace-font-size " + q(in) + " " + r.args + " -o " + q(out));
    ASSERT_EQ(t.status, 0) << t.out;
    EXPECT_NE(t.out.find("changed: "), std::string::npos);
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    const auto after = heights(out);
    for (const char* w : r.grown) EXPECT_NEAR(after.at(w), 20.0 * 0.9, 1.0) << w;  // the font's height at 20 points
    for (const char* w : r.kept) EXPECT_NEAR(after.at(w), before.at(w), 0.1) << w;
  }
}

TEST_F(ToolReplaceFontSize, AFontTakesAnotherAndBadArgumentsAreRefused) {
  const std::string in = sizes(), out = dir.file("font.pdf");
  ToolRun t = tvtool("replace-text-font " + q(in) + " Helvetica " + q("DejaVu Sans Mono") + " -o " + q(out));
  ASSERT_EQ(t.status, 0) << t.out;
  EXPECT_NE(t.out.find("page 2"), std::string::npos) << t.out;
  EXPECT_EQ(t.out.find("page 1"), std::string::npos) << t.out;
  const std::string fonts = runStdout("pdffonts " + q(out)).out;
  EXPECT_NE(fonts.find("DejaVu Sans Mono"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("Times-Roman"), std::string::npos) << fonts;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);

  // A size that is none is a usage error; a font that is nowhere is the engine's error.
  EXPECT_EQ(tvtool("replace-font-size " + q(in) + " 12 0 -o " + q(dir.file("x.pdf"))).status, 2);
  EXPECT_EQ(tvtool("replace-font-size " + q(in) + " big 14 -o " + q(dir.file("x.pdf"))).status, 2);
  t = tvtool("replace-text-font " + q(in) + " any NoSuchFontAnywhere -o " + q(dir.file("y.pdf")));
  EXPECT_EQ(t.status, 1) << t.out;
  EXPECT_NE(t.out.find("not available"), std::string::npos) << t.out;
}

}  // namespace
