// Name trees: PDF dictionaries mapping byte-string keys to values through leaves (`Names` pairs)
// and inner nodes (`Kids`), each node below the root carrying `Limits` (lowest and highest key).
// Keys compare byte by byte as unsigned values, a prefix before the longer text.
//
// Hostile trees (Kids loops, wrong or missing Limits, wrong kinds, absurd depth) end a walk with a
// result code and a recorded error; no walk visits a node twice.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pdf/zpfobject.h"

struct ZPArray;
struct ZPDict;
struct ZPString;

// Results of the tree look-ups (name and number trees).
enum {
  ZPTREE_FOUND = 0,
  ZPTREE_BEFORE = -1,     // the key lies before this node's range
  ZPTREE_AFTER = 1,       // the key lies after this node's range
  ZPTREE_NOT_FOUND = -2,  // not found or malformed (an error recorded)
  ZPTREE_TOO_DEEP = -3,   // more than ZPTREE_MAX_DEPTH levels of Kids
};
enum {
  ZPTREE_MAX_DEPTH = 50,       // levels of Kids a walk follows
  ZPTREE_LEAF_MAX = 64,        // pairs a leaf made by insertion holds before it is split
};

// Looks the key (count bytes) up below node. On 0, *outValue points to the value (references
// resolved). -1 / 1 when node's Limits put the key before / after it; -2 with
// DVK_ERR_NO_SUCH_OBJECT when it is not there or the tree is malformed; -3 when the tree is deeper
// than ZPTREE_MAX_DEPTH.
int zpNameTreeLookupBytes(ZPDict* node, const char* key, size_t count, ZPObj** outValue);
// The same for a terminated key text.
int zpNameTreeLookup(ZPDict* node, const char* key, ZPObj** outValue);

// Called for every pair in key order (leaves in Kids order); a non-zero answer stops the walk and
// is returned. key is the key's string record (NULL never); value has references resolved (NULL
// when the value cannot be loaded).
typedef int (*ZPNameTreeEnumFn)(ZPString* key, ZPObj* value, void* user);
// Walks every leaf below root. 0, the callback's answer, or an error code: DVK_ERR_TYPE_CHECK for a
// Names item that is not a string key (the pair is skipped and the walk goes on; the code is
// returned at the end), DVK_ERR_SYNTAX for a Kids loop or a kid that is not a dictionary (skipped
// likewise), -3 for depth.
int zpNameTreeEnum(ZPDict* root, ZPNameTreeEnumFn callback, void* user);
// Called for every pair in the order of zpNameTreeEnum with the leaf's array and the index of the
// pair's key there, for callers that take the items as stored (the value, item index + 1, is
// unresolved and missing after a lone trailing key); a non-zero answer stops the walk and is
// returned.
typedef int (*ZPNameTreePairFn)(ZPArray* leaf, int32_t index, void* user);
// Walks every pair below root as zpNameTreeEnum does, with the same results.
int zpNameTreeEnumPairs(ZPDict* root, ZPNameTreePairFn callback, void* user);
// Number of pairs below root (each leaf counted once); -1 when the walk fails.
int32_t zpNameTreeCount(ZPDict* root);

// Stores key -> value (the value copied into the tree's document). An existing key's value is
// replaced; a new key goes into its leaf in key order (a root without Names or Kids gets a Names
// array), leaves over ZPTREE_LEAF_MAX pairs below a Kids node are split, and the Limits of the
// nodes on the way are brought up to date. 0 or an error code (DVK_ERR_NO_SUCH_OBJECT "Incorrect
// format for names tree" for a node with neither Names nor Kids below the root, DVK_ERR_SYNTAX for
// a Kids loop).
int zpNameTreeInsert(ZPDict* root, const char* key, size_t count, const ZPObj* value);
// Removes the pair of the key. 0 when removed; -2 with DVK_ERR_NO_SUCH_OBJECT when the key is not
// there; or an error code. Limits are brought up to date.
int zpNameTreeRemove(ZPDict* root, const char* key, size_t count);
// Recomputes the Limits of node and every node below it (a node with Kids: first kid's low, last
// kid's high; a leaf: its first and last key; an empty leaf loses its Limits). 0, DVK_ERR_SYNTAX
// "Invalid kid in %s tree [%s]" for a kid that is not a dictionary or a loop,
// DVK_ERR_NO_SUCH_OBJECT "Incorrect format for %s tree".
int zpNameTreeUpdateLimits(ZPDict* node);

// Byte-wise comparison of two keys: <0, 0, >0; a prefix orders before the longer key.
int zpNameTreeCompareKeys(const char* a, size_t aCount, const char* b, size_t bCount);
