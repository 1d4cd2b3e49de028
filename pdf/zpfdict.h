// PDF dictionaries: entries from interned names to values, kept in key order, owned by a document
// and allocated from a memory pool. Look-ups resolve references through the document's objects.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pdf/zpfobject.h"
#include "runtime/rbtree.h"

struct ZPMatrix;

struct DVKChain;
struct ZPDoc;
struct ZPArray;
struct ZPString;
struct ZPStream;

struct ZPDict {
  ZPDoc* doc;       // owning document; never NULL for a well-formed dictionary
  DVKChain* pool;   // holds the record and its entries; NULL means the heap
  RBTree entries;   // ZPDictEntry nodes ordered by key text (unsigned bytes, a prefix first)
  int32_t count;
  uint32_t id;      // packed reference of the indirect object this is; 0 when direct
};

struct ZPDictEntry {
  RBNode node;
  const char* key;  // text of the key's ZPName (lives as long as the process)
  ZPObj value;
};

// Size of the buffer zpDictGetCString writes (terminator included).
enum { ZPDICT_CSTRING_SIZE = 1024 };
// Characters of a DVUID identifier.
enum { ZPDICT_UID_LENGTH = 19 };

// ---- Creation and identity -------------------------------------------------------------------
ZPDict* zpDictCreate(ZPDoc* doc);                          // in the document's main pool
ZPDict* zpDictCreateInPool(ZPDoc* doc, DVKChain* pool);    // NULL pool: the heap
ZPDict* zpDictCreateIndirect(ZPDoc* doc);                  // new indirect object
ZPDict* zpDocAddIndirectDict(ZPDoc* doc, ZPDict* dict);
ZPDoc* zpDictGetDoc(ZPDict* dict);
uint32_t zpDictGetID(const ZPDict* dict);
void zpDictSetID(ZPDict* dict, uint32_t id);
int32_t zpDictGetCount(const ZPDict* dict);
int zpDictIsValid(const ZPDict* dict);

// ---- Entries ---------------------------------------------------------------------------------
ZPDictEntry* zpDictFind(ZPDict* dict, const ZPName* name);
ZPDictEntry* zpDictFirstEntry(ZPDict* dict);
ZPDictEntry* zpDictNextEntry(ZPDictEntry* entry);
ZPObj* zpDictEntryGetObj(ZPDictEntry* entry);
// 0 or the error code; NULL dictionary or value: no-op, 0.
int zpDictPut(ZPDict* dict, const ZPName* name, const ZPObj* value);
int zpDictPutObj(ZPObj* dictValue, const ZPName* name, const ZPObj* value);
void zpDictRemove(ZPDict* dict, const ZPName* name);
void zpDictEmpty(ZPDict* dict);
// Value of the key with the kind code, references resolved; NULL with
// DVK_ERR_MISSING_KEY/DVK_ERR_TYPE_CHECK otherwise.
ZPObj* zpDictGet(ZPDict* dict, const char* key, int kind);
// The value of key with a reference resolved, or NULL without recording an error when the key is
// absent (for optional keys that are only probed).
ZPObj* zpDictProbe(ZPDict* dict, const char* key);
// The dictionary under key (reference resolved), or NULL without recording an error.
ZPDict* zpDictProbeDict(ZPDict* dict, const char* key);
// The matrix under key (a /Matrix entry), the array and its items with references resolved.
// Returns 0 with *out the first six numbers, or the identity when the key is absent (or its
// reference leads nowhere); items after the sixth are ignored, as files that carry a stray one
// still mean the six. A malformed value leaves *out the identity, records the error and returns it:
// DVK_ERR_TYPE_CHECK when the value is not an array or one of the six is not a number,
// DVK_ERR_OUT_OF_RANGE when the array holds fewer than six items, DVK_ERR_INVALID_ARG when
// an item is not finite or, with needInverse, when the matrix cannot be inverted. Each caller
// decides whether that fails its object or only drops the matrix.
int zpDictGetMatrix(ZPDict* dict, const char* key, ZPMatrix* out, bool needInverse = false);
ZPObj* zpDictGetByName(ZPDict* dict, const ZPName* name, int kind);
ZPObj* zpDictGetNumber(ZPDict* dict, const char* key);
ZPObj* zpObjDictGet(const ZPObj* value, const ZPName* name);
ZPObj* zpObjDictGetString(const ZPObj* value, const char* key);
// UTF-8 text of a string entry into buffer (ZPDICT_CSTRING_SIZE bytes; longer texts are cut at a
// character boundary); its length in bytes, or -1 when the key has no string value.
int zpDictGetCString(ZPDict* dict, const char* key, char* buffer);

// ---- Walking and comparing -------------------------------------------------------------------
typedef int (*ZPDictEnumFn)(const char* key, ZPObj* value, void* user);
// Every entry in key order over a snapshot; the first non-zero result stops and is returned.
int zpDictEnumContents(ZPDict* dict, ZPDictEnumFn callback, void* user);

struct ZPDictWalker {
  ZPDoc* doc;
  void* user;
  ZPDictEnumFn callback;
};
int zpDictEnumResolved(const ZPObj* dictValue, ZPDictWalker* walker);

typedef int (*ZPDictWalkFn)(ZPDoc* doc, ZPDict* dict, void* argument);
// Visits the dictionary and everything reachable from it (each dictionary once).
int zpDictWalk(ZPDoc* doc, ZPDict* dict, ZPDictWalkFn callback, void* argument);
int zpDictCompare(ZPDict* a, ZPDict* b);  // 0 equal, 1 not
ZPDict* zpDictCopy(ZPDict* dict);
ZPDict* zpDictFromArray(ZPDoc* doc, ZPArray* array);
void zpDictDump(ZPDict* dict, int depth);

// ---- Dates and small setters -----------------------------------------------------------------
int zpDictSetDate(ZPDict* dict, const char* key);
int zpDictSetModDate(ZPDict* dict);
int zpDictSetCreationDate(ZPDict* dict);
int zpDictSetGrayColourSpace(ZPDict* dict);
int zpDictSetMK(ZPDict* dict, ZPDict* mk);

// ---- Typed puts: one entry under key (interned here) -------------------------------------------
// 0 or the error code: a NULL dictionary records DVK_ERR_INVALID_ARG; a key or name text that
// cannot be interned gives the interning error (DVK_ERR_LIMIT_CHECK for more than 255 characters).
// Values that point to records (dictionary, array, string, stream) take NULL as a
// DVK_ERR_INVALID_ARG as well, since an entry pointing nowhere would be written as garbage.
int zpDictPutName(ZPDict* dict, const char* key, const char* nameText);
int zpDictPutInt(ZPDict* dict, const char* key, int32_t n);
int zpDictPutInt64(ZPDict* dict, const char* key, int64_t n);
int zpDictPutReal(ZPDict* dict, const char* key, float x);
int zpDictPutBool(ZPDict* dict, const char* key, int flag);
int zpDictPutRef(ZPDict* dict, const char* key, uint32_t packed);
int zpDictPutDict(ZPDict* dict, const char* key, ZPDict* value);
int zpDictPutArray(ZPDict* dict, const char* key, ZPArray* value);
int zpDictPutString(ZPDict* dict, const char* key, ZPString* value);
int zpDictPutStream(ZPDict* dict, const char* key, ZPStream* value);
// Any value (copied) under key; for kinds the typed puts above do not name.
int zpDictPutKey(ZPDict* dict, const char* key, const ZPObj* value);

// ---- Unique identifiers (DVUID) --------------------------------------------------------------
int zpDictGetUID(char* buffer, size_t size, ZPDict* dict);
int zpObjGetUID(char* buffer, const ZPObj* value);  // buffer of at least 33 bytes
int zpDictMakeUID(char* buffer, size_t size, ZPDict* dict);
int zpDictSetUID(ZPDict* dict, const char* text);
int zpDictProtectUID(ZPDict* dict);
int zpDictIsUIDProtected(ZPDict* dict);

// ---- Operators -------------------------------------------------------------------------------
int zpDictStackOp(ZPParseContext* context, ZPObj* op);    // "<<"
int zpDictEndOp(ZPParseContext* context, ZPObj* op);      // ">>"
int zpKnownOp(ZPParseContext* context, ZPObj* op);        // "known"
int zpUserDictOp(ZPParseContext* context, ZPObj* op);     // "userdict", "FontDirectory", "systemdict"
int zpCurrentDictOp(ZPParseContext* context, ZPObj* op);  // "currentdict", "currentdic"
