// The intrusive red-black tree: order, balance and record identity under inserts and removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <set>
#include <vector>

#include "runtime/rbtree.h"

namespace {

// The casts between RBNode* and Entry* hold only while node is the first member, so that both
// share one address. The tests own the entries and the tree links them in place: a vector of them
// must not be resized while any is inserted.
struct Entry {
  RBNode node;  // first, as every record kept in a tree
  int key;
  int payload;
};

// Both sides arrive as nodes, so a lookup needs a whole Entry with its key filled in. Subtracting
// the two comparisons gives -1, 0 or 1 and can't overflow as a - b could.
int compareEntries(const RBNode* node, const RBNode* key) {
  int a = reinterpret_cast<const Entry*>(node)->key;
  int b = reinterpret_cast<const Entry*>(key)->key;
  return (a > b) - (a < b);
}

int keyOf(const RBNode* n) { return reinterpret_cast<const Entry*>(n)->key; }

// Checks the red-black rules, parent links and ordering; returns the black height (-1 on failure).
int blackHeight(const RBNode* n, const RBNode* parent, int* lo, int* hi) {
  // An absent child counts as a black leaf of height 1, so a single black node has height 2 and -1
  // is free to mean failure.
  if (!n) return 1;
  // The caller passes the node it came from, which catches a parent link that a rotation or
  // removal left behind.
  if (n->parent != parent) return -1;
  if (n->colour == RB_RED && ((n->left && n->left->colour == RB_RED) || (n->right && n->right->colour == RB_RED)))
    return -1;
  int l = blackHeight(n->left, n, lo, hi);
  int r = blackHeight(n->right, n, lo, hi);
  // A failure below passes straight up; otherwise both sides must hold the same number of black
  // nodes.
  if (l < 0 || r < 0 || l != r) return -1;
  // These two lines compare direct children only. A key misplaced deeper down shows in isValid,
  // where the whole walk is compared.
  if (n->left && keyOf(n->left) >= keyOf(n)) return -1;
  if (n->right && keyOf(n->right) <= keyOf(n)) return -1;
  *lo = std::min(*lo, keyOf(n));
  *hi = std::max(*hi, keyOf(n));
  return l + (n->colour == RB_BLACK ? 1 : 0);
}

// At each absent child, depth is the number of nodes on the path from the root, so the two results
// are the shortest and the longest such path.
void depths(const RBNode* n, int depth, int* shortest, int* longest) {
  if (!n) {
    *shortest = std::min(*shortest, depth);
    *longest = std::max(*longest, depth);
    return;
  }
  depths(n->left, depth + 1, shortest, longest);
  depths(n->right, depth + 1, shortest, longest);
}

::testing::AssertionResult isValid(const RBTree& tree, const std::set<int>& expected) {
  if (tree.root && tree.root->colour != RB_BLACK) return ::testing::AssertionFailure() << "red root";
  int lo = INT32_MAX, hi = INT32_MIN;
  if (blackHeight(tree.root, nullptr, &lo, &hi) < 0) return ::testing::AssertionFailure() << "rules broken";
  std::vector<int> forward, backward;
  // Starting at tree.first and tree.last tests these stored ends along with the stepping
  // functions; a stale end gives a walk that differs from the sorted set.
  for (RBNode* n = tree.first; n; n = rbTreeNext(n)) forward.push_back(keyOf(n));
  for (RBNode* n = tree.last; n; n = rbTreePrev(n)) backward.push_back(keyOf(n));
  std::vector<int> want(expected.begin(), expected.end());
  if (forward != want) return ::testing::AssertionFailure() << "forward walk differs";
  std::reverse(backward.begin(), backward.end());
  if (backward != want) return ::testing::AssertionFailure() << "backward walk differs";
  if (expected.empty() != (tree.root == nullptr)) return ::testing::AssertionFailure() << "root";
  return ::testing::AssertionSuccess();
}

TEST(RBTree, EmptyTree) {
  RBTree tree;
  rbTreeInit(&tree, compareEntries);
  EXPECT_EQ(tree.root, nullptr);
  EXPECT_EQ(tree.first, nullptr);
  EXPECT_EQ(tree.last, nullptr);
  Entry key{{}, 5, 0};
  EXPECT_EQ(rbTreeFind(&key.node, &tree), nullptr);
  // A non-null start shows that the call itself writes null when there is no node to hang a new
  // one from.
  RBNode* last = reinterpret_cast<RBNode*>(1);
  int left = 7;
  EXPECT_EQ(rbTreeLocate(&key.node, &tree, &last, &left), nullptr);
  EXPECT_EQ(last, nullptr);
  // Has to return normally on a null node; no expectation follows.
  rbTreeRemove(nullptr, &tree);
}

TEST(RBTree, AscendingInsertStaysBalancedAndWalksInOrder) {
  std::vector<Entry> entries(1000);
  RBTree tree;
  rbTreeInit(&tree, compareEntries);
  std::set<int> keys;
  // Ascending keys would turn a tree without rebalancing into a chain of 1000 nodes.
  for (int i = 0; i < 1000; i++) {
    entries[i].key = i + 1;
    ASSERT_EQ(rbTreeInsert(&entries[i].node, &tree), nullptr);
    keys.insert(i + 1);
  }
  EXPECT_TRUE(isValid(tree, keys));
  int shortest = INT32_MAX, longest = 0;
  depths(tree.root, 0, &shortest, &longest);
  // Follows from the colour rules: every path has the same number of black nodes and no two reds
  // in a row, so at best a path doubles in length.
  EXPECT_LE(longest, 2 * shortest);
  EXPECT_EQ(keyOf(tree.first), 1);
  EXPECT_EQ(keyOf(tree.last), 1000);
  int expected = 1;
  for (RBNode* n = tree.first; n; n = rbTreeNext(n)) EXPECT_EQ(keyOf(n), expected++);
  // Ends one past the last key, which proves that all 1000 nodes were visited.
  EXPECT_EQ(expected, 1001);
}

TEST(RBTree, DuplicateInsertReturnsThePresentNode) {
  Entry a{{}, 10, 1}, b{{}, 20, 2}, dup{{}, 10, 3};
  RBTree tree;
  rbTreeInit(&tree, compareEntries);
  rbTreeInsert(&a.node, &tree);
  rbTreeInsert(&b.node, &tree);
  RBNode* rootBefore = tree.root;
  // The node already present comes back and dup stays unlinked, so it remains the caller's. The
  // payloads 1 and 3 tell the two apart in the lookup below.
  EXPECT_EQ(rbTreeInsert(&dup.node, &tree), &a.node);
  EXPECT_EQ(tree.root, rootBefore);
  EXPECT_TRUE(isValid(tree, {10, 20}));
  Entry key{{}, 10, 0};
  EXPECT_EQ(reinterpret_cast<Entry*>(rbTreeFind(&key.node, &tree))->payload, 1);
}

TEST(RBTree, LocateReportsWhereANewNodeWouldHang) {
  Entry e[3] = {{{}, 20, 0}, {{}, 10, 0}, {{}, 30, 0}};
  RBTree tree;
  rbTreeInit(&tree, compareEntries);
  for (Entry& x : e) rbTreeInsert(&x.node, &tree);
  RBNode* last = nullptr;
  int left = -1;
  Entry k5{{}, 5, 0}, k15{{}, 15, 0}, k30{{}, 30, 0};
  // 5 would go to the left of 10 and 15 to its right, so both report the node of 10 and only left
  // differs. For 30 the node itself is returned.
  EXPECT_EQ(rbTreeLocate(&k5.node, &tree, &last, &left), nullptr);
  EXPECT_EQ(last, &e[1].node);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(rbTreeLocate(&k15.node, &tree, &last, &left), nullptr);
  EXPECT_EQ(last, &e[1].node);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(rbTreeLocate(&k30.node, &tree, &last, &left), &e[2].node);
}

TEST(RBTree, RemovingFirstAndLastMovesTheEnds) {
  std::vector<Entry> entries(10);
  RBTree tree;
  rbTreeInit(&tree, compareEntries);
  std::set<int> keys;
  for (int i = 0; i < 10; i++) {
    entries[i].key = i;
    rbTreeInsert(&entries[i].node, &tree);
    keys.insert(i);
  }
  // The end has to move to the neighbour before the node is gone, here from key 0 to key 1.
  rbTreeRemove(tree.first, &tree);
  keys.erase(0);
  EXPECT_EQ(keyOf(tree.first), 1);
  rbTreeRemove(tree.last, &tree);
  keys.erase(9);
  EXPECT_EQ(keyOf(tree.last), 8);
  EXPECT_TRUE(isValid(tree, keys));
  for (int i = 1; i < 9; i++) rbTreeRemove(&entries[i].node, &tree);
  EXPECT_EQ(tree.root, nullptr);
  EXPECT_EQ(tree.first, nullptr);
  EXPECT_EQ(tree.last, nullptr);
}

TEST(RBTree, RandomInsertsAndRemovalsKeepRecordsInPlace) {
  // The fixed seed makes a failing sequence repeatable.
  std::mt19937 rng(1234);
  const int n = 2000;
  std::vector<Entry> entries(n);
  for (int i = 0; i < n; i++) {
    entries[i].key = i;
    // Ties the payload to the key, so a removal that moved contents between records instead of
    // relinking them would show at the end.
    entries[i].payload = i * 7;
  }
  RBTree tree;
  rbTreeInit(&tree, compareEntries);
  std::set<int> keys;
  std::vector<int> order(n);
  for (int i = 0; i < n; i++) order[i] = i;
  for (int round = 0; round < 3; round++) {
    std::shuffle(order.begin(), order.end(), rng);
    for (int i : order) {
      // Each round removes 1333 of the 2000 entries, so from the second round on 667 are still
      // linked and must not be inserted again.
      if (keys.count(i)) continue;
      ASSERT_EQ(rbTreeInsert(&entries[i].node, &tree), nullptr);
      keys.insert(i);
    }
    ASSERT_TRUE(isValid(tree, keys));
    std::shuffle(order.begin(), order.end(), rng);
    for (int j = 0; j < n * 2 / 3; j++) {
      int i = order[j];
      rbTreeRemove(&entries[i].node, &tree);
      keys.erase(i);
      // isValid walks the whole tree, so it runs on every 97th removal only, 14 times a round.
      if (j % 97 == 0) {
        ASSERT_TRUE(isValid(tree, keys)) << round << " " << j;
      }
    }
    ASSERT_TRUE(isValid(tree, keys));
  }
  // Every remaining record is found at its own address with its own payload.
  for (int k : keys) {
    Entry key{{}, k, 0};
    RBNode* found = rbTreeFind(&key.node, &tree);
    ASSERT_EQ(found, &entries[k].node);
    EXPECT_EQ(reinterpret_cast<Entry*>(found)->payload, k * 7);
  }
}

TEST(RBTree, RotationsUpdateTheRoot) {
  Entry a{{}, 1, 0}, b{{}, 2, 0}, c{{}, 3, 0};
  RBTree tree;
  rbTreeInit(&tree, compareEntries);
  rbTreeInsert(&b.node, &tree);
  rbTreeInsert(&a.node, &tree);
  rbTreeInsert(&c.node, &tree);
  ASSERT_EQ(tree.root, &b.node);
  // 2 is the root with 1 and 3 below it. Turning left lifts 3 to the root and makes 2 its left
  // child, with 1 still under 2.
  rbTreeRotateLeft(&b.node, &tree);
  EXPECT_EQ(tree.root, &c.node);
  EXPECT_EQ(c.node.left, &b.node);
  EXPECT_EQ(b.node.left, &a.node);
  EXPECT_EQ(b.node.parent, &c.node);
  // The opposite turn restores the first shape; the new root's parent link has to become null
  // again.
  rbTreeRotateRight(&c.node, &tree);
  EXPECT_EQ(tree.root, &b.node);
  EXPECT_EQ(b.node.parent, nullptr);
  EXPECT_EQ(b.node.right, &c.node);
}

}  // namespace
