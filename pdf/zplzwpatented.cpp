// LZW decoder feed (LZWDecode): variable-width codes of 9 to 12 bits, most significant bit first,
// with the clear code 256, the end code 257 and EarlyChange.
#include "pdf/zplzwpatented.h"

#include <cstdlib>
#include <cstring>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

constexpr int kTableSize = 4096;     // 12-bit codes
constexpr int kOutSize = 8192;       // decoded bytes per fill
constexpr int kClear = 256;
constexpr int kEnd = 257;

// One string of the table: its prefix entry, its last byte, its first byte and its length.
struct LZWEntry {
  uint16_t prefix;
  uint16_t length;
  uint8_t last;
  uint8_t first;
};

struct LZWFeed {
  ZPFeed h;
  int32_t earlyChange;
  LZWEntry* table;      // kTableSize entries
  uint8_t* out;         // kOutSize + kTableSize bytes: a whole string always fits after a fill
  int outLen;
  int outPos;
  int nextCode;
  int width;
  uint32_t bitBuf;
  int bitCount;
  int prevCode;         // -1 at the start and after a clear code
  uint8_t endOfData;
  int64_t delivered;
  int64_t limit;
  uint8_t limitHit;
};

void resetTable(LZWFeed* f) {
  for (int i = 0; i < 256; ++i) f->table[i] = LZWEntry{0, 1, static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
  f->nextCode = 258;
  f->width = 9;
}

// The next code, or -1 when the input ends inside it.
int readCode(LZWFeed* f) {
  if (f->nextCode + f->earlyChange >= (1 << f->width) && f->width < 12) ++f->width;
  while (f->bitCount < f->width) {
    int c = zpFeedGetc(f->h.underlying);
    if (c < 0) return -1;
    f->bitBuf = (f->bitBuf << 8) | static_cast<uint32_t>(c);
    f->bitCount += 8;
  }
  f->bitCount -= f->width;
  return static_cast<int>((f->bitBuf >> f->bitCount) & ((1u << f->width) - 1));
}

// Writes the string of an entry at the end of the output buffer.
void emit(LZWFeed* f, int code) {
  int len = f->table[code].length;
  uint8_t* p = f->out + f->outLen + len;
  // Prefixes always have lower indices than their entries, so the walk ends within len steps.
  for (int i = 0; i < len; ++i) {
    *--p = f->table[code].last;
    code = f->table[code].prefix;
  }
  f->outLen += len;
}

void addEntry(LZWFeed* f, int prefix, uint8_t last) {
  if (f->nextCode >= kTableSize) return;  // a full table grows no further until a clear code
  LZWEntry& e = f->table[f->nextCode++];
  e.prefix = static_cast<uint16_t>(prefix);
  e.last = last;
  e.first = f->table[prefix].first;
  e.length = static_cast<uint16_t>(f->table[prefix].length + 1);
}

// Decodes into the output buffer until it holds kOutSize bytes or the data ends.
void decodeBuffer(LZWFeed* f) {
  f->outLen = 0;
  f->outPos = 0;
  while (!f->endOfData && f->outLen < kOutSize) {
    int code = readCode(f);
    if (code < 0 || code == kEnd) {
      f->endOfData = 1;
      break;
    }
    if (code == kClear) {
      resetTable(f);
      f->prevCode = -1;
      continue;
    }
    if (f->prevCode < 0) {
      // The first code after a reset or a clear code stands for one byte.
      if (code > 255) {
        f->endOfData = 1;
        break;
      }
      emit(f, code);
      f->prevCode = code;
      continue;
    }
    if (code < f->nextCode) {
      emit(f, code);
      addEntry(f, f->prevCode, f->table[code].first);
      f->prevCode = code;
    } else {
      // The string being defined: the previous string and its own first byte. Codes beyond it are
      // damaged data and are read the same way.
      int before = f->nextCode;
      addEntry(f, f->prevCode, f->table[f->prevCode].first);
      if (f->nextCode == before) {
        // A full table cannot hold the new string: the data is damaged.
        f->endOfData = 1;
        break;
      }
      emit(f, before);
      f->prevCode = before;
    }
  }
}

int64_t lzwRead(ZPFeed* feed, void* buffer, int64_t n) {
  auto* f = reinterpret_cast<LZWFeed*>(feed);
  if (!buffer || n <= 0) return 0;
  auto* dest = static_cast<uint8_t*>(buffer);
  int64_t asked = n;
  int64_t room = f->limit - f->delivered;
  if (n > room) {
    n = room > 0 ? room : 0;
    if (!f->limitHit) {
      f->limitHit = 1;
      DVKERR(DVK_ERR_LIMIT_CHECK, "Decoded data exceeds the limit of %lld bytes", static_cast<long long>(f->limit));
    }
  }
  int64_t got = 0;
  while (got < n) {
    if (f->outPos >= f->outLen) {
      if (f->endOfData) break;
      decodeBuffer(f);
      if (f->outLen == 0) break;
    }
    int64_t take = f->outLen - f->outPos;
    if (take > n - got) take = n - got;
    std::memcpy(dest + got, f->out + f->outPos, static_cast<size_t>(take));
    f->outPos += static_cast<int>(take);
    got += take;
  }
  f->delivered += got;
  f->h.position += got;
  if (got < asked) f->h.ended = 1;
  return got;
}

int lzwGetc(ZPFeed* feed) {
  uint8_t c;
  return lzwRead(feed, &c, 1) == 1 ? c : -1;
}

int lzwEof(ZPFeed* feed) {
  auto* f = reinterpret_cast<LZWFeed*>(feed);
  return f->endOfData && f->outPos >= f->outLen;
}

void lzwSeek(ZPFeed*, int64_t, int) {}

int64_t lzwTell(ZPFeed* feed) { return feed->position; }

int lzwReset(ZPFeed* feed) {
  auto* f = reinterpret_cast<LZWFeed*>(feed);
  resetTable(f);
  f->outLen = f->outPos = 0;
  f->bitBuf = 0;
  f->bitCount = 0;
  f->prevCode = -1;
  f->endOfData = 0;
  f->delivered = 0;
  f->limitHit = 0;
  return 0;
}

void lzwFree(ZPFeed* feed) {
  if (!feed) return;
  auto* f = reinterpret_cast<LZWFeed*>(feed);
  std::free(f->table);
  std::free(f->out);
  std::free(f);
}

ZPFeed* lzwReopen(ZPFeed* feed, ZPStream* stream) {
  auto* f = reinterpret_cast<LZWFeed*>(feed);
  ZPFeed* under = zpFeedReopen(f->h.underlying, stream);
  if (!under) return nullptr;
  ZPFeed* copy = zpLZWFeedCreateParams(under, f->h.size, f->earlyChange);
  if (!copy) zpFeedFree(under);
  return copy;
}

}  // namespace

ZPFeed* zpLZWFeedCreateParams(ZPFeed* underlying, int64_t size, int earlyChange) {
  auto* f = static_cast<LZWFeed*>(dvkCalloc(sizeof(LZWFeed), "LZW Feed"));
  if (!f) return nullptr;
  f->table = static_cast<LZWEntry*>(dvkMalloc(sizeof(LZWEntry) * kTableSize, "LZW Feed"));
  f->out = static_cast<uint8_t*>(dvkMalloc(kOutSize + kTableSize, "LZW outBuff"));
  if (!f->table || !f->out) {
    lzwFree(&f->h);
    return nullptr;
  }
  zpFeedInit(&f->h, ZPFEED_LZW);
  f->h.free = lzwFree;
  f->h.reopen = lzwReopen;
  f->h.eof = lzwEof;
  f->h.getc = lzwGetc;
  f->h.read = lzwRead;
  f->h.seek = lzwSeek;
  f->h.tell = lzwTell;
  f->h.reset = lzwReset;
  f->h.size = size;
  f->h.underlying = underlying;
  f->h.start = zpFeedTell(underlying);
  // EarlyChange is 0 or 1; other values are read as 1, the default.
  f->earlyChange = earlyChange == 0 ? 0 : 1;
  f->limit = zpDecoderGetOutputLimit();
  lzwReset(&f->h);
  return &f->h;
}
