// FreeType faces of a document's fonts: one face per font object, made from the program bytes in
// memory with the library the document recorded; the charmap choice; character codes to glyph
// indexes (with the repairs symbol fonts, Type 1 fonts with Differences and CID fonts need); the
// codes handed to FreeType; advances; glyph bitmaps for the rasteriser.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct FT_FaceRec_;  // FT_Face
struct ZPArray;
struct ZPCharArray;
struct ZPDoc;
struct ZPFont;
struct ZPRawFont;

// What the rasteriser asks of one glyph bitmap, and what comes back in it.
struct ZPFtRenderRequest {
  uint16_t code;
  int32_t glyph;           // glyph index to render
  uint32_t rows;           // out
  uint32_t width;          // out
  int32_t pitch;           // out
  int32_t left;            // out: left offset of the bitmap
  int32_t bottom;          // out: bottom offset (top offset minus rows)
  uint8_t stroke;          // stroked outline of radius strokeRadius (26.6 fixed point)
  int32_t strokeRadius;
  uint8_t mono;            // one bit per pixel
  uint8_t lcd;             // three samples per pixel
};

// One entry of a font's sorted Differences table (ZPFont::glyphTable, glyphTableCount).
struct ZPFtDifference {
  int32_t code;
  const char* name;  // interned: lives until exit
};

// ---- Faces ----------------------------------------------------------------------------------------
// The font's face, made on first call from its program bytes (NULL for no program or a program
// FreeType does not read: face errors are not recorded).
FT_FaceRec_* zpFTGetFontFace(ZPDoc* doc, ZPFont* font);
// The face already made, or NULL.
FT_FaceRec_* zpFontGetFtFaceCached(const ZPFont* font);
// Chooses the face's charmap for the font's program kind; 0 or 35 when FreeType refuses it.
int zpFtSelectCharmap(ZPFont* font, FT_FaceRec_* face);
// Puts the face's charmap back as the font draws through it, after shaping chose the Unicode one.
// kind is the font's ZPFONT_KIND_* (the program decides the charmap). 0 or the error code.
int zpFontRestoreCharmap(FT_FaceRec_* face, int kind, ZPFont* font);
// Frees the font's face (its bytes stay with the document's pool).
void zpFtFreeFace(ZPFont* font);
// The encoding of the font's own embedded Type 1 or CFF program: ZP_ENC_STANDARD for
// StandardEncoding, ZP_ENC_OTHER for an encoding of its own (names, 256 entries, gets the glyph
// name of each code, NULL for codes without a glyph), -1 when the font has no such program or
// FreeType does not read it (names untouched).
int zpFtProgramEncoding(ZPDoc* doc, ZPFont* font, const char** names);

// ---- Codes and glyphs -----------------------------------------------------------------------------
// The glyph index of a code of the font, or -1 when the code has no glyph.
int32_t zpFtCodeToGlyph(ZPFont* font, FT_FaceRec_* face, int32_t code, int noFallback);
// 1 when the Differences of a Type 1 or Type 1C font name, for the code, a glyph its program does
// not hold (a system program: by name nor by the name's character): the code draws the program's
// .notdef, never a glyph found another way.
int zpFtNamesAbsentGlyph(ZPFont* font, FT_FaceRec_* face, int32_t code);
// Whether the font's codes are looked up through their Unicode values.
int zpFtGoesThroughUnicode(ZPFont* font, FT_FaceRec_* face);
// The values to look up for each character of chars (codes of the font; unicodeFlag: the chars
// already hold Unicode values): a new heap array (free()). sameCodes (may be NULL) is cleared when
// the values differ from the characters' Unicode text. NULL with the error.
ZPCharArray* zpFtGetGlyphCodesFor(ZPRawFont* rawFont, ZPFont* font, const ZPCharArray* chars,
                                  int unicodeFlag, FT_FaceRec_* face, int* sameCodes);
// The glyph index of a Unicode value for shaping; -1 without a face.
int32_t zpFtFontCodeForUnicode(ZPDoc* doc, ZPFont* font, int32_t value);
// The advance of a code in font units, or -1.
int32_t zpFtGetCodeAdvance(ZPDoc* doc, ZPFont* font, int32_t code);
// The advance (font units) of a CID of a CID-keyed CFF program (CIDFontType0), whatever CMap
// encodes it; -1 for other programs and for a CID the program lacks.
int32_t zpFtGetCidAdvance(ZPDoc* doc, ZPFont* font, uint32_t cid);

// ---- Differences ----------------------------------------------------------------------------------
// Builds the font's sorted Differences table from the array once. 0 or the error code.
int zpTrueTypeApplyDifferencesArray(ZPFont* font, ZPArray* differences);
// The Differences name of a code, or NULL.
const char* zpFtDifferencesName(ZPFont* font, int32_t code);
// Expands codes through the Differences names into Unicode values (a name with several values
// inserts characters; a longer array replaces *chars, which is freed). 0, or DVK_ERR_NO_SUCH_OBJECT
// (cleared again) when a name is unknown: the array is left unchanged.
int zpFtExpandDifferences(ZPFont* font, ZPCharArray** chars);
// The first Differences code whose name has the value; the value itself when there is none.
int32_t zpFtDifferencesCodeForUnicode(ZPFont* font, int32_t value);

// ---- Symbol tests ---------------------------------------------------------------------------------
int zpFtIsSymbolCIDFont(ZPFont* font);
int zpFtIsSymbolTrueTypeFont(ZPFont* font);
int zpFtHasSymbolCharmap(ZPFont* font);

// ---- Sizes and bitmaps ----------------------------------------------------------------------------
// Character height size × scale points and the transform matrix / scale. 0.
int zpFtSetSize(FT_FaceRec_* face, float size, float scale, const ZPMatrix* matrix);
// The bitmap of request->glyph, upside down (grey and LCD complemented); NULL on failure.
uint8_t* zpFtRenderGlyph(ZPDoc* doc, FT_FaceRec_* face, ZPFont* font, ZPFtRenderRequest* request,
                         int noBlankRecord);
// As zpFtRenderGlyph with the origin filled; copy: a heap copy of rows × pitch bytes (free()).
uint8_t* zpFtRenderGlyphBitmap(ZPDoc* doc, FT_FaceRec_* face, ZPFont* font, ZPFtRenderRequest* request,
                               int noBlankRecord, int copy);
uint8_t* zpFtDupCharmap(const uint8_t* bitmap, uint32_t rows, int32_t pitch);
// The bitmap of request->code's glyph.
uint8_t* zpFtRenderCode(ZPDoc* doc, ZPFont* font, FT_FaceRec_* face, ZPFtRenderRequest* request,
                        int noBlankRecord, int copy, int noFallback);
// The bitmap of the glyph the font's encoding names for request->code (Type 1 and Type 1C).
uint8_t* zpFtRenderNamedGlyph(ZPDoc* doc, ZPFont* font, FT_FaceRec_* face, ZPFtRenderRequest* request,
                              int noBlankRecord, int copy);
// Puts back the slot's bitmap that a stroked rendering replaced and frees the stroked glyph.
void zpFtRestoreGlyphSlot(FT_FaceRec_* face);
