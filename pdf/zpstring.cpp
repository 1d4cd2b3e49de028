// PDF strings, their 16-bit text forms, character arrays, and the string operators of font programs.
#include "pdf/zpstring.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject_internal.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"

namespace {

// The record and its bytes in one block; NULL pool: the heap.
ZPString* allocString(DVKChain* pool, size_t n) {
  // Checked before the addition: if sizeof(ZPString) + n wrapped, a small block would back a huge
  // length.
  if (n > SIZE_MAX - sizeof(ZPString) - 8) {
    DVKERR(DVK_ERR_NO_MEMORY, "ZPSTRING");
    return nullptr;
  }
  size_t size = sizeof(ZPString) + n;
  ZPString* s = static_cast<ZPString*>(pool ? dvkChainAllocr(pool, size) : dvkMalloc(size, "ZPSTRING"));
  if (!s) return nullptr;
  s->hex = 0;
  s->length = n;
  // `bytes` is an address inside this same block, so copying the record alone leaves the copy
  // pointing at the old block. The bytes are still unset here, and each caller must fill or clear
  // all n of them.
  s->bytes = reinterpret_cast<char*>(s + 1);
  return s;
}

// One counter per thread, so no locking is needed. zpCharArrayJoin and zpCharArrayAppend add to
// it; the copy in zpCharArrayCreateFrom is not counted.
thread_local uint64_t entriesCopied = 0;

// clearChars false: the caller fills every character at once, so they are not cleared first (a
// long run's characters are written once, not twice).
ZPCharArray* allocCharArray(DVKChain* pool, size_t n, const char* tag, bool clearChars = true) {
  if (n > (SIZE_MAX - sizeof(ZPCharArray)) / sizeof(ZPChar)) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", tag ? tag : "");
    return nullptr;
  }
  size_t size = sizeof(ZPCharArray) + n * sizeof(ZPChar);
  ZPCharArray* a = static_cast<ZPCharArray*>(pool ? dvkChainAllocr(pool, size) : dvkMalloc(size, tag));
  if (!a) return nullptr;
  // With clearChars false only the record is zeroed, and the characters are indeterminate until
  // the caller writes them.
  memset(a, 0, clearChars ? size : sizeof(ZPCharArray));
  a->count = n;
  // A fresh array has no spare room, so the first non-empty append to it reallocates.
  a->capacity = n;
  a->chars = reinterpret_cast<ZPChar*>(a + 1);
  return a;
}

}  // namespace

// With NULL `bytes` the string holds n zero bytes. An n of 0 still gives a real record of length
// 0, so NULL means only that the allocation failed.
ZPString* zpStringCreate(DVKChain* pool, const void* bytes, size_t n) {
  ZPString* s = allocString(pool, n);
  if (!s) return nullptr;
  if (n) {
    if (bytes)
      memcpy(s->bytes, bytes, n);
    else
      memset(s->bytes, 0, n);
  }
  return s;
}

ZPString* zpStringCreateEmpty(DVKChain* pool, size_t n) {
  // Cleared all the same: the bytes may end up in a saved file.
  return zpStringCreate(pool, nullptr, n);
}

// The mark is written even without text: NULL or n = 0 gives the two bytes FE FF. The single unit
// 0x0041 gives FE FF 00 41, length 4.
ZPString* zpStringCreateFromIChar(DVKChain* pool, const ichar* text, size_t n) {
  if (!text) n = 0;
  // Bounds n before 2 * n + 2 is computed, since a product that had already wrapped would pass the
  // check in allocString.
  if (n > (SIZE_MAX - 2) / 2 - sizeof(ZPString) - 8) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpStringCreateFromIChar");
    return nullptr;
  }
  ZPString* s = allocString(pool, 2 * n + 2);
  if (!s) return nullptr;
  unsigned char* out = reinterpret_cast<unsigned char*>(s->bytes);
  out[0] = 0xFE;
  out[1] = 0xFF;
  for (size_t i = 0; i < n; i++) {
    out[2 + 2 * i] = static_cast<unsigned char>(text[i] >> 8);
    out[3 + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
  }
  return s;
}

// NULL text gives NULL here, whereas zpStringCreateFromIChar turns it into a bare mark. With n = 0
// the result is an empty string without a mark.
ZPString* zpStringCreateFromIStr(DVKChain* pool, const ichar* text, size_t n) {
  if (!text) return nullptr;
  for (size_t i = 0; i < n; i++) {
    // One unit of 128 or more switches the whole string to two-byte form: 0041 00E9 becomes FE FF
    // 00 41 00 E9, while 0041 0042 stays the two bytes 41 42.
    if (text[i] >= 128) return zpStringCreateFromIChar(pool, text, n);
  }
  ZPString* s = allocString(pool, n);
  if (!s) return nullptr;
  for (size_t i = 0; i < n; i++) s->bytes[i] = static_cast<char>(text[i] & 0xFF);
  return s;
}

ZPString* zpStringCreateFromUTF8(DVKChain* pool, const char* utf8) {
  ichar* units = utf8toistrAlloc(utf8 ? utf8 : "");
  if (!units) return nullptr;
  // The length comes from istrlen, so the text ends at the first zero unit. The result is a
  // separate copy, which is why `units` can be freed whether or not this call succeeded.
  ZPString* s = zpStringCreateFromIStr(pool, units, istrlen(units));
  free(units);
  return s;
}

ZPString* zpStringCreateFromHex(DVKChain* pool, const char* digits, size_t n) {
  if (!digits) n = 0;
  if (n > 3000) dvkTrace(__FILE__, __LINE__, "STOP!\n");
  // Rounds up so that an odd last digit gets its own byte: 3 digits need (3 + 1) / 2 = 2 bytes.
  size_t bytes = (n + 1) / 2;
  ZPString* s = zpStringCreate(pool, nullptr, bytes);
  if (!s) return nullptr;
  s->hex = 1;
  auto digit = [](char c) {
    int v = dvkHexDigitValue(static_cast<unsigned char>(c));
    // A character that is no hex digit counts as 0 and still takes its place in the pair, so 4G
    // gives the byte 40.
    return v < 0 ? 0 : v;
  };
  // An odd last digit stands for its high half (<ABC> is AB C0), as PDF readers agree.
  size_t pos = 0;
  for (size_t i = 0; i < n; i += 2)
    s->bytes[pos++] = static_cast<char>(digit(digits[i]) * 16 + (i + 1 < n ? digit(digits[i + 1]) : 0));
  return s;
}

// A NULL string gives empty text rather than NULL, so a NULL result always means the allocation
// failed.
ichar* zpString2ichar(const ZPString* string) {
  size_t length = string ? string->length : 0;
  if (length > (SIZE_MAX - 2) / 2) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpString2ichar");
    return nullptr;
  }
  ichar* text = static_cast<ichar*>(dvkMalloc(2 * length + 2, "istrdupc"));
  if (!text) {
    DVKERR(DVK_ERR_NO_MEMORY, "zpString2ichar");
    return nullptr;
  }
  // Never more units than bytes, so the block always holds the text and its terminator.
  istrncpyc(text, string ? string->bytes : nullptr, length);
  return text;
}

// Copies the raw bytes without conversion, so a UTF-16 string keeps its FE FF mark and its zero
// bytes. The added terminator marks the true end only when the string holds no zero byte itself.
char* zpString2char(const ZPString* string) {
  if (!string) return nullptr;
  char* text = static_cast<char*>(dvkMalloc(string->length + 1, "zpString2char"));
  if (!text) return nullptr;
  if (string->length) memcpy(text, string->bytes, string->length);
  text[string->length] = 0;
  return text;
}

// Goes through 16-bit text so that both the single-byte and the marked two-byte forms come out as
// UTF-8. The result belongs to the caller.
char* zpObjGetUTF8(const ZPObj* value) {
  if (!value || value->kind != ZPOBJ_STRING || !value->payload.str) return nullptr;
  ichar* text = zpString2ichar(value->payload.str);
  if (!text) return nullptr;
  char* utf8 = istrtoUTF8Alloc(text);
  free(text);
  return utf8;
}

// ---------------------------------------------------------------------------------------------
// Character arrays

ZPCharArray* zpCharArrayCreate(DVKChain* pool, size_t n, const char* tag) { return allocCharArray(pool, n, tag); }

ZPCharArray* zpCharArrayCreateFrom(DVKChain* pool, const ZPChar* chars, size_t n) {
  // The entries are left uncleared only when the copy below overwrites them all; with NULL `chars`
  // the array holds n zeroed entries.
  ZPCharArray* a = allocCharArray(pool, n, "zpstring", !(chars && n));
  if (a && chars && n) memcpy(a->chars, chars, n * sizeof(ZPChar));
  return a;
}

ZPCharArray* zpCharArrayJoin(const ZPCharArray* a, const ZPCharArray* b) {
  if (!a || !b) return nullptr;
  // With both counts at most SIZE_MAX / 2 their sum cannot wrap, so allocCharArray checks the true
  // total.
  if (a->count > SIZE_MAX / 2 || b->count > SIZE_MAX / 2) return nullptr;
  ZPCharArray* joined = allocCharArray(nullptr, a->count + b->count, "zpCharArrayJoin", false);
  if (!joined) return nullptr;
  entriesCopied += a->count + b->count;
  if (a->count) memcpy(joined->chars, a->chars, a->count * sizeof(ZPChar));
  if (b->count) memcpy(joined->chars + a->count, b->chars, b->count * sizeof(ZPChar));
  return joined;
}

int zpCharArrayAppend(ZPCharArray** array, const ZPCharArray* extra) {
  if (!array || !*array || !extra || extra->count == 0) return 0;
  ZPCharArray* a = *array;
  uint64_t need = a->count + extra->count;
  if (need > a->capacity) {
    // At least doubles: with count and capacity 4, appending 1 entry gives need 5 and capacity 8.
    // A large run takes exactly what it needs: appending 20 gives 24.
    uint64_t capacity = std::max<uint64_t>(need, a->capacity * 2);
    // need < a->count detects a wrapped sum. The second test keeps the byte size passed to
    // dvkRealloc from wrapping.
    if (need < a->count || capacity > (SIZE_MAX - sizeof(ZPCharArray)) / sizeof(ZPChar)) {
      DVKERR(DVK_ERR_NO_MEMORY, "zpCharArrayAppend");
      return DVK_ERR_NO_MEMORY;
    }
    auto* grown = static_cast<ZPCharArray*>(
        dvkRealloc(a, sizeof(ZPCharArray) + capacity * sizeof(ZPChar), "zpCharArrayAppend"));
    if (!grown) return DVK_ERR_NO_MEMORY;
    // The block may have moved, so the old `chars` address must be replaced before anything is
    // written through it.
    grown->chars = reinterpret_cast<ZPChar*>(grown + 1);
    grown->capacity = capacity;
    entriesCopied += grown->count;
    a = grown;
    *array = a;
  }
  entriesCopied += extra->count;
  memcpy(a->chars + a->count, extra->chars, extra->count * sizeof(ZPChar));
  a->count = need;
  return 0;
}

uint64_t zpCharArrayEntriesCopied() { return entriesCopied; }

ZPCharArray* zpCharArrayFromBytes(const ZPString* string, DVKChain* pool) {
  if (!string) return nullptr;
  // Cleared on allocation because the loop sets only code and unicode; `data` must read as zeros.
  ZPCharArray* a = allocCharArray(pool, string->length, "zpCharArrayFromBytes");
  if (!a) return nullptr;
  // Read as unsigned so that byte E9 becomes 0x00E9 and is not sign-extended to 0xFFE9.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(string->bytes);
  for (uint64_t i = 0; i < string->length; i++) a->chars[i].code = a->chars[i].unicode = bytes[i];
  return a;
}

// Bytes 01 02 03 give the codes 0x0102 and 0x0003 and return 2. Calling with a NULL array first
// tells how many slots to create.
size_t zpCharArrayFromString2(ZPCharArray* array, const ZPString* string) {
  if (!string) return 0;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(string->bytes);
  size_t count = 0;
  for (uint64_t i = 0; i < string->length; i += 2) {
    uint16_t code;
    if (i + 1 < string->length) {
      code = static_cast<uint16_t>(b[i] << 8 | b[i + 1]);
    } else {
      dvkTrace(__FILE__, __LINE__, "Run out of chars for 2-byte mapping\n");
      code = b[i];
    }
    // Never past the slots the array has.
    if (array && count < array->capacity) {
      array->chars[count].code = code;
      array->chars[count].unicode = code;
    }
    count++;
  }
  // The number of codes in the string, which can exceed the slots filled. array->count is left as
  // it was.
  return count;
}

// ---------------------------------------------------------------------------------------------
// Operators

int zpStringOp(ZPParseContext* context, ZPObj* /*op*/) {
  ZPObj* top = zpParseContextPop(context);
  if (!top) return dvkErrorCodeOr(DVK_ERR_STACK_UNDERFLOW);
  if (top->kind != ZPOBJ_INT) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "Integer required for 'string'");
    return DVK_ERR_TYPE_CHECK;
  }
  // The range is checked before the cast to size_t, which would turn -1 into an enormous length.
  if (top->payload.i < 0 || top->payload.i > INT32_MAX) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "string");
    return DVK_ERR_OUT_OF_RANGE;
  }
  // The string lives in the context's pool, so nothing here frees it, even if the push fails.
  ZPString* s = zpStringCreate(zpParseContextGetPool(context), nullptr, static_cast<size_t>(top->payload.i));
  if (!s) return DVK_ERR_NO_MEMORY;
  ZPObj value;
  zpObjSetString(s, &value);
  return zpParseContextPush(context, &value);
}

int zpReadStringOp(ZPParseContext* context, ZPObj* /*op*/) {
  ZPObj* top = zpParseContextPop(context);
  if (!top) return DVK_ERR_STACK_UNDERFLOW;
  // Copied by value, because the slot `top` points at may be reused once the stack is popped or
  // pushed again.
  ZPObj string = *top;
  ZPObj* below = zpParseContextPop(context);
  if (!below) return DVK_ERR_STACK_UNDERFLOW;
  ZPObj file = *below;
  if (string.kind != ZPOBJ_STRING || !string.payload.str) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "String required for readstring");
    return DVK_ERR_TYPE_CHECK;
  }
  if (file.kind != ZPOBJ_STREAM || !file.payload.stream) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "File required for readstring");
    return DVK_ERR_TYPE_CHECK;
  }
  ZPStream* stream = file.payload.stream;
  ZPString* s = string.payload.str;
  // The byte after the token readstring (a single space) belongs to no data.
  zpFeedGetc(zpStreamGetFeed(stream));
  uint64_t wanted = s->length;
  uint64_t got = 0;
  while (got < wanted) {
    int64_t chunk = static_cast<int64_t>(wanted - got > (uint64_t(1) << 30) ? (uint64_t(1) << 30) : wanted - got);
    int64_t n = zpStreamRead(stream, s->bytes + got, chunk);
    // End of data and a read error both end the loop; either shows up as a short count, not as an
    // error code.
    if (n <= 0) break;
    got += static_cast<uint64_t>(n);
  }
  // The caller's own string is filled in place and shortened to what arrived. If 10 bytes are
  // wanted and 6 come, its length becomes 6 and false is pushed.
  s->length = got;
  // The string goes first so that the boolean ends on top of the stack. A zero-length string
  // reports true, since 0 of 0 bytes were read.
  int rc = zpParseContextPush(context, &string);
  if (rc) return rc;
  ZPObj filled;
  zpObjSetBool(got == wanted, &filled);
  return zpParseContextPush(context, &filled);
}
