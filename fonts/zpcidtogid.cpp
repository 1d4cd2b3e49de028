// The CIDToGIDMap of CID TrueType fonts: reading it, glyph ids back to CIDs, and the extension
// that gives glyphs added by editing CIDs of their own.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "fonts/zpcidfont.h"
#include "fonts/zpcidgiduni.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
#include "fonts/zpglyphnames.h"
#include "fonts/zptruetype.h"
#include "fonts/zpttglyph.h"
#include "pdf/zpstring.h"
#include "runtime/dvkbuffer.h"
#include "runtime/gstr.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

using namespace zpfont_detail;

namespace {

// A saved copy of the map, for undoing an extension.
struct SavedMap {
  uint16_t* map;
  int32_t count;
};

// Highest number of map entries: one per CID.
constexpr int32_t kMaxEntries = ZP_CID_MAX + 1;

// A new map of count entries holding the old ones (the rest zero); NULL with error 4.
uint16_t* grownMap(const uint16_t* old, int32_t oldCount, int32_t count) {
  auto* map = static_cast<uint16_t*>(dvkMalloc(sizeof(uint16_t) * count, "zpFontExtendCidToGid"));
  if (!map) return nullptr;
  memset(map, 0, sizeof(uint16_t) * count);
  if (old) memcpy(map, old, sizeof(uint16_t) * std::min(oldCount, count));
  return map;
}

}  // namespace

int loadCidToGidMap(ZPFont* font, ZPRawFont* rawFont, ZPDict* cidDict) {
  if (!font || !cidDict) return 0;
  if (!rawFont) dvkTrace(__FILE__, __LINE__, "No raw font for %s\n", probeName(cidDict, "BaseFont"));
  if (font->cidToGid) return 0;
  ZPStream* stream = probeStream(cidDict, "CIDToGIDMap");
  if (!stream) return 0;  // Identity, or none: glyph id = CID
  if (zpStreamReset(stream) != 0) {
    dvkTrace(__FILE__, __LINE__, "CIDToGIDMap of %s does not read\n", probeName(cidDict, "BaseFont"));
    dvkErrorClear();
    return 0;
  }
  // One glyph id per CID: data past 65536 pairs maps no CID and is not read.
  std::vector<uint8_t> data(static_cast<size_t>(kMaxEntries) * 2);
  size_t length = 0;
  while (length < data.size()) {
    int64_t got = zpStreamRead(stream, data.data() + length, static_cast<int64_t>(std::min<size_t>(512, data.size() - length)));
    if (got <= 0) break;
    length += static_cast<size_t>(got);
  }
  int32_t count = static_cast<int32_t>(length / 2);  // an odd last byte has no partner
  if (count == 0) return 0;
  auto* map = static_cast<uint16_t*>(dvkMalloc(sizeof(uint16_t) * count, "loadCidToGidMap outbuff"));
  if (!map) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (int32_t i = 0; i < count; ++i) map[i] = static_cast<uint16_t>(data[2 * i] << 8 | data[2 * i + 1]);
  font->cidToGid = map;
  font->cidToGidCount = count;
  font->cidToGidDict = cidDict;
  return 0;
}

int32_t zpFontGidToCid(ZPFont* font, int32_t gid, int32_t hint) {
  if (!font) return -1;
  if (!font->cidToGid) return gid;
  if (hint >= 0 && hint < font->cidToGidCount && font->cidToGid[hint] == gid) return hint;
  for (int32_t cid = 0; cid < font->cidToGidCount; ++cid) {
    if (font->cidToGid[cid] == gid) return cid;
  }
  return -1;
}

int32_t zpFontGidToCidChecked(ZPFont* font, int32_t gid, uint32_t unicode) {
  if (!font) return -1;
  int32_t code = font->toUnicode ? zpCMapFindCode(font->toUnicode, font, unicode) : -1;
  int32_t cid = zpFontGidToCid(font, gid, code);
  return cid >= 0 && cid == code ? cid : -1;
}

int zpFontSaveCidToGid(ZPFont* font) {
  if (!font || font->cidToGidSaved) return 0;
  auto* saved = static_cast<SavedMap*>(dvkMalloc(sizeof(SavedMap), ""));
  if (!saved) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  saved->count = font->cidToGidCount;
  saved->map = nullptr;
  if (font->cidToGid && font->cidToGidCount > 0) {
    saved->map = grownMap(font->cidToGid, font->cidToGidCount, font->cidToGidCount);
    if (!saved->map) {
      free(saved);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
  }
  font->cidToGidSaved = saved;
  return 0;
}

void zpFontDropSavedCidToGid(ZPFont* font) {
  if (!font || !font->cidToGidSaved) return;
  auto* saved = static_cast<SavedMap*>(font->cidToGidSaved);
  free(saved->map);
  free(saved);
  font->cidToGidSaved = nullptr;
}

int zpFontRestoreCidToGid(ZPFont* font) {
  if (!font || !font->cidToGidSaved) return 0;
  auto* saved = static_cast<SavedMap*>(font->cidToGidSaved);
  free(font->cidToGid);
  font->cidToGid = saved->map;
  font->cidToGidCount = saved->map ? saved->count : 0;
  free(saved);
  font->cidToGidSaved = nullptr;
  return 0;
}

int zpFontExtendCidToGid(ZPFont* font) {
  if (!font) return DVK_ERR_INVALID_ARG;
  uint16_t* map = grownMap(font->cidToGid, font->cidToGidCount, ZP_CID_EXTENDED_MAP);
  if (!map) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!font->cidToGid) {
    dvkTrace(__FILE__, __LINE__, "Faking Idenity CIDToGid map while extending...\n");
    for (int32_t cid = 0; cid < ZP_CID_FIRST_ADDED; ++cid) map[cid] = static_cast<uint16_t>(cid);
  }
  free(font->cidToGid);
  font->cidToGid = map;
  font->cidToGidCount = ZP_CID_EXTENDED_MAP;
  return 0;
}

int32_t zpFontSetCidToGid(ZPFont* font, int32_t cid, uint16_t gid) {
  if (!font) return 0xFFFF;
  if (!font->cidToGid) {
    if (zpFontSaveCidToGid(font) || zpFontExtendCidToGid(font)) return 0xFFFF;
  }
  if (cid == -1 || cid >= font->cidToGidCount || font->cidToGid[cid] != gid) {
    if (zpFontSaveCidToGid(font)) return 0xFFFF;
    if (font->cidToGidCount < ZP_CID_EXTENDED_MAP && zpFontExtendCidToGid(font)) return 0xFFFF;
    if (cid == -1) {
      cid = 0xFFFF;
      for (int32_t c = ZP_CID_FIRST_ADDED; c < font->cidToGidCount; ++c) {
        if (font->cidToGid[c] == 0) {
          cid = c;
          break;
        }
      }
      if (cid == 0xFFFF) return cid;
    }
    if (cid < 0 || cid >= font->cidToGidCount) return 0xFFFF;
    font->cidToGid[cid] = gid;
    font->cidToGidChanged = 1;
  }
  return cid;
}

int zpFontWriteCidToGidStream(ZPDoc* doc, const uint16_t* map, int32_t count, uint32_t* outRef) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
  for (int32_t i = 0; i < count; ++i) {
    bytes[2 * static_cast<size_t>(i)] = static_cast<uint8_t>(map[i] >> 8);
    bytes[2 * static_cast<size_t>(i) + 1] = static_cast<uint8_t>(map[i]);
  }
  if (!zpStreamCreateDeflated(doc, bytes.data(), bytes.size(), outRef)) return dvkErrorCodeOr(DVK_ERR_WRITE_FAILED);
  return 0;
}

namespace {

// The glyph of a code through the cmap in use: codes below 256 of a Windows Unicode cmap through
// their WinAnsiEncoding glyph name. A glyph the program does not hold is .notdef.
uint16_t glyphOfCode(const ZPTTProgram* p, bool winUnicode, int32_t code) {
  int32_t key = code;
  if (winUnicode && code < 256) {
    const char* name = zpEncodingGlyphName(code, ZP_ENC_COLUMN_WINANSI);
    uint32_t u = 0;
    if (name && zpGlyphNameToUnicode(name, &u, 1, 0) == 1) key = static_cast<int32_t>(u);
  }
  int32_t g = zpTTCmapLookup(p, key);
  return g > 0 && g < p->numGlyphs ? static_cast<uint16_t>(g) : 0;
}

}  // namespace

int zpFontRebuildCIDToGIDMap(ZPFont* font) {
  if (!font || !font->cidToGidChanged) return 0;
  if (int rc = zpFontFlushAddedWidths(font)) return rc;
  char name[ZPFONT_NAME_WORK] = {0};
  zpFontGetName(font, name, sizeof name);
  if (!zpRawFontGetTTProgram(font->rawFont)) {
    dvkTrace(__FILE__, __LINE__, "Skipping %s() for non CID2 font: %s\n", "zpFontRebuildCIDToGIDMap", name);
    return 0;
  }
  ZPDoc* doc = font->dict ? zpDictGetDoc(font->dict) : nullptr;
  if (!doc || !font->cidToGid || font->cidToGidCount <= 0) return DVK_ERR_INVALID_ARG;
  dvkTrace(__FILE__, __LINE__, "Rebuild CIDToGIDMap for '%s'\n", name);
  ZPDict* target = font->cidToGidDict ? font->cidToGidDict : zpFontDictGetDescendant(font->dict);
  if (!target) {
    dvkTrace(__FILE__, __LINE__, "Unable to replace CID2GIDMap for font - %s\n", name);
    return 0;
  }
  uint32_t ref = 0;
  if (int rc = zpFontWriteCidToGidStream(doc, font->cidToGid, font->cidToGidCount, &ref)) return rc;
  if (int rc = zpDictPutRef(target, "CIDToGIDMap", ref)) return rc;
  font->cidToGidChanged = 0;
  font->cidToGidRebuilt = 1;
  return 0;
}

int zpFontAddCidToGIDMap(ZPDoc* doc, ZPDict* cidDict, ZPRawFont* rawFont) {
  if (!doc || !cidDict) return DVK_ERR_INVALID_ARG;
  const ZPTTProgram* p = zpRawFontGetTTProgram(rawFont);
  if (!p) {
    DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrGet(nullptr, 0, "zpFontAddCidToGidMap font not truetype cid"));
    return DVK_ERR_UNEXPECTED_FORMAT;
  }
  bool symbol = p->cmapPlatform != 0 && p->cmapEncoding == 0;
  bool winUnicode = p->cmapPlatform != 1 && !symbol;
  std::vector<uint16_t> map;
  if (p->codes || p->groups) {
    // A code table (formats 0 and 6), or the groups of format 12 as far as two-byte codes go.
    int32_t count = p->codes ? p->codeCount : 0;
    for (int32_t i = 0; i < p->groupCount; ++i)
      count = std::max<int32_t>(count, static_cast<int32_t>(std::min<uint32_t>(p->groups[i].endCode, 0xFFFF)) + 1);
    map.resize(static_cast<size_t>(count));
    for (int32_t code = 0; code < count; ++code) map[static_cast<size_t>(code)] = glyphOfCode(p, winUnicode, code);
  } else if (p->endCount) {
    int32_t highest = -1;
    for (int32_t i = 0; i < p->segCount; ++i) highest = std::max<int32_t>(highest, p->endCount[i]);
    if (highest < 0) {
      DVKERR(DVK_ERR_NOT_AVAILABLE, "No glyphs found in font");
      return DVK_ERR_NOT_AVAILABLE;
    }
    map.resize(static_cast<size_t>(highest) + 1);
    if (winUnicode && map.size() > 256)
      for (int32_t code = 0; code < 256; ++code) map[static_cast<size_t>(code)] = glyphOfCode(p, winUnicode, code);
    for (int32_t i = 0; i < p->segCount; ++i)
      for (int32_t code = p->startCount[i]; code <= p->endCount[i]; ++code)
        map[static_cast<size_t>(code)] = glyphOfCode(p, winUnicode, code);
  } else if (p->subHeaders) {
    int32_t highKeys = 0;
    for (int k : p->subHeaderKeys) highKeys = std::max(highKeys, k / 8);
    map.resize(static_cast<size_t>(std::min(highKeys + 1, 256)) * 256);
    for (int32_t high = 0; high < 256; ++high) {
      if (high != 0 && p->subHeaderKeys[high] == 0) continue;
      int32_t k = p->subHeaderKeys[high] / 8;
      if (k >= p->subHeaderCount) continue;
      const ZPTTSubHeader& sh = p->subHeaders[k];
      int32_t first = static_cast<uint16_t>(sh.firstCode), count = static_cast<uint16_t>(sh.entryCount);
      for (int32_t low = first; low < first + count && low < 256; ++low) {
        int32_t code = high << 8 | low;
        if (static_cast<size_t>(code) < map.size()) map[static_cast<size_t>(code)] = glyphOfCode(p, winUnicode && high == 0, code);
      }
    }
  } else {
    DVKERR(DVK_ERR_INVALID_DATA, "%s", zpGStrGet(nullptr, 0, "No cmap table in truetype font"));
    return DVK_ERR_INVALID_DATA;
  }
  if (map.empty()) map.push_back(0);
  uint32_t ref = 0;
  if (int rc = zpFontWriteCidToGidStream(doc, map.data(), static_cast<int32_t>(map.size()), &ref)) return rc;
  return zpDictPutRef(cidDict, "CIDToGIDMap", ref);
}
