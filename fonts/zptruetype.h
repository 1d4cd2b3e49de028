// TrueType and OpenType font programs: the table directory, the tables the engine needs (head,
// maxp, cmap, loca, glyf slots, hhea, hmtx, post), the naming table for font lists, the whole
// program read into memory, and the small big-endian readers the subsetter, the glyph outlines and
// the font lists share.
//
// A program is read once into memory (at most ZPTT_MAX_REACH bytes) and every table is then read
// from those bytes, each offset and length checked against them; the glyph outlines
// (fonts/zpttglyph.h) read glyph data from the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include "fonts/zprawfont.h"

struct DVKChain;
struct ZPDict;
struct ZPDoc;
struct ZPFeed;
struct ZPFont;
struct ZPFontPath;
struct ZPRawFont;
struct ZPStream;
struct ZPText;

enum {
  ZPTT_MAX_REACH = 104857600,     // bytes of a program that can be reached (tables beyond fail)
  ZPTT_MAX_CMAP_SUBTABLES = 100,  // cmap subtables looked at
  ZPTT_MAX_FACES = 4096,          // faces of a collection looked at
};

// One cmap subtable of the directory, with where it lies.
struct ZPTTCmapSubtable {
  uint8_t platform;
  uint8_t encoding;
  uint8_t tried;
  uint32_t offset;  // from the start of the cmap table
};

// One group of a format 12 subtable.
struct ZPTTCmapGroup {
  uint32_t startCode;
  uint32_t endCode;
  uint32_t startGlyph;
};

// One GlyphData slot: a glyph's data once read (fonts/zpttglyph.h fills it).
struct ZPTTComponent {
  int32_t glyph;
  uint16_t flags;      // the component flags as stored
  uint8_t offsets;     // ARGS_ARE_XY_VALUES: the arguments are offsets, else point numbers
  int32_t arg1, arg2;  // offsets in font units, or point numbers
  float xscale, scale01, scale10, yscale;
};

struct ZPTTGlyphData {
  uint8_t loaded;
  uint8_t components;      // number of components; 0 for a simple glyph
  uint16_t points;         // number of points of a simple glyph
  float* xPoints;          // deltas in thousandths of an em (the first relative to the origin)
  float* yPoints;
  uint8_t* onCurve;        // one per point
  uint8_t* endOfContour;   // one per point: 1 at the last point of each contour
  ZPTTComponent* compound; // at most ZPTT_MAX_COMPONENTS (fonts/zpttglyph.h)
};
using GlyphData = ZPTTGlyphData;

// The TrueType program and the tables read from it. Kept beside the raw font record, which owns
// it (zpTTProgramFree releases everything here).
struct ZPTTProgram {
  uint8_t* data;                 // the whole program, size bytes
  size_t size;
  uint8_t ownsData;              // data is a heap block freed with the program
  float version;                 // head
  float fontRevision;
  float xMin, yMin, xMax, yMax;  // font box in font units
  ZPTTTableEntry* tables;
  int32_t tableCount;
  uint8_t standardNames;         // post 1.0: the standard Macintosh order
  const char** glyphNames;       // post 2.0: one per glyph (NULL where unnamed) and a closing NULL
  DVKChain* namePool;            // the name texts
  int32_t numGlyphs;
  int32_t glyphsParsed;          // number of GlyphData slots
  GlyphData* glyphData;
  uint32_t* slotOffsets;         // absolute offset of each slot's glyph data
  float* metrics;                // advance and left side bearing per glyph, thousandths of an em
  uint16_t* advanceUnits;        // advance per glyph in font units (hmtx as stored)
  int16_t* lsbUnits;
  int32_t* workingLoca;          // per glyph: slot number, or -1 for an empty glyph
  uint32_t* locaOffsets;         // per glyph plus one: offset within glyf (-1 for an empty glyph)
  uint32_t* locaRaw;             // per glyph plus one: the loca offsets as stored (clamped to glyf)
  uint32_t glyfOffset;
  uint32_t glyfLength;
  uint16_t* codes;               // formats 0 and 6: glyph id by code
  int32_t codeCount;
  int32_t segCount;              // format 4
  uint16_t* endCount;
  int16_t* idDelta;
  uint16_t* startCount;
  uint16_t* idRangeOffset;       // idRangeOffset followed by glyphIdArray
  int32_t rangeCount;            // entries of idRangeOffset plus glyphIdArray
  int32_t* segmentCodes;         // every code the segments cover, in segment order
  int32_t segmentCodeCount;
  int16_t cmapFormat;            // format of the subtable in use; -1 when none
  float scale;                   // unitsPerEm / 1000
  int32_t unitsPerEm;
  uint8_t indexToLocFormat;
  uint16_t subHeaderKeys[256];   // format 2
  ZPTTSubHeader* subHeaders;
  int32_t subHeaderCount;
  uint16_t* glyphIndexArray;
  int32_t glyphIndexCount;
  ZPTTCmapGroup* groups;         // format 12
  int32_t groupCount;
  ZPTTCmapSubtable cmaps[ZPTT_MAX_CMAP_SUBTABLES];
  int32_t cmapCount;
  uint8_t cmapPlatform;          // the subtable in use
  uint8_t cmapEncoding;
  uint16_t numberOfHMetrics;
  uint32_t faceOffset;           // offset of the face's directory (0 unless from a collection)
};

// ---- Big-endian readers -------------------------------------------------------------------------
// Big-endian u32 of a stream; at the end of data records 36 "Cannot parse stream", sets *status
// and returns -1 (0xFFFFFFFF).
uint32_t zpTTReadULong(ZPStream* stream, int* status);
// Big-endian i16 of a feed into *out; 0, or 11 at the end of data (nothing recorded).
int zpTTReadShort(ZPFeed* feed, int16_t* out);
// Big-endian u16 of a feed; 0 at the end of data.
uint16_t zpTTReadUShort(ZPFeed* feed);
uint32_t zpTTGetULong(const uint8_t* bytes);
uint16_t zpTTGetUShort(const uint8_t* bytes);
// First entry whose tag equals the text, or NULL.
ZPTTTableEntry* zpTTFindTable(ZPTTTableEntry* tables, int32_t count, const char* tag);
// A heap copy of numGlyphs + 1 offsets; NULL with DVK_ERR_NO_MEMORY.
uint32_t* zpCopyLocaTable(const uint32_t* offsets, int32_t numGlyphs);

// ---- Programs in memory -------------------------------------------------------------------------
// Number of faces: 1 for a single font, the face count of a collection ("ttcf"), 0 for bytes that
// are neither.
int32_t zpTTFaceCount(const uint8_t* data, size_t size);
// What a program does with the bytes it is opened on.
enum { ZPTT_DATA_TAKE = 0, ZPTT_DATA_COPY = 1, ZPTT_DATA_BORROW = 2 };
// Reads the tables of a program (face faceIndex of a collection; 0 for a single font). data is
// taken over (a heap block, freed with the program, also on failure), copied, or borrowed (it must
// outlive the program). NULL with the error recorded (DVK_ERR_PARSING for a program that does not
// parse, DVK_ERR_NO_MEMORY for memory).
ZPTTProgram* zpTTProgramOpen(const uint8_t* data, size_t size, int32_t faceIndex, int mode);
// Reads only the table directory, head, maxp and the list of cmap subtables of a borrowed
// program: enough for zpTTProgramGetNames and zpTTHasSymbolCmap, and far cheaper than a full open
// of a large face when a whole font folder is listed. Nothing else of the program may be asked.
ZPTTProgram* zpTTProgramOpenHeaders(const uint8_t* data, size_t size, int32_t faceIndex);
void zpTTProgramFree(ZPTTProgram* program);
// The table's bytes when the table is present and lies wholly inside the program; else NULL.
const uint8_t* zpTTProgramTable(const ZPTTProgram* program, const char* tag, uint32_t* length);

// ---- Raw fonts ----------------------------------------------------------------------------------
// The TrueType program of a font's descriptor (FontFile2, else FontFile3, else FontFile): a raw
// font of kind 5, or NULL (36 "Cannot parse font file" for a program that does not read).
ZPRawFont* zpTrueTypeRawFontCreate(ZPDoc* doc, ZPFont* font, ZPDict* descriptor);
// Reads a program whose stream is positioned just after the sfnt version. With a raw font, the
// tables go into it and it is returned; without one, the "CFF " table of an OpenType program is
// copied into *cffOut (a heap block; *cffLength its size) and NULL is returned.
ZPRawFont* zpTrueTypeReadFont(ZPDoc* doc, ZPFont* font, ZPRawFont* rawFont, ZPStream* stream,
                              uint8_t** cffOut, size_t* cffLength);
// Reads a program in memory (face faceIndex of a collection) into the raw font: its tables, the
// TrueType part of the record and the program bytes. bytes stay the caller's (the document's pool)
// and must live as long as the raw font. 0 or the error code.
int zpTrueTypeRawFontAttach(ZPRawFont* rawFont, ZPFont* font, uint8_t* bytes, size_t length, int32_t faceIndex);
// The program of a raw font read by this module; NULL for other raw fonts.
ZPTTProgram* zpRawFontGetTTProgram(const ZPRawFont* rawFont);
// The whole decoded stream in one block of the pool (or the heap for a NULL pool), *length its
// size; the stream's feeds are released. NULL for a stream that does not rewind.
uint8_t* loadFontToBuffer(ZPStream* stream, DVKChain* pool, size_t* length);
// A whole font file in one block of the pool (or the heap for a NULL pool); NULL for a file that
// is empty, does not open or is larger than ZPTT_MAX_REACH.
uint8_t* zpReadFontFile(const char* path, DVKChain* pool, size_t* length);

// ---- Names for font lists -----------------------------------------------------------------------
// Full name, family and style of a program (UTF-8 heap texts the caller frees; NULL where the
// naming table has none). symbolFlag (may be NULL) is set to 1 when the cmap has a (3,0) subtable.
// The stream is positioned after the sfnt version; path is the font file's path (for its quirks),
// collectionPath and faceIndex name a face of a collection (NULL and 0 otherwise). 0 or the error.
int zpGetTTFontNameFromFile(ZPStream* stream, char** fullName, char** family, char** style,
                            const char* path, int* symbolFlag, const char* collectionPath,
                            int32_t faceIndex);
// The same for a program in memory.
int zpTTProgramGetNames(const ZPTTProgram* program, char** fullName, char** family, char** style,
                        const char* path, int* symbolFlag);
// 1 when one of the first 100 cmap subtables is (3,0).
int zpTTHasSymbolCmap(const ZPTTProgram* program);

// ---- Glyph outlines of a code ---------------------------------------------------------------------
// The outline of a code of a TrueType program (text, the text visual, may be NULL): the segments
// and the path visual; the glyph's advance is stored in the outline and added to its running
// advance. NULL when the glyph has no outline.
ZPFontPath* zpTrueTypeCharOutline(ZPText* text, ZPRawFont* rawFont, ZPFontPath* outline, int32_t code);
// Frees what a GlyphData slot holds (the slot stays, unloaded).
void zpTTGlyphDataFree(GlyphData* slot);
