/*
 * Checks how dictionaries and values are merged, deep-copied and shallow-copied within one
 * document. Values are mostly written as PDF text and read by the interpreter, while shapes that
 * text cannot express, such as a dictionary holding itself, are wired up by pointer. The tests
 * then compare pointers as well as contents, because the difference between the copy kinds lies in
 * which records are shared and which are new.
 */
#include <gtest/gtest.h>
#include <string>
#include "document/zpdoc.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "pdf/zputils.h"
#include "runtime/diag.h"
#include "pdf_testutil.h"
#include "testutil.h"

namespace {

class CopyTest : public DocTest {
 protected:
  // The value of one PDF text, read by the interpreter.
  ZPObj parse(const std::string& text) {
    // Emptying the context first means the value popped below can only come from this text.
    zpParseContextClear(ctx);
    EXPECT_EQ(exec(text), 0) << text;
    ZPObj* top = zpParseContextPop(ctx);
    return top ? *top : ZPObj{};
  }
  // The kind is not checked before the union is read, so the text must be a dictionary.
  ZPDict* dict(const std::string& text) { return parse(text).payload.dict; }
  // A missing key and a value of another kind both give -999, so no test should store that number.
  int32_t intAt(ZPDict* d, const char* key) {
    ZPObj* v = zpDictGet(d, key, ZPOBJ_INT);
    return v ? v->payload.i : -999;
  }
  // Stores the pointer as it is, which lets a container be put inside itself. A failed assertion
  // here leaves only this helper, not the calling test.
  void putValue(ZPDict* d, const char* key, uint8_t kind, void* p) {
    ZPObj v{};
    v.kind = kind;
    v.payload.p = p;
    ASSERT_EQ(zpDictPut(d, zpNameIntern(key), &v), 0);
  }
};

}  // namespace

// Where both sides hold a dictionary the merge descends, so A ends with x 1 and y 3. For other
// values the source wins: B goes from 5 to 2, and C, which the source lacks, stays 6.
TEST_F(CopyTest, MergeCombinesNestedDictionaries) {
  ZPDict* source = dict("<< /A << /x 1 >> /B 2 >>");
  ZPDict* destination = dict("<< /A << /y 3 >> /B 5 /C 6 >>");
  ASSERT_EQ(zpDictMerge(doc, destination, source), 0);
  ZPDict* a = zpDictGet(destination, "A", ZPOBJ_DICT)->payload.dict;
  EXPECT_EQ(intAt(a, "x"), 1);
  EXPECT_EQ(intAt(a, "y"), 3);
  EXPECT_EQ(intAt(destination, "B"), 2);
  EXPECT_EQ(intAt(destination, "C"), 6);

  // With an integer against a dictionary there is nothing to descend into, so the source's
  // dictionary replaces the 7.
  destination = dict("<< /A 7 >>");
  ASSERT_EQ(zpDictMerge(doc, destination, dict("<< /A << /x 1 >> >>")), 0);
  EXPECT_NE(zpDictGet(destination, "A", ZPOBJ_DICT), nullptr);

  // Through a reference in the destination, the indirect dictionary itself changes.
  ZPDict* indirect = zpDocAddIndirectDict(doc, dict("<< /y 3 >>"));
  destination = zpDictCreate(doc);
  ZPObj ref;
  zpDictPut(destination, zpNameIntern("A"), zpObjSetRef(indirect->id, &ref));
  ASSERT_EQ(zpDictMerge(doc, destination, source), 0);
  EXPECT_EQ(intAt(indirect, "x"), 1);
  EXPECT_EQ(zpDictGet(destination, "A", ZPOBJ_REF)->payload.ref, indirect->id);
}

// The source alternates s1, s2, s1 through A, and the destination's A is the destination itself,
// so every level finds a dictionary to merge into. Leaf sits in s2, one step down, yet lands in
// the top destination for the same reason. Only noticing a repeated source ends the descent.
TEST_F(CopyTest, MergeEndsWhenTheSourceReachesItselfAgain) {
  ZPDict* s1 = zpDictCreateIndirect(doc);
  ZPDict* s2 = zpDictCreateIndirect(doc);
  ZPObj ref;
  zpDictPut(s1, zpNameIntern("A"), zpObjSetRef(s2->id, &ref));
  zpDictPut(s2, zpNameIntern("A"), zpObjSetRef(s1->id, &ref));
  zpDictPut(s2, zpNameIntern("Leaf"), zpObjSetInt(4, &ref));
  ZPDict* destination = zpDictCreate(doc);
  putValue(destination, "A", ZPOBJ_DICT, destination);  // offers a matching dictionary forever
  EXPECT_EQ(zpDictMerge(doc, destination, s1), 0);
  EXPECT_EQ(intAt(destination, "Leaf"), 4);
  // Merging a dictionary into itself changes nothing and ends.
  EXPECT_EQ(zpDictMerge(doc, destination, destination), 0);
}

TEST_F(CopyTest, DeepCopyMakesNewContainersAndKeepsReferences) {
  ZPObj source = parse("[1 <6162> << /K [2] /DVUID (ABCDEFGHIJKLMNOPQRS) >> 3 0 R]");
  ZPObj copy;
  ASSERT_EQ(zpObjDeepCopy(doc, &source, &copy), 0);
  ZPArray* s = source.payload.array;
  ZPArray* c = copy.payload.array;
  ASSERT_NE(c, s);
  ASSERT_EQ(c->count, 4);
  EXPECT_EQ(c->items[0].payload.i, 1);
  ASSERT_NE(c->items[1].payload.str, s->items[1].payload.str);
  EXPECT_EQ(zpObjEqual(&c->items[1], &s->items[1]), 1);
  // The bytes alone would also match (ab), so the flag for hex notation is checked separately.
  EXPECT_EQ(c->items[1].payload.str->hex, 1);
  ZPDict* cd = c->items[2].payload.dict;
  ASSERT_NE(cd, s->items[2].payload.dict);
  ZPObj* k = zpDictGet(cd, "K", ZPOBJ_ARRAY);
  ASSERT_NE(k, nullptr);
  EXPECT_NE(k->payload.array, zpDictGet(s->items[2].payload.dict, "K", ZPOBJ_ARRAY)->payload.array);
  EXPECT_EQ(zpDictFind(cd, zpNameIntern("DVUID")), nullptr);  // a copy is a new resource
  // The reference keeps its number, and object 3 need not exist for the copy to succeed.
  EXPECT_EQ(c->items[3].kind, ZPOBJ_REF);
  EXPECT_EQ(c->items[3].payload.ref, zpRefPack(3, 0));
}

// Each container must be copied once and later meetings answered with that copy. Otherwise the
// copy would recurse without end or point back into the source.
TEST_F(CopyTest, DeepCopyOfAStructureThatHoldsItself) {
  ZPDict* d = dict("<< /N 1 >>");
  putValue(d, "Self", ZPOBJ_DICT, d);
  ZPArray* a = zpArrayCreate(doc, 2);
  a->items[0].kind = ZPOBJ_DICT;
  a->items[0].payload.dict = d;
  zpObjSetArray(a, &a->items[1]);
  ZPObj source, copy;
  zpObjSetArray(a, &source);
  ASSERT_EQ(zpObjDeepCopy(doc, &source, &copy), 0);
  ZPArray* c = copy.payload.array;
  ASSERT_NE(c, a);
  EXPECT_EQ(c->items[1].payload.array, c);
  ZPDict* cd = c->items[0].payload.dict;
  ASSERT_NE(cd, d);
  EXPECT_EQ(zpDictGet(cd, "Self", ZPOBJ_DICT)->payload.dict, cd);

  ZPDict* into = zpDictCreate(doc);
  ASSERT_EQ(zpDictDeepCopy(doc, into, d), 0);
  EXPECT_EQ(intAt(into, "N"), 1);
  EXPECT_NE(zpDictGet(into, "Self", ZPOBJ_DICT)->payload.dict, d);
}

// The interpreter accepts 300 nested arrays, so the refusal comes from the copy. The exact limit
// is not pinned down, only that it lies between 100 and 300 levels.
TEST_F(CopyTest, DeepCopyRefusesNestingBeyondTheLimit) {
  std::string text(300, '[');
  text += std::string(300, ']');
  ZPObj deep = parse(text);
  ZPObj copy;
  EXPECT_EQ(zpObjDeepCopy(doc, &deep, &copy), DVK_ERR_LIMIT_CHECK);
  ZPObj fine = parse(std::string(100, '[') + std::string(100, ']')), copy2;
  EXPECT_EQ(zpObjDeepCopy(doc, &fine, &copy2), 0);
}

// The array record is the same in both dictionaries, so a change made through one shows in the
// other. Two of the three entries arrive, since DVUID is left out.
TEST_F(CopyTest, ShallowCopiesShareRecordsAndDropTheIdentifier) {
  ZPDict* source = dict("<< /A [1] /B (x) /DVUID (ABCDEFGHIJKLMNOPQRS) >>");
  ZPDict* destination = zpDictCreate(doc);
  ASSERT_EQ(zpDictCopyEntries(destination, source), 0);
  EXPECT_EQ(zpDictGetCount(destination), 2);
  EXPECT_EQ(zpDictGet(destination, "A", ZPOBJ_ARRAY)->payload.array,
            zpDictGet(source, "A", ZPOBJ_ARRAY)->payload.array);
  ZPDict* copy = zpDictCopy(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->pool, source->pool);
  EXPECT_EQ(zpDictGetCount(copy), 2);
  // A destination keeps its own identifier through a merge.
  ZPDict* own = dict("<< /DVUID (ZZZZZZZZZZZZZZZZZZZ) >>");
  // The source has a DVUID too, so the usual rule that the source wins must not apply to this key.
  ASSERT_EQ(zpDictMerge(doc, own, source), 0);
  size_t n = 0;
  char* uid = zpObjGetString(zpDictGet(own, "DVUID", ZPOBJ_STRING), &n);
  EXPECT_EQ(std::string(uid, n), "ZZZZZZZZZZZZZZZZZZZ");
}
