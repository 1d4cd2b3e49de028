// PDF functions: loading, the record cache, the sampled, exponential, stitching and calculator
// evaluators, and the refusals of malformed or oversized functions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "content/zpfunction.h"
#include "content_testutil.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpstring.h"

namespace {

// Streams made by stream() are listed in opened, so TearDown can close their feeds before the base
// fixture's own TearDown runs. A test that builds a stream some other way has to close it itself.
class FunctionTest : public PageTest {
 protected:
  std::vector<ZPStream*> opened;
  void TearDown() override {
    for (ZPStream* s : opened) zpStreamCloseFeeds(s);
    PageTest::TearDown();
  }

  // The body is attached as a memory feed and the dictionary is parsed separately, so the
  // dictionary text needs no Length entry and may describe more data than the bytes hold.
  ZPStream* stream(const std::string& dictText, const std::string& bytes) {
    ZPStream* s = zpStreamCreate(doc, doc->file.pool);
    s->dict = value(dictText, ZPOBJ_DICT).payload.dict;
    s->feed = zpMemFeedCreate(zpStringCreate(nullptr, bytes.data(), bytes.size()), 1);
    opened.push_back(s);
    return s;
  }
  // The error state is cleared first, so a code read after a failed load belongs to this load and
  // not to an earlier one.
  ZPFunction* load(const std::string& dictText, const std::string& bytes) {
    dvkErrorClear();
    return zpFunctionLoad(ctx, stream(dictText, bytes), nullptr);
  }
  ZPFunction* loadDict(const std::string& dictText) {
    dvkErrorClear();
    return zpFunctionLoad(ctx, nullptr, value(dictText, ZPOBJ_DICT).payload.dict);
  }
  // Runs one evaluation with an output count of 0 and takes the length of the result from the
  // function itself. The buffer starts zeroed, and a failed evaluation is reported without ending
  // the test.
  std::vector<float> eval(const ZPFunction* f, std::vector<float> in) {
    float out[ZP_FUNCTION_MAX_IO] = {};
    EXPECT_EQ(zpFunctionEval(ctx, f, in.data(), out, static_cast<int>(in.size()), 0), 0) << dvkErrorGetMessage();
    return std::vector<float>(out, out + zpFunctionOutputCount(f));
  }
};

// Big-endian samples of the given width packed into bytes.
std::string packSamples(const std::vector<uint64_t>& samples, int bits) {
  std::string bytes;
  uint64_t acc = 0;
  int held = 0;
  for (uint64_t s : samples) {
    // Bits go out highest first and samples run on across byte borders: {0, 0xFFF, 0} at 12 bits
    // becomes 00 0F FF 00 00.
    for (int b = bits - 1; b >= 0; b--) {
      acc = (acc << 1) | ((s >> b) & 1);
      if (++held == 8) {
        bytes += static_cast<char>(acc);
        acc = 0;
        held = 0;
      }
    }
  }
  // A last partial byte is moved to the high end and padded with zero bits. Three 1-bit samples 0,
  // 1, 0 leave acc = 2 with 3 bits held, and 2 << 5 gives 0x40.
  if (held) bytes += static_cast<char>(acc << (8 - held));
  return bytes;
}

}  // namespace

TEST_F(FunctionTest, SampledFunctionsOfEveryWidthReachTheirDecodeRange) {
  for (int bits : {1, 2, 4, 8, 12, 16, 24, 32}) {
    // The shift has to be done in 64 bits, because a width of 32 would overflow an int.
    uint64_t top = (1ull << bits) - 1;
    // Three samples lie at inputs 0, 0.5 and 1. Input 0.25 falls at sample position 0.5, midway
    // between Decode values 0.2 and 0.6, hence 0.4; input 7 is clipped to 1 and reads the third
    // sample, 0.2.
    ZPFunction* f = load("<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [3] /BitsPerSample " +
                             std::to_string(bits) + " /Decode [0.2 0.6] >>",
                         packSamples({0, top, 0}, bits));
    ASSERT_NE(f, nullptr) << bits << ": " << dvkErrorGetMessage();
    EXPECT_NEAR(eval(f, {0})[0], 0.2f, 1e-5) << bits;
    EXPECT_NEAR(eval(f, {0.5f})[0], 0.6f, 1e-5) << bits << ": the top sample is Decode max";
    EXPECT_NEAR(eval(f, {0.25f})[0], 0.4f, 1e-4) << bits << ": halfway between samples";
    EXPECT_NEAR(eval(f, {7.0f})[0], 0.2f, 1e-5) << bits << ": inputs are clipped to the Domain";
  }
  // Sample order: the first input varies fastest; outputs interleave within a sample.
  ZPFunction* f = load("<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1] /Size [2 2] /BitsPerSample 8 >>",
                       packSamples({0, 255, 255, 0, 0, 0, 255, 255}, 8));
  ASSERT_NE(f, nullptr);
  // The byte pairs belong to (0,0), (1,0), (0,1) and (1,1) in that order, so (1,0) reads the
  // second pair, 255 0. With the second input varying fastest it would read the third pair and
  // give 0 0.
  EXPECT_EQ(eval(f, {1, 0}), (std::vector<float>{1, 0}));
  EXPECT_EQ(eval(f, {0, 1}), (std::vector<float>{0, 0}));
  EXPECT_EQ(eval(f, {1, 1}), (std::vector<float>{1, 1}));
}

TEST_F(FunctionTest, MultiInputSampledFunctionsInterpolatePerInput) {
  // Only the corner (1, 1) is 1: the bilinear value at (x, y) is x * y.
  ZPFunction* f = load("<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1] /Size [2 2] /BitsPerSample 8 >>",
                       packSamples({0, 0, 0, 255}, 8));
  ASSERT_NE(f, nullptr);
  for (auto [x, y] : {std::pair{0.5f, 0.5f}, {0.25f, 1.0f}, {1.0f, 0.3f}, {0.2f, 0.6f}})
    EXPECT_NEAR(eval(f, {x, y})[0], x * y, 1e-4) << x << " " << y;
  // Three inputs, an Encode that reverses the second one.
  ZPFunction* g = load(
      "<< /FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1] /Size [2 2 2] /BitsPerSample 8 /Encode [0 1 1 0 0 1] >>",
      packSamples({0, 255, 0, 0, 0, 255, 0, 0}, 8));
  ASSERT_NE(g, nullptr);
  // The ones sit where the first index is 1 and the second is 0, for both values of the third.
  // With the second input reversed the result is x * y whatever the third input is: 0.5 * 0 = 0
  // here and 0.5 * 1 = 0.5 below.
  EXPECT_NEAR(eval(g, {0.5f, 0.0f, 0.3f})[0], 0.0f, 1e-4);
  EXPECT_NEAR(eval(g, {0.5f, 1.0f, 0.3f})[0], 0.5f, 1e-4);
}

TEST_F(FunctionTest, MalformedAndOversizedFunctionsAreRefused) {
  // The expected code matters as much as the refusal. Both oversized tables have a two-byte body,
  // yet must report the limit and not the short data. The product 65536^3 is 2^48, which would
  // wrap to 0 in 32 bits and look like an empty table.
  struct Case {
    const char* label;
    std::string dict;
    std::string bytes;
    int error;
  } cases[] = {
      {"2^31 samples", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2147483648] /BitsPerSample 8 >>", "ab",
       DVK_ERR_LIMIT_CHECK},
      {"size product overflow",
       "<< /FunctionType 0 /Domain [0 1 0 1 0 1] /Range [0 1] /Size [65536 65536 65536] /BitsPerSample 8 >>", "ab",
       DVK_ERR_LIMIT_CHECK},
      {"beyond the data", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [1000] /BitsPerSample 8 >>", "abc",
       DVK_ERR_INVALID_DATA},
      {"bits per sample 3", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 3 >>", "ab",
       DVK_ERR_UNEXPECTED_FORMAT},
      {"size 0", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /Size [0] /BitsPerSample 8 >>", "ab",
       DVK_ERR_TYPE_CHECK},
      {"sampled without Range", "<< /FunctionType 0 /Domain [0 1] /Size [2] /BitsPerSample 8 >>", "ab",
       DVK_ERR_MISSING_KEY},
      {"33 outputs", "<< /FunctionType 4 /Domain [0 1] /Range [" + [] {
         std::string r;
         for (int i = 0; i < 33; i++) r += "0 1 ";
         return r;
       }() + "] >>", "{}", DVK_ERR_LIMIT_CHECK},
      {"no Domain", "<< /FunctionType 2 /N 1 >>", "", DVK_ERR_TYPE_CHECK},
      {"exponential without N", "<< /FunctionType 2 /Domain [0 1] >>", "", DVK_ERR_MISSING_KEY},
      {"unknown type", "<< /FunctionType 7 /Domain [0 1] >>", "", DVK_ERR_UNEXPECTED_FORMAT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load(c.dict, c.bytes), nullptr) << c.label;
    EXPECT_EQ(dvkErrorGetCode(), c.error) << c.label << ": " << dvkErrorGetMessage();
  }
}

TEST_F(FunctionTest, LoadedRecordsAreCachedInTheirDictionary) {
  ZPObj fn = value("<< /FunctionType 2 /Domain [0 1] /C0 [0 0] /C1 [1 1] /N 2 >>", ZPOBJ_DICT);
  ZPFunction* f = zpFunctionLoad(ctx, nullptr, fn.payload.dict);
  ASSERT_NE(f, nullptr);
  // Getting the same pointer back shows that the second load took the record from the dictionary
  // instead of building another.
  EXPECT_EQ(zpFunctionLoad(ctx, nullptr, fn.payload.dict), f);
  ZPDictEntry* cached = zpDictFind(fn.payload.dict, zpNameFind("FunkyCache"));
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->value.kind, ZPOBJ_OPERATOR);
  // With C0 = 0, C1 = 1 and N = 2 each output is x squared, so 0.5 gives 0.25. The input -1 below
  // must be clipped to 0 first, since squaring it unclipped would give 1.
  EXPECT_EQ(eval(f, {0.5f}), (std::vector<float>{0.25f, 0.25f}));
  EXPECT_EQ(eval(f, {-1}), (std::vector<float>{0, 0}));
}

TEST_F(FunctionTest, StitchingTakesEveryFunctionType) {
  ZPStream* calc = stream("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 0.5 mul 0.25 add }");
  ZPObj calcValue{};
  zpObjSetStream(calc, &calcValue);
  ZPObj f = value(
      "<< /FunctionType 3 /Domain [0 3] /Bounds [1 2] /Encode [0 1 0 1 1 0] /Functions ["
      "<< /FunctionType 2 /Domain [0 1] /N 1 >> 0 "
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 1 0 1] /Functions ["
      "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0.5] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [1] /N 1 >>] >>"
      "] >>",
      ZPOBJ_DICT);
  // A stream cannot be written inside an array in PDF text, so the 0 in the second place of
  // Functions is only a placeholder. It has to be replaced before the load, which reads the array.
  ZPArray* subs = zpDictGet(f.payload.dict, "Functions", ZPOBJ_ARRAY)->payload.array;
  zpArraySet(subs, 1, &calcValue);
  ZPFunction* stitched = zpFunctionLoad(ctx, nullptr, f.payload.dict);
  ASSERT_NE(stitched, nullptr) << dvkErrorGetMessage();
  // Each input picks a piece by the Bounds, then is mapped through that piece's Encode pair. For
  // 2.75 the third piece, 2 to 3, is encoded 1 to 0 and passes 0.25 on; the nested function maps 0
  // to 0.5 onto 0 to 1, and its first exponential turns 0.5 into 0.25.
  struct Case {
    float x, want;
  } cases[] = {
      {0.5f, 0.5f},     // the exponential piece
      {1.0f, 0.25f},    // a bound belongs to the next piece: the calculator at 0
      {1.5f, 0.5f},     // the calculator at 0.5
      {2.0f, 1.0f},     // the nested stitching, its Encode reversed: input 1
      {2.75f, 0.25f},   // input 0.25: 0.5 in its first piece
  };
  for (const Case& c : cases) EXPECT_NEAR(eval(stitched, {c.x})[0], c.want, 1e-5) << c.x;
}

TEST_F(FunctionTest, StitchingIsBoundedInWidthAndDepth) {
  // Builds a function of k equal pieces: k - 1 bounds at i / k, k Encode pairs and k
  // sub-functions.
  auto stitching = [](int k) {
    std::string text = "<< /FunctionType 3 /Domain [0 1] /Bounds [";
    for (int i = 1; i < k; i++) text += std::to_string(static_cast<float>(i) / k) + " ";
    text += "] /Encode [";
    for (int i = 0; i < k; i++) text += "0 1 ";
    text += "] /Functions [";
    for (int i = 0; i < k; i++) text += "<< /FunctionType 2 /Domain [0 1] /N 1 >> ";
    return text + "] >>";
  };
  EXPECT_NE(loadDict(stitching(256)), nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(loadDict(stitching(257)), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);

  // Nesting is bounded even when each level was loaded, and cached, on its own.
  ZPObj inner = value("<< /FunctionType 2 /Domain [0 1] /N 1 >>", ZPOBJ_DICT);
  int levels = 0;
  // Each round wraps the last accepted function in one more stitching level. The inner record is
  // already cached by then, so a depth counted only while loading uncached functions would never
  // reach the bound. The doubled limit ends the loop if no load is refused.
  for (; levels < 2 * ZP_FUNCTION_MAX_DEPTH; levels++) {
    ZPObj outer = value("<< /FunctionType 3 /Domain [0 1] /Encode [0 1] /Functions [null] >>", ZPOBJ_DICT);
    zpArraySet(zpDictGet(outer.payload.dict, "Functions", ZPOBJ_ARRAY)->payload.array, 0, &inner);
    dvkErrorClear();
    if (!zpFunctionLoad(ctx, nullptr, outer.payload.dict)) break;
    inner = outer;
  }
  // The exponential at the centre counts as a level too, so one wrapper fewer than the maximum is
  // accepted.
  EXPECT_EQ(levels, ZP_FUNCTION_MAX_DEPTH - 1);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);

  // A stitching function that lists itself ends at the depth bound.
  ZPObj self = value("<< /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [0 1] /Functions [null] >>", ZPOBJ_DICT);
  ZPArray* subs = zpDictGet(self.payload.dict, "Functions", ZPOBJ_ARRAY)->payload.array;
  zpArraySet(subs, 0, &self);
  // The loop above ended with this same error code, so without clearing it the check below could
  // pass on the old value.
  dvkErrorClear();
  EXPECT_EQ(zpFunctionLoad(ctx, nullptr, self.payload.dict), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_LIMIT_CHECK);
}

TEST_F(FunctionTest, CalculatorFunctionsClipAndStayBounded) {
  ZPFunction* f = load("<< /FunctionType 4 /Domain [0 1] /Range [0 1 -1 1] >>", "{ dup 2 mul exch neg }");
  ASSERT_NE(f, nullptr);
  // For 0.25 the stack goes 0.25 0.25, then 0.25 0.5, then 0.5 0.25, and ends as 0.5 -0.25. For
  // 0.75 the first output is 1.5 before the Range cuts it to 1.
  EXPECT_EQ(eval(f, {0.25f}), (std::vector<float>{0.5f, -0.25f}));
  EXPECT_EQ(eval(f, {0.75f}), (std::vector<float>{1.0f, -0.75f})) << "outputs are clipped to the Range";
  EXPECT_EQ(eval(f, {-3}), (std::vector<float>{0, 0})) << "inputs are clipped to the Domain";

  // One-input results are kept per 1/256 of the input: 0.501 reuses the result of 0.5.
  ZPFunction* identity = load("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ }");
  ASSERT_NE(identity, nullptr);
  EXPECT_EQ(eval(identity, {0.5f}), (std::vector<float>{0.5f}));
  // The order of these calls matters: 0.5 * 256 = 128 and 0.501 * 256 is about 128.26, so both
  // share slot 128, which was filled by the call for 0.5. Input 0.6 falls in slot 153 and gets its
  // own result.
  EXPECT_EQ(eval(identity, {0.501f}), (std::vector<float>{0.5f}));
  EXPECT_EQ(eval(identity, {0.6f}), (std::vector<float>{0.6f}));
  // The Identity placeholder copies as many inputs as asked, zeros past the given ones.
  ZPFunction* copy = zpFunctionCreateIdentity(doc);
  ASSERT_NE(copy, nullptr);
  float in[2] = {0.25f, 0.5f}, out[ZP_FUNCTION_MAX_IO] = {};
  ASSERT_EQ(zpFunctionEval(ctx, copy, in, out, 2, 3), 0);
  EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{0.25f, 0.5f, 0}));

  // A program that only grows the stack ends with an error in a bounded time and leaves the
  // operand stack as it was.
  ZPFunction* runaway = load("<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 0 1 1000000000 { dup } for }");
  ASSERT_NE(runaway, nullptr);
  int depth = zpParseContextCount(ctx);
  float half = 0.5f;
  EXPECT_NE(zpFunctionEval(ctx, runaway, &half, out, 1, 1), 0);
  EXPECT_EQ(zpParseContextCount(ctx), depth);
  EXPECT_LT(ctx->opCapacity, 1 << 18) << "the stack grew no further than the calculator's budget";
}

TEST_F(FunctionTest, WildInputsGiveFiniteOutputs) {
  // Each entry has its own way to leave the finite range: a root of a negative number, a negative
  // power of zero, bounds out of order, a huge exponent, and 0 / 0 followed by a logarithm. The
  // sampled table needs 2 * 3 samples of two 12-bit outputs, 144 bits, which is the 18 bytes
  // given.
  std::vector<ZPFunction*> functions = {
      load("<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 -5 5] /Size [2 3] /BitsPerSample 12 >>",
           std::string(18, '\x5A')),
      loadDict("<< /FunctionType 2 /Domain [-1 1] /C0 [0 1] /C1 [1 0] /N 0.5 >>"),
      loadDict("<< /FunctionType 2 /Domain [0 1] /N -2 >>"),
      loadDict("<< /FunctionType 3 /Domain [0 1] /Bounds [0.7 0.2] /Encode [0 1 1 0 0 1] /Functions ["
               "<< /FunctionType 2 /Domain [0 1] /N 1 >> << /FunctionType 2 /Domain [0 1] /N 3 >> "
               "<< /FunctionType 2 /Domain [0 1] /N 1e30 >>] >>"),
      load("<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1] >>", "{ div ln }"),
  };
  for (ZPFunction* f : functions) ASSERT_NE(f, nullptr) << dvkErrorGetMessage();
  for (float x : {NAN, INFINITY, -INFINITY, 1e38f, -1e38f, 0.0f, 0.5f, 1.0f}) {
    for (ZPFunction* f : functions) {
      float in[2] = {x, x}, out[ZP_FUNCTION_MAX_IO] = {};
      // The return value is left unread, as an evaluator may report an error for such inputs; the
      // outputs must be finite either way.
      zpFunctionEval(ctx, f, in, out, 2, 0);
      for (int j = 0; j < zpFunctionOutputCount(f); j++)
        EXPECT_TRUE(std::isfinite(out[j])) << "type " << f->type << " at " << x << " output " << j;
    }
  }
}
