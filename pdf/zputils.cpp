// Copying values between documents (pdf/zputils.h; the copies within one document are in
// pdf/zputils_within.cpp).
#include "pdf/zputils.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject_internal.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "pdf/zpxref.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

bool isDVUID(const char* key) { return key == zpNameGetStr(zpValueNameDVUID()); }

}  // namespace

// ---- Copying values between documents ------------------------------------------------------
//
// Objects reached through references are not copied recursively: the first reference to an
// object reserves its number in the target and records the mapping, and the object itself waits
// in the thread's queue, which the outermost copy call drains. Long chains of objects (annotations,
// structure, threads) therefore never deepen the stack, and a cycle ends at the recorded mapping.

namespace {

struct PendingCopy {
  ZPDoc* target;
  ZPDoc* source;
  uint32_t sourceRef;
  uint32_t newRef;
  int keepLinks;
};

struct CopyQueue {
  std::vector<PendingCopy> pending;
  int active = 0;
};

thread_local CopyQueue tlsCopies;

int copyBetween(ZPDoc* target, ZPDoc* source, const ZPObj* value, ZPObj* out, int keepLinks, int depth);

bool nameIs(const ZPObj* value, const char* text) {
  return value && value->kind == ZPOBJ_NAME && value->payload.name && strcmp(value->payload.name->text, text) == 0;
}

ZPObj* entryValue(ZPDict* dict, const char* key) {
  ZPName* name = zpNameFind(key);
  ZPDictEntry* e = name ? zpDictFind(dict, name) : nullptr;
  return e ? &e->value : nullptr;
}

// A page-link mark, which the copy keeps: the holder of the file says (the link layer's marks).
bool isPageLinkMark(ZPDoc* doc, ZPDict* action) {
  const ZPFileHooks* hooks = zpDocFileHooks(doc);
  return hooks && hooks->linkMarked && hooks->linkMarked(doc, action);
}

// Whether a destination names its page by a reference into its own file.
bool namesPageByRef(ZPDoc* doc, const ZPObj* dest) {
  if (dest && dest->kind == ZPOBJ_REF) {
    dest = zpDocGetObj(doc, dest->payload.ref);
    if (!dest) dvkErrorClear();
  }
  return dest && dest->kind == ZPOBJ_ARRAY && dest->payload.array && dest->payload.array->count > 0 &&
         dest->payload.array->items[0].kind == ZPOBJ_REF;
}

int lastCode() { return dvkErrorCodeOr(DVK_ERR_NO_MEMORY); }

ZPDict* copyDict(ZPDoc* target, ZPDoc* source, ZPDict* dict, int keepLinks, int depth) {
  ZPDict* copy = zpDictCreate(target);
  if (!copy) return nullptr;
  const char* skip[3] = {nullptr, nullptr, nullptr};
  if (nameIs(entryValue(dict, "Type"), "Page")) {
    skip[0] = "Parent";
    skip[1] = "B";
  } else if (!keepLinks) {
    ZPObj* s = entryValue(dict, "S");
    if (nameIs(s, "GoTo") && !isPageLinkMark(source, dict)) skip[0] = "D";
    // A GoToR leads to a page of another file (a number or a name there), which the copy carries
    // as it is; only a destination that names a page of this file, as a damaged one may, goes.
    if (nameIs(s, "GoToR") && namesPageByRef(source, entryValue(dict, "D")) && !isPageLinkMark(source, dict))
      skip[0] = "D";
  }
  std::vector<ZPDictEntry*> entries;
  for (ZPDictEntry* e = zpDictFirstEntry(dict); e; e = zpDictNextEntry(e)) entries.push_back(e);
  // The identifier goes in last: a put after it would take it away again (a changed resource
  // loses its identifier).
  const ZPDictEntry* uidEntry = nullptr;
  const ZPDictEntry* protectEntry = nullptr;
  for (ZPDictEntry* e : entries) {
    if (isDVUID(e->key)) {
      uidEntry = e;
      continue;
    }
    if (e->key == zpNameGetStr(zpValueNameDVUIDProtect())) {
      protectEntry = e;
      continue;
    }
    bool skipped = false;
    for (const char* k : skip) skipped = skipped || (k && strcmp(k, e->key) == 0);
    if (skipped) continue;
    ZPObj value;
    copyBetween(target, source, &e->value, &value, keepLinks, depth + 1);
    if (value.kind == ZPOBJ_NULL) continue;
    if (zpDictPut(copy, zpValueNameFromKey(e->key), &value) != 0) return nullptr;
  }
  for (const ZPDictEntry* e : {protectEntry, uidEntry}) {
    if (!e) continue;
    ZPObj value;
    copyBetween(target, source, &e->value, &value, keepLinks, depth + 1);
    if (value.kind != ZPOBJ_NULL && zpDictPut(copy, zpValueNameFromKey(e->key), &value) != 0) return nullptr;
  }
  return copy;
}

// Reserves the target's number for a source object (or finds its existing copy); the object is
// copied when the queue is drained.
uint32_t reserveRef(ZPDoc* target, ZPDoc* source, uint32_t ref, int keepLinks) {
  if (!target || !source || !ref) return 0;
  if (target == source) return ref;
  ZPObj* value = zpDocGetObj(source, ref);
  if (!value) {
    dvkErrorClear();
    return 0;
  }
  // Page-tree nodes are never copied with pages: the target has a tree of its own, and a node
  // reached through a stray reference (a widget's Parent) would only carry a second tree along.
  if (zpDocFile(source)->importPageRefs && value->kind == ZPOBJ_DICT && nameIs(entryValue(value->payload.dict, "Type"), "Pages"))
    return 0;
  if (zpDocFile(source)->importPageRefs && value->kind == ZPOBJ_DICT && nameIs(entryValue(value->payload.dict, "Type"), "Page")) {
    bool listed = false;
    for (int32_t i = 0; i < zpDocFile(source)->importPageCount && !listed; i++)
      listed = static_cast<uint32_t>(zpDocFile(source)->importPageRefs[i]) == ref;
    if (!listed) return 0;
  }
  if (uint32_t mapped = zpXRefMapImport(target, source, ref)) return mapped;
  uint32_t newRef = zpXRefNewRef(target);
  if (!newRef) return 0;
  ZPObj null{};
  if (zpDocPutObj(target, zpRefNumber(newRef), zpRefGen(newRef), &null) != 0 ||
      zpXRefAddImport(target, newRef, source, ref) != 0) {
    zpXRefDeleteObj(target, newRef);
    dvkErrorClear();
    return 0;
  }
  tlsCopies.pending.push_back({target, source, ref, newRef, keepLinks});
  return newRef;
}

void copyPending(const PendingCopy& p) {
  ZPObj* value = zpDocGetObj(p.source, p.sourceRef);
  if (!value) {
    dvkErrorClear();
    return;
  }
  ZPObj copy;
  copyBetween(p.target, p.source, value, &copy, p.keepLinks, 0);
  // zpDocPutObj gives the copied dictionary (or stream dictionary) its object id and registers a
  // DVUID it carries with the cross-reference entry.
  if (zpDocPutObj(p.target, zpRefNumber(p.newRef), zpRefGen(p.newRef), &copy) != 0) dvkErrorClear();
}

// Brackets one public copy call: the outermost one drains the queue before returning.
struct CopyScope {
  CopyScope() { tlsCopies.active++; }
  ~CopyScope() {
    if (tlsCopies.active == 1) {
      while (!tlsCopies.pending.empty()) {
        PendingCopy p = tlsCopies.pending.back();
        tlsCopies.pending.pop_back();
        copyPending(p);
      }
    }
    tlsCopies.active--;
  }
  CopyScope(const CopyScope&) = delete;
  CopyScope& operator=(const CopyScope&) = delete;
};

ZPStream* copyStream(ZPDoc* target, ZPDoc* source, ZPStream* stream, int keepLinks, int depth) {
  if (!stream || !stream->dict) return nullptr;
  // The copy reads the source's file through a duplicate of its feed chain.
  if (!stream->feed && stream->doc && zpStreamOpenFile(stream->doc, stream, nullptr) != 0) return nullptr;
  ZPStream* copy = zpStreamCreate(target, zpDocFile(target)->pool);
  if (!copy) return nullptr;
  ZPFeed* base = zpStreamGetBaseFeed(stream);
  bool inMemory = base && base->kind == ZPFEED_MEMORY && !base->reopen;
  int rc = 0;
  if (inMemory) {
    // Data made by the program lives in the source's memory, which may go before the target is
    // written: the copy gets its own bytes, with the filters pushed again once it has its
    // dictionary.
    int64_t n = 0;
    uint8_t* bytes = zpStreamGetRawData(stream, &n);
    ZPString* data = bytes ? zpStringCreate(nullptr, bytes, static_cast<size_t>(n)) : nullptr;
    free(bytes);
    ZPFeed* feed = data ? zpMemFeedCreate(data, 1) : nullptr;
    if (!feed) {
      free(data);
      rc = lastCode();
    } else {
      copy->length = stream->length;
      copy->created = 1;
      copy->isInline = stream->isInline;
      copy->cryptFilter = stream->cryptFilter;
      zpStreamSetFeed(copy, feed);
    }
    zpStreamReset(stream);
  } else {
    rc = zpStreamCopy(copy, stream);
    // Open files are released until the target is written (a reset reopens them).
    zpStreamReleaseFeeds(stream);
  }
  if (rc) return nullptr;
  zpStreamReleaseFeeds(copy);
  ZPDict* dict = copyDict(target, source, stream->dict, keepLinks, depth);
  if (!dict) {
    zpStreamCloseFeeds(copy);
    return nullptr;
  }
  zpStreamSetDict(copy, dict);
  if (inMemory) {
    ZPObj* filter = zpStreamGetFilter(target, copy);
    if (filter && zpStreamPushFilters(copy, filter) != 0) dvkErrorClear();
  }
  return copy;
}

int copyBetween(ZPDoc* target, ZPDoc* source, const ZPObj* value, ZPObj* out, int keepLinks, int depth) {
  *out = ZPObj{};
  if (!value) return 0;
  if (depth > ZP_VALUE_MAX_DEPTH) {
    dvkErrorClear();
    return 0;
  }
  switch (value->kind) {
    case ZPOBJ_NULL:
    case ZPOBJ_NAME:
    case ZPOBJ_BOOL:
    case ZPOBJ_INT:
    case ZPOBJ_REAL:
    case ZPOBJ_ARRAYMARK:
    case ZPOBJ_DICTMARK:
    case ZPOBJ_MARK:
    case ZPOBJ_OPERATOR:
    case ZPOBJ_STOP:
    case ZPOBJ_LOOPMARK:
      *out = *value;
      return 0;
    case ZPOBJ_DICT: {
      ZPDict* copy = value->payload.dict ? copyDict(target, source, value->payload.dict, keepLinks, depth) : nullptr;
      if (!copy) break;
      out->kind = ZPOBJ_DICT;
      out->payload.dict = copy;
      return 0;
    }
    case ZPOBJ_STRING: {
      const ZPString* s = value->payload.str;
      if (!s) break;
      ZPString* copy = zpStringCreate(zpDocFile(target)->pool, s->bytes, s->length);
      if (!copy) break;
      copy->hex = s->hex;
      out->kind = ZPOBJ_STRING;
      out->payload.str = copy;
      return 0;
    }
    case ZPOBJ_ARRAY:
    case ZPOBJ_PROC: {
      ZPArray* a = value->payload.array;
      if (!a) break;
      ZPArray* copy = zpArrayCreateInPool(target, a->count, zpDocFile(target)->pool);
      if (!copy) break;
      for (int32_t i = 0; i < a->count && i < copy->count; i++) {
        ZPObj item;
        copyBetween(target, source, &a->items[i], &item, keepLinks, depth + 1);
        if (zpArraySet(copy, i, &item) != 0) dvkErrorClear();
      }
      out->kind = ZPOBJ_ARRAY;
      out->payload.array = copy;
      return 0;
    }
    case ZPOBJ_REF: {
      uint32_t ref = reserveRef(target, source, value->payload.ref, keepLinks);
      if (ref) zpObjSetRef(ref, out);
      return 0;
    }
    case ZPOBJ_STREAM: {
      ZPStream* copy = copyStream(target, source, value->payload.stream, keepLinks, depth);
      if (!copy) break;
      out->kind = ZPOBJ_STREAM;
      out->payload.stream = copy;
      return 0;
    }
    default:
      return 0;
  }
  // A failed copy is a null value, not an error.
  *out = ZPObj{};
  dvkErrorClear();
  return 0;
}

}  // namespace

int zpObjCopyToDoc(ZPDoc* target, ZPDoc* source, const ZPObj* value, ZPObj* out, int keepLinks) {
  if (!out) return 0;
  *out = ZPObj{};
  if (!target || !source || !value) return 0;
  CopyScope scope;
  return copyBetween(target, source, value, out, keepLinks, 0);
}

ZPDict* zpDictCopyBetweenDocs(ZPDoc* target, ZPDoc* source, ZPDict* dict, int keepLinks) {
  if (!target || !source || !dict) return nullptr;
  CopyScope scope;
  ZPDict* copy = copyDict(target, source, dict, keepLinks, 0);
  if (!copy) dvkErrorClear();
  return copy;
}

uint32_t zpDocCopyRef(ZPDoc* target, ZPDoc* source, uint32_t ref, int keepLinks) {
  if (!target || !source || !ref) return 0;
  CopyScope scope;
  return reserveRef(target, source, ref, keepLinks);
}

ZPDict* zpDocFindDictByUID(ZPDoc* doc, const char* uid) {
  if (!doc || !uid || !uid[0]) return nullptr;
  uint32_t ref = zpXRefFindUID(doc, uid);
  if (!ref) return nullptr;
  ZPObj* value = zpDocGetObj(doc, ref);
  if (!value) {
    DVKERR(DVK_ERR_MISMATCH, "Cannot find dict for uid: %s", uid);
    return nullptr;
  }
  if (value->kind == ZPOBJ_DICT) return value->payload.dict;
  if (value->kind == ZPOBJ_STREAM && value->payload.stream) return zpStreamGetDict(value->payload.stream);
  DVKERR(DVK_ERR_MISMATCH, "Non dict/stream found for uid: %s", uid);
  return nullptr;
}
