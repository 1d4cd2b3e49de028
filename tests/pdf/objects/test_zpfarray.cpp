/*
 * Exercises the array type at two levels: direct calls on a ZPArray, and PDF/PostScript text run
 * through exec, whose results are read back from the operand stack of ctx. Two bounds recur: count
 * limits what can be read, while capacity limits what can be set. Failures are checked by return
 * code and, in many places, by the recorded error message, so dvkErrorClear comes before checks
 * that an earlier message could satisfy. GoogleTest builds a new fixture for each test, so no
 * array or stack content carries over.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfobject.h"
#include "pdf/zpfstream.h"
#include "pdf/zpobjarray.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "pdf/objects/file_testutil.h"
#include "testutil.h"

namespace {

class ArrayTest : public FileTest {
 protected:
  ZPObj integer(int32_t n) {
    ZPObj v;
    // The setter returns a pointer to the local v; dereferencing it here copies the object out
    // before v goes away.
    return *zpObjSetInt(n, &v);
  }
  // Reads payload.i without looking at kind, so it suits arrays of integers only. It stops at
  // count, so slots set beyond it do not show, and every number is followed by a space, the last
  // one included.
  std::string items(ZPArray* a) {
    std::string out;
    for (int32_t i = 0; i < a->count; i++) out += std::to_string(a->items[i].payload.i) + " ";
    return out;
  }
};

}  // namespace

TEST_F(ArrayTest, AppendGrowsByCapacityFromFour) {
  ZPArray* a = zpArrayCreateInPool(doc, 0, zpDocFile(doc)->pool);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->capacity, 0);
  int seen[5];
  for (int i = 0; i < 5; i++) {
    ZPObj v = integer(i);
    ASSERT_EQ(zpArrayAppend(a, &v), 0);
    seen[i] = a->capacity;
  }
  // The first append takes the capacity from 0 to 4, which lasts through the fourth item; the
  // fifth takes it to 8.
  EXPECT_EQ(seen[0], 4);
  EXPECT_EQ(seen[3], 4);
  EXPECT_EQ(seen[4], 8);
  EXPECT_EQ(items(a), "0 1 2 3 4 ");
  // A heap array of no items cannot be made; a pooled one can.
  EXPECT_EQ(zpArrayCreateInPool(doc, 0, nullptr), nullptr);
  EXPECT_EQ(zpArrayCreateInPool(doc, -1, zpDocFile(doc)->pool), nullptr);
}

TEST_F(ArrayTest, InsertDeleteSetAndBounds) {
  ZPArray* a = zpArrayCreate(doc, 0);
  for (int i : {10, 20, 30}) {
    ZPObj v = integer(i);
    zpArrayAppend(a, &v);
  }
  ZPObj x = integer(99);
  ASSERT_EQ(zpArrayInsert(a, 1, &x), 0);
  EXPECT_EQ(items(a), "10 99 20 30 ");
  EXPECT_EQ(zpArrayInsert(a, 9, &x), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(zpArrayInsert(a, -1, &x), DVK_ERR_OUT_OF_RANGE);

  // Created with a size of 3, the array already has count 3, so index 3 is the first one out of
  // range.
  ZPArray* three = zpArrayCreate(doc, 3);
  EXPECT_EQ(zpArrayDelete(three, 3), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "array delete");
  EXPECT_EQ(three->count, 3);
  ASSERT_EQ(zpArrayDelete(a, 0), 0);
  EXPECT_EQ(items(a), "99 20 30 ");

  // A slot between count and capacity may be set; it stays through a growth.
  ASSERT_LT(a->count, a->capacity);
  ZPObj y = integer(7);
  ASSERT_EQ(zpArraySet(a, a->count, &y), 0);
  // Setting the slot at index 3 leaves count at 3, which is why zpArrayGet below finds nothing
  // there although items[3] holds 7.
  EXPECT_EQ(a->count, 3);
  EXPECT_EQ(a->items[3].payload.i, 7);
  ASSERT_EQ(zpArrayGrow(a, 10), 0);
  EXPECT_EQ(a->items[3].payload.i, 7);
  EXPECT_EQ(zpArraySet(a, a->capacity, &y), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(dvkErrorGetMessage(), "Array index '" + std::to_string(a->capacity) + "'");
  EXPECT_EQ(zpArrayGet(a, 3), nullptr);  // beyond the count
  EXPECT_EQ(zpArrayGet(a, -1), nullptr);
  EXPECT_EQ(zpArrayObjGet(nullptr, 0), zpObjNull());
  EXPECT_EQ(zpArrayGrow(a, -1), DVK_ERR_LIMIT_CHECK);

  ZPObj twenty = integer(20);
  // The array now holds 99 20 30. The object searched for is a separate one, so the match at index
  // 1 is by value.
  EXPECT_EQ(zpArrayFind(a, &twenty), 1);
  zpArrayClear(a);
  EXPECT_EQ(zpArrayFind(a, &twenty), -1);
}

TEST_F(ArrayTest, ItemsResolveReferencesButGetPushesThem) {
  ZPObj seven = integer(7);
  uint32_t ref = 0;
  ASSERT_NE(zpDocAddObj(doc, &seven, &ref), nullptr);
  ZPArray* a = zpArrayCreate(doc, 2);
  zpObjSetRef(ref, &a->items[0]);
  // No object was added under number 3000, so this reference leads nowhere and zpArrayGet gives a
  // null pointer for it.
  zpObjSetRef(zpRefPack(3000, 0), &a->items[1]);
  EXPECT_EQ(zpArrayGet(a, 0)->payload.i, 7);
  EXPECT_EQ(zpArrayGet(a, 1), nullptr);
  ZPObj av;
  zpObjSetArray(a, &av);
  ASSERT_EQ(zpParseContextPush(ctx, &av), 0);
  // The operator expects the index on top of the stack with the array beneath it, so the array is
  // pushed first.
  ZPObj zero = integer(0);
  ASSERT_EQ(zpParseContextPush(ctx, &zero), 0);
  ASSERT_EQ(zpArrayGetOp(ctx, nullptr), 0);
  ZPObj* got = zpParseContextPop(ctx);
  EXPECT_EQ(got->kind, ZPOBJ_REF);
  EXPECT_EQ(got->payload.ref, ref);

  dvkErrorClear();
  ZPObj i = integer(1);
  EXPECT_EQ(zpObjGetArrayCount(&av), 2);
  EXPECT_EQ(zpObjGetArrayCount(&i), 0);
  EXPECT_STREQ(dvkErrorGetMessage(), "Not an array");
}

TEST_F(ArrayTest, OtherSubrsAreSkippedOutsideProcedures) {
  ASSERT_EQ(exec("/OtherSubrs [ { 1 [ 2 ] } { 3 pop } ] 5"), 0);
  ASSERT_EQ(zpParseContextCount(ctx), 3);
  // The stack holds the name, the array and 5, so the array is one below the top. Its two
  // procedures have been replaced by a single null item.
  ZPObj* subrs = zpParseContextPeek(ctx, 1);
  ASSERT_EQ(subrs->kind, ZPOBJ_ARRAY);
  ASSERT_EQ(subrs->payload.array->count, 1);
  EXPECT_EQ(subrs->payload.array->items[0].kind, ZPOBJ_NULL);
  EXPECT_EQ(zpParseContextPeek(ctx, 0)->payload.i, 5);
  EXPECT_EQ(ctx->arrayMarkDepth, 0);

  // Data that ends inside the skipped array ends the skip too.
  zpParseContextClear(ctx);
  ASSERT_EQ(exec("/OtherSubrs [ { 1 2 "), 0);
  EXPECT_EQ(zpParseContextPeek(ctx, 0)->payload.array->count, 1);

  // Inside a procedure being built the brackets are deferred like any other operator.
  zpParseContextClear(ctx);
  ASSERT_EQ(exec("{ /OtherSubrs [ 1 ] }"), 0);
  ZPObj* proc = zpParseContextPop(ctx);
  ASSERT_EQ(proc->kind, ZPOBJ_PROC);
  // The four items are the name, the opening bracket, 1 and the closing bracket.
  EXPECT_EQ(proc->payload.array->count, 4);
}

TEST_F(ArrayTest, ArrayGetPutOperators) {
  ASSERT_EQ(exec("3 array"), 0);
  ZPObj* top = zpParseContextPop(ctx);
  ASSERT_EQ(top->kind, ZPOBJ_ARRAY);
  EXPECT_EQ(top->payload.array->count, 3);
  EXPECT_EQ(top->payload.array->items[2].kind, ZPOBJ_NULL);

  ZPObj av, dv{};
  zpObjSetArray(zpArrayCreate(doc, 2), &av);
  zpParseContextPush(ctx, &av);
  ASSERT_EQ(exec("0 9 put"), 0);
  // The object av still points to the array that put changed, so pushing it again lets get see the
  // 9.
  zpParseContextPush(ctx, &av);
  ASSERT_EQ(exec("0 get"), 0);
  EXPECT_EQ(zpParseContextPop(ctx)->payload.i, 9);
  dv.kind = ZPOBJ_DICT;
  dv.payload.dict = zpDictCreate(doc);
  zpParseContextPush(ctx, &dv);
  ASSERT_EQ(exec("/B 2 put"), 0);
  zpParseContextPush(ctx, &dv);
  ASSERT_EQ(exec("/B get"), 0);
  EXPECT_EQ(zpParseContextPop(ctx)->payload.i, 2);

  // A null message means that only the return code is compared for that row.
  struct {
    const char* text;
    int code;
    const char* message;
  } errors[] = {
      {"(x) array", 35, "Integer required for 'array'"},
      {"-1 array", 19, "Invalid index"},
      {"[1 2] 2 get", 19, "Invalid index"},
      {"[1 2] /A get", 35, nullptr},
      {"<< /A 1 >> /Key get", 3, "/Key undefined"},
      {"(s) 0 get", 35, nullptr},
      {"[1] (x) 1 put", 35, "Integer required for 'put'"},
      {"[1] 1 1 put", 19, "Invalid index"},
      {"<< >> 1 2 put", 35, "Name required for dict 'put'"},
      {"(s) 0 1 put", 35, "string 'put' not implemented"},
  };
  for (const auto& e : errors) {
    // Operands left by a failed row would otherwise lie under those of the next.
    zpParseContextClear(ctx);
    dvkErrorClear();
    EXPECT_EQ(exec(e.text), e.code) << e.text;
    if (e.message) {
      EXPECT_STREQ(dvkErrorGetMessage(), e.message) << e.text;
    }
  }
}

TEST_F(ArrayTest, MatrixNeedsSixNumbers) {
  ASSERT_EQ(exec("[1 0 0 1.5 10 20] [1 2 3] [1 2 3 4 5 /x]"), 0);
  float m[6];
  // Pops come in reverse order of the text. The last array has six items but ends in a name, and
  // the middle one has only three numbers, so each breaks a different condition.
  ZPArray* bad = zpParseContextPop(ctx)->payload.array;
  ZPArray* shortOne = zpParseContextPop(ctx)->payload.array;
  ZPArray* good = zpParseContextPop(ctx)->payload.array;
  ASSERT_EQ(zpArrayGetMatrix(m, good), 0);
  EXPECT_FLOAT_EQ(m[3], 1.5f);
  EXPECT_FLOAT_EQ(m[5], 20.0f);
  EXPECT_NE(zpArrayGetMatrix(m, shortOne), 0);
  EXPECT_NE(zpArrayGetMatrix(m, bad), 0);
}
