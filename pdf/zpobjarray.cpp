// The table of loaded indirect objects and the `R` operator.
#include "pdf/zpobjarray.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfobject_internal.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpxref.h"
#include "pdf/zpxref_internal.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"

namespace {
std::atomic<uint64_t> g_tableSerial{0};
}

namespace {

// Moves the slots the table holds so that `front` free slots come before its first entry.
void placeEntries(ZPObjArray* table, int32_t front) {
  ZPObjEntry* base = reinterpret_cast<ZPObjEntry*>(table->buffer->data);
  memmove(base + front, table->entries, static_cast<size_t>(table->count) * sizeof(ZPObjEntry));
  table->front = front;
  table->entries = base + front;
}

// Frees slot `lo` for a new entry, the entries from `lo` on moving up by one. The free slots lie on
// both sides of the entries and the shorter side moves: objects read in falling numbers (a page
// tree numbered downwards) go in at the front as cheaply as rising ones go at the end, where a
// table open at one end only would move all it holds for each. False when the table cannot grow.
bool makeRoom(ZPObjArray* table, int32_t lo) {
  int32_t count = table->count;
  int32_t back = table->capacity - table->front - count;
  bool toFront = lo < count - lo;
  if (count + 1 >= table->capacity || (toFront ? table->front : back) == 0) {
    int32_t free = table->capacity - count;
    if (count + 1 >= table->capacity || free < count / 4) {
      // Doubling keeps the moves of a growing table linear in all.
      int64_t grown = table->capacity ? 2 * int64_t(table->capacity) : int64_t(ZPOBJARRAY_GROW);
      if (grown > INT32_MAX / 2) {
        DVKERR(DVK_ERR_NO_MEMORY, "object table");
        return false;
      }
      std::vector<ZPObjEntry> cleared(static_cast<size_t>(grown - table->capacity));
      memset(cleared.data(), 0, cleared.size() * sizeof(ZPObjEntry));
      if (dvkBufferAppend(table->buffer, cleared.data(), cleared.size() * sizeof(ZPObjEntry)) != 0) return false;
      // The data may have moved.
      table->entries = reinterpret_cast<ZPObjEntry*>(table->buffer->data) + table->front;
      table->capacity = static_cast<int32_t>(grown);
      free = table->capacity - count;
    }
    // The free slots go where the table grows: all after it while it grows at the end, otherwise
    // half before it.
    placeEntries(table, lo == count ? 0 : free / 2);
    back = table->capacity - table->front - count;
  }
  if ((toFront && table->front > 0) || back == 0) {
    memmove(table->entries - 1, table->entries, static_cast<size_t>(lo) * sizeof(ZPObjEntry));
    table->entries--;
    table->front--;
  } else {
    memmove(&table->entries[lo + 1], &table->entries[lo], static_cast<size_t>(count - lo) * sizeof(ZPObjEntry));
  }
  table->count++;
  return true;
}

}  // namespace

ZPObjArray* zpObjArrayCreate() {
  ZPObjArray* table = static_cast<ZPObjArray*>(dvkCalloc(sizeof(ZPObjArray), "Named Object Array"));
  if (!table) return nullptr;
  table->serial = g_tableSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  table->buffer = dvkBufferCreateX();
  if (!table->buffer) {
    free(table);
    return nullptr;
  }
  return table;
}

void zpObjArrayFree(ZPDoc* doc) {
  if (!doc || !zpDocFile(doc)->objects) return;
  ZPObjArray* table = zpDocFile(doc)->objects;
  for (int32_t i = 0; i < table->count; i++) {
    ZPObj* v = table->entries[i].value;
    if (v && v->kind == ZPOBJ_STREAM && v->payload.stream && v->payload.stream->doc == doc)
      zpStreamCloseFeeds(v->payload.stream);
  }
  zpxref::forgetObjectStreams(doc);
  dvkProgressMessage(zpGetTLocalProgress(), 1, "%s", "");
  dvkBufferFree(table->buffer);
  free(table);
  zpDocFile(doc)->objects = nullptr;
}

ZPObjEntry* zpObjArrayGetEntry(ZPObjArray* table, int32_t index) {
  if (!table || index < 0 || index >= table->count) return nullptr;
  return &table->entries[index];
}

int32_t zpObjArrayFind(ZPDoc* doc, uint32_t number, uint32_t generation, int insert) {
  if (!doc || !zpDocFile(doc)->objects) return -1;
  ZPObjArray* table = zpDocFile(doc)->objects;
  uint32_t ref = zpRefPack(number, generation);
  // Bisection over the packed values, ordered as unsigned numbers.
  int32_t lo = 0;
  int32_t hi = table->count;
  // A table that holds every object from number 0 or 1 on has an object at or next to its number.
  for (int64_t guess = int64_t(number) - 1; guess <= int64_t(number); guess++)
    if (guess >= 0 && guess < hi && table->entries[guess].ref == ref) return static_cast<int32_t>(guess);
  // Objects are mostly read in the order of their numbers: a new one then goes at the end.
  if (hi > 0 && table->entries[hi - 1].ref < ref) lo = hi;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    uint32_t r = table->entries[mid].ref;
    if (r == ref) return mid;
    if (r < ref)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (!insert) return -1;
  if (!makeRoom(table, lo)) return -1;
  table->entries[lo].ref = ref;
  table->entries[lo].state = 0;
  table->entries[lo].value = nullptr;
  return lo;
}

int32_t zpDocFindObjIndex(ZPDoc* doc, uint32_t ref) {
  int32_t i = zpObjArrayFind(doc, zpRefNumber(ref), zpRefGen(ref), 0);
  if (i < 0) return -1;
  ZPObjEntry* e = &zpDocFile(doc)->objects->entries[i];
  if (!e->value) {
    if (e->state)
      dvkTrace(__FILE__, __LINE__, "Trying to get object already serialised and freed - %d %d obj\n",
               zpRefNumber(ref), zpRefGen(ref));
    return -1;
  }
  return i;
}

ZPObj* zpDocGetObj(ZPDoc* doc, uint32_t ref) {
  ZPFile* file = zpDocFile(doc);
  if (!file || !file->objects) return nullptr;
  int32_t i = zpDocFindObjIndex(doc, ref);
  if (i >= 0) return file->objects->entries[i].value;
  DVKChain* pool = file->parseContext ? zpParseContextGetPool(file->parseContext) : nullptr;
  return zpDocLoadObjRepair(doc, ref, pool ? pool : file->pool);
}

namespace {

// A page dictionary forgotten is read again as another one.
void forgetting(ZPDoc* doc, const ZPObj* value) {
  if (value && value->kind == ZPOBJ_DICT) zpFileResourceLinksChanged(zpDocFile(doc));
}

}  // namespace

int zpDocPutObj(ZPDoc* doc, uint32_t number, uint32_t generation, const ZPObj* value) {
  if (!doc || !value) return 0;
  if (!zpDocFile(doc)->objects) {
    int rc = dvkErrorGetCode();
    if (rc) return rc;
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "zpDocPutObj");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  return zpDocSetObj(doc, number, generation, value);
}

int zpDocSetObj(ZPDoc* doc, uint32_t number, uint32_t generation, const ZPObj* value) {
  if (!doc || !value || !zpDocFile(doc)->objects) return 0;
  if (number > ZP_REF_MAX_NUMBER || generation > ZP_REF_MAX_GEN) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Object id [%u]", number);
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPObj* record = static_cast<ZPObj*>(dvkChainAllocr(zpDocFile(doc)->pool, sizeof(ZPObj)));
  if (!record) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  *record = *value;
  int32_t i = zpObjArrayFind(doc, number, generation, 1);
  if (i < 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  uint32_t ref = zpRefPack(number, generation);
  zpDocFile(doc)->objects->entries[i].ref = ref;
  // A stream of this document that the new value replaces lets go of the data it opened (a
  // repaired file can define an object again); the stream itself lives in the document's pool.
  if (ZPObj* old = zpDocFile(doc)->objects->entries[i].value;
      old && old->kind == ZPOBJ_STREAM && old->payload.stream && old->payload.stream->doc == doc &&
      !(value->kind == ZPOBJ_STREAM && value->payload.stream == old->payload.stream))
    zpStreamCloseFeeds(old->payload.stream);
  if (ZPObj* old = zpDocFile(doc)->objects->entries[i].value;
      old && old->kind == ZPOBJ_DICT && !(record->kind == ZPOBJ_DICT && record->payload.dict == old->payload.dict))
    zpFileResourceLinksChanged(zpDocFile(doc));
  zpDocFile(doc)->objects->entries[i].value = record;
  switch (record->kind) {
    case ZPOBJ_DICT:
      zpDictSetID(record->payload.dict, ref);
      break;
    case ZPOBJ_STREAM:
      zpDictSetID(zpStreamGetDict(record->payload.stream), ref);
      break;
    case ZPOBJ_ARRAY:
      if (record->payload.array) record->payload.array->id = ref;
      break;
    default:
      break;
  }
  return 0;
}

ZPObj* zpDocAddObj(ZPDoc* doc, const ZPObj* value, uint32_t* outRef) {
  if (outRef) *outRef = 0;
  if (!doc || !value || !zpDocFile(doc)->objects) return nullptr;
  uint32_t ref = zpXRefNewRef(doc);
  if (!ref) return nullptr;
  if (zpDocPutObj(doc, zpRefNumber(ref), zpRefGen(ref), value) != 0) return nullptr;
  int32_t i = zpDocFindObjIndex(doc, ref);
  if (i < 0) return nullptr;
  if (outRef) *outRef = ref;
  return zpDocFile(doc)->objects->entries[i].value;
}

void zpDocForgetObj(ZPDoc* doc, uint32_t ref) {
  int32_t i = zpObjArrayFind(doc, zpRefNumber(ref), zpRefGen(ref), 0);
  if (i < 0) return;
  forgetting(doc, zpDocFile(doc)->objects->entries[i].value);
  zpDocFile(doc)->objects->entries[i].value = nullptr;
}

void zpDocFreeObj(ZPDoc* doc, uint32_t ref) {
  int32_t i = zpObjArrayFind(doc, zpRefNumber(ref), zpRefGen(ref), 0);
  if (i < 0) return;
  ZPObj* v = zpDocFile(doc)->objects->entries[i].value;
  forgetting(doc, v);
  if (v && v->kind == ZPOBJ_STREAM && v->payload.stream && v->payload.stream->doc == doc) {
    zpxref::forgetObjectStream(v->payload.stream);
    zpStreamCloseFeeds(v->payload.stream);
    zpStreamFree(v->payload.stream);
  }
  zpDocFile(doc)->objects->entries[i].value = nullptr;
}

int zpDocGetObjState(ZPDoc* doc, uint32_t ref) {
  if (zpXRefGetState(doc, ref) != 0) return 1;
  int32_t i = zpObjArrayFind(doc, zpRefNumber(ref), zpRefGen(ref), 0);
  return i < 0 ? 0 : zpDocFile(doc)->objects->entries[i].state;
}

void zpDocSetObjState(ZPDoc* doc, uint32_t ref, int state) {
  if (state == 0 && zpXRefGetState(doc, ref) != 255) zpXRefSetState(doc, ref, 0);
  int32_t i = zpObjArrayFind(doc, zpRefNumber(ref), zpRefGen(ref), 0);
  if (i >= 0) zpDocFile(doc)->objects->entries[i].state = static_cast<uint8_t>(state);
}

void zpDocClearObjStates(ZPDoc* doc) {
  if (!doc) return;
  zpXRefClearStates(doc);
  if (ZPObjArray* objects = zpDocFile(doc)->objects)
    for (int32_t i = 0; i < objects->count; i++) objects->entries[i].state = 0;
  zpXRefClearStates(doc);
}

int zpObjIsSimple(const ZPObj* value) {
  if (!value) return 1;
  switch (value->kind) {
    case ZPOBJ_DICT:
    case ZPOBJ_REF:
    case ZPOBJ_STREAM:
    case ZPOBJ_ARRAY:
      return 0;
    default:
      return 1;
  }
}

int zpRefOp(ZPParseContext* context, ZPObj* /*op*/) {
  ZPObj* p = zpParseContextPop(context);
  if (!p) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "'R' keyword");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  ZPObj generation = *p;
  p = zpParseContextPop(context);
  if (!p) {
    DVKERR(DVK_ERR_STACK_UNDERFLOW, "'R' keyword");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  ZPObj number = *p;
  if (number.kind != ZPOBJ_INT || generation.kind != ZPOBJ_INT) {
    DVKERR(DVK_ERR_SYNTAX, "'R' expects integer arguments");
    return DVK_ERR_SYNTAX;
  }
  // Numbers and generations outside the packed range would alias other objects.
  if (number.payload.i < 0 || number.payload.i > ZP_REF_MAX_NUMBER ||
      generation.payload.i < 0 || generation.payload.i > ZP_REF_MAX_GEN) {
    dvkTrace(__FILE__, __LINE__, "Possibly bogus object id: 0x%x\n", static_cast<uint32_t>(number.payload.i));
    DVKERR(DVK_ERR_OUT_OF_RANGE, "Object id [%lld]", static_cast<long long>(number.payload.i));
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPObj ref;
  zpObjSetRef(zpRefPack(static_cast<uint32_t>(number.payload.i), static_cast<uint32_t>(generation.payload.i)), &ref);
  return zpParseContextPush(context, &ref);
}
