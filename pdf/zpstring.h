// PDF strings (counted bytes with a hex flag), their conversion to and from 16-bit text, and the
// character arrays of text visuals.
#pragma once
#include <cstddef>
#include <cstdint>
#include "runtime/dvktypes.h"
#include "pdf/zpfobject.h"

struct DVKChain;

// The bytes follow the record in the same block; `bytes` points at them.
struct ZPString {
  uint8_t hex;       // 1: written in hexadecimal
  uint64_t length;   // number of bytes
  char* bytes;       // no terminator is guaranteed
};

// One character of a text visual: 28 bytes.
struct ZPChar {
  uint16_t code;
  uint16_t unicode;
  uint8_t data[24];  // filled by the subsystems that use the array
};
static_assert(sizeof(ZPChar) == 28, "a character of a character array is 28 bytes");

struct ZPCharArray {
  uint64_t count;
  uint64_t capacity;
  ZPChar* chars;
};

// ---- Strings (NULL pool: the heap, freed with free()) -----------------------------------------
ZPString* zpStringCreate(DVKChain* pool, const void* bytes, size_t n);
ZPString* zpStringCreateEmpty(DVKChain* pool, size_t n);
// FE FF and the n units high byte first.
ZPString* zpStringCreateFromIChar(DVKChain* pool, const ichar* text, size_t n);
// Single bytes when every unit is below 128, else the UTF-16BE form.
ZPString* zpStringCreateFromIStr(DVKChain* pool, const ichar* text, size_t n);
// A PDF text string of UTF-8 text (NULL: empty), as zpStringCreateFromIStr makes it.
ZPString* zpStringCreateFromUTF8(DVKChain* pool, const char* utf8);
ZPString* zpStringCreateFromHex(DVKChain* pool, const char* digits, size_t n);
// New 16-bit text under the PDF text-string rule (FE FF / FF FE marks); caller frees.
ichar* zpString2ichar(const ZPString* string);
char* zpString2char(const ZPString* string);
char* zpObjGetUTF8(const ZPObj* value);

// ---- Character arrays ------------------------------------------------------------------------
ZPCharArray* zpCharArrayCreate(DVKChain* pool, size_t n, const char* tag);
ZPCharArray* zpCharArrayCreateFrom(DVKChain* pool, const ZPChar* chars, size_t n);
ZPCharArray* zpCharArrayJoin(const ZPCharArray* a, const ZPCharArray* b);
// Appends extra's entries to a heap array (its entries following the record, as zpCharArrayCreate
// makes them), growing it by doubling so that appending run after run stays linear; *array may move.
// 0, or DVK_ERR_NO_MEMORY with *array unchanged.
int zpCharArrayAppend(ZPCharArray** array, const ZPCharArray* extra);
// Entries this thread's joins and appends have copied since the thread began (a grown array counts
// its old entries again): lets a test see that building a long run copies it a few times, not once
// per piece.
uint64_t zpCharArrayEntriesCopied();
// One entry per byte, code and Unicode value the byte, the rest clear; in pool (NULL: the heap).
ZPCharArray* zpCharArrayFromBytes(const ZPString* string, DVKChain* pool = nullptr);
// (The codes of a string as a CMap's code-space ranges cut them are with the CMaps, in
// fonts/zpcmap.h.)
// Big-endian two-byte codes (a last odd byte is a code by itself); a NULL array only counts.
size_t zpCharArrayFromString2(ZPCharArray* array, const ZPString* string);

// ---- Operators -------------------------------------------------------------------------------
int zpReadStringOp(ZPParseContext* context, ZPObj* op);  // "readstring"
int zpStringOp(ZPParseContext* context, ZPObj* op);      // "string"
