// A word typed into the first line of a paragraph pdflatex justified, its heading run into it by a
// forced line break: the paragraph stays justified, its first line takes the word by closing up its
// gaps, the lines below keep their words and the next paragraph does not move. Judged by
// pdftotext's word boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pdftotext_words_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

const char* const kTex =
    "\\documentclass[10pt]{article}\n"
    "\\usepackage[paperwidth=320pt,paperheight=400pt,margin=40pt]{geometry}\n"
    "\\pagestyle{empty}\\sloppy\n"
    "\\begin{document}\n"
    "\\noindent{\\bfseries 3.2\\quad Trace Trees}\\\\\n"
    "Especially simple loops, namely those where control flow, value types, value representations, and "
    "inlined functions are all invariant, can be represented by a single trace. But most loops have at least "
    "some variation, and so the program will take side exits from the main trace. When a side exit becomes "
    "hot, the monitor starts a new branch trace from that point and patches the side exit to jump directly "
    "to that trace.\n\n"
    "This section explains how trace trees are formed during execution. The goal is to form trace trees "
    "during execution that cover all the hot paths of the program.\n"
    "\\end{document}\n";

const pdftotextwords::Word* find(const std::vector<pdftotextwords::Word>& words, const std::string& text) {
  for (const auto& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

}  // namespace

TEST(TypedTexJustified, AWordTypedIntoAFirstLineMovesNoOtherLine) {
  if (run("command -v pdflatex").status != 0) GTEST_SKIP() << "pdflatex is not installed";
  TempDir dir;
  writeFile(dir.file("para.tex"), kTex);
  ToolRun r = run("cd " + q(dir.path) + " && pdflatex -interaction=batchmode para.tex");
  const std::string page = dir.file("para.pdf"), typed = dir.file("typed.pdf");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto before = pdftotextwords::read(page);
  const auto* first = find(before, "Especially");
  ASSERT_NE(first, nullptr);

  // The caret goes to the end of the paragraph's first word (page space: y from the bottom).
  const double x = first->xMax - 0.5, y = 400 - (first->yMin + first->yMax) / 2;
  r = tvtool("type " + q(page) + " " + q(typed) + " 1 --at " + std::to_string(x) + "," + std::to_string(y) +
             " --text ' Zq'");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto after = pdftotextwords::read(typed);
  const auto* zq = find(after, "Zq");
  ASSERT_NE(zq, nullptr) << "the typed word is not on the page";
  // Its box is the font's own, not the page's: the line is near.
  EXPECT_NEAR(zq->yMax, first->yMax, 3) << "the typed word left the first line";
  // The first line still ends at the right edge, and every word below it stands where it stood.
  double right = 0, edge = 0;
  for (const auto& w : before)
    if (std::abs(w.yMin - first->yMin) < 0.5) edge = std::max(edge, w.xMax);
  for (const auto& w : after)
    if (std::abs(w.yMin - first->yMin) < 0.5) right = std::max(right, w.xMax);
  EXPECT_NEAR(right, edge, 0.5);
  // Every word below the first line keeps its line; those of the next paragraph keep their places.
  const auto* next = find(before, "This");
  ASSERT_NE(next, nullptr);
  int compared = 0;
  for (const auto& was : before) {
    if (was.yMin < first->yMin + 1) continue;
    SCOPED_TRACE(was.text);
    const bool exact = was.yMin > next->yMin - 0.5;
    bool kept = false;
    for (const auto& w : after)
      kept = kept || (w.text == was.text && std::abs(w.yMin - was.yMin) < 0.5 &&
                      (!exact || std::abs(w.xMin - was.xMin) < 0.5));
    EXPECT_TRUE(kept) << "moved from " << was.xMin << "," << was.yMin;
    compared++;
  }
  EXPECT_GT(compared, 60);
}
