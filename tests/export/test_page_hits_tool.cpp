// tvtool bead-at judged by qpdf: for the centre of every bead of a document with two overlapping
// article threads, the bead found is the first, in thread order, whose rectangle qpdf reads as
// holding the point.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Builds a one-page PDF with two article threads, has qpdf list the beads in it, and compares the
// answers of bead-at with answers worked out from that list. The beads from the script play both
// parts: their centres become the query points, and their rectangles, searched in list order, give
// the expected lines. Tool output is compared as whole text, so number format and line order count
// too.
struct Bead {
  int thread = 0, bead = 0;
  double rect[4] = {0, 0, 0, 0};
};

TEST(BeadAtTool, TheBeadUnderEachPointIsTheFirstQpdfFindsThere) {
  if (!have("qpdf") || !have("gs")) GTEST_SKIP() << "qpdf or gs missing";
  TempDir dir;
  const std::string blank = dir.file("blank.pdf"), one = dir.file("one.pdf"), two = dir.file("two.pdf");
  ASSERT_EQ(ghostscriptPdf(blank, "<< /PageSize [300 300] >> setpagedevice showpage").status, 0);
  ToolRun r = tvtool("article-add " + q(blank) + " " + q(one) + " 1 10,10,100,100 1 150,150,250,250");
  ASSERT_EQ(r.status, 0) << r.out;
  r = tvtool("article-add " + q(one) + " " + q(two) + " 1 50,50,200,200");
  ASSERT_EQ(r.status, 0) << r.out;

  const std::string json = dir.file("two.json");
  ASSERT_EQ(run("qpdf --json " + q(two) + " > " + q(json)).status, 0);
  std::istringstream lines(run("/usr/bin/python3 " + q(testFile("export/qpdf_beads.py")) + " " + q(json)).out);
  std::vector<Bead> beads;
  for (std::string line; std::getline(lines, line);) {
    Bead b;
    // A line counts only when all six values are read; others are skipped, and the size check
    // below notices a lost bead.
    if (sscanf(line.c_str(), "%d %d %lf,%lf,%lf,%lf", &b.thread, &b.bead, &b.rect[0], &b.rect[1], &b.rect[2],
               &b.rect[3]) == 6)
      beads.push_back(b);
  }
  ASSERT_EQ(beads.size(), 3u);

  std::string points, expected;
  // Stream output drops trailing zeros, so a centre of 55 prints as 55, where std::to_string would
  // give 55.000000.
  auto fmt = [](double v) {
    std::ostringstream s;
    s << v;
    return s.str();
  };
  for (const Bead& b : beads) {
    const double x = (b.rect[0] + b.rect[2]) / 2, y = (b.rect[1] + b.rect[3]) / 2;
    const std::string point = fmt(x) + "," + fmt(y);
    points += " " + point;
    std::string answer = point + ": none";
    // Edges count as inside and the first hit wins: 55,55 and 200,200 also lie in the second
    // thread's 50 to 200 square but go to the first thread, while 125,125 is held by the second
    // thread alone.
    for (const Bead& c : beads)
      if (x >= c.rect[0] && x <= c.rect[2] && y >= c.rect[1] && y <= c.rect[3]) {
        answer = point + ": thread " + std::to_string(c.thread) + " bead " + std::to_string(c.bead) + " rect " +
                 fmt(c.rect[0]) + "," + fmt(c.rect[1]) + "," + fmt(c.rect[2]) + "," + fmt(c.rect[3]);
        break;
      }
    expected += answer + "\n";
  }
  expected += "5,290: none\n";
  r = tvtool("bead-at " + q(two) + " 1" + points + " 5,290");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, expected);
  EXPECT_NE(tvtool("bead-at " + q(two) + " 1 nowhere").status, 0);
}

}  // namespace
