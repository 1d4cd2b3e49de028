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

// tvtool article-info: a thread's information written as marked 16-bit text and a bead repeated
// on the following pages, in a file qpdf accepts and mutool walks; bad arguments change nothing.
TEST(ToolArticles, ThreadInformationAndARepeatedBeadAreSaved) {
  if (!have("qpdf") || !have("mutool")) GTEST_SKIP() << "qpdf or mutool is not installed";
  TempDir dir;
  const std::string in = dir.file("in.pdf"), threaded = dir.file("t.pdf"), out = dir.file("out.pdf");
  const std::string py = dir.file("make.py");
  writeFile(py,
            "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
            "for i in range(5):\n    c.drawString(100, 700, 'page %d' % i)\n    c.showPage()\nc.save()\n");
  ToolRun made = run("/usr/bin/python3 " + q(py) + " " + q(in));
  if (made.status != 0 && made.out.find("ModuleNotFoundError") != std::string::npos) GTEST_SKIP() << made.out;
  ASSERT_EQ(made.status, 0) << made.out;
  ASSERT_EQ(tvtool("article-add " + q(in) + " " + q(threaded) + " 1 72,100,300,400 2 72,400,300,700").status, 0);

  ToolRun info = tvtool("article-info " + q(threaded) + " " + q(out) +
                        " 1 --title 'Caf\xC3\xA9 news' --author Ann --repeat-bead 2 --to-page 4");
  ASSERT_EQ(info.status, 0) << info.out;
  EXPECT_NE(info.out.find("Title: Caf\xC3\xA9 news\nSubject: -\nAuthor: Ann\nKeywords: -\n"
                          "bead 1 page 1\nbead 2 page 2\nbead 3 page 3\nbead 4 page 4\n"),
            std::string::npos)
      << info.out;
  EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // The author is 16-bit text with its mark; the last copy sits on the fourth page with the rectangle.
  ToolRun shown = run("mutool show " + q(out) + " trailer/Root/Threads/1/I/Author trailer/Root/Threads/1/F/V/R");
  EXPECT_NE(shown.out.find("<FEFF0041006E006E>"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("400 300 700"), std::string::npos) << shown.out;
  ToolRun page = run("mutool show " + q(out) + " trailer/Root/Threads/1/F/V/P/Contents");
  ToolRun fourth = run("mutool show " + q(out) + " trailer/Root/Pages/Kids/4/Contents");
  EXPECT_EQ(page.out, fourth.out);

  // A thread or bead that is not there, and a page past the end: exit 2 or 1, nothing saved.
  const std::string x = dir.file("x.pdf");
  EXPECT_EQ(tvtool("article-info " + q(threaded) + " " + q(x) + " 2 --title T").status, 2);
  EXPECT_EQ(tvtool("article-info " + q(threaded) + " " + q(x) + " 1 --repeat-bead 3 --to-page 4").status, 2);
  EXPECT_EQ(tvtool("article-info " + q(threaded) + " " + q(x) + " 1 --repeat-bead 1").status, 2);
  ToolRun far = tvtool("article-info " + q(threaded) + " " + q(x) + " 1 --repeat-bead 1 --to-page 9");
  EXPECT_EQ(far.status, 1) << far.out;
  EXPECT_FALSE(exists(x));
}
