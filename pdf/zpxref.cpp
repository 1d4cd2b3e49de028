// The cross-reference table: entries, new object numbers, deletion with a free chain, states and
// unique identifiers.
#include "pdf/zpxref.h"
#include "pdf/zpfile.h"
#include "pdf/zpxref_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "pdf/zpfdict.h"
#include "pdf/zpfobject_internal.h"
#include "pdf/zpobjarray.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"

namespace {

ZPXRef* tableOf(ZPDoc* doc) { return doc ? zpDocFile(doc)->xref : nullptr; }

thread_local uint64_t t_newRefVisits = 0;

ZPXRefEntry* entryOf(ZPDoc* doc, uint32_t ref, int32_t* index = nullptr) {
  ZPXRef* t = tableOf(doc);
  int32_t i = zpXRefFind(t, ref);
  if (index) *index = i;
  return i < 0 ? nullptr : &t->entries[i];
}

// The entry of the object a reference names: a reference of another generation names an object
// that is gone (its number may have been handed to a new object since), never the entry's object.
ZPXRefEntry* objectEntryOf(ZPDoc* doc, uint32_t ref, int32_t* index = nullptr) {
  ZPXRefEntry* e = entryOf(doc, ref, index);
  return e && e->generation == zpRefGen(ref) ? e : nullptr;
}

}  // namespace

int zpXRefCreate(ZPDoc* doc) {
  if (!doc) return 0;
  ZPXRef* t = static_cast<ZPXRef*>(dvkChainAllocr(zpDocFile(doc)->pool, sizeof(ZPXRef)));
  if (!t) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memset(t, 0, sizeof(ZPXRef));
  size_t size = ZPXREF_INITIAL_CAPACITY * sizeof(ZPXRefEntry);
  t->entries = static_cast<ZPXRefEntry*>(dvkChainAllocr(zpDocFile(doc)->pool, size));
  if (!t->entries) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  memset(t->entries, 0, size);
  t->capacity = ZPXREF_INITIAL_CAPACITY;
  // Entry 0 is the head of the free list, as in a table read from a file: objects start at 1.
  t->entries[0].type = 1;
  t->count = 1;
  t->info.kind = ZPOBJ_NULL;
  zpDocFile(doc)->xref = t;
  return 0;
}

void zpXRefSetRootInfo(ZPDoc* doc, uint32_t root, uint32_t info) {
  ZPXRef* t = tableOf(doc);
  if (!t) return;
  t->rootRef = root;
  t->infoRef = info;
}

uint32_t zpDocGetRootRef(ZPDoc* doc) { return tableOf(doc) ? zpDocFile(doc)->xref->rootRef : 0; }
uint32_t zpXRefGetFirstRef(ZPDoc* doc) { return tableOf(doc) ? zpDocFile(doc)->xref->firstRef : 0; }
ZPDict* zpDocGetTrailer(ZPDoc* doc) { return tableOf(doc) ? zpDocFile(doc)->xref->trailer : nullptr; }

void zpXRefSetEncryptRef(ZPXRef* table, uint32_t ref) {
  if (table) table->encryptRef = ref;
}

uint32_t zpXRefGetInfoRef(ZPDoc* doc) {
  ZPXRef* t = tableOf(doc);
  if (!t) return 0;
  if (t->infoRef == 0 && t->info.kind == ZPOBJ_DICT && t->info.payload.dict && t->info.payload.dict->doc == doc) {
    uint32_t ref = zpXRefNewRef(doc);
    if (!ref || zpDocPutObj(doc, zpRefNumber(ref), zpRefGen(ref), &t->info) != 0) return 0;
    t->infoRef = ref;
  }
  return t->infoRef;
}

int zpXRefCreateInfo(ZPDoc* doc, ZPDict* catalog) {
  ZPXRef* t = tableOf(doc);
  if (!t) return 0;
  ZPDict* info = zpDictCreateIndirect(doc);
  if (!info) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (catalog) {
    int rc = zpDictPutDict(catalog, "Info", info);
    if (rc) return rc;
  }
  t->infoRef = info->id;
  return 0;
}

void zpXRefFreeImports(ZPXRef* table) {
  if (!table) return;
  ZPXRefImport* node = table->imports;
  while (node) {
    ZPXRefImport* next = node->next;
    dvkBufferFree(node->pairs);
    free(node);
    node = next;
  }
  table->imports = nullptr;
}

int32_t zpxref::findSorted(const ZPXRef* table, int32_t count, int64_t number) {
  // Most tables number their objects from 0 without gaps: the entry is then at its own number.
  if (number >= 0 && number < count && static_cast<uint32_t>(table->entries[number].number) == number)
    return static_cast<int32_t>(number);
  int32_t lo = 0;
  int32_t hi = count - 1;
  while (lo <= hi) {
    int32_t mid = lo + (hi - lo) / 2;
    int64_t n = static_cast<uint32_t>(table->entries[mid].number);
    if (n == number) return mid;
    if (n < number)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

uint64_t zpxref::newRefEntriesVisited() { return t_newRefVisits; }

int32_t zpXRefFind(ZPXRef* table, uint32_t ref) {
  if (!table || table->count <= 0) return -1;
  return zpxref::findSorted(table, table->count, zpRefNumber(ref));
}

int32_t zpXRefGetCount(ZPDoc* doc) { return tableOf(doc) ? zpDocFile(doc)->xref->count : 0; }

uint32_t zpXRefGetRef(ZPDoc* doc, int32_t index) {
  ZPXRef* t = tableOf(doc);
  if (!t || index < 0 || index >= t->count) {
    dvkTrace(__FILE__, __LINE__, "You in trouble now!\n");
    return 0;
  }
  const ZPXRefEntry& e = t->entries[index];
  return e.inUse && (e.offset != 0 || e.type != 0) ? e.ref : 0;
}

int64_t zpXRefGetOffset(ZPDoc* doc, uint32_t ref) {
  ZPXRefEntry* e = entryOf(doc, ref);
  if (!e || e->type == 2 || !e->inUse || e->generation != zpRefGen(ref)) return 0;
  if (e->offset == -1) return -1;
  return e->offset + zpDocFile(doc)->junkOffset;
}

int zpXRefIsCompressed(ZPDoc* doc, uint32_t ref) {
  ZPXRefEntry* e = entryOf(doc, ref);
  return e && e->type == 2 ? 1 : 0;
}

int zpXRefIsUsed(ZPDoc* doc, uint32_t ref) {
  int32_t i;
  ZPXRefEntry* e = objectEntryOf(doc, ref, &i);
  return e && i != 0 ? e->inUse : 0;
}

void zpXRefSetUsed(ZPDoc* doc, uint32_t ref) {
  int32_t i;
  ZPXRefEntry* e = objectEntryOf(doc, ref, &i);
  if (e && i != 0) e->inUse = 1;
}

int zpXRefGetState(ZPDoc* doc, uint32_t ref) {
  if (ref == 0) return 0;
  ZPXRefEntry* e = entryOf(doc, ref);
  if (!e) return 0;
  // An older generation's object is gone: nothing of it is written.
  return e->inUse && e->generation == zpRefGen(ref) ? e->state : 1;
}

void zpXRefSetState(ZPDoc* doc, uint32_t ref, int state) {
  if (ref == 0) return;
  ZPXRefEntry* e = objectEntryOf(doc, ref);
  if (e) e->state = static_cast<uint8_t>(state);
}

void zpXRefClearStates(ZPDoc* doc) {
  ZPXRef* t = tableOf(doc);
  if (!t) return;
  for (int32_t i = 1; i < t->count; i++) t->entries[i].state = 0;
}

int zpXRefGrow(ZPDoc* doc, ZPXRef* table) {
  if (!doc || !table) return 0;
  int32_t capacity = table->capacity > 0 ? table->capacity : ZPXREF_INITIAL_CAPACITY / 2;
  ZPXRefEntry* entries = nullptr;
  if (capacity <= INT32_MAX / 2) {
    size_t size = static_cast<size_t>(capacity) * 2 * sizeof(ZPXRefEntry);
    entries = static_cast<ZPXRefEntry*>(dvkChainAllocr(zpDocFile(doc)->pool, size));
    // New entries start cleared, as in a new table.
    if (entries) memset(entries, 0, size);
  }
  if (!entries) {
    zpValueErrorT(DVK_ERR_LIMIT_CHECK, "Too many index entries");
    return DVK_ERR_LIMIT_CHECK;
  }
  if (table->count > 0) memcpy(entries, table->entries, static_cast<size_t>(table->count) * sizeof(ZPXRefEntry));
  table->entries = entries;
  table->capacity = capacity * 2;
  return 0;
}

int zpXRefReserveNumber(ZPDoc* doc, uint32_t number) {
  ZPXRef* t = tableOf(doc);
  if (!t || t->count <= 0 || number == 0 || number > ZP_REF_MAX_NUMBER) return 0;
  if (static_cast<int64_t>(number) <= t->entries[t->count - 1].number) return 0;
  if (t->count >= t->capacity && zpXRefGrow(doc, t) != 0) return dvkErrorCodeOr(DVK_ERR_LIMIT_CHECK);
  ZPXRefEntry& e = t->entries[t->count];
  memset(&e, 0, sizeof(e));
  e.number = static_cast<int32_t>(number);
  e.ref = zpRefPack(number, 0);
  t->count++;
  return 0;
}

namespace {

// A freed entry that may be handed out again: its reference still agrees with its number and
// generation (a generation past 1023 no longer fits one).
bool reusable(const ZPXRefEntry& e) {
  return !e.inUse && e.reusable && zpRefNumber(e.ref) == static_cast<uint32_t>(e.number) &&
         zpRefGen(e.ref) == e.generation;
}

// Lists a freed number on the table's heap. The heap grows in the main pool as the entries do;
// when it cannot grow the number is simply never reused.
void listReusable(ZPDoc* doc, ZPXRef* t, int32_t number) {
  if (t->reuseCount >= t->reuseCapacity) {
    int32_t capacity = t->reuseCapacity > 0 ? t->reuseCapacity : 32;
    if (capacity > INT32_MAX / 2) return;
    capacity *= 2;
    auto* grown = static_cast<int32_t*>(dvkChainAllocr(zpDocFile(doc)->pool, static_cast<size_t>(capacity) * sizeof(int32_t)));
    if (!grown) {
      dvkErrorClear();
      return;
    }
    if (t->reuseCount > 0) memcpy(grown, t->reuse, static_cast<size_t>(t->reuseCount) * sizeof(int32_t));
    t->reuse = grown;
    t->reuseCapacity = capacity;
  }
  t->reuse[t->reuseCount++] = number;
  std::push_heap(t->reuse, t->reuse + t->reuseCount, std::greater<int32_t>());
}

}  // namespace

uint32_t zpXRefNewRef(ZPDoc* doc) {
  ZPXRef* t = tableOf(doc);
  if (!t) return 0;
  // The smallest freed number first, as a walk of the table in order would find it. Numbers on
  // the heap that were handed out or set in use since are dropped as they come up.
  while (t->reuseCount > 0) {
    t_newRefVisits++;
    int32_t number = t->reuse[0];
    std::pop_heap(t->reuse, t->reuse + t->reuseCount, std::greater<int32_t>());
    t->reuseCount--;
    int32_t i = zpxref::findSorted(t, t->count, number);
    if (i <= 0 || !reusable(t->entries[i])) continue;
    ZPXRefEntry& e = t->entries[i];
    e.inUse = 1;
    e.reusable = 0;
    e.state = 0;
    e.offset = 1;
    return e.ref;
  }
  // The entries are sorted by number, so one past the last is a number no object has.
  int32_t number = t->count ? t->entries[t->count - 1].number + 1 : 1;
  if (number <= 0 || static_cast<uint32_t>(number) > ZP_REF_MAX_NUMBER) {
    zpValueErrorT(DVK_ERR_LIMIT_CHECK, "Too many index entries");
    return 0;
  }
  if (t->count >= t->capacity && zpXRefGrow(doc, t) != 0) return 0;
  ZPXRefEntry& e = t->entries[t->count];
  memset(&e, 0, sizeof(e));
  e.number = number;
  e.generation = 0;
  e.inUse = 1;
  e.offset = 1;
  e.ref = zpRefPack(static_cast<uint32_t>(number), 0);
  t->count++;
  return e.ref;
}

int zpXRefDeleteObj(ZPDoc* doc, uint32_t ref) {
  int32_t i;
  ZPXRefEntry* e = entryOf(doc, ref, &i);
  if (!e) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Cannot delete object %d %d"),
           static_cast<int>(zpRefNumber(ref)), static_cast<int>(zpRefGen(ref)));
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  bool listed = reusable(*e);  // freed before and still on the heap
  e->inUse = 0;
  e->offset = 0;
  for (int32_t j = i - 1; j >= 0; j--) {
    ZPXRefEntry& before = zpDocFile(doc)->xref->entries[j];
    if (!before.inUse) {
      e->offset = before.offset;
      before.offset = i;
      break;
    }
  }
  // The generation stops at its largest value; one above 1023 no longer fits a reference, so
  // the entry is never handed out again.
  if (e->generation < UINT16_MAX) e->generation++;
  e->ref = zpRefPack(static_cast<uint32_t>(e->number), e->generation);
  e->reusable = 1;
  if (!listed && i > 0 && reusable(*e)) listReusable(doc, zpDocFile(doc)->xref, e->number);
  return 0;
}

int zpXRefSetUnused(ZPDoc* doc, uint32_t ref) {
  int32_t i;
  ZPXRefEntry* e = objectEntryOf(doc, ref, &i);
  if (!e || i == 0) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Cannot delete object %d %d"), static_cast<int>(zpRefNumber(ref)),
           static_cast<int>(zpRefGen(ref)));
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // Not reusable: zpXRefNewRef passes it by, so the number still names this object when it comes back.
  e->inUse = 0;
  e->reusable = 0;
  return 0;
}

int zpXRefSetUID(ZPDoc* doc, uint32_t ref, const char* text) {
  ZPXRefEntry* e = entryOf(doc, ref);
  if (!e) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "Object %d %d not in xref table", static_cast<int>(zpRefNumber(ref)),
           static_cast<int>(zpRefGen(ref)));
    return DVK_ERR_NOT_AVAILABLE;
  }
  memset(e->uid, 0, sizeof(e->uid));
  if (text) memcpy(e->uid, text, strnlen(text, sizeof(e->uid) - 1));
  return 0;
}

uint32_t zpXRefFindUID(ZPDoc* doc, const char* text) {
  ZPXRef* t = tableOf(doc);
  if (!t || !text || !text[0]) return 0;
  for (int32_t i = 0; i < t->count; i++)
    if (t->entries[i].uid[0] && strcmp(t->entries[i].uid, text) == 0) return t->entries[i].ref;
  return 0;
}

int64_t zpDocGetStartXRef(ZPDoc* doc) { return doc ? zpDocFile(doc)->startXRef : 0; }
int zpDocHasXRefStream(ZPDoc* doc) { return doc ? zpDocFile(doc)->hasXRefStream : 0; }
int64_t zpDocGetFileSize(ZPDoc* doc) { return doc ? zpxref::fileSize(doc) : 0; }
