// libFuzzer target: arbitrary bytes read as a translated translation XML file: its paragraph
// elements found as the import reads them (nested lists, breaks, ids, formatting runs), and the
// same bytes cut into sentence segments (memory safety, leaks and bounded work).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "export/zptransxml.h"
#include "macros/dvktransmacros.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/ichar.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int32_t count = 0;
  ZPTransPara* paras = zpTransReadParas(text.data(), int64_t(text.size()), &count);
  for (int32_t i = 0; paras && i < count; i++) {
    ichar* para = utf8toistrAlloc(paras[i].text);
    int32_t segments = 0;
    zpTransSegmentsFree(createSegmentArray(para, &segments), segments);
    free(para);
    // The formatting runs the flight check reads: each a whole UTF-8 text.
    for (int32_t r = 0; r < paras[i].runCount; r++) free(utf8toistrAlloc(paras[i].runs[r].text));
  }
  zpTransParasFree(paras, count);
  dvkErrorClear();
  return 0;
}
