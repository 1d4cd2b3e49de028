// Number trees: PDF dictionaries mapping integer keys to values through leaves (`Nums` pairs) and
// inner nodes (`Kids`) with `Limits`. They serve page labels and the structure parent tree.
//
// Hostile trees (Kids loops, wrong or missing Limits, wrong kinds, absurd depth) end a walk with a
// result code and a recorded error, or with the correct answer; no walk visits a node twice.
#pragma once
#include <cstdint>
#include "pdf/zpfobject.h"
#include "pdf/zpnametree.h"  // ZPTREE_* results and limits

struct ZPDict;

// Looks n up below node (results ZPTREE_*). 0: *outValue is the value of n (references resolved)
// and *outKey is n. -2 (DVK_ERR_NO_SUCH_OBJECT "Number '%d' missing from Number tree"): *outValue
// is the value of the nearest lower key (NULL when there is none) and *outKey that key. When node's
// own Limits hold two integers and n lies outside them, n is first brought into that range (raised
// to the low limit, lowered to the high one), so a number past the last key finds the last key (0).
// -3 when the tree is deeper than ZPTREE_MAX_DEPTH levels. Either out may be NULL.
int zpNumTreeLookup(ZPDict* node, int32_t n, ZPObj** outValue, int32_t* outKey);
// Stores n -> value (the value record copied into the tree's document): an existing n has its
// value replaced; a new one goes into its leaf in key order (after equal keys), and Limits are
// updated. 0, -2 (DVK_ERR_NO_SUCH_OBJECT) for a malformed tree, or an error code.
int zpNumTreeInsert(ZPDict* node, int32_t n, const ZPObj* value);
// Removes the first pair whose key is n. 0 when removed; -2 with DVK_ERR_NO_SUCH_OBJECT when n is
// not there.
int zpNumTreeRemove(ZPDict* node, int32_t n);
// 1 when node's Limits holds two integers (copied out); 0 when it has no Limits or its items are
// not integers (both outs 0); the error code when an item is missing.
int zpNumTreeGetLimits(ZPDict* node, int32_t* outLow, int32_t* outHigh);
// Recomputes the Limits of node and of every node below it. 0 or an error code: DVK_ERR_SYNTAX
// "Invalid kid in %s tree [%s]" (a kid that is not a dictionary, or a loop), DVK_ERR_NO_SUCH_OBJECT
// "Incorrect format for %s tree".
int zpNumTreeUpdateLimits(ZPDict* node);

// Called for every pair in tree order; a non-zero answer stops the walk and is returned. value has
// references resolved (NULL when it cannot be loaded).
typedef int (*ZPNumTreeEnumFn)(int32_t key, ZPObj* value, void* user);
// Walks every leaf below root. 0, the callback's answer, or an error code (35 a key that is not an
// integer, 12 a Kids loop or bad kid - each skipped, the code returned at the end; -3 for depth).
int zpNumTreeEnum(ZPDict* root, ZPNumTreeEnumFn callback, void* user);
