// Dictionaries: entries, look-ups with references resolved, walking, identifiers and the
// dictionary operators of the interpreter.
#include "pdf/zpfdict.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "pdf/zpfarray.h"
#include "pdf/zpfile.h"
#include "pdf/zpfobject_internal.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "pdf/zpstring.h"
#include "pdf/zputils.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/pdfdate.h"
#include "runtime/randname.h"
#include "runtime/utils.h"
#include "runtime/zpmatrix.h"

namespace {

// Orders entries by key text, byte by byte. The casts need the tree node to be the first member of
// ZPDictEntry. Equal pointers settle the common case of interned keys at once. "Type" against
// "Subtype" is decided by T (84) over S (83), while "Font" against "FontFile" goes on to strcmp.
// The bytes are compared unsigned, as strcmp does, or keys with bytes above 127 would sort two
// ways and break the tree.
int compareEntries(const RBNode* node, const RBNode* key) {
  const char* a = reinterpret_cast<const ZPDictEntry*>(node)->key;
  const char* b = reinterpret_cast<const ZPDictEntry*>(key)->key;
  if (a == b) return 0;
  // Most keys a look-up passes differ at their first byte: that byte alone orders them, as
  // strcmp would (the tree asks only for the sign).
  const unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
  if (ca != cb) return ca < cb ? -1 : 1;
  return strcmp(a, b);
}

// The probe is a stack entry of which compareEntries reads only the key, so a look-up allocates
// nothing. The key is matched by content here and need not be interned.
ZPDictEntry* findEntry(ZPDict* dict, const char* key) {
  ZPDictEntry probe;
  memset(&probe, 0, sizeof(probe));
  probe.key = key;
  return reinterpret_cast<ZPDictEntry*>(rbTreeFind(&probe.node, &dict->entries));
}

void missingKey(const char* key, bool translated) {
  const char* format = "/%s Missing from dictionary";
  if (translated) format = zpGStrTr(format);
  DVKERR(DVK_ERR_MISSING_KEY, format, key);
}

// The whole payload is cleared before the pointer goes in, because zpDictPut compares payloads
// through raw and stray bits would make equal values look different.
ZPObj makeValue(uint8_t kind, void* pointer) {
  ZPObj v;
  v.kind = kind;
  v.payload.raw = 0;
  v.payload.p = pointer;
  return v;
}

// Compares pointers, not text, so the key must be the text of an interned name. A literal with the
// same letters would not match.
bool isDVUIDKey(const char* key) { return key == zpNameGetStr(zpValueNameDVUID()); }

const char* nameText(ZPDict* dict, const char* key) {
  ZPDictEntry* e = findEntry(dict, key);
  return e && e->value.kind == ZPOBJ_NAME && e->value.payload.name ? e->value.payload.name->text : nullptr;
}

// A change of the Resources entry of a dictionary that may be a page changes the file's resource
// links. Forms, Type 3 fonts and patterns have resources of their own and are told apart by their
// type; a dictionary that says neither (a page being built, a malformed one) counts as a page.
void resourcesChanging(ZPDict* dict, const char* key) {
  // The text is interned once and then compared by pointer, which keeps this test cheap on each
  // put and removal. Callers must therefore pass the text of a name or an entry's own key, never a
  // string literal.
  static const char* const resources = zpNameIntern("Resources")->text;
  if (key != resources || !dict->doc) return;
  const char* type = nameText(dict, "Type");
  const char* subtype = nameText(dict, "Subtype");
  if ((type && (!strcmp(type, "XObject") || !strcmp(type, "Font") || !strcmp(type, "Pattern"))) ||
      (subtype && !strcmp(subtype, "Form")))
    return;
  zpFileResourceLinksChanged(zpDocFile(dict->doc));
}

// A reference replaced by the very dictionary it names (a page's resources written back in place)
// links the same resources. Only an object already read can be that dictionary: nothing is loaded.
bool namesSameDict(ZPDict* dict, const ZPDictEntry* entry, const ZPObj& stored) {
  if (!entry || entry->value.kind != ZPOBJ_REF || stored.kind != ZPOBJ_DICT || !dict->doc) return false;
  ZPFile* file = zpDocFile(dict->doc);
  if (!file->objects) return false;
  // A negative index means the document has no such object, and an entry with a null value has not
  // been read. Both count as a different dictionary, so the caller reports a change rather than
  // missing one.
  int32_t i = zpDocFindObjIndex(dict->doc, entry->value.payload.ref);
  const ZPObj* target = i >= 0 ? file->objects->entries[i].value : nullptr;
  return target && target->kind == ZPOBJ_DICT && target->payload.dict == stored.payload.dict;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and identity

ZPDict* zpDictCreateInPool(ZPDoc* doc, DVKChain* pool) {
  // A null document gives null without raising an error, so a caller that must report it has to
  // check the document itself, as zpDictStackOp does. The memory belongs to the pool and is never
  // freed singly. The clearing has to come before rbTreeInit, which sets up the tree inside the
  // cleared record.
  if (!doc) return nullptr;
  ZPDict* dict = static_cast<ZPDict*>(dvkChainAllocr(pool, sizeof(ZPDict)));
  if (!dict) return nullptr;
  memset(dict, 0, sizeof(ZPDict));
  dict->doc = doc;
  dict->pool = pool;
  rbTreeInit(&dict->entries, compareEntries);
  return dict;
}

ZPDict* zpDictCreate(ZPDoc* doc) { return doc ? zpDictCreateInPool(doc, zpDocFile(doc)->pool) : nullptr; }

// Returns the dictionary it was given, now stored under a new object number. A null dictionary
// passes straight through, which lets zpDictCreateIndirect nest the two calls without a test
// between them.
ZPDict* zpDocAddIndirectDict(ZPDoc* doc, ZPDict* dict) {
  if (!doc || !dict) return nullptr;
  uint32_t ref = zpXRefNewRef(doc);
  if (!ref) return nullptr;
  ZPObj value = makeValue(ZPOBJ_DICT, dict);
  if (zpDocPutObj(doc, zpRefNumber(ref), zpRefGen(ref), &value) != 0) return nullptr;
  return dict;
}

ZPDict* zpDictCreateIndirect(ZPDoc* doc) { return zpDocAddIndirectDict(doc, zpDictCreate(doc)); }

// A null dictionary gives null quietly, while a dictionary without a document raises an error.
ZPDoc* zpDictGetDoc(ZPDict* dict) {
  if (!dict) return nullptr;
  if (!dict->doc) {
    zpValueErrorT(DVK_ERR_NO_SUCH_OBJECT, "Badly formed dictionary");
    return nullptr;
  }
  return dict->doc;
}

uint32_t zpDictGetID(const ZPDict* dict) { return dict ? dict->id : 0; }

void zpDictSetID(ZPDict* dict, uint32_t id) {
  if (!dict) return;
  // The identifier must be set before zpDictMakeUID runs: zpDictGetUID reports no UID for a
  // dictionary whose id is 0, so an existing one would be overlooked and replaced by a new random
  // one.
  dict->id = id;
  if (!id) return;
  char uid[ZPDICT_UID_LENGTH + 1];
  if (zpDictMakeUID(uid, sizeof(uid), dict)) {
    // Registering the UID is optional. If it fails, the error is cleared and the dictionary keeps
    // both its id and its UID entry.
    if (zpXRefSetUID(dict->doc, id, uid) != 0) dvkErrorClear();
  }
}

int32_t zpDictGetCount(const ZPDict* dict) { return dict ? dict->count : 0; }
int zpDictIsValid(const ZPDict* dict) { return dict != nullptr; }

// ---------------------------------------------------------------------------------------------
// Entries

ZPDictEntry* zpDictFind(ZPDict* dict, const ZPName* name) {
  // Gives the entry as stored: a reference is not followed and a missing key raises no error. The
  // other look-ups add those steps on top.
  if (!dict || !name) return nullptr;
  return findEntry(dict, name->text);
}

ZPDictEntry* zpDictFirstEntry(ZPDict* dict) {
  return dict ? reinterpret_cast<ZPDictEntry*>(dict->entries.first) : nullptr;
}

ZPDictEntry* zpDictNextEntry(ZPDictEntry* entry) {
  return entry ? reinterpret_cast<ZPDictEntry*>(rbTreeNext(&entry->node)) : nullptr;
}

ZPObj* zpDictEntryGetObj(ZPDictEntry* entry) { return entry ? &entry->value : nullptr; }

int zpDictPut(ZPDict* dict, const ZPName* name, const ZPObj* value) {
  // A missing dictionary or value is quietly accepted as nothing to do, unlike in zpDictPutKey,
  // which reports both as errors.
  if (!dict || !value) return 0;
  if (!name) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDictPut");
    return DVK_ERR_INVALID_ARG;
  }
  // Works on a copy of the value, so the caller's ZPObj may be a local and is left unchanged when
  // the contents are copied into the document below.
  ZPObj stored = *value;
  // A dictionary of the main pool must not point into another pool (a page's pool is released
  // while the document lives on), so such values are copied into the document first.
  if ((stored.kind == ZPOBJ_DICT || stored.kind == ZPOBJ_STRING || stored.kind == ZPOBJ_ARRAY) &&
      stored.payload.p && dict->pool && dict->doc && dict->pool == zpDocFile(dict->doc)->pool &&
      !dvkChainContains(dict->pool, stored.payload.p)) {
    // A failed copy returns before the entry is looked up, so the dictionary is still as it was.
    int rc = zpValueCopyToDoc(dict->doc, value, &stored);
    if (rc) return rc;
  }
  ZPDictEntry* entry = findEntry(dict, name->text);
  // Writing back an equal value is no change. This test has to run before the entry is
  // overwritten, since it and namesSameDict both look at the old value.
  if ((!entry || entry->value.kind != stored.kind || entry->value.payload.raw != stored.payload.raw) &&
      !namesSameDict(dict, entry, stored))
    resourcesChanging(dict, name->text);
  if (!entry) {
    entry = static_cast<ZPDictEntry*>(dvkChainAllocr(dict->pool, sizeof(ZPDictEntry)));
    if (!entry) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    memset(entry, 0, sizeof(ZPDictEntry));
    // The key is borrowed from the name, not copied. Entry keys are thus interned text, which is
    // what the pointer tests in isDVUIDKey and resourcesChanging depend on.
    entry->key = name->text;
    entry->value.kind = ZPOBJ_NULL;
    rbTreeInsert(&entry->node, &dict->entries);
    dict->count++;
  }
  // An existing entry is overwritten in place, so a duplicate key replaces the earlier value
  // without changing the count, and a pointer obtained from zpDictEntryGetObj shows the new value.
  entry->value = stored;
  // A changed resource is no longer the same resource: it loses its identifier.
  if (stored.kind != ZPOBJ_OPERATOR && !isDVUIDKey(name->text) && !zpGetNoUIDStamp() &&
      zpDictGetUID(nullptr, 0, dict) && !zpDictIsUIDProtected(dict)) {
    // Storing the UID itself must not drop it, hence the key test. Operator values are exempt as
    // well, so the marker that zpDictProtectUID stores leaves the UID in place.
    zpDictRemove(dict, zpValueNameDVUID());
  }
  return 0;
}

int zpDictPutObj(ZPObj* dictValue, const ZPName* name, const ZPObj* value) {
  if (!dictValue || dictValue->kind != ZPOBJ_DICT) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "Dictionary required for zpDictPutObj");
    return DVK_ERR_TYPE_CHECK;
  }
  return zpDictPut(dictValue->payload.dict, name, value);
}

// A key that is not there is no error. The entry is only unlinked and its memory stays with the
// pool, so zpDictEnumContents can still read a removed entry through its snapshot.
void zpDictRemove(ZPDict* dict, const ZPName* name) {
  ZPDictEntry* entry = zpDictFind(dict, name);
  if (!entry) return;
  resourcesChanging(dict, entry->key);
  rbTreeRemove(&entry->node, &dict->entries);
  dict->count--;
}

void zpDictEmpty(ZPDict* dict) {
  if (!dict) return;
  // This must come before the tree is reset. resourcesChanging reads Type and Subtype from the
  // dictionary, and with those gone a form would be taken for a page. It is handed the entry's own
  // key because it compares pointers.
  if (ZPDictEntry* e = findEntry(dict, "Resources")) resourcesChanging(dict, e->key);
  // Resetting the tree drops all entries at once, and their memory remains in the pool.
  rbTreeInit(&dict->entries, compareEntries);
  dict->count = 0;
}

// Follows a reference unless the caller asks for ZPOBJ_REF. If /Length holds 12 0 R, asking for an
// integer gives the value of object 12, while asking for a reference gives the entry itself. Kinds
// must match exactly, so a real is refused where an integer is wanted; zpDictGetNumber takes
// either. The result points at the live value, not at a copy.
ZPObj* zpDictGetByName(ZPDict* dict, const ZPName* name, int kind) {
  if (!dict) return nullptr;
  ZPDictEntry* entry = zpDictFind(dict, name);
  if (!entry) {
    missingKey(zpNameGetStr(name), false);
    return nullptr;
  }
  ZPObj* value = &entry->value;
  if (value->kind == ZPOBJ_REF && kind != ZPOBJ_REF) {
    value = zpDocGetObj(dict->doc, value->payload.ref);
    if (!value) return nullptr;
  }
  if (value->kind != kind) {
    DVKERR(DVK_ERR_TYPE_CHECK, "/%s", zpNameGetStr(name));
    return nullptr;
  }
  return value;
}

ZPObj* zpDictGet(ZPDict* dict, const char* key, int kind) {
  if (!dict || !key) return nullptr;
  // strnlen stops one byte past the limit, so an overlong key is recognised without scanning it to
  // its end.
  if (strnlen(key, ZPNAME_MAX + 1) > ZPNAME_MAX) {
    zpValueErrorT(DVK_ERR_LIMIT_CHECK, "Name too long");
    return nullptr;
  }
  // A text that no name was ever made of is no key of any dictionary; looking it up leaves the
  // name table alone.
  ZPName* name = zpNameFind(key);
  if (!name) {
    missingKey(key, false);
    return nullptr;
  }
  return zpDictGetByName(dict, name, kind);
}

// The look-up for optional keys: an absent key gives null without a missing-key error. References
// are followed and the kind is left for the caller to check.
ZPObj* zpDictProbe(ZPDict* dict, const char* key) {
  ZPName* name = dict && key ? zpNameFind(key) : nullptr;
  ZPDictEntry* entry = name ? zpDictFind(dict, name) : nullptr;
  if (!entry) return nullptr;
  ZPObj* value = &entry->value;
  if (value->kind == ZPOBJ_REF) value = zpDocGetObj(dict->doc, value->payload.ref);
  return value;
}

// Only a plain dictionary counts. A stream gives null, although it has a dictionary of its own.
ZPDict* zpDictProbeDict(ZPDict* dict, const char* key) {
  ZPObj* value = zpDictProbe(dict, key);
  return value && value->kind == ZPOBJ_DICT ? value->payload.dict : nullptr;
}

int zpDictGetMatrix(ZPDict* dict, const char* key, ZPMatrix* out, bool needInverse) {
  if (!out) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpDictGetMatrix");
    return DVK_ERR_INVALID_ARG;
  }
  // The identity is written first, so each failure below leaves a usable matrix in out. The
  // numbers read are stored only after all checks have passed, so out never holds half a matrix.
  zpMatrixSetIdentity(out);
  ZPObj* value = zpDictProbe(dict, key);
  // An absent or null entry is a success, with the identity as the result.
  if (!value || value->kind == ZPOBJ_NULL) return 0;
  if (value->kind != ZPOBJ_ARRAY || !value->payload.array) {
    DVKERR(DVK_ERR_TYPE_CHECK, "/%s is not an array", key);
    return DVK_ERR_TYPE_CHECK;
  }
  ZPArray* array = value->payload.array;
  // Fewer than six items is an error, whereas items after the sixth are ignored.
  if (zpArrayGetCount(array) < 6) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "/%s holds %d items, not 6", key, zpArrayGetCount(array));
    return DVK_ERR_OUT_OF_RANGE;
  }
  float six[6];
  for (int32_t i = 0; i < 6; i++) {
    ZPObj* item = zpArrayGet(array, i);
    if (!item || (item->kind != ZPOBJ_INT && item->kind != ZPOBJ_REAL)) {
      DVKERR(DVK_ERR_TYPE_CHECK, "/%s item %d is not a number", key, i);
      return DVK_ERR_TYPE_CHECK;
    }
    if (!zpObjGetFiniteNumber(item, &six[i])) {
      DVKERR(DVK_ERR_INVALID_ARG, "/%s item %d is not finite", key, i);
      return DVK_ERR_INVALID_ARG;
    }
  }
  const ZPMatrix m{six[0], six[1], six[2], six[3], six[4], six[5]};
  ZPMatrix inverse;
  // The inverse is computed only to learn whether there is one, and is then discarded.
  if (needInverse && calcInverseMatrix(&inverse, &m) != 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "/%s cannot be inverted", key);
    return DVK_ERR_INVALID_ARG;
  }
  *out = m;
  return 0;
}

ZPObj* zpDictGetNumber(ZPDict* dict, const char* key) {
  if (!dict || !key) return nullptr;
  if (strnlen(key, ZPNAME_MAX + 1) > ZPNAME_MAX) {
    zpValueErrorT(DVK_ERR_LIMIT_CHECK, "Name too long");
    return nullptr;
  }
  // zpNameFind does not create names, so asking for a key that was never interned ends as a
  // missing key and adds nothing to the name table.
  ZPName* name = zpNameFind(key);
  ZPDictEntry* entry = name ? zpDictFind(dict, name) : nullptr;
  if (!entry) {
    missingKey(key, true);
    return nullptr;
  }
  ZPObj* value = &entry->value;
  if (value->kind == ZPOBJ_REF) {
    value = zpDocGetObj(dict->doc, value->payload.ref);
    if (!value) return nullptr;
  }
  if (value->kind != ZPOBJ_INT && value->kind != ZPOBJ_REAL) {
    DVKERR(DVK_ERR_TYPE_CHECK, "/%s", key);
    return nullptr;
  }
  return value;
}

// Callers have to tell apart three outcomes. A value that is neither dictionary nor stream gives
// the null object, a missing key gives a null pointer with an error, and a key that is present
// gives its value with a reference followed.
ZPObj* zpObjDictGet(const ZPObj* value, const ZPName* name) {
  ZPDict* dict = nullptr;
  if (value && value->kind == ZPOBJ_DICT) dict = value->payload.dict;
  if (value && value->kind == ZPOBJ_STREAM) dict = zpStreamGetDict(value->payload.stream);
  if (!dict) return zpObjNull();
  ZPDictEntry* entry = zpDictFind(dict, name);
  if (!entry) {
    DVKERR(DVK_ERR_MISSING_KEY, zpGStrTr("/%s missing from dictionary"), zpNameGetStr(name));
    return nullptr;
  }
  if (entry->value.kind == ZPOBJ_REF) return zpDocGetObj(dict->doc, entry->value.payload.ref);
  return &entry->value;
}

ZPObj* zpObjDictGetString(const ZPObj* value, const char* key) {
  if (!value || value->kind != ZPOBJ_DICT) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "Not a dictionary");
    return nullptr;
  }
  return zpDictGet(value->payload.dict, key, ZPOBJ_STRING);
}

// No size is passed, so a buffer given here must hold ZPDICT_CSTRING_SIZE bytes. It is emptied
// first and therefore holds an empty string on failure, when the result is -1. With a null buffer
// the result is the UTF-8 length without the terminator, which lets a caller measure the text
// first.
int zpDictGetCString(ZPDict* dict, const char* key, char* buffer) {
  if (buffer) buffer[0] = 0;
  ZPObj* value = zpDictGet(dict, key, ZPOBJ_STRING);
  if (!value || !value->payload.str) return -1;
  ichar* text = zpString2ichar(value->payload.str);
  if (!text) return -1;
  // Whole characters while they fit; never past the buffer.
  size_t n = buffer ? istrtoUTF8(buffer, ZPDICT_CSTRING_SIZE, text) : istrUTF8Size(text) - 1;
  free(text);
  return static_cast<int>(n);
}

// ---------------------------------------------------------------------------------------------
// Walking and comparing

int zpDictEnumContents(ZPDict* dict, ZPDictEnumFn callback, void* user) {
  // An empty dictionary returns here, so the allocation below is never asked for zero bytes.
  if (!dict || !callback || dict->count <= 0) return 0;
  // A snapshot: the callback may add or remove entries (removed nodes stay in the pool).
  size_t n = static_cast<size_t>(dict->count);
  ZPDictEntry** snapshot =
      static_cast<ZPDictEntry**>(dvkMalloc(n * sizeof(ZPDictEntry*), "zpDictEnumContents array"));
  if (!snapshot) return DVK_ERR_NO_MEMORY;
  size_t k = 0;
  // The bound on k keeps the writes inside the array even if the tree holds more entries than
  // count says.
  for (ZPDictEntry* e = zpDictFirstEntry(dict); e && k < n; e = zpDictNextEntry(e)) snapshot[k++] = e;
  int rc = 0;
  // The callback gets the live value with references not followed, and a non-zero result stops the
  // walk and is returned. An entry the callback adds is not visited, and one it removes is visited
  // if its turn is still to come.
  for (size_t i = 0; i < k && rc == 0; i++) rc = callback(snapshot[i]->key, &snapshot[i]->value, user);
  free(snapshot);
  return rc;
}

int zpDictEnumResolved(const ZPObj* dictValue, ZPDictWalker* walker) {
  if (!dictValue || !walker || !walker->callback || dictValue->kind != ZPOBJ_DICT || !dictValue->payload.dict)
    return 0;
  ZPDict* dict = dictValue->payload.dict;
  std::vector<ZPDictEntry*> snapshot;
  // As in zpDictEnumContents, the snapshot is taken first so that changes made by the callback
  // cannot disturb the walk.
  for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) snapshot.push_back(e);
  for (ZPDictEntry* e : snapshot) {
    ZPObj* value = &e->value;
    if (value->kind == ZPOBJ_REF) {
      value = zpDocGetObj(walker->doc, value->payload.ref);
      // The callback never sees a null pointer for an object that cannot be loaded; it gets the
      // null object instead.
      if (!value) value = zpObjNull();
    }
    int rc = walker->callback(e->key, value, walker->user);
    if (rc) return rc;
  }
  return 0;
}

int zpDictWalk(ZPDoc* doc, ZPDict* dict, ZPDictWalkFn callback, void* argument) {
  if (!doc || !dict || !callback) {
    zpValueErrorT(DVK_ERR_NO_SUCH_OBJECT, "Invalid dictionary");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  // Depth first in key order, without recursion, and each dictionary and array once: reference
  // cycles and long chains in a file can neither loop nor exhaust the stack.
  std::unordered_set<const void*> seen;
  std::vector<ZPObj> work;
  work.push_back(makeValue(ZPOBJ_DICT, dict));
  while (!work.empty()) {
    // The value is copied out before the pop, since the slot is gone afterwards and later pushes
    // may move the vector's storage.
    ZPObj v = work.back();
    work.pop_back();
    if (v.kind == ZPOBJ_REF) {
      ZPObj* loaded = zpDocGetObj(doc, v.payload.ref);
      if (!loaded) continue;  // an object that cannot be loaded is absent
      v = *loaded;
    }
    // A stream is walked as its dictionary, so the callback is called for stream dictionaries too.
    if (v.kind == ZPOBJ_STREAM) v = makeValue(ZPOBJ_DICT, zpStreamGetDict(v.payload.stream));
    if (v.kind == ZPOBJ_DICT && v.payload.dict) {
      ZPDict* d = v.payload.dict;
      if (!seen.insert(d).second) continue;
      int rc = callback(doc, d, argument);
      if (rc) return rc;
      // The entries are collected after the callback, so changes it makes to this dictionary are
      // the ones walked.
      std::vector<ZPObj> items;
      for (ZPDictEntry* e = zpDictFirstEntry(d); e; e = zpDictNextEntry(e)) items.push_back(e->value);
      // The stack gives back the last item pushed, so items go on in reverse. Keys A, B, C are
      // pushed as C, B, A, and everything below A is finished before B is taken.
      for (auto it = items.rbegin(); it != items.rend(); ++it) work.push_back(*it);
    } else if ((v.kind == ZPOBJ_ARRAY || v.kind == ZPOBJ_PROC) && v.payload.array) {
      ZPArray* a = v.payload.array;
      if (!seen.insert(a).second) continue;
      for (int32_t i = a->count - 1; i >= 0; i--) work.push_back(a->items[i]);
    }
  }
  return 0;
}

// Tells only equal (0) from different (1) and gives no order for sorting.
int zpDictCompare(ZPDict* a, ZPDict* b) {
  if (!a && !b) return 0;
  if (!a || !b) return 1;
  if (a == b) return 0;
  // With equal counts and unique keys, finding each key of a in b proves that the key sets are the
  // same, so b needs no pass of its own. Without this test, extra keys in b would go unnoticed.
  if (a->count != b->count) return 1;
  for (ZPDictEntry* e = zpDictFirstEntry(a); e; e = zpDictNextEntry(e)) {
    ZPDictEntry* other = findEntry(b, e->key);
    if (!other || !zpObjEqual(&e->value, &other->value)) return 1;
  }
  return 0;
}

ZPDict* zpDictCopy(ZPDict* dict) {
  if (!dict) return nullptr;
  ZPDict* copy = zpDictCreateInPool(dict->doc, dict->pool);
  if (!copy) return nullptr;
  if (zpDictCopyEntries(copy, dict) != 0) return nullptr;
  return copy;
}

// Takes names and values in turn: [/A 1 /B 2 /C] gives A 1 and B 2. The name test comes before the
// end test, so a last item that is not a name fails the whole conversion. When a name is repeated,
// its last value stays.
ZPDict* zpDictFromArray(ZPDoc* doc, ZPArray* array) {
  if (!doc || !array) return nullptr;
  ZPDict* dict = zpDictCreate(doc);
  if (!dict) return nullptr;
  for (int32_t i = 0; i < array->count; i += 2) {
    const ZPObj& key = array->items[i];
    if (key.kind != ZPOBJ_NAME || !key.payload.name) {
      zpValueErrorT(DVK_ERR_SYNTAX, "Cannot convert array to dict");
      return nullptr;
    }
    // A last name without a value is left out.
    if (i + 1 >= array->count) break;
    if (zpDictPut(dict, key.payload.name, &array->items[i + 1]) != 0) return nullptr;
  }
  return dict;
}

namespace {

void dumpDict(ZPDict* dict, int depth, std::unordered_set<const void*>& seen);

void dumpValue(ZPDoc* doc, const ZPObj* value, int depth, std::unordered_set<const void*>& seen) {
  // A depth of -1 means no limit and is the only depth at which references are followed. A
  // positive depth counts down by one for each level.
  if (value->kind == ZPOBJ_REF && depth == -1) {
    value = zpDocGetObj(doc, value->payload.ref);
    if (!value) {
      dvkTrace(__FILE__, __LINE__, "*** Undefined reference ***\n");
      return;
    }
  }
  // Depth 0 ends the descent. zpDictDump with depth 0 lists just the dictionary's own keys, and
  // with depth 1 also the keys of the dictionaries directly inside it.
  if (depth == 0) return;
  int next = depth > 0 ? depth - 1 : depth;
  if (value->kind == ZPOBJ_DICT && value->payload.dict) {
    dumpDict(value->payload.dict, next, seen);
  } else if (value->kind == ZPOBJ_ARRAY && value->payload.array && seen.insert(value->payload.array).second) {
    ZPArray* a = value->payload.array;
    zpArrayDump(a);
    for (int32_t i = 0; i < a->count; i++) dumpValue(a->doc, &a->items[i], next, seen);
  }
}

// The set is shared by the whole trace and holds arrays as well as dictionaries. Once it has more
// than 100000 members, further dictionaries are skipped, which bounds the output for huge files.
void dumpDict(ZPDict* dict, int depth, std::unordered_set<const void*>& seen) {
  // Each dictionary once: a trace of a structure that contains itself must end.
  if (!dict || !seen.insert(dict).second || seen.size() > 100000) return;
  dvkTrace(__FILE__, __LINE__, "%sDictionary %d keys (%d %d Obj) 0x%lx\n", "", dict->count, zpRefNumber(dict->id),
           zpRefGen(dict->id), reinterpret_cast<unsigned long>(dict));
  for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) {
    dvkTrace(__FILE__, __LINE__, "%s%s = ...\n", "", e->key);
    dumpValue(dict->doc, &e->value, depth, seen);
  }
}

}  // namespace

void zpDictDump(ZPDict* dict, int depth) {
  std::unordered_set<const void*> seen;
  dumpDict(dict, depth, seen);
}

// ---------------------------------------------------------------------------------------------
// Dates and small setters

namespace {

int putString(ZPDict* dict, const char* key, const char* text) {
  if (!dict || !dict->doc) return 0;
  // The string is made in the file's main pool, so zpDictPut finds it there and makes no second
  // copy, and it lives as long as the document even if the dictionary is in another pool.
  ZPString* s = zpStringCreate(zpDocFile(dict->doc)->pool, text, strlen(text));
  if (!s) return DVK_ERR_NO_MEMORY;
  return zpDictPutString(dict, key, s);
}

}  // namespace

int zpDictSetDate(ZPDict* dict, const char* key) { return putString(dict, key, dvkPdfDateNow()); }
int zpDictSetModDate(ZPDict* dict) { return zpDictSetDate(dict, "ModDate"); }
int zpDictSetCreationDate(ZPDict* dict) { return zpDictSetDate(dict, "CreationDate"); }

// A null dictionary is nothing to do here, whereas zpDictPutName would end in an error for it.
int zpDictSetGrayColourSpace(ZPDict* dict) {
  if (!dict) return 0;
  return zpDictPutName(dict, "ColorSpace", "DeviceGray");
}

int zpDictSetMK(ZPDict* dict, ZPDict* mk) {
  if (!dict || !mk) return 0;
  return zpDictPutDict(dict, "MK", mk);
}

// ---------------------------------------------------------------------------------------------
// Typed puts

int zpDictPutKey(ZPDict* dict, const char* key, const ZPObj* value) {
  if (!dict || !key || !value) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDictPutKey: %s", !dict ? "no dictionary" : !key ? "no key" : "no value");
    return DVK_ERR_INVALID_ARG;
  }
  // Storing interns the key, creating the name if need be, because the entry borrows the name's
  // text. The look-ups use zpNameFind, which creates none.
  ZPName* name = zpNameIntern(key);
  if (!name) return dvkErrorCodeOr(DVK_ERR_LIMIT_CHECK);
  return zpDictPut(dict, name, value);
}

namespace {

// Records pointing nowhere are refused here rather than written out as a dangling entry.
int putRecord(ZPDict* dict, const char* key, uint8_t kind, void* record) {
  if (!record) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpDictPut: no value for /%s", key ? key : "");
    return DVK_ERR_INVALID_ARG;
  }
  ZPObj value = makeValue(kind, record);
  return zpDictPutKey(dict, key, &value);
}

// Fills a local value through one of the zpObjSet functions and stores it; the local may go out of
// scope because zpDictPut copies it into the entry. T is deduced from both the setter and x, so
// the two types must agree exactly.
template <typename T>
int putScalar(ZPDict* dict, const char* key, ZPObj* (*set)(T, ZPObj*), T x) {
  ZPObj value;
  return zpDictPutKey(dict, key, set(x, &value));
}

}  // namespace

int zpDictPutName(ZPDict* dict, const char* key, const char* nameText) {
  ZPObj value;
  // Testing the kind as well keeps anything but a name from being stored when the conversion
  // fails. A null text raises its own error, and other failures return the code already set, if
  // there is one.
  if (!nameText || !zpObjSetName(nameText, &value) || value.kind != ZPOBJ_NAME) {
    if (!nameText) DVKERR(DVK_ERR_INVALID_ARG, "zpDictPutName: no name for /%s", key ? key : "");
    return dvkErrorCodeOr(DVK_ERR_INVALID_ARG);
  }
  return zpDictPutKey(dict, key, &value);
}

int zpDictPutInt(ZPDict* dict, const char* key, int32_t n) { return putScalar(dict, key, zpObjSetInt, n); }
int zpDictPutInt64(ZPDict* dict, const char* key, int64_t n) { return putScalar(dict, key, zpObjSetInt64, n); }
int zpDictPutReal(ZPDict* dict, const char* key, float x) { return putScalar(dict, key, zpObjSetReal, x); }
int zpDictPutBool(ZPDict* dict, const char* key, int flag) { return putScalar(dict, key, zpObjSetBool, flag); }
int zpDictPutRef(ZPDict* dict, const char* key, uint32_t packed) { return putScalar(dict, key, zpObjSetRef, packed); }
int zpDictPutDict(ZPDict* dict, const char* key, ZPDict* value) { return putRecord(dict, key, ZPOBJ_DICT, value); }
int zpDictPutArray(ZPDict* dict, const char* key, ZPArray* value) { return putRecord(dict, key, ZPOBJ_ARRAY, value); }
int zpDictPutString(ZPDict* dict, const char* key, ZPString* value) {
  return putRecord(dict, key, ZPOBJ_STRING, value);
}
int zpDictPutStream(ZPDict* dict, const char* key, ZPStream* value) {
  return putRecord(dict, key, ZPOBJ_STREAM, value);
}

// ---------------------------------------------------------------------------------------------
// Unique identifiers

int zpDictGetUID(char* buffer, size_t size, ZPDict* dict) {
  if (buffer && size) buffer[0] = 0;
  if (!dict || !dict->id) return 0;
  ZPDictEntry* entry = zpDictFind(dict, zpValueNameDVUID());
  if (!entry) return 0;
  const ZPObj& v = entry->value;
  if (v.kind == ZPOBJ_STRING && v.payload.str) {
    if (buffer && size) {
      // Cuts the text to leave room for the terminator: with a size of 33, a string of 40 bytes
      // gives its first 32 and a zero.
      size_t n = v.payload.str->length < size - 1 ? v.payload.str->length : size - 1;
      memcpy(buffer, v.payload.str->bytes, n);
      buffer[n] = 0;
    }
    return 1;
  }
  // A UID stored as an integer is accepted too and given as decimal text.
  if (v.kind == ZPOBJ_INT) {
    if (buffer && size) snprintf(buffer, size, "%lld", static_cast<long long>(v.payload.i));
    return 1;
  }
  return 0;
}

int zpObjGetUID(char* buffer, const ZPObj* value) {
  ZPDict* dict = nullptr;
  if (value && value->kind == ZPOBJ_DICT) dict = value->payload.dict;
  if (value && value->kind == ZPOBJ_STREAM) dict = zpStreamGetDict(value->payload.stream);
  if (!dict) {
    if (buffer) buffer[0] = 0;
    return 0;
  }
  // The buffer must have room for 33 bytes, since its size is not passed.
  return zpDictGetUID(buffer, 33, dict);
}

int zpDictMakeUID(char* buffer, size_t size, ZPDict* dict) {
  // Makes nothing while the setting is off, and then does not report an existing UID either.
  if (!zpGetMakeUIDs() || !dict) return 0;
  if (zpDictGetUID(buffer, size, dict)) return 1;
  ZPDictEntry* type = zpDictFind(dict, zpValueNameType());
  bool wanted = false;
  if (type && type->value.kind == ZPOBJ_NAME) {
    static const char* const kinds[] = {"Font", "FontDescriptor", "Encoding", "Metadata", "XObject"};
    // Only these types get a UID. A dictionary whose Type is another name, such as Page, or not a
    // name at all, is left without one.
    for (const char* k : kinds) wanted = wanted || strcmp(zpNameGetStr(type->value.payload.name), k) == 0;
  } else if (!type) {
    // Type is optional in XObjects, and several producers leave it out of their images.
    ZPDictEntry* subtype = zpDictFind(dict, zpNameFind("Subtype"));
    const char* name =
        subtype && subtype->value.kind == ZPOBJ_NAME ? zpNameGetStr(subtype->value.payload.name) : "";
    wanted = strcmp(name, "Image") == 0 || strcmp(name, "Form") == 0;
  }
  if (!wanted || !dict->doc) return 0;
  char uid[ZPDICT_UID_LENGTH + 1];
  if (dvkRandomName(uid, sizeof(uid)) != 0) return 0;
  ZPString* s = zpStringCreate(zpDocFile(dict->doc)->pool, uid, strlen(uid));
  if (!s) return 0;
  ZPObj value;
  // The UID becomes an ordinary entry. zpDictPut recognises the key and does not remove it again
  // as a change to the resource.
  if (zpDictPut(dict, zpValueNameDVUID(), zpObjSetString(s, &value)) != 0) return 0;
  if (buffer && size) {
    size_t n = strlen(uid) < size - 1 ? strlen(uid) : size - 1;
    memcpy(buffer, uid, n);
    buffer[n] = 0;
  }
  return 1;
}

int zpDictSetUID(ZPDict* dict, const char* text) {
  if (!dict || !text || !dict->doc) return 0;
  ZPDictEntry* entry = zpDictFind(dict, zpValueNameDVUID());
  if (entry) {
    // The array is zeroed and one byte longer than a UID, so the copied text is terminated. The
    // entry is read directly because zpDictGetUID would report nothing for a dictionary that has
    // no id yet.
    char existing[ZPDICT_UID_LENGTH + 1] = {};
    const ZPObj& v = entry->value;
    if (v.kind == ZPOBJ_STRING && v.payload.str) {
      size_t n = v.payload.str->length < size_t(ZPDICT_UID_LENGTH) ? v.payload.str->length : size_t(ZPDICT_UID_LENGTH);
      memcpy(existing, v.payload.str->bytes, n);
    } else if (v.kind == ZPOBJ_INT) {
      snprintf(existing, sizeof(existing), "%lld", static_cast<long long>(v.payload.i));
    }
    // Setting the UID it already has allocates no new string. Only the first ZPDICT_UID_LENGTH
    // characters are compared.
    if (strncmp(existing, text, ZPDICT_UID_LENGTH) == 0) return 0;
  }
  ZPString* s = zpStringCreate(zpDocFile(dict->doc)->pool, text, strlen(text));
  if (!s) return DVK_ERR_NO_MEMORY;
  ZPObj value;
  return zpDictPut(dict, zpValueNameDVUID(), zpObjSetString(s, &value));
}

int zpDictProtectUID(ZPDict* dict) {
  // The marker is an operator without a pointer; its presence is all that counts.
  ZPObj marker = makeValue(ZPOBJ_OPERATOR, nullptr);
  return zpDictPut(dict, zpValueNameDVUIDProtect(), &marker);
}

int zpDictIsUIDProtected(ZPDict* dict) {
  // Asking for the operator kind means that an entry of another kind under the same key does not
  // protect the UID.
  return zpDictGetByName(dict, zpValueNameDVUIDProtect(), ZPOBJ_OPERATOR) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Operators

int zpDictStackOp(ZPParseContext* context, ZPObj* /*op*/) {
  if (!context) return 0;
  if (context->dictTop + 1 >= ZP_DICTSTACK_SIZE) {
    zpValueErrorT(DVK_ERR_STACK_OVERFLOW, "Dictionary stack");
    return DVK_ERR_STACK_OVERFLOW;
  }
  ZPDict* dict = zpDictCreateInPool(context->doc, zpParseContextGetPool(context));
  if (!dict) {
    // The code is read before DVKERR can replace it. Without a document zpDictCreateInPool fails
    // silently, so that case gets its own error.
    int rc = dvkErrorGetCode();
    if (!context->doc) {
      DVKERR(DVK_ERR_NO_SUCH_OBJECT, "<<");
      return DVK_ERR_NO_SUCH_OBJECT;
    }
    return rc ? rc : DVK_ERR_NO_MEMORY;
  }
  // The dictionary has to be pushed before the mark is made, because the mark records the depth
  // after the push: 1 for an outermost dictionary, 2 for one inside it.
  int rc = zpParseContextDictPush(context, dict);
  if (rc) return rc;
  // The depth of a dictionary being built is its place on the dictionary stack, so a mark left
  // by a bracket whose dictionary is gone is recognised as stale.
  ZPObj mark;
  mark.kind = ZPOBJ_DICTMARK;
  mark.payload.raw = 0;
  mark.payload.i = context->dictTop + 1;
  return zpParseContextPush(context, &mark);
}

int zpDictEndOp(ZPParseContext* context, ZPObj* /*op*/) {
  if (!context) return 0;
  if (context->dictTop < 0) {
    zpValueErrorT(DVK_ERR_SYNTAX, "No corresponding '<<' for '>>'");
    return DVK_ERR_SYNTAX;
  }
  int32_t depth = context->dictTop + 1;
  int32_t markIndex = -1;
  // Searches from the top, so the innermost mark is found first.
  for (int32_t i = context->opTop; i >= 0; i--) {
    if (context->opStack[i].kind == ZPOBJ_DICTMARK) {
      markIndex = i;
      break;
    }
  }
  // The innermost mark must belong to the dictionary now on top of the dictionary stack. If its
  // depth differs, the operands above it were not meant for this dictionary.
  if (markIndex >= 0 && context->opStack[markIndex].payload.i != depth) {
    DVKERR(DVK_ERR_UNMATCHED_MARK, zpGStrTr("Expected dictionary mark not on stack (%d != %d)"),
           context->opStack[markIndex].payload.i, depth);
    return DVK_ERR_UNMATCHED_MARK;
  }
  // The number of operands above the mark. For mark /A 1 /B 2 the top index is 4 and the mark's is
  // 0, so k is 4 and the pairs start at 1 and 3. With no mark the index is -1 and the whole stack
  // is taken as pairs.
  int32_t k = context->opTop - markIndex;
  // The pointer is kept because the dictionary is popped before it is pushed as the result.
  ZPDict* dict = context->dictStack[context->dictTop];
  if (k % 2 == 0) {
    for (int32_t i = markIndex + 1; i < context->opTop; i += 2) {
      const ZPObj& key = context->opStack[i];
      if (key.kind != ZPOBJ_NAME || !key.payload.name) {
        zpValueErrorT(DVK_ERR_SYNTAX, "Dictionary key not a name");
        return DVK_ERR_SYNTAX;
      }
      int rc = zpDictPut(dict, key.payload.name, &context->opStack[i + 1]);
      if (rc) return rc;
    }
  }
  // Both stacks are cleared before an odd count is reported, so that error leaves no operands,
  // mark or half-built dictionary behind.
  zpParseContextPopN(context, k + (markIndex >= 0 ? 1 : 0));
  zpParseContextDictPop(context);
  if (k % 2) {
    zpValueErrorT(DVK_ERR_SYNTAX, "Missing value from dictionary");
    return DVK_ERR_SYNTAX;
  }
  ZPObj value = makeValue(ZPOBJ_DICT, dict);
  return zpParseContextPush(context, &value);
}

int zpKnownOp(ZPParseContext* context, ZPObj* /*op*/) {
  ZPObj* top = zpParseContextPop(context);
  if (!top) return DVK_ERR_STACK_UNDERFLOW;
  // Copied at once, because the popped slot is free to be reused by the next stack operation.
  ZPObj key = *top;
  ZPObj* below = zpParseContextPop(context);
  if (!below) return DVK_ERR_STACK_UNDERFLOW;
  ZPObj container = *below;
  if (key.kind != ZPOBJ_NAME) {
    zpValueErrorT(DVK_ERR_TYPE_CHECK, "Key must be a name");
    return DVK_ERR_TYPE_CHECK;
  }
  int found = 0;
  // A container that is not a dictionary answers false instead of failing. The value is not looked
  // at, so a key that holds null still counts as known.
  if (container.kind == ZPOBJ_DICT)
    found = zpDictFind(container.payload.dict, key.payload.name) != nullptr;
  else
    dvkTrace(__FILE__, __LINE__, "known: ignoring syntax error");
  ZPObj result;
  return zpParseContextPush(context, zpObjSetBool(found, &result));
}

int zpUserDictOp(ZPParseContext* context, ZPObj* /*op*/) {
  if (!context) return 0;
  ZPObj value = makeValue(ZPOBJ_NULL, nullptr);
  // The user dictionary is the bottom one on the dictionary stack. With an empty stack the null
  // object is pushed and no error raised, unlike in zpCurrentDictOp.
  if (context->dictTop >= 0 && context->dictStack[0]) value = makeValue(ZPOBJ_DICT, context->dictStack[0]);
  return zpParseContextPush(context, &value);
}

int zpCurrentDictOp(ZPParseContext* context, ZPObj* /*op*/) {
  if (!context) return 0;
  if (context->dictTop < 0) {
    zpValueErrorT(DVK_ERR_STACK_UNDERFLOW, "Dict stack");
    return DVK_ERR_STACK_UNDERFLOW;
  }
  // Pushes the dictionary itself, not a copy, so changes made through the operand also show in the
  // one on the dictionary stack.
  ZPObj value = makeValue(ZPOBJ_DICT, context->dictStack[context->dictTop]);
  return zpParseContextPush(context, &value);
}
