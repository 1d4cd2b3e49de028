// Helpers shared by the stream decoder tests: a raw byte source feed, reading a chain to its end, and
// outside tools (Ghostscript's encode filters, qpdf) that make the encoded data at test time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/zpfilefeed.h"
#include "testutil.h"
#include "tool_testutil.h"

using Bytes = std::vector<uint8_t>;

// A raw source over bytes that gives at most maxChunk bytes per read and counts what was taken.
struct SourceFeed {
  ZPFeed h;
  Bytes data;
  size_t pos = 0;
  size_t maxChunk = SIZE_MAX;
};

inline ZPFeed* makeSource(const Bytes& data, size_t maxChunk = SIZE_MAX) {
  auto* s = new SourceFeed();
  zpFeedInit(&s->h, 200);
  s->data = data;
  s->maxChunk = maxChunk;
  s->h.size = static_cast<int64_t>(data.size());
  s->h.free = [](ZPFeed* f) { delete reinterpret_cast<SourceFeed*>(f); };
  s->h.getc = [](ZPFeed* f) -> int {
    auto* s = reinterpret_cast<SourceFeed*>(f);
    return s->pos < s->data.size() ? s->data[s->pos++] : -1;
  };
  s->h.read = [](ZPFeed* f, void* buffer, int64_t n) -> int64_t {
    auto* s = reinterpret_cast<SourceFeed*>(f);
    size_t left = s->data.size() - s->pos;
    size_t take = static_cast<size_t>(n) < left ? static_cast<size_t>(n) : left;
    if (take > s->maxChunk) take = s->maxChunk;
    if (take == 0) return -1;
    memcpy(buffer, s->data.data() + s->pos, take);
    s->pos += take;
    return static_cast<int64_t>(take);
  };
  s->h.eof = [](ZPFeed* f) -> int {
    auto* s = reinterpret_cast<SourceFeed*>(f);
    return s->pos >= s->data.size();
  };
  s->h.tell = [](ZPFeed* f) -> int64_t { return static_cast<int64_t>(reinterpret_cast<SourceFeed*>(f)->pos); };
  s->h.reset = [](ZPFeed* f) -> int {
    reinterpret_cast<SourceFeed*>(f)->pos = 0;
    return 0;
  };
  s->h.reopen = [](ZPFeed* f, ZPStream*) -> ZPFeed* {
    auto* s = reinterpret_cast<SourceFeed*>(f);
    return makeSource(s->data, s->maxChunk);
  };
  return &s->h;
}

inline size_t sourcePos(ZPFeed* feed) {
  while (feed->underlying) feed = feed->underlying;
  return reinterpret_cast<SourceFeed*>(feed)->pos;
}

// Frees a chain from its top feed down.
inline void freeChain(ZPFeed* top) {
  while (top) {
    ZPFeed* under = top->underlying;
    zpFeedFree(top);
    top = under;
  }
}

// Resets the chain and reads it to its end in reads of chunk bytes (0: byte by byte with getc).
// Stops after maxBytes so that a decoder that never ends fails the test instead of hanging it.
inline Bytes readAll(ZPFeed* top, size_t chunk = 4096, size_t maxBytes = size_t(1) << 28) {
  Bytes out;
  if (zpFeedReset(top) != 0) return out;
  if (chunk == 0) {
    for (;;) {
      int c = zpFeedGetc(top);
      if (c < 0 || out.size() >= maxBytes) break;
      out.push_back(static_cast<uint8_t>(c));
    }
    return out;
  }
  std::vector<uint8_t> buffer(chunk);
  for (;;) {
    int64_t n = zpFeedRead(top, buffer.data(), static_cast<int64_t>(chunk));
    if (n <= 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    if (out.size() >= maxBytes) break;
  }
  return out;
}

// Reads what a feed still has, without a reset (for feeds whose reset reported an error).
inline Bytes readRest(ZPFeed* feed, size_t maxBytes = size_t(1) << 28) {
  Bytes out;
  uint8_t buffer[4096];
  for (;;) {
    int64_t n = zpFeedRead(feed, buffer, sizeof buffer);
    if (n <= 0) break;
    out.insert(out.end(), buffer, buffer + n);
    if (out.size() >= maxBytes) break;
  }
  return out;
}

inline Bytes toBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes readFileBytes(const std::string& path) { return toBytes(readFile(path)); }

inline void writeFileBytes(const std::string& path, const Bytes& data) {
  writeFile(path, std::string(data.begin(), data.end()));
}

// Encodes input through a PostScript encode filter of Ghostscript, e.g. "/ASCII85Encode" or
// "<< /Predictor 12 /Columns 4 >> /FlateEncode". Empty when Ghostscript fails.
inline Bytes gsEncode(const TempDir& dir, const Bytes& input, const std::string& filter) {
  std::string in = dir.file("gs-in.bin"), out = dir.file("gs-out.bin"), ps = dir.file("gs-enc.ps");
  writeFileBytes(in, input);
  std::remove(out.c_str());
  std::ofstream p(ps);
  p << "/inf (" << in << ") (r) file def\n"
    << "/outf (" << out << ") (w) file " << filter << " filter def\n"
    << "/buf 4096 string def\n"
    << "{ inf buf readstring exch outf exch writestring not { exit } if } loop\n"
    << "outf closefile\n";
  p.close();
  std::string command = "gs -q -dNOSAFER -dNODISPLAY -dBATCH -dNOPAUSE " + ps + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return Bytes();
  return readFileBytes(out);
}

// Deterministic test bytes: smooth ramps with some noise, so that every PNG filter type gets chosen.
inline Bytes patternBytes(size_t n, uint32_t seed = 1) {
  Bytes b(n);
  uint32_t x = seed * 2654435761u + 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    uint8_t noise = static_cast<uint8_t>((x >> 16) & 0x0F);
    b[i] = static_cast<uint8_t>((i * 7 / 3) + ((i / 97) % 5 == 0 ? noise * 13 : noise));
  }
  return b;
}

#ifdef DECODER_TEST_DICTS
#include "pdf/objects/file_testutil.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"

// A file record whose pool holds decode-parameter dictionaries made by the test.
struct DictDoc {
  ScopedObjects objects;
  int status = objects.status;
  ScopedFile record;
  ZPDoc* doc = status == 0 && record.status == 0 ? record.doc : nullptr;
  ZPDict* dict() { return zpDictCreate(doc); }
  static void putInt(ZPDict* d, const char* key, int32_t n) {
    ZPObj v;
    zpDictPut(d, zpNameIntern(key), zpObjSetInt(n, &v));
  }
  static void putBool(ZPDict* d, const char* key, bool b) {
    ZPObj v;
    zpDictPut(d, zpNameIntern(key), zpObjSetBool(b, &v));
  }
  static void putName(ZPDict* d, const char* key, const char* name) {
    ZPObj v;
    zpDictPut(d, zpNameIntern(key), zpObjSetName(name, &v));
  }
};
#endif
