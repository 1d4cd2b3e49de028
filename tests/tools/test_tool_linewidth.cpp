// tvtool linewidth: manual text flow on a pdflatex page, judged by pdftotext and qpdf: a fixed
// line keeps its own limit when the text reflows and text typed into it moves on, while normal
// flow lays the same text over the box's measure; and the command line's errors.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

struct Line {
  double x0, x1;
  std::string text;
};

// The lines of page 1 as pdftotext -bbox-layout gives them, each with its words joined.
std::vector<Line> pageLines(const std::string& pdf) {
  ToolRun r = runStdout("pdftotext -bbox-layout -f 1 -l 1 " + q(pdf) + " - 2>/dev/null");
  std::vector<Line> out;
  std::regex line(R"re(<line xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)"[^>]*>([\s\S]*?)</line>)re");
  std::regex word(R"re(<word[^>]*>([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), line); it != std::sregex_iterator(); ++it) {
    Line l{std::stod((*it)[1]), std::stod((*it)[2]), ""};
    const std::string body = (*it)[3];
    for (auto w = std::sregex_iterator(body.begin(), body.end(), word); w != std::sregex_iterator(); ++w)
      l.text += (l.text.empty() ? "" : " ") + (*w)[1].str();
    out.push_back(l);
  }
  return out;
}

const Line* lineStarting(const std::vector<Line>& lines, const std::string& start) {
  for (const Line& l : lines)
    if (l.text.rfind(start, 0) == 0) return &l;
  return nullptr;
}

class ToolLineWidth : public ::testing::Test {
 protected:
  void SetUp() override {
    paragraphs = toolFiles("tools/type_producers.py").file("paragraphs.pdf");
    if (paragraphs.empty()) GTEST_SKIP() << "pdflatex or ghostscript is not installed";
    // The last line of the second paragraph ("continues further along.") and its left edge.
    const std::vector<Line> lines = pageLines(paragraphs);
    const Line* last = lineStarting(lines, "continues");
    ASSERT_NE(last, nullptr);
    left = last->x0;
    at = std::to_string(left + 5) + "," + std::to_string(842 - 169);
  }

  std::string paragraphs, at;
  double left = 0;
  TempDir dir;
};

TEST_F(ToolLineWidth, AFixedLineKeepsItsLimitAndNormalFlowTakesTheBox) {
  // Fixed at 80 points, the line breaks within them and its last word goes on to a line of its own.
  const std::string narrow = dir.file("narrow.pdf");
  ToolRun r = tvtool("linewidth " + q(paragraphs) + " " + q(narrow) + " 1 --at " + at + " --width 80");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("fixed"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(narrow)).status, 0);
  std::vector<Line> lines = pageLines(narrow);
  const Line* fixed = lineStarting(lines, "continues");
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->text, "continues further");
  EXPECT_LE(fixed->x1, left + 80 + 0.5);
  EXPECT_NE(lineStarting(lines, "along."), nullptr);
  EXPECT_NE(lineStarting(lines, "Third paragraph stays"), nullptr) << "the next paragraph is unchanged";

  // Text typed into a fixed narrow line pushes its words on; in normal flow the same text stays on
  // one line of the box's measure.
  const std::string typedFixed = dir.file("typed-fixed.pdf"), typedFree = dir.file("typed-free.pdf");
  const std::string words = " --text \"Typed words \"";
  r = tvtool("linewidth " + q(paragraphs) + " " + q(typedFixed) + " 1 --at " + at + " --width 80" + words);
  ASSERT_EQ(r.status, 0) << r.out;
  r = tvtool("linewidth " + q(paragraphs) + " " + q(typedFree) + " 1 --at " + at + " --free" + words);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("free"), std::string::npos) << r.out;
  const std::vector<Line> fixedLines = pageLines(typedFixed), freeLines = pageLines(typedFree);
  const Line* inFixed = lineStarting(fixedLines, "Typed");
  ASSERT_NE(inFixed, nullptr);
  EXPECT_LE(inFixed->x1, left + 80 + 0.5) << inFixed->text;
  EXPECT_EQ(inFixed->text.find("along."), std::string::npos) << inFixed->text;
  const Line* inFree = lineStarting(freeLines, "Typed");
  ASSERT_NE(inFree, nullptr);
  EXPECT_EQ(inFree->text, "Typed words continues further along.");
}

TEST_F(ToolLineWidth, RefusesArgumentsItCannotUse) {
  const std::string out = q(dir.file("out.pdf"));
  const struct {
    std::string args;
    int status;
    std::string why;
  } cases[] = {
      {"1", 2, "--at"},
      {"1 --at 10", 2, "X,Y"},
      {"1 --at " + at + " --lines 0", 2, "--lines '0'"},
      {"1 --at " + at + " --width 0", 2, "--width '0'"},
      {"1 --at " + at + " --free --width 9", 2, "--free"},
      {"1 --at " + at + " --text \"\"", 2, "--text is empty"},
      {"3 --at " + at, 2, "past the last page"},
  };
  for (const auto& c : cases) {
    ToolRun r = tvtool("linewidth " + q(paragraphs) + " " + out + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_NE(r.out.find(c.why), std::string::npos) << c.args << "\n" << r.out;
  }
  const std::string blank = toolFiles("tools/type_producers.py").file("blank.pdf");
  ToolRun r = tvtool("linewidth " + q(blank) + " " + out + " 1 --at 100,100");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("holds no text"), std::string::npos) << r.out;
}

}  // namespace
