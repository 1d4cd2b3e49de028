// libFuzzer target over the font converters. The first byte chooses the converter (0 the TrueType
// subsetter, 1 the conversion of a CFF program to a CID-keyed one, 2 the TrueType subsetter for a
// symbolic font's byte codes), the second how the glyphs to keep are picked, the rest is the font
// program. A subset that is made must read again as a TrueType program with the glyph count it
// claims.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fonts/zpcffcid.h"
#include "fonts/zptruetype.h"
#include "fonts/zpttsubset.h"
#include "runtime/diag.h"

namespace {

enum Converter { kTrueTypeSubset = 0, kCffToCid = 1, kTrueTypeByteCodes = 2 };

// A made subset must read again with the glyph count it claims.
void checkSubset(const ZPTTSubset& subset) {
  if (subset.newGlyphCount > subset.oldGlyphCount || subset.newIndex[0] != 0) __builtin_trap();
  ZPTTProgram* again = zpTTProgramOpen(subset.data, subset.length, 0, ZPTT_DATA_BORROW);
  if (!again || again->numGlyphs != subset.newGlyphCount) __builtin_trap();
  zpTTProgramFree(again);
}

void subsetByteCodes(uint8_t pick, const uint8_t* program, size_t size) {
  // Glyphs spread over the first thousand, some of them out of the program's range.
  int32_t codeGlyphs[256];
  for (int32_t c = 0; c < 256; ++c) codeGlyphs[c] = (c * (1 + pick % 16) + pick) % 1000 - (c % 17 == 0 ? 1000 : 0);
  ZPTTSubset subset{};
  if (zpTTSubsetMakeByteCodes(program, size, 0, codeGlyphs, &subset) == 0) checkSubset(subset);
  zpTTSubsetFree(&subset);
  dvkErrorClear();
}

void subsetTrueType(uint8_t pick, const uint8_t* program, size_t size) {
  // Every stride-th glyph of the first thousand, and the letters and digits as cmap keys.
  std::vector<int32_t> glyphs;
  int32_t stride = 1 + pick % 16;
  for (int32_t g = pick % 7; g < 1000; g += stride) glyphs.push_back(g);
  glyphs.push_back(-1);
  glyphs.push_back(70000);
  std::vector<uint32_t> keys;
  for (uint32_t c = '0'; c <= 'z'; ++c) {
    keys.push_back(c);
    keys.push_back(0xF000 | c);
  }
  keys.push_back(0xC5);
  ZPTTSubset subset{};
  if (zpTTSubsetMake(program, size, 0, glyphs.data(), static_cast<int32_t>(glyphs.size()), keys.data(),
                     static_cast<int32_t>(keys.size()), &subset) == 0)
    checkSubset(subset);
  zpTTSubsetFree(&subset);
  dvkErrorClear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  switch (data[0]) {
    case kTrueTypeSubset:
      subsetTrueType(data[1], data + 2, size - 2);
      break;
    case kCffToCid:
      zpFuzzCffCidConvert(data + 2, size - 2);
      dvkErrorClear();
      break;
    case kTrueTypeByteCodes:
      subsetByteCodes(data[1], data + 2, size - 2);
      break;
    default:
      break;
  }
  return 0;
}
