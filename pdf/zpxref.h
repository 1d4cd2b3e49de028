// The document's cross-reference table: one entry per object number with its place in the file,
// generation, in-use flag, writer state and private unique identifier.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct DVKBuffer;
struct ZPDict;
struct ZPDoc;

struct ZPXRefEntry {
  uint8_t state;       // writer's serialisation state; 0 = not yet handled
  uint8_t inUse;
  uint16_t generation;
  int32_t number;
  int64_t offset;      // file offset (type 1); 1 created and unwritten; -1 reused by the writer;
                       // free entries: table index of the next free entry
  uint32_t ref;        // packed number and generation
  char uid[20];        // DVUID text, empty when none
  uint8_t type;        // 0 free, 1 at an offset, 2 in an object stream
  uint16_t index;      // place within its object stream (type 2)
  int32_t objStream;   // number of the object stream (type 2)
};

// One document whose objects were copied into this one (allocation tag "XRefImports").
struct ZPXRefImport {
  char importId[20];
  DVKBuffer* pairs;    // (source reference, reference here) as two uint32 each
  int32_t count;
  ZPXRefImport* next;
};

struct ZPXRef {
  uint32_t firstRef;
  uint32_t rootRef;
  uint32_t infoRef;
  ZPObj info;          // Info dictionary when the trailer held it directly; null otherwise
  int32_t count;
  int32_t capacity;
  int64_t prev;        // offset of the next older section while reading; 0 when none
  uint32_t encryptRef;
  ZPDict* trailer;
  ZPXRefImport* imports;
  ZPXRefEntry* entries;
};

enum { ZPXREF_INITIAL_CAPACITY = 500 };

int zpXRefCreate(ZPDoc* doc);
void zpXRefSetRootInfo(ZPDoc* doc, uint32_t root, uint32_t info);
uint32_t zpDocGetRootRef(ZPDoc* doc);
uint32_t zpXRefGetFirstRef(ZPDoc* doc);
ZPDict* zpDocGetTrailer(ZPDoc* doc);
void zpXRefSetEncryptRef(ZPXRef* table, uint32_t ref);
uint32_t zpXRefGetInfoRef(ZPDoc* doc);
int zpXRefCreateInfo(ZPDoc* doc);
void zpXRefFreeImports(ZPXRef* table);

int32_t zpXRefFind(ZPXRef* table, uint32_t ref);
int32_t zpXRefGetCount(ZPDoc* doc);
uint32_t zpXRefGetRef(ZPDoc* doc, int32_t index);
int64_t zpXRefGetOffset(ZPDoc* doc, uint32_t ref);
int zpXRefIsCompressed(ZPDoc* doc, uint32_t ref);
int zpXRefIsUsed(ZPDoc* doc, uint32_t ref);
void zpXRefSetUsed(ZPDoc* doc, uint32_t ref);
int zpXRefGetState(ZPDoc* doc, uint32_t ref);
void zpXRefSetState(ZPDoc* doc, uint32_t ref, int state);
void zpXRefClearStates(ZPDoc* doc);
uint32_t zpXRefNewRef(ZPDoc* doc);
int zpXRefGrow(ZPDoc* doc, ZPXRef* table);
int zpXRefDeleteObj(ZPDoc* doc, uint32_t ref);

int zpXRefSetUID(ZPDoc* doc, uint32_t ref, const char* text);
uint32_t zpXRefFindUID(ZPDoc* doc, const char* text);
