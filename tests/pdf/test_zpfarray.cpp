// Array tests that run the interpreter's operators beyond the object layer's (procedures of
// calculator operators); the rest are the object layer's (objects/test_zpfarray.cpp).
#include <gtest/gtest.h>
#include "pdf/zpfarray.h"
#include "pdf/zpfobject.h"
#include "pdf/zpparsecontext.h"
#include "pdf_testutil.h"

namespace {

class ArrayTest : public DocTest {};

}  // namespace

TEST_F(ArrayTest, BracketsAndProcedures) {
  int32_t depth = ctx->arrayMarkDepth;
  ASSERT_EQ(exec("[1 2 [3] 4]"), 0);
  ASSERT_EQ(zpParseContextCount(ctx), 1);
  ZPObj* top = zpParseContextPop(ctx);
  ASSERT_EQ(top->kind, ZPOBJ_ARRAY);
  ZPArray* a = top->payload.array;
  ASSERT_EQ(a->count, 4);
  ASSERT_EQ(a->items[2].kind, ZPOBJ_ARRAY);
  EXPECT_EQ(a->items[2].payload.array->count, 1);
  EXPECT_EQ(ctx->arrayMarkDepth, depth);

  ASSERT_EQ(exec("{ 1 2 add }"), 0);
  top = zpParseContextPop(ctx);
  ASSERT_EQ(top->kind, ZPOBJ_PROC);
  EXPECT_EQ(top->payload.array->count, 3);
  EXPECT_EQ(top->payload.array->execPos, 0);
  EXPECT_EQ(top->payload.array->items[2].kind, ZPOBJ_OPERATOR);

  // A mark of another depth is stale.
  zpParseContextClear(ctx);
  ASSERT_EQ(zpArrayBeginOp(ctx, nullptr), 0);
  ctx->arrayMarkDepth += 1;
  EXPECT_EQ(zpArrayEndOp(ctx, nullptr), DVK_ERR_UNMATCHED_MARK);
  EXPECT_STREQ(dvkErrorGetMessage(), "Expected array mark not on stack");
}
