// Tokenizer and interpreter throughput over a generated page content stream of typical operators
// and operands (text, paths, colours, images, graphics state).
//   bench_interpreter [MEGABYTES] [REPEATS]     defaults: 4 MB, 5 repeats; the best run counts
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/interp_harness.h"
#include "pdf/zpd.h"
#include "pdf/zpfdict.h"
#include "pdf/zpoptable.h"
#include "pdf/zpscan.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "pdf/setup/zpsetup.h"

#ifndef TAVELO_BUILD_TYPE
// A build that doesn't define the macro counts as not optimised, so main prints its message and
// exits with 2 before anything is timed.
#define TAVELO_BUILD_TYPE "unknown"
#endif

namespace {

// Times from a debug build say nothing about what users get.
bool optimisedBuild() {
  std::string type = TAVELO_BUILD_TYPE;
  return type == "RelWithDebInfo" || type == "Release";
}

// The content operators the generated stream uses.
const char* const kContentOps[] = {"q", "Q", "cm", "BT", "ET", "Tf", "TL", "Td", "Tj", "TJ", "T*", "rg",
                                   "RG", "g", "w", "re", "f", "m", "l", "c", "S", "h", "gs", "Do", "W", "n"};

// The seed is fixed, so repeated runs of one build time the same bytes. The arithmetic is unsigned
// and simply wraps at 32 bits.
struct Lcg {
  uint32_t state = 12345;
  uint32_t next() { return state = state * 1664525u + 1013904223u; }
  // The low bits of a generator with a power-of-two modulus repeat quickly, so they are shifted
  // out. What is left is under 2^24, so the cast can't go negative and the result lies in 0 to n -
  // 1. n must be positive.
  int below(int n) { return static_cast<int>(next() >> 8) % n; }
};

// The whole part is below the given bound. The fraction is not padded: a draw of 5 gives ".5", the
// same value as a draw of 50. With whole = 1 the result runs from 0.0 to 0.99, which suits colour
// components.
std::string num(Lcg& r, int whole, bool fraction) {
  std::string s = std::to_string(r.below(whole));
  if (fraction) s += "." + std::to_string(r.below(100));
  return s;
}

// Appends whole q ... Q blocks until the size is reached, so the stream never ends inside a token
// or an open graphics state. It can run past the requested size by part of a block; the extra 1024
// bytes reserved leave room for that.
std::string makeContent(size_t bytes) {
  std::string out;
  out.reserve(bytes + 1024);
  Lcg r;
  while (out.size() < bytes) {
    out += "q 1 0 0 1 " + num(r, 600, true) + " " + num(r, 800, true) + " cm\n";
    out += "BT /F" + std::to_string(r.below(4) + 1) + " " + num(r, 24, false) + " Tf 14.4 TL " +
           num(r, 500, true) + " " + num(r, 700, true) + " Td (Line of text number " +
           std::to_string(r.below(100000)) + " with \\(escapes\\)) Tj\n";
    out += "[(Kerned) -" + num(r, 300, false) + " (text) " + num(r, 300, true) + " (run)] TJ T* <48656c6c6f> Tj ET\n";
    out += num(r, 1, true) + " " + num(r, 1, true) + " " + num(r, 1, true) + " rg " + num(r, 500, true) + " " +
           num(r, 700, true) + " " + num(r, 200, false) + " " + num(r, 100, false) + " re f\n";
    out += "0 0 1 RG " + num(r, 4, true) + " w " + num(r, 600, false) + " " + num(r, 800, false) + " m " +
           num(r, 600, false) + " " + num(r, 800, false) + " l " + num(r, 600, true) + " " + num(r, 800, true) +
           " " + num(r, 600, true) + " " + num(r, 800, true) + " " + num(r, 600, true) + " " +
           num(r, 800, true) + " c h S\n";
    out += "/GS" + std::to_string(r.below(3)) + " gs 0.5 g 0 0 10 10 re W n /Im" + std::to_string(r.below(9)) +
           " Do Q\n";
  }
  return out;
}

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Stand-in for the content layer's handlers: a content operator consumes its operands.
int consumeOperands(ZPParseContext* ctx, ZPObj*) {
  zpParseContextClear(ctx);
  return 0;
}

// Content operators that have no handler in the table yet reach the stand-in through a dictionary
// on the dictionary stack (the interpreter's look-up of executable names).
int installStandIns(InterpHarness& h) {
  ZPDict* dict = zpDictCreateInPool(h.doc, h.pool);
  if (!dict) return -1;
  for (const char* name : kContentOps) {
    if (zpFindOperator(name)) continue;
    ZPObj op{};
    op.kind = ZPOBJ_OPERATOR;
    op.payload.op = consumeOperands;
    if (zpDictPut(dict, zpNameIntern(name), &op)) return -1;
  }
  return zpParseContextDictPush(h.ctx, dict);
}

}  // namespace

int main(int argc, char** argv) {
  double megabytes = argc > 1 ? std::atof(argv[1]) : 4.0;
  int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  // atof and atoi give 0 for text that isn't a number, so such arguments end here too. Fractions
  // are accepted: 0.5 asks for 524288 bytes.
  if (megabytes <= 0 || megabytes > 1024 || repeats <= 0) {
    std::fprintf(stderr, "usage: %s [MEGABYTES] [REPEATS]\n", argv[0]);
    return 2;
  }
  if (!optimisedBuild()) {
    std::fprintf(stderr, "%s: a %s build; benchmarks run on the optimised build (tools/build.sh build-release "
                 "-DCMAKE_BUILD_TYPE=RelWithDebInfo)\n", argv[0], TAVELO_BUILD_TYPE);
    return 2;
  }
  std::printf("optimised build: %s\n", TAVELO_BUILD_TYPE);
  dvkGlobalInitKeys();
  dvkGlobalCreate();
  if (zpdInit()) {
    std::fprintf(stderr, "error %d: %s\n", dvkErrorGetCode(), dvkErrorGetMessage());
    return 1;
  }
  std::string content = makeContent(static_cast<size_t>(megabytes * 1024 * 1024));
  // The rates use the size really generated, which may exceed the one asked for.
  double mb = static_cast<double>(content.size()) / (1024.0 * 1024.0);

  double bestScan = 1e30, bestRun = 1e30;
  long tokens = 0;
  int status = 0;
  for (int i = 0; i < repeats && !status; ++i) {
    InterpHarness h;
    ZPFeed* feed = InterpHarness::feedOf(content);
    if (!h.ctx || !feed) {
      status = 1;
      break;
    }
    ZPObj v;
    // Reset in each pass, so the count is that of one scan and not the sum over the repeats.
    tokens = 0;
    auto t0 = std::chrono::steady_clock::now();
    while (zpScanToken(h.ctx, feed, &v)) ++tokens;
    bestScan = std::min(bestScan, seconds(t0));
    zpFeedFree(feed);

    InterpHarness run;
    if (!run.ctx || installStandIns(run)) {
      status = 1;
      break;
    }
    auto t1 = std::chrono::steady_clock::now();
    int rc = run.run(content, 1);
    // Taken before rc is checked; a failed run sets status, and then no figures are printed.
    bestRun = std::min(bestRun, seconds(t1));
    if (rc) {
      std::fprintf(stderr, "error %d: %s\n", rc, dvkErrorGetMessage());
      status = 1;
    }
  }
  if (!status) {
    std::printf("content stream: %.2f MB, %ld tokens, best of %d runs\n", mb, tokens, repeats);
    // For example, 4 MB with 1,000,000 tokens in 0.05 s prints 80.0 MB/s and 20.00 Mtokens/s.
    std::printf("tokenizer:   %8.1f MB/s  %8.2f Mtokens/s\n", mb / bestScan, tokens / bestScan / 1e6);
    // The interpreter's token rate borrows the scan's count, as both passes read the same content.
    std::printf("interpreter: %8.1f MB/s  %8.2f Mtokens/s  (tolerant; content operators without a\n"
                "             handler yet run through stand-ins that consume their operands)\n",
                mb / bestRun, tokens / bestRun / 1e6);
  }
  // The harnesses live inside the loop body, so they are gone before the engine and then the
  // globals are taken down.
  zpdTerm();
  dvkGlobalFree();
  return status;
}
