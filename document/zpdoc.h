// The engine's in-memory PDF document: its pool of values, object table, cross-reference table and
// interpreter state. Document functions take the document first and tolerate a NULL document.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"

struct DVKChain;
struct ZPStream;
struct ZPXRef;
struct ZPObjArray;
struct ZPParseContext;
struct ZPDict;
struct ZPPage;

// Security settings of a document. The security layer adds its passwords and handler parameters.
struct ZPSecurityInfo {
  uint8_t encrypted;     // set by the cross-reference reader when the trailer names an Encrypt entry
  uint32_t permissions;  // permission word P
};

enum { ZPDOC_PATH_SIZE = 512 };
enum { ZPDOC_POOL_BLOCK_OPENED = 65536, ZPDOC_POOL_BLOCK_CREATED = 49152 };
enum { ZPDOC_PAGE_CAPACITY_CREATED = 100 };

struct ZPDoc {
  ZPStream* stream;               // stream over the file; NULL for a created document
  char path[ZPDOC_PATH_SIZE];
  char autosavePath[ZPDOC_PATH_SIZE];
  float version;
  int64_t junkOffset;             // byte offset of "%PDF-" in the file
  ZPXRef* xref;
  int32_t xrefRebuilt;            // 1 once the cross-reference data was rebuilt by scanning
  char importId[20];
  ZPObjArray* objects;
  DVKChain* pool;                 // every PDF value of the document
  ZPParseContext* parseContext;
  int32_t* pageRefs;
  ZPPage** pages;
  int32_t pageCount;
  int32_t pageCapacity;
  uint8_t pageTreeChanged;
  ZPDict* catalog;
  ZPSecurityInfo securityRead;
  ZPSecurityInfo securitySave;
};

// A bare empty document: catalog with an empty Pages tree, and an Info dictionary.
ZPDoc* zpDocCreate();
// Frees everything; NULL is ignored.
void zpDocClose(ZPDoc* doc);
ZPDict* zpDocGetCatalog(ZPDoc* doc);
const char* zpDocGetPath(ZPDoc* doc);
float zpDocGetVersion(ZPDoc* doc);
