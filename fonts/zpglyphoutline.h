// Glyph outlines through FreeType: whether a character of a text visual has ink, and its outline as
// a path visual in page space (move, line, cubic and two-point quadratic segments).
#pragma once
#include <cstdint>

struct DVKChain;
struct FT_FaceRec_;  // FT_Face
struct ZPCharArray;
struct ZPFont;
struct ZPRawFont;
struct ZPRect;
struct ZPVisual;

// Result codes besides 0 (an outline) and the errors passed on.
enum : int {
  ZPGLYPH_NO_OUTLINE = 73,  // the glyph exists and draws nothing
  ZPGLYPH_NONE = 15,        // no glyph for the code
  ZPGLYPH_LOAD_FAILED = 36, // FreeType could not load the glyph
};

// One glyph asked for.
struct ZPGlyphRequest {
  int32_t code;
  int32_t glyph;      // the index found
  int32_t found;
  float startX, startY;  // the glyph's origin in page space
  float scale;        // 1.0
};

// 0 when the glyph of the code has an outline, 73 when it is empty, 15 when there is none;
// byUnicode: code is a Unicode value, taken to the font's code for typing first.
int zpCharHasPath(ZPFont* font, int32_t code, int byUnicode);
// The outline of the character at index of the text visual, as a path visual from pool (*pathOut;
// NULL when the glyph draws nothing). 0, 73, 15 or the error code.
int zpTextGetGlyphPath(ZPVisual* text, int32_t index, DVKChain* pool, ZPVisual** pathOut);
// The union of the bounds of the text visual's glyph outlines in page space (*found 1), each
// outline made in scratch, which is emptied after each glyph. Characters without an outline (the
// font lacks the glyph, or it draws nothing), entries never laid out and the editor's control marks
// are skipped; 0 with *found 0 when none is left. Otherwise the error code with nothing found
// (Type 3 glyph procedures: "not available in this version").
int zpTextGlyphOutlineBounds(ZPVisual* text, DVKChain* scratch, ZPRect* out, int* found);
// The common worker: pathOut NULL only tests.
int _determineIfTextHasPath(ZPFont* font, ZPVisual* text, ZPVisual** pathOut, int32_t index, DVKChain* pool);
// zpFtCodeToGlyph with the font's existing face; -1 without a face or glyph.
int32_t zpFtGlyphIndexCached(ZPFont* font, int32_t code);
// The values handed to FreeType for the characters of a text visual (new heap array, free()).
ZPCharArray* zpFtGetGlyphCodes(ZPRawFont* rawFont, ZPFont* font, ZPVisual* text, FT_FaceRec_* face,
                               int* sameCodes);

int zpFtOutlineByCode(ZPVisual* text, FT_FaceRec_* face, ZPGlyphRequest* request, DVKChain* pool,
                      ZPVisual** pathOut);
int zpFtOutlineByName(ZPVisual* text, FT_FaceRec_* face, ZPGlyphRequest* request, DVKChain* pool,
                      ZPVisual** pathOut);
int zpFtLoadOutline(FT_FaceRec_* face, ZPVisual* text, ZPGlyphRequest* request, DVKChain* pool,
                    ZPVisual** pathOut);
// The loaded outline of the face's glyph slot as a path visual, or NULL.
ZPVisual* zpFtOutlineToPath(FT_FaceRec_* face, ZPVisual* text, ZPGlyphRequest* request, DVKChain* pool);
