// Name trees: look-ups in well-formed and hostile trees, enumeration, insertion and removal, and
// named destinations read through the tree agreeing with qpdf --json.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "document/doc_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpnametree.h"
#include "pdf/zpserialise.h"
#include "tool_testutil.h"

namespace {

std::string keyText(const ZPString* s) { return std::string(s->bytes, static_cast<size_t>(s->length)); }

int lookup(ZPDict* root, const std::string& key, ZPObj** value) {
  return zpNameTreeLookupBytes(root, key.data(), key.size(), value);
}

std::map<std::string, int32_t> pairsOf(ZPDict* root, int* rc = nullptr) {
  std::map<std::string, int32_t> out;
  int r = zpNameTreeEnum(
      root,
      [](ZPString* key, ZPObj* value, void* user) {
        (*static_cast<std::map<std::string, int32_t>*>(user))[keyText(key)] =
            value && value->kind == ZPOBJ_INT ? value->payload.i : -999;
        return 0;
      },
      &out);
  if (rc) *rc = r;
  return out;
}

class NameTree : public MemDocTest {};

TEST_F(NameTree, LeafFindsExactKeysOnly) {
  m.define("one", "1", ZPOBJ_INT);
  m.define("ten", "10", ZPOBJ_INT);
  ZPDict* root = m.define("root", "<< /Names [(Intro) @one (Page10) @ten] >>")->payload.dict;
  ZPObj* v = nullptr;
  ASSERT_EQ(lookup(root, "Page10", &v), ZPTREE_FOUND);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->kind, ZPOBJ_INT);  // the reference is resolved
  EXPECT_EQ(v->payload.i, 10);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(lookup(root, "Page1", &v), ZPTREE_NOT_FOUND);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Name 'Page1' missing from Names tree"), std::string::npos);
  // A key that only shares a prefix is another key.
  EXPECT_EQ(lookup(root, "Page100", &v), ZPTREE_NOT_FOUND);
  EXPECT_EQ(lookup(root, "", &v), ZPTREE_NOT_FOUND);
}

TEST_F(NameTree, LimitsPutKeysBeforeOrAfterANode) {
  ZPDict* leaf = m.define("leaf", "<< /Limits [(b) (d)] /Names [(b) 1 (c) 2 (d) 3] >>")->payload.dict;
  ZPObj* v = nullptr;
  EXPECT_EQ(lookup(leaf, "a", &v), ZPTREE_BEFORE);
  EXPECT_EQ(lookup(leaf, "e", &v), ZPTREE_AFTER);
  EXPECT_EQ(lookup(leaf, "dd", &v), ZPTREE_AFTER);  // a prefix orders first
  EXPECT_EQ(lookup(leaf, "c", &v), ZPTREE_FOUND);
  EXPECT_EQ(v->payload.i, 2);
}

TEST_F(NameTree, BytesCompareUnsigned) {
  EXPECT_LT(zpNameTreeCompareKeys("a", 1, "\xe9", 1), 0);
  EXPECT_LT(zpNameTreeCompareKeys("ab", 2, "abc", 3), 0);
  EXPECT_EQ(zpNameTreeCompareKeys("", 0, "", 0), 0);
  ZPDict* root = m.define("root", "<< /Names [<41> 1 <e9> 2 <fe ff 00 41> 3] >>")->payload.dict;
  ZPObj* v = nullptr;
  ASSERT_EQ(lookup(root, std::string("\xfe\xff\x00\x41", 4), &v), ZPTREE_FOUND);
  EXPECT_EQ(v->payload.i, 3);
  EXPECT_EQ(lookup(root, std::string("\xfe\xff", 2), &v), ZPTREE_NOT_FOUND);
}

// Every key of a three-level tree is found through Kids, also when the tree has hostile parts.
TEST_F(NameTree, HostileTreesGiveAnAnswerOrTheErrorCode) {
  struct Case {
    const char* what;
    const char* kids;      // the root's Kids
    const char* key;
    int expected;          // result
    int32_t value;         // on 0
  };
  // Leaves: a [Apple Banana], b [Cherry Date], loop (Kids back to the root), odd (a name kid).
  m.define("a", "<< /Limits [(Apple) (Banana)] /Names [(Apple) 1 (Banana) 2] >>");
  m.define("b", "<< /Limits [(Cherry) (Date)] /Names [(Cherry) 3 (Date) 4] >>");
  m.define("wrong", "<< /Limits [(X) (Z)] /Names [(Elder) 5] >>");  // Limits that lie
  m.define("nolimits", "<< /Names [(Fig) 6] >>");
  m.define("short", "<< /Limits [(Grape)] /Names [(Grape) 7] >>");
  m.define("looper", "<< /Limits [(Apple) (Zebra)] /Kids [@root] >>");
  m.define("empty", "<< >>");
  const Case cases[] = {
      {"plain", "[@a @b]", "Date", ZPTREE_FOUND, 4},
      {"plain miss", "[@a @b]", "Carrot", ZPTREE_NOT_FOUND, 0},
      {"before all", "[@a @b]", "Aardvark", ZPTREE_NOT_FOUND, 0},
      {"wrong limits", "[@a @b @wrong]", "Elder", ZPTREE_FOUND, 5},
      {"missing limits", "[@a @nolimits @b]", "Fig", ZPTREE_FOUND, 6},
      {"one-item limits", "[@a @short]", "Grape", ZPTREE_FOUND, 7},
      {"loop through kids", "[@looper]", "Banana", ZPTREE_NOT_FOUND, 0},
      {"loop, key beside it", "[@a @looper @b]", "Cherry", ZPTREE_FOUND, 3},
      {"kid of the wrong kind", "[/Name 12 (str)]", "Apple", ZPTREE_NOT_FOUND, 0},
      {"node of neither kind", "[@empty]", "Apple", ZPTREE_NOT_FOUND, 0},
      {"missing kid object", "[99 0 R]", "Apple", ZPTREE_NOT_FOUND, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZPDict* root = m.define("root", std::string("<< /Kids ") + c.kids + " >>")->payload.dict;
    ASSERT_NE(root, nullptr);
    dvkErrorClear();
    ZPObj* v = nullptr;
    int rc = lookup(root, c.key, &v);
    EXPECT_EQ(rc, c.expected);
    if (rc == ZPTREE_FOUND) {
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->payload.i, c.value);
    } else {
      EXPECT_NE(dvkErrorGetCode(), 0);
    }
    int32_t n = zpNameTreeCount(root);  // the walk ends on every shape
    EXPECT_GE(n, 0);
  }
}

TEST_F(NameTree, AbsurdDepthEnds) {
  // 200 nested Kids levels, each without Limits.
  m.define("n200", "<< /Names [(deep) 1] >>");
  for (int i = 199; i >= 0; i--)
    m.define("n" + std::to_string(i), "<< /Kids [@n" + std::to_string(i + 1) + "] >>");
  ZPObj* v = nullptr;
  EXPECT_EQ(lookup(m.dict("n0"), "deep", &v), ZPTREE_TOO_DEEP);
  EXPECT_EQ(zpNameTreeCount(m.dict("n0")), -1);
  EXPECT_EQ(lookup(m.dict("n160"), "deep", &v), ZPTREE_FOUND);
}

TEST_F(NameTree, EnumerationVisitsSharedNodesOnce) {
  m.define("a", "<< /Limits [(a) (b)] /Names [(a) 1 (b) 2] >>");
  ZPDict* root = m.define("root", "<< /Kids [@a @a @root] >>")->payload.dict;
  int rc = 0;
  auto pairs = pairsOf(root, &rc);
  EXPECT_EQ(pairs.size(), 2u);
  EXPECT_EQ(rc, DVK_ERR_SYNTAX);  // the second visit is reported
  EXPECT_EQ(zpNameTreeCount(root), 2);
}

// The pair walk meets the pairs of the value walk, in its order and with its result, and hands
// over the leaf items as stored: a reference stays a reference, a lone trailing key has no value.
TEST_F(NameTree, PairWalkGivesTheStoredItems) {
  m.define("one", "1", ZPOBJ_INT);
  m.define("a", "<< /Limits [(a) (c)] /Names [(a) @one /bad 5 (c) 3] >>");
  m.define("b", "<< /Limits [(d) (e)] /Names [(d) 4 (e)] >>");
  ZPDict* root = m.define("root", "<< /Kids [@a @a @b] >>")->payload.dict;
  struct Seen {
    std::string key;
    int valueKind;  // -1: no value item
  };
  std::vector<Seen> seen;
  int rc = zpNameTreeEnumPairs(
      root,
      [](ZPArray* leaf, int32_t index, void* user) {
        ZPObj* key = zpArrayGet(leaf, index);
        int kind = index + 1 < zpArrayGetCount(leaf) ? leaf->items[index + 1].kind : -1;
        static_cast<std::vector<Seen>*>(user)->push_back({keyText(key->payload.str), kind});
        return 0;
      },
      &seen);
  EXPECT_EQ(rc, DVK_ERR_TYPE_CHECK);  // the first problem met: the key /bad
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].key, "a");
  EXPECT_EQ(seen[0].valueKind, ZPOBJ_REF);
  EXPECT_EQ(seen[1].key, "c");
  EXPECT_EQ(seen[2].key, "d");
  EXPECT_EQ(seen[3].key, "e");
  EXPECT_EQ(seen[3].valueKind, -1);
  int enumRc = 0;
  EXPECT_EQ(pairsOf(root, &enumRc).size(), 4u);
  EXPECT_EQ(enumRc, rc);
  // A non-zero answer stops the walk and is returned.
  EXPECT_EQ(zpNameTreeEnumPairs(root, [](ZPArray*, int32_t, void*) { return 7; }, nullptr), 7);
}

TEST_F(NameTree, InsertKeepsOrderLimitsAndReplaces) {
  ZPDict* root = zpDictCreate(m.doc);
  ZPObj v{};
  // Enough keys to split leaves twice, inserted in a scrambled order.
  const int n = 300;
  for (int i = 0; i < n; i++) {
    int k = (i * 7919) % n;
    char key[16];
    snprintf(key, sizeof key, "k%04d", k);
    ASSERT_EQ(zpNameTreeInsert(root, key, strlen(key), zpObjSetInt(k, &v)), 0) << key;
  }
  ASSERT_EQ(zpNameTreeInsert(root, "k0007", 5, zpObjSetInt(-7, &v)), 0);  // replaces
  auto pairs = pairsOf(root);
  ASSERT_EQ(pairs.size(), static_cast<size_t>(n));
  EXPECT_EQ(pairs["k0007"], -7);
  // The enumeration runs in key order, so the leaves are in order and split.
  std::string last;
  zpNameTreeEnum(
      root,
      [](ZPString* key, ZPObj*, void* user) {
        auto* prev = static_cast<std::string*>(user);
        EXPECT_LT(*prev, keyText(key));
        *prev = keyText(key);
        return 0;
      },
      &last);
  EXPECT_NE(zpDictGet(root, "Kids", ZPOBJ_ARRAY), nullptr);
  // The halving search finds every key, which needs correct Limits on every kid.
  for (int k = 0; k < n; k++) {
    char key[16];
    snprintf(key, sizeof key, "k%04d", k);
    ZPObj* found = nullptr;
    ASSERT_EQ(zpNameTreeLookup(root, key, &found), ZPTREE_FOUND) << key;
    EXPECT_EQ(found->payload.i, k == 7 ? -7 : k);
  }
  ASSERT_EQ(zpNameTreeRemove(root, "k0100", 5), 0);
  ZPObj* found = nullptr;
  EXPECT_EQ(zpNameTreeLookup(root, "k0100", &found), ZPTREE_NOT_FOUND);
  EXPECT_EQ(zpNameTreeRemove(root, "k0100", 5), ZPTREE_NOT_FOUND);
  EXPECT_EQ(zpNameTreeCount(root), n - 1);
}

TEST_F(NameTree, UpdateLimitsReportsBadKids) {
  m.define("a", "<< /Names [(q) 1 (c) 2] >>");
  ZPDict* root = m.define("root", "<< /Kids [@a] >>")->payload.dict;
  ASSERT_EQ(zpNameTreeUpdateLimits(root), 0);
  ZPObj* limits = zpDictGet(m.dict("a"), "Limits", ZPOBJ_ARRAY);
  ASSERT_NE(limits, nullptr);
  EXPECT_EQ(keyText(zpArrayGet(limits->payload.array, 0)->payload.str), "c");
  EXPECT_EQ(keyText(zpArrayGet(limits->payload.array, 1)->payload.str), "q");
  root = m.define("root", "<< /Kids [@a 5] >>")->payload.dict;
  EXPECT_EQ(zpNameTreeUpdateLimits(root), DVK_ERR_SYNTAX);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Invalid kid in Names tree"), std::string::npos);
  root = m.define("root", "<< /Kids [@root] >>")->payload.dict;
  EXPECT_EQ(zpNameTreeUpdateLimits(root), DVK_ERR_SYNTAX);
  EXPECT_EQ(zpNameTreeUpdateLimits(m.define("x", "<< /Foo 1 >>")->payload.dict), DVK_ERR_NO_SUCH_OBJECT);
}

TEST_F(NameTree, NullArgumentsAreHandled) {
  ZPObj* v = reinterpret_cast<ZPObj*>(1);
  EXPECT_EQ(zpNameTreeLookup(nullptr, "a", &v), ZPTREE_NOT_FOUND);
  EXPECT_EQ(v, nullptr);
  EXPECT_EQ(zpNameTreeLookup(m.define("r", "<< /Names [(a) 1] >>")->payload.dict, nullptr, nullptr), ZPTREE_NOT_FOUND);
  EXPECT_EQ(zpNameTreeEnum(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(zpNameTreeInsert(nullptr, "a", 1, nullptr), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpNameTreeCount(nullptr), 0);
}

// Random small graphs of name-tree nodes with loops, shared nodes, unsorted Names and right,
// wrong or missing Limits: every key a full walk meets is found, every other key is not.
TEST_F(NameTree, RandomHostileTreesAnswerLikeAFullWalk) {
  uint32_t seed = 777;
  auto rnd = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  auto keyOf = [](uint32_t k) { return std::string("k") + static_cast<char>('a' + k % 26) + std::to_string(k / 26); };
  for (int round = 0; round < 150; round++) {
    SCOPED_TRACE(round);
    int nodes = 2 + static_cast<int>(rnd(10));
    for (int i = nodes - 1; i >= 0; i--) {
      std::string text = "<< ";
      if (i > 0 && rnd(2) == 0) {
        text += "/Names [";
        for (uint32_t p = rnd(5); p > 0; p--) text += "(" + keyOf(rnd(60)) + ") 1 ";
        if (rnd(6) == 0) text += "/NotAKey 2 ";
        text += "] ";
      } else {
        text += "/Kids [";
        for (uint32_t k = rnd(4); k > 0; k--) text += "@t" + std::to_string(rnd(static_cast<uint32_t>(nodes))) + " ";
        if (rnd(8) == 0) text += "(junk) ";
        text += "] ";
      }
      if (i > 0 && rnd(3) > 0) text += "/Limits [(" + keyOf(rnd(60)) + ") (" + keyOf(rnd(60)) + ")] ";
      m.define("t" + std::to_string(i), text + ">>");
    }
    ZPDict* root = m.dict("t0");
    std::map<std::string, int32_t> present = pairsOf(root);
    for (uint32_t k = 0; k < 60; k++) {
      ZPObj* v = nullptr;
      int rc = lookup(root, keyOf(k), &v);
      EXPECT_EQ(rc, present.count(keyOf(k)) ? ZPTREE_FOUND : ZPTREE_NOT_FOUND) << keyOf(k);
    }
    ZPObj x{};
    std::string key = keyOf(rnd(60));
    zpNameTreeInsert(root, key.data(), key.size(), zpObjSetInt(1, &x));
    key = keyOf(rnd(60));
    zpNameTreeRemove(root, key.data(), key.size());
    zpNameTreeUpdateLimits(root);
  }
}

// ---- Against qpdf ---------------------------------------------------------------------------

TEST(NameTreeFiles, NamedDestinationsMatchQpdf) {
  if (!have("qpdf") || !have("python3")) GTEST_SKIP() << "qpdf or python3 not available";
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  // A three-level Dests tree with 60 destinations, each naming a page number, written by our own
  // writer and then rewritten by qpdf (object streams, its own numbering).
  std::string ours = dir.path + "/ours.pdf";
  std::string theirs = dir.path + "/dests.pdf";
  {
    ZPDoc* doc = zpDocCreate();
    ASSERT_NE(doc, nullptr);
    ZPDict* dests = zpDictCreateIndirect(doc);
    ZPObj v{};
    for (int i = 0; i < 60; i++) {
      char key[32];
      snprintf(key, sizeof key, "chapter.%d", (i * 37) % 60);
      ASSERT_EQ(zpNameTreeInsert(dests, key, strlen(key), zpObjSetInt((i * 37) % 60, &v)), 0);
    }
    ZPDict* names = zpDictCreate(doc);
    ZPObj link{};
    zpObjSetRef(dests->id, &link);
    zpDictPut(names, zpNameIntern("Dests"), &link);
    ZPObj nv{};
    nv.kind = ZPOBJ_DICT;
    nv.payload.dict = names;
    zpDictPut(doc->catalog, zpNameIntern("Names"), &nv);
    ASSERT_EQ(zpSerialise(ours.c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
    zpDocClose(doc);
  }
  ASSERT_EQ(run("qpdf --object-streams=generate " + q(ours) + " " + q(theirs)).status, 0);
  // qpdf's view of the tree: every name and its value.
  std::string listing = pythonOnQpdfJson(dir, "dests", testFile("pdf/qpdf_dests.py"), theirs, "--json-key=qpdf");
  ASSERT_FALSE(listing.empty());

  ZPDoc* doc = zpDocOpen(theirs.c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPObj* names = zpDictGet(doc->catalog, "Names", ZPOBJ_DICT);
  ASSERT_NE(names, nullptr);
  ZPObj* dests = zpDictGet(names->payload.dict, "Dests", ZPOBJ_DICT);
  ASSERT_NE(dests, nullptr);
  size_t lines = 0;
  size_t pos = 0;
  while (pos < listing.size()) {
    size_t end = listing.find('\n', pos);
    std::string line = listing.substr(pos, end - pos);
    pos = end == std::string::npos ? listing.size() : end + 1;
    size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    std::string key = line.substr(0, space);
    int expected = atoi(line.c_str() + space + 1);
    ZPObj* v = nullptr;
    ASSERT_EQ(zpNameTreeLookupBytes(dests->payload.dict, key.data(), key.size(), &v), ZPTREE_FOUND) << key;
    EXPECT_EQ(v->payload.i, expected) << key;
    lines++;
  }
  EXPECT_EQ(lines, 60u);
  EXPECT_EQ(zpNameTreeCount(dests->payload.dict), 60);
  zpDocClose(doc);
}

}  // namespace
