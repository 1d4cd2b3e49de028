// The real program's update check at start-up against a local update service: a newer version is
// offered once, a skipped one is not offered again, and without the setting exactly "true" the
// service is not asked.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "gui/controls/formserver_testutil.h"
#include "gui/shell/window_testutil.h"

namespace {

struct UpdateRun {
  WindowUser& user;
  std::string log() const { return readFile(user.dir.file("window.log")); }
  std::string dialogs() const { return user.state + "/dialogs.json"; }
  // The answers of the task dialogs that offered a version.
  std::string offers() const {
    if (!exists(dialogs())) return "[]";
    return stateQuery(dialogs(), "[d['answer'] for d in s if 'A newer version is available.' in d['texts']]");
  }
  // A new start writes its own state files.
  void clearState() const {
    for (const char* name : {"state.json", "dialogs.json", "commands.json"}) remove((user.state + "/" + name).c_str());
  }
  // Ends the program as a session does, so that it writes its profile.
  void stop(Child& window) {
    ASSERT_TRUE(waitForFile(user.statePath(), 60)) << log();
    const std::string pid = stateQuery(user.statePath(), "s['process']['pid']");
    ASSERT_FALSE(pid.empty()) << log();
    kill(pid_t(std::stol(pid)), SIGTERM);
    ASSERT_TRUE(window.wait(20)) << log();
    clearState();
  }
};

// The section of the installation settings is the profile's name of "SOFTWARE/Tavelo/PRODUCT".
void writeProfile(const WindowUser& user, const std::string& check, const std::string& address,
                  const std::string& more = "") {
  runStdout("mkdir -p " + q(user.home + "/.config/TaveloPDF"));
  writeFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini", "[SOFTWARE%2FTavelo%2FCorvane PDF]\nCheckForUpdates=" + check +
                                                                "\n[Update]\nAddress=" + address + "\n" + more);
}

void settle() { std::this_thread::sleep_for(std::chrono::seconds(2)); }

}  // namespace

TEST(UpdateOfferWindow, StartUpCheckOffersANewerVersionOnce) {
  if (!have("xvfb-run") || !exists("/usr/bin/python3")) GTEST_SKIP() << "xvfb-run and python3 are needed";
  FormServer server;
  ASSERT_NE(server.port(), 0);
  server.answer("/check", 200, "99.1:big\nhttps://dl.example/99\n");
  WindowUser user;
  UpdateRun run{user};

  // On: the service is asked with the program's query, and the offer comes once; "skip" keeps it.
  writeProfile(user, "true", server.url("/check"));
  {
    Child window = startWindow(user, {}, {"TAVELO_TEST_ANSWERS=button=603"});
    ASSERT_TRUE(waitForState(run.dialogs(), "len(s) >= 1", 60)) << run.log();
    settle();
    EXPECT_EQ(run.offers(), "['button=603']") << readFile(run.dialogs());
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(server.last().method, "POST");
    EXPECT_EQ(server.last().body.rfind("major=5&minor=0&build=0&", 0), 0u) << server.last().body;
    run.stop(window);
  }
  const std::string profile = readFile(user.home + "/.config/TaveloPDF/TaveloPDF.ini");
  EXPECT_NE(profile.find("Ignore=99.1:big"), std::string::npos) << profile;

  // The skipped version is asked about again, but not offered.
  {
    Child window = startWindow(user, {}, {"TAVELO_TEST_ANSWERS=button=603"});
    const double end = monotonicSeconds() + 60;
    while (server.requests() < 2 && monotonicSeconds() < end) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(server.requests(), 2) << run.log();
    settle();
    EXPECT_EQ(run.offers(), "[]") << "offered again";
    run.stop(window);
  }

  // Anything but exactly "true" asks nothing.
  writeProfile(user, "True", server.url("/check"));
  {
    Child window = startWindow(user);
    ASSERT_TRUE(waitForFile(user.statePath(), 60)) << run.log();
    settle();
    EXPECT_EQ(server.requests(), 2);
    run.stop(window);
  }
}
