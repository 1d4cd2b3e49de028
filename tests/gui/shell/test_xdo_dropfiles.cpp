// Two PDFs of the same length dropped on the real program's window (handed to the frame's drop
// target as a file manager's drop is, "Drop=A|B"): the multi-file question offers the comparisons
// of a pair, and Join brings up the join dialog.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

TEST(XdoDropFiles, TwoDroppedPdfsAreAskedAboutAndJoinBringsUpTheJoinDialog) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string first = user.dir.file("first.pdf"), one = user.dir.file("left one.pdf"),
                    two = user.dir.file("right two.pdf");
  for (const std::string& path : {first, one, two})
    if (!makeWindowTestPdf(user.dir, path == first ? "pages:2" : "pages:3", path)) GTEST_SKIP() << "reportlab is not installed";
  // "#1" checks the second radio, "Join the PDFs" (a disabled radio would not take the answer).
  Child window = startWindow(user, {first}, {"TAVELO_TEST_KEYS=Drop=" + one + "|" + two, "TAVELO_TEST_ANSWERS=form=#1"});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  const std::string dialogs = user.state + "/dialogs.json";
  ASSERT_TRUE(waitForFilledFile(dialogs, 120)) << readFile(state) << readFile(log);
  // The question: both comparison notes are there, and it took the Join answer.
  const std::string asked = readFile(dialogs);
  EXPECT_NE(asked.find("\"title\": \"Drag & Drop\""), std::string::npos) << asked;
  EXPECT_NE(asked.find("(Requires two documents dragged in)"), std::string::npos) << asked;
  EXPECT_NE(asked.find("\"answer\": \"form\""), std::string::npos) << asked;
  // The join dialog comes up on the display with the dropped files (its list is judged by the
  // drop dialogs' window test).
  const ToolRun found = xdo(state, "search --sync --name '^Join Files$'");
  EXPECT_EQ(found.status, 0) << found.out << readFile(log);
  EXPECT_FALSE(found.out.empty());
}

}  // namespace
