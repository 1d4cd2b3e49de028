// The real program driven from outside, as a user does: keys typed on the display reach the page
// view, and the state the program writes follows them.
#include <gtest/gtest.h>

#include "gui/shell/xdo_testutil.h"

namespace {

TEST(XdoWindow, KeysTypedOnTheDisplayTurnThePages) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("five.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:5", pdf)) GTEST_SKIP() << "reportlab is not installed";
  Child window = startWindow(user, {pdf});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, kViewSettled, 90)) << readFile(log);
  ASSERT_TRUE(clickCanvasForKeys(state)) << readFile(state);
  ToolRun r = xdo(state, "sleep 1 key End");
  ASSERT_EQ(r.status, 0) << r.out;

  EXPECT_TRUE(waitForState(state, "s['view']['currentPage'] == 4 and s['view']['pageBox'] == '5 / 5'", 60))
      << readFile(state) << readFile(log);
  ASSERT_EQ(xdo(state, "key Home").status, 0);
  EXPECT_TRUE(waitForState(state, "s['view']['currentPage'] == 0 and s['view']['scroll'][1] < 10", 60)) << readFile(state);
}

}  // namespace
