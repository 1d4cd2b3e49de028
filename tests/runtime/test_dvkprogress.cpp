/*
 * Drives a progress object through a set of recording callbacks and checks what a user interface
 * would be told: percentages, positions, messages, details and cancel tests. The fixture creates
 * an object with a total of 200 and sets two pieces of state that live outside it, the scratch
 * lastPercent and the recorded error. Both carry over from call to call, so tests set them again
 * before a check that depends on them. Raising cancelAnswers simulates a user who cancels. Null
 * objects, objects without callbacks and a failed allocation come last.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/global.h"
#include "testutil.h"

namespace {
// Records every callback so tests can see what a user interface would have been told.
struct Recorder {
  // Filled by the same callback as positions, so entry i of one belongs to entry i of the other.
  std::vector<int> percents;
  std::vector<std::pair<int64_t, int64_t>> positions;
  std::vector<std::string> messages;
  std::vector<std::u16string> details;
  int cancelTests = 0;
  int cancelAnswers = 0;  // how many of the next cancel tests answer "cancelled"
  int destroyed = 0;

  // Counts the call before deciding, so cancelTests includes tests answered with 0. With
  // cancelAnswers = 1 the next call returns 1 and the one after it 0, which lets a test tell a
  // remembered cancellation from a repeated answer.
  static int cancel(void* user) {
    Recorder* r = static_cast<Recorder*>(user);
    r->cancelTests++;
    if (r->cancelAnswers > 0) {
      r->cancelAnswers--;
      return 1;
    }
    return 0;
  }
  static void percent(void* user, int value, int64_t position, int64_t count) {
    Recorder* r = static_cast<Recorder*>(user);
    r->percents.push_back(value);
    r->positions.emplace_back(position, count);
  }
  // The text is copied into a std::string, so the record does not depend on the lifetime of the
  // caller's buffer.
  static void message(void* user, int, const char* text) { static_cast<Recorder*>(user)->messages.push_back(text); }
  static void detail(void* user, int, const ichar* text) { static_cast<Recorder*>(user)->details.push_back(text); }
  static void destroy(void* user) { static_cast<Recorder*>(user)->destroyed++; }
};

struct ProgressTest : ::testing::Test {
  ScopedGlobal global;
  Recorder recorder;
  DVKProgress* progress = nullptr;
  void SetUp() override {
    progress = dvkProgressCreate(200);
    ASSERT_NE(progress, nullptr);
    // The recorder's address comes back as the user pointer, so the recorder must outlive the
    // progress object: freeing the object calls destroy, which writes to the recorder.
    dvkProgressSetCallbacks(progress, Recorder::message, Recorder::percent, Recorder::cancel, Recorder::destroy,
                            &recorder);
    // lastPercent belongs to the global scratch, not to the progress object, so it needs its own
    // starting value.
    dvkGlobalScratch()->lastPercent = 0;
    dvkErrorClear();
  }
  void TearDown() override { dvkProgressFree(progress); }
};
}  // namespace

// With a total of 200 the percentage is done / 2 rounded down: 1 gives 0, 2 gives 1, 3 gives 1
// again. Reports follow whole amounts, not changes of the percentage, hence 200 reports with
// repeated values.
TEST_F(ProgressTest, StepsOfOneReportEveryWholeAmount) {
  for (int i = 0; i < 200; i++) EXPECT_EQ(dvkProgressStep(progress, 1), 0);
  ASSERT_EQ(recorder.percents.size(), 200u);
  for (int done = 1; done <= 200; done++) EXPECT_EQ(recorder.percents[done - 1], done / 2) << done;
  EXPECT_EQ(dvkProgressGetDone(progress), 200.0f);
  // At the total a step only tests for cancellation.
  int tests = recorder.cancelTests;
  EXPECT_EQ(dvkProgressStep(progress, 1), 0);
  EXPECT_EQ(recorder.percents.size(), 200u);
  EXPECT_EQ(recorder.cancelTests, tests + 1);
  EXPECT_EQ(dvkProgressGetDone(progress), 200.0f);
}

TEST_F(ProgressTest, FractionalStepsReportOncePerWholeAmount) {
  dvkProgressSetTotal(progress, 4);
  // The sums 0.5, 1.5, 2.5 and 3.5 report nothing; 1, 2, 3 and 4 report 25, 50, 75 and 100.
  // Multiples of 0.5 are exact in a float, so the sum reaches 4 without rounding.
  for (int i = 0; i < 8; i++) dvkProgressStep(progress, 0.5f);
  EXPECT_EQ(recorder.percents, (std::vector<int>{25, 50, 75, 100}));
  dvkProgressStep(progress, -3);  // negative amounts are ignored
  EXPECT_EQ(dvkProgressGetDone(progress), 4.0f);
  EXPECT_EQ(dvkProgressGetTotal(progress), 4);
}

TEST_F(ProgressTest, ShowPercentSkipsSmallChangesWithoutTesting) {
  // The distance from lastPercent to the new 50 % decides: from 47 it is 3 and the call returns
  // before any callback, from 44 it is 6 and the percentage is shown.
  dvkGlobalScratch()->lastPercent = 47;
  EXPECT_EQ(dvkProgressShowPercent(progress, 1, "Saving ", 100, 50), 0);
  EXPECT_TRUE(recorder.messages.empty());
  EXPECT_EQ(recorder.cancelTests, 0);

  dvkGlobalScratch()->lastPercent = 44;
  recorder.cancelAnswers = 1;
  EXPECT_EQ(dvkProgressShowPercent(progress, 1, "Saving ", 100, 50), 1);
  EXPECT_EQ(recorder.messages, (std::vector<std::string>{"Saving 50%"}));
  EXPECT_EQ(recorder.percents, (std::vector<int>{50}));
  EXPECT_EQ(recorder.cancelTests, 1);
  EXPECT_EQ(dvkGlobalScratch()->lastPercent, 50);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);

  // 0 % is always shown; a count of 0 shows nothing.
  EXPECT_EQ(dvkProgressShowPercent(progress, 1, "Saving ", 100, 0), 1);
  // The 1 returned for 0 % comes from the cancellation remembered by the object, as cancelAnswers
  // is already used up.
  EXPECT_EQ(recorder.messages.back(), "Saving 0%");
  size_t shown = recorder.messages.size();
  // Returns 0 although the object is still cancelled: a zero count ends the call before that state
  // is reported.
  EXPECT_EQ(dvkProgressShowPercent(progress, 1, "Saving ", 0, 0), 0);
  EXPECT_EQ(recorder.messages.size(), shown);
}

TEST_F(ProgressTest, ShowPercentIsExactForLargeCounts) {
  const int64_t count = int64_t(5) << 40;  // 5 TiB
  // The low 32 bits of both numbers are 0, so a cut to 32 bits would leave a count of 0 and show
  // nothing.
  dvkProgressShowPercent(progress, 1, "", count, count / 5 * 2);
  dvkProgressShowPercent(progress, 1, "", count, count);
  EXPECT_EQ(recorder.messages, (std::vector<std::string>{"40%", "100%"}));
}

TEST_F(ProgressTest, CancellationIsStickyUntilReset) {
  recorder.cancelAnswers = 1;
  EXPECT_EQ(dvkProgressCancelled(progress), 1);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);
  EXPECT_STREQ(dvkErrorGetMessage(), "User cancelled operation");
  dvkErrorClear();
  EXPECT_EQ(dvkProgressCancelled(progress), 1);  // the callback now answers 0, the flag holds
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);
  EXPECT_EQ(dvkProgressStep(progress, 1), 1);
  // The flag in the object and the recorded error are separate state, so each gets its own reset
  // before the final checks.
  dvkProgressReset(progress);
  dvkErrorClear();
  EXPECT_EQ(dvkProgressCancelled(progress), 0);
  EXPECT_EQ(dvkErrorGetCode(), 0);
}

TEST_F(ProgressTest, MessagesAreShownOnceAndBounded) {
  dvkProgressMessage(progress, 2, "Page %d of %d", 3, 10);
  dvkProgressMessage(progress, 2, "Page %d of %d", 3, 10);
  EXPECT_EQ(recorder.messages, (std::vector<std::string>{"Page 3 of 10"}));
  EXPECT_STREQ(progress->lastMessage, "Page 3 of 10");

  // 500 two-byte characters: cut at 399 characters, stored cut at 511 bytes on a character boundary.
  std::string longText;
  for (int i = 0; i < 500; i++) longText += "\xc3\xa9";
  dvkProgressMessage(progress, 1, "%s", longText.c_str());
  ASSERT_EQ(recorder.messages.size(), 2u);
  // 399 characters of two bytes are 798 bytes.
  EXPECT_EQ(recorder.messages[1], longText.substr(0, 798));
  // Byte 511 would be the first half of the 256th character, so the stored text stops after 255
  // characters, 510 bytes.
  EXPECT_EQ(std::string(progress->lastMessage), longText.substr(0, 510));
  // The repeat is recognized although lastMessage holds less than the full text; a plain
  // comparison of the two would show it again.
  dvkProgressMessage(progress, 1, "%s", longText.c_str());
  EXPECT_EQ(recorder.messages.size(), 2u);

  recorder.cancelAnswers = 1;
  dvkErrorClear();
  dvkProgressMessage(progress, 1, "next");
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_CANCEL);
}

TEST_F(ProgressTest, PositionsCallbacksAndDetails) {
  // 1 of 3 is 33 %. 7 of 3 would be 233 %, hence the cap.
  dvkProgressSetPosition(progress, 0, 1, 3);
  dvkProgressSetPosition(progress, 0, 7, 3);  // capped at 100
  dvkProgressSetPosition(progress, 0, 1, 0);  // no count: nothing
  EXPECT_EQ(recorder.percents, (std::vector<int>{33, 100}));
  EXPECT_EQ(recorder.positions[0], (std::pair<int64_t, int64_t>{1, 3}));
  EXPECT_EQ(recorder.cancelTests, 0);

  EXPECT_EQ(dvkProgressGetPercentCallback(progress), &Recorder::percent);
  dvkProgressSetPercentCallback(progress, nullptr);
  dvkProgressSetPosition(progress, 0, 2, 3);
  EXPECT_EQ(recorder.percents.size(), 2u);

  EXPECT_EQ(dvkProgressDetail(progress, 1, u"font Arial"), 0);  // without a callback: trace only
  dvkProgressSetDetailCallback(progress, Recorder::detail);
  recorder.cancelAnswers = 1;
  EXPECT_EQ(dvkProgressDetail(progress, 1, u"font Arial"), 1);
  EXPECT_EQ(recorder.details, (std::vector<std::u16string>{u"font Arial"}));
}

TEST_F(ProgressTest, FreeCallsTheDestroyCallback) {
  dvkProgressFree(progress);
  // TearDown frees progress too; null turns that into a no-op instead of a second free.
  progress = nullptr;
  EXPECT_EQ(recorder.destroyed, 1);
}

TEST(Progress, NullObjectsReportNothingAndNeverCancel) {
  ScopedGlobal global;
  dvkErrorClear();
  EXPECT_EQ(dvkProgressGetTotal(nullptr), -1);
  EXPECT_EQ(dvkProgressGetDone(nullptr), 0.0f);
  EXPECT_EQ(dvkProgressStep(nullptr, 5), 0);
  EXPECT_EQ(dvkProgressCancelled(nullptr), 0);
  EXPECT_EQ(dvkProgressShowPercent(nullptr, 1, "x", 100, 50), 0);
  EXPECT_EQ(dvkProgressDetail(nullptr, 1, u"x"), 0);
  EXPECT_EQ(dvkProgressGetPercentCallback(nullptr), nullptr);
  EXPECT_STREQ(dvkProgressGetReason(nullptr), "");
  dvkProgressMessage(nullptr, 1, "%s", "x");
  dvkProgressSetPosition(nullptr, 0, 1, 2);
  dvkProgressSetCallbacks(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  dvkProgressReset(nullptr);
  dvkProgressSetTotal(nullptr, 3);
  dvkProgressSetDone(nullptr, 3);
  dvkProgressSetPercentCallback(nullptr, nullptr);
  dvkProgressSetDetailCallback(nullptr, nullptr);
  dvkProgressFree(nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 0);

  // An object without callbacks is never cancelled either.
  DVKProgress* bare = dvkProgressCreate(10);
  EXPECT_EQ(dvkProgressStep(bare, 20), 0);
  EXPECT_EQ(dvkProgressShowPercent(bare, 1, "x", 10, 10), 0);
  dvkProgressMessage(bare, 1, "x");
  EXPECT_STREQ(dvkProgressGetReason(bare), "");
  dvkProgressFree(bare);

  // Makes the allocation in the create call fail, which gives null and error 4.
  dvkMallocFailAfter(1);
  EXPECT_EQ(dvkProgressCreate(10), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  EXPECT_STREQ(dvkErrorGetMessage(), "Prog Bar");
}
