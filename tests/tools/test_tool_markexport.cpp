// tvtool mark-for-export: the box at a point takes a stamp that survives the save (read back from
// the saved file), --off takes it away, the other boxes keep theirs, and the page reads as before.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testutil.h"
#include "tool_testutil.h"

namespace {

// Two lines far apart: the analysis makes a box of each.
const char* kTwoBoxes =
    "<< /PageSize [612 792] >> setpagedevice /Helvetica findfont 12 scalefont setfont "
    "72 700 moveto (Alpha box text) show 72 400 moveto (Beta box text) show showpage";

// The stamp and the bottom edge (points) of each "box: STAMP LEFT,BOTTOM,RIGHT,TOP" line.
std::vector<std::pair<long, double>> marks(const std::string& out) {
  std::vector<std::pair<long, double>> boxes;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("box: ", 0) != 0) continue;
    const size_t space = line.find(' ', 5), comma = line.find(',', space);
    boxes.emplace_back(std::stol(line.substr(5, space - 5)), std::stod(line.substr(comma + 1)));
  }
  return boxes;
}

TEST(ToolMarkExport, AStampedBoxKeepsItsMarkThroughTheSaveAndOffTakesItAway) {
  if (!have("gs") || !have("pdftotext") || !have("qpdf")) GTEST_SKIP() << "readers missing";
  TempDir dir;
  const std::string in = dir.file("boxes.pdf"), marked = dir.file("marked.pdf"), cleared = dir.file("cleared.pdf");
  ASSERT_EQ(ghostscriptPdf(in, kTwoBoxes).status, 0);

  ToolRun listed = tvtool("mark-for-export " + q(in) + " - 1");
  ASSERT_EQ(listed.status, 0) << listed.out;
  const auto before = marks(listed.out);
  ASSERT_EQ(before.size(), 2u) << listed.out;
  EXPECT_EQ(before[0].first, 0);
  EXPECT_EQ(before[1].first, 0);

  ToolRun r = tvtool("mark-for-export " + q(in) + " " + q(marked) + " 1 100,404");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(run("qpdf --check " + q(marked)).status, 0);
  EXPECT_EQ(runStdout("pdftotext " + q(marked) + " - 2>/dev/null").out,
            runStdout("pdftotext " + q(in) + " - 2>/dev/null").out);
  ToolRun again = tvtool("mark-for-export " + q(marked) + " - 1");
  ASSERT_EQ(again.status, 0) << again.out;
  const auto after = marks(again.out);
  ASSERT_EQ(after.size(), 2u) << again.out;
  for (const auto& [stamp, bottom] : after) {
    if (bottom < 500) EXPECT_NE(stamp, 0) << "the lower box, under the point: " << again.out;
    else EXPECT_EQ(stamp, 0) << again.out;
  }

  ToolRun off = tvtool("mark-for-export " + q(marked) + " " + q(cleared) + " 1 100,404 --off");
  ASSERT_EQ(off.status, 0) << off.out;
  for (const auto& [stamp, bottom] : marks(tvtool("mark-for-export " + q(cleared) + " - 1").out))
    EXPECT_EQ(stamp, 0) << bottom;

  // No box there, or a bad point: errors, no crash.
  EXPECT_EQ(tvtool("mark-for-export " + q(in) + " - 1 500,100").status, 1);
  EXPECT_EQ(tvtool("mark-for-export " + q(in) + " - 1 fifty").status, 2);
  EXPECT_EQ(tvtool("mark-for-export " + q(in) + " - 1 --off").status, 2);
}

}  // namespace
