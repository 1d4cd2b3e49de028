// The input font map: per font-name pattern, how a font's codes read, and its "FONT MAP:"
// sections of a preference file (declared in fonts/dvkcharmap.h).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fonts/dvkcharmap.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"

namespace {

// Saving joins this and the pattern with nothing between, while loading skips blanks after it, so
// "FONT MAP: Arial" and "FONT MAP:Arial" both name the pattern "Arial".
constexpr const char* kSectionPrefix = "FONT MAP:";
// 45 is the ASCII hyphen-minus. New records start with it, and dvkInputMapSetHyphen puts it back
// when given code 0.
constexpr uint16_t kDefaultHyphen = 45;

ichar* copyOrNull(const ichar* text) { return text ? istrdup(text) : nullptr; }

// Releases one record and what it owns but does not unlink it: callers take it off the list first,
// are dropping the whole list, or never linked it.
void freeFont(DVKFontMap* font) {
  if (!font) return;
  free(font->glyphStart);
  free(font->glyphEnd);
  free(font->glyphFormat);
  free(font->name);
  dvkOutputMapFree(font->map);
  free(font);
}

// The font map the name selects, or a new one for it (NULL when memory runs out).
DVKFontMap* selectOrCreate(DVKInputMap* map, const char* name, int* created) {
  // The name is matched against the stored patterns, not compared for equality. With just "Ari*"
  // in the map, selecting "Arial" returns the "Ari*" record, so a setter called for "Arial"
  // changes that shared record and makes no new one.
  if (created) *created = 0;
  DVKFontMap* font = dvkInputMapFindFont(map, name);
  if (font) return font;
  font = dvkInputMapSetTable(map, name);
  if (font && created) *created = 1;
  return font;
}

int noMemory() { return dvkErrorCodeOr(DVK_ERR_NO_MEMORY); }

// Shared body of the flag setters; the pointer to member says which flag to write. A null map or
// name is a no-op that reports success. The value is narrowed to eight signed bits, which keeps
// the -1 that loadSection uses for an absent key.
int setFlag(DVKInputMap* map, const char* name, int8_t DVKFontMap::*flag, int value) {
  if (!map || !name) return 0;
  DVKFontMap* font = selectOrCreate(map, name, nullptr);
  if (!font) return noMemory();
  font->*flag = static_cast<int8_t>(value);
  return 0;
}

}  // namespace

// Returns 1 when the whole name fits the pattern, ignoring case: '*' stands for any run, even an
// empty one, and '?' for exactly one character. "a*c" against "abcbc" first pairs c with the third
// letter, finds the pattern used up too early, backs up to the star and ends on the last c.
int dvkFontPatternMatch(const char* pattern, const char* name) {
  if (!pattern || !name) return 0;
  // Greedy matching with one back-track point: linear in practice, quadratic at worst.
  const char* p = pattern;
  const char* n = name;
  const char* star = nullptr;
  const char* afterStar = nullptr;
  while (*n) {
    if (*p == '*') {
      // The star takes nothing at first. Its place and the name position where it began are kept
      // so that a later mismatch can come back here; a newer star replaces the older one.
      star = p++;
      afterStar = n;
    } else if (*p && (*p == '?' || tolower(static_cast<unsigned char>(*p)) == tolower(static_cast<unsigned char>(*n)))) {
      p++;
      n++;
    } else if (star) {
      // Let the latest star swallow one more character and try the rest of the pattern again from
      // there.
      p = star + 1;
      n = ++afterStar;
    } else {
      return 0;
    }
  }
  while (*p == '*') p++;
  // Whatever is left after trailing stars still needs a character, so "ab?" does not match "ab".
  return *p == 0;
}

DVKInputMap* dvkInputMapCreate() {
  auto* map = static_cast<DVKInputMap*>(dvkCalloc(sizeof(DVKInputMap), "InputMap"));
  if (!map) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("dvkInputMapCreate"));
    return nullptr;
  }
  // Just the first element is written; the terminator after it relies on the allocation being
  // zero-filled.
  map->glyphStart[0] = u'[';
  map->glyphEnd[0] = u']';
  return map;
}

void dvkInputMapFree(DVKInputMap* map) {
  if (!map) return;
  for (DVKFontMap* font = map->fonts; font;) {
    // The link has to be read before the record that holds it is freed.
    DVKFontMap* next = font->next;
    freeFont(font);
    font = next;
  }
  free(map);
}

// Adds a record without looking for an existing one of the same pattern; selectOrCreate does that
// check. A second record for a pattern goes in front of the first and so wins in
// dvkInputMapFindFont.
DVKFontMap* dvkInputMapSetTable(DVKInputMap* map, const char* name) {
  if (!map || !name) return nullptr;
  auto* font = static_cast<DVKFontMap*>(dvkCalloc(sizeof(DVKFontMap), "FontMap"));
  if (font) {
    font->name = static_cast<char*>(dvkMalloc(strlen(name) + 1, "FontMap"));
    font->glyphStart = istrdup(u"[");
    font->glyphEnd = istrdup(u"]");
    font->map = dvkOutputMapCreate();
  }
  // One test covers all the allocations. The record is not linked yet, so a failure leaves the map
  // as it was, and freeFont copes with a null record or with parts that are missing.
  if (!font || !font->name || !font->glyphStart || !font->glyphEnd || !font->map) {
    freeFont(font);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("dvkInputMapSetTable"));
    return nullptr;
  }
  strcpy(font->name, name);
  font->hyphen = kDefaultHyphen;
  font->next = map->fonts;
  map->fonts = font;
  return font;
}

DVKFontMap* dvkInputMapFindFont(const DVKInputMap* map, const char* name) {
  if (!map || !name) return nullptr;
  DVKFontMap* best = nullptr;
  size_t bestLength = 0;
  for (DVKFontMap* font = map->fonts; font; font = font->next) {
    if (!dvkFontPatternMatch(font->name, name)) continue;
    size_t length = strlen(font->name);
    // Newest first in the list, so an equal length never replaces the earlier find.
    if (!best || length > bestLength) best = font, bestLength = length;
  }
  return best;
}

// NULL has two meanings: the font is the head of the list, or it is not in the list at all.
// dvkInputMapRemoveFont can read it as the head because its font was just found in the same map.
DVKFontMap* dvkInputMapPrevFont(const DVKInputMap* map, const DVKFontMap* font) {
  if (!map || !font) return nullptr;
  for (DVKFontMap* f = map->fonts; f && f->next; f = f->next) {
    if (f->next == font) return f;
  }
  return nullptr;
}

// Removes the record the name selects, which may be a wildcard: with just "Ari*" present, removing
// "Arial" drops "Ari*" for all the fonts it covered.
void dvkInputMapRemoveFont(DVKInputMap* map, const char* name) {
  DVKFontMap* font = dvkInputMapFindFont(map, name);
  if (!font) return;
  DVKFontMap* previous = dvkInputMapPrevFont(map, font);
  if (previous) previous->next = font->next;
  else map->fonts = font->next;
  freeFont(font);
}

int dvkInputMapHasFont(const DVKInputMap* map, const char* name) {
  return dvkInputMapFindFont(map, name) ? 1 : 0;
}

// The table is lent, not copied: it goes away when its record is removed or the map is freed.
DVKOutputMap* dvkInputMapGetFontTable(const DVKInputMap* map, const char* name) {
  DVKFontMap* font = dvkInputMapFindFont(map, name);
  return font ? font->map : nullptr;
}

DVKOutputMap* dvkInputMapGetOutputMap(const DVKInputMap* map, const char* fontName) {
  return dvkInputMapGetFontTable(map, fontName);
}

int32_t dvkInputMapGetEntryText(const DVKInputMap* map, const char* name, uint32_t code, ichar* buffer) {
  return dvkOutputMapGetEntryText(dvkInputMapGetFontTable(map, name), code, buffer, 30);
}

int dvkInputMapSetEntry(DVKInputMap* map, const char* fontName, uint32_t code, const ichar* text,
                        int* created) {
  if (created) *created = 0;
  // Checked before a record is selected, so a code out of range cannot leave a new, empty font
  // behind, and the narrowing to ichar below comes after the range test.
  if (!map || !fontName || code >= DVK_OUTPUT_MAP_SLOTS) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkInputMapSetEntry: no map or font name, or code %u too big", code);
    return DVK_ERR_INVALID_ARG;
  }
  DVKFontMap* font = selectOrCreate(map, fontName, created);
  if (!font) return noMemory();
  return dvkOutputMapSetEntry(font->map, static_cast<ichar>(code), text);
}

int dvkInputMapAddChar(DVKInputMap* map, const char* fontName, uint32_t code, const ichar* text,
                       int* created) {
  // Cleared here as well, because the early return for missing text never reaches
  // dvkInputMapSetEntry.
  if (created) *created = 0;
  if (!text) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkInputMapAddChar: no text");
    return DVK_ERR_INVALID_ARG;
  }
  return dvkInputMapSetEntry(map, fontName, code, text, created);
}

// The array must hold 256 pointers. Null ones are passed on to the table like the others, so the
// call covers the whole range 0 to 255. It stops at the first failure, with the lower codes
// already set.
int dvkInputMapSetLowTable(DVKInputMap* map, const char* name, const ichar* const* texts) {
  if (!map || !name || !texts) return 0;
  DVKFontMap* font = selectOrCreate(map, name, nullptr);
  if (!font) return noMemory();
  for (uint32_t c = 0; c < 256; c++) {
    int rc = dvkOutputMapSetEntry(font->map, static_cast<ichar>(c), texts[c]);
    if (rc) return rc;
  }
  return 0;
}

int dvkInputMapSetIgnore(DVKInputMap* map, const char* name, int value) {
  return setFlag(map, name, &DVKFontMap::ignore, value);
}
int dvkInputMapSetPreserveLineBreaks(DVKInputMap* map, const char* name, int value) {
  return setFlag(map, name, &DVKFontMap::preserveLineBreaks, value);
}
int dvkInputMapSetSymbol(DVKInputMap* map, const char* name, int value) {
  return setFlag(map, name, &DVKFontMap::symbol, value);
}
int dvkInputMapSetMonospace(DVKInputMap* map, const char* name, int value) {
  return setFlag(map, name, &DVKFontMap::monospace, value);
}
int dvkInputMapSetSerif(DVKInputMap* map, const char* name, int value) {
  return setFlag(map, name, &DVKFontMap::serif, value);
}
int dvkInputMapSetSuperscript(DVKInputMap* map, const char* name, int value) {
  return setFlag(map, name, &DVKFontMap::superscript, value);
}
int dvkInputMapSetSubscript(DVKInputMap* map, const char* name, int value) {
  return setFlag(map, name, &DVKFontMap::subscript, value);
}
int dvkInputMapSetGlyphNames(DVKInputMap* map, const char* name, int value) {
  return setFlag(map, name, &DVKFontMap::glyphNames, value);
}

// A format and the start/end pair exclude each other: giving a format clears both brackets, and
// giving none clears the format. Without a format, a null start or end clears that bracket.
int dvkInputMapSetGlyphFormat(DVKInputMap* map, const char* name, const ichar* start, const ichar* end,
                              const ichar* format) {
  if (!map || !name) return 0;
  DVKFontMap* font = selectOrCreate(map, name, nullptr);
  if (!font) return noMemory();
  ichar* newStart = format ? nullptr : copyOrNull(start);
  ichar* newEnd = format ? nullptr : copyOrNull(end);
  ichar* newFormat = copyOrNull(format);
  // A null copy counts as a failure just where there was a text to copy.
  if ((!format && start && !newStart) || (!format && end && !newEnd) || (format && !newFormat)) {
    free(newStart), free(newEnd), free(newFormat);
    return noMemory();
  }
  // The old texts go after the copies are made, so running out of memory changes nothing, and the
  // arguments may even be the record's own strings.
  free(font->glyphStart), free(font->glyphEnd), free(font->glyphFormat);
  font->glyphStart = newStart;
  font->glyphEnd = newEnd;
  font->glyphFormat = newFormat;
  return 0;
}

// Unlike the flag setters this does not create a record: a name that no pattern matches is an
// error.
int dvkInputMapSetHyphen(DVKInputMap* map, const char* name, uint32_t code) {
  DVKFontMap* font = dvkInputMapFindFont(map, name);
  if (!font) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Font Map: '%s'"), name ? name : "");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  font->hyphen = static_cast<uint16_t>(code ? code : kDefaultHyphen);
  return 0;
}

// The source's settings overwrite those of the record its pattern selects in the destination,
// which is made if nothing matches. A failure returns at once and leaves the fonts handled so far
// merged.
int dvkInputMapMerge(DVKInputMap* destination, const DVKInputMap* source) {
  if (!destination || !source) return 0;
  for (const DVKFontMap* from = source->fonts; from; from = from->next) {
    DVKFontMap* to = selectOrCreate(destination, from->name, nullptr);
    if (!to) return noMemory();
    to->ignore = from->ignore;
    to->preserveLineBreaks = from->preserveLineBreaks;
    to->symbol = from->symbol;
    to->monospace = from->monospace;
    to->serif = from->serif;
    to->superscript = from->superscript;
    to->subscript = from->subscript;
    to->glyphNames = from->glyphNames;
    to->hyphen = from->hyphen;
    for (ichar* DVKFontMap::*text : {&DVKFontMap::glyphStart, &DVKFontMap::glyphEnd}) {
      // A bracket the source lacks leaves the destination's in place. The copy is made before the
      // old text is freed, so a failed copy loses nothing.
      if (!(from->*text)) continue;
      ichar* copy = istrdup(from->*text);
      if (!copy) return noMemory();
      free(to->*text);
      to->*text = copy;
    }
    int rc = dvkOutputMapCopy(to->map, from->map);
    if (rc) return rc;
  }
  return 0;
}

namespace {

// The code a FONT MAP key names, or -1.
int32_t fontMapKeyCode(const char* key) {
  // Gives -1 for no digits, a digit outside the base, or a value over 0xFFFF. Testing inside the
  // loop also stops the sum from overflowing on a long key: it never passes 0xFFFF * 16 + 15. The
  // 99 is larger than any base used.
  auto digits = [](const char* text, int base) -> int32_t {
    if (!*text) return -1;
    int32_t value = 0;
    for (const char* p = text; *p; p++) {
      int c = tolower(static_cast<unsigned char>(*p));
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99;
      if (digit >= base) return -1;
      value = value * base + digit;
      if (value > 0xFFFF) return -1;
    }
    return value;
  };
  // Four spellings name the same code: "101" (octal, 8 * 8 + 1), "x41", "'A" and "d065" all give
  // 65. Setting names such as "Symbol" or "Glyph Start" fit none of them and give -1.
  if (key[0] >= '0' && key[0] <= '9') return digits(key, 8);
  if (key[0] == 'x') return digits(key + 1, 16);
  if (key[0] == '\'' && key[1]) return static_cast<unsigned char>(key[1]);
  if (key[0] == 'd' && key[1] >= '0' && key[1] <= '9') return digits(key + 1, 10);
  return -1;
}

// Tells a missing key from one that says false, which the boolean getter's result alone would not
// show.
int32_t boolOr(const DVKPrefs* prefs, const char* section, const char* key, int32_t absent) {
  return dvkPrefsGetValue(prefs, section, key) ? dvkPrefsGetBool(prefs, section, key) : absent;
}

int loadSection(DVKInputMap* map, const DVKPrefs* prefs, const DVKPrefsSection* section) {
  const char* name = section->name;
  const char* pattern = name + strlen(kSectionPrefix);
  while (*pattern && static_cast<unsigned char>(*pattern) < '!') pattern++;
  int rc = 0;
  struct Flag {
    const char* key;
    int (*set)(DVKInputMap*, const char*, int);
    int32_t absent;
  };
  static const Flag kFlags[] = {
      {"Symbol", dvkInputMapSetSymbol, -1},
      {"Monospace", dvkInputMapSetMonospace, -1},
      {"Serif", dvkInputMapSetSerif, -1},
      {"Preserve Line Breaks", dvkInputMapSetPreserveLineBreaks, 0},
      {"Superscript", dvkInputMapSetSuperscript, 0},
      {"Subscript", dvkInputMapSetSubscript, 0},
      {"Glyph Names", dvkInputMapSetGlyphNames, 0},
      {"Ignore", dvkInputMapSetIgnore, 0},
  };
  // Absent keys are set too, so a section replaces all these flags of a record that already
  // existed. The first call makes the record when no pattern matches.
  for (const Flag& flag : kFlags) {
    if (!rc) rc = flag.set(map, pattern, boolOr(prefs, name, flag.key, flag.absent));
  }
  if (rc) return rc;
  ichar* start = dvkPrefsGetIstr(prefs, name, "Glyph Start");
  ichar* end = dvkPrefsGetIstr(prefs, name, "Glyph End");
  ichar* format = dvkPrefsGetIstr(prefs, name, "Glyph Format");
  // The default brackets are literals, so they are chosen in the call and never stored in start or
  // end, which are freed below. With a format present the setter ignores both.
  rc = dvkInputMapSetGlyphFormat(map, pattern, start ? start : u"[", end ? end : u"]", format);
  free(start), free(end), free(format);
  if (rc) return rc;

  // Codes below 256 are gathered and set in one go, so those without a key are handed on as NULL.
  // The pointers are borrowed from the section's entries. When two keys name one code, such as
  // "x41" and "d065", the later entry stays. Higher codes are set directly, leaving unlisted ones
  // alone.
  std::vector<const ichar*> low(256, nullptr);
  for (const DVKPrefsEntry* e = section->entries; e && !rc; e = e->next) {
    int32_t code = fontMapKeyCode(e->key);
    if (code < 0) continue;
    static const ichar empty[1] = {0};
    // A key without a value means an empty text, which stays distinct from the NULL of a code that
    // has no key.
    const ichar* value = e->value ? e->value : empty;
    if (code < 256) low[static_cast<size_t>(code)] = value;
    else rc = dvkInputMapSetEntry(map, pattern, static_cast<uint32_t>(code), value, nullptr);
  }
  if (!rc) rc = dvkInputMapSetLowTable(map, pattern, low.data());
  // This comes last because it searches the finished table for the hyphen.
  if (!rc) rc = dvkInputMapSetHyphen(map, pattern, static_cast<uint32_t>(dvkOutputMapFindHyphen(dvkInputMapGetFontTable(map, pattern))));
  return rc;
}

}  // namespace

int dvkInputMapLoad(DVKInputMap* map, const DVKPrefs* prefs) {
  if (!map || !prefs) return 0;
  // The record keeps sections newest first; the file's order is the reverse.
  std::vector<const DVKPrefsSection*> sections;
  for (const DVKPrefsSection* s = prefs->sections; s; s = s->next) {
    if (strncmp(s->name, kSectionPrefix, strlen(kSectionPrefix)) == 0) sections.push_back(s);
  }
  // The section last in the file is loaded last and its new record ends up at the head, so it wins
  // over an equally long pattern.
  for (auto it = sections.rbegin(); it != sections.rend(); ++it) {
    int rc = loadSection(map, prefs, *it);
    if (rc) return rc;
  }
  return 0;
}

int dvkInputMapSave(const DVKInputMap* map, DVKPrefs* prefs) {
  if (!map || !prefs) return 0;
  // Oldest first, so that loading the file again builds the list in the same order.
  std::vector<const DVKFontMap*> fonts;
  for (const DVKFontMap* f = map->fonts; f; f = f->next) fonts.push_back(f);
  int rc = 0;
  for (auto it = fonts.rbegin(); it != fonts.rend() && !rc; ++it) {
    const DVKFontMap* font = *it;
    std::string section = std::string(kSectionPrefix) + font->name;
    // Section names have room for 59 bytes; a longer pattern cannot be written back.
    if (section.size() > 59) {
      DVKERR(DVK_ERR_NAME_TOO_LONG, "Font Map: '%s'", font->name);
      return DVK_ERR_NAME_TOO_LONG;
    }
    const char* s = section.c_str();
    const std::pair<const char*, int8_t> flags[] = {
        {"Ignore", font->ignore},           {"Preserve Line Breaks", font->preserveLineBreaks},
        {"Symbol", font->symbol},           {"Monospace", font->monospace},
        {"Serif", font->serif},             {"Superscript", font->superscript},
        {"Subscript", font->subscript},     {"Glyph Names", font->glyphNames},
    };
    for (const auto& [key, value] : flags)
      if (!rc) rc = dvkPrefsSetBool(prefs, s, key, value != 0);
    // Null texts are left out. A record with a format has no brackets, and loading ignores the
    // default ones it then supplies.
    if (!rc && font->glyphStart) rc = dvkPrefsSetIstr(prefs, s, "Glyph Start", font->glyphStart);
    if (!rc && font->glyphEnd) rc = dvkPrefsSetIstr(prefs, s, "Glyph End", font->glyphEnd);
    if (!rc && font->glyphFormat) rc = dvkPrefsSetIstr(prefs, s, "Glyph Format", font->glyphFormat);
    // Code 0 is not written. An empty text is not null, so it is written and comes back as an
    // empty text.
    for (uint32_t c = 1; c < DVK_OUTPUT_MAP_SLOTS && !rc; c++) {
      const ichar* text = font->map ? font->map->entries[c] : nullptr;
      if (!text) continue;
      char key[16];
      // The number is decimal with at least three digits, as fontMapKeyCode reads it after 'd': 65
      // gives "d065" and 8364 gives "d8364".
      snprintf(key, sizeof key, "d%03u", c);
      // At most 149 characters of a text are saved; the last place is for the terminator.
      ichar cut[150];
      size_t n = 0;
      while (n < 149 && text[n]) cut[n] = text[n], n++;
      cut[n] = 0;
      rc = dvkPrefsSetIstr(prefs, s, key, cut);
    }
  }
  return rc;
}

int dvkInputMapIsSuperscriptFont(const char*) { return 0; }
int dvkInputMapIsSubscriptFont(const char*) { return 0; }

// An exact, case-sensitive comparison, unlike the pattern matching above; a null name gives 0.
int isEditControlFontName(const char* name) { return name && strcmp(name, "EditControl") == 0 ? 1 : 0; }
