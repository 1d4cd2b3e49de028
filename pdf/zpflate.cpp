// Flate decoder feed (zlib inflate) with the PNG and TIFF predictors, and the output bound shared by
// every decoder feed.
#include "pdf/zpflate.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"

// ---- Output bound ----------------------------------------------------------------------------

namespace {
thread_local int64_t t_outputLimit = ZPDECODER_DEFAULT_OUTPUT_LIMIT;
}

int64_t zpDecoderSetOutputLimit(int64_t limit) {
  int64_t previous = t_outputLimit;
  t_outputLimit = limit > 0 ? limit : ZPDECODER_DEFAULT_OUTPUT_LIMIT;
  return previous;
}

int64_t zpDecoderGetOutputLimit() { return t_outputLimit; }

// ---- Predictor rows --------------------------------------------------------------------------

namespace {

inline int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  if (pb <= pc) return b;
  return c;
}

// Bits [bit, bit + width) of a row, most significant first.
inline uint32_t getBits(const uint8_t* row, int64_t bit, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i, ++bit) v = (v << 1) | ((row[bit >> 3] >> (7 - (bit & 7))) & 1);
  return v;
}

inline void putBits(uint8_t* row, int64_t bit, int width, uint32_t v) {
  for (int i = width - 1; i >= 0; --i, ++bit) {
    uint8_t mask = static_cast<uint8_t>(0x80 >> (bit & 7));
    if ((v >> i) & 1)
      row[bit >> 3] |= mask;
    else
      row[bit >> 3] &= static_cast<uint8_t>(~mask);
  }
}

}  // namespace

void zpPNGUnfilterRow(int tag, uint8_t* row, const uint8_t* prev, int64_t n, int bpp) {
  if (!row || !prev || n <= 0) return;
  if (bpp < 1) bpp = 1;
  switch (tag) {
    case 0:
      break;
    case 1:
      for (int64_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      for (int64_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
      break;
    case 3:
      for (int64_t i = 0; i < n; ++i) {
        int left = i >= bpp ? row[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + ((left + prev[i]) >> 1));
      }
      break;
    case 4:
      for (int64_t i = 0; i < n; ++i) {
        int left = i >= bpp ? row[i - bpp] : 0;
        int upLeft = i >= bpp ? prev[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + paeth(left, prev[i], upLeft));
      }
      break;
    default:
      // An unknown filter type: the row is kept as it came, its first byte cleared.
      row[0] = 0;
      break;
  }
}

void zpTIFFUnpredictRow(uint8_t* row, int64_t columns, int colors, int bpc) {
  if (!row || columns <= 1 || colors < 1 || bpc < 1 || bpc > 16) return;
  int64_t samples = columns * colors;
  if (bpc == 8) {
    for (int64_t i = colors; i < samples; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - colors]);
  } else if (bpc == 16) {
    for (int64_t i = colors; i < samples; ++i) {
      unsigned left = (row[2 * (i - colors)] << 8) | row[2 * (i - colors) + 1];
      unsigned v = ((row[2 * i] << 8) | row[2 * i + 1]) + left;
      row[2 * i] = static_cast<uint8_t>(v >> 8);
      row[2 * i + 1] = static_cast<uint8_t>(v);
    }
  } else {
    // Components narrower (or other than) a byte: add each to the one a pixel to its left.
    uint32_t mask = (1u << bpc) - 1;
    for (int64_t i = colors; i < samples; ++i) {
      uint32_t v = (getBits(row, i * bpc, bpc) + getBits(row, (i - colors) * bpc, bpc)) & mask;
      putBits(row, i * bpc, bpc, v);
    }
  }
}

// ---- Flate feed ------------------------------------------------------------------------------

namespace {

// The in/out buffer: kIn bytes of input, then kOut bytes of output. Content is scanned from the
// output a byte at a time, so a larger output means fewer calls into zlib per byte.
constexpr int kIn = 4096;
constexpr int kOut = 16384;

struct FlateFeed {
  ZPFeed h;
  z_stream zs;
  uint8_t* io;            // kIn bytes of input, then kOut bytes of output
  uint8_t started;
  uint8_t zInit;          // inflateInit succeeded
  uint8_t inputFinished;  // no more inflated output will come
  uint8_t sourceEnded;    // the underlying feed gave its last byte
  ZPFlateParams params;
  int64_t rowLength;      // bytes of one row, without the PNG tag
  int bytesPerPixel;
  uint8_t* row;           // tag byte then rowLength bytes
  uint8_t* prevRow;
  int64_t rowFill;        // bytes of the current row (after its tag) that are valid
  int64_t rowPos;         // next byte of the current row to deliver
  uint8_t* outPtr;        // inflated bytes not yet taken
  int outLeft;
  int64_t delivered;
  int64_t limit;
  uint8_t limitHit;
};

voidpf zAlloc(voidpf, uInt items, uInt size) {
  if (size && items > SIZE_MAX / size) return Z_NULL;
  return dvkMalloc(static_cast<size_t>(items) * size, "Zalloc");
}

void zFree(voidpf, voidpf block) { std::free(block); }

bool passThrough(const FlateFeed* f) { return f->h.underlying && f->h.underlying->kind == ZPFEED_LZW; }

void releaseBuffers(FlateFeed* f) {
  if (f->zInit) inflateEnd(&f->zs);
  f->zInit = 0;
  std::free(f->io);
  std::free(f->row);
  std::free(f->prevRow);
  f->io = f->row = f->prevRow = nullptr;
  f->outPtr = nullptr;
  f->outLeft = 0;
  f->started = 0;
}

// Input read at a time: one byte for inline data, whose end only the decoder knows, so that nothing
// after it is taken from the content; the flag is set after the feed is reset, so it is read here.
int chunkOf(const FlateFeed* f) { return f->h.inlineData ? 1 : kIn; }

// Produces more inflated bytes into the output half: their count, 0 at the end, -1 on an error met
// before any byte of this fill.
int fill(FlateFeed* f) {
  if (f->inputFinished || !f->io) return 0;
  uint8_t* in = f->io;
  uint8_t* out = f->io + kIn;
  if (passThrough(f)) {
    // LZW output needs no inflating: only the predictor is undone here.
    int64_t n = zpFeedRead(f->h.underlying, out, chunkOf(f));
    if (n <= 0) {
      f->inputFinished = 1;
      return 0;
    }
    f->h.position += n;
    f->outPtr = out;
    f->outLeft = static_cast<int>(n);
    return f->outLeft;
  }
  for (;;) {
    if (f->zs.avail_in == 0 && !f->sourceEnded) {
      int64_t n = zpFeedRead(f->h.underlying, in, chunkOf(f));
      if (n <= 0) {
        f->sourceEnded = 1;
      } else {
        f->zs.next_in = in;
        f->zs.avail_in = static_cast<uInt>(n);
        f->h.position += n;
      }
    }
    f->zs.next_out = out;
    f->zs.avail_out = kOut;
    int rc = inflate(&f->zs, Z_NO_FLUSH);
    int produced = kOut - static_cast<int>(f->zs.avail_out);
    f->outPtr = out;
    f->outLeft = produced;
    if (rc == Z_STREAM_END) {
      f->inputFinished = 1;
      return produced;
    }
    if (rc == Z_OK || rc == Z_BUF_ERROR) {
      if (produced > 0) return produced;
      if (f->sourceEnded && f->zs.avail_in == 0) {
        // Truncated data ends quietly.
        f->inputFinished = 1;
        return 0;
      }
      continue;
    }
    // Damaged data: what was inflated is kept and the data ends there.
    f->inputFinished = 1;
    if (produced > 0) return produced;
    DVKERR(DVK_ERR_SYSTEM, "ZLib Inflate: %d %s", rc, f->zs.msg ? f->zs.msg : "");
    return -1;
  }
}

// Up to n inflated bytes (before the predictor); the count, 0 at the end.
int64_t rawRead(FlateFeed* f, uint8_t* buffer, int64_t n) {
  int64_t got = 0;
  while (got < n) {
    if (f->outLeft <= 0) {
      int r = fill(f);
      if (r <= 0) break;
    }
    int64_t take = n - got;
    if (take > f->outLeft) take = f->outLeft;
    std::memcpy(buffer + got, f->outPtr, static_cast<size_t>(take));
    f->outPtr += take;
    f->outLeft -= static_cast<int>(take);
    got += take;
  }
  return got;
}

// Reads the next row and undoes its prediction; false at the end of the data.
bool nextRow(FlateFeed* f) {
  bool png = f->params.predictor >= 10;
  std::memcpy(f->prevRow, f->row, static_cast<size_t>(f->rowLength + 1));
  int64_t want = f->rowLength + (png ? 1 : 0);
  uint8_t* dest = png ? f->row : f->row + 1;
  int64_t got = rawRead(f, dest, want);
  if (got <= 0 || (png && got == 1)) return false;
  int64_t dataBytes = png ? got - 1 : got;
  if (dataBytes < f->rowLength) std::memset(f->row + 1 + dataBytes, 0, static_cast<size_t>(f->rowLength - dataBytes));
  if (png) {
    zpPNGUnfilterRow(f->row[0], f->row + 1, f->prevRow + 1, f->rowLength, f->bytesPerPixel);
  } else if (f->params.predictor == 2) {
    zpTIFFUnpredictRow(f->row + 1, f->params.columns, f->params.colors, f->params.bitsPerComponent);
  }
  f->rowFill = dataBytes;
  f->rowPos = 0;
  return true;
}

// Ends the data at the output bound.
int64_t roomLeft(FlateFeed* f, int64_t n) {
  int64_t room = f->limit - f->delivered;
  if (n <= room) return n;
  if (!f->limitHit) {
    f->limitHit = 1;
    // The data does not end here: whoever reads the feed to its end must learn it was cut.
    f->h.failure = DVK_ERR_LIMIT_CHECK;
    DVKERR(DVK_ERR_LIMIT_CHECK, "Decoded data exceeds the limit of %lld bytes", static_cast<long long>(f->limit));
  }
  return room > 0 ? room : 0;
}

int64_t flateRead(ZPFeed* feed, void* buffer, int64_t n) {
  auto* f = reinterpret_cast<FlateFeed*>(feed);
  if (!buffer || n <= 0) return 0;
  if (!f->started) return -1;
  int64_t asked = n;
  n = roomLeft(f, n);
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  if (f->params.predictor <= 1) {
    got = rawRead(f, out, n);
  } else {
    while (got < n) {
      if (f->rowPos >= f->rowFill && !nextRow(f)) break;
      int64_t take = f->rowFill - f->rowPos;
      if (take > n - got) take = n - got;
      std::memcpy(out + got, f->row + 1 + f->rowPos, static_cast<size_t>(take));
      f->rowPos += take;
      got += take;
    }
  }
  f->delivered += got;
  // A short count means the data (or the room under the bound) has run out.
  if (got < asked) f->h.ended = 1;
  return got;
}

int flateGetc(ZPFeed* feed) {
  // Content streams are scanned a byte at a time: take a byte of the inflated half directly while
  // there is one and no predictor or bound stands in the way.
  auto* f = reinterpret_cast<FlateFeed*>(feed);
  if (f->started && f->params.predictor <= 1 && f->outLeft > 0 && f->delivered < f->limit) {
    f->outLeft--;
    f->delivered++;
    return *f->outPtr++;
  }
  uint8_t c;
  return flateRead(feed, &c, 1) == 1 ? c : -1;
}

int64_t flateScan(ZPFeed* feed, const uint8_t* set, char* out, int64_t max) {
  auto* f = reinterpret_cast<FlateFeed*>(feed);
  int64_t count = 0;
  while (count < max) {
    if (f->started && f->params.predictor <= 1 && f->outLeft > 0) {
      // As flateGetc, over the whole inflated half.
      int64_t avail = f->limit - f->delivered;
      if (avail > f->outLeft) avail = f->outLeft;
      if (avail > max - count) avail = max - count;
      const uint8_t* end = f->outPtr + (avail > 0 ? avail : 0);
      const uint8_t* p = zpFeedScanRun(f->outPtr, end, set, out ? out + count : nullptr);
      int64_t passed = p - f->outPtr;
      count += passed;
      f->outPtr += passed;
      f->outLeft -= static_cast<int>(passed);
      f->delivered += passed;
      if (p < end || count >= max) return count;
    }
    if (f->h.ended) return count;
    int c = flateGetc(feed);
    if (c < 0) return count;
    if (!set[c]) {
      zpFeedUngetc(feed, c);
      return count;
    }
    if (out) out[count] = static_cast<char>(c);
    count++;
  }
  return count;
}

// The inflated bytes not yet taken, as flateScan takes them, while no predictor stands between.
const uint8_t* flateWindow(ZPFeed* feed, int64_t* available) {
  auto* f = reinterpret_cast<FlateFeed*>(feed);
  if (!f->started || f->params.predictor > 1 || f->outLeft <= 0) return nullptr;
  int64_t avail = f->limit - f->delivered;
  if (avail > f->outLeft) avail = f->outLeft;
  if (avail <= 0) return nullptr;
  *available = avail;
  return f->outPtr;
}

void flatePass(ZPFeed* feed, int64_t n) {
  auto* f = reinterpret_cast<FlateFeed*>(feed);
  f->outPtr += n;
  f->outLeft -= static_cast<int>(n);
  f->delivered += n;
}

int flateEof(ZPFeed* feed) {
  auto* f = reinterpret_cast<FlateFeed*>(feed);
  if (f->h.ended) return 1;
  if (!f->started) return 1;
  if (!f->inputFinished) return 0;
  if (f->outLeft > 0) return 0;
  return f->params.predictor > 1 ? f->rowPos >= f->rowFill : 1;
}

void flateSeek(ZPFeed*, int64_t, int) {}

int64_t flateTell(ZPFeed* feed) { return feed->position; }

void flateClose(ZPFeed* feed) {
  auto* f = reinterpret_cast<FlateFeed*>(feed);
  releaseBuffers(f);
  f->h.ended = 1;
}

void flateFree(ZPFeed* feed) {
  if (!feed) return;
  auto* f = reinterpret_cast<FlateFeed*>(feed);
  releaseBuffers(f);
  std::free(f);
}

ZPFeed* flateReopen(ZPFeed* feed, ZPStream* stream) {
  auto* f = reinterpret_cast<FlateFeed*>(feed);
  ZPFeed* under = zpFeedReopen(f->h.underlying, stream);
  if (!under) return nullptr;
  ZPFeed* copy = zpFlateFeedCreateParams(under, f->h.size, &f->params);
  if (!copy) zpFeedFree(under);
  return copy;
}

}  // namespace

int zpFlateFeedReset(ZPFeed* feed) {
  if (!feed || feed->kind != ZPFEED_FLATE) return 0;
  auto* f = reinterpret_cast<FlateFeed*>(feed);
  if (f->started || f->io) releaseBuffers(f);
  f->io = static_cast<uint8_t*>(dvkMalloc(kIn + kOut, "Flate in/out buff"));
  if (!f->io) return DVK_ERR_NO_MEMORY;
  if (f->params.predictor > 1) {
    size_t rowBytes = static_cast<size_t>(f->rowLength + 5);
    f->row = static_cast<uint8_t*>(dvkCalloc(rowBytes, "Flate scanline"));
    f->prevRow = static_cast<uint8_t*>(dvkCalloc(rowBytes, "Flate prevScanLine"));
    if (!f->row || !f->prevRow) {
      releaseBuffers(f);
      return DVK_ERR_NO_MEMORY;
    }
  }
  std::memset(&f->zs, 0, sizeof f->zs);
  if (!passThrough(f)) {
    f->zs.zalloc = zAlloc;
    f->zs.zfree = zFree;
    f->zs.opaque = Z_NULL;
    int rc = inflateInit(&f->zs);
    if (rc != Z_OK) {
      DVKERR(DVK_ERR_SYSTEM, "ZLib Inflate: %s", f->zs.msg ? f->zs.msg : zError(rc));
      releaseBuffers(f);
      return DVK_ERR_SYSTEM;
    }
    // The check value is not computed: the bytes inflated before a wrong one are kept anyway, as
    // readers keep them, and working it out was a third of the cost of inflating page contents.
    inflateValidate(&f->zs, 0);
    f->zInit = 1;
  }
  f->started = 1;
  f->inputFinished = 0;
  f->sourceEnded = 0;
  f->outPtr = nullptr;
  f->outLeft = 0;
  f->rowFill = 0;
  f->rowPos = 0;
  f->delivered = 0;
  f->limitHit = 0;
  f->h.failure = 0;
  f->h.ended = 0;
  return 0;
}

void zpFlateParamsDefault(ZPFlateParams* params) {
  if (!params) return;
  params->predictor = 1;
  params->colors = 1;
  params->bitsPerComponent = 8;
  params->columns = 1;
}

ZPFeed* zpFlateFeedCreateParams(ZPFeed* underlying, int64_t size, const ZPFlateParams* given) {
  ZPFlateParams p;
  zpFlateParamsDefault(&p);
  if (given && given->predictor != 1) {
    p = *given;
    // Colors and BitsPerComponent are byte-sized values.
    p.colors &= 0xFF;
    p.bitsPerComponent &= 0xFF;
  }
  int64_t rowLength = 0;
  int bytesPerPixel = 1;
  if (p.predictor > 1) {
    if (p.columns > 0 && p.colors > 0 && p.bitsPerComponent > 0 && p.bitsPerComponent <= 16)
      rowLength = (int64_t(p.bitsPerComponent) * p.columns * p.colors + 7) / 8;
    // A row is bounded by the output bound: longer rows cannot be delivered anyway.
    if (rowLength <= 0 || rowLength > zpDecoderGetOutputLimit() || rowLength > (int64_t(1) << 30)) {
      DVKERR(DVK_ERR_LIMIT_CHECK, "Bad Flate decode parameters");
      return nullptr;
    }
    bytesPerPixel = (p.bitsPerComponent * p.colors + 7) / 8;
  } else {
    p.predictor = 1;
  }
  auto* f = static_cast<FlateFeed*>(dvkCalloc(sizeof(FlateFeed), "Flate Feed"));
  if (!f) return nullptr;
  zpFeedInit(&f->h, ZPFEED_FLATE);
  f->h.free = flateFree;
  f->h.reopen = flateReopen;
  f->h.eof = flateEof;
  f->h.getc = flateGetc;
  f->h.scan = flateScan;
  f->h.window = flateWindow;
  f->h.pass = flatePass;
  f->h.read = flateRead;
  f->h.seek = flateSeek;
  f->h.tell = flateTell;
  f->h.reset = zpFlateFeedReset;
  f->h.close = flateClose;
  f->h.size = size;
  f->h.underlying = underlying;
  f->h.start = zpFeedTell(underlying);
  f->params = p;
  f->rowLength = rowLength;
  f->bytesPerPixel = bytesPerPixel;
  f->limit = zpDecoderGetOutputLimit();
  return &f->h;
}

// ---- Compression -------------------------------------------------------------------------------

namespace {

constexpr size_t kDeflateChunk = 32768;
// zlib's look-ahead (MIN_LOOKAHEAD): a window this much larger than the data holds all of it.
constexpr size_t kLookahead = 262;
// Above this the data is compressed chunk by chunk (zlib counts in 32-bit units).
constexpr size_t kOneCallLimit = size_t(1) << 30;

// The compressor of this thread's last one-call compression, kept for the next: a save compresses
// a stream for each page it writes again, and a reset state compresses exactly as a new one with
// the same settings does, without allocating and clearing its window and tables again.
struct ReusedDeflate {
  z_stream z{};
  int level = 0, windowBits = 0;
  bool live = false;
  ~ReusedDeflate() { drop(); }
  void drop() {
    if (live) deflateEnd(&z);
    live = false;
  }
  // A state for the settings, reset or made; nullptr when zlib cannot make one.
  z_stream* take(int wantLevel, int wantWindowBits) {
    if (live && level == wantLevel && windowBits == wantWindowBits && deflateReset(&z) == Z_OK) return &z;
    drop();
    z = z_stream{};
    if (deflateInit2(&z, wantLevel, Z_DEFLATED, wantWindowBits, wantWindowBits - 7, Z_DEFAULT_STRATEGY) != Z_OK)
      return nullptr;
    live = true;
    level = wantLevel;
    windowBits = wantWindowBits;
    return &z;
  }
};
thread_local ReusedDeflate t_deflate;

struct MemorySource {
  const uint8_t* bytes;
  size_t left;
  DVKBuffer* out;
};

int64_t readMemory(void* user, uint8_t* buffer, size_t size) {
  auto* source = static_cast<MemorySource*>(user);
  size_t n = source->left < size ? source->left : size;
  if (n) memcpy(buffer, source->bytes, n);
  source->bytes += n;
  source->left -= n;
  return static_cast<int64_t>(n);
}

int appendToBuffer(void* user, const uint8_t* bytes, size_t n) {
  auto* source = static_cast<MemorySource*>(user);
  if (dvkBufferAppend(source->out, bytes, n) != 0) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpFlateCompress");
    return DVK_ERR_NO_MEMORY;
  }
  return 0;
}

}  // namespace

int zpFlateCompressStream(ZPFlateReadFn read, ZPFlateWriteFn write, void* user, int level, int64_t* inSize,
                          int64_t* outSize) {
  if (inSize) *inSize = 0;
  if (outSize) *outSize = 0;
  if (!read || !write || level < -1 || level > 9) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFlateCompressStream: %s", !read || !write ? "no reader or writer" : "level");
    return DVK_ERR_INVALID_ARG;
  }
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpFlateCompressStream");
    return DVK_ERR_NO_MEMORY;
  }
  std::unique_ptr<uint8_t[]> inBuf(new (std::nothrow) uint8_t[kDeflateChunk]);
  std::unique_ptr<uint8_t[]> outBuf(new (std::nothrow) uint8_t[kDeflateChunk]);
  if (!inBuf || !outBuf) {
    deflateEnd(&z);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpFlateCompressStream");
    return DVK_ERR_NO_MEMORY;
  }
  int rc = 0;
  int64_t consumed = 0;
  int64_t produced = 0;
  int flush = Z_NO_FLUSH;
  while (!rc && flush != Z_FINISH) {
    int64_t n = read(user, inBuf.get(), kDeflateChunk);
    if (n < 0) {
      rc = dvkErrorCodeOr(DVK_ERR_READ_FAILED);
      break;
    }
    if (n > static_cast<int64_t>(kDeflateChunk)) {
      DVKERR(DVK_ERR_INTERNAL, "%s", "zpFlateCompressStream: the reader overran its buffer");
      rc = DVK_ERR_INTERNAL;
      break;
    }
    consumed += n;
    // Only an empty read ends the data: a short read from a pipe or a slow file is no end.
    flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = inBuf.get();
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = outBuf.get();
      z.avail_out = static_cast<uInt>(kDeflateChunk);
      int zr = deflate(&z, flush);
      if (zr == Z_STREAM_ERROR) {
        DVKERR(DVK_ERR_INTERNAL, "%s", "zpFlateCompressStream: deflate failed");
        rc = DVK_ERR_INTERNAL;
        break;
      }
      size_t have = kDeflateChunk - z.avail_out;
      if (have) {
        rc = write(user, outBuf.get(), have);
        if (rc) break;
        produced += static_cast<int64_t>(have);
      }
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  if (rc) return rc;
  if (inSize) *inSize = consumed;
  if (outSize) *outSize = produced;
  return 0;
}

int zpFlateCompress(const void* in, size_t n, DVKBuffer* out, int level) {
  if (!out || (!in && n)) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpFlateCompress: %s", !out ? "no output buffer" : "no input");
    return DVK_ERR_INVALID_ARG;
  }
  if (level < -1 || level > 9 || n > kOneCallLimit) {
    MemorySource source{static_cast<const uint8_t*>(in), n, out};
    return zpFlateCompressStream(readMemory, appendToBuffer, &source, level, nullptr, nullptr);
  }
  // Bytes in memory are compressed in one call, straight into the buffer, with a window and hash
  // table no larger than the data needs: zlib then neither clears nor faults in its full tables
  // for each of the small streams a save writes (page contents above all). The window still
  // covers the whole of the data, so no match is lost.
  int windowBits = 9;
  while (windowBits < 15 && (size_t(1) << windowBits) < n + kLookahead) windowBits++;
  // Memory level: hash bits = window bits, zlib's default ratio (ReusedDeflate::take).
  z_stream* state = t_deflate.take(level, windowBits);
  if (!state) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpFlateCompress");
    return DVK_ERR_NO_MEMORY;
  }
  z_stream& z = *state;
  int64_t before = out->length;
  z.next_in = static_cast<Bytef*>(const_cast<void*>(in));
  z.avail_in = static_cast<uInt>(n);
  // zlib's bound, with room for the few bytes it can miss for stored blocks; should the output still
  // not fit, the buffer grows and deflate goes on.
  uLong room = deflateBound(&z, static_cast<uLong>(n)) + 64;
  int zr = Z_OK;
  int rc = 0;
  while (zr == Z_OK) {
    int64_t used = out->length - before;
    if (!dvkBufferReserve(out, room)) {
      rc = DVK_ERR_NO_MEMORY;
      break;
    }
    z.next_out = reinterpret_cast<Bytef*>(out->data + before + used);
    z.avail_out = static_cast<uInt>(room);
    zr = deflate(&z, Z_FINISH);
    if (zr == Z_BUF_ERROR && z.avail_out == 0) zr = Z_OK;  // full: more room
    out->length = before + static_cast<int64_t>(z.total_out);
    room = uLong(1) << 16;
  }
  if (rc || zr != Z_STREAM_END) {
    t_deflate.drop();
    out->length = before;
    if (rc) DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpFlateCompress");
    else DVKERR(DVK_ERR_INTERNAL, "%s", "zpFlateCompress: deflate failed");
    return rc ? rc : DVK_ERR_INTERNAL;
  }
  return 0;
}
