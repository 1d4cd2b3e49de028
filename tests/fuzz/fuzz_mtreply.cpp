// libFuzzer target: arbitrary bytes read as the translation service's replies: a translate reply
// (the translation, its clean-up and the glossary after it), a languages reply, and the same bytes
// as a JSON string's escapes (memory safety and leaks of the JSON readers).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "export/zpmtclient.h"
#include "runtime/diag.h"
#include "runtime/global.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ZPMTSettings settings;
  zpMTInitSettings(&settings);
  char* translated = nullptr;
  if (zpMTReadTranslateReply(text.c_str(), &settings, &translated) == 0) {
    free(zpMTApplyGlossary(translated, text.c_str()));
    free(translated);
  }
  int32_t count = 0;
  free(zpMTReadLanguages(text.c_str(), &count));
  free(zpMTUnescapeJSON(text.c_str()));
  free(zpMTEscapeXML(text.c_str()));
  dvkErrorClear();
  return 0;
}
