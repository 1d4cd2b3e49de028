#include "fonts/dvkcharmap.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {

// The blank marker, a glyph that draws nothing, reads as a space in every new map.
constexpr uint32_t kBlankMarker = 0xE001;

DVKInputMapFont* findFont(const DVKInputMap* map, const char* fontName) {
  for (int32_t i = 0; i < map->count; i++) {
    if (strcmp(map->fonts[i].fontName, fontName) == 0) return &map->fonts[i];
  }
  return nullptr;
}

// A new font entry with an empty output map, or NULL (error recorded).
DVKInputMapFont* addFont(DVKInputMap* map, const char* fontName) {
  if (map->count == map->capacity) {
    int32_t capacity = map->capacity ? map->capacity * 2 : 8;
    auto* grown = static_cast<DVKInputMapFont*>(
        dvkRealloc(map->fonts, sizeof(DVKInputMapFont) * static_cast<size_t>(capacity), "InputMap"));
    if (!grown) return nullptr;
    map->fonts = grown;
    map->capacity = capacity;
  }
  size_t n = strlen(fontName);
  auto* name = static_cast<char*>(dvkMalloc(n + 1, "InputMap"));
  if (!name) return nullptr;
  memcpy(name, fontName, n + 1);
  DVKOutputMap* output = dvkOutputMapCreate();
  if (!output) {
    free(name);
    return nullptr;
  }
  DVKInputMapFont* font = &map->fonts[map->count++];
  font->fontName = name;
  font->map = output;
  return font;
}

int outOfSpace(ZPCharArray* result, uint64_t written) {
  result->count = written;
  DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", zpGStrGet(nullptr, 0, "Output mapping ran out of space"));
  return DVK_ERR_BUFFER_TOO_SMALL;
}

}  // namespace

DVKOutputMap* dvkOutputMapCreate() {
  auto* map = static_cast<DVKOutputMap*>(dvkCalloc(sizeof(DVKOutputMap), "OutputMap"));
  if (!map) return nullptr;
  if (dvkOutputMapSetEntry(map, kBlankMarker, u" ") != 0) {
    free(map);
    return nullptr;
  }
  return map;
}

void dvkOutputMapFree(DVKOutputMap* map) {
  if (!map) return;
  // Only the range ever set is freed: the table is large and most maps hold a few entries.
  for (uint32_t c = map->usedFirst; c < map->usedEnd; c++) free(map->entries[c]);
  free(map);
}

int dvkOutputMapSetEntry(DVKOutputMap* map, ichar c, const ichar* text) {
  if (!map) return 0;
  ichar* copy = nullptr;
  if (text && !(copy = istrdup(text))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  free(map->entries[c]);
  map->entries[c] = copy;
  if (copy) {
    if (map->usedFirst == map->usedEnd) map->usedFirst = c, map->usedEnd = uint32_t(c) + 1;
    map->usedFirst = std::min<uint32_t>(map->usedFirst, c);
    map->usedEnd = std::max<uint32_t>(map->usedEnd, uint32_t(c) + 1);
  }
  return 0;
}

const ichar* dvkOutputMapFind(const DVKOutputMap* map, ichar c) { return map ? map->entries[c] : nullptr; }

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

// ---- Input map -------------------------------------------------------------------------------

DVKInputMap* dvkInputMapCreate() {
  return static_cast<DVKInputMap*>(dvkCalloc(sizeof(DVKInputMap), "InputMap"));
}

void dvkInputMapFree(DVKInputMap* map) {
  if (!map) return;
  for (int32_t i = 0; i < map->count; i++) {
    free(map->fonts[i].fontName);
    dvkOutputMapFree(map->fonts[i].map);
  }
  free(map->fonts);
  free(map);
}

int dvkInputMapAddChar(DVKInputMap* map, const char* fontName, uint32_t code, const ichar* text,
                       int* created) {
  if (created) *created = 0;
  if (!map || !fontName || !text || code >= DVK_OUTPUT_MAP_SLOTS) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkInputMapAddChar: no map, font name or text, or code %u too big", code);
    return DVK_ERR_INVALID_ARG;
  }
  DVKInputMapFont* font = findFont(map, fontName);
  if (!font) {
    font = addFont(map, fontName);
    if (!font) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (created) *created = 1;
  }
  return dvkOutputMapSetEntry(font->map, static_cast<ichar>(code), text);
}

DVKOutputMap* dvkInputMapGetOutputMap(const DVKInputMap* map, const char* fontName) {
  if (!map || !fontName) return nullptr;
  DVKInputMapFont* font = findFont(map, fontName);
  return font ? font->map : nullptr;
}

// ---- Output map ------------------------------------------------------------------------------

int32_t dvkOutputMapFindEntry(const DVKOutputMap* map, const ichar* text) {
  if (!map || !text) return -1;
  for (int32_t code = 0; code < DVK_OUTPUT_MAP_SLOTS; code++) {
    const ichar* entry = map->entries[code];
    if (entry && istrcmp(entry, text) == 0) return code;
  }
  return -1;
}

int32_t dvkOutputMapGetEntryText(const DVKOutputMap* map, uint32_t code, ichar* buffer, int32_t size) {
  if (!map || !buffer || size <= 0 || code >= DVK_OUTPUT_MAP_SLOTS) return -1;
  const ichar* entry = map->entries[code];
  if (!entry) return -1;
  int32_t n = 0;
  while (n < size - 1 && entry[n]) {
    buffer[n] = entry[n];
    n++;
  }
  buffer[n] = 0;
  return n;
}

int dvkOutputMapMapChars(const DVKOutputMap* map, ZPCharArray* result, const ZPCharArray* source,
                         DVKOutputMapCallback callback, void* context) {
  if (!map || !result || !source) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkOutputMapMapChars: no map or array");
    return DVK_ERR_INVALID_ARG;
  }
  const uint64_t room = result->capacity;
  uint64_t written = 0;
  for (uint64_t i = 0; i < source->count; i++) {
    if (written >= room) return outOfSpace(result, written);
    const ZPChar& in = source->chars[i];
    const ichar* text = map->entries[in.code];
    ichar* asked = nullptr;
    if (!text) {
      if (!callback) continue;
      asked = callback(in.code, context);
      if (!asked) {
        result->chars[written++] = in;
        continue;
      }
      text = asked;
    }
    // A text longer than the room left is cut.
    for (const ichar* unit = text; *unit && written < room; unit++) {
      result->chars[written] = in;
      result->chars[written].code = *unit;
      written++;
    }
    free(asked);
  }
  result->count = written;
  return 0;
}

void* dvkOutputMapGetExtraList(const DVKOutputMap*, int32_t* count) {
  if (count) *count = 0;
  return nullptr;
}
