#include "runtime/lookup.h"

#include <cstdlib>
#include <cstring>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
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
