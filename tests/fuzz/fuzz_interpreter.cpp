// libFuzzer target: arbitrary bytes through the tokenizer, the interpreter in strict and tolerant
// mode, and the calculator-function runner. Each pass works on a fresh document.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/interp_harness.h"
#include "pdf/zpd.h"
#include "pdf/zpfuncs.h"
#include "pdf/zpscan.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "pdf/setup/zpsetup.h"

namespace {

// Small enough that a runaway loop costs milliseconds, large enough for every real program.
constexpr int64_t kBudget = 200000;

void tokenize(InterpHarness& h, std::string_view text, int cmapMode) {
  h.ctx->cmapMode = cmapMode;
  ZPFeed* feed = InterpHarness::feedOf(text);
  ZPObj value;
  // Every token takes at least one byte, so this ends with the data.
  while (feed && zpScanToken(h.ctx, feed, &value)) {
  }
  zpFeedFree(feed);
  h.ctx->cmapMode = 0;
  zpParseContextReset(h.ctx);
}

void calculate(InterpHarness& h, ZPCalcCache& cache, std::string_view text) {
  zpParseContextReset(h.ctx);
  ZPFeed* feed = InterpHarness::feedOf(text);
  const float in[3] = {0.5f, 0.25f, 1.0f};
  float out[4];
  zpCalculatorEval(h.ctx, &cache, feed, in, 1, out, 4);
  zpCalculatorEval(h.ctx, &cache, feed, in, 1, out, 1);  // from the cache
  zpCalculatorEval(h.ctx, &cache, feed, in, 3, out, 2);
  zpFeedFree(feed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  return zpdInit();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    // Tokens alone, then the strict run, on one document.
    InterpHarness h;
    if (!h.ctx) return 0;
    h.ctx->budgetLimit = kBudget;
    tokenize(h, text, size > 0 && (data[0] & 1));
    h.run(text, 0);
  }
  {
    // The tolerant run, then the text as a calculator program, on another.
    ZPCalcCache cache;  // outlives the document: its pool clears the kept program when it ends
    zpCalcCacheInit(&cache);
    InterpHarness h;
    if (!h.ctx) return 0;
    h.ctx->budgetLimit = kBudget;
    h.run(text, 1);
    calculate(h, cache, text);
  }
  dvkErrorClear();
  return 0;
}
