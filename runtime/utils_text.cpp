// UTF-8 clean-ups of font names.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/global.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

// ---- UTF-8 clean-ups ------------------------------------------------------------------------

namespace {

inline bool isControl(ichar c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Runs clean over the 16-bit form of a UTF-8 text and writes the result back in place. Text that is
// not UTF-8 (a Latin-1 name, say) is left as it is.
template <typename Clean>
char* utf8Clean(char* text, Clean clean) {
  if (!text || !*text || !dvkIsValidUTF8(text)) return text;
  ichar* wide = utf8toistrAlloc(text);
  if (!wide) return text;
  clean(wide);
  size_t size = istrUTF8Size(wide);
  if (size <= strlen(text) + 1) istrtoUTF8(text, size, wide);
  free(wide);
  return text;
}

}  // namespace

char* dvkUTF8RemoveSpaces(char* text) {
  return utf8Clean(text, [](ichar* w) { istrRemoveSpaces(w); });
}

char* dvkUTF8KeepAlnum(char* text) {
  return utf8Clean(text, [](ichar* w) {
    ichar* out = w;
    for (const ichar* p = w; *p; p++)
      if (icharIsAlnum(*p)) *out++ = *p;
    *out = 0;
  });
}

char* dvkUTF8SkipToAlnum(char* text) {
  return utf8Clean(text, [](ichar* w) {
    const ichar* p = w;
    while (*p && !icharIsAlnum(*p)) p++;
    memmove(w, p, (istrlen(p) + 1) * sizeof(ichar));
  });
}

char* dvkUTF8TrimEnd(const char* text) {
  if (!text) return nullptr;
  char* copy = static_cast<char*>(dvkMalloc(strlen(text) + 1, "dvkUTF8TrimEnd"));
  if (!copy) return nullptr;
  strcpy(copy, text);
  return utf8Clean(copy, [](ichar* w) {
    size_t len = istrlen(w);
    while (len > 0 && isControl(w[len - 1])) w[--len] = 0;
  });
}
