// Character images: one character of a font drawn without a page render, into the glyph map the
// text callbacks build, handed to the caller or written as a grey PNG picture; and the scale that
// fits a font's glyphs into a cell of the character map's grid.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct RendStruct;
struct ZPFont;
struct ZPPage;

// One character of a list: its font and code.
struct RipCharCode {
  ZPFont* font;
  int32_t code;
};

// Margin ripPadBytemap puts on every side of a map, in pixels.
inline constexpr int32_t RIP_CHAR_PAD = 200;

// The character context: a render record over the page with a scratch band, clip rectangle 100 by
// 100 points, scales 1, the identity page matrix, device 15 and its writers, the callbacks, glyph
// size limit 60 and glyph maps built without plotting (mapsOnly). Freed by ripCharRenderFree. NULL
// with the error (DVK_ERR_INVALID_ARG without a page, DVK_ERR_NO_MEMORY).
RendStruct* ripCharRenderInit(ZPPage* page);
void ripCharRenderFree(RendStruct* rs);

// The glyph of the code at size points (one point a pixel) as an 8-bit map, 255 where there is no
// ink, cut to the glyph's ink, row 0 its lowest row (a dvkMalloc block the caller frees); width,
// height and the baseline (pixels from the glyph origin up to the map's lowest row, negative for a
// glyph that reaches below its baseline) through the out-arguments, each may be NULL. flags are the
// character's flag word.
// NULL with the error recorded: DVK_ERR_NO_SUCH_OBJECT for a font without a program FreeType or the
// Type 3 code reads, or a code whose glyph draws nothing (no glyph, an empty glyph);
// DVK_ERR_INVALID_ARG for a missing page or font, a code outside 0 to 0xFFFF or a size that is not
// above 0 and at most 1000.
uint8_t* ripGetCharacterBitmap(ZPPage* page, ZPFont* font, int32_t code, float size, int flags, int32_t* width,
                               int32_t* height, int32_t* baseline);

// The glyph as a new grey PNG file of the temporary-file service (deleted at exit unless the caller
// keeps it with platTempFileForget): (W + 400) x (H + 400) pixels for
// a W x H glyph, the glyph RIP_CHAR_PAD pixels from the left and top on white, 72 dpi. Drawn in
// one-bit glyphs where the font's program gives them, outside the document's glyph cache. The path
// (512 bytes, dvkMalloc, the caller frees), or NULL with the error as for ripGetCharacterBitmap, or
// the temporary-file or PNG stream's.
char* ripGetCharacterImage(ZPPage* page, ZPFont* font, int32_t code, float size, int flags);

// The scale at which the font's glyphs fit a cell of cellHeight by cellWidth, and through baseline
// (may be NULL) the height of the glyphs' baseline above their lowest extent at that scale,
// truncated (-(scale x the lowest extent)); the program kind decides the extents:
// Type 1, CFF and CID CFF programs by the font's FontBBox (of the FontDescriptor, else of the font
// dictionary, else of the program itself) into 0.8 of the cell; Type 3 fonts by the listed
// characters' bitmaps at size 1 into 0.7 of the cell (1 when they draw nothing); TrueType programs
// always 45. 0 for a font without program or of another kind, or for a Type 1 font without any box.
float ripGetCharacterScale(ZPPage* page, ZPFont* font, float cellHeight, float cellWidth, int32_t* baseline,
                           const RipCharCode* chars, int32_t count);

// The largest width and height of the characters' bitmaps at size 1: top = height, right = width,
// left and bottom 0. Characters without a bitmap add nothing. 0, or DVK_ERR_INVALID_ARG for a
// missing page or rectangle (or list with a count).
int ripGetCharactersBox(ZPPage* page, const RipCharCode* chars, int32_t count, ZPRect* box);

// A new map (tag "padBytemap") RIP_CHAR_PAD pixels larger on every side, white (255), with the old
// map copied at column and row RIP_CHAR_PAD; height and width grow by 2 * RIP_CHAR_PAD. The old map
// is not freed. When memory runs out (or the sizes are not positive, or the padded map would be too
// large) the old map comes back with the sizes unchanged.
uint8_t* ripPadBytemap(uint8_t* map, int32_t* height, int32_t* width);
