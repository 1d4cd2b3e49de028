// The real program opening an AES-256 file named on its command line, its password dialogs
// answered through TAVELO_TEST_ANSWERS: wrong passwords ask again with the try-again line, the
// right one opens the file, Cancel leaves no document window and says why.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "doc_testfiles.h"
#include "gui/shell/window_testutil.h"

namespace {

class DocProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have("xvfb-run") || !have("qpdf")) GTEST_SKIP() << "xvfb-run and qpdf are needed";
    std::string plain = doctest::textPagesPdf(user.dir, "plain.pdf", 2);
    ASSERT_FALSE(plain.empty());
    encrypted = doctest::aes256Copy(user.dir, plain, "secret.pdf");
    ASSERT_FALSE(encrypted.empty());
  }
  std::string log() const { return readFile(user.dir.file("window.log")); }
  std::string dialogs() const { return user.state + "/dialogs.json"; }
  // Waits until the state has a message or the dialogs file has count entries.
  bool waitFor(const std::string& file, const std::string& expression) {
    for (double end = monotonicSeconds() + 60; monotonicSeconds() < end;) {
      if (exists(file) && stateQuery(file, expression) == "True") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void stop(Child& window) {
    std::string pid = stateQuery(user.statePath(), "s['process']['pid']");
    ASSERT_FALSE(pid.empty()) << log();
    kill(pid_t(std::stol(pid)), SIGTERM);
    ASSERT_TRUE(window.wait(30)) << log();
    EXPECT_EQ(window.status, 0) << log();
  }
  WindowUser user;
  std::string encrypted;
};

TEST_F(DocProgram, TwoWrongPasswordsThenTheRightOneOpenTheFile) {
  Child window = startWindow(user, {encrypted}, {"TAVELO_TEST_ANSWERS=password=wrong;password=again;password=user"});
  ASSERT_TRUE(waitFor(dialogs(), "len(s) == 3")) << log();
  // The last answer opened it: the state is written after the open, without a failure message.
  ASSERT_TRUE(waitFor(user.statePath(), "'messages' in s")) << log();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const char* retry = "'Not recognised - please try again'";
  EXPECT_EQ(stateQuery(dialogs(), std::string(retry) + " in s[0]['texts']"), "False") << readFile(dialogs());
  EXPECT_EQ(stateQuery(dialogs(), std::string(retry) + " in s[1]['texts'] and " + retry + " in s[2]['texts']"), "True")
      << readFile(dialogs());
  EXPECT_EQ(stateQuery(dialogs(), "'A password is required to view this document' in s[0]['texts']"), "True");
  EXPECT_EQ(stateQuery(dialogs(), "[d['answer'] for d in s] == ['password'] * 3"), "True");
  EXPECT_EQ(stateQuery(user.statePath(), "any('Cannot open' in m for m in s['messages'])"), "False")
      << readFile(user.statePath());
  // The typed passwords are in no file the program wrote.
  EXPECT_EQ(readFile(dialogs()).find("wrong"), std::string::npos);
  EXPECT_EQ(readFile(user.statePath()).find("again"), std::string::npos);
  stop(window);
}

TEST_F(DocProgram, CancelLeavesNoDocumentWindowAndSaysWhy) {
  Child window = startWindow(user, {encrypted}, {"TAVELO_TEST_ANSWERS=password=wrong;cancel"});
  ASSERT_TRUE(waitFor(user.statePath(), "any('secret.pdf' in m and 'Cannot open PDF file' in m for m in s['messages'])"))
      << log() << readFile(user.statePath());
  EXPECT_EQ(stateQuery(dialogs(), "len(s)"), "2") << readFile(dialogs());
  EXPECT_EQ(stateQuery(user.statePath(), "len(s['windows'])"), "0") << readFile(user.statePath());
  stop(window);
}

}  // namespace
