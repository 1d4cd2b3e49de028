// The layout of text visuals: the start and end point of every glyph of a run by its font's widths
// (fonts/zpfontwidths.h), the run's quad and box.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct ZPCharArray;
struct ZPFont;
struct ZPGState;
struct ZPPage;
struct ZPText;
struct ZPVisual;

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
// 1 when the visual's flags hold LineWrap.
int zpTextEndsLineWrap(const ZPVisual* text);
