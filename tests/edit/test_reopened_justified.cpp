// A justified box this editor saved, opened again and typed into: the lines keep the spacing the
// justifier gave them, judged by pdftotext's word boxes and qpdf on the file saved after typing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_bytes_testutil.h"
#include "pdftotext_words_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

const pdftotextwords::Word* find(const std::vector<pdftotextwords::Word>& words, const std::string& text) {
  for (const auto& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

}  // namespace

// The first line of the box ends the first paragraph, so it is a last line and is not stretched:
// a letter typed at its end joins the last word and the words stand where they stood. The
// second paragraph's wrapped lines are left as they were.
TEST(ReopenedJustifiedBox, TypingAtTheEndOfAParagraphsLastLineKeepsItsSpacing) {
  TempDir dir;
  const std::string page = dir.file("page.pdf"), text = dir.file("paras.txt"), flowed = dir.file("flowed.pdf"),
                    typed = dir.file("typed.pdf");
  writeFile(page, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] >>"}));
  writeFile(text, "Alpha beta gamma\n\nDelta next words that run on over more than one line of the box so that it wraps\n");
  ToolRun r = tvtool("flow " + q(page) + " " + q(flowed) +
                     " 1 --box 72,100,250,200 --text " + q(text) +
                     " --font Times-Roman --size 12 --align justify --layout-data");
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_NE(r.out.find("paragraphs: 2"), std::string::npos) << r.out;
  const auto before = pdftotextwords::read(flowed);
  const auto* gamma = find(before, "gamma");
  ASSERT_NE(gamma, nullptr);

  // The caret goes to the end of "gamma" (page space: y from the bottom).
  const double x = gamma->xMax + 0.5, y = 400 - (gamma->yMin + gamma->yMax) / 2;
  r = tvtool("type " + q(flowed) + " " + q(typed) + " 1 --at " + std::to_string(x) + "," + std::to_string(y) +
             " --text Z");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(typed)).status, 0);
  const auto after = pdftotextwords::read(typed);
  const auto* joined = find(after, "gammaZ");
  ASSERT_NE(joined, nullptr) << "the letter did not join the line's last word";
  EXPECT_NEAR(joined->xMin, gamma->xMin, 0.5);
  for (const char* word : {"Alpha", "beta", "Delta", "next", "words", "wraps"}) {
    SCOPED_TRACE(word);
    const auto *was = find(before, word), *now = find(after, word);
    ASSERT_TRUE(was && now);
    EXPECT_NEAR(now->xMin, was->xMin, 0.5);
    EXPECT_NEAR(now->xMax, was->xMax, 0.5);
    EXPECT_NEAR(now->yMin, was->yMin, 0.5);
  }
}
