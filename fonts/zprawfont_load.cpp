// Choosing the reader of a font's program, sharing one program per stream, and freeing them.
#include "fonts/zprawfont.h"
#include "runtime/diag.h"

ZPRawFont* zpFontGetRawFont(ZPFont*, const char*) {
  dvkErrorNotInVersion("zpFontGetRawFont");
  return nullptr;
}
ZPRawFont* zpRawFontCreate(ZPFont*, const char*) {
  dvkErrorNotInVersion("zpRawFontCreate");
  return nullptr;
}
void zpDocFreeRawFonts(ZPDoc*) {}
ZPStream* zpFontProgramStream(ZPDoc*, ZPDict*) {
  dvkErrorNotInVersion("zpFontProgramStream");
  return nullptr;
}
ZPStream* zpFontGetProgramStream(ZPDoc*, ZPFont*) {
  dvkErrorNotInVersion("zpFontGetProgramStream");
  return nullptr;
}
ZPRawFont* zpRawFontFindShared(ZPDoc*, ZPFont*) {
  dvkErrorNotInVersion("zpRawFontFindShared");
  return nullptr;
}
int zpRawFontShare(ZPDoc*, ZPFont*, ZPRawFont*) { return dvkErrorNotInVersion("zpRawFontShare"); }
int zpRawFontUnshare(ZPDoc*, ZPFont*) { return dvkErrorNotInVersion("zpRawFontUnshare"); }
ZPRawFont* zpRawFontFromSystem(ZPDoc*, ZPFont*, const char*, const char*, ZPDict*) {
  dvkErrorNotInVersion("zpRawFontFromSystem");
  return nullptr;
}
ZPRawFont* zpRawFontFromSystemChain(ZPDoc*, ZPFont*, const char*, const char*, ZPDict*) {
  dvkErrorNotInVersion("zpRawFontFromSystemChain");
  return nullptr;
}
ZPRawFont* zpRawFontFromSystemSwapWord(ZPDoc*, ZPFont*, const char*, const char*, const char*) {
  dvkErrorNotInVersion("zpRawFontFromSystemSwapWord");
  return nullptr;
}
ZPRawFont* zpRawFontFromSystemHelvetica(ZPDoc*, ZPFont*, const char*) {
  dvkErrorNotInVersion("zpRawFontFromSystemHelvetica");
  return nullptr;
}
