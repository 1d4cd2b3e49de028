// cid:gid:uni maps of fonts, the document's pending map texts, and the rebuild of changed maps
// before a save.
#include "fonts/zpcidgiduni.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fonts/zpcidfont.h"
#include "fonts/zpcmap.h"
#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "fonts/zpdocfonts.h"

namespace {

// The first record of the font's table matching the test, or NULL.
template <typename Test>
ZPCidGidUni* findRecord(ZPFont* font, Test test) {
  int32_t count = 0;
  ZPCidGidUni* records = zpFontGlyphMapGet(font, &count);
  for (int32_t i = 0; i < count; ++i)
    if (test(records[i])) return &records[i];
  return nullptr;
}

ZPDoc* docOf(ZPFont* font) { return font && font->dict ? zpDictGetDoc(font->dict) : nullptr; }

// The first CID above this is in the private range where added characters get their CIDs.
constexpr int32_t kAddedCidFloor = 0xE002;

}  // namespace

ZPCidGidUni* zpFontGlyphMapGet(ZPFont* font, int32_t* count) {
  if (count) *count = 0;
  if (!font || !font->uniMapData) return nullptr;
  if (count) *count = static_cast<int32_t>(dvkBufferGetLength(font->uniMapData) / static_cast<int64_t>(sizeof(ZPCidGidUni)));
  return reinterpret_cast<ZPCidGidUni*>(dvkBufferGetData(font->uniMapData));
}

ZPCidGidUni* zpFontGlyphMapFindCID(ZPFont* font, int32_t cid) {
  return findRecord(font, [cid](const ZPCidGidUni& r) { return r.cid == cid; });
}

ZPCidGidUni* zpFontGlyphMapFindPair(ZPFont* font, int32_t gid, int32_t uni) {
  return findRecord(font, [gid, uni](const ZPCidGidUni& r) { return r.gid == gid && r.unicode == uni; });
}

int32_t zpFontFindGlyphMapping(ZPFont* font, int32_t gid, int32_t uni) {
  ZPCidGidUni* r = zpFontGlyphMapFindPair(font, gid, uni);
  return r ? r->cid : -1;
}

int zpFontGlyphMapIsUsed(ZPFont* font, int32_t cid) {
  ZPCidGidUni* r = zpFontGlyphMapFindCID(font, cid);
  return r ? r->used : 0;
}

void zpFontGlyphMapMarkUsed(ZPFont* font, int32_t cid) {
  if (ZPCidGidUni* r = zpFontGlyphMapFindCID(font, cid)) r->used = 1;
}

int zpFontSetGlyphMapChanged(ZPFont* font, int value) {
  if (!font) return 0;
  int old = font->cidToGidChanged;
  font->cidToGidChanged = static_cast<uint8_t>(value);
  return old;
}

int zpFontGetGlyphMapChanged(const ZPFont* font) { return font ? font->cidToGidChanged : 0; }

void zpFontMarkToUnicodeChanged(ZPFont* font) {
  if (font && font->toUnicode) zpCMapSetChanged(font->toUnicode, 1);
}

int zpFontEnsureGlyphMap(ZPFont* font) {
  if (!font) return DVK_ERR_INVALID_ARG;
  if (!font->uniMapData) {
    font->uniMapData = dvkBufferCreateX();
    if (!font->uniMapData) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return zpFontApplyPendingGlyphMap(font);
  }
  return 0;
}

int zpFontCheckGlyphMapping(ZPFont* font, int32_t cid, int32_t gid, int32_t uni) {
  if (!font) return -1;
  ZPCidGidUni* same = zpFontGlyphMapFindPair(font, gid, uni);
  if (same && same->cid == cid) return 0;
  if (!font->uniMapData && zpFontEnsureGlyphMap(font) != 0 && !font->uniMapData) return -1;
  if (font->toUnicode && cid >= 0) {
    uint32_t values[2] = {0, 0};
    int n = zpCMapLookupRaw(font->toUnicode, font, values, 2, static_cast<uint32_t>(cid));
    if (n != 1 || values[0] != static_cast<uint32_t>(uni)) {
      int rc = zpCMapCovers(font->toUnicode, static_cast<uint32_t>(cid)) && n > 0
                   ? zpCMapSetValue(font->toUnicode, static_cast<uint32_t>(cid), static_cast<uint32_t>(uni))
                   : zpCMapAddSingle(font->toUnicode, static_cast<uint32_t>(cid), static_cast<uint32_t>(uni));
      if (rc == 0) zpCMapSetChanged(font->toUnicode, 1);
      dvkErrorClear();
    }
  }
  if (zpFontGlyphMapFindPair(font, gid, uni)) return 0;
  ZPCidGidUni record{static_cast<uint16_t>(cid), static_cast<uint16_t>(uni), static_cast<uint16_t>(gid), 0};
  if (dvkBufferAppend(font->uniMapData, &record, sizeof record) != 0) return -1;
  return 0;
}

ZPPendingGlyphMap* zpDocFindPendingGlyphMap(ZPDoc* doc, const char* key) {
  if (!doc || !key) return nullptr;
  for (ZPPendingGlyphMap* p = zpDocFonts(doc)->uniGidMaps; p; p = p->next)
    if (strcmp(p->key, key) == 0) return p;
  return nullptr;
}

int pendingToMapping(ZPFont* font, ZPPendingGlyphMap* pending) {
  if (!font || !pending) return DVK_ERR_INVALID_ARG;
  pending->font = font;
  pending->count = 0;
  std::string text = pending->mapText ? pending->mapText : "";
  size_t at = 0;
  while (at < text.size()) {
    size_t space = text.find(' ', at);
    bool followed = space != std::string::npos;
    std::string item = text.substr(at, followed ? space - at : std::string::npos);
    at = followed ? space + 1 : text.size();
    if (item.empty()) continue;
    unsigned cid = 0, gid = 0, uni = 0;
    char mark = 0;
    int parts = sscanf(item.c_str(), "%x:%x:%x:%c", &cid, &gid, &uni, &mark);
    if (parts < 3 || cid > 0xFFFF || gid > 0xFFFF || uni > 0xFFFF) {
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s: Expected cid:gid:uni but go '%s'", "pendingToMapping", item.c_str());
      return DVK_ERR_UNEXPECTED_FORMAT;
    }
    if (zpFontCheckGlyphMapping(font, static_cast<int32_t>(cid), static_cast<int32_t>(gid), static_cast<int32_t>(uni)) < 0)
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (parts == 4) {
      zpFontAddCidWidth(font, cid, 0);
      zpFontGlyphMapMarkUsed(font, static_cast<int32_t>(cid));
    } else if (static_cast<int32_t>(cid) > kAddedCidFloor) {
      // A glyph that had a CID of its own before keeps its width under the new one.
      int32_t before = zpFontGidToCid(font, static_cast<int32_t>(gid), -1);
      if (before >= 0 && before != static_cast<int32_t>(cid)) {
        int zero = 0;
        int width = zpCidWidthFind(font, static_cast<uint32_t>(before), &zero);
        if (width >= 0) zpFontAddCidWidth(font, cid, width);
      }
    }
    zpFontSetCidToGid(font, static_cast<int32_t>(cid), static_cast<uint16_t>(gid));
    if (followed) pending->count++;
  }
  if (font->dict) zpDictSetUID(font->dict, pending->key);
  if (pending->count > 0) {
    font->cidToGidChanged = 1;
    zpFontMarkToUnicodeChanged(font);
  }
  return 0;
}

int zpFontApplyPendingGlyphMap(ZPFont* font) {
  ZPDoc* doc = docOf(font);
  if (!doc || !zpDocFonts(doc)->uniGidMaps) return 0;
  char key[ZP_PENDING_UID_MAX + 1] = {0};
  if (!zpDictGetUID(key, sizeof key, font->dict)) return 0;
  ZPPendingGlyphMap* pending = zpDocFindPendingGlyphMap(doc, key);
  return pending ? pendingToMapping(font, pending) : 0;
}

int zpDocRebuildChangedFontMaps(ZPDoc* doc) {
  if (!doc) return 0;
  for (ZPFont* font = zpDocFonts(doc)->fonts; font; font = font->next) {
    if (int rc = zpFontRebuildCIDToGIDMap(font)) return rc;
    if (int rc = zpFontRebuildToUnicode(font)) return rc;
  }
  return 0;
}

void zpDocFreePendingGlyphMaps(ZPDoc* doc) {
  if (!doc) return;
  ZPPendingGlyphMap* p = zpDocFonts(doc)->uniGidMaps;
  while (p) {
    ZPPendingGlyphMap* next = p->next;
    free(p->mapText);
    free(p);
    p = next;
  }
  zpDocFonts(doc)->uniGidMaps = nullptr;
}
