// tvtool article-delete: beads taken out of a thread of a producer's file, one, by number, by page
// and the whole thread; the saved file passes qpdf and mutool follows the mended ring.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tool_testutil.h"

TEST(ToolArticleDelete, BeadsAndThreadsDeletedFromAProducersFile) {
  if (!have("qpdf") || !have("mutool")) GTEST_SKIP() << "qpdf or mutool is not installed";
  TempDir dir;
  const std::string pdf = dir.file("pdf.pdf"), in = dir.file("in.pdf"), out = dir.file("out.pdf"),
                    py = dir.file("make.py");
  writeFile(py,
            "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
            "for i in range(3):\n    c.drawString(100, 700, 'page %d' % i)\n    c.showPage()\nc.save()\n");
  ToolRun made = run("/usr/bin/python3 " + q(py) + " " + q(pdf));
  if (made.status != 0 && made.out.find("ModuleNotFoundError") != std::string::npos) GTEST_SKIP() << made.out;
  ASSERT_EQ(made.status, 0) << made.out;
  // Four beads: two on page 1, one on 2, one on 3.
  ToolRun added = tvtool("article-add " + q(pdf) + " " + q(in) +
                         " 1 10,10,20,20 1 30,30,40,40 2 50,50,60,60 3 70,70,80,80");
  ASSERT_EQ(added.status, 0) << added.out;

  struct Case {
    std::string what;
    int status;
    std::string listing;  // what 'articles' prints of OUT
  } cases[] = {
      {"bead 1", 0,
       "thread 1 Untitled 3\n  bead 1 page 1 [30 30 40 40]\n  bead 2 page 2 [50 50 60 60]\n"
       "  bead 3 page 3 [70 70 80 80]\n"},
      {"beads 2 3", 0, "thread 1 Untitled 2\n  bead 1 page 1 [10 10 20 20]\n  bead 2 page 3 [70 70 80 80]\n"},
      {"pages 1 2", 0, "thread 1 Untitled 1\n  bead 1 page 3 [70 70 80 80]\n"},
      {"pages 1 3", 0, ""},  // no bead left: no thread
      {"all", 0, ""},
      {"beads 1 4", 1, ""},  // every bead: refused, 'all' deletes a thread
      {"bead 5", 1, ""},
      {"beads 3 2", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(out.c_str());
    ToolRun del = tvtool("article-delete " + q(in) + " " + q(out) + " 1 " + c.what);
    ASSERT_EQ(del.status, c.status) << del.out;
    if (c.status != 0) continue;
    EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
    EXPECT_EQ(tvtool("articles " + q(out)).out, c.listing);
  }
  // mutool walks the ring left after "bead 1": F is the old second bead, and N N N comes back to it.
  ASSERT_EQ(tvtool("article-delete " + q(in) + " " + q(out) + " 1 bead 1").status, 0);
  ToolRun ring = run("mutool show " + q(out) + " trailer/Root/Threads/1/F/R trailer/Root/Threads/1/F/N/N/N/R");
  EXPECT_EQ(ring.status, 0) << ring.out;
  size_t first = ring.out.find("30 30 40 40");
  ASSERT_NE(first, std::string::npos) << ring.out;
  EXPECT_NE(ring.out.find("30 30 40 40", first + 1), std::string::npos) << ring.out;

  // Errors: a thread that is not there, and arguments refused before anything is opened.
  ToolRun none = tvtool("article-delete " + q(in) + " " + q(out) + " 2 all");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.out.find("error 19"), std::string::npos) << none.out;
  for (const char* bad : {"1 bead", "1 beads 1", "1 some", "0 all", "1 pages 0 1", "1 bead x"})
    EXPECT_EQ(tvtool("article-delete " + q(in) + " " + q(out) + " " + bad).status, 2) << bad;
}
