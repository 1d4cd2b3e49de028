// libFuzzer target: arbitrary bytes as rich text another program put on the clipboard, read by the
// engine's RTF reader (memory safety, bounded nesting and text, runs that cover the text).
#include <cstddef>
#include <cstdint>

#include "edit/zprtfread.h"
#include "runtime/global.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZPRTFText read;
  const int rc = zpRTFParseRuns(reinterpret_cast<const char*>(data), size, &read);
  if (read.text.size() > kZPRTFMaxChars) __builtin_trap();
  // Whatever was read, its runs cover its text in order, within the reader's bounds.
  int32_t next = 0;
  for (const ZPRTFRun& run : read.runs) {
    if (run.first != next || run.last < run.first) __builtin_trap();
    if (run.sizeHalfPoints < 2 || run.sizeHalfPoints > 2000 || run.font.size() > 4 * kZPRTFMaxNameBytes)
      __builtin_trap();
    next = run.last + 1;
  }
  if (size_t(next) != read.text.size()) __builtin_trap();
  (void)rc;
  return 0;
}
