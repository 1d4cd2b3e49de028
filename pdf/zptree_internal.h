// What name trees and number trees share: walking nodes under a visited set and a depth limit, the
// Kids loops, reading and recomputing Limits, and the leaf-array edits. Internal to
// pdf/zpnametree.cpp and pdf/zpnumtree.cpp.
//
// The templates take a traits struct T that describes one kind of tree:
//   static constexpr const char* kLeaf;        leaf array key and tree name in messages ("Names")
//   static constexpr const char* kDeeper;      "... tree deeper than %d levels" (never translated)
//   using Key;                                 a key as the callbacks see it
//   static bool keyOf(const ZPObj*, Key*);     false for an item that is not a key of this tree
//   static int compare(Key, Key);              <0, 0, >0
//   static bool isNone(Key);                   a key that stands for no key (a string limit
//                                              without its text)
//   static const char* msg(const char*);       a message format, translated or not as the tree
//                                              has always reported it
//   static void badKey();                      records "key of the wrong kind"
//   static bool isLeaf(ZPDict*);               whether updating Limits treats the node as a leaf
//   static bool kidLimits(ZPDict*, Key*, Key*);  a kid's Limits as refreshing its parent reads them
//   static constexpr bool kStrictKids;         refreshing fails on a kid that is not a dictionary
//   static int setLimits(ZPDict*, bool any, Key low, Key high);
#pragma once
#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpnametree.h"
#include "runtime/diag.h"

namespace zptree {

using Visited = std::unordered_set<const void*>;

// A key of the node without recording "missing" for an absent one; a present key of the wrong
// kind counts as absent as well (the look-ups decide by what they find).
inline ZPObj* probe(ZPDict* node, const char* key, int kind) {
  ZPName* name = zpNameFind(key);
  if (!name || !zpDictFind(node, name)) return nullptr;
  return zpDictGetByName(node, name, kind);
}

inline ZPArray* probeArray(ZPDict* node, const char* key) {
  ZPObj* value = probe(node, key, ZPOBJ_ARRAY);
  return value ? value->payload.array : nullptr;
}

// The value of the pair whose key is item index of a leaf; NULL when it has none.
inline ZPObj* pairValue(ZPArray* leaf, int32_t index) {
  return index + 1 < zpArrayGetCount(leaf) ? zpArrayGet(leaf, index + 1) : nullptr;
}

// Removes the pair whose key is item index (a lone trailing key alone).
inline void deletePair(ZPArray* leaf, int32_t index) {
  zpArrayDelete(leaf, index);
  if (index < zpArrayGetCount(leaf)) zpArrayDelete(leaf, index);
}

// Inserts key and value at index; nothing is left half inserted.
inline int insertPair(ZPArray* leaf, int32_t at, const ZPObj* key, const ZPObj* value) {
  int rc = zpArrayInsert(leaf, at, key);
  if (rc) return rc;
  rc = zpArrayInsert(leaf, at + 1, value);
  if (rc) zpArrayDelete(leaf, at);
  return rc;
}

// Where a new pair goes in a leaf: before the first key that sorts after it, else after the last
// whole pair. after(key) tells whether a key sorts after the new one.
template <class T, class After>
int32_t insertionPoint(ZPArray* leaf, After after) {
  int32_t n = zpArrayGetCount(leaf);
  for (int32_t i = 0; i + 1 < n; i += 2) {
    typename T::Key key;
    ZPObj* item = zpArrayGet(leaf, i);
    if (item && T::keyOf(item, &key) && after(key)) return i;
  }
  return n - (n % 2);
}

template <class T>
void invalidKid(const ZPObj* kid) {
  char* text = kid ? zpObjToStr(kid) : nullptr;
  DVKERR(DVK_ERR_SYNTAX, T::msg("Invalid kid in %s tree [%s]"), T::kLeaf, text ? text : "null");
  free(text);
}

template <class T>
void loopError() {
  DVKERR(DVK_ERR_SYNTAX, T::msg("Invalid kid in %s tree [%s]"), T::kLeaf, "loop");
}

// Entering a node on a look-up's way down: false with *rc set when the walk ends here (too deep, no
// node, or a node met again - a Kids loop). badFormat records the tree's format error.
template <class BadFormat>
bool enterLookup(Visited& visited, ZPDict* node, int depth, BadFormat badFormat, int* rc) {
  if (depth > ZPTREE_MAX_DEPTH) {
    *rc = ZPTREE_TOO_DEEP;
    return false;
  }
  if (!node || !visited.insert(node).second) {
    badFormat();
    *rc = ZPTREE_NOT_FOUND;
    return false;
  }
  return true;
}

// Entering a node on the way down of an edit: 0, or the error recorded and returned.
template <class T>
int enterEdit(Visited& visited, ZPDict* node, int depth) {
  if (depth > ZPTREE_MAX_DEPTH) {
    DVKERR(DVK_ERR_LIMIT_CHECK, T::kDeeper, ZPTREE_MAX_DEPTH);
    return DVK_ERR_LIMIT_CHECK;
  }
  if (!visited.insert(node).second) {
    loopError<T>();
    return DVK_ERR_SYNTAX;
  }
  return 0;
}

// The node's two limits; false when it has none usable. A Limits array with a missing item gives
// *code (the item look-up's error); otherwise *code is 0.
template <class T>
bool readLimits(ZPDict* node, typename T::Key* low, typename T::Key* high, int* code) {
  *code = 0;
  ZPArray* limits = probeArray(node, "Limits");
  if (!limits) return false;
  ZPObj* a = zpArrayGet(limits, 0);
  ZPObj* b = a ? zpArrayGet(limits, 1) : nullptr;
  if (!a || !b) {
    *code = dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    return false;
  }
  return T::keyOf(a, low) && T::keyOf(b, high);
}

// ---- Full walks -------------------------------------------------------------------------------

struct Walk {
  Visited visited;
  int problem = 0;            // first malformed node met (the walk goes on)
  std::vector<ZPDict*> path;  // nodes from the root to the current one
};

// Calls fn(leaf, index, key) for every pair below node in tree order; a non-zero answer stops the
// walk and is returned. Bad keys, bad kids and loops are skipped, the first one kept in w.problem.
template <class T, class Fn>
int walkNode(Walk& w, ZPDict* node, int depth, Fn& fn) {
  if (depth > ZPTREE_MAX_DEPTH) return ZPTREE_TOO_DEEP;
  if (!w.visited.insert(node).second) {
    if (!w.problem) {
      loopError<T>();
      w.problem = DVK_ERR_SYNTAX;
    }
    return 0;
  }
  w.path.push_back(node);
  int rc = 0;
  if (ZPArray* leaf = probeArray(node, T::kLeaf)) {
    int32_t n = zpArrayGetCount(leaf);
    for (int32_t i = 0; i < n && rc == 0; i += 2) {
      typename T::Key key;
      if (!T::keyOf(zpArrayGet(leaf, i), &key)) {
        if (!w.problem) {
          T::badKey();
          w.problem = DVK_ERR_TYPE_CHECK;
        }
        continue;
      }
      rc = fn(leaf, i, key);
    }
  } else if (ZPArray* kids = probeArray(node, "Kids")) {
    int32_t n = zpArrayGetCount(kids);
    for (int32_t i = 0; i < n && rc == 0; i++) {
      ZPObj* kid = zpArrayGet(kids, i);
      if (!kid || kid->kind != ZPOBJ_DICT) {
        if (!w.problem) {
          invalidKid<T>(kid);
          w.problem = DVK_ERR_SYNTAX;
        }
        continue;
      }
      rc = walkNode<T>(w, kid->payload.dict, depth + 1, fn);
    }
  }
  w.path.pop_back();
  return rc;
}

// The enumeration behind the public Enum functions: callback(key, value, user) for every pair.
template <class T, class Callback>
int enumerate(ZPDict* root, Callback callback, void* user) {
  if (!root || !callback) return 0;
  Walk w;
  auto fn = [&](ZPArray* leaf, int32_t index, typename T::Key key) {
    return callback(key, pairValue(leaf, index), user);
  };
  int rc = walkNode<T>(w, root, 0, fn);
  return rc ? rc : w.problem;
}

// The first pair below root that match(leaf, index, key) accepts (Limits not trusted): the leaf,
// the key's index and the nodes from the root down to the leaf.
struct Hit {
  ZPArray* leaf = nullptr;
  int32_t index = -1;
  std::vector<ZPDict*> path;
};

// 1 when found, 0 when not, ZPTREE_TOO_DEEP.
template <class T, class Match>
int findPair(ZPDict* root, Hit& hit, Match match) {
  Walk w;
  auto fn = [&](ZPArray* leaf, int32_t index, typename T::Key key) {
    if (!match(leaf, index, key)) return 0;
    hit.leaf = leaf;
    hit.index = index;
    hit.path = w.path;
    return 1;
  };
  return walkNode<T>(w, root, 0, fn);
}

// ---- Limits -----------------------------------------------------------------------------------

// Lowest and highest key of a leaf (every key of the tree's kind considered); false when it has none.
template <class T>
bool leafRange(ZPArray* leaf, typename T::Key* low, typename T::Key* high) {
  bool any = false;
  int32_t n = zpArrayGetCount(leaf);
  for (int32_t i = 0; i < n; i += 2) {
    typename T::Key key;
    if (!T::keyOf(zpArrayGet(leaf, i), &key)) continue;
    if (!any || T::compare(key, *low) < 0) *low = key;
    if (!any || T::compare(key, *high) > 0) *high = key;
    any = true;
  }
  return any;
}

// Limits of one node from its own pairs or its kids' Limits (kids not recomputed).
template <class T>
int refreshNode(ZPDict* node) {
  typename T::Key low{}, high{};
  bool any = false;
  if (ZPArray* leaf = probeArray(node, T::kLeaf)) {
    any = leafRange<T>(leaf, &low, &high);
  } else if (ZPArray* kids = probeArray(node, "Kids")) {
    int32_t n = zpArrayGetCount(kids);
    for (int32_t i = 0; i < n; i++) {
      ZPObj* kid = zpArrayGet(kids, i);
      if (!kid || kid->kind != ZPOBJ_DICT) {
        if (!T::kStrictKids) continue;
        invalidKid<T>(kid);
        return DVK_ERR_SYNTAX;
      }
      typename T::Key kidLow{}, kidHigh{};
      if (!T::kidLimits(kid->payload.dict, &kidLow, &kidHigh)) continue;
      if (!any) low = kidLow;
      high = kidHigh;
      any = !T::isNone(low);  // a name tree takes the low limit from a later kid while it has none
    }
  } else {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, T::msg("Incorrect format for %s tree"), T::kLeaf);
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  return T::setLimits(node, any, low, high);
}

// Recomputes the Limits of node and of every node below it.
template <class T>
int updateLimits(ZPDict* node, Visited& visited, int depth) {
  if (int rc = enterEdit<T>(visited, node, depth)) return rc;
  if (!T::isLeaf(node)) {
    if (ZPArray* kids = probeArray(node, "Kids")) {
      int32_t n = zpArrayGetCount(kids);
      for (int32_t i = 0; i < n; i++) {
        ZPObj* kid = zpArrayGet(kids, i);
        if (!kid || kid->kind != ZPOBJ_DICT) {
          invalidKid<T>(kid);
          return DVK_ERR_SYNTAX;
        }
        int rc = updateLimits<T>(kid->payload.dict, visited, depth + 1);
        if (rc) return rc;
      }
    }
  }
  return refreshNode<T>(node);
}

template <class T>
int updateLimits(ZPDict* node) {
  if (!node) return 0;
  Visited visited;
  return updateLimits<T>(node, visited, 0);
}

}  // namespace zptree
