// Raw font programs: the parsed program behind a font object (embedded Type 1, CFF, TrueType or
// CID program, the glyph procedures of a Type 3 font, or a program found on the system), shared by
// every font of a document whose descriptor uses the same program stream. The format readers
// (TrueType, CFF, Type 1, Type 3) fill their parts of the record; this module picks the reader,
// shares and frees the record, and runs embedded Type 1 programs through the interpreter.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/zpmatrix.h"

struct DVKChain;
struct ZPArray;
struct ZPDict;
struct ZPDoc;
struct ZPFont;
struct ZPName;
struct ZPObj;
struct ZPParseContext;
struct ZPStream;
struct ZPTTGlyphData;  // one glyph's outline data; laid out by the TrueType glyph reader

// Program kinds (the raw font's kind byte); the same values as ZPFONT_FILE_* of fonts/zpfont.h.
enum : uint8_t {
  ZPRAW_KIND_NONE = 0,
  ZPRAW_KIND_TYPE1 = 2,
  ZPRAW_KIND_TYPE1C = 3,
  ZPRAW_KIND_TYPE3 = 4,
  ZPRAW_KIND_TRUETYPE = 5,
  ZPRAW_KIND_CIDTYPE0 = 8,
  ZPRAW_KIND_CIDTYPE2 = 16,
  ZPRAW_KIND_UNIFONT = 32,
};

// Styles of the CharStrings glyph names (nameStyle).
enum : uint8_t {
  ZPRAW_NAMES_ORDINARY = 0,
  ZPRAW_NAMES_HEX = 1,        // a letter and hexadecimal digits
  ZPRAW_NAMES_DECIMAL = 2,    // a letter and decimal digits
  ZPRAW_NAMES_HEX_LOW = 4,    // hexadecimal with values below 24
  ZPRAW_NAMES_DECIMAL_ODD = 8,  // decimal with values outside 24 to 255
};

enum {
  ZPRAW_ORDERING_SIZE = 512,    // ordering text, terminated
  ZPTT_MAX_CMAPS = 100,         // cmap subtables looked at
  ZPTT_MAX_CODES = 0xFFFF,      // entries of the glyph codes table
};

// ---- TrueType part ------------------------------------------------------------------------------

// One entry of the table directory, in file order.
struct ZPTTTableEntry {
  char tag[5];                  // four tag characters and a terminating zero ("cvt " keeps its space)
  uint32_t checksum;
  uint32_t offset;              // from the start of the font program
  uint32_t length;
};

// A cmap format 2 subheader.
struct ZPTTSubHeader {
  int16_t firstCode;
  int16_t entryCount;
  int16_t idDelta;
  int16_t idRangeOffset;
};

// One cmap subtable of the directory.
struct ZPTTCmapEntry {
  uint8_t platform;
  uint8_t encoding;
  uint8_t tried;                // its parse failed, or it was picked already
};

// One (code, Unicode) pair of the mappable characters, sorted.
struct ZPTTCodePair {
  uint32_t code;
  uint32_t unicode;
};

struct ZPTrueTypeTables {
  float version;                // head, 16.16 / 65536
  float fontRevision;
  ZPRect fontBox;               // head: top yMax, left xMin, bottom yMin, right xMax (font units)
  ZPTTTableEntry* tables;       // heap; tableCount entries
  int32_t tableCount;
  ZPStream* stream;             // the program stream the tables were read from
  uint8_t standardNames;        // post 1.0: the 258 standard Macintosh names
  const char** glyphNames;      // heap; one per glyph (NULL where unnamed) and a closing NULL
  DVKChain* namePool;           // owned; the name texts (16,384-byte blocks)
  int32_t numGlyphs;
  int32_t glyphsParsed;         // glyph slot count
  ZPTTGlyphData* glyphData;     // heap; glyphsParsed slots, each empty until its glyph is read
  uint32_t* slotOffsets;        // heap; absolute offset of each slot's glyph data
  float* metrics;               // heap; numGlyphs pairs: advance, left side bearing (1/1000 em)
  int32_t* workingLoca;         // heap; per glyph the slot number, -1 for an empty glyph
  uint32_t* locaOffsets;        // heap; numGlyphs + 1 offsets in glyf, 0xFFFFFFFF for empty glyphs
  uint16_t* glyphCodes;         // heap; glyph id by character code (cmap formats 0, 6, 12)
  int32_t glyphCodeCount;       // at most ZPTT_MAX_CODES
  int32_t segCount;             // cmap format 4
  uint16_t* endCount;           // heap; segCount entries
  int16_t* idDelta;             // heap
  uint16_t* startCount;         // heap
  uint16_t* idRangeOffset;      // heap; idRangeOffset followed by glyphIdArray
  int32_t idRangeOffsetCount;   // entries of idRangeOffset and glyphIdArray together
  int32_t* format4Codes;        // heap; every code of every segment, in segment order
  int32_t format4CodeCount;
  int16_t cmapFormat;           // of the subtable in use
  float scale;                  // unitsPerEm / 1000; 1 without head
  uint8_t indexToLocFormat;     // 0 short, else long
  uint16_t subHeaderKeys[256];  // cmap format 2
  ZPTTSubHeader* subHeaders;    // heap
  int32_t subHeaderCount;
  uint16_t* glyphIndexArray;    // heap
  int32_t glyphIndexCount;
  ZPTTCmapEntry cmaps[ZPTT_MAX_CMAPS];
  int32_t cmapCount;
  uint8_t cmapPlatform;         // the subtable in use
  uint8_t cmapEncoding;
  ZPTTCodePair* codePairs;      // heap; the mappable characters of a Windows cmap, sorted
  int32_t codePairCount;
  int32_t numberOfHMetrics;     // hhea
  // Frees what the glyph reader attached to the glyphData slots (set by the reader that fills them);
  // zpTrueTypeTablesFree calls it before freeing the slot array.
  void (*glyphDataFree)(ZPTrueTypeTables* tables);
};

// ---- CFF part -----------------------------------------------------------------------------------

// Where one subroutine lies in the program.
struct ZPCffSubr {
  uint32_t offset;              // absolute
  uint32_t length;
};

// One font DICT of a CID-keyed program.
struct ZPCffFdRecord {
  ZPDict* dict;                 // NULL until first use; holds a "Private" entry
  ZPCffSubr* localSubrs;        // heap; NULL until first use
  int32_t localSubrCount;
  uint32_t offset;              // absolute
  uint32_t length;
};

struct ZPCffData {
  ZPDict* fontInfo;
  ZPCffSubr* localSubrs;        // heap; of the top Private DICT, NULL when it has none
  int32_t localSubrCount;
  uint8_t encodingRanges;       // the custom encoding is in range form (format 1)
  ZPStream* program;            // kept for reads on first use
  ZPCffFdRecord* fdRecords;     // heap; fdCount records
  ZPCffSubr* fdLocalSubrs;      // borrowed from the font DICT of the glyph being drawn
  int32_t fdLocalSubrCount;
  int32_t fdCount;
  uint32_t* fdSelect;           // heap; FD number by glyph index, each below fdCount
  int32_t fdSelectCount;
};

// ---- The record ---------------------------------------------------------------------------------

struct ZPRawFont {
  uint8_t kind;                 // ZPRAW_KIND_*
  ZPDict* programDict;          // the program's font dictionary; its FontName names the program
  ZPArray* encoding;            // the program's own Encoding (names per code)
  ZPDict* privateDict;          // Private of a Type 1 program (of a CFF CID glyph: its font DICT's)
  char ordering[ZPRAW_ORDERING_SIZE];  // CIDSystemInfo Ordering of a CID program
  ZPDict* charStrings;          // glyph name (CFF CID: decimal CID) to charstring
  uint8_t nameStyle;            // ZPRAW_NAMES_*
  ZPTrueTypeTables trueType;
  ZPCffData cff;
  uint32_t* cidList;            // heap; CFF CID program: CID by glyph index
  int32_t cidCount;
  uint32_t borrowed;            // read for a Type 0 font or found on the system
  int32_t uniqueID;             // -1 when absent
  uint8_t filled;               // 0 for a stroked (PaintType 2) program
  // Set by the readers besides the fields above.
  uint8_t tablesLoaded;         // TrueType tables were read
  uint8_t builtin;              // made from a built-in disc font
  uint8_t uniFontFlag;          // the built-in Unicode font
  int8_t encodingEmpty;         // -1 not yet known, else whether the own encoding names only .notdef
  ZPDict* charProcs;            // Type 3: the CharProcs of the font
  uint8_t* programBytes;        // the whole program as handed to FreeType (document pool)
  size_t programLength;
  ZPDoc* doc;                   // the document the program belongs to
  // A reader's own data beside the fields above, freed with the record by extraFree.
  void* extra;
  void (*extraFree)(void* extra);
};

// ---- Loading --------------------------------------------------------------------------------------
// The font's raw font, created on demand; NULL for a NULL font, the control-character font and
// while zpGetNoRawFonts is on. (zpFontGetRawFont(font) of fonts/zpfont.h only reads the field.)
ZPRawFont* zpFontGetRawFont(ZPFont* font, const char* fontFolder);
// Chooses the reader for the font, sets font->rawFont and shares the program; NULL when no usable
// program was found (the font's callers fall back to substitutes).
ZPRawFont* zpRawFontCreate(ZPFont* font, const char* fontFolder);

// A zeroed record of the given kind (uniqueID -1, filled 1), or NULL with DVK_ERR_NO_MEMORY
// recorded.
ZPRawFont* zpRawFontAlloc(ZPDoc* doc, uint8_t kind, const char* tag);
// Frees the record and everything it owns (the TrueType and CFF arrays, the CID list, extra).
void zpRawFontFree(ZPRawFont* rawFont);
// Frees the arrays of a TrueType part (the record itself stays).
void zpTrueTypeTablesFree(ZPTrueTypeTables* tables);
// Frees the record of every font of the document once and clears it in every font that shares it.
void zpDocFreeRawFonts(ZPDoc* doc);

// ---- Program streams and sharing --------------------------------------------------------------------
// The descriptor's FontFile2, else FontFile3, else FontFile; for a font without them the same keys
// in the descriptor of its only DescendantFonts entry; NULL otherwise.
ZPStream* zpFontProgramStream(ZPDoc* doc, ZPDict* fontDict);
ZPStream* zpFontGetProgramStream(ZPDoc* doc, ZPFont* font);
ZPRawFont* zpRawFontFindShared(ZPDoc* doc, ZPFont* font);
int zpRawFontShare(ZPDoc* doc, ZPFont* font, ZPRawFont* rawFont);
int zpRawFontUnshare(ZPDoc* doc, ZPFont* font);

// ---- Type 1 programs --------------------------------------------------------------------------------
ZPRawFont* zpRawFontFromType1(ZPDoc* doc, ZPFont* font, const char* baseFontName,
                              ZPObj* descriptorEntry, const char* fontFolder);
// Runs the interpreter over the descriptor's FontFile stream, with no file operators and a bounded
// amount of work. 0 or the error code.
int zpRawFontParseType1(ZPDoc* doc, ZPFont* font);
ZPRawFont* zpRawFontFromDefinedFont(ZPDoc* doc, ZPName* key);
void zpRawFontDetectNameStyle(ZPRawFont* rawFont);

// The most interpreter steps a program of the given length may take.
int64_t zpRawFontWorkBudget(int64_t programLength);

// ---- System programs --------------------------------------------------------------------------------
ZPRawFont* zpRawFontFromSystem(ZPDoc* doc, ZPFont* font, const char* name, const char* fontFolder,
                               ZPDict* descriptor);
ZPRawFont* zpRawFontFromSystemChain(ZPDoc* doc, ZPFont* font, const char* name,
                                    const char* fontFolder, ZPDict* descriptor);
ZPRawFont* zpRawFontFromSystemSwapWord(ZPDoc* doc, ZPFont* font, const char* pattern,
                                       const char* name, const char* replacement);
ZPRawFont* zpRawFontFromSystemHelvetica(ZPDoc* doc, ZPFont* font, const char* name);

// ---- Small queries ----------------------------------------------------------------------------------
// The name without trailing ".1" pairs, interned; NULL for NULL.
ZPName* zpFontNameStripDotOne(const char* name);
// The TrueType part of the program (its metrics and glyph count); NULL for NULL.
ZPTrueTypeTables* zpRawFontGetTrueTypeMetrics(ZPRawFont* rawFont);
int32_t zpRawFontGetUniqueID(const ZPRawFont* rawFont);   // -1 none; 0 for NULL
int zpRawFontGetType(const ZPRawFont* rawFont);           // kind; -1 for NULL

// The interpreter operators that read font programs (eexec, closefile, StandardEncoding, WMode)
// are in pdf/zpfontprogramops.h.
