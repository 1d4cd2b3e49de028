// Window tests need a display: the outer test runs its own test program again under xvfb-run, with
// only the named tests selected and a variable set, and the inner run (which sees the variable)
// does the work.
#pragma once
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/utils.h>

#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "tool_testutil.h"


// Whether this process is the inner run that variable marks.
inline bool IsInnerDisplayRun(const char* variable) { return std::getenv(variable) != nullptr; }

// The inner run's exit status when the display could not be opened: the outer run tries again.
constexpr int kDisplayUnavailableStatus = 75;

// Runs this test program again under xvfb-run with variable=1, a fresh HOME and only the tests that
// filter selects; that run must pass `passed` tests. Its time limit stays under the normal run's
// per-test limit, yet leaves room for the sanitizer build's slow unwinding on a loaded machine.
// Parallel runs start their search for a free server number at different places, and a run whose
// display could not be opened (a loaded machine, a server number taken in between) is made again.
inline void ExpectPassesUnderXvfb(const char* variable, const std::string& filter, int passed = 1) {
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir home;
  ToolRun r;
  for (int attempt = 0; attempt < 3; attempt++) {
    const int server = 100 + int((getpid() * 7 + attempt * 131) % 20000);
    r = run("ASAN_OPTIONS=" + q(SlowUnwindAsanOptions()) + " HOME=" + q(home.path) + " XDG_CONFIG_HOME=" + q(home.file("config")) + " " + variable +
            "=1 timeout 280 xvfb-run -a -n " + std::to_string(server) + " -s '-screen 0 1280x900x24' /proc/" + std::to_string(getpid()) +
            "/exe --gtest_filter=" + q(filter));
    if (r.status != kDisplayUnavailableStatus) break;
    sleep(1);
  }
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("[  PASSED  ] " + std::to_string(passed) + " test"), std::string::npos) << r.out;
}

// The window system for the tests of an inner display run, opened once for the whole program.
class WxDisplayEnvironment : public ::testing::Environment {
 public:
  explicit WxDisplayEnvironment(const char* program) : program_(program) {}
  void SetUp() override {
    static std::string name;
    name = program_;
    static char* argv[] = {name.data(), nullptr};
    int argc = 1;
    wxApp::SetInstance(new wxApp);
    // Without a display no test of this run can do anything: end it so the outer run tries again.
    if (!wxEntryStart(argc, argv)) {
      std::fprintf(stderr, "the display could not be opened\n");
      std::_Exit(kDisplayUnavailableStatus);
    }
  }
  void TearDown() override { wxEntryCleanup(); }

 private:
  const char* program_;
};

// Registers the window system for the inner run that variable marks; null in the outer run.
// Runs the event loop until done holds or seconds passed; whether it held.
inline bool PumpUntil(const std::function<bool()>& done, double seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
  while (std::chrono::steady_clock::now() < end) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    if (done()) return true;
    wxMilliSleep(5);
  }
  return done();
}

inline ::testing::Environment* AddDisplayEnvironment(const char* variable, const char* program) {
  return IsInnerDisplayRun(variable) ? ::testing::AddGlobalTestEnvironment(new WxDisplayEnvironment(program)) : nullptr;
}

// Whatever a test answers dialogs and message boxes with goes at the end of the scope.
struct ScopedDialogHooks {
  ~ScopedDialogHooks() {
    SetModalHook(nullptr);
    SetMessageBoxHook(nullptr);
  }
};
