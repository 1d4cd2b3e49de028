// LZW decoding, alone and under a Flate feed that only undoes the predictor, checked against the
// examples of the format and Ghostscript's LZWEncode filter.
#include <gtest/gtest.h>

#include "decoder_testutil.h"
#include "pdf/zplzwpatented.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

ZPFeed* lzwOver(const Bytes& encoded, int earlyChange = 1) {
  return zpLZWFeedCreateParams(makeSource(encoded), static_cast<int64_t>(encoded.size()), earlyChange);
}

// The dispatch's pair for LZWDecode: the LZW feed, then a Flate feed that applies the predictor.
ZPFeed* lzwPairOver(const Bytes& encoded, int predictor, int columns, int earlyChange = 1) {
  ZPFeed* lzw = lzwOver(encoded, earlyChange);
  ZPFlateParams p{predictor, 1, 8, columns};
  return zpFlateFeedCreateParams(lzw, static_cast<int64_t>(encoded.size()), &p);
}

// Packs 9-bit codes most significant bit first.
Bytes pack9(std::initializer_list<int> codes) {
  Bytes out;
  uint32_t acc = 0;
  int bits = 0;
  for (int c : codes) {
    acc = (acc << 9) | static_cast<uint32_t>(c);
    bits += 9;
    while (bits >= 8) {
      out.push_back(static_cast<uint8_t>(acc >> (bits - 8)));
      bits -= 8;
    }
  }
  if (bits) out.push_back(static_cast<uint8_t>(acc << (8 - bits)));
  return out;
}

}  // namespace

TEST(ZPLZW, DecodesTheKnownExamples) {
  ScopedGlobal g;
  // The example of the PDF format description.
  ZPFeed* f = lzwOver({0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01});
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readAll(f), (Bytes{0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0x41, 0x2D, 0x2D, 0x2D, 0x42}));
  EXPECT_TRUE(zpFeedEof(f));
  EXPECT_EQ(zpFeedGetc(f), -1);
  EXPECT_EQ(readAll(f, 0).size(), 10u);
  freeChain(f);
  // Clear, a literal, and the code being defined (258): X X X.
  f = lzwOver(pack9({256, 'X', 258, 257}));
  EXPECT_EQ(readAll(f), toBytes("XXX"));
  freeChain(f);
  // Without an end code the data ends with the input.
  f = lzwOver(pack9({256, 'a', 'b', 258}));
  EXPECT_EQ(readAll(f), toBytes("abab"));
  freeChain(f);
}

TEST(ZPLZW, MatchesGhostscriptEncodingWithBothEarlyChangeValues) {
  if (!have("gs")) GTEST_SKIP() << "gs not installed";
  ScopedGlobal g;
  TempDir dir;
  // Long enough to fill the code table several times (clear codes) and reach 12-bit codes.
  Bytes data = patternBytes(200000, 7);
  Bytes text;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "Line " + std::to_string(i * 37 % 1000) + " of the test text. ";
    text.insert(text.end(), line.begin(), line.end());
  }
  for (const Bytes* input : {&data, &text}) {
    for (int early : {0, 1}) {
      SCOPED_TRACE("EarlyChange " + std::to_string(early));
      Bytes encoded = gsEncode(dir, *input, "<< /EarlyChange " + std::to_string(early) + " >> /LZWEncode");
      ASSERT_FALSE(encoded.empty());
      ZPFeed* f = lzwOver(encoded, early);
      EXPECT_EQ(readAll(f, 5000), *input);
      EXPECT_EQ(readAll(f, 1), *input);
      freeChain(f);
    }
  }
  // With a predictor the Flate feed above the LZW feed undoes it without inflating anything.
  Bytes rows(data.begin(), data.begin() + 30000);
  Bytes encoded = gsEncode(dir, rows, "<< /Predictor 12 /Columns 10 >> /LZWEncode");
  ZPFeed* pair = lzwPairOver(encoded, 12, 10);
  EXPECT_EQ(readAll(pair), rows);
  freeChain(pair);
  // Without a predictor the pair passes the LZW output through.
  encoded = gsEncode(dir, text, "/LZWEncode");
  pair = lzwPairOver(encoded, 1, 1);
  EXPECT_EQ(readAll(pair, 333), text);
  freeChain(pair);
}

TEST(ZPLZW, DamagedDataEndsTheOutputAndExpansionIsBounded) {
  ScopedGlobal g;
  // A code far beyond the table, and data ending right after a clear code.
  ZPFeed* f = lzwOver(pack9({256, 'a', 'b', 400, 'c'}));
  EXPECT_EQ(readAll(f), toBytes("abbbc"));  // read like the string being defined, then on
  freeChain(f);
  f = lzwOver(pack9({256}));
  EXPECT_TRUE(readAll(f).empty());
  freeChain(f);
  f = lzwOver(pack9({300, 'a'}));  // a first code that is no single byte
  EXPECT_TRUE(readAll(f).empty());
  freeChain(f);
  // Random input never hangs nor leaves its buffers.
  for (uint32_t seed = 1; seed < 200; ++seed) {
    f = lzwOver(patternBytes(2000, seed), static_cast<int>(seed & 1));
    readAll(f, 777);
    freeChain(f);
  }
  // Runs of one byte expand quadratically: the output bound ends them.
  if (have("gs")) {
    TempDir dir;
    Bytes zeros(16 << 20, 0);
    Bytes encoded = gsEncode(dir, zeros, "/LZWEncode");
    ASSERT_FALSE(encoded.empty());
    int64_t old = zpDecoderSetOutputLimit(1 << 20);
    f = lzwOver(encoded);
    zpDecoderSetOutputLimit(old);
    dvkErrorClear();
    EXPECT_EQ(readAll(f, 1 << 16).size(), size_t(1) << 20);
    EXPECT_EQ(dvkErrorGetCode(), 28);
    freeChain(f);
  }
  dvkMallocFailAfter(2);  // the code table
  dvkErrorClear();
  EXPECT_EQ(zpLZWFeedCreateParams(nullptr, 0, 1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  dvkMallocFailAfter(0);
}
