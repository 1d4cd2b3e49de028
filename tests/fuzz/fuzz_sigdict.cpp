// libFuzzer target: arbitrary bytes opened as a PDF document and its signature fields checked
// (the field tree with its Kids, the signature dictionaries, byte ranges reaching anywhere, the
// signatures in their gaps), with an empty trust and with the file's own CMS certificates.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/diag.h"
#include "security/zpsignature_verify.h"
#include "fuzz/fuzz_document.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzEngineInit(1 << 20); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZPDoc* doc = fuzzOpenDocument(data, size);
  if (!doc) return 0;
  bool appendOnly = false;
  zpDocHasSignatures(doc, &appendOnly);
  zpDocDigitalSigs list;
  zpDocDigitalSigsInit(&list, doc);
  int status = 2;
  ZPSigVerifyTrust trust;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (zpDocDigitalSigsVerifyBytes(&list, bytes, &status, trust) == 0) {
    // Nothing is trusted without anchors, and a signature that is not valid leaves the status 2.
    for (const zpDocDigitalSig& sig : list.sigs) {
      if (!sig.valid && status != 2) abort();
      if (sig.rangeEnd > static_cast<int64_t>(size)) abort();
    }
  }
  zpDocDigitalSigsClear(&list);
  dvkErrorClear();
  zpDocClose(doc);
  return 0;
}
