#include "fonts/zpglyphnames.h"
#include "runtime/diag.h"

// The generated tables come next; until then the look-ups find nothing.
const char* zpGlyphListGetName(int) { return nullptr; }
const char* zpGlyphListFind(const char* name) { return name; }
int zpGlyphListIndex(const char*) { return -1; }
uint16_t zpEncodingGlyphIndex(int, int) { return 0; }
const char* zpEncodingGlyphName(int, int) { return nullptr; }
const char* zpPdfDocGlyphName(int) { return nullptr; }
int zpEncodingCodeToMacRoman(int, int) { return 0; }
int zpEncodingCodeOfGlyph(const char*, int) { return 0; }
int zpBuiltinEncodingGlyphIndex(int, int) { return -1; }
int32_t zpGlyphListIndexToUnicode(int) { return -1; }
uint32_t zpUnicodeToGlyphListIndex(uint32_t) { return 0xFFFFFFFFu; }
int zpGlyphNameToUnicode(const char*, uint32_t*, int, int) { return dvkErrorNotInVersion("zpGlyphNameToUnicode"), 0; }
int zpUnicodeToPdfDocBytes(uint32_t, uint8_t*, size_t) { return dvkErrorNotInVersion("zpUnicodeToPdfDocBytes"), 0; }
