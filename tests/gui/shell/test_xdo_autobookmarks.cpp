// Automatic Bookmarks in the real program: on a file of headings without an outline the command
// asks whether to make bookmarks from this page on, Yes makes the headings the outline, which the
// bookmarks pane shows at once, and Ctrl+S saves it; qpdf reads the headings back with their pages
// and nesting. Running it again asks whether to replace them, and No keeps them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/headings_testfile.h"
#include "gui/shell/xdo_testutil.h"

TEST(XdoAutoBookmarks, TheHeadingsBecomeTheOutlineThePaneShowsAndCtrlSSaves) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  if (!have("qpdf")) GTEST_SKIP() << "qpdf is needed";
  WindowUser user;
  const std::string file = user.dir.file("headings.pdf");
  writeFile(file, headingsWithoutOutline());
  // The save asks for the author's name when the profile has none.
  run("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[GeneralInfo]\nUserName=Ada Lovelace\n");
  std::optional<Child> window;
  window.emplace(startWindow(user, {file}, {"TAVELO_TEST_KEYS=Cmd=3064,Cmd=3064", "TAVELO_TEST_ANSWERS=yes;no"}));
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, "s['driver'] == 'keys done' and len(s['bookmarks']) == 3", 120)) << readFile(state);
  EXPECT_EQ(stateQuery(state, "'|'.join('%d %s' % (b['level'], b['title']) for b in s['bookmarks'])"),
            "0 Gardens in Spring|0 Soil and Water|1 Testing the Soil");
  ASSERT_TRUE(waitForState(state, "len(s['messages']) >= 2", 60)) << readFile(state);
  EXPECT_NE(stateQuery(state, "s['messages'][0]").find("from this page onwards"), std::string::npos);
  EXPECT_NE(stateQuery(state, "s['messages'][1]").find("Existing bookmarks will be replaced"), std::string::npos);
  const std::string at = screenPointOnPage(state, 0, 0.5, 0.9);
  ASSERT_FALSE(at.empty());
  ASSERT_TRUE(saveWithCtrlS(state, at)) << readFile(state);
  window.reset();
  EXPECT_EQ(run("qpdf --check " + q(file)).status, 0);
  const std::string outline = pythonOnQpdfJson(user.dir, "outline", testFile("tools/outline_qpdf.py"), file);
  EXPECT_EQ(outline, "0\tGardens in Spring\t1\n0\tSoil and Water\t2\n1\tTesting the Soil\t2\nlinks agree\n");
}
