// The replace list: a look-up list of the macro engine applied pair by pair.
#include "macros/lookup.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

#include <cstdlib>

ichar* istrReplaceList(const ichar* text, const DVKLookup* list) {
  if (!text) return nullptr;
  ichar* current = istrdup(text);
  if (!current || !list) return current;
  for (int32_t i = 0; i < list->count; i++) {
    ichar* source = nullptr;
    ichar* target = nullptr;
    if (dvkLookupGetPair(list, i, &source, &target) != 0) {
      free(current);
      return nullptr;
    }
    // An empty source (an empty line of the list) finds nothing.
    if (source && *source) {
      ichar* next = istrReplaceAll(current, source, target);
      free(current);
      current = next;
    }
    free(source);
    free(target);
    if (!current) return nullptr;
  }
  return current;
}
