// Name trees: look-up, enumeration, insertion, removal and Limits.
//
// Trees come from files, so every walk keeps the set of nodes it has entered (a Kids loop or a
// node shared by two parents is entered once) and stops at ZPTREE_MAX_DEPTH levels.
#include "pdf/zpnametree.h"

#include <cstring>
#include <string>
#include <vector>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfile.h"
#include "pdf/zpstring.h"
#include "pdf/zptree_internal.h"
#include "runtime/diag.h"

namespace {

using zptree::Visited;

// The key printed into a message: printable bytes, others as '?', at most 200 of them.
std::string printable(const char* key, size_t count) {
  std::string out;
  for (size_t i = 0; i < count && i < 200; i++) {
    unsigned char c = static_cast<unsigned char>(key[i]);
    out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  }
  return out;
}

size_t lengthOf(const ZPString* s) { return static_cast<size_t>(s->length); }

// A key text against a stored key.
int compareTo(const char* key, size_t count, const ZPString* s) {
  return zpNameTreeCompareKeys(key, count, s->bytes, lengthOf(s));
}

void missingName(const char* key, size_t count) {
  DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Name '%s' missing from Names tree", printable(key, count).c_str());
}

void missingElement() { DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Missing array element in names tree"); }

void badFormat() { DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Incorrect format for names tree"); }

// ---- Limits ------------------------------------------------------------------------------------

ZPObj stringValue(ZPDoc* doc, const char* bytes, size_t count, int* rc) {
  ZPObj v{};
  v.kind = ZPOBJ_NULL;
  ZPString* s = zpStringCreate(doc ? zpDocFile(doc)->pool : nullptr, bytes, count);
  if (!s) {
    *rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    return v;
  }
  zpObjSetString(s, &v);
  *rc = 0;
  return v;
}

// A new Limits array of copies of the two keys; without both, the node loses its Limits.
int writeLimits(ZPDict* node, const ZPString* low, const ZPString* high) {
  ZPName* name = zpNameIntern("Limits");
  if (!low || !high) {
    if (name) zpDictRemove(node, name);
    return 0;
  }
  ZPArray* limits = zpArrayCreateInPool(node->doc, 2, node->doc ? zpDocFile(node->doc)->pool : nullptr);
  if (!limits) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = 0;
  ZPObj a = stringValue(node->doc, low->bytes, lengthOf(low), &rc);
  if (!rc) rc = zpArraySet(limits, 0, &a);
  ZPObj b{};
  if (!rc) b = stringValue(node->doc, high->bytes, lengthOf(high), &rc);
  if (!rc) rc = zpArraySet(limits, 1, &b);
  ZPObj value{};
  if (!rc) rc = zpDictPut(node, name, zpObjSetArray(limits, &value));
  return rc;
}

// Name trees for the shared tree code (zptree_internal.h). Their messages are not translated.
struct NameTraits {
  static constexpr const char* kLeaf = "Names";
  static constexpr const char* kDeeper = "Names tree deeper than %d levels";
  static constexpr bool kStrictKids = false;  // refreshing Limits passes over a bad kid
  using Key = ZPString*;
  static bool keyOf(const ZPObj* value, Key* key) {
    if (!value || value->kind != ZPOBJ_STRING || !value->payload.str) return false;
    *key = value->payload.str;
    return true;
  }
  static int compare(Key a, Key b) { return compareTo(a->bytes, lengthOf(a), b); }
  static bool isNone(Key key) { return !key; }
  static const char* msg(const char* english) { return english; }
  static void badKey() { DVKERR(DVK_ERR_TYPE_CHECK, "Names tree key is not a string"); }
  // A Names entry of array kind makes a leaf even when it holds no array.
  static bool isLeaf(ZPDict* node) { return zptree::probe(node, kLeaf, ZPOBJ_ARRAY) != nullptr; }
  // A short Limits array (never read past its end) or items of another kind are passed over.
  static bool kidLimits(ZPDict* kid, Key* low, Key* high) {
    ZPArray* limits = zptree::probeArray(kid, "Limits");
    ZPObj* a = limits && zpArrayGetCount(limits) >= 2 ? zpArrayGet(limits, 0) : nullptr;
    ZPObj* b = a ? zpArrayGet(limits, 1) : nullptr;
    if (!a || !b || a->kind != ZPOBJ_STRING || b->kind != ZPOBJ_STRING) return false;
    *low = a->payload.str;
    *high = b->payload.str;
    return true;
  }
  static int setLimits(ZPDict* node, bool /*any*/, Key low, Key high) { return writeLimits(node, low, high); }
};

using zptree::probeArray;

// ---- Look-up ----------------------------------------------------------------------------------

struct Search {
  const char* key;
  size_t count;
  Visited visited;
};

int lookupNode(Search& s, ZPDict* node, ZPObj** out, int depth) {
  int rc = 0;
  if (!zptree::enterLookup(s.visited, node, depth, badFormat, &rc)) return rc;
  ZPString *low, *high;
  int code = 0;
  if (zptree::readLimits<NameTraits>(node, &low, &high, &code)) {
    if (compareTo(s.key, s.count, low) < 0) return ZPTREE_BEFORE;
    if (compareTo(s.key, s.count, high) > 0) return ZPTREE_AFTER;
  } else if (code) {
    return ZPTREE_NOT_FOUND;
  }

  if (ZPArray* names = probeArray(node, "Names")) {
    int32_t n = zpArrayGetCount(names);
    for (int32_t i = 0; i < n; i += 2) {
      ZPString* stored;
      ZPObj* key = zpArrayGet(names, i);
      if (!key) {
        missingElement();
        return ZPTREE_NOT_FOUND;
      }
      if (!NameTraits::keyOf(key, &stored) || compareTo(s.key, s.count, stored) != 0) continue;
      ZPObj* value = zptree::pairValue(names, i);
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
      rc = lookupNode(s, kid->payload.dict, out, depth + 1);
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

// Finds the pair of a key anywhere below the root (Limits not trusted). 0 when found, else
// ZPTREE_NOT_FOUND or ZPTREE_TOO_DEEP.
int fullFind(ZPDict* root, const char* key, size_t count, zptree::Hit& hit) {
  int rc = zptree::findPair<NameTraits>(root, hit, [&](ZPArray*, int32_t, ZPString* stored) {
    return compareTo(key, count, stored) == 0;
  });
  return rc == 1 ? 0 : (rc ? rc : ZPTREE_NOT_FOUND);
}

// Brings the Limits of the nodes of path up to date, the last first; the root keeps none.
int refreshPath(const std::vector<ZPDict*>& path) {
  int rc = 0;
  for (size_t i = path.size(); rc == 0 && i-- > 1;) rc = zptree::refreshNode<NameTraits>(path[i]);
  return rc;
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
    ZPArray* a = d ? zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool) : nullptr;
    if (!d || !a) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    for (int32_t i = from; i < to; i++) {
      int rc = zpArrayAppend(a, &names->items[i]);
      if (rc) return rc;
    }
    int rc = zpDictPutArray(d, "Names", a);
    if (!rc) rc = zptree::refreshNode<NameTraits>(d);
    *out = d;
    return rc;
  };
  ZPObj ref{};
  if (isRoot) {
    ZPDict *first = nullptr, *second = nullptr;
    int rc = newLeaf(0, half, &first);
    if (!rc) rc = newLeaf(half, n, &second);
    if (rc) return rc;
    ZPArray* kids = zpArrayCreateInPool(doc, 2, zpDocFile(doc)->pool);
    if (!kids) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpArraySet(kids, 0, zpObjSetRef(first->id, &ref));
    zpArraySet(kids, 1, zpObjSetRef(second->id, &ref));
    rc = zpDictPutArray(leaf, "Kids", kids);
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
  return zptree::refreshNode<NameTraits>(leaf);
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
  zptree::Hit found;
  if (fullFind(node, key, count, found) == 0) {
    if (ZPObj* value = zptree::pairValue(found.leaf, found.index)) {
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
  return zptree::enumerate<NameTraits>(root, callback, user);
}

int zpNameTreeEnumPairs(ZPDict* root, ZPNameTreePairFn callback, void* user) {
  if (!root || !callback) return 0;
  zptree::Walk w;
  auto fn = [&](ZPArray* leaf, int32_t index, ZPString*) { return callback(leaf, index, user); };
  int rc = zptree::walkNode<NameTraits>(w, root, 0, fn);
  return rc ? rc : w.problem;
}

int32_t zpNameTreeCount(ZPDict* root) {
  if (!root) return 0;
  zptree::Walk w;
  int32_t n = 0;
  auto countPair = [&](ZPArray*, int32_t, ZPString*) {
    n++;
    return 0;
  };
  int rc = zptree::walkNode<NameTraits>(w, root, 0, countPair);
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
  zptree::Hit found;
  if (fullFind(root, key, count, found) == 0) {
    if (found.index + 1 >= zpArrayGetCount(found.leaf)) return zpArrayAppend(found.leaf, value);
    return zpArraySet(found.leaf, found.index + 1, value);
  }
  dvkErrorClear();

  // Down to the leaf whose range takes the key: the first kid whose high limit is not below it,
  // else the last kid.
  std::vector<ZPDict*> path;
  Visited visited;
  ZPDict* node = root;
  ZPArray* names = nullptr;
  for (;;) {
    if (int rc = zptree::enterEdit<NameTraits>(visited, node, static_cast<int>(path.size()))) return rc;
    path.push_back(node);
    names = probeArray(node, "Names");
    if (names) break;
    ZPArray* kids = probeArray(node, "Kids");
    if (!kids || zpArrayGetCount(kids) == 0) {
      if (node != root) {
        badFormat();
        return ZPTREE_NOT_FOUND;
      }
      names = zpArrayCreateInPool(doc, 0, doc ? zpDocFile(doc)->pool : nullptr);
      int rc = names ? zpDictPutArray(root, "Names", names) : DVK_ERR_NO_MEMORY;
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
        zptree::invalidKid<NameTraits>(kid);
        return DVK_ERR_SYNTAX;
      }
      next = kid->payload.dict;
      ZPString *low, *high;
      int code = 0;
      if (zptree::readLimits<NameTraits>(next, &low, &high, &code) && compareTo(key, count, high) <= 0) break;
    }
    dvkErrorClear();
    node = next;
  }

  int32_t at = zptree::insertionPoint<NameTraits>(names, [&](ZPString* stored) {
    return zpNameTreeCompareKeys(stored->bytes, lengthOf(stored), key, count) > 0;
  });
  int rc = 0;
  ZPObj keyValue = stringValue(doc, key, count, &rc);
  if (!rc) rc = zptree::insertPair(names, at, &keyValue, value);
  if (rc) return rc;

  // Limits of the nodes on the way, leaf first; the root keeps none.
  ZPDict* leaf = path.back();
  ZPDict* parent = path.size() >= 2 ? path[path.size() - 2] : nullptr;
  rc = splitLeaf(leaf, parent, leaf == root);
  return rc ? rc : refreshPath(path);
}

int zpNameTreeRemove(ZPDict* root, const char* key, size_t count) {
  if (!root || (!key && count)) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpNameTreeRemove");
    return DVK_ERR_INVALID_ARG;
  }
  if (!key) key = "";
  zptree::Hit found;
  if (fullFind(root, key, count, found) != 0) {
    missingName(key, count);
    return ZPTREE_NOT_FOUND;
  }
  dvkErrorClear();
  zptree::deletePair(found.leaf, found.index);
  return refreshPath(found.path);
}

int zpNameTreeUpdateLimits(ZPDict* node) { return zptree::updateLimits<NameTraits>(node); }
