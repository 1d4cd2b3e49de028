// Glyph widths: the advance of each code of a font in thousandths of text space, with this
// system's fallbacks (a CID font's default width, the built-in metrics, the font program's own).
#pragma once
#include <cstdint>

#include "fonts/zpfont.h"

// Width of a code in thousandths of text space; 0 for code -1. missing (optional) is set to 1 when
// a CID font has no width for the code. Zero widths fall back to the font's default width unless
// the zero is genuine.
float zpFontGetGlyphWidth(ZPFont* font, int32_t code, int* missing);
// A width the font has given before, else 0: zpFontGetGlyphWidth's answer for nearly every glyph
// of a run, here for the loops that place every glyph of a page.
inline float zpFontKnownWidth(const ZPFont* font, int32_t code) {
  return code >= 0 && code < ZPFONT_CODES && font->widthCache[code] > 0 ? font->widthCache[code] : 0;
}
// The width through the font's cache of codes below 256; zeroOk (optional) tells a genuine zero.
// unicode is the code's Unicode value, or -1 when the caller does not know it.
float zpFontGetCodeWidthCached(ZPFont* font, int32_t code, int32_t unicode, int* missing, int* zeroOk);
// The width from the font's metrics, without the cache.
float zpFontLookupWidth(ZPFont* font, int32_t code, int* missing, int* zeroOk);
int zpFontHasSingleWidth(ZPFont* font);
int zpFontIsMonospacedTT(ZPFont* font);
int zpFontHasUniformWidths(ZPFont* font);

// Horizontal metrics of one glyph of a TrueType program, in thousandths of an em.
struct ZPGlyphHMetric {
  float advance;
  float leftSideBearing;
};
// The width of a glyph of a TrueType program: its advance. The left side bearing places the
// outline inside the advance and adds nothing to it. 0 for a glyph outside the table.
float zpTTGlyphWidth(const ZPGlyphHMetric* metrics, int32_t count, int32_t glyph);
