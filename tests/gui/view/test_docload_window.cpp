// The real program telling the user how a load ended, on a display of its own: once the page is
// drawn the status bar no longer says "Loading...", and a file cut short opens with the pages that
// survive and a line in the status bar (no dialog) saying that it was repaired.
#include <gtest/gtest.h>

#include <memory>

#include "gui/shell/window_testutil.h"

namespace {

class DocLoadWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have("xvfb-run") || !exists("/usr/bin/python3")) GTEST_SKIP() << "xvfb-run and python3 are needed";
  }
  std::string log() const { return readFile(user.dir.file("window.log")); }
  std::string state() const { return readFile(user.statePath()); }
  // Starts the window on file and waits until its driver saw the page drawn and left alone.
  void showSettled(const std::string& file) {
    window = std::make_unique<Child>(startWindow(user, {file}));
    ASSERT_TRUE(waitForState(user.statePath(), "s.get('driver') == 'drawn'", 120)) << log() << state();
  }
  std::string statusHas(const std::string& text) {
    return stateQuery(user.statePath(), "any(" + pyString(text) + " in t for t in s['status'])");
  }
  static std::string pyString(const std::string& text) { return "'" + text + "'"; }
  WindowUser user;
  std::unique_ptr<Child> window;
};

TEST_F(DocLoadWindowTest, StatusBarStopsSayingLoadingOnceThePageIsDrawn) {
  const std::string file = user.dir.file("pages.pdf");
  ASSERT_TRUE(makeWindowTestPdf(user.dir, "pages:3", file)) << "reportlab could not make the file";
  ASSERT_NO_FATAL_FAILURE(showSettled(file));
  EXPECT_EQ(statusHas("Loading"), "False") << state();
  EXPECT_EQ(statusHas("repaired"), "False") << state();
}

TEST_F(DocLoadWindowTest, AFileCutShortOpensWithItsPagesAndSaysItWasRepaired) {
  const std::string whole = user.dir.file("whole.pdf");
  ToolRun made = run("/usr/bin/python3 " + q(testFile("tools/text_producers.py")) + " reportlab-ttf " + q(whole) + " 23");
  if (made.status == 77) GTEST_SKIP() << "reportlab is not installed";
  ASSERT_EQ(made.status, 0) << made.out;
  const std::string bytes = readFile(whole);
  const std::string cut = user.dir.file("cut.pdf");
  writeFile(cut, bytes.substr(0, bytes.size() * 7 / 10));
  ASSERT_NO_FATAL_FAILURE(showSettled(cut));
  EXPECT_EQ(stateQuery(user.statePath(), "s['document']['pageCount']"), "23") << state();
  EXPECT_EQ(statusHas("The file was damaged and has been repaired"), "True") << state();
  EXPECT_EQ(statusHas("Loading"), "False") << state();
  // Told in the status bar, not by a dialog that waits for a click.
  EXPECT_EQ(stateQuery(user.statePath(), "len(s['messages'])"), "0") << state();
  EXPECT_EQ(stateQuery(user.statePath(), "len(s['dialogs'])"), "0") << state();
}

}  // namespace
