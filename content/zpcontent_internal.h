// Shared helpers of the content layer's own files.
#pragma once
#include <cstddef>
#include "document/zppage.h"
#include "runtime/dvkchainbuff.h"

// A zeroed working record of the page kept in *slot and allocated from the page's visual pool: a
// reset of the pool clears *slot (registered once per page), so the record never outlives it.
// NULL when the page has no pool or memory runs out.
template <typename Record>
Record* zpPageWorkRecord(ZPPage* page, Record** slot) {
  if (*slot) return *slot;
  if (!page->visPool) return nullptr;
  bool registered = false;
  for (DVKClearPtr* node = page->visPool->clearList; node; node = node->next)
    if (node->variable == slot) registered = true;
  if (!registered && dvkChainAddClearPointer(page->visPool, slot) != 0) return nullptr;
  void* memory = dvkChainAlloc(page->visPool, sizeof(Record));
  if (!memory) return nullptr;
  for (size_t i = 0; i < sizeof(Record); i++) static_cast<char*>(memory)[i] = 0;
  *slot = static_cast<Record*>(memory);
  return *slot;
}
