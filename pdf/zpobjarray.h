// The document's table of loaded indirect objects, sorted by packed reference, and the `R` operator.
// Objects are loaded lazily on their first zpDocGetObj.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct DVKBuffer;
struct DVKChain;
struct ZPDoc;

struct ZPObjEntry {
  uint32_t ref;   // packed number and generation
  uint8_t state;  // writer's serialisation state; 0 = not written in the current save
  ZPObj* value;   // in the document's main pool; NULL when forgotten or freed
};

struct ZPObjArray {
  ZPObjEntry* entries;  // inside buffer's data, after `front` free slots
  DVKBuffer* buffer;
  int32_t capacity;     // slots in buffer, free ones included
  int32_t count;
  int32_t front;        // free slots before entries
  uint64_t serial;      // unique per table in the process: tells caches of a closed document's
                        // table from those of a new one at the same address
};

enum { ZPOBJARRAY_GROW = 500 };

ZPObjArray* zpObjArrayCreate();
void zpObjArrayFree(ZPDoc* doc);
// Index of the entry; -1 when absent and insert is 0 (or when the table cannot grow).
int32_t zpObjArrayFind(ZPDoc* doc, uint32_t number, uint32_t generation, int insert);
ZPObjEntry* zpObjArrayGetEntry(ZPObjArray* table, int32_t index);
// Index of an entry holding a value, else -1.
int32_t zpDocFindObjIndex(ZPDoc* doc, uint32_t ref);
// The object's value, loaded on first use; NULL when it is not there and cannot be loaded.
ZPObj* zpDocGetObj(ZPDoc* doc, uint32_t ref);
ZPObj* zpDocLoadObjRepair(ZPDoc* doc, uint32_t ref, DVKChain* pool);
// Parses one object from the document's file into the table (the file-reading layer).
ZPObj* zpDocLoadObj(ZPDoc* doc, uint32_t ref, DVKChain* pool);
int zpDocPutObj(ZPDoc* doc, uint32_t number, uint32_t generation, const ZPObj* value);
int zpDocSetObj(ZPDoc* doc, uint32_t number, uint32_t generation, const ZPObj* value);
// A new object number, the value stored; the stored value (and its reference when asked) or NULL.
ZPObj* zpDocAddObj(ZPDoc* doc, const ZPObj* value, uint32_t* outRef);
void zpDocForgetObj(ZPDoc* doc, uint32_t ref);
void zpDocFreeObj(ZPDoc* doc, uint32_t ref);
int zpDocGetObjState(ZPDoc* doc, uint32_t ref);
void zpDocSetObjState(ZPDoc* doc, uint32_t ref, int state);
void zpDocClearObjStates(ZPDoc* doc);
int zpObjIsSimple(const ZPObj* value);

int zpRefOp(ZPParseContext* context, ZPObj* op);  // "R"
