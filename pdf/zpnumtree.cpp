// Number trees: look-up (exact and nearest lower key), insertion, removal, enumeration and Limits.
//
// Every walk keeps the set of nodes it has entered (a Kids loop or a shared node is entered once)
// and stops at ZPTREE_MAX_DEPTH levels. Limits from a file are used to find the way, never trusted
// for an answer: a look-up the Limits send astray is settled by a full walk.
#include "pdf/zpnumtree.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "document/zpdoc.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"

namespace {

using Visited = std::unordered_set<const void*>;

const char* tr(const char* english) { return zpGStrGet(nullptr, 0, english); }

ZPArray* probeArray(ZPDict* node, const char* key) {
  ZPName* name = zpNameFind(key);
  if (!name || !zpDictFind(node, name)) return nullptr;
  ZPObj* value = zpDictGetByName(node, name, ZPOBJ_ARRAY);
  return value ? value->payload.array : nullptr;
}

void missingElement() { DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", tr("Missing array element in num tree")); }
void badFormat() { DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", tr("Incorrect format for names tree")); }
void missingNumber(int32_t n) { DVKERR(DVK_ERR_NO_SUCH_OBJECT, tr("Number '%d' missing from Number tree"), n); }

void invalidKid(const ZPObj* kid) {
  char* text = kid ? zpObjToStr(kid) : nullptr;
  DVKERR(DVK_ERR_SYNTAX, tr("Invalid kid in %s tree [%s]"), "Nums", text ? text : "null");
  free(text);
}

// What a search learns: the exact pair, or the pair with the greatest key below the number.
struct Best {
  ZPObj* exact = nullptr;
  ZPObj* lower = nullptr;
  int64_t lowerKey = INT64_MIN;
  ZPArray* exactArray = nullptr;  // where the exact pair lies (for replacing and removing)
  int32_t exactIndex = -1;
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
    ZPObj* value = i + 1 < count ? zpArrayGet(nums, i + 1) : nullptr;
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
      best.exactArray = nums;
      best.exactIndex = i;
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
  if (depth > ZPTREE_MAX_DEPTH) return ZPTREE_TOO_DEEP;
  if (!node) {
    badFormat();
    return ZPTREE_NOT_FOUND;
  }
  if (!s.visited.insert(node).second) {
    badFormat();
    return ZPTREE_NOT_FOUND;
  }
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
        invalidKid(kid);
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
        int rc = lookupNode(s, kid->payload.dict, n, &value, &key, depth + 1);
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

typedef int (*PairFn)(ZPArray* nums, int32_t index, int32_t key, void* user);

struct Walk {
  Visited visited;
  int problem = 0;
  std::vector<ZPDict*> path;
};

int walkNode(Walk& w, ZPDict* node, int depth, PairFn fn, void* user) {
  if (depth > ZPTREE_MAX_DEPTH) return ZPTREE_TOO_DEEP;
  if (!w.visited.insert(node).second) {
    if (!w.problem) {
      DVKERR(DVK_ERR_SYNTAX, tr("Invalid kid in %s tree [%s]"), "Nums", "loop");
      w.problem = DVK_ERR_SYNTAX;
    }
    return 0;
  }
  w.path.push_back(node);
  int rc = 0;
  if (ZPArray* nums = probeArray(node, "Nums")) {
    int32_t n = zpArrayGetCount(nums);
    for (int32_t i = 0; i < n && rc == 0; i += 2) {
      ZPObj* key = zpArrayGet(nums, i);
      if (!key || key->kind != ZPOBJ_INT) {
        if (!w.problem) {
          DVKERR(DVK_ERR_TYPE_CHECK, "%s", tr("Number tree key is not an integer"));
          w.problem = DVK_ERR_TYPE_CHECK;
        }
        continue;
      }
      rc = fn(nums, i, key->payload.i, user);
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

struct FullSearch {
  int64_t n;
  Best best;
  std::vector<ZPDict*> path;  // down to the exact pair's leaf
  Walk* walk;
};

int fullPair(ZPArray* nums, int32_t index, int32_t key, void* user) {
  FullSearch* f = static_cast<FullSearch*>(user);
  ZPObj* value = index + 1 < zpArrayGetCount(nums) ? zpArrayGet(nums, index + 1) : nullptr;
  if (!value) return 0;
  if (key == f->n) {
    f->best.exact = value;
    f->best.exactArray = nums;
    f->best.exactIndex = index;
    f->path = f->walk->path;
    return 1;
  }
  if (key < f->n && key > f->best.lowerKey) {
    f->best.lower = value;
    f->best.lowerKey = key;
  }
  return 0;
}

// 1 exact found, 0 not, -3 too deep.
int fullSearch(ZPDict* root, FullSearch& f) {
  Walk w;
  f.walk = &w;
  int rc = walkNode(w, root, 0, fullPair, &f);
  if (rc == ZPTREE_TOO_DEEP) return rc;
  return rc == 1 ? 1 : 0;
}

struct EnumUser {
  ZPNumTreeEnumFn callback;
  void* user;
};

int enumPair(ZPArray* nums, int32_t index, int32_t key, void* user) {
  EnumUser* e = static_cast<EnumUser*>(user);
  ZPObj* value = index + 1 < zpArrayGetCount(nums) ? zpArrayGet(nums, index + 1) : nullptr;
  return e->callback(key, value, e->user);
}

// ---- Limits -------------------------------------------------------------------------------------

int setLimits(ZPDict* node, bool any, int32_t low, int32_t high) {
  ZPName* name = zpNameIntern("Limits");
  if (!any) {
    zpDictRemove(node, name);
    return 0;
  }
  ZPArray* limits = probeArray(node, "Limits");
  dvkErrorClear();
  if (!limits || limits->count < 2) {
    limits = zpArrayCreateInPool(node->doc, 2, node->doc ? node->doc->pool : nullptr);
    if (!limits) return dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_NO_MEMORY;
    ZPObj v{};
    int rc = zpDictPut(node, name, zpObjSetArray(limits, &v));
    if (rc) return rc;
  }
  ZPObj a{}, b{};
  int rc = zpArraySet(limits, 0, zpObjSetInt(low, &a));
  if (!rc) rc = zpArraySet(limits, 1, zpObjSetInt(high, &b));
  return rc;
}

// Limits of one node from its pairs or its kids' Limits (kids not recomputed).
int refreshNode(ZPDict* node) {
  bool any = false;
  int32_t low = 0, high = 0;
  if (ZPArray* nums = probeArray(node, "Nums")) {
    int32_t n = zpArrayGetCount(nums);
    for (int32_t i = 0; i < n; i += 2) {
      ZPObj* key = zpArrayGet(nums, i);
      if (!key || key->kind != ZPOBJ_INT) continue;
      int32_t k = key->payload.i;
      if (!any || k < low) low = k;
      if (!any || k > high) high = k;
      any = true;
    }
  } else if (ZPArray* kids = probeArray(node, "Kids")) {
    int32_t n = zpArrayGetCount(kids);
    for (int32_t i = 0; i < n; i++) {
      ZPObj* kid = zpArrayGet(kids, i);
      if (!kid || kid->kind != ZPOBJ_DICT) {
        invalidKid(kid);
        return DVK_ERR_SYNTAX;
      }
      int32_t kl = 0, kh = 0;
      if (zpNumTreeGetLimits(kid->payload.dict, &kl, &kh) != 1) continue;
      if (!any) low = kl;
      high = kh;
      any = true;
    }
  } else {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, tr("Incorrect format for %s tree"), "Nums");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  dvkErrorClear();
  return setLimits(node, any, low, high);
}

int updateLimits(ZPDict* node, Visited& visited, int depth) {
  if (depth > ZPTREE_MAX_DEPTH) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Number tree deeper than %d levels", ZPTREE_MAX_DEPTH);
    return DVK_ERR_LIMIT_CHECK;
  }
  if (!visited.insert(node).second) {
    DVKERR(DVK_ERR_SYNTAX, tr("Invalid kid in %s tree [%s]"), "Nums", "loop");
    return DVK_ERR_SYNTAX;
  }
  if (!probeArray(node, "Nums")) {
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

int insertNode(ZPDict* node, int32_t n, const ZPObj* value, Visited& visited, int depth) {
  if (depth > ZPTREE_MAX_DEPTH) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Number tree deeper than %d levels", ZPTREE_MAX_DEPTH);
    return DVK_ERR_LIMIT_CHECK;
  }
  if (!visited.insert(node).second) {
    DVKERR(DVK_ERR_SYNTAX, tr("Invalid kid in %s tree [%s]"), "Nums", "loop");
    return DVK_ERR_SYNTAX;
  }
  if (ZPArray* nums = probeArray(node, "Nums")) {
    int32_t count = zpArrayGetCount(nums);
    int32_t at = count - (count % 2);
    for (int32_t i = 0; i + 1 < count; i += 2) {
      ZPObj* key = zpArrayGet(nums, i);
      if (key && key->kind == ZPOBJ_INT && key->payload.i > n) {
        at = i;
        break;
      }
    }
    ZPObj k{};
    int rc = zpArrayInsert(nums, at, zpObjSetInt(n, &k));
    if (rc) return rc;
    rc = zpArrayInsert(nums, at + 1, value);
    if (rc) {
      zpArrayDelete(nums, at);
      return rc;
    }
    return refreshNode(node);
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
        invalidKid(kid);
        return DVK_ERR_SYNTAX;
      }
      int rc = insertNode(kid->payload.dict, n, value, visited, depth + 1);
      if (rc) return rc;
      Visited again;
      return updateLimits(node, again, 0);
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
  ZPArray* limits = probeArray(node, "Limits");
  if (!limits) return 0;
  ZPObj* a = zpArrayGet(limits, 0);
  if (!a) return dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_OUT_OF_RANGE;
  ZPObj* b = zpArrayGet(limits, 1);
  if (!b) return dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_OUT_OF_RANGE;
  if (a->kind != ZPOBJ_INT || b->kind != ZPOBJ_INT) return 0;
  *outLow = a->payload.i;
  *outHigh = b->payload.i;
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
  FullSearch f{n, {}, {}, nullptr};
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
  FullSearch f{n, {}, {}, nullptr};
  int found = fullSearch(node, f);
  if (found == ZPTREE_TOO_DEEP) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Number tree deeper than %d levels", ZPTREE_MAX_DEPTH);
    return DVK_ERR_LIMIT_CHECK;
  }
  dvkErrorClear();
  if (found == 1) return zpArraySet(f.best.exactArray, f.best.exactIndex + 1, value);
  Visited visited;
  return insertNode(node, n, value, visited, 0);
}

int zpNumTreeRemove(ZPDict* node, int32_t n) {
  if (!node) return 0;
  FullSearch f{n, {}, {}, nullptr};
  if (fullSearch(node, f) != 1) {
    missingNumber(n);
    return ZPTREE_NOT_FOUND;
  }
  dvkErrorClear();
  zpArrayDelete(f.best.exactArray, f.best.exactIndex);
  if (f.best.exactIndex < zpArrayGetCount(f.best.exactArray)) zpArrayDelete(f.best.exactArray, f.best.exactIndex);
  int rc = 0;
  for (size_t i = f.path.size(); rc == 0 && i-- > 0;) {
    // Only nodes that had Limits keep them up to date (the root of a file's tree has none).
    if (i == 0 && !probeArray(f.path[i], "Limits")) break;
    rc = refreshNode(f.path[i]);
  }
  dvkErrorClear();
  return rc;
}

int zpNumTreeUpdateLimits(ZPDict* node) {
  if (!node) return 0;
  Visited visited;
  return updateLimits(node, visited, 0);
}

int zpNumTreeEnum(ZPDict* root, ZPNumTreeEnumFn callback, void* user) {
  if (!root || !callback) return 0;
  Walk w;
  EnumUser e{callback, user};
  int rc = walkNode(w, root, 0, enumPair, &e);
  return rc ? rc : w.problem;
}
