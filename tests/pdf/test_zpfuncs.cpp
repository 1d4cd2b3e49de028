/*
 * Runs short operator programs through the interpreter and compares the operand stack, written out
 * as text, with the expected text. The fixture resets the harness before each program, so the
 * cases in a table don't depend on one another, and a failed run is reported by its error number
 * in place of the stack. The later tests turn to calculator functions: a text is parsed into a
 * procedure value, which is then run on float inputs, either directly or through a cache that can
 * skip the run. Those runs must leave the caller's operand stack as they found it.
 */
#include <gtest/gtest.h>
#include <vector>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

#include "fuzz/interp_harness.h"
#include "pdf/zpd.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfuncs.h"
#include "runtime/diag.h"
#include "pdf_testutil.h"
#include "pdf/interp_testutil.h"
#include "testutil.h"

namespace {

class FuncsTest : public InterpTest {
 protected:
  // The operand stack from the bottom: 5, r1.5, true, /name, (str), mark, null, <kind>.
  std::string stack() {
    std::string out;
    char buf[48];
    // opTop is the index of the top item, not a count, so the loop includes it.
    for (int i = 0; i <= ctx->opTop; ++i) {
      const ZPObj& o = ctx->opStack[i];
      if (!out.empty()) out += ' ';
      switch (o.kind) {
        case ZPOBJ_INT: out += std::to_string(o.payload.i); break;
        case ZPOBJ_REAL: {
          // to_chars writes the shortest digits that read back as the same float. The "r" keeps a
          // real 1, "r1", apart from the integer 1.
          auto r = std::to_chars(buf, buf + sizeof(buf), o.payload.f);
          out += "r" + std::string(buf, r.ptr);
          break;
        }
        case ZPOBJ_BOOL: out += o.payload.i ? "true" : "false"; break;
        case ZPOBJ_NAME: out += std::string("/") + zpNameGetStr(o.payload.name); break;
        // The length is given explicitly, so a zero byte inside the string would not cut it short.
        case ZPOBJ_STRING: out += "(" + std::string(o.payload.str->bytes, o.payload.str->length) + ")"; break;
        case ZPOBJ_MARK: out += "mark"; break;
        case ZPOBJ_NULL: out += "null"; break;
        default: out += "<" + std::to_string(o.kind) + ">"; break;
      }
    }
    return out;
  }

  // Runs a text strictly on an empty stack: the stack afterwards, or "ERR n" when the run failed.
  std::string eval(const std::string& text) {
    // The reset comes first because an earlier case may have failed halfway and left operands or
    // open procedures behind.
    h.reset();
    dvkErrorClear();
    int rc = h.run(text, 0);
    return rc ? "ERR " + std::to_string(rc) : stack();
  }

  struct Case {
    const char* in;
    const char* out;
  };
  void check(std::initializer_list<Case> cases) {
    // EXPECT rather than ASSERT lets the rest of the table run after a mismatch, and the program
    // text names the case that failed.
    for (const Case& c : cases) EXPECT_EQ(eval(c.in), c.out) << c.in;
  }
};

}  // namespace

TEST_F(FuncsTest, StackOperators) {
  // A missing operand, as in "1 exch", ends in ERR 21, and one of the wrong kind, as in "(x)
  // copy", in ERR 35. A real count for copy is cut: 1.9 copies one item. For roll, a positive step
  // moves the top item to the bottom of the group, so 1 2 3 becomes 3 1 2, and steps beyond the
  // group wrap: 5 on two items acts like 1. EX drops what was pushed since BX.
  check({
      {"1 2 3 count", "1 2 3 3"},
      {"count", "0"},
      {"1 2 exch", "2 1"},
      {"1 exch", "ERR 21"},
      {"1 2 3 1 index", "1 2 3 2"},
      {"1 2 3 0 index", "1 2 3 3"},
      {"1 5 index", "ERR 21"},
      {"1 -1 index", "ERR 21"},
      {"1 1.5 index", "ERR 35"},
      {"1 2 2 copy", "1 2 1 2"},
      {"1 2 1.9 copy", "1 2 2"},
      {"1 2 0 copy", "1 2"},
      {"1 2 3 copy", "ERR 21"},
      {"0 copy", ""},
      {"1 -1 copy", "ERR 21"},
      {"(x) copy", "ERR 35"},
      {"mark 1 2 cleartomark 3", "3"},
      {"1 mark 2 mark 3 cleartomark", "1 mark 2"},
      {"1 2 cleartomark", "ERR 21"},
      {"1 2 endnotdefrange", "ERR 21"},
      {"null CMapName CIDSystemInfo", "null null /CIDSystemInfo"},
      {"1 2 3 3 1 roll", "3 1 2"},
      {"1 2 3 3 -1 roll", "2 3 1"},
      {"1 2 3 3 0 roll", "1 2 3"},
      {"1 2 2 5 roll", "2 1"},
      {"1 2 0 3 roll", "1 2"},
      {"1 2 5 1 roll", "ERR 21"},
      {"1 2 -1 1 roll", "ERR 35"},
      {"1 2 2 1.0 roll", "ERR 35"},
      {"BX 1 2 EX 3", "3"},
      {"EX", "ERR 21"},
  });
  EXPECT_EQ(ctx->quiet, 0);  // EX never takes the count below 0
}

TEST_F(FuncsTest, ComparisonAndTypes) {
  // Names and strings compare by their characters, so /abc equals (abc). Between an integer and a
  // real, eq cuts the real: 1 equals 1.5, but 2 does not. Two procedures with the same text are
  // different values, and the ordering operators refuse names.
  check({
      {"(abc) (abc) eq", "true"},
      {"(abc) (abd) eq", "false"},
      {"(abc) (abd) ne", "true"},
      {"/abc (abc) eq (abc) /abc eq", "true true"},
      {"/abc (abcd) eq", "false"},
      {"1 1.5 eq 1 1.0 eq 2 1.5 eq 1.5 1 eq", "true true false true"},
      {"1.5 1.5 eq 1 (1) eq", "true false"},
      {"/a /a eq /a /b ne", "true true"},
      {"null null eq mark mark eq", "true true"},
      {"true true eq true false eq", "true false"},
      {"{1} {1} eq", "false"},
      {"(abc) (abd) lt (abc) (abd) gt (ab) (abc) lt (abc) (ab) ge", "true false true true"},
      {"() () le () (a) lt", "true true"},
      {"1 2.5 le 3 3 ge 2 1 gt 1.5 1 lt", "true true true false"},
      {"/a /b lt", "ERR 35"},
      {"1 (1) gt", "ERR 35"},
      {"1 lt", "ERR 21"},
      {"true not false not", "false true"},
      {"1 not", "ERR 35"},
      {"null type 1 type 1.0 type /x type (s) type true type", "/nulltype /integertype /realtype /nametype /stringtype /booleantype"},
      {"[1] type {1} type mark type << >> type", "/arraytype /unknowntype /marktype /dicttype"},
      {"/exch cvx type", "/operatortype"},
      {"type", "ERR 21"},
  });
}

TEST_F(FuncsTest, ControlOperators) {
  // The loop value is pushed before each pass, so "0 1 1 4 { add } for" sums 0 + 1 + 2 + 3 + 4 =
  // 10. One real among the numbers makes the whole sequence real. A loop up to 2147483647 must
  // stop there, since a counter that wrapped round would never pass its limit.
  check({
      {"true { 5 } if false { 6 } if", "5"},
      {"true {1} {2} ifelse false {1} {2} ifelse", "1 2"},
      {"1 {2} if", "ERR 35"},
      {"true 2 if", "ERR 35"},
      {"true {1} 2 ifelse", "ERR 35"},
      {"1 {1} {2} ifelse", "ERR 35"},
      {"1 1 3 { } for", "1 2 3"},
      {"0 0.5 1 { } for", "r0 r0.5 r1"},
      {"3 -1 1 { } for", "3 2 1"},
      {"1 1 0 { } for", ""},
      {"0 1 1 4 { add } for", "10"},
      {"2147483646 1 2147483647 { } for", "2147483646 2147483647"},
      {"1 2 { } for", "ERR 21"},
      {"1 1 3 4 for", "ERR 35"},
      {"1 (a) 3 { } for", "ERR 12"},
      {"2 3 /add cvx exec", "5"},
      {"{3} exec [4] exec", "3 4"},
      {"[1 2] cvx type", "/arraytype"},
      {"7 exec", ""},
  });
  // A for loop's body starts at its first item on every pass, also when the same procedure is
  // run by if inside it.
  EXPECT_EQ(eval("1 1 3 { 1 eq { 9 } if } for"), "9");
}

TEST_F(FuncsTest, FindFontLooksInTheBottomDictionary) {
  // fonts is pushed first and so lies at the bottom, with top above it. Finding Helv and missing
  // Other therefore shows that findfont reads the bottom dictionary and not the current one.
  ZPDict* fonts = zpDictCreateInPool(h.doc, h.pool);
  ZPDict* top = zpDictCreateInPool(h.doc, h.pool);
  ZPObj v{};
  zpDictPut(fonts, zpNameIntern("Helv"), zpObjSetInt(11, &v));
  zpDictPut(top, zpNameIntern("Other"), zpObjSetInt(12, &v));
  auto withDicts = [&](const char* text) {
    // The dictionaries are pushed anew for each run, after the reset has emptied the context.
    zpParseContextReset(ctx);
    zpParseContextDictPush(ctx, fonts);
    zpParseContextDictPush(ctx, top);
    dvkErrorClear();
    int rc = h.run(text, 0);
    return rc ? "ERR " + std::to_string(rc) : stack();
  };
  EXPECT_EQ(withDicts("/Helv findfont"), "11");
  EXPECT_EQ(withDicts("/Other findfont"), "ERR 3");
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Font /Other not found"), std::string::npos);
  EXPECT_EQ(withDicts("(Helv) findfont"), "ERR 35");
  zpParseContextReset(ctx);
  dvkErrorClear();
  EXPECT_EQ(h.run("/Helv findfont", 0), DVK_ERR_NO_SUCH_OBJECT);  // no dictionaries at all
}

TEST_F(FuncsTest, CalculatorArithmetic) {
  // Integer results that don't fit become reals: -2147483648 divided by -1 gives r2147483648,
  // while the same pair under mod gives 0. Halves round away from zero, so -3.5 becomes -4 and 3.5
  // becomes 4. Shift counts wrap at 32: 33 shifts by 1, and -2147483648 shifts by nothing. The
  // logical operators want two integers or two booleans, not a mixture.
  check({
      {"3 4 add 1 2.5 add", "7 r3.5"},
      {"2147483647 1 add", "r2147483648"},  // no wrap-around: the sum becomes a real
      {"5 3 sub 6 7 mul", "2 42"},
      {"-2147483648 1 sub 65536 65536 mul", "r-2147483648 r4294967296"},
      {"7 2 div 1 4 div", "r3.5 r0.25"},
      {"1 0 div", "ERR 19"},
      {"1 0.0001 div", "ERR 19"},
      {"7 2 idiv -7 2 idiv -2147483648 -1 idiv", "3 -3 r2147483648"},
      {"5 0 idiv", "ERR 19"},
      {"7.0 2 idiv", "ERR 35"},
      {"-7 2 mod 7 -2 mod -2147483648 -1 mod", "-1 1 0"},
      {"7 0 mod", "ERR 19"},
      {"-3 abs -2.5 abs -2147483648 abs", "3 r2.5 r2147483648"},
      {"(x) abs", "ERR 35"},
      {"3 neg 2.5 neg -2147483648 neg", "-3 r-2.5 r2147483648"},
      {"/n neg", "ERR 35"},
      {"16 sqrt 2 10 exp 1 ln 100 log", "r4 r1024 r0 r2"},
      {"90 sin 0 cos", "r1 r1"},
      {"1 0 atan 0 -1 atan -1 0 atan", "r90 r180 r270"},
      {"/x sqrt", "ERR 35"},
      {"-3.5 floor -3.5 ceiling -3.5 round 3.5 round -3.7 truncate", "r-4 r-3 r-4 r4 r-3"},
      {"5 floor 5 ceiling 5 round 5 truncate", "5 5 5 5"},
      {"(x) floor", "ERR 35"},
      {"(x) round", "ERR 35"},
      {"(x) truncate", "ERR 35"},
      {"3.9 cvi -3.9 cvi (12.7) cvi 1e30 cvi", "3 -3 12 2147483647"},
      {"5 cvr ( 2.5) cvr (-1.5) cvr (junk) cvr", "r5 r2.5 r-1.5 r0"},
      {"/x cvi", "ERR 35"},
      {"/x cvr", "ERR 35"},
      {"12 10 and 12 10 or 12 10 xor", "8 14 6"},
      {"true false and true false or true true xor", "false true false"},
      {"1 true and", "ERR 12"},
      {"1.0 1 or", "ERR 12"},
      {"1 3 bitshift -16 -2 bitshift 1 33 bitshift 1 31 bitshift", "8 -4 2 -2147483648"},
      {"1 -2147483648 bitshift", "1"},
      {"1 1.0 bitshift", "ERR 35"},
      {"1 add", "ERR 21"},
  });
  // A string of 100 digits is refused, while 99 digits still convert. Only the leading "r" is
  // checked there, because a number that long lies beyond the range of a float.
  std::string longText = "(" + std::string(100, '1') + ") cvi";
  EXPECT_EQ(eval(longText), "ERR 35");
  EXPECT_EQ(eval("(" + std::string(99, '1') + ") cvr").substr(0, 1), "r");
}

// ---- Calculator functions --------------------------------------------------------------------

namespace {

// Owns the feed over a program text and frees it at the end of the scope. It must not be copied,
// as both copies would free the same feed, and it has to outlive the calls that are given the
// feed.
struct Program {
  ZPFeed* feed;
  explicit Program(const char* text) : feed(InterpHarness::feedOf(text)) {}
  ~Program() { zpFeedFree(feed); }
};

}  // namespace

TEST_F(FuncsTest, CalculatorRunsOnInputsAndLeavesTheStackAsItWas) {
  // The 77 stands for whatever the caller has on the stack. It must still be there, alone, after
  // each run, whether the run succeeds or fails.
  ZPObj sentinel{};
  zpParseContextPush(ctx, zpObjSetInt(77, &sentinel));

  // With 0.25 as input, the first half leaves 0.25 and 1 - 0.25 = 0.75, the second turns 0.25 into
  // 2 * 0.25 + 1 = 1.5, and the last exch puts 1.5 below 0.75. Results are stored from the lowest
  // up, so out[0] is 1.5.
  Program p("{ 0 index 1 exch sub exch 2 mul 1 add exch }");
  ZPObj program{};
  ASSERT_EQ(zpCalculatorParse(ctx, p.feed, &program), 0);
  EXPECT_EQ(program.kind, ZPOBJ_PROC);
  float in[1] = {0.25f};
  float out[5] = {};
  ASSERT_EQ(zpCalculatorRun(ctx, &program, in, 1, out, 2), 0);
  EXPECT_FLOAT_EQ(out[0], 1.5f);
  EXPECT_FLOAT_EQ(out[1], 0.75f);
  EXPECT_EQ(stack(), "77");

  // Too few results, a failing program: an error, and the stack is still as it was.
  EXPECT_EQ(zpCalculatorRun(ctx, &program, in, 1, out, 5), DVK_ERR_STACK_UNDERFLOW);
  EXPECT_EQ(stack(), "77");
  Program bad("{ 1 0 idiv }");
  ASSERT_EQ(zpCalculatorParse(ctx, bad.feed, &program), 0);
  EXPECT_EQ(zpCalculatorRun(ctx, &program, in, 1, out, 1), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(stack(), "77");
  // A hostile program that clears below its own inputs cannot leave the caller's stack shorter.
  Program greedy("{ cleartomark cleartomark 1 }");
  ASSERT_EQ(zpCalculatorParse(ctx, greedy.feed, &program), 0);
  zpCalculatorRun(ctx, &program, in, 1, out, 1);
  EXPECT_EQ(zpParseContextCount(ctx), 1);

  // NaN and infinite results come out as numbers the caller can use.
  Program nan("{ -1 sqrt 1e+38 10 mul }");
  ASSERT_EQ(zpCalculatorParse(ctx, nan.feed, &program), 0);
  ASSERT_EQ(zpCalculatorRun(ctx, &program, in, 1, out, 2), 0);
  // The root of -1 is not a number and is delivered as 0. 1e+38 times 10 exceeds the largest float
  // and is delivered as FLT_MAX.
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], FLT_MAX);

  // in holds a single float, so the count of 33 has to be refused before any input is read.
  EXPECT_EQ(zpCalculatorRun(ctx, &program, in, 33, out, 1), DVK_ERR_LIMIT_CHECK);
  EXPECT_EQ(zpCalculatorRun(ctx, nullptr, in, 1, out, 1), DVK_ERR_INVALID_ARG);
  ZPObj notProc = sentinel;
  EXPECT_EQ(zpCalculatorRun(ctx, &notProc, in, 1, out, 1), DVK_ERR_TYPE_CHECK);
}

TEST_F(FuncsTest, CalculatorProgramThatIsNoProcedureIsRefused) {
  // Bare numbers, a procedure that is never closed, an empty text, and closing braces before an
  // opening one. After each failure the operand stack and the procedure depth must be back at 0,
  // or the next parse would start inside a half-read procedure.
  for (const char* text : {"1 2", "{ 1 add", "", "} } {"}) {
    Program p(text);
    ZPObj program{};
    EXPECT_NE(zpCalculatorParse(ctx, p.feed, &program), 0) << text;
    EXPECT_EQ(zpParseContextCount(ctx), 0) << text;
    EXPECT_EQ(ctx->procDepth, 0) << text;
  }
}

TEST_F(FuncsTest, CalculatorLoopsEndOnTheirBudget) {
  // for takes the last three numbers: start 1, step 0, limit 0. With a step of 0 the value stays
  // at 1 and the loop has no end of its own, so the run has to stop with a limit error and leave
  // the stack empty.
  Program p("{ 0 1 0 0 { add } for }");
  ZPObj program{};
  ASSERT_EQ(zpCalculatorParse(ctx, p.feed, &program), 0);
  float in = 0, out = 0;
  EXPECT_EQ(zpCalculatorRun(ctx, &program, &in, 1, &out, 1), DVK_ERR_LIMIT_CHECK);
  EXPECT_EQ(zpParseContextCount(ctx), 0);
}

TEST_F(FuncsTest, CalculatorCacheByBucketAndByLastCall) {
  Program p("{ 2 mul }");
  ZPCalcCache cache;
  zpCalcCacheInit(&cache);
  float out = 0;
  float x = 0.5f;
  ASSERT_EQ(zpCalculatorEval(ctx, &cache, p.feed, &x, 1, &out, 1), 0);
  EXPECT_FLOAT_EQ(out, 1.0f);
  ASSERT_EQ(cache.program.kind, ZPOBJ_PROC);
  // Swap the kept program: a call that runs it again shows in the result.
  Program other("{ 3 mul }");
  // The feed still holds "2 mul" while the cache now keeps "3 mul". A result of 1.0 thus comes
  // from the stored value, and 0.25 giving 0.75 proves that the kept program ran without the feed
  // being parsed again.
  ASSERT_EQ(zpCalculatorParse(ctx, other.feed, &cache.program), 0);
  x = 0.501f;  // the same bucket (128): no run
  ASSERT_EQ(zpCalculatorEval(ctx, &cache, p.feed, &x, 1, &out, 1), 0);
  EXPECT_FLOAT_EQ(out, 1.0f);
  x = 0.25f;
  ASSERT_EQ(zpCalculatorEval(ctx, &cache, p.feed, &x, 1, &out, 1), 0);
  EXPECT_FLOAT_EQ(out, 0.75f);
  x = 2.0f;  // outside the buckets: always run
  ASSERT_EQ(zpCalculatorEval(ctx, &cache, p.feed, &x, 1, &out, 1), 0);
  EXPECT_FLOAT_EQ(out, 6.0f);

  Program sum("{ add }");
  ZPCalcCache cache2;
  zpCalcCacheInit(&cache2);
  // With two inputs the cache compares them with those of the last call. After the swap to sub, a
  // fresh run on 0.104 and 0.2 would give -0.096, so a result of 0.3 is the stored one.
  float two[2] = {0.1f, 0.2f};
  ASSERT_EQ(zpCalculatorEval(ctx, &cache2, sum.feed, two, 2, &out, 1), 0);
  EXPECT_FLOAT_EQ(out, 0.3f);
  Program diff("{ sub }");
  ASSERT_EQ(zpCalculatorParse(ctx, diff.feed, &cache2.program), 0);
  two[0] = 0.104f;  // within 0.005 of the last call
  ASSERT_EQ(zpCalculatorEval(ctx, &cache2, sum.feed, two, 2, &out, 1), 0);
  EXPECT_FLOAT_EQ(out, 0.3f);
  two[0] = 0.5f;
  ASSERT_EQ(zpCalculatorEval(ctx, &cache2, sum.feed, two, 2, &out, 1), 0);
  EXPECT_FLOAT_EQ(out, 0.3f);  // 0.5 - 0.2 with the swapped program

  // Without a program nothing runs and nothing fails.
  ZPCalcCache empty;
  zpCalcCacheInit(&empty);
  EXPECT_EQ(zpCalculatorEval(ctx, &empty, nullptr, &x, 1, &out, 1), 0);

  // A reset of the value pool forgets the kept procedure.
  dvkChainReset(h.pool);
  // The kept procedure lives in the pool, so its pointer must become null when the pool is reset;
  // otherwise the next evaluation would run freed memory.
  EXPECT_EQ(cache.program.payload.p, nullptr);
  dvkChainFreeClearPointers(h.pool);  // the caches here live on the stack, shorter than the pool
}

TEST_F(FuncsTest, CalculatorProgramsWithStackOperators) {
  // Typical type 4 programs: a luminance mix and a clamp of the square.
  struct Case {
    const char* program;
    std::vector<float> in;
    std::vector<float> expected;
  } cases[] = {
      {"{ dup mul }", {0.5f}, {0.25f}},
      {"{ exch pop }", {0.2f, 0.7f}, {0.7f}},
      {"{ 0.11 mul exch 0.59 mul add exch 0.3 mul add }", {1.0f, 0.5f, 0.0f}, {0.595f}},
      {"{ 3 copy pop pop }", {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f, 0.1f}},
      {"{ dup 0.5 gt { pop 0.5 } if }", {0.8f}, {0.5f}},
  };
  for (const Case& c : cases) {
    Program p(c.program);
    ZPObj program{};
    ASSERT_EQ(zpCalculatorParse(ctx, p.feed, &program), 0) << c.program;
    std::vector<float> out(c.expected.size());
    ASSERT_EQ(zpCalculatorRun(ctx, &program, c.in.data(), static_cast<int>(c.in.size()), out.data(),
                              static_cast<int>(out.size())),
              0)
        << c.program;
    // The comparison allows a small difference, since the products and sums are rounded at each
    // step.
    for (size_t i = 0; i < out.size(); i++) EXPECT_NEAR(out[i], c.expected[i], 1e-5) << c.program;
  }
}
