/*
 * Replaces the characters of 16-bit text through a table of owned replacement strings, one slot
 * per code, and loads and saves that table as a preference section. Changes to the table go
 * through dvkOutputMapSetEntry, which also widens the used range that freeing, copying, saving and
 * the hyphen search walk instead of all 65536 slots. The apply functions differ in where the
 * result goes: a bounded array, a growing buffer or a new block. Some of them change case first,
 * and that state lives in the map, so one call can affect the next.
 */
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
#include "runtime/prefsread.h"

namespace {

// The blank marker, a glyph that draws nothing, reads as a space in every new map.
constexpr uint32_t kBlankMarker = 0xE001;

// Records the count before failing, so the caller can still use the characters written so far.
int outOfSpace(ZPCharArray* result, uint64_t written) {
  result->count = written;
  DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", zpGStrGet(nullptr, 0, "Output mapping ran out of space"));
  return DVK_ERR_BUFFER_TOO_SMALL;
}

}  // namespace

DVKOutputMap* dvkOutputMapCreate() {
  auto* map = static_cast<DVKOutputMap*>(dvkCalloc(sizeof(DVKOutputMap), "OutputMap"));
  if (!map) return nullptr;
  // The zeroed block is already a valid empty map: no texts, an empty used range and case change
  // off. If this call fails nothing was stored, so freeing the block alone is enough.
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

// The copy is made before the old text is freed, so a failed allocation leaves the entry as it
// was, and text may even be the entry's own current string.
int dvkOutputMapSetEntry(DVKOutputMap* map, ichar c, const ichar* text) {
  if (!map) return 0;
  ichar* copy = nullptr;
  if (text && !(copy = istrdup(text))) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  free(map->entries[c]);
  map->entries[c] = copy;
  if (copy) {
    // Equal bounds mean an empty range, so the first entry sets both ends; otherwise the start
    // would stay at 0. The end is computed in 32 bits because code 0xFFFF needs an end of 65536.
    // Removing a text does not shrink the range, so walkers must still skip NULL slots.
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
    // The lookup uses the character after its case change: in upper mode an "a" takes the text of
    // "A", and a text set for "a" is not used. The replacement itself is appended without a case
    // change.
    const ichar* replacement = dvkOutputMapFind(map, c);
    int rc = replacement ? dvkBufferAppendIstr(buffer, replacement) : dvkBufferAppend(buffer, &c, sizeof(c));
    if (rc != 0) return rc;
  }
  return 0;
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
  // One unit is kept for the terminator: with size 4, the text "hello" gives "hel" and returns 3.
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
    // Tested before each source character, so a full result is an error only while source
    // characters remain. With room for 3, a last character whose text is "abcd" writes "abc" and
    // the call returns 0.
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
      // The whole source record is copied and then only its code replaced, so every unit of a
      // longer text carries the other fields of the character it came from. An empty text writes
      // nothing, which removes the character.
      result->chars[written] = in;
      result->chars[written].code = *unit;
      written++;
    }
    // Only a text from the callback is owned here; for one from the table, asked is still NULL.
    free(asked);
  }
  result->count = written;
  return 0;
}

void* dvkOutputMapGetExtraList(const DVKOutputMap*, int32_t* count) {
  if (count) *count = 0;
  return nullptr;
}

void* dvkOutputMapGetSequenceMappings(const DVKOutputMap* map, int32_t* count) {
  return dvkOutputMapGetExtraList(map, count);
}

int dvkOutputMapSetEntryC(DVKOutputMap* map, ichar c, const char* text) {
  if (!map) return 0;
  if (!text) return dvkOutputMapSetEntry(map, c, nullptr);
  size_t n = strlen(text);
  if (n >= 100) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", zpGStrTr("CHAR MAP entry too long"));
    return DVK_ERR_LIMIT_CHECK;
  }
  ichar wide[100];
  // The cast keeps bytes from 128 up positive, so byte 0xE9 becomes code 0xE9 rather than a
  // sign-extended value. The loop runs through n to take the terminator along, which is why 100
  // bytes are already too many for the array.
  for (size_t i = 0; i <= n; i++) wide[i] = static_cast<unsigned char>(text[i]);
  return dvkOutputMapSetEntry(map, c, wide);
}

int dvkOutputMapCopy(DVKOutputMap* destination, const DVKOutputMap* source) {
  if (!destination || !source) return 0;
  for (uint32_t c = source->usedFirst; c < source->usedEnd; c++) {
    if (!source->entries[c]) continue;
    // Slots that are empty in the source leave the destination's text in place, so this merges two
    // tables. After a failure, the entries copied so far remain.
    int rc = dvkOutputMapSetEntry(destination, static_cast<ichar>(c), source->entries[c]);
    if (rc) return rc;
  }
  return 0;
}

const ichar* dvkOutputMapGetEntry(const DVKOutputMap* map, uint32_t c) {
  if (!map || c >= DVK_OUTPUT_MAP_SLOTS) return nullptr;
  return map->entries[c == 0xE002 ? 0 : c];
}

int32_t dvkOutputMapFindHyphen(const DVKOutputMap* map) {
  if (!map) return 0;
  for (uint32_t c = map->usedFirst; c < map->usedEnd; c++) {
    if (map->entries[c] && map->entries[c][0] == u'-') return static_cast<int32_t>(c);
  }
  return 0;
}

int dvkOutputMapSetCaseMode(DVKOutputMap* map, int32_t mode) {
  // The mode is checked before the map, so an invalid mode is an error even with a NULL map.
  if (mode < 0 || mode > 3) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", zpGStrTr("Case mode invalid"));
    return DVK_ERR_INVALID_ARG;
  }
  if (map) {
    map->caseMode = mode;
    map->caseState = 1;
  }
  return 0;
}

void dvkOutputMapResetCase(DVKOutputMap* map) {
  if (map) map->caseState = 1;
}

namespace {

// The text after the map's case change, or the text itself (case off, or no memory for the copy).
struct CaseChanged {
  ichar* owned = nullptr;
  const ichar* text;
  // Without a copy, text points at the caller's string, which must outlive this object. With one,
  // the case state is read from the map and written back, so title case carries on when a word is
  // split over two calls.
  CaseChanged(DVKOutputMap* map, const ichar* in) : text(in) {
    if (!map || map->caseMode == 0 || !in) return;
    size_t n = istrlen(in);
    owned = static_cast<ichar*>(dvkMalloc((n + 1) * sizeof(ichar), "chcase map buff"));
    if (!owned) return;
    int state = static_cast<int>(map->caseState);
    istrChangeCaseRun(owned, in, map->caseMode, &state);
    owned[n] = 0;
    map->caseState = static_cast<uint32_t>(state);
    text = owned;
  }
  ~CaseChanged() { free(owned); }
  CaseChanged(const CaseChanged&) = delete;
  CaseChanged& operator=(const CaseChanged&) = delete;
};

}  // namespace

// A result that exactly fills the range fails, because the terminator needs a place too: with room
// for 4, "abc" returns 3 and "abcd" returns -1. On that failure the output is left without a
// terminator, and the map's case state has already moved on.
int64_t dvkOutputMapApply(DVKOutputMap* map, ichar* out, ichar* end, const ichar* text) {
  if (!out || !end || end <= out) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", zpGStrTr("Output mapping ran out of space"));
    return -1;
  }
  CaseChanged changed(map, text);
  ichar* p = out;
  for (const ichar* c = changed.text; c && *c && p < end; c++) {
    const ichar* replacement = map ? map->entries[*c] : nullptr;
    if (!replacement) {
      *p++ = *c;
      continue;
    }
    for (const ichar* r = replacement; *r && p < end; r++) *p++ = *r;
  }
  if (p >= end) {
    DVKERR(DVK_ERR_BUFFER_TOO_SMALL, "%s", zpGStrTr("Output mapping ran out of space"));
    return -1;
  }
  *p = 0;
  return p - out;
}

// Needs a map it can change, since the case change updates the map's case state;
// dvkOutputMapAppend takes a const map and leaves that state alone.
int dvkOutputMapApplyToBuffer(DVKOutputMap* map, DVKBuffer* buffer, const ichar* text) {
  if (!buffer || !text) return 0;
  CaseChanged changed(map, text);
  for (const ichar* c = changed.text; *c; c++) {
    const ichar* replacement = map ? map->entries[*c] : nullptr;
    int rc = replacement ? dvkBufferAppendIstr(buffer, replacement) : dvkBufferPutIchar(buffer, *c);
    if (rc) return rc;
  }
  return 0;
}

ichar* dvkOutputMapApplyAlloc(DVKOutputMap* map, const ichar* text) {
  if (!text) return nullptr;
  size_t n = istrlen(text);
  // Sized for the worst case, 11 units for each character and a terminator: 5 characters reserve
  // 56 units. The limit of 11 in the copy loop must match this factor. No case change is made
  // here.
  auto* out = static_cast<ichar*>(dvkMalloc((n * 11 + 1) * sizeof(ichar), "OutputMap text"));
  if (!out) return nullptr;
  size_t w = 0;
  for (const ichar* c = text; *c; c++) {
    const ichar* replacement = map ? map->entries[*c] : nullptr;
    if (!replacement) {
      out[w++] = *c;
      continue;
    }
    for (int i = 0; i < 11 && replacement[i]; i++) out[w++] = replacement[i];
  }
  out[w] = 0;
  return out;
}

namespace {

constexpr const char* kCharMapSection = "CHAR MAP";

// The value of a run of digits in base (all of text), or -1 when it is empty, holds another
// character or passes 0xFFFF.
int32_t codeFromDigits(const char* text, int base) {
  if (!*text) return -1;
  int32_t value = 0;
  for (const char* p = text; *p; p++) {
    int digit;
    char c = *p;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return -1;
    if (digit >= base) return -1;
    value = value * base + digit;
    // Checking after each digit keeps the value small enough that the next multiplication cannot
    // overflow, however long the digit run is.
    if (value > 0xFFFF) return -1;
  }
  return value;
}

// The character a CHAR MAP key names, or -1 for a key that names none (the named keys, and keys
// without a readable number).
int32_t charMapKeyCode(const char* key) {
  if (key[0] == 'd') return codeFromDigits(key + 1, 10);
  if (key[0] >= '0' && key[0] <= '9') return codeFromDigits(key, 8);
  if (key[0] == '\'' && key[1]) return static_cast<unsigned char>(key[1]);
  if (key[0] == 'x') return codeFromDigits(key + 1, 16);
  return -1;
}

void copyField(char* field, size_t size, const DVKPrefs* prefs, const char* key) {
  char* value = dvkPrefsGetString(prefs, kCharMapSection, key);
  // A missing key leaves the field's current value in place.
  if (!value) return;
  // Longer texts than the field are cut.
  snprintf(field, size, "%s", value);
  free(value);
}

}  // namespace

int dvkOutputMapLoad(DVKOutputMap* map, const DVKPrefs* prefs) {
  if (!map || !prefs) return 0;
  // With no entries in the section the map stays untouched; otherwise the section replaces the
  // table instead of adding to it.
  if (dvkPrefsCountEntries(prefs, kCharMapSection) <= 0) return 0;
  copyField(map->dblByteEscStart, sizeof map->dblByteEscStart, prefs, "Dbl Byte Esc Start");
  copyField(map->dblByteEscEnd, sizeof map->dblByteEscEnd, prefs, "Dbl Byte Esc End");
  char* format = dvkPrefsGetString(prefs, kCharMapSection, "Dbl Byte Format");
  if (format && strcasecmp(format, "dec") == 0) map->flags |= 8;
  else map->flags &= static_cast<uint8_t>(~8);
  free(format);
  if (dvkPrefsGetBool(prefs, kCharMapSection, "UTF-8 Output")) map->flags |= 0x10;
  else map->flags &= static_cast<uint8_t>(~0x10);
  copyField(map->encoding, sizeof map->encoding, prefs, "Encoding");

  for (uint32_t c = map->usedFirst; c < map->usedEnd; c++) {
    free(map->entries[c]);
    map->entries[c] = nullptr;
  }
  // An empty range makes the next dvkOutputMapSetEntry start the bounds afresh.
  map->usedFirst = map->usedEnd = 0;
  bool seen[255] = {};
  const DVKPrefsSection* section = dvkPrefsFindSection(prefs, kCharMapSection);
  for (const DVKPrefsEntry* e = section ? section->entries : nullptr; e; e = e->next) {
    int32_t code = charMapKeyCode(e->key);
    if (code < 0) continue;
    if (code < 255) {
      // Duplicates are found by code, not by spelling, so 'A' and 101 in one section collide. From
      // code 255 up nothing is tracked and a later definition replaces the earlier one. On this
      // error the entries already read stay in the map.
      if (seen[code]) {
        char* shown = istrtocAlloc(e->value);
        DVKERR(DVK_ERR_PARSING, zpGStrTr("Duplicate definition in [CHAR MAP] of char %o (octal) - \"%s\""),
               static_cast<unsigned>(code), shown ? shown : "");
        free(shown);
        return DVK_ERR_PARSING;
      }
      seen[code] = true;
    }
    // A key without a value gets an empty text, not NULL: an empty text deletes the character from
    // the output, while NULL would remove the mapping.
    static const ichar empty[1] = {0};
    int rc = dvkOutputMapSetEntry(map, static_cast<ichar>(code), e->value ? e->value : empty);
    if (rc) return rc;
  }
  return 0;
}

int dvkOutputMapSave(const DVKOutputMap* map, DVKPrefs* prefs) {
  if (!map || !prefs) return 0;
  int rc = 0;
  for (uint32_t c = map->usedFirst; c < map->usedEnd && !rc; c++) {
    if (!map->entries[c]) continue;
    char key[16];
    // Letters and digits of ASCII by themselves; everything else in octal, so the file stays
    // UTF-8 and no key holds the file's own punctuation.
    bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (plain) snprintf(key, sizeof key, "'%c'", static_cast<char>(c));
    else snprintf(key, sizeof key, "%03o", c);
    // Both key forms are ones charMapKeyCode reads back: "A" is saved as 'A', a comma as 054 and
    // U+E001 as 160001. The first error ends the loop and skips the settings below.
    rc = dvkPrefsSetIstr(prefs, kCharMapSection, key, map->entries[c]);
  }
  if (!rc) rc = dvkPrefsSetString(prefs, kCharMapSection, "Dbl Byte Esc Start", map->dblByteEscStart);
  if (!rc) rc = dvkPrefsSetString(prefs, kCharMapSection, "Dbl Byte Esc End", map->dblByteEscEnd);
  if (!rc) rc = dvkPrefsSetString(prefs, kCharMapSection, "Dbl Byte Format", (map->flags & 8) ? "dec" : "hex");
  if (!rc) rc = dvkPrefsSetBool(prefs, kCharMapSection, "UTF-8 Output", (map->flags & 0x10) ? 1 : 0);
  if (!rc) rc = dvkPrefsSetString(prefs, kCharMapSection, "Encoding", map->encoding);
  return rc;
}
