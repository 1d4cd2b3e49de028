// The preference sheet in the real program: what a page is given is in the preference and profile
// files once the program has ended, and a sheet cancelled after a restart changes none of it.
#include <gtest/gtest.h>

#include <csignal>

#include <cstdlib>
#include <string>

#include "gui/shell/xdo_testutil.h"

namespace {

// Ends the program as the desktop does, so that it writes its preferences on the way out.
void endProgram(Child& window, const std::string& state, const std::string& log) {
  const int program = std::atoi(stateQuery(state, "s['process']['pid']").c_str());
  ASSERT_GT(program, 0);
  kill(program, SIGTERM);
  EXPECT_TRUE(window.wait(60)) << readFile(log);
}

TEST(XdoPrefs, SavingPageSettingsOutliveARestartAndCancelKeepsThem) {
  if (!haveXdotool()) GTEST_SKIP() << "xdotool, xvfb-run and python3 are needed";
  WindowUser user;
  const std::string pdf = user.dir.file("one.pdf");
  if (!makeWindowTestPdf(user.dir, "pages:1", pdf)) GTEST_SKIP() << "reportlab is not installed";
  const std::string config = user.home + "/.config/TaveloPDF";
  run("mkdir -p " + q(config));
  // The sheet opens on the Saving page (the page last shown), whose fields are the 8th to 10th of
  // the sheet's in tab order: user name, auto-save minutes, pages per batch save.
  writeFile(config + "/TaveloPDF.ini", "[PallexPrefs]\nLastPane=3\n");
  const std::string prefsFile = config + "/Corvane PDF.cfg";
  const std::string state = user.statePath();
  const std::string log = user.dir.file("window.log");
  {
    Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3185", "TAVELO_TEST_ANSWERS=form=|||||||Ada|0|12"});
    ASSERT_TRUE(waitForState(state, "len(s['viewCommands']) == 1", 90)) << readFile(state) << readFile(log);
    EXPECT_EQ(stateQuery(state, "s['messages']"), "[]");
    endProgram(window, state, log);
  }
  std::string prefs = readFile(prefsFile);
  EXPECT_NE(prefs.find("Auto Save Interval =9;"), std::string::npos) << prefs;  // 0 minutes is none
  EXPECT_NE(prefs.find("Num Batch Pages =12;"), std::string::npos) << prefs;
  std::string profile = readFile(config + "/TaveloPDF.ini");
  EXPECT_NE(profile.find("UserName=Ada"), std::string::npos) << profile;
  EXPECT_NE(profile.find("LastPane=3"), std::string::npos) << profile;

  // After a restart the page shows what was set; a cancelled sheet stores nothing.
  run("rm -f " + q(state));
  {
    Child window = startWindow(user, {pdf}, {"TAVELO_TEST_VIEW_COMMANDS=3185", "TAVELO_TEST_ANSWERS=cancel"});
    ASSERT_TRUE(waitForState(state, "len(s['viewCommands']) == 1", 90)) << readFile(state) << readFile(log);
    endProgram(window, state, log);
  }
  prefs = readFile(prefsFile);
  EXPECT_NE(prefs.find("Num Batch Pages =12;"), std::string::npos) << prefs;
  EXPECT_NE(readFile(config + "/TaveloPDF.ini").find("UserName=Ada"), std::string::npos);
  EXPECT_NE(readFile(user.dir.file("state/dialogs.json")).find("Preferences"), std::string::npos);
}

}  // namespace
