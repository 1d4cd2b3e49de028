/*
 * Collects bytes in one block that grows by doubling. An append first makes room through
 * ensureRoom, which calls dvkBufferExpand until the bytes fit, then copies them in at length and
 * raises it. Growth moves the data, so a pointer from dvkBufferReserve or dvkBufferGetData holds
 * only until the next call that grows the buffer. Single-value puts write no terminator; call
 * dvkBufferGetData before reading the data as text.
 */
#include "runtime/dvkbuffer.h"
#include <cstdlib>
#include <cstring>
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {
const char* const kMemoryTag = "DVKBuff memory";

// Grows until capacity - length >= room. The old data and length survive a failure.
int ensureRoom(DVKBuffer* buffer, size_t room) {
  // A request that can never fit fails at once, without doubling towards it.
  if (room > static_cast<uint64_t>(DVK_BUFFER_MAX_CAPACITY - buffer->length)) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", kMemoryTag);
    return DVK_ERR_NO_MEMORY;
  }
  // 5,000 bytes into a new buffer take three rounds: 1,600, 3,200, then 6,400.
  while (static_cast<uint64_t>(buffer->capacity - buffer->length) < room) {
    int status = dvkBufferExpand(buffer);
    if (status) return status;
  }
  return 0;
}

int noBuffer(const char* function) {
  DVKERR(DVK_ERR_INVALID_ARG, "%s: no buffer", function);
  return DVK_ERR_INVALID_ARG;
}

// Appends n bytes without the trailing zeros.
int putBytes(DVKBuffer* buffer, const void* bytes, size_t n, const char* function) {
  if (!buffer) return noBuffer(function);
  int status = ensureRoom(buffer, n);
  if (status) return status;
  memcpy(buffer->data + buffer->length, bytes, n);
  buffer->length += static_cast<int64_t>(n);
  return 0;
}
}  // namespace

DVKBuffer* dvkBufferCreateX() {
  return static_cast<DVKBuffer*>(dvkCalloc(sizeof(DVKBuffer), "dvkBufferCreateX"));
}

void dvkBufferClear(DVKBuffer* buffer) {
  if (buffer) buffer->length = 0;
}

int dvkBufferExpand(DVKBuffer* buffer) {
  if (!buffer) return noBuffer("dvkBufferExpand");
  int64_t grown = 2 * (buffer->capacity > 800 ? buffer->capacity : 800);
  if (grown > DVK_BUFFER_MAX_CAPACITY) {
    if (buffer->capacity >= DVK_BUFFER_MAX_CAPACITY) {
      DVKERR(DVK_ERR_NO_MEMORY, "%s", kMemoryTag);
      return DVK_ERR_NO_MEMORY;
    }
    // Doubling 1,677,721,600 would pass the limit, so the last step is cut to 2,147,483,648; only
    // a buffer already that large is refused.
    grown = DVK_BUFFER_MAX_CAPACITY;
  }
  char* data = static_cast<char*>(dvkMalloc(static_cast<size_t>(grown), kMemoryTag));
  if (!data) return dvkErrorGetCode();
  if (buffer->data && buffer->length > 0) memcpy(data, buffer->data, static_cast<size_t>(buffer->length));
  // In bounds, since length is at most the old capacity and grown is larger.
  data[buffer->length] = 0;
  free(buffer->data);
  buffer->data = data;
  buffer->capacity = grown;
  return 0;
}

// bytes must not point into this buffer: growing frees the old block before the copy. The two
// zeros are not counted in length, so the next append overwrites them.
int dvkBufferAppend(DVKBuffer* buffer, const void* bytes, size_t n) {
  if (!buffer) return noBuffer("dvkBufferAppend");
  if (!bytes && n) {
    DVKERR(DVK_ERR_INVALID_ARG, "dvkBufferAppend: no data");
    return DVK_ERR_INVALID_ARG;
  }
  // Keeps n + 2 from wrapping: SIZE_MAX - 1 would ask for 0 bytes of room and pass.
  if (n > SIZE_MAX - 2) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", kMemoryTag);
    return DVK_ERR_NO_MEMORY;
  }
  int status = ensureRoom(buffer, n + 2);
  if (status) return status;
  if (n) memcpy(buffer->data + buffer->length, bytes, n);
  buffer->length += static_cast<int64_t>(n);
  buffer->data[buffer->length] = 0;
  buffer->data[buffer->length + 1] = 0;
  return 0;
}

int dvkBufferAppendStr(DVKBuffer* buffer, const char* text) {
  return dvkBufferAppend(buffer, text ? text : "", text ? strlen(text) : 0);
}

// Units up to the first zero are counted, then turned into bytes: three units append 6.
int dvkBufferAppendIstr(DVKBuffer* buffer, const ichar* text) {
  size_t units = 0;
  if (text)
    while (text[units]) units++;
  return dvkBufferAppend(buffer, text ? static_cast<const void*>(text) : "", units * sizeof(ichar));
}

int dvkBufferPutChar(DVKBuffer* buffer, int byte) {
  char c = static_cast<char>(byte);
  return putBytes(buffer, &c, 1, "dvkBufferPutChar");
}

int dvkBufferPutIchar(DVKBuffer* buffer, ichar unit) {
  return putBytes(buffer, &unit, sizeof unit, "dvkBufferPutIchar");
}

int dvkBufferPutInt(DVKBuffer* buffer, int32_t value) {
  return putBytes(buffer, &value, sizeof value, "dvkBufferPutInt");
}

// Stores the address itself, not what it points to; when memory runs out, the second record
// replaces the general message.
int dvkBufferPutPointer(DVKBuffer* buffer, const void* pointer) {
  int status = putBytes(buffer, &pointer, sizeof pointer, "dvkBufferPutPointer");
  if (status == DVK_ERR_NO_MEMORY) DVKERR(DVK_ERR_NO_MEMORY, "DVKBuffer expand");
  return status;
}

void* dvkBufferReserve(DVKBuffer* buffer, size_t n) {
  if (!buffer) return nullptr;
  if (n > SIZE_MAX - 1) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", kMemoryTag);
    return nullptr;
  }
  // One byte more than asked stays free behind the new ones, but no zero is written into it.
  if (ensureRoom(buffer, n + 1)) return nullptr;
  char* start = buffer->data + buffer->length;
  buffer->length += static_cast<int64_t>(n);
  return start;
}

// May allocate, even for an empty buffer, so it can return NULL; the buffer keeps ownership. Two
// zeros end both 8-bit and 16-bit text.
char* dvkBufferGetData(DVKBuffer* buffer) {
  if (!buffer) return nullptr;
  if (ensureRoom(buffer, 2)) return nullptr;
  buffer->data[buffer->length] = 0;
  buffer->data[buffer->length + 1] = 0;
  return buffer->data;
}

int64_t dvkBufferGetLength(const DVKBuffer* buffer) { return buffer ? buffer->length : 0; }

int64_t dvkBufferGetCapacity(const DVKBuffer* buffer) { return buffer ? buffer->capacity : 0; }

char* dvkBufferDupData(DVKBuffer* buffer, int64_t* outLength, const char* tag) {
  // Set first, so that a failure reports length 0.
  if (outLength) *outLength = 0;
  if (!buffer) {
    noBuffer("dvkBufferDupData");
    return nullptr;
  }
  size_t length = buffer->data ? static_cast<size_t>(buffer->length) : 0;
  char* copy = static_cast<char*>(dvkMalloc(length + 2, tag ? tag : "dvkBufferDupData"));
  if (!copy) return nullptr;
  if (length) memcpy(copy, buffer->data, length);
  copy[length] = 0;
  copy[length + 1] = 0;
  if (outLength) *outLength = static_cast<int64_t>(length);
  return copy;
}

// The length is not passed on, so a zero byte inside the data ends the text early for a reader
// that stops at zero.
char* dvkBufferToString(DVKBuffer* buffer, const char* tag) {
  return dvkBufferDupData(buffer, nullptr, tag ? tag : "dvkBufferToString");
}

void dvkBufferFree(DVKBuffer* buffer) {
  if (!buffer) return;
  free(buffer->data);
  free(buffer);
}
