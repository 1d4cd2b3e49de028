// Shared helpers of the content layer's own files.
#pragma once
#include <cstddef>
#include "document/zppage.h"
#include "runtime/dvkchainbuff.h"

// A zeroed working record of the page kept in *slot and allocated from the page's visual pool: a
// reset of the pool clears *slot (registered once per page), so the record never outlives it.
// NULL when the page has no pool or memory runs out.
inline void* zpPageWorkRecord(ZPPage* page, void** slot, size_t size) {
  if (*slot) return *slot;
  if (!page->visPool) return nullptr;
  bool registered = false;
  for (DVKClearPtr* node = page->visPool->clearList; node; node = node->next)
    if (node->variable == slot) registered = true;
  if (!registered && dvkChainAddClearPointer(page->visPool, slot) != 0) return nullptr;
  void* record = dvkChainAlloc(page->visPool, size);
  if (!record) return nullptr;
  for (size_t i = 0; i < size; i++) static_cast<char*>(record)[i] = 0;
  *slot = record;
  return record;
}
