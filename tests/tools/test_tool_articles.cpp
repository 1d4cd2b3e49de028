// tvtool article-add and articles: a thread of beads on two pages of a file that another program
// made, saved as qpdf and mutool read it, and printed back in reading order.
#include <gtest/gtest.h>

#include <string>

#include "tool_testutil.h"

TEST(ToolArticles, ABeadThreadAddedToAProducersFileReadsBackInOrder) {
  if (!have("qpdf") || !have("mutool")) GTEST_SKIP() << "qpdf or mutool is not installed";
  TempDir dir;
  const std::string in = dir.file("in.pdf"), out = dir.file("out.pdf"), py = dir.file("make.py");
  writeFile(py,
            "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
            "for i in range(3):\n    c.drawString(100, 700, 'page %d' % i)\n    c.showPage()\nc.save()\n");
  ToolRun made = run("/usr/bin/python3 " + q(py) + " " + q(in));
  if (made.status != 0 && made.out.find("ModuleNotFoundError") != std::string::npos) GTEST_SKIP() << made.out;
  ASSERT_EQ(made.status, 0) << made.out;

  ToolRun added = tvtool("article-add " + q(in) + " " + q(out) + " 3 72,400,300.5,700 1 72,100,300,400");
  ASSERT_EQ(added.status, 0) << added.out;
  const std::string listing =
      "thread 1 Untitled 2\n  bead 1 page 3 [72 400 300.5 700]\n  bead 2 page 1 [72 100 300 400]\n";
  EXPECT_NE(added.out.find(listing), std::string::npos) << added.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  EXPECT_EQ(tvtool("articles " + q(out)).out, listing);
  // mutool follows the first bead to its page and to the second bead and back (its paths count from 1).
  ToolRun first = run("mutool show " + q(out) + " trailer/Root/Threads/1/F/P/Type trailer/Root/Threads/1/F/N/N/R");
  EXPECT_NE(first.out.find("/Page"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("400 300.5 700"), std::string::npos) << first.out;

  // A page that is not there and a rectangle of three numbers.
  ToolRun far = tvtool("article-add " + q(in) + " " + q(dir.file("x.pdf")) + " 9 1,2,3,4");
  EXPECT_EQ(far.status, 1);
  EXPECT_NE(far.out.find("error 19"), std::string::npos) << far.out;
  EXPECT_EQ(tvtool("article-add " + q(in) + " " + q(dir.file("x.pdf")) + " 1 1,2,3").status, 2);
  EXPECT_EQ(tvtool("articles " + q(in)).out, "");  // a file without threads prints nothing
}
