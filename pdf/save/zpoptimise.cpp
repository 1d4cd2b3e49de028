// Optimised saves: marking the objects the document still reaches, and hiding the catalog entries
// named by the private CleanUp dictionary while the document is written.
#include "pdf/save/zpoptimise.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpserialise_internal.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "pdf/save/zpsave.h"

namespace {

ZPDictEntry* catalogEntry(ZPDoc* doc, const char* key) {
  ZPName* name = zpNameFind(key);
  return doc && doc->catalog && name ? zpDictFind(doc->catalog, name) : nullptr;
}

// The object id a value carries: a reference, or an indirect dictionary, array or stream.
uint32_t valueId(const ZPObj& v) {
  switch (v.kind) {
    case ZPOBJ_REF:
      return v.payload.ref;
    case ZPOBJ_DICT:
      return v.payload.dict ? v.payload.dict->id : 0;
    case ZPOBJ_ARRAY:
    case ZPOBJ_PROC:
      return v.payload.array ? v.payload.array->id : 0;
    case ZPOBJ_STREAM:
      return v.payload.stream ? zpStreamGetID(v.payload.stream) : 0;
    default:
      return 0;
  }
}

bool isPageDict(ZPDict* dict) { return zpser::nameIs(zpser::findEntry(dict, "Type"), "Page"); }

// The walk over what values reach. Iterative, so that long chains of objects (outline items,
// threads) cannot exhaust the stack; direct containers are entered once.
class Marker {
 public:
  explicit Marker(ZPDoc* doc) : doc_(doc) {
    for (int32_t i = 0; doc->pageRefs && i < doc->pageCount; i++) pages_.insert(static_cast<uint32_t>(doc->pageRefs[i]));
    for (int32_t i = 0; doc->resourcePages && i < doc->resourcePageCount; i++)
      if (doc->resourcePages[i] && doc->resourcePages[i]->dict) pages_.insert(doc->resourcePages[i]->dict->id);
  }

  void push(const ZPObj& v) { stack_.push_back(v); }
  // Enters the entries of a container value without marking the value itself.
  void pushChildren(const ZPObj& v) {
    switch (v.kind) {
      case ZPOBJ_DICT:
        if (v.payload.dict && v.payload.dict->doc == doc_ && entered_.insert(v.payload.dict).second)
          for (ZPDictEntry* e = zpDictFirstEntry(v.payload.dict); e; e = zpDictNextEntry(e)) stack_.push_back(e->value);
        break;
      case ZPOBJ_ARRAY:
      case ZPOBJ_PROC:
        if (v.payload.array && entered_.insert(v.payload.array).second)
          for (int32_t i = 0; i < v.payload.array->count; i++) stack_.push_back(v.payload.array->items[i]);
        break;
      case ZPOBJ_STREAM: {
        ZPDict* dict = v.payload.stream ? v.payload.stream->dict : nullptr;
        if (dict && entered_.insert(dict).second)
          for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) stack_.push_back(e->value);
        break;
      }
      default:
        break;
    }
  }

  int run() {
    while (!stack_.empty()) {
      ZPObj v = stack_.back();
      stack_.pop_back();
      if (uint32_t id = valueId(v)) {
        if (zpXRefGetState(doc_, id) == ZPSTATE_HIDDEN) continue;
        if (!zpXRefIsUsed(doc_, id)) continue;
        if (visited_.count(id)) continue;
        visited_.insert(id);
        if (v.kind == ZPOBJ_REF) {
          // An object in use that cannot be loaded is left out of the file; references to it
          // are written as null.
          dvkErrorClear();
          ZPObj* resolved = zpDocGetObj(doc_, id);
          if (!resolved) {
            zpXRefSetState(doc_, id, ZPSTATE_OMITTED);
            dvkErrorClear();
            continue;
          }
          v = *resolved;
        }
        if (v.kind == ZPOBJ_DICT && v.payload.dict && v.payload.dict->doc != doc_) continue;
        // A page outside the page map is not part of the document any more.
        if (v.kind == ZPOBJ_DICT && v.payload.dict && isPageDict(v.payload.dict) && !pages_.count(id)) {
          zpDocSetObjState(doc_, id, ZPSTATE_WRITTEN);
          continue;
        }
        zpDocSetObjState(doc_, id, ZPSTATE_TO_WRITE);
      }
      pushChildren(v);
    }
    return 0;
  }

  void markVisited(uint32_t id) { visited_.insert(id); }

 private:
  ZPDoc* doc_;
  std::vector<ZPObj> stack_;
  std::unordered_set<uint32_t> visited_;
  std::unordered_set<uint32_t> pages_;
  std::unordered_set<const void*> entered_;
};

// Marks an object to be written and enters what it reaches.
int markObject(Marker& marker, ZPDoc* doc, uint32_t ref) {
  if (!ref || !zpXRefIsUsed(doc, ref)) return 0;
  ZPObj v;
  zpObjSetRef(ref, &v);
  marker.push(v);
  return marker.run();
}

}  // namespace

void zpDocMarkAllWritten(ZPDoc* doc) {
  if (!doc || !doc->file.xref) return;
  ZPXRef* table = doc->file.xref;
  for (int32_t i = 1; i < table->count; i++) {
    ZPXRefEntry& e = table->entries[i];
    if (!e.inUse) continue;
    e.state = ZPSTATE_WRITTEN;
    zpDocSetObjState(doc, e.ref, ZPSTATE_WRITTEN);
  }
}

int zpDocMarkPagesReachable(ZPDoc* doc) {
  if (!doc) return 0;
  Marker marker(doc);
  for (int32_t i = 0; doc->pageRefs && i < doc->pageCount; i++) {
    int rc = markObject(marker, doc, static_cast<uint32_t>(doc->pageRefs[i]));
    if (rc) return rc;
  }
  return 0;
}

int zpSaveMarkReachable(ZPDoc* doc) {
  if (!doc || !doc->catalog) return 0;
  Marker marker(doc);
  uint32_t root = doc->catalog->id ? doc->catalog->id : zpDocGetRootRef(doc);
  if (root) {
    zpDocSetObjState(doc, root, ZPSTATE_TO_WRITE);
    marker.markVisited(root);
  }
  for (int32_t i = 0; doc->pageRefs && i < doc->pageCount; i++) {
    int rc = markObject(marker, doc, static_cast<uint32_t>(doc->pageRefs[i]));
    if (rc) return rc;
  }
  for (int32_t i = 0; doc->resourcePages && i < doc->resourcePageCount; i++) {
    ZPPage* page = doc->resourcePages[i];
    int rc = page && page->dict ? markObject(marker, doc, page->dict->id) : 0;
    if (rc) return rc;
  }
  ZPObj catalog;
  marker.pushChildren(*zpObjSetDict(doc->catalog, &catalog));
  int rc = marker.run();
  if (!rc) rc = markObject(marker, doc, zpXRefGetInfoRef(doc));
  if (!rc && doc->file.xref) rc = markObject(marker, doc, doc->file.xref->encryptRef);
  return rc;
}

int zpObjMarkReachable(ZPDoc* doc, const ZPObj* value) {
  if (!doc || !value) return 0;
  Marker marker(doc);
  marker.push(*value);
  return marker.run();
}

int zpDictMarkReachable(ZPDict* dict) {
  if (!dict || !dict->doc) return 0;
  ZPObj v;
  return zpObjMarkReachable(dict->doc, zpObjSetDict(dict, &v));
}

void zpObjMarkToWrite(ZPDoc* doc, ZPDict* dict) {
  if (doc && dict && dict->id) zpDocSetObjState(doc, dict->id, ZPSTATE_TO_WRITE);
}

void zpObjMarkWritten(ZPDoc* doc, ZPDict* dict) {
  if (doc && dict && dict->id) zpDocSetObjState(doc, dict->id, ZPSTATE_WRITTEN);
}

int zpDocPruneForSave(ZPDoc* doc) {
  if (!doc || !doc->catalog) return 0;
  zpDocMarkAllWritten(doc);

  // Catalog entries named by CleanUp are kept there for the save and hidden from the writer.
  ZPDictEntry* cleanUpEntry = catalogEntry(doc, "CleanUp");
  ZPDict* cleanUp = nullptr;
  if (cleanUpEntry) {
    ZPObj* value = &cleanUpEntry->value;
    if (value->kind == ZPOBJ_REF && zpXRefIsUsed(doc, value->payload.ref)) value = zpDocGetObj(doc, value->payload.ref);
    if (value && value->kind == ZPOBJ_DICT) cleanUp = value->payload.dict;
  }
  if (cleanUp) {
    std::vector<const char*> keys;
    for (ZPDictEntry* e = zpDictFirstEntry(cleanUp); e; e = zpDictNextEntry(e))
      if (e->value.kind == ZPOBJ_INT && catalogEntry(doc, e->key)) keys.push_back(e->key);
    for (const char* key : keys) {
      ZPName* name = zpNameFind(key);
      ZPObj removed = catalogEntry(doc, key)->value;
      int rc = zpDictPut(cleanUp, name, &removed);
      if (rc) {
        zpDocRestoreHiddenEntries(doc);
        return rc;
      }
      zpDictRemove(doc->catalog, name);
      if (uint32_t id = valueId(removed)) zpXRefSetState(doc, id, ZPSTATE_HIDDEN);
    }
    // The CleanUp entry itself is not written; it keeps the dictionary to restore from.
    cleanUpEntry->value.kind = ZPOBJ_HIDDEN;
    cleanUpEntry->value.payload.raw = 0;
    cleanUpEntry->value.payload.dict = cleanUp;
  }
  return zpSaveMarkReachable(doc);
}

void zpDocRestoreHiddenEntries(ZPDoc* doc) {
  ZPDictEntry* cleanUpEntry = catalogEntry(doc, "CleanUp");
  if (!cleanUpEntry || cleanUpEntry->value.kind != ZPOBJ_HIDDEN || !cleanUpEntry->value.payload.dict) return;
  ZPDict* cleanUp = cleanUpEntry->value.payload.dict;
  // An indirect CleanUp dictionary is written as its reference again.
  cleanUpEntry->value.kind = ZPOBJ_DICT;
  std::vector<const char*> keys;
  for (ZPDictEntry* e = zpDictFirstEntry(cleanUp); e; e = zpDictNextEntry(e))
    if (e->value.kind != ZPOBJ_INT) keys.push_back(e->key);
  for (const char* key : keys) {
    ZPName* name = zpNameFind(key);
    ZPObj value = zpDictFind(cleanUp, name)->value;
    if (zpDictPut(doc->catalog, name, &value) != 0) continue;  // the value stays in CleanUp
    if (uint32_t id = valueId(value)) {
      zpXRefSetUsed(doc, id);
      if (zpXRefGetState(doc, id) == ZPSTATE_HIDDEN) zpXRefSetState(doc, id, ZPSTATE_TO_WRITE);
    }
    ZPObj one;
    zpDictPut(cleanUp, name, zpObjSetInt(1, &one));
  }
}
