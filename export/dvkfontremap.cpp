// Remapping a font's glyphs (dvkfontremap.h).
#include "export/dvkfontremap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fonts/dvkcharmap.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"

namespace {

constexpr size_t kNameSize = 256;
constexpr uint32_t kLastCode = 0xFFFF;

// The font's input-map key; false for a font without a name.
bool fontKey(const ZPFont* font, char (&name)[kNameSize]) { return font && zpFontGetName(font, name, sizeof name) > 0; }

// The codes a font can hold: one byte for a simple font, the CIDs its CIDToGID map knows (all
// 16-bit ones without a map) for a CID font.
uint32_t lastCodeOf(const ZPFont* font) {
  if (!(font->kind & ZPFONT_KIND_CID)) return 255;
  if (font->cidToGid && font->cidToGidCount > 0) return uint32_t(std::min<int32_t>(font->cidToGidCount - 1, kLastCode));
  return kLastCode;
}

// Gives the font an entry holding what each of its codes reads as now.
int seed(DVKInputMap* input, ZPFont* font, const char* name) {
  const uint32_t last = lastCodeOf(font);
  for (uint32_t code = 0; code <= last; code++) {
    ichar* text = zpFontCodeToUnicodeStr(font, code);
    if (!text || !text[0]) {
      free(text);
      dvkErrorClear();
      continue;
    }
    int status = dvkInputMapAddChar(input, name, code, text, nullptr);
    free(text);
    if (status) return status;
  }
  return 0;
}

}  // namespace

int dvkFontRemapCode(ZPFont* font, uint32_t code, ichar ch) {
  if (!font || code > kLastCode || !ch) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkFontRemapCode: no font, a code beyond 16 bits or no character");
    return DVK_ERR_INVALID_ARG;
  }
  char name[kNameSize];
  if (!fontKey(font, name)) {
    DVKERR(DVK_ERR_DOES_NOT_EXIST, "dvkFontRemapCode: the font has no name");
    return DVK_ERR_DOES_NOT_EXIST;
  }
  DVKInputMap* input = zpGetInputMap();
  if (!input) {
    if (!(input = dvkInputMapCreate())) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpSetInputMap(input);
  }
  if (!dvkInputMapGetOutputMap(input, name)) {
    // What the codes read as comes from the font itself, not from an entry being made.
    zpFontResetUnicodeCache(font);
    if (int status = seed(input, font, name)) return status;
  }
  const ichar text[2] = {ch, 0};
  int status = dvkInputMapAddChar(input, name, code, text, nullptr);
  zpFontResetUnicodeCache(font);
  return status;
}

int dvkFontIsRemapped(const ZPFont* font) {
  char name[kNameSize];
  return fontKey(font, name) && dvkInputMapGetOutputMap(zpGetInputMap(), name) ? 1 : 0;
}

void dvkFontRemapReset(ZPFont* font) {
  char name[kNameSize];
  DVKInputMap* input = zpGetInputMap();
  if (!input || !fontKey(font, name)) return;
  // Only the font's own map goes, never a pattern's that it happens to match.
  DVKFontMap* own = dvkInputMapFindFont(input, name);
  if (own && strcmp(own->name, name) == 0) dvkInputMapRemoveFont(input, name);
  zpFontResetUnicodeCache(font);
}

int dvkFontRemapCommit(ZPDoc* doc, ZPFont* font) {
  char name[kNameSize];
  DVKOutputMap* map = fontKey(font, name) ? dvkInputMapGetOutputMap(zpGetInputMap(), name) : nullptr;
  if (!doc || !map) return DVK_ERR_CANCEL;
  int status = zpFontWriteToUnicode(doc, font, map, name, (font->kind & ZPFONT_KIND_CID) ? 0 : 1);
  if (status) return status;
  dvkFontRemapReset(font);
  return 0;
}
