#include "runtime/rbtree.h"

#include <cstddef>

namespace {

inline bool isRed(const RBNode* n) { return n && n->colour == RB_RED; }

RBNode* minimum(RBNode* n) {
  while (n->left) n = n->left;
  return n;
}

RBNode* maximum(RBNode* n) {
  while (n->right) n = n->right;
  return n;
}

// Puts v where u hangs (v may be NULL).
void transplant(RBTree* tree, RBNode* u, RBNode* v) {
  if (!u->parent)
    tree->root = v;
  else if (u == u->parent->left)
    u->parent->left = v;
  else
    u->parent->right = v;
  if (v) v->parent = u->parent;
}

void insertFixup(RBTree* tree, RBNode* x) {
  while (x != tree->root && isRed(x->parent)) {
    RBNode* p = x->parent;
    RBNode* g = p->parent;  // a red parent is never the root
    if (p == g->left) {
      RBNode* uncle = g->right;
      if (isRed(uncle)) {
        p->colour = RB_BLACK;
        uncle->colour = RB_BLACK;
        g->colour = RB_RED;
        x = g;
      } else {
        if (x == p->right) {
          x = p;
          rbTreeRotateLeft(x, tree);
          p = x->parent;
        }
        p->colour = RB_BLACK;
        g->colour = RB_RED;
        rbTreeRotateRight(g, tree);
      }
    } else {
      RBNode* uncle = g->left;
      if (isRed(uncle)) {
        p->colour = RB_BLACK;
        uncle->colour = RB_BLACK;
        g->colour = RB_RED;
        x = g;
      } else {
        if (x == p->left) {
          x = p;
          rbTreeRotateRight(x, tree);
          p = x->parent;
        }
        p->colour = RB_BLACK;
        g->colour = RB_RED;
        rbTreeRotateLeft(g, tree);
      }
    }
  }
  tree->root->colour = RB_BLACK;
}

// x took the place of a removed black node (x may be NULL, so its parent is passed along).
void removeFixup(RBTree* tree, RBNode* x, RBNode* parent) {
  while (x != tree->root && !isRed(x) && parent) {
    if (x == parent->left) {
      RBNode* w = parent->right;
      if (isRed(w)) {
        w->colour = RB_BLACK;
        parent->colour = RB_RED;
        rbTreeRotateLeft(parent, tree);
        w = parent->right;
      }
      if (!w) {  // cannot happen in a valid tree; stop rather than dereference
        x = parent;
        parent = x->parent;
        continue;
      }
      if (!isRed(w->left) && !isRed(w->right)) {
        w->colour = RB_RED;
        x = parent;
        parent = x->parent;
      } else {
        if (!isRed(w->right)) {
          w->left->colour = RB_BLACK;
          w->colour = RB_RED;
          rbTreeRotateRight(w, tree);
          w = parent->right;
        }
        w->colour = parent->colour;
        parent->colour = RB_BLACK;
        if (w->right) w->right->colour = RB_BLACK;
        rbTreeRotateLeft(parent, tree);
        x = tree->root;
        break;
      }
    } else {
      RBNode* w = parent->left;
      if (isRed(w)) {
        w->colour = RB_BLACK;
        parent->colour = RB_RED;
        rbTreeRotateRight(parent, tree);
        w = parent->left;
      }
      if (!w) {
        x = parent;
        parent = x->parent;
        continue;
      }
      if (!isRed(w->left) && !isRed(w->right)) {
        w->colour = RB_RED;
        x = parent;
        parent = x->parent;
      } else {
        if (!isRed(w->left)) {
          w->right->colour = RB_BLACK;
          w->colour = RB_RED;
          rbTreeRotateLeft(w, tree);
          w = parent->left;
        }
        w->colour = parent->colour;
        parent->colour = RB_BLACK;
        if (w->left) w->left->colour = RB_BLACK;
        rbTreeRotateRight(parent, tree);
        x = tree->root;
        break;
      }
    }
  }
  if (x) x->colour = RB_BLACK;
}

}  // namespace

void rbTreeInit(RBTree* tree, RBCompareFn compare) {
  if (!tree) return;
  tree->root = nullptr;
  tree->compare = compare;
  tree->first = nullptr;
  tree->last = nullptr;
}

RBNode* rbTreeLocate(const RBNode* key, const RBTree* tree, RBNode** last, int* left) {
  RBNode* visited = nullptr;
  int side = 0;
  RBNode* found = nullptr;
  if (tree && tree->compare) {
    RBNode* n = tree->root;
    while (n) {
      int c = tree->compare(n, key);
      visited = n;
      if (c == 0) {
        found = n;
        break;
      }
      if (c > 0) {
        side = 1;
        n = n->left;
      } else {
        side = 0;
        n = n->right;
      }
    }
  }
  if (last) *last = visited;
  if (left) *left = side;
  return found;
}

RBNode* rbTreeFind(const RBNode* key, const RBTree* tree) { return rbTreeLocate(key, tree, nullptr, nullptr); }

RBNode* rbTreeInsert(RBNode* node, RBTree* tree) {
  if (!node || !tree || !tree->compare) return nullptr;
  RBNode* last = nullptr;
  int left = 0;
  RBNode* present = rbTreeLocate(node, tree, &last, &left);
  if (present) return present;
  node->left = nullptr;
  node->right = nullptr;
  node->parent = last;
  node->colour = RB_RED;
  if (!last) {
    tree->root = node;
    tree->first = node;
    tree->last = node;
    node->colour = RB_BLACK;
    return nullptr;
  }
  if (left) {
    last->left = node;
    if (last == tree->first) tree->first = node;
  } else {
    last->right = node;
    if (last == tree->last) tree->last = node;
  }
  insertFixup(tree, node);
  return nullptr;
}

void rbTreeRemove(RBNode* z, RBTree* tree) {
  if (!z || !tree || !tree->root) return;
  if (tree->first == z) tree->first = rbTreeNext(z);
  if (tree->last == z) tree->last = rbTreePrev(z);

  int removedColour = z->colour;
  RBNode* x;
  RBNode* xParent;
  if (!z->left) {
    x = z->right;
    xParent = z->parent;
    transplant(tree, z, z->right);
  } else if (!z->right) {
    x = z->left;
    xParent = z->parent;
    transplant(tree, z, z->left);
  } else {
    // The successor is relinked into z's place, so no record is ever copied.
    RBNode* y = minimum(z->right);
    removedColour = y->colour;
    x = y->right;
    if (y->parent == z) {
      xParent = y;
    } else {
      xParent = y->parent;
      transplant(tree, y, y->right);
      y->right = z->right;
      y->right->parent = y;
    }
    transplant(tree, z, y);
    y->left = z->left;
    y->left->parent = y;
    y->colour = z->colour;
  }
  if (removedColour == RB_BLACK) removeFixup(tree, x, xParent);
  if (tree->root) tree->root->colour = RB_BLACK;
  z->left = z->right = z->parent = nullptr;
}

RBNode* rbTreeNext(const RBNode* node) {
  if (!node) return nullptr;
  if (node->right) return minimum(node->right);
  const RBNode* n = node;
  RBNode* p = n->parent;
  while (p && n == p->right) {
    n = p;
    p = p->parent;
  }
  return p;
}

RBNode* rbTreePrev(const RBNode* node) {
  if (!node) return nullptr;
  if (node->left) return maximum(node->left);
  const RBNode* n = node;
  RBNode* p = n->parent;
  while (p && n == p->left) {
    n = p;
    p = p->parent;
  }
  return p;
}

void rbTreeRotateLeft(RBNode* x, RBTree* tree) {
  if (!x || !x->right || !tree) return;
  RBNode* y = x->right;
  x->right = y->left;
  if (y->left) y->left->parent = x;
  y->parent = x->parent;
  if (!x->parent)
    tree->root = y;
  else if (x == x->parent->left)
    x->parent->left = y;
  else
    x->parent->right = y;
  y->left = x;
  x->parent = y;
}

void rbTreeRotateRight(RBNode* x, RBTree* tree) {
  if (!x || !x->left || !tree) return;
  RBNode* y = x->left;
  x->left = y->right;
  if (y->right) y->right->parent = x;
  y->parent = x->parent;
  if (!x->parent)
    tree->root = y;
  else if (x == x->parent->right)
    x->parent->right = y;
  else
    x->parent->left = y;
  y->right = x;
  x->parent = y;
}
