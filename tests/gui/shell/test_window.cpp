// The real program on a display of its own: start, frame, quit, hand-off and idle cost.
#include <gtest/gtest.h>

#include <cstring>

#include "gui/shell/window_testutil.h"

namespace {

constexpr const char* kQuit = "TAVELO_TEST_COMMANDS=57665";

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!have("xvfb-run") || !exists("/usr/bin/python3")) GTEST_SKIP() << "xvfb-run and python3 are needed";
  }
  // The program's log, for failure messages.
  std::string log() const { return readFile(user.dir.file("window.log")); }
  // Waits for the first state dump and returns the program's pid (-1 when none came).
  pid_t waitForFrame() {
    if (!waitForFile(user.statePath(), 30)) return -1;
    std::string pid = stateQuery(user.statePath(), "s['process']['pid']");
    return pid.empty() ? -1 : pid_t(std::stol(pid));
  }
  // Ends a running window the way a session does and checks that it left nothing behind.
  void stopAndCheckClean(Child& window, pid_t pid) {
    ASSERT_GT(pid, 0);
    kill(pid, SIGTERM);
    ASSERT_TRUE(window.wait(15)) << log();
    EXPECT_EQ(window.status, 0) << log();
    EXPECT_FALSE(exists(user.instanceFolder() + "/instance.lock"));
    EXPECT_FALSE(exists(user.instanceFolder() + "/instance.sock"));
  }
  WindowUser user;
};

TEST_F(WindowTest, StartsShowsTheFrameAndQuitsCleanly) {
  Child window = startWindow(user, {}, {kQuit});
  ASSERT_TRUE(window.wait(60)) << log();
  EXPECT_EQ(window.status, 0) << log();
  ASSERT_TRUE(exists(user.statePath())) << log();
  const std::string state = user.statePath();

  // The frame was shown with its menu bar, bars in rows, panes and status bar.
  EXPECT_EQ(stateQuery(state, "s['frame']['shown']"), "True");
  EXPECT_EQ(stateQuery(state, "len(s['menus']) > 0"), "True") << readFile(state);
  EXPECT_EQ(stateQuery(state, "len(s['toolbars']) > 0 and all(t['tools'] > 0 for t in s['toolbars'])"), "True")
      << readFile(state);
  EXPECT_EQ(stateQuery(state, "len(s['panes']) > 0"), "True") << readFile(state);
  EXPECT_EQ(stateQuery(state, "len(s['status']) > 0"), "True") << readFile(state);
  // The quit command went through the frame's routing.
  EXPECT_EQ(stateQuery(user.state + "/commands.json", "s[0]['handled']"), "True") << log();

  // The picture is of a drawn frame (more than a few colours), kept for people to look at.
  const std::string png = user.state + "/frame.png";
  ASSERT_TRUE(exists(png)) << log();
  ToolRun colours = runStdout("/usr/bin/python3 -c " +
                              q("import sys; from PIL import Image; im=Image.open(sys.argv[1]).convert('RGB'); "
                                "print(len(set(im.getdata())))") +
                              " " + q(png));
  ASSERT_EQ(colours.status, 0);
  EXPECT_GT(std::stoi(colours.out), 8) << "the screenshot is blank";
  run("cp " + q(png) + " " + q(testArtefactFolder() + "/window-start.png"));

  // Per-user folders (0700) and the preference file exist; no running-instance files remain.
  struct stat st;
  ASSERT_EQ(stat((user.home + "/.local/share/TaveloPDF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((user.home + "/.config/TaveloPDF").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(runStdout("ls " + q(user.home + "/.config/TaveloPDF")).out.empty()) << "no preference file";
  EXPECT_FALSE(exists(user.instanceFolder() + "/instance.lock"));
  EXPECT_FALSE(exists(user.instanceFolder() + "/instance.sock"));
}

TEST_F(WindowTest, FileOnTheCommandLineThatIsNoPdfIsReported) {
  const std::string pdf = user.dir.file("named.pdf");
  writeFile(pdf, "%PDF-1.4\n%%EOF\n");
  Child window = startWindow(user, {pdf});
  pid_t pid = waitForFrame();
  ASSERT_GT(pid, 0) << log();
  // Said plainly, naming the file; no document window stays and the program keeps running.
  ASSERT_TRUE(waitForState(user.statePath(), "any('named.pdf' in m and 'Cannot open PDF file' in m for m in s['messages'])", 20))
      << readFile(user.statePath());
  EXPECT_EQ(stateQuery(user.statePath(), "s['windows']"), "[]") << readFile(user.statePath());
  stopAndCheckClean(window, pid);
}

TEST_F(WindowTest, SecondStartHandsItsFileToTheFirstAndEnds) {
  Child first = startWindow(user);
  pid_t pid = waitForFrame();
  ASSERT_GT(pid, 0) << log();
  const std::string display = stateQuery(user.statePath(), "s['process']['display']");
  const std::string authority = stateQuery(user.statePath(), "s['process']['xauthority']");
  ASSERT_FALSE(display.empty());
  const std::string pdf = user.dir.file("handed over.pdf");
  writeFile(pdf, "%PDF-1.4\n%%EOF\n");

  // The second start runs in the first one's session, from another working folder.
  double start = monotonicSeconds();
  Child second = spawnAs(user, {taveloProgram(), pdf},
                         {"DISPLAY=" + display, "XAUTHORITY=" + authority, "TAVELO_TEST_STATE="},
                         user.dir.file("second.log"));
  // The wait guards against a hang, with room for a busy machine; the time taken (about 0.3 s in
  // the test build) is recorded, not judged.
  ASSERT_TRUE(second.wait(60)) << readFile(user.dir.file("second.log"));
  double took = monotonicSeconds() - start;
  EXPECT_EQ(second.status, 0) << readFile(user.dir.file("second.log"));
  RecordProperty("hand_off_seconds", std::to_string(took));

  // The first instance received the path and said it cannot show it yet.
  bool received = false;
  for (double end = monotonicSeconds() + 10; !received && monotonicSeconds() < end;) {
    received = stateQuery(user.statePath(), "any('handed over.pdf' in m for m in s['messages'])") == "True";
    if (!received) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(received) << readFile(user.statePath());
  stopAndCheckClean(first, pid);
}

TEST_F(WindowTest, IdleFrameUsesLittleCpu) {
  Child window = startWindow(user);
  pid_t pid = waitForFrame();
  ASSERT_GT(pid, 0) << log();
  // Let the start-up's own work settle, then measure five seconds of nothing happening.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  double before = cpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(5));
  double after = cpuSeconds(pid);
  ASSERT_GE(before, 0);
  ASSERT_GE(after, before);
  EXPECT_LT(after - before, 0.2) << "CPU seconds in 5 s of idle";
  stopAndCheckClean(window, pid);
}

}  // namespace
