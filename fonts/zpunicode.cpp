#include "fonts/zpunicode.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include "content/zpdocencoding.h"
#include "fonts/dvkcharmap.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcidgiduni.h"
#include "fonts/zpcmap.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontwidths.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zprawfont.h"
#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "fonts/zptype1.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

constexpr uint32_t kSpace = 0x20;
// Values a CMap may give one code; more is cut.
constexpr int kMaxCMapValues = 100;
// Bytes of a font name looked up in the input map.
constexpr size_t kFontNameSize = 256;
// The descriptor's Symbolic and Nonsymbolic flags.
constexpr uint32_t kFlagSymbolic = 4;
constexpr uint32_t kFlagNonsymbolic = 0x20;

bool isCidFont(const ZPFont* font) { return (font->kind & ZPFONT_KIND_CID) != 0; }
bool isControlFont(const ZPFont* font) { return (font->kind & ZPFONT_KIND_CONTROL) != 0; }

// The box of a character: four floats after its first 32-bit value.
constexpr size_t kBoxOffset = 4;
void getBox(const ZPChar& c, float box[4]) { memcpy(box, c.data + kBoxOffset, 4 * sizeof(float)); }
void setBox(ZPChar& c, const float box[4]) { memcpy(c.data + kBoxOffset, box, 4 * sizeof(float)); }

ZPCharArray* copyChars(const ZPCharArray* chars) {
  return zpCharArrayCreateFrom(nullptr, chars->chars, chars->count);
}

// A character array made of one code.
struct OneChar {
  ZPChar c{};
  ZPCharArray array{1, 1, &c};
  explicit OneChar(uint32_t code) {
    c.code = static_cast<uint16_t>(code);
    c.unicode = static_cast<uint16_t>(code);
  }
};

// A growing result: an array with room, doubled as needed.
struct Growing {
  ZPCharArray* array = nullptr;
  bool start(uint64_t room) {
    array = zpCharArrayCreate(nullptr, room, "zpCMapMapChars");
    if (!array) return false;
    array->count = 0;
    return true;
  }
  bool push(const ZPChar& c) {
    if (array->count == array->capacity) {
      ZPCharArray* grown = zpCharArrayCreate(nullptr, array->capacity * 2 + 1, "zpCMapMapChars");
      if (!grown) return false;
      memcpy(grown->chars, array->chars, array->count * sizeof(ZPChar));
      grown->count = array->count;
      free(array);
      array = grown;
    }
    array->chars[array->count++] = c;
    return true;
  }
  ZPCharArray* fail() {
    free(array);
    array = nullptr;
    return nullptr;
  }
};

// The values of one code through a CMap, count clamped to the room.
int cmapValues(ZPCMap* cmap, ZPFont* font, uint32_t code, uint32_t* out) {
  for (int i = 0; i < kMaxCMapValues; i++) out[i] = 0;
  int n = zpCMapLookup(cmap, font, out, kMaxCMapValues, code);
  if (n < 0) return 0;
  return n > kMaxCMapValues ? kMaxCMapValues : n;
}

DVKOutputMap* fontOutputMap(const ZPFont* font) {
  DVKInputMap* input = zpGetInputMap();
  if (!input) return nullptr;
  char name[kFontNameSize];
  if (zpFontGetName(font, name, sizeof name) == 0) return nullptr;
  return dvkInputMapGetOutputMap(input, name);
}

// Expands every value that PDFDocEncoding gives a text of its own into that text, keeping the
// code in the second value; the array is given back as it is when no value has such a text.
ZPCharArray* expandPDFDoc(ZPCharArray* chars) {
  bool any = false;
  for (uint64_t i = 0; i < chars->count && !any; i++) any = zpPDFDocToUnicodeEntry(chars->chars[i].code);
  if (!any) return chars;
  ZPCharArray* out = zpCharArrayFromPDFDocKeepCode(chars);
  free(chars);
  return out;
}

// Glyph names, then PDFDocEncoding texts.
ZPCharArray* byGlyphNames(ZPFont* font, const ZPCharArray* chars) {
  ZPCharArray* named = zpFontCharsByGlyphName(font, chars);
  return named ? expandPDFDoc(named) : nullptr;
}

// Whether a font's encoding is the built-in one of Symbol or ZapfDingbats: their glyph names
// (alpha, a1 ...) read as the characters they draw.
bool hasSymbolEncoding(const ZPFont* font) {
  return font->encodingKind == ZPENC_KIND_SYMBOL || font->encodingKind == ZPENC_KIND_ZAPFDINGBATS;
}

// The Encoding name of a Type 0 font's dictionary, or "".
const char* encodingName(const ZPFont* font) {
  if (!font->dict) return "";
  ZPObj* value = zpDictProbe(font->dict, "Encoding");
  ZPName* name = value ? zpObjGetName(value) : nullptr;
  const char* text = name ? zpNameGetStr(name) : nullptr;
  return text ? text : "";
}

void recordNoSuchChar() {
  DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", zpGStrGet(nullptr, 0, "No such character in font"));
}

void recordNoRawFont() {
  DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", zpGStrGet(nullptr, 0, "Font has no raw Font"));
}

// Adds a code to a -1-terminated candidate list unless it is there; false when full.
bool addCandidate(int32_t* candidates, int32_t code) {
  for (int i = 0; i < ZP_UNICODE_CANDIDATES - 1; i++) {
    if (candidates[i] == code) return true;
    if (candidates[i] == -1) {
      candidates[i] = code;
      return true;
    }
  }
  return false;
}

int countCandidates(const int32_t* candidates) {
  int n = 0;
  while (n < ZP_UNICODE_CANDIDATES && candidates[n] != -1) n++;
  return n;
}

// The first code whose glyph name is name (".notdef" finds nothing).
int32_t codeOfGlyphName(const ZPFont* font, const char* name) {
  if (!name || strcmp(name, ".notdef") == 0) return -1;
  for (int c = 0; c < ZPFONT_CODES; c++) {
    if (font->glyphNames[c] && strcmp(font->glyphNames[c], name) == 0) return c;
  }
  return -1;
}

// The first code that bears the PDFDocEncoding glyph name of byte and reads as unicode.
int32_t codeOfByte(ZPFont* font, int byte, ichar unicode) {
  const char* name = zpPdfDocGlyphName(byte);
  if (!name || strcmp(name, ".notdef") == 0) return -1;
  for (int c = 0; c < ZPFONT_CODES; c++) {
    if (font->glyphNames[c] && strcmp(font->glyphNames[c], name) == 0 && zpFontCodeToUnicode(font, c) == unicode)
      return c;
  }
  return -1;
}

// Codes of 256 and more and lower-case comparison, as the many-to-one repair asks.
bool sameLetterIgnoringCase(uint32_t a, uint32_t b) {
  return icharToLower(static_cast<int>(a)) == icharToLower(static_cast<int>(b));
}

// A ToUnicode map that sends the upper- and lower-case codes of a WinAnsi font to one letter reads
// each code as the letter of its own case, and the map is corrected in memory.
void repairManyToOne(ZPFont* font, const ZPCharArray* chars, ZPCharArray* result) {
  if (!font->toUnicodeManyToOne || !font->dict || font->encodingKind != ZPENC_KIND_WINANSI ||
      font->differencesWithoutBase || !result || result->count == 0 || result->count != chars->count)
    return;
  for (uint64_t i = 0; i < result->count; i++) {
    uint32_t value = result->chars[i].code;
    uint32_t code = chars->chars[i].code;
    if (value == code || !icharIsAlpha(static_cast<int>(value)) || !sameLetterIgnoringCase(value, code)) continue;
    result->chars[i].code = static_cast<uint16_t>(code);
    if (font->toUnicode) zpCMapSetValue(font->toUnicode, code, code);
    zpFontClearUnicodeEntry(font, code);
  }
}

// Codes through the Encoding CMap (code to CID), then the CIDs through the UCS2 CMap.
ZPCharArray* throughUcs2(ZPFont* font, const ZPCharArray* chars) {
  ZPCharArray* cids = copyChars(chars);
  if (!cids) return nullptr;
  uint32_t values[kMaxCMapValues];
  for (uint64_t i = 0; i < cids->count; i++) {
    int n = cmapValues(font->encodingCMap, font, chars->chars[i].code, values);
    cids->chars[i].code = static_cast<uint16_t>(n > 0 ? values[0] : chars->chars[i].code);
  }
  ZPCharArray* out = zpCMapMapChars(font->ucs2CMap, font, cids);
  free(cids);
  return out;
}

// A zero-terminated list of the codes of an array, for the CMap's coverage test.
bool toUnicodeCoversAny(ZPFont* font, const ZPCharArray* chars) {
  uint16_t* codes = static_cast<uint16_t*>(dvkMalloc((chars->count + 1) * sizeof(uint16_t), "zpFontCharsToUnicode"));
  if (!codes) return false;
  uint64_t n = 0;
  for (uint64_t i = 0; i < chars->count; i++) {
    // Code 0 would end the list early; it is asked on its own.
    if (chars->chars[i].code == 0) {
      if (zpCMapCovers(font->toUnicode, 0) == 1) {
        free(codes);
        return true;
      }
      continue;
    }
    codes[n++] = chars->chars[i].code;
  }
  codes[n] = 0;
  bool covered = n > 0 && zpCMapCoversAny(font->toUnicode, codes) == 1;
  free(codes);
  return covered;
}

bool decideSymbolic(ZPFont* font) {
  if (font->symbolState == 0) {
    char name[kFontNameSize];
    name[0] = 0;
    zpFontGetName(font, name, sizeof name);
    font->symbolState = zpFontNameIsSymbolic(name, font->symbolFlag) ? 1 : 2;
  }
  return font->symbolState == 1;
}

// The stage after the ToUnicode map. Symbol fonts on an encoding of their own show their codes as
// they are; the built-in Symbol and ZapfDingbats encodings and Differences name their glyphs, which
// read as what they draw.
ZPCharArray* byEncoding(ZPFont* font, const ZPCharArray* chars) {
  if (decideSymbolic(font) && !hasSymbolEncoding(font) && !font->hasDifferences) return copyChars(chars);
  return byGlyphNames(font, chars);
}

// Codes through the ToUnicode map, each stretch of codes it does not list through the font's
// encoding: a map of a few codes says nothing of the others, and other readers read those by the
// encoding too.
ZPCharArray* throughToUnicode(ZPFont* font, const ZPCharArray* chars) {
  if (chars->count == 0) return copyChars(chars);
  auto listed = [&](uint64_t i) { return zpCMapCovers(font->toUnicode, chars->chars[i].code) == 1; };
  ZPCharArray* out = nullptr;
  for (uint64_t start = 0; start < chars->count;) {
    bool covered = listed(start);
    uint64_t end = start + 1;
    while (end < chars->count && listed(end) == covered) end++;
    ZPCharArray piece{end - start, end - start, chars->chars + start};
    ZPCharArray* mapped = covered ? zpCMapMapChars(font->toUnicode, font, &piece) : byEncoding(font, &piece);
    if (mapped && out) {
      int rc = zpCharArrayAppend(&out, mapped);
      free(mapped);
      mapped = rc ? nullptr : out;
    }
    if (!mapped) {
      free(out);
      return nullptr;
    }
    out = mapped;
    start = end;
  }
  return out;
}

ichar* textOfChars(const ZPCharArray* chars) {
  auto* text = static_cast<ichar*>(dvkMalloc((chars->count + 1) * sizeof(ichar), "zpFontCodeToUnicodeStr"));
  if (!text) return nullptr;
  for (uint64_t i = 0; i < chars->count; i++) text[i] = chars->chars[i].code;
  text[chars->count] = 0;
  return text;
}

ichar* textOfUnit(uint32_t unit) {
  auto* text = static_cast<ichar*>(dvkMalloc(2 * sizeof(ichar), "zpFontCodeToUnicodeStr"));
  if (!text) return nullptr;
  text[0] = static_cast<ichar>(unit);
  text[1] = 0;
  return text;
}

bool isHighSurrogate(uint32_t v) { return v >= 0xD800 && v <= 0xDBFF; }
bool isLowSurrogate(uint32_t v) { return v >= 0xDC00 && v <= 0xDFFF; }

// ---- The ligature table: Windows-1252 texts and the one character each stands for -------------
struct Ligature {
  uint16_t unicode;
  const char* text;
};

constexpr Ligature kLigatures[] = {
    {0xE002, ""},       {0xFB00, "ff"},     {0xFB01, "fi"},     {0xFB02, "fl"},     {0xFB03, "ffi"},
    {0xFB04, "ffl"},    {0xFB05, "ft"},     {0xFB06, "st"},     {0x0131, "i"},      {0x0132, "IJ"},
    {0x0133, "ij"},     {0x013D, "L\x92"},  {0x013E, "l\x92"},  {0x013F, "L\xB7"},  {0x0140, "l\xB7"},
    {0x0141, "L"},      {0x0142, "l"},      {0x0149, "\x92n"},  {0x0152, "\x8C"},   {0x0153, "\x9C"},
    {0x0160, "\x8A"},   {0x0161, "\x9A"},   {0x0178, "\xFF"},   {0x017D, "Z"},      {0x017E, "\x9E"},
    {0x0192, "\x83"},   {0x01A0, "O'"},     {0x01A1, "o'"},     {0x01AF, "U'"},     {0x01B0, "u'"},
    {0x01C4, "DZ"},     {0x01C5, "D\x9E"},  {0x01C6, "d\x9E"},  {0x01C7, "LJ"},     {0x01C8, "Lj"},
    {0x01C9, "lj"},     {0x01CA, "NJ"},     {0x01CA, "NJ"},     {0x01CB, "Nj"},     {0x01CC, "nj"},
    {0x01F1, "DZ"},     {0x01F2, "Dz"},     {0x01F3, "dz"},     {0x2013, "\x96"},   {0x2014, "\x97"},
    {0x2019, "\x92"},   {0x201A, ","},      {0x201C, "\x93"},   {0x201D, "\x94"},   {0x201E, "\x84"},
    {0x2018, "'"},      {0x2020, "\x86"},   {0x2021, "/"},      {0x2022, "\x95"},   {0x2024, "."},
    {0x2025, ".."},     {0x2026, "\x85"},   {0x2027, "\xB7"},   {0x2030, "\x89"},   {0x2032, "\x92"},
    {0x2033, "\x94"},   {0x2034, "\x92\x92\x92"}, {0x2035, "\x91"}, {0x2036, "\x93"}, {0x2037, "\x91\x91\x91"},
    {0x2038, "^"},      {0x2039, "\x8B"},   {0x203A, "\x9B"},   {0x203C, "!!"},     {0x203D, "?!"},
    {0x203E, "-"},      {0x2044, "/"},
    {0x2070, "0"},      {0x2071, "1"},      {0x2072, "2"},      {0x2073, "3"},      {0x2074, "4"},
    {0x2075, "5"},      {0x2076, "6"},      {0x2077, "7"},      {0x2078, "8"},      {0x2079, "9"},
    {0x2080, "0"},      {0x2081, "1"},      {0x2082, "2"},      {0x2083, "3"},      {0x2084, "4"},
    {0x2085, "5"},      {0x2086, "6"},      {0x2087, "7"},      {0x2088, "8"},      {0x2089, "9"},
    {0x20AC, "\x80"},   {0x2100, "a/c"},    {0x2101, "a/s"},    {0x2102, "C"},      {0x2103, "\xB0" "C"},
    {0x2105, "c/o"},    {0x2106, "c/u"},    {0x2109, "\xB0" "F"}, {0x2114, "lb"},   {0x2115, "'N'"},
    {0x2116, "No"},     {0x2117, "(p)"},    {0x2120, "SM"},     {0x2121, "TEL"},    {0x2122, "\x92"},
    {0x2153, "1/3"},    {0x2154, "2/3"},    {0x2155, "1/5"},    {0x2156, "2/5"},    {0x2157, "3/5"},
    {0x2158, "4/5"},    {0x2159, "1/6"},    {0x215A, "5/6"},    {0x215B, "1/8"},    {0x215C, "3/8"},
    {0x215D, "5/8"},    {0x215E, "7/8"},    {0x215F, "1/"},
    {0x2160, "I"},      {0x2161, "II"},     {0x2162, "III"},    {0x2163, "IV"},     {0x2164, "V"},
    {0x2165, "VI"},     {0x2166, "VII"},    {0x2167, "VIII"},   {0x2168, "IX"},     {0x2169, "X"},
    {0x216A, "XI"},     {0x216B, "XII"},
    {0x2171, "ii"},     {0x2172, "iii"},    {0x2173, "iv"},     {0x2174, "v"},      {0x2175, "vi"},
    {0x2176, "vii"},    {0x2177, "viii"},   {0x2178, "ix"},     {0x2179, "x"},      {0x217A, "xi"},
    {0x217B, "xii"},
    {0x2212, "-"},      {0x02BB, "'"},      {0x02BC, "'"},      {0x02BD, "`"},      {0x02C4, "^"},
};
static_assert(sizeof kLigatures / sizeof kLigatures[0] == 148, "the ligature table has 148 entries");

// The ligature character of several CMap values, or -1. Only texts of Latin-1 characters are
// asked: the table holds byte texts, and the low bytes of other values (a surrogate pair, say)
// would spell a text that is not there.
int32_t ligatureOf(const uint32_t* values, int n) {
  char text[kMaxCMapValues + 1];
  for (int i = 0; i < n; i++) {
    if (values[i] < 0x20 || values[i] > 0xFF) return -1;
    text[i] = static_cast<char>(values[i]);
  }
  text[n] = 0;
  return zpLigatureNameToUnicode(text);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Code to Unicode

ichar zpFontCodeToUnicode(ZPFont* font, uint32_t code) {
  // The blank marker reads as a space everywhere, with or without a font.
  if (code == ZP_BLANK_MARKER) return static_cast<ichar>(kSpace);
  if (!font) return static_cast<ichar>(code);
  if (isControlFont(font)) return static_cast<ichar>(code);
  if (code < ZPFONT_CODES && font->unicodeCache[code]) return font->unicodeCache[code];
  OneChar one(code);
  ZPCharArray* result = zpFontCharsToUnicode(font, &one.array);
  if (!result) return 0;
  if (result->count == 0) {
    free(result);
    return 0;
  }
  ichar value = result->chars[0].code;
  uint64_t count = result->count;
  free(result);
  // Control characters (a tab, a line feed) are shown as a space; not cached, so that the code
  // is asked again once its map changes.
  if (value < 32) return static_cast<ichar>(kSpace);
  if (code >= 33 && code < ZPFONT_CODES && count == 1) font->unicodeCache[code] = value;
  return value;
}

ichar* zpFontCodeToUnicodeStr(ZPFont* font, uint32_t code) {
  if (code == ZP_BLANK_MARKER) return textOfUnit(kSpace);
  if (!font || isControlFont(font)) return textOfUnit(code);
  if (code >= 32 && code < ZPFONT_CODES && font->unicodeCache[code]) {
    uint32_t cached = font->unicodeCache[code];
    return textOfUnit(cached == ZP_BLANK_MARKER ? kSpace : cached);
  }
  OneChar one(code);
  ZPCharArray* result = zpFontCharsToUnicode(font, &one.array);
  if (!result) return nullptr;
  if (result->count == 0) {
    free(result);
    return nullptr;
  }
  ichar* text;
  if (result->count == 1) {
    zpFontMarkBlankCodes(font, result);
    uint32_t value = result->chars[0].code;
    if (value == ZP_BLANK_MARKER) value = kSpace;
    if (code >= 33 && code < ZPFONT_CODES) font->unicodeCache[code] = static_cast<uint16_t>(value);
    text = textOfUnit(value);
  } else {
    text = textOfChars(result);
  }
  free(result);
  return text;
}

ZPCharArray* zpFontCharsToUnicodeRaw(ZPFont* font, const ZPCharArray* chars) {
  if (!font || !chars) return nullptr;
  if (isControlFont(font)) return copyChars(chars);

  if (ZPCharArray* added = zpFontMapThroughOutputMap(font, chars)) return added;

  if (isCidFont(font)) {
    if (font->toUnicode) {
      if (ZPCharArray* mapped = zpCMapMapChars(font->toUnicode, font, chars)) return mapped;
    } else if (font->encodingCMap && font->ucs2CMap) {
      if (ZPCharArray* mapped = throughUcs2(font, chars)) return mapped;
    }
    if (ZPCharArray* mapped = zpFontCharsByCidTable(font, chars)) return mapped;
  }

  if (font->toUnicode) {
    uint32_t flags = font->descriptorFlags;
    bool symbolicOwnEncoding = (flags & kFlagSymbolic) && font->encodingKind == ZPENC_KIND_OTHER;
    // A font that says it is Nonsymbolic and not Symbolic reads its glyph names instead.
    bool nonsymbolic = (flags & (kFlagSymbolic | kFlagNonsymbolic)) == kFlagNonsymbolic;
    if (symbolicOwnEncoding) {
      if (ZPCharArray* mapped = zpCMapMapChars(font->toUnicode, font, chars)) return mapped;
    } else if (!nonsymbolic && toUnicodeCoversAny(font, chars)) {
      if (ZPCharArray* mapped = throughToUnicode(font, chars)) return mapped;
    }
  }

  return byEncoding(font, chars);
}

ZPCharArray* zpFontCharsToUnicode(ZPFont* font, const ZPCharArray* chars) {
  ZPCharArray* result = zpFontCharsToUnicodeRaw(font, chars);
  if (result && font) repairManyToOne(font, chars, result);
  return result;
}

int zpFontIsSpaceCode(ZPFont* font, uint32_t code) {
  if (!font) return code == kSpace;
  if (font->toUnicode) {
    uint32_t values[kMaxCMapValues];
    int n = cmapValues(font->toUnicode, font, code, values);
    return n == 1 && values[0] == kSpace;
  }
  return code < ZPFONT_CODES && font->glyphNames[code] && strcmp(font->glyphNames[code], "space") == 0;
}

void zpFontMarkBlankCodes(ZPFont* font, ZPCharArray* chars) {
  if (!font || !chars) return;
  for (uint64_t i = 0; i < chars->count; i++) {
    ZPChar& c = chars->chars[i];
    // Whether an unknown glyph draws anything is learnt from its outline, which the font program
    // gives; until a program is read the glyph counts as inked.
    if (zpFontGetBlankGlyphState(font, c.unicode) != ZPFONT_GLYPH_BLANK || c.code == kSpace) continue;
    ichar mapped = zpFontCodeToUnicode(font, c.code);
    if (mapped != kSpace && mapped != ZP_BLANK_MARKER && !icharIsRTL(mapped)) c.code = static_cast<uint16_t>(ZP_BLANK_MARKER);
  }
}

// ---------------------------------------------------------------------------------------------
// Caches

void zpFontResetUnicodeCache(ZPFont* font) {
  if (!font) return;
  memset(font->unicodeCache, 0, sizeof font->unicodeCache);
  memset(font->glyphReadKey, 0, sizeof font->glyphReadKey);
  free(font->mappedUnicode);
  font->mappedUnicode = nullptr;
  font->mappedUnicodeSize = 0;
}

void zpFontClearUnicodeEntry(ZPFont* font, uint32_t code) {
  if (font && code < ZPFONT_CODES) font->unicodeCache[code] = 0;
}

void zpFontCacheUnicode(ZPFont* font, uint32_t code, const ZPCharArray* chars) {
  if (!font || !chars || chars->count != 1 || code < 33 || code >= ZPFONT_CODES) return;
  font->unicodeCache[code] = chars->chars[0].code;
}

// ---------------------------------------------------------------------------------------------
// ToUnicode and the mapping stages

int zpFontReadToUnicode(ZPDoc* doc, ZPDict* fontDict, ZPCMap** cmapOut) {
  if (cmapOut) *cmapOut = nullptr;
  if (!doc || !fontDict) return 0;
  ZPObj* value = zpDictProbe(fontDict, "ToUnicode");
  ZPStream* stream = value ? zpObjGetStream(value) : nullptr;
  if (!stream) return 0;
  // A context of its own: a font is loaded while a page's content runs in the document's context.
  ZPParseContext* context = zpParseContextCreate(doc, nullptr, nullptr);
  // A map damaged near its end (a misspelt operator, a cut last line) keeps what it read.
  int prior = dvkErrorGetCode();
  ZPCMap* cmap = context ? zpCMapReadStream(context, stream, 1) : nullptr;
  if (context) {
    if (!cmap) zpCMapStackReset(context);
    zpParseContextFree(context);
  }
  zpStreamReleaseFeeds(stream);
  if (!cmap || (!prior && dvkErrorGetCode())) {
    dvkTrace(__FILE__, __LINE__, "*** Error reading ToUnicode map\n");
    // A map that does not read leaves the font without one; the font still loads.
    dvkErrorClear();
  }
  if (cmap && !zpCMapHasTextValues(cmap)) {
    // A map of nothing but U+FFFD says nothing of the text: the next stage (the glyph names) reads.
    dvkTrace(__FILE__, __LINE__, "*** ToUnicode map gives no text\n");
    zpCMapFree(cmap);
    cmap = nullptr;
  }
  if (cmapOut) *cmapOut = cmap;
  else if (cmap) zpCMapFree(cmap);
  return 0;
}

ichar* zpFontCodeToUnicodeCallback(uint32_t code, void* fontPointer) {
  auto* font = static_cast<ZPFont*>(fontPointer);
  if (!font) return nullptr;
  OneChar one(code);
  ZPCharArray* result =
      font->toUnicode ? zpCMapMapChars(font->toUnicode, font, &one.array) : byGlyphNames(font, &one.array);
  if (!result) return nullptr;
  ichar* text = textOfChars(result);
  free(result);
  return text;
}

ZPCharArray* zpFontMapThroughOutputMap(ZPFont* font, const ZPCharArray* chars) {
  if (!font || !chars) return nullptr;
  DVKOutputMap* map = fontOutputMap(font);
  if (!map) return nullptr;
  ZPCharArray* result = zpCharArrayCreate(nullptr, 2 * chars->count + 10, "zpFontMapThroughOutputMap");
  if (!result) return nullptr;
  result->count = 0;
  if (dvkOutputMapMapChars(map, result, chars, zpFontCodeToUnicodeCallback, font) != 0) {
    free(result);
    return nullptr;
  }
  return result;
}

ZPCharArray* zpCMapMapChars(ZPCMap* cmap, ZPFont* font, const ZPCharArray* chars) {
  if (!cmap || !chars) return nullptr;
  Growing out;
  if (!out.start(2 * chars->count + 10)) return nullptr;
  uint32_t values[kMaxCMapValues];
  for (uint64_t i = 0; i < chars->count; i++) {
    const ZPChar& in = chars->chars[i];
    int n = cmapValues(cmap, font, in.code, values);
    if (n <= 0) continue;
    ZPChar c = in;
    if (n == 1) {
      c.code = static_cast<uint16_t>(values[0]);
      if (!out.push(c)) return out.fail();
      continue;
    }
    int32_t ligature = ligatureOf(values, n);
    if (ligature >= 0) {
      c.code = static_cast<uint16_t>(ligature);
      if (!out.push(c)) return out.fail();
      continue;
    }
    // The box is shared in equal parts; the two halves of a surrogate pair are one character.
    int parts = 0;
    for (int k = 0; k < n; k++) parts += !(k > 0 && isLowSurrogate(values[k]) && isHighSurrogate(values[k - 1]));
    float box[4];
    getBox(in, box);
    float width = (box[2] - box[0]) / static_cast<float>(parts);
    int part = -1;
    for (int k = 0; k < n; k++) {
      if (!(k > 0 && isLowSurrogate(values[k]) && isHighSurrogate(values[k - 1]))) part++;
      float sub[4] = {box[0] + static_cast<float>(part) * width, box[1], box[0] + static_cast<float>(part + 1) * width,
                      box[3]};
      c.code = static_cast<uint16_t>(values[k]);
      setBox(c, sub);
      if (!out.push(c)) return out.fail();
    }
  }
  return out.array;
}

namespace {

// What one glyph name reads as; the code itself when the name says nothing.
uint16_t readGlyphName(ZPFont* font, const char* name, uint16_t code, bool symbolNames, int zapf) {
  uint32_t values[2];
  if (symbolNames && zpGlyphNameToUnicode(name, values, 2, zapf) == 1 && values[0] <= 0xFFFF)
    return static_cast<uint16_t>(values[0]);
  int byte = symbolNames ? -1 : zpGlyphNameToEncodingCode(font, name);
  if (byte != -1 && byte != 0) return static_cast<uint16_t>(byte);
  int32_t unicode = zpGlyphListIndexToUnicode(zpGlyphListIndex(name));
  if (unicode >= 0) return static_cast<uint16_t>(unicode);
  // Names like uni20AC and u1F600 name their character.
  if (zpGlyphNameToUnicode(name, values, 2, 0) == 1 && values[0] <= 0xFFFF) return static_cast<uint16_t>(values[0]);
  return code;
}

}  // namespace

ZPCharArray* zpFontCharsByGlyphName(ZPFont* font, const ZPCharArray* chars) {
  if (!font || !chars) return nullptr;
  ZPCharArray* out = copyChars(chars);
  if (!out) return nullptr;
  // The glyphs of symbol fonts read as what they draw (alpha as U+03B1), not as the code the
  // name has in the font's built-in encoding.
  const bool symbolNames = hasSymbolEncoding(font) || decideSymbolic(font);
  int zapf = font->encodingKind == ZPENC_KIND_ZAPFDINGBATS;
  if (symbolNames && !zapf) {
    char name[kFontNameSize];
    name[0] = 0;
    zpFontGetName(font, name, sizeof name);
    zapf = strstr(name, "Dingbats") != nullptr;
  }
  // Everything a name's reading depends on besides the name itself.
  const uint32_t key = 1u | (symbolNames ? 2u : 0u) | (zapf ? 4u : 0u) | (uint32_t(font->encodingKind) << 8) |
                       (uint32_t(font->nameStyle) << 16);
  for (uint64_t i = 0; i < out->count; i++) {
    ZPChar& c = out->chars[i];
    uint32_t code = chars->chars[i].code;
    if (zpFontIsBlankGlyph(font, static_cast<int32_t>(code))) {
      c.code = static_cast<uint16_t>(code == kSpace ? kSpace : ZP_BLANK_MARKER);
      continue;
    }
    if (code >= ZPFONT_CODES) continue;
    const char* name = font->glyphNames[code];
    if (!name) continue;
    if (font->glyphReadKey[code] != key || font->glyphReadName[code] != name) {
      font->glyphReadValue[code] = readGlyphName(font, name, static_cast<uint16_t>(code), symbolNames, zapf);
      font->glyphReadName[code] = name;
      font->glyphReadKey[code] = key;
    }
    c.code = font->glyphReadValue[code];
  }
  return out;
}

ZPCharArray* zpFontCharsByCidTable(ZPFont*, const ZPCharArray*) {
  // The (code, Unicode) table belongs to a CID TrueType program; without a program read there is
  // no table, and the stage gives nothing.
  return nullptr;
}

int32_t zpLigatureNameToUnicode(const char* text) {
  if (!text) return -1;
  // Reverse CMap look-ups ask for every multi-value code of a CMap: a table by text, where the
  // first of two equal texts keeps its place.
  static const std::unordered_map<std::string_view, int32_t> byText = [] {
    std::unordered_map<std::string_view, int32_t> table;
    for (const Ligature& ligature : kLigatures) table.emplace(ligature.text, ligature.unicode);
    return table;
  }();
  auto found = byText.find(text);
  return found == byText.end() ? -1 : found->second;
}

ichar zpUnicodePairLookup(ichar key, const ichar* pairs, int32_t count) {
  if (!pairs || count <= 0) return 0;
  int32_t low = 0, high = count - 1;
  while (low <= high) {
    int32_t middle = low + (high - low) / 2;
    ichar k = pairs[2 * middle];
    if (k == key) return pairs[2 * middle + 1];
    if (k < key) low = middle + 1;
    else high = middle - 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Unicode to code

int32_t zpMappedUnicodeLutGet(ZPFont* font, ichar unicode) {
  if (!font || !font->mappedUnicode || unicode >= font->mappedUnicodeSize) return 0;
  return font->mappedUnicode[unicode];
}

int zpMappedUnicodeLutSet(ZPFont* font, ichar unicode, int32_t code) {
  if (!font) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpMappedUnicodeLutSet: no font");
    return DVK_ERR_INVALID_ARG;
  }
  if (unicode >= font->mappedUnicodeSize) {
    int32_t size = font->mappedUnicodeSize > 0 ? font->mappedUnicodeSize : 256;
    while (size <= unicode) size *= 2;
    auto* grown = static_cast<int32_t*>(
        dvkRealloc(font->mappedUnicode, static_cast<size_t>(size) * sizeof(int32_t), "zpMappedUnicodeLutSet"));
    if (!grown) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    memset(grown + font->mappedUnicodeSize, 0,
           static_cast<size_t>(size - font->mappedUnicodeSize) * sizeof(int32_t));
    font->mappedUnicode = grown;
    font->mappedUnicodeSize = size;
  }
  font->mappedUnicode[unicode] = code;
  return 0;
}

uint32_t zpMappedUnicodeLutSize(ZPFont* font) {
  return font && font->mappedUnicodeSize > 0 ? static_cast<uint32_t>(font->mappedUnicodeSize) : 0;
}

int32_t zpFontUnicodeToCode(ZPFont* font, ichar unicode, int noCheck) {
  if (!font) return unicode;
  int32_t cached = zpMappedUnicodeLutGet(font, unicode);
  if (cached == -1) {
    recordNoSuchChar();
    return -1;
  }
  if (cached != 0) return cached;

  int32_t candidates[ZP_UNICODE_CANDIDATES];
  zpFontUnicodeToCodeRaw(font, unicode, noCheck, candidates);
  if (!noCheck) return zpFontLookupChar(font, candidates, unicode);

  int32_t code = candidates[0];
  if (unicode == kSpace && code != -1) {
    int missing = 0;
    float width = zpFontGetCodeWidthCached(font, code, kSpace, &missing, nullptr);
    if (width == 0 || missing) code = ZP_BLANK_MARKER;
  }
  if (dvkErrorGetCode() != ZP_STATUS_ZERO_WIDTH) zpMappedUnicodeLutSet(font, unicode, code);
  return code;
}

int zpFontUnicodeToCodeRaw(ZPFont* font, ichar unicode, int noCheck, int32_t* candidates) {
  if (!candidates) return 0;
  for (int i = 0; i < ZP_UNICODE_CANDIDATES; i++) candidates[i] = -1;
  if (!font) return 0;

  // 1. A character editing added to the font.
  DVKOutputMap* added = fontOutputMap(font);
  if (added) {
    const ichar text[2] = {unicode, 0};
    int32_t code = dvkOutputMapFindEntry(added, text);
    if (code >= 0 && code != static_cast<int32_t>(ZP_BLANK_MARKER)) {
      candidates[0] = code;
      return 1;
    }
  }

  // 2. The ToUnicode map backwards.
  if (font->toUnicode) {
    int error = 0;
    int32_t code = zpFontCMapReverseLookup(font, font->toUnicode, unicode, &error, noCheck);
    if (error) return 0;
    if (code >= 0) {
      const ichar* text = added && code < DVK_OUTPUT_MAP_SLOTS ? added->entries[code] : nullptr;
      if (text && text[0] != unicode) {
        dvkTrace(__FILE__, __LINE__, "Input map overrides unimap for raw %d\n", code);
      } else {
        candidates[0] = code;
        return 1;
      }
    }
  }

  // 3. The UCS2 map backwards to CIDs, then the Encoding map backwards to codes. Every CID of
  // the value is tried: CJK encodings show Latin letters with proportional CIDs, which are not the
  // first CID of their value.
  if (font->ucs2CMap && font->encodingCMap) {
    int32_t cids[ZP_CMAP_REVERSE_CODES + 1];
    int32_t codes[ZP_CMAP_REVERSE_CODES + 1];
    for (int32_t& c : cids) c = -1;
    zpCMapFindCodes(font->ucs2CMap, font, unicode, cids);
    for (int i = 0; i < ZP_CMAP_REVERSE_CODES && cids[i] >= 0; i++) {
      for (int32_t& c : codes) c = -1;
      zpCMapFindCodes(font->encodingCMap, font, static_cast<uint32_t>(cids[i]), codes);
      for (int k = 0; k < ZP_CMAP_REVERSE_CODES && codes[k] >= 0; k++) {
        if (!addCandidate(candidates, codes[k])) break;
      }
    }
    int n = countCandidates(candidates);
    if (n > 0) return n;
  }

  // 4. CID fonts: the program's table for Identity encodings, else the Encoding map backwards.
  if (isCidFont(font)) {
    if (font->toUnicode || font->ucs2CMap || !font->encodingCMap) return 0;
    int32_t code = strstr(encodingName(font), "Identity")
                       ? zpFontCodeFromCidTable(font, unicode)
                       : zpFontCMapReverseLookup(font, font->encodingCMap, unicode, nullptr, noCheck);
    candidates[0] = code;
    return code >= 0 ? 1 : 0;
  }

  // 5. Simple fonts: by byte, by glyph name, or the value itself.
  int32_t code;
  if (unicode < 256) {
    code = codeOfByte(font, unicode, unicode);
  } else {
    uint32_t index = zpUnicodeToGlyphListIndex(unicode);
    if (index != 0xFFFFFFFFu) {
      code = codeOfGlyphName(font, zpGlyphListGetName(static_cast<int>(index)));
    } else {
      int byte = zpUnicodeToPDFDoc(unicode);
      code = byte >= 0 ? codeOfByte(font, byte, unicode) : unicode;
    }
  }
  candidates[0] = code;
  return code >= 0 ? 1 : 0;
}

int32_t zpFontCMapReverseLookup(ZPFont* font, ZPCMap* cmap, ichar unicode, int* errorOut, int noCheck) {
  if (!font || !cmap) return -1;
  int32_t code = zpCMapFindCode(cmap, font, unicode);
  if (code < 0) return -1;
  if (font->rawFont && zpFontGetFileType(font) == ZPFONT_FILE_TRUETYPE && !noCheck) {
    int32_t codes[2] = {code, -1};
    int rc = zpFontCheckChar(font, unicode, codes, nullptr, 1);
    if (rc != 0) {
      if (errorOut) *errorOut = rc;
      return -1;
    }
  }
  if (font->toUnicodeManyToOne && icharIsAlpha(unicode) && static_cast<uint32_t>(code) != unicode &&
      sameLetterIgnoringCase(static_cast<uint32_t>(code), unicode))
    code = unicode;
  return code;
}

int32_t zpFontCodeFromCidTable(ZPFont* font, ichar unicode) {
  // The program's (code, Unicode) table is its Windows cmap read backwards: the code is the glyph
  // the cmap gives the value. Other cmaps give no table.
  ZPRawFont* raw = font ? font->rawFont : nullptr;
  const ZPTTProgram* program = raw && raw->kind == ZPRAW_KIND_CIDTYPE2 ? zpRawFontGetTTProgram(raw) : nullptr;
  if (!program || program->cmapPlatform != 3) return -1;
  int32_t glyph = zpTTProgramGlyphOfUnicode(program, unicode);
  return glyph > 0 && glyph < program->numGlyphs ? glyph : -1;
}

// ---------------------------------------------------------------------------------------------
// Checks

int zpFontCheckChar(ZPFont* font, ichar unicode, const int32_t* codes, int* hasWidthOut, int noCheck) {
  if (hasWidthOut) *hasWidthOut = 1;
  if (!font || !font->dict || unicode == ZP_BLANK_MARKER || unicode == 0x09 || unicode == 0x0A || unicode == 0x0D)
    return 0;
  if (icharIsSpace(unicode) && unicode != kSpace && unicode != 0x2008) return 0;
  if (DVKOutputMap* added = fontOutputMap(font)) {
    const ichar text[2] = {unicode, 0};
    if (dvkOutputMapFindEntry(added, text) >= 0) return 0;
  }
  if (!font->rawFont) {
    recordNoRawFont();
    return DVK_ERR_NOT_AVAILABLE;
  }
  int fileType = zpFontGetFileType(font);
  bool trueType = fileType == ZPFONT_FILE_TRUETYPE || fileType == ZPFONT_FILE_CIDTYPE2;
  int32_t code;
  if ((codes || (!font->hasDifferences && trueType)) && fileType != ZPFONT_FILE_CIDTYPE2) {
    int32_t candidates[2] = {unicode, -1};
    if (fileType == ZPFONT_FILE_TRUETYPE && font->toUnicode) {
      candidates[0] = zpFontCMapReverseLookup(font, font->toUnicode, unicode, nullptr, 1);
    }
    code = zpFontLookupChar(font, candidates, unicode);
  } else {
    code = zpFontUnicodeToCode(font, unicode, noCheck);
  }
  if (code == -1) {
    recordNoSuchChar();
    return DVK_ERR_NOT_AVAILABLE;
  }
  if (code == static_cast<int32_t>(ZP_BLANK_MARKER) && hasWidthOut) *hasWidthOut = 0;
  if (dvkErrorGetCode() == ZP_STATUS_ZERO_WIDTH) {
    if (hasWidthOut) *hasWidthOut = 0;
    dvkErrorClear();
  }
  return 0;
}

bool zpFontShowsChar(ZPFont* font, ichar unicode) {
  int hasGlyph = 1;
  int rc = zpFontCheckChar(font, unicode, nullptr, &hasGlyph, 0);
  dvkErrorClear();
  return rc == 0 && hasGlyph;
}

namespace {
enum class ProgramAnswer { kSkip, kAccept, kZeroWidth, kFail };

bool isSpaceCharacter(ichar unicode) { return unicode == kSpace || icharIsSpace(unicode); }

// Whether the glyph a TrueType program gives is a real one: not .notdef, inside the program, and
// (with needData) one whose data the glyph table holds.
bool realTrueTypeGlyph(const ZPTTProgram* program, int32_t glyph, bool needData) {
  if (!program || glyph <= 0 || glyph >= program->numGlyphs) return false;
  if (!needData) return true;
  return program->workingLoca && program->workingLoca[glyph] > 0;
}

// Whether the font's program has a glyph for the candidate code of the Unicode value.
ProgramAnswer programHoldsCandidate(ZPFont* font, int32_t candidate, ichar unicode, bool genuineZero) {
  ZPRawFont* raw = font->rawFont;
  switch (raw->kind) {
    case ZPRAW_KIND_CIDTYPE2: {
      if (isSpaceCharacter(unicode) || unicode == 0xA0) return ProgramAnswer::kAccept;
      const ZPTTProgram* program = zpRawFontGetTTProgram(raw);
      bool symbol = program && (program->cmapPlatform == 3 || program->cmapPlatform == 0) && program->cmapEncoding == 0;
      int32_t glyph = symbol ? zpTTCodeToGlyph(font, raw, candidate, nullptr) : zpTTGlyphOfCode(program, font, candidate);
      return realTrueTypeGlyph(program, glyph, true) ? ProgramAnswer::kAccept : ProgramAnswer::kSkip;
    }
    case ZPRAW_KIND_TRUETYPE: {
      if (isSpaceCharacter(unicode)) return ProgramAnswer::kAccept;
      if (candidate > 255) return ProgramAnswer::kSkip;
      int32_t glyph = candidate == static_cast<int32_t>(unicode) && font->toUnicode
                          ? zpTTGlyphOfUnicode(font, raw, unicode)
                          : zpTTCodeToGlyph(font, raw, candidate, nullptr);
      return realTrueTypeGlyph(zpRawFontGetTTProgram(raw), glyph, false) ? ProgramAnswer::kAccept : ProgramAnswer::kSkip;
    }
    case ZPRAW_KIND_TYPE1:
    case ZPRAW_KIND_TYPE1C: {
      if (candidate >= 0 && candidate <= 255) {
        const char* name = font->glyphNames[candidate];
        if (!name) return ProgramAnswer::kFail;
        ZPName* key = strcmp(name, ".notdef") != 0 ? zpNameFind(name) : nullptr;
        if (key && raw->charStrings && zpDictFind(raw->charStrings, key))
          return genuineZero ? ProgramAnswer::kZeroWidth : ProgramAnswer::kAccept;
      }
      if ((raw->nameStyle || font->customGlyphNames) && unicode < 256 && raw->charStrings &&
          zpType1FindGlyphByNumber(raw->charStrings, font->glyphNames[unicode], static_cast<int32_t>(unicode),
                                   raw->nameStyle, font->encodingKind))
        return ProgramAnswer::kAccept;
      return ProgramAnswer::kSkip;
    }
    case ZPRAW_KIND_CIDTYPE0: {
      ZPObj* encoding = zpDictProbe(font->dict, "Encoding");
      const char* name = encoding && encoding->kind == ZPOBJ_NAME ? zpNameGetStr(encoding->payload.name) : nullptr;
      if (name && !strstr(name, "Identity") && font->encodingCMap) {
        uint32_t cid = 0;
        return zpCMapLookup(font->encodingCMap, font, &cid, 1, static_cast<uint32_t>(candidate)) >= 1
                   ? ProgramAnswer::kAccept
                   : ProgramAnswer::kSkip;
      }
      for (int32_t i = 0; raw->cidList && i < raw->cidCount; i++)
        if (raw->cidList[i] == static_cast<uint32_t>(candidate)) return ProgramAnswer::kAccept;
      return ProgramAnswer::kSkip;
    }
    default:
      return ProgramAnswer::kSkip;
  }
}
}  // namespace

int32_t zpFontLookupChar(ZPFont* font, const int32_t* candidates, ichar unicode) {
  if (!font || !candidates || candidates[0] == -1) {
    if (font) zpMappedUnicodeLutSet(font, unicode, -1);
    recordNoSuchChar();
    return -1;
  }
  if (!font->rawFont) {
    recordNoRawFont();
    return -1;
  }
  int fileType = zpFontGetFileType(font);
  for (int i = 0; i < ZP_UNICODE_CANDIDATES && candidates[i] != -1; i++) {
    int32_t candidate = candidates[i];
    int missing = 0, zeroOk = 0;
    float width = zpFontGetCodeWidthCached(font, candidate, unicode, &missing, &zeroOk);
    if (width == 0 && !zeroOk) continue;
    if (unicode == kSpace && missing) continue;
    if (candidate == static_cast<int32_t>(ZP_BLANK_MARKER) || fileType == ZPFONT_FILE_UNIFONT ||
        fileType == ZPFONT_FILE_TYPE3) {
      zpMappedUnicodeLutSet(font, unicode, candidate);
      return candidate;
    }
    ProgramAnswer answer = programHoldsCandidate(font, candidate, unicode, width == 0 && zeroOk);
    if (answer == ProgramAnswer::kFail) break;
    if (answer == ProgramAnswer::kZeroWidth) {
      DVKERR(ZP_STATUS_ZERO_WIDTH, "Character has zero width");
      return candidate;
    }
    if (answer == ProgramAnswer::kAccept) {
      zpMappedUnicodeLutSet(font, unicode, candidate);
      return candidate;
    }
  }
  zpMappedUnicodeLutSet(font, unicode, -1);
  recordNoSuchChar();
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Strings and writing mode

ZPCharArray* zpFontCodesFromCMap(ZPFont* font, const ZPString* string) {
  if (!font || !string || string->length == 0) return nullptr;
  if (!isCidFont(font)) return zpCharArrayFromBytes(string);
  ZPCMap* cmap = font->encodingCMap ? font->encodingCMap : font->toUnicode;
  const auto* bytes = reinterpret_cast<const uint8_t*>(string->bytes);
  if (cmap) {
    ZPCharArray* out = zpCharArrayCreate(nullptr, string->length, "zpFontCodesFromCMap");
    if (!out) return nullptr;
    uint64_t n = 0;
    for (uint64_t i = 0; i < string->length;) {
      uint32_t code = bytes[i];
      if (zpCMapCodeLength(cmap, bytes[i]) != 1 && i + 1 < string->length) {
        code = code << 8 | bytes[i + 1];
        i += 2;
      } else {
        i += 1;
      }
      out->chars[n].code = static_cast<uint16_t>(code);
      out->chars[n].unicode = static_cast<uint16_t>(code);
      n++;
    }
    out->count = n;
    return out;
  }
  int fileType = zpFontDictGetFileType(font->dict);
  if ((fileType == ZPFONT_FILE_CIDTYPE0 || fileType == ZPFONT_FILE_CIDTYPE2) && string->length % 2 == 0) {
    ZPCharArray* out = zpCharArrayCreate(nullptr, string->length / 2, "zpFontCodesFromCMap");
    if (out) zpCharArrayFromString2(out, string);
    return out;
  }
  return zpCharArrayFromBytes(string);
}

int zpFontGetWMode(ZPFont* font) {
  if (!font || !isCidFont(font) || !font->encodingCMap) return 0;
  return zpCMapGetWMode(font->encodingCMap) == 1 ? 1 : 0;
}

// ---- New mappings --------------------------------------------------------------------------------

void zpFontMarkNewMappings(ZPFont* font) {
  if (!font) return;
  // The save rebuilds a font's maps only when they are marked changed.
  zpFontSetGlyphMapChanged(font, 1);
  zpFontMarkToUnicodeChanged(font);
}

namespace {

// Whether the font maps the code to the glyph (an identity map when it has none).
bool codeShowsGlyph(const ZPFont* font, int32_t cid, uint32_t gid) {
  if (cid < 0 || cid > 0xFFFF) return false;
  if (!font->cidToGid) return static_cast<uint32_t>(cid) == gid;
  return cid < font->cidToGidCount && font->cidToGid[cid] == gid;
}

// Whether the code reads back as exactly the text.
bool codeReadsAs(ZPFont* font, int32_t cid, const ichar* text, int32_t length) {
  ichar* read = zpFontCodeToUnicodeStr(font, static_cast<uint32_t>(cid));
  dvkErrorClear();
  if (!read) return false;
  int32_t n = 0;
  while (read[n] && n <= length) n++;
  bool same = n == length && memcmp(read, text, sizeof(ichar) * static_cast<size_t>(length)) == 0;
  free(read);
  return same;
}

}  // namespace

int32_t zpFontCodeForGlyph(ZPFont* font, int32_t cid, uint32_t gid, const ichar* text, int32_t length, int advance,
                           int* widthOut) {
  if (widthOut) *widthOut = advance;
  if (!font || !isCidFont(font) || gid > 0xFFFF || !text || length <= 0) return -1;
  if (codeShowsGlyph(font, cid, gid) && codeReadsAs(font, cid, text, length)) {
    if (widthOut) *widthOut = zpFontReaderWidth(font, cid, advance, false);
    return cid;
  }
  // A code given to the glyph and text before (by an earlier character or run).
  int32_t known = zpFontFindGlyphMapping(font, static_cast<int32_t>(gid), text[0]);
  if (known >= 0 && codeShowsGlyph(font, known, gid) && codeReadsAs(font, known, text, length)) {
    if (widthOut) *widthOut = zpFontReaderWidth(font, known, advance, false);
    return known;
  }
  int32_t fresh = zpFontSetCidToGid(font, -1, static_cast<uint16_t>(gid));
  if (fresh < 0 || fresh >= 0xFFFF) {
    dvkErrorClear();
    return -1;
  }
  // The record keeps the glyph's first character; the ToUnicode entry, made here, all of them.
  ZPCMap* toUnicode = font->toUnicode;
  font->toUnicode = nullptr;
  int recorded = zpFontCheckGlyphMapping(font, fresh, static_cast<int32_t>(gid), text[0]);
  font->toUnicode = toUnicode;
  if (recorded < 0) return -1;
  if (toUnicode) {
    const uint32_t code = static_cast<uint32_t>(fresh);
    // A code inside a range (an identity map of every code) is cut out of it first.
    int rc = zpCMapCovers(toUnicode, code) ? zpCMapSetValue(toUnicode, code, text[0])
                                           : zpCMapAddSingle(toUnicode, code, text[0]);
    if (rc) return -1;
    if (length > 1) {
      // The single value gives way to the text: an entry whose low bound passes its high one holds
      // no code.
      for (int32_t e = 0; e < toUnicode->mappingCount; e++) {
        ZPCMapEntry& entry = toUnicode->mappings[e];
        if (entry.kind == ZP_CMAP_SINGLE && entry.low == code && entry.high == code) entry.low = code + 1;
      }
      toUnicode->cacheStale = 1;
      std::string bytes;
      for (int32_t i = 0; i < length; i++) {
        bytes.push_back(static_cast<char>(text[i] >> 8));
        bytes.push_back(static_cast<char>(text[i] & 0xff));
      }
      ZPString* string = zpStringCreate(nullptr, bytes.data(), bytes.size());
      if (!string) return -1;
      rc = zpCMapAddString(toUnicode, code, string);
      free(string);
      if (rc) return -1;
    }
    zpCMapSetChanged(toUnicode, 1);
  }
  zpFontResetUnicodeCache(font);
  zpFontMarkNewMappings(font);
  // A new code is as wide as the glyph's shaped advance.
  int width = zpFontReaderWidth(font, fresh, advance, true);
  if (widthOut) *widthOut = width;
  return fresh;
}

int zpFontReaderWidth(ZPFont* font, int32_t cid, int fallback, bool fresh) {
  const uint32_t code = static_cast<uint32_t>(cid);
  int width = zpCidWidthFind(font, code, nullptr);
  if (width >= 0) return width;
  int added = zpFontGetAddedWidth(font, code);
  if (added >= 0) return added;
  int notFound = 0;
  width = fresh ? fallback : zpCidFontGetWidth(font, code, &notFound, nullptr);
  dvkErrorClear();
  if (notFound) width = fallback;
  if (!font->addedWidths && !(font->addedWidths = dvkBufferCreateX())) return width;
  int32_t triple[3] = {cid, cid, width};
  if (dvkBufferAppend(font->addedWidths, triple, sizeof triple) == 0) zpFontSetGlyphMapChanged(font, 1);
  return width;
}

int zpFontCodeLength(ZPFont* font, uint32_t code) {
  if (code > 0xff) return 2;
  if (!font || !(zpFontGetKind(font) & ZPFONT_KIND_CID)) return 1;
  ZPCMap* cmap = font->encodingCMap ? font->encodingCMap : font->toUnicode;
  if (cmap) return zpCMapCodeLength(cmap, static_cast<int>(code));
  int fileType = zpFontDictGetFileType(font->dict);
  return fileType == ZPFONT_FILE_CIDTYPE0 || fileType == ZPFONT_FILE_CIDTYPE2 ? 2 : 1;
}

int zpFontToUnicodeChanged(const ZPFont* font) {
  return font && font->toUnicode && font->toUnicode->changed ? 1 : 0;
}
