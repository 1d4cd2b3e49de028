// libFuzzer target: arbitrary bytes read as a page's text (pairs of bytes as 16-bit units) searched
// for web and mail addresses, with a box for every unit but those the bytes leave out (memory
// safety, bounded work, and each address lying inside the text and being what the text holds).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "annots/zphypersrc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  for (const ZPTextAddress& a : zpTextFindAddresses(text)) {
    if (a.start + a.length > text.size() || a.length != a.address.size()) abort();
    for (size_t k = 0; k < a.length; k++)
      if (static_cast<char16_t>(a.address[k]) != text[a.start + k]) abort();
  }
  return 0;
}
