// The file record's stamp of the pages' resource links.
#include "pdf/zpfile.h"

#include <atomic>

namespace {

// Each file record's stamps start 2^32 apart: a file would need four thousand million changes to
// reach another's.
uint64_t firstStamp() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(uint64_t{1} << 32, std::memory_order_relaxed);
}

}  // namespace

uint64_t zpFileResourceLinks(ZPFile* file) {
  if (!file) return 0;
  if (!file->resourceLinks) file->resourceLinks = firstStamp();
  return file->resourceLinks;
}

void zpFileResourceLinksChanged(ZPFile* file) {
  if (file) file->resourceLinks = zpFileResourceLinks(file) + 1;
}
