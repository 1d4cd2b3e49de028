#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/interp_harness.h"
#include "pdf/zpfilefeed.h"
#include "pdf/zpstring.h"
#include "runtime/dvkmalloc.h"
#include "testutil.h"

namespace {

// A feed freed at the end of the test.
struct FeedHolder {
  ZPFeed* feed;
  explicit FeedHolder(std::string_view bytes) : feed(InterpHarness::feedOf(bytes)) {}
  ~FeedHolder() { zpFeedFree(feed); }
};

std::string readAll(ZPFeed* feed) {
  std::string out;
  for (int c; (c = zpFeedGetc(feed)) != -1;) out += static_cast<char>(c);
  return out;
}

}  // namespace

TEST(MemFeed, DeliversItsBytesThenEndsAndRewinds) {
  FeedHolder h(std::string("ab\0c", 4));
  ZPFeed* f = h.feed;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, ZPFEED_MEMORY);
  EXPECT_EQ(zpFeedGetSize(f), 4);
  EXPECT_EQ(zpFeedEof(f), 0);
  EXPECT_EQ(readAll(f), std::string("ab\0c", 4));
  // At its end the feed is ended and its position is back at 0.
  EXPECT_EQ(zpFeedEof(f), 1);
  EXPECT_EQ(zpFeedTell(f), 0);
  EXPECT_EQ(zpFeedGetc(f), -1);
  char buf[8];
  EXPECT_EQ(zpFeedRead(f, buf, 8), -1);
  EXPECT_EQ(zpFeedReset(f), 0);
  EXPECT_EQ(zpFeedRead(f, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), std::string("ab\0", 3));
  EXPECT_EQ(zpFeedTell(f), 3);
  EXPECT_EQ(zpFeedRead(f, buf, 8), 1);  // only what is left
  EXPECT_EQ(buf[0], 'c');
  EXPECT_EQ(zpFeedEof(f), 1);
}

TEST(MemFeed, PushBackComesFirstEvenAtTheEnd) {
  FeedHolder h("xyz");
  ZPFeed* f = h.feed;
  EXPECT_EQ(zpFeedGetc(f), 'x');
  EXPECT_EQ(zpFeedTell(f), 1);
  zpFeedUngetc(f, 'q');
  EXPECT_EQ(zpFeedTell(f), 0);
  EXPECT_EQ(zpFeedGetc(f), 'q');
  EXPECT_EQ(readAll(f), "yz");
  // At the end: a pushed-back byte still makes the feed not ended and comes back from a read.
  zpFeedUngetc(f, 'z');
  EXPECT_EQ(zpFeedEof(f), 0);
  char buf[10];
  EXPECT_EQ(zpFeedRead(f, buf, 10), 1);
  EXPECT_EQ(buf[0], 'z');
  // A second push-back replaces the first.
  zpFeedUngetc(f, '1');
  zpFeedUngetc(f, '2');
  EXPECT_EQ(zpFeedGetc(f), '2');
  EXPECT_EQ(zpFeedGetc(f), -1);
}

TEST(MemFeed, ReadLineSkipsBlankLinesAndLeadingSpace) {
  FeedHolder h("  abc\r\n\ndef");
  EXPECT_STREQ(zpFeedReadLine(h.feed), "abc");
  EXPECT_STREQ(zpFeedReadLine(h.feed), "def");
  EXPECT_EQ(zpFeedReadLine(h.feed), nullptr);
  // A line longer than the buffer comes back in pieces of 511 bytes.
  FeedHolder big(std::string(600, 'x'));
  EXPECT_EQ(std::string(zpFeedReadLine(big.feed)).size(), 511u);
  EXPECT_EQ(std::string(zpFeedReadLine(big.feed)).size(), 89u);
}

TEST(Feed, NullFeedAndMissingCallbacksAreHarmless) {
  EXPECT_EQ(zpFeedGetc(nullptr), -1);
  EXPECT_EQ(zpFeedRead(nullptr, nullptr, 4), -1);
  EXPECT_EQ(zpFeedTell(nullptr), 0);
  EXPECT_EQ(zpFeedEof(nullptr), 1);
  EXPECT_EQ(zpFeedReset(nullptr), 0);
  EXPECT_EQ(zpFeedReadLine(nullptr), nullptr);
  EXPECT_EQ(zpFeedGetSize(nullptr), 0);
  EXPECT_EQ(zpFeedReopen(nullptr, nullptr), nullptr);
  zpFeedSeek(nullptr, 0, 0);
  zpFeedUngetc(nullptr, 'a');
  zpFeedFree(nullptr);
  zpFeedClose(nullptr);
  EXPECT_EQ(zpMemFeedCreate(nullptr, 0), nullptr);

  ZPFeed bare;
  zpFeedInit(&bare, 99);
  EXPECT_EQ(zpFeedGetc(&bare), -1);
  EXPECT_EQ(zpFeedRead(&bare, nullptr, 1), -1);
  EXPECT_EQ(zpFeedEof(&bare), 1);
  EXPECT_EQ(zpFeedReopen(&bare, nullptr), nullptr);  // memory feeds have none either
}

namespace {

// A feed kind that records the order of resets down a chain.
std::vector<int>* g_resetOrder;
int recordReset(ZPFeed* f) {
  g_resetOrder->push_back(f->kind);
  return f->kind == 7 ? 42 : 0;
}

}  // namespace

TEST(Feed, ResetRewindsTheChainFromTheSourceUp) {
  std::vector<int> order;
  g_resetOrder = &order;
  ZPFeed a, b, c;
  zpFeedInit(&a, 1);
  zpFeedInit(&b, 2);
  zpFeedInit(&c, 3);
  for (ZPFeed* f : {&a, &b, &c}) {
    f->reset = recordReset;
    f->ended = 1;
    f->position = 9;
  }
  c.underlying = &b;
  b.underlying = &a;
  EXPECT_EQ(zpFeedReset(&c), 0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(c.ended, 0);
  EXPECT_EQ(a.position, 0);

  order.clear();
  EXPECT_EQ(zpFeedResetTo(&c, &a), 0);  // stops above a
  EXPECT_EQ(order, (std::vector<int>{2, 3}));

  order.clear();
  b.kind = 7;  // its reset fails: the error comes back and the feeds above stay as they were
  EXPECT_EQ(zpFeedReset(&c), 42);
  EXPECT_EQ(order, (std::vector<int>{1, 7}));
  EXPECT_NE(a.feedNumber, b.feedNumber);
}

TEST(MemFeed, OutOfMemoryIsReported) {
  ScopedGlobal global;
  ZPString* s = zpStringCreate(nullptr, "abc", 3);
  ASSERT_NE(s, nullptr);
  dvkMallocFailAfter(1);
  EXPECT_EQ(zpMemFeedCreate(s, 1), nullptr);
  dvkMallocFailAfter(0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  std::free(s);
}
