// The glyph readers of the other program kinds, as the Type 1 glyph look-up dispatches to them.
// Kept apart from zptype1.cpp because the readers' headers each carry their own records.
#include "edit/zptext.h"
#include "fonts/zpcff.h"
#include "fonts/zpfont.h"
#include "fonts/zptruetype.h"
#include "fonts/zptype1.h"
#include "fonts/zpunifont.h"
#include "runtime/diag.h"

ZPString* zpType1LoadCffSubr(ZPDoc* doc, ZPRawFont* rawFont, int32_t number) {
  return zpType1cLoadSubr(doc, rawFont, number);
}

ZPVisual* zpType1TrueTypePath(ZPVisual* textVisual, ZPRawFont* rawFont, ZPFontPath* outline, int32_t code) {
  ZPFontPath* got = zpTrueTypeCharOutline(zpVisualAsText(textVisual), rawFont, outline, code);
  return got ? got->path : nullptr;
}

ZPVisual* zpType1UniFontPath(ZPDoc* doc, ZPFontPath* outline, int32_t ch) {
  if (outline) outline->path = nullptr;
  if (ch < 0) return nullptr;
  return zpUniFontGetGlyphPath(doc, outline, static_cast<uint32_t>(ch));
}
