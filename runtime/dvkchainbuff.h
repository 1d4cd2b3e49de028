// Chained memory pools: allocations carved from large blocks and freed all together.
#pragma once
#include <cstddef>
#include <cstdint>

// One registered pointer variable that a reset sets to NULL.
struct DVKClearPtr {
  void* variable;  // address of a pointer variable
  DVKClearPtr* next;
};

struct DVKChainIndex;

// One block of a chain; the first block stands for the whole chain.
// Its data area follows the header, so the header size keeps it 8-byte aligned.
struct DVKChain {
  DVKChain* current;      // block that serves allocations (first block only)
  char* nextFree;         // first unallocated byte of this block's data area
  char* releaseMark;      // pending release mark, or NULL (first block only)
  DVKClearPtr* clearList; // registered pointer variables (first block only)
  int64_t dataSize;       // size of this block's data area
  int64_t freeBytes;      // bytes left in this block
  DVKChain* next;         // next block, NULL for the last
  DVKChainIndex* index;   // the blocks sorted by address once there are many, or NULL (first block only)
};
static_assert(sizeof(DVKChain) % 8 == 0, "chain data areas must stay 8-byte aligned");

// Allocations are rounded up to this and aligned to it.
constexpr size_t DVK_CHAIN_ALIGN = 8;

// A chain whose blocks hold size bytes (rounded up to a multiple of 8); NULL (DVK_ERR_NO_MEMORY
// "Chain block").
DVKChain* dvkChainCreate(size_t size);
// n bytes, 8-byte aligned. A NULL chain gives a dvkMalloc block (free it with free()).
// n = 0 gives the current block's next free address without allocating.
void* dvkChainAllocr(DVKChain* chain, size_t n);
void* dvkChainAlloc(DVKChain* chain, size_t n);
void* dvkChainMemdup(DVKChain* chain, const void* bytes, size_t n);
// Copies an 8-bit text with its terminator; NULL for a NULL chain or text.
char* dvkChainStrdup(DVKChain* chain, const char* text);
// Back to the fresh state: mark cleared, registered variables set to NULL, only the first block kept.
void dvkChainReset(DVKChain* chain);
// Registers a pointer variable (pass its address, e.g. &page->cache) that resets and frees set to NULL.
// 0, or DVK_ERR_NO_MEMORY when memory runs out (nothing registered).
int dvkChainAddClearPointer(DVKChain* chain, void* addressOfPointer);
void dvkChainResetClearPointers(DVKChain* chain);
void dvkChainFreeClearPointers(DVKChain* chain);
// Sets to NULL and unregisters the variables that lie in [begin, begin + size): for a record that
// lent its slots to another chain for a while and is about to outlive or die before it.
void dvkChainForgetClearPointersIn(DVKChain* chain, const void* begin, size_t size);
// Sets the release mark, keeping the earlier of the old and the new one.
void dvkChainSetMark(DVKChain* chain, const void* address);
// Gives back everything allocated after a pending mark; 0, or DVK_ERR_OUT_OF_RANGE "data not in
// chain".
int dvkChainReleaseToMark(DVKChain* chain);
// 0-based index of the block whose data area holds the address, -1 when none.
int dvkChainBlockIndex(DVKChain* chain, const void* address);
// 1 when the address is allocated memory of the chain (and not beyond a pending mark).
int dvkChainContains(DVKChain* chain, const void* address);
// Sets the registered variables to NULL and frees the list and every block; NULL is accepted.
void dvkChainFree(DVKChain* chain);
// Blocks this thread has examined to find the block of an address, since the thread began: lets a
// test see that a look-up costs a few steps however many blocks a chain has.
uint64_t dvkChainBlockVisits();
