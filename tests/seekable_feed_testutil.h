// A seekable feed over bytes in memory, standing in for a document's file: the memory feed of
// the engine reads streams and cannot seek, which opening a document needs. Free of the test
// framework so that the fuzz targets use it too.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "pdf/zpfilefeed.h"

struct SeekableBytes {
  ZPFeed header;
  std::string bytes;
  int64_t pos;
};

inline ZPFeed* seekableFeed(const std::string& bytes) {
  auto* f = new SeekableBytes{};
  zpFeedInit(&f->header, ZPFEED_FILE);
  f->bytes = bytes;
  f->header.size = static_cast<int64_t>(bytes.size());
  f->header.getc = [](ZPFeed* feed) {
    auto* m = reinterpret_cast<SeekableBytes*>(feed);
    return m->pos < static_cast<int64_t>(m->bytes.size()) ? static_cast<unsigned char>(m->bytes[m->pos++]) : -1;
  };
  f->header.read = [](ZPFeed* feed, void* buffer, int64_t n) -> int64_t {
    auto* m = reinterpret_cast<SeekableBytes*>(feed);
    int64_t left = static_cast<int64_t>(m->bytes.size()) - m->pos;
    if (left <= 0) return -1;
    n = std::min(n, left);
    memcpy(buffer, m->bytes.data() + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
  };
  f->header.eof = [](ZPFeed* feed) {
    auto* m = reinterpret_cast<SeekableBytes*>(feed);
    return m->pos >= static_cast<int64_t>(m->bytes.size()) ? 1 : 0;
  };
  f->header.seek = [](ZPFeed* feed, int64_t offset, int whence) {
    auto* m = reinterpret_cast<SeekableBytes*>(feed);
    int64_t size = static_cast<int64_t>(m->bytes.size());
    int64_t base = whence == SEEK_END ? size : whence == SEEK_CUR ? m->pos : 0;
    m->pos = std::clamp<int64_t>(base + offset, 0, size);
  };
  f->header.tell = [](ZPFeed* feed) { return reinterpret_cast<SeekableBytes*>(feed)->pos; };
  f->header.reset = [](ZPFeed* feed) {
    reinterpret_cast<SeekableBytes*>(feed)->pos = 0;
    return 0;
  };
  f->header.free = [](ZPFeed* feed) { delete reinterpret_cast<SeekableBytes*>(feed); };
  return &f->header;
}

