// Name trees: look-up, enumeration, insertion, removal and Limits.
//
// Trees come from files, so every walk keeps the set of nodes it has entered (a Kids loop or a
// node shared by two parents is entered once) and stops at ZPTREE_MAX_DEPTH levels.
#include "pdf/zpnametree.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpstring.h"
#include "document/zpdoc.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

using Visited = std::unordered_set<const void*>;

// The key printed into a message: printable bytes, others as '?', at most 200 of them.
std::string printable(const char* key, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < 200; i++) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  }
  return out;
}

// A key of the node without recording "missing" for an absent one; a present key of the wrong
// kind counts as absent as well (the look-ups decide by what they find).
ZPObj* probe(ZPDict* node, const char* key, int kind) {
  ZPName* name = zpNameFind(key);
  if (!name || !zpDictFind(node, name)) return nullptr;
  ZPObj* value = zpDictGetByName(node, name, kind);
  return value;
}

ZPArray* probeArray(ZPDict* node, const char* key) {
  ZPObj* value = probe(node, key, ZPOBJ_ARRAY);
  return value ? value->payload.array : nullptr;
}

bool stringOf(const ZPObj* value, const char** bytes, size_t* count) {
  if (!value || value->kind != ZPOBJ_STRING || !value->payload.str) return false;
  *bytes = value->payload.str->bytes;
  *count = static_cast<size_t>(value->payload.str->length);
  return true;
}

void missingName(const char* key, size_t count) {
  DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Name '%s' missing from Names tree", printable(key, count).c_str());
}

void missingElement() { DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Missing array element in names tree"); }

void badFormat() { DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Incorrect format for names tree"); }

void invalidKid(const ZPObj* kid) {
  char* text = kid ? zpObjToStr(kid) : nullptr;
  DVKERR(DVK_ERR_SYNTAX, "Invalid kid in %s tree [%s]", "Names", text ? text : "null");
  free(text);
}

// The node's two string limits; false when it has none usable. A Limits array with a missing item
// gives code (the item look-up's error recorded).
bool limitsOf(ZPDict* node, const char** low, size_t* lowCount, const char** high, size_t* highCount,
              int* code) {
  *code = 0;
  ZPArray* limits = probeArray(node, "Limits");
  if (!limits) return false;
  ZPObj* a = zpArrayGet(limits, 0);
  ZPObj* b = a ? zpArrayGet(limits, 1) : nullptr;
  if (!a || !b) {
    *code = dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_OUT_OF_RANGE;
    return false;
  }
  return stringOf(a, low, lowCount) && stringOf(b, high, highCount);
}

// ---- Look-up ----------------------------------------------------------------------------------

struct Search {
  const char* key;
  size_t count;
  Visited visited;
};

int lookupNode(Search& s, ZPDict* node, ZPObj** out, int depth) {
  if (depth > ZPTREE_MAX_DEPTH) return ZPTREE_TOO_DEEP;
  if (!node) {
    badFormat();
    return ZPTREE_NOT_FOUND;
  }
  if (!s.visited.insert(node).second) {
    // A node met again on the way down is a Kids loop.
    badFormat();
    return ZPTREE_NOT_FOUND;
  }
  const char *low, *high;
  size_t lowCount, highCount;
  int code = 0;
  if (limitsOf(node, &low, &lowCount, &high, &highCount, &code)) {
    if (zpNameTreeCompareKeys(s.key, s.count, low, lowCount) < 0) return ZPTREE_BEFORE;
    if (zpNameTreeCompareKeys(s.key, s.count, high, highCount) > 0) return ZPTREE_AFTER;
  } else if (code) {
    return ZPTREE_NOT_FOUND;
  }

  if (ZPArray* names = probeArray(node, "Names")) {
    int32_t n = zpArrayGetCount(names);
    for (int32_t i = 0; i < n; i += 2) {
      const char* bytes;
      size_t count;
      ZPObj* key = zpArrayGet(names, i);
      if (!key) {
        missingElement();
        return ZPTREE_NOT_FOUND;
      }
      if (!stringOf(key, &bytes, &count) || zpNameTreeCompareKeys(bytes, count, s.key, s.count) != 0) continue;
      ZPObj* value = i + 1 < n ? zpArrayGet(names, i + 1) : nullptr;
      if (!value) {
        missingElement();
        return ZPTREE_NOT_FOUND;
      }
      dvkErrorClear();
      *out = value;
      return ZPTREE_FOUND;
    }
    missingName(s.key, s.count);
    return ZPTREE_NOT_FOUND;
  }

  if (ZPArray* kids = probeArray(node, "Kids")) {
    int32_t lo = 0;
    int32_t hi = zpArrayGetCount(kids) - 1;
    while (lo <= hi) {
      int32_t mid = lo + (hi - lo) / 2;
      ZPObj* kid = zpArrayGet(kids, mid);
      if (!kid) {
        missingElement();
        return ZPTREE_NOT_FOUND;
      }
      if (kid->kind != ZPOBJ_DICT) {
        // Never read as a dictionary: the look-up ends here.
        dvkTrace(__FILE__, __LINE__, "BUM\n");
        badFormat();
        return ZPTREE_NOT_FOUND;
      }
      int rc = lookupNode(s, kid->payload.dict, out, depth + 1);
      if (rc == ZPTREE_BEFORE) {
        hi = mid - 1;
      } else if (rc == ZPTREE_AFTER) {
        lo = mid + 1;
      } else {
        return rc;
      }
    }
    missingName(s.key, s.count);
    return ZPTREE_NOT_FOUND;
  }
  badFormat();
  return ZPTREE_NOT_FOUND;
}

// ---- Walking every pair -------------------------------------------------------------------------

// One step of a full walk: the leaf array and the pair's index.
typedef int (*PairFn)(ZPArray* names, int32_t index, ZPString* key, void* user);

struct Walk {
  Visited visited;
  int problem = 0;  // first malformed node met (the walk goes on)
  std::vector<ZPDict*> path;  // nodes from the root to the current one
};

int walkNode(Walk& w, ZPDict* node, int depth, PairFn fn, void* user) {
  if (depth > ZPTREE_MAX_DEPTH) return ZPTREE_TOO_DEEP;
  if (!w.visited.insert(node).second) {
    if (!w.problem) {
      DVKERR(DVK_ERR_SYNTAX, "Invalid kid in %s tree [%s]", "Names", "loop");
      w.problem = DVK_ERR_SYNTAX;
    }
    return 0;
  }
  w.path.push_back(node);
  int rc = 0;
  if (ZPArray* names = probeArray(node, "Names")) {
    int32_t n = zpArrayGetCount(names);
    for (int32_t i = 0; i < n && rc == 0; i += 2) {
      ZPObj* key = zpArrayGet(names, i);
      if (!key || key->kind != ZPOBJ_STRING || !key->payload.str) {
        if (!w.problem) {
          DVKERR(DVK_ERR_TYPE_CHECK, "Names tree key is not a string");
          w.problem = DVK_ERR_TYPE_CHECK;
        }
        continue;
      }
      rc = fn(names, i, key->payload.str, user);
    }
  } else if (ZPArray* kids = probeArray(node, "Kids")) {
    int32_t n = zpArrayGetCount(kids);
    for (int32_t i = 0; i < n && rc == 0; i++) {
      ZPObj* kid = zpArrayGet(kids, i);
      if (!kid || kid->kind != ZPOBJ_DICT) {
        if (!w.problem) {
          invalidKid(kid);
          w.problem = DVK_ERR_SYNTAX;
        }
        continue;
      }
      rc = walkNode(w, kid->payload.dict, depth + 1, fn, user);
    }
  }
  w.path.pop_back();
  return rc;
}

struct EnumUser {
  ZPNameTreeEnumFn callback;
  void* user;
};

int enumPair(ZPArray* names, int32_t index, ZPString* key, void* user) {
  EnumUser* e = static_cast<EnumUser*>(user);
  ZPObj* value = index + 1 < zpArrayGetCount(names) ? zpArrayGet(names, index + 1) : nullptr;
  return e->callback(key, value, e->user);
}

int countPair(ZPArray*, int32_t, ZPString*, void* user) {
  (*static_cast<int32_t*>(user))++;
  return 0;
}

// Finds the pair of a key anywhere below the root (Limits not trusted); the leaf, the index and the
// path of nodes down to the leaf.
struct Found {
  const char* key;
  size_t count;
  ZPArray* names = nullptr;
  int32_t index = -1;
  std::vector<ZPDict*> path;
  Walk* walk = nullptr;
};

int findPair(ZPArray* names, int32_t index, ZPString* key, void* user) {
  Found* f = static_cast<Found*>(user);
  if (zpNameTreeCompareKeys(key->bytes, static_cast<size_t>(key->length), f->key, f->count) != 0) return 0;
  f->names = names;
  f->index = index;
  f->path = f->walk->path;
  return 1;
}

int fullFind(ZPDict* root, Found& found) {
  Walk w;
  found.walk = &w;
  int rc = walkNode(w, root, 0, findPair, &found);
  return rc == 1 ? 0 : (rc ? rc : ZPTREE_NOT_FOUND);
}

// ---- Limits ------------------------------------------------------------------------------------

ZPObj stringValue(ZPDoc* doc, const char* bytes, size_t count, int* rc) {
  ZPObj v{};
  v.kind = ZPOBJ_NULL;
  ZPString* s = zpStringCreate(doc ? doc->pool : nullptr, bytes, count);
  if (!s) {
    *rc = dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_NO_MEMORY;
    return v;
  }
  zpObjSetString(s, &v);
  *rc = 0;
  return v;
}

int setLimits(ZPDict* node, const ZPString* low, const ZPString* high) {
  ZPName* name = zpNameIntern("Limits");
  if (!low || !high) {
    if (name) zpDictRemove(node, name);
    return 0;
  }
  ZPArray* limits = zpArrayCreateInPool(node->doc, 2, node->doc ? node->doc->pool : nullptr);
  if (!limits) return dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_NO_MEMORY;
  int rc = 0;
  ZPObj a = stringValue(node->doc, low->bytes, static_cast<size_t>(low->length), &rc);
  if (!rc) rc = zpArraySet(limits, 0, &a);
  ZPObj b{};
  if (!rc) b = stringValue(node->doc, high->bytes, static_cast<size_t>(high->length), &rc);
  if (!rc) rc = zpArraySet(limits, 1, &b);
  ZPObj value{};
  if (!rc) rc = zpDictPut(node, name, zpObjSetArray(limits, &value));
  return rc;
}

// Lowest and highest key of a leaf (every string key considered).
void leafRange(ZPArray* names, ZPString** low, ZPString** high) {
  *low = *high = nullptr;
  int32_t n = zpArrayGetCount(names);
  for (int32_t i = 0; i < n; i += 2) {
    ZPObj* key = zpArrayGet(names, i);
    if (!key || key->kind != ZPOBJ_STRING || !key->payload.str) continue;
    ZPString* s = key->payload.str;
    size_t len = static_cast<size_t>(s->length);
    if (!*low || zpNameTreeCompareKeys(s->bytes, len, (*low)->bytes, static_cast<size_t>((*low)->length)) < 0) *low = s;
    if (!*high || zpNameTreeCompareKeys(s->bytes, len, (*high)->bytes, static_cast<size_t>((*high)->length)) > 0) *high = s;
  }
}

// Limits of one node from its own pairs or its kids' Limits (kids not recomputed).
int refreshNode(ZPDict* node) {
  ZPString* low = nullptr;
  ZPString* high = nullptr;
  if (ZPArray* names = probeArray(node, "Names")) {
    leafRange(names, &low, &high);
  } else if (ZPArray* kids = probeArray(node, "Kids")) {
    int32_t n = zpArrayGetCount(kids);
    for (int32_t i = 0; i < n; i++) {
      ZPObj* kid = zpArrayGet(kids, i);
      if (!kid || kid->kind != ZPOBJ_DICT) continue;
      ZPArray* limits = probeArray(kid->payload.dict, "Limits");
      ZPObj* a = limits && zpArrayGetCount(limits) >= 2 ? zpArrayGet(limits, 0) : nullptr;
      ZPObj* b = a ? zpArrayGet(limits, 1) : nullptr;
      if (!a || !b || a->kind != ZPOBJ_STRING || b->kind != ZPOBJ_STRING) continue;
      if (!low) low = a->payload.str;
      high = b->payload.str;
    }
  } else {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Incorrect format for %s tree", "Names");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  return setLimits(node, low, high);
}

int updateLimits(ZPDict* node, Visited& visited, int depth) {
  if (depth > ZPTREE_MAX_DEPTH) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Names tree deeper than %d levels", ZPTREE_MAX_DEPTH);
    return DVK_ERR_LIMIT_CHECK;
  }
  if (!visited.insert(node).second) {
    DVKERR(DVK_ERR_SYNTAX, "Invalid kid in %s tree [%s]", "Names", "loop");
    return DVK_ERR_SYNTAX;
  }
  if (!probe(node, "Names", ZPOBJ_ARRAY)) {
    if (ZPArray* kids = probeArray(node, "Kids")) {
      int32_t n = zpArrayGetCount(kids);
      for (int32_t i = 0; i < n; i++) {
        ZPObj* kid = zpArrayGet(kids, i);
        if (!kid || kid->kind != ZPOBJ_DICT) {
          invalidKid(kid);
          return DVK_ERR_SYNTAX;
        }
        int rc = updateLimits(kid->payload.dict, visited, depth + 1);
        if (rc) return rc;
      }
    }
  }
  return refreshNode(node);
}

// Splits a leaf that grew past ZPTREE_LEAF_MAX pairs. The root leaf becomes a Kids node over two
// new leaves; any other leaf gets a new sibling after it in its parent's Kids.
int splitLeaf(ZPDict* leaf, ZPDict* parent, bool isRoot) {
  ZPArray* names = probeArray(leaf, "Names");
  int32_t n = zpArrayGetCount(names);
  if (n / 2 <= ZPTREE_LEAF_MAX) return 0;
  ZPDoc* doc = leaf->doc;
  if (!doc) return 0;
  int32_t half = (n / 4) * 2;  // pairs kept in the first leaf, times two
  auto newLeaf = [&](int32_t from, int32_t to, ZPDict** out) -> int {
    ZPDict* d = zpDictCreateIndirect(doc);
    ZPArray* a = d ? zpArrayCreateInPool(doc, 0, doc->pool) : nullptr;
    if (!d || !a) return dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_NO_MEMORY;
    for (int32_t i = from; i < to; i++) {
      int rc = zpArrayAppend(a, &names->items[i]);
      if (rc) return rc;
    }
    ZPObj v{};
    int rc = zpDictPut(d, zpNameIntern("Names"), zpObjSetArray(a, &v));
    if (!rc) rc = refreshNode(d);
    *out = d;
    return rc;
  };
  ZPObj ref{};
  if (isRoot) {
    ZPDict *first = nullptr, *second = nullptr;
    int rc = newLeaf(0, half, &first);
    if (!rc) rc = newLeaf(half, n, &second);
    if (rc) return rc;
    ZPArray* kids = zpArrayCreateInPool(doc, 2, doc->pool);
    if (!kids) return dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_NO_MEMORY;
    zpArraySet(kids, 0, zpObjSetRef(first->id, &ref));
    zpArraySet(kids, 1, zpObjSetRef(second->id, &ref));
    ZPObj v{};
    rc = zpDictPut(leaf, zpNameIntern("Kids"), zpObjSetArray(kids, &v));
    if (!rc) zpDictRemove(leaf, zpNameIntern("Names"));
    return rc;
  }
  ZPArray* kids = parent ? probeArray(parent, "Kids") : nullptr;
  if (!kids) return 0;
  int32_t at = -1;
  for (int32_t i = 0; i < zpArrayGetCount(kids); i++) {
    ZPObj* kid = zpArrayGet(kids, i);
    if (kid && kid->kind == ZPOBJ_DICT && kid->payload.dict == leaf) at = i;
  }
  if (at < 0) return 0;
  ZPDict* second = nullptr;
  int rc = newLeaf(half, n, &second);
  if (rc) return rc;
  rc = zpArrayInsert(kids, at + 1, zpObjSetRef(second->id, &ref));
  if (rc) return rc;
  names->count = half;
  return refreshNode(leaf);
}

}  // namespace

int zpNameTreeCompareKeys(const char* a, size_t aCount, const char* b, size_t bCount) {
  size_t n = aCount < bCount ? aCount : bCount;
  int c = n ? memcmp(a, b, n) : 0;  // memcmp compares as unsigned char
  if (c) return c;
  return aCount < bCount ? -1 : (aCount > bCount ? 1 : 0);
}

int zpNameTreeLookupBytes(ZPDict* node, const char* key, size_t count, ZPObj** outValue) {
  ZPObj* dummy = nullptr;
  if (!outValue) outValue = &dummy;
  *outValue = nullptr;
  if (!node || (!key && count)) {
    badFormat();
    return ZPTREE_NOT_FOUND;
  }
  if (!key) key = "";
  Search s{key, count, {}};
  int rc = lookupNode(s, node, outValue, 0);
  if (rc != ZPTREE_NOT_FOUND) return rc;
  // Wrong or missing Limits can send the halving search past the key: a full walk settles it.
  int code = dvkErrorGetCode();
  std::string message = dvkErrorGetMessage() ? dvkErrorGetMessage() : "";
  Found found;
  found.key = key;
  found.count = count;
  if (fullFind(node, found) == 0) {
    ZPObj* value = found.index + 1 < zpArrayGetCount(found.names) ? zpArrayGet(found.names, found.index + 1) : nullptr;
    if (value) {
      dvkErrorClear();
      *outValue = value;
      return ZPTREE_FOUND;
    }
  }
  DVKERR(code ? code : DVK_ERR_NO_SUCH_OBJECT, "%s", message.c_str());
  return ZPTREE_NOT_FOUND;
}

int zpNameTreeLookup(ZPDict* node, const char* key, ZPObj** outValue) {
  return zpNameTreeLookupBytes(node, key, key ? strlen(key) : 0, outValue);
}

int zpNameTreeEnum(ZPDict* root, ZPNameTreeEnumFn callback, void* user) {
  if (!root || !callback) return 0;
  Walk w;
  EnumUser e{callback, user};
  int rc = walkNode(w, root, 0, enumPair, &e);
  return rc ? rc : w.problem;
}

int32_t zpNameTreeCount(ZPDict* root) {
  if (!root) return 0;
  Walk w;
  int32_t n = 0;
  int rc = walkNode(w, root, 0, countPair, &n);
  return rc ? -1 : n;
}

int zpNameTreeInsert(ZPDict* root, const char* key, size_t count, const ZPObj* value) {
  if (!root || !value || (!key && count)) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpNameTreeInsert");
    return DVK_ERR_INVALID_ARG;
  }
  if (!key) key = "";
  ZPDoc* doc = root->doc;
  // An existing key keeps its place; only its value changes.
  Found found;
  found.key = key;
  found.count = count;
  if (fullFind(root, found) == 0) {
    if (found.index + 1 >= zpArrayGetCount(found.names)) return zpArrayAppend(found.names, value);
    return zpArraySet(found.names, found.index + 1, value);
  }
  dvkErrorClear();

  // Down to the leaf whose range takes the key: the first kid whose high limit is not below it,
  // else the last kid.
  std::vector<ZPDict*> path;
  Visited visited;
  ZPDict* node = root;
  ZPArray* names = nullptr;
  for (;;) {
    if (path.size() > ZPTREE_MAX_DEPTH) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "Names tree deeper than %d levels", ZPTREE_MAX_DEPTH);
      return DVK_ERR_LIMIT_CHECK;
    }
    if (!visited.insert(node).second) {
      DVKERR(DVK_ERR_SYNTAX, "Invalid kid in %s tree [%s]", "Names", "loop");
      return DVK_ERR_SYNTAX;
    }
    path.push_back(node);
    names = probeArray(node, "Names");
    if (names) break;
    ZPArray* kids = probeArray(node, "Kids");
    if (!kids || zpArrayGetCount(kids) == 0) {
      if (node != root) {
        badFormat();
        return ZPTREE_NOT_FOUND;
      }
      names = zpArrayCreateInPool(doc, 0, doc ? doc->pool : nullptr);
      ZPObj v{};
      int rc = names ? zpDictPut(root, zpNameIntern("Names"), zpObjSetArray(names, &v)) : DVK_ERR_NO_MEMORY;
      if (rc) return rc;
      if (kids) zpDictRemove(root, zpNameIntern("Kids"));
      names = probeArray(root, "Names");
      break;
    }
    int32_t n = zpArrayGetCount(kids);
    ZPDict* next = nullptr;
    for (int32_t i = 0; i < n; i++) {
      ZPObj* kid = zpArrayGet(kids, i);
      if (!kid || kid->kind != ZPOBJ_DICT) {
        invalidKid(kid);
        return DVK_ERR_SYNTAX;
      }
      next = kid->payload.dict;
      const char *low, *high;
      size_t lowCount, highCount;
      int code = 0;
      if (limitsOf(next, &low, &lowCount, &high, &highCount, &code) &&
          zpNameTreeCompareKeys(key, count, high, highCount) <= 0)
        break;
    }
    dvkErrorClear();
    node = next;
  }

  int32_t n = zpArrayGetCount(names);
  int32_t at = n - (n % 2);
  for (int32_t i = 0; i + 1 < n; i += 2) {
    const char* bytes;
    size_t len;
    ZPObj* k = zpArrayGet(names, i);
    if (k && stringOf(k, &bytes, &len) && zpNameTreeCompareKeys(bytes, len, key, count) > 0) {
      at = i;
      break;
    }
  }
  if (at > n) at = n;
  int rc = 0;
  ZPObj keyValue = stringValue(doc, key, count, &rc);
  if (!rc) rc = zpArrayInsert(names, at, &keyValue);
  if (!rc) {
    rc = zpArrayInsert(names, at + 1, value);
    if (rc) zpArrayDelete(names, at);
  }
  if (rc) return rc;

  // Limits of the nodes on the way, leaf first; the root keeps none.
  ZPDict* leaf = path.back();
  ZPDict* parent = path.size() >= 2 ? path[path.size() - 2] : nullptr;
  rc = splitLeaf(leaf, parent, leaf == root);
  for (size_t i = path.size(); rc == 0 && i-- > 1;) rc = refreshNode(path[i]);
  return rc;
}

int zpNameTreeRemove(ZPDict* root, const char* key, size_t count) {
  if (!root || (!key && count)) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpNameTreeRemove");
    return DVK_ERR_INVALID_ARG;
  }
  if (!key) key = "";
  Found found;
  found.key = key;
  found.count = count;
  if (fullFind(root, found) != 0) {
    missingName(key, count);
    return ZPTREE_NOT_FOUND;
  }
  dvkErrorClear();
  zpArrayDelete(found.names, found.index);
  if (found.index < zpArrayGetCount(found.names)) zpArrayDelete(found.names, found.index);
  int rc = 0;
  for (size_t i = found.path.size(); rc == 0 && i-- > 1;) rc = refreshNode(found.path[i]);
  return rc;
}

int zpNameTreeUpdateLimits(ZPDict* node) {
  if (!node) return 0;
  Visited visited;
  return updateLimits(node, visited, 0);
}
