// libFuzzer target: arbitrary bytes read as a formatted-text fragment and flattened into text and
// format records (memory safety and bounded work of the flattening); every record's range must lie
// within the flattened text and its texts must be terminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "edit/zpformattext.h"
#include "runtime/dvkbuffer.h"
#include "runtime/global.h"
#include "runtime/xml.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  EZXml* root = ezxml_parse_str(text.data(), size);
  if (!root) return 0;
  DVKBuffer* records = dvkBufferCreateX();
  if (records) {
    char* flat = zpFormatTextFromXML(root, records);
    if (flat) {
      int64_t characters = 0;
      for (const char* p = flat; *p; p++)
        if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) characters++;
      int64_t n = dvkBufferGetLength(records) / int64_t(sizeof(ZPFormatSpec));
      auto* specs = reinterpret_cast<const ZPFormatSpec*>(dvkBufferGetData(records));
      for (int64_t i = 0; i < n; i++) {
        const ZPFormatSpec& r = specs[i];
        if (r.first < 0 || r.last < r.first - 1 || r.last >= characters) abort();
        if (!memchr(r.family, 0, sizeof r.family) || !memchr(r.link, 0, sizeof r.link) ||
            !memchr(r.elementName, 0, sizeof r.elementName))
          abort();
      }
      free(flat);
    }
    dvkBufferFree(records);
  }
  ezxml_free_tree(root);
  return 0;
}
