// Embedded Type 1 programs: run through the interpreter with no file operators and a bounded amount
// of work; the raw record is built from the font dictionary the program defines.
#include "fonts/zprawfont.h"
#include "runtime/diag.h"

ZPRawFont* zpRawFontFromType1(ZPDoc*, ZPFont*, const char*, ZPObj*, const char*) {
  dvkErrorNotInVersion("zpRawFontFromType1");
  return nullptr;
}
int zpRawFontParseType1(ZPDoc*, ZPFont*) { return dvkErrorNotInVersion("zpRawFontParseType1"); }
ZPRawFont* zpRawFontFromDefinedFont(ZPDoc*, ZPName*) {
  dvkErrorNotInVersion("zpRawFontFromDefinedFont");
  return nullptr;
}
void zpRawFontDetectNameStyle(ZPRawFont* raw) {
  if (raw) dvkErrorNotInVersion("zpRawFontDetectNameStyle");
}
