// Text boxes through the editor's steps on a hand-written page, judged from outside: a chain saved
// and opened again still runs its text on from box to box (an edit in the first box moves its last
// lines into the next, as pdftotext reads the re-saved file), each undone link step takes exactly
// its own box out of the chain again, an undone resize gives the box the rectangle it had, and a
// box made lower than its text hides what no longer fits as overset and keeps it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "pdftotext_words_testutil.h"
#include "raster_testutil.h"
#include "tool_testutil.h"

namespace {

// Block 1: four lines of Helvetica 12 set 12 points apart; blocks 2 and 3 one line each, far below.
std::string threeBlocks() {
  const std::string content =
      "BT /F1 12 Tf 72 700 Td (Alpha words run along the first line) Tj 0 -12 Td (then a second line of the box) Tj "
      "0 -12 Td (and a third line here) Tj 0 -12 Td (and a fourth at the end.) Tj ET "
      "BT /F1 12 Tf 72 500 Td (Beta box text.) Tj ET BT /F1 12 Tf 72 300 Td (Gamma box text.) Tj ET";
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                  "/Resources << /Font << /F1 5 0 R >> >> >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"});
}

// The points of the three blocks (page space), in link order.
const char kPoints[] = " 1 99,703.5 99,504.4 99,303.8";

class TextBoxLinks : public ::testing::Test {
 protected:
  TempDir dir;
  std::string original = dir.file("blocks.pdf");

  void SetUp() override {
    if (!have("pdftotext") || !have("qpdf")) GTEST_SKIP() << "poppler-utils and qpdf are needed";
    writeFile(original, threeBlocks());
  }

  // pdftotext's top (from the page's top) of the first word with the text; -1 when none.
  static double topOf(const std::string& pdf, const std::string& text) {
    for (const pdftotextwords::Word& w : pdftotextwords::read(pdf, {1, false}))
      if (w.text == text) return w.yMin;
    return -1;
  }

  // Dark pixels of page 1 (drawn at 72 dpi) from x 72 to 300 between the two heights (page points).
  int inkBetween(const std::string& pdf, float top, float bottom) {
    const Raster page = renderPdftoppm(dir, pdf, 1, "page");
    EXPECT_EQ(page.width, 612);
    int ink = 0;
    for (int y = 792 - int(top); page.width == 612 && y < 792 - int(bottom); y++)
      for (int x = 72; x < 300; x++) ink += static_cast<uint8_t>(page.samples[3 * (y * page.width + x)]) < 128;
    return ink;
  }

  // The box at the first block's point, opened from the file: its text (the tool's output).
  std::string reopened(const std::string& pdf) {
    const ToolRun r = tvtool("link-boxes " + q(pdf) + " 1 99,703.5 -o " + q(dir.file("again.pdf")));
    EXPECT_EQ(r.status, 0) << r.out;
    return r.out;
  }
};

TEST_F(TextBoxLinks, ASavedChainStillFlowsWhenItIsOpenedAgain) {
  const std::string linked = dir.file("linked.pdf"), typed = dir.file("typed.pdf");
  ToolRun r = tvtool("link-boxes " + q(original) + kPoints + " --rewrite -o " + q(linked));
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(run("qpdf --check " + q(linked)).status, 0);

  // Opened again, the first box's chain is the three boxes it was saved with.
  const std::string opened = reopened(linked);
  EXPECT_NE(opened.find("point 1: boxes 3\n"), std::string::npos) << opened;

  // Two lines typed at the start of the first box push its last line on into the second box,
  // rather than letting the first box grow over the page.
  const double secondTop = topOf(original, "Beta");
  EXPECT_NEAR(topOf(linked, "fourth"), topOf(original, "fourth"), 0.01) << "the first box holds its four lines";
  r = tvtool("type " + q(linked) + " " + q(typed) + " 1 --at 72,703 --text " +
             q("Zeta zeta zeta zeta zeta zeta zeta zeta "));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(typed)).status, 0);
  EXPECT_LT(topOf(typed, "Alpha"), secondTop) << r.out;
  EXPECT_GE(topOf(typed, "fourth"), secondTop - 0.5) << r.out;
}

TEST_F(TextBoxLinks, UndoingALinkStepTakesOnlyItsOwnBoxOutOfTheChain) {
  // Linked 1, 2, 3; box 2 taken out again (chain 1, 3); each step undone in turn.
  const std::string undone = dir.file("undone.pdf");
  ToolRun r = tvtool("link-boxes " + q(original) + kPoints + " 99,504.4 --undo -o " + q(undone));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("point 3: boxes 3\npoint 4: boxes 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("undo 1: boxes 3\nundo 2: boxes 2\nundo 3: boxes 1\nundone: 3\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(undone)).status, 0);
}

TEST_F(TextBoxLinks, UndoingAResizeGivesTheBoxItsFormerRectangle) {
  // Drawn wider than its text first, then narrower: undone, the box is the wide one again, also
  // after the page was written between the steps and opened for editing again.
  for (const char* rewrite : {"", " --rewrite"}) {
    SCOPED_TRACE(rewrite);
    const std::string out = dir.file("resized.pdf");
    const ToolRun r = tvtool("resize-box " + q(original) + " " + q(out) + " 1 99,703.5 60,600,320,720 72,640,300,712" +
                             rewrite + " --undo");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("box: 60.00 600.00 320.00 720.00\n"), std::string::npos) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  }
}

TEST_F(TextBoxLinks, ABoxMadeLowerThanItsTextHidesTheRestAsOversetAndKeepsIt) {
  // Two of the first block's four lines fit the lower box; the other two are hidden, not drawn
  // below it, and stay in the box's text through a save and the next opening.
  const std::string lower = dir.file("lower.pdf");
  ToolRun r = tvtool("resize-box " + q(original) + " " + q(lower) + " 1 99,703.5 72,685,300,712");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("chain: 114\noverset: 1\n"), std::string::npos) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(lower)).status, 0);
  EXPECT_EQ(inkBetween(lower, 684, 640), 0) << "text drawn below the box";
  const std::string opened = reopened(lower);
  EXPECT_NE(opened.find("fourth at the end."), std::string::npos) << opened;
}

TEST_F(TextBoxLinks, TextTypedPastTheBottomOfASavedBoxThatMayNotGrowIsHiddenAndKept) {
  // Resized (so it may no longer grow) and saved; opened again, two lines typed at its start push
  // its last lines below the bottom: they are hidden there and still the box's text.
  const std::string fitted = dir.file("fitted.pdf"), typed = dir.file("typed.pdf");
  ToolRun r = tvtool("resize-box " + q(original) + " " + q(fitted) + " 1 99,703.5 72,650,300,712");
  ASSERT_EQ(r.status, 0) << r.out;
  r = tvtool("type " + q(fitted) + " " + q(typed) + " 1 --at 72,703 --text " +
             q("Zeta zeta zeta zeta zeta zeta zeta zeta zeta zeta zeta zeta zeta zeta zeta zeta "));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(typed)).status, 0);
  EXPECT_EQ(inkBetween(typed, 649, 560), 0) << "text drawn below the box";
  const std::string opened = reopened(typed);
  EXPECT_NE(opened.find("fourth at the end."), std::string::npos) << opened;
}

}  // namespace
