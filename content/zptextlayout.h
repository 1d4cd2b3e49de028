// Glyph widths and the layout of text visuals: the advance of each code of a font (with this
// system's fallbacks), the start and end point of every glyph of a run, the run's quad and box.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct ZPCharArray;
struct ZPFont;
struct ZPGState;
struct ZPPage;
struct ZPText;
struct ZPVisual;

// Width of a code in thousandths of text space; 0 for code -1. missing (optional) is set to 1 when
// a CID font has no width for the code. Zero widths fall back to the font's default width unless
// the zero is genuine.
float zpFontGetGlyphWidth(ZPFont* font, int32_t code, int* missing);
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

// The font size measured in page space through the state's text rendering matrix.
float zpGStateEffectiveFontSize(const ZPGState* gs, const ZPFont* font);
// Lays out codes from the page's current graphics state: each entry's start and end point, the
// run's quad and its end point. Returns 0.
int zpTextComputePositions(ZPPage* page, ZPQuad* quad, ZPCharArray* chars, ZPPoint* end, float wordSpacing);
// Lays out a visual from matrix (normally its glyph matrix) with its own spacing values; matrix's e
// and f receive the end point of the run, which is also returned. Sets the quad and the box. The
// rise is taken in ems and added to the matrix's origin, as characters hold it (zpTextExplode
// leaves them so); a run as shown holds its rise in text-space units inside its glyph matrix.
ZPPoint zpTextComputeGlyphBoxes(ZPText* text, ZPMatrix* matrix);
// Places the character's origin at pen and lays it out; the pen for the next character, on the
// baseline it was given: a raised or lowered character does not carry those after it with it.
ZPPoint zpTextPlaceOnBaseline(ZPText* text, ZPPoint pen);
// The quad of a run: bottom-left, top-left, top-right, bottom-right, mapped by matrix.
void zpTextComputeQuad(int vertical, const ZPFont* font, float lastWidth, float verticalAdvance, float rightX,
                       ZPQuad* quad, const ZPMatrix* matrix, float height);
// Path paint code of a render mode: 15 for 1 and 5, 1 for 2 and 6, 18 for 7, else 5.
int zpTextRenderModeToPaint(int renderMode);
// 1 when the visual's flags hold LineWrap.
int zpTextEndsLineWrap(const ZPVisual* text);
