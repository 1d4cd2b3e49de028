// Conversion to CFF CID fonts: a simple (or CID-keyed) CFF program rewritten as a CID-keyed CFF
// program whose CIDs are character codes (Registry Adobe, Ordering Identity, Supplement 0), keeping
// the glyphs' charstrings, the subroutines and the Private DICT values, so that a Type 0 font with
// Identity-H encoding can show any character the program has. The CID font's W array is written
// from the glyphs' advance widths.
#pragma once
#include <cstddef>
#include <cstdint>

#include "fonts/zpcffrecords.h"

struct DVKBuffer;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPRect;
struct ZPStream;
struct ZPTTProgram;

// One glyph of the new program.
struct ZPCffCidGlyph {
  uint16_t cid;            // the character code
  ZPCffSlice charString;   // the source glyph's charstring (in the record's data)
  int32_t width;           // advance width, thousandths of an em; it goes into W
  int32_t sourceGlyph;     // glyph index in the source program; 0 when there is none
};

// ---- Number forms of DICTs (appended to out) -----------------------------------------------------
// -32768..32767 as 28 and two bytes, others as 29 and four bytes.
int zpCffWriteInt(DVKBuffer* out, int32_t value);
// Always 29 and four bytes (offsets and sizes).
int zpCffWriteInt32(DVKBuffer* out, int32_t value);
// 30 and the nibbles of the shortest "%g" text; 0xf ends it.
int zpCffWriteReal(DVKBuffer* out, double value);
// Bytes zpCffWriteReal writes for the value.
int32_t zpCffRealLength(double value);
// An INDEX of count items (offSize at least minOffSize, larger when the data needs it); an INDEX of
// no items is two zero bytes.
int zpCffWriteIndex(DVKBuffer* out, int32_t count, int32_t minOffSize, const uint8_t* const* items,
                    const uint32_t* lengths);

// ---- The glyphs -------------------------------------------------------------------------------------
// The glyph entries of the new program, sorted by CID, into a new heap array (*countOut entries;
// entry 0 is CID 0 with the source's .notdef). codes (may be NULL, count codeCount) are the
// characters to keep; without them every two-byte code the OpenType cmap maps to a glyph of the
// program is kept. openType (may be NULL) maps codes to glyphs through its cmap and gives widths
// from its horizontal metrics; without it a code is looked up in the program's own encoding
// (name-keyed) or charset (CID-keyed), and font (may be NULL) gives widths. A code that the
// program lacks is skipped below 32 and fails the conversion (error 15) from 32. NULL with the
// error recorded.
ZPCffCidGlyph* zpFontCollectCIDGlyphs(ZPFont* font, const ZPTTProgram* openType, const ZPCffFont* record,
                                      int32_t* countOut, const uint32_t* codes, int32_t codeCount);

// ---- The program ------------------------------------------------------------------------------------
// The CID-keyed program of the entries (subsetMode: only the font DICTs the glyphs use are written,
// renumbered in their order) in a new heap block, its size in *sizeOut. fontName is the Name INDEX
// entry. NULL with the error recorded.
uint8_t* zpCffBuildCIDProgram(ZPCffFont* record, const char* fontName, const ZPCffCidGlyph* entries,
                              int32_t count, int subsetMode, size_t* sizeOut);
// W (and DW 1000) of the CID font dictionary from the entries' widths; error 35 "unable to
// generate font widths" when the last entry is CID 0.
int writeWidthsArray(ZPDoc* doc, ZPDict* cidFontDict, const ZPCffCidGlyph* entries, int32_t count);
// The whole building step: glyphs, W (when record->defaultWidth is -1 and cidFontDict is given)
// and the program. openTypePath (may be NULL) names the OpenType file whose cmap and widths serve.
uint8_t* zpFontWriteCIDFontBuffer(ZPDoc* doc, ZPFont* font, ZPCffFont* record, size_t* sizeOut,
                                  const char* openTypePath, ZPDict* cidFontDict, const uint32_t* codes,
                                  int32_t codeCount);

// The conversion: reads the font's FontFile3 program, builds the CID program and returns a new
// deflated stream of the document with Subtype CIDFontType0C. bboxOut (may be NULL) receives the
// source FontBBox, scaleOut (may be NULL) the program's scale (0.001 / FontMatrix[0]); defaultWidth
// is -1 or the width every font DICT's defaultWidthX becomes. NULL with the error recorded.
ZPStream* zpFontConvertToType1CID(ZPDoc* doc, ZPFont* font, ZPStream* program, const char* openTypePath,
                                  ZPDict* cidFontDict, ZPRect* bboxOut, float* scaleOut, const uint32_t* codes,
                                  int32_t codeCount, int32_t defaultWidth);

// Runs the reader and the writer over raw bytes in memory (every code of 1..255 its own glyph): the
// entry point of the fuzz target. Always 0.
int zpFuzzCffCidConvert(const uint8_t* data, size_t size);
