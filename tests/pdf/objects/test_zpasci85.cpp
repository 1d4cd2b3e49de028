// ASCII85, ASCIIHex and RunLength decoding: the format's own examples, damaged data, and round trips
// through Ghostscript's encode filters.
#include <gtest/gtest.h>

#include "decoder_testutil.h"
#include "pdf/zpasci85.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

Bytes decode(ZPFeed* (*create)(ZPFeed*, int64_t), const std::string& text, size_t chunk = 4096) {
  ZPFeed* f = create(makeSource(toBytes(text)), static_cast<int64_t>(text.size()));
  Bytes out = readAll(f, chunk);
  freeChain(f);
  return out;
}

// The same over a memory feed, whose buffer the decoder may read directly.
Bytes decodeFromMemory(ZPFeed* (*create)(ZPFeed*, int64_t), const std::string& text, size_t chunk = 4096) {
  ZPFeed* f = create(zpMemFeedCreate(zpStringCreate(nullptr, text.data(), text.size()), 1),
                     static_cast<int64_t>(text.size()));
  Bytes out = readAll(f, chunk);
  freeChain(f);
  return out;
}

}  // namespace

TEST(ZPASCII85, GroupsZerosPartialGroupsAndEndMarkers) {
  ScopedGlobal g;
  struct Case {
    const char* text;
    Bytes expected;
  } cases[] = {
      {"9jqo^", {0x4D, 0x61, 0x6E, 0x20}},
      {"9jqo^~>", {0x4D, 0x61, 0x6E, 0x20}},
      {" 9j\nqo\t^ ~>", {0x4D, 0x61, 0x6E, 0x20}},
      {"z", {0, 0, 0, 0}},
      {"9jqo^z~>", {0x4D, 0x61, 0x6E, 0x20, 0, 0, 0, 0}},
      {"9jn~>", {0x4D, 0x61}},
      {"9jqo^9jn~>garbage after the end", {0x4D, 0x61, 0x6E, 0x20, 0x4D, 0x61}},
      {"9jn", {0x4D, 0x61}},  // a cut-short last group counts like a marked one
      {"~>", {}},
      {"", {}},
      {"9~>", {}},            // a single character makes no byte
      {"9jqo~>", {0x4D, 0x61, 0x6E}},
      {"9jqo^9jqo^z9j qo^9jqo", {0x4D, 0x61, 0x6E, 0x20, 0x4D, 0x61, 0x6E, 0x20, 0, 0, 0, 0, 0x4D, 0x61, 0x6E, 0x20,
                                 0x4D, 0x61, 0x6E}},
      {"9jqo^9jqo", {0x4D, 0x61, 0x6E, 0x20, 0x4D, 0x61, 0x6E}},  // a short group at the buffer's end
      {"9jqo^9j{o^", {0x4D, 0x61, 0x6E, 0x20, 0x4D, 0x62, 0x88, 0x5A}},  // '{' is no digit: the value wraps
  };
  // Read whole, three bytes at a time (groups split over reads) and byte by byte, from a source
  // that shows no buffer and from one that does.
  for (const Case& c : cases) {
    for (size_t chunk : {4096, 3, 0}) {
      EXPECT_EQ(decode(zpASCII85FeedCreate, c.text, chunk), c.expected) << c.text << " chunk " << chunk;
      EXPECT_EQ(decodeFromMemory(zpASCII85FeedCreate, c.text, chunk), c.expected) << c.text << " chunk " << chunk;
    }
  }
  ZPFeed* f = zpASCII85FeedCreate(nullptr, 102);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(zpFeedGetSize(f), 80);
  EXPECT_EQ(f->kind, ZPFEED_ASCII85);
  zpFeedFree(f);
}

// An inline image's data ends at its end marker: what follows it in the content is left unread.
TEST(ZPASCII85, LeavesTheBytesAfterTheEndMarkerUnread) {
  ScopedGlobal g;
  for (const char* text : {"9jqo^9jn~>EI Q", " 9j\nqo\t^ 9jn ~>EI Q", "9jqo^z9jn~>EI Q"}) {
    ZPString* bytes = zpStringCreate(nullptr, text, strlen(text));
    ZPFeed* under = zpMemFeedCreate(bytes, 1);
    ASSERT_NE(under, nullptr);
    ZPFeed* f = zpASCII85FeedCreate(under, 0);
    ASSERT_NE(f, nullptr);
    while (zpFeedGetc(f) >= 0) {
    }
    std::string rest;
    for (int c; (c = zpFeedGetc(under)) >= 0;) rest += static_cast<char>(c);
    EXPECT_EQ(rest, "EI Q") << text;
    freeChain(f);
  }
}

TEST(ZPASCIIHex, DigitsWhiteSpaceOddDigitsAndDamage) {
  ScopedGlobal g;
  struct Case {
    const char* text;
    Bytes expected;
  } cases[] = {
      {"901FA>", {0x90, 0x1F, 0xA0}},
      {"9 0\n1\tF\rA >", {0x90, 0x1F, 0xA0}},
      {"901F", {0x90, 0x1F}},
      {"901fa0>rest", {0x90, 0x1F, 0xA0}},
      {">", {}},
      {"", {}},
      {"90zz41>", {0x90}},  // a character that is no digit ends the data
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(zpASCIIHexFeedCreate, c.text), c.expected) << c.text;
    EXPECT_EQ(decode(zpASCIIHexFeedCreate, c.text, 0), c.expected) << c.text;
  }
  // The end marker is seen as soon as the last byte is delivered.
  ZPFeed* f = zpASCIIHexFeedCreate(makeSource(toBytes("4142 >")), 6);
  zpFeedReset(f);
  EXPECT_EQ(zpFeedGetc(f), 0x41);
  EXPECT_FALSE(zpFeedEof(f));
  EXPECT_EQ(zpFeedGetc(f), 0x42);
  EXPECT_TRUE(zpFeedEof(f));
  EXPECT_EQ(zpFeedGetc(f), -1);
  freeChain(f);
}

TEST(ZPRunLength, LiteralAndRepeatedRuns) {
  ScopedGlobal g;
  Bytes encoded = {0x02, 'A', 'B', 'C', 0xFE, 'D', 0x80, 'X'};
  ZPFeed* f = zpRLEFeedCreate(makeSource(encoded), 8);
  EXPECT_EQ(readAll(f), toBytes("ABCDDD"));
  EXPECT_EQ(zpFeedTell(f), 7);  // encoded bytes consumed, the end marker included
  EXPECT_EQ(readAll(f, 0), toBytes("ABCDDD"));
  freeChain(f);
  // Cut short inside a literal run, and a repeat without its byte.
  f = zpRLEFeedCreate(makeSource({0x05, 'a', 'b'}), 3);
  EXPECT_EQ(readAll(f), toBytes("ab"));
  freeChain(f);
  f = zpRLEFeedCreate(makeSource({0x81}), 1);
  EXPECT_TRUE(readAll(f).empty());
  freeChain(f);
  // 129 gives the longest repeat, 128 bytes.
  f = zpRLEFeedCreate(makeSource({0x81, 'z', 0x80}), 3);
  EXPECT_EQ(readAll(f), Bytes(128, 'z'));
  freeChain(f);
}

TEST(ZPASCIIFilters, RoundTripsThroughGhostscript) {
  if (!have("gs")) GTEST_SKIP() << "gs not installed";
  ScopedGlobal g;
  TempDir dir;
  Bytes data = patternBytes(50001, 3);
  data.insert(data.end(), 3000, 0);  // long zero runs: 'z' groups and repeat runs
  data.push_back(1);
  struct Case {
    const char* filter;
    ZPFeed* (*create)(ZPFeed*, int64_t);
  } cases[] = {
      {"/ASCII85Encode", zpASCII85FeedCreate},
      {"/ASCIIHexEncode", zpASCIIHexFeedCreate},
      {"0 /RunLengthEncode", zpRLEFeedCreate},
  };
  for (const Case& c : cases) {
    Bytes encoded = gsEncode(dir, data, c.filter);
    ASSERT_FALSE(encoded.empty()) << c.filter;
    ZPFeed* f = c.create(makeSource(encoded), static_cast<int64_t>(encoded.size()));
    EXPECT_EQ(readAll(f, 1000), data) << c.filter;
    EXPECT_EQ(readAll(f, 0), data) << c.filter;
    // A reopened chain decodes the same data on its own.
    ZPFeed* copy = zpFeedReopen(f, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(readAll(copy, 999), data) << c.filter;
    freeChain(copy);
    freeChain(f);
  }
}

TEST(ZPASCIIFilters, GarbageBoundsAndAllocationFailures) {
  ScopedGlobal g;
  ZPFeed* (*creators[])(ZPFeed*, int64_t) = {zpASCII85FeedCreate, zpASCIIHexFeedCreate, zpRLEFeedCreate};
  for (auto create : creators) {
    for (uint32_t seed = 1; seed < 50; ++seed) {
      Bytes noise = patternBytes(3000, seed);
      ZPFeed* f = create(makeSource(noise), 3000);
      Bytes out = readAll(f, 17);
      EXPECT_LE(out.size(), 3000u * 64);
      freeChain(f);
    }
  }
  // 'z' groups expand four times: the bound ends them.
  int64_t old = zpDecoderSetOutputLimit(1000);
  ZPFeed* f = zpASCII85FeedCreate(makeSource(Bytes(5000, 'z')), 5000);
  zpDecoderSetOutputLimit(old);
  dvkErrorClear();
  EXPECT_EQ(readAll(f).size(), 1000u);
  EXPECT_EQ(dvkErrorGetCode(), 28);
  freeChain(f);
  for (auto create : creators) {
    dvkMallocFailAfter(1);
    dvkErrorClear();
    EXPECT_EQ(create(nullptr, 0), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), 4);
  }
  dvkMallocFailAfter(0);
}
