// The charstring interpreter: numbers, widths, paths, hints, subroutines and the bounds that keep a
// hostile program from reading below the stack, recursing without end or running without end.
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "content/zppath.h"
#include "fonts/zpcharstring.h"
#include "fonts/zpfont.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpstring.h"
#include "pdf_testutil.h"
#include "runtime/diag.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the shortest charstring form of an integer (Type 1 and Type 2 share them up to 1131).
void num(Bytes& b, int v) {
  // One byte covers -107 to 107: the value is stored plus 139, so -107 becomes 32, 0 becomes 139
  // and 107 becomes 246.
  if (v >= -107 && v <= 107) {
    b.push_back(static_cast<uint8_t>(v + 139));
  } else if (v >= 108 && v <= 1131) {
    // Two bytes carry the value less 108 in base 256, high part first. For 1131 that is 1023 = 3 *
    // 256 + 255, so the bytes are 250 and 255.
    v -= 108;
    b.push_back(static_cast<uint8_t>(247 + v / 256));
    b.push_back(static_cast<uint8_t>(v % 256));
  } else if (v >= -1131 && v <= -108) {
    // The mirror image for negatives: the magnitude less 108 is stored, so -1131 becomes 254, 255.
    v = -v - 108;
    b.push_back(static_cast<uint8_t>(251 + v / 256));
    b.push_back(static_cast<uint8_t>(v % 256));
  } else {
    // The five-byte form is a plain integer in Type 1 but 16.16 fixed point in Type 2. A value
    // outside -1131 to 1131 therefore reads back as itself only in a Type 1 program, and the tests
    // pass such values only there.
    b.push_back(255);
    // The bytes go out high first. Shifting an unsigned copy gives the two's complement bytes of a
    // negative value without depending on how signed shifts behave.
    auto u = static_cast<uint32_t>(v);
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(u >> s));
  }
}

// Numbers then one operator (escape operators given as 120 + n).
Bytes& op(Bytes& b, std::initializer_list<int> args, int code) {
  // The operands must come before the operator, as the interpreter is a stack machine. A code of
  // 120 or more becomes two bytes: 132, for example, is written as 12, 12.
  for (int a : args) num(b, a);
  if (code >= 120) {
    b.push_back(12);
    b.push_back(static_cast<uint8_t>(code - 120));
  } else {
    b.push_back(static_cast<uint8_t>(code));
  }
  return b;
}

// A copy of one path segment, with its ZPSEG_ kind and its operands as displacements. It owns its
// values, so it stays usable after the outline it came from is freed, and a close segment has an
// empty list.
struct Seg {
  int kind;
  std::vector<float> values;
};

// Holds everything one interpreter run reads or writes. The state only points at the extent,
// hints, outline and dictionaries, so a test can inspect these members directly after run().
class CharStringTest : public DocTest {
 protected:
  // Owned by the fixture and released with std::free. A test that replaces it must free the old
  // one first and call start() afterwards, because the state keeps its own copy of this pointer.
  ZPFontPath* outline = nullptr;
  ZPCharStringState state{};
  ZPCharStringExtent extent{};
  ZPCharStringHints hints{};
  ZPDict* priv = nullptr;
  ZPDict* prog = nullptr;
  // Handed to the interpreter by address, so whatever a run leaves here carries into the next run
  // until start() sets it back to 1.
  int firstMove = 1;

  void SetUp() override {
    DocTest::SetUp();
    outline = zpFontPathCreate(doc, doc->file.pool);
    ASSERT_NE(outline, nullptr);
    priv = zpDictCreate(doc);
    prog = zpDictCreate(doc);
    // This comes last because start() copies the outline and dictionary pointers into the state.
    // Tests for Type 2 can run at once, the others call start() again with their kind.
    start(ZPCS_KIND_CFF);
  }
  void TearDown() override {
    std::free(outline);
    DocTest::TearDown();
  }
  // Prepares the state for a new program but leaves the outline and the dictionaries as they are.
  // Segments drawn by an earlier run therefore stay in segments() unless the test also makes a new
  // outline.
  void start(uint8_t kind) {
    zpCharStringStateInit(&state, &extent, &hints);
    state.doc = doc;
    state.outline = outline;
    state.kind = kind;
    state.privateDict = priv;
    state.programDict = prog;
    firstMove = 1;
  }
  // With widthPending at 1 the program may still supply its advance width as an extra operand.
  // Tests pass 0 when their operands must be taken as they stand.
  ZPVisual* run(const Bytes& b, int widthPending = 1) {
    return zpCharStringRun(&state, b.data(), b.size(), widthPending, &firstMove);
  }
  // Walks the linked segment list in drawing order and copies as many floats as each segment says
  // it has. An outline with nothing drawn gives an empty vector.
  std::vector<Seg> segments() const {
    std::vector<Seg> out;
    for (const ZPPathSeg* s = outline->firstSegment; s; s = s->next) {
      const float* v = zpPathSegValues(s);
      out.push_back({zpPathSegKind(s), std::vector<float>(v, v + zpPathSegCount(s))});
    }
    return out;
  }
  // A subroutine array of strings (bias given) under key of dict.
  void putSubrs(ZPDict* dict, const char* key, const std::vector<Bytes>& subrs, int bias) {
    // The array and its strings come from the document's pool, so the caller has nothing to free.
    // A failed ASSERT in here leaves only this helper, and the calling test goes on.
    ZPArray* a = zpArrayCreateInPool(doc, static_cast<int32_t>(subrs.size()), doc->file.pool);
    for (size_t i = 0; i < subrs.size(); ++i) {
      ZPObj v;
      zpObjSetString(zpStringCreate(doc->file.pool, subrs[i].data(), subrs[i].size()), &v);
      zpArraySet(a, static_cast<int32_t>(i), &v);
    }
    ASSERT_EQ(zpDictPutArray(dict, key, a), 0);
    // A negative bias leaves the Bias key out, which the Type 1 flex test uses so that subroutine
    // numbers index the array directly. With a bias of 107, calling -107 reaches entry 0.
    if (bias >= 0) {
      ASSERT_EQ(zpDictPutInt(dict, "Bias", bias), 0);
    }
  }
};

}  // namespace

// The four bytes after 255 make 0x00018000 = 98304. Read as 16.16 fixed point that is 98304 /
// 65536 = 1.5.
TEST_F(CharStringTest, NumbersReadAsEachKindDefines) {
  // 255 00 01 80 00: an integer in Type 1, 16.16 fixed point in Type 2.
  Bytes b = {255, 0x00, 0x01, 0x80, 0x00};
  start(ZPCS_KIND_TYPE1);
  run(b);
  ASSERT_EQ(state.count, 1);
  EXPECT_FLOAT_EQ(state.stack[0], 98304.0f);
  start(ZPCS_KIND_CFF);
  run(b);
  ASSERT_EQ(state.count, 1);
  EXPECT_FLOAT_EQ(state.stack[0], 1.5f);

  // The table holds both ends of each encoded range. For 250, 255 the sum is (250 - 247) * 256 +
  // 255 + 108 = 1131, and the two bytes after 28 are a signed 16-bit number, so 0x8000 is -32768.
  struct Case {
    Bytes bytes;
    float value;
  } cases[] = {
      {{139}, 0}, {{32}, -107}, {{246}, 107}, {{247, 0}, 108}, {{250, 255}, 1131},
      {{251, 0}, -108}, {{254, 255}, -1131}, {{28, 0x80, 0x00}, -32768}, {{28, 0x01, 0x00}, 256},
  };
  for (const Case& c : cases) {
    start(ZPCS_KIND_CFF);
    run(c.bytes);
    ASSERT_EQ(state.count, 1);
    EXPECT_FLOAT_EQ(state.stack[0], c.value);
  }
}

TEST_F(CharStringTest, NumbersCutOffByTheEndPushNothing) {
  // The first four programs stop inside a number. The last one holds a complete 0 followed by an
  // escape byte with no operator after it, which is why a count of 1 is accepted as well.
  for (Bytes b : {Bytes{28, 1}, Bytes{247}, Bytes{251}, Bytes{255, 0, 0, 1}, Bytes{139, 12}}) {
    start(ZPCS_KIND_TYPE1);
    run(b);
    EXPECT_LE(state.count, 1);
    EXPECT_EQ(outline->firstSegment, nullptr);
  }
}

// The program ends without a drawing or ending operator, so the quotient is still on the stack
// when the run returns.
TEST_F(CharStringTest, Type1DivLeavesTheQuotient) {
  start(ZPCS_KIND_TYPE1);
  Bytes b;
  op(b, {200, 2}, ZPCS_DIV);
  run(b);
  ASSERT_EQ(state.count, 1);
  EXPECT_FLOAT_EQ(state.stack[0], 100.0f);
  // A divisor within 0.0005 of 0 gives 0.
  start(ZPCS_KIND_TYPE1);
  Bytes z;
  op(z, {7, 0}, ZPCS_DIV);
  run(z);
  ASSERT_EQ(state.count, 1);
  EXPECT_FLOAT_EQ(state.stack[0], 0.0f);
}

TEST_F(CharStringTest, Type2WidthsFollowDefaultAndNominal) {
  ASSERT_EQ(zpDictPutInt(priv, "defaultWidthX", 500), 0);
  ASSERT_EQ(zpDictPutInt(priv, "nominalWidthX", 200), 0);
  // An operand more than the operator needs is the width, stored as a difference from
  // nominalWidthX. The hint case has three operands where stems come in pairs, so 10 is the width
  // and 200 + 10 = 210; endchar needs none, so 200 + 40 = 240.
  struct Case {
    std::initializer_list<int> args;
    int op;
    float advance, width;
  } cases[] = {
      {{100}, ZPCS_HMOVETO, 500, 500},      // no width operand: defaultWidthX
      {{300, 100}, ZPCS_HMOVETO, 500, 500}, // nominalWidthX + 300
      {{500, 100}, ZPCS_VMOVETO, 500, 200}, // equal to defaultWidthX: width is nominalWidthX
      {{10, 20, 30}, ZPCS_HSTEM, 210, 210}, // odd count on a hint
      {{10, 20}, ZPCS_RMOVETO, 500, 500},
      {{40}, ZPCS_ENDCHAR, 240, 240},
  };
  for (const Case& c : cases) {
    // The widths live in the outline, not in the state, so each case needs a new one. That also
    // makes the total advance equal the advance of this single glyph.
    std::free(outline);
    outline = zpFontPathCreate(doc, doc->file.pool);
    start(ZPCS_KIND_CFF);
    Bytes b;
    op(b, c.args, c.op);
    run(b);
    EXPECT_FLOAT_EQ(outline->advanceX, c.advance) << c.op;
    EXPECT_FLOAT_EQ(outline->width, c.width) << c.op;
    EXPECT_FLOAT_EQ(outline->totalAdvanceX, c.advance) << c.op;
  }
}

TEST_F(CharStringTest, Type2WidthTakenInASubroutineIsNotTakenAgain) {
  ASSERT_EQ(zpDictPutInt(priv, "nominalWidthX", 100), 0);
  Bytes sub;
  op(sub, {50, 10, 20}, ZPCS_HSTEM);  // width 50 + 100
  putSubrs(priv, "Subrs", {sub}, 107);
  Bytes glyph;
  // The bias of 107 turns -107 into entry 0, so the stem hint and the width inside it are handled
  // before the glyph's own first move.
  op(glyph, {-107}, ZPCS_CALLSUBR);
  // If the width were looked for again here, 30 + 100 = 130 would replace the 150 found in the
  // subroutine. The fact that it is settled has to survive the return.
  op(glyph, {30, 40, 60}, ZPCS_RMOVETO);  // odd again, but the width is settled
  op(glyph, {}, ZPCS_ENDCHAR);
  ASSERT_NE(run(glyph), nullptr);
  EXPECT_FLOAT_EQ(outline->advanceX, 150.0f);
  EXPECT_FLOAT_EQ(outline->totalAdvanceX, 150.0f);
  ASSERT_EQ(hints.hCount, 2);
  EXPECT_FLOAT_EQ(hints.hEdges[0].y, 10.0f);
  // The odd operand of the move is not a width: the move takes the last two.
  auto segs = segments();
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].values, (std::vector<float>{40, 60}));
}

// Each segment stores offsets from the point before it, and a curve stores three pairs, each
// relative to the previous control point. The operators that leave out zero components must have
// them filled in.
TEST_F(CharStringTest, Type2PathsAreDisplacements) {
  Bytes b;
  op(b, {10, 20}, ZPCS_RMOVETO);
  op(b, {5, 0, 0, 6}, ZPCS_RLINETO);
  // Horizontal and vertical lines alternate, starting with a horizontal one: 7 across, 8 up, 9
  // across.
  op(b, {7, 8, 9}, ZPCS_HLINETO);
  // The curve starts horizontal and ends vertical, so 1 is dx1, (2, 3) the middle pair and 4 is
  // dy3. The extra 5 becomes dx3, which gives {1, 0, 2, 3, 5, 4}.
  op(b, {1, 2, 3, 4, 5}, ZPCS_HVCURVETO);  // fifth operand ends the curve
  op(b, {1, 2, 3, 4, 5}, ZPCS_HHCURVETO);  // odd first operand is dy1
  op(b, {1, 2, 3, 4, 5, 6, 7, 8}, ZPCS_RCURVELINE);
  op(b, {}, ZPCS_ENDCHAR);
  ZPVisual* path = run(b);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->type, ZPVISUAL_PATH);
  EXPECT_EQ(zpPathGetPaintType(path), ZPPAINT_FILL);
  std::vector<Seg> want = {
      {ZPSEG_MOVE, {10, 20}},          {ZPSEG_LINE, {5, 0}},  {ZPSEG_LINE, {0, 6}},
      {ZPSEG_LINE, {7, 0}},            {ZPSEG_LINE, {0, 8}},  {ZPSEG_LINE, {9, 0}},
      {ZPSEG_CURVE, {1, 0, 2, 3, 5, 4}}, {ZPSEG_CURVE, {2, 1, 3, 4, 5, 0}},
      {ZPSEG_CURVE, {1, 2, 3, 4, 5, 6}}, {ZPSEG_LINE, {7, 8}},
  };
  auto got = segments();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_EQ(got[i].values, want[i].values) << i;
  }
  // The vertical extent follows the truncated displacements.
  EXPECT_EQ(extent.maxY, 66);
}

TEST_F(CharStringTest, Type2HintmaskSkipsItsMaskBytes) {
  // Two hstem pairs and one implied vstem pair: one mask byte (0xFF here, which would otherwise
  // read as a number).
  Bytes b;
  op(b, {0, 10, 20, 10}, ZPCS_HSTEM);
  // The pair in front of hintmask is a vertical stem without an operator of its own. It has to be
  // counted before the mask is skipped, since the mask has one bit per stem, rounded up to whole
  // bytes.
  op(b, {5, 10}, ZPCS_HINTMASK);
  b.push_back(0xFF);
  op(b, {1, 2}, ZPCS_RMOVETO);
  run(b, 0);
  EXPECT_EQ(state.stemCount, 3);
  // stemCount counts stems but vCount counts edges, so the single vertical stem shows up as 2.
  EXPECT_EQ(hints.vCount, 2);
  ASSERT_EQ(segments().size(), 1u);
  EXPECT_EQ(segments()[0].values, (std::vector<float>{1, 2}));

  // Nine stems: two mask bytes.
  std::free(outline);
  outline = zpFontPathCreate(doc, doc->file.pool);
  start(ZPCS_KIND_CFF);
  Bytes c;
  op(c, {0, 1, 2, 1, 4, 1, 6, 1, 8, 1, 10, 1, 12, 1, 14, 1, 16, 1}, ZPCS_VSTEMHM);
  op(c, {}, ZPCS_HINTMASK);
  c.push_back(0xFF);
  c.push_back(0xFF);
  op(c, {3, 4}, ZPCS_RMOVETO);
  // Nine bits need two bytes. Skipping just one would read the second 0xFF as the start of a
  // five-byte number, which would swallow the move after it.
  run(c, 0);
  EXPECT_EQ(state.stemCount, 9);
  ASSERT_EQ(segments().size(), 1u);
  EXPECT_EQ(segments()[0].values, (std::vector<float>{3, 4}));

  // A mask at the very end is never read past the charstring.
  start(ZPCS_KIND_CFF);
  // The buffer ends right after the operator, so both mask bytes that nine stems call for would
  // lie beyond it.
  Bytes d;
  op(d, {0, 1, 2, 1, 4, 1, 6, 1, 8, 1, 10, 1, 12, 1, 14, 1, 16, 1}, ZPCS_HSTEM);
  op(d, {}, ZPCS_HINTMASK);
  run(d, 0);
  EXPECT_EQ(state.stemCount, 9);
}

TEST_F(CharStringTest, Type2EndcharKeepsAccentOperands) {
  Bytes b;
  // The four operands are the accent's offset (50, 200) and the codes of the base character and
  // the accent. They must stay on the stack for the caller, and none may be taken as a width even
  // though one is still pending here.
  op(b, {50, 200, 65, 194}, ZPCS_ENDCHAR);
  run(b);
  ASSERT_EQ(state.count, 4);
  EXPECT_FLOAT_EQ(state.stack[0], 50.0f);
  EXPECT_FLOAT_EQ(state.stack[3], 194.0f);
  // Nothing was drawn: no path.
  EXPECT_EQ(outline->path, nullptr);
}

TEST_F(CharStringTest, AFullStackDropsFurtherNumbers) {
  Bytes b;
  for (int i = 0; i < 202; ++i) num(b, i % 100);
  run(b, 0);
  EXPECT_EQ(state.count, ZPCS_STACK_SIZE);
  // The number pushed for i = 200 is 0 and the one for i = 201 is 1, so a 0 in this slot shows
  // that the last number was dropped and did not overwrite the top.
  EXPECT_FLOAT_EQ(state.stack[200], 200 % 100);
}

TEST_F(CharStringTest, Type2ArithmeticAndStackOperators) {
  // Each row lists operands bottom first and the whole stack expected afterwards. In the roll row,
  // 3 and 1 are the count and the shift, so {1, 2, 3} turns by one place to {3, 1, 2}; ifelse
  // keeps its first value when 1 <= 2 and its second when 3 > 2.
  struct Case {
    std::initializer_list<int> args;
    int op;
    std::vector<float> stack;
  } cases[] = {
      {{3, 4}, ZPCS_ADD, {7}},         {{3, 4}, ZPCS_SUB, {-1}},        {{3, 4}, ZPCS_MUL, {12}},
      {{-3}, ZPCS_ABS, {3}},           {{3}, ZPCS_NEG, {-3}},           {{9}, ZPCS_SQRT, {3}},
      {{1, 0}, ZPCS_AND, {0}},         {{1, 0}, ZPCS_OR, {1}},          {{0}, ZPCS_NOT, {1}},
      {{2, 2}, ZPCS_EQ, {1}},          {{1, 2}, ZPCS_EXCH, {2, 1}},     {{5}, ZPCS_DUP, {5, 5}},
      {{7, 8, 1}, ZPCS_INDEX, {7, 8, 7}}, {{1, 2, 3, 3, 1}, ZPCS_ROLL, {3, 1, 2}},
      {{1, 2}, ZPCS_DROP, {1}},        {{10, 20, 1, 2}, ZPCS_IFELSE, {10}},
      {{10, 20, 3, 2}, ZPCS_IFELSE, {20}}, {{}, ZPCS_RANDOM, {1}},
      {{1, 2}, ZPCS_PUT, {}},          {{1, 2}, ZPCS_GET, {1}},
      // Missing operands read as 0 and never reach below the stack.
      {{}, ZPCS_ADD, {0}},             {{}, ZPCS_EXCH, {}},             {{}, ZPCS_DUP, {}},
      {{1000}, ZPCS_INDEX, {0}},       {{-5}, ZPCS_INDEX, {0}},         {{9, 1}, ZPCS_ROLL, {}},
      {{}, ZPCS_IFELSE, {0}},          {{}, ZPCS_STORE, {}},
  };
  for (const Case& c : cases) {
    start(ZPCS_KIND_CFF);
    Bytes b;
    op(b, c.args, c.op);
    run(b, 0);
    std::vector<float> got(state.stack, state.stack + state.count);
    EXPECT_EQ(got, c.stack) << "operator " << c.op;
  }
}

// Arithmetic can make numbers far past the 32-bit integers (and infinities, and NaN); operators that
// take an integer (subroutine numbers, stack indexes, roll counts) treat them as out of range.
TEST_F(CharStringTest, IntegerOperandsPastThe32BitRangeAreOutOfRange) {
  // Both subroutines consist of a lone return, so the stack looks the same whether or not a call
  // goes through; only the number that selects it is under test.
  putSubrs(priv, "Subrs", {Bytes{11}}, 107);
  putSubrs(prog, "GSubrs", {Bytes{11}}, 107);
  // The product 1e12 is far above 2^31. It has to be built by multiplying, because a literal that
  // large would take the 255 form and be read as fixed point.
  auto huge = [](Bytes& b) {  // 1000 ^ 4
    op(b, {1000, 1000}, ZPCS_MUL);
    op(b, {1000}, ZPCS_MUL);
    op(b, {1000}, ZPCS_MUL);
  };
  // Squaring 1e12 gives 1e24, and squaring again passes the largest float and gives infinity,
  // which the third round keeps. NaN matters because every ordered comparison with it is false, so
  // a range check that only looks for values too low or too high lets it through.
  auto notANumber = [&](Bytes& b) {  // infinity minus infinity
    for (int i = 0; i < 2; i++) {
      huge(b);
      for (int k = 0; k < 3; k++) op(b, {}, ZPCS_DUP), op(b, {}, ZPCS_MUL);
    }
    op(b, {}, ZPCS_SUB);
  };
  auto negative = [&](Bytes& b) { huge(b), op(b, {}, ZPCS_NEG); };
  for (auto make : std::initializer_list<std::function<void(Bytes&)>>{huge, notANumber, negative}) {
    for (int code : {ZPCS_CALLSUBR, ZPCS_CALLGSUBR, ZPCS_INDEX, ZPCS_ROLL}) {
      start(ZPCS_KIND_CFF);
      Bytes b;
      make(b);
      // Roll takes the shift from the top and the count from below it, so a harmless 1 goes on
      // last.
      if (code == ZPCS_ROLL) num(b, 1);  // the count is the wild number
      op(b, {}, code);
      run(b, 0);
      // Index replaces its operand with a value, here 0. The other three only consume theirs, so
      // they leave nothing.
      std::vector<float> expected = code == ZPCS_INDEX ? std::vector<float>{0} : std::vector<float>{};
      EXPECT_EQ(std::vector<float>(state.stack, state.stack + state.count), expected) << "operator " << code;
    }
  }
  // Type 1 numbers reach 2^31 - 1, which a float rounds up past the range.
  start(ZPCS_KIND_TYPE1);
  Bytes b;
  op(b, {2147483647, 2147483647}, ZPCS_CALLOTHERSUBR);
  op(b, {2147483647}, ZPCS_CALLSUBR);
  run(b);
  EXPECT_EQ(state.count, 0);
}

TEST_F(CharStringTest, OperatorsWithoutOperandsDrawFromZero) {
  // Type 2: a curve or line operator on an empty stack draws nothing; Type 1 reads zeros.
  Bytes b;
  op(b, {}, ZPCS_RRCURVETO);
  op(b, {}, ZPCS_RLINETO);
  op(b, {}, ZPCS_FLEX);
  op(b, {}, ZPCS_ENDCHAR);
  run(b, 0);
  auto segs = segments();
  ASSERT_EQ(segs.size(), 1u);  // the flex line to (0, 0)
  EXPECT_EQ(segs[0].values, (std::vector<float>{0, 0}));

  // The first outline already holds the flex line, so the Type 1 half needs an empty one for its
  // segment count.
  std::free(outline);
  outline = zpFontPathCreate(doc, doc->file.pool);
  start(ZPCS_KIND_TYPE1);
  Bytes t;
  op(t, {}, ZPCS_HSBW);
  op(t, {}, ZPCS_RRCURVETO);
  op(t, {}, ZPCS_VHCURVETO);
  op(t, {}, ZPCS_SBW);
  op(t, {}, ZPCS_CALLOTHERSUBR);
  op(t, {}, ZPCS_DIV);
  op(t, {}, ZPCS_ENDCHAR);
  run(t);
  segs = segments();
  // Only the two curve operators draw here. The width, side bearing, othersubr and division
  // operators run on an empty stack too but add no segment.
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(segs[0].values, std::vector<float>(6, 0.0f));
}

TEST_F(CharStringTest, Type1PathStartsAtTheSideBearing) {
  start(ZPCS_KIND_TYPE1);
  Bytes b;
  op(b, {40, 600}, ZPCS_HSBW);
  op(b, {10, 20}, ZPCS_RMOVETO);
  op(b, {100}, ZPCS_HLINETO);
  // The curve starts vertical and ends horizontal: dy1 is 0, the middle pair is (50, 30) and dx3
  // is 0.
  op(b, {0, 50, 30, 0}, ZPCS_VHCURVETO);
  op(b, {}, ZPCS_CLOSEPATH);
  op(b, {5}, ZPCS_VMOVETO);
  op(b, {}, ZPCS_ENDCHAR);
  ASSERT_NE(run(b), nullptr);
  EXPECT_FLOAT_EQ(outline->advanceX, 600.0f);
  EXPECT_FLOAT_EQ(outline->sideBearingX, 40.0f);
  // The first move adds the side bearing to its own offset, 40 + 10 = 50. The move after the close
  // gets nothing added and stays (0, 5).
  std::vector<Seg> want = {
      {ZPSEG_MOVE, {50, 20}}, {ZPSEG_LINE, {100, 0}}, {ZPSEG_CURVE, {0, 0, 50, 30, 0, 0}},
      {ZPSEG_CLOSE, {}},      {ZPSEG_MOVE, {0, 5}},
  };
  auto got = segments();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_EQ(got[i].values, want[i].values) << i;
  }
  EXPECT_FLOAT_EQ(state.currentX, 200.0f);
}

TEST_F(CharStringTest, Type1NegativeSideBearingMovesTheFirstPointToo) {
  start(ZPCS_KIND_TYPE1);
  Bytes b;
  op(b, {-30, 500}, ZPCS_HSBW);
  op(b, {10, 20}, ZPCS_RMOVETO);
  op(b, {}, ZPCS_ENDCHAR);
  run(b);
  auto segs = segments();
  ASSERT_EQ(segs.size(), 1u);
  // The side bearing is added with its sign, -30 + 10 = -20, and leaves the vertical offset at 20.
  EXPECT_EQ(segs[0].values, (std::vector<float>{-20, 20}));
}

TEST_F(CharStringTest, Type1FlexIsOneStraightLine) {
  // Subrs 0 to 2 as Type 1 fonts carry them; lenIV -1 keeps them unencrypted.
  ASSERT_EQ(zpDictPutInt(priv, "lenIV", -1), 0);
  Bytes s0, s1, s2;
  // The top operand is the number of the othersubr and the one below it is the count of arguments.
  // So this calls number 0 with three arguments, and the two pops then fetch the point for
  // setcurrentpoint.
  op(s0, {3, 0}, ZPCS_CALLOTHERSUBR);
  op(s0, {}, ZPCS_POP);
  op(s0, {}, ZPCS_POP);
  op(s0, {}, ZPCS_SETCURRENTPOINT);
  op(s0, {}, ZPCS_RETURN);
  op(s1, {0, 1}, ZPCS_CALLOTHERSUBR);
  op(s1, {}, ZPCS_RETURN);
  op(s2, {0, 2}, ZPCS_CALLOTHERSUBR);
  op(s2, {}, ZPCS_RETURN);
  putSubrs(priv, "Subrs", {s0, s1, s2}, -1);
  start(ZPCS_KIND_TYPE1);
  Bytes b;
  op(b, {0, 500}, ZPCS_HSBW);
  op(b, {100, 100}, ZPCS_RMOVETO);
  op(b, {1}, ZPCS_CALLSUBR);
  int moves[7][2] = {{50, 0}, {-50, 0}, {20, 10}, {30, 0}, {20, 0}, {30, -10}, {20, 0}};
  // Between the start of the flex and its end these moves only collect points. None of them may
  // show up as a move segment, or the path would break into pieces.
  for (auto& m : moves) {
    op(b, {m[0], m[1]}, ZPCS_RMOVETO);
    op(b, {2}, ZPCS_CALLSUBR);
  }
  // 50 is the flex height, (200, 100) the end point and the last 0 the subroutine number. Measured
  // from the start at (100, 100), the end point gives the displacement (100, 0) expected below.
  op(b, {50, 200, 100, 0}, ZPCS_CALLSUBR);
  op(b, {0, 50}, ZPCS_RLINETO);
  op(b, {}, ZPCS_ENDCHAR);
  ASSERT_NE(run(b), nullptr);
  std::vector<Seg> want = {{ZPSEG_MOVE, {100, 100}}, {ZPSEG_LINE, {100, 0}}, {ZPSEG_LINE, {0, 50}}};
  auto got = segments();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_EQ(got[i].values, want[i].values) << i;
  }
  EXPECT_EQ(state.flexCount, 0);
}

TEST_F(CharStringTest, Type1StemsStopAtTheirLimit) {
  start(ZPCS_KIND_TYPE1);
  Bytes b;
  for (int i = 0; i < 15; ++i) op(b, {i * 10, 5}, ZPCS_HSTEM);
  op(b, {1, 2, 3, 4, 5, 6}, ZPCS_VSTEM3);
  run(b);
  EXPECT_EQ(hints.hCount, 28);  // the 15th hstem added nothing
  // Edges come in pairs, so slot 26 opens the 14th stem, whose position is 13 * 10 = 130.
  EXPECT_FLOAT_EQ(hints.hEdges[26].y, 130.0f);
  EXPECT_EQ(hints.vCount, 6);
  EXPECT_FLOAT_EQ(hints.vEdges[5].x, 6.0f);
}

TEST_F(CharStringTest, Type2EdgesStopAtOneHundred) {
  Bytes b;
  for (int k = 0; k < 3; ++k) {
    std::initializer_list<int> args = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                       1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    op(b, args, ZPCS_HSTEMHM);
  }
  run(b, 0);
  EXPECT_EQ(hints.hCount, ZPCS_MAX_EDGES);
  // Three operators with 42 operands each declare 63 stems, or 126 edges. Storing edges stops at
  // the limit but counting stems must go on, since the length of every later hint mask depends on
  // the full count.
  EXPECT_EQ(state.stemCount, 63);
}

TEST_F(CharStringTest, SubroutinesUseTheirBiasAndStayInRange) {
  Bytes local, global;
  op(local, {10, 0}, ZPCS_RLINETO);
  op(global, {0, 20}, ZPCS_RLINETO);
  putSubrs(priv, "Subrs", {local}, 107);
  putSubrs(prog, "GSubrs", {global}, 107);
  Bytes b;
  op(b, {0, 0}, ZPCS_RMOVETO);
  op(b, {-107}, ZPCS_CALLSUBR);
  op(b, {-107}, ZPCS_CALLGSUBR);
  // With the bias, 5 becomes 112 and -1000 becomes -893, both outside an array with one entry. The
  // run must carry on past each bad call and still return the path.
  op(b, {5}, ZPCS_CALLSUBR);      // outside the array: nothing, error 19
  op(b, {-1000}, ZPCS_CALLGSUBR); // outside too
  op(b, {}, ZPCS_CALLGSUBR);      // empty stack: nothing
  op(b, {}, ZPCS_ENDCHAR);
  dvkErrorClear();
  ASSERT_NE(run(b, 0), nullptr);
  auto segs = segments();
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[1].values, (std::vector<float>{10, 0}));
  EXPECT_EQ(segs[2].values, (std::vector<float>{0, 20}));
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OUT_OF_RANGE);
}

TEST_F(CharStringTest, EmptySubrsEntriesAreReadOnFirstUse) {
  // The array has two entries but no strings, so the first call of a subroutine has to go through
  // the loader.
  ZPArray* a = zpArrayCreateInPool(doc, 2, doc->file.pool);
  ASSERT_EQ(zpDictPutArray(priv, "Subrs", a), 0);
  ASSERT_EQ(zpDictPutInt(priv, "Bias", 0), 0);
  // A lambda converts to a plain function pointer only if it captures nothing, so the counter must
  // be static. It is set to 0 separately because a static keeps its value when the test is
  // repeated in one process.
  static int loads;
  loads = 0;
  state.loadSubr = [](ZPDoc* d, ZPRawFont*, int32_t number) -> ZPString* {
    ++loads;
    if (number != 1) return nullptr;
    Bytes sub;
    op(sub, {7, 8}, ZPCS_RLINETO);
    return zpStringCreate(d->file.pool, sub.data(), sub.size());
  };
  Bytes b;
  op(b, {1}, ZPCS_CALLSUBR);
  op(b, {1}, ZPCS_CALLSUBR);
  run(b, 0);
  EXPECT_EQ(loads, 1);  // kept in the array after the first read
  ASSERT_EQ(segments().size(), 2u);
  EXPECT_EQ(segments()[1].values, (std::vector<float>{7, 8}));
}

TEST_F(CharStringTest, SelfCallingSubroutineStopsAtDepthTen) {
  Bytes self;
  // The line is drawn before the nested call, so the number of segments tells how many levels were
  // really entered.
  op(self, {1, 0}, ZPCS_RLINETO);
  op(self, {0}, ZPCS_CALLSUBR);
  putSubrs(priv, "Subrs", {self}, 0);
  Bytes b;
  op(b, {0}, ZPCS_CALLSUBR);
  op(b, {}, ZPCS_ENDCHAR);
  dvkErrorClear();
  run(b, 0);
  EXPECT_EQ(segments().size(), static_cast<size_t>(ZPCS_MAX_DEPTH));
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
  EXPECT_TRUE(state.limitHit);
  // Hitting the limit must still unwind every level, or later calls with this state would start
  // with less depth available.
  EXPECT_EQ(state.depth, 0);

  // The same in Type 1 (a global subroutine calling itself through callgsubr likewise).
  ASSERT_EQ(zpDictPutInt(priv, "lenIV", -1), 0);
  start(ZPCS_KIND_TYPE1);
  dvkErrorClear();
  run(b, 0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
}

TEST_F(CharStringTest, FanningSubroutinesStopAtTheWorkLimit) {
  // Each subroutine calls the next one 40 times: 40^9 calls unless the work is bounded.
  std::vector<Bytes> subrs(10);
  // The chain is ten subroutines deep, which the nesting limit still allows, so only a bound on
  // the total work can end this run.
  for (int i = 0; i < 9; ++i)
    for (int k = 0; k < 40; ++k) op(subrs[i], {i + 1}, ZPCS_CALLSUBR);
  op(subrs[9], {0, 0}, ZPCS_ADD);
  putSubrs(priv, "Subrs", subrs, 0);
  Bytes b;
  op(b, {0}, ZPCS_CALLSUBR);
  dvkErrorClear();
  run(b, 0);
  EXPECT_TRUE(state.limitHit);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
}

TEST_F(CharStringTest, ReturnEndsOnlyTheSubroutine) {
  Bytes sub;
  // Entry 0 draws (1, 1) and returns, then the glyph goes on with (2, 2). Two segments in all
  // prove both that the rest of the subroutine was skipped and that the glyph was not.
  op(sub, {1, 1}, ZPCS_RLINETO);
  op(sub, {}, ZPCS_RETURN);
  op(sub, {9, 9}, ZPCS_RLINETO);  // after return: never run
  putSubrs(priv, "Subrs", {sub}, 0);
  Bytes b;
  op(b, {0}, ZPCS_CALLSUBR);
  op(b, {2, 2}, ZPCS_RLINETO);
  op(b, {}, ZPCS_ENDCHAR);
  run(b, 0);
  auto segs = segments();
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(segs[1].values, (std::vector<float>{2, 2}));
}

TEST_F(CharStringTest, RandomProgramsStayInsideTheirBytesAndBounds) {
  // Random charstrings and subroutines of both kinds: whatever they do, the run ends with the stack
  // inside its bounds and every call returned (the sanitizer build watches the reads).
  std::mt19937 random(1234);
  auto bytes = [&](size_t n) {
    Bytes b(n);
    for (auto& v : b) v = static_cast<uint8_t>(random() % 256);
    return b;
  };
  std::vector<Bytes> subrs;
  for (int i = 0; i < 8; ++i) subrs.push_back(bytes(1 + random() % 40));
  putSubrs(priv, "Subrs", subrs, 0);
  putSubrs(prog, "GSubrs", subrs, 0);
  // Type 1 subroutines are normally encrypted; this setting lets the odd rounds read the same
  // random bytes as the even ones.
  ASSERT_EQ(zpDictPutInt(priv, "lenIV", -1), 0);
  for (int round = 0; round < 600; ++round) {
    std::free(outline);
    outline = zpFontPathCreate(doc, doc->file.pool);
    start(round % 2 ? ZPCS_KIND_TYPE1 : ZPCS_KIND_CFF);
    // The length runs from 0 to 119, so an empty program is among the possible inputs.
    Bytes b = bytes(random() % 120);
    run(b);
    ASSERT_GE(state.count, 0);
    ASSERT_LE(state.count, ZPCS_STACK_SIZE);
    ASSERT_EQ(state.depth, 0);
    ASSERT_LE(hints.hCount, ZPCS_MAX_EDGES);
    ASSERT_LE(hints.vCount, ZPCS_MAX_EDGES);
  }
}
