// Type 3 glyphs: characters whose glyphs are small content streams (glyph procedures) of the font's
// CharProcs. An uncoloured glyph (d1) is rasterised once per stored font into an anti-aliased
// coverage map that later uses only plot, in the character's colour; a coloured glyph (d0), and any
// glyph drawn into a pattern cell or a memory run, is walked straight onto the drawing like a page.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct RendStruct;
struct ZPCharArray;
struct ZPDict;
struct ZPFont;
struct ZPObj;
struct ZPPage;
struct ZPRawFont;
struct ZPStoredGlyph;
struct ZPVisual;

// Levels of Type 3 text shown inside glyph procedures that are drawn; deeper text draws nothing.
inline constexpr int RIP_TYPE3_MAX_DEPTH = 4;
// Glyph procedures walked for one outermost Type 3 character run (nested text included): a glyph
// that shows many copies of itself draws less, never without bound.
inline constexpr int64_t RIP_TYPE3_PROC_BUDGET = 20000;
// Maps larger than this many pixels a side are not kept: such glyphs are walked onto the drawing.
inline constexpr int32_t RIP_TYPE3_MAX_MAP_SIDE = 1024;
// The stored fonts' kind byte of Type 3 coverage maps.
inline constexpr uint8_t RIP_TYPE3_MAP_KIND = 8;

// 1 when the raw program is a Type 3 program (kind 4).
int ripRawFontIsType3(const ZPRawFont* raw);

// The glyph procedure (a stream value, references resolved) of a single-byte code through the font's
// encoding and the raw program's CharProcs; NULL for codes of 256 and above, codes without glyph
// name and names without procedure.
ZPObj* ripType3CharProc(ZPFont* font, ZPRawFont* raw, int32_t code);

// 1 when the procedure's first glyph-metrics operator is d1 (its colour comes from the text), 0 for
// d0 or none: the first 1024 decoded bytes are looked at.
int ripType3ProcIsUncoloured(ZPObj* proc);

// The union of the normalised boxes of a list's visuals that paint or clip (groups through their
// children); an empty rectangle (all 0) when there is none.
ZPRect ripCharProcBox(ZPVisual* first);

// The glyph-to-device matrix of a character: FontMatrix, then the text's glyph matrix without its
// translation, then the page matrix without its translation, then the device scales.
ZPMatrix ripType3DeviceMatrix(const ZPMatrix* fontMatrix, const ZPMatrix* textMatrix, const ZPMatrix* pageMatrix,
                              float scaleX, float scaleY);

// Rasterises a glyph procedure into a coverage map (255 = no ink, row 0 lowest) at three times the
// resolution, filtered down: matrix takes glyph space to device pixels relative to the glyph's whole
// pixel origin. stored gets the map (a dvkMalloc block), its size and offsets; a procedure that
// draws nothing gives a map of none (0). *tooLarge is set, with no map, for a glyph beyond
// RIP_TYPE3_MAX_MAP_SIDE. 0 or the error.
int ripType3BuildMap(ZPPage* page, ZPFont* font, ZPObj* proc, const ZPMatrix* matrix, ZPStoredGlyph* stored,
                     int* tooLarge);

// ripType3BuildMap for a caller that draws no Type 3 text around it (a character image): procedures
// run only under the budget of a level of Type 3 text, which this call opens (nested too deeply it
// builds no map).
int ripType3BuildMapOutsideText(ZPPage* page, ZPFont* font, ZPObj* proc, const ZPMatrix* matrix,
                                ZPStoredGlyph* stored, int* tooLarge);

// Draws the characters of a text visual of a Type 3 font: fills in the fill colour, strokes in the
// stroke colour (the procedures paint; the mode only picks the colour), and with clipOnly the
// glyphs' coverage into clip map 2. 0 or the error.
int ripDrawType3Text(RendStruct* rs, ZPVisual* visual, ZPFont* font, ZPRawFont* raw, const ZPCharArray* chars,
                     int clipOnly);

// Glyph procedures walked by this thread so far (each parse of a procedure into visuals counts).
int64_t ripType3ProcRuns();
