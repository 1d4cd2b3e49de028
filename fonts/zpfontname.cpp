// Font names: tidying, families and style words, and the name queries of the font list.
#include "fonts/zpfontname.h"
#include <cstring>
#include "runtime/diag.h"
#include "runtime/utils.h"

void zpFontNameTidyX(ZPFont*, char* out, const char* name, char* familyOut, int, const char*) {
  if (out) dvkStrncpy(out, name ? name : "", ZPFONTNAME_SIZE);
  if (familyOut) dvkStrncpy(familyOut, name ? name : "", ZPFONTNAME_SIZE);
}
void zpFontNameTidy(ZPFont* font, char* out, const char* name, char* familyOut, int stripPsMt) {
  zpFontNameTidyX(font, out, name, familyOut, stripPsMt, nullptr);
}
int zpFontNameSplitStyle(ZPFont*, char* buffer, size_t size, const char* name) {
  if (buffer && size) dvkStrncpy(buffer, name ? name : "", size);
  return 0;
}
int zpFontNameStripStyleWords(ichar*, ichar* const*) { return 0; }
void zpFontNameDropIdentityH(char*) {}
void zpFontGetTidyName(ZPFont*, char* out) { if (out) out[0] = 0; }
char* zpFontComputeFamilyName(const char*, const char*) {
  dvkErrorNotInVersion("zpFontComputeFamilyName");
  return nullptr;
}
void* zpDocFontListGet(ZPDoc*) {
  dvkErrorNotInVersion("zpDocFontListGet");
  return nullptr;
}
int32_t zpDocFontListCount(ZPDoc*) { return 0; }
const char* zpStrOrEmpty(const char* text) { return text ? text : ""; }
