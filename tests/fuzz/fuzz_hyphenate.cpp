// libFuzzer target: arbitrary bytes read as a TeX hyphenation pattern file (sections, comments,
// accents, ^^ letters, \input lines into a folder with one includable file), the dictionary built
// from it, and words cut from the same bytes hyphenated with it (memory safety, leaks, bounded
// work of the reader and the look-up).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "runtime/global.h"
#include "runtime/ichar.h"
#include "text/hyphenate.h"

namespace {
std::string folder;

// libFuzzer ends through exit(): the folder and its file go with the process.
void removeFolder() {
  if (folder.empty()) return;
  remove((folder + "/inc.tex").c_str());
  rmdir(folder.c_str());
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  char tmpl[] = "/tmp/tvfuzz-hyph-XXXXXX";
  if (mkdtemp(tmpl)) {
    folder = tmpl;
    atexit(removeFolder);
    if (FILE* f = fopen((folder + "/inc.tex").c_str(), "wb")) {
      fputs("\\patterns{a1b .c2d. e3f4g}\n\\hyphenation{ta-ble}\n\\input inc\n", f);
      fclose(f);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  HyphenSections* sections = loadMergeRemoveComments(file, folder.c_str());
  fclose(file);
  if (!sections) return 0;
  DVKHyphenDict* dict = makeHyphenationDict(sections);
  freeHyphenSections(sections);
  if (!dict) return 0;
  // Words: the bytes as 16-bit units, in pieces of growing length (past the 256-unit limit too).
  std::vector<ichar> units(data, data + size);
  int32_t values[300];
  ichar shown[700];
  for (size_t start = 0, length = 1; start < units.size(); start += length, length = length * 2 + 1) {
    std::vector<ichar> word(units.begin() + start, units.begin() + std::min(units.size(), start + length));
    word.push_back(0);
    dvkHyphenateWord(dict, word.data(), values);
    dvkHyphenateShow(dict, word.data(), 1, 1, shown, sizeof shown / sizeof shown[0]);
  }
  freeHyphenationDict(dict);
  return 0;
}
