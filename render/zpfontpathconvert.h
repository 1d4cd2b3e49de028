// Glyph outlines held in charstring form (relative points in glyph units) turned into absolute
// page paths at each glyph's position, and the outlines of clipping text joined into one path that
// the render gathers.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct RendStruct;
struct ZPFont;
struct ZPFontPath;
struct ZPVisual;

// Where each glyph of a text visual stands (page space).
struct RipGlyphPositions {
  int32_t count;
  const ZPPoint* points;
};

// The conversion of one outline: the glyph-to-page matrix (no translation), the current point and
// the subpath start, the record whose pool gives new elements, and whether an element has been
// converted yet.
struct ZPFontPathConvertState {
  ZPMatrix matrix;
  ZPPoint current;
  ZPPoint start;
  ZPFontPath* record;
  int converted;
};

// The linear part of FontMatrix (the raw program's, else the font's own) then of the text's glyph
// matrix; DVK_ERR_DOES_NOT_EXIST "RawFont pointer is NULL" for a font without a raw program.
int zpFontPathMatrix(ZPVisual* text, ZPFont* font, ZPMatrix* out);
// Converts the outline's elements in place: moves and lines are relative to the current point,
// curves and two-point segments cumulative; a close goes in before each move that follows a
// converted element and after the last one (DVK_ERR_NO_MEMORY when it cannot be allocated). A move
// that is the last element is left as it is; kinds other than move, line, curve, two-point and
// close too.
int zpFontPathToAbsolute(ZPVisual* path, ZPFontPathConvertState* state);
// Each glyph's outline (from its record) converted at its position: an array of count path pointers
// (NULL for a glyph without outline; free() it); NULL with the error on the first failure, or for
// no glyphs.
ZPVisual** zpFontPathArrayConvertToAbsolute(ZPVisual* text, ZPFont* font, const RipGlyphPositions* positions,
                                            ZPFontPath** records);
// Converts the outlines, joins their elements in glyph order onto the first outline, gives it the
// text's box and quadrilateral, and gathers it into the render's text clip path (appended when one
// is held; its box then covers both). The outlines stay in their records' pools, which must live as
// long as the render holds the path. 0 or the error.
int ripAddTextClipPath(RendStruct* rs, ZPVisual* text, ZPFont* font, const RipGlyphPositions* positions,
                       ZPFontPath** records);
