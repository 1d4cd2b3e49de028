// The kept answer about the clipboard: asked once within its lifetime, asked again after it, after
// a Forget, and when the clock goes backwards; the answer asked last is the one given.
#include <gtest/gtest.h>

#include "gui/view/objclipboard.h"

namespace {

using Clock = PasteableAnswer::Clock;
using std::chrono::milliseconds;

TEST(PasteableAnswer, IsAskedAgainOnlyWhenOldForgottenOrTheClockWentBack) {
  struct Step {
    int atMs;     // from the start
    bool forget;  // Forget() before the question
    bool offered; // what the clipboard says if asked
    bool asked;   // the clipboard is asked
    bool answer;
  };
  const int64_t life = PasteableAnswer::kLifetime.count();
  const Step steps[] = {
      {0, false, true, true, true},                  // the first question asks
      {1, false, false, false, true},                // kept
      {int(life - 1), false, false, false, true},    // still kept
      {int(life), false, false, true, false},        // expired: asked again
      {int(life + 1), true, true, true, true},       // forgotten (a copy of ours): asked at once
      {int(life + 2), false, false, false, true},    // kept again
      {0, false, false, true, false},                // the clock went back: not trusted
  };
  PasteableAnswer answer;
  const Clock::time_point start = Clock::now();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.atMs);
    if (s.forget) answer.Forget();
    int asks = 0;
    const bool got = answer.Get(start + milliseconds(s.atMs), [&] {
      asks++;
      return s.offered;
    });
    EXPECT_EQ(asks, s.asked ? 1 : 0);
    EXPECT_EQ(got, s.answer);
  }
}

}  // namespace
