// libFuzzer target: the texts and formats a header or footer takes from the user or a stored
// profile. The bytes are split at the first two zero bytes into a header text, a page-number
// format and a Bates prefix (UTF-8), and two bytes more set the Bates digits and number: the text
// is cut into runs whose joined texts give back the whole text, each field kind lies within 0-6,
// and every generated text (page numbers, Bates numbers, the whole text) is terminated and bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "annots/zpheaderfooter.h"
#include "document/dvkheaderitem.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/ichar.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  return 0;
}

namespace {
std::string part(const uint8_t*& data, size_t& size) {
  const void* zero = memchr(data, 0, size);
  size_t n = zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - data) : size;
  std::string text(reinterpret_cast<const char*>(data), n);
  data += n < size ? n + 1 : n;
  size -= n < size ? n + 1 : n;
  return text;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string text = part(data, size);
  const std::string format = part(data, size);
  const std::string prefix = part(data, size);
  ichar* units = utf8toistrAlloc(text.c_str());
  if (!units) return 0;
  int32_t count = 0;
  ichar** runs = zpHeaderSplitTextIntoMacros(units, &count);
  std::u16string joined;
  for (int32_t i = 0; runs && i < count; i++) {
    joined += runs[i];
    int kind = zpHeaderFooterFieldKind(runs[i]);
    if (kind < 0 || kind > 6) abort();
  }
  if (runs && joined != std::u16string(units)) abort();
  zpHeaderRunsFree(runs, count);

  DVKHeaderItem item{};
  item.text = units;
  ichar* f = utf8toistrAlloc(format.c_str());
  if (f) {
    size_t n = std::min<size_t>(istrlen(f), DVK_HEADER_TEXT_SIZE - 1);
    memcpy(item.pageNumberFormat, f, n * sizeof(ichar));
    free(f);
  }
  ichar* p = utf8toistrAlloc(prefix.c_str());
  if (p) {
    size_t n = std::min<size_t>(istrlen(p), DVK_HEADER_TEXT_SIZE - 1);
    memcpy(item.batesPrefix, p, n * sizeof(ichar));
    free(p);
  }
  item.batesDigits = size > 0 ? static_cast<int8_t>(data[0]) * 1000 : 6;
  item.batesNumber = size > 1 ? static_cast<int8_t>(data[1]) * 16777216 : 1;
  item.currentNumber = -2147483647 - 1;
  item.pageCount = 2147483647;
  ichar out[DVK_HEADER_TEXT_SIZE];
  zpHeaderFooterFormatNumber(item.pageNumberFormat, item.currentNumber, item.pageCount, out, DVK_HEADER_TEXT_SIZE);
  if (istrlen(out) >= DVK_HEADER_TEXT_SIZE) abort();
  if (ichar* bates = dvkFieldMacroGenBatesNumber(&item)) {
    if (istrlen(bates) > 2 * DVK_HEADER_TEXT_SIZE + 80) abort();
    free(bates);
  }
  ZPHeaderFooterRun run{};
  run.documentNumber = 3;
  run.documentCount = 7;
  if (ichar* expanded = zpHeaderFooterExpandText(&item, 0, &run)) free(expanded);
  free(units);
  dvkErrorClear();
  return 0;
}
