// tvtool flow on pages shown turned (/Rotate): the new box's text stands upright as the page is
// seen, reads left to right inside the box, one line below the other; judged by pdftotext on the
// saved file.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pdftotext_words_testutil.h"
#include "tool_testutil.h"

namespace {

using pdftotextwords::Lines;
using pdftotextwords::Word;  // in the page as shown, y from its top

// The lines of words of page 1 as pdftotext -bbox-layout reads them.
Lines bboxLines(const std::string& file) { return pdftotextwords::lines(pdftotextwords::read(file, {1, true})); }

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(ToolFlowTurned, TextInANewBoxReadsUprightAsThePageIsShown) {
  TempDir dir;
  std::string upright = dir.file("upright.pdf");
  ASSERT_EQ(ghostscriptPdf(upright, "<< /PageSize [612 792] >> setpagedevice showpage").status, 0);
  const std::string paragraphs[] = {
      "The quick brown fox jumps over the lazy dog, while seven wizards quietly hex a jumbled pack of boxes.",
      "A second paragraph follows the first on a line of its own."};
  std::string text = dir.file("text.txt");
  writeFile(text, paragraphs[0] + "\n\n" + paragraphs[1] + "\n");
  std::vector<std::string> expected = wordsOf(paragraphs[0] + " " + paragraphs[1]);
  const double size = 12;
  // The box in the page's own space: left 72, bottom 250, 240 wide, 300 high.
  const double L = 72, B = 250, R = 312, T = 550;
  const struct {
    int turn;
    double left, top, right, bottom;  // the box as pdftotext sees the page, y from the top
  } cases[] = {
      {0, L, 792 - T, R, 792 - B},
      {90, B, L, T, R},
      {180, 612 - R, B, 612 - L, T},
      {270, 792 - T, 612 - R, 792 - B, 612 - L},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.turn);
    std::string in = dir.file("in.pdf"), out = dir.file("out.pdf");
    ASSERT_EQ(run("qpdf " + q(upright) + " --rotate=+" + std::to_string(c.turn) + ":1 " + q(in)).status, 0);
    ToolRun made = tvtool("flow " + q(in) + " " + q(out) + " 1 --box 72,250,240,300 --text " + q(text) +
                          " --font Times-Roman --size 12 --no-hyphenate");
    ASSERT_EQ(made.status, 0) << made.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    Lines lines = bboxLines(out);
    ASSERT_GE(lines.size(), 3u);
    std::vector<std::string> read;
    double previousTop = -1;
    for (const auto& line : lines) {
      ASSERT_FALSE(line.empty());
      // Lines follow one another down the shown page, a line's words side by side on one level.
      EXPECT_GT(line[0].yMin, previousTop + size * 0.9);
      previousTop = line[0].yMin;
      for (size_t i = 0; i < line.size(); i++) {
        const Word& w = line[i];
        SCOPED_TRACE(w.text);
        read.push_back(w.text);
        EXPECT_LT(w.yMax - w.yMin, 1.5 * size);
        EXPECT_NEAR(w.yMin, line[0].yMin, 0.5);
        if (i > 0) {
          EXPECT_GT(w.xMin, line[i - 1].xMax);
        }
        EXPECT_GE(w.xMin, c.left - 0.5);
        EXPECT_LE(w.xMax, c.right + 0.5);
        EXPECT_GE(w.yMin, c.top - 0.5);
        EXPECT_LE(w.yMax, c.bottom + 0.5);
      }
    }
    EXPECT_EQ(read, expected);
  }
}

}  // namespace
