// The bookmarks pane of the real program, driven with xdotool: a pdflatex hyperref file that asks
// to open with its outline shows it in the pane, and a click on an entry goes to its page.
#include <gtest/gtest.h>

#include <string>

#include "gui/shell/xdo_testutil.h"
#include "tools/tool_files_fixture.h"

namespace {

TEST(BookmarksXdo, TheOutlineIsShownAndAClickOnAnEntryGoesToItsPage) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  ToolFiles& files = toolFiles("gui/features/ui/bookmark_producers.py");
  const ToolRun& made = files.make();
  if (made.status == 77) GTEST_SKIP() << "pdflatex is not installed";
  ASSERT_EQ(made.status, 0) << made.out;
  WindowUser user;
  Child window = startWindow(user, {files.file("outline.pdf")});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and s['bookmarks'] and s['bookmarks'][-1]['rect']", 90))
      << readFile(state) << readFile(log);

  // Titles and levels as shown; the closed section keeps its child off the screen.
  EXPECT_EQ(stateQuery(state, "'|'.join('%d %s' % (e['level'], e['title']) for e in s['bookmarks'])"),
            "0 Alpha|0 Beta|1 Beta detail|0 Gamma");
  EXPECT_EQ(stateQuery(state, "[e['rect'] is None for e in s['bookmarks']]"), "[False, False, True, False]");
  EXPECT_EQ(stateQuery(state, "[p['shown'] for p in s['panes'] if p['name'] == 'Bookmarks']"), "[True]");
  EXPECT_EQ(stateQuery(state, "s['view']['pageBox']"), "1 / 4");

  const std::string gamma = stateQuery(
      state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) // 2))"
             "(s['bookmarks'][3]['rect'])");
  ASSERT_FALSE(gamma.empty());
  ASSERT_EQ(xdo(state, "mousemove " + gamma + " click 1").status, 0);
  EXPECT_TRUE(waitForState(state, "s['view']['currentPage'] == 2 and s['view']['pageBox'] == '3 / 4'", 60))
      << readFile(state) << readFile(log);

  // Dragged onto Alpha's title, Gamma becomes Alpha's child.
  const std::string alpha = stateQuery(
      state, "(lambda r: '%d %d' % (s['frame']['x'] + (r[0] + r[2]) // 2, s['frame']['y'] + (r[1] + r[3]) // 2))"
             "(s['bookmarks'][0]['rect'])");
  ASSERT_FALSE(alpha.empty());
  // The tree takes a few moves with the button down for a drag; a loaded display can merge the
  // moves into too few, so a drag that did not take is made again from page 3.
  const std::string moved = "'|'.join('%d %s' % (e['level'], e['title']) for e in s['bookmarks']) == "
                            "'0 Alpha|1 Gamma|0 Beta|1 Beta detail'";
  bool dropped = false;
  for (int attempt = 0; attempt < 3 && !dropped; attempt++) {
    if (attempt > 0) {
      ASSERT_EQ(xdo(state, "mousemove " + gamma + " click 1").status, 0);
      ASSERT_TRUE(waitForState(state, "s['view']['pageBox'] == '3 / 4'", 60)) << readFile(state);
    }
    std::string steps = "mousemove " + gamma + " mousedown 1 sleep 0.3";
    for (int i = 0; i < 6; i++) steps += " mousemove_relative -- 0 -3 sleep 0.15";
    steps += " mousemove " + alpha + " sleep 0.2 mousemove_relative -- 1 0 sleep 0.3 mouseup 1";
    ASSERT_EQ(xdo(state, steps).status, 0);
    // The state is written when the view draws: a click on Alpha turns back to page 1.
    ASSERT_EQ(xdo(state, "sleep 0.5 mousemove " + alpha + " click 1").status, 0);
    ASSERT_TRUE(waitForState(state, "s['view']['pageBox'] == '1 / 4'", 60)) << readFile(state);
    dropped = waitForState(state, moved, 5);
  }
  EXPECT_TRUE(dropped && waitForState(state, moved + " and s['document']['modified']", 30))
      << readFile(state);
}

}  // namespace
