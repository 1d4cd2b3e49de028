// TrueType programs: the table directory and the tables read from the program in memory.
#include "fonts/zptruetype.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "fonts/zpcharstring.h"
#include "fonts/zpfont.h"
#include "fonts/zptt_reader.h"
#include "fonts/zpttglyph.h"
#include "document/zpdocapi.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

// The standard Macintosh order of glyph names (post 1.0, and indices below 258 of post 2.0).
constexpr const char* kMacNames[258] = {
    ".notdef", ".null", "nonmarkingreturn", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent",
    "ampersand", "quotesingle", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less",
    "equal", "greater", "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright",
    "asciicircum", "underscore", "grave", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde",
    "Adieresis", "Aring", "Ccedilla", "Eacute", "Ntilde", "Odieresis", "Udieresis", "aacute", "agrave",
    "acircumflex", "adieresis", "atilde", "aring", "ccedilla", "eacute", "egrave", "ecircumflex", "edieresis",
    "iacute", "igrave", "icircumflex", "idieresis", "ntilde", "oacute", "ograve", "ocircumflex", "odieresis",
    "otilde", "uacute", "ugrave", "ucircumflex", "udieresis", "dagger", "degree", "cent", "sterling", "section",
    "bullet", "paragraph", "germandbls", "registered", "copyright", "trademark", "acute", "dieresis", "notequal",
    "AE", "Oslash", "infinity", "plusminus", "lessequal", "greaterequal", "yen", "mu", "partialdiff", "summation",
    "product", "pi", "integral", "ordfeminine", "ordmasculine", "Omega", "ae", "oslash", "questiondown",
    "exclamdown", "logicalnot", "radical", "florin", "approxequal", "Delta", "guillemotleft", "guillemotright",
    "ellipsis", "nonbreakingspace", "Agrave", "Atilde", "Otilde", "OE", "oe", "endash", "emdash", "quotedblleft",
    "quotedblright", "quoteleft", "quoteright", "divide", "lozenge", "ydieresis", "Ydieresis", "fraction",
    "currency", "guilsinglleft", "guilsinglright", "fi", "fl", "daggerdbl", "periodcentered", "quotesinglbase",
    "quotedblbase", "perthousand", "Acircumflex", "Ecircumflex", "Aacute", "Edieresis", "Egrave", "Iacute",
    "Icircumflex", "Idieresis", "Igrave", "Oacute", "Ocircumflex", "apple", "Ograve", "Uacute", "Ucircumflex",
    "Ugrave", "dotlessi", "circumflex", "tilde", "macron", "breve", "dotaccent", "ring", "cedilla", "hungarumlaut",
    "ogonek", "caron", "Lslash", "lslash", "Scaron", "scaron", "Zcaron", "zcaron", "brokenbar", "Eth", "eth",
    "Yacute", "yacute", "Thorn", "thorn", "minus", "multiply", "onesuperior", "twosuperior", "threesuperior",
    "onehalf", "onequarter", "threequarters", "franc", "Gbreve", "gbreve", "Idotaccent", "Scedilla", "scedilla",
    "Cacute", "cacute", "Ccaron", "ccaron", "dcroat"};


// A count of 0 still gets room for one element, so a null result means that memory ran out and not
// that the table was empty. The elements start as zero, which the cmap parsers rely on for codes
// without a glyph. The caller releases the array with free().
template <class T>
T* allocArray(size_t count, const char* tag) {
  return static_cast<T*>(dvkCalloc(sizeof(T) * (count ? count : 1), tag));
}

// Records the error and hands back its code, so a table reader can fail in one return statement.
// The cmap parsers return bool and drop the code with a comma expression, as in "return
// parseError(...), false".
int parseError(const char* message) {
  DVKERR(DVK_ERR_PARSING, "%s", zpGStrGet(nullptr, 0, message));
  return DVK_ERR_PARSING;
}

// The table's bytes as a reader; an absent table or one that runs past the data gives a failed
// reader (present is set when the directory lists it).
ZPTTReader tableReader(const ZPTTProgram* p, const char* tag, bool* present = nullptr) {
  // Two lookups tell three cases apart. A table the directory does not list leaves present false,
  // which most readers accept as an optional table left out. A listed table that runs past the
  // data gives present true with a failed reader, which they can treat as damage.
  uint32_t length = 0;
  const uint8_t* bytes = zpTTProgramTable(p, tag, &length);
  if (present) *present = zpTTFindTable(p->tables, p->tableCount, tag) != nullptr;
  ZPTTReader r{bytes, bytes ? length : 0};
  if (!bytes) r.failed = true;
  return r;
}

// Runs before each subtable attempt, after a failed one, and from zpTTProgramFree. The pointers
// and counts are reset along with the memory, so repeated calls do no harm and a parser finds
// nothing left over from the previous attempt. A cmapFormat of -1 means that no code table is
// loaded.
void freeCmap(ZPTTProgram* p) {
  free(p->codes);
  free(p->endCount);
  free(p->idDelta);
  free(p->startCount);
  free(p->idRangeOffset);
  free(p->segmentCodes);
  free(p->subHeaders);
  free(p->glyphIndexArray);
  free(p->groups);
  p->codes = nullptr;
  p->endCount = nullptr;
  p->idDelta = nullptr;
  p->startCount = nullptr;
  p->idRangeOffset = nullptr;
  p->segmentCodes = nullptr;
  p->subHeaders = nullptr;
  p->glyphIndexArray = nullptr;
  p->groups = nullptr;
  p->codeCount = p->segCount = p->rangeCount = p->segmentCodeCount = 0;
  p->subHeaderCount = p->glyphIndexCount = p->groupCount = 0;
  p->cmapFormat = -1;
}

// ---- Tables -------------------------------------------------------------------------------------

int readHead(ZPTTProgram* p) {
  bool present = false;
  ZPTTReader r = tableReader(p, "head", &present);
  // The defaults are set before the presence test, so a program without a head table still has a
  // scale that coordinates can be divided by.
  p->scale = 1.0f;
  p->unitsPerEm = 1000;
  if (!present) return 0;
  // 52 bytes cover the last field read here, the two bytes at offset 50. With that checked first,
  // the seeks below need no tests of their own.
  if (r.failed || r.size < 52) return parseError("Cannot parse font file");
  // Both values are 16.16 fixed point: 0x00018000 becomes 98304 / 65536 = 1.5.
  p->version = static_cast<float>(static_cast<int32_t>(r.u32())) / 65536.0f;
  p->fontRevision = static_cast<float>(static_cast<int32_t>(r.u32())) / 65536.0f;
  r.seek(18);
  int16_t units = r.i16();
  // An em of no units (or a negative one) would divide every coordinate by zero: the default em.
  if (units > 0) {
    p->unitsPerEm = units;
    // The scale is font units per thousandth of an em, so dividing by it gives the thousandths
    // that PDF widths use. With 2048 units per em the scale is 2.048, and an advance of 1024 units
    // becomes 500.
    p->scale = static_cast<float>(units) / 1000.0f;
  }
  r.seek(36);
  p->xMin = r.i16();
  p->yMin = r.i16();
  p->xMax = r.i16();
  p->yMax = r.i16();
  r.seek(50);
  p->indexToLocFormat = r.u16() ? 1 : 0;
  return 0;
}

// The glyph count has to be known before the cmap, loca and hmtx readers run, since they size
// their arrays by it. Without a maxp table it stays 0 and readLoca works it out from the size of
// loca; a maxp table that states 0 glyphs is an error.
int readMaxp(ZPTTProgram* p) {
  bool present = false;
  ZPTTReader r = tableReader(p, "maxp", &present);
  if (!present) return 0;
  r.skip(4);
  uint16_t n = r.u16();
  if (r.failed || n == 0) return parseError("Cannot parse font file");
  p->numGlyphs = n;
  return 0;
}

// The reader stands just behind the format word here, as it does for parseFormat2, 4 and 6. On
// false the arrays may be half filled; readCmap frees them and clears the error before it tries
// the next subtable.
bool parseFormat0(ZPTTProgram* p, ZPTTReader& r) {
  uint16_t length = r.u16();
  r.u16();  // language
  if (r.failed || length == 0) return false;
  // The table has at least 256 entries because the subtable always stores 256 bytes. In a font of
  // 1000 glyphs entries 256 to 999 stay 0, so those codes give glyph 0.
  int32_t count = std::max(256, p->numGlyphs);
  p->codes = allocArray<uint16_t>(count, "glyph codes table");
  if (!p->codes) return false;
  for (int i = 0; i < 256; ++i) p->codes[i] = r.u8();
  if (r.failed) return false;
  p->codeCount = std::min(count, static_cast<int32_t>(ZPTT_MAX_CODES));
  return true;
}

bool parseFormat2(ZPTTProgram* p, ZPTTReader& r) {
  // The subtable's length counts from its format word, which readCmap has already consumed, hence
  // the step back of two bytes.
  size_t start = r.pos - 2;
  uint16_t length = r.u16();
  r.u16();  // language
  // The subtable does not state how many subheaders it has. Each key is eight times a subheader
  // index, so the largest key gives the count: with a largest key of 24 the index is 3 and four
  // subheaders are read.
  int maxKey = 0;
  for (int i = 0; i < 256; ++i) {
    p->subHeaderKeys[i] = r.u16();
    maxKey = std::max<int>(maxKey, p->subHeaderKeys[i] / 8);
  }
  if (r.failed) return parseError("Cannot parse font file"), false;
  p->subHeaderCount = maxKey + 1;
  p->subHeaders = allocArray<ZPTTSubHeader>(p->subHeaderCount, "format2 subheaders");
  if (!p->subHeaders) return false;
  for (int i = 0; i < p->subHeaderCount; ++i) {
    p->subHeaders[i].firstCode = r.i16();
    p->subHeaders[i].entryCount = r.i16();
    p->subHeaders[i].idDelta = r.i16();
    p->subHeaders[i].idRangeOffset = r.i16();  // read back as unsigned
  }
  if (r.failed) return parseError("Cannot parse font file"), false;
  // The glyph index array runs to the subtable's end (bounded by the data really there).
  size_t end = std::min<size_t>(start + length, r.size);
  // When the stated length ends before the reader's position the count becomes 0, which avoids a
  // wrapped subtraction. The array is still allocated with one element.
  p->glyphIndexCount = end > r.pos ? static_cast<int32_t>((end - r.pos) / 2) : 0;
  p->glyphIndexArray = allocArray<uint16_t>(p->glyphIndexCount, "format 2 glyphIndexArray");
  if (!p->glyphIndexArray) return false;
  for (int i = 0; i < p->glyphIndexCount; ++i) p->glyphIndexArray[i] = r.u16();
  return !r.failed;
}

// Loads the segment arrays, then spells out every code they cover in segmentCodes. The order of
// reading is fixed by the layout: end codes, a pad word, start codes, deltas, and last the range
// offsets with the glyph ids behind them.
bool parseFormat4(ZPTTProgram* p, ZPTTReader& r) {
  size_t start = r.pos - 2;
  uint16_t length = r.u16();
  r.u16();  // language
  // The file stores twice the segment count, so a value of 78 means 39 segments. The six bytes
  // skipped next are search hints that this parser does not use.
  int32_t segCount = r.u16() / 2;
  r.skip(6);
  if (r.failed || length == 0) return parseError("Cannot parse font file"), false;
  p->endCount = allocArray<uint16_t>(segCount, "cmap endCount");
  p->startCount = allocArray<uint16_t>(segCount, "cmap startCount");
  p->idDelta = allocArray<int16_t>(segCount, "cmap idDelta");
  if (!p->endCount || !p->startCount || !p->idDelta) return false;
  for (int i = 0; i < segCount; ++i) p->endCount[i] = r.u16();
  r.u16();  // reserved pad
  for (int i = 0; i < segCount; ++i) p->startCount[i] = r.u16();
  for (int i = 0; i < segCount; ++i) p->idDelta[i] = r.i16();
  if (r.failed) return parseError("Cannot parse font file"), false;
  // idRangeOffset and the glyph id array, as far as the subtable and the data reach.
  size_t end = std::min<size_t>(start + length, r.size);
  // A stated length too short for one range offset per segment is stretched to cover them, as far
  // as the data allows. With 10 segments at least 20 bytes are taken from here if the table still
  // has them.
  if (end < r.pos + 2 * static_cast<size_t>(segCount)) end = std::min(r.size, r.pos + 2 * static_cast<size_t>(segCount));
  p->rangeCount = end > r.pos ? static_cast<int32_t>((end - r.pos) / 2) : 0;
  // Range offsets and glyph ids stay in one array because an offset counts bytes from its own
  // place in the file. A lookup can then go from entry i to entry i + offset / 2 + (code - start)
  // without leaving the array. Splitting the two would break that arithmetic.
  p->idRangeOffset = allocArray<uint16_t>(std::max(p->rangeCount, segCount), "cmap rangeOffset");
  if (!p->idRangeOffset) return false;
  for (int i = 0; i < p->rangeCount; ++i) p->idRangeOffset[i] = r.u16();
  p->rangeCount = std::max(p->rangeCount, segCount);  // missing offsets read as 0
  // The closing segment that starts at 0xFFFF is left out of segCount, though its entries stay in
  // the arrays. rangeCount has to be settled before this, because the glyph ids keep their
  // positions behind the offsets of all the segments in the file.
  if (segCount > 0 && p->startCount[segCount - 1] == 0xFFFF) --segCount;
  p->segCount = segCount;
  // Segments that overlap could announce billions of codes; a two-byte cmap covers at most 65536.
  int64_t total = 0;
  for (int i = 0; i < segCount; ++i)
    if (p->endCount[i] >= p->startCount[i]) total += p->endCount[i] - p->startCount[i] + 1;
  total = std::min<int64_t>(total, 0x10000);
  // Segments 32 to 34 and 65 to 66 give a total of 5 and the list 32, 33, 34, 65, 66. A segment
  // whose end lies before its start adds nothing to the total or to the list. Codes shared by
  // overlapping segments are listed again until the total is reached.
  p->segmentCodes = allocArray<int32_t>(static_cast<size_t>(total), "load Alternate Format4 table");
  if (!p->segmentCodes) return false;
  for (int i = 0; i < segCount; ++i)
    for (int32_t c = p->startCount[i]; c <= p->endCount[i] && p->segmentCodeCount < total; ++c)
      p->segmentCodes[p->segmentCodeCount++] = c;
  return true;
}

bool parseFormat6(ZPTTProgram* p, ZPTTReader& r) {
  r.u16();  // length
  r.u16();  // language
  // The subtable maps one run of codes. With a first code of 32 and 95 entries in a font of 50
  // glyphs, the table grows to 127 entries and the glyphs land at 32 to 126; entries 0 to 31 stay
  // 0.
  int32_t first = r.u16();
  int32_t count = r.u16();
  if (r.failed) return false;
  int32_t size = p->numGlyphs;
  if (first + count > size) {
    if (p->cmapCount == 1) size = first + count;
  }
  size = std::max(size, first + count);  // codes beyond the glyphs are kept and give glyph 0 later
  p->codes = allocArray<uint16_t>(size, "glyph codes table");
  if (!p->codes) return false;
  for (int32_t i = 0; i < count; ++i) p->codes[first + i] = r.u16();
  if (r.failed) return false;
  p->codeCount = std::min(size, static_cast<int32_t>(ZPTT_MAX_CODES));
  return true;
}

// readCmap has skipped the reserved word behind the format, so the reader stands at the 32-bit
// length. Length and language are read only to move past them.
bool parseFormat12(ZPTTProgram* p, ZPTTReader& r) {
  r.u32();  // length
  r.u32();  // language
  uint32_t groups = r.u32();
  if (r.failed) return false;
  // Each group takes 12 bytes: a count the data cannot hold is refused before allocating.
  if (groups > (r.size - r.pos) / 12) return parseError("Cannot parse font file"), false;
  p->groups = allocArray<ZPTTCmapGroup>(groups, "format 12 cmap array");
  if (!p->groups) return false;
  for (uint32_t i = 0; i < groups; ++i) {
    p->groups[i].startCode = r.u32();
    p->groups[i].endCode = r.u32();
    p->groups[i].startGlyph = r.u32();
  }
  if (r.failed) return false;
  // Look-ups search the groups by their first code: groups out of order are put in order once.
  std::stable_sort(p->groups, p->groups + groups,
                   [](const ZPTTCmapGroup& a, const ZPTTCmapGroup& b) { return a.startCode < b.startCode; });
  // The count is set only after all groups have been read and sorted, so a lookup never sees a
  // count for groups that are missing or out of order.
  p->groupCount = static_cast<int32_t>(groups);
  return true;
}

// Preference among the untried subtables: a full-Unicode subtable, then Windows Unicode BMP, the
// last Unicode subtable, the last Windows Symbol, the first Macintosh Roman, the last of any kind.
int chooseSubtable(const ZPTTProgram* p) {
  // Both searches skip subtables marked as tried, so each new call from readCmap gives the next
  // best one. A negative encoding matches every encoding of the platform.
  auto first = [&](int platform, int encoding) {
    for (int i = 0; i < p->cmapCount; ++i)
      if (!p->cmaps[i].tried && p->cmaps[i].platform == platform && (encoding < 0 || p->cmaps[i].encoding == encoding))
        return i;
    return -1;
  };
  auto last = [&](int platform, int encoding) {
    for (int i = p->cmapCount - 1; i >= 0; --i)
      if (!p->cmaps[i].tried && p->cmaps[i].platform == platform && (encoding < 0 || p->cmaps[i].encoding == encoding))
        return i;
    return -1;
  };
  // Pairs of platform and encoding, best first. A font with a Macintosh Roman subtable (1, 0) and
  // a Windows one (3, 1) gets the Windows one; the Macintosh one is used only if the first cannot
  // be parsed.
  const int order[][2] = {{3, 10}, {0, 6}, {0, 4}, {3, 1}};
  for (auto& o : order)
    if (int i = first(o[0], o[1]); i >= 0) return i;
  if (int i = last(0, -1); i >= 0) return i;
  if (int i = last(3, 0); i >= 0) return i;
  if (int i = first(1, 0); i >= 0) return i;
  for (int i = p->cmapCount - 1; i >= 0; --i)
    if (!p->cmaps[i].tried) return i;
  return -1;
}

// The cmap's list of subtables (platform, encoding, offset), without reading any of them.
ZPTTReader readCmapDirectory(ZPTTProgram* p) {
  // The reader is returned because readCmap needs the whole table again: subtable offsets count
  // from the start of the cmap and not from the end of this list. Opening a program for its
  // headers stops here and ignores the result.
  bool present = false;
  ZPTTReader table = tableReader(p, "cmap", &present);
  p->cmapCount = 0;
  if (!present || table.failed) return table;
  table.u16();  // version
  int32_t count = table.u16();
  count = std::min<int32_t>(count, ZPTT_MAX_CMAP_SUBTABLES);
  for (int32_t i = 0; i < count; ++i) {
    ZPTTCmapSubtable e{};
    e.platform = static_cast<uint8_t>(table.u16());
    e.encoding = static_cast<uint8_t>(table.u16());
    e.offset = table.u32();
    // A list cut short keeps the entries read in full before the cut; cmapCount counts only those.
    if (table.failed) break;
    p->cmaps[p->cmapCount++] = e;
  }
  return table;
}

// Tries subtables in order of preference until one parses. Having none that parses is no failure
// of the program: the function still returns 0 and the error is cleared, so glyphs can be reached
// by index while codes cannot.
int readCmap(ZPTTProgram* p) {
  ZPTTReader table = readCmapDirectory(p);
  if (p->cmapCount == 0) return 0;
  for (;;) {
    int chosen = chooseSubtable(p);
    if (chosen < 0) {
      freeCmap(p);
      parseError("Cannot parse font file");
      dvkErrorClear();  // the font goes on without a code-to-glyph table
      return 0;
    }
    ZPTTCmapSubtable& e = p->cmaps[chosen];
    // Marked before parsing, so that a subtable which fails is not chosen again. This is what
    // makes the loop end: each round uses up one entry, and chooseSubtable returns -1 once all are
    // tried.
    e.tried = 1;
    freeCmap(p);
    p->cmapPlatform = e.platform;
    p->cmapEncoding = e.encoding;
    // A fresh reader for each attempt, since an earlier one may have failed and would stay failed.
    ZPTTReader r{table.data, table.size};
    r.seek(e.offset);
    int16_t format = static_cast<int16_t>(r.u16());
    // The 32-bit formats carry one more 16-bit word behind the format; skipping it puts the reader
    // at the length for parseFormat12. Formats without a case in the switch leave ok false, and
    // the loop moves on to the next subtable.
    if (format == 8 || format == 10 || format == 12 || format == 13 || format == 14) r.u16();
    if (r.failed) continue;
    p->cmapFormat = format;
    bool ok = false;
    switch (format) {
      case 0: ok = parseFormat0(p, r); break;
      case 2: ok = parseFormat2(p, r); break;
      case 4: ok = parseFormat4(p, r); break;
      case 6: ok = parseFormat6(p, r); break;
      case 12: ok = parseFormat12(p, r); break;
      default: break;
    }
    if (ok) return 0;
    freeCmap(p);
    dvkErrorClear();
  }
}

// Needs indexToLocFormat from readHead for the entry size and the glyph count from readMaxp. It
// leaves two views of the offsets: locaRaw with the offsets themselves, and locaOffsets in which
// empty glyphs are marked.
int readLoca(ZPTTProgram* p) {
  bool present = false;
  ZPTTReader r = tableReader(p, "loca", &present);
  if (!present) return 0;
  if (r.failed) return parseError("Cannot parse font file");
  int32_t entrySize = p->indexToLocFormat ? 4 : 2;
  if (p->numGlyphs == 0) {
    // loca has one entry more than there are glyphs, because each glyph ends where the next
    // begins. A table of 202 bytes with two-byte entries has 101 entries and so describes 100
    // glyphs.
    int64_t n = static_cast<int64_t>(r.size / entrySize) - 1;
    if (n <= 0 || n > 65535) return parseError("Cannot parse font file");
    p->numGlyphs = static_cast<int32_t>(n);
  }
  int32_t n = p->numGlyphs;
  uint32_t glyfLength = 0;
  const uint8_t* glyf = zpTTProgramTable(p, "glyf", &glyfLength);
  // Without a readable glyf table the length is 0, so every offset below is cut to 0. All glyphs
  // then count as empty and makeSlots builds no slots.
  p->glyfOffset = glyf ? static_cast<uint32_t>(glyf - p->data) : 0;
  p->glyfLength = glyf ? glyfLength : 0;
  p->locaRaw = allocArray<uint32_t>(n + 1, "locaTable");
  p->workingLoca = allocArray<int32_t>(n + 1, "locaTable");
  if (!p->locaRaw || !p->workingLoca) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int32_t i = 0; i <= n; ++i) {
    // Short entries store half the offset: 150 stands for byte 300. Past the end of the table the
    // previous offset is repeated, which makes the remaining glyphs empty.
    uint32_t v = entrySize == 4 ? r.u32() : static_cast<uint32_t>(r.u16()) * 2;
    // A short loca ends the glyphs there; offsets are kept inside glyf.
    if (r.failed) v = i > 0 ? p->locaRaw[i - 1] : 0;
    p->locaRaw[i] = std::min(v, p->glyfLength);
  }
  // The marks go into a copy because each test compares an offset with its neighbour in locaRaw.
  // Offsets 0, 120, 120, 300 describe three glyphs, of which the middle one has no bytes and is
  // marked 0xFFFFFFFF. The closing entry is left unmarked.
  p->locaOffsets = zpCopyLocaTable(p->locaRaw, n);
  if (!p->locaOffsets) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Empty glyphs: no bytes between their offset and the next one (or offsets out of order).
  for (int32_t i = 0; i < n; ++i)
    if (p->locaRaw[i + 1] <= p->locaRaw[i]) p->locaOffsets[i] = 0xFFFFFFFFu;
  return 0;
}

// Gives each glyph with an outline a slot in glyphData and numbers the slots without gaps.
// workingLoca then maps a glyph to its slot, with -1 for an empty glyph, and slotOffsets gives the
// slot's position counted from the start of the program data.
int makeSlots(ZPTTProgram* p) {
  int32_t n = p->numGlyphs;
  if (!p->locaOffsets || !p->glyfLength) return 0;
  int32_t nonEmpty = 0;
  for (int32_t i = 0; i < n; ++i)
    if (p->locaOffsets[i] != 0xFFFFFFFFu) ++nonEmpty;
  // Slot 0 is kept for glyph 0 even when that glyph is empty, so up to nonEmpty + 1 slots can be
  // in use. Four glyphs of which glyph 2 is empty give nonEmpty 3, five slots, and a workingLoca
  // of 0, 1, -1, 2.
  int32_t slots = nonEmpty + 2;
  p->slotOffsets = allocArray<uint32_t>(slots + 1, "GlyphData glyphsParsed two");
  p->glyphData = allocArray<GlyphData>(slots, "glyphdata");
  if (!p->slotOffsets || !p->glyphData) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Slot 0 belongs to glyph 0.
  p->workingLoca[0] = p->locaOffsets[0] == 0xFFFFFFFFu ? -1 : 0;
  p->slotOffsets[0] = p->glyfOffset + (p->locaOffsets[0] == 0xFFFFFFFFu ? 0 : p->locaOffsets[0]);
  int32_t next = 1;
  for (int32_t i = 1; i < n; ++i) {
    if (p->locaOffsets[i] == 0xFFFFFFFFu) {
      p->workingLoca[i] = -1;
      continue;
    }
    p->workingLoca[i] = next;
    p->slotOffsets[next] = p->glyfOffset + p->locaOffsets[i];
    ++next;
  }
  // This is the number of slots, used or not. It is set last, so that zpTTProgramFree walks the
  // slots only when both arrays exist; slots not filled yet are still zero and free as nothing.
  p->glyphsParsed = slots;
  return 0;
}

int readHhea(ZPTTProgram* p) {
  bool present = false;
  ZPTTReader r = tableReader(p, "hhea", &present);
  // Set before the presence test: without an hhea table hmtx is read as one full record whose
  // advance all glyphs share.
  p->numberOfHMetrics = 1;
  if (!present) return 0;
  r.seek(34);
  uint16_t n = r.u16();
  if (r.failed || n == 0) return parseError("Cannot parse font file");
  p->numberOfHMetrics = n;
  return 0;
}

int readHmtx(ZPTTProgram* p) {
  bool present = false;
  ZPTTReader r = tableReader(p, "hmtx", &present);
  // The glyph count may come from readLoca when there is no maxp table, so this has to run after
  // it.
  if (!present || p->numGlyphs <= 0) return 0;
  int32_t n = p->numGlyphs;
  p->metrics = allocArray<float>(2 * static_cast<size_t>(n), "long Metric");
  p->advanceUnits = allocArray<uint16_t>(n, "zpGetHmtxTable");
  p->lsbUnits = allocArray<int16_t>(n, "zpGetHmtxTable");
  if (!p->metrics || !p->advanceUnits || !p->lsbUnits) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The font may announce more full records than it has glyphs; the extra ones have no place in
  // the arrays and are ignored.
  int32_t longCount = std::min<int32_t>(p->numberOfHMetrics, n);
  for (int32_t i = 0; i < longCount; ++i) {
    p->advanceUnits[i] = r.u16();
    p->lsbUnits[i] = r.i16();
  }
  // Missing advances are an error, while side bearings that run out below merely become 0.
  if (r.failed) return parseError("Cannot parse font file");
  // Later glyphs share the last advance; their side bearings follow as long as the data lasts.
  uint16_t last = longCount > 0 ? p->advanceUnits[longCount - 1] : 0;
  for (int32_t i = longCount; i < n; ++i) {
    p->advanceUnits[i] = last;
    int16_t lsb = r.i16();
    p->lsbUnits[i] = r.failed ? 0 : lsb;
  }
  for (int32_t i = 0; i < n; ++i) {
    // Pairs of advance and left side bearing in thousandths of an em: the advance of glyph 5 is at
    // index 10 and its bearing at 11. advanceUnits and lsbUnits keep the same values in font
    // units.
    p->metrics[2 * i] = p->advanceUnits[i] / p->scale;
    p->metrics[2 * i + 1] = p->lsbUnits[i] / p->scale;
  }
  return 0;
}

// Glyph names are optional, so every way out returns 0, even for a damaged table. glyphNames then
// stays null, or standardNames tells that the glyphs follow the Macintosh order.
int readPost(ZPTTProgram* p) {
  bool present = false;
  ZPTTReader r = tableReader(p, "post", &present);
  if (!present || r.failed) return 0;
  uint32_t version = r.u32();
  r.skip(28);
  if (r.failed) return 0;
  if (version == 0x00010000) {
    p->standardNames = 1;
    return 0;
  }
  if (version != 0x00020000) return 0;
  int32_t count = r.u16();
  int32_t n = std::min(count, p->numGlyphs);
  std::vector<uint16_t> index(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) index[static_cast<size_t>(i)] = r.u16();
  if (r.failed) return 0;
  // The strings start behind the index of the whole table, so the file's count is used here and
  // not the smaller n. With 300 entries they begin at 34 + 600 = 634, even if the program has only
  // 250 glyphs.
  r.seek(34 + 2 * static_cast<size_t>(count));
  // The Pascal strings that follow, as far as the data goes.
  std::vector<const char*> strings;
  // The name texts live in this pool and the standard ones in kMacNames, so glyphNames holds
  // borrowed pointers. Only the array itself is freed with the program, and the names must not be
  // used after it.
  if (!p->namePool) p->namePool = dvkChainCreate(16384);
  else dvkChainReset(p->namePool);
  if (!p->namePool) return 0;
  while (!r.failed && r.pos < r.size) {
    uint8_t len = r.u8();
    if (!r.need(len)) break;
    char* s = static_cast<char*>(dvkChainAlloc(p->namePool, len + 1u));
    if (!s) return 0;
    memcpy(s, r.data + r.pos, len);
    s[len] = 0;
    r.pos += len;
    strings.push_back(s);
  }
  p->glyphNames = allocArray<const char*>(static_cast<size_t>(p->numGlyphs) + 1, "zpTTGetFormat2GlyphNames glyphNames");
  if (!p->glyphNames) return 0;
  for (int32_t i = 0; i < n; ++i) {
    uint16_t k = index[static_cast<size_t>(i)];
    // Indices from 258 on count into the strings read above: 260 is the third of them. An index
    // beyond the strings leaves a null name, as do glyphs past the table's count.
    if (k < 258) p->glyphNames[i] = kMacNames[k];
    else if (k - 258u < strings.size()) p->glyphNames[i] = strings[k - 258u];
  }
  return 0;
}

// Reads the directory of the face at offset; 0 or the error code.
int readDirectory(ZPTTProgram* p, uint32_t offset) {
  // The reader spans all the data and not just the face, because table offsets in a collection
  // count from the start of the file as well.
  ZPTTReader r{p->data, p->size};
  r.seek(offset);
  r.u32();  // sfnt version
  int32_t count = r.u16();
  r.skip(6);
  if (r.failed || count == 0) return parseError("Cannot parse font file");
  p->tables = allocArray<ZPTTTableEntry>(count, "offset table");
  if (!p->tables) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  static const char* const kShort[] = {"Cannot parse font file1", "Cannot parse font file2", "Cannot parse font file3",
                                       "Cannot parse font file4"};
  for (int32_t i = 0; i < count; ++i) {
    ZPTTTableEntry& e = p->tables[i];
    if (!r.need(4)) return parseError(kShort[0]);
    memcpy(e.tag, r.data + r.pos, 4);
    // The added zero lets zpTTFindTable compare with strcmp. Tags are matched with their padding,
    // so the CFF table has to be asked for as "CFF " with the trailing space.
    e.tag[4] = 0;
    r.pos += 4;
    e.checksum = r.u32();
    if (r.failed) return parseError(kShort[1]);
    e.offset = r.u32();
    if (r.failed) return parseError(kShort[2]);
    e.length = r.u32();
    if (r.failed) return parseError(kShort[3]);
  }
  p->tableCount = count;
  p->faceOffset = offset;
  return 0;
}

}  // namespace

// ---- Readers ------------------------------------------------------------------------------------

uint32_t zpTTGetULong(const uint8_t* b) {
  // Each byte is widened to unsigned before the shift; a top byte of 0x80 or more would otherwise
  // be shifted into the sign bit of an int.
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
}

uint16_t zpTTGetUShort(const uint8_t* b) { return static_cast<uint16_t>(b[0] << 8 | b[1]); }

// 0xFFFFFFFF can also be a value in the stream, so only status tells a failed read apart. It is
// written only on failure, and the caller has to set it to 0 beforehand.
uint32_t zpTTReadULong(ZPStream* stream, int* status) {
  uint8_t b[4];
  if (zpStreamRead(stream, b, 4) != 4) {
    DVKERR(DVK_ERR_PARSING, "%s", zpGStrGet(nullptr, 0, "Cannot parse stream"));
    if (status) *status = DVK_ERR_PARSING;
    return 0xFFFFFFFFu;
  }
  return zpTTGetULong(b);
}

ZPTTTableEntry* zpTTFindTable(ZPTTTableEntry* tables, int32_t count, const char* tag) {
  if (!tables || !tag) return nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (strcmp(tables[i].tag, tag) == 0) return &tables[i];
  return nullptr;
}

// The source must hold numGlyphs + 1 entries, as a loca table does, because the closing offset is
// copied too. The caller frees the copy.
uint32_t* zpCopyLocaTable(const uint32_t* offsets, int32_t numGlyphs) {
  if (!offsets || numGlyphs < 0) return nullptr;
  auto* copy = static_cast<uint32_t*>(dvkMalloc(sizeof(uint32_t) * (static_cast<size_t>(numGlyphs) + 1), "zpCopyLocaTable"));
  if (copy) memcpy(copy, offsets, sizeof(uint32_t) * (static_cast<size_t>(numGlyphs) + 1));
  return copy;
}

// ---- Programs in memory -------------------------------------------------------------------------

int32_t zpTTFaceCount(const uint8_t* data, size_t size) {
  if (!data || size < 12) return 0;
  if (memcmp(data, "ttcf", 4) == 0) {
    uint32_t n = zpTTGetULong(data + 8);
    // The offsets follow the 12-byte header at four bytes per face. A count that does not fit in
    // the data gives 0 faces, which is what allows openProgram to read the offset of any accepted
    // face index without a further check.
    if (n > ZPTT_MAX_FACES || n > (size - 12) / 4) return 0;
    return static_cast<int32_t>(n);
  }
  uint32_t v = zpTTGetULong(data);
  if (v == 0x00010000 || memcmp(data, "true", 4) == 0 || memcmp(data, "OTTO", 4) == 0 || memcmp(data, "typ1", 4) == 0)
    return 1;
  return 0;
}

// The result points into the program's own data and lives no longer than the program. A listed
// table of length 0 gives a pointer with length 0, so null means absent or out of reach. The
// length is compared with the space behind the offset, since adding the two 32-bit values could
// wrap.
const uint8_t* zpTTProgramTable(const ZPTTProgram* p, const char* tag, uint32_t* length) {
  if (length) *length = 0;
  if (!p) return nullptr;
  const ZPTTTableEntry* e = zpTTFindTable(p->tables, p->tableCount, tag);
  if (!e) return nullptr;
  // Tables past the reachable part or past the data cannot be read.
  if (e->offset > ZPTT_MAX_REACH || e->offset > p->size || e->length > p->size - e->offset) return nullptr;
  if (length) *length = e->length;
  return p->data + e->offset;
}

// Also releases programs that openProgram gave up halfway, where any array may still be null. The
// slots' own arrays have to go before the slot array that points to them.
void zpTTProgramFree(ZPTTProgram* p) {
  if (!p) return;
  freeCmap(p);
  if (p->glyphData)
    for (int32_t i = 0; i < p->glyphsParsed; ++i) zpTTGlyphDataFree(&p->glyphData[i]);
  free(p->glyphData);
  free(p->slotOffsets);
  free(p->metrics);
  free(p->advanceUnits);
  free(p->lsbUnits);
  free(p->workingLoca);
  free(p->locaOffsets);
  free(p->locaRaw);
  free(p->glyphNames);
  dvkChainFree(p->namePool);
  free(p->tables);
  if (p->ownsData) free(p->data);
  free(p);
}

namespace {

// Opens a program; with headersOnly, only the tables that name it are read (see
// zpTTProgramOpenHeaders).
ZPTTProgram* openProgram(const uint8_t* data, size_t size, int32_t faceIndex, int mode, bool headersOnly) {
  // The const is dropped only to store the pointer; the bytes are freed later only if the program
  // owns them, by copy or by take.
  uint8_t* own = const_cast<uint8_t*>(data);
  if (mode == ZPTT_DATA_COPY && data) {
    own = static_cast<uint8_t*>(dvkMalloc(size ? size : 1, "truetype rawFont"));
    if (!own) return nullptr;
    memcpy(own, data, size);
  }
  auto* p = static_cast<ZPTTProgram*>(dvkCalloc(sizeof(ZPTTProgram), "truetype rawFont"));
  if (!p) {
    // A program that takes its bytes frees them on failure too, here or through zpTTProgramFree
    // below. The caller must not touch them after the call, whatever it returns.
    if (mode != ZPTT_DATA_BORROW) free(own);
    return nullptr;
  }
  p->data = own;
  p->ownsData = mode != ZPTT_DATA_BORROW;
  p->size = own ? std::min<size_t>(size, static_cast<size_t>(ZPTT_MAX_REACH) + 4) : 0;
  p->cmapFormat = -1;
  p->scale = 1.0f;
  int rc = 0;
  int32_t faces = zpTTFaceCount(p->data, p->size);
  uint32_t offset = 0;
  // Null data counts as size 0 and therefore as no faces, so it ends here with a parse error like
  // an index out of range.
  if (faces == 0 || faceIndex < 0 || faceIndex >= faces) {
    rc = parseError("Cannot parse font file");
  } else if (memcmp(p->data, "ttcf", 4) == 0) {
    offset = zpTTGetULong(p->data + 12 + 4 * static_cast<size_t>(faceIndex));
  }
  // The order carries the dependencies: head gives the loca entry size, maxp the glyph count, loca
  // the offsets for makeSlots, and hhea the record count for hmtx. The first error skips the
  // remaining steps.
  if (!rc) rc = readDirectory(p, offset);
  if (!rc) rc = readHead(p);
  if (!rc) rc = readMaxp(p);
  if (headersOnly) {
    if (!rc) readCmapDirectory(p);
  } else {
    if (!rc) rc = readCmap(p);
    if (!rc) rc = readLoca(p);
    if (!rc) rc = makeSlots(p);
    if (!rc) rc = readHhea(p);
    if (!rc) rc = readPost(p);
    if (!rc) rc = readHmtx(p);
  }
  if (rc) {
    zpTTProgramFree(p);
    return nullptr;
  }
  return p;
}

}  // namespace

ZPTTProgram* zpTTProgramOpen(const uint8_t* data, size_t size, int32_t faceIndex, int mode) {
  return openProgram(data, size, faceIndex, mode, false);
}

// The bytes are borrowed and must outlive the program. It can serve zpTTProgramGetNames and
// zpTTHasSymbolCmap, but it has no code table, outlines or metrics.
ZPTTProgram* zpTTProgramOpenHeaders(const uint8_t* data, size_t size, int32_t faceIndex) {
  return openProgram(data, size, faceIndex, ZPTT_DATA_BORROW, true);
}

// Looks at the list of subtables and not at the one chosen for lookups, so it also works on a
// program opened for its headers.
int zpTTHasSymbolCmap(const ZPTTProgram* p) {
  if (!p) return 0;
  for (int32_t i = 0; i < p->cmapCount; ++i)
    if (p->cmaps[i].platform == 3 && p->cmaps[i].encoding == 0) return 1;
  return 0;
}

// Frees what the slot points to but not the slot, which is part of an array. Resetting it
// afterwards means that a second call finds only null pointers.
void zpTTGlyphDataFree(GlyphData* slot) {
  if (!slot) return;
  free(slot->xPoints);
  free(slot->yPoints);
  free(slot->onCurve);
  free(slot->endOfContour);
  free(slot->compound);
  *slot = GlyphData{};
}

// ---- Whole programs -----------------------------------------------------------------------------

uint8_t* loadFontToBuffer(ZPStream* stream, DVKChain* pool, size_t* length) {
  if (length) *length = 0;
  // Reading starts again from the beginning, wherever the stream stood before.
  if (!stream || zpStreamReset(stream) != 0) return nullptr;
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  for (;;) {
    int64_t got = zpStreamRead(stream, chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > static_cast<size_t>(ZPTT_MAX_REACH) + 4) break;  // the rest cannot be reached
  }
  zpStreamReleaseFeeds(stream);
  // The extra byte gives an empty stream a block as well, so null means no memory; callers have to
  // look at the length. A block from the pool belongs to the pool, any other is freed by the
  // caller.
  auto* block = static_cast<uint8_t*>(pool ? dvkChainAlloc(pool, bytes.size() + 1) : dvkMalloc(bytes.size() + 1, "loadFontToBuffer"));
  if (!block) return nullptr;
  if (!bytes.empty()) memcpy(block, bytes.data(), bytes.size());
  if (length) *length = bytes.size();
  return block;
}

uint8_t* zpReadFontFile(const char* path, DVKChain* pool, size_t* length) {
  if (length) *length = 0;
  if (!path) return nullptr;
  FILE* f = fopen(path, "rb");
  if (!f) return nullptr;
  uint8_t* block = nullptr;
  if (fseek(f, 0, SEEK_END) == 0) {
    long size = ftell(f);
    // A file that is too large is refused here, whereas loadFontToBuffer cuts a long stream off.
    // Nothing is recorded by this function itself; the caller sees null and a length of 0.
    if (size > 0 && size <= static_cast<long>(ZPTT_MAX_REACH) && fseek(f, 0, SEEK_SET) == 0) {
      size_t n = static_cast<size_t>(size);
      block = static_cast<uint8_t*>(pool ? dvkChainAlloc(pool, n) : dvkMalloc(n, "loadFontToBuffer"));
      if (block && fread(block, 1, n, f) != n) {
        if (!pool) free(block);
        block = nullptr;
      }
      if (block && length) *length = n;
    }
  }
  fclose(f);
  return block;
}

// On failure out keeps its old value, so the returned code has to be checked.
int zpTTReadShort(ZPFeed* feed, int16_t* out) {
  uint8_t b[2];
  if (!feed || zpFeedRead(feed, b, 2) != 2) return DVK_ERR_READ_FAILED;
  if (out) *out = static_cast<int16_t>(zpTTGetUShort(b));
  return 0;
}

// A failed read gives 0, which the caller cannot tell from a stored 0; zpTTReadShort reports the
// difference.
uint16_t zpTTReadUShort(ZPFeed* feed) {
  uint8_t b[2];
  if (!feed || zpFeedRead(feed, b, 2) != 2) return 0;
  return zpTTGetUShort(b);
}

// ---- Names --------------------------------------------------------------------------------------

namespace {

// The members stand in the order of the file, and the reading loop depends on it: a braced list is
// evaluated from left to right, so its six reads fill them in turn. Length is in bytes, and offset
// counts from the start of the string storage.
struct NameRecord {
  uint16_t platform, encoding, language, id, length, offset;
};

// The text of a record: Windows records are UTF-16BE, others copied byte for byte. A heap text.
char* nameString(const uint8_t* strings, size_t available, const NameRecord& rec) {
  if (rec.offset > available || rec.length > available - rec.offset) return nullptr;
  const uint8_t* s = strings + rec.offset;
  std::string out;
  if (rec.platform == 3 || rec.platform == 0) {
    bool latin = true;
    // The test on i + 1 drops an odd last byte: a record of 7 bytes gives three units.
    for (size_t i = 0; i + 1 < rec.length; i += 2) {
      uint32_t u = zpTTGetUShort(s + i);
      // A unit in the 0x20xx block after plain Latin text stands for its low byte.
      if ((u >> 8) == 0x20 && i > 0 && latin) u &= 0xFF;
      if (u > 0x100) latin = false;
      // Surrogates are not joined, so a pair turns into two replacement characters. The other
      // units are written as UTF-8 below; 0xE9 becomes the bytes C3 A9.
      if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;  // no surrogate halves in UTF-8
      if (u < 0x80) out += static_cast<char>(u);
      else if (u < 0x800) out += static_cast<char>(0xC0 | u >> 6), out += static_cast<char>(0x80 | (u & 0x3F));
      else
        out += static_cast<char>(0xE0 | u >> 12), out += static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
            out += static_cast<char>(0x80 | (u & 0x3F));
    }
  } else {
    out.assign(reinterpret_cast<const char*>(s), rec.length);
  }
  char* text = static_cast<char*>(dvkMalloc(out.size() + 1, "Name Table Name String"));
  if (text) memcpy(text, out.c_str(), out.size() + 1);
  return text;
}

}  // namespace

int zpTTProgramGetNames(const ZPTTProgram* p, char** fullName, char** family, char** style, const char* path,
                        int* symbolFlag) {
  if (!fullName) {
    DVKERR(DVK_ERR_PARSING, "%s", zpGStrGet(nullptr, 0, "Bad arg list to zpGetTTFontNameFromFile"));
    return DVK_ERR_PARSING;
  }
  *fullName = nullptr;
  if (family) *family = nullptr;
  if (style) *style = nullptr;
  // The outputs are already null here, so on any error the caller can free them without a test.
  if (!p) return DVK_ERR_INVALID_ARG;
  bool hasGlyf = zpTTFindTable(p->tables, p->tableCount, "glyf") != nullptr;
  bool cff = p->size >= 4 && memcmp(p->data + p->faceOffset, "OTTO", 4) == 0;
  if (!hasGlyf && !cff) {
    DVKERR(DVK_ERR_INVALID_DATA, "TrueType font has no glyf table");
    return DVK_ERR_INVALID_DATA;
  }
  // Set before the name table is looked up, so the flag is valid even for a font that has no
  // names.
  if (symbolFlag) *symbolFlag = zpTTHasSymbolCmap(p);
  uint32_t length = 0;
  const uint8_t* table = zpTTProgramTable(p, "name", &length);
  if (!table) return 0;
  ZPTTReader r{table, length};
  uint16_t format = r.u16();
  uint16_t count = r.u16();
  uint16_t stringOffset = r.u16();
  if (r.failed || format != 0) {
    DVKERR(DVK_ERR_PARSING, "Format incorrect for True Type 'name' table");
    return DVK_ERR_PARSING;
  }
  const uint8_t* strings = stringOffset <= length ? table + stringOffset : nullptr;
  size_t available = strings ? length - stringOffset : 0;
  bool hair = path && (strstr(path, "HAIR.TTF") || strstr(path, "HAIR1.TTF"));
  const NameRecord* famRec = nullptr;
  NameRecord fam{}, full{}, sty{};
  // The loop only remembers which record is best for each text, and the texts are made once at the
  // end. Later records may replace earlier ones, so the order of the records in the table matters.
  bool haveFam = false, haveFull = false, haveSty = false, typographic = false, winFamily = false;
  for (uint16_t i = 0; i < count; ++i) {
    NameRecord rec{r.u16(), r.u16(), r.u16(), r.u16(), r.u16(), r.u16()};
    if (r.failed) break;
    // Only English records count: language 0 on the Macintosh platform and 1033, US English, on
    // Windows.
    bool mac = rec.platform == 1 && rec.encoding == 0 && rec.language == 0;
    bool winUs = rec.platform == 3 && rec.encoding == 1 && rec.language == 1033;
    bool winSym = rec.platform == 3 && rec.encoding == 0 && rec.language == 1033;
    int chars = rec.platform == 3 ? rec.length / 2 : rec.length;
    bool takeFamily = false;
    // Id 16, the typographic family, outranks id 1, and once it is taken id 1 is ignored. A
    // Windows record does not replace a typographic family that came from the Macintosh platform.
    if (rec.id == 16) {
      if (mac || (winUs && !(typographic && fam.platform == 1))) takeFamily = true;
      if (takeFamily) typographic = true;
    } else if (rec.id == 1 && !typographic) {
      if (winUs) takeFamily = true, winFamily = true;
      else if (mac && (!winFamily || (rec.length >= 3 && !(haveFull && full.length > 2)))) takeFamily = true;
      else if (winSym && rec.length >= 3 && !winFamily) takeFamily = true;
    }
    if (takeFamily) {
      fam = rec;
      haveFam = true;
      famRec = &fam;
      // The family stands in as the full name until an id 4 record follows. In the usual order a
      // Windows family replaces the Macintosh full name for a moment, then the Windows id 4 record
      // takes its place. Names under three characters are not accepted as a full name.
      if (chars >= 3) full = rec, haveFull = true;
    }
    if (rec.id == 4 && (mac || (rec.platform == 3 && rec.language == 1033)) && chars >= 3 && !(hair && winFamily))
      full = rec, haveFull = true;
    // A Macintosh style replaces any earlier one, while a Windows style is taken only if there is
    // none yet. With a typographic family, the style has to be id 17 of the same platform,
    // encoding and language, so that the two belong together.
    if (rec.id == 2 && !typographic && (mac || (winUs && !haveSty))) sty = rec, haveSty = true;
    if (rec.id == 17 && typographic && rec.platform == fam.platform && rec.encoding == fam.encoding &&
        rec.language == fam.language)
      sty = rec, haveSty = true;
  }
  (void)famRec;
  if (!strings) return 0;
  if (haveFull) *fullName = nameString(strings, available, full);
  if (family && haveFam) *family = nameString(strings, available, fam);
  if (style && haveSty) *style = nameString(strings, available, sty);
  return 0;
}

int zpGetTTFontNameFromFile(ZPStream* stream, char** fullName, char** family, char** style, const char* path,
                            int* symbolFlag, const char* collectionPath, int32_t faceIndex) {
  if (!fullName) {
    DVKERR(DVK_ERR_PARSING, "%s", zpGStrGet(nullptr, 0, "Bad arg list to zpGetTTFontNameFromFile"));
    return DVK_ERR_PARSING;
  }
  *fullName = nullptr;
  size_t size = 0;
  uint8_t* bytes = nullptr;
  // A collection is read from its file because the face index needs the whole collection; a stream
  // is opened as face 0.
  if (collectionPath) bytes = zpReadFontFile(collectionPath, nullptr, &size);
  else bytes = loadFontToBuffer(stream, nullptr, &size);
  if (!bytes) return dvkErrorCodeOr(DVK_ERR_READ_FAILED);
  // The program takes the bytes, so they are gone with it on success and on failure. The names are
  // heap copies and outlive it.
  ZPTTProgram* p = zpTTProgramOpen(bytes, size, collectionPath ? faceIndex : 0, ZPTT_DATA_TAKE);
  if (!p) return dvkErrorCodeOr(DVK_ERR_PARSING);
  int rc = zpTTProgramGetNames(p, fullName, family, style, path, symbolFlag);
  zpTTProgramFree(p);
  return rc;
}

// ---- Raw fonts ----------------------------------------------------------------------------------

namespace {

// Besides freeing, this function's address marks a raw font whose extra is a TrueType program;
// zpRawFontGetTTProgram compares against it before the cast.
void programFree(void* extra) { zpTTProgramFree(static_cast<ZPTTProgram*>(extra)); }

// Null stands both for nothing to copy and for a failed allocation; a caller who needs to know has
// to compare with the source.
template <class T>
T* copyOf(const T* source, int64_t count, const char* tag) {
  if (!source || count <= 0) return nullptr;
  auto* copy = static_cast<T*>(dvkMalloc(sizeof(T) * static_cast<size_t>(count), tag));
  if (copy) memcpy(copy, source, sizeof(T) * static_cast<size_t>(count));
  return copy;
}

// The TrueType part of the record, as the record's other readers see it: the program's values
// and copies of its arrays (the record frees its own).
int fillTables(ZPTrueTypeTables* t, const ZPTTProgram* p) {
  // Frees the arrays of an earlier fill, so a record can be attached again without losing memory.
  zpTrueTypeTablesFree(t);
  t->version = p->version;
  t->fontRevision = p->fontRevision;
  t->fontBox = ZPRect{p->yMax, p->xMin, p->yMin, p->xMax};
  t->tableCount = p->tableCount;
  t->tables = copyOf(p->tables, p->tableCount, "offset table");
  t->standardNames = p->standardNames;
  t->numGlyphs = p->numGlyphs;
  t->metrics = copyOf(p->metrics, 2 * static_cast<int64_t>(p->numGlyphs), "long Metric");
  t->workingLoca = copyOf(p->workingLoca, p->numGlyphs, "locaTable");
  t->locaOffsets = copyOf(p->locaOffsets, p->locaOffsets ? p->numGlyphs + 1 : 0, "zpCopyLocaTable");
  t->slotOffsets = copyOf(p->slotOffsets, p->glyphsParsed + 1, "GlyphData glyphsParsed two");
  t->glyphsParsed = 0;  // the slots themselves stay with the program
  t->glyphCodes = copyOf(p->codes, p->codeCount, "glyph codes table");
  t->glyphCodeCount = p->codes ? p->codeCount : 0;
  if (p->groups) {
    // Format 12 as a table of the two-byte codes, for the readers that look codes up there.
    int32_t count = 1;
    // The end code is limited before 1 is added, so 0xFFFFFFFF cannot overflow. A last group
    // ending at 0x2FF gives 768 entries. Format 12 leaves p->codes null, so glyphCodes holds no
    // earlier copy that this allocation would lose.
    for (int32_t i = 0; i < p->groupCount; ++i)
      count = std::max<int32_t>(count, static_cast<int32_t>(std::min<uint32_t>(p->groups[i].endCode, ZPTT_MAX_CODES - 1)) + 1);
    t->glyphCodes = static_cast<uint16_t*>(dvkCalloc(sizeof(uint16_t) * static_cast<size_t>(count), "Format 12 cmap table parser"));
    if (!t->glyphCodes) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    for (int32_t code = 0; code < count; ++code) {
      int32_t g = zpTTCmapLookup(p, code);
      t->glyphCodes[code] = static_cast<uint16_t>(g > 0 ? g : 0);
    }
    t->glyphCodeCount = count;
  }
  t->segCount = p->segCount;
  t->endCount = copyOf(p->endCount, p->segCount, "cmap endCount");
  t->idDelta = copyOf(p->idDelta, p->segCount, "cmap idDelta");
  t->startCount = copyOf(p->startCount, p->segCount, "cmap startCount");
  // Copied with rangeCount and not segCount, since the glyph ids behind the offsets are part of
  // the array.
  t->idRangeOffset = copyOf(p->idRangeOffset, p->rangeCount, "cmap rangeOffset");
  t->idRangeOffsetCount = p->idRangeOffset ? p->rangeCount : 0;
  t->format4Codes = copyOf(p->segmentCodes, p->segmentCodeCount, "load Alternate Format4 table");
  t->format4CodeCount = p->segmentCodes ? p->segmentCodeCount : 0;
  t->cmapFormat = p->cmapFormat;
  t->scale = p->scale;
  t->indexToLocFormat = p->indexToLocFormat;
  memcpy(t->subHeaderKeys, p->subHeaderKeys, sizeof t->subHeaderKeys);
  t->subHeaders = copyOf(p->subHeaders, p->subHeaderCount, "format2 subheaders");
  t->subHeaderCount = p->subHeaders ? p->subHeaderCount : 0;
  t->glyphIndexArray = copyOf(p->glyphIndexArray, p->glyphIndexCount, "format 2 glyphIndexArray");
  t->glyphIndexCount = p->glyphIndexArray ? p->glyphIndexCount : 0;
  t->cmapCount = std::min<int32_t>(p->cmapCount, ZPTT_MAX_CMAPS);
  for (int32_t i = 0; i < t->cmapCount; ++i) {
    t->cmaps[i].platform = p->cmaps[i].platform;
    t->cmaps[i].encoding = p->cmaps[i].encoding;
    t->cmaps[i].tried = p->cmaps[i].tried;
  }
  t->cmapPlatform = p->cmapPlatform;
  t->cmapEncoding = p->cmapEncoding;
  t->numberOfHMetrics = p->numberOfHMetrics;
  bool failed = (p->tables && !t->tables) || (p->metrics && !t->metrics) || (p->codes && !t->glyphCodes) ||
                (p->endCount && (!t->endCount || !t->idDelta || !t->startCount || !t->idRangeOffset));
  return failed ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : 0;
}

}  // namespace

ZPTTProgram* zpRawFontGetTTProgram(const ZPRawFont* rawFont) {
  if (!rawFont || rawFont->extraFree != programFree) return nullptr;
  return static_cast<ZPTTProgram*>(rawFont->extra);
}

// The program only borrows the bytes, and after a failure they are still the caller's to free. If
// opening fails the record is unchanged; if copying the tables fails it already holds the new
// program and the pointer to the bytes, so the callers clear programBytes.
int zpTrueTypeRawFontAttach(ZPRawFont* raw, ZPFont* font, uint8_t* bytes, size_t length, int32_t faceIndex) {
  if (!raw || !bytes) return DVK_ERR_INVALID_ARG;
  ZPTTProgram* p = zpTTProgramOpen(bytes, length, faceIndex, ZPTT_DATA_BORROW);
  if (!p) return dvkErrorCodeOr(DVK_ERR_PARSING);
  // The old program goes only after the new one has opened, so bytes that cannot be parsed do not
  // cost the record what it had.
  if (raw->extra && raw->extraFree) raw->extraFree(raw->extra);
  raw->extra = p;
  raw->extraFree = programFree;
  raw->programBytes = bytes;
  raw->programLength = length;
  if (int rc = fillTables(&raw->trueType, p)) return rc;
  raw->tablesLoaded = 1;
  // A Windows Symbol cmap makes the font's encoding its own.
  if (font && p->cmapPlatform == 3 && p->cmapEncoding == 0) font->encodingKind = ZPENC_KIND_OTHER;
  return 0;
}

namespace {

// The program dictionary of a raw font: FontName is the font dict's BaseFont.
void setFontName(ZPDoc* doc, ZPFont* font, ZPRawFont* raw) {
  // A dictionary already present is kept. The name is an extra: if it cannot be stored,
  // programDict stays null, the error is cleared and the font is used without it.
  if (!doc || !font || !font->dict || raw->programDict) return;
  const char* base = zpFontDictProbeName(font->dict, "BaseFont");
  if (!base) return;
  ZPDict* dict = zpDictCreate(doc);
  if (dict && zpDictPutName(dict, "FontName", base) == 0) raw->programDict = dict;
  dvkErrorClear();
}

ZPStream* programStream(ZPDict* descriptor) {
  for (const char* key : {"FontFile2", "FontFile3", "FontFile"}) {
    ZPObj* value = descriptor ? zpDictProbe(descriptor, key) : nullptr;
    if (value && value->kind == ZPOBJ_STREAM) return value->payload.stream;
  }
  return nullptr;
}

}  // namespace

ZPRawFont* zpTrueTypeRawFontCreate(ZPDoc* doc, ZPFont* font, ZPDict* descriptor) {
  ZPStream* stream = programStream(descriptor);
  size_t length = 0;
  // With a document the bytes come from its file's pool and are not freed here; without one they
  // are a heap block that every failing path below has to free.
  uint8_t* bytes = stream ? loadFontToBuffer(stream, doc ? zpDocFile(doc)->pool : nullptr, &length) : nullptr;
  if (!bytes || length < 4) {
    if (bytes && !doc) free(bytes);
    DVKERR(DVK_ERR_PARSING, "%s", zpGStrGet(nullptr, 0, "Cannot parse font file"));
    return nullptr;
  }
  ZPRawFont* raw = zpRawFontAlloc(doc, ZPRAW_KIND_TRUETYPE, "truetype rawFont");
  if (!raw) {
    if (!doc) free(bytes);
    return nullptr;
  }
  // Ownership passes to the program only after this succeeds. Until then the bytes are freed here,
  // and programBytes is cleared so that the record does not keep a pointer to them when it is
  // freed.
  if (int rc = zpTrueTypeRawFontAttach(raw, font, bytes, length, 0)) {
    if (!doc) free(bytes);
    raw->programBytes = nullptr;
    zpRawFontFree(raw);
    DVKERR(rc, "%s", zpGStrGet(nullptr, 0, "Cannot parse font file"));
    return nullptr;
  }
  // Without a document the bytes are the program's own.
  if (!doc) zpRawFontGetTTProgram(raw)->ownsData = 1;
  raw->trueType.stream = stream;
  setFontName(doc, font, raw);
  return raw;
}

ZPRawFont* zpTrueTypeReadFont(ZPDoc* doc, ZPFont* font, ZPRawFont* rawFont, ZPStream* stream, uint8_t** cffOut,
                              size_t* cffLength) {
  if (cffOut) *cffOut = nullptr;
  if (cffLength) *cffLength = 0;
  if (!stream) return nullptr;
  // The rest of the stream after the sfnt version, behind a version of its own so that offsets
  // count from the program's start.
  std::vector<uint8_t> bytes = {0, 1, 0, 0};
  // The stream is read on from where it stands, without a reset: the caller has already consumed
  // the four bytes of the version.
  uint8_t chunk[65536];
  for (;;) {
    int64_t got = zpStreamRead(stream, chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > static_cast<size_t>(ZPTT_MAX_REACH) + 4) break;
  }
  // The pool is used only when a record will keep the bytes. Without a record the block is
  // temporary and comes from the heap, so the program can take it and free it.
  DVKChain* pool = doc && rawFont ? zpDocFile(doc)->pool : nullptr;
  auto* block = static_cast<uint8_t*>(pool ? dvkChainAlloc(pool, bytes.size()) : dvkMalloc(bytes.size(), "loadFontToBuffer"));
  if (!block) return nullptr;
  memcpy(block, bytes.data(), bytes.size());
  if (rawFont) {
    if (int rc = zpTrueTypeRawFontAttach(rawFont, font, block, bytes.size(), 0)) {
      if (!pool) free(block);
      rawFont->programBytes = nullptr;
      (void)rc;
      return nullptr;
    }
    if (!pool) zpRawFontGetTTProgram(rawFont)->ownsData = 1;
    rawFont->trueType.stream = stream;
    setFontName(doc, font, rawFont);
    return rawFont;
  }
  // No record: the CFF table of an OpenType program is what the caller wants.
  ZPTTProgram* p = zpTTProgramOpen(block, bytes.size(), 0, ZPTT_DATA_TAKE);
  if (!p) return nullptr;
  uint32_t length = 0;
  // The table lies inside the program's data, so it is copied before the program is freed. This
  // branch returns null even when it succeeds; the caller finds the result in cffOut, which it has
  // to free.
  const uint8_t* cff = zpTTProgramTable(p, "CFF ", &length);
  if (cff && cffOut) {
    *cffOut = static_cast<uint8_t*>(dvkMalloc(length ? length : 1, "CFF table"));
    if (*cffOut) {
      memcpy(*cffOut, cff, length);
      if (cffLength) *cffLength = length;
    }
  }
  zpTTProgramFree(p);
  return nullptr;
}

ZPFontPath* zpTrueTypeCharOutline(ZPText* text, ZPRawFont* rawFont, ZPFontPath* outline, int32_t code) {
  ZPTTProgram* p = zpRawFontGetTTProgram(rawFont);
  if (!p || !outline || !p->metrics) return nullptr;
  int32_t glyph = zpTTCodeToGlyph(nullptr, rawFont, code, nullptr);
  // Glyph 0 (.notdef) is never drawn for a code: it stands for "no glyph".
  int rc = 73;
  if (glyph > 0) {
    rc = zpTTGlyphOutline(p, glyph, outline);
  } else {
    // A code without a glyph still moves the text on by the width of glyph 0, the first entry of
    // metrics.
    outline->advanceX = outline->width = p->metrics[0];
    outline->totalAdvanceX += outline->advanceX;
  }
  if (rc == 73 && (code == 222 || code == 223)) {
    // The segment list is emptied first, so the ligature is composed into an outline without
    // leftovers. Only codes 222 and 223 get this second chance, and only when the result so far is
    // 73.
    outline->firstSegment = outline->lastSegment = nullptr;
    rc = zpTTComposeLigature(text, rawFont, outline, code);
    return rc ? nullptr : outline;
  }
  // For other codes without a glyph the result is null, but the outline already carries the
  // advance set above.
  if (rc) return nullptr;
  // A text visual's record starts with its visual header.
  if (!zpGlyphOutlineMakePath(reinterpret_cast<ZPVisual*>(text), outline)) return nullptr;
  return outline;
}
