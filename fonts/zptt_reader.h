// The bounds-checked big-endian cursor that the TrueType table and glyph readers share.
#pragma once
#include <cstddef>
#include <cstdint>
#include "fonts/zptruetype.h"

// A read past the end gives 0 and sets failed, which stays set; callers test it once after a run
// of reads instead of after each.
struct ZPTTReader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool failed = false;

  bool need(size_t n) {
    if (failed || n > size || pos > size - n) {
      failed = true;
      return false;
    }
    return true;
  }
  uint8_t u8() { return need(1) ? data[pos++] : 0; }
  uint16_t u16() {
    if (!need(2)) return 0;
    uint16_t v = zpTTGetUShort(data + pos);
    pos += 2;
    return v;
  }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() {
    if (!need(4)) return 0;
    uint32_t v = zpTTGetULong(data + pos);
    pos += 4;
    return v;
  }
  void skip(size_t n) {
    if (need(n)) pos += n;
  }
  void seek(size_t p) {
    if (p > size) failed = true;
    else pos = p;
  }
};
