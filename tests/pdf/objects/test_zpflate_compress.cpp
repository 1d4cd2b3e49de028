// Flate compression: what it writes inflates (by zlib itself) to the bytes given, whatever the size
// and however the source hands them over; failures of the source or the sink come back as errors.
#include <gtest/gtest.h>
#include <zlib.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>
#include "pdf/zpflate.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "testutil.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Inflates a whole zlib stream; fails the test when it is not one.
Bytes inflateAll(const uint8_t* data, size_t n, size_t expected) {
  Bytes out(expected + 1);
  uLongf size = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &size, data, static_cast<uLong>(n)), Z_OK);
  out.resize(size);
  return out;
}

// A mebibyte that compresses: repeated text with a counter, and a stretch of noise.
Bytes sampleBytes() {
  Bytes bytes;
  bytes.reserve(1 << 20);
  uint32_t state = 12345;
  while (bytes.size() < (1u << 20)) {
    if ((bytes.size() / 4096) % 8 == 7) {
      state = state * 1103515245u + 12345u;
      bytes.push_back(static_cast<uint8_t>(state >> 16));
    } else {
      std::string line = "BT /F1 12 Tf 72 " + std::to_string(bytes.size() % 700) + " Td (text) Tj ET\n";
      bytes.insert(bytes.end(), line.begin(), line.end());
    }
  }
  bytes.resize(1 << 20);
  return bytes;
}

struct BufferGuard {
  DVKBuffer buffer{};
  ~BufferGuard() { free(buffer.data); }
  const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(buffer.data); }
  size_t size() const { return static_cast<size_t>(buffer.length); }
};

TEST(ZPFlateCompress, RoundTripsEmptyAndLargeInputAtEveryLevel) {
  ScopedGlobal g;
  const Bytes large = sampleBytes();
  const Bytes empty;
  const int levels[] = {ZPFLATE_DEFAULT_LEVEL, 0, 1, 9};
  for (int level : levels) {
    SCOPED_TRACE(level);
    BufferGuard none;
    ASSERT_EQ(zpFlateCompress(nullptr, 0, &none.buffer, level), 0);
    ASSERT_GT(none.size(), 0u);  // an empty input is still a whole zlib stream
    EXPECT_EQ(inflateAll(none.data(), none.size(), 0), empty);

    BufferGuard packed;
    ASSERT_EQ(zpFlateCompress(large.data(), large.size(), &packed.buffer, level), 0);
    EXPECT_EQ(inflateAll(packed.data(), packed.size(), large.size()), large);
    if (level != 0) {
      EXPECT_LT(packed.size(), large.size() / 4);
    }
  }
}

TEST(ZPFlateCompress, AppendsToWhatTheBufferHolds) {
  ScopedGlobal g;
  BufferGuard out;
  ASSERT_EQ(dvkBufferAppend(&out.buffer, "head", 4), 0);
  const std::string text = "stream data";
  ASSERT_EQ(zpFlateCompress(text.data(), text.size(), &out.buffer, ZPFLATE_DEFAULT_LEVEL), 0);
  ASSERT_GT(out.size(), 4u);
  EXPECT_EQ(std::string(out.buffer.data, 4), "head");
  Bytes back = inflateAll(out.data() + 4, out.size() - 4, text.size());
  EXPECT_EQ(std::string(back.begin(), back.end()), text);
}

// A thread keeps its last compressor for the next call: what a reused one writes must be what a
// new one writes (in a thread that never compressed before), never a stream that leans on the
// earlier data.
TEST(ZPFlateCompress, AReusedCompressorWritesWhatANewOneWrites) {
  ScopedGlobal g;
  auto content = [](const char* word, int lines) {
    std::string text;
    for (int i = 0; i < lines; i++) text += "BT /F1 9 Tf 40 " + std::to_string(800 - i) + " Td (" + word + ") Tj ET\n";
    return text;
  };
  const std::string first = content("the quick brown fox", 60);
  const std::string second = content("the quick brown fox jumps", 58);  // the same window size
  auto fresh = [](const std::string& text, int level) {
    Bytes bytes;
    std::thread([&] {
      BufferGuard out;
      ASSERT_EQ(zpFlateCompress(text.data(), text.size(), &out.buffer, level), 0);
      bytes.assign(out.data(), out.data() + out.size());
    }).join();
    return bytes;
  };
  struct Case {
    const char* what;
    int firstLevel, secondLevel;
  } cases[] = {{"same settings: the compressor is reset", 6, 6}, {"another level: a new compressor", 9, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BufferGuard before, after;
    ASSERT_EQ(zpFlateCompress(first.data(), first.size(), &before.buffer, c.firstLevel), 0);
    ASSERT_EQ(zpFlateCompress(second.data(), second.size(), &after.buffer, c.secondLevel), 0);
    EXPECT_EQ(Bytes(after.data(), after.data() + after.size()), fresh(second, c.secondLevel));
    Bytes back = inflateAll(after.data(), after.size(), second.size());
    EXPECT_EQ(std::string(back.begin(), back.end()), second);
  }
}

TEST(ZPFlateCompress, RefusesBadArguments) {
  ScopedGlobal g;
  BufferGuard out;
  const char byte = 'x';
  struct Case {
    const char* what;
    const void* in;
    size_t n;
    DVKBuffer* out;
    int level;
  } cases[] = {
      {"no output", &byte, 1, nullptr, ZPFLATE_DEFAULT_LEVEL},
      {"no input for a count", nullptr, 5, &out.buffer, ZPFLATE_DEFAULT_LEVEL},
      {"level above 9", &byte, 1, &out.buffer, 10},
      {"level below -1", &byte, 1, &out.buffer, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dvkErrorClear();
    EXPECT_EQ(zpFlateCompress(c.in, c.n, c.out, c.level), DVK_ERR_INVALID_ARG);
    EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_INVALID_ARG);
  }
  EXPECT_EQ(out.size(), 0u);
}

// A source that hands out at most `piece` bytes a call, and a sink that can be made to fail.
struct Pipe {
  const Bytes* in = nullptr;
  size_t at = 0;
  size_t piece = 0;
  Bytes out{};
  int failReadAt = -1;   // read call that fails
  int failWriteAt = -1;  // write call that fails
  int reads = 0;
  int writes = 0;
};

int64_t pipeRead(void* user, uint8_t* buffer, size_t size) {
  auto* p = static_cast<Pipe*>(user);
  if (p->reads++ == p->failReadAt) {
    DVKERR(DVK_ERR_READ_FAILED, "%s", "test source");
    return -1;
  }
  size_t n = std::min({size, p->piece, p->in->size() - p->at});
  std::copy(p->in->begin() + static_cast<std::ptrdiff_t>(p->at), p->in->begin() + static_cast<std::ptrdiff_t>(p->at + n),
            buffer);
  p->at += n;
  return static_cast<int64_t>(n);
}

int pipeWrite(void* user, const uint8_t* bytes, size_t n) {
  auto* p = static_cast<Pipe*>(user);
  if (p->writes++ == p->failWriteAt) {
    DVKERR(DVK_ERR_WRITE_FAILED, "%s", "test sink");
    return DVK_ERR_WRITE_FAILED;
  }
  p->out.insert(p->out.end(), bytes, bytes + n);
  return 0;
}

TEST(ZPFlateCompress, StreamsFromShortReadsAndCountsBothSides) {
  ScopedGlobal g;
  const Bytes large = sampleBytes();
  // Short reads are not the end of the data: only an empty read is.
  Pipe pipe;
  pipe.in = &large;
  pipe.piece = 1000;
  int64_t inSize = -1, outSize = -1;
  ASSERT_EQ(zpFlateCompressStream(pipeRead, pipeWrite, &pipe, 6, &inSize, &outSize), 0);
  EXPECT_EQ(inSize, static_cast<int64_t>(large.size()));
  EXPECT_EQ(outSize, static_cast<int64_t>(pipe.out.size()));
  EXPECT_EQ(inflateAll(pipe.out.data(), pipe.out.size(), large.size()), large);
}

TEST(ZPFlateCompress, SourceAndSinkFailuresComeBack) {
  ScopedGlobal g;
  const Bytes large = sampleBytes();
  struct Case {
    const char* what;
    int failReadAt;
    int failWriteAt;
    int code;
  } cases[] = {
      {"first read", 0, -1, DVK_ERR_READ_FAILED},
      {"later read", 5, -1, DVK_ERR_READ_FAILED},
      {"first write", -1, 0, DVK_ERR_WRITE_FAILED},
      {"later write", -1, 3, DVK_ERR_WRITE_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dvkErrorClear();
    Pipe pipe;
    pipe.in = &large;
    pipe.piece = 32768;
    pipe.failReadAt = c.failReadAt;
    pipe.failWriteAt = c.failWriteAt;
    int64_t inSize = -1, outSize = -1;
    EXPECT_EQ(zpFlateCompressStream(pipeRead, pipeWrite, &pipe, ZPFLATE_DEFAULT_LEVEL, &inSize, &outSize), c.code);
    EXPECT_EQ(dvkErrorGetCode(), c.code);
    // Counts are given only for a whole stream.
    EXPECT_EQ(inSize, 0);
    EXPECT_EQ(outSize, 0);
  }
}

}  // namespace
