// A dvkMalloc copy of a run of plain items: the form in which the engine's queries hand out the
// arrays they gather.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "runtime/dvkmalloc.h"

// A new array (tag) of the items, freed with free(); NULL and 0 when there are none or memory runs
// out. count (may be NULL) receives the number of items copied.
template <typename T>
T* dvkMallocCopy(const std::vector<T>& items, int32_t* count, const char* tag) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (count) *count = 0;
  if (items.empty()) return nullptr;
  T* out = static_cast<T*>(dvkMalloc(items.size() * sizeof(T), tag));
  if (!out) return nullptr;
  memcpy(out, items.data(), items.size() * sizeof(T));
  if (count) *count = static_cast<int32_t>(items.size());
  return out;
}
