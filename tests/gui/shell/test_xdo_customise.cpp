// View > Customise in the real program, driven by xdotool on its display: a shortcut given to Zoom
// In zooms when it is pressed, and again after a restart; a key that Open already has is refused
// with a message and Zoom Out keeps none; the Standard bar's Print button moved to the front stays
// in front after the restart, as the profile keeps both.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// Ctrl+Shift+J with the page holding the keyboard; true once the zoom went up one step from what it was.
bool zoomInWithTheKey(const std::string& state) {
  const std::string before = stateQuery(state, "s['view']['zoomRatio']");
  const std::string over = screenPointOfCanvas(state);
  if (before.empty() || over.empty() || !clickCanvasForKeys(state)) return false;
  if (xdo(state, "mousemove " + over + " sleep 0.3 key ctrl+shift+j sleep 0.5").status != 0) return false;
  return waitForState(state, "abs(s['view']['zoomRatio'] - " + before + " * 1.5) < 0.02", 30);
}

const char* kPrintInFront = "s['toolRects']['57607'][0] < s['toolRects']['57601'][0]";

}  // namespace

TEST(XdoCustomise, AShortcutWorksAndSurvivesARestartAConflictIsRefusedAndAMovedButtonStays) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string file = user.dir.file("pages.pdf");
  ASSERT_TRUE(makeWindowTestPdf(user.dir, "pages:3", file)) << "reportlab is needed";
  const std::string state = user.statePath();
  const auto why = [&] { return readFile(state) + readFile(user.dir.file("window.log")); };
  {
    // Three times the dialog: a key for Zoom In, Open's key for Zoom Out, Print to the front.
    Child window = startWindow(user, {file}, {"TAVELO_TEST_COMMANDS=3325,3325,3325",
                                              "TAVELO_TEST_ANSWERS=form=Zoom In|Ctrl+Shift+J||;"
                                              "form=Zoom Out|Ctrl+O||;form=||Standard: Print|1"});
    ASSERT_TRUE(waitForState(state, std::string(kViewSettled) + " and len(s['dialogs']) >= 3", 90)) << why();
    EXPECT_EQ(stateQuery(state, "[d['answer'] for d in s['dialogs']]"), "['form', 'form', 'form']")
        << why();
    EXPECT_EQ(stateQuery(state, "len(s['messages'])"), "1") << why();
    EXPECT_NE(stateQuery(state, "s['messages'][0]").find("Ctrl+O is already the shortcut of Open."), std::string::npos)
        << why();
    ASSERT_TRUE(waitForState(state, kPrintInFront, 30)) << why();
    ASSERT_TRUE(zoomInWithTheKey(state)) << why();
  }
  const std::string profile = readFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini");
  EXPECT_NE(profile.find("UserKeys=1679=Ctrl+Shift+J"), std::string::npos) << profile;
  EXPECT_EQ(profile.find("1677="), std::string::npos) << profile;
  EXPECT_NE(profile.find("StdBar=57607,57601,"), std::string::npos) << profile;

  // After a restart: the key still zooms in, Print is still in front, Ctrl+O still opens.
  unlink(state.c_str());
  Child again = startWindow(user, {file});
  ASSERT_TRUE(waitForState(state, kViewSettled, 90)) << why();
  ASSERT_TRUE(waitForState(state, kPrintInFront, 30)) << why();
  ASSERT_TRUE(zoomInWithTheKey(state)) << why();
  EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
}
