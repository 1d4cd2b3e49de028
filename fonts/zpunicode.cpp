#include "fonts/zpunicode.h"
#include "runtime/diag.h"

ichar zpFontCodeToUnicode(ZPFont* font, uint32_t code) {
  if (!font) return static_cast<ichar>(code);
  if (code == ZP_BLANK_MARKER) return u' ';
  dvkErrorNotInVersion("zpFontCodeToUnicode");
  return 0;
}
ichar* zpFontCodeToUnicodeStr(ZPFont*, uint32_t) { dvkErrorNotInVersion("zpFontCodeToUnicodeStr"); return nullptr; }
ZPCharArray* zpFontCharsToUnicode(ZPFont*, const ZPCharArray*) { dvkErrorNotInVersion("zpFontCharsToUnicode"); return nullptr; }
ZPCharArray* zpFontCharsToUnicodeRaw(ZPFont*, const ZPCharArray*) { dvkErrorNotInVersion("zpFontCharsToUnicodeRaw"); return nullptr; }
int zpFontIsSpaceCode(ZPFont*, uint32_t) { dvkErrorNotInVersion("zpFontIsSpaceCode"); return 0; }
void zpFontMarkBlankCodes(ZPFont*, ZPCharArray*) { dvkErrorNotInVersion("zpFontMarkBlankCodes"); }
void zpFontResetUnicodeCache(ZPFont*) { dvkErrorNotInVersion("zpFontResetUnicodeCache"); }
void zpFontClearUnicodeEntry(ZPFont*, uint32_t) { dvkErrorNotInVersion("zpFontClearUnicodeEntry"); }
void zpFontCacheUnicode(ZPFont*, uint32_t, const ZPCharArray*) { dvkErrorNotInVersion("zpFontCacheUnicode"); }
int zpFontReadToUnicode(ZPDoc*, ZPDict*, ZPCMap** cmapOut) {
  if (cmapOut) *cmapOut = nullptr;
  return dvkErrorNotInVersion("zpFontReadToUnicode");
}
ichar* zpFontCodeToUnicodeCallback(uint32_t, void*) { dvkErrorNotInVersion("zpFontCodeToUnicodeCallback"); return nullptr; }
ZPCharArray* zpFontMapThroughOutputMap(ZPFont*, const ZPCharArray*) { dvkErrorNotInVersion("zpFontMapThroughOutputMap"); return nullptr; }
ZPCharArray* zpCMapMapChars(ZPCMap*, ZPFont*, const ZPCharArray*) { dvkErrorNotInVersion("zpCMapMapChars"); return nullptr; }
ZPCharArray* zpFontCharsByGlyphName(ZPFont*, const ZPCharArray*) { dvkErrorNotInVersion("zpFontCharsByGlyphName"); return nullptr; }
ZPCharArray* zpFontCharsByCidTable(ZPFont*, const ZPCharArray*) { dvkErrorNotInVersion("zpFontCharsByCidTable"); return nullptr; }
int32_t zpLigatureNameToUnicode(const char*) { dvkErrorNotInVersion("zpLigatureNameToUnicode"); return -1; }
ichar zpUnicodePairLookup(ichar, const ichar*, int32_t) { dvkErrorNotInVersion("zpUnicodePairLookup"); return 0; }
int32_t zpFontUnicodeToCode(ZPFont*, ichar, int) { dvkErrorNotInVersion("zpFontUnicodeToCode"); return -1; }
int zpFontUnicodeToCodeRaw(ZPFont*, ichar, int, int32_t* candidates) {
  if (candidates) for (int i = 0; i < ZP_UNICODE_CANDIDATES; i++) candidates[i] = -1;
  dvkErrorNotInVersion("zpFontUnicodeToCodeRaw");
  return 0;
}
int32_t zpFontCMapReverseLookup(ZPFont*, ZPCMap*, ichar, int*, int) { dvkErrorNotInVersion("zpFontCMapReverseLookup"); return -1; }
int32_t zpFontCodeFromCidTable(ZPFont*, ichar) { dvkErrorNotInVersion("zpFontCodeFromCidTable"); return -1; }
int32_t zpMappedUnicodeLutGet(ZPFont*, ichar) { dvkErrorNotInVersion("zpMappedUnicodeLutGet"); return 0; }
int zpMappedUnicodeLutSet(ZPFont*, ichar, int32_t) { return dvkErrorNotInVersion("zpMappedUnicodeLutSet"); }
uint32_t zpMappedUnicodeLutSize(ZPFont*) { dvkErrorNotInVersion("zpMappedUnicodeLutSize"); return 0; }
int zpFontCheckChar(ZPFont*, ichar, const int32_t*, int* hasWidthOut, int) {
  if (hasWidthOut) *hasWidthOut = 0;
  return dvkErrorNotInVersion("zpFontCheckChar");
}
int32_t zpFontLookupChar(ZPFont*, const int32_t*, ichar) { dvkErrorNotInVersion("zpFontLookupChar"); return -1; }
ZPCharArray* zpFontCodesFromCMap(ZPFont*, const ZPString*) { dvkErrorNotInVersion("zpFontCodesFromCMap"); return nullptr; }
int zpFontGetWMode(ZPFont*) { dvkErrorNotInVersion("zpFontGetWMode"); return 0; }
