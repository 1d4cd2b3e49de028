// libFuzzer target: arbitrary bytes read as a de-hyphenation word list (any blanks, line ends,
// bytes above 127, unsorted words) and searched for each of its own words, directly and by stem,
// and every word stemmed (memory safety, leaks, a search that always ends).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "macros/dvkdehyphen.h"
#include "runtime/diag.h"
#include "runtime/global.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t count = 0;
  char** words = dehyphenSplitWords(reinterpret_cast<const char*>(data), static_cast<int64_t>(size), &count);
  if (!words) {
    if (count != 0) abort();
    dvkErrorClear();
    return 0;
  }
  for (int32_t i = 0; i < count && i < 64; i++) {
    dehyphenInList(words[i], words, count);
    dehyphenStemInList(words[i], words, count);
    char stem[208];
    snprintf(stem, sizeof stem, "%s", words[i]);
    porterStem(stem);
    if (strlen(stem) > strlen(words[i])) abort();
  }
  for (int32_t i = 0; i < count; i++) free(words[i]);
  free(words);
  dvkErrorClear();
  return 0;
}
