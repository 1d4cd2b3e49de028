#include "analysis/dvkmarkup.h"

#include <cstdlib>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"

namespace {

constexpr const char* kFormatNames[DVK_MARKUP_FORMAT_COUNT] = {
    "BOLD MARKUP",        "ITALIC MARKUP",      "MONO SPACED MARKUP", "SERIF MARKUP",
    "SANS SERIF MARKUP",  "SUPER SCRIPT MARKUP", "SUB SCRIPT MARKUP",  "HIGHLIGHT",
    "COLOUR",             "COLOUR_ID",          "IS_RAW_CHAR",        "CLASS SPAN",
    "FOOTNOTE REFERENCE", "PARA MARKUP",        "TABLE MARKUP",       "ROW MARKUP",
    "CELL MARKUP",        "STORY MARKUP",       "UNDERLINE MARKUP",   "FONT MARKUP",
    "FONT SIZE MARKUP",   "DOC MARKUP",         "TEXT RISE MARKUP",   "TEXT SCALE MARKUP",
    "BULLET LIST",        "LIST ITEM",          "CHARSTYLE_DEFS MARKUP", "CHARSTYLE_USE MARKUP",
    "SEGMENTS MARKUP",    "GALLEY_DEFS MARKUP", "IS RAW CHAR MARKUP", "HREF MARKUP",
};

ichar* copyOrEmpty(const ichar* text) { return istrdup(text ? text : u""); }

// Replaces the texts only when every copy could be made.
int replace(DVKMarkupEntry* entry, ichar* start, ichar* prefix, ichar* suffix, ichar* end, bool four,
            int32_t nesting) {
  if (!start || !end || (four && (!prefix || !suffix))) {
    free(start), free(prefix), free(suffix), free(end);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  free(entry->start), free(entry->end);
  entry->start = start;
  entry->end = end;
  if (four) {
    free(entry->prefix), free(entry->suffix);
    entry->prefix = prefix;
    entry->suffix = suffix;
  }
  entry->nesting = nesting;
  return 0;
}

}  // namespace

const char* dvkMarkupFormatName(int32_t index) {
  return index >= 0 && index < DVK_MARKUP_FORMAT_COUNT ? kFormatNames[index] : nullptr;
}

DVKMarkupEntry* dvkMarkupListCreate(int32_t n) {
  if (n <= 0) return nullptr;
  auto* list = static_cast<DVKMarkupEntry*>(dvkCalloc(sizeof(DVKMarkupEntry) * static_cast<size_t>(n), "Markup"));
  if (!list) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Markup"));
    return nullptr;
  }
  for (int32_t i = 0; i < n; i++) {
    list[i].name = kFormatNames[i % DVK_MARKUP_FORMAT_COUNT];
    list[i].start = istrdup(u"");
    list[i].end = istrdup(u"");
    if (!list[i].start || !list[i].end) {
      dvkMarkupListFree(list, n);
      DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Markup"));
      return nullptr;
    }
  }
  return list;
}

void dvkMarkupEntryClear(DVKMarkupEntry* entry) {
  if (!entry) return;
  free(entry->prefix), free(entry->start), free(entry->end), free(entry->suffix);
  entry->prefix = entry->start = entry->end = entry->suffix = nullptr;
}

void dvkMarkupListFree(DVKMarkupEntry* list, int32_t n) {
  if (!list) return;
  for (int32_t i = 0; i < n; i++) dvkMarkupEntryClear(&list[i]);
  free(list);
}

int dvkMarkupEntrySet(DVKMarkupEntry* entry, const char* start8, const char* end8, int32_t nesting) {
  if (!entry) return 0;
  return replace(entry, istrFromC(start8 ? start8 : ""), nullptr, nullptr, istrFromC(end8 ? end8 : ""), false,
                 nesting);
}

int dvkMarkupEntrySetUTF8(DVKMarkupEntry* entry, const char* start, const char* end, int32_t nesting) {
  if (!entry) return 0;
  return replace(entry, utf8toistrAlloc(start ? start : ""), nullptr, nullptr, utf8toistrAlloc(end ? end : ""),
                 false, nesting);
}

int dvkMarkupEntrySetAll(DVKMarkupEntry* entry, const ichar* start, const ichar* prefix, const ichar* suffix,
                         const ichar* end, int32_t nesting) {
  if (!entry) return 0;
  return replace(entry, copyOrEmpty(start), copyOrEmpty(prefix), copyOrEmpty(suffix), copyOrEmpty(end), true,
                 nesting);
}

int dvkMarkupListLoad(DVKMarkupEntry* list, const DVKPrefs* prefs) {
  if (!list || !prefs) return 0;
  for (int32_t i = 0; i < DVK_MARKUP_FORMAT_COUNT; i++) {
    const char* section = kFormatNames[i];
    if (!dvkPrefsGetValue(prefs, section, "Start")) continue;
    ichar* start = dvkPrefsGetIstr(prefs, section, "Start");
    ichar* prefix = dvkPrefsGetIstr(prefs, section, "Prefix");
    ichar* suffix = dvkPrefsGetIstr(prefs, section, "Suffix");
    ichar* end = dvkPrefsGetIstr(prefs, section, "End");
    int rc = dvkMarkupEntrySetAll(&list[i], start, prefix, suffix, end,
                                  dvkPrefsGetInt(prefs, section, "Nesting Level"));
    free(start), free(prefix), free(suffix), free(end);
    if (rc) return rc;
  }
  return 0;
}

int dvkMarkupListSave(const DVKMarkupEntry* list, DVKPrefs* prefs) {
  if (!list || !prefs) return 0;
  int rc = 0;
  for (int32_t i = 0; i < DVK_MARKUP_FORMAT_COUNT && !rc; i++) {
    const char* section = kFormatNames[i];
    rc = dvkPrefsSetIstr(prefs, section, "Start", list[i].start ? list[i].start : u"");
    if (!rc) rc = dvkPrefsSetIstr(prefs, section, "End", list[i].end ? list[i].end : u"");
    if (!rc) rc = dvkPrefsSetInt(prefs, section, "Nesting Level", list[i].nesting);
  }
  return rc;
}
