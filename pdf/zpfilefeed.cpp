// Generic feed operations and the memory feed.
#include "pdf/zpfilefeed.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "pdf/zpstring.h"
#include "runtime/dvkmalloc.h"

namespace {

// Feed numbers only tell feeds apart in traces; atomic so that threads creating feeds do not race.
std::atomic<uint8_t> g_feedCounter{0};

}  // namespace

void zpFeedInit(ZPFeed* feed, uint8_t kind) {
  if (!feed) return;
  std::memset(feed, 0, sizeof(*feed));
  feed->kind = kind;
  feed->feedNumber = static_cast<uint8_t>(g_feedCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}

int zpFeedGetc(ZPFeed* feed) {
  if (!feed) return -1;
  if (feed->pushedBack) {
    feed->pushedBack = 0;
    return feed->pushedByte;
  }
  if (feed->ended) return -1;
  if (!feed->getc) return -1;
  return feed->getc(feed);
}

int64_t zpFeedRead(ZPFeed* feed, void* buffer, int64_t n) {
  if (!feed || (feed->ended && !feed->pushedBack)) return -1;
  if (!feed->read) return -1;
  if (feed->pushedBack && n > 0 && buffer) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    bytes[0] = feed->pushedByte;
    feed->pushedBack = 0;
    if (n == 1 || feed->ended) return 1;
    int64_t got = feed->read(feed, bytes + 1, n - 1);
    return got < 0 ? 1 : got + 1;
  }
  if (feed->ended) return -1;
  return feed->read(feed, buffer, n);
}

void zpFeedSeek(ZPFeed* feed, int64_t offset, int whence) {
  if (!feed) return;
  feed->pushedBack = 0;
  if (feed->seek) feed->seek(feed, offset, whence);
}

int64_t zpFeedTell(ZPFeed* feed) {
  if (!feed || !feed->tell) return 0;
  int64_t pos = feed->tell(feed);
  return feed->pushedBack ? pos - 1 : pos;
}

int zpFeedEof(ZPFeed* feed) {
  if (!feed) return 1;
  if (feed->pushedBack) return 0;
  if (feed->ended) return 1;
  if (!feed->eof) return 1;
  return feed->eof(feed) ? 1 : 0;
}

void zpFeedUngetc(ZPFeed* feed, int byte) {
  if (!feed) return;
  feed->pushedByte = static_cast<uint8_t>(byte);
  feed->pushedBack = 1;
}

int zpFeedReset(ZPFeed* feed) { return zpFeedResetTo(feed, nullptr); }

int zpFeedResetTo(ZPFeed* feed, ZPFeed* stop) {
  if (!feed || feed == stop) return 0;
  // The chain is rewound from its raw source upwards; walk it without recursion, so that a long
  // chain cannot exhaust the stack.
  ZPFeed* chain[64];
  int count = 0;
  for (ZPFeed* f = feed; f && f != stop; f = f->underlying) {
    if (count == 64) break;  // longer chains than any filter array makes: rewind the top 64
    chain[count++] = f;
  }
  for (int i = count - 1; i >= 0; --i) {
    ZPFeed* f = chain[i];
    f->pushedBack = 0;
    f->ended = 0;
    f->position = 0;
    if (f->reset) {
      int rc = f->reset(f);
      if (rc) return rc;
    }
  }
  return 0;
}

char* zpFeedReadLine(ZPFeed* feed) {
  if (!feed || zpFeedEof(feed)) return nullptr;
  for (;;) {
    int len = 0;
    for (;;) {
      if (len >= ZPFEED_LINE_SIZE - 1) break;
      int c = zpFeedGetc(feed);
      if (c == -1 || c == '\n' || c == '\r' || c == 0) break;
      feed->line[len++] = static_cast<char>(c);
    }
    feed->line[len] = 0;
    char* p = feed->line;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p) return p;
    if (zpFeedEof(feed)) return p;
  }
}

void zpFeedSetSize(ZPFeed* feed, int64_t n) {
  if (feed) feed->size = n;
}

int64_t zpFeedGetSize(ZPFeed* feed) { return feed ? feed->size : 0; }

void zpFeedFree(ZPFeed* feed) {
  if (feed && feed->free) feed->free(feed);
}

void zpFeedClose(ZPFeed* feed) {
  if (feed && feed->close) feed->close(feed);
}

ZPFeed* zpFeedReopen(ZPFeed* feed, ZPStream* stream) {
  if (!feed || !feed->reopen) return nullptr;
  return feed->reopen(feed, stream);
}

void zpFeedSetInline(ZPFeed* feed, int flag) {
  if (feed) feed->inlineData = flag ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Memory feed

namespace {

int64_t memLength(ZPMemFeed* m) { return m->string ? static_cast<int64_t>(m->string->length) : 0; }

void memEnd(ZPMemFeed* m) {
  m->header.ended = 1;
  m->readPos = 0;
}

int memGetc(ZPFeed* feed) {
  auto* m = reinterpret_cast<ZPMemFeed*>(feed);
  int64_t len = memLength(m);
  if (m->readPos >= len) return -1;
  int c = static_cast<uint8_t>(m->string->bytes[m->readPos++]);
  feed->position = m->readPos;
  if (m->readPos >= len) memEnd(m);
  return c;
}

int64_t memRead(ZPFeed* feed, void* buffer, int64_t n) {
  auto* m = reinterpret_cast<ZPMemFeed*>(feed);
  int64_t len = memLength(m);
  if (n <= 0 || !buffer) return 0;
  int64_t count = len - m->readPos;
  if (count > n) count = n;
  if (count < 0) count = 0;
  if (count) std::memcpy(buffer, m->string->bytes + m->readPos, static_cast<size_t>(count));
  m->readPos += count;
  feed->position = m->readPos;
  if (m->readPos >= len) memEnd(m);
  return count;
}

int memEof(ZPFeed* feed) {
  auto* m = reinterpret_cast<ZPMemFeed*>(feed);
  return m->readPos >= memLength(m);
}

int64_t memTell(ZPFeed* feed) { return reinterpret_cast<ZPMemFeed*>(feed)->readPos; }

void memSeek(ZPFeed*, int64_t, int) {}

int memReset(ZPFeed* feed) {
  reinterpret_cast<ZPMemFeed*>(feed)->readPos = 0;
  return 0;
}

void memClose(ZPFeed* feed) { memEnd(reinterpret_cast<ZPMemFeed*>(feed)); }

void memFree(ZPFeed* feed) {
  auto* m = reinterpret_cast<ZPMemFeed*>(feed);
  if (m->ownsString) std::free(m->string);  // a heap string is one block
  std::free(m);
}

}  // namespace

ZPFeed* zpMemFeedCreate(ZPString* string, int owns) {
  if (!string) return nullptr;
  auto* m = static_cast<ZPMemFeed*>(dvkMalloc(sizeof(ZPMemFeed), "File feed"));
  if (!m) return nullptr;
  zpFeedInit(&m->header, ZPFEED_MEMORY);
  m->header.free = memFree;
  m->header.reopen = nullptr;
  m->header.eof = memEof;
  m->header.getc = memGetc;
  m->header.read = memRead;
  m->header.seek = memSeek;
  m->header.tell = memTell;
  m->header.reset = memReset;
  m->header.close = memClose;
  m->string = string;
  m->readPos = 0;
  m->ownsString = owns ? 1 : 0;
  m->header.size = memLength(m);
  return &m->header;
}
