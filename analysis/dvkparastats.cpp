/*
 * Finds and frees the paragraph records chained from a page's infoTableEntries, which one accessor
 * casts for the other functions.
 */
#include "analysis/dvkparastats.h"

#include <cstdlib>

#include "analysis/dvkpage.h"

namespace {

// The list is the page's own; a bound keeps a damaged one finite all the same.
constexpr int32_t kMaxStats = 10'000'000;

}  // namespace

DVKParaStatList* dvkPageParaStats(const DVKPage* page) {
  return page ? static_cast<DVKParaStatList*>(page->infoTableEntries) : nullptr;
}

DVKParaStat* dvkPageParaStatFor(const DVKPage* page, const DVKLine* para) {
  DVKParaStatList* list = dvkPageParaStats(page);
  if (!list || !para) return nullptr;
  int32_t walked = 0;
  // Compares addresses, not text, so a later line of the same paragraph finds nothing.
  for (DVKParaStat* s = list->first; s && walked < kMaxStats; s = s->next, walked++)
    if (s->para == para) return s;
  return nullptr;
}

void dvkPageFreeParaStats(DVKPage* page) {
  DVKParaStatList* list = dvkPageParaStats(page);
  if (!list) return;
  for (DVKParaStat* s = list->first; s;) {
    // Read before the free, as s is invalid afterwards.
    DVKParaStat* next = s->next;
    free(s);
    s = next;
  }
  free(list);
  // Makes a repeated call return early and later lookups give null.
  page->infoTableEntries = nullptr;
}
