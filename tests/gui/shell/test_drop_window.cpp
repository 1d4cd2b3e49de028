// Files dropped on the real program's window. A bare display has no drag source, so the program
// hands the file to the frame's drop target as the toolkit delivers a file manager's drop
// ("Drop=PATH" of TAVELO_TEST_KEYS); the pointer and keys that follow come from xdotool.
#include <gtest/gtest.h>

#include "gui/shell/xdo_testutil.h"

namespace {

TEST(DropWindow, DroppedPdfOpensInATabThatTakesTheKeysAndAnUnreadableOneLeavesNoWindow) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string first = user.dir.file("first.pdf"), dropped = user.dir.file("dropped five.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:2", first) || !makeWindowTestPdf(user.dir, "pages:5", dropped))
    GTEST_SKIP() << "reportlab is not installed";
  const std::string bad = user.dir.file("not a pdf.pdf");
  writeFile(bad, "plain text, no PDF here\n");
  Child window = startWindow(user, {first}, {"TAVELO_TEST_KEYS=Drop=" + bad + ",Drop=" + dropped});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, "len(s['keys']) == 2 and s['driver'] == 'keys done' and s['view']['fullyDrawn']", 120))
      << readFile(state) << readFile(log);

  // The unreadable file: its failure was said, and the empty window the drop made is gone again.
  EXPECT_EQ(stateQuery(state, "(s['keys'][0]['dropped'], s['keys'][0]['windows'])"), "(True, 1)") << readFile(state);
  EXPECT_EQ(stateQuery(state, "any('not a pdf.pdf' in m for m in s['messages'])"), "True") << readFile(state);
  // The PDF: a second tab, active, showing the dropped file.
  EXPECT_EQ(stateQuery(state, "s['keys'][1]['windows']"), "2") << readFile(state);
  EXPECT_EQ(stateQuery(state, "len(s['windows']) == 2 and s['document']['path'].endswith('dropped five.pdf')"), "True")
      << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['document']['pageCount']"), "5") << readFile(state);

  // The new tab's page view takes the pointer and the keyboard as any other.
  const std::string at = screenPointOfCanvas(state);
  ASSERT_FALSE(at.empty());
  ASSERT_EQ(xdo(state, "mousemove " + at + " click 1").status, 0);
  ASSERT_TRUE(waitForState(state, "s['view']['focus']", 30)) << readFile(state);
  ASSERT_EQ(xdo(state, "sleep 1 key End").status, 0);
  EXPECT_TRUE(waitForState(state, "s['view']['pageBox'] == '5 / 5'", 60)) << readFile(state) << readFile(log);
}

}  // namespace
