// Per-thread typing settings (see the header).
#include "edit/pending_charedit.h"

namespace {
// Each thread starts with all three settings at 0, and a value set in one thread is not seen by
// another.
thread_local int32_t unicodeChars = 0;
thread_local int32_t insertedChars = 0;
thread_local ichar quotePrev = 0;
}  // namespace

// Gives back the replaced value, so a caller can restore it after a temporary change.
int32_t zpSetUnicodeChars(int32_t value) {
  int32_t was = unicodeChars;
  unicodeChars = value;
  return was;
}
int32_t zpGetUnicodeChars() { return unicodeChars; }

int32_t zpSetInsertedCharCount(int32_t value) {
  int32_t was = insertedChars;
  insertedChars = value;
  return was;
}
int32_t zpGetInsertedCharCount() { return insertedChars; }

ichar zpSetSmartQuotePrevChar(ichar value) {
  ichar was = quotePrev;
  quotePrev = value;
  return was;
}
ichar zpGetSmartQuotePrevChar() { return quotePrev; }
