// The frame around the documents, driven through the real program on a display of its own: every
// menu opens with and without documents, closing the last window leaves no document's state
// behind, and the zoom keys other readers have zoom in.
#include <gtest/gtest.h>

#include "gui/shell/window_testutil.h"

namespace {

class FrameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have("xvfb-run") || !exists("/usr/bin/python3")) GTEST_SKIP() << "xvfb-run and python3 are needed";
  }
  std::string log() const { return readFile(user.dir.file("window.log")); }
  std::string state() const { return readFile(user.statePath()); }
  std::string pdf(const std::string& kind, const std::string& name) {
    std::string path = user.dir.file(name);
    if (!makeWindowTestPdf(user.dir, kind, path)) ADD_FAILURE() << "reportlab could not make " << name;
    return path;
  }
  std::string query(const std::string& expression) const { return stateQuery(user.statePath(), expression); }
  WindowUser user;
};

TEST_F(FrameWindowTest, EveryMenuOpensWithAndWithoutDocuments) {
  const std::string first = pdf("pages:3", "first.pdf"), second = pdf("text", "second.pdf");
  // One document, in a zoom mode whose View item is ticked; a second one; Escape in the view; the
  // windows closed with Ctrl+W one by one: the menus are opened after each.
  Child window = startWindow(user, {first},
                             {"TAVELO_TEST_KEYS=Menus,Ctrl+2,Menus,Open=" + second + ",Menus,Escape,Ctrl+W,Menus,Ctrl+W,Menus"});
  ASSERT_TRUE(waitForState(user.statePath(), "len(s['keys']) == 10", 180)) << log() << state();
  EXPECT_FALSE(window.wait(1)) << "the program ended\n" << log();
  EXPECT_EQ(query("[k['windows'] for k in s['keys'] if k['key'] == 'Menus']"), "[1, 1, 2, 1, 0]") << state();
  // Each opening reached every menu and its submenus (the recent files, the signature images, the
  // fonts, the bars, the panes, the stamps and the user stamps).
  EXPECT_EQ(query("set(k['menus'] for k in s['keys'] if k['key'] == 'Menus')"), "{14}") << state();
  EXPECT_EQ(query("s['keys'][3]['opened']"), "True") << state();
}

TEST_F(FrameWindowTest, ClosingTheLastWindowLeavesNoDocumentState) {
  const std::string file = pdf("pages:10", "closed.pdf");
  Child window = startWindow(user, {file}, {"TAVELO_TEST_KEYS=PageDown,Ctrl+W"});
  ASSERT_TRUE(waitForState(user.statePath(), "len(s['keys']) == 2", 120)) << log() << state();
  // While open: the file in the title, the page in the box, the page size in the status bar.
  EXPECT_EQ(query("'closed' in s['keys'][0]['title'] and s['keys'][0]['frameBox'].endswith('/ 10')"), "True") << state();
  EXPECT_EQ(query("any(' x ' in t for t in s['keys'][0]['status'])"), "True") << state();
  // After Ctrl+W: none of it.
  ASSERT_TRUE(waitForState(user.statePath(), "s['windows'] == [] and s['document'] is None", 20)) << state();
  EXPECT_EQ(query("s['keys'][1]['windows']"), "0") << state();
  EXPECT_EQ(query("s['frame']['title']"), "TaveloPDF") << state();
  EXPECT_EQ(query("s['keys'][1]['frameBox']"), "") << state();
  EXPECT_EQ(query("[t for t in s['status'] if ' x ' in t or '/' in t]"), "[]") << state();
}

TEST_F(FrameWindowTest, PlusEqualsAndKeypadPlusWithCtrlZoomIn) {
  const std::string file = pdf("pages:3", "zoom.pdf");
  // From actual size, each key zooms in one step; Ctrl+minus and Ctrl+keypad minus zoom out.
  Child window = startWindow(user, {file}, {"TAVELO_TEST_KEYS=Ctrl+1,Ctrl++,Ctrl+=,Ctrl+KP_Add,Ctrl+-,Ctrl+KP_Subtract"});
  ASSERT_TRUE(waitForState(user.statePath(), "len(s['keys']) == 6", 120)) << log() << state();
  EXPECT_EQ(query("s['keys'][0]['zoomRatio']"), "1") << state();
  EXPECT_EQ(query("all(s['keys'][i]['zoomRatio'] > s['keys'][i - 1]['zoomRatio'] for i in (1, 2, 3))"), "True")
      << state();
  EXPECT_EQ(query("all(s['keys'][i]['zoomRatio'] < s['keys'][i - 1]['zoomRatio'] for i in (4, 5))"), "True")
      << state();
}

}  // namespace

namespace {

TEST_F(FrameWindowTest, RecentFilesShowInTheFileMenuAndOpen) {
  const std::string file = pdf("text", "recent one.pdf");
  const std::string gone = user.dir.file("gone.pdf");
  // The profile's list, newest first: the file that exists, and one that is gone.
  runStdout("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini",
            "[Recent File List]\nFile1=" + file + "\nFile2=" + gone + "\n");
  // The first entry of File > Recent Files, as a click sends it.
  Child window = startWindow(user, {}, {"TAVELO_TEST_COMMANDS=" + std::to_string(0x6F70)});
  ASSERT_TRUE(waitForState(user.statePath(), "s['document'] is not None", 60)) << log() << state();
  EXPECT_EQ(query("len(s['recentFiles'])"), "2") << state();
  EXPECT_EQ(query("'recent one.pdf' in s['recentFiles'][0] and 'gone.pdf' in s['recentFiles'][1]"), "True") << state();
  EXPECT_EQ(query("s['document']['path']"), file) << state();
  EXPECT_EQ(query("s['windows']"), "['recent one.pdf']") << state();
}

TEST_F(FrameWindowTest, FirstStartCentresTheWholeFrameOnItsScreen) {
  // A screen smaller than the frame's default size.
  Child window = spawnAs(user, {"xvfb-run", "-a", "-s", "-screen 0 1024x640x24", taveloProgram()},
                         {"TAVELO_TEST_COMMANDS=57665"}, user.dir.file("window.log"));
  ASSERT_TRUE(window.wait(60)) << log();
  ASSERT_TRUE(exists(user.statePath())) << log();
  const std::string frame = "s['frame']";
  EXPECT_EQ(query(frame + "['x'] >= 0 and " + frame + "['y'] >= 0"), "True") << state();
  EXPECT_EQ(query(frame + "['x'] + " + frame + "['width'] <= 1024 and " + frame + "['y'] + " + frame + "['height'] <= 640"),
            "True")
      << state();
  EXPECT_EQ(query("abs(2 * " + frame + "['x'] + " + frame + "['width'] - 1024) <= 2 and abs(2 * " + frame + "['y'] + " +
                  frame + "['height'] - 640) <= 2"),
            "True")
      << state();
}

}  // namespace

namespace {

TEST_F(FrameWindowTest, FileOpenIsTitledAndStartsAtHomeNotInTheProgramsFolder) {
  Child window = startWindow(user, {}, {"TAVELO_TEST_COMMANDS=57601"});
  const std::string dialogs = user.state + "/dialogs.json";
  ASSERT_TRUE(waitForFile(dialogs, 60)) << log();
  EXPECT_EQ(stateQuery(dialogs, "s[0]['title']"), "Select PDF file to edit") << readFile(dialogs);
  EXPECT_EQ(stateQuery(dialogs, "s[0]['folder']"), user.home) << readFile(dialogs);
}

}  // namespace
