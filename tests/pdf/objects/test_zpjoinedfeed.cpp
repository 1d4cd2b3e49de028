// The joined feed: several streams' data read as one, with damaged parts passed and a spent work
// bound ending everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/zpfilefeed.h"
#include "pdf/zpfstream.h"
#include "pdf/zpjoinedfeed.h"
#include "runtime/diag.h"

namespace {

// A part's data: its bytes, then (failure not 0) the error that cuts it short there.
struct PartFeed {
  ZPFeed h;
  std::string data;
  size_t pos = 0;
  int failure = 0;
};

int partGetc(ZPFeed* f) {
  auto* p = reinterpret_cast<PartFeed*>(f);
  if (p->pos < p->data.size()) return static_cast<uint8_t>(p->data[p->pos++]);
  f->ended = 1;
  if (p->failure) {
    f->failure = p->failure;
    DVKERR(p->failure, "%s", "part cut short");
  }
  return -1;
}

ZPStream* part(const std::string& data, int failure = 0) {
  auto* p = new PartFeed();
  zpFeedInit(&p->h, 200);
  p->data = data;
  p->failure = failure;
  p->h.free = [](ZPFeed* f) { delete reinterpret_cast<PartFeed*>(f); };
  p->h.getc = partGetc;
  p->h.read = [](ZPFeed* f, void* buffer, int64_t n) -> int64_t {
    int64_t got = 0;
    for (int c; got < n && (c = partGetc(f)) >= 0;) static_cast<char*>(buffer)[got++] = static_cast<char>(c);
    return got ? got : -1;
  };
  p->h.reset = [](ZPFeed* f) -> int {
    reinterpret_cast<PartFeed*>(f)->pos = 0;
    return 0;
  };
  ZPStream* s = zpStreamCreate(nullptr, nullptr);
  zpStreamSetFeed(s, &p->h);
  return s;
}

struct Joined {
  std::vector<ZPStream*> parts;
  ZPFeed* feed = nullptr;
  explicit Joined(std::vector<ZPStream*> p) : parts(std::move(p)) {
    feed = zpJoinedFeedCreate(parts.data(), static_cast<int32_t>(parts.size()));
  }
  ~Joined() {
    zpFeedFree(feed);
    for (ZPStream* s : parts) {
      zpStreamCloseFeeds(s);
      zpStreamFree(s);
    }
  }
  std::string getcAll() {
    std::string out;
    for (int c; (c = zpFeedGetc(feed)) >= 0;) out += static_cast<char>(c);
    return out;
  }
};

TEST(JoinedFeed, DeliversThePartsAsOneWhicheverWayItIsRead) {
  Joined j({part("(Hel"), part(""), part("lo)"), part(" Tj")});
  ASSERT_NE(j.feed, nullptr);
  ASSERT_EQ(zpFeedReset(j.feed), 0);
  // Inside a literal string the parts join byte for byte; elsewhere a line end divides them.
  EXPECT_EQ(j.getcAll(), "(Hello)\n Tj");
  EXPECT_TRUE(zpFeedEof(j.feed));
  EXPECT_EQ(zpFeedTell(j.feed), 11);
  // Read again from a reset, in blocks: a block never runs past a part's end.
  ASSERT_EQ(zpFeedReset(j.feed), 0);
  std::string blocks;
  char buffer[64];
  for (int64_t n; (n = zpFeedRead(j.feed, buffer, sizeof buffer)) > 0;) blocks += std::string(buffer, n) + "|";
  EXPECT_EQ(blocks, "(Hel|lo)|\n| Tj|");
  EXPECT_EQ(zpJoinedFeedGetDamage(j.feed), 0);
}

TEST(JoinedFeed, DamagedPartsArePassedAndAWorkBoundEndsAll) {
  struct Case {
    const char* name;
    int failure;         // of the middle part, cut after "x"
    const char* bytes;   // all the feed gives
    int feedFailure;
    int damage;
  };
  const Case cases[] = {
      {"damaged data", DVK_ERR_SYNTAX, "ab\nx\ncd", 0, DVK_ERR_SYNTAX},
      {"spent work bound", DVK_ERR_LIMIT_CHECK, "ab\nx", DVK_ERR_LIMIT_CHECK, 0},
  };
  for (const Case& c : cases) {
    Joined j({part("ab"), part("x", c.failure), part("cd")});
    ASSERT_EQ(zpFeedReset(j.feed), 0) << c.name;
    EXPECT_EQ(j.getcAll(), c.bytes) << c.name;
    EXPECT_EQ(zpFeedGetFailure(j.feed), c.feedFailure) << c.name;
    EXPECT_EQ(zpJoinedFeedGetDamage(j.feed), c.damage) << c.name;
    // A reset forgets the damage.
    ASSERT_EQ(zpFeedReset(j.feed), 0) << c.name;
    EXPECT_EQ(zpJoinedFeedGetDamage(j.feed), 0) << c.name;
  }
}

TEST(JoinedFeed, OnlyALiteralStringOrACommentRunsOnIntoTheNextPart) {
  struct Case {
    std::vector<std::string> parts;
    const char* bytes;
  };
  const Case cases[] = {
      {{"(a(b", ")c", ") x", "y"}, "(a(b)c) x\ny"},     // nested parentheses
      {{"(a\\", ")", "b) x", "y"}, "(a\\)b) x\ny"},  // an escaped parenthesis
      {{"% (", "x\n", "y"}, "% (x\n\ny"},            // a comment runs on too
      {{"/Na", "me 1", "2 Q", "q"}, "/Na\nme 1\n2 Q\nq"},
  };
  for (const Case& c : cases) {
    std::vector<ZPStream*> parts;
    for (const std::string& p : c.parts) parts.push_back(part(p));
    Joined j(parts);
    ASSERT_EQ(zpFeedReset(j.feed), 0);
    EXPECT_EQ(j.getcAll(), c.bytes) << c.parts[0];
  }
}

TEST(JoinedFeed, SkippingAPartGoesOnWithTheNext) {
  Joined j({part("abc"), part("def"), part("g")});
  ASSERT_EQ(zpFeedReset(j.feed), 0);
  EXPECT_EQ(zpFeedGetc(j.feed), 'a');
  zpFeedUngetc(j.feed, 'a');
  zpJoinedFeedSkipPart(j.feed);
  EXPECT_EQ(zpFeedGetc(j.feed), '\n');
  EXPECT_EQ(zpFeedGetc(j.feed), 'd');
  zpJoinedFeedSkipPart(j.feed);
  zpJoinedFeedSkipPart(j.feed);
  EXPECT_EQ(zpFeedGetc(j.feed), -1);
  zpJoinedFeedSkipPart(j.feed);  // nothing left: nothing happens
  EXPECT_TRUE(zpFeedEof(j.feed));
}

TEST(JoinedFeed, BadArgumentsAndNoParts) {
  dvkErrorClear();
  EXPECT_EQ(zpJoinedFeedCreate(nullptr, 2), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(zpJoinedFeedCreate(nullptr, -1), nullptr);
  Joined j({});
  ASSERT_NE(j.feed, nullptr);
  EXPECT_EQ(zpFeedReset(j.feed), 0);
  EXPECT_EQ(zpFeedGetc(j.feed), -1);
  EXPECT_TRUE(zpFeedEof(j.feed));
}

}  // namespace
