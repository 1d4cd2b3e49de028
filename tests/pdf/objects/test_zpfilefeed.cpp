#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/zpfilefeed.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/zpcrypto.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {

// A feed freed at the end of the test.
struct FeedHolder {
  ZPFeed* feed;
  // A memory feed over a heap copy of the bytes, freed with the feed.
  explicit FeedHolder(std::string_view bytes)
      : feed(zpMemFeedCreate(zpStringCreate(nullptr, bytes.data(), bytes.size()), 1)) {}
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

// ---------------------------------------------------------------------------------------------
// File feed

namespace {

// Bytes that differ at every position of a long run (so that a read from the wrong offset shows).
std::string pattern(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return s;
}

struct FileFeedTest : ::testing::Test {
  ScopedGlobal global;
  TempDir dir;
  std::vector<ZPFeed*> feeds;
  ~FileFeedTest() override {
    for (ZPFeed* f : feeds) zpFeedFree(f);
  }
  ZPFeed* open(const std::string& bytes, int64_t start = 0, int64_t size = -1, const char* name = "f.bin") {
    std::string path = dir.file(name);
    writeFile(path, bytes);
    ZPFeed* f = zpFileFeedCreate(path.c_str(), start, size);
    if (f) feeds.push_back(f);
    return f;
  }
  static std::string readByBytes(ZPFeed* f) {
    std::string out;
    for (int c; (c = zpFeedGetc(f)) != -1;) out += static_cast<char>(c);
    return out;
  }
  static std::string readByBlocks(ZPFeed* f, int64_t block) {
    std::string out;
    std::vector<char> buf(static_cast<size_t>(block));
    for (int64_t r; (r = zpFeedRead(f, buf.data(), block)) > 0;) out.append(buf.data(), static_cast<size_t>(r));
    return out;
  }
};

}  // namespace

TEST_F(FileFeedTest, ReadsItsRangeByBytesAndByBlocksThenClosesItself) {
  const std::string data = pattern(200000);  // several read buffers
  ZPFeed* whole = open(data);
  ASSERT_NE(whole, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(whole->kind, ZPFEED_FILE);
  EXPECT_EQ(zpFeedIsFileFeed(whole), 1);
  EXPECT_EQ(zpFeedGetSize(whole), 200000);
  // Created closed: nothing until the first reset.
  EXPECT_EQ(zpFeedGetc(whole), -1);
  EXPECT_EQ(zpFeedEof(whole), 1);
  ASSERT_EQ(zpFeedReset(whole), 0);
  EXPECT_EQ(zpFeedEof(whole), 0);
  EXPECT_EQ(readByBytes(whole), data);
  EXPECT_EQ(zpFeedEof(whole), 1);
  for (int64_t block : {1, 7, 4096, 65536, 70000, 300000}) {
    SCOPED_TRACE(block);
    ASSERT_EQ(zpFeedReset(whole), 0);
    EXPECT_EQ(readByBlocks(whole, block), data);
    EXPECT_EQ(zpFeedRead(whole, nullptr, 0), -1);  // closed: -1 until the next reset
  }

  // A range inside the file: tell is a file position, position counts from start.
  ZPFeed* part = zpFileFeedCreate(dir.file("f.bin").c_str(), 70000, 100);
  ASSERT_NE(part, nullptr);
  feeds.push_back(part);
  ASSERT_EQ(zpFeedReset(part), 0);
  EXPECT_EQ(zpFeedTell(part), 70000);
  char buf[64];
  EXPECT_EQ(zpFeedRead(part, buf, 60), 60);
  EXPECT_EQ(std::string(buf, 60), data.substr(70000, 60));
  EXPECT_EQ(part->position, 60);
  EXPECT_EQ(zpFeedRead(part, buf, 64), 40);  // only what is left of the range
  EXPECT_EQ(std::string(buf, 40), data.substr(70060, 40));
  // After the 100th byte the feed is closed: seeks do nothing, reads give -1, tell gives start.
  zpFeedSeek(part, 70000, SEEK_SET);
  EXPECT_EQ(zpFeedGetc(part), -1);
  EXPECT_EQ(zpFeedTell(part), 70000);
  ASSERT_EQ(zpFeedReset(part), 0);
  EXPECT_EQ(readByBytes(part), data.substr(70000, 100));
  // A size of -1 from a start is the rest of the file.
  ZPFeed* tail = zpFileFeedCreate(dir.file("f.bin").c_str(), 199990, -1);
  ASSERT_NE(tail, nullptr);
  feeds.push_back(tail);
  EXPECT_EQ(zpFeedGetSize(tail), 10);
  // A feed beside another reads the same file without opening it first.
  ZPFeed* beside = zpFileFeedCreateBeside(part, 199990, -1);
  ASSERT_NE(beside, nullptr);
  feeds.push_back(beside);
  EXPECT_STREQ(zpFileFeedGetPath(beside), dir.file("f.bin").c_str());
  EXPECT_EQ(zpFeedGetSize(beside), 10);
  ASSERT_EQ(zpFeedReset(beside), 0);
  EXPECT_EQ(readByBytes(beside), data.substr(199990));
}

TEST_F(FileFeedTest, SeekTellAndPushBackAcrossBufferBoundaries) {
  const std::string data = pattern(300000);
  ZPFeed* f = open(data);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(zpFeedReset(f), 0);
  // Jumps back and forth, inside and outside the buffered window, each checked by the next bytes;
  // then to and fro between two windows far apart (a reader's page objects and its streams' heads),
  // across the end of one it comes back to, and backwards in small steps (objects read in falling
  // order) and in steps longer than a window.
  const int64_t targets[] = {0,      65535,  65536,  131071, 10,     299999, 150000, 65530,  299990,
                             1,      200000, 120,    200100, 130,    200200, 65534,  140,    131070,
                             1,      290000, 289990, 270000, 224465, 224464, 200000, 120000, 2,
                             1,      0};
  for (int64_t t : targets) {
    SCOPED_TRACE(t);
    zpFeedSeek(f, t, SEEK_SET);
    EXPECT_EQ(zpFeedTell(f), t);
    EXPECT_EQ(f->position, t);
    int c = zpFeedGetc(f);
    ASSERT_EQ(c, static_cast<uint8_t>(data[static_cast<size_t>(t)]));
    if (t == 299999) {
      ASSERT_EQ(zpFeedReset(f), 0);  // that was the last byte: the feed closed
      continue;
    }
    EXPECT_EQ(zpFeedTell(f), t + 1);
    zpFeedUngetc(f, c);
    EXPECT_EQ(zpFeedTell(f), t);
    EXPECT_EQ(zpFeedGetc(f), c);
    char two[2];
    ASSERT_EQ(zpFeedRead(f, two, 2), 2);
    EXPECT_EQ(std::string(two, 2), data.substr(static_cast<size_t>(t) + 1, 2));
  }
  zpFeedSeek(f, -5, SEEK_END);
  EXPECT_EQ(zpFeedTell(f), 299995);
  zpFeedSeek(f, 2, SEEK_CUR);
  EXPECT_EQ(zpFeedTell(f), 299997);
  zpFeedSeek(f, -400000, SEEK_CUR);  // before the file: refused, as fseek refuses it
  EXPECT_EQ(zpFeedTell(f), 299997);
  EXPECT_EQ(readByBytes(f), data.substr(299997));
  // A push-back at the end: not at the end any more, and a read gives that one byte.
  zpFeedUngetc(f, 'x');
  EXPECT_EQ(zpFeedEof(f), 0);
  char buf[10];
  EXPECT_EQ(zpFeedRead(f, buf, 10), 1);
  EXPECT_EQ(buf[0], 'x');
}

TEST_F(FileFeedTest, LinesEmptyFilesAndOpenFailures) {
  ZPFeed* f = open("  abc\r\n\ndef\n" + std::string(600, 'y') + "\n\n", 0, -1, "lines.txt");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(zpFeedReset(f), 0);
  EXPECT_STREQ(zpFeedReadLine(f), "abc");
  EXPECT_STREQ(zpFeedReadLine(f), "def");
  EXPECT_EQ(std::string(zpFeedReadLine(f)), std::string(511, 'y'));
  EXPECT_EQ(std::string(zpFeedReadLine(f)), std::string(89, 'y'));
  EXPECT_STREQ(zpFeedReadLine(f), "");  // only blank lines were left
  EXPECT_EQ(zpFeedReadLine(f), nullptr);

  ZPFeed* empty = open("", 0, -1, "empty.bin");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(zpFeedReset(empty), 0);
  EXPECT_EQ(zpFeedEof(empty), 1);
  EXPECT_EQ(zpFeedGetc(empty), -1);
  ZPFeed* zero = open("abc", 1, 0, "zero.bin");
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zpFeedReset(zero), 0);
  EXPECT_EQ(zpFeedEof(zero), 1);

  dvkErrorClear();
  std::string missing = dir.file("missing.pdf");
  EXPECT_EQ(zpFileFeedCreate(missing.c_str(), 0, -1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
  EXPECT_EQ(std::string(dvkErrorGetMessage()).rfind("'" + missing + "': No such file or directory", 0), 0u)
      << dvkErrorGetMessage();
  EXPECT_EQ(zpFileFeedCreate(dir.path.c_str(), 0, -1), nullptr);  // a folder
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_OPEN_FAILED);
  EXPECT_EQ(zpFileFeedCreate(nullptr, 0, -1), nullptr);
  EXPECT_EQ(zpFileFeedCreate(missing.c_str(), -1, 5), nullptr);
  EXPECT_EQ(zpFileFeedCreateBeside(nullptr, 0, -1), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);

  // The file goes away while the feed is closed: the reset reports it with the path.
  ZPFeed* gone = open("abc", 0, -1, "gone.bin");
  ASSERT_NE(gone, nullptr);
  unlink(dir.file("gone.bin").c_str());
  EXPECT_EQ(zpFeedReset(gone), DVK_ERR_OPEN_FAILED);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("gone.bin' : "), std::string::npos);

  dvkErrorClear();
  dvkMallocFailAfter(1);
  EXPECT_EQ(zpFileFeedCreate(dir.file("lines.txt").c_str(), 0, -1), nullptr);
  dvkMallocFailAfter(0);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
}

// The open descriptors of the process.
size_t openDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) n++;
  return n;
}

// A document's streams (feeds beside its feed) and their copies read through one descriptor, which
// outlives the feed they were made beside and goes with the last of them.
TEST_F(FileFeedTest, FeedsBesideAFeedShareOneDescriptorUntilTheLastGoes) {
  const std::string data = pattern(100000);
  std::string path = dir.file("shared.bin");
  writeFile(path, data);
  ZPFeed* main = zpFileFeedCreate(path.c_str(), 0, -1);
  ASSERT_NE(main, nullptr);
  const size_t before = openDescriptors();
  std::vector<ZPFeed*> streams;
  for (int64_t i = 0; i < 20; i++) {
    ZPFeed* s = zpFileFeedCreateBeside(main, i * 4000, 3000);
    ASSERT_NE(s, nullptr);
    streams.push_back(s);
    ASSERT_EQ(zpFeedReset(s), 0);
    EXPECT_EQ(readByBlocks(s, 1000), data.substr(static_cast<size_t>(i) * 4000, 3000)) << i;
  }
  ZPFeed* copy = zpFeedReopen(streams[3], nullptr);
  ASSERT_NE(copy, nullptr);
  streams.push_back(copy);
  ASSERT_EQ(zpFeedReset(copy), 0);
  EXPECT_EQ(readByBytes(copy), data.substr(12000, 3000));
  ASSERT_EQ(zpFeedReset(main), 0);
  EXPECT_EQ(readByBlocks(main, 65536), data);
  EXPECT_EQ(openDescriptors(), before + 1);
  // The feed they were made beside goes first: the others still read.
  zpFeedFree(main);
  ASSERT_EQ(zpFeedReset(streams[5]), 0);
  EXPECT_EQ(readByBytes(streams[5]), data.substr(20000, 3000));
  EXPECT_EQ(openDescriptors(), before + 1);
  for (ZPFeed* s : streams) zpFeedFree(s);
  EXPECT_EQ(openDescriptors(), before);
}

// A document's streams read a small file from one copy taken when the group first shares its
// descriptor, a large one through buffers of their own; either way every range reads the file's
// bytes, a range claimed past the end stops at the end, and decrypting a stream leaves the bytes
// its neighbours read alone.
TEST_F(FileFeedTest, FeedsBesideAFeedReadTheFileAsItWasWhenTheyFirstShared) {
  const std::string key = "k3y";
  ZPRC4State rc4;
  ASSERT_EQ(zpRC4Init(&rc4, reinterpret_cast<const uint8_t*>(key.data()), 3), 0);
  for (size_t size : {size_t{120000}, size_t{9} << 20}) {
    SCOPED_TRACE(size);
    const std::string data = pattern(size);
    std::string path = dir.file("group.bin");
    writeFile(path, data);
    ZPFeed* main = zpFileFeedCreate(path.c_str(), 0, -1);
    ASSERT_NE(main, nullptr);
    feeds.push_back(main);
    ASSERT_EQ(zpFeedReset(main), 0);  // open before it shares, as a document's feed is
    ASSERT_EQ(zpFeedGetc(main), static_cast<uint8_t>(data[0]));
    auto beside = [&](int64_t start, int64_t length) {
      ZPFeed* f = zpFileFeedCreateBeside(main, start, length);
      if (f) feeds.push_back(f);
      return f;
    };
    const int64_t end = static_cast<int64_t>(size);
    struct Range {
      int64_t start, length;
    } ranges[] = {{0, 10}, {end / 2, 70000}, {end - 5000, 5000}, {end - 100, 1000}};
    for (const Range& r : ranges) {
      ZPFeed* f = beside(r.start, r.length);
      ASSERT_NE(f, nullptr);
      for (int64_t block : {int64_t{1}, int64_t{4096}, int64_t{100000}}) {
        ASSERT_EQ(zpFeedReset(f), 0);
        EXPECT_EQ(block == 1 ? readByBytes(f) : readByBlocks(f, block),
                  data.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.length)))
            << r.start << " by " << block;
      }
    }
    ZPFeed* secret = beside(1000, 3000);
    ZPFeed* plain = beside(1000, 3000);
    ASSERT_TRUE(secret && plain);
    zpFileFeedSetRC4(secret, &rc4);
    std::string expected = data.substr(1000, 3000);
    ZPRC4State work = rc4;
    zpRC4Crypt(&work, reinterpret_cast<uint8_t*>(expected.data()), expected.size());
    for (int round = 0; round < 2; round++) {
      ASSERT_EQ(zpFeedReset(secret), 0);
      EXPECT_EQ(round ? readByBytes(secret) : readByBlocks(secret, 700), expected);
      ASSERT_EQ(zpFeedReset(plain), 0);
      EXPECT_EQ(readByBlocks(plain, 3000), data.substr(1000, 3000));
    }
    if (size < (size_t{1} << 20)) {
      // The bytes changed in place afterwards are not seen: the group reads its copy.
      std::string changed(data);
      changed[20] ^= 0x55;
      int fd = ::open(path.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(pwrite(fd, changed.data(), changed.size(), 0), static_cast<ssize_t>(changed.size()));
      close(fd);
      ZPFeed* later = beside(0, 100);
      ASSERT_EQ(zpFeedReset(later), 0);
      EXPECT_EQ(readByBytes(later), data.substr(0, 100));
    }
    for (ZPFeed* f : feeds) zpFeedFree(f);
    feeds.clear();
  }
}

TEST_F(FileFeedTest, ReopenSameFileAndDeleteOnFree) {
  std::string data = pattern(5000);
  ZPFeed* f = open(data, 100, 1000, "a.bin");
  ASSERT_NE(f, nullptr);
  ZPRC4State rc4;
  ASSERT_EQ(zpRC4Init(&rc4, reinterpret_cast<const uint8_t*>("key"), 3), 0);
  zpFileFeedSetRC4(f, &rc4);
  ZPFeed* copy = zpFeedReopen(f, nullptr);
  ASSERT_NE(copy, nullptr);
  feeds.push_back(copy);
  EXPECT_EQ(zpFeedSameFile(f, copy), 1);
  EXPECT_EQ(zpFileFeedIsDecrypting(copy), 1);
  ASSERT_EQ(zpFeedReset(f), 0);
  ASSERT_EQ(zpFeedReset(copy), 0);
  std::string a = readByBlocks(f, 300);
  EXPECT_EQ(a.size(), 1000u);
  EXPECT_EQ(readByBytes(copy), a);
  EXPECT_NE(a, data.substr(100, 1000));
  ZPFeed* other = open("x", 0, -1, "b.bin");
  EXPECT_EQ(zpFeedSameFile(f, other), 0);
  EXPECT_EQ(zpFeedSameFile(f, f), 1);
  EXPECT_EQ(zpFeedCreateForKind(ZPFEED_MEMORY, dir.file("a.bin").c_str(), 0, -1), nullptr);

  ZPFeed* temp = zpFeedCreateForKind(ZPFEED_FILE, dir.file("b.bin").c_str(), 0, -1);
  ASSERT_NE(temp, nullptr);
  zpFileFeedSetDeleteOnFree(temp, 1);
  zpFeedFree(temp);
  EXPECT_FALSE(std::filesystem::exists(dir.file("b.bin")));
}

TEST_F(FileFeedTest, RC4DecryptsAndRestartsAtEveryReset) {
  std::string plain = pattern(100000);
  const uint8_t key[5] = {1, 2, 3, 4, 5};
  ZPRC4State state;
  ASSERT_EQ(zpRC4Init(&state, key, 5), 0);
  std::string cipher = plain;
  ZPRC4State work = state;
  zpRC4Crypt(&work, reinterpret_cast<uint8_t*>(cipher.data()), cipher.size());
  ZPFeed* f = open("HEAD" + cipher + "TAIL", 4, static_cast<int64_t>(cipher.size()));
  ASSERT_NE(f, nullptr);
  zpFileFeedSetRC4(f, &state);
  EXPECT_EQ(zpFileFeedIsDecrypting(f), 1);
  for (int round = 0; round < 2; round++) {
    ASSERT_EQ(zpFeedReset(f), 0);
    EXPECT_EQ(round ? readByBytes(f) : readByBlocks(f, 3000), plain);
  }
  zpFileFeedClearDecrypt(f);
  EXPECT_EQ(zpFileFeedIsDecrypting(f), 0);
  ASSERT_EQ(zpFeedReset(f), 0);
  EXPECT_EQ(readByBlocks(f, 100000), cipher);
  // Without memory for the cipher state the feed refuses to open rather than give cipher text.
  dvkMallocFailAfter(1);
  zpFileFeedSetRC4(f, &state);
  dvkMallocFailAfter(0);
  EXPECT_EQ(zpFeedReset(f), DVK_ERR_NO_MEMORY);
  EXPECT_EQ(zpFeedGetc(f), -1);
  // Not a file feed: the hooks leave it alone.
  FeedHolder mem("abc");
  zpFileFeedSetRC4(mem.feed, &state);
  zpFileFeedSetAES128(mem.feed, key);
  EXPECT_EQ(zpFileFeedIsDecrypting(mem.feed), 0);
  EXPECT_EQ(zpFeedIsFileFeed(mem.feed), 0);
  zpFileFeedSetRC4(nullptr, &state);
  zpFileFeedClearDecrypt(nullptr);
  EXPECT_EQ(zpFileFeedIsDecrypting(nullptr), 0);
}

namespace {

// AES-CBC data as a PDF stream holds it: the vector, then the blocks of the plain text padded with
// pad bytes of value pad (pad 0: no padding added, the text must fill whole blocks).
std::string aesEncrypt(const std::string& plain, const uint8_t* key, int keyLength, int pad) {
  uint8_t iv[16];
  for (int i = 0; i < 16; i++) iv[i] = static_cast<uint8_t>(0xa0 + i);
  std::string text = plain + std::string(static_cast<size_t>(pad), static_cast<char>(pad));
  CRijndael* c = zpAESCreate();
  zpAESInitEncrypt(c, key, keyLength, iv);
  for (size_t i = 0; i + 16 <= text.size(); i += 16) zpAESEncryptBlock(c, reinterpret_cast<uint8_t*>(&text[i]));
  zpAESFree(c);
  return std::string(reinterpret_cast<char*>(iv), 16) + text;
}

}  // namespace

TEST_F(FileFeedTest, AESReadsTheVectorAndRemovesThePadding) {
  uint8_t key[32];
  for (int i = 0; i < 32; i++) key[i] = static_cast<uint8_t>(i * 3 + 1);
  struct Case {
    size_t plainLength;
    int keyLength;
    int pad;            // padding written
    size_t expected;    // bytes delivered
  } cases[] = {
      {27, 16, 5, 27},          // 48 bytes: vector and two blocks, the last ending in 5
      {32, 16, 16, 32},         // a whole block of padding
      {100000, 32, 16, 100000}, // long, AES-256
      {70001, 32, 15, 70001},
      {30, 16, 2, 30},
      {32, 16, 0, 32 - 0},      // last byte of the text is the pad value: see below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plainLength);
    std::string plain = pattern(c.plainLength);
    if (c.pad == 0) plain[31] = 17;  // a pad value above 16 removes nothing
    std::string data = aesEncrypt(plain, key, c.keyLength, c.pad);
    ZPFeed* f = open("<<>>stream\n" + data + "\nendstream", 11, static_cast<int64_t>(data.size()),
                     ("aes" + std::to_string(c.plainLength)).c_str());
    ASSERT_NE(f, nullptr);
    if (c.keyLength == 16)
      zpFileFeedSetAES128(f, key);
    else
      zpFileFeedSetAES256(f, key);
    for (int64_t block : {int64_t(0), int64_t(1), int64_t(5), int64_t(16), int64_t(17), int64_t(4096), int64_t(1 << 20)}) {
      SCOPED_TRACE(block);
      ASSERT_EQ(zpFeedReset(f), 0);
      EXPECT_EQ(f->position, 16);  // the vector was read
      std::string got = block == 0 ? readByBytes(f) : readByBlocks(f, block);
      EXPECT_EQ(got, plain.substr(0, c.expected));
      EXPECT_EQ(zpFeedEof(f), 1);
    }
  }
}

TEST_F(FileFeedTest, HostileAESDataEndsQuietly) {
  uint8_t key[16] = {9, 8, 7};
  std::string plain = pattern(40);
  std::string good = aesEncrypt(plain, key, 16, 8);  // 16 + 48
  struct Case {
    const char* name;
    std::string data;
    int64_t size;
    size_t maxExpected;
  } cases[] = {
      {"short vector", good.substr(0, 10), 10, 0},
      {"vector only", good.substr(0, 16), 16, 0},
      {"partial block", good.substr(0, 16 + 16 + 7), 39, 16},  // the piece is dropped
      {"size beyond the file", good, 5000, 48},
      {"no whole block", good.substr(0, 16 + 15), 31, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZPFeed* f = open(c.data, 0, c.size, c.name);
    ASSERT_NE(f, nullptr);
    zpFileFeedSetAES128(f, key);
    for (int byBytes = 0; byBytes < 2; byBytes++) {
      ASSERT_EQ(zpFeedReset(f), 0);
      std::string got = byBytes ? readByBytes(f) : readByBlocks(f, 64);
      EXPECT_LE(got.size(), c.maxExpected);
      EXPECT_EQ(got, plain.substr(0, got.size()));
      EXPECT_EQ(zpFeedGetc(f), -1);
    }
  }
  // Bad padding in every last block value 0..255: never more than the data, never a crash.
  for (int last = 0; last < 256; last++) {
    std::string text = pattern(32);
    text[31] = static_cast<char>(last);
    std::string data = aesEncrypt(text, key, 16, 0);
    ZPFeed* f = open(data, 0, -1, "pad.bin");
    ASSERT_NE(f, nullptr);
    zpFileFeedSetAES128(f, key);
    ASSERT_EQ(zpFeedReset(f), 0);
    size_t expected = last >= 1 && last <= 16 ? 32 - static_cast<size_t>(last) : 32;
    EXPECT_EQ(readByBlocks(f, 32), text.substr(0, expected)) << last;
    zpFeedFree(f);
    feeds.pop_back();
  }
}

TEST_F(FileFeedTest, OffsetsBeyond4GiBInASparseFile) {
  std::string path = dir.file("big.bin");
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const int64_t far = (int64_t(1) << 32) + 12345;  // past 4 GiB
  ASSERT_EQ(ftruncate(fd, far + 64), 0);
  ASSERT_EQ(pwrite(fd, "marker-after-4GiB", 17, far), 17);
  ASSERT_EQ(pwrite(fd, "start", 5, 0), 5);
  close(fd);

  ZPFeed* f = zpFileFeedCreate(path.c_str(), 0, -1);
  ASSERT_NE(f, nullptr);
  feeds.push_back(f);
  EXPECT_EQ(zpFeedGetSize(f), far + 64);
  ASSERT_EQ(zpFeedReset(f), 0);
  zpFeedSeek(f, far, SEEK_SET);
  EXPECT_EQ(zpFeedTell(f), far);
  char buf[17];
  ASSERT_EQ(zpFeedRead(f, buf, 17), 17);
  EXPECT_EQ(std::string(buf, 17), "marker-after-4GiB");
  zpFeedSeek(f, -64, SEEK_END);
  EXPECT_EQ(zpFeedTell(f), far);
  EXPECT_EQ(zpFeedGetc(f), 'm');
  zpFeedSeek(f, 0, SEEK_SET);
  EXPECT_EQ(zpFeedGetc(f), 's');

  // A range that starts past 4 GiB.
  ZPFeed* part = zpFileFeedCreate(path.c_str(), far + 7, 10);
  ASSERT_NE(part, nullptr);
  feeds.push_back(part);
  ASSERT_EQ(zpFeedReset(part), 0);
  EXPECT_EQ(zpFeedTell(part), far + 7);
  EXPECT_EQ(readByBytes(part), std::string("after-4GiB"));
}
