// The private dictionary "Pallex" and the change log kept in it.
#include "document/zpprivdict.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/pdfdate.h"
#include "runtime/utils.h"
#include "document/zpdoc_state.h"
#include "document/zpdoc_view.h"

namespace {

// A "Pages" text far longer than any document says nothing more; this bounds what a file can make
// us allocate.
constexpr int32_t kMaxChangePages = 1 << 20;

// The private dictionary when the catalog has one, never creating it.
ZPDict* existingPrivate(ZPDoc* doc) {
  if (!doc || !doc->catalog) return nullptr;
  ZPDictEntry* entry = zpDictFind(doc->catalog, zpNameIntern("Pallex"));
  if (!entry) return nullptr;
  // The entry may hold the dictionary directly or through a reference. Any other kind counts as no
  // private dictionary, and zpDocGetPrivateDict then puts a new one under the key.
  ZPObj* value = entry->value.kind == ZPOBJ_REF ? zpDocGetObj(doc, entry->value.payload.ref) : &entry->value;
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

// The value under key, references resolved; NULL without recording an error.
ZPObj* lookUp(ZPDict* dict, const char* key) {
  // A null dict is allowed, so callers can pass the result of existingPrivate or recordDict
  // unchecked.
  ZPDictEntry* entry = dict ? zpDictFind(dict, zpNameIntern(key)) : nullptr;
  if (!entry) return nullptr;
  if (entry->value.kind == ZPOBJ_REF) return zpDocGetObj(dict->doc, entry->value.payload.ref);
  // Points into the dictionary's own entry, not at a copy.
  return &entry->value;
}

// The bytes of a string value as text.
bool stringText(const ZPObj* value, std::string* out) {
  // On false the output keeps its content; callers rely on that to fall back on an empty string.
  if (!value || value->kind != ZPOBJ_STRING) return false;
  size_t n = 0;
  const char* bytes = zpObjGetString(value, &n);
  out->assign(bytes ? bytes : "", bytes ? n : 0);
  return true;
}

// Copies text into a buffer of ZPDOC_CHANGE_TEXT_SIZE bytes, cut at a UTF-8 character boundary.
char* copyCut(char* buffer, const std::string& text) {
  size_t n = text.size();
  if (n >= ZPDOC_CHANGE_TEXT_SIZE) {
    // One byte is kept for the terminator. The loop then steps back while the first dropped byte
    // is a UTF-8 continuation byte (10xxxxxx), so a character that straddles the cut is left out
    // whole.
    n = ZPDOC_CHANGE_TEXT_SIZE - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
  }
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return buffer;
}

// The record at a 0-based place in the change log. Gives NULL for a place outside the list and for
// the null entries that periodRecord puts in for periods without a record.
ZPDict* recordDict(ZPArray* list, int32_t index) {
  if (!list || index < 0 || index >= list->count) return nullptr;
  ZPObj* item = &list->items[index];
  if (item->kind == ZPOBJ_REF) item = zpDocGetObj(list->doc, item->payload.ref);
  return item && item->kind == ZPOBJ_DICT ? item->payload.dict : nullptr;
}

// Writes the output only when the key holds a boolean, so whatever the caller had there serves as
// the default.
bool flag(ZPDict* dict, const char* key, int32_t* out) {
  ZPObj* value = lookUp(dict, key);
  if (!value || value->kind != ZPOBJ_BOOL) return false;
  *out = value->payload.i ? 1 : 0;
  return true;
}

}  // namespace

// ---- Private dictionary ------------------------------------------------------------------------

ZPDict* zpDocGetPrivateDict(ZPDoc* doc) {
  // Returns the present dictionary untouched, or creates one and seeds it from the uid and target
  // language held in the document record. Even the getters that go through here can therefore add
  // the dictionary to a document.
  if (!doc || !doc->catalog) return nullptr;
  if (ZPDict* existing = existingPrivate(doc)) return existing;
  ZPDict* dict = zpDictCreate(doc);
  if (!dict) return nullptr;
  if (zpDictPutDict(doc->catalog, "Pallex", dict) != 0) return nullptr;
  // Read back through the catalog, so the values below go into the record that later lookups will
  // find.
  ZPDict* stored = existingPrivate(doc);
  if (!stored) return nullptr;
  // The field is a fixed array; ending it here makes the string reads below stay inside it.
  doc->docUid[ZPDOC_UID_SIZE - 1] = '\0';
  if (doc->docUid[0] && zpDictSetString(stored, "DocUid", doc->docUid) != 0) return nullptr;
  if (doc->targetLang != 0) {
    // Kept as decimal text, which zpDocLoadTargetLang parses back.
    std::string lang = std::to_string(doc->targetLang);
    if (zpDictSetString(stored, "TargetLang", lang.c_str()) != 0) return nullptr;
  }
  return stored;
}

int zpDocHasPrivateDict(ZPDoc* doc) { return existingPrivate(doc) ? 1 : 0; }

int zpDocSetPrivateString(ZPDoc* doc, const char* key, const char* text) {
  // A missing argument is not an error: nothing is stored and 0 is returned.
  if (!doc || !key || !text) return 0;
  ZPDict* priv = zpDocGetPrivateDict(doc);
  if (!priv) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictSetString(priv, key, text);
}

char* zpDocGetPrivateString(ZPDoc* doc, const char* key) {
  if (!doc || !key) return nullptr;
  std::string text;
  // A missing key, or one that is no string, leaves the text empty, so the caller gets "" for it.
  // NULL means a null argument or no memory. The caller frees the copy.
  stringText(lookUp(zpDocGetPrivateDict(doc), key), &text);
  char* copy = static_cast<char*>(dvkMalloc(text.size() + 1, "zpDocGetPrivateString"));
  if (!copy) return nullptr;
  memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

const char* zpDocLoadDocUid(ZPDoc* doc) {
  if (!doc) return nullptr;
  // If the private dictionary is only created by this call, it is seeded from docUid and the same
  // uid is read back. If it exists without a DocUid, the record's uid becomes empty.
  char* uid = zpDocGetPrivateString(doc, "DocUid");
  if (!uid) return nullptr;
  // The record holds 199 characters; a longer uid is cut there.
  strncpy(doc->docUid, uid, ZPDOC_UID_SIZE - 1);
  // strncpy writes no terminator when it cuts the text.
  doc->docUid[ZPDOC_UID_SIZE - 1] = '\0';
  free(uid);
  // The result points into the document record and must not be freed; an empty uid is reported as
  // NULL.
  return doc->docUid[0] ? doc->docUid : nullptr;
}

void zpDocRemoveDocUid(ZPDoc* doc) {
  if (!doc) return;
  // Uses existingPrivate so that a removal does not create the dictionary. The record is emptied
  // too, or a dictionary created later would be seeded with the old uid.
  if (ZPDict* priv = existingPrivate(doc)) zpDictRemove(priv, zpNameIntern("DocUid"));
  doc->docUid[0] = '\0';
}

int32_t zpDocLoadTargetLang(ZPDoc* doc) {
  if (!doc) return 0;
  std::string text;
  int32_t lang = 0;
  if (stringText(lookUp(zpDocGetPrivateDict(doc), "TargetLang"), &text)) {
    // Parsing ends at the first character that is no digit, so "12x" gives 12. Text without a
    // leading number, or with one beyond 32 bits, gives 0.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), lang);
    if (ec != std::errc()) lang = 0;
    (void)end;
  }
  // The record follows the file even when there is nothing to read: it is then set to 0.
  doc->targetLang = lang;
  return lang;
}

// Tests only that the key has a value; a stored false counts as well.
int zpDocHasAutoTrans(ZPDoc* doc) { return lookUp(existingPrivate(doc), "AutoTrans") ? 1 : 0; }

int zpDocLockingAllowed(ZPDoc* doc) {
  int32_t limited = 0;
  // Locking is refused only by a LimitLocking that is a boolean and true. A missing dictionary, a
  // missing key or another kind of value allows it.
  return flag(existingPrivate(doc), "LimitLocking", &limited) && limited ? 0 : 1;
}

int zpDocSetLockingAllowed(ZPDoc* doc, int allowed) {
  if (!doc) return 0;
  ZPDict* priv = zpDocGetPrivateDict(doc);
  // The stored flag has the opposite sense: allowed 1 writes LimitLocking false.
  return priv ? zpDictPutBool(priv, "LimitLocking", !allowed) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
}

int zpDocSetDisplayUnits(ZPDoc* doc, const char* units) {
  if (!doc || !units) return 0;
  ZPDict* priv = zpDocGetPrivateDict(doc);
  if (!priv) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return zpDictPutName(priv, "DisplayUnits", units);
}

int zpDocSaveGridSettings(ZPDoc* doc) {
  ZPDocView* view = zpDocView(doc);
  if (!doc) return 0;
  ZPDict* priv = zpDocGetPrivateDict(doc);
  if (!priv) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // These are the keys zpDocLoadGridSettings reads back. The first failure skips the remaining
  // ones and is returned.
  int rc = zpDictPutBool(priv, "ShowGuides", view->showGuides);
  if (!rc) rc = zpDictPutBool(priv, "SnapToGrid", view->snapToGrid);
  if (!rc) rc = zpDictPutBool(priv, "ShowGrid", view->showGrid);
  if (!rc) rc = zpDictPutReal(priv, "GridSpacing", view->gridSpacing);
  if (!rc) rc = zpDictPutInt(priv, "GridDivisions", view->gridDivisions);
  return rc;
}

void zpDocLoadGridSettings(ZPDoc* doc) {
  ZPDocView* view = zpDocView(doc);
  if (!doc) return;
  // Spacing and divisions get their defaults before the lookup, so a missing or mistyped entry
  // leaves 72 and 8. The three flags have no default here and keep the view's present values.
  view->gridSpacing = 72.0f;
  view->gridDivisions = 8;
  ZPDict* priv = existingPrivate(doc);
  flag(priv, "ShowGuides", &view->showGuides);
  flag(priv, "SnapToGrid", &view->snapToGrid);
  flag(priv, "ShowGrid", &view->showGrid);
  ZPObj* spacing = lookUp(priv, "GridSpacing");
  // A whole-number spacing may be stored as an integer, so both kinds are taken; divisions must be
  // an integer.
  if (spacing && (spacing->kind == ZPOBJ_REAL || spacing->kind == ZPOBJ_INT)) view->gridSpacing = zpObjGetReal(spacing);
  ZPObj* divisions = lookUp(priv, "GridDivisions");
  if (divisions && divisions->kind == ZPOBJ_INT) view->gridDivisions = divisions->payload.i;
  dvkErrorClear();
}

// ---- Change log --------------------------------------------------------------------------------

ZPArray* zpDocGetChangeLog(ZPDoc* doc) {
  // Never creates the log: NULL when there is no private dictionary or when Changes is no array.
  ZPObj* list = lookUp(existingPrivate(doc), "Changes");
  return list && list->kind == ZPOBJ_ARRAY ? list->payload.array : nullptr;
}

int32_t zpDocGetNextChangeNum(ZPDoc* doc) {
  if (!doc) return 0;
  ZPArray* list = zpDocGetChangeLog(doc);
  // Change numbers start at 1, and the record of number n sits at place n - 1. Null entries count
  // too, so their numbers are not given out again.
  return (list ? list->count : 0) + 1;
}

// Reads page numbers from 1 and returns indexes from 0: "1-3,5" gives 0, 1, 2, 4. It is tolerant
// of other text, skipping whatever stands between numbers. The caller frees the array; an empty
// text gives NULL and count 0.
int32_t* makeArrayFromChangeList(const char* text, int32_t* count) {
  if (count) *count = 0;
  if (!text || !count) return nullptr;
  std::vector<int32_t> pages;
  auto number = [&](const char*& p) {
    // A missing number reads as 1, so "-4" means pages 1 to 4.
    if (*p < '0' || *p > '9') return int64_t{1};
    int64_t n = 0;
    // Once the value reaches INT32_MAX it stops growing, but the remaining digits are still
    // consumed, or they would be read as another page.
    for (; *p >= '0' && *p <= '9'; p++) n = n < INT32_MAX ? n * 10 + (*p - '0') : n;
    return n > INT32_MAX ? int64_t{INT32_MAX} : n;
  };
  const char* p = text;
  while (*p && static_cast<int32_t>(pages.size()) < kMaxChangePages) {
    int64_t first = number(p);
    if (*p == '-') {
      p++;
      int64_t last = number(p);
      // The bound is checked here as well as in the outer loop, because a single short range such
      // as "1-2000000000" could otherwise fill memory. A reversed range like "5-3" adds nothing.
      for (int64_t v = first; v <= last && static_cast<int32_t>(pages.size()) < kMaxChangePages; v++)
        pages.push_back(static_cast<int32_t>(v - 1));
    } else {
      pages.push_back(static_cast<int32_t>(first - 1));
    }
    while (*p && (*p < '0' || *p > '9')) p++;
  }
  if (pages.empty()) return nullptr;
  auto* out = static_cast<int32_t*>(dvkMalloc(pages.size() * sizeof(int32_t), "makeArrayFromChangeList"));
  if (!out) return nullptr;
  memcpy(out, pages.data(), pages.size() * sizeof(int32_t));
  *count = static_cast<int32_t>(pages.size());
  return out;
}

// Merges the given indexes, which must be ascending, with the pages that have edits, and stores
// the result as ranges counted from 1. Given 1 and 4 with page index 2 edited, the merge is 1, 2,
// 4 and the text "2-3,5".
int zpDocSetChangePages(ZPDoc* doc, ZPDict* record, const int32_t* pages, int32_t count) {
  if (!doc || !record) return 0;
  if (!pages) count = 0;
  std::vector<int32_t> result;
  int32_t k = 0;
  for (int32_t l = 0; l < doc->pageCount; l++) {
    // Given pages up to l go in first, which keeps the result sorted and lets the test of the last
    // entry catch an edited page already listed.
    for (; k < count && pages[k] <= l; k++) result.push_back(pages[k]);
    ZPPage* page = doc->pages ? doc->pages[l] : nullptr;
    if (page && page->editCount != 0 && (result.empty() || result.back() != l)) result.push_back(l);
  }
  // Given pages beyond the document's present end are kept.
  for (; k < count; k++) result.push_back(pages[k]);
  // With nothing to record, an existing Pages entry stays as it is.
  if (result.empty()) return 0;
  std::string text;
  for (size_t i = 0; i < result.size();) {
    size_t j = i;
    while (j + 1 < result.size() && result[j + 1] == result[j] + 1) j++;
    // Widened before adding 1, since an index can be as large as INT32_MAX.
    text += std::to_string(static_cast<int64_t>(result[i]) + 1);
    if (j > i) text += "-" + std::to_string(static_cast<int64_t>(result[j]) + 1);
    text += ",";
    i = j + 1;
  }
  text.pop_back();
  return zpDictSetString(record, "Pages", text.c_str());
}

namespace {

struct PageRange {
  int64_t first, last;  // 1-based, first <= last
};

// The ranges of a "Pages" text as the log writes it ("1-3,5,9-12"): increasing, each at least a page
// past the one before, within the bound. false for any other text, which makeArrayFromChangeList
// reads page by page.
bool writtenRanges(const std::string& text, std::vector<PageRange>* ranges) {
  ranges->clear();
  // The text from c_str ends in a zero byte, so looking at the character after the last number is
  // valid even at the end.
  const char* p = text.c_str();
  const char* end = p + text.size();
  auto number = [&](int64_t* n) {
    // from_chars accepts a minus sign by itself, so signs are refused separately.
    auto [next, ec] = std::from_chars(p, end, *n);
    if (ec != std::errc() || next == p || *p == '-' || *p == '+' || *n < 1 || *n > INT32_MAX) return false;
    p = next;
    return true;
  };
  int64_t total = 0;
  while (p < end) {
    PageRange r{};
    if (!number(&r.first)) return false;
    r.last = r.first;
    // Steps over the dash before reading the second number. "5-5" is refused because the log
    // writes a single page as "5".
    if (*p == '-' && (++p, !number(&r.last) || r.last <= r.first)) return false;
    // "1-3,4" is refused, since the log would have written "1-4"; after 1-3 the next range can
    // start at 5 at the earliest.
    if (!ranges->empty() && r.first <= ranges->back().last + 1) return false;
    total += r.last - r.first + 1;
    // A longer list goes to makeArrayFromChangeList, which cuts it at the same bound.
    if (total > kMaxChangePages) return false;
    ranges->push_back(r);
    // A comma must be followed by another range, so "1," is refused. An empty text passes with no
    // ranges.
    if (p < end && (*p++ != ',' || p == end)) return false;
  }
  return true;
}

// The record's ranges joined with the edited pages, written back as zpDocSetChangePages writes
// them, at the cost of the ranges and of the pages looked at: with only given, that page alone (the
// one edit a caller knows of), else every page slot. A rewrite that records each page in turn would
// otherwise spell out and walk the whole list again for each page.
int setChangeRanges(ZPDoc* doc, ZPDict* record, const std::vector<PageRange>& ranges, const ZPPage* only) {
  std::vector<PageRange> joined;
  size_t k = 0;
  auto add = [&](PageRange r) {
    // Ranges must arrive by rising first page. One that overlaps or directly follows the last is
    // merged: 1-3 and 4 become 1-4. The max keeps 1-9 whole when page 5 is added.
    if (!joined.empty() && r.first <= joined.back().last + 1) joined.back().last = std::max(joined.back().last, r.last);
    else joined.push_back(r);
  };
  auto addEdited = [&](int64_t l) {
    // The recorded ranges that start at or before the edited page go in first; k remembers how far
    // they were used. With 1-2 and 8-9 recorded and index 4 edited, the text becomes "1-2,5,8-9".
    for (; k < ranges.size() && ranges[k].first <= l + 1; k++) add(ranges[k]);
    add(PageRange{l + 1, l + 1});
  };
  if (only) {
    // As the walk would find it: in its slot of the page map.
    if (only->editCount != 0 && only->index >= 0 && only->index < doc->pageCount && doc->pages &&
        doc->pages[only->index] == only)
      addEdited(only->index);
  } else {
    // Read once: the stores below could otherwise alias them, and the look runs over every slot.
    ZPPage* const* pages = doc->pages;
    // A missing page array counts as no pages, so the loop never indexes a null pointer.
    const int32_t pageCount = pages ? doc->pageCount : 0;
    for (int32_t l = 0; l < pageCount; l++)
      if (pages[l] && pages[l]->editCount != 0) addEdited(l);
  }
  // Ranges after the last edited page, including any beyond the document's end, are carried over.
  for (; k < ranges.size(); k++) add(ranges[k]);
  if (joined.empty()) return 0;
  std::string text;
  for (const PageRange& r : joined) {
    text += std::to_string(r.first);
    if (r.last > r.first) text += "-" + std::to_string(r.last);
    text += ",";
  }
  text.pop_back();
  return zpDictSetString(record, "Pages", text.c_str());
}

// The change record of this editing period, made when missing; NULL (and 0) when the document
// records no changes.
int periodRecord(ZPDoc* doc, ZPDict** out) {
  *out = nullptr;
  if (!doc || zpDocChanges(doc)->changeNumber == 0 || zpGetSaveFinal()) return 0;
  ZPDict* priv = zpDocGetPrivateDict(doc);
  if (!priv) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPArray* list = zpDocGetChangeLog(doc);
  ZPObj value;
  ZPObj null{};
  if (!list) {
    list = zpArrayCreate(doc, 0);
    if (!list || zpArrayAppend(list, &null) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    int rc = zpDictPutArray(priv, "Changes", list);
    if (rc) return rc;
    // Fetched again so that the entries below go into the array that the dictionary now holds.
    list = zpDocGetChangeLog(doc);
    if (!list) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  int32_t index = zpDocChanges(doc)->changeNumber - 1;
  // Fills the places of periods that left no record. For change number 4 and a list of one entry,
  // three nulls are appended and the record goes to index 3.
  while (list->count <= index)
    if (zpArrayAppend(list, &null) != 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPDict* record = recordDict(list, index);
  if (!record) {
    // Made as an indirect object because the log refers to it by id.
    record = zpDictCreateIndirect(doc);
    if (!record) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    const char* user = zpGetUserName();
    // The date and user are set only when the record is made; later edits in the same period leave
    // them alone. The record enters the list last, so a failure before that leaves its place null.
    int rc = zpDictSetString(record, "ModDate", dvkPdfDateNow());
    if (!rc) rc = zpDictSetString(record, "User", user ? user : "");
    if (!rc) rc = zpArraySet(list, index, zpObjSetRef(record->id, &value));
    if (rc) return rc;
  }
  *out = record;
  return 0;
}

// zpDocAddChangeInfo, or with only given zpDocAddPageChangeInfo.
int addChangeInfo(ZPDoc* doc, const ZPPage* only) {
  ZPDict* record = nullptr;
  if (int rc = periodRecord(doc, &record)) return rc;
  if (!record) return 0;
  std::string text;
  bool written = stringText(lookUp(record, "Pages"), &text);
  std::vector<PageRange> ranges;
  // A record without Pages starts from no ranges. Text in the log's own form takes the cheap range
  // path. Other text is spelled out page by page below, where all page slots are examined even if
  // only one page was named.
  if (!written || writtenRanges(text, &ranges)) return setChangeRanges(doc, record, ranges, only);
  int32_t count = 0;
  int32_t* pages = makeArrayFromChangeList(text.c_str(), &count);
  // A text that yields no pages gives NULL and count 0, which zpDocSetChangePages accepts.
  int rc = zpDocSetChangePages(doc, record, pages, count);
  free(pages);
  return rc;
}

}  // namespace

int zpDocAddChangeInfo(ZPDoc* doc) { return addChangeInfo(doc, nullptr); }

int zpDocAddPageChangeInfo(ZPDoc* doc, ZPPage* page) {
  // The page's index is looked up in this document's page map, so it must belong to this document.
  // A null page records nothing and returns 0.
  if (page && page->doc != doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDocAddPageChangeInfo: the page is another document's");
    return DVK_ERR_INVALID_ARG;
  }
  return page ? addChangeInfo(doc, page) : 0;
}

ZPObj* zpDocGetChangeRecordValue(ZPArray* list, int32_t index, const char* key) {
  // A bad index, a null record or a missing key all come out as NULL.
  return key ? lookUp(recordDict(list, index), key) : nullptr;
}

char* zpDocGetChangePagesText(char* buffer, ZPArray* list, int32_t index) {
  if (!buffer) return nullptr;
  std::string text;
  buffer[0] = '\0';
  if (!stringText(zpDocGetChangeRecordValue(list, index, "Pages"), &text)) return buffer;
  // A text of 103 characters is shown whole; from 104 on, the first 96 and three dots make 99.
  if (text.size() >= 104) text = text.substr(0, 96) + "...";
  return copyCut(buffer, text);
}

char* zpDocGetChangeUser(char* buffer, ZPArray* list, int32_t index) {
  if (!buffer) return nullptr;
  buffer[0] = '\0';
  ZPObj* value = zpDocGetChangeRecordValue(list, index, "User");
  // No User entry gives an empty text, while an entry that is empty or no string gives
  // "(unknown)". periodRecord stores an empty one when no user name is known.
  if (!value) return buffer;
  std::string text;
  if (!stringText(value, &text) || text.empty()) text = "(unknown)";
  return copyCut(buffer, text);
}

char* zpDocGetChangeDate(char* buffer, ZPArray* list, int32_t index) {
  if (!buffer) return nullptr;
  buffer[0] = '\0';
  std::string date;
  if (!stringText(zpDocGetChangeRecordValue(list, index, "ModDate"), &date)) return buffer;
  char work[ZPDOC_CHANGE_TEXT_SIZE];
  copyCut(work, date);
  char out[ZPDOC_CHANGE_TEXT_SIZE] = {0};
  // A date that cannot be converted is shown as an empty text, and its error is cleared because
  // this is only a display value.
  if (pdDate2Str(out, zpGStrTr("%X, %a/%b/%d, %Y"), work) != 0) {
    dvkErrorClear();
    return buffer;
  }
  // Guarantees an end within the array before copyCut takes it as a string.
  out[ZPDOC_CHANGE_TEXT_SIZE - 1] = '\0';
  return copyCut(buffer, out);
}
