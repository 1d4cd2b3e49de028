// tvtool text-plus-box and flow-overset on pages ghostscript and tvtool flow make: the box Text Plus
// typing at a point goes into (a drawn frame, the area over a drawn rule, nothing on bare page), and
// a linked chain that holds its text left as it is, judged by pdftotext and qpdf; and the command
// lines' errors.
#include <gtest/gtest.h>

#include <string>

#include "pdftotext_words_testutil.h"
#include "tool_testutil.h"

namespace {

class ToolTextBox : public ::testing::Test {
 protected:
  TempDir dir;
  std::string in = dir.file("in.pdf");
  static constexpr double kPageHeight = 792;

  static const pdftotextwords::Word* find(const std::vector<pdftotextwords::Word>& words, const std::string& text) {
    for (const pdftotextwords::Word& w : words)
      if (w.text == text) return &w;
    return nullptr;
  }
};

TEST_F(ToolTextBox, TextPlusBoxIsTheDrawnFrameOrTheAreaOverARule) {
  // A frame (100, 500)-(300, 560) and a rule from (100, 300) to (400, 300).
  ASSERT_EQ(ghostscriptPdf(in, "<< /PageSize [612 792] >> setpagedevice 1 setlinewidth "
                               "newpath 100 500 moveto 300 500 lineto 300 560 lineto 100 560 lineto closepath stroke "
                               "newpath 100 300 moveto 400 300 lineto stroke showpage")
                .status,
            0);
  const struct {
    const char* args;
    const char* want;
  } cases[] = {
      {"150 530", "box 99.50,499.50,300.50,560.50 line 0 check-box 0 text-box 0"},
      {"150 530 --check-box", "check-box 1"},
      {"200 310 --size 10", "line 1 check-box 0"},
      {"50 700", "no box"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = tvtool("text-plus-box " + q(in) + " 1 " + c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
  }
  EXPECT_EQ(tvtool("text-plus-box " + q(in) + " 1 x 530").status, 2);
  EXPECT_EQ(tvtool("text-plus-box " + q(in) + " 9 150 530").status, 2);
}

TEST_F(ToolTextBox, FlowOversetLeavesAChainThatHoldsItsTextAsItIs) {
  // Text flowed over two linked boxes by the layout: nothing runs out, nothing moves, and the text
  // stays in its boxes. (Moving the overflow itself is the engine's test.)
  ASSERT_EQ(ghostscriptPdf(in, "<< /PageSize [612 792] >> setpagedevice showpage").status, 0);
  const std::string text = dir.file("text.txt"), flowed = dir.file("flowed.pdf"), out = dir.file("out.pdf");
  writeFile(text, "First line words. Second line text. Third hidden tail.\n");
  ToolRun r = tvtool("flow " + q(in) + " " + q(flowed) + " 1 --box 72,683,128,17 --text " + q(text) +
                     " --font LiberationSerif --size 12 --link-box 72,400,228,100");
  ASSERT_EQ(r.status, 0) << r.out;
  r = tvtool("flow-overset " + q(flowed) + " " + q(out) + " 1");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("moved: 0"), std::string::npos) << r.out;
  const auto words = pdftotextwords::read(out);
  const pdftotextwords::Word* tail = find(words, "tail.");
  ASSERT_NE(tail, nullptr);
  EXPECT_GT(tail->yMin, kPageHeight - 500);
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(tvtool("flow-overset " + q(in) + " " + q(dir.file("x.pdf"))).status, 2);
}

}  // namespace
