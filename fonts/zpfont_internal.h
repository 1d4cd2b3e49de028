// Small dictionary readers shared by the font modules.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"

namespace zpfont_detail {

// Copies src into dst of size bytes (size >= 1), cut to size - 1 bytes and terminated; the length.
inline size_t copyText(char* dst, const char* src, size_t size) {
  if (!dst || size == 0) return 0;
  size_t n = 0;
  if (src)
    while (n + 1 < size && src[n]) {
      dst[n] = src[n];
      n++;
    }
  dst[n] = 0;
  return n;
}

// Text of a name entry (reference resolved), or NULL without recording an error.
inline const char* probeName(ZPDict* dict, const char* key) {
  ZPObj* value = zpDictProbe(dict, key);
  return value && value->kind == ZPOBJ_NAME ? zpNameGetStr(value->payload.name) : nullptr;
}

// The stream under key (reference resolved), or NULL without recording an error.
inline ZPStream* probeStream(ZPDict* dict, const char* key) {
  ZPObj* value = zpDictProbe(dict, key);
  return value && value->kind == ZPOBJ_STREAM ? value->payload.stream : nullptr;
}

// 1 and *out when the entry is an integer (a real does not count).
inline int probeInt(ZPDict* dict, const char* key, int64_t* out) {
  ZPObj* value = zpDictProbe(dict, key);
  if (!value || value->kind != ZPOBJ_INT) return 0;
  *out = value->payload.i;
  return 1;
}

inline int isNumber(const ZPObj* value) {
  return value && (value->kind == ZPOBJ_INT || value->kind == ZPOBJ_REAL);
}

}  // namespace zpfont_detail
