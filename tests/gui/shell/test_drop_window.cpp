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
  const std::string picture = user.dir.file("scan.png");
  writeFile(picture, "not a picture\n");
  Child window = startWindow(user, {first}, {"TAVELO_TEST_KEYS=Drop=" + bad + ",Drop=" + picture + ",Drop=" + dropped});
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  ASSERT_TRUE(waitForState(state, "len(s['keys']) == 3 and s['driver'] == 'keys done' and s['view']['fullyDrawn']", 120))
      << readFile(state) << readFile(log);

  // The unreadable file: its failure was said, and the empty window the drop made is gone again.
  EXPECT_EQ(stateQuery(state, "(s['keys'][0]['dropped'], s['keys'][0]['windows'])"), "(True, 1)") << readFile(state);
  EXPECT_EQ(stateQuery(state, "any('not a pdf.pdf' in m for m in s['messages'])"), "True") << readFile(state);
  // A picture makes a new document of its own; one that does not read makes none, and says so.
  EXPECT_EQ(stateQuery(state, "s['keys'][1]['windows']"), "1") << readFile(state);
  EXPECT_EQ(stateQuery(state, "any('Unable to insert image' in m for m in s['messages'])"), "True") << readFile(state);
  // The PDF: a second tab, active, showing the dropped file.
  EXPECT_EQ(stateQuery(state, "s['keys'][2]['windows']"), "2") << readFile(state);
  EXPECT_EQ(stateQuery(state, "len(s['windows']) == 2 and s['document']['path'].endswith('dropped five.pdf')"), "True")
      << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['document']['pageCount']"), "5") << readFile(state);

  // The new tab's page view takes the pointer and the keyboard as any other.
  ASSERT_TRUE(clickCanvasForKeys(state)) << readFile(state);
  ASSERT_EQ(xdo(state, "sleep 1 key End").status, 0);
  EXPECT_TRUE(waitForState(state, "s['view']['pageBox'] == '5 / 5'", 60)) << readFile(state) << readFile(log);
}

// Two PDFs dropped on the window of a loaded document: the program asks what to do with them (the
// answer chooses "Open all PDFs", the first choice) and each opens in a tab of its own, in order.
TEST(DropWindow, TwoDroppedPdfsOpenInTwoMoreTabsWhenOpenAllIsChosen) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string first = user.dir.file("first.pdf"), one = user.dir.file("dropped one.pdf"),
                    two = user.dir.file("dropped two.pdf");
  for (const std::string& path : {first, one, two})
    if (!makeWindowTestPdf(user.dir, path == one ? "pages:3" : "pages:2", path)) GTEST_SKIP() << "reportlab is not installed";
  Child window = startWindow(user, {first}, {"TAVELO_TEST_KEYS=Drop=" + one + "|" + two, "TAVELO_TEST_ANSWERS=form=#0"});
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, "len(s['keys']) == 1 and s['driver'] == 'keys done' and len(s['windows']) == 3", 120))
      << readFile(state) << readFile(user.dir.file("window.log"));
  EXPECT_EQ(stateQuery(state, "[w.split('/')[-1] for w in s['windows']]"),
            "['first.pdf', 'dropped one.pdf', 'dropped two.pdf']")
      << readFile(state);
  // The question was the multi-file one, answered once; a pair of 3 and 2 pages is no comparison.
  EXPECT_EQ(stateQuery(state, "[(d['title'], d['answer']) for d in s['dialogs']]"), "[('Drag & Drop', 'form')]")
      << readFile(state);
  EXPECT_EQ(stateQuery(state, "'(Requires two documents dragged in)' in s['dialogs'][0]['texts']"), "True");
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]") << readFile(state);
}

// Several files named on the command line take the drop path: the same question, then each file
// in its own tab in command-line order; a file that does not open is reported and the others open.
TEST(DropWindow, SeveralFilesOnTheCommandLineOpenInTabsInTheirOrder) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string one = user.dir.file("one.pdf"), two = user.dir.file("two words.pdf");
  for (const std::string& path : {one, two})
    if (!makeWindowTestPdf(user.dir, "pages:2", path)) GTEST_SKIP() << "reportlab is not installed";
  const std::string bad = user.dir.file("not a pdf.pdf");
  writeFile(bad, "plain text, no PDF here\n");
  Child window = startWindow(user, {two, bad, one}, {"TAVELO_TEST_ANSWERS=form=#0"});
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, "len(s['windows']) == 2 and len(s['dialogs']) == 1 and " + std::string(kViewSettled), 120))
      << readFile(state) << readFile(user.dir.file("window.log"));
  EXPECT_EQ(stateQuery(state, "[w.split('/')[-1] for w in s['windows']]"), "['two words.pdf', 'one.pdf']")
      << readFile(state);
  EXPECT_EQ(stateQuery(state, "s['dialogs'][0]['title']"), "Drag & Drop") << readFile(state);
  EXPECT_EQ(stateQuery(state, "any('not a pdf.pdf' in m for m in s['messages'])"), "True") << readFile(state);
}

// A second start hands its file to the running program, which opens it in a tab of its own; two
// in a row open in the order they came.
TEST(DropWindow, HandedOverPdfsOpenInTabsInTheOrderTheyCame) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string first = user.dir.file("first.pdf"), one = user.dir.file("handed one.pdf"),
                    two = user.dir.file("handed two.pdf");
  for (const std::string& path : {first, one, two})
    if (!makeWindowTestPdf(user.dir, path == two ? "pages:4" : "pages:2", path)) GTEST_SKIP() << "reportlab is not installed";
  Child window = startWindow(user, {first});
  const std::string state = user.statePath();
  ASSERT_TRUE(waitForState(state, kViewSettled, 90)) << readFile(user.dir.file("window.log"));
  const std::string display = stateQuery(state, "s['process']['display']");
  const std::string authority = stateQuery(state, "s['process']['xauthority']");
  for (const std::string& path : {one, two}) {
    Child second = spawnAs(user, {taveloProgram(), path},
                           {"DISPLAY=" + display, "XAUTHORITY=" + authority, "TAVELO_TEST_STATE="},
                           user.dir.file("second.log"));
    ASSERT_TRUE(second.wait(60)) << readFile(user.dir.file("second.log"));
    EXPECT_EQ(second.status, 0) << readFile(user.dir.file("second.log"));
  }
  EXPECT_TRUE(waitForState(state,
                           "len(s['windows']) == 3 and s['document']['path'].endswith('handed two.pdf') and "
                           "s['document']['pageCount'] == 4",
                           60))
      << readFile(state);
  EXPECT_EQ(stateQuery(state, "[w.split('/')[-1] for w in s['windows']]"),
            "['first.pdf', 'handed one.pdf', 'handed two.pdf']")
      << readFile(state);
}

}  // namespace
