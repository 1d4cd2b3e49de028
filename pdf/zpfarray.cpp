// Arrays and procedures: items, growth, and the array operators of the interpreter.
#include "pdf/zpfarray.h"

#include <cstdlib>
#include <cstring>

#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfobject_internal.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

namespace {

// Implements growable arrays of values and the interpreter operators that build and use them. The
// record and its items come from one pool, or from the heap when there is none. Items up to count
// are in use and slots up to capacity are allocated; append and insert grow the block, clear a
// slot and store through the common setter, which looks after values living in other pools. The
// bracket operators push a numbered mark, let operands gather above it, then move them into a new
// array; braces do the same and turn the result into a procedure.
void indexError(int32_t i) { DVKERR(DVK_ERR_OUT_OF_RANGE, zpGStrTr("Array index '%d'"), i); }

ZPObj* allocItems(DVKChain* pool, int32_t n) {
  size_t size = static_cast<size_t>(n) * sizeof(ZPObj);
  return static_cast<ZPObj*>(pool ? dvkChainAllocr(pool, size) : dvkMalloc(size, "zpArrayCreate items"));
}

// All-zero bytes are the null value, so a cleared slot reads as null.
void clearItems(ZPObj* items, int32_t n) {
  if (n > 0) memset(items, 0, static_cast<size_t>(n) * sizeof(ZPObj));
}

}  // namespace

ZPArray* zpArrayCreateInPool(ZPDoc* doc, int32_t n, DVKChain* pool) {
  if (n < 0) {
    indexError(n);
    return nullptr;
  }
  ZPArray* array = static_cast<ZPArray*>(pool ? dvkChainAllocr(pool, sizeof(ZPArray))
                                              : dvkMalloc(sizeof(ZPArray), "zpArrayCreate"));
  if (!array) return nullptr;
  memset(array, 0, sizeof(ZPArray));
  // On the heap a block of size 0 is refused, so an empty heap array cannot be made.
  ZPObj* items = allocItems(pool, n);
  if (!items) {
    // Pool memory is not given back singly; it goes when the pool is released. Only the heap
    // record needs freeing.
    if (!pool) free(array);
    return nullptr;
  }
  clearItems(items, n);
  array->doc = doc;
  array->pool = pool;
  array->count = n;
  array->capacity = n;
  array->items = items;
  return array;
}

ZPArray* zpArrayCreate(ZPDoc* doc, int32_t n) {
  if (!doc) return nullptr;
  ZPFile* file = zpDocFile(doc);
  // While something is being parsed the array belongs to the parse context's pool, otherwise to
  // the file's main pool, which also steps in when the context has none.
  DVKChain* pool = file->parseContext ? zpParseContextGetPool(file->parseContext) : file->pool;
  return zpArrayCreateInPool(doc, n, pool ? pool : file->pool);
}

int32_t zpArrayGetCount(const ZPArray* array) { return array ? array->count : 0; }

int32_t zpObjGetArrayCount(const ZPObj* value) {
  // Errors are cleared first so that a caller can tell the 0 of an empty array from the 0 of a
  // value that is no array.
  dvkErrorClear();
  if (!value || value->kind != ZPOBJ_ARRAY || !value->payload.array) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "Not an array");
    return 0;
  }
  return value->payload.array->count;
}

ZPObj* zpArrayGet(ZPArray* array, int32_t i) {
  if (!array) return nullptr;
  if (i < 0 || i >= array->count) {
    indexError(i);
    return nullptr;
  }
  ZPObj* item = &array->items[i];
  // The result then points to the document's object and not into items, so writing through it does
  // not change this slot.
  if (item->kind == ZPOBJ_REF) return zpDocGetObj(array->doc, item->payload.ref);
  return item;
}

ZPObj* zpArrayObjGet(const ZPObj* value, int32_t i) {
  ZPArray* array = zpObjGetArray(value);
  ZPObj* item = array ? zpArrayGet(array, i) : nullptr;
  // A wrong type, a bad index and an unresolved reference all read as the null value, so callers
  // need no NULL check.
  return item ? item : zpObjNull();
}

int zpArraySet(ZPArray* array, int32_t i, const ZPObj* value) {
  // The bound is capacity, not count: with count 3 and capacity 8, slot 5 can be set, but
  // zpArrayGet refuses it and count stays 3.
  if (!array || i < 0 || i >= array->capacity) {
    indexError(i);
    return DVK_ERR_OUT_OF_RANGE;
  }
  // A NULL value leaves the slot as it is. Append and insert clear their slot beforehand, so for
  // them NULL adds a null item.
  if (!value) return 0;
  ZPObj stored = *value;
  // These kinds carry a pointer, which must stay valid as long as the array does. A value whose
  // memory is already in the array's pool is stored directly.
  if ((stored.kind == ZPOBJ_DICT || stored.kind == ZPOBJ_STRING || stored.kind == ZPOBJ_ARRAY) &&
      stored.payload.p && !dvkChainContains(array->pool, stored.payload.p)) {
    if (array->pool && array->doc && array->pool == zpDocFile(array->doc)->pool) {
      // A record of the main pool must not point into a pool that is released before it.
      int rc = zpValueCopyToDoc(array->doc, value, &stored);
      // Returning before the store leaves the old item in place.
      if (rc) return rc;
    } else {
      // The value is stored uncopied here, so its owner has to outlive this array.
      dvkTrace(__FILE__, __LINE__, "Recording doc mem object in page mem array\n");
    }
  }
  array->items[i] = stored;
  return 0;
}

int zpArrayGrow(ZPArray* array, int32_t n) {
  if (!array) return 0;
  // Written as a subtraction so that the test itself cannot overflow; n is the number of slots to
  // add, not the new total.
  if (n < 0 || n > INT32_MAX - array->capacity) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "zpArrayGrow");
    return DVK_ERR_LIMIT_CHECK;
  }
  if (n == 0) return 0;
  int32_t capacity = array->capacity + n;
  ZPObj* items = allocItems(array->pool, capacity);
  // The array is still untouched here, so a failed growth loses nothing.
  if (!items) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // Slots past the count that were already set stay set.
  if (array->capacity > 0) memcpy(items, array->items, static_cast<size_t>(array->capacity) * sizeof(ZPObj));
  clearItems(items + array->capacity, n);
  // A block from a pool stays allocated until the pool goes. In both cases item pointers taken
  // before the growth no longer refer to the array's slots.
  if (!array->pool) free(array->items);
  array->items = items;
  array->capacity = capacity;
  return 0;
}

int zpArrayAppend(ZPArray* array, const ZPObj* value) {
  if (!array) return 0;
  if (array->count == array->capacity) {
    // Doubling makes the capacity go 0, 4, 8, 16, so a long run of appends copies little.
    int rc = zpArrayGrow(array, array->capacity ? array->capacity : 4);
    if (rc) return rc;
  }
  int32_t i = array->count++;
  // The slot may still hold an item left behind by a delete or clear.
  clearItems(&array->items[i], 1);
  int rc = zpArraySet(array, i, value);
  // The count is taken back when the store fails, so the array looks as it did before, though its
  // capacity may have grown.
  if (rc) array->count--;
  return rc;
}

int zpArrayInsert(ZPArray* array, int32_t i, const ZPObj* value) {
  if (!array) return 0;
  if (i < 0 || i > array->count) {
    indexError(i);
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (array->count == array->capacity) {
    // Grows by a single slot, so repeated inserts into a full array copy all items each time;
    // append is the cheaper way to build one.
    int rc = zpArrayGrow(array, 1);
    if (rc) return rc;
  }
  // memmove is needed because the ranges overlap. Inserting at 1 into three items moves items 1
  // and 2 to 2 and 3; at i = count nothing moves and the insert acts as an append.
  memmove(&array->items[i + 1], &array->items[i], static_cast<size_t>(array->count - i) * sizeof(ZPObj));
  array->count++;
  clearItems(&array->items[i], 1);
  int rc = zpArraySet(array, i, value);
  if (rc) {
    // Closes the gap again: count already includes the new slot, so count - 1 - i is the number of
    // items moved up before.
    memmove(&array->items[i], &array->items[i + 1], static_cast<size_t>(array->count - 1 - i) * sizeof(ZPObj));
    array->count--;
  }
  return rc;
}

int zpArrayDelete(ZPArray* array, int32_t i) {
  if (!array || i < 0 || i >= array->count) {
    zpValueErrorT(DVK_ERR_OUT_OF_RANGE, "array delete");
    return DVK_ERR_OUT_OF_RANGE;
  }
  // With count 5, deleting item 1 moves three items down, and deleting item 4 moves none. The last
  // slot keeps its old bytes beyond the new count.
  memmove(&array->items[i], &array->items[i + 1], static_cast<size_t>(array->count - 1 - i) * sizeof(ZPObj));
  array->count--;
  return 0;
}

void zpArrayClear(ZPArray* array) {
  // Items and capacity stay, so the memory is used again by later appends.
  if (array) array->count = 0;
}

int32_t zpArrayFind(ZPArray* array, const ZPObj* value) {
  if (!array) return -1;
  for (int32_t i = 0; i < array->count; i++) {
    ZPObj* item = zpArrayGet(array, i);
    // An item that cannot be fetched ends the search, even if a match would follow.
    if (!item) return -1;
    if (zpObjEqual(item, value)) return i;
  }
  return -1;
}

int zpArrayAddUniqueInt(ZPArray* array, int32_t value) {
  if (!array) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpArrayAddUniqueInt");
    return DVK_ERR_INVALID_ARG;
  }
  ZPObj item;
  zpObjSetInt(value, &item);
  // The search resolves references, so a reference to an equal integer also counts as present.
  if (zpArrayFind(array, &item) >= 0) return 0;
  return zpArrayAppend(array, &item);
}

int zpArrayGetMatrix(float* six, ZPArray* array) {
  if (!six || !array || array->count < 6) {
    indexError(array ? array->count : 0);
    return DVK_ERR_OUT_OF_RANGE;
  }
  for (int i = 0; i < 6; i++) {
    // Slots are read directly, without zpArrayGet. On a failure at item 3 the first three floats
    // have already been written.
    int rc = getRealFromObj(&six[i], &array->items[i]);
    if (rc) return rc;
  }
  return 0;
}

void zpArrayDump(ZPArray* array) {
  if (!array) return;
  dvkTrace(__FILE__, __LINE__, "%s%d : [ \n", "", array->count);
  for (int32_t i = 0; i < array->count; i++) dvkTrace(__FILE__, __LINE__, "%s%3d. %s\n", "", i, "...");
  dvkTrace(__FILE__, __LINE__, "]\n");
}

// ---------------------------------------------------------------------------------------------
// Operators

namespace {

ZPObj makeMark(uint8_t kind, int32_t depth) {
  ZPObj mark;
  mark.kind = kind;
  mark.payload.raw = 0;
  mark.payload.i = depth;
  return mark;
}

// The PostScript procedures of a Type 1 font's OtherSubrs are skipped unread: the raw bytes of
// the stream are read until the brackets balance, or the data ends.
void skipBracketed(ZPParseContext* context) {
  ZPFeed* feed = zpParseContextGetStream(context);
  if (!feed) return;
  // The opening bracket has been consumed already, hence 1. For the remaining bytes "a [b] c]" the
  // depth goes 1, 2, 1, 0 and the reading stops just after the last bracket.
  int depth = 1;
  while (depth > 0) {
    int c = zpFeedGetc(feed);
    if (c < 0) break;
    if (c == '[') depth++;
    if (c == ']') depth--;
  }
}

}  // namespace

int zpArrayBeginOp(ZPParseContext* context, ZPObj* op) {
  if (!context) return 0;
  ZPObj* top = zpParseContextPeek(context, 0);
  // The name on top is the key whose value is about to be read. Inside a procedure the shortcut is
  // not taken.
  if (top && top->kind == ZPOBJ_NAME && context->procDepth == 0 &&
      strcmp(zpNameGetStr(top->payload.name), "OtherSubrs") == 0) {
    skipBracketed(context);
    ZPObj mark = makeMark(ZPOBJ_ARRAYMARK, context->arrayMarkDepth + 1);
    int rc = zpParseContextPush(context, &mark);
    if (rc) return rc;
    context->arrayMarkDepth++;
    // A single null stands for the skipped contents, so the call below yields an array of one null
    // item and the key gets its value.
    rc = zpParseContextPush(context, zpObjNull());
    if (rc) return rc;
    return zpArrayEndOp(context, op);
  }
  ZPObj mark = makeMark(ZPOBJ_ARRAYMARK, context->arrayMarkDepth + 1);
  int rc = zpParseContextPush(context, &mark);
  // Raised only once the mark is on the stack, so that the depth agrees with the number stored in
  // the topmost mark.
  if (rc == 0) context->arrayMarkDepth++;
  return rc;
}

int zpArrayEndOp(ZPParseContext* context, ZPObj* /*op*/) {
  if (!context) return 0;
  // Stays -1 when there is no mark; the whole stack then becomes the array, since k is opTop + 1.
  int32_t markIndex = -1;
  for (int32_t i = context->opTop; i >= 0; i--) {
    if (context->opStack[i].kind == ZPOBJ_ARRAYMARK) {
      markIndex = i;
      break;
    }
  }
  // The topmost mark must carry the current depth, otherwise brackets and stack have come apart
  // and nothing is popped.
  if (markIndex >= 0 && context->opStack[markIndex].payload.i != context->arrayMarkDepth) {
    zpValueErrorT(DVK_ERR_UNMATCHED_MARK, "Expected array mark not on stack");
    return DVK_ERR_UNMATCHED_MARK;
  }
  // opTop is the index of the top operand. For "[1 2 3]" on an empty stack the mark is at 0 and
  // opTop is 3, so k is 3 and four entries are popped. An inner array has already shrunk to one
  // value by then.
  int32_t k = context->opTop - markIndex;
  ZPArray* array = zpArrayCreateInPool(context->doc, k, zpParseContextGetPool(context));
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The operands are copied before the pop gives up their stack slots.
  if (k > 0) memcpy(array->items, &context->opStack[markIndex + 1], static_cast<size_t>(k) * sizeof(ZPObj));
  zpParseContextPopN(context, k + (markIndex >= 0 ? 1 : 0));
  if (context->arrayMarkDepth > 0) context->arrayMarkDepth--;
  ZPObj value;
  return zpParseContextPush(context, zpObjSetArray(array, &value));
}

int zpProcBeginOp(ZPParseContext* context, ZPObj* op) {
  if (!context) return 0;
  // Set before the array operator runs, which keeps it from treating a brace after OtherSubrs as
  // the skipped bracket case.
  if (context->procDepth == 0) context->procDepth = 1;
  return zpArrayBeginOp(context, op);
}

int zpProcEndOp(ZPParseContext* context, ZPObj* op) {
  int rc = zpArrayEndOp(context, op);
  if (rc) return rc;
  ZPObj* top = zpParseContextPeek(context, 0);
  if (top && top->kind == ZPOBJ_ARRAY && top->payload.array) {
    // The value is changed in place on the stack; execPos 0 makes execution begin at the first
    // item.
    top->kind = ZPOBJ_PROC;
    top->payload.array->execPos = 0;
  }
  return 0;
}

int zpArrayOp(ZPParseContext* context, ZPObj* /*op*/) {
  ZPObj* top = zpParseContextPop(context);
  if (!top) return DVK_ERR_STACK_UNDERFLOW;
  if (top->kind != ZPOBJ_INT) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "Integer required for 'array'");
    return DVK_ERR_TYPE_CHECK;
  }
  // Checked at the payload's full width, before the cast to 32 bits could cut the value.
  if (top->payload.i < 0 || top->payload.i > INT32_MAX) {
    zpValueErrorT(DVK_ERR_OUT_OF_RANGE, "Invalid index");
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPArray* array = zpArrayCreate(context->doc, static_cast<int32_t>(top->payload.i));
  if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPObj value;
  return zpParseContextPush(context, zpObjSetArray(array, &value));
}

int zpArrayGetOp(ZPParseContext* context, ZPObj* /*op*/) {
  ZPObj* top = zpParseContextPop(context);
  if (!top) return DVK_ERR_STACK_UNDERFLOW;
  // Copied by value, so that the next pop or push cannot change the operand.
  ZPObj index = *top;
  ZPObj* below = zpParseContextPop(context);
  if (!below) return DVK_ERR_STACK_UNDERFLOW;
  ZPObj container = *below;
  ZPObj result;
  if ((container.kind == ZPOBJ_ARRAY || container.kind == ZPOBJ_PROC) && container.payload.array) {
    // The operands are off the stack by now and are not put back on an error.
    if (index.kind != ZPOBJ_INT) {
      DVKERR(DVK_ERR_TYPE_CHECK, "get");
      return DVK_ERR_TYPE_CHECK;
    }
    ZPArray* array = container.payload.array;
    if (index.payload.i < 0 || index.payload.i >= array->count) {
      zpValueErrorT(DVK_ERR_OUT_OF_RANGE, "Invalid index");
      return DVK_ERR_OUT_OF_RANGE;
    }
    // The item is pushed as stored: a reference stays a reference, unlike with zpArrayGet.
    result = array->items[index.payload.i];
  } else if (container.kind == ZPOBJ_DICT && container.payload.dict) {
    if (index.kind != ZPOBJ_NAME) {
      DVKERR(DVK_ERR_TYPE_CHECK, "get");
      return DVK_ERR_TYPE_CHECK;
    }
    ZPDictEntry* entry = zpDictFind(container.payload.dict, index.payload.name);
    if (!entry) {
      char text[ZP_SPRINT_SIZE];
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("%s undefined"), zpObjSprint(&index, text));
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    result = entry->value;
  } else {
    DVKERR(DVK_ERR_TYPE_CHECK, "get");
    return DVK_ERR_TYPE_CHECK;
  }
  return zpParseContextPush(context, &result);
}

int zpArrayPutOp(ZPParseContext* context, ZPObj* /*op*/) {
  // Operands come off in reverse: value, then index or key, then container. Nothing is pushed
  // back.
  ZPObj* p = zpParseContextPop(context);
  if (!p) return DVK_ERR_STACK_UNDERFLOW;
  ZPObj value = *p;
  p = zpParseContextPop(context);
  if (!p) return DVK_ERR_STACK_UNDERFLOW;
  ZPObj index = *p;
  p = zpParseContextPop(context);
  if (!p) return DVK_ERR_STACK_UNDERFLOW;
  ZPObj container = *p;
  if ((container.kind == ZPOBJ_ARRAY || container.kind == ZPOBJ_PROC) && container.payload.array) {
    if (index.kind != ZPOBJ_INT) {
      zpValueErrorT(DVK_ERR_TYPE_CHECK, "Integer required for 'put'");
      return DVK_ERR_TYPE_CHECK;
    }
    ZPArray* array = container.payload.array;
    if (index.payload.i < 0 || index.payload.i >= array->count) {
      zpValueErrorT(DVK_ERR_OUT_OF_RANGE, "Invalid index");
      return DVK_ERR_OUT_OF_RANGE;
    }
    // container is a copy, but its payload points to the shared record, so the change shows in
    // each value that refers to this array.
    array->items[index.payload.i] = value;
    return 0;
  }
  if (container.kind == ZPOBJ_DICT && container.payload.dict) {
    if (index.kind != ZPOBJ_NAME) {
      zpValueErrorT(DVK_ERR_TYPE_CHECK, "Name required for dict 'put'");
      return DVK_ERR_TYPE_CHECK;
    }
    return zpDictPut(container.payload.dict, index.payload.name, &value);
  }
  zpValueErrorT(DVK_ERR_TYPE_CHECK, "string 'put' not implemented");
  return DVK_ERR_TYPE_CHECK;
}
