/*
 * Turns the kinds found in the document's colour catalogue into an array of names, having the
 * catalogue built even in page-by-page mode.
 */
#include "content/zpcolourspaces.h"

#include <cstdlib>
#include <set>

#include "content/zpcolour.h"
#include "content/zpcolourcat.h"
#include "runtime/diag.h"

const char** zpDocLoadColourSpaceArray(ZPDoc* doc, int32_t* count) {
  if (count) *count = 0;
  int32_t entries = 0;
  ZPColourEntry* catalogue = doc ? zpDocGetColourCatalogueNow(doc, &entries) : nullptr;
  // The set drops duplicates and sorts downwards: kinds 2, 5, 2 come out as 5, 2.
  std::set<int, std::greater<int>> kinds;
  for (int32_t i = 0; catalogue && i < entries; i++)
    if (catalogue[i].colour) kinds.insert(catalogue[i].colour->kind);
  // Leaving here also keeps malloc from being asked for zero bytes.
  if (kinds.empty()) return nullptr;
  auto* names = static_cast<const char**>(malloc(kinds.size() * sizeof(const char*)));
  if (!names) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpDocLoadColourSpaceArray");
    return nullptr;
  }
  int32_t n = 0;
  for (int kind : kinds) names[n++] = zpColourSpaceKindName(kind);
  if (count) *count = n;
  return names;
}
