// Replacing texts in 16-bit text: one pair, or each pair of a look-up list of the macro engine.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/lookup.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/replace.h"

ichar* istrReplaceAll(const ichar* text, const ichar* find, const ichar* replacement) {
  if (!text || !find || !*find) return nullptr;
  const size_t len = istrlen(text), findLen = istrlen(find);
  const size_t replLen = replacement ? istrlen(replacement) : 0;
  // Matches never overlap, so len * replLen / findLen (+ rounding) bounds the output.
  if (replLen && len > (SIZE_MAX / sizeof(ichar) - 16) / replLen) {
    DVKERR(DVK_ERR_NO_MEMORY, "Text Search and Replace buffer");
    return nullptr;
  }
  size_t size = len * replLen / findLen + 10;
  if (size < len + 1) size = len + 1;
  auto* result = static_cast<ichar*>(dvkMalloc(size * sizeof(ichar), "Text Search and Replace buffer"));
  if (!result) return nullptr;

  ichar* out = result;
  ichar* matchStart = result;
  size_t m = 0;
  for (size_t i = 0;; i++) {
    if (m == findLen) {
      // No replacement text: the match stays as it is.
      if (replacement) {
        out = matchStart;
        memcpy(out, replacement, replLen * sizeof(ichar));
        out += replLen;
      }
      m = 0;
    }
    ichar c = text[i];
    if (!c) break;
    *out++ = c;
    // A unit that breaks a partial match is not tried as the start of a new one.
    if (icharToLower(c) == icharToLower(find[m])) {
      if (m == 0) matchStart = out - 1;
      m++;
    } else {
      m = 0;
    }
  }
  *out = 0;
  return result;
}

ichar* istrReplaceList(const ichar* text, const DVKLookup* list) {
  if (!text) return nullptr;
  ichar* current = istrdup(text);
  if (!current || !list) return current;
  for (int32_t i = 0; i < list->count; i++) {
    ichar* source = nullptr;
    ichar* target = nullptr;
    if (dvkLookupGetPair(list, i, &source, &target) != 0) {
      free(current);
      return nullptr;
    }
    // An empty source (an empty line of the list) finds nothing.
    if (source && *source) {
      ichar* next = istrReplaceAll(current, source, target);
      free(current);
      current = next;
    }
    free(source);
    free(target);
    if (!current) return nullptr;
  }
  return current;
}
