// tvtool hyphenate: words with their breaks from a pattern file given or found by default, the
// minimums asked for, and the engine's and the command line's errors as tvtool reports them.
#include <gtest/gtest.h>

#include <string>

#include "tool_testutil.h"

namespace {

TEST(ToolHyphenate, PrintsEachWordWithItsBreaks) {
  TempDir dir;
  std::string patterns = dir.file("p.tex");
  writeFile(patterns, "\\patterns{1b 1c 1d}\n\\hyphenation{ab-cd}\n");
  const struct {
    std::string args;
    int status;
    std::string out;  // the output, or a part of it for a failure
  } cases[] = {
      {"--patterns " + q(patterns) + " --left 1 --right 1 abcd xbcd Xbc-d", 0, "ab-cd\nx-b-c-d\nX-b-c-d\n"},
      {"--patterns " + q(patterns) + " --left 2 --right 2 xbcd", 0, "xb-cd\n"},
      {"--patterns " + q(dir.file("none.tex")) + " abcd", 1, "error 5: Hyphenation dictionary '"},
      {"--patterns " + q(patterns) + " --left two abcd", 2, "--left two"},
      {"--patterns " + q(patterns), 2, "WORD"},
  };
  for (const auto& c : cases) {
    ToolRun r = tvtool("hyphenate " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.out;
    if (c.status == 0)
      EXPECT_EQ(r.out, c.out) << c.args;
    else
      EXPECT_NE(r.out.find(c.out), std::string::npos) << c.args << "\n" << r.out;
  }
}

TEST(ToolHyphenate, DefaultPatternsAreTexs) {
  if (!exists("/usr/share/texlive/texmf-dist/tex/generic/hyphen/hyphen.tex"))
    GTEST_SKIP() << "needs TeX Live's hyphen.tex (texlive-latex-base)";
  ToolRun r = tvtool("hyphenate hyphenation Table presents");
  EXPECT_EQ(r.status, 0) << r.out;
  // "presents" is one of the file's exceptions: no break at all.
  EXPECT_EQ(r.out, "hy-phen-ation\nTa-ble\npresents\n");
}

}  // namespace
