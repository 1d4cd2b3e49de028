// The code a typed character takes in a font.
#include "fonts/zptypedcode.h"

#include <cstring>

#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zprawfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

// The code of the font's encoding that names the glyph which the built-in encoding of Symbol
// (symbol 0) or ZapfDingbats (symbol 1) gives the value; -1 when none.
int32_t builtinSetCode(const ZPFont* font, int symbol, ichar u) {
  for (int code = 0; code < 256; code++) {
    const char* name = zpGlyphListGetName(zpBuiltinEncodingGlyphIndex(symbol, code));
    if (!name) continue;
    uint32_t value = 0;
    if (zpGlyphNameToUnicode(name, &value, 1, 1) != 1 || value != u) continue;
    for (int own = 0; own < 256; own++)
      if (font->glyphNames[own] && strcmp(font->glyphNames[own], name) == 0) return own;
    return -1;
  }
  return -1;
}

}  // namespace

void zpFontReadProgram(ZPFont* font) {
  if (!font || font->rawFont || (font->kind & ZPFONT_KIND_CONTROL)) return;
  zpFontGetRawFont(font, zpGetFontFolder());
  dvkErrorClear();
}

int32_t zpFontGetEditCharCode(ZPFont* font, ichar u) {
  if (!font || !font->dict) return u;
  // The reverse map asks the program whether it draws a candidate.
  zpFontReadProgram(font);
  int32_t code = zpFontUnicodeToCode(font, u, 0);
  if (code >= 0) return code;
  dvkErrorClear();
  int kind = font->encodingKind;
  // The detection is asked, not applied: it would otherwise re-classify the font's encoding.
  int detected = zpFontDetectSymbolic(font->rawFont ? font->rawFont->doc : nullptr, font);
  font->encodingKind = static_cast<uint8_t>(kind);
  bool symbolKind = kind == ZPENC_KIND_SYMBOL || kind == ZPENC_KIND_ZAPFDINGBATS;
  if (symbolKind || detected == ZPENC_KIND_SYMBOL || detected == ZPENC_KIND_ZAPFDINGBATS) {
    bool useSymbol = kind == ZPENC_KIND_SYMBOL || (detected == ZPENC_KIND_SYMBOL && symbolKind) ||
                     (detected != ZPENC_KIND_ZAPFDINGBATS && !symbolKind);
    code = builtinSetCode(font, useSymbol ? 0 : 1, u);
    if (code >= 0) return code;
  }
  if (u == 0x20) return ZPFONT_BLANK_MARKER;
  DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", zpGStrTr("No such character in font"));
  return -1;
}
