#include "runtime/dvkmalloc.h"
#include <cstdlib>
#include <cstring>
#include "runtime/diag.h"

namespace {
// Countdown of the test hook; 0 means off.
thread_local int failCountdown = 0;

bool injectedFailure() {
  if (failCountdown <= 0) return false;
  return --failCountdown == 0;
}
}  // namespace

void dvkMallocFailAfter(int n) { failCountdown = n > 0 ? n : 0; }

void* dvkMalloc(size_t size, const char* tag) {
  if (size == 0) return nullptr;
  void* block = injectedFailure() ? nullptr : malloc(size);
  if (!block) DVKERR(DVK_ERR_NO_MEMORY, "%s", tag ? tag : "");
  return block;
}

void* dvkCalloc(size_t size, const char* tag) {
  if (size == 0) return nullptr;
  // calloc skips clearing memory that comes zeroed from the system, which large records (a page
  // is most of a megabyte) nearly always do.
  void* block = injectedFailure() ? nullptr : calloc(1, size);
  if (!block) DVKERR(DVK_ERR_NO_MEMORY, "%s", tag ? tag : "");
  return block;
}

void* dvkRealloc(void* block, size_t size, const char* tag) {
  if (size == 0) return nullptr;
  void* grown = injectedFailure() ? nullptr : realloc(block, size);
  if (!grown) DVKERR(DVK_ERR_NO_MEMORY, "%s", tag ? tag : "");
  return grown;
}

void dvkWipe(void* block, size_t n) {
  if (block && n) explicit_bzero(block, n);
}
