// The text-block steps of tvtool edit --script (valign, split-paragraphs, merge-vertically) on text
// boxes made in a blank page, judged by where pdftotext finds the words of the saved file: the
// vertical alignment moves the text inside its box and one undo puts it back, a split box aligns
// its paragraphs apart, merged boxes align as one, and bad steps are refused before anything runs.
#include <gtest/gtest.h>

#include <string>

#include "pdftotext_words_testutil.h"
#include "tool_files_fixture.h"
#include "tool_testutil.h"

namespace {

const char kProducers[] = "tools/type_producers.py";

// Box tops and bottoms (page points, y up) on the A4 page, and the same from the page's top.
constexpr double kPageHeight = 842;
constexpr double kBoxTop = 760, kBoxBottom = 400;

class ToolTextBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    blank = toolFiles(kProducers).file("blank.pdf");
    if (blank.empty()) GTEST_SKIP() << "ghostscript is not installed";
  }

  ToolRun edit(const std::string& out, const std::string& steps) {
    std::string path = dir.file("script.txt");
    writeFile(path, steps);
    return run("XDG_RUNTIME_DIR=" + q(dir.path) + " " + taveloBinDir() + "/tvtool edit " + q(blank) + " " + q(out) +
               " --script " + q(path));
  }

  // The word's box in the saved file (y from the page's top); a failure when it is missing.
  static pdftotextwords::Word word(const std::string& pdf, const std::string& text) {
    for (const pdftotextwords::Word& w : pdftotextwords::read(pdf))
      if (w.text == text) return w;
    ADD_FAILURE() << text << " is not in " << pdf;
    return {};
  }

  // One tall box with two short paragraphs at its top.
  const std::string kTallBox =
      "new-text-box 1 72 400 500 760 --font LiberationSerif --size 12\n"
      "type Alpha first\\nOmega second\n";
  // The whole box, picked as an object.
  const std::string kPickBox = "select-rect 1 60 390 510 770\n";
  TempDir dir;
  std::string blank;
};

TEST_F(ToolTextBlocks, VerticalAlignmentMovesTheTextInItsBoxAndUndoPutsItBack) {
  const double top = kPageHeight - kBoxTop, bottom = kPageHeight - kBoxBottom;
  struct Case {
    const char* steps;
    double omegaBottom;  // where the last line ends, from the page's top
  } cases[] = {
      {"", -1},
      {"valign bottom\n", bottom},
      {"valign middle\n", -1},
      {"valign bottom\nundo\n", -1},
  };
  std::string base = dir.file("base.pdf");
  ToolRun r = edit(base, kTallBox);
  ASSERT_EQ(r.status, 0) << r.out;
  const pdftotextwords::Word topAlpha = word(base, "Alpha"), topOmega = word(base, "Omega");
  EXPECT_NEAR(topAlpha.yMin, top, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    std::string out = dir.file("aligned.pdf");
    r = edit(out, kTallBox + c.steps);
    ASSERT_EQ(r.status, 0) << r.out;
    const pdftotextwords::Word alpha = word(out, "Alpha"), omega = word(out, "Omega");
    // The lines keep their spacing whatever the alignment.
    EXPECT_NEAR(omega.yMin - alpha.yMin, topOmega.yMin - topAlpha.yMin, 0.5);
    if (c.omegaBottom > 0) {
      EXPECT_NEAR(omega.yMax, c.omegaBottom, 4);
    }
    if (std::string(c.steps) == "valign middle\n") {
      // Centred: as much room above the first line as below the last.
      EXPECT_NEAR(alpha.yMin - top, bottom - omega.yMax, 4);
    }
    if (std::string(c.steps).find("undo") != std::string::npos || !*c.steps) {
      EXPECT_NEAR(alpha.yMin, topAlpha.yMin, 0.01);
      EXPECT_NE(r.out.find(*c.steps ? "undone: Text Box Alignment" : "text box"), std::string::npos) << r.out;
    }
  }
  // The selected box takes the step as well as the caret's.
  std::string picked = dir.file("picked.pdf");
  r = edit(picked, kTallBox + kPickBox + "valign bottom\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("aligned: 1"), std::string::npos) << r.out;
  EXPECT_NEAR(word(picked, "Omega").yMax, bottom, 4);
  EXPECT_EQ(run("qpdf --check " + q(picked)).status, 0);
}

TEST_F(ToolTextBlocks, SplitParagraphsGivesEachParagraphABoxOfItsOwn) {
  // After the split the lower box runs from the first paragraph down to the old bottom: aligning
  // it alone to the bottom leaves the first paragraph at the top.
  std::string split = dir.file("split.pdf"), whole = dir.file("whole.pdf");
  ToolRun r = edit(split, kTallBox + kPickBox + "split-paragraphs\nselect-rect 1 60 390 510 735\nvalign bottom\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("boxes: 2"), std::string::npos) << r.out;
  EXPECT_NEAR(word(split, "Alpha").yMin, kPageHeight - kBoxTop, 4);
  EXPECT_NEAR(word(split, "Omega").yMax, kPageHeight - kBoxBottom, 4);
  EXPECT_EQ(run("qpdf --check " + q(split)).status, 0);
  // Unsplit, the box aligns both paragraphs together.
  r = edit(whole, kTallBox + "valign bottom\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_GT(word(whole, "Alpha").yMin, kPageHeight - kBoxTop + 100);
}

TEST_F(ToolTextBlocks, MergeVerticallyMakesOneBoxOfBoxesOneUnderAnother) {
  const std::string twoBoxes =
      "new-text-box 1 72 600 500 760 --font LiberationSerif --size 12\n"
      "type Upper words\n"
      "new-text-box 1 72 400 500 590 --font LiberationSerif --size 12\n"
      "type Lower words\n"
      "select-rect 1 60 390 510 770\n";
  std::string merged = dir.file("merged.pdf"), apart = dir.file("apart.pdf");
  ToolRun r = edit(merged, twoBoxes + "merge-vertically\nselect-rect 1 60 390 510 770\nvalign bottom\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("boxes: 1"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("not joined"), std::string::npos) << r.out;
  // One box from 760 down to 400: its text, upper line first, sits at its bottom.
  const pdftotextwords::Word upper = word(merged, "Upper"), lower = word(merged, "Lower");
  EXPECT_NEAR(lower.yMax, kPageHeight - kBoxBottom, 4);
  EXPECT_LT(upper.yMin, lower.yMin);
  EXPECT_GT(upper.yMin, kPageHeight - 600);
  EXPECT_EQ(run("qpdf --check " + q(merged)).status, 0);

  // Full one-line boxes side by side stay apart, and say so: each keeps its text in its place.
  r = edit(apart,
           "new-text-box 1 72 742 250 760 --font LiberationSerif --size 12\ntype Left\n"
           "new-text-box 1 300 742 500 760 --font LiberationSerif --size 12\ntype Right\n"
           "select-rect 1 60 730 510 770\nmerge-vertically\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("not joined"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("boxes: 2"), std::string::npos) << r.out;
  EXPECT_NEAR(word(apart, "Right").xMin, 300, 1);
  EXPECT_NEAR(word(apart, "Right").yMin, word(apart, "Left").yMin, 0.5);
}

TEST_F(ToolTextBlocks, BadStepsAreRefusedBeforeTheFileIsOpened) {
  struct Case {
    const char* steps;
    const char* says;
  } cases[] = {
      {"valign sideways\n", "valign takes top, middle or bottom, not 'sideways'"},
      {"valign\n", "valign takes top|middle|bottom"},
      {"split-paragraphs\n", "split-paragraphs needs text boxes"},
      {"merge-vertically now\n", "merge-vertically takes nothing"},
  };
  for (const Case& c : cases) {
    ToolRun r = edit(dir.file("bad.pdf"), c.steps);
    EXPECT_EQ(r.status, 2) << c.steps << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.steps << r.out;
  }
}

}  // namespace
