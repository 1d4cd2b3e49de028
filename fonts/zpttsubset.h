// TrueType subsetting: a new TrueType program that holds only the glyphs a document shows (with
// the components of composite glyphs), renumbered in their old order, with new cmap, loca, glyf,
// hmtx and post tables, head, hhea and maxp adjusted, the hinting and naming tables copied, and
// correct checksums; and the replacement of a font's program by its subset.
//
// The program is untrusted: loca offsets that run backwards or past glyf, composite glyphs that
// nest too deep or refer to themselves, and component indices past the glyph count give empty
// glyphs in the subset, never a read outside the program.
#pragma once
#include <cstddef>
#include <cstdint>

struct DVKBuffer;
struct ZPDoc;
struct ZPFont;

// One subset request per font (fonts/zpdocsubset.h makes an array of them).
struct ZPSubSetFontData {
  ZPFont* font;
  DVKBuffer* values;        // unique 16-bit values in the order first met (codes or Unicode)
  int32_t valueCount;
  int32_t requestCount;     // meaningful in the first element of an array only
  int32_t widthsOnly;       // a font on built-in metrics that is only given full Widths
  uint32_t* pages;          // one flag per page of the document, 1 where the font is used
  int32_t pageCount;
  uint8_t noCIDSet;
  uint8_t hasCIDToGIDMap;
  uint8_t noCharSet;
  uint8_t subsetForPdfa;
  uint32_t allGlyphs;       // the font is taken whole when no values were collected
  uint8_t reembedSymbolic;
  uint8_t zeroDropped;
  uint32_t zeroUsed;        // value 0 occurs in the text
  uint32_t returnOnly;      // the new font is only returned in newFont; pages are not touched
  ZPFont* newFont;
  DVKBuffer* codes;         // unique 16-bit character codes as the content shows them (replacing
                            // the program in place needs codes, whatever the values are)
  int32_t codeCount;
};

// The subset program made from a program in memory.
struct ZPTTSubset {
  uint8_t* data;            // the TrueType file (heap; zpTTSubsetFree)
  size_t length;
  int32_t oldGlyphCount;
  int32_t newGlyphCount;
  int32_t* newIndex;        // per old glyph: its index in the subset, -1 when left out (heap)
  int32_t emptied;          // glyphs written empty because their data was malformed
};

// The subset of face faceIndex of the program (0 for a single font) holding glyph 0, each glyph
// of glyphs (indices outside the program are ignored), each glyph that one of the program's cmap
// subtables gives one of keys (may be NULL), and the components of all of these. The new cmap
// keeps every subtable of the program (formats 0, 4, 6 and 12, codes up to 0xFFFE) with the codes
// whose glyphs are kept, so a code is looked up as before. 0 or the error code (DVK_ERR_PARSING for
// a program without the tables a subset needs, DVK_ERR_INVALID_DATA for one without glyphs).
int zpTTSubsetMake(const uint8_t* program, size_t length, int32_t faceIndex, const int32_t* glyphs,
                   int32_t glyphCount, const uint32_t* keys, int32_t keyCount, ZPTTSubset* out);
// The subset for a symbolic simple font: glyph 0, the glyph codeGlyphs (256 entries, 0 for none)
// gives each one-byte code, and their components, with one (1,0) format 0 cmap from each such code
// to its glyph's new number. The glyphs the codes reach are numbered first, so that they fit the
// format's byte. 0 or the error code, as zpTTSubsetMake.
int zpTTSubsetMakeByteCodes(const uint8_t* program, size_t length, int32_t faceIndex, const int32_t* codeGlyphs,
                            ZPTTSubset* out);
void zpTTSubsetFree(ZPTTSubset* subset);

// The table checksum: the sum of big-endian 32-bit words over length bytes, the last word padded
// with zeros.
uint32_t zpFontFileTableChecksum(const uint8_t* bytes, size_t length);

// Subsets one font. TrueType and CID TrueType programs get a subset program that replaces the old
// one in the font's descriptor (FontFile2), a subset-tagged BaseFont and FontName and, for CID
// fonts, a CIDToGIDMap for the new glyph numbers; the old program goes from the file when no other
// font uses it. A returnOnly request instead gets the subset as a new font of the document in
// newFont (a reembedSymbolic one: every glyph its one-byte codes show, one (1,0) format 0 cmap and
// the program's widths), and the pages keep the old font. Type 1C and CIDFontType0 programs
// become a Type 0 font over a CID-keyed program of the characters shown (zpFontConvertToCIDFont),
// which the text of the flagged pages then shows; Type 1 programs, which have no such conversion,
// are left whole. Shaped fonts, fonts whose maps were
// changed for editing, and programs that are not embedded as FontFile2 are left whole. 0 or the
// error code; on failure the font keeps its program. reencode: the values are raw codes
// (whole-document mode); twoByte: a CID font is asked for.
int zpFontSubset(ZPDoc* doc, ZPSubSetFontData* request, int reencode, int twoByte);
