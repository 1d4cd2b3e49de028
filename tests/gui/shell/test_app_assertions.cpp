// A failed toolkit assertion: fatal in the test build, where assertions are there to be found, and
// a line in the log of the user build, never a dialog or a trap.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/debug.h>

#include "gui/shell/orvalounek.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

TEST(AppAssertions, UserBuildWritesALogLineAndGoesOn) {
  TempDir dir;
  dvkDiagSetLogPath(dir.path.c_str());
  const std::string line = HandleToolkitAssertion("menucmn.cpp", 42, "wxMenuItem::Check", "IsCheckable()",
                                                  "can't check this item", false);
  const std::string logPath = dvkDiagGetLogPath();
  const std::string logged = readFile(logPath);
  dvkDiagCloseLog();  // which removes the log
  EXPECT_NE(line.find("can't check this item"), std::string::npos) << line;
  EXPECT_NE(line.find("wxMenuItem::Check"), std::string::npos) << line;
  ASSERT_FALSE(logPath.empty());
  EXPECT_NE(logged.find("IsCheckable()"), std::string::npos) << logged;
}

TEST(AppAssertionsDeathTest, TestBuildEndsTheProgramOnAToolkitAssertion) {
  EXPECT_TRUE(ToolkitAssertionsFatal()) << "the test build keeps assertions fatal";
  // The application object is the one the toolkit asks: a failed check ends the program at once.
  EXPECT_DEATH(
      {
        wxApp::SetInstance(new COrvaloUnekApp);
        wxFAIL_MSG("can't check this item");
      },
      "can't check this item");
}

}  // namespace
