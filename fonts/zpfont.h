// Font objects: one ZPFont per font dictionary of a document, loaded on first use and kept in the
// document's chain until it closes; the glyph-outline record ZPFontPath; the definefont operator;
// the font-type texts and the style tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct DVKChain;
struct FT_FaceRec_;  // FT_Face
struct ZPCMap;
struct ZPDict;
struct ZPDoc;
struct ZPName;
struct ZPObj;
struct ZPParseContext;
struct ZPPathSeg;
struct ZPRawFont;
struct ZPVisual;

// Font kinds (the kind byte). A Type 0 font carries the kind of its descendant.
enum : uint8_t {
  ZPFONT_KIND_OTHER = 0,       // TrueType, MMType1 and anything unrecognised
  ZPFONT_KIND_BUILTIN = 1,     // bit: widths from the built-in metrics table
  ZPFONT_KIND_TYPE1 = 2,
  ZPFONT_KIND_TYPE3 = 4,
  ZPFONT_KIND_CIDTYPE0 = 8,
  ZPFONT_KIND_CIDTYPE2 = 16,
  ZPFONT_KIND_CID = 0x18,      // mask: a CID font
  ZPFONT_KIND_CONTROL = 0x80,  // bit: the document's control-character font (identity mapping)
};

// Program kinds of raw fonts and of zpFontDictGetFileType.
enum : uint8_t {
  ZPFONT_FILE_NONE = 0,
  ZPFONT_FILE_TYPE1 = 2,
  ZPFONT_FILE_TYPE1C = 3,
  ZPFONT_FILE_TYPE3 = 4,
  ZPFONT_FILE_TRUETYPE = 5,
  ZPFONT_FILE_CIDTYPE0 = 8,
  ZPFONT_FILE_CIDTYPE2 = 16,
  ZPFONT_FILE_UNIFONT = 32,
};

// Encoding kinds (encodingKind).
enum : uint8_t {
  ZPENC_KIND_STANDARD = 0,
  ZPENC_KIND_MACROMAN = 1,
  ZPENC_KIND_WINANSI = 2,
  ZPENC_KIND_SYMBOL = 4,
  ZPENC_KIND_ZAPFDINGBATS = 5,
  ZPENC_KIND_OTHER = 6,
};

// Blank-glyph states.
enum : uint8_t { ZPFONT_GLYPH_INKED = 0, ZPFONT_GLYPH_BLANK = 1, ZPFONT_GLYPH_UNKNOWN = 199 };
// The character value of a glyph that draws nothing; it reads as U+0020.
constexpr int ZPFONT_BLANK_MARKER = 0xE001;

enum {
  ZPFONT_CODES = 256,            // per-code caches cover codes 0 to 255
  ZPFONT_BIG_BLANKS = 256,       // codes of 256 and more kept as blank
  ZPFONT_FAMILY_SIZE = 512,      // familyName
  ZPFONT_NAME_WORK = 128,        // name work buffer (127 characters kept)
  ZPFONT_TYPE_STR_SIZE = 30,     // zpFontGetTypeStr / zpFontGetSourceStr
  ZPFONT_MAX_CODE = 0xFFFF,      // width tables of simple fonts never reach past this
};

// One entry of a width table (Widths of the dictionary, or a built-in metrics entry). Entry i of a
// font's table is code firstChar + i for i below widthCount. glyph: for built-in entries the index
// of the glyph's name in the built-in metrics' name list (zpBuiltinGlyphName), -1 otherwise.
struct ZPFontWidth {
  int32_t code;
  float width;  // thousandths of text space
  int32_t glyph;
};

// One group of a W array of a CID font (fonts/zpcidfont.h).
struct ZPCidWidths;

// The font's state from before its program was replaced or embedded.
struct ZPFontSaved {
  uint8_t flag;                  // 1 while a saved state is held
  ZPObj* fontFile;               // earlier DescendantFonts/FontFile value (pool copy) or NULL
  ZPObj* subtype;                // earlier Subtype value or NULL
  ZPObj* widthsArray;            // earlier Widths array value or NULL
  const char** glyphNames;       // earlier 256 glyph names (pool) or NULL
  const ZPFontWidth* widths;     // earlier width table
  ZPCMap* toUnicode;             // earlier ToUnicode CMap (holds a reference)
  uint8_t kind;
  uint8_t encodingKind;
  uint16_t firstChar;
  uint16_t lastChar;
};

struct ZPFont {
  uint8_t kind;                  // ZPFONT_KIND_*
  uint8_t encodingKind;          // ZPENC_KIND_*
  uint8_t metricsSubstituted;    // widths of a standard font chosen by style
  uint8_t customGlyphNames;      // the encoding uses names the glyph list does not hold
  uint8_t differencesWithoutBase;
  uint8_t noEncoding;            // the dictionary has no Encoding
  uint8_t hasDifferences;
  uint8_t symbolState;           // 0 unknown, 1 symbolic, 2 not
  uint8_t symbolFlag;            // made from a symbol font file: every symbol test is true
  ZPDict* dict;                  // the font dictionary (a Type 0 font: the Type 0 dictionary)
  ZPRawFont* rawFont;            // the font program; NULL until loaded; may be shared
  const char* glyphNames[ZPFONT_CODES];  // the encoding (interned or glyph-list texts)
  uint8_t nameStyle;             // 0, 1 hex forms, 2 decimal forms, 16 "uni" names
  const ZPFontWidth* widths;     // document pool, built-in table or shared with another font
  uint16_t widthCount;
  uint16_t firstChar;            // lastChar == firstChar + widthCount - 1 when widthCount > 0
  uint16_t lastChar;
  uint32_t descriptorFlags;      // followed by italicAngle: the "flags" argument of the style tests
  int16_t italicAngle;
  uint16_t missingWidth;
  uint16_t unicodeCache[ZPFONT_CODES];   // 0: not yet known
  // What each code's glyph name reads as (zpFontCharsByGlyphName), kept with the name and the
  // font state it was read under; a key of 0 is empty, and a changed name or state reads again.
  const char* glyphReadName[ZPFONT_CODES];
  uint32_t glyphReadKey[ZPFONT_CODES];
  uint16_t glyphReadValue[ZPFONT_CODES];
  int32_t cidWidthCache[ZPFONT_CODES];   // 0: not yet known
  float widthCache[ZPFONT_CODES];        // 0: not yet known
  int32_t* mappedUnicode;        // Unicode-to-code table, grown by doubling (heap; freed at close)
  int32_t mappedUnicodeSize;
  // The font holds one reference (zpCMapAddRef) on each distinct CMap below; freeing the
  // document's fonts gives each back once.
  ZPCMap* encodingCMap;          // Encoding CMap of a CID font
  ZPCMap* toUnicode;
  int32_t toUnicodeManyToOne;
  int32_t toUnicodeBeyondLatin1;
  ZPCMap* ucs2CMap;              // Registry-Ordering-UCS2 CMap of a CID font
  ZPCidWidths** cidWidths;       // W groups (document pool), cidWidthCount of them
  int32_t cidWidthCount;
  int32_t cidWidthCapacity;
  float defaultWidth;            // DW (1000 when absent); 250 on built-in metrics
  DVKBuffer* addedWidths;        // (code, code, width) triples added after loading (freed at close)
  uint8_t widthsByUnicode;       // W ranges borrowed from an installed font, keyed by Unicode
  float dw2[2];                  // DW2 (800, -1000 when absent)
  uint8_t translationMark;
  uint64_t translationData;
  ZPName* resourceName;          // resource name of the last Tf that selected the font
  ZPMatrix matrix;               // FontMatrix, or identity scaled by 0.001
  ZPRect bbox;                   // glyph units
  int32_t descent;               // Descent of the font dictionary (-216 when absent)
  ZPFontSaved saved;
  int32_t boldState;             // 0 unknown, 1 not bold, 2 bold
  int32_t italicState;           // 0 unknown, 1 not italic, 3 italic
  char familyName[ZPFONT_FAMILY_SIZE];
  int32_t bigBlankCount;
  uint8_t blankState[ZPFONT_CODES];      // ZPFONT_GLYPH_*
  uint16_t bigBlankCodes[ZPFONT_BIG_BLANKS];
  void* glyphTable;              // sorted lookup table of the FreeType binding (heap; freed at close)
  int32_t glyphTableCount;
  char* fontFilePath;            // heap text; the file the program came from. Deleted at close only
                                 // when it is a temporary file registered with the document
  FT_FaceRec_* ftFace;
  int32_t fontFileKept;          // 1: a real installed file; 0: a temporary copy
  uint16_t* cidToGid;            // CIDToGIDMap of a CID TrueType font (heap; freed at close)
  int32_t cidToGidCount;
  ZPDict* cidToGidDict;
  uint8_t cidToGidChanged;
  uint8_t cidToGidRebuilt;
  void* cidToGidSaved;           // saved copy (array and count) for undoing an extension
  DVKBuffer* uniMapData;         // cid:gid:uni data (freed at close)
  uint64_t ftLookupValue;        // the 64-bit value kept beside the FreeType lookup table
  uint8_t subsetFlag;
  ZPFont* next;                  // next font of the document's chain
};

// The outline record of one glyph. Segments and stems live in pool.
struct ZPFontPath {
  float width;
  float advanceX, advanceY;
  float totalAdvanceX, totalAdvanceY;
  float sideBearingX, sideBearingY;
  int32_t originWord;            // kept beside the origin (the rasteriser's own)
  float originX, originY;        // device position of the glyph, the rasteriser's own
  ZPPathSeg* firstSegment;
  ZPPathSeg* lastSegment;
  int32_t* top;                  // alignment values, NULL until set
  int32_t* bottom;
  uint32_t blueScale;            // float bits
  ZPPoint* hStems;
  int32_t hStemCount;
  ZPPoint* vStems;
  int32_t vStemCount;
  float stemWidth;
  float stemValue;               // handed out with the horizontal stems
  ZPVisual* path;                // the finished glyph path
  void* composite;               // accent composition record, NULL when none
  ZPDoc* doc;
  DVKChain* pool;
};

// ---- Loading and lookup ---------------------------------------------------------------------------
// The font object of a dictionary, created on first use and linked into the document's chain;
// rawFont (may be NULL) is the program to use for a Type 0 font. NULL with the error recorded.
ZPFont* zpFontLoadFromDict(ZPDoc* doc, ZPDict* fontDict, ZPRawFont* rawFont);
ZPFont* zpFontLoad(ZPDoc* doc, ZPDict* fontDict, ZPRawFont* rawFont);
// The loaded font of a dictionary, or NULL when it was never loaded (nothing is loaded here).
ZPFont* zpDocFindFont(ZPDoc* doc, ZPDict* fontDict);
// Frees what the fonts of the chain from firstFont own (CMaps, raw fonts, faces, tables), releases
// the document's table of named CMaps, and deletes those font files that are temporary files
// registered with the document (never any other path). The records stay in the pool.
void zpDocFreeFonts(ZPDoc* doc, ZPFont* firstFont);
// The first font of the document's chain (linked by next); NULL when it has none.
ZPFont* zpDocFirstFont(ZPDoc* doc);
void zpDocClearFontMarks(ZPDoc* doc);
// "definefont": key dict definefont -> dict.
int zpDefineFontOp(ZPParseContext* context, ZPObj* op);

// ---- Load steps -----------------------------------------------------------------------------------
// Widths (or W for CID fonts, or metrics for fonts without Widths); *noWidths is set to 1 when the
// dictionary has no usable Widths. 0 or the error code.
int zpFontLoadWidths(ZPDoc* doc, ZPFont* font, int* noWidths);
int zpFontLoadDescriptor(ZPFont* font);
void zpFontLoadBBox(ZPFont* font);
void zpFontLoadMatrix(ZPFont* font);
// Gives a dictionary without BaseFont and Name the name "UnnamedFont_N" (N counted per
// document); the new Name value, or NULL with the error recorded.
ZPObj* zpFontDictNameUnnamed(ZPDict* dict);

// ---- Accessors (a NULL font gives 0 or NULL) ------------------------------------------------------
uint8_t zpFontGetKind(const ZPFont* font);
uint8_t zpFontGetEncodingKindByte(const ZPFont* font);
uint32_t* zpFontGetFlags(ZPFont* font);
// The font matrix; a static zero matrix for a NULL font.
ZPMatrix* zpFontGetScale(ZPFont* font);
void zpFontGetCharRange(const ZPFont* font, int32_t* firstChar, int32_t* lastChar);
void zpFontSetRawFont(ZPFont* font, ZPRawFont* rawFont);
ZPRawFont* zpFontGetRawFont(const ZPFont* font);
int zpFontIsSpecial(const ZPFont* font);
int zpFontGetSymbolFlag(const ZPFont* font);
const char* zpFontGetCachedFamily(const ZPFont* font);
void zpFontSetCachedFamily(ZPFont* font, const char* family);
int zpFontHasUnicodeSource(const ZPFont* font);
int zpFontNeedsToUnicode(const ZPFont* font);
ZPCMap* zpFontGetToUnicode(const ZPFont* font);
// The width of a code from the font's width table; *found (may be NULL) tells whether the table
// holds the code. 0 when it does not.
float zpFontGetTableWidth(const ZPFont* font, int32_t code, int* found);
// out = the font's matrix with no translation, replaced by dict's FontMatrix when it has one.
void zpFontGetMatrix(ZPFont* font, ZPDict* dict, ZPMatrix* out);
// dict's FontMatrix into *out: true when its first six items are finite numbers (read as
// zpDictGetMatrix reads them). No dict, no entry (or null) and a malformed one give false, the
// malformed one with its error cleared: each reader of a font or font program then keeps its own
// default.
bool zpFontProbeMatrix(ZPDict* dict, ZPMatrix* out);

// ---- Names ----------------------------------------------------------------------------------------
// The text of a name entry of a font dictionary (BaseFont, FontName), interned: a name's text, or
// the text of a string that some producers write in its place (UTF-16 after its byte-order mark,
// else the bytes as they are). The dictionary is left as it was read, so a save writes the entry
// unchanged. NULL when the entry is missing, of another kind or a string of no text.
const char* zpFontDictProbeName(ZPDict* dict, const char* key);
// BaseFont (a name or a string, as zpFontDictProbeName reads it), else Name, of the font's
// dictionary into buffer (size bytes, terminated); the length, 0 when the dictionary has neither.
size_t zpFontGetName(const ZPFont* font, char* buffer, size_t size);
size_t zpFontDictGetName(ZPDict* dict, char* buffer, size_t size);
// FontName of a font program dictionary: a name's text or a string's text (in the pool); NULL.
const char* zpFontProgramGetFontName(ZPDoc* doc, ZPDict* programDict);
// 0 when both fonts bear the same name ignoring subset prefixes; 1 otherwise.
int zpFontCompareNames(const ZPFont* a, const ZPFont* b);
// 1 when the tidied, lower-cased names are equal.
int zpFontNamesMatch(ZPFont* a, ZPFont* b);
// A GB2312 or Shift-JIS name that decodes to an installed font's local name: UTF-8 into out, 1.
int zpFontNameFromCJK(char* out, const char* name, size_t size);

// ---- Kinds and type texts -------------------------------------------------------------------------
// New 30-byte text (caller frees) naming the raw font's kind; NULL without a raw font.
char* zpFontGetTypeStr(const ZPFont* font);
// New 30-byte text: "System Font" (OffDisc) or "Embedded Font".
char* zpFontGetSourceStr(const ZPFont* font);
int zpFontGetFileType(const ZPFont* font);
// ZPFONT_FILE_* of a font dictionary, read from its Subtype and descriptor.
int zpFontDictGetFileType(ZPDict* dict);

// The facts a font list shows of a font dictionary (a Type 0 font through its descendant), read
// from the dictionaries alone: the type text as PDF readers commonly print it ("Type 1",
// "Type 1C", "Type 3", "TrueType", "CID Type 0", "CID Type 0C", "CID TrueType", "Type 1C (OT)",
// "CID Type 0C (OT)", "unknown"), whether the program is embedded (FontFile, FontFile2 or FontFile3
// in the descriptor, of the descendant for Type 0), and whether there is a ToUnicode stream.
const char* zpFontDictGetTypeText(ZPDict* fontDict);
int zpFontDictIsEmbedded(ZPDict* fontDict);
int zpFontDictHasToUnicode(ZPDict* fontDict);

// ---- Style tests ----------------------------------------------------------------------------------
// flags points at a descriptorFlags word followed by the italicAngle (ZPFont's layout), or NULL.
int zpFontIsBold(ZPFont* font, const uint32_t* flags, const char* name);
int zpFontNameIsBold(ZPFont* font, const char* name);
int zpFontIsItalic(ZPFont* font, const uint32_t* flags, const char* name);
int zpFontNameIsSymbolic(const char* name, int symbolFlag);
int zpFontIsSymbolic(ZPFont* font);
// Whether the font carries its raw-code mark and has no second encoding table. Font records keep
// no raw-code mark yet, so no font has it: 0.
int zpFontIsRawCoded(const ZPFont* font);
int zpFontIsSymbolFont(ZPFont* font, const char* name);

// ---- Blank glyphs ---------------------------------------------------------------------------------
void zpFontSetBlankGlyph(ZPFont* font, int32_t code, int blank);
// ZPFONT_GLYPH_*; the blank marker gives 1, a NULL font 0.
int zpFontGetBlankGlyphState(const ZPFont* font, int32_t code);
int zpFontIsBlankGlyph(const ZPFont* font, int32_t code);

// ---- Glyph outlines -------------------------------------------------------------------------------
ZPFontPath* zpFontPathCreate(ZPDoc* doc, DVKChain* pool);
// Frees a record made by zpFontPathCreate; its segments, path and stems belong to the pool and stay.
void zpFontPathFree(ZPFontPath* record);
float* zpFontPathGetSideBearing(ZPFontPath* record);
void zpFontPathSetPath(ZPFontPath* record, ZPVisual* path);
ZPVisual* zpFontPathGetPath(const ZPFontPath* record);
void zpFontPathClearComposite(ZPFontPath* record);
void* zpFontPathGetComposite(const ZPFontPath* record);
void zpFontPathGetOrigin(float* out, const ZPFontPath* record);
void zpFontPathSetOrigin(ZPFontPath* record, const float* pair);
void zpFontPathGetAlignment(const ZPFontPath* record, int32_t** top, int32_t** bottom,
                            uint32_t* blueScale);
void zpFontPathGetVStems(const ZPFontPath* record, ZPPoint** stems, int32_t* count,
                         float* stemWidth);
void zpFontPathGetHStems(const ZPFontPath* record, ZPPoint** stems, int32_t* count, float* value);
