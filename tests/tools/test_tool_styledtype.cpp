// tvtool styledtype: runs of styled characters inserted as a rich-text paste inserts them, on a
// pdflatex page made at test time, judged by pdffonts, pdftotext, qpdf and the saved content: each
// run keeps its font, style, size and colour.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

const char kProducers[] = "tools/type_producers.py";

class ToolStyledType : public ::testing::Test {
 protected:
  void SetUp() override {
    paragraphs = toolFiles(kProducers).file("paragraphs.pdf");
    if (paragraphs.empty()) GTEST_SKIP() << "pdflatex or ghostscript is not installed";
  }
  // The height of the box pdftotext gives the word on page 1; 0 when it is not there.
  double wordHeight(const std::string& pdf, const std::string& text) {
    ToolRun r = runStdout("pdftotext -bbox -f 1 -l 1 " + q(pdf) + " - 2>/dev/null");
    std::smatch m;
    const std::regex word("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">" + text + "</word>");
    return std::regex_search(r.out, m, word) ? std::stod(m[2]) - std::stod(m[1]) : 0;
  }
  TempDir dir;
  std::string paragraphs;
};

// "Second" of the middle paragraph starts at x 139.7 and sits half way at y 684 (A4, from below).
TEST_F(ToolStyledType, EachRunKeepsItsFontStyleSizeAndColour) {
  const std::string out = dir.file("out.pdf");
  ToolRun r = tvtool("styledtype " + q(paragraphs) + " " + q(out) +
                     " 1 --at 140,684 --run 'Liberation Sans|18|FF0000|-|REDRUN ' --run "
                     "'Liberation Mono|9|0000FF|b|BLUERUN '");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("inserted: 15\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("alternate font: no\n"), std::string::npos) << r.out;
  const std::string fonts = runStdout("pdffonts " + q(out)).out;
  EXPECT_TRUE(std::regex_search(fonts, std::regex("\\+Liberation Sans +CID TrueType .* yes +yes +yes"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex("\\+Liberation Mono Bold +CID TrueType .* yes +yes +yes"))) << fonts;
  const std::string text = runStdout("pdftotext " + q(out) + " - 2>/dev/null").out;
  EXPECT_NE(text.find("REDRUN"), std::string::npos) << text;
  EXPECT_NE(text.find("BLUERUN Second paragraph"), std::string::npos) << text;
  // 18 points against 9: the first run's words stand twice as high.
  const double red = wordHeight(out, "REDRUN"), blue = wordHeight(out, "BLUERUN");
  ASSERT_GT(blue, 0);
  EXPECT_NEAR(red / blue, 2.0, 0.1);
  EXPECT_EQ(run("qpdf --check " + q(out) + " >/dev/null 2>&1").status, 0);
  const std::string qdf = dir.file("qdf.pdf");
  ASSERT_EQ(run("qpdf --qdf --object-streams=disable " + q(out) + " " + q(qdf)).status, 0);
  const std::string content = readFile(qdf);
  EXPECT_NE(content.find("1 0 0 rg"), std::string::npos);
  EXPECT_NE(content.find("0 0 1 rg"), std::string::npos);
}

TEST_F(ToolStyledType, BadRunsAreUsageErrors) {
  const std::string head = "styledtype " + q(paragraphs) + " " + q(dir.file("out.pdf")) + " 1 --at 140,684";
  const struct {
    std::string args;
    const char* says;
  } cases[] = {
      {"", "at least one --run is needed"},
      {" --run 'Sans|12|-|x'", "needs FONT|SIZE|RRGGBB|FLAGS|TEXT"},
      {" --run '-|12|-|-|'", "has no text"},
      {" --run '-|big|-|-|x'", "size 'big'"},
      {" --run '-|12|F00|-|x'", "colour 'F00'"},
      {" --run '-|12|-|q|x'", "flag 'q'"},
  };
  for (const auto& c : cases) {
    ToolRun r = tvtool(head + c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << "\n" << r.out;
  }
  EXPECT_FALSE(exists(dir.file("out.pdf")));
}

}  // namespace
