// TrueType glyph outlines: character codes of TrueType and CID TrueType fonts to glyph indices
// through the program's cmap, the font's encoding and the post names; simple and compound glyphs
// read from the glyf data into GlyphData slots and into the relative segments of a glyph outline.
//
// Codes with no mapping give glyph 0 (.notdef): no glyph index is ever guessed from a code's
// position. Compound glyphs draw every component, also components that are compound themselves,
// with the nesting bounded and cycles refused.
#pragma once
#include <cstdint>
#include <vector>

struct ZPFont;
struct ZPFontPath;
struct ZPRawFont;
struct ZPText;
struct ZPTTProgram;
struct ZPTTGlyphData;
using GlyphData = ZPTTGlyphData;

enum {
  ZPTT_MAX_COMPONENTS = 25,      // components read of one compound glyph
  ZPTT_MAX_COMPOUND_DEPTH = 16,  // nesting of compound glyphs followed
  ZPTT_MAX_GLYPH_POINTS = 65535, // points of one resolved glyph
};

// Component flags.
enum : uint16_t {
  ZPTT_ARG_1_AND_2_ARE_WORDS = 0x1,
  ZPTT_ARGS_ARE_XY_VALUES = 0x2,
  ZPTT_WE_HAVE_A_SCALE = 0x8,
  ZPTT_MORE_COMPONENTS = 0x20,
  ZPTT_WE_HAVE_AN_X_AND_Y_SCALE = 0x40,
  ZPTT_WE_HAVE_A_TWO_BY_TWO = 0x80,
  ZPTT_SCALED_COMPONENT_OFFSET = 0x800,
  ZPTT_UNSCALED_COMPONENT_OFFSET = 0x1000,
};

// ---- Code to glyph --------------------------------------------------------------------------------
// The active cmap subtable's glyph for a key: -1 for key -1, a key past the table or no table.
int32_t zpTTCmapLookup(const ZPTTProgram* program, int32_t key);
// Format 4 and format 2 look-ups; 0 when the key is not mapped.
int32_t zpTTCmap4Lookup(const ZPTTProgram* program, int32_t key);
int32_t zpTTCmap2Lookup(const ZPTTProgram* program, int32_t key);
// The key under which a code of a simple font is looked up in a Unicode cmap.
int32_t zpTTCodeToCmapKey(const ZPTTProgram* program, ZPFont* font, int32_t code);
// Position of an exactly equal name among the post names, or -1.
int32_t zpTTPostNameToGlyph(const ZPTTProgram* program, const char* name);
// Position of the code in the list of format-4 codes, or 0 when missing.
int32_t zpTTCodeTableFind(const ZPTTProgram* program, int32_t code);
// Glyph index of a code of a simple TrueType font; 0 for none.
int32_t zpTTCodeToGlyph(ZPFont* font, ZPRawFont* rawFont, int32_t code, const char* fontName);
// Glyph index of a code of any TrueType-based font (CID fonts through their CIDToGIDMap or
// encoding CMap); 0 for none and for a result at or above the glyph count.
int32_t zpTTGlyphOfCode(const ZPTTProgram* program, ZPFont* font, int32_t code);
// The advance and left side bearing (thousandths of an em) of a glyph of a raw font's TrueType
// program: 1, or 0 (both 0) for a glyph outside it or a raw font without such a program.
int zpTTGlyphHMetrics(const ZPRawFont* rawFont, int32_t glyph, float* advance, float* leftSideBearing);
// The glyph count of a raw font's TrueType program; 0 without one.
int32_t zpTTGlyphCount(const ZPRawFont* rawFont);
// Glyph index of a Unicode value; 0 for none.
int32_t zpTTGlyphOfUnicode(ZPFont* font, ZPRawFont* rawFont, uint32_t unicode);
// The same over a program alone (no font): the cmap in use for the value.
int32_t zpTTProgramGlyphOfUnicode(const ZPTTProgram* program, uint32_t unicode);

// ---- Glyph data ---------------------------------------------------------------------------------
// Reads the glyph data of a slot into its GlyphData (loaded set); offsetFlag adds the outline's
// side bearing (outline may be NULL) to the first x. The slot, or NULL when it has no data or the
// data is malformed (DVK_ERR_PARSING recorded for malformed data).
GlyphData* zpTTReadGlyph(ZPTTProgram* program, float scale, int32_t slot, ZPFontPath* outline, int offsetFlag);
// Reads the components of a compound glyph at data (the bytes after the glyph header, length
// bytes) into the slot; 0 or the error code.
int getCompoundGlyphData(const uint8_t* data, uint32_t length, GlyphData* slot, float scale);
// A 2.14 fixed-point number.
float zpTTReadF2Dot14(const uint8_t* bytes);

// The points of a glyph in font units with every component resolved (component transforms and
// offsets applied as the TrueType format defines), contour ends and on-curve flags.
struct ZPTTGlyphPoints {
  std::vector<float> x, y;
  std::vector<uint8_t> onCurve;
  std::vector<int32_t> endPoints;  // index of the last point of each contour
};
// 0, or the error code: DVK_ERR_PARSING for malformed glyph data, DVK_ERR_OUT_OF_RANGE for a
// component glyph out of range, for a nesting deeper than ZPTT_MAX_COMPOUND_DEPTH or a glyph that
// contains itself. A glyph without data gives 0 and no points.
int zpTTGetGlyphPoints(ZPTTProgram* program, int32_t glyph, ZPTTGlyphPoints* out);

// ---- Outlines -----------------------------------------------------------------------------------
// Appends the contours of points (font units) to the outline as relative segments in thousandths
// of an em (move 9, line 8, quadratic 24); the first contour starts with an absolute move.
// 0 or the error code (DVK_ERR_NO_MEMORY).
int zpTTGlyphToSegments(ZPFontPath* outline, const ZPTTGlyphPoints* points, float scale);
// The outline of a glyph (segments appended); its advance and side bearing are stored in the
// outline. 0, 73 for a glyph without outline, or the error code.
int zpTTGlyphOutline(ZPTTProgram* program, int32_t glyph, ZPFontPath* outline);
// The fi (code 222) and fl (code 223) ligatures built from the font's f and i or l glyphs, for
// fonts without them; the outline's path visual is made (text may be NULL). 0, 73 when either
// glyph is missing.
int zpTTComposeLigature(ZPText* text, ZPRawFont* rawFont, ZPFontPath* outline, int32_t code);
