/*
 * Turns glyph names into Unicode values, and Unicode values into PDFDocEncoding bytes, and answers
 * lookups between character codes, encoding columns and glyph names. The common currency is an
 * index into the glyph list: a name reaches it through the hash table, an encoding cell holds one,
 * and the pair tables tie it to a Unicode value. The functions keep no state and allocate nothing;
 * they read constant tables and write only to the caller's buffers. The tables must agree with
 * each other, since their sort orders, the hash and the list indexes are relied on without checks.
 */
#include "fonts/zpglyphnames.h"
#include <algorithm>
#include <cstring>
#include <string_view>
#include <cstdint>
#include "fonts/zpglyphtables.h"

namespace {
// Longer components cannot be names of the list (its longest name is far shorter).
constexpr size_t ZPNAME_COMPONENT_MAX = 63;

// Guards the direct indexing of kZpLatinEncoding, so it has to run before any cell is read with a
// caller's code or column.
bool validColumn(int code, int column) { return code >= 0 && code <= 255 && column >= 0 && column < ZP_ENCODING_COLUMNS; }

// Text extraction asks for the glyph name of every character it reads, so the list is looked up
// through the generated hash table rather than by a binary search of string comparisons.
static_assert(ZP_GLYPH_NAME_SLOTS > 3 * ZP_GLYPH_LIST_COUNT && (ZP_GLYPH_NAME_SLOTS & (ZP_GLYPH_NAME_SLOTS - 1)) == 0);
// Marks a free slot. The assertion keeps the value out of the range of real list indexes, so no
// name can be mistaken for a free slot.
constexpr uint16_t kEmptySlot = 0xFFFF;
static_assert(ZP_GLYPH_LIST_COUNT < kEmptySlot);

// The constants and the byte order have to match those that filled kZpGlyphNameSlots; otherwise
// names that are in the list would no longer be found. Bytes are taken as unsigned so that the
// result does not depend on the sign of char.
uint32_t nameHash(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a, as the generator hashes
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

// Linear probing: start at the slot the hash selects and step on, wrapping through the mask, until
// the name or a free slot turns up. The loop has no other end, so it depends on the table having
// free slots, which the assertion of more than three slots per name guarantees. The mask works
// only because the slot count is a power of two.
int findIndex(const char* name) {
  if (!name) return -1;
  std::string_view key(name);
  constexpr uint32_t kMask = ZP_GLYPH_NAME_SLOTS - 1;
  for (uint32_t at = nameHash(key) & kMask;; at = (at + 1) & kMask) {
    uint16_t index = kZpGlyphNameSlots[at];
    if (index == kEmptySlot) return -1;
    if (key == kZpGlyphNames[index]) return index;
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // glyph names use upper-case hexadecimal only
}

// Refuses the surrogates D800 to DFFF and anything above 10FFFF, so "uniD800" and "u110000" yield
// no value.
bool scalarValue(uint32_t v) { return v <= 0xD7FF || (v >= 0xE000 && v <= 0x10FFFF); }

// Appends v to out when there is room; counts it either way.
void emit(uint32_t v, uint32_t* out, int outMax, int& count) {
  // The count goes on past outMax, so a caller can pass a null out to learn the size needed, and
  // must not read more than outMax entries when the result is larger.
  if (out && count < outMax) out[count] = v;
  count++;
}

// One component of a glyph name (text of length n, no period or underscore in it).
void componentToUnicode(const char* text, size_t n, int zapf, uint32_t* out, int outMax, int& count) {
  // The component is not terminated in the source string, as it may end at an underscore or a
  // period, so it is copied before the list lookup, which needs a terminated string.
  char name[ZPNAME_COMPONENT_MAX + 1];
  if (n == 0) return;
  if (n <= ZPNAME_COMPONENT_MAX) {
    memcpy(name, text, n);
    name[n] = 0;
    // With zapf set, "a" and one to three digits is tried before the list: "a12" reads entry 12.
    // The length limit keeps number at 999 or less, and a zero entry or one beyond the table falls
    // through to the list.
    if (zapf && name[0] == 'a' && n >= 2 && n <= 4) {
      int number = 0;
      bool digits = true;
      for (size_t i = 1; i < n; i++) {
        if (name[i] < '0' || name[i] > '9') digits = false;
        else number = number * 10 + (name[i] - '0');
      }
      if (digits && number < ZP_ZAPF_NAME_COUNT && kZpZapfDingbatsUnicode[number]) {
        emit(kZpZapfDingbatsUnicode[number], out, outMax, count);
        return;
      }
    }
    int index = findIndex(name);
    if (index >= 0) {
      // A listed glyph has either a single value or a sequence in kZpGlyphUnicodeTexts. With
      // neither, the name still gets a chance as a "uni" or "u" form below.
      if (int32_t v = zpGlyphListIndexToUnicode(index); v >= 0) {
        emit(static_cast<uint32_t>(v), out, outMax, count);
        return;
      }
      const ZPGlyphUnicodeText* end = kZpGlyphUnicodeTexts + ZP_GLYPH_TEXT_COUNT;
      const ZPGlyphUnicodeText* at = std::lower_bound(
          kZpGlyphUnicodeTexts, end, index, [](const ZPGlyphUnicodeText& t, int i) { return t.index < i; });
      if (at != end && at->index == index) {
        for (int k = 0; k < at->count; k++) emit(at->values[k], out, outMax, count);
        return;
      }
    }
  }
  // "uni" and groups of four digits, each a value of the Basic Multilingual Plane but no surrogate.
  if (n > 3 && (n - 3) % 4 == 0 && strncmp(text, "uni", 3) == 0) {
    // All groups are checked before any is emitted, so a bad group late in the name cannot leave
    // half a result. "uni00410042" gives 0041 and 0042. Components over 63 bytes also get here,
    // for example "uni" with 16 groups, which is 67 bytes.
    bool ok = true;
    for (size_t i = 3; i < n && ok; i += 4) {
      uint32_t v = 0;
      for (size_t k = 0; k < 4; k++) {
        int d = hexDigit(text[i + k]);
        if (d < 0) ok = false;
        v = v * 16 + static_cast<uint32_t>(d < 0 ? 0 : d);
      }
      ok = ok && scalarValue(v);
    }
    if (ok) {
      for (size_t i = 3; i < n; i += 4) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; k++) v = v * 16 + static_cast<uint32_t>(hexDigit(text[i + k]));
        emit(v, out, outMax, count);
      }
      return;
    }
  }
  // "u" and four to six digits.
  if (n >= 5 && n <= 7 && text[0] == 'u') {
    // "u1F600" gives 1F600. A "uni" name refused above can also arrive here, but its "n" is no
    // hexadecimal digit, so it ends without a value. Six digits cannot overflow v.
    uint32_t v = 0;
    for (size_t i = 1; i < n; i++) {
      int d = hexDigit(text[i]);
      if (d < 0) return;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    if (scalarValue(v)) emit(v, out, outMax, count);
  }
}

// ---- PDFDocEncoding bytes of Unicode values, with plain-letter fallbacks ----------------------
struct ByteRange {
  // Values first to last map to consecutive bytes starting at byte: 2019 lies one past 2018, so it
  // becomes 8F + 1 = 90.
  uint16_t first, last;
  uint8_t byte;
};
constexpr ByteRange kByteRanges[] = {
    {0x0020, 0x007E, 0x20}, {0x00A1, 0x00FF, 0xA1}, {0x2039, 0x203A, 0x88}, {0x2018, 0x201A, 0x8F},
    {0x2020, 0x2021, 0x81}, {0x2070, 0x2079, 0x30}, {0x2080, 0x2089, 0x30},
};

struct BytePair {
  uint16_t value;
  uint8_t byte;
};
constexpr BytePair kBytePairs[] = {
    {0x2160, 0x49}, {0x2115, 0x4E}, {0x2070, 0x30}, {0x2102, 0x43}, {0x2044, 0x87}, {0x0192, 0x86},
    {0x201C, 0x8D}, {0x2013, 0x85}, {0x2014, 0x84}, {0x2022, 0x80}, {0x2024, 0x2E}, {0x201C, 0x8D},
    {0x201D, 0x8E}, {0x201E, 0x8C}, {0x2026, 0x83}, {0x2027, 0xB7}, {0x2030, 0x8B}, {0x2038, 0x5E},
    {0x0141, 0x95}, {0x0152, 0x96}, {0x0131, 0x9A}, {0x0142, 0x9B}, {0x0153, 0x9C}, {0x2212, 0x8A},
    {0x0178, 0xFF}, {0x2122, 0x92}, {0x0160, 0x97}, {0x017E, 0x9E}, {0x017D, 0x99}, {0x0161, 0x9D},
};

// Replacements of more than one byte, already in PDFDocEncoding: 2153 becomes "1", 87 (the
// fraction slash of kBytePairs) and "3". Some literals are split in two because a hexadecimal
// escape would otherwise swallow the digit or letter after it.
struct TextPair {
  uint16_t value;
  const char* text;
};
constexpr TextPair kTextPairs[] = {
    {0x2153, "1\x87" "3"}, {0x2154, "2\x87" "3"}, {0x2155, "1\x87" "5"}, {0x2156, "2\x87" "5"},
    {0x2157, "3\x87" "5"}, {0x2158, "4\x87" "5"}, {0x2159, "1\x87" "6"}, {0x215A, "5\x87" "6"},
    {0x215B, "1\x87" "8"}, {0x215C, "3\x87" "8"}, {0x215D, "5\x87" "8"}, {0x215E, "7\x87" "8"},
    {0x215F, "1\x87"},     {0x2120, "SM"},        {0x2121, "TEL"},       {0x2114, "lb"},
    {0x2116, "No"},        {0x2117, "(p)"},       {0x0132, "IJ"},        {0x0133, "ij"},
    {0x013D, "L\x90"},     {0x013E, "l\x90"},     {0x013F, "L\xB7"},     {0x0140, "l\xB7"},
    {0x0149, "\x90n"},     {0x01A0, "O'"},        {0x01A1, "o'"},        {0x01AF, "U'"},
    {0x01B0, "u'"},        {0x01C4, "D\x99"},     {0x01C5, "D\x9E"},     {0x01C6, "d\x9E"},
    {0x01C7, "LJ"},        {0x01C8, "Lj"},        {0x01C9, "lj"},        {0x01CA, "NJ"},
    {0x01CB, "Nj"},        {0x01CC, "nj"},        {0x01CA, "NJ"},        {0x01F1, "DZ"},
    {0x01F2, "Dz"},        {0x01F3, "dz"},        {0x2025, ".."},        {0x2034, "\x90\x90\x90"},
    {0x2037, "\x8F\x8F\x8F"}, {0x203C, "!!"},     {0x203D, "?!"},        {0x203E, "-"},
    {0x2100, "a/c"},       {0x2101, "a/s"},       {0x2103, "\xB0" "C"},  {0x2105, "c/o"},
    {0x2106, "c/u"},       {0x2109, "\xB0" "F"},  {0x2161, "II"},        {0x2162, "III"},
    {0x2163, "IV"},        {0x2164, "V"},         {0x2165, "VI"},        {0x2166, "VII"},
    {0x2167, "VIII"},      {0x2168, "IX"},        {0x2169, "X"},         {0x216A, "XI"},
    {0x216B, "XII"},       {0x2171, "ii"},        {0x2172, "iii"},       {0x2173, "iv"},
    {0x2174, "v"},         {0x2175, "vi"},        {0x2176, "vii"},       {0x2177, "viii"},
    {0x2178, "ix"},        {0x2179, "x"},         {0x217A, "xi"},        {0x217B, "xii"},
};

// One byte for each consecutive value from first on; the length of text sets the end of the run.
// Adding or dropping a character shifts every later letter of that run. For 0104 the first run is
// read at offset 4, giving "A".
struct LetterRun {
  uint16_t first;
  const char* text;
};
constexpr LetterRun kLetterRuns[] = {
    {0x0100, "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi"},
    {0x0134, "JjKkkLlLl"},
    {0x0142, "lNnNnNn"},
    {0x014A, "NnOoOoOo"},
    {0x0154, "RrRrRrSsSsSsSsTtT"},
    {0x0166, "TtUuUuUuUuUuUuWwYy"},
    {0x0179, "ZzZzZzf"},
    {0x0180, "bBbbbbCCcDDddeEeEFfGVhlIKklLmNnO"},
    {0x01A4, "PpRSs"},
    {0x01AC, "TtT"},
    {0x01B1, "VVYyZz"},
    {0x01CD, "AaIiOoUuUuUuUuUueAaAa\xC6\xE6GgGgKkOoOo33j"},
    {0x01F4, "GgH"},
    {0x01FA, "NnAa\xC6\xE6OoAaAaEeEeIiIiOoOoRrRrUuUuSsTt33Hh"},
    {0x0222, "88ZzAaEeOoOoOoOoYy"},
    {0x1E00, "AaBbBbBb\xC7\xE7"
             "DdDdDdDdDdEeEeEeEeEeFfGgHhHhHhHhHhIiIiKkKkKkLlLlLlLlMmMmMmNnNnNnNnOoOo"},
    {0x207A, "+-=()n"},
    {0x208A, "+-=()"},
    {0x210A, "gHhHhhjJLl"},
    {0x2118, "pPQRRRRR"},
    {0x2123, "VZ3"},
    {0x212A, "KABCeeEFFMo"},
    {0x2139, "iQ"},
    {0x216C, "LCDMi"},
    {0x217C, "lcdm"},
};
}  // namespace

const char* zpGlyphListGetName(int index) {
  return index >= 0 && index < ZP_GLYPH_LIST_COUNT ? kZpGlyphNames[index] : nullptr;
}

// A listed name comes back as the table's own string; an unlisted one, or null, comes back as the
// caller's pointer, which lives no longer than the argument does.
const char* zpGlyphListFind(const char* name) {
  int index = findIndex(name);
  return index >= 0 ? kZpGlyphNames[index] : name;
}

// The names are unique and sorted, so a binary search finds what a walk in order would.
int zpGlyphListIndex(const char* name) { return findIndex(name); }

uint16_t zpEncodingGlyphIndex(int code, int column) {
  return validColumn(code, column) ? kZpLatinEncoding[code][column] : 0;
}

const char* zpEncodingGlyphName(int code, int column) {
  return validColumn(code, column) ? kZpGlyphNames[kZpLatinEncoding[code][column]] : nullptr;
}

const char* zpPdfDocGlyphName(int code) { return zpEncodingGlyphName(code, ZP_ENC_COLUMN_PDFDOC); }

// Goes from the code to its glyph and then searches the MacRoman column for that glyph, taking the
// lowest code that holds it. Without the .notdef test, an unassigned code could match an
// unassigned MacRoman cell. 0 means no counterpart.
int zpEncodingCodeToMacRoman(int code, int column) {
  if (!validColumn(code, column)) return 0;
  uint16_t glyph = kZpLatinEncoding[code][column];
  if (glyph == ZP_GLYPH_NOTDEF) return 0;
  for (int mac = 0; mac < 255; mac++)
    if (kZpLatinEncoding[mac][ZP_ENC_COLUMN_MACROMAN] == glyph) return mac;
  return 0;
}

// The lowest code wins when a glyph sits at several. The 0 returned for an unknown name, a bad
// column or an absent glyph looks the same as a match at code 0.
int zpEncodingCodeOfGlyph(const char* name, int column) {
  int glyph = findIndex(name);
  if (glyph < 0 || !validColumn(0, column)) return 0;
  for (int code = 0; code < 256; code++)
    if (kZpLatinEncoding[code][column] == glyph) return code;
  return 0;
}

// symbol selects the table: 0 for Symbol, 1 for ZapfDingbats. Other selectors and codes outside 0
// to 255 give -1.
int zpBuiltinEncodingGlyphIndex(int symbol, int code) {
  if (code < 0 || code > 255 || symbol < 0 || symbol > 1) return -1;
  return symbol == 0 ? kZpSymbolEncoding[code] : kZpZapfDingbatsEncoding[code];
}

// Needs the pairs sorted by index; a glyph with several pairs yields the first. -1 also comes back
// for glyphs whose meaning is a sequence, which componentToUnicode then looks for in the text
// table.
int32_t zpGlyphListIndexToUnicode(int index) {
  const ZPGlyphUnicodePair* end = kZpGlyphUnicodeByIndex + ZP_GLYPH_PAIR_COUNT;
  const ZPGlyphUnicodePair* at = std::lower_bound(
      kZpGlyphUnicodeByIndex, end, index, [](const ZPGlyphUnicodePair& p, int i) { return p.index < i; });
  return at != end && at->index == index ? at->unicode : -1;
}

uint32_t zpUnicodeToGlyphListIndex(uint32_t value) {
  // The result for "not found" is all ones rather than 0, because 0 is a valid list index.
  if (value > 0xFFFF) return 0xFFFFFFFFu;
  const ZPGlyphUnicodePair* end = kZpGlyphUnicodeByValue + ZP_GLYPH_PAIR_COUNT;
  // Pairs of one value are in index order, so the first found is the first pair of the index table.
  const ZPGlyphUnicodePair* at = std::lower_bound(
      kZpGlyphUnicodeByValue, end, value, [](const ZPGlyphUnicodePair& p, uint32_t v) { return p.unicode < v; });
  return at != end && at->unicode == value ? at->index : 0xFFFFFFFFu;
}

int zpGlyphNameToUnicode(const char* name, uint32_t* out, int outMax, int zapf) {
  if (!name) return 0;
  int count = 0;
  // Everything from the first period on is a suffix and is dropped, then underscores split the
  // rest: "uni0041_uni0042.alt" gives 0041 and 0042 and returns 2. ".notdef" has nothing before
  // its period and returns 0. Empty or unreadable components add nothing.
  size_t length = strcspn(name, ".");
  size_t start = 0;
  while (start < length) {
    size_t end = start;
    while (end < length && name[end] != '_') end++;
    componentToUnicode(name + start, end - start, zapf, out, outMax, count);
    start = end + 1;
  }
  return count;
}

int zpUnicodeToPdfDocBytes(uint32_t value, uint8_t* out, size_t outSize) {
  if (!out || outSize == 0) return 0;
  auto v = static_cast<uint16_t>(value);
  // The tables are tried from exact bytes to looser substitutes and the first hit wins, so their
  // order matters: 0142 gets its own byte 9B from kBytePairs although a letter run also offers a
  // plain "l" for it.
  for (const ByteRange& r : kByteRanges) {
    if (v >= r.first && v <= r.last) {
      out[0] = static_cast<uint8_t>(r.byte + (v - r.first));
      return 1;
    }
  }
  for (const BytePair& p : kBytePairs) {
    if (p.value == v) {
      out[0] = p.byte;
      return 1;
    }
  }
  for (const TextPair& p : kTextPairs) {
    if (p.value != v) continue;
    size_t n = strlen(p.text);
    // The text has to be shorter than the buffer, so a three-byte fraction needs outSize of at
    // least 4. Nothing is cut short, and no terminator is written: the caller goes by the returned
    // length.
    if (n >= outSize) return 0;
    memcpy(out, p.text, n);
    return static_cast<int>(n);
  }
  for (const LetterRun& run : kLetterRuns) {
    if (run.first <= v && static_cast<size_t>(v - run.first) < strlen(run.text)) {
      out[0] = static_cast<uint8_t>(run.text[v - run.first]);
      return 1;
    }
  }
  return 0;
}
