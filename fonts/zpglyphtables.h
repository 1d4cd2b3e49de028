// The generated glyph-name tables (fonts/zpglyphtables.cpp, written by tools/gen_glyphtables.py).
// Read them through fonts/zpglyphnames.h; only the glyph-name and encoding modules use this header.
#pragma once
#include <cstdint>
#include "fonts/zpglyphnames.h"

enum : int { ZP_GLYPH_PAIR_COUNT = 4200 };

// A glyph-list index and the Unicode value the glyph list gives it.
struct ZPGlyphUnicodePair {
  uint16_t index;
  uint16_t unicode;
};

// The names, sorted by byte values.
extern const char* const kZpGlyphNames[ZP_GLYPH_LIST_COUNT];
// Per code, the glyph-list index in each column (".notdef" where a column has no glyph).
extern const uint16_t kZpLatinEncoding[256][ZP_ENCODING_COLUMNS];
// Per code, the glyph-list index of the built-in encodings; -1 where a code has no glyph.
extern const int16_t kZpSymbolEncoding[256];
extern const int16_t kZpZapfDingbatsEncoding[256];
// The pairs sorted by index, and the same pairs sorted by Unicode value, then index.
extern const ZPGlyphUnicodePair kZpGlyphUnicodeByIndex[ZP_GLYPH_PAIR_COUNT];
extern const ZPGlyphUnicodePair kZpGlyphUnicodeByValue[ZP_GLYPH_PAIR_COUNT];

enum : int {
  ZP_GLYPH_TEXT_COUNT = 81,  // list names that stand for several characters
  ZP_ZAPF_NAME_COUNT = 207,  // ZapfDingbats names a0 ... a206 (some unused)
};

// A list name that stands for a sequence of characters.
struct ZPGlyphUnicodeText {
  uint16_t index;
  uint16_t count;
  uint16_t values[4];
};

// Sorted by index.
extern const ZPGlyphUnicodeText kZpGlyphUnicodeTexts[ZP_GLYPH_TEXT_COUNT];
// The Unicode value of ZapfDingbats glyph a<N> at N; 0 for numbers without a glyph.
extern const uint16_t kZpZapfDingbatsUnicode[ZP_ZAPF_NAME_COUNT];

// The names' open-addressed hash table: FNV-1a of a name's bytes, masked to the slot count, then
// the next slot until the name's index or an empty slot (0xFFFF).
enum : int { ZP_GLYPH_NAME_SLOTS = 16384 };
extern const uint16_t kZpGlyphNameSlots[ZP_GLYPH_NAME_SLOTS];
