// libFuzzer target: arbitrary bytes as HTML another program put on the clipboard, read the way a
// paste reads them: an "HTML Format" header or a byte-order mark, HTML Tidy, the body's
// preparation, the XML reader and the styled records (memory safety, leaks and bounded work).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui/view/teclipboard_format.h"
#include "runtime/global.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Tidy's work grows with the text; larger inputs find nothing smaller ones do not.
  if (size > 65536) return 0;
  const char* text = reinterpret_cast<const char*>(data);
  TEHTMLFormatHeader header;
  if (TEParseHTMLFormatHeader(text, size, &header) &&
      (header.endHTML > int64_t(size) || header.endFragment > int64_t(size)))
    __builtin_trap();
  std::vector<ZPStyledChar> records;
  if (TEClipboardHTMLToStyleChars(text, size, nullptr, &records)) {
    // The records end with their terminator, and each holds a size the engine can lay out.
    if (records.empty() || records.back().character != 0) __builtin_trap();
    for (size_t i = 0; i + 1 < records.size(); i++)
      if (records[i].character == 0 || !(records[i].size >= 1 && records[i].size <= 1000)) __builtin_trap();
  }
  return 0;
}
