// Window tests need a display: the outer test runs its own test program again under xvfb-run, with
// only the named tests selected and a variable set, and the inner run (which sees the variable)
// does the work.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tool_testutil.h"

// GLib and GTK are built without frame pointers: the sanitizer build's fast unwinder stops at their
// frames, and the leak suppressions, which name GTK's functions, would not match. Programs on a
// display unwind slowly.
inline std::string DisplayAsanOptions() {
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string value = options && *options ? std::string(options) + ":" : std::string();
  return value + "fast_unwind_on_malloc=0";
}

// Whether this process is the inner run that variable marks.
inline bool IsInnerDisplayRun(const char* variable) { return std::getenv(variable) != nullptr; }

// Runs this test program again under xvfb-run with variable=1, a fresh HOME and only the tests that
// filter selects; that run must pass `passed` tests.
inline void ExpectPassesUnderXvfb(const char* variable, const std::string& filter, int passed = 1) {
  if (!have("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed";
  TempDir home;
  ToolRun r = run("ASAN_OPTIONS=" + q(DisplayAsanOptions()) + " HOME=" + q(home.path) + " XDG_CONFIG_HOME=" + q(home.file("config")) + " " + variable +
                  "=1 timeout 120 xvfb-run -a -s '-screen 0 1280x900x24' /proc/" + std::to_string(getpid()) +
                  "/exe --gtest_filter=" + q(filter));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("[  PASSED  ] " + std::to_string(passed) + " test"), std::string::npos) << r.out;
}
