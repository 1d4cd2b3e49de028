// Encodings of simple fonts: the glyph name of each code 0 to 255 in a font record, built from the
// font dictionary's Encoding (a name, or a dictionary with BaseEncoding and Differences), the
// standard and built-in encodings and the program's own encoding; the encoding kind; names of
// programs whose glyphs are a letter and a number; and writing characters added by editing back
// into the document (a Differences array or a ToUnicode CMap).
#pragma once
#include <cstdint>
#include <cstdio>

struct ZPDoc;
struct ZPFont;
struct ZPRawFont;
struct ZPArray;
struct ZPDict;
struct DVKOutputMap;

// Encoding kinds (a font's encodingKind); 0 to 3 are also the columns of the Latin table.
constexpr int ZP_ENC_STANDARD = 0;
constexpr int ZP_ENC_MACROMAN = 1;
constexpr int ZP_ENC_WINANSI = 2;
constexpr int ZP_ENC_PDFDOC = 3;  // only as a table column (writing Differences)
constexpr int ZP_ENC_SYMBOL = 4;
constexpr int ZP_ENC_ZAPFDINGBATS = 5;
constexpr int ZP_ENC_OTHER = 6;

// Name styles of glyph names made of a letter and a number (a font's nameStyle; the raw font's
// style also uses 4 and 8).
constexpr int ZP_NAMESTYLE_NONE = 0;
constexpr int ZP_NAMESTYLE_HEX = 1;
constexpr int ZP_NAMESTYLE_DEC = 2;
constexpr int ZP_NAMESTYLE_HEX_LOW = 4;      // hexadecimal with values below 24
constexpr int ZP_NAMESTYLE_DEC_OUTSIDE = 8;  // decimal with values outside 24 to 255
constexpr int ZP_NAMESTYLE_UNI = 16;

constexpr int ZP_GLYPH_NAME_SIZE = 512;   // bytes of the text zpFontGetGlyphName gives
constexpr int ZP_GNN_NAME_SIZE = 20;      // bytes of a letter-and-number name

// ---- Loading ---------------------------------------------------------------------------------
// Fills the font's glyphNames, encodingKind, hasDifferences, differencesWithoutBase,
// customGlyphNames and nameStyle from its Encoding entry; noWidths is 1 when the font has no
// Widths array. 0 on every path (a broken Encoding leaves the font without names).
int zpFontLoadEncoding(ZPDoc* doc, ZPFont* font, int noWidths);
// Kind of an encoding name: 0, 1, 2, or 6 for any other name (and NULL).
int zpEncodingKindFromName(const char* name);
// The kind of the Encoding entry when it is a name (directly or through a reference), else 0.
int zpFontGetEncodingKind(ZPFont* font);
// 1 when the Encoding dictionary (direct or referenced) has a Differences array.
int zpFontHasDifferences(ZPFont* font);
// 1 when the Encoding is a dictionary with Differences and without BaseEncoding; sets the font's
// noEncoding when the font dictionary has no Encoding at all.
int zpFontDiffsWithoutBase(ZPFont* font);
// A new array of 256 names (heap, tag "zpFontGetDifferences"; caller frees the array, not the
// names) holding only the names the Differences array gives (all NULL without one); NULL for a
// NULL font or when memory runs out (the error is recorded then).
const char** zpFontGetDifferences(ZPFont* font);
// 1 when the Encoding entry is the name NULL.
int zpFontEncodingIsNull(ZPFont* font);
// The symbol and platform decision for a font without a base encoding: 4 Symbol, 5 ZapfDingbats
// (both stored in encodingKind), 0 for fonts on built-in metrics, else the platform guess.
int zpFontDetectSymbolic(ZPDoc* doc, ZPFont* font);
// 1 MacRoman when the document's Producer mentions "mac" or "solaris", 2 WinAnsi for "windows",
// else 0.
int zpDocGuessPlatformEncoding(ZPDoc* doc);
// 6 for a TrueType program whose single-byte code-to-glyph table is short or maps the control
// codes; otherwise the font's encodingKind.
int zpFontTrueTypeEncodingKind(ZPFont* font);
// glyphNames from the raw font program's own Encoding array (nothing without a program).
void zpFontEncodingFromProgram(ZPFont* font);
// Clears the names of codes 32 to firstChar - 1 and lastChar + 1 to 255, unless noWidths is 1 or
// baseKind is not -1.
void zpFontTrimEncodingToWidths(ZPFont* font, int noWidths, int baseKind);

// ---- Letter-and-number glyph names -------------------------------------------------------------
// Looks at a program's Encoding array for names like G41 or c65; the last letter found (a space
// when none) and the style in styleOut (1 hexadecimal, 2 decimal; unchanged when none).
char zpGlyphNamesOddStyle(ZPArray* programEncoding, int* styleOut);
// Renames the encoding's glyphs to the program's letter-and-number names (nothing without a
// program).
void zpFontNameOddGlyphs(const char** names, ZPFont* font, ZPRawFont* rawFont);
// The name style of a 256-entry name array: 16 "uni" names, 1 hexadecimal, 2 decimal, 0 none.
int zpEncodingDetectOddStyle(const char* const* names);
// 1 when the font's raw font has a style other than 4 and 8 and its nameStyle is 1 or 2.
int zpFontHasOddGlyphNames(ZPFont* font);
// "%c%02X" (style 1 or 4) or "%c%02d"; with plain set "%c%X" or "%c%d". A new text of
// ZP_GNN_NAME_SIZE bytes (heap, tag "getOddFormatCharName"; caller frees), NULL without memory.
char* getOddFormatCharName(int code, char letter, int plain, int style);
// The letter-and-number name of a code with letter G and the font's nameStyle (new text, tag
// "zpFontGetGnnCharName"; caller frees); ".notdef" only when no text can be made.
char* zpFontGetGnnCharName(ZPFont* font, int code);
// The first of the forms G, g, G plain, g plain, C, c, C plain, c plain that the program holds
// (new text; caller frees); ".notdef" when none.
char* zpFontGetGnnCharNameX(ZPFont* font, ZPRawFont* rawFont, int code);
// The name of one form when charStrings holds a glyph of that name, else NULL (new text).
char* getOddFormatCharNameX(ZPDict* charStrings, int code, char letter, int plain, int style);
// The glyph name of a code (new text of ZP_GLYPH_NAME_SIZE bytes, tag "zpFontGetGlyphName";
// caller frees); NULL without a raw font.
char* zpFontGetGlyphName(ZPFont* font, int code);

// ---- Standard encodings and Differences --------------------------------------------------------
// Clears all 256 names, then sets those of kind (0 to 3: codes 24 to 255 of the Latin table's
// column; 4 Symbol and 5 ZapfDingbats: their built-in encodings; other kinds: none). Returns names.
const char** zpEncodingFill(const char** names, int kind);
// Applies a Differences array (runs of an integer code and names) to names. Names at codes
// outside 0 to 255 and items that are neither integers nor names are skipped. 1 when a name was
// found that is neither in the glyph list nor a small decimal number, else 0.
int zpDifferencesApply(ZPFont* font, const char** names, ZPArray* differences);
// Differences for programs whose glyph names are letters and numbers; 0 (or the result of
// zpDifferencesApply for raw styles 4 and 8).
int zpDifferencesApplyToProgram(const char** names, ZPFont* font, ZPRawFont* rawFont,
                                ZPArray* differences, int rawStyle, int encodingKind);
// The code of a glyph name in the font: Symbol and ZapfDingbats fonts their built-in code, other
// fonts the PDFDocEncoding code; names outside the list by their number. -1 when none.
int zpGlyphNameToEncodingCode(ZPFont* font, const char* name);
// 1 when the name is all decimal digits with a value below 256.
int zpGlyphNameIsSmallNumber(const char* name);
// 1 when the name has 2 to 5 characters, begins with C, G, c or g and continues with hexadecimal
// (style 1) or decimal (other styles) digits with a value below 256.
int zpGlyphNameIsOddStyle(const char* name, int style);
// 1 for letters, digits and the characters # . _ ;
int zpGlyphNameCharOk(int character);

// ---- Writing added characters back -------------------------------------------------------------
// One (code, Unicode) pair of the mappings written into a ToUnicode CMap.
struct ZPCodeUnicode {
  uint32_t code;
  uint32_t unicode;
};

// Writes the characters the thread's character map added to the font into the document.
int zpFontUpdateEncoding(ZPDoc* doc, ZPFont* font);
// Rebuilds the ToUnicode CMap of a CID font from its CIDToGID map after the map changed.
int zpFontRebuildToUnicode(ZPFont* font);
// Reads the font's Differences into 256 PDFDocEncoding codes.
int loadExistingDifferencesArray(ZPFont* font, int codes[256]);
int zpFontWriteToUnicode(ZPDoc* doc, ZPFont* font, DVKOutputMap* map, const char* name, int simple);
int zpFontWriteBfChars(FILE* file, ZPFont* font, DVKOutputMap* map, int simple);
// The code under which a CID-keyed font shows glyph gid and reads back as no text at all (the
// second glyph of a vowel that is drawn in two parts, whose text its first glyph carries): cid
// when it does both already, a code recorded earlier for the glyph without text, else a new code
// whose CIDToGIDMap and width (advance, thousandths of an em) entries the next save writes, with
// no ToUnicode entry. *widthOut (may be NULL) receives the width a reader gives the code. -1 when
// the font is not CID-keyed, has no code left, or its ToUnicode CMap gives the new code a text.
int32_t zpFontCodeForGlyphWithoutText(ZPFont* font, int32_t cid, uint32_t gid, int advance, int* widthOut);
// A new array of pairs (heap; caller frees) and their count; NULL with the error.
ZPCodeUnicode* zpFontCollectMappings(ZPFont* font, DVKOutputMap* map, int* countOut);
int zpFontWriteDifferences(ZPDoc* doc, ZPFont* font, DVKOutputMap* map, const char* name,
                           int programKind);
