// Type 1 and CFF glyph outlines: the charstring of a character code or glyph name, Type 1
// charstring decryption, the run of the charstring interpreter (fonts/zpcharstring.h) into a
// ZPFontPath with stems, stem width, alignment values and accent compositions; the eexec
// decrypting feed through which Type 1 programs are read; and look-ups between codes, glyph names
// and a program's own encoding.
#pragma once
#include <cstddef>
#include <cstdint>

struct ZPDict;
struct ZPDoc;
struct ZPFeed;
struct ZPFont;
struct ZPFontPath;
struct ZPObj;
struct ZPRawFont;
struct ZPString;
struct ZPVisual;

// The feed kind of the eexec feed.
enum : uint8_t { ZPFEED_EEXEC = 12 };

// Keys of the published Type 1 encryption.
enum : uint16_t { ZPT1_EEXEC_KEY = 55665, ZPT1_CHARSTRING_KEY = 4330 };

enum {
  ZPT1_MAX_BLUES = 14,       // BlueValues entries that count
  ZPT1_MAX_STEMSNAP = 20,    // StemSnapV entries that count
  ZPT1_RANDOM_BYTES = 4,     // random bytes at the start of the eexec section
};

// An accented glyph that the program builds from two others; glyphs are positions in the glyph
// name list (fonts/zpglyphnames.h), -1 when the name is not there.
struct ZPType1Composite {
  int32_t composite;
  int32_t base;
  int32_t baseX, baseY;
  int32_t accent;
  int32_t accentX, accentY;
};

// ---- Glyph outlines --------------------------------------------------------------------------
// The path visual of a character code of the text visual's font (its glyph names; without a text
// visual every code reads as .notdef). encodingKind (0 to 3) names the standard encoding for
// numbered glyph names. TrueType and built-in Unicode programs go to their readers; Type 3 gives
// no path. NULL for no glyph, or with the composite record (ZPType1Composite) set in the outline
// for an accented glyph built from two others.
ZPVisual* zpType1GetCharPath(ZPDoc* doc, ZPVisual* textVisual, ZPRawFont* rawFont, ZPFontPath* outline,
                             int32_t code, int encodingKind);
// The path visual of a glyph name (Type 1 and CFF programs); NULL when there is none.
ZPVisual* zpType1GetGlyphPath(ZPDoc* doc, ZPVisual* textVisual, ZPRawFont* rawFont, ZPFontPath* outline,
                              const char* glyphName);
// The path of a charstring of a raw font (kinds 2, 3, 8) with the stems, stem width and alignment
// of the glyph; the Private dictionary given (a CID glyph's font DICT's) or the raw font's. The step
// both look-ups above share, for callers that found the charstring themselves.
ZPVisual* zpType1RunCharString(ZPDoc* doc, ZPVisual* textVisual, ZPRawFont* rawFont, ZPFontPath* outline,
                               const ZPString* charString, ZPDict* privateDict, int32_t* stackCountOut,
                               float* stackOut);

// ---- Charstrings -------------------------------------------------------------------------------
// A new buffer (free()) with the charstring decrypted (key 4330) and its first lenIV bytes dropped;
// lenIV from the Private dictionary (4 when absent; -1: the charstring is copied as it is). NULL
// for an empty charstring or one not longer than lenIV.
uint8_t* zpCharStringDecrypt(const ZPString* charString, ZPDict* privateDict, size_t* lengthOut);
// A new buffer (free()) with the charstring's bytes; NULL for an empty charstring.
uint8_t* zpCharStringCopy(const ZPString* charString, size_t* lengthOut);
// Decrypts bytes in place with the published algorithm; returns the key after the last byte.
uint16_t zpType1Decrypt(uint8_t* bytes, size_t length, uint16_t key);

// The charstring of a code of a Type 1 or CFF (not CID) program, found as for drawing; NULL.
ZPString* zpType1GetCharString(ZPFont* font, int32_t code, ZPRawFont* rawFont);

// ---- The eexec feed ------------------------------------------------------------------------------
// A feed that decrypts the eexec section of a Type 1 program read from programFeed, whose four
// random bytes have already been read (fourBytes). It delivers at most length bytes (the program's
// Length2) and ends with the program feed; the program feed stays the caller's. A reset restarts
// the key and the count without rewinding the program feed. NULL with DVK_ERR_NO_MEMORY.
ZPFeed* zpEexecFeedCreate(ZPFeed* programFeed, const uint8_t* fourBytes, int64_t length);

// ---- Codes and glyph names -----------------------------------------------------------------------
// The code that the font's glyph name of code has in the raw program's own encoding, or -1.
int32_t zpRawFontGlyphCode(ZPFont* font, ZPRawFont* rawFont, int32_t code);
// The code 0 to 255 whose glyph name in the font is that very text; 0 when none.
int32_t zpRawFontFindGlyphCode(ZPFont* font, const char* glyphNameText);
// 1 when the program's own encoding names nothing but ".notdef" (or it has no 256-entry encoding).
int zpRawFontEncodingIsEmpty(ZPRawFont* rawFont);

// ---- Steps -----------------------------------------------------------------------------------------
// The charstring value found through numbered glyph names (G41, g41, C65 ...); NULL.
ZPObj* zpType1FindGlyphByNumber(ZPDict* charStrings, const char* glyphName, int32_t code, int nameStyle,
                                int encodingKind);
ZPObj* zpType1FindNumberedGlyph(ZPDict* charStrings, int32_t number, int nameStyle);
// The numbered name of form index (0 to 11: G2, g2, G1, g1, C2, c2, C1, c1, G4, g4, C4, c4) into
// out (at least 16 bytes).
void zpType1NumberedGlyphName(char* out, int32_t number, int nameStyle, int form);
// The standard font of FontDescriptor flags: Courier, Times or Helvetica, oblique or italic with
// the Italic bit. Copies into textOut (at least 20 bytes) and returns it.
const char* zpType1StandardFontName(uint32_t flags, char* textOut);
// The stem width of a glyph: the StemSnapV value closest to width, else StdVW's first value, else -1.
float zpType1GetStemSnap(ZPDict* privateDict, float width);
// The first number of the array under key, or def.
float zpType1GetFirstValue(ZPDict* privateDict, const char* key, float def);
// BlueValues (at most 14) into zones; their count (0 without BlueValues). blueScale gets BlueScale
// (0.039625 when absent).
int32_t zpType1GetBlueZones(ZPDict* privateDict, int32_t* zones, float* blueScale);
// The top alignment value of a glyph whose highest y is top, from the zones after the baseline zone.
int32_t zpType1AlignTop(const int32_t* zones, int32_t count, int32_t top);
