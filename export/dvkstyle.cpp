/*
 * Holds the markup an export puts around sections, character formats, font bands and links,
 * together with its CSS sheet. A style is created with defaults, changed through setters or loaded
 * from preferences, and can be saved back; loading and saving walk the same tables of section and
 * key names, so the two stay in step. The style owns its texts and frees them in dvkStyleFree,
 * while the output map is only borrowed. CSSStyleWrite is the step that produces a file: it
 * expands the sheet's text and name with the style made current in the runway.
 */
#include "export/dvkstyle.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/dvkentity.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkoutput.h"
#include "runtime/file.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"

namespace {

struct SectionKind {
  const char* name;
  uint32_t resetBit;  // 0: none
};

// Indexed by section kind, so the rows must stay in the order of the kind constants. The name is
// also the section name in the preferences: renaming one makes dvkStyleLoad and dvkStyleSave miss
// what existing preferences hold under the old name.
constexpr SectionKind kSections[DVK_SECTION_COUNT] = {
    {"DOCUMENT", 0},           {"PAGE", 0x4},           {"STORY", 0x2},           {"HEADLINE", 0x8},
    {"CAPTION", 0x10},         {"GALLEY", 0x20},        {"PARA", 0x1},            {"TABLE", 0x40},
    {"ROW", 0x80},             {"CELL", 0x100},         {"PIC", 0x200},           {"STORYTEXT", 0x800},
    {"BYLINE", 0},             {"WIDGET", 0x2000},      {"WIDGET:TEXT", 0x4000},  {"WIDGET:BUTTON", 0x8000},
    {"WIDGET:CHECKBOX", 0x10000}, {"WIDGET:RADIO", 0x20000}, {"WIDGET:COMBO", 0x40000},
    {"WIDGET:LIST", 0x80000},  {"THREAD", 0},           {"WORD", 0},              {"FOOTNOTE-DEF", 0x1},
};

struct ResetKey {
  const char* key;
  uint32_t bit;
};
// Loading and saving both walk this table, so a bit of resetBits without a row here is neither
// read from the RESET ON section nor written to it.
constexpr ResetKey kResetKeys[] = {
    {"Paragraph", 0x1}, {"Story", 0x2},  {"Page", 0x4},  {"Headline", 0x8},  {"Caption", 0x10},
    {"Galley", 0x20},   {"Table", 0x40}, {"Row", 0x80},  {"Cell", 0x100},    {"Pic", 0x200},
    {"StoryText", 0x400}, {"Byline", 0x800},
};

constexpr const char* kCss = "CSS STYLE";

bool validKind(int32_t kind) { return kind >= 0 && kind < DVK_SECTION_COUNT; }

int outOfRange(const char* message) {
  DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr(message));
  return DVK_ERR_OUT_OF_RANGE;
}

// Bands are numbered from 1, so the list has one entry more than bandCount. The count is needed
// for the free and may be cleared only after it; with it at 0, band checks refuse every number.
void freeBands(DVKStyle* style) {
  dvkMarkupListFree(style->bands, style->bandCount + 1);
  style->bands = nullptr;
  style->bandCount = 0;
  style->normalBand = 0;
}

// Replaces *field with a copy of the 16-bit text; 0 or the allocation's code.
int replaceIstr(ichar** field, const ichar* text) {
  // Copying before freeing keeps the old text when memory runs out, and allows text to point at
  // the field's own content.
  ichar* copy = istrdup(text ? text : u"");
  if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  free(*field);
  *field = copy;
  return 0;
}

// Looks for the word anywhere, whatever its case: "True" and " TRUE " count, "yes" and null do
// not.
bool isTrue(const char* text) {
  if (!text) return false;
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return lower.find("true") != std::string::npos;
}

const ichar* orEmpty(const ichar* text) { return text ? text : u""; }

}  // namespace

const char* dvkStyleSectionName(int32_t kind) { return validKind(kind) ? kSections[kind].name : nullptr; }

DVKStyle* dvkStyleCreate() {
  // The zeroed block matters: if a later step fails, dvkStyleFree walks the half-built style and
  // must find null wherever nothing was stored yet.
  auto* style = static_cast<DVKStyle*>(dvkCalloc(sizeof(DVKStyle), "Style Object"));
  if (!style) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Style Object"));
    return nullptr;
  }
  style->charMarkup = dvkMarkupListCreate(DVK_MARKUP_FORMAT_COUNT);
  style->sections = dvkMarkupListCreate(DVK_SECTION_COUNT);
  style->forcedBreak = istrdup(u"\n");
  style->css = dvkCSSStyleCreate();
  bool ok = style->charMarkup && style->sections && style->forcedBreak && style->css;
  for (int32_t i = 0; ok && i < DVK_LINK_BOOKMARK_LIST; i++)
    ok = dvkMarkupEntrySet(&style->links[i], "", "", 0) == 0;
  ok = ok && dvkStyleSetFontBands(style, 1, 1) == 0 && dvkStyleSetFontBandMarkup(style, 1, "", "", 0) == 0;
  ok = ok && dvkMarkupEntrySet(&style->sections[DVK_SECTION_PARA], "", "\n", 0) == 0;
  if (!ok) {
    dvkStyleFree(style);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Style Object"));
    return nullptr;
  }
  style->markupMode = 1;
  style->sectionOutput = 1;
  // All reset bits start on. Loading then sets or clears just those that kResetKeys names, and the
  // rest stay on.
  style->resetBits = 0xFFFFFFFFu;
  style->currentFontIndex = -1;
  style->currentEntity = 255;
  style->currentClassSpan = -1;
  return style;
}

// Takes null, and also the partly built style that dvkStyleCreate passes on failure. The picture
// style is freed only when the style owns it, and the output map is left to whoever set it.
void dvkStyleFree(DVKStyle* style) {
  if (!style) return;
  if (style->ownsPicStyle) dvkPicStyleFree(style->picStyle);
  dvkMarkupListFree(style->charMarkup, DVK_MARKUP_FORMAT_COUNT);
  dvkMarkupListFree(style->sections, DVK_SECTION_COUNT);
  freeBands(style);
  for (DVKMarkupEntry& link : style->links) dvkMarkupEntryClear(&link);
  free(style->forcedBreak);
  dvkCSSStyleFree(style->css);
  free(style);
}

void dvkStyleSetPicStyle(DVKStyle* style, DVKPicStyle* picStyle, int own) {
  if (!style) return;
  // The old picture style is freed only if it is owned and really replaced. Setting the same
  // pointer again just updates the ownership flag, without freeing what is about to be stored.
  if (style->ownsPicStyle && style->picStyle != picStyle) dvkPicStyleFree(style->picStyle);
  style->picStyle = picStyle;
  style->ownsPicStyle = own ? 1 : 0;
}

DVKPicStyle* dvkStyleGetPicStyle(const DVKStyle* style) { return style ? style->picStyle : nullptr; }

void dvkStyleSetOutputMap(DVKStyle* style, DVKOutputMap* map) {
  if (style) style->outputMap = map;
}

DVKOutputMap* dvkStyleGetOutputMap(const DVKStyle* style) { return style ? style->outputMap : nullptr; }

// Sets a section's texts in the style and, for headline, caption, story text and byline, also on
// the runway's entity of the matching name. A null style or runway skips its half, but an unknown
// kind is an error even without a style.
int dvkStyleSetSectionMarkup(Runway* runway, DVKStyle* style, int32_t kind, const char* start8, const char* end8) {
  if (!validKind(kind)) return outOfRange("Unknown section");
  if (style) {
    int rc = dvkMarkupEntrySet(&style->sections[kind], start8, end8, 0);
    if (rc) return rc;
  }
  const char* entity = kind == DVK_SECTION_HEADLINE    ? "Headline"
                       : kind == DVK_SECTION_CAPTION   ? "Caption"
                       : kind == DVK_SECTION_STORYTEXT ? "Text"
                       : kind == DVK_SECTION_BYLINE    ? "Byline"
                                                       : nullptr;
  if (!entity || !runway) return 0;
  int32_t id = entityAdd(runway, entity);
  if (id < 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Section texts are 8-bit; the entity keeps UTF-8, so each byte is widened first.
  ichar* start = istrFromC(start8 ? start8 : "");
  ichar* end = istrFromC(end8 ? end8 : "");
  // These two hold UTF-8 despite their names. A null from the widening step passes through to
  // them, so the one check below covers all four allocations, and free accepts the nulls.
  char* start16 = start ? istrtoUTF8Alloc(start) : nullptr;
  char* end16 = end ? istrtoUTF8Alloc(end) : nullptr;
  int rc = start16 && end16 ? entitySetMarkup(runway, id, start16, end16) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  free(start), free(end), free(start16), free(end16);
  if (!rc) rc = entitySetFlow(runway, id, 1);
  return rc;
}

// The middle text lives in the entry's prefix field, which dvkStyleSave writes out as "Middle".
int dvkStyleSetSectionMiddle(DVKStyle* style, int32_t kind, const char* middle8) {
  if (!style) return 0;
  if (!validKind(kind)) return outOfRange("Unknown section");
  ichar* middle = istrFromC(middle8 ? middle8 : "");
  if (!middle) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  free(style->sections[kind].prefix);
  style->sections[kind].prefix = middle;
  return 0;
}

void dvkStyleSetForceOutput(DVKStyle* style, int32_t kind, int32_t value) {
  if (style && validKind(kind)) style->sections[kind].forceOutput = value;
}

// Returns the style's own text, not a copy: the caller must not free it, nor keep it once the
// section's markup is set again or the style is freed.
const ichar* dvkStyleGetSectionMarkup(const DVKStyle* style, int32_t kind, int startFlag) {
  if (!style || !validKind(kind)) return nullptr;
  return startFlag ? style->sections[kind].start : style->sections[kind].end;
}

int dvkStyleSetCharMarkup(DVKStyle* style, int32_t index, const char* start8, const char* end8, int32_t nesting) {
  if (!style) return 0;
  if (index < 0 || index >= DVK_MARKUP_FORMAT_COUNT) return outOfRange("Unknown character markup");
  return dvkMarkupEntrySet(&style->charMarkup[index], start8, end8, nesting);
}

int dvkStyleSetForcedBreak(DVKStyle* style, const char* text8) {
  if (!style) return 0;
  ichar* text = istrFromC(text8 ? text8 : "");
  if (!text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  free(style->forcedBreak);
  style->forcedBreak = text;
  return 0;
}

// Replaces the whole band table. The old bands are dropped before the arguments are checked, so a
// refused call leaves bandCount at 0 until a later call succeeds. With count 3 the normal band may
// be 1 to 3; 4 is refused, and so is a count of 0.
int dvkStyleSetFontBands(DVKStyle* style, int32_t count, int32_t normal) {
  if (!style) return 0;
  freeBands(style);
  if (count > DVK_STYLE_MAX_BANDS) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Too many font bands - max %d\n"), DVK_STYLE_MAX_BANDS);
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (count < 1 || normal < 1 || normal > count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Invalid normal band - %d"), normal);
    return DVK_ERR_OUT_OF_RANGE;
  }
  style->bands = dvkMarkupListCreate(count + 1);
  if (!style->bands) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  style->bandCount = count;
  style->normalBand = normal;
  return 0;
}

int32_t dvkStyleGetFontBandCount(const DVKStyle* style) { return style ? style->bandCount : 0; }

int dvkStyleSetFontBandMarkup(DVKStyle* style, int32_t band, const char* start8, const char* end8, int32_t nesting) {
  if (!style) return 0;
  // With no table bandCount is 0, so every band number is refused here and the null list is not
  // indexed.
  if (band < 1 || band > style->bandCount) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Illegal band - max %d\n"), style->bandCount);
    return DVK_ERR_OUT_OF_RANGE;
  }
  return dvkMarkupEntrySet(&style->bands[band], start8, end8, nesting);
}

void dvkStyleSetOneSizePerWord(DVKStyle* style, int value) {
  if (style) style->oneSizePerWord = value ? 1 : 0;
}
void dvkStyleSetSectionOutput(DVKStyle* style, int32_t value) {
  if (style) style->sectionOutput = value;
}
void dvkStyleSetMarkupMode(DVKStyle* style, int32_t value) {
  if (style) style->markupMode = value;
}
void dvkStyleSetSymbolFlag(DVKStyle* style, int value) {
  if (style) style->symbolFlag = value ? 1 : 0;
}
int dvkStyleGetSymbolFlag(const DVKStyle* style) { return style ? style->symbolFlag : 0; }

// A null text leaves that side as it was, while nesting is overwritten either way. Setting the
// link source also sets the bookmark link source, so a separate markup for bookmarks has to be set
// after it.
int dvkStyleSetHyperlinkMarkup(DVKStyle* style, int32_t kind, const char* start8, const char* end8, int32_t nesting) {
  if (kind < 0 || kind > DVK_LINK_FILE) return outOfRange("Unknown HyperLink parameter");
  if (!style) return 0;
  // The second target is -1, and skipped, for every kind but the link source. Each target gets its
  // own copies, because each entry frees its own texts.
  for (int32_t target : {kind, kind == DVK_LINK_SOURCE ? int32_t(DVK_LINK_BOOKMARK_SOURCE) : -1}) {
    if (target < 0) continue;
    DVKMarkupEntry& entry = style->links[target];
    if (start8) {
      ichar* start = istrFromC(start8);
      if (!start) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      free(entry.start);
      entry.start = start;
    }
    if (end8) {
      ichar* end = istrFromC(end8);
      if (!end) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      free(entry.end);
      entry.end = end;
    }
    entry.nesting = nesting;
  }
  return 0;
}

// Hands out copies that the caller has to free. Both places are nulled first, so an error leaves
// no old pointer in them. Here a null style is an error, unlike in the setter.
int dvkStyleGetHyperlinkMarkup(const DVKStyle* style, int32_t kind, ichar** start, ichar** end) {
  if (start) *start = nullptr;
  if (end) *end = nullptr;
  if (!style || kind < 0 || kind > DVK_LINK_FILE) return outOfRange("Unknown HyperLink parameter");
  if (start) *start = istrdup(orEmpty(style->links[kind].start));
  if (end) *end = istrdup(orEmpty(style->links[kind].end));
  return 0;
}

void dvkStyleSetTableSpans(DVKStyle* style, int columnSpan, int rowSpan) {
  if (!style) return;
  style->columnSpan = columnSpan ? 1 : 0;
  style->rowSpan = rowSpan ? 1 : 0;
}

namespace {

struct LinkKey {
  const char* section;
  const char* startKey;
  const char* endKey;
  int32_t kind;
};
// The order matters for loading: the link source stands before the bookmark link source, which
// falls back on the texts just loaded for it.
constexpr LinkKey kLinkKeys[] = {
    {"BOOKMARKS", "Tree Start", "Tree End", DVK_LINK_BOOKMARK_TREE},
    {"BOOKMARKS", "Entry Start", "Entry End", DVK_LINK_BOOKMARK_ENTRY},
    {"BOOKMARKS", "Start", "End", DVK_LINK_BOOKMARK_LIST},
    {"HYPERLINKS", "Src Start", "Src End", DVK_LINK_SOURCE},
    {"HYPERLINKS", "Bookmark Src Start", "Bookmark Src End", DVK_LINK_BOOKMARK_SOURCE},
    {"HYPERLINKS", "Dest Start", "Dest End", DVK_LINK_DESTINATION},
    {"HYPERLINKS", "Web Start", "Web End", DVK_LINK_WEB},
    {"HYPERLINKS", "File Start", "File End", DVK_LINK_FILE},
};
constexpr int32_t kNestedLinks[] = {DVK_LINK_BOOKMARK_TREE, DVK_LINK_BOOKMARK_ENTRY, DVK_LINK_SOURCE,
                                    DVK_LINK_DESTINATION,   DVK_LINK_WEB,            DVK_LINK_FILE};

}  // namespace

int dvkStyleLoadLinkMarkup(const DVKPrefs* prefs, DVKStyle* style) {
  if (!prefs || !style) return 0;
  for (const LinkKey& k : kLinkKeys) {
    DVKMarkupEntry& entry = style->links[k.kind];
    for (auto [key, field] : {std::pair{k.startKey, &DVKMarkupEntry::start}, std::pair{k.endKey, &DVKMarkupEntry::end}}) {
      const ichar* value = dvkPrefsGetValue(prefs, k.section, key);
      // The bookmark link source follows the link source unless it has its own.
      if (!value && k.kind == DVK_LINK_BOOKMARK_SOURCE)
        value = field == &DVKMarkupEntry::start ? style->links[DVK_LINK_SOURCE].start : style->links[DVK_LINK_SOURCE].end;
      // An absent key keeps the text the entry already has.
      if (!value) continue;
      int rc = replaceIstr(&(entry.*field), value);
      if (rc) return rc;
    }
  }
  int32_t nesting = dvkPrefsGetInt(prefs, "HYPERLINKS", "Nesting Level");
  for (int32_t kind : kNestedLinks) style->links[kind].nesting = nesting;
  style->bookmarkEntriesNest = dvkPrefsGetBool(prefs, "BOOKMARKS", "Bookmark Entries Nest");
  return 0;
}

// Reads on after an error instead of stopping: note keeps the first non-zero code for the return
// while later parts still load. A load that returns an error can therefore have updated part of
// the style.
int dvkStyleLoad(Runway* runway, DVKStyle* style, const DVKPrefs* prefs) {
  if (!style || !prefs) return 0;
  int first = 0;
  auto note = [&first](int rc) {
    if (rc && !first) first = rc;
  };
  note(dvkMarkupListLoad(style->charMarkup, prefs));
  for (int32_t kind = 0; kind < DVK_SECTION_COUNT; kind++) {
    const char* section = kSections[kind].name;
    char* start = dvkPrefsGetString(prefs, section, "Start");
    // Start decides whether the section counts as present. Without it, Middle, End and Force
    // Output are not read and the style's values stay; with it, a missing Middle or End becomes
    // empty.
    if (!start) continue;
    char* middle = dvkPrefsGetString(prefs, section, "Middle");
    char* end = dvkPrefsGetString(prefs, section, "End");
    note(dvkStyleSetSectionMarkup(runway, style, kind, start, end ? end : ""));
    note(dvkStyleSetSectionMiddle(style, kind, middle ? middle : ""));
    char* force = dvkPrefsGetString(prefs, section, "Force Output");
    if (force) {
      // A leading digit is taken as a number, anything else as a truth word: "2" gives 2, "True"
      // gives 1, while "no" and "-1" give 0.
      if (isdigit(static_cast<unsigned char>(force[0]))) dvkStyleSetForceOutput(style, kind, atoi(force));
      else dvkStyleSetForceOutput(style, kind, isTrue(force) ? 1 : 0);
    }
    free(start), free(middle), free(end), free(force);
  }
  int32_t count = dvkPrefsGetInt(prefs, "FONT BANDS", "Number of Bands");
  // A count of 0 keeps the present bands and the one-size flag.
  if (count != 0) {
    // A refused table fails each band below, and loading goes on.
    note(dvkStyleSetFontBands(style, count, dvkPrefsGetInt(prefs, "FONT BANDS", "Normal Band")));
    // After a refused or failed table bandCount is 0, which cannot equal the non-zero count, so
    // the band keys are skipped.
    if (style->bandCount == count) {
      for (int32_t band = 1; band <= count; band++) {
        char key[40];
        snprintf(key, sizeof key, "Font Band%d Start", band);
        char* start = dvkPrefsGetString(prefs, "FONT BANDS", key);
        snprintf(key, sizeof key, "Font Band%d End", band);
        char* end = dvkPrefsGetString(prefs, "FONT BANDS", key);
        snprintf(key, sizeof key, "Font Band%d Nesting", band);
        note(dvkStyleSetFontBandMarkup(style, band, start ? start : "", end ? end : "",
                                       dvkPrefsGetInt(prefs, "FONT BANDS", key)));
        free(start), free(end);
      }
    }
    style->oneSizePerWord = dvkPrefsGetBool(prefs, "FONT BANDS", "One Size Per Word") ? 1 : 0;
  }
  if (const ichar* forced = dvkPrefsGetValue(prefs, "PARA", "Forced Break")) note(replaceIstr(&style->forcedBreak, forced));
  for (const ResetKey& k : kResetKeys) {
    // Only the key's own bit changes: with all bits on, a false "Table" clears 0x40 and leaves
    // 0xFFFFFFBF.
    if (dvkPrefsGetBool(prefs, "RESET ON", k.key)) style->resetBits |= k.bit;
    else style->resetBits &= ~k.bit;
  }
  note(dvkStyleLoadLinkMarkup(prefs, style));
  style->columnSpan = dvkPrefsGetBool(prefs, "TABLE", "Column Span") ? 1 : 0;
  style->rowSpan = dvkPrefsGetBool(prefs, "TABLE", "Row Span") ? 1 : 0;
  note(dvkCSSStyleLoad(style, prefs));
  return first;
}

// Writes under the keys dvkStyleLoad reads. Each step is guarded by rc, so the first failure stops
// further writing and is returned; what was set before it stays in prefs.
int dvkStyleSave(const DVKStyle* style, DVKPrefs* prefs) {
  if (!style || !prefs) return 0;
  int rc = dvkMarkupListSave(style->charMarkup, prefs);
  for (int32_t kind = 0; kind < DVK_SECTION_COUNT && !rc; kind++) {
    const char* section = kSections[kind].name;
    const DVKMarkupEntry& entry = style->sections[kind];
    // Start is written even when empty, because dvkStyleLoad passes over a section that lacks this
    // key.
    rc = dvkPrefsSetIstr(prefs, section, "Start", orEmpty(entry.start));
    if (!rc) rc = dvkPrefsSetIstr(prefs, section, "Middle", orEmpty(entry.prefix));
    if (!rc) rc = dvkPrefsSetIstr(prefs, section, "End", orEmpty(entry.end));
    if (!rc) rc = dvkPrefsSetInt(prefs, section, "Force Output", entry.forceOutput);
    if (!rc && kind == DVK_SECTION_PARA) rc = dvkPrefsSetIstr(prefs, section, "Forced Break", orEmpty(style->forcedBreak));
    if (!rc && kind == DVK_SECTION_TABLE) rc = dvkPrefsSetBool(prefs, section, "Column Span", style->columnSpan);
    if (!rc && kind == DVK_SECTION_TABLE) rc = dvkPrefsSetBool(prefs, section, "Row Span", style->rowSpan);
  }
  if (!rc) rc = dvkPrefsSetInt(prefs, "FONT BANDS", "Number of Bands", style->bandCount);
  if (!rc) rc = dvkPrefsSetInt(prefs, "FONT BANDS", "Normal Band", style->normalBand);
  for (int32_t band = 1; band <= style->bandCount && !rc; band++) {
    char key[40];
    snprintf(key, sizeof key, "Font Band%d Start", band);
    rc = dvkPrefsSetIstr(prefs, "FONT BANDS", key, orEmpty(style->bands[band].start));
    snprintf(key, sizeof key, "Font Band%d End", band);
    if (!rc) rc = dvkPrefsSetIstr(prefs, "FONT BANDS", key, orEmpty(style->bands[band].end));
    snprintf(key, sizeof key, "Font Band%d Nesting", band);
    if (!rc) rc = dvkPrefsSetInt(prefs, "FONT BANDS", key, style->bands[band].nesting);
  }
  if (!rc) rc = dvkPrefsSetBool(prefs, "FONT BANDS", "One Size Per Word", style->oneSizePerWord);
  for (const ResetKey& k : kResetKeys)
    if (!rc) rc = dvkPrefsSetBool(prefs, "RESET ON", k.key, (style->resetBits & k.bit) ? 1 : 0);
  for (const LinkKey& k : kLinkKeys) {
    if (!rc) rc = dvkPrefsSetIstr(prefs, k.section, k.startKey, orEmpty(style->links[k.kind].start));
    if (!rc) rc = dvkPrefsSetIstr(prefs, k.section, k.endKey, orEmpty(style->links[k.kind].end));
  }
  // Loading gives every kind in kNestedLinks the same level, so the link source stands for them
  // all here.
  if (!rc) rc = dvkPrefsSetInt(prefs, "HYPERLINKS", "Nesting Level", style->links[DVK_LINK_SOURCE].nesting);
  if (!rc) rc = dvkPrefsSetBool(prefs, "BOOKMARKS", "Bookmark Entries Nest", style->bookmarkEntriesNest);
  if (!rc) rc = dvkCSSStyleSave(style, prefs);
  return rc;
}

// ---- The CSS style sheet ---------------------------------------------------------------------

namespace {

struct CssKey {
  const char* key;
  // A member pointer, so that setting, loading, saving and freeing share one table and a new text
  // needs only a row there.
  ichar* DVKCSSStyle::*field;
  const char* missing;  // the message when the key is absent
};
// In the order the section is read.
constexpr CssKey kCssKeys[] = {
    {"Format", &DVKCSSStyle::format, "Error loading CSS preferences: Format String"},
    {"FontDef", &DVKCSSStyle::fontDef, "Error loading CSS preferences: FontDef"},
    {"ColorDef", &DVKCSSStyle::colourDef, "Error loading CSS preferences: ColourDef"},
    {"ParaDef", &DVKCSSStyle::paraDef, "Error loading CSS preferences: ParaDef"},
    {"PictureDef", &DVKCSSStyle::pictureDef, "Error loading CSS preferences: PictureDef"},
    {"GalleyDef", &DVKCSSStyle::galleyDef, "Error loading CSS preferences: GalleyDef"},
    {"GenSetDef", &DVKCSSStyle::genSetDef, "Error loading CSS preferences: GenSetDef"},
};

}  // namespace

DVKCSSStyle* dvkCSSStyleCreate() {
  return static_cast<DVKCSSStyle*>(dvkCalloc(sizeof(DVKCSSStyle), "CSS style storage"));
}

void dvkCSSStyleFree(DVKCSSStyle* css) {
  if (!css) return;
  free(css->path);
  for (const CssKey& k : kCssKeys) free(css->*k.field);
  free(css);
}

// Matches the key without regard to case and replaces that text. Format is refused as unknown,
// since dvkCSSStyleSetFormat sets it. An unknown or null key is an error even without a style, but
// a known key without one returns 0.
int dvkCSSStyleSetDef(DVKStyle* style, const char* key, const char* text8) {
  for (const CssKey& k : kCssKeys) {
    if (!key || strcasecmp(key, k.key) != 0 || k.field == &DVKCSSStyle::format) continue;
    if (!style || !style->css) return 0;
    ichar* copy = istrFromC(text8 ? text8 : "");
    if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    free(style->css->*k.field);
    style->css->*k.field = copy;
    return 0;
  }
  DVKERR(DVK_ERR_INVALID_ARG, "%s", zpGStrTr("Unknown CSS Style key"));
  return DVK_ERR_INVALID_ARG;
}

// Returns the stored copy, which the style still owns and which is gone after the next set, load
// or free. Null means no style or no memory, and in the latter case the old path stays.
const char* dvkCSSStyleSetPath(DVKStyle* style, const char* text8) {
  if (!style || !style->css) return nullptr;
  char* copy = strdup(text8 ? text8 : "");
  if (!copy) return nullptr;
  free(style->css->path);
  style->css->path = copy;
  return copy;
}

const ichar* dvkCSSStyleSetFormat(DVKStyle* style, const char* text8) {
  if (!style || !style->css) return nullptr;
  ichar* copy = istrFromC(text8 ? text8 : "");
  if (!copy) return nullptr;
  free(style->css->format);
  style->css->format = copy;
  return copy;
}

int dvkCSSStyleLoad(DVKStyle* style, const DVKPrefs* prefs) {
  // Preferences without CSS entries are no error and leave the style's sheet as it is.
  if (!style || !style->css || !prefs || dvkPrefsCountEntries(prefs, kCss) <= 0) return 0;
  DVKCSSStyle* css = style->css;
  char* path = dvkPrefsGetPath(prefs, kCss);
  if (!path) {
    DVKERR(DVK_ERR_READ_FAILED, "%s", zpGStrTr("Error loading CSS preferences: Path"));
    return DVK_ERR_READ_FAILED;
  }
  free(css->path);
  css->path = path;
  for (const CssKey& k : kCssKeys) {
    ichar* value = dvkPrefsGetIstr(prefs, kCss, k.key);
    // Once the section exists, each key is required. Texts already read stay replaced: if
    // PictureDef is missing, the path, Format, FontDef, ColorDef and ParaDef are new while the
    // others keep their old values.
    if (!value) {
      DVKERR(DVK_ERR_READ_FAILED, "%s", zpGStrTr(k.missing));
      return DVK_ERR_READ_FAILED;
    }
    free(css->*k.field);
    css->*k.field = value;
  }
  return 0;
}

int dvkCSSStyleSave(const DVKStyle* style, DVKPrefs* prefs) {
  // Without a path nothing is written, so a style that was never given a sheet adds no CSS
  // entries.
  if (!style || !style->css || !prefs || !style->css->path) return 0;
  const DVKCSSStyle* css = style->css;
  int rc = dvkPrefsSetString(prefs, kCss, "Path", css->path);
  for (const CssKey& k : kCssKeys)
    if (!rc && css->*k.field) rc = dvkPrefsSetIstr(prefs, kCss, k.key, css->*k.field);
  return rc;
}

namespace {

int cssError(int code, const char* message) {
  DVKERR(code, "%s", zpGStrTr(message));
  return code;
}

// A name that stays inside the folder it is joined to: relative, without a ".." part.
bool staysInside(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  // Checks the name part by part: "css/../x.css" is refused for its second part, while "a..b.css"
  // passes because no whole part is "..". A trailing slash yields one last empty part, which is
  // harmless to compare.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// Expands the sheet's text and its file name, joins the name to the folder and writes the file
// over any present one. Without a folder the expanded name is used as it stands. Returns 0 or an
// error code.
int CSSStyleWrite(DVKDoc* doc, DVKStyle* style, const char* folder) {
  if (!style || !style->css) return cssError(DVK_ERR_NO_SUCH_OBJECT, "CSS Style uninitialized");
  const DVKCSSStyle* css = style->css;
  if (!css->path || strcasecmp(css->path, "NONE") == 0)
    return cssError(DVK_ERR_NO_SUCH_OBJECT, " CSS Style path uninitialized");
  if (strlen(css->path) < 2) return cssError(DVK_ERR_NO_SUCH_OBJECT, "Cannot find given filename for CSS Style");

  Runway* runway = doc ? doc->runway : nullptr;
  // The expansion runs with this style as the runway's current one. The previous style is put back
  // right after it, before any of the returns below.
  DVKStyle* previous = runwayGetStyle(runway);
  runwaySetStyle(runway, style);
  runwaySetDoc(runway, doc);
  int64_t length = 0;
  ichar* content = expandMacroText(doc, style->outputMap, css->format ? css->format : u"", &length);
  ichar* wideName = content ? utf8toistrAlloc(css->path) : nullptr;
  ichar* expandedName = wideName ? expandMacroText(doc, style->outputMap, wideName, &length) : nullptr;
  char* name = expandedName ? istrtoUTF8Alloc(expandedName) : nullptr;
  free(wideName);
  free(expandedName);
  runwaySetStyle(runway, previous);
  // Every return from here on goes through fail, the successful one too, because content and name
  // still have to be freed.
  auto fail = [&](int code) {
    free(content);
    free(name);
    return code;
  };
  if (!content || !name) return fail(dvkErrorCodeOr(DVK_ERR_NO_MEMORY));

  // The sheet's name comes from a template: with an output folder it must stay inside it.
  std::string file = name;
  // Backslashes are turned first, so "..\x.css" is checked as "../x.css".
  for (char& c : file)
    if (c == '\\') c = '/';
  if (folder && *folder) {
    if (!staysInside(file)) return fail(cssError(DVK_ERR_BAD_FILENAME, "CSS Style path leaves the output folder"));
    file = std::string(folder) + "/" + file;
  }
  // Measured in bytes after the folder is joined on: 511 is the longest path accepted.
  if (file.size() >= 512) {
    DVKERR(DVK_ERR_NAME_TOO_LONG, "CSSStyleWrite: '%.60s...'", file.c_str());
    return fail(DVK_ERR_NAME_TOO_LONG);
  }
  size_t slash = file.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    int rc = dvkMakePath(file.substr(0, slash).c_str());
    if (rc) return fail(rc);
  }
  FILE* out = dvkFOpen(file.c_str(), "w+b");
  if (!out) return fail(cssError(DVK_ERR_OPEN_FAILED, "External Style file cannot be opened"));
  int64_t written = istrfputs(content, out);
  // Closed before the write result is looked at, so the stream is released either way. The close
  // result counts as well, since buffered text may fail only then.
  int closed = fclose(out);
  if (written < 0) return fail(dvkErrorCodeOr(DVK_ERR_WRITE_FAILED));
  if (closed != 0) return fail(cssError(DVK_ERR_WRITE_FAILED, "External Style file cannot be written"));
  return fail(0);
}


