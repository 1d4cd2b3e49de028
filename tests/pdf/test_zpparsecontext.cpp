/*
 * Drives the PDF interpreter's parse context through its C functions, first its stacks and value
 * helpers, then whole runs of PostScript-like text. Tests share the fixture's harness h and its
 * context ctx: a text goes in through run(), and the result is read from the return code, the
 * recorded error and what lies on the operand stack. Runs come in a strict form, which ends at a
 * failing operator, and a tolerant form, which goes on past many of them. Limits are reached by
 * filling a stack, lowering ctx->budgetLimit or arming an allocation failure, which has to be
 * disarmed again afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/zpdoc.h"
#include "document/zptag.h"
#include "fuzz/interp_harness.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpoptable.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/zpmatrix.h"
#include "pdf_testutil.h"
#include "pdf/interp_testutil.h"
#include "testutil.h"

namespace {

class ParseContextTest : public InterpTest {
 protected:
  // The operand stack from the bottom, integers as numbers, anything else as its kind in brackets.
  std::string stack() {
    // opTop is the index of the top value, -1 when the stack is empty, so the loop includes opTop
    // and an empty stack gives "". An integer 1 below a procedure reads "1 <135>".
    std::string out;
    for (int i = 0; i <= ctx->opTop; ++i) {
      const ZPObj& o = ctx->opStack[i];
      if (!out.empty()) out += ' ';
      if (o.kind == ZPOBJ_INT)
        out += std::to_string(o.payload.i);
      else
        out += "<" + std::to_string(o.kind) + ">";
    }
    return out;
  }

  // The recorded error is cleared first, so a code or message read afterwards belongs to this run.
  // The operand stack is not cleared here; tests that compare it as a whole call h.reset() between
  // runs.
  int run(const char* text, int tolerant) {
    dvkErrorClear();
    return h.run(text, tolerant);
  }

  // Builds a procedure without going through the scanner. The array is made in the harness's pool,
  // so tests do not free it, and copies of the returned value share that one array, its execPos
  // included.
  ZPObj procOf(std::initializer_list<ZPObj> items) {
    ZPArray* a = zpArrayCreateInPool(h.doc, 0, h.pool);
    for (const ZPObj& item : items) zpArrayAppend(a, &item);
    ZPObj p{};
    p.kind = ZPOBJ_PROC;
    p.payload.array = a;
    return p;
  }
};

// The result is copied out through the returned pointer before o goes out of scope.
ZPObj intObj(int v) {
  ZPObj o{};
  return *zpObjSetInt(v, &o);
}

// For values such as ZPOBJ_STOP and ZPOBJ_LOOPMARK, where the kind is what counts; the payload
// stays zeroed.
ZPObj kindObj(uint8_t kind) {
  ZPObj o{};
  o.kind = kind;
  return o;
}

// An operator value carries its handler itself, not a name, so nothing has to be looked up when it
// is executed.
ZPObj opObj(ZPOpHandler handler) {
  ZPObj o{};
  o.kind = ZPOBJ_OPERATOR;
  o.payload.op = handler;
  return o;
}

}  // namespace

TEST(ParseContextCreate, NeedsADocumentAndReportsOutOfMemory) {
  ScopedGlobal global;
  EXPECT_EQ(zpParseContextCreate(nullptr, nullptr, nullptr), nullptr);
  ZPDoc doc{};
  // Fails the first, second and third allocation in turn. Creation has to return null with
  // DVK_ERR_NO_MEMORY whichever one it loses.
  for (int n = 1; n <= 3; ++n) {
    dvkMallocFailAfter(n);
    ZPParseContext* ctx = zpParseContextCreate(&doc, nullptr, nullptr);
    // Disarmed before the checks, so that the failure cannot hit a later allocation.
    dvkMallocFailAfter(0);
    EXPECT_EQ(ctx, nullptr) << n;
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  }
  ZPParseContext* ctx = zpParseContextCreate(&doc, nullptr, nullptr);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->opCapacity, ZP_OPSTACK_INITIAL);
  EXPECT_EQ(ctx->opTop, -1);
  EXPECT_EQ(ctx->workIndex, -1);
  zpParseContextFree(ctx);
  zpParseContextFree(nullptr);
}

TEST_F(ParseContextTest, OperandStackGrowsPopsAndPeeks) {
  ZPObj one = intObj(1);
  // 1023 ones and the seven make 1024 values, so the next push is the one that has to grow the
  // stack. Its source lies in the array being replaced: the value must be taken before the old
  // array goes, or the 7 is lost.
  for (int i = 0; i < 1023; ++i) ASSERT_EQ(zpParseContextPush(ctx, &one), 0);
  ZPObj seven = intObj(7);
  zpParseContextPush(ctx, &seven);
  // Pushing a slot of the stack itself while the stack grows (what dup does).
  ASSERT_EQ(zpParseContextPush(ctx, zpParseContextPeek(ctx, 0)), 0);
  EXPECT_EQ(ctx->opCapacity, 2048);
  EXPECT_EQ(zpParseContextPeek(ctx, 0)->payload.i, 7);
  // 1025 values less 2 is 1023, and two more ones bring it back to 1025, now within the grown
  // capacity.
  zpParseContextPopN(ctx, 2);
  for (int i = 0; i < 2; ++i) zpParseContextPush(ctx, &one);
  EXPECT_EQ(zpParseContextCount(ctx), 1025);
  EXPECT_EQ(zpParseContextPush(ctx, nullptr), 0);  // nothing happens
  EXPECT_EQ(zpParseContextPush(nullptr, &one), 0);
  EXPECT_EQ(zpParseContextCount(ctx), 1025);

  ZPObj two = intObj(2);
  zpParseContextPush(ctx, &two);
  ASSERT_NE(zpParseContextPeek(ctx, 0), nullptr);
  EXPECT_EQ(zpParseContextPeek(ctx, 0)->payload.i, 2);
  EXPECT_EQ(zpParseContextPeek(ctx, 1)->payload.i, 1);
  dvkErrorClear();
  // There are 1026 values here, so 1025 is the deepest valid index and 1026 is one past it.
  EXPECT_EQ(zpParseContextPeek(ctx, 1026), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(zpParseContextPeek(ctx, -1), nullptr);

  EXPECT_EQ(zpParseContextPopN(ctx, 1000), 0);
  EXPECT_EQ(zpParseContextCount(ctx), 26);
  // Asking for 27 values when 26 are left reports the underflow and still empties the stack; it
  // does not leave the 26 in place.
  EXPECT_EQ(zpParseContextPopN(ctx, 27), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_EQ(zpParseContextCount(ctx), 0);
  dvkErrorClear();
  EXPECT_EQ(zpParseContextPeek(ctx, 0), nullptr);  // empty: no error
  EXPECT_EQ(dvkErrorGetCode(), 0);
  EXPECT_EQ(zpParseContextPop(ctx), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_STREQ(dvkErrorGetMessage(), "Operand stack");
}

TEST_F(ParseContextTest, OperandStackHasACeilingAndGrowthCanFail) {
  ZPObj one = intObj(1);
  // The loop ends at the first push that is refused, so pushed counts exactly the values that were
  // accepted.
  int rc = 0;
  int pushed = 0;
  while ((rc = zpParseContextPush(ctx, &one)) == 0) ++pushed;
  EXPECT_EQ(rc, DVK_ERR_STACK_OVERFLOW);
  EXPECT_EQ(pushed, ZP_OPSTACK_MAX);
  zpParseContextClear(ctx);

  // A second harness still has its initial capacity. Filling that makes the following push
  // allocate, which is where the armed failure strikes; the values already stored must survive it.
  InterpHarness fresh;
  for (int i = 0; i < ZP_OPSTACK_INITIAL; ++i) zpParseContextPush(fresh.ctx, &one);
  dvkMallocFailAfter(1);
  EXPECT_EQ(zpParseContextPush(fresh.ctx, &one), DVK_ERR_NO_MEMORY);
  dvkMallocFailAfter(0);
  EXPECT_EQ(zpParseContextCount(fresh.ctx), ZP_OPSTACK_INITIAL);  // the stack is intact
}

TEST_F(ParseContextTest, FixedStacksOverflowAndUnderflowWithTheirCodes) {
  zpParseContextReset(ctx);
  ZPObj e = kindObj(ZPOBJ_STOP);
  for (int i = 0; i < ZP_EXECSTACK_SIZE; ++i) ASSERT_EQ(zpParseContextExecPush(ctx, &e), 0);
  EXPECT_EQ(zpParseContextExecPush(ctx, &e), DVK_ERR_STACK_OVERFLOW);
  EXPECT_STREQ(dvkErrorGetMessage(), "Exec Stack");

  ZPDict* d = zpDictCreateInPool(h.doc, h.pool);
  for (int i = 0; i < ZP_DICTSTACK_SIZE; ++i) ASSERT_EQ(zpParseContextDictPush(ctx, d), 0);
  EXPECT_EQ(zpParseContextDictPush(ctx, d), DVK_ERR_STACK_OVERFLOW);
  EXPECT_STREQ(dvkErrorGetMessage(), "Dict Stack");
  // The highest valid index is the size less one; the size itself is out of range even with the
  // stack full.
  EXPECT_EQ(zpParseContextDictPeek(ctx, ZP_DICTSTACK_SIZE - 1), d);
  EXPECT_EQ(zpParseContextDictPeek(ctx, ZP_DICTSTACK_SIZE), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);

  ZPObj tag{};
  zpObjSetName("P", &tag);
  for (int i = 0; i < ZP_TAGSTACK_SIZE; ++i) ASSERT_EQ(zpParseContextTagPush(ctx, &tag), 0);
  EXPECT_EQ(zpParseContextTagPush(ctx, &tag), DVK_ERR_STACK_OVERFLOW);
  EXPECT_STREQ(dvkErrorGetMessage(), "Tag Stack");

  // ClearStacks keeps the dictionaries; Reset empties everything.
  zpParseContextClearStacks(ctx);
  EXPECT_EQ(ctx->execTop, -1);
  EXPECT_EQ(ctx->tagTop, -1);
  EXPECT_EQ(ctx->dictTop, ZP_DICTSTACK_SIZE - 1);
  zpParseContextReset(ctx);
  EXPECT_EQ(ctx->dictTop, -1);

  dvkErrorClear();
  EXPECT_EQ(zpParseContextExecPop(ctx), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_EQ(zpParseContextDictPop(ctx), nullptr);
  EXPECT_EQ(zpParseContextTagPop(ctx), nullptr);
  EXPECT_EQ(zpParseContextLayerPop(ctx), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_STACK_UNDERFLOW);
}

TEST_F(ParseContextTest, TagStateSkipsLockAndRedactTags) {
  // Both start at 5 so that the zeros below prove the call writes them even when no tag is on the
  // stack.
  int locked = 5, redacted = 5;
  EXPECT_EQ(zpParseContextGetTagState(ctx, &locked, &redacted)->kind, ZPOBJ_NULL);
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(redacted, 0);
  ZPObj tag{};
  // One tag object is refilled for the three pushes, so the stack has to hold copies: with
  // pointers, all three entries would read "Redact".
  zpParseContextTagPush(ctx, zpObjSetName("Span", &tag));
  zpParseContextTagPush(ctx, zpObjSetName("DravikLock", &tag));
  zpParseContextTagPush(ctx, zpObjSetName("Redact", &tag));
  // The two upper tags only set their flags; the tag reported is "Span", found beneath them.
  ZPObj* result = zpParseContextGetTagState(ctx, &locked, &redacted);
  ASSERT_EQ(result->kind, ZPOBJ_NAME);
  EXPECT_STREQ(zpNameGetStr(result->payload.name), "Span");
  EXPECT_EQ(locked, 1);
  EXPECT_EQ(redacted, 1);

  // An optional-content property list is no tag of its own.
  ZPDict* props = zpDictCreateInPool(h.doc, h.pool);
  ZPObj t = intObj(1);
  zpDictPut(props, zpNameIntern("Is_OCG"), &t);
  ZPObj dictTag{};
  dictTag.kind = ZPOBJ_DICT;
  dictTag.payload.dict = props;
  zpParseContextTagPush(ctx, &dictTag);
  // The lock tag is still on the stack below, yet locked comes back 0: the search stops at the
  // optional-content dictionary on top.
  EXPECT_EQ(zpParseContextGetTagState(ctx, &locked, &redacted)->kind, ZPOBJ_NULL);
  EXPECT_EQ(locked, 0);
}

TEST_F(ParseContextTest, TagsKeepWhatTheirMarkDidAndJoinTheCatalogue) {
  ASSERT_EQ(zpDocLoadStructTree(h.doc), 0);
  ZPObj tag{};
  ASSERT_EQ(zpParseContextTagPushMark(ctx, zpObjSetName("Figure", &tag), ZP_MARK_PUSHED_LAYER), 0);
  ASSERT_EQ(zpParseContextTagPush(ctx, zpObjSetName("Span", &tag)), 0);
  ZPDict* props = zpDictCreateInPool(h.doc, h.pool);
  ZPObj name{};
  zpDictPut(props, zpNameIntern("TagName"), zpObjSetName("Artifact", &name));
  ZPObj dictTag{};
  zpObjSetDict(props, &dictTag);
  ASSERT_EQ(zpParseContextTagPushMark(ctx, &dictTag, ZP_MARK_NO_VISUAL), 0);
  // A property list without TagName names no tag: the push stands, the catalogue's error is told.
  ZPObj bare{};
  zpObjSetDict(zpDictCreateInPool(h.doc, h.pool), &bare);
  EXPECT_EQ(zpParseContextTagPush(ctx, &bare), DVK_ERR_MISSING_KEY);

  // Pops come in reverse order: bare, props, "Span", "Figure". The 9 shows that marks is written
  // each time, also to 0 for a plain push and for the empty stack at the end.
  uint8_t marks = 9;
  ASSERT_NE(zpParseContextTagPopMark(ctx, &marks), nullptr);
  EXPECT_EQ(marks, 0);
  ASSERT_EQ(zpParseContextTagPopMark(ctx, &marks)->payload.dict, props);
  EXPECT_EQ(marks, ZP_MARK_NO_VISUAL);
  ASSERT_NE(zpParseContextTagPop(ctx), nullptr);
  ASSERT_NE(zpParseContextTagPopMark(ctx, &marks), nullptr);
  EXPECT_EQ(marks, ZP_MARK_PUSHED_LAYER);
  EXPECT_EQ(zpParseContextTagPopMark(ctx, &marks), nullptr);
  EXPECT_EQ(marks, 0);

  int32_t count = 0;
  // The names come back in alphabetical order, not in the order pushed (Figure, Span, Artifact),
  // and the bare dictionary has added none. The caller frees the array.
  ZPName** names = zpDocGetTagCatalogue(h.doc->tagInfo, &count);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(zpNameGetStr(names[0]), "Artifact");
  EXPECT_STREQ(zpNameGetStr(names[1]), "Figure");
  EXPECT_STREQ(zpNameGetStr(names[2]), "Span");
  free(names);

  ctx->ocCacheDict = props;
  ctx->ocCacheStates = 4;
  zpParseContextClearOCCache(ctx);
  EXPECT_EQ(ctx->ocCacheDict, nullptr);
  EXPECT_EQ(ctx->ocCacheStates, 0u);
}

TEST_F(ParseContextTest, NumberHelpers) {
  float f = 0;
  dvkErrorClear();
  EXPECT_EQ(getRealFromObj(&f, nullptr), DVK_ERR_NO_SUCH_OBJECT);
  ZPObj name{};
  zpObjSetName("x", &name);
  EXPECT_EQ(getRealFromObj(&f, &name), DVK_ERR_TYPE_CHECK);
  ZPObj v = intObj(3);
  EXPECT_EQ(getRealFromObj(&f, &v), 0);
  EXPECT_EQ(f, 3.0f);

  ZPObj r{};
  // Conversion cuts toward zero, so -2.7 gives -2. Values outside the 32-bit range are held at its
  // ends, and NaN or a value that is not a number gives 0.
  EXPECT_EQ(zpObjIntValue(zpObjSetReal(-2.7f, &r)), -2);
  EXPECT_EQ(zpObjIntValue(zpObjSetReal(1e20f, &r)), INT32_MAX);
  EXPECT_EQ(zpObjIntValue(zpObjSetReal(-1e20f, &r)), INT32_MIN);
  EXPECT_EQ(zpObjIntValue(zpObjSetReal(std::nanf(""), &r)), 0);
  EXPECT_EQ(zpObjIntValue(&name), 0);
  EXPECT_EQ(zpObjRealValue(&v), 3.0f);
  EXPECT_EQ(zpObjRealValue(nullptr), 0.0f);

  // The operands are pushed in the order a to f, so the top value, 6, must land in m.f and the
  // deepest, 1, in m.a.
  for (int i = 1; i <= 6; ++i) {
    ZPObj n = intObj(i);
    zpParseContextPush(ctx, &n);
  }
  ZPMatrix m{};
  ASSERT_EQ(zpParseContextPopMatrix(ctx, &m), 0);
  EXPECT_EQ(m.a, 1);
  EXPECT_EQ(m.f, 6);
  EXPECT_EQ(zpParseContextPopMatrix(ctx, &m), DVK_ERR_STACK_UNDERFLOW);

  // getRealArgArray: from an array on top, or from single operands (the top fills the last).
  float out[4] = {};
  // The first call takes the single operands 9 8 7, which leaves the array on top for the second.
  // That one asks for 3 values with room for 2 and gets 1 and 2.5.
  ASSERT_EQ(run("[1 2.5 3] 9 8 7", 1), 0);
  EXPECT_EQ(getRealArgArray(ctx, out, 4, 3), 0);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(out[2], 7);
  EXPECT_EQ(getRealArgArray(ctx, out, 2, 3), 0);  // count cut to the maximum
  EXPECT_EQ(out[1], 2.5f);
  ASSERT_EQ(run("[1]", 1), 0);
  EXPECT_EQ(getRealArgArray(ctx, out, 4, 2), DVK_ERR_MISSING_ARGS);
}

// ---- The interpreter -------------------------------------------------------------------------

TEST_F(ParseContextTest, StrictEndsAtTheFirstFailureTolerantSkipsIt) {
  // exch finds one operand and fails without removing it; the strict run ends there, so the 5 is
  // not pushed.
  EXPECT_EQ(run("1 exch 5", 0), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_EQ(stack(), "1");
  h.reset();
  EXPECT_EQ(run("1 exch 5 1 0 idiv 7", 1), 0);
  EXPECT_EQ(stack(), "1 5 7");  // idiv popped its operands before it failed
  h.reset();
  // An operator value without a handler (cvx of a name that is no operator) is never called.
  EXPECT_EQ(run("/nosuch cvx exec 4", 1), 0);
  EXPECT_EQ(stack(), "4");
  EXPECT_EQ(run("/nosuch cvx exec 4", 0), DVK_ERR_NO_SUCH_OBJECT);
}

TEST_F(ParseContextTest, UnknownWordsTheFirstTenPassTheEleventhEndsTheRun) {
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "junk" + std::to_string(i) + " ";
  for (int mode : {0, 1}) {
    h.reset();
    EXPECT_EQ(run((ten + "1").c_str(), mode), 0);
    EXPECT_EQ(stack(), "1");
    h.reset();
    // "more" is the eleventh unknown word. The run ends on it, before the 1 is read, in both
    // modes.
    EXPECT_EQ(run((ten + "more 1").c_str(), mode), DVK_ERR_NO_SUCH_OBJECT);
    // The error that ends the run is recorded with its code and a reason.
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_SUCH_OBJECT);
    EXPECT_NE(std::string(dvkErrorGetMessage()).find("'more'"), std::string::npos) << dvkErrorGetMessage();
    EXPECT_EQ(stack(), "");
  }
  // Between BX and EX they pass silently and without limit.
  h.reset();
  EXPECT_EQ(run(("BX " + ten + ten + "EX 2").c_str(), 1), 0);
  EXPECT_EQ(stack(), "2");
  EXPECT_EQ(ctx->quiet, 0);
}

TEST_F(ParseContextTest, UnknownWordRunFromAProcedureEndsTheRun) {
  // Inside a procedure there is no allowance of ten: the first unknown word ends even a tolerant
  // run. The 1 before it had already been pushed.
  EXPECT_EQ(run("{ 1 nothere } exec 5", 1), DVK_ERR_NO_SUCH_OBJECT);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("nothere"), std::string::npos);
  EXPECT_EQ(stack(), "1");
}

TEST_F(ParseContextTest, ProceduresAreBuiltNotRun) {
  EXPECT_EQ(run("{1 2 add}", 0), 0);
  ASSERT_EQ(zpParseContextCount(ctx), 1);
  const ZPObj& p = ctx->opStack[0];
  ASSERT_EQ(p.kind, ZPOBJ_PROC);
  EXPECT_EQ(p.payload.array->count, 3);
  // execPos is where execution of the array resumes; 0 shows that building the procedure ran none
  // of it.
  EXPECT_EQ(p.payload.array->execPos, 0);
  EXPECT_EQ(ctx->procDepth, 0);
  h.reset();
  EXPECT_EQ(run("{ 1 { 2 } } exec", 0), 0);
  EXPECT_EQ(stack(), "1 <135>");  // the nested procedure is an operand, not run
  h.reset();
  EXPECT_EQ(run("{1 2 add} exec", 0), 0);
  EXPECT_EQ(stack(), "3");
  // A stray closing brace does not stop later procedures from being built.
  h.reset();
  EXPECT_EQ(run("} } {1 2 add}", 1), 0);
  ZPObj* top = zpParseContextPeek(ctx, 0);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->kind, ZPOBJ_PROC);
  EXPECT_EQ(top->payload.array->count, 3);
  EXPECT_EQ(ctx->procDepth, 0);
}

TEST_F(ParseContextTest, StopEndsStrictRunsOnly) {
  for (int mode : {0, 1}) {
    h.reset();
    ZPObj proc = procOf({intObj(1), kindObj(ZPOBJ_STOP), intObj(2)});
    ASSERT_EQ(zpParseContextExecPush(ctx, &proc), 0);
    EXPECT_EQ(zpScanExec(ctx, mode), 0);
    // A stop is not an error: the strict run returns 0 as well, but leaves the 2 unexecuted.
    EXPECT_EQ(stack(), mode ? "1 2" : "1");
  }
}

TEST_F(ParseContextTest, RunawayLoopsAndRecursionAreBounded) {
  ctx->budgetLimit = 20000;
  EXPECT_EQ(run("0 0 1 2000000000 { add } for", 0), DVK_ERR_LIMIT_CHECK);
  h.reset();
  ctx->budgetLimit = 20000;
  EXPECT_EQ(run("0 1 0 0 { add } for 7", 0), DVK_ERR_LIMIT_CHECK);  // an increment of 0
  h.reset();
  ctx->budgetLimit = 20000;
  // Tolerant mode does not go on after the budget is spent.
  EXPECT_EQ(run("0 1 0 0 { add } for 1 0 0 { add } for 7", 1), DVK_ERR_LIMIT_CHECK);
  // The one value left is the running sum of the first loop; neither the second loop nor the 7 was
  // reached.
  EXPECT_EQ(zpParseContextCount(ctx), 1);
  h.reset();
  ctx->budgetLimit = ZP_EXEC_BUDGET;
  EXPECT_EQ(run("0 1 1 100 { add } for", 0), 0);
  EXPECT_EQ(stack(), "5050");

  // A procedure that runs itself: the exec stack bounds the recursion in both modes.
  ZPObj self = procOf({});
  // The array becomes { self exec self exec }. With two pairs, a level still has items to run when
  // it first calls itself, so its exec-stack entry is still needed and the entries pile up.
  ZPObj execOp = opObj(zpFindOperator("exec"));
  for (int i = 0; i < 2; ++i) {
    zpArrayAppend(self.payload.array, &self);
    zpArrayAppend(self.payload.array, &execOp);
  }
  ctx->budgetLimit = 20000;
  for (int mode : {0, 1}) {
    zpParseContextReset(ctx);
    // The position is kept in the array, not in the context, so resetting the context does not
    // rewind it. Without this line the second mode would start where the first one stopped.
    self.payload.array->execPos = 0;
    ASSERT_EQ(zpParseContextExecPush(ctx, &self), 0);
    int rc = zpScanExec(ctx, mode);
    if (mode == 0) EXPECT_EQ(rc, DVK_ERR_STACK_OVERFLOW);
    else EXPECT_TRUE(rc == DVK_ERR_STACK_OVERFLOW || rc == DVK_ERR_LIMIT_CHECK) << rc;
  }
  // Nested loops: each level takes exec-stack entries, so their depth is bounded as well.
  h.reset();
  std::string nested;
  for (int i = 0; i < 60; ++i) nested += "1 1 1 { ";
  nested += "7";
  for (int i = 0; i < 60; ++i) nested += " } for";
  EXPECT_EQ(run(nested.c_str(), 0), DVK_ERR_STACK_OVERFLOW);
  EXPECT_EQ(run(nested.c_str(), 1), 0);
}

TEST_F(ParseContextTest, OutOfMemoryEndsEvenATolerantRun) {
  std::string many;
  for (int i = 0; i < 1100; ++i) many += "1 ";
  // The feed is made before the failure is armed, as its own allocation would otherwise use it up.
  // 1100 values exceed the initial capacity, so the operand stack has to grow during the run.
  ZPFeed* feed = InterpHarness::feedOf(many);
  ZPStream stream{};
  stream.feed = feed;
  dvkMallocFailAfter(1);  // the operand stack's growth
  int rc = zpStreamExec(ctx, &stream, 1);
  dvkMallocFailAfter(0);
  EXPECT_EQ(rc, DVK_ERR_NO_MEMORY);
  EXPECT_EQ(zpParseContextCount(ctx), ZP_OPSTACK_INITIAL);
  zpFeedFree(feed);
}

TEST_F(ParseContextTest, StreamExecRestoresTheExecStackAndThePool) {
  ZPObj marker = kindObj(ZPOBJ_LOOPMARK);
  zpParseContextExecPush(ctx, &marker);
  EXPECT_EQ(zpParseContextGetStream(ctx), nullptr);
  EXPECT_EQ(run("currentfile", 0), 0);
  ASSERT_EQ(zpParseContextCount(ctx), 1);
  EXPECT_EQ(ctx->opStack[0].kind, ZPOBJ_STREAM);
  EXPECT_NE(ctx->opStack[0].payload.stream, nullptr);
  // Index 0 is the marker pushed before the run: the stream's own entry is gone and what lay below
  // it is untouched.
  EXPECT_EQ(ctx->execTop, 0);
  EXPECT_EQ(zpStreamExec(nullptr, nullptr, 0), 0);
  EXPECT_EQ(zpScanExec(nullptr, 0), 0);
}

TEST_F(ParseContextTest, HostileInputNeverCrashes) {
  // Unbalanced brackets, braces, strings and deep nesting end with a code or are skipped; every run
  // leaves the exec stack as it found it and the context able to run the next text.
  auto check = [&](const std::string& in, int mode) {
    // The trace shows the first 40 characters, which keeps inputs of 100000 brackets out of the
    // failure message.
    SCOPED_TRACE(in.substr(0, 40) + (mode ? " (tolerant)" : " (strict)"));
    int rc = run(in.c_str(), mode);
    EXPECT_GE(rc, 0);
    EXPECT_TRUE(rc == 0 || dvkErrorGetCode() != 0) << rc;  // a failure is recorded
    EXPECT_EQ(ctx->execTop, -1);
    EXPECT_LT(ctx->opTop, ctx->opCapacity);
    EXPECT_LE(ctx->opCapacity, ZP_OPSTACK_MAX);
    // The leftovers of the damaged text are dropped first, so that the strict "1 2 add" tests
    // whether the context still works and must give exactly 3.
    h.reset();
    ASSERT_EQ(run("1 2 add", 0), 0) << dvkErrorGetMessage();
    ASSERT_EQ(stack(), "3");
    h.reset();
  };
  const char* inputs[] = {
      "]]]]", "}}}}", ">>>>", "[[[[[[", "{{{{{{", "<<<<<<", "((((", "))))", "(\\", "<", "/#",
      "1 2 3 4 5 roll roll roll", "index copy exch", "-2147483648 neg 1 0 div 0 0 mod",
      "[ { ] } >> <<", "1 1 1 { { { } } } for",
  };
  for (int mode : {0, 1})
    for (const char* in : inputs) check(in, mode);
  // Far more opening marks than the stacks could hold; the run may end with an error code, but the
  // limits checked above must hold.
  check(std::string(100000, '['), 1);
  check(std::string(100000, '{'), 1);
  std::string dicts;
  for (int i = 0; i < 1000; ++i) dicts += "<< ";
  check(dicts, 1);
}
