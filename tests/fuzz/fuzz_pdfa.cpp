// libFuzzer target: arbitrary bytes opened as a PDF document and converted for a PDF/A save (the
// first byte picks part 1 or part 2): annotations, actions, resources walked through forms,
// patterns and Type 3 fonts, images decoded and written again, transparent content drawn into
// pictures (part 1), device CMYK colours and images made RGB, fonts moved, the output intent and
// the XMP metadata made from the Info dictionary's texts and dates.
#include <cstddef>
#include <cstdint>

#include "pdf/save/zppdfa.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "fuzz/fuzz_document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(16 << 20, true); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t old = zpSetSavePDFA(data[0] & 1 ? 4 : 1);
  ZPDoc* doc = fuzzOpenDocument(data + 1, size - 1);
  if (doc) {
    if (zpDocConvertToPDFA(doc, nullptr, nullptr, nullptr) == 0) zpDocAddPDFAMetaData(doc);
    dvkErrorClear();
    zpDocHasPDFAOutputIntent(doc);
    zpDocClose(doc);
  }
  zpSetSavePDFA(old);
  dvkErrorClear();
  return 0;
}
