// Progress reports and cancellation of long operations. Every function accepts a NULL object:
// nothing is reported and nothing is ever cancelled.
#pragma once
#include <cstdint>
#include "runtime/dvktypes.h"

// Non-zero when the user cancelled.
typedef int (*DVKProgressCancelFn)(void* user);
// percent is 0-100; position and count are those of dvkProgressSetPosition (0 from other calls).
typedef void (*DVKProgressPercentFn)(void* user, int percent, int64_t position, int64_t count);
// A UTF-8 message line.
typedef void (*DVKProgressMessageFn)(void* user, int level, const char* text);
// A 16-bit detail line.
typedef void (*DVKProgressDetailFn)(void* user, int level, const ichar* text);
typedef void (*DVKProgressDestroyFn)(void* user);

struct DVKProgress {
  float done;
  float lastReported;   // done at the last percentage report of dvkProgressStep
  float total;          // the amount that means 100 %
  int32_t cancelled;    // sticky until dvkProgressReset
  char lastMessage[512];
  char reason[512];     // written and read by the user interface after a cancellation
  DVKProgressCancelFn cancelTest;
  DVKProgressPercentFn percent;
  DVKProgressMessageFn message;
  DVKProgressDetailFn detail;
  DVKProgressDestroyFn destroy;
  void* user;
};

// A zeroed object with the given total; NULL (DVK_ERR_NO_MEMORY "Prog Bar") when memory runs out.
DVKProgress* dvkProgressCreate(int64_t total);
// Stores the callbacks, then resets the object.
void dvkProgressSetCallbacks(DVKProgress* progress, DVKProgressMessageFn message, DVKProgressPercentFn percent,
                             DVKProgressCancelFn cancelTest, DVKProgressDestroyFn destroy, void* user);
// Done 0, last message empty, not cancelled (last-reported amount and reason kept).
void dvkProgressReset(DVKProgress* progress);
void dvkProgressSetTotal(DVKProgress* progress, float total);
// The whole part of the total; -1 for NULL.
int64_t dvkProgressGetTotal(DVKProgress* progress);
float dvkProgressGetDone(DVKProgress* progress);
void dvkProgressSetDone(DVKProgress* progress, float amount);
void dvkProgressSetPercentCallback(DVKProgress* progress, DVKProgressPercentFn callback);
DVKProgressPercentFn dvkProgressGetPercentCallback(DVKProgress* progress);
void dvkProgressSetDetailCallback(DVKProgress* progress, DVKProgressDetailFn callback);
// Adds amount to done, reports a new percentage, and returns the cancel test.
int dvkProgressStep(DVKProgress* progress, float amount);
// Reports position of count as a percentage (no cancel test).
void dvkProgressSetPosition(DVKProgress* progress, int level, int64_t position, int64_t count);
// Shows text followed by the percentage; returns the cancel test (0 when nothing was shown).
int dvkProgressShowPercent(DVKProgress* progress, int level, const char* text, int64_t count, int64_t position);
// Shows a printf-style message (UTF-8); a cancellation is recorded as DVK_ERR_CANCEL.
void dvkProgressMessage(DVKProgress* progress, int level, const char* format, ...) DVK_PRINTF(3, 4);
// Passes a 16-bit detail line to the detail callback; returns the cancel test.
int dvkProgressDetail(DVKProgress* progress, int level, const ichar* text);
// 1 when the user cancelled (DVK_ERR_CANCEL "User cancelled operation" recorded), else 0.
int dvkProgressCancelled(DVKProgress* progress);
// Cancels the operation progress drives, as its Stop button does (from the thread that runs it).
void dvkProgressCancel(DVKProgress* progress);
// The reason text ("" for NULL).
const char* dvkProgressGetReason(DVKProgress* progress);
// Calls the destroy callback and frees the object; NULL is accepted.
void dvkProgressFree(DVKProgress* progress);
