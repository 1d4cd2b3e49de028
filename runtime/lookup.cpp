/*
 * Builds lists of source and target texts and finds the entry whose source stands at a word of a
 * text. lookupLoad passes a file's text to lookupCreate, which cuts it into entries, and then
 * sorts them; lookupFind searches by halves and needs that order, which lookupCreate alone does
 * not give. Entries stay whole, separator included. lookupFind therefore returns a pointer into
 * the list, valid until lookupFree, while dvkLookupGetPair hands out copies.
 */
#include "runtime/lookup.h"

#include <cstdlib>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"

namespace {
// n leaves out the terminator, which is added here, so a part from the middle of an entry can be
// copied.
ichar* copyUnits(const ichar* start, size_t n, const char* tag) {
  auto* copy = static_cast<ichar*>(dvkMalloc((n + 1) * sizeof(ichar), tag));
  if (!copy) return nullptr;
  memcpy(copy, start, n * sizeof(ichar));
  copy[n] = 0;
  return copy;
}
}  // namespace

int dvkLookupGetPair(const DVKLookup* list, int32_t index, ichar** source, ichar** target) {
  if (source) *source = nullptr;
  if (target) *target = nullptr;
  if (!source || !target) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkLookupGetPair");
    return DVK_ERR_INVALID_ARG;
  }
  if (!list || !list->entries || index < 0 || index >= list->count) return DVK_ERR_OUT_OF_RANGE;
  const ichar* entry = list->entries[index];
  if (!entry) entry = u"";
  size_t len = istrlen(entry);
  // A split equal to len means no separator. "cat:Katze" splits at 3 and gives both texts, "cat:"
  // gives an empty target, and "cat" leaves the target null.
  size_t split = len;
  for (size_t i = 0; i < len; i++) {
    if (entry[i] == static_cast<ichar>(list->separator)) {
      split = i;
      break;
    }
  }
  *source = copyUnits(entry, split, "Lookup get source");
  if (!*source) return DVK_ERR_NO_MEMORY;
  if (split < len) {
    *target = copyUnits(entry + split + 1, len - split - 1, "Lookup get target");
    if (!*target) {
      // The caller gets both texts or neither.
      free(*source);
      *source = nullptr;
      return DVK_ERR_NO_MEMORY;
    }
  }
  return 0;
}

void lookupFree(DVKLookup* list) {
  if (!list) return;
  if (list->entries) {
    for (int32_t i = 0; i < list->count; i++) free(list->entries[i]);
    free(list->entries);
  }
  free(list);
}

// "a\r\n\nb\n" gives the two entries "a" and "b": the control characters after a line end are
// skipped together, so blank lines between entries and a final line end add nothing.
DVKLookup* lookupCreate(const char* text, int32_t separator) {
  auto fail = [](DVKLookup* list) -> DVKLookup* {
    lookupFree(list);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Not enough memory for lookup list"));
    return nullptr;
  };
  auto* list = static_cast<DVKLookup*>(dvkCalloc(sizeof(DVKLookup), "Lookup struct"));
  if (!list || !text) return list ? list : fail(list);
  list->separator = separator;
  std::vector<std::string> lines;
  const char* p = text;
  std::string line;
  while (true) {
    if (*p == '\r' || *p == '\n' || *p == 0) {
      bool atEnd = *p == 0;
      lines.push_back(line);
      line.clear();
      if (atEnd) break;
      while (*p && static_cast<unsigned char>(*p) < 32) p++;
      if (!*p) break;
      continue;
    }
    line += *p++;
  }
  list->entries = static_cast<ichar**>(dvkCalloc(sizeof(ichar*) * (lines.size() + 1), "Lookup struct"));
  if (!list->entries) return fail(list);
  for (size_t i = 0; i < lines.size(); i++) {
    ichar* entry = i == 0 ? utf8toistrAlloc(lines[i].c_str()) : istrFromC(lines[i].c_str());
    if (!entry) return fail(list);
    // count rises only once an entry is stored, so lookupFree releases exactly those made before a
    // failure.
    list->entries[list->count++] = entry;
  }
  return list;
}

DVKLookup* lookupLoad(const char* path) {
  FILE* file = path ? fopen(path, "rb") : nullptr;
  if (!file) {
    DVKERR(DVK_ERR_OPEN_FAILED, zpGStrTr("Failed to open %s - %s"), path ? path : "", strerror(errno));
    return nullptr;
  }
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  fclose(file);
  // A zero byte ends the text, as it ends the file's last line.
  DVKLookup* list = lookupCreate(text.c_str(), ':');
  if (!list) return nullptr;
  // The key must order sources as compareAt does, in lower case and unit by unit, or the search in
  // lookupFind misses entries.
  auto sourceOf = [](const ichar* entry) {
    std::u16string s;
    for (const ichar* c = entry; *c && *c != u':'; c++) s += static_cast<char16_t>(icharToLower(*c));
    return s;
  };
  std::stable_sort(list->entries, list->entries + list->count,
                   [&](const ichar* a, const ichar* b) { return sourceOf(a) < sourceOf(b); });
  return list;
}

namespace {

bool sourceEnds(const ichar* entry, size_t i, int32_t separator) {
  return entry[i] == 0 || entry[i] == static_cast<ichar>(separator);
}

bool wordEnds(ichar c, bool slashMode) {
  if (c == 0 || icharIsSpace(c)) return true;
  if (c == u'/') return !slashMode;
  return icharIsPunct(c) != 0;
}

// 0 when the entry's source matches the text at at; else the order of the text against it.
int compareAt(const ichar* at, const ichar* entry, int32_t separator, bool slashMode) {
  size_t i = 0;
  for (; at[i] && !sourceEnds(entry, i, separator); i++) {
    const int a = icharToLower(at[i]), b = icharToLower(entry[i]);
    if (a != b) return a - b;
  }
  if (sourceEnds(entry, i, separator)) {
    if (wordEnds(at[i], slashMode)) return 0;
    // "cats" matches the source "cat", but "cats/dogs" does not, even where a slash ends a word.
    if ((at[i] == u's' || at[i] == u'S') && wordEnds(at[i + 1], slashMode) && at[i + 1] != u'/') return 0;
    return 1;
  }
  // The text ended first: a plural source of one more unit still names it.
  if ((entry[i] == u's' || entry[i] == u'S') && sourceEnds(entry, i + 1, separator)) return 0;
  return -1;
}

int capitals(const ichar* at) {
  if (!icharIsUpper(at[0])) return 0;
  return at[1] && icharIsUpper(at[1]) ? 2 : 1;
}

}  // namespace

const ichar* lookupFind(const ichar* text, const DVKLookup* list, int best, const ichar** start, const ichar** end) {
  if (start) *start = nullptr;
  if (end) *end = nullptr;
  if (!text || !list || !list->entries || list->count <= 0 || istrlen(text) < 2) return nullptr;
  // A list without a separator is read as if it had ':'.
  const int32_t separator = list->separator ? list->separator : ':';
  bool slashMode = false;
  // One slash in any source changes where words end for the whole list; slashes in targets do not
  // count.
  for (int32_t i = 0; i < list->count && !slashMode; i++) {
    for (const ichar* e = list->entries[i]; e && *e && *e != static_cast<ichar>(separator); e++) {
      if (*e == u'/') {
        slashMode = true;
        break;
      }
    }
  }
  const ichar* found = nullptr;
  int foundCaps = -1;
  for (const ichar* at = text; *at;) {
    int32_t low = 0, high = list->count - 1;
    while (low <= high) {
      const int32_t mid = low + (high - low) / 2;
      const ichar* entry = list->entries[mid] ? list->entries[mid] : u"";
      const int order = compareAt(at, entry, separator, slashMode);
      if (order == 0) {
        const int caps = capitals(at);
        // On equal capitals the earlier match stays. With best on, "paris Rome" moves from the
        // match at "paris" (0) to the one at "Rome" (1).
        if (!found || caps > foundCaps) {
          size_t sourceLength = 0;
          while (!sourceEnds(entry, sourceLength, separator)) sourceLength++;
          const ichar* sep = entry[sourceLength] ? entry + sourceLength + 1 : nullptr;
          found = sep ? sep : entry;
          foundCaps = caps;
          if (start) *start = at;
          // A plural source can be one unit longer than the text left: "cat" against "cats" gives
          // a span of 3, not 4.
          if (end) *end = at + std::min(sourceLength, istrlen(at));
        }
        // The search for this word start ends at the first match that halving reaches, taken or
        // not.
        break;
      }
      if (order < 0) high = mid - 1;
      else low = mid + 1;
    }
    if (found && !best) break;
    while (*at && !icharIsSpace(*at)) at++;
    while (*at && icharIsSpace(*at)) at++;
    if (*at == u'(') at++;
  }
  return found;
}
