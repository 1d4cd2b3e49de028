#include "runtime/dvkchainbuff.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {
// Addresses of different blocks are compared as integers: relational comparison of pointers
// into different allocations is undefined.
inline uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

inline char* dataStart(DVKChain* block) { return reinterpret_cast<char*>(block + 1); }

// Largest data size a block may have, so that header + rounding never overflow.
constexpr size_t kMaxBlockData = (SIZE_MAX - sizeof(DVKChain)) & ~(DVK_CHAIN_ALIGN - 1);

inline size_t roundUp(size_t n) { return (n + DVK_CHAIN_ALIGN - 1) & ~(DVK_CHAIN_ALIGN - 1); }

// A long chain's blocks double in size up to this, so that a page of a million text runs takes a
// few dozen blocks rather than thousands.
constexpr size_t kGrownBlockMax = size_t{32} << 20;
constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// Asks for huge pages under a large block: first touching fresh memory page by page is what
// filling a large pool mostly costs. Only a hint; the block is right either way.
void adviseHugePages(void* block, size_t size) {
  if (size < 4 * kHugePage) return;
  uintptr_t begin = (addr(block) + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t end = (addr(block) + size) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

DVKChain* newBlock(size_t dataSize) {
  if (dataSize > kMaxBlockData) {
    DVKERR(DVK_ERR_NO_MEMORY, "Chain block");
    return nullptr;
  }
  DVKChain* block = static_cast<DVKChain*>(dvkMalloc(sizeof(DVKChain) + dataSize, "DVKChain"));
  if (!block) {
    DVKERR(DVK_ERR_NO_MEMORY, "Chain block");
    return nullptr;
  }
  adviseHugePages(block, sizeof(DVKChain) + dataSize);
  memset(block, 0, sizeof *block);
  block->nextFree = dataStart(block);
  block->dataSize = static_cast<int64_t>(dataSize);
  block->freeBytes = static_cast<int64_t>(dataSize);
  return block;
}

void emptyBlock(DVKChain* block) {
  block->nextFree = dataStart(block);
  block->freeBytes = block->dataSize;
}

thread_local uint64_t blockVisits = 0;

// Chains of up to this many blocks are searched block by block; longer ones through the index.
constexpr size_t kLinearBlocks = 8;

}  // namespace

// The blocks of a chain sorted by the address of their data areas, each with its place in the chain.
struct DVKChainIndexEntry {
  uintptr_t start;
  DVKChain* block;
  int position;
};
struct DVKChainIndex {
  size_t count;
  size_t capacity;
  DVKChainIndexEntry* entries;  // capacity entries, following the record in its block
};

namespace {

DVKChainIndex* allocIndex(size_t capacity) {
  if (capacity > (SIZE_MAX - sizeof(DVKChainIndex)) / sizeof(DVKChainIndexEntry)) return nullptr;
  auto* index = static_cast<DVKChainIndex*>(
      dvkMalloc(sizeof(DVKChainIndex) + capacity * sizeof(DVKChainIndexEntry), "DVKChainIndex"));
  if (index) {
    index->entries = reinterpret_cast<DVKChainIndexEntry*>(index + 1);
    index->count = 0;
    index->capacity = capacity;
  }
  return index;
}

void dropIndex(DVKChain* chain) {
  free(chain->index);
  chain->index = nullptr;
}

// Makes the index of the chain's blocks once there are more than a few. Without memory for it
// look-ups walk the blocks, slower but right.
void buildIndex(DVKChain* chain) {
  size_t blocks = 0;
  for (DVKChain* block = chain; block; block = block->next) blocks++;
  if (blocks <= kLinearBlocks) return;
  DVKChainIndex* index = allocIndex(blocks * 2);
  if (!index) {
    dvkErrorClear();
    return;
  }
  int position = 0;
  for (DVKChain* block = chain; block; block = block->next)
    index->entries[index->count++] = DVKChainIndexEntry{addr(dataStart(block)), block, position++};
  std::sort(index->entries, index->entries + index->count,
            [](const DVKChainIndexEntry& a, const DVKChainIndexEntry& b) { return a.start < b.start; });
  chain->index = index;
}

// Adds a block just linked at the end of the chain to the index, or makes the index.
void indexNewBlock(DVKChain* chain, DVKChain* block) {
  DVKChainIndex* index = chain->index;
  if (!index) return buildIndex(chain);
  int position = static_cast<int>(index->count);
  if (index->count == index->capacity) {
    DVKChainIndex* grown = allocIndex(index->capacity * 2);
    if (!grown) {
      // Without the index every look-up walks the blocks; it is made again when memory allows.
      dvkErrorClear();
      dropIndex(chain);
      return;
    }
    memcpy(grown->entries, index->entries, index->count * sizeof(DVKChainIndexEntry));
    grown->count = index->count;
    free(index);
    chain->index = index = grown;
  }
  DVKChainIndexEntry entry{addr(dataStart(block)), block, position};
  DVKChainIndexEntry* end = index->entries + index->count;
  DVKChainIndexEntry* at = std::upper_bound(
      index->entries, end, entry.start, [](uintptr_t a, const DVKChainIndexEntry& e) { return a < e.start; });
  memmove(at + 1, at, static_cast<size_t>(end - at) * sizeof(DVKChainIndexEntry));
  *at = entry;
  index->count++;
}

bool holds(DVKChain* block, const void* address) {
  uintptr_t start = addr(dataStart(block));
  return addr(address) >= start && addr(address) <= start + static_cast<uintptr_t>(block->dataSize);
}

DVKChain* findIndexed(DVKChainIndex* index, const void* address, int* position) {
  // The last block starting at or before the address is the only one that can hold it: blocks
  // never overlap, and each data area is preceded by its header.
  size_t low = 0, high = index->count;
  while (low < high) {
    blockVisits++;
    size_t middle = low + (high - low) / 2;
    if (index->entries[middle].start <= addr(address)) low = middle + 1;
    else high = middle;
  }
  if (low > 0 && holds(index->entries[low - 1].block, address)) {
    if (position) *position = index->entries[low - 1].position;
    return index->entries[low - 1].block;
  }
  if (position) *position = -1;
  return nullptr;
}

// The block whose data area holds the address (start to start + data size inclusive) and its
// 0-based place in the chain.
DVKChain* findBlock(DVKChain* chain, const void* address, int* index) {
  if (chain->index) return findIndexed(chain->index, address, index);
  int i = 0;
  for (DVKChain* block = chain; block; block = block->next, i++) {
    blockVisits++;
    if (holds(block, address)) {
      if (index) *index = i;
      return block;
    }
  }
  if (index) *index = -1;
  return nullptr;
}
}  // namespace

DVKChain* dvkChainCreate(size_t size) {
  if (size > kMaxBlockData) {
    DVKERR(DVK_ERR_NO_MEMORY, "Chain block");
    return nullptr;
  }
  DVKChain* chain = newBlock(roundUp(size));
  if (chain) chain->current = chain;
  return chain;
}

void* dvkChainAllocr(DVKChain* chain, size_t n) {
  if (!chain) return dvkMalloc(n, "dvkChainAllocr(NULL)");
  if (dvkChainReleaseToMark(chain)) return nullptr;
  DVKChain* block = chain->current;
  if (n == 0) return block->nextFree;
  if (n > kMaxBlockData) {
    DVKERR(DVK_ERR_NO_MEMORY, "Chain block");
    return nullptr;
  }
  size_t a = roundUp(n);
  // Only the current block and those after it are searched.
  DVKChain* last = block;
  while (block && static_cast<uint64_t>(block->freeBytes) < a) {
    last = block;
    block = block->next;
  }
  if (!block) {
    while (last->next) last = last->next;
    size_t size = std::max(a, static_cast<size_t>(last->dataSize));
    if (chain->index && size < kGrownBlockMax) size = std::max(a, std::min(kGrownBlockMax, size * 2));
    block = newBlock(size);
    if (!block) return nullptr;
    last->next = block;
    indexNewBlock(chain, block);
  }
  char* result = block->nextFree;
  block->nextFree += a;
  block->freeBytes -= static_cast<int64_t>(a);
  chain->current = block;
  return result;
}

void* dvkChainAlloc(DVKChain* chain, size_t n) { return dvkChainAllocr(chain, n); }

void* dvkChainMemdup(DVKChain* chain, const void* bytes, size_t n) {
  if (!bytes && n) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkChainMemdup: no data");
    return nullptr;
  }
  void* copy = dvkChainAllocr(chain, n);
  if (copy && n) memcpy(copy, bytes, n);
  return copy;
}

char* dvkChainStrdup(DVKChain* chain, const char* text) {
  if (!chain || !text) return nullptr;
  return static_cast<char*>(dvkChainMemdup(chain, text, strlen(text) + 1));
}

void dvkChainReset(DVKChain* chain) {
  if (!chain) return;
  chain->releaseMark = nullptr;
  chain->current = chain;
  dropIndex(chain);
  dvkChainResetClearPointers(chain);
  emptyBlock(chain);
  DVKChain* block = chain->next;
  chain->next = nullptr;
  while (block) {
    DVKChain* next = block->next;
    free(block);
    block = next;
  }
}

int dvkChainAddClearPointer(DVKChain* chain, void* addressOfPointer) {
  if (!chain || !addressOfPointer) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkChainAddClearPointer: no chain or variable");
    return DVK_ERR_INVALID_ARG;
  }
  DVKClearPtr* node = static_cast<DVKClearPtr*>(dvkMalloc(sizeof(DVKClearPtr), "ClearPtr"));
  if (!node) return DVK_ERR_NO_MEMORY;
  node->variable = addressOfPointer;
  node->next = chain->clearList;
  chain->clearList = node;
  return 0;
}

void dvkChainResetClearPointers(DVKChain* chain) {
  if (!chain) return;
  // memset keeps this valid whatever the variable's pointer type (a null pointer is all zero bits here).
  for (DVKClearPtr* node = chain->clearList; node; node = node->next) memset(node->variable, 0, sizeof(void*));
}

void dvkChainFreeClearPointers(DVKChain* chain) {
  if (!chain) return;
  DVKClearPtr* node = chain->clearList;
  chain->clearList = nullptr;
  while (node) {
    DVKClearPtr* next = node->next;
    free(node);
    node = next;
  }
}

void dvkChainForgetClearPointersIn(DVKChain* chain, const void* begin, size_t size) {
  if (!chain || !begin) return;
  const auto low = reinterpret_cast<uintptr_t>(begin);
  DVKClearPtr** link = &chain->clearList;
  while (*link) {
    DVKClearPtr* node = *link;
    const auto at = reinterpret_cast<uintptr_t>(node->variable);
    if (at >= low && at - low < size) {
      memset(node->variable, 0, sizeof(void*));
      *link = node->next;
      free(node);
    } else {
      link = &node->next;
    }
  }
}

void dvkChainSetMark(DVKChain* chain, const void* address) {
  if (!chain || !address) return;
  char* mark = const_cast<char*>(static_cast<const char*>(address));
  if (!chain->releaseMark) {
    chain->releaseMark = mark;
    return;
  }
  int oldIndex = -1, newIndex = -1;
  findBlock(chain, chain->releaseMark, &oldIndex);
  findBlock(chain, mark, &newIndex);
  if (newIndex < 0) return;  // the pending mark is earlier than no position at all
  if (oldIndex < 0 || newIndex < oldIndex || (newIndex == oldIndex && addr(mark) < addr(chain->releaseMark)))
    chain->releaseMark = mark;
}

int dvkChainReleaseToMark(DVKChain* chain) {
  if (!chain) return 0;
  char* mark = chain->releaseMark;
  chain->releaseMark = nullptr;
  if (!mark) return 0;
  DVKChain* block = findBlock(chain, mark, nullptr);
  if (!block) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "data not in chain");
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (addr(block->nextFree) < addr(mark)) return 0;
  block->nextFree = mark;
  block->freeBytes = static_cast<int64_t>(addr(dataStart(block)) + static_cast<uintptr_t>(block->dataSize) - addr(mark));
  chain->current = block;
  for (DVKChain* later = block->next; later; later = later->next) emptyBlock(later);
  return 0;
}

int dvkChainBlockIndex(DVKChain* chain, const void* address) {
  if (!chain || !address) return -1;
  int index = -1;
  findBlock(chain, address, &index);
  return index;
}

int dvkChainContains(DVKChain* chain, const void* address) {
  if (!chain || !address) return 0;
  int index = -1;
  DVKChain* block = findBlock(chain, address, &index);
  if (!block || addr(address) > addr(block->nextFree)) return 0;
  if (chain->releaseMark) {
    int markIndex = -1;
    findBlock(chain, chain->releaseMark, &markIndex);
    if (markIndex >= 0 && (index > markIndex || (index == markIndex && addr(address) > addr(chain->releaseMark))))
      return 0;
  }
  return 1;
}

void dvkChainFree(DVKChain* chain) {
  if (!chain) return;
  dvkChainResetClearPointers(chain);
  dvkChainFreeClearPointers(chain);
  dropIndex(chain);
  DVKChain* block = chain;
  while (block) {
    DVKChain* next = block->next;
    free(block);
    block = next;
  }
}

uint64_t dvkChainBlockVisits() { return blockVisits; }
