// CFF font programs: the header, the INDEXes, charsets, encodings, FDArray and FDSelect, Private
// DICTs and subroutines. Every offset read from the program is checked against the CFF bytes.
#include "fonts/zpcff.h"
#include <algorithm>
#include <vector>
#include <cstdio>
#include <cstring>
#include "document/zpdocapi.h"
#include "fonts/zpfont.h"
#include "fonts/zptruetype.h"
#include "runtime/dvkmalloc.h"
#include "fonts/zpencoding.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace {

// Longest name kept from the Name INDEX.
constexpr int kFontNameMax = 127;

// Records the error and returns 36, so a reader can write return corrupt(...) in one step.
// Functions that return a pointer or an index call it for the record alone and then return nullptr
// or -1.
int corrupt(const char* what) {
  DVKERR(36, "%s (%s)", zpGStrTr("corrupt type1 font"), what);
  return 36;
}

// A copy of base at another position with a clean failed flag; base itself does not move. pos is
// not checked here, so it may be negative or past the end: the card and offset readers refuse it
// when they first read.
ZPCffCursor cursorAt(const ZPCffCursor& base, int64_t pos) {
  ZPCffCursor c = base;
  c.pos = pos;
  c.failed = 0;
  return c;
}

// Reads a subroutine INDEX's strings into the pool (global subroutines, read at once).
int readStrings(ZPDoc* doc, ZPCffCursor* c, const char* what, int32_t* countOut,
                ZPString*** stringsOut) {
  uint32_t* offsets = nullptr;
  int32_t count = 0;
  // The offsets come back absolute within c->data, so string i is the bytes from offsets[i] up to
  // offsets[i + 1]. The cursor is left after the INDEX, and the caller's next read starts there.
  if (int rc = zpType1cReadIndex(c, zpDocFile(doc)->pool, what, &count, &offsets)) return rc;
  *countOut = count;
  *stringsOut = nullptr;
  // An empty INDEX is no error: the count is 0 and the strings stay NULL, so callers test the
  // count before they use the array.
  if (count == 0) return 0;
  auto** strings = static_cast<ZPString**>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPString*) * count));
  if (!strings) return dvkErrorCodeOr(4);
  for (int32_t i = 0; i < count; ++i) {
    strings[i] = zpStringCreate(zpDocFile(doc)->pool, c->data + offsets[i], offsets[i + 1] - offsets[i]);
    if (!strings[i]) return dvkErrorCodeOr(4);
  }
  *stringsOut = strings;
  return 0;
}

int putStringKey(ZPDoc* doc, ZPDict* dict, const char* key, const uint8_t* bytes, size_t n) {
  ZPString* s = zpStringCreate(zpDocFile(doc)->pool, bytes, n);
  if (!s) return dvkErrorCodeOr(4);
  return zpDictPutString(dict, key, s);
}

// Stores the strings as an array under key and the matching Bias beside it in the same dictionary.
// The bias depends on the count alone, so the two have to be written together.
int putSubrs(ZPDoc* doc, ZPDict* dict, ZPString** strings, int32_t count, const char* key) {
  ZPArray* array = zpArrayCreateInPool(doc, count, zpDocFile(doc)->pool);
  if (!array) return dvkErrorCodeOr(4);
  for (int32_t i = 0; i < count; ++i) {
    ZPObj value;
    zpArraySet(array, i, zpObjSetString(strings[i], &value));
  }
  zpDictPutInt(dict, "Bias", zpType1cSubrBias(count));
  return zpDictPutArray(dict, key, array);
}

}  // namespace

// ---- Readers ---------------------------------------------------------------------------------------
int zpType1cGetCard8(ZPCffCursor* c) {
  // The bounds test comes before the read, and a refused read leaves the position where it was.
  // The result -1 cannot be mistaken for data, which is 0 to 255 here and 0 to 65535 in the 16-bit
  // reader. failed stays set on this cursor; cursorAt gives a clean one.
  if (c->pos < 0 || c->pos + 1 > c->size) {
    c->failed = 1;
    return -1;
  }
  return c->data[c->pos++];
}

int zpType1cGetCard16(ZPCffCursor* c) {
  if (c->pos < 0 || c->pos + 2 > c->size) {
    c->failed = 1;
    return -1;
  }
  int v = (c->data[c->pos] << 8) | c->data[c->pos + 1];
  c->pos += 2;
  return v;
}

int64_t zpType1cGetOffset(ZPCffCursor* c, int offSize) {
  // The size test covers all offSize bytes at once, so the loop below needs no check of its own.
  // The value is built high byte first in 64 bits, so even four bytes of 0xFF stay positive and
  // apart from the -1 of a failure.
  if (offSize < 1 || offSize > 4 || c->pos < 0 || c->pos + offSize > c->size) {
    c->failed = 1;
    return -1;
  }
  int64_t v = 0;
  for (int i = 0; i < offSize; ++i) v = (v << 8) | c->data[c->pos++];
  return v;
}

int64_t zpType1cGetOffset24(ZPCffCursor* c) { return zpType1cGetOffset(c, 3); }
int64_t zpType1cGetOffset32(ZPCffCursor* c) { return zpType1cGetOffset(c, 4); }

// Turns the stored offsets into absolute positions and leaves the cursor behind the INDEX data.
// Example: at position 10 with offSize 1 and count 2, dataBase is 10 + 3 - 1 = 12; stored offsets
// 1, 4, 6 become 13, 16, 18, and the cursor ends at 18. offsets must have room for count + 1
// values.
int zpType1cReadOffsets(ZPCffCursor* c, int offSize, int32_t count, uint32_t* offsets) {
  // Offsets count from 1 at the byte before the data, which follows the count + 1 offsets.
  int64_t dataBase = c->pos + int64_t(offSize) * (count + 1) - 1;
  if (dataBase + 1 > c->size) return corrupt("INDEX offsets past the end");
  int64_t previous = 1;
  for (int32_t i = 0; i <= count; ++i) {
    int64_t offset = zpType1cGetOffset(c, offSize);
    if (offset < 0) return corrupt("INDEX cut off");
    // The first offset has to be 1 and none may be smaller than the one before. That is what lets
    // callers subtract neighbouring offsets as unsigned numbers without wrapping; equal neighbours
    // are allowed and mean an empty entry.
    if ((i == 0 && offset != 1) || offset < previous) return corrupt("INDEX offsets out of order");
    // The last offset is an exclusive end, so a value equal to the size is still valid.
    if (dataBase + offset > c->size) return corrupt("INDEX data past the end");
    offsets[i] = static_cast<uint32_t>(dataBase + offset);
    previous = offset;
  }
  c->pos = offsets[count];
  return 0;
}

int zpType1cReadIndex(ZPCffCursor* c, DVKChain* pool, const char* what, int32_t* countOut,
                      uint32_t** offsetsOut) {
  *countOut = 0;
  *offsetsOut = nullptr;
  // The cursor must stand on the INDEX's count. On success it stands on the first byte after the
  // data, which is how parseProgram walks from one INDEX to the next; on failure its position is
  // of no use and both outputs stay at zero and NULL.
  int count = zpType1cGetCard16(c);
  if (count < 0) return corrupt(what);
  // An empty INDEX is the two count bytes alone, with no offset size after them. Reading on would
  // swallow a byte of whatever follows.
  if (count == 0) return 0;
  int offSize = zpType1cGetCard8(c);
  if (offSize < 1 || offSize > 4) {
    DVKERR(11, "Offsize invalid for %s", what);
    return 11;
  }
  // One more offset than entries: the extra one is the end of the last entry. The count comes from
  // 16 bits, so the size cannot overflow. The array belongs to the pool and is not freed by
  // callers.
  auto* offsets = static_cast<uint32_t*>(dvkChainAlloc(pool, sizeof(uint32_t) * (count + 1)));
  if (!offsets) return dvkErrorCodeOr(4);
  if (int rc = zpType1cReadOffsets(c, offSize, count, offsets)) return rc;
  *countOut = count;
  *offsetsOut = offsets;
  return 0;
}

// The number a charstring's subroutine call adds to its operand to get the index. With 500
// subroutines the bias is 107, so operand -107 means subroutine 0 and operand 10 means 117; with
// 1240 subroutines the bias is already 1131.
int32_t zpType1cSubrBias(int32_t count) {
  if (count < 1240) return 107;
  if (count < 33900) return 1131;
  return 32768;
}

// ---- Name INDEX ------------------------------------------------------------------------------------
int getFontIndex(ZPCffCursor* c, const char* wantedName) {
  uint32_t* offsets = nullptr;
  int32_t count = 0;
  std::vector<uint32_t> scratch;
  // Reads the Name INDEX by hand instead of through zpType1cReadIndex, as it has no pool: the
  // offsets live in scratch and go with the call. Here an empty INDEX is an error, since a program
  // without a font cannot be used.
  int countRaw = zpType1cGetCard16(c);
  if (countRaw <= 0) {
    corrupt("no font in the name index");
    return -1;
  }
  int offSize = zpType1cGetCard8(c);
  if (offSize < 1 || offSize > 4) {
    DVKERR(11, "Offsize invalid for name index");
    return -1;
  }
  scratch.resize(countRaw + 1);
  offsets = scratch.data();
  if (zpType1cReadOffsets(c, offSize, countRaw, offsets)) return -1;
  count = countRaw;
  // Without a wanted name the first font is taken. The cursor has already passed the INDEX by now,
  // so the caller can read the top DICTs next whichever way this function returns an index.
  if (!wantedName) return 0;
  auto nameAt = [&](int32_t i, char* out) -> int {
    uint32_t n = offsets[i + 1] - offsets[i];
    // A name of more than 127 bytes would not fit the caller's buffer with its terminator. It ends
    // the exact search below, and the second search then returns -1 if it reaches that name.
    if (n > kFontNameMax) return -1;
    memcpy(out, c->data + offsets[i], n);
    out[n] = 0;
    return 0;
  };
  char name[kFontNameMax + 1];
  // An exact match wins over the looser search below, so every name is tried here first, up to one
  // that is too long.
  for (int32_t i = 0; i < count; ++i) {
    if (nameAt(i, name)) break;
    if (strcmp(name, wantedName) == 0) return i;
  }
  // A subset tag before "+" does not take part: the rest is looked for inside the wanted name.
  for (int32_t i = 0; i < count; ++i) {
    if (nameAt(i, name)) return -1;
    const char* plus = strchr(name, '+');
    const char* part = plus ? plus + 1 : name;
    // Example: the stored name ABCDEF+Foo gives the part Foo, which is found inside a wanted
    // Foo-Bold. The test runs in this direction only: a stored Foo-Bold does not match a wanted
    // Foo.
    if (strstr(wantedName, part)) return i;
  }
  // No name fits: the first font is used rather than failing, so a program whose inner name
  // differs from the wanted one still loads.
  return 0;
}

// ---- Strings ---------------------------------------------------------------------------------------
const char* zpType1cCharsetGlyphName(DVKChain* pool, uint32_t sid, const ZPCffCursor* strings,
                                     const uint32_t* stringOffsets, int32_t stringCount) {
  // Numbers below the standard count name built-in strings; the rest count from 0 in the program's
  // own String INDEX. NULL means the glyph has no usable name, and zpType1cReadCharset then leaves
  // it out of the CharStrings dictionary.
  if (sid < ZP_CFF_STANDARD_STRINGS) return zpCffStandardString(sid);
  uint32_t index = sid - ZP_CFF_STANDARD_STRINGS;
  if (!strings || index >= static_cast<uint32_t>(stringCount)) return nullptr;
  uint32_t start = stringOffsets[index];
  uint32_t n = stringOffsets[index + 1] - start;
  if (n >= 300 || start + n > strings->size) return nullptr;
  uint32_t used = 0;
  while (used < n && zpGlyphNameCharOk(strings->data[start + used])) ++used;
  // The name is cut at the first character that glyph names may not hold; if nothing is left
  // before it, there is no name. The result is a terminated copy in the pool, since the bytes in
  // the program have no terminator.
  if (used == 0) return nullptr;
  char* name = static_cast<char*>(dvkChainAlloc(pool, used + 1));
  if (!name) return nullptr;
  memcpy(name, strings->data + start, used);
  name[used] = 0;
  return name;
}

int zpType1cResolveStrings(ZPDoc* doc, ZPDict* topDict, const int32_t* slots,
                           const ZPCffCursor* strings, const uint32_t* stringOffsets,
                           int32_t stringCount) {
  // The slots that hold string numbers, in step with kKeys: entry i of one belongs to entry i of
  // the other. The first six go to FontInfo and the rest to the top DICT, so the order of both
  // tables matters to the test i < 6 below.
  static const int kSlots[11] = {0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 21};
  static const char* const kKeys[11] = {"version",    "Notice",       "Copyright", "FullName",
                                        "FamilyName", "Weight",       "PostScript",
                                        "BaseFontName", "Registry",   "Ordering", "FontName"};
  ZPDict* info = zpDictProbeDict(topDict, "FontInfo");
  int32_t values[11];
  for (int i = 0; i < 11; ++i) values[i] = slots[kSlots[i]];
  // Sorted, so that equal numbers lie side by side and the comparison with values[k - 1] handles
  // each string once. Slots that were not set are negative and come first, where the range test
  // skips them.
  std::sort(values, values + 11);
  for (int k = 0; k < 11; ++k) {
    int32_t v = values[k];
    if (v < 0 || (k > 0 && values[k - 1] == v) || v >= stringCount) continue;
    for (int i = 0; i < 11; ++i) {
      if (slots[kSlots[i]] != v) continue;
      ZPDict* target = i < 6 ? info : topDict;
      if (target) {
        // The slot value is used directly as an index into the program's own strings, with no
        // standard strings counted in. The range test above keeps v + 1 within the count + 1
        // offsets.
        uint32_t start = stringOffsets[v];
        if (int rc = putStringKey(doc, target, kKeys[i], strings->data + start,
                                  stringOffsets[v + 1] - start))
          return rc;
      }
      break;  // two keys naming the same string: only the first takes it
    }
  }
  return 0;
}

// ---- CharStrings, charset, encoding ----------------------------------------------------------------
ZPString** zpType1cReadCharStrings(ZPDoc* doc, ZPCffCursor* c, int32_t* countOut) {
  uint32_t* offsets = nullptr;
  int32_t count = 0;
  if (zpType1cReadIndex(c, zpDocFile(doc)->pool, "charstrings index", &count, &offsets)) return nullptr;
  if (count == 0) {
    corrupt("no charstrings");
    return nullptr;
  }
  auto** strings = static_cast<ZPString**>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPString*) * count));
  // The charstrings stay where they are in the program's bytes, which live as long as the pool:
  // a CJK face has tens of thousands, and copying each one cost more than reading the file.
  auto* records = static_cast<ZPString*>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPString) * count));
  if (!strings || !records) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t n = offsets[i + 1] - offsets[i];
    // One empty charstring refuses the whole font, so later code can rely on each glyph having at
    // least one byte.
    if (n == 0) {
      corrupt("empty charstring");
      return nullptr;
    }
    // The record only points at the program's bytes; it is not a string of its own to change or
    // free. This is why parseProgram puts the bytes in the pool before it comes here.
    records[i] = ZPString{0, n, const_cast<char*>(reinterpret_cast<const char*>(c->data + offsets[i]))};
    strings[i] = &records[i];
  }
  *countOut = count;
  return strings;
}

int zpType1cReadCharset(ZPDoc* doc, ZPRawFont* font, ZPString** charstrings, int32_t n,
                        ZPCffCursor* c, int64_t charsetOffset, const ZPCffCursor* strings,
                        const uint32_t* stringOffsets, int32_t stringCount) {
  // program->cidKeyed must be set before this call, as it decides below whether the charset's
  // numbers are CIDs or string numbers. For a custom charset the caller has already placed c on
  // it; for a predefined one c is not read.
  ZPCffProgram* program = zpCffProgramOf(font);
  auto* charset = static_cast<uint32_t*>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(uint32_t) * n));
  if (!charset || !program) return dvkErrorCodeOr(4);
  program->charset = charset;
  // Glyphs the charset leaves out (beyond a predefined one, or past a short custom one) get no
  // name; UINT32_MAX marks them.
  std::fill(charset, charset + n, UINT32_MAX);
  // Glyph 0 is .notdef and is not stored in the charset, which is why all the loops below start at
  // glyph 1.
  charset[0] = 0;
  if (charsetOffset <= 2) {
    int32_t predefinedCount = 0;
    // Offsets 0, 1 and 2 are not positions but the numbers of the predefined charsets. A DICT
    // without the entry gives a negative value and takes charset 0.
    const uint16_t* sids = zpCffPredefinedCharset(charsetOffset < 0 ? 0 : int(charsetOffset),
                                                  &predefinedCount);
    for (int32_t g = 1; g < n && g < predefinedCount; ++g) charset[g] = sids[g];
  } else {
    int format = zpType1cGetCard8(c);
    int32_t g = 1;
    if (format == 0) {
      for (; g < n; ++g) {
        int sid = zpType1cGetCard16(c);
        if (sid < 0) return corrupt("charset cut off");
        charset[g] = static_cast<uint32_t>(sid);
      }
    } else if (format == 1 || format == 2) {
      while (g < n) {
        int first = zpType1cGetCard16(c);
        int left = format == 1 ? zpType1cGetCard8(c) : zpType1cGetCard16(c);
        if (first < 0 || left < 0) return corrupt("charset cut off");
        // A range stands for left + 1 glyphs: first 34 with left 2 gives 34, 35 and 36 to the next
        // three glyphs. The test on g stops a last range that runs beyond the glyph count from
        // writing past the array.
        for (int32_t k = 0; k <= left && g < n; ++k) charset[g++] = static_cast<uint32_t>(first + k);
      }
    } else {
      return corrupt("charset format");
    }
  }
  font->charStrings = zpDictCreate(doc);
  if (!font->charStrings) return dvkErrorCodeOr(4);
  char key[16];
  if (program->cidKeyed) {
    // The CID list is a heap copy apart from the pooled charset, so the raw font has its own
    // array. It keeps UINT32_MAX for glyphs the charset leaves out, and readers must allow for
    // that value.
    font->cidList = static_cast<uint32_t*>(dvkMalloc(sizeof(uint32_t) * n, "charsets array"));
    if (!font->cidList) return dvkErrorCodeOr(4);
    memcpy(font->cidList, charset, sizeof(uint32_t) * n);
    font->cidCount = n;
    for (int32_t g = 0; g < n; ++g) {
      if (charset[g] == UINT32_MAX) continue;
      // CID-keyed charstrings are filed under the CID in decimal, not under the glyph index: if
      // glyph 5 has CID 1200, its key is "1200".
      snprintf(key, sizeof key, "%u", charset[g]);
      zpDictPutString(font->charStrings, key, charstrings[g]);
    }
    return 0;
  }
  auto** names = static_cast<const char**>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(char*) * n));
  if (!names) return dvkErrorCodeOr(4);
  names[0] = ".notdef";
  zpDictPutString(font->charStrings, ".notdef", charstrings[0]);
  for (int32_t g = 1; g < n; ++g) {
    names[g] = charset[g] == UINT32_MAX
                   ? nullptr
                   : zpType1cCharsetGlyphName(zpDocFile(doc)->pool, charset[g], strings, stringOffsets,
                                              stringCount);
    // A name that is too long for a name object gets no dictionary entry, but it stays in
    // glyphNames, so the glyph is still named there by its index.
    if (names[g] && strlen(names[g]) <= ZPNAME_MAX)
      zpDictPutString(font->charStrings, names[g], charstrings[g]);
  }
  program->glyphNames = names;
  return 0;
}

int zpType1cReadEncoding(ZPDoc* doc, ZPRawFont* font, ZPCffCursor* c, int64_t encodingOffset) {
  // Builds a table from code to glyph name and stores it as a 256-entry array, both in the raw
  // font and in its program dictionary. It needs the glyphNames that zpType1cReadCharset made and
  // a programDict already set, so it has to run after both.
  const char* names[256];
  ZPCffProgram* program = zpCffProgramOf(font);
  if (!program) return corrupt("no program record");
  int32_t n = program->glyphCount;
  auto glyphName = [&](int32_t g) -> const char* {
    return g > 0 && g < n && program->glyphNames && program->glyphNames[g] ? program->glyphNames[g]
                                                                            : ".notdef";
  };
  // 0 and 1 are the numbers of the predefined encodings, not positions; a DICT without the entry
  // gives a negative value and takes the standard one. Only a larger value makes use of the
  // cursor.
  if (encodingOffset <= 0) {
    zpEncodingFill(names, ZP_ENC_STANDARD);
    for (auto& name : names)
      if (!name) name = ".notdef";
  } else if (encodingOffset == 1) {
    for (int code = 0; code < 256; ++code) names[code] = zpCffExpertEncodingName(code);
  } else {
    for (auto& name : names) name = ".notdef";
    int format = zpType1cGetCard8(c);
    if (format < 0) return corrupt("encoding cut off");
    if ((format & 1) == 0) {
      int nCodes = zpType1cGetCard8(c);
      if (nCodes < 0) return corrupt("encoding cut off");
      // The codes are listed in glyph order from glyph 1, since .notdef has none: the third byte
      // is the code of glyph 3. The list is cut at the font's glyph count.
      for (int32_t g = 1; g < std::min<int32_t>(n, nCodes + 1); ++g) {
        int code = zpType1cGetCard8(c);
        if (code < 0) return corrupt("encoding cut off");
        names[code] = glyphName(g);
      }
    } else {
      font->cff.encodingRanges = 1;
      int nRanges = zpType1cGetCard8(c);
      if (nRanges < 0) return corrupt("encoding cut off");
      int32_t g = 1;
      for (int r = 0; r < nRanges; ++r) {
        int first = zpType1cGetCard8(c);
        int left = zpType1cGetCard8(c);
        if (first < 0 || left < 0) return corrupt("encoding cut off");
        // A range maps left + 1 codes in a row to glyphs in a row: first 65 with left 2 gives
        // codes 65 to 67. Codes above 255 are dropped, yet g still moves on, so that the next
        // range starts at its right glyph.
        for (int k = 0; k <= left; ++k, ++g) {
          if (first + k <= 255) names[first + k] = glyphName(g);
        }
      }
    }
  }
  ZPArray* array = zpArrayCreateInPool(doc, 256, zpDocFile(doc)->pool);
  if (!array) return dvkErrorCodeOr(4);
  for (int code = 0; code < 256; ++code) {
    ZPObj value;
    zpArraySet(array, code, zpObjSetName(names[code], &value));
  }
  font->encoding = array;
  return zpDictPutArray(font->programDict, "Encoding", array);
}

// ---- FDArray and FDSelect --------------------------------------------------------------------------
int zpType1cReadFDArray(ZPDoc* doc, ZPCffCursor* c, ZPCffData* cff, int64_t fdArrayOffset) {
  // Works on a copy of the cursor, so the caller's position is unchanged. Only the places of the
  // font DICTs are noted; zpCffLoadFDPrivate parses each one when a glyph first needs it, which
  // keeps loading a font with many DICTs cheap.
  ZPCffCursor at = cursorAt(*c, fdArrayOffset);
  uint32_t* offsets = nullptr;
  int32_t count = 0;
  if (int rc = zpType1cReadIndex(&at, zpDocFile(doc)->pool, "font dict index", &count, &offsets)) return rc;
  if (count == 0) return corrupt("no font DICTs");
  auto* records = static_cast<ZPCffFdRecord*>(
      dvkCalloc(sizeof(ZPCffFdRecord) * count, "CID font dict array"));
  if (!records) return dvkErrorCodeOr(4);
  for (int32_t i = 0; i < count; ++i)
    records[i] = ZPCffFdRecord{nullptr, nullptr, 0, offsets[i], offsets[i + 1] - offsets[i]};
  cff->fdRecords = records;
  cff->fdCount = count;
  return 0;
}

int zpType1cReadFDSelect(ZPDoc*, ZPCffCursor* c, ZPCffData* cff, int32_t n) {
  int format = zpType1cGetCard8(c);
  std::vector<int32_t> select;
  int32_t count = 0;
  if (format == 0) {
    select.resize(n);
    for (int32_t g = 0; g < n; ++g) {
      int fd = zpType1cGetCard8(c);
      if (fd < 0) return corrupt("FDSelect cut off");
      select[g] = fd;
    }
    count = n;
  } else if (format == 3) {
    int nRanges = zpType1cGetCard16(c);
    if (nRanges < 0) return corrupt("FDSelect cut off");
    std::vector<std::pair<int, int>> ranges(nRanges);  // first glyph, FD
    for (auto& range : ranges) {
      range.first = zpType1cGetCard16(c);
      range.second = zpType1cGetCard8(c);
      if (range.first < 0 || range.second < 0) return corrupt("FDSelect cut off");
    }
    int sentinel = zpType1cGetCard16(c);
    if (sentinel < 0) return corrupt("FDSelect cut off");
    count = sentinel;
    // -1 marks glyphs that no range covers. The sentinel sets the length of the table, so a glyph
    // at or beyond it also has no font DICT in zpCffGlyphFD.
    select.assign(count, -1);
    for (int r = 0; r < nRanges; ++r) {
      int first = ranges[r].first;
      int next = r + 1 < nRanges ? ranges[r + 1].first : sentinel;
      // This check also bounds the writes below: the starts may not fall and the last range ends
      // at the sentinel, so g stays below count. Example: starts 0 and 10 with sentinel 25 fill
      // glyphs 0 to 9 and 10 to 24.
      if (next < first) return corrupt("FDSelect ranges out of order");
      for (int g = first; g < next; ++g) select[g] = ranges[r].second;
    }
  } else {
    return 0;  // no FDSelect: every glyph takes the first font DICT
  }
  // A value naming a font DICT that is not there would index past the FDArray.
  for (int32_t g = 0; g < count; ++g) {
    if (select[g] >= cff->fdCount) {
      DVKERR(36, "%s (FDSelect value %d of glyph %d with %d font DICTs)",
             zpGStrTr("corrupt type1 font"), select[g], g, cff->fdCount);
      return 36;
    }
  }
  if (count == 0) return 0;
  cff->fdSelect = static_cast<uint32_t*>(dvkMalloc(sizeof(uint32_t) * count, "fdselect array"));
  if (!cff->fdSelect) return dvkErrorCodeOr(4);
  // Glyphs before the first range have no font DICT; they keep UINT32_MAX.
  for (int32_t g = 0; g < count; ++g) cff->fdSelect[g] = static_cast<uint32_t>(select[g]);
  cff->fdSelectCount = count;
  return 0;
}

int32_t zpCffGlyphFD(const ZPCffData* cff, int32_t glyph) {
  // Returns the glyph's font DICT index or -1. Without an FDSelect every glyph belongs to DICT 0;
  // with one, a glyph past its end or marked UINT32_MAX has none, and the unsigned comparison
  // catches that mark as a value that is too large.
  if (!cff || cff->fdCount <= 0 || glyph < 0) return -1;
  if (!cff->fdSelect) return 0;
  if (glyph >= cff->fdSelectCount || cff->fdSelect[glyph] >= uint32_t(cff->fdCount)) return -1;
  return static_cast<int32_t>(cff->fdSelect[glyph]);
}

// ---- Private DICTs and subroutines -----------------------------------------------------------------
ZPDict* zpType1cLoadPrivate(ZPDoc* doc, const ZPCffProgram* program, ZPCffSubr** subrLocationsOut,
                            int32_t* subrCountOut, int64_t privateOffset, int64_t privateSize) {
  *subrLocationsOut = nullptr;
  *subrCountOut = 0;
  const int64_t size = program && program->data ? static_cast<int64_t>(program->data->length) : 0;
  const auto* bytes =
      program && program->data ? reinterpret_cast<const uint8_t*>(program->data->bytes) : nullptr;
  int32_t slots[ZP_CFF_SLOT_COUNT];
  // No Private DICT is not an error: the font gets a dictionary of defaults and no local
  // subroutines.
  if (privateSize <= 0) {
    ZPDict* dict = zpDictCreate(doc);
    return dict ? zpType1cPrivateDictDefaults(dict) : nullptr;
  }
  // Written as a subtraction so that no sum can overflow. It also covers a missing program, whose
  // size is 0, as privateSize is above 0 here; the NULL bytes are then not touched.
  if (privateOffset < 0 || privateOffset > size || privateSize > size - privateOffset) {
    corrupt("Private DICT past the end");
    return nullptr;
  }
  ZPDict* dict = zpType1cParseDict(doc, nullptr, bytes + privateOffset, slots, privateSize, 1);
  if (!dict) {
    corrupt("Private DICT");
    return nullptr;
  }
  // In a Private DICT parse this slot holds the offset of the local subroutines, whatever its name
  // says. The offset counts from the start of the Private DICT and not from the start of the
  // program, hence the sum below.
  int64_t subrsOffset = slots[ZP_CFF_SLOT_VERSION];
  if (subrsOffset <= 0) return dict;
  ZPCffCursor c{bytes, size, privateOffset + subrsOffset, 0};
  uint32_t* offsets = nullptr;
  int32_t count = 0;
  if (zpType1cReadIndex(&c, zpDocFile(doc)->pool, "subrs index", &count, &offsets)) return nullptr;
  if (count == 0) return dict;
  auto* items = static_cast<ZPCffSubr*>(dvkMalloc(sizeof(ZPCffSubr) * count, "subroutine location array"));
  ZPArray* array = zpArrayCreateInPool(doc, count, zpDocFile(doc)->pool);
  if (!items || !array) {
    free(items);
    dvkErrorCodeOr(4);
    return nullptr;
  }
  // Only positions and lengths are stored; zpType1cLoadSubr makes the string when one is asked
  // for. The heap array passes to the caller, who has to free it, while the dictionary and its
  // array do not hold it.
  for (int32_t i = 0; i < count; ++i) items[i] = ZPCffSubr{offsets[i], offsets[i + 1] - offsets[i]};
  zpDictPutInt(dict, "Bias", zpType1cSubrBias(count));
  zpDictPutArray(dict, "Subrs", array);  // nulls, read on first use
  *subrLocationsOut = items;
  *subrCountOut = count;
  return dict;
}

ZPString* zpType1cLoadSubr(ZPDoc* doc, ZPRawFont* rawFont, int32_t number) {
  const ZPCffProgram* program = zpCffProgramOf(rawFont);
  if (!program || !program->data) return nullptr;
  const ZPCffData& cff = rawFont->cff;
  // The font's own local subroutines come first; those of a font DICT are used only when it has
  // none. The latter are the ones zpCffSelectGlyphPrivate set last, so for such a font the glyph
  // has to be selected before its subroutines are loaded. number is the index with the bias
  // already added.
  const ZPCffSubr* subrs = cff.localSubrs ? cff.localSubrs : cff.fdLocalSubrs;
  int32_t count = cff.localSubrs ? cff.localSubrCount : cff.fdLocalSubrCount;
  if (!subrs || number < 0 || number >= count) return nullptr;
  const ZPCffSubr& s = subrs[number];
  // The locations were checked when read; checked again as the record is shared and writable.
  if (uint64_t(s.offset) + s.length > program->data->length) return nullptr;
  return zpStringCreate(zpDocFile(doc)->pool, program->data->bytes + s.offset, s.length);
}

ZPDict* zpCffLoadFDPrivate(ZPDoc* doc, ZPRawFont* rawFont, ZPCffFdRecord* fdRecord) {
  const ZPCffProgram* program = zpCffProgramOf(rawFont);
  if (!program || !program->data || !fdRecord || fdRecord->length == 0) return nullptr;
  // A record that was loaded before is returned as it is. dict is set last of all below, so a load
  // that failed halfway is tried again on the next call instead of being taken as done.
  if (fdRecord->dict) return fdRecord->dict;
  if (uint64_t(fdRecord->offset) + fdRecord->length > program->data->length) return nullptr;
  int32_t slots[ZP_CFF_SLOT_COUNT];
  const auto* bytes = reinterpret_cast<const uint8_t*>(program->data->bytes);
  ZPDict* dict = zpType1cParseDict(doc, program->infoTarget, bytes + fdRecord->offset, slots,
                                   fdRecord->length, 0);
  if (!dict) return nullptr;
  ZPCffSubr* subrs = nullptr;
  int32_t subrCount = 0;
  ZPDict* priv = zpType1cLoadPrivate(doc, program, &subrs, &subrCount,
                                     slots[ZP_CFF_SLOT_PRIVATE_OFFSET], slots[ZP_CFF_SLOT_PRIVATE_SIZE]);
  if (!priv) return nullptr;
  zpDictPutDict(dict, "Private", priv);
  free(fdRecord->localSubrs);
  fdRecord->localSubrs = subrs;
  fdRecord->localSubrCount = subrCount;
  fdRecord->dict = dict;
  return dict;
}

ZPDict* zpType1cLoadFDPrivate(ZPDoc* doc, ZPFont* font, ZPStream*, ZPCffFdRecord* fdRecord,
                              ZPDict*) {
  return font ? zpCffLoadFDPrivate(doc, font->rawFont, fdRecord) : nullptr;
}

// Besides returning the glyph's Private DICT, this points the shared cff at that DICT's
// subroutines for zpType1cLoadSubr. Call it for each glyph before running its charstring, or
// subroutines of the previous glyph's DICT are used. On NULL the earlier choice stays in place.
ZPDict* zpCffSelectGlyphPrivate(ZPDoc* doc, ZPRawFont* rawFont, int32_t glyph) {
  if (!rawFont) return nullptr;
  ZPCffData& cff = rawFont->cff;
  // A font without an FDArray has one Private DICT for all its glyphs.
  if (!cff.fdRecords) return rawFont->privateDict;
  int32_t fd = zpCffGlyphFD(&cff, glyph);
  if (fd < 0 || fd >= cff.fdCount) return nullptr;
  ZPCffFdRecord* record = &cff.fdRecords[fd];
  ZPDict* dict = zpCffLoadFDPrivate(doc, rawFont, record);
  if (!dict) return nullptr;
  // Borrowed from the record, which stays the owner; the raw font must not free the array through
  // this pointer.
  cff.fdLocalSubrs = record->localSubrs;
  cff.fdLocalSubrCount = record->localSubrCount;
  return zpDictProbeDict(dict, "Private");
}

ZPCffProgram* zpCffProgramOf(const ZPRawFont* rawFont) {
  // The reader marks its record by its free function, so another reader's extra is never taken.
  return rawFont && rawFont->extraFree == zpCffProgramFree ? static_cast<ZPCffProgram*>(rawFont->extra)
                                                           : nullptr;
}

// ---- OpenType ----------------------------------------------------------------------------------------
int zpOpenTypeFindCff(const uint8_t* bytes, size_t n, size_t* offsetOut, size_t* lengthOut) {
  // The TrueType reader's table directory, with its checks against the bytes there are.
  ZPTTProgram* directory = zpTTProgramOpen(bytes, n, 0, ZPTT_DATA_BORROW);
  if (!directory) return corrupt("OpenType table directory");
  uint32_t length = 0;
  const uint8_t* table = zpTTProgramTable(directory, "CFF ", &length);
  // Asked before the directory is freed, to tell a table that is listed but lies outside the file
  // from one that is not there. table itself outlives the directory, because it points into the
  // caller's bytes.
  bool listed = zpTTFindTable(directory->tables, directory->tableCount, "CFF ") != nullptr;
  zpTTProgramFree(directory);
  if (!table) {
    if (listed) return corrupt("CFF table past the end");
    DVKERR(36, "%s (no CFF table)", zpGStrTr("corrupt type1 font"));
    return 36;
  }
  *offsetOut = static_cast<size_t>(table - bytes);
  *lengthOut = length;
  return 0;
}


// ---- The parse ---------------------------------------------------------------------------------------
void zpCffProgramFree(void* extra) { free(extra); }

namespace {

// The parse of zpCffParseBytes; with pooled, bytes already live in the document's pool for as
// long as the font, so the program keeps them instead of a copy.
int parseProgram(ZPDoc* doc, ZPDict* infoTarget, const uint8_t* bytes, size_t n,
                 const char* wantedName, ZPRawFont* raw, bool pooled) {
  if (!doc || !bytes || !raw) return corrupt("no program");
  // An OpenType file is narrowed to its CFF table first, because the offsets in the DICTs count
  // from the start of the CFF data. From here on bytes and n mean that table only.
  if (n >= 4 && memcmp(bytes, "OTTO", 4) == 0) {
    size_t offset = 0, length = 0;
    if (int rc = zpOpenTypeFindCff(bytes, n, &offset, &length)) return rc;
    bytes += offset;
    n = length;
  }
  // The upper limit lets the positions, kept as 32-bit offsets and slots, hold any place in the
  // program.
  if (n < 4 || n > INT32_MAX) return corrupt("header");
  auto* program = static_cast<ZPCffProgram*>(dvkCalloc(sizeof(ZPCffProgram), "type1c rawfont"));
  if (!program) return dvkErrorCodeOr(4);
  // A record left by an earlier reader is released by its own function before it is replaced. The
  // new record is attached at once, so on any later failure it goes with the raw font and the
  // returns below need no cleanup.
  if (raw->extra && raw->extraFree) raw->extraFree(raw->extra);
  raw->extra = program;
  raw->extraFree = zpCffProgramFree;
  program->infoTarget = infoTarget;
  if (pooled) {
    program->data = static_cast<ZPString*>(dvkChainAlloc(zpDocFile(doc)->pool, sizeof(ZPString)));
    if (program->data) *program->data = ZPString{0, n, const_cast<char*>(reinterpret_cast<const char*>(bytes))};
  } else {
    program->data = zpStringCreate(zpDocFile(doc)->pool, bytes, n);
  }
  if (!program->data) return dvkErrorCodeOr(4);
  const auto* d = reinterpret_cast<const uint8_t*>(program->data->bytes);
  ZPCffCursor c{d, static_cast<int64_t>(n), 0, 0};
  // The header says how long it is; later versions may add fields after the first four bytes.
  int hdrSize = d[2];
  if (hdrSize < 4) return corrupt("header size");
  c.pos = hdrSize;
  // From here four INDEXes follow one another with no stored positions: names, top DICTs, strings
  // and global subroutines. Each read leaves c at the start of the next, so none can be skipped or
  // moved, even if its content is not needed.
  int fontIndex = getFontIndex(&c, wantedName);
  if (fontIndex < 0) return dvkErrorCodeOr(36);

  uint32_t* offsets = nullptr;
  int32_t count = 0;
  if (int rc = zpType1cReadIndex(&c, zpDocFile(doc)->pool, "top dict", &count, &offsets)) return rc;
  // The font's place in the Name INDEX is also its place among the top DICTs, so a program with
  // more names than DICTs can ask for one that is not there.
  if (fontIndex >= count) return corrupt("no top DICT for the font");
  int32_t slots[ZP_CFF_SLOT_COUNT];
  ZPDict* top = zpType1cParseDict(doc, infoTarget, d + offsets[fontIndex], slots,
                                  offsets[fontIndex + 1] - offsets[fontIndex], 0);
  if (!top) return corrupt("top DICT");
  raw->programDict = top;
  raw->cff.fontInfo = zpDictProbeDict(top, "FontInfo");

  uint32_t* stringOffsets = nullptr;
  int32_t stringCount = 0;
  if (int rc = zpType1cReadIndex(&c, zpDocFile(doc)->pool, "string index", &stringCount, &stringOffsets))
    return rc;
  // Only a CID-keyed program has a registry entry; -1 means not set. This has to be known before
  // the charset is read, and it chooses between an encoding and the FDArray and FDSelect further
  // down.
  program->cidKeyed = slots[ZP_CFF_SLOT_REGISTRY] != -1;
  ZPCffCursor strings = c;
  if (int rc = zpType1cResolveStrings(doc, top, slots, &strings, stringOffsets, stringCount))
    return rc;

  ZPString** gsubrs = nullptr;
  int32_t gsubrCount = 0;
  if (int rc = readStrings(doc, &c, "global subrs", &gsubrCount, &gsubrs)) return rc;
  if (gsubrCount > 0) {
    if (int rc = putSubrs(doc, top, gsubrs, gsubrCount, "GSubrs")) return rc;
  }

  if (slots[ZP_CFF_SLOT_CHARSTRINGS] <= 0) return corrupt("no CharStrings");
  ZPCffCursor at = cursorAt(c, slots[ZP_CFF_SLOT_CHARSTRINGS]);
  int32_t glyphs = 0;
  ZPString** charstrings = zpType1cReadCharStrings(doc, &at, &glyphs);
  if (!charstrings) return dvkErrorCodeOr(36);
  program->glyphCount = glyphs;

  // For a predefined or missing charset this position is 0 to 2 or negative and means nothing; the
  // reader then leaves the cursor alone. The same holds for the encoding below.
  at = cursorAt(c, slots[ZP_CFF_SLOT_CHARSET]);
  if (int rc = zpType1cReadCharset(doc, raw, charstrings, glyphs, &at, slots[ZP_CFF_SLOT_CHARSET],
                                   &strings, stringOffsets, stringCount))
    return rc;

  if (!program->cidKeyed) {
    at = cursorAt(c, slots[ZP_CFF_SLOT_ENCODING]);
    if (int rc = zpType1cReadEncoding(doc, raw, &at, slots[ZP_CFF_SLOT_ENCODING])) return rc;
  } else {
    if (slots[ZP_CFF_SLOT_FDARRAY] != -1) {
      // The FDArray goes first, because zpType1cReadFDSelect checks its values against the number
      // of font DICTs.
      if (int rc = zpType1cReadFDArray(doc, &c, &raw->cff, slots[ZP_CFF_SLOT_FDARRAY])) return rc;
    }
    if (slots[ZP_CFF_SLOT_FDSELECT] != -1) {
      at = cursorAt(c, slots[ZP_CFF_SLOT_FDSELECT]);
      if (int rc = zpType1cReadFDSelect(doc, &at, &raw->cff, glyphs)) return rc;
    }
  }

  // For a CID-keyed font whose top DICT names no Private DICT this gives the defaults and no
  // subroutines; the glyphs' real ones come from their font DICTs through zpCffSelectGlyphPrivate.
  raw->privateDict = zpType1cLoadPrivate(doc, program, &raw->cff.localSubrs,
                                         &raw->cff.localSubrCount,
                                         slots[ZP_CFF_SLOT_PRIVATE_OFFSET],
                                         slots[ZP_CFF_SLOT_PRIVATE_SIZE]);
  if (!raw->privateDict) return dvkErrorCodeOr(36);
  raw->kind = ZPRAW_KIND_TYPE1C;
  ZPObj* paint = zpDictGet(top, "PaintType", ZPOBJ_INT);
  // PaintType 2 means outlines that are stroked; any other value, or none, is filled.
  raw->filled = paint && zpObjGetInt(paint) == 2 ? 0 : 1;
  raw->doc = doc;
  return 0;
}

}  // namespace

int zpCffParseBytes(ZPDoc* doc, ZPDict* infoTarget, const uint8_t* bytes, size_t n,
                    const char* wantedName, ZPRawFont* raw) {
  // Takes the copying way, so the caller may release bytes as soon as this returns.
  return parseProgram(doc, infoTarget, bytes, n, wantedName, raw, false);
}

// ---- Raw fonts -------------------------------------------------------------------------------------
namespace {

// The decoded bytes of an unfiltered stream, read straight into the document's pool: its stored
// length is then its decoded length, and a large program (a CJK face is about 20 MB) is not
// copied twice. NULL when the stream has a filter or its bytes do not match the length.
uint8_t* readUnfilteredIntoPool(ZPDoc* doc, ZPStream* stream, size_t* n) {
  constexpr int64_t kMaxProgram = 128LL << 20;
  // The stream must stand at its start. A filter makes the stored length differ from the decoded
  // one, so such a stream is left to the general way, as is one with no length or above 128 MB.
  if (stream->length <= 0 || stream->length > kMaxProgram || zpDictProbe(stream->dict, "Filter")) return nullptr;
  size_t length = static_cast<size_t>(stream->length);
  auto* out = static_cast<uint8_t*>(dvkChainAllocr(zpDocFile(doc)->pool, length));
  if (!out) return nullptr;
  size_t have = 0;
  // A read may return less than asked for, so the loop goes on until the buffer is full. An early
  // end leaves have short, which the test below turns into NULL.
  while (have < length) {
    int64_t got = zpStreamRead(stream, out + have, static_cast<int64_t>(length - have));
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  uint8_t probe;
  // Shorter or longer than stored (a crypt filter pads): the caller reads it the general way.
  if (have != length || zpStreamRead(stream, &probe, 1) > 0) return nullptr;
  *n = length;
  return out;
}

}  // namespace

ZPRawFont* zpType1cParse(ZPDoc* doc, ZPFont* font, ZPRawFont* rawFont, ZPStream* stream,
                         ZPDict*, const char* wantedName) {
  if (!doc || !rawFont || !stream) return nullptr;
  if (zpStreamReset(stream) != 0) return nullptr;
  ZPDict* info = font ? font->dict : nullptr;
  // One pooled copy serves FreeType (the whole program) and the parse (its CFF data).
  size_t size = 0;
  // A raw font that already has its program bytes keeps them, so the pooled read is not tried and
  // the parse makes its own copy of the CFF data.
  uint8_t* pooled = rawFont->programBytes ? nullptr : readUnfilteredIntoPool(doc, stream, &size);
  std::vector<uint8_t> bytes;
  if (!pooled) {
    // The decoded program, read whole: every later read is checked against these bytes.
    if (zpStreamReset(stream) != 0) return nullptr;
    // The stored length is a hint (a filter changes it), capped so a hostile one costs nothing.
    if (stream->length > 0) bytes.reserve(static_cast<size_t>(std::min<int64_t>(stream->length, 64 << 20)));
    uint8_t chunk[65536];
    for (;;) {
      // The end of the data and a failed read both stop the loop; whatever was read goes to the
      // parse, whose bounds checks decide if it is enough.
      int64_t got = zpStreamRead(stream, chunk, sizeof chunk);
      if (got <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
  }
  zpStreamReleaseFeeds(stream);
  rawFont->cff.program = stream;
  if (rawFont->programBytes) {
    if (zpCffParseBytes(doc, info, bytes.data(), bytes.size(), wantedName, rawFont) != 0) return nullptr;
    return rawFont;
  }
  if (!pooled) {
    size = bytes.size();
    pooled = static_cast<uint8_t*>(dvkChainMemdup(zpDocFile(doc)->pool, bytes.data(), size));
  }
  if (!pooled) {
    dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return nullptr;
  }
  // pooled stays in the document's pool, so the parse can point into it. programBytes is set only
  // after the parse succeeds, and it holds the whole program, while the parse's own data is just
  // the CFF table when the file is OpenType.
  if (parseProgram(doc, info, pooled, size, wantedName, rawFont, true) != 0) return nullptr;
  rawFont->programBytes = pooled;
  rawFont->programLength = size;
  return rawFont;
}

ZPRawFont* zpType1cRawFontCreate(ZPDoc* doc, ZPFont* font, ZPDict* descriptor) {
  if (!doc || !font || !descriptor) return nullptr;
  // The name picks the font inside the program, so a dictionary without BaseFont is refused before
  // the program is read.
  const char* base = zpFontDictProbeName(font->dict, "BaseFont");
  if (!base) {
    DVKERR(DVK_ERR_MISSING_KEY, "%s", "BaseFont");
    return nullptr;
  }
  char wanted[512];
  snprintf(wanted, sizeof wanted, "%s", base);
  ZPObj* entry = zpDictProbe(descriptor, "FontFile3");  // references resolved
  ZPStream* stream = entry && entry->kind == ZPOBJ_STREAM ? zpObjGetStream(entry) : nullptr;
  // No embedded program of this kind: NULL is returned without recording an error here.
  if (!stream) return nullptr;
  ZPRawFont* raw = zpRawFontAlloc(doc, ZPRAW_KIND_TYPE1C, "type1c rawfont");
  if (!raw) return nullptr;
  if (!zpType1cParse(doc, font, raw, stream, descriptor, wanted)) {
    // Freeing the raw font also covers what a half-finished parse attached to it. On success the
    // caller owns the result.
    zpRawFontFree(raw);
    return nullptr;
  }
  return raw;
}
