// libFuzzer target: arbitrary bytes read as XML; a tree that parsed is written out, and the written
// text is read and written again (memory safety, leaks and bounded work of reader and writer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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
  if (ezxml_error_text(root)[0] == '\0') {
    char* written = ezxml_toxml_formatEx(root);
    if (written) {
      std::vector<char> again(written, written + strlen(written) + 1);
      EZXml* second = ezxml_parse_str(again.data(), again.size() - 1);
      if (second) {
        free(ezxml_toxml_formatEx(second));
        ezxml_free_tree(second);
      }
      free(written);
    }
  }
  ezxml_free_tree(root);
  return 0;
}
