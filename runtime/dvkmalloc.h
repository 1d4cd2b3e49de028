// The engine's tagged allocator: blocks are freed with free().
#pragma once
#include <cstddef>

// size bytes, or NULL (DVK_ERR_NO_MEMORY with the tag) when the heap has no room; size 0 gives
// NULL.
void* dvkMalloc(size_t size, const char* tag);
// dvkMalloc of size zeroed bytes.
void* dvkCalloc(size_t size, const char* tag);
// Grows a dvkMalloc block; on failure records DVK_ERR_NO_MEMORY and keeps the old block.
void* dvkRealloc(void* block, size_t size, const char* tag);

// Zeroes n bytes of key material or passwords; the compiler cannot drop it as a dead store.
void dvkWipe(void* block, size_t n);

// Test hook: the n-th following allocation of the calling thread fails (0 turns it off).
void dvkMallocFailAfter(int n);
