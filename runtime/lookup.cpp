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
  auto sourceOf = [](const ichar* entry) {
    std::u16string s;
    for (const ichar* c = entry; *c && *c != u':'; c++) s += static_cast<char16_t>(icharToLower(*c));
    return s;
  };
  std::stable_sort(list->entries, list->entries + list->count,
                   [&](const ichar* a, const ichar* b) { return sourceOf(a) < sourceOf(b); });
  return list;
}
