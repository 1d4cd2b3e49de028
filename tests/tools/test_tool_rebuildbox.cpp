// tvtool rebuild-box: a box rebuilt from the characters drawn in a rectangle draws and reads as
// before, undo gives the page's boxes back, and a table box gathers its text without a change
// a reader sees. Readers judge the saved files: qpdf --check, pdftoppm and pdftotext.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "pdftotext_words_testutil.h"
#include "raster_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Two columns of three lines at the top, a paragraph lower down: the analysis makes three boxes.
const char* kColumns =
    "<< /PageSize [612 792] >> setpagedevice /Helvetica findfont 11 scalefont setfont "
    "/col { /y exch def /x exch def { x y moveto show /y y 14 sub def } forall } def "
    "[(Left column first line of text) (left column second line here) (left column third line ends.)] 40 700 col "
    "[(Right column first line of text) (right column second line here) (right column third line ends.)] 340 700 col "
    "[(A paragraph lower down the page) (that has two lines of its own.)] 40 400 col showpage";

std::vector<std::string> boxLines(const std::string& out) {
  std::vector<std::string> boxes;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("box: ", 0) == 0) boxes.push_back(line.substr(5));
  return boxes;
}

class ToolRebuildBox : public ::testing::Test {
 protected:
  TempDir dir;
  std::string in;
  void SetUp() override {
    if (!have("gs") || !have("pdftoppm") || !have("pdftotext") || !have("qpdf")) GTEST_SKIP() << "readers missing";
    in = dir.file("columns.pdf");
    ASSERT_EQ(ghostscriptPdf(in, kColumns).status, 0);
  }
  // Same picture and same words (text and boxes within 0.01 pt) as the input.
  void expectReadsAsInput(const std::string& out, const char* what) {
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0) << what;
    const Raster before = renderPdftoppm(dir, in, 1, "before");
    const Raster after = renderPdftoppm(dir, out, 1, std::string("after-") + what);
    EXPECT_EQ(differingShare(before, after), 0.0) << what;
    const auto a = pdftotextwords::read(in), b = pdftotextwords::read(out);
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); i++) {
      EXPECT_EQ(a[i].text, b[i].text) << what;
      EXPECT_LT(std::fabs(a[i].xMin - b[i].xMin) + std::fabs(a[i].yMin - b[i].yMin) + std::fabs(a[i].xMax - b[i].xMax) +
                    std::fabs(a[i].yMax - b[i].yMax),
                0.01)
          << what << " word " << a[i].text;
    }
  }
};

TEST_F(ToolRebuildBox, RebuiltBoxHoldsItsTextAndThePageDrawsAsBefore) {
  const std::string out = dir.file("rebuilt.pdf");
  ToolRun r = tvtool("rebuild-box " + q(in) + " " + q(out) + " 1 330,660,600,720");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("boxes: 1\n"), std::string::npos) << r.out;
  const std::vector<std::string> expected = {
      "Left column first line of text left column second line here left column third line ends.",
      "Right column first line of text right column second line here right column third line ends.",
      "A paragraph lower down the page that has two lines of its own."};
  EXPECT_EQ(boxLines(r.out), expected) << r.out;
  expectReadsAsInput(out, "rebuilt");
}

TEST_F(ToolRebuildBox, UndoGivesThePageItsBoxesBack) {
  // A rectangle over every box: the run mixes the columns' lines and becomes other boxes, which
  // undo takes away again.
  const std::string rebuilt = dir.file("all.pdf"), undone = dir.file("undone.pdf");
  ToolRun r = tvtool("rebuild-box " + q(in) + " " + q(rebuilt) + " 1 30,380,600,720");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> changed = boxLines(r.out);
  ToolRun u = tvtool("rebuild-box " + q(in) + " " + q(undone) + " 1 30,380,600,720 --undo");
  ASSERT_EQ(u.status, 0) << u.out;
  EXPECT_NE(u.out.find("undone: 1\n"), std::string::npos);
  ToolRun opened = tvtool("edit-open " + q(in) + " " + q(dir.file("open.pdf")));
  ASSERT_EQ(opened.status, 0) << opened.out;
  const std::vector<std::string> original = {
      "Left column first line of text left column second line here left column third line ends.",
      "Right column first line of text right column second line here right column third line ends.",
      "A paragraph lower down the page that has two lines of its own."};
  EXPECT_NE(changed, original) << r.out;
  EXPECT_EQ(boxLines(u.out), original) << u.out;
  expectReadsAsInput(rebuilt, "all");
  expectReadsAsInput(undone, "undone");
}

TEST_F(ToolRebuildBox, SelectedCharactersBecomeABoxOfTheirOwnAndUndoPutsThemBack) {
  // "column" of the right column's first line leaves its box, which keeps its other words in place.
  const std::string out = dir.file("word.pdf");
  ToolRun r = tvtool("rebuild-box " + q(in) + " " + q(out) + " 1 330,660,600,720 --selection 6,11");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> expected = {
      "Left column first line of text left column second line here left column third line ends.",
      "Right  first line of text right column second line here right column third line ends.", "column",
      "A paragraph lower down the page that has two lines of its own."};
  EXPECT_EQ(boxLines(r.out), expected) << r.out;
  expectReadsAsInput(out, "word");
  // A selection over line ends, undone.
  const std::string undone = dir.file("lines-undone.pdf");
  ToolRun u = tvtool("rebuild-box " + q(in) + " " + q(undone) + " 1 330,660,600,720 --selection 6,40 --undo");
  ASSERT_EQ(u.status, 0) << u.out;
  const std::vector<std::string> original = {expected[0], "Right column first line of text right column second line here right column third line ends.",
                                             expected[3]};
  EXPECT_EQ(boxLines(u.out), original) << u.out;
  expectReadsAsInput(undone, "lines-undone");
}

TEST_F(ToolRebuildBox, TableBoxGathersTextWithoutAChangeAReaderSees) {
  const std::string out = dir.file("table.pdf");
  ToolRun r = tvtool("rebuild-box " + q(in) + " " + q(out) + " 1 30,380,600,720 --table");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("gathered: 8\n"), std::string::npos) << r.out;
  expectReadsAsInput(out, "table");
}

TEST_F(ToolRebuildBox, RefusalsLeaveNoFile) {
  struct Case {
    std::string args;
    int status;
  } cases[] = {
      {"1 0,0,10,10", 1},            // no text there: engine error 15
      {"1 0,0,10", 2},               // a rectangle of three numbers
      {"2 0,0,10,10", 1},            // no such page
      {"1 0,0,10,10 --table --undo", 2},
      {"1 330,660,600,720 --selection 9,3", 2},
      {"1 330,660,600,720 --selection 0,100000", 1},  // past the box's characters
  };
  for (const Case& c : cases) {
    const std::string out = dir.file("refused.pdf");
    ToolRun r = tvtool("rebuild-box " + q(in) + " " + q(out) + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    EXPECT_FALSE(exists(out)) << c.args;
  }
}

}  // namespace
