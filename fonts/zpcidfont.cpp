#include "fonts/zpcidfont.h"
#include "runtime/diag.h"

ZPFont* zpType0FontLoad(ZPDoc*, ZPDict*, ZPCMap*, ZPRawFont*) {
  dvkErrorNotInVersion("zpType0FontLoad");
  return nullptr;
}
ZPDict* zpFontDictGetDescendant(ZPDict*) {
  dvkErrorNotInVersion("zpFontDictGetDescendant");
  return nullptr;
}
ZPDict* zpType0GetDescendant(ZPDoc*, ZPFont*) {
  dvkErrorNotInVersion("zpType0GetDescendant");
  return nullptr;
}
ZPCMap* zpCMapLoadUcs2ForDict(ZPDict*) {
  dvkErrorNotInVersion("zpCMapLoadUcs2ForDict");
  return nullptr;
}
int zpFontLoadUcs2CMap(ZPFont*) { return dvkErrorNotInVersion("zpFontLoadUcs2CMap"); }
int zpCidFontLoadWidths(ZPDoc*, ZPFont*) { return dvkErrorNotInVersion("zpCidFontLoadWidths"); }
int zpCidFontGetWidth(ZPFont*, uint32_t, int*, int*) { return dvkErrorNotInVersion("zpCidFontGetWidth"); }
int zpCidWidthFind(ZPFont*, uint32_t, int*) { return dvkErrorNotInVersion("zpCidWidthFind"); }
int zpFontGetAddedWidth(ZPFont*, uint32_t) { return dvkErrorNotInVersion("zpFontGetAddedWidth"); }
ZPCidWidths* zpCidWidthListCreate(ZPDoc*, uint32_t, ZPArray*) {
  dvkErrorNotInVersion("zpCidWidthListCreate");
  return nullptr;
}
int zpWidthArrayCountGroups(ZPArray*) { return dvkErrorNotInVersion("zpWidthArrayCountGroups"); }
int zpFontAddCidWidth(ZPFont*, uint32_t, int) { return dvkErrorNotInVersion("zpFontAddCidWidth"); }
int zpFontFlushAddedWidths(ZPFont*) { return dvkErrorNotInVersion("zpFontFlushAddedWidths"); }
int zpUnicodeIsMark(uint32_t) { return dvkErrorNotInVersion("zpUnicodeIsMark"); }
int32_t zpFontGidToCid(ZPFont*, int32_t, int32_t) { return dvkErrorNotInVersion("zpFontGidToCid"); }
int32_t zpFontGidToCidChecked(ZPFont*, int32_t, uint32_t) { return dvkErrorNotInVersion("zpFontGidToCidChecked"); }
int loadCidToGidMap(ZPFont*, ZPRawFont*, ZPDict*) { return dvkErrorNotInVersion("loadCidToGidMap"); }
int zpFontSaveCidToGid(ZPFont*) { return dvkErrorNotInVersion("zpFontSaveCidToGid"); }
void zpFontDropSavedCidToGid(ZPFont*) { dvkErrorNotInVersion("zpFontDropSavedCidToGid"); }
int zpFontRestoreCidToGid(ZPFont*) { return dvkErrorNotInVersion("zpFontRestoreCidToGid"); }
int zpFontExtendCidToGid(ZPFont*) { return dvkErrorNotInVersion("zpFontExtendCidToGid"); }
int32_t zpFontSetCidToGid(ZPFont*, int32_t, uint16_t) { return dvkErrorNotInVersion("zpFontSetCidToGid"); }
int zpFontRebuildCIDToGIDMap(ZPFont*) { return dvkErrorNotInVersion("zpFontRebuildCIDToGIDMap"); }
int zpFontAddCidToGIDMap(ZPDoc*, ZPDict*, ZPRawFont*) { return dvkErrorNotInVersion("zpFontAddCidToGIDMap"); }
int zpFontIsIdentityEncoded(ZPFont*) { return dvkErrorNotInVersion("zpFontIsIdentityEncoded"); }
int zpFontEncodingIsIdentity(ZPFont*) { return dvkErrorNotInVersion("zpFontEncodingIsIdentity"); }
ZPRawFont* zpType0RawFont(ZPDoc*, ZPFont*, const char*) {
  dvkErrorNotInVersion("zpType0RawFont");
  return nullptr;
}
ZPRawFont* zpCffCidRawFont(ZPDoc*, ZPFont*, ZPDict*) {
  dvkErrorNotInVersion("zpCffCidRawFont");
  return nullptr;
}
int zpRawFontCopyOrdering(ZPFont*, ZPRawFont*, ZPDict*) { return dvkErrorNotInVersion("zpRawFontCopyOrdering"); }
int zpRawFontCidIndex(ZPRawFont*, uint32_t) { return dvkErrorNotInVersion("zpRawFontCidIndex"); }
int zpCIDType2FontAddWidthsArray(ZPDoc*, ZPDict*, ZPFont*) { return dvkErrorNotInVersion("zpCIDType2FontAddWidthsArray"); }
int zpCidWidthsWrite(ZPDoc*, ZPDict*, const int32_t*, int32_t, int32_t) { return dvkErrorNotInVersion("zpCidWidthsWrite"); }
