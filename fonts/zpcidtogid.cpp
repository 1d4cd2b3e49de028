// The CIDToGIDMap of CID TrueType fonts: reading it, glyph ids back to CIDs, and the extension
// that gives glyphs added by editing CIDs of their own.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "document/zpdoc.h"
#include "fonts/zpcidfont.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "fonts/zpfont_internal.h"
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

int zpFontRebuildCIDToGIDMap(ZPFont* font) {
  if (!font || !font->cidToGidChanged) return 0;
  if (int rc = zpFontFlushAddedWidths(font)) return rc;
  // Writing the map back needs the CID TrueType program it indexes; the raw-program readers give
  // it in a later version.
  return dvkErrorNotInVersion("zpFontRebuildCIDToGIDMap");
}

int zpFontAddCidToGIDMap(ZPDoc*, ZPDict*, ZPRawFont*) {
  // Built from the cmap table of the TrueType program.
  return dvkErrorNotInVersion("zpFontAddCidToGIDMap");
}
