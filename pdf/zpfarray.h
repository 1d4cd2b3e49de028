// PDF arrays and interpreter procedures: growable vectors of values owned by a document and
// allocated from a memory pool. Item access resolves references through the document's objects.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct DVKChain;
struct ZPDoc;

struct ZPArray {
  ZPDoc* doc;
  DVKChain* pool;     // holds the record and its items; NULL means the heap
  uint32_t id;        // packed reference of the indirect object this is; 0 when direct
  int32_t count;      // items in use
  int32_t capacity;   // item slots allocated
  int32_t execPos;    // next item to run while the array is a procedure being executed
  ZPObj* items;
};

// n null items (count and capacity n); NULL pool: the heap, where n = 0 gives NULL.
ZPArray* zpArrayCreateInPool(ZPDoc* doc, int32_t n, DVKChain* pool);
// The same in the current pool of the document's parse context.
ZPArray* zpArrayCreate(ZPDoc* doc, int32_t n);
int32_t zpArrayGetCount(const ZPArray* array);
int32_t zpObjGetArrayCount(const ZPObj* value);
// Item i, a reference resolved; DVK_ERR_OUT_OF_RANGE "Array index '%d'" outside 0..count-1.
ZPObj* zpArrayGet(ZPArray* array, int32_t i);
ZPObj* zpArrayObjGet(const ZPObj* value, int32_t i);
int zpArraySet(ZPArray* array, int32_t i, const ZPObj* value);
int zpArrayAppend(ZPArray* array, const ZPObj* value);
int zpArrayInsert(ZPArray* array, int32_t i, const ZPObj* value);
int zpArrayGrow(ZPArray* array, int32_t n);
int zpArrayDelete(ZPArray* array, int32_t i);
void zpArrayClear(ZPArray* array);
int32_t zpArrayFind(ZPArray* array, const ZPObj* value);
// Appends the integer unless an equal item is there already. 0 or the error code (a NULL array is
// DVK_ERR_INVALID_ARG).
int zpArrayAddUniqueInt(ZPArray* array, int32_t value);
// Items 0 to 5 as floats (as stored); 0, or non-zero when one is not a number or is missing.
int zpArrayGetMatrix(float* six, ZPArray* array);
void zpArrayDump(ZPArray* array);

// ---- Operators -------------------------------------------------------------------------------
int zpArrayBeginOp(ZPParseContext* context, ZPObj* op);  // "["
int zpArrayEndOp(ZPParseContext* context, ZPObj* op);    // "]"
int zpProcBeginOp(ZPParseContext* context, ZPObj* op);   // "{"
int zpProcEndOp(ZPParseContext* context, ZPObj* op);     // "}"
int zpArrayOp(ZPParseContext* context, ZPObj* op);       // "array"
int zpArrayGetOp(ZPParseContext* context, ZPObj* op);    // "get"
int zpArrayPutOp(ZPParseContext* context, ZPObj* op);    // "put"
