// The real program's Security command on a display of its own: the dialog answered with the
// 256-bit AES level and an open password, the document becomes modified, and Ctrl+S writes a file
// that qpdf opens only with that password.
#include <gtest/gtest.h>

#include "gui/shell/window_testutil.h"

namespace {

TEST(SecurityCommand, AesLevelAndOpenPasswordAreSavedWithCtrlS) {
  if (!have("xvfb-run") || !exists("/usr/bin/python3") || !have("qpdf"))
    GTEST_SKIP() << "xvfb-run, python3 and qpdf are needed";
  WindowUser user;
  const std::string file = user.dir.file("five.pdf");
  ASSERT_TRUE(makeWindowTestPdf(user.dir, "pages:5", file));
  // The form: the level list, "Required to Open Document" ticked, the user password typed; then
  // its confirmation.
  Child window = startWindow(
      user, {file},
      {"TAVELO_TEST_VIEW_COMMANDS=3150",
       "TAVELO_TEST_ANSWERS=form=Acrobat X onwards (256-bit AES)|[x]|opensesame;password=opensesame;ok",
       "TAVELO_TEST_KEYS=Ctrl+S"});
  const std::string log = user.dir.file("window.log");
  // The view draws the saved file again, which opens only with the new password.
  ASSERT_TRUE(waitForState(user.statePath(),
                           "len(s['keys']) == 1 and not s['document']['modified'] and " + std::string(kViewDrawn), 180))
      << readFile(log) << readFile(user.statePath());
  const std::string dialogs = user.state + "/dialogs.json";
  // The confirmation ends inside the security dialog's OK, so it is recorded first.
  EXPECT_EQ(stateQuery(dialogs, "[(d['title'], d['answer']) for d in s]"),
            "[('Verify New Password', 'password'), ('Document Security', 'form'), ('User Name', 'ok')]")
      << readFile(dialogs);
  EXPECT_EQ(readFile(dialogs).find("opensesame"), std::string::npos) << "a typed password was written out";
  // Neither the dialog, the save nor the view's drawing of the saved file complained.
  EXPECT_EQ(stateQuery(user.statePath(), "s['messages']"), "[]")
      << readFile(user.statePath());

  EXPECT_NE(run("qpdf --check " + q(file)).out.find("invalid password"), std::string::npos);
  EXPECT_NE(run("qpdf --check --password=opensesame " + q(file)).out.find("No syntax or stream encoding errors"),
            std::string::npos);
  const std::string shown = run("qpdf --show-encryption --password=opensesame " + q(file)).out;
  EXPECT_NE(shown.find("R = 6"), std::string::npos) << shown;
  EXPECT_NE(shown.find("file encryption method: AESv3"), std::string::npos) << shown;
}

}  // namespace
