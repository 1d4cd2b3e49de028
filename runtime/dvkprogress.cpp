/*
 * Turns the steps of a long operation into message, percentage and detail callbacks and tells the
 * operation when to stop. Work is reported as added amounts, as a position within a count, or as
 * text with a percentage; calls that return the result of dvkProgressCancelled let the caller
 * leave its loop. The cancelled flag and the last message live in the DVKProgress object, while
 * dvkProgressShowPercent keeps its last percentage in the global scratch record. The callbacks
 * share one user pointer.
 */
#include "runtime/dvkprogress.h"
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/global.h"
#include "runtime/gstr.h"

namespace {
// Whole part of a percentage, kept within 0-100 so the float-to-int conversion is always defined.
int wholePercent(double value) {
  if (!(value > 0)) return 0;  // also NaN
  if (value >= 100) return 100;
  return static_cast<int>(value);
}

// Cuts text to at most maxBytes bytes without splitting a UTF-8 sequence.
size_t utf8Cut(const char* text, size_t length, size_t maxBytes) {
  if (length <= maxBytes) return length;
  // text[cut] is the first byte dropped. While it is a continuation byte (10xxxxxx) a character
  // straddles the cut, so the cut moves back to its lead byte: a two-byte character at bytes 1 and
  // 2 with maxBytes 2 gives 1.
  size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
  return cut;
}

// Cuts text to at most maxChars characters (code points).
size_t utf8CutChars(const std::string& text, size_t maxChars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); i++) {
    // Continuation bytes are not counted, so i stands on a lead byte when the limit is reached and
    // the character before it stays whole.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == maxChars) return i;
      chars++;
    }
  }
  return text.size();
}

// Calls the message callback when text differs from the last message; true when it was shown.
bool showMessage(DVKProgress* progress, int level, const char* text) {
  // What fits lastMessage with its terminator, 511 bytes, is compared and kept; the callback still
  // gets the full text. Longer texts that differ after that point count as the same message.
  size_t keep = utf8Cut(text, strlen(text), sizeof progress->lastMessage - 1);
  // The zero test at keep rejects a stored message that merely starts with text. After a reset it
  // also makes an empty text count as already shown.
  if (strncmp(progress->lastMessage, text, keep) == 0 && progress->lastMessage[keep] == 0) return false;
  progress->message(progress->user, level, text);
  memcpy(progress->lastMessage, text, keep);
  progress->lastMessage[keep] = 0;
  return true;
}
}  // namespace

DVKProgress* dvkProgressCreate(int64_t total) {
  DVKProgress* progress = static_cast<DVKProgress*>(dvkCalloc(sizeof(DVKProgress), "Prog Bar"));
  if (progress) progress->total = static_cast<float>(total);
  return progress;
}

void dvkProgressSetCallbacks(DVKProgress* progress, DVKProgressMessageFn message, DVKProgressPercentFn percent,
                             DVKProgressCancelFn cancelTest, DVKProgressDestroyFn destroy, void* user) {
  if (!progress) return;
  progress->message = message;
  progress->percent = percent;
  progress->cancelTest = cancelTest;
  progress->destroy = destroy;
  progress->user = user;
  dvkProgressReset(progress);
}

void dvkProgressReset(DVKProgress* progress) {
  if (!progress) return;
  progress->done = 0;
  progress->lastMessage[0] = 0;
  progress->cancelled = 0;
}

void dvkProgressSetTotal(DVKProgress* progress, float total) {
  if (progress) progress->total = total;
}

int64_t dvkProgressGetTotal(DVKProgress* progress) {
  if (!progress) return -1;
  float total = progress->total;
  // Converting a float outside the int64_t range is undefined. Written this way the test also
  // catches NaN, which gives 0 like a huge negative total.
  if (!(total > -9.0e18f && total < 9.0e18f)) return total > 0 ? INT64_MAX : 0;
  return static_cast<int64_t>(total);
}

float dvkProgressGetDone(DVKProgress* progress) { return progress ? progress->done : 0; }

void dvkProgressSetDone(DVKProgress* progress, float amount) {
  if (progress) progress->done = amount;
}

void dvkProgressSetPercentCallback(DVKProgress* progress, DVKProgressPercentFn callback) {
  if (progress) progress->percent = callback;
}

DVKProgressPercentFn dvkProgressGetPercentCallback(DVKProgress* progress) {
  return progress ? progress->percent : nullptr;
}

void dvkProgressSetDetailCallback(DVKProgress* progress, DVKProgressDetailFn callback) {
  if (progress) progress->detail = callback;
}

int dvkProgressCancelled(DVKProgress* progress) {
  if (!progress) return 0;
  if (!progress->cancelled) {
    // The callback is asked until it first says yes; after that the flag answers alone, though the
    // error is recorded again on each call.
    if (!progress->cancelTest || !progress->cancelTest(progress->user)) return 0;
    progress->cancelled = 1;
  }
  DVKERR(DVK_ERR_CANCEL, "%s", zpGStrTr("User cancelled operation"));
  return 1;
}

void dvkProgressCancel(DVKProgress* progress) {
  if (progress) progress->cancelled = 1;
}

int dvkProgressStep(DVKProgress* progress, float amount) {
  if (!progress) return 0;
  if (progress->done < progress->total && amount > 0) {
    progress->done += amount;
    // A report is due when done passes a whole unit of work, not a whole percent. With total 200,
    // going from 3.5 to 4.5 passes 4 and reports 0.5 * 4.5 = 2.25, cut to 2.
    if (std::floor(progress->done) > std::floor(progress->lastReported) && progress->percent && progress->total > 0) {
      float percent = 100.0f / progress->total * progress->done;
      progress->percent(progress->user, wholePercent(percent), 0, 0);
    }
    progress->lastReported = progress->done;
  }
  return dvkProgressCancelled(progress);
}

void dvkProgressSetPosition(DVKProgress* progress, int /*level*/, int64_t position, int64_t count) {
  // total does not enter the percentage here, but it must be above 0 for a report to be made.
  if (!progress || !progress->percent || !(progress->total > 0) || count <= 0) return;
  float percent = 100.0f / static_cast<float>(count) * static_cast<float>(position);
  progress->percent(progress->user, wholePercent(percent), position, count);
}

int dvkProgressShowPercent(DVKProgress* progress, int level, const char* text, int64_t count, int64_t position) {
  if (!progress || count == 0) return 0;
  // Integer arithmetic keeps 64-bit byte counts exact.
  int percent;
  if (count < 0 || position <= 0)
    percent = 0;
  else if (position >= count)
    percent = 100;
  else
    percent = static_cast<int>(static_cast<unsigned __int128>(position) * 100 / static_cast<unsigned __int128>(count));
  DVKScratch* scratch = dvkGlobalScratch();
  // Small changes return before the cancel test: after 40, a 45 is ignored and 46 is shown. 0 gets
  // through at any time, so a new operation can restart the count.
  if (percent != 0 && std::abs(percent - scratch->lastPercent) <= 5) return 0;
  char formed[512];
  snprintf(formed, sizeof formed, "%s%d%%", text ? text : "", percent);
  scratch->lastPercent = percent;
  if (progress->message && showMessage(progress, level, formed) && progress->percent)
    progress->percent(progress->user, percent, 0, 0);
  return dvkProgressCancelled(progress);
}

void dvkProgressMessage(DVKProgress* progress, int level, const char* format, ...) {
  if (!progress || !progress->message || !format) return;
  va_list args, copy;
  va_start(args, format);
  va_copy(copy, args);
  // The first pass measures the text and uses up the copy, since a va_list cannot be read twice.
  int need = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  if (need > 0) {
    text.resize(static_cast<size_t>(need) + 1);
    vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(need));
  }
  va_end(args);
  // Messages are bounded at 399 characters.
  text.resize(utf8CutChars(text, 399));
  if (showMessage(progress, level, text.c_str())) dvkProgressCancelled(progress);
}

int dvkProgressDetail(DVKProgress* progress, int level, const ichar* text) {
  if (!progress) return 0;
  if (progress->detail) {
    progress->detail(progress->user, level, text ? text : u"");
  } else {
    size_t units = 0;
    if (text)
      while (text[units]) units++;
    dvkTrace(__FILE__, __LINE__, "%2d: (%d)\n", level, static_cast<int>(units));
  }
  return dvkProgressCancelled(progress);
}

const char* dvkProgressGetReason(DVKProgress* progress) { return progress ? progress->reason : ""; }

void dvkProgressFree(DVKProgress* progress) {
  if (!progress) return;
  // destroy must run before the fields are cleared, because user is read from the object.
  if (progress->destroy) progress->destroy(progress->user);
  memset(progress, 0, sizeof *progress);
  free(progress);
}
