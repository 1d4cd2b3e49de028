// Part of fuzz_fonts: the embedded program read the way a document reads it, through the raw-font
// module that picks the reader by the font's Subtype (the Type 1 program runs through the
// interpreter there), then the outline of every code through the Type 1, CFF and TrueType glyph
// readers. Kept apart from fuzz_fonts.cpp because the raw-font header cannot share a unit with the
// CFF reader's header yet (both define the CFF subroutine record).
#include "fonts/zpfont.h"
#include "fonts/zprawfont.h"
#include "fonts/zpstoredfont.h"
#include "fonts/zptype1.h"
#include "runtime/diag.h"

void fuzzRawFontGlyphs(ZPDoc* doc, ZPFont* font, ZPFontPath* outline) {
  ZPRawFont* rawFont = zpRawFontCreate(font, nullptr);
  dvkErrorClear();
  if (!rawFont) return;
  for (int32_t code = 0; code < 256; code++) {
    zpStoredFontReset(outline);
    zpType1GetCharPath(doc, nullptr, rawFont, outline, code, 0);
    dvkErrorClear();
  }
}
