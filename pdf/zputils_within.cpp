// Copying and merging values within one document (pdf/zputils.h). The copies never copy the
// private DVUID: a copied resource is a new resource.
#include "pdf/zputils.h"

#include <unordered_map>
#include <vector>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpfobject_internal.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"

namespace {

// Compares addresses, not text: it holds only for keys that point at the name's own stored string,
// as dictionary entry keys do here.
bool isDVUID(const char* key) { return key == zpNameGetStr(zpValueNameDVUID()); }

// One deep copy: what has been copied so far (so a structure that contains itself is copied with
// the same shape instead of forever) and how deep the copy has gone.
struct DeepCopy {
  ZPDoc* doc;
  bool arraysInMainPool;  // false: arrays in the parse context's current pool, as zpArrayCreate does
  // Keyed by the address of the source string, array or dictionary. It also keeps sharing: an
  // array held by two entries is copied once, and both copies point at it.
  std::unordered_map<const void*, void*> copies;
  int depth = 0;
};

int copyValue(DeepCopy& c, const ZPObj* source, ZPObj* out);

// Nested dictionaries come back here through copyValue, so DVUID is dropped at every level. The
// first failure stops the loop, and entries already put stay in destination.
int copyEntries(DeepCopy& c, ZPDict* destination, ZPDict* source) {
  // The source may be changed by the puts (it can be reachable from the destination).
  std::vector<ZPDictEntry*> entries;
  for (ZPDictEntry* e = zpDictFirstEntry(source); e; e = zpDictNextEntry(e)) entries.push_back(e);
  for (ZPDictEntry* e : entries) {
    if (isDVUID(e->key)) continue;
    ZPObj copy;
    int rc = copyValue(c, &e->value, &copy);
    if (rc) return rc;
    rc = zpDictPut(destination, zpValueNameFromKey(e->key), &copy);
    if (rc) return rc;
  }
  return 0;
}

// The whole record is copied first, which finishes numbers, names, references and streams;
// strings, arrays and dictionaries then get their payload replaced by a copy.
int copyValue(DeepCopy& c, const ZPObj* source, ZPObj* out) {
  *out = *source;
  bool container = source->kind == ZPOBJ_DICT || source->kind == ZPOBJ_ARRAY || source->kind == ZPOBJ_STRING;
  if (!container || !source->payload.p) return 0;
  auto known = c.copies.find(source->payload.p);
  if (known != c.copies.end()) {
    out->payload.p = known->second;
    return 0;
  }
  if (source->kind == ZPOBJ_STRING) {
    const ZPString* s = source->payload.str;
    ZPString* copy = zpStringCreate(zpDocFile(c.doc)->pool, s->bytes, s->length);
    if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    copy->hex = s->hex;
    c.copies[s] = copy;
    out->payload.str = copy;
    return 0;
  }
  // Checked after the lookup, so a container already copied is accepted at any depth. Strings do
  // not count towards the limit.
  if (c.depth >= ZP_VALUE_MAX_DEPTH) {
    zpValueErrorT(DVK_ERR_LIMIT_CHECK, "Objects nested too deeply");
    return DVK_ERR_LIMIT_CHECK;
  }
  c.depth++;
  int rc = 0;
  if (source->kind == ZPOBJ_DICT) {
    ZPDict* copy = zpDictCreate(c.doc);
    if (!copy) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    } else {
      // Recorded before its entries are copied, otherwise a cycle would recurse until the depth
      // limit. If dictionary A holds itself under K, copying K finds A here and stores the new
      // dictionary.
      c.copies[source->payload.dict] = copy;
      out->payload.dict = copy;
      rc = copyEntries(c, copy, source->payload.dict);
    }
  } else {
    ZPArray* a = source->payload.array;
    ZPArray* copy = c.arraysInMainPool ? zpArrayCreateInPool(c.doc, a->count, zpDocFile(c.doc)->pool)
                                       : zpArrayCreate(c.doc, a->count);
    if (!copy) {
      rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    } else {
      c.copies[a] = copy;
      out->payload.array = copy;
      for (int32_t i = 0; i < a->count && i < copy->count && rc == 0; i++) {
        ZPObj item;
        rc = copyValue(c, &a->items[i], &item);
        if (rc == 0) rc = zpArraySet(copy, i, &item);
      }
    }
  }
  c.depth--;
  return rc;
}

}  // namespace

int zpValueCopyToDoc(ZPDoc* doc, const ZPObj* source, ZPObj* out) {
  if (!out) return 0;
  if (!source || !doc) {
    *out = *zpObjNull();
    return 0;
  }
  DeepCopy c{doc, true, {}, 0};
  int rc = copyValue(c, source, out);
  // A failure partway can leave out pointing at the source's payload or at a half-filled copy, so
  // null replaces it.
  if (rc) *out = *zpObjNull();
  return rc;
}

int zpDictCopyEntries(ZPDict* destination, ZPDict* source) {
  if (!destination || !source) return 0;
  // Listed before the first put, since destination and source may be the same dictionary.
  std::vector<ZPDictEntry*> entries;
  for (ZPDictEntry* e = zpDictFirstEntry(source); e; e = zpDictNextEntry(e)) entries.push_back(e);
  for (ZPDictEntry* e : entries) {
    if (isDVUID(e->key)) continue;
    int rc = zpDictPut(destination, zpValueNameFromKey(e->key), &e->value);
    if (rc) return rc;
  }
  return 0;
}

int zpDictDeepCopy(ZPDoc* doc, ZPDict* destination, ZPDict* source) {
  if (!doc || !destination || !source) return 0;
  // The outermost source is not recorded in copies: if it holds itself under K, destination gets K
  // as a new dictionary, whose own K is that same new dictionary.
  DeepCopy c{doc, false, {}, 0};
  return copyEntries(c, destination, source);
}

int zpObjDeepCopy(ZPDoc* doc, const ZPObj* source, ZPObj* out) {
  if (!out) return 0;
  if (!source) {
    *out = *zpObjNull();
    return 0;
  }
  if (!doc) {
    *out = *source;
    return 0;
  }
  DeepCopy c{doc, false, {}, 0};
  return copyValue(c, source, out);
}

namespace {

// path: the source dictionaries being merged, outermost first. A source that reaches itself again
// (through references) is not merged a second time, so the merge ends.
int merge(ZPDoc* doc, ZPDict* destination, ZPDict* source, std::vector<ZPDict*>& path) {
  if (path.size() >= ZP_VALUE_MAX_DEPTH) {
    zpValueErrorT(DVK_ERR_LIMIT_CHECK, "Objects nested too deeply");
    return DVK_ERR_LIMIT_CHECK;
  }
  path.push_back(source);
  std::vector<ZPDictEntry*> entries;
  for (ZPDictEntry* e = zpDictFirstEntry(source); e; e = zpDictNextEntry(e)) entries.push_back(e);
  int rc = 0;
  for (ZPDictEntry* e : entries) {
    if (isDVUID(e->key)) continue;
    ZPName* name = zpValueNameFromKey(e->key);
    ZPDict* sub = nullptr;
    if (e->value.kind == ZPOBJ_DICT) {
      sub = e->value.payload.dict;
    } else if (e->value.kind == ZPOBJ_REF) {
      ZPObj* loaded = zpDocGetObj(doc, e->value.payload.ref);
      // A reference that does not lead to a dictionary leaves sub null, and the reference itself
      // is put below.
      if (loaded && loaded->kind == ZPOBJ_DICT) sub = loaded->payload.dict;
    }
    ZPObj* target = nullptr;
    if (sub && zpDictFind(destination, name)) target = zpDictGetByName(destination, name, ZPOBJ_DICT);
    // Merging Font {A 2, B 3} into Font {A 1, C 5} gives {A 2, B 3, C 5}, changed in place. When
    // destination has no dictionary under the key, the source's value is put as it is and shared.
    if (sub && target && target->payload.dict) {
      ZPDict* into = target->payload.dict;
      bool onPath = false;
      for (ZPDict* d : path) onPath = onPath || d == sub;
      // Skipping keeps what destination already holds under this key; merging a dictionary into
      // itself would change nothing.
      if (onPath || into == sub) continue;
      rc = merge(doc, into, sub, path);
    } else {
      rc = zpDictPut(destination, name, &e->value);
    }
    // Leaves by break so that path is popped on failure too.
    if (rc) break;
  }
  path.pop_back();
  return rc;
}

}  // namespace

int zpDictMerge(ZPDoc* doc, ZPDict* destination, ZPDict* source) {
  if (!destination || !source) return 0;
  std::vector<ZPDict*> path;
  return merge(doc, destination, source, path);
}

