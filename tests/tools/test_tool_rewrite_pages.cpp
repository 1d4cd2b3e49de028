// tvtool rewrite over many pages: each page is written and let go before the next is read, so the
// memory the command needs does not grow with the page count, and the document's change log still
// names every page that was written again.
#include <gtest/gtest.h>

#include <string>

#include "tool_testutil.h"

namespace {

// A Ghostscript file of PAGES pages, each with 60 lines of text and a framing path.
std::string textPages(const TempDir& dir, int pages) {
  std::string out = dir.file("text" + std::to_string(pages) + ".pdf");
  std::string ps = "/Times-Roman findfont 9 scalefont setfont 1 1 " + std::to_string(pages) +
                   " { /p exch def 1 1 60 { /l exch def 40 800 l 12 mul sub moveto"
                   " (Page ) show p 10 string cvs show ( line ) show l 10 string cvs show"
                   " (: the quick brown fox jumps over the lazy dog 0123456789) show } for"
                   " newpath 30 30 moveto 565 30 lineto 565 812 lineto 30 812 lineto closepath stroke"
                   " showpage } for";
  EXPECT_EQ(ghostscriptPdf(out, ps).status, 0);
  return out;
}

TEST(ToolRewritePageByPage, PeakMemoryDoesNotGrowWithThePageCount) {
  if (kSanitizerBuild) GTEST_SKIP() << "the sanitizer's shadow memory is no measure";
  TempDir dir;
  long peak[2] = {0, 0};
  const int counts[2] = {10, 160};
  for (int i = 0; i < 2; i++) {
    std::string in = textPages(dir, counts[i]);
    MeasuredRun r = runMeasured({taveloBinDir() + "/tvtool", "rewrite", in, dir.file("out.pdf")},
                                dir.file("err.txt"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(qpdfPages(dir.file("out.pdf")), counts[i]);
    peak[i] = r.peakKb;
  }
  // Holding every page's display list until the save took some 250 KB a page of this kind (about
  // 37 MB more for the larger file); one page's list at a time leaves the document's own growth.
  EXPECT_LT(peak[1] - peak[0], 12 * 1024) << "peak " << peak[0] << " KB for " << counts[0] << " pages, "
                                           << peak[1] << " KB for " << counts[1];
}

TEST(ToolRewritePageByPage, ChangeLogNamesTheRewrittenPages) {
  TempDir dir;
  std::string in = textPages(dir, 6);
  struct Case {
    const char* range;  // nullptr: every page
    const char* logged;
  };
  for (const Case& c : {Case{nullptr, "/Pages (1-6)"}, Case{"2-3,5", "/Pages (2-3,5)"}}) {
    SCOPED_TRACE(c.range ? c.range : "all");
    std::string out = dir.file("out.pdf");
    ToolRun r = tvtool("rewrite " + q(in) + " " + q(out) + (c.range ? " " + std::string(c.range) : ""));
    ASSERT_EQ(r.status, 0) << r.out;
    ToolRun qdf = runStdout("qpdf --qdf --object-streams=disable " + q(out) + " - 2>/dev/null | tr -d '\\r'");
    EXPECT_NE(qdf.out.find(c.logged), std::string::npos);
  }
}

}  // namespace
