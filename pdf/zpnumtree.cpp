// Number trees: look-up (exact and nearest lower key), insertion, removal, enumeration and Limits.
//
// Every walk keeps the set of nodes it has entered (a Kids loop or a shared node is entered once)
// and stops at ZPTREE_MAX_DEPTH levels. Limits from a file are used to find the way, never trusted
// for an answer: a look-up the Limits send astray is settled by a full walk.
#include "pdf/zpfile.h"
#include "pdf/zpnumtree.h"

#include <cstdint>
#include <vector>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zptree_internal.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

using zptree::probeArray;
using zptree::Visited;

void missingElement() { DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr("Missing array element in num tree")); }
void badFormat() { DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", zpGStrTr("Incorrect format for names tree")); }
void missingNumber(int32_t n) { DVKERR(DVK_ERR_NO_SUCH_OBJECT, zpGStrTr("Number '%d' missing from Number tree"), n); }

int writeLimits(ZPDict* node, bool any, int32_t low, int32_t high) {
  ZPName* name = zpNameIntern("Limits");
  if (!any) {
    zpDictRemove(node, name);
    return 0;
  }
  ZPArray* limits = probeArray(node, "Limits");
  dvkErrorClear();
  if (!limits || limits->count < 2) {
    limits = zpArrayCreateInPool(node->doc, 2, node->doc ? zpDocFile(node->doc)->pool : nullptr);
    if (!limits) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    ZPObj v{};
    int rc = zpDictPut(node, name, zpObjSetArray(limits, &v));
    if (rc) return rc;
  }
  ZPObj a{}, b{};
  int rc = zpArraySet(limits, 0, zpObjSetInt(low, &a));
  if (!rc) rc = zpArraySet(limits, 1, zpObjSetInt(high, &b));
  return rc;
}

// Number trees for the shared tree code (zptree_internal.h). Most of their messages are translated;
// the depth message never was.
struct NumTraits {
  static constexpr const char* kLeaf = "Nums";
  static constexpr const char* kDeeper = "Number tree deeper than %d levels";
  static constexpr bool kStrictKids = true;  // refreshing Limits fails on a bad kid
  using Key = int32_t;
  static bool keyOf(const ZPObj* value, Key* key) {
    if (!value || value->kind != ZPOBJ_INT) return false;
    *key = value->payload.i;
    return true;
  }
  static int compare(Key a, Key b) { return a < b ? -1 : (a > b ? 1 : 0); }
  static bool isNone(Key) { return false; }
  static const char* msg(const char* english) { return zpGStrTr(english); }
  static void badKey() { DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Number tree key is not an integer")); }
  static bool isLeaf(ZPDict* node) { return probeArray(node, kLeaf) != nullptr; }
  static bool kidLimits(ZPDict* kid, Key* low, Key* high) { return zpNumTreeGetLimits(kid, low, high) == 1; }
  // What reading the kids' Limits recorded is no error of the refresh.
  static int setLimits(ZPDict* node, bool any, Key low, Key high) {
    dvkErrorClear();
    return writeLimits(node, any, low, high);
  }
};

// What a search learns: the exact pair, or the pair with the greatest key below the number.
struct Best {
  ZPObj* exact = nullptr;
  ZPObj* lower = nullptr;
  int64_t lowerKey = INT64_MIN;
};

// Scans a leaf for n. False (error recorded) when an item cannot be had.
bool scanLeaf(ZPArray* nums, int64_t n, Best& best, int64_t* minKey, int64_t* maxKey, ZPObj** minValue,
              ZPObj** maxValue) {
  int32_t count = zpArrayGetCount(nums);
  for (int32_t i = 0; i < count; i += 2) {
    ZPObj* key = zpArrayGet(nums, i);
    if (!key) {
      missingElement();
      return false;
    }
    if (key->kind != ZPOBJ_INT) continue;
    int64_t k = key->payload.i;
    ZPObj* value = zptree::pairValue(nums, i);
    if (!value) {
      missingElement();
      return false;
    }
    if (minKey && k < *minKey) {
      *minKey = k;
      *minValue = value;
    }
    if (maxKey && k > *maxKey) {
      *maxKey = k;
      *maxValue = value;
    }
    if (k == n && !best.exact) {
      best.exact = value;
    } else if (k < n && k > best.lowerKey) {
      best.lower = value;
      best.lowerKey = k;
    }
  }
  return true;
}

struct Search {
  Visited visited;
};

// The halving search the Limits guide. Answers like zpNumTreeLookup; *outKey gets the key found.
int lookupNode(Search& s, ZPDict* node, int64_t n, ZPObj** out, int64_t* outKey, int depth) {
  int rc = 0;
  if (!zptree::enterLookup(s.visited, node, depth, badFormat, &rc)) return rc;
  int32_t low = 0, high = 0;
  bool limited = zpNumTreeGetLimits(node, &low, &high) == 1;
  dvkErrorClear();

  if (ZPArray* nums = probeArray(node, "Nums")) {
    Best best;
    int64_t minKey = INT64_MAX, maxKey = INT64_MIN;
    ZPObj *minValue = nullptr, *maxValue = nullptr;
    if (!scanLeaf(nums, n, best, &minKey, &maxKey, &minValue, &maxValue)) return ZPTREE_NOT_FOUND;
    if (best.exact) {
      dvkErrorClear();
      *out = best.exact;
      *outKey = n;
      return ZPTREE_FOUND;
    }
    // A number outside the node's Limits is brought into them, when the Limits are those of the
    // leaf's keys (Limits that say otherwise are not believed).
    if (limited && low == minKey && high == maxKey) {
      if (n > high) {
        dvkErrorClear();
        *out = maxValue;
        *outKey = maxKey;
        return ZPTREE_FOUND;
      }
      if (n < low) {
        dvkErrorClear();
        *out = minValue;
        *outKey = minKey;
        return ZPTREE_FOUND;
      }
    }
    *out = best.lower;
    *outKey = best.lower ? best.lowerKey : 0;
    missingNumber(static_cast<int32_t>(n));
    return ZPTREE_NOT_FOUND;
  }

  if (ZPArray* kids = probeArray(node, "Kids")) {
    int32_t count = zpArrayGetCount(kids);
    int32_t lo = 0, hi = count - 1;
    while (lo <= hi) {
      int32_t mid = lo + (hi - lo) / 2;
      ZPObj* kid = zpArrayGet(kids, mid);
      if (!kid) {
        missingElement();
        return ZPTREE_NOT_FOUND;
      }
      if (kid->kind != ZPOBJ_DICT) {
        zptree::invalidKid<NumTraits>(kid);
        return ZPTREE_NOT_FOUND;
      }
      int32_t kidLow = 0, kidHigh = 0;
      int lim = zpNumTreeGetLimits(kid->payload.dict, &kidLow, &kidHigh);
      dvkErrorClear();
      if (lim == 1 && n < kidLow) {
        hi = mid - 1;
      } else if (lim == 1 && n > kidHigh) {
        lo = mid + 1;
      } else {
        return lookupNode(s, kid->payload.dict, n, out, outKey, depth + 1);
      }
    }
    // Between kids, or outside them all: the nearest lower entry is the last one of the kid before.
    *out = nullptr;
    *outKey = 0;
    if (hi >= 0) {
      ZPObj* kid = zpArrayGet(kids, hi);
      if (kid && kid->kind == ZPOBJ_DICT) {
        ZPObj* value = nullptr;
        int64_t key = 0;
        rc = lookupNode(s, kid->payload.dict, n, &value, &key, depth + 1);
        if (rc == ZPTREE_TOO_DEEP) return rc;
        if (value && key < n) {
          *out = value;
          *outKey = key;
        }
      }
    }
    missingNumber(static_cast<int32_t>(n));
    return ZPTREE_NOT_FOUND;
  }
  badFormat();
  return ZPTREE_NOT_FOUND;
}

// ---- Full walks -------------------------------------------------------------------------------

struct FullSearch {
  int64_t n;
  Best best;
  zptree::Hit hit;  // the exact pair: its leaf, index and the path down to the leaf
};

// 1 exact found, 0 not, -3 too deep. Pairs without a value are passed over.
int fullSearch(ZPDict* root, FullSearch& f) {
  int rc = zptree::findPair<NumTraits>(root, f.hit, [&](ZPArray* nums, int32_t index, int32_t key) {
    ZPObj* value = zptree::pairValue(nums, index);
    if (!value) return false;
    if (key == f.n) {
      f.best.exact = value;
      return true;
    }
    if (key < f.n && key > f.best.lowerKey) {
      f.best.lower = value;
      f.best.lowerKey = key;
    }
    return false;
  });
  if (rc == ZPTREE_TOO_DEEP) return rc;
  return rc == 1 ? 1 : 0;
}

// ---- Insertion --------------------------------------------------------------------------------

int insertNode(ZPDict* node, int32_t n, const ZPObj* value, Visited& visited, int depth) {
  if (int rc = zptree::enterEdit<NumTraits>(visited, node, depth)) return rc;
  if (ZPArray* nums = probeArray(node, "Nums")) {
    int32_t at = zptree::insertionPoint<NumTraits>(nums, [&](int32_t key) { return key > n; });
    ZPObj k{};
    int rc = zptree::insertPair(nums, at, zpObjSetInt(n, &k), value);
    if (rc) return rc;
    return zptree::refreshNode<NumTraits>(node);
  }
  if (ZPArray* kids = probeArray(node, "Kids")) {
    int32_t count = zpArrayGetCount(kids);
    if (count > 0) {
      int32_t chosen = count - 1;
      for (int32_t i = 0; i < count && count > 1; i++) {
        ZPObj* kid = zpArrayGet(kids, i);
        int32_t low = 0, high = 0;
        if (kid && kid->kind == ZPOBJ_DICT && zpNumTreeGetLimits(kid->payload.dict, &low, &high) == 1 && high > n) {
          chosen = i;
          break;
        }
      }
      dvkErrorClear();
      ZPObj* kid = zpArrayGet(kids, chosen);
      if (!kid) {
        missingElement();
        return ZPTREE_NOT_FOUND;
      }
      if (kid->kind != ZPOBJ_DICT) {
        zptree::invalidKid<NumTraits>(kid);
        return DVK_ERR_SYNTAX;
      }
      int rc = insertNode(kid->payload.dict, n, value, visited, depth + 1);
      if (rc) return rc;
      Visited again;
      return zptree::updateLimits<NumTraits>(node, again, 0);
    }
  }
  badFormat();
  return ZPTREE_NOT_FOUND;
}

}  // namespace

int zpNumTreeGetLimits(ZPDict* node, int32_t* outLow, int32_t* outHigh) {
  int32_t dummyLow, dummyHigh;
  if (!outLow) outLow = &dummyLow;
  if (!outHigh) outHigh = &dummyHigh;
  *outLow = *outHigh = 0;
  if (!node) return 0;
  int32_t low = 0, high = 0;
  int code = 0;
  if (!zptree::readLimits<NumTraits>(node, &low, &high, &code)) return code;
  *outLow = low;
  *outHigh = high;
  return 1;
}

int zpNumTreeLookup(ZPDict* node, int32_t n, ZPObj** outValue, int32_t* outKey) {
  ZPObj* dummyValue = nullptr;
  int32_t dummyKey = 0;
  if (!outValue) outValue = &dummyValue;
  if (!outKey) outKey = &dummyKey;
  *outValue = nullptr;
  *outKey = 0;
  if (!node) {
    badFormat();
    return ZPTREE_NOT_FOUND;
  }
  Search s;
  ZPObj* value = nullptr;
  int64_t key = 0;
  int rc = lookupNode(s, node, n, &value, &key, 0);
  if (rc == ZPTREE_FOUND || rc == ZPTREE_TOO_DEEP) {
    *outValue = rc == ZPTREE_FOUND ? value : nullptr;
    *outKey = rc == ZPTREE_FOUND ? static_cast<int32_t>(key) : 0;
    return rc;
  }
  // Not found by the way the Limits show: the whole tree decides, so that wrong Limits give the
  // right pair (or the right nearest lower one).
  FullSearch f{n, {}, {}};
  int found = fullSearch(node, f);
  if (found == ZPTREE_TOO_DEEP) return found;
  if (found == 1) {
    dvkErrorClear();
    *outValue = f.best.exact;
    *outKey = n;
    return ZPTREE_FOUND;
  }
  *outValue = f.best.lower;
  *outKey = f.best.lower ? static_cast<int32_t>(f.best.lowerKey) : 0;
  missingNumber(n);
  return ZPTREE_NOT_FOUND;
}

int zpNumTreeInsert(ZPDict* node, int32_t n, const ZPObj* value) {
  if (!node || !value) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpNumTreeInsert");
    return DVK_ERR_INVALID_ARG;
  }
  // A key already there keeps its place; its value is replaced.
  FullSearch f{n, {}, {}};
  int found = fullSearch(node, f);
  if (found == ZPTREE_TOO_DEEP) {
    DVKERR(DVK_ERR_LIMIT_CHECK, NumTraits::kDeeper, ZPTREE_MAX_DEPTH);
    return DVK_ERR_LIMIT_CHECK;
  }
  dvkErrorClear();
  if (found == 1) return zpArraySet(f.hit.leaf, f.hit.index + 1, value);
  Visited visited;
  return insertNode(node, n, value, visited, 0);
}

int zpNumTreeRemove(ZPDict* node, int32_t n) {
  if (!node) return 0;
  FullSearch f{n, {}, {}};
  if (fullSearch(node, f) != 1) {
    missingNumber(n);
    return ZPTREE_NOT_FOUND;
  }
  dvkErrorClear();
  zptree::deletePair(f.hit.leaf, f.hit.index);
  int rc = 0;
  for (size_t i = f.hit.path.size(); rc == 0 && i-- > 0;) {
    // Only nodes that had Limits keep them up to date (the root of a file's tree has none).
    if (i == 0 && !probeArray(f.hit.path[i], "Limits")) break;
    rc = zptree::refreshNode<NumTraits>(f.hit.path[i]);
  }
  dvkErrorClear();
  return rc;
}

int zpNumTreeUpdateLimits(ZPDict* node) { return zptree::updateLimits<NumTraits>(node); }

int zpNumTreeEnum(ZPDict* root, ZPNumTreeEnumFn callback, void* user) {
  return zptree::enumerate<NumTraits>(root, callback, user);
}
