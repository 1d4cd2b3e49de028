// Paragraphs pushed past the bottom of a box that may not grow, judged from outside: every one of
// them is laid out again, in order, one line under another (hidden as overset), and a save and the
// next opening still hold them in the box's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "pdftotext_words_testutil.h"
#include "tool_testutil.h"

namespace {

std::string blankPage() {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
}

const std::vector<std::string> kParas = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot"};

class OversetParagraphs : public ::testing::Test {
 protected:
  TempDir dir;
  std::string saved = dir.file("saved.pdf");

  // A box of four lines holding a long paragraph and six short ones, the last three of them
  // overset, saved; the editor made it, so its paragraph marks are in the page content.
  void SetUp() override {
    if (!have("pdftotext") || !have("qpdf")) GTEST_SKIP() << "poppler-utils and qpdf are needed";
    writeFile(dir.file("blank.pdf"), blankPage());
    std::string paras;
    for (const std::string& p : kParas) paras += p + " paragraph.\\n";
    writeFile(dir.file("make.txt"), "new-text-box 1 72 640 300 700 --font Helvetica --size 12\n"
                                    "type " + paras + "\n"
                                    "select-text 1 73 690 73 690\n"
                                    "type Zulu zulu zulu zulu zulu zulu zulu zulu zulu zulu zulu zulu zulu zulu.\\n\n");
    const ToolRun r = tvtool("edit " + q(dir.file("blank.pdf")) + " " + q(saved) + " --script " + q(dir.file("make.txt")));
    ASSERT_EQ(r.status, 0) << r.out;
  }

  // pdftotext's top of each paragraph's first word, in the paragraphs' order; -1 when missing.
  static std::vector<double> tops(const std::string& pdf) {
    std::vector<double> out(kParas.size(), -1);
    for (const pdftotextwords::Word& w : pdftotextwords::read(pdf, {1, false}))
      for (size_t i = 0; i < kParas.size(); i++)
        if (w.text == kParas[i] && out[i] < 0) {
          out[i] = w.yMin;
        }
    return out;
  }
};

TEST_F(OversetParagraphs, EveryParagraphPastTheFitIsLaidOutInOrderAndKept) {
  // Typed at the start of the opened box, and the box made lower: the paragraphs below the fit
  // stand one line under another in order (none left where it stood, on top of another), and
  // reopening gives every one of them back in the box's text.
  struct Case {
    const char* name;
    std::string command;
  };
  const std::string out = dir.file("out.pdf");
  const std::vector<Case> cases = {
      {"typed", "type " + q(saved) + " " + q(out) + " 1 --at 72,690 --text " +
                    q("Yankee yankee yankee yankee yankee yankee yankee yankee yankee yankee. ")},
      {"resized", "resize-box " + q(saved) + " " + q(out) + " 1 100,690 72,670,300,700"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = tvtool(c.command);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    const std::vector<double> at = tops(out);
    for (size_t i = 0; i < at.size(); i++) {
      SCOPED_TRACE(kParas[i]);
      ASSERT_GE(at[i], 0);
      if (i > 0) {
        EXPECT_NEAR(at[i] - at[i - 1], 14.4, 0.5);
      }
    }
    // Paragraph marks keep the size of their text: none is drawn twelve times larger.
    r = tvtool("text " + q(out) + " 1 --chars");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("size=144"), std::string::npos);

    r = tvtool("link-boxes " + q(out) + " 1 100,690 -o " + q(dir.file("again.pdf")));
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string& p : kParas) {
      EXPECT_NE(r.out.find(p + " paragraph.\\n"), std::string::npos) << r.out;
    }
  }
}

}  // namespace
