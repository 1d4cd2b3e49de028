// Number trees: exact and nearest-lower look-ups, Limits, insertion, removal and hostile trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpnumtree.h"

namespace {

// Checks number-tree look-ups and edits against small trees that are written as PDF text and
// defined through the fixture's document. Fixed trees come first: single leaves, Kids chosen by
// Limits, malformed nodes and over-deep chains. The helpers turn a node's Nums and Limits into
// text, so one string comparison covers order, values and bounds after an edit. The last test
// builds random graphs and takes the enumeration as the reference that look-ups must agree with.
// Edits change the defined nodes in place, so the order of steps within a test matters.
class NumTree : public MemDocTest {
 protected:
  // The Nums of a leaf as text: "k v k v ...", values are names or integers.
  std::string numsText(ZPDict* node) {
    ZPObj* nums = zpDictGet(node, "Nums", ZPOBJ_ARRAY);
    // A missing Nums gives "?", while an empty array gives an empty string, so the two cannot be
    // mistaken for each other.
    if (!nums) return "?";
    std::string out;
    for (int32_t i = 0; i < nums->payload.array->count; i++) {
      ZPObj* item = zpArrayGet(nums->payload.array, i);
      if (!out.empty()) out += ' ';
      if (item->kind == ZPOBJ_INT) out += std::to_string(item->payload.i);
      else if (item->kind == ZPOBJ_NAME) out += zpNameGetStr(item->payload.name);
      else out += "#";
    }
    return out;
  }
  std::string limitsText(ZPDict* node) {
    int32_t low = 0, high = 0;
    int rc = zpNumTreeGetLimits(node, &low, &high);
    // Only a return of 1 means that both bounds are usable. Other results stay visible in the
    // text: "none0" is a node without usable Limits and without an error, any other number is an
    // error code.
    return rc == 1 ? std::to_string(low) + " " + std::to_string(high) : "none" + std::to_string(rc);
  }
};

// Null and values other than names both become "-", so an expected miss can be compared as text
// without dereferencing a null pointer.
std::string nameOf(const ZPObj* v) { return v && v->kind == ZPOBJ_NAME ? zpNameGetStr(v->payload.name) : "-"; }

TEST_F(NumTree, LeafLookupsExactNearestAndClamped) {
  ZPDict* leaf = m.define("leaf", "<< /Nums [0 /A 4 /B 10 /C] >>")->payload.dict;
  ZPObj* v = nullptr;
  int32_t key = -1;
  EXPECT_EQ(zpNumTreeLookup(leaf, 4, &v, &key), ZPTREE_FOUND);
  EXPECT_EQ(nameOf(v), "B");
  EXPECT_EQ(key, 4);
  // A miss still hands over the nearest lower pair: 7 lies between 4 and 10, so value B and key 4
  // come back with the not-found code. Callers must look at the return code, not at whether the
  // value is set.
  EXPECT_EQ(zpNumTreeLookup(leaf, 7, &v, &key), ZPTREE_NOT_FOUND);
  EXPECT_EQ(nameOf(v), "B");
  EXPECT_EQ(key, 4);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Number '7' missing from Number tree"), std::string::npos);
  // Nothing lies below the first key 0, so the value must be reset to null and not keep B from the
  // look-up before.
  EXPECT_EQ(zpNumTreeLookup(leaf, -1, &v, &key), ZPTREE_NOT_FOUND);
  EXPECT_EQ(v, nullptr);
  // Limits bring the number into range.
  leaf = m.define("leaf", "<< /Limits [0 10] /Nums [0 /A 4 /B 10 /C] >>")->payload.dict;
  // 12 is clamped to the high limit 10 and counts as found. The returned key is therefore 10 and
  // not the number asked for.
  EXPECT_EQ(zpNumTreeLookup(leaf, 12, &v, &key), ZPTREE_FOUND);
  EXPECT_EQ(nameOf(v), "C");
  EXPECT_EQ(key, 10);
  // A reference value is resolved.
  m.define("target", "<< /Mark 1 >>");
  leaf = m.define("leaf", "<< /Nums [3 @target] >>")->payload.dict;
  ASSERT_EQ(zpNumTreeLookup(leaf, 3, &v, &key), ZPTREE_FOUND);
  EXPECT_EQ(v->kind, ZPOBJ_DICT);
}

TEST_F(NumTree, InsertIntoLeaf) {
  ZPDict* leaf = m.define("leaf", "<< /Nums [0 /A 4 /B 10 /C] >>")->payload.dict;
  // One value object serves all insertions. The text must still show X after this object has
  // become Y, so the tree may not keep a pointer to it.
  ZPObj v{};
  ASSERT_EQ(zpNumTreeInsert(leaf, 7, zpObjSetName("X", &v)), 0);
  EXPECT_EQ(numsText(leaf), "0 A 4 B 7 X 10 C");
  // The leaf was defined without Limits; the insertion has to write them from its lowest and
  // highest key.
  EXPECT_EQ(limitsText(leaf), "0 10");
  // Key 4 exists already, so its value changes from B to Y and no second pair appears.
  ASSERT_EQ(zpNumTreeInsert(leaf, 4, zpObjSetName("Y", &v)), 0);
  EXPECT_EQ(numsText(leaf), "0 A 4 Y 7 X 10 C");
  ASSERT_EQ(zpNumTreeInsert(leaf, 20, zpObjSetName("Z", &v)), 0);
  ASSERT_EQ(zpNumTreeInsert(leaf, -5, zpObjSetName("W", &v)), 0);
  EXPECT_EQ(numsText(leaf), "-5 W 0 A 4 Y 7 X 10 C 20 Z");
  EXPECT_EQ(limitsText(leaf), "-5 20");
  ASSERT_EQ(zpNumTreeRemove(leaf, 7), 0);
  EXPECT_EQ(numsText(leaf), "-5 W 0 A 4 Y 10 C 20 Z");
  EXPECT_EQ(zpNumTreeRemove(leaf, 7), ZPTREE_NOT_FOUND);
  // A node with neither Nums nor Kids gives no place to insert and is refused.
  EXPECT_EQ(zpNumTreeInsert(m.define("bad", "<< /Foo 1 >>")->payload.dict, 1, &v), ZPTREE_NOT_FOUND);
}

TEST_F(NumTree, KidsChooseByLimits) {
  m.define("k1", "<< /Limits [0 5] /Nums [0 /A 5 /B] >>");
  m.define("k2", "<< /Limits [10 20] /Nums [10 /C 20 /D] >>");
  m.define("k3", "<< /Limits [30 30] /Nums [30 /E] >>");
  ZPDict* root = m.define("root", "<< /Kids [@k1 @k2 @k3] >>")->payload.dict;
  struct Case {
    int32_t n;
    int rc;
    const char* value;
    int32_t key;
  } cases[] = {
      {0, 0, "A", 0},   {5, 0, "B", 5},    {7, -2, "B", 5},  {10, 0, "C", 10},
      {15, -2, "C", 10}, {25, -2, "D", 20}, {30, 0, "E", 30}, {99, -2, "E", 30}, {-4, -2, "-", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    ZPObj* v = nullptr;
    // Starting at -1 shows that the key is written even when nothing lies below: looking up -4
    // must leave 0 here. For 25, which falls between the second and third kid, the answer is the
    // last pair of the second, 20 and D.
    int32_t key = -1;
    EXPECT_EQ(zpNumTreeLookup(root, c.n, &v, &key), c.rc);
    EXPECT_EQ(nameOf(v), c.value);
    EXPECT_EQ(key, c.key);
  }
  // Inserting goes to the first kid whose high limit is above the number, Limits follow.
  ZPObj v{};
  // The first kid ends at 5, so 7 goes to the front of the second, whose low limit drops from 10
  // to 7.
  ASSERT_EQ(zpNumTreeInsert(root, 7, zpObjSetName("N", &v)), 0);
  EXPECT_EQ(numsText(m.dict("k2")), "7 N 10 C 20 D");
  EXPECT_EQ(limitsText(m.dict("k2")), "7 20");
  EXPECT_EQ(limitsText(root), "0 30");
  // No kid has a high limit above 50, so the number goes to the last one.
  ASSERT_EQ(zpNumTreeInsert(root, 50, zpObjSetName("M", &v)), 0);
  EXPECT_EQ(numsText(m.dict("k3")), "30 E 50 M");
  ZPObj* found = nullptr;
  EXPECT_EQ(zpNumTreeLookup(root, 7, &found, nullptr), ZPTREE_FOUND);
  EXPECT_EQ(nameOf(found), "N");
}

// Hostile trees: an error code or the right answer, never a hang.
TEST_F(NumTree, HostileTrees) {
  m.define("good", "<< /Limits [0 5] /Nums [0 /A 5 /B] >>");
  m.define("liar", "<< /Limits [100 200] /Nums [8 /L] >>");     // Limits that lie
  m.define("short", "<< /Limits [0 9] /Nums [0 /A 4 /S 9 /T] >>");
  m.define("wrongkind", "<< /Limits [(a) (b)] /Nums [12 /W] >>");  // string Limits: ignored
  m.define("oneitem", "<< /Limits [5] /Nums [6 /O] >>");
  // These Limits cover 3, so a look-up for 3 has reason to enter this kid, which only leads back
  // to the root. It must end as a miss.
  m.define("loop", "<< /Limits [0 100] /Kids [@root] >>");
  m.define("empty", "<< >>");
  struct Case {
    const char* what;
    const char* kids;
    int32_t n;
    int rc;
    const char* value;
  } cases[] = {
      {"lying limits", "[@good @liar]", 8, 0, "L"},
      {"nearest below a liar", "[@good @liar]", 9, -2, "L"},
      {"string limits", "[@good @wrongkind]", 12, 0, "W"},
      {"one-item limits", "[@good @oneitem]", 6, 0, "O"},
      {"loop", "[@loop]", 3, -2, "-"},
      {"loop beside a leaf", "[@good @loop]", 5, 0, "B"},
      {"kid of the wrong kind", "[(x) 5 /N]", 3, -2, "-"},
      {"node of neither kind", "[@empty]", 3, -2, "-"},
      {"missing kid", "[77 0 R]", 3, -2, "-"},
      {"no kids", "[]", 3, -2, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZPDict* root = m.define("root", std::string("<< /Kids ") + c.kids + " >>")->payload.dict;
    ZPObj* v = nullptr;
    int32_t key = 0;
    // Without this, an error code left by an earlier case could satisfy the non-zero check below.
    dvkErrorClear();
    EXPECT_EQ(zpNumTreeLookup(root, c.n, &v, &key), c.rc);
    EXPECT_EQ(nameOf(v), c.value);
    if (c.rc != 0) {
      EXPECT_NE(dvkErrorGetCode(), 0);
    }
    int visits = 0;
    zpNumTreeEnum(root, [](int32_t, ZPObj*, void* user) { ++*static_cast<int*>(user); return 0; }, &visits);
    // These trees hold only a few pairs, so ten or more visits would mean that nodes are walked
    // repeatedly.
    EXPECT_LT(visits, 10);
    // Edits end too, with a code or a result.
    ZPObj x{};
    // The kids are defined once, before the loop, so a key 1 inserted into one of them is still
    // there in later cases. Expected values must not depend on its absence.
    zpNumTreeInsert(root, 1, zpObjSetName("I", &x));
    zpNumTreeUpdateLimits(root);
  }
}

TEST_F(NumTree, DepthBeyondFiftyGivesMinusThree) {
  m.define("n60", "<< /Nums [1 /Deep] >>");
  for (int i = 59; i >= 0; i--) m.define("n" + std::to_string(i), "<< /Kids [@n" + std::to_string(i + 1) + "] >>");
  ZPObj* v = nullptr;
  int32_t key = 0;
  // The leaf is 60 Kids steps below n0 but only 40 below n20, so the same key is out of reach from
  // one start and found from the other.
  EXPECT_EQ(zpNumTreeLookup(m.dict("n0"), 1, &v, &key), ZPTREE_TOO_DEEP);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(zpNumTreeLookup(m.dict("n20"), 1, &v, &key), ZPTREE_FOUND);
  EXPECT_EQ(nameOf(v), "Deep");
  ZPObj x{};
  EXPECT_NE(zpNumTreeInsert(m.dict("n0"), 2, zpObjSetName("X", &x)), 0);
}

TEST_F(NumTree, LimitsUpdateAndErrors) {
  m.define("a", "<< /Nums [3 /A 1 /B] >>");
  m.define("b", "<< /Nums [] >>");
  m.define("c", "<< /Nums [9 /C] >>");
  ZPDict* root = m.define("root", "<< /Kids [@a @b @c] >>")->payload.dict;
  ASSERT_EQ(zpNumTreeUpdateLimits(root), 0);
  // The pairs are stored as 3, 1, so the bounds must come from the smallest and largest key, not
  // from the first and last.
  EXPECT_EQ(limitsText(m.dict("a")), "1 3");
  // An empty leaf gets no Limits and is no error; the root's range 1 to 9 comes from the other two
  // kids.
  EXPECT_EQ(limitsText(m.dict("b")), "none0");
  EXPECT_EQ(limitsText(root), "1 9");
  root = m.define("root", "<< /Kids [@a /Oops] >>")->payload.dict;
  EXPECT_EQ(zpNumTreeUpdateLimits(root), DVK_ERR_SYNTAX);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Invalid kid in Nums tree [/Oops]"), std::string::npos)
      << dvkErrorGetMessage();
  EXPECT_EQ(zpNumTreeUpdateLimits(m.define("e", "<< >>")->payload.dict), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Incorrect format for Nums tree"), std::string::npos);
  // GetLimits: a missing item gives the error code.
  int32_t low = 1, high = 1;
  EXPECT_EQ(zpNumTreeGetLimits(m.define("l", "<< /Limits [4] >>")->payload.dict, &low, &high), DVK_ERR_OUT_OF_RANGE);
  // One item of the wrong kind rejects the whole pair: the result is 0 and low is 0, although the
  // first item is a valid 4.
  EXPECT_EQ(zpNumTreeGetLimits(m.define("l", "<< /Limits [4 (x)] >>")->payload.dict, &low, &high), 0);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(zpNumTreeGetLimits(nullptr, &low, &high), 0);
  EXPECT_EQ(zpNumTreeLookup(nullptr, 1, nullptr, nullptr), ZPTREE_NOT_FOUND);
}

TEST_F(NumTree, ManyInsertsStayFindable) {
  // The empty Nums is needed, as a node without Nums or Kids refuses insertion.
  ZPDict* root = m.define("root", "<< /Nums [] >>")->payload.dict;
  ZPObj v{};
  for (int i = 0; i < 500; i++) {
    // 263 and 500 share no factor, so each number from 0 to 499 comes up once, in scrambled order:
    // 0, 263, 26 and so on. Doubling them leaves every odd number as a gap.
    int k = (i * 263) % 500;
    ASSERT_EQ(zpNumTreeInsert(root, k * 2, zpObjSetInt(k, &v)), 0);
  }
  for (int k = 0; k < 500; k++) {
    ZPObj* found = nullptr;
    int32_t key = -1;
    ASSERT_EQ(zpNumTreeLookup(root, k * 2, &found, &key), ZPTREE_FOUND);
    EXPECT_EQ(found->payload.i, k);
    // The last gap, 999, is above the highest key 998. The root's Limits would clamp it to 998 and
    // turn the expected miss into a hit.
    if (k < 499) {
      EXPECT_EQ(zpNumTreeLookup(root, k * 2 + 1, &found, &key), ZPTREE_NOT_FOUND);
      EXPECT_EQ(key, k * 2);
    }
  }
}

}  // namespace

namespace {

// Random small graphs of tree nodes: Kids with loops and shared nodes, unsorted Nums, Limits that
// are right, wrong, of the wrong kind or missing. Every look-up ends, and answers as a full walk
// of the tree does: an exact key is found, any other number gives its nearest lower key.
TEST_F(NumTree, RandomHostileTreesAnswerLikeAFullWalk) {
  // The fixed seed makes every run build the same trees, so a failing round can be repeated.
  uint32_t seed = 12345;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short periods, so they are shifted out before
    // the remainder is taken.
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 150; round++) {
    SCOPED_TRACE(round);
    int nodes = 2 + static_cast<int>(rnd(10));
    for (int i = nodes - 1; i >= 0; i--) {
      std::string text = "<< ";
      // Node 0 always gets Kids, so the root never is a leaf.
      bool leaf = i > 0 && rnd(2) == 0;
      // Both start outside the key range of -5 to 34, so the first key sets both. A leaf without
      // pairs keeps them and may get the reversed Limits 1000 and -1000.
      int low = 1000, high = -1000;
      if (leaf) {
        text += "/Nums [";
        int pairs = static_cast<int>(rnd(5));
        for (int p = 0; p < pairs; p++) {
          int k = static_cast<int>(rnd(40)) - 5;
          low = std::min(low, k);
          high = std::max(high, k);
          // The value is always the key plus 100, so the check below can tell which key a value
          // belongs to, and duplicate keys carry equal values.
          text += std::to_string(k) + " " + std::to_string(100 + k) + " ";
        }
        if (rnd(6) == 0) text += "(odd) 1 ";
        text += "] ";
      } else {
        text += "/Kids [";
        int kids = static_cast<int>(rnd(4));
        // The index may be the node itself, an earlier one or one already used, which gives loops
        // and shared nodes.
        for (int k = 0; k < kids; k++) text += "@t" + std::to_string(rnd(static_cast<uint32_t>(nodes))) + " ";
        if (rnd(8) == 0) text += "7 ";
        text += "] ";
        low = static_cast<int>(rnd(40));
        high = low + static_cast<int>(rnd(20));
      }
      // The root stays without Limits, because clamping would report numbers beyond its range as
      // found and break the comparison with the walk.
      if (i > 0) {
        switch (rnd(4)) {
          case 0: break;
          case 1: text += "/Limits [" + std::to_string(low) + " " + std::to_string(high) + "] "; break;
          case 2: text += "/Limits [" + std::to_string(rnd(40)) + " " + std::to_string(rnd(40)) + "] "; break;
          default: text += "/Limits [(a) 3] "; break;
        }
      }
      m.define("t" + std::to_string(i), text + ">>");
    }
    ZPDict* root = m.dict("t0");
    std::vector<int32_t> keys;
    // The keys must be collected before the edits at the end of the round change the tree.
    zpNumTreeEnum(root, [](int32_t k, ZPObj*, void* user) {
      static_cast<std::vector<int32_t>*>(user)->push_back(k);
      return 0;
    }, &keys);
    // The range passes both ends of the possible keys, so it includes numbers with no lower key
    // and numbers above all keys.
    for (int32_t n = -8; n < 45; n++) {
      ZPObj* v = nullptr;
      int32_t key = -99;
      int rc = zpNumTreeLookup(root, n, &v, &key);
      bool present = std::find(keys.begin(), keys.end(), n) != keys.end();
      int32_t lower = INT32_MIN;
      for (int32_t k : keys)
        if (k < n && k > lower) lower = k;
      if (present) {
        EXPECT_EQ(rc, ZPTREE_FOUND) << n;
        EXPECT_EQ(key, n);
        EXPECT_NE(v, nullptr);
      } else {
        EXPECT_EQ(rc, ZPTREE_NOT_FOUND) << n;
        if (lower == INT32_MIN) {
          EXPECT_EQ(v, nullptr) << n;
        } else {
          EXPECT_EQ(key, lower) << n;
          ASSERT_NE(v, nullptr);
          EXPECT_EQ(v->payload.i, 100 + lower);
        }
      }
    }
    // Edits end as well.
    ZPObj x{};
    // The results are ignored, since a malformed tree may refuse an edit. The next round defines
    // anew every node its Kids can name, so these changes do not carry over.
    zpNumTreeInsert(root, static_cast<int32_t>(rnd(40)), zpObjSetInt(1, &x));
    zpNumTreeRemove(root, static_cast<int32_t>(rnd(40)));
    zpNumTreeUpdateLimits(root);
  }
}

}  // namespace
