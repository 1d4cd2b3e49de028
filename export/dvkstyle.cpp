#include "export/dvkstyle.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"

namespace {

DVKOutputMapEntry* findEntry(const DVKOutputMap* map, ichar c) {
  if (!map || map->count == 0) return nullptr;
  DVKOutputMapEntry* end = map->entries + map->count;
  DVKOutputMapEntry* it =
      std::lower_bound(map->entries, end, c, [](const DVKOutputMapEntry& e, ichar key) { return e.c < key; });
  return it != end && it->c == c ? it : nullptr;
}

}  // namespace

DVKOutputMap* dvkOutputMapCreate() {
  return static_cast<DVKOutputMap*>(dvkCalloc(sizeof(DVKOutputMap), "Output map"));
}

void dvkOutputMapFree(DVKOutputMap* map) {
  if (!map) return;
  for (int32_t i = 0; i < map->count; i++) free(map->entries[i].text);
  free(map->entries);
  free(map);
}

int dvkOutputMapSetEntry(DVKOutputMap* map, ichar c, const ichar* text) {
  if (!map) return 0;
  DVKOutputMapEntry* entry = findEntry(map, c);
  if (!text) {
    if (entry) {
      free(entry->text);
      DVKOutputMapEntry* end = map->entries + map->count;
      std::move(entry + 1, end, entry);
      map->count--;
    }
    return 0;
  }
  ichar* copy = istrdup(text);
  if (!copy) return DVK_ERR_NO_MEMORY;
  if (entry) {
    free(entry->text);
    entry->text = copy;
    return 0;
  }
  if (map->count == map->capacity) {
    int32_t capacity = map->capacity ? map->capacity * 2 : 32;
    auto* grown = static_cast<DVKOutputMapEntry*>(
        dvkRealloc(map->entries, sizeof(DVKOutputMapEntry) * static_cast<size_t>(capacity), "Output map"));
    if (!grown) {
      free(copy);
      return DVK_ERR_NO_MEMORY;
    }
    map->entries = grown;
    map->capacity = capacity;
  }
  DVKOutputMapEntry* end = map->entries + map->count;
  DVKOutputMapEntry* at =
      std::lower_bound(map->entries, end, c, [](const DVKOutputMapEntry& e, ichar key) { return e.c < key; });
  std::move_backward(at, end, end + 1);
  at->c = c;
  at->text = copy;
  map->count++;
  return 0;
}

const ichar* dvkOutputMapFind(const DVKOutputMap* map, ichar c) {
  DVKOutputMapEntry* entry = findEntry(map, c);
  return entry ? entry->text : nullptr;
}

int dvkOutputMapAppend(const DVKOutputMap* map, DVKBuffer* buffer, const ichar* text) {
  if (!buffer || !text) return 0;
  for (const ichar* p = text; *p; p++) {
    ichar c = *p;
    if (map && map->caseMode == DVK_OUTPUT_CASE_UPPER) c = static_cast<ichar>(icharToUpper(c));
    if (map && map->caseMode == DVK_OUTPUT_CASE_LOWER) c = static_cast<ichar>(icharToLower(c));
    const ichar* replacement = dvkOutputMapFind(map, c);
    int rc = replacement ? dvkBufferAppendIstr(buffer, replacement) : dvkBufferAppend(buffer, &c, sizeof(c));
    if (rc != 0) return rc;
  }
  return 0;
}

DVKStyle* dvkStyleCreate() { return static_cast<DVKStyle*>(dvkCalloc(sizeof(DVKStyle), "Output style")); }

void dvkStyleFree(DVKStyle* style) {
  if (!style) return;
  if (style->ownsPicStyle) dvkPicStyleFree(style->picStyle);
  free(style);
}

void dvkStyleSetPicStyle(DVKStyle* style, DVKPicStyle* picStyle, int own) {
  if (!style) return;
  if (style->ownsPicStyle && style->picStyle != picStyle) dvkPicStyleFree(style->picStyle);
  style->picStyle = picStyle;
  style->ownsPicStyle = own ? 1 : 0;
}

DVKPicStyle* dvkStyleGetPicStyle(const DVKStyle* style) { return style ? style->picStyle : nullptr; }

void dvkStyleSetOutputMap(DVKStyle* style, DVKOutputMap* map) {
  if (style) style->outputMap = map;
}

DVKOutputMap* dvkStyleGetOutputMap(const DVKStyle* style) { return style ? style->outputMap : nullptr; }

DVKPicStyle* dvkPicStyleCreate() {
  return static_cast<DVKPicStyle*>(dvkCalloc(sizeof(DVKPicStyle), "Picture style"));
}

void dvkPicStyleFree(DVKPicStyle* picStyle) { free(picStyle); }

void dvkPicStyleSetFlags(DVKPicStyle* picStyle, uint32_t flags) {
  if (picStyle) picStyle->flags = flags;
}

void dvkPicStyleSetColourFormat(DVKPicStyle* picStyle, int32_t format) {
  if (picStyle) picStyle->colourFormat = format;
}

void dvkPicStyleSetResolution(DVKPicStyle* picStyle, float x, float y, int32_t mode) {
  if (!picStyle) return;
  picStyle->resolutionX = x;
  picStyle->resolutionY = y;
  picStyle->mode = mode;
}
