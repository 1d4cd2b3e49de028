// Intrusive red-black tree: records start with an RBNode header; the tree never allocates or copies.
#pragma once
#include <cstdint>

struct RBNode {
  RBNode* left;
  RBNode* right;
  RBNode* parent;  // NULL at the root
  int32_t colour;  // RB_RED or RB_BLACK
};

enum { RB_BLACK = 0, RB_RED = 1 };

// Compares a node of the tree with a key record: negative when the node's key is smaller, 0 when equal,
// positive when greater. The key record is laid out like the tree's records as far as this reads it.
typedef int (*RBCompareFn)(const RBNode* node, const RBNode* key);

struct RBTree {
  RBNode* root;
  RBCompareFn compare;
  RBNode* first;  // smallest key
  RBNode* last;   // largest key
};

void rbTreeInit(RBTree* tree, RBCompareFn compare);
RBNode* rbTreeFind(const RBNode* key, const RBTree* tree);
// NULL when inserted; the present node when one compares equal (the new node is then not linked).
RBNode* rbTreeInsert(RBNode* node, RBTree* tree);
void rbTreeRemove(RBNode* node, RBTree* tree);
RBNode* rbTreeNext(const RBNode* node);
RBNode* rbTreePrev(const RBNode* node);
// The equal node or NULL; *last gets the last node visited and *left whether a new node would hang on
// its left (either out argument may be NULL).
RBNode* rbTreeLocate(const RBNode* key, const RBTree* tree, RBNode** last, int* left);
void rbTreeRotateLeft(RBNode* node, RBTree* tree);
void rbTreeRotateRight(RBNode* node, RBTree* tree);
