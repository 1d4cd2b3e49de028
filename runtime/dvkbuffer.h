// Growable byte buffer: texts, byte streams and arrays of 16-bit units, 32-bit values or pointers.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/dvktypes.h"

struct DVKBuffer {
  char* data;        // NULL until the first growth
  int64_t length;    // bytes in use
  int64_t capacity;  // bytes allocated for data
};

// Growth stops here: a buffer never holds more than 2 GiB.
constexpr int64_t DVK_BUFFER_MAX_CAPACITY = int64_t(1) << 31;

// A new empty buffer; NULL (DVK_ERR_NO_MEMORY) when memory runs out.
DVKBuffer* dvkBufferCreateX();
// Length 0; the memory is kept.
void dvkBufferClear(DVKBuffer* buffer);
// Appends n bytes and keeps two zero bytes after the data; 0, or DVK_ERR_NO_MEMORY when it cannot
// grow.
int dvkBufferAppend(DVKBuffer* buffer, const void* bytes, size_t n);
// Appends an 8-bit text without its terminator.
int dvkBufferAppendStr(DVKBuffer* buffer, const char* text);
// Appends the 16-bit units of an istr text without its terminator.
int dvkBufferAppendIstr(DVKBuffer* buffer, const ichar* text);
// Single-value appends: no zero bytes are written after them (dvkBufferGetData adds them).
int dvkBufferPutChar(DVKBuffer* buffer, int byte);
int dvkBufferPutIchar(DVKBuffer* buffer, ichar unit);
int dvkBufferPutInt(DVKBuffer* buffer, int32_t value);
int dvkBufferPutPointer(DVKBuffer* buffer, const void* pointer);
// Raises the length by n and returns the n new (uninitialised) bytes; NULL when it cannot grow.
void* dvkBufferReserve(DVKBuffer* buffer, size_t n);
// The data followed by two zero bytes (length unchanged); an empty buffer gives an empty text.
char* dvkBufferGetData(DVKBuffer* buffer);
int64_t dvkBufferGetLength(const DVKBuffer* buffer);
int64_t dvkBufferGetCapacity(const DVKBuffer* buffer);
// A dvkMalloc copy of the data with two zero bytes after it; the length goes to outLength when given.
char* dvkBufferDupData(DVKBuffer* buffer, int64_t* outLength, const char* tag);
char* dvkBufferToString(DVKBuffer* buffer, const char* tag);
// Doubles the capacity (the first growth gives 1,600 bytes); 0, or DVK_ERR_NO_MEMORY when memory
// runs out.
int dvkBufferExpand(DVKBuffer* buffer);
// Frees the data and the record; NULL is accepted.
void dvkBufferFree(DVKBuffer* buffer);
