// CFF font programs: the header, the INDEXes, charsets, encodings, FDArray and FDSelect, Private
// DICTs and subroutines. Every offset read from the program is checked against the CFF bytes.
#include "fonts/zpcff.h"
#include <algorithm>
#include <vector>
#include <cstdio>
#include <cstring>
#include "document/zpdoc.h"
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

// Longest glyph name kept from the String INDEX, and longest name of the Name INDEX.
constexpr int kGlyphNameMax = 299;
constexpr int kFontNameMax = 127;

int corrupt(const char* what) {
  DVKERR(36, "%s (%s)", zpGStrTr("corrupt type1 font"), what);
  return 36;
}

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
  if (int rc = zpType1cReadIndex(c, doc->pool, what, &count, &offsets)) return rc;
  *countOut = count;
  *stringsOut = nullptr;
  if (count == 0) return 0;
  auto** strings = static_cast<ZPString**>(dvkChainAlloc(doc->pool, sizeof(ZPString*) * count));
  if (!strings) return dvkErrorCodeOr(4);
  for (int32_t i = 0; i < count; ++i) {
    strings[i] = zpStringCreate(doc->pool, c->data + offsets[i], offsets[i + 1] - offsets[i]);
    if (!strings[i]) return dvkErrorCodeOr(4);
  }
  *stringsOut = strings;
  return 0;
}

int putStringKey(ZPDoc* doc, ZPDict* dict, const char* key, const uint8_t* bytes, size_t n) {
  ZPString* s = zpStringCreate(doc->pool, bytes, n);
  if (!s) return dvkErrorCodeOr(4);
  return zpDictPutString(dict, key, s);
}

int putSubrs(ZPDoc* doc, ZPDict* dict, ZPString** strings, int32_t count, const char* key) {
  ZPArray* array = zpArrayCreateInPool(doc, count, doc->pool);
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

int zpType1cReadOffsets(ZPCffCursor* c, int offSize, int32_t count, uint32_t* offsets) {
  // Offsets count from 1 at the byte before the data, which follows the count + 1 offsets.
  int64_t dataBase = c->pos + int64_t(offSize) * (count + 1) - 1;
  if (dataBase + 1 > c->size) return corrupt("INDEX offsets past the end");
  int64_t previous = 1;
  for (int32_t i = 0; i <= count; ++i) {
    int64_t offset = zpType1cGetOffset(c, offSize);
    if (offset < 0) return corrupt("INDEX cut off");
    if ((i == 0 && offset != 1) || offset < previous) return corrupt("INDEX offsets out of order");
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
  int count = zpType1cGetCard16(c);
  if (count < 0) return corrupt(what);
  if (count == 0) return 0;
  int offSize = zpType1cGetCard8(c);
  if (offSize < 1 || offSize > 4) {
    DVKERR(11, "Offsize invalid for %s", what);
    return 11;
  }
  auto* offsets = static_cast<uint32_t*>(dvkChainAlloc(pool, sizeof(uint32_t) * (count + 1)));
  if (!offsets) return dvkErrorCodeOr(4);
  if (int rc = zpType1cReadOffsets(c, offSize, count, offsets)) return rc;
  *countOut = count;
  *offsetsOut = offsets;
  return 0;
}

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
  int countRaw = zpType1cGetCard16(c);
  if (countRaw <= 0) return -1;
  int offSize = zpType1cGetCard8(c);
  if (offSize < 1 || offSize > 4) {
    DVKERR(11, "Offsize invalid for name index");
    return -1;
  }
  scratch.resize(countRaw + 1);
  offsets = scratch.data();
  if (zpType1cReadOffsets(c, offSize, countRaw, offsets)) return -1;
  count = countRaw;
  if (!wantedName) return 0;
  auto nameAt = [&](int32_t i, char* out) -> int {
    uint32_t n = offsets[i + 1] - offsets[i];
    if (n > kFontNameMax) return -1;
    memcpy(out, c->data + offsets[i], n);
    out[n] = 0;
    return 0;
  };
  char name[kFontNameMax + 1];
  for (int32_t i = 0; i < count; ++i) {
    if (nameAt(i, name)) break;
    if (strcmp(name, wantedName) == 0) return i;
  }
  // A subset tag before "+" does not take part: the rest is looked for inside the wanted name.
  for (int32_t i = 0; i < count; ++i) {
    if (nameAt(i, name)) return -1;
    const char* plus = strchr(name, '+');
    const char* part = plus ? plus + 1 : name;
    if (strstr(wantedName, part)) return i;
  }
  return 0;
}

// ---- Strings ---------------------------------------------------------------------------------------
const char* zpType1cCharsetGlyphName(DVKChain* pool, uint32_t sid, const ZPCffCursor* strings,
                                     const uint32_t* stringOffsets, int32_t stringCount) {
  if (sid < ZP_CFF_STANDARD_STRINGS) return zpCffStandardString(sid);
  uint32_t index = sid - ZP_CFF_STANDARD_STRINGS;
  if (!strings || index >= static_cast<uint32_t>(stringCount)) return nullptr;
  uint32_t start = stringOffsets[index];
  uint32_t n = stringOffsets[index + 1] - start;
  if (n >= 300 || start + n > strings->size) return nullptr;
  uint32_t used = 0;
  while (used < n && zpGlyphNameCharOk(strings->data[start + used])) ++used;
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
  static const int kSlots[11] = {0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 21};
  static const char* const kKeys[11] = {"version",    "Notice",       "Copyright", "FullName",
                                        "FamilyName", "Weight",       "PostScript",
                                        "BaseFontName", "Registry",   "Ordering", "FontName"};
  ZPDict* info = zpDictProbeDict(topDict, "FontInfo");
  int32_t values[11];
  for (int i = 0; i < 11; ++i) values[i] = slots[kSlots[i]];
  std::sort(values, values + 11);
  for (int k = 0; k < 11; ++k) {
    int32_t v = values[k];
    if (v < 0 || (k > 0 && values[k - 1] == v) || v >= stringCount) continue;
    for (int i = 0; i < 11; ++i) {
      if (slots[kSlots[i]] != v) continue;
      ZPDict* target = i < 6 ? info : topDict;
      if (target) {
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
  if (zpType1cReadIndex(c, doc->pool, "charstrings index", &count, &offsets)) return nullptr;
  if (count == 0) {
    corrupt("no charstrings");
    return nullptr;
  }
  auto** strings = static_cast<ZPString**>(dvkChainAlloc(doc->pool, sizeof(ZPString*) * count));
  if (!strings) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t n = offsets[i + 1] - offsets[i];
    if (n == 0) {
      corrupt("empty charstring");
      return nullptr;
    }
    strings[i] = zpStringCreate(doc->pool, c->data + offsets[i], n);
    if (!strings[i]) return nullptr;
  }
  *countOut = count;
  return strings;
}

int zpType1cReadCharset(ZPDoc* doc, ZPCffFont* font, ZPString** charstrings, int32_t n,
                        ZPCffCursor* c, int64_t charsetOffset, const ZPCffCursor* strings,
                        const uint32_t* stringOffsets, int32_t stringCount) {
  auto* charset = static_cast<uint32_t*>(dvkChainAlloc(doc->pool, sizeof(uint32_t) * n));
  if (!charset) return dvkErrorCodeOr(4);
  // Glyphs the charset leaves out (beyond a predefined one, or past a short custom one) get no
  // name; UINT32_MAX marks them.
  std::fill(charset, charset + n, UINT32_MAX);
  charset[0] = 0;
  if (charsetOffset <= 2) {
    int32_t predefinedCount = 0;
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
        for (int32_t k = 0; k <= left && g < n; ++k) charset[g++] = static_cast<uint32_t>(first + k);
      }
    } else {
      return corrupt("charset format");
    }
  }
  font->charStrings = zpDictCreate(doc);
  if (!font->charStrings) return dvkErrorCodeOr(4);
  char key[16];
  if (font->cidKeyed) {
    font->cidList = charset;
    font->cidCount = n;
    for (int32_t g = 0; g < n; ++g) {
      if (charset[g] == UINT32_MAX) continue;
      snprintf(key, sizeof key, "%u", charset[g]);
      zpDictPutString(font->charStrings, key, charstrings[g]);
    }
    return 0;
  }
  auto** names = static_cast<const char**>(dvkChainAlloc(doc->pool, sizeof(char*) * n));
  if (!names) return dvkErrorCodeOr(4);
  names[0] = ".notdef";
  zpDictPutString(font->charStrings, ".notdef", charstrings[0]);
  for (int32_t g = 1; g < n; ++g) {
    names[g] = charset[g] == UINT32_MAX
                   ? nullptr
                   : zpType1cCharsetGlyphName(doc->pool, charset[g], strings, stringOffsets,
                                              stringCount);
    if (names[g] && strlen(names[g]) <= ZPNAME_MAX)
      zpDictPutString(font->charStrings, names[g], charstrings[g]);
  }
  font->glyphNames = names;
  font->cidList = charset;  // kept for the encoding read; not a CID list
  return 0;
}

int zpType1cReadEncoding(ZPDoc* doc, ZPCffFont* font, ZPCffCursor* c, int64_t encodingOffset) {
  const char* names[256];
  int32_t n = font->glyphCount;
  auto glyphName = [&](int32_t g) -> const char* {
    return g > 0 && g < n && font->glyphNames && font->glyphNames[g] ? font->glyphNames[g]
                                                                      : ".notdef";
  };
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
        for (int k = 0; k <= left; ++k, ++g) {
          if (first + k <= 255) names[first + k] = glyphName(g);
        }
      }
    }
  }
  ZPArray* array = zpArrayCreateInPool(doc, 256, doc->pool);
  if (!array) return dvkErrorCodeOr(4);
  for (int code = 0; code < 256; ++code) {
    ZPObj value;
    zpArraySet(array, code, zpObjSetName(names[code], &value));
  }
  font->encoding = array;
  return zpDictPutArray(font->programDict, "Encoding", array);
}

// ---- FDArray and FDSelect --------------------------------------------------------------------------
int zpType1cReadFDArray(ZPDoc* doc, ZPCffCursor* c, ZPCffRecord* cff, int64_t fdArrayOffset) {
  ZPCffCursor at = cursorAt(*c, fdArrayOffset);
  uint32_t* offsets = nullptr;
  int32_t count = 0;
  if (int rc = zpType1cReadIndex(&at, doc->pool, "font dict index", &count, &offsets)) return rc;
  if (count == 0) return corrupt("no font DICTs");
  auto* records = static_cast<ZPCffFDRecord*>(dvkChainAlloc(doc->pool, sizeof(ZPCffFDRecord) * count));
  if (!records) return dvkErrorCodeOr(4);
  for (int32_t i = 0; i < count; ++i)
    records[i] = ZPCffFDRecord{nullptr, nullptr, offsets[i], offsets[i + 1] - offsets[i]};
  cff->fdRecords = records;
  cff->fdCount = count;
  return 0;
}

int zpType1cReadFDSelect(ZPDoc* doc, ZPCffCursor* c, ZPCffRecord* cff, int32_t n) {
  int format = zpType1cGetCard8(c);
  int32_t* select = nullptr;
  int32_t count = 0;
  if (format == 0) {
    select = static_cast<int32_t*>(dvkChainAlloc(doc->pool, sizeof(int32_t) * n));
    if (!select) return dvkErrorCodeOr(4);
    for (int32_t g = 0; g < n; ++g) {
      int fd = zpType1cGetCard8(c);
      if (fd < 0) return corrupt("FDSelect cut off");
      select[g] = fd;
    }
    count = n;
  } else if (format == 3) {
    int nRanges = zpType1cGetCard16(c);
    int first = zpType1cGetCard16(c);
    if (nRanges < 0 || first < 0) return corrupt("FDSelect cut off");
    // The sentinel is read first so the array can be sized; it ends the ranges.
    int64_t rangesAt = c->pos;
    c->pos += int64_t(nRanges) * 3;
    int sentinel = zpType1cGetCard16(c);
    if (sentinel < 0) return corrupt("FDSelect cut off");
    c->pos = rangesAt;
    count = sentinel;
    select = static_cast<int32_t*>(dvkChainAlloc(doc->pool, sizeof(int32_t) * std::max(count, 1)));
    if (!select) return dvkErrorCodeOr(4);
    std::fill(select, select + count, -1);
    for (int r = 0; r < nRanges; ++r) {
      int fd = zpType1cGetCard8(c);
      int next = zpType1cGetCard16(c);
      if (fd < 0 || next < 0) return corrupt("FDSelect cut off");
      if (next < first || next > sentinel) return corrupt("FDSelect ranges out of order");
      for (int g = first; g < next; ++g) select[g] = fd;
      first = next;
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
  cff->fdSelect = select;
  cff->fdSelectCount = count;
  return 0;
}

int32_t zpCffGlyphFD(const ZPCffRecord* cff, int32_t glyph) {
  if (!cff || cff->fdCount <= 0 || glyph < 0) return -1;
  if (!cff->fdSelect) return 0;
  if (glyph >= cff->fdSelectCount) return -1;
  return cff->fdSelect[glyph];
}

// ---- Private DICTs and subroutines -----------------------------------------------------------------
ZPDict* zpType1cLoadPrivate(ZPDoc* doc, const ZPCffRecord* cff, ZPCffSubrs** subrLocationsOut,
                            int64_t privateOffset, int64_t privateSize) {
  *subrLocationsOut = nullptr;
  const int64_t size = cff->data ? static_cast<int64_t>(cff->data->length) : 0;
  const auto* bytes = cff->data ? reinterpret_cast<const uint8_t*>(cff->data->bytes) : nullptr;
  int32_t slots[ZP_CFF_SLOT_COUNT];
  if (privateSize <= 0) {
    ZPDict* dict = zpDictCreate(doc);
    return dict ? zpType1cPrivateDictDefaults(dict) : nullptr;
  }
  if (privateOffset < 0 || privateOffset > size || privateSize > size - privateOffset) {
    corrupt("Private DICT past the end");
    return nullptr;
  }
  ZPDict* dict = zpType1cParseDict(doc, nullptr, bytes + privateOffset, slots, privateSize, 1);
  if (!dict) {
    if (!dvkErrorGetCode()) corrupt("Private DICT");
    return nullptr;
  }
  int64_t subrsOffset = slots[ZP_CFF_SLOT_VERSION];
  if (subrsOffset <= 0) return dict;
  ZPCffCursor c{bytes, size, privateOffset + subrsOffset, 0};
  uint32_t* offsets = nullptr;
  int32_t count = 0;
  if (zpType1cReadIndex(&c, doc->pool, "subrs index", &count, &offsets)) return nullptr;
  if (count == 0) return dict;
  auto* subrs = static_cast<ZPCffSubrs*>(dvkChainAlloc(doc->pool, sizeof(ZPCffSubrs)));
  auto* items = static_cast<ZPCffSubr*>(dvkChainAlloc(doc->pool, sizeof(ZPCffSubr) * count));
  ZPArray* array = zpArrayCreateInPool(doc, count, doc->pool);
  if (!subrs || !items || !array) {
    dvkErrorCodeOr(4);
    return nullptr;
  }
  for (int32_t i = 0; i < count; ++i) items[i] = ZPCffSubr{offsets[i], offsets[i + 1] - offsets[i]};
  subrs->count = count;
  subrs->items = items;
  zpDictPutInt(dict, "Bias", zpType1cSubrBias(count));
  zpDictPutArray(dict, "Subrs", array);  // nulls, read on first use
  *subrLocationsOut = subrs;
  return dict;
}

ZPString* zpCffLoadSubr(ZPDoc* doc, const ZPCffRecord* cff, int32_t number) {
  const ZPCffSubrs* subrs = cff->localSubrs ? cff->localSubrs : cff->fdLocalSubrs;
  if (!subrs || !cff->data || number < 0 || number >= subrs->count) return nullptr;
  const ZPCffSubr& s = subrs->items[number];
  // Locations were checked when read; the data is the same, but a record made elsewhere is not.
  if (uint64_t(s.offset) + s.length > cff->data->length) return nullptr;
  return zpStringCreate(doc->pool, cff->data->bytes + s.offset, s.length);
}

ZPDict* zpCffLoadFDPrivate(ZPDoc* doc, const ZPCffRecord* cff, ZPDict* infoTarget,
                           ZPCffFDRecord* fdRecord) {
  if (!fdRecord || fdRecord->length == 0 || !cff->data) return nullptr;
  if (fdRecord->dict) return fdRecord->dict;
  if (uint64_t(fdRecord->offset) + fdRecord->length > cff->data->length) return nullptr;
  int32_t slots[ZP_CFF_SLOT_COUNT];
  const auto* bytes = reinterpret_cast<const uint8_t*>(cff->data->bytes);
  ZPDict* dict = zpType1cParseDict(doc, infoTarget, bytes + fdRecord->offset, slots,
                                   fdRecord->length, 0);
  if (!dict) return nullptr;
  ZPCffSubrs* subrs = nullptr;
  ZPDict* priv = zpType1cLoadPrivate(doc, cff, &subrs, slots[ZP_CFF_SLOT_PRIVATE_OFFSET],
                                     slots[ZP_CFF_SLOT_PRIVATE_SIZE]);
  if (!priv) return nullptr;
  zpDictPutDict(dict, "Private", priv);
  fdRecord->localSubrs = subrs;
  fdRecord->dict = dict;
  return dict;
}

// ---- OpenType ----------------------------------------------------------------------------------------
int zpOpenTypeFindCff(const uint8_t* bytes, size_t n, size_t* offsetOut, size_t* lengthOut) {
  ZPCffCursor c{bytes, static_cast<int64_t>(n), 4, 0};
  int numTables = zpType1cGetCard16(&c);
  if (numTables < 0) return corrupt("OpenType table directory cut off");
  c.pos = 12;
  for (int i = 0; i < numTables; ++i) {
    if (c.pos + 16 > c.size) return corrupt("OpenType table directory cut off");
    const uint8_t* record = bytes + c.pos;
    c.pos += 16;
    if (memcmp(record, "CFF ", 4) != 0) continue;
    auto be32 = [](const uint8_t* p) {
      return (uint64_t(p[0]) << 24) | (uint64_t(p[1]) << 16) | (uint64_t(p[2]) << 8) | p[3];
    };
    uint64_t offset = be32(record + 8);
    uint64_t length = be32(record + 12);
    if (offset > n || length > n - offset) return corrupt("CFF table past the end");
    *offsetOut = offset;
    *lengthOut = length;
    return 0;
  }
  DVKERR(36, "%s (no CFF table)", zpGStrTr("corrupt type1 font"));
  return 36;
}

// ---- The parse ---------------------------------------------------------------------------------------
int zpCffParseBytes(ZPDoc* doc, ZPDict* infoTarget, const uint8_t* bytes, size_t n,
                    const char* wantedName, ZPCffFont* out) {
  *out = ZPCffFont{};
  if (!doc || !bytes) return corrupt("no program");
  if (n >= 4 && memcmp(bytes, "OTTO", 4) == 0) {
    size_t offset = 0, length = 0;
    if (int rc = zpOpenTypeFindCff(bytes, n, &offset, &length)) return rc;
    bytes += offset;
    n = length;
  }
  if (n < 4 || n > INT32_MAX) return corrupt("header");
  ZPString* data = zpStringCreate(doc->pool, bytes, n);
  if (!data) return dvkErrorCodeOr(4);
  const auto* d = reinterpret_cast<const uint8_t*>(data->bytes);
  out->cff.data = data;
  ZPCffCursor c{d, static_cast<int64_t>(n), 0, 0};
  // The header says how long it is; later versions may add fields after the first four bytes.
  int hdrSize = d[2];
  if (hdrSize < 4) return corrupt("header size");
  c.pos = hdrSize;
  int fontIndex = getFontIndex(&c, wantedName);
  if (fontIndex < 0) return dvkErrorCodeOr(36);

  uint32_t* offsets = nullptr;
  int32_t count = 0;
  if (int rc = zpType1cReadIndex(&c, doc->pool, "top dict", &count, &offsets)) return rc;
  if (fontIndex >= count) return corrupt("no top DICT for the font");
  int32_t slots[ZP_CFF_SLOT_COUNT];
  ZPDict* top = zpType1cParseDict(doc, infoTarget, d + offsets[fontIndex], slots,
                                  offsets[fontIndex + 1] - offsets[fontIndex], 0);
  if (!top) return dvkErrorCodeOr(36);
  out->programDict = top;
  out->cff.fontInfo = zpDictProbeDict(top, "FontInfo");

  uint32_t* stringOffsets = nullptr;
  int32_t stringCount = 0;
  if (int rc = zpType1cReadIndex(&c, doc->pool, "string index", &stringCount, &stringOffsets))
    return rc;
  out->cidKeyed = slots[ZP_CFF_SLOT_REGISTRY] != -1;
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
  out->glyphCount = glyphs;

  at = cursorAt(c, slots[ZP_CFF_SLOT_CHARSET]);
  if (int rc = zpType1cReadCharset(doc, out, charstrings, glyphs, &at, slots[ZP_CFF_SLOT_CHARSET],
                                   &strings, stringOffsets, stringCount))
    return rc;

  if (!out->cidKeyed) {
    at = cursorAt(c, slots[ZP_CFF_SLOT_ENCODING]);
    if (int rc = zpType1cReadEncoding(doc, out, &at, slots[ZP_CFF_SLOT_ENCODING])) return rc;
    out->cidList = nullptr;
  } else {
    if (slots[ZP_CFF_SLOT_FDARRAY] != -1) {
      if (int rc = zpType1cReadFDArray(doc, &c, &out->cff, slots[ZP_CFF_SLOT_FDARRAY])) return rc;
    }
    if (slots[ZP_CFF_SLOT_FDSELECT] != -1) {
      at = cursorAt(c, slots[ZP_CFF_SLOT_FDSELECT]);
      if (int rc = zpType1cReadFDSelect(doc, &at, &out->cff, glyphs)) return rc;
    }
  }

  ZPCffSubrs* subrs = nullptr;
  out->privateDict = zpType1cLoadPrivate(doc, &out->cff, &subrs, slots[ZP_CFF_SLOT_PRIVATE_OFFSET],
                                         slots[ZP_CFF_SLOT_PRIVATE_SIZE]);
  if (!out->privateDict) return dvkErrorCodeOr(36);
  out->cff.localSubrs = subrs;
  out->kind = 3;
  ZPObj* paint = zpDictGet(top, "PaintType", ZPOBJ_INT);
  out->filled = paint && zpObjGetInt(paint) == 2 ? 0 : 1;
  return 0;
}

// ---- Raw fonts -------------------------------------------------------------------------------------
// The raw font record is filled by the raw-font module's hook into this reader.
ZPRawFont* zpType1cRawFontCreate(ZPDoc*, ZPFont*, ZPDict*) {
  dvkErrorNotInVersion("zpType1cRawFontCreate");
  return nullptr;
}

ZPRawFont* zpType1cParse(ZPDoc*, ZPFont*, ZPRawFont*, ZPStream*, ZPDict*, const char*) {
  dvkErrorNotInVersion("zpType1cParse");
  return nullptr;
}

ZPString* zpType1cLoadSubr(ZPDoc*, ZPRawFont*, int32_t) {
  dvkErrorNotInVersion("zpType1cLoadSubr");
  return nullptr;
}

ZPDict* zpType1cLoadFDPrivate(ZPDoc*, ZPFont*, ZPStream*, ZPCffFDRecord*, ZPDict*) {
  dvkErrorNotInVersion("zpType1cLoadFDPrivate");
  return nullptr;
}
