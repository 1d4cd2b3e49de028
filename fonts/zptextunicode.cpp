// The Unicode values of a text visual's characters through its font.
#include "fonts/zptextunicode.h"

#include <cstdlib>
#include <utility>

#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"

ZPCharArray* zpCharArrayFromCodes(const ZPCharArray* codes) {
  if (!codes) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpCharArrayFromCodes: no codes");
    return nullptr;
  }
  ZPCharArray* out = zpCharArrayCreate(nullptr, codes->count, "zpCharArrayFromCodes");
  if (!out) return nullptr;
  uint64_t n = 0;
  for (uint64_t i = 0; i < codes->count; i++)
    if (!zpCharIsUnset(&codes->chars[i])) out->chars[n++] = codes->chars[i];
  out->count = n;
  return out;
}

ZPCharArray* zpTextCodesToUnicode(const ZPVisual* text, const ZPCharArray* codes) {
  const ZPText* t = zpVisualAsText(text);
  if (!t || !codes) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextCodesToUnicode: no text or codes");
    return nullptr;
  }
  // Break markers are no characters.
  ZPCharArray* laid = zpCharArrayFromCodes(codes);
  if (!laid) return nullptr;
  ZPCharArray* out = nullptr;
  if (t->font && zpFontIsSpecial(t->font)) {
    // Layout marks (tab 9, paragraph 10, line break 13) keep their codes.
    for (uint64_t i = 0; i < laid->count; i++) laid->chars[i].unicode = laid->chars[i].code;
    return laid;
  }
  if (t->flags & ZPTEXT_UNICODE) {
    for (uint64_t i = 0; i < laid->count; i++) {
      uint16_t code = laid->chars[i].code;
      laid->chars[i].unicode = code == ZPTEXT_BLANK ? 32 : code;
    }
    return laid;
  } else {
    out = t->font ? zpFontCharsToUnicode(t->font, laid) : nullptr;
    free(laid);
    if (!out) {
      if (!t->font) DVKERR(DVK_ERR_NOT_AVAILABLE, "zpTextCodesToUnicode: the text has no font");
      return nullptr;
    }
    // The font gives each value in the first field and its code in the second; callers of the
    // text layer find the code in `code` and the value in `unicode`.
    for (uint64_t i = 0; i < out->count; i++) std::swap(out->chars[i].code, out->chars[i].unicode);
  }
  for (uint64_t i = 0; i < out->count; i++) {
    uint16_t& u = out->chars[i].unicode;
    if (u < 32 || u == ZPTEXT_BLANK) u = 32;
  }
  return out;
}

ZPCharArray* zpTextGetUnicode(const ZPVisual* text) {
  const ZPText* t = zpVisualAsText(text);
  if (!t) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTextGetUnicode: not a text visual");
    return nullptr;
  }
  if (!t->chars) return zpCharArrayCreate(nullptr, 0, "zpTextGetUnicode");
  return zpTextCodesToUnicode(text, t->chars);
}
