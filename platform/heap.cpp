/*
 * Sets the allocator's top padding through call_once, where M_TOP_PAD exists.
 */
#include "platform/heap.h"
#include <malloc.h>
#include <mutex>

void platformHeapTune() {
  static std::once_flag once;
  std::call_once(once, [] {
#ifdef M_TOP_PAD
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#endif
  });
}
