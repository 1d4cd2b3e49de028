// ASCII85, ASCIIHex and RunLength decoder feeds. They read their input one byte at a time, or in
// scans that stop before the first byte they do not take, so an inline image's data is never read
// beyond its end.
#include "pdf/zpasci85.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/utils.h"

namespace {

inline bool isWhite(int c) { return c >= 0 && c <= 32; }

// Skips white space; the next other byte or -1.
int nextNonWhite(ZPFeed* under) {
  int c;
  do c = zpFeedGetc(under);
  while (isWhite(c));
  return c;
}

// Common state of the three feeds: the bound on what they deliver.
struct Bound {
  int64_t delivered;
  int64_t limit;
  uint8_t hit;
};

// Whether one more byte may be delivered (records the error once when not).
bool boundAllows(Bound* b) {
  if (b->delivered < b->limit) return true;
  if (!b->hit) {
    b->hit = 1;
    DVKERR(DVK_ERR_LIMIT_CHECK, "Decoded data exceeds the limit of %lld bytes", static_cast<long long>(b->limit));
  }
  return false;
}

// Read through repeated get character until the count is met or the data ends.
int64_t readByGetc(ZPFeed* feed, void* buffer, int64_t n) {
  if (!buffer || n <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  while (got < n) {
    int c = feed->getc(feed);
    if (c < 0) break;
    out[got++] = static_cast<uint8_t>(c);
  }
  return got;
}

void noSeek(ZPFeed*, int64_t, int) {}

int64_t positionTell(ZPFeed* feed) { return feed->position; }

void plainFree(ZPFeed* feed) { std::free(feed); }

// ---- ASCII85 ---------------------------------------------------------------------------------

struct A85Feed {
  ZPFeed h;
  uint32_t value;
  uint8_t ownEnd;
  uint8_t left;       // bytes of the group still to deliver
  uint8_t groupSize;  // bytes the group delivers (4, or 1 to 3 for the last group)
  Bound bound;
};

// The plain digits '!' to 'u'.
struct A85Digits {
  uint8_t in[256] = {};
  constexpr A85Digits() {
    for (int c = '!'; c <= 'u'; c++) in[c] = 1;
  }
};
constexpr A85Digits kA85Digits;

// Reads the next group into value; false when the data has ended.
bool a85Group(A85Feed* f) {
  ZPFeed* under = f->h.underlying;
  // Most groups are five plain digits in the buffer the feed below shows: taken from it at once.
  int64_t available = 0;
  if (const uint8_t* ready = zpFeedWindow(under, &available); ready && available >= 5) {
    if (kA85Digits.in[ready[0]] & kA85Digits.in[ready[1]] & kA85Digits.in[ready[2]] & kA85Digits.in[ready[3]] &
        kA85Digits.in[ready[4]]) {
      uint32_t v = 0;
      for (int i = 0; i < 5; ++i) v = v * 85 + static_cast<uint32_t>(ready[i] - 33);
      zpFeedPass(under, 5);
      f->value = v;
      f->groupSize = 4;
      return true;
    }
  }
  uint32_t digits[5];
  int n = 0;
  while (n < 5) {
    // A run of plain digits comes in one scan, which stops before the first other byte: the
    // input is still never read beyond the end marker.
    char run[5];
    int64_t got = zpFeedScan(under, kA85Digits.in, run, 5 - n);
    for (int64_t i = 0; i < got; i++) digits[n++] = static_cast<uint32_t>(static_cast<uint8_t>(run[i]) - 33);
    if (n == 5) break;
    int c = nextNonWhite(under);
    if (c == 'z') {
      // Four zero bytes, whatever came before it in the group.
      f->value = 0;
      f->groupSize = 4;
      return true;
    }
    if (c == '~' || c < 0) {
      // The end marker (its '>' consumed when present), or the end of the input without it.
      if (c == '~') {
        int d = zpFeedGetc(under);
        if (d >= 0 && d != '>') zpFeedUngetc(under, d);
      }
      f->ownEnd = 1;
      if (n < 2) return false;
      // A final partial group of n characters gives n - 1 bytes; the missing digits count as 'u'.
      for (int i = n; i < 5; ++i) digits[i] = 84;
      uint32_t v = 0;
      for (int i = 0; i < 5; ++i) v = v * 85 + digits[i];
      f->value = v;
      f->groupSize = static_cast<uint8_t>(n - 1);
      return true;
    }
    // Characters outside '!'..'u' are not refused; the value simply wraps.
    digits[n++] = static_cast<uint32_t>(c - 33) & 0xFF;
  }
  uint32_t v = 0;
  for (int i = 0; i < 5; ++i) v = v * 85 + digits[i];
  f->value = v;
  f->groupSize = 4;
  return true;
}

int a85Getc(ZPFeed* feed) {
  auto* f = reinterpret_cast<A85Feed*>(feed);
  if (f->left == 0) {
    if (f->ownEnd || !a85Group(f)) {
      f->ownEnd = 1;
      f->h.ended = 1;
      return -1;
    }
    f->left = f->groupSize;
    if (f->left == 0) {
      f->h.ended = 1;
      return -1;
    }
  }
  if (!boundAllows(&f->bound)) {
    f->h.ended = 1;
    return -1;
  }
  int index = f->groupSize - f->left;
  --f->left;
  ++f->bound.delivered;
  ++f->h.position;
  return static_cast<int>((f->value >> (24 - 8 * index)) & 0xFF);
}

// What a85Getc delivers, a group at a time.
int64_t a85Read(ZPFeed* feed, void* buffer, int64_t n) {
  if (!buffer || n <= 0) return 0;
  auto* f = reinterpret_cast<A85Feed*>(feed);
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  while (got < n) {
    if (f->left == 0) {
      if (f->ownEnd || !a85Group(f)) {
        f->ownEnd = 1;
        f->h.ended = 1;
        break;
      }
      f->left = f->groupSize;
      if (f->left == 0) {
        f->h.ended = 1;
        break;
      }
    }
    int64_t take = f->left;
    if (take > n - got) take = n - got;
    if (take > f->bound.limit - f->bound.delivered) take = f->bound.limit - f->bound.delivered;
    if (take <= 0) {
      boundAllows(&f->bound);
      f->h.ended = 1;
      break;
    }
    for (int64_t k = 0; k < take; k++) {
      int index = f->groupSize - f->left;
      --f->left;
      out[got++] = static_cast<uint8_t>((f->value >> (24 - 8 * index)) & 0xFF);
    }
    f->bound.delivered += take;
    f->h.position += take;
  }
  return got;
}

int a85Eof(ZPFeed* feed) {
  auto* f = reinterpret_cast<A85Feed*>(feed);
  return f->ownEnd && f->left == 0;
}

int a85Reset(ZPFeed* feed) {
  auto* f = reinterpret_cast<A85Feed*>(feed);
  f->value = 0;
  f->ownEnd = 0;
  f->left = 0;
  f->groupSize = 0;
  f->bound.delivered = 0;
  f->bound.hit = 0;
  return 0;
}

ZPFeed* a85Reopen(ZPFeed* feed, ZPStream* stream) {
  ZPFeed* under = zpFeedReopen(feed->underlying, stream);
  if (!under) return nullptr;
  ZPFeed* copy = zpASCII85FeedCreate(under, 0);
  if (!copy) {
    zpFeedFree(under);
    return nullptr;
  }
  copy->size = feed->size;
  return copy;
}

// ---- ASCIIHex --------------------------------------------------------------------------------

struct AHxFeed {
  ZPFeed h;
  uint8_t ownEnd;  // the data ends after the byte being delivered
  Bound bound;
};

int ahxGetc(ZPFeed* feed) {
  auto* f = reinterpret_cast<AHxFeed*>(feed);
  ZPFeed* under = f->h.underlying;
  if (f->ownEnd || !boundAllows(&f->bound)) {
    f->h.ended = 1;
    return -1;
  }
  int c = nextNonWhite(under);
  int hi = c == '>' || c < 0 ? -1 : dvkHexDigitValue(c);
  if (hi < 0) {
    // The end marker, the end of the input, or a character that is not a digit ends the data.
    f->h.ended = 1;
    return -1;
  }
  int d = nextNonWhite(under);
  int lo;
  if (d == '>' || d < 0) {
    // An odd last digit is completed with 0.
    lo = 0;
    f->ownEnd = 1;
  } else {
    lo = dvkHexDigitValue(d);
    if (lo < 0) {
      f->h.ended = 1;
      return -1;
    }
    // Look ahead so that the end marker right after the pair ends the data now.
    int e = nextNonWhite(under);
    if (e == '>' || e < 0)
      f->ownEnd = 1;
    else
      zpFeedUngetc(under, e);
  }
  ++f->bound.delivered;
  ++f->h.position;
  return hi * 16 + lo;
}

int ahxEof(ZPFeed* feed) {
  auto* f = reinterpret_cast<AHxFeed*>(feed);
  return f->ownEnd || zpFeedEof(f->h.underlying);
}

int ahxReset(ZPFeed* feed) {
  auto* f = reinterpret_cast<AHxFeed*>(feed);
  f->ownEnd = 0;
  f->bound.delivered = 0;
  f->bound.hit = 0;
  return 0;
}

void ahxSeek(ZPFeed* feed, int64_t offset, int whence) {
  // Two digits per byte; only absolute positions can be mapped onto the encoded data.
  if (whence != SEEK_SET || offset < 0) return;
  zpFeedSeek(feed->underlying, 2 * offset + feed->start, SEEK_SET);
  feed->position = offset;
  reinterpret_cast<AHxFeed*>(feed)->ownEnd = 0;
}

ZPFeed* ahxReopen(ZPFeed* feed, ZPStream* stream) {
  ZPFeed* under = zpFeedReopen(feed->underlying, stream);
  if (!under) return nullptr;
  ZPFeed* copy = zpASCIIHexFeedCreate(under, feed->size);
  if (!copy) zpFeedFree(under);
  return copy;
}

// ---- RunLength -------------------------------------------------------------------------------

struct RLEFeed {
  ZPFeed h;
  uint8_t left;
  uint8_t* readPtr;
  uint8_t run[128];
  int64_t consumed;  // encoded bytes read
  Bound bound;
};

int rleGetc(ZPFeed* feed) {
  auto* f = reinterpret_cast<RLEFeed*>(feed);
  ZPFeed* under = f->h.underlying;
  if (f->left == 0) {
    int n = zpFeedGetc(under);
    if (n >= 0) ++f->consumed;
    if (n < 0 || n == 128) {
      f->h.ended = 1;
      return -1;
    }
    if (n < 128) {
      int count = 0;
      for (; count <= n; ++count) {
        int c = zpFeedGetc(under);
        if (c < 0) break;
        f->run[count] = static_cast<uint8_t>(c);
      }
      f->consumed += count;
      if (count == 0) {
        f->h.ended = 1;
        return -1;
      }
      f->left = static_cast<uint8_t>(count);
    } else {
      int c = zpFeedGetc(under);
      if (c < 0) {
        f->h.ended = 1;
        return -1;
      }
      ++f->consumed;
      std::memset(f->run, c, static_cast<size_t>(257 - n));
      f->left = static_cast<uint8_t>(257 - n);
    }
    f->readPtr = f->run;
  }
  if (!boundAllows(&f->bound)) {
    f->h.ended = 1;
    return -1;
  }
  --f->left;
  ++f->bound.delivered;
  ++f->h.position;
  return *f->readPtr++;
}

int rleEof(ZPFeed* feed) { return feed->ended; }

int64_t rleTell(ZPFeed* feed) { return reinterpret_cast<RLEFeed*>(feed)->consumed; }

int rleReset(ZPFeed* feed) {
  auto* f = reinterpret_cast<RLEFeed*>(feed);
  f->left = 0;
  f->readPtr = f->run;
  f->consumed = 0;
  f->bound.delivered = 0;
  f->bound.hit = 0;
  return 0;
}

ZPFeed* rleReopen(ZPFeed* feed, ZPStream* stream) {
  ZPFeed* under = zpFeedReopen(feed->underlying, stream);
  if (!under) return nullptr;
  ZPFeed* copy = zpRLEFeedCreate(under, feed->size);
  if (!copy) zpFeedFree(under);
  return copy;
}

template <typename T>
T* newFeed(const char* tag, uint8_t kind, ZPFeed* underlying, int64_t size) {
  auto* f = static_cast<T*>(dvkCalloc(sizeof(T), tag));
  if (!f) return nullptr;
  zpFeedInit(&f->h, kind);
  f->h.free = plainFree;
  f->h.read = readByGetc;
  f->h.seek = noSeek;
  f->h.tell = positionTell;
  f->h.size = size;
  f->h.underlying = underlying;
  f->h.start = zpFeedTell(underlying);
  f->bound.limit = zpDecoderGetOutputLimit();
  return f;
}

}  // namespace

ZPFeed* zpASCII85FeedCreate(ZPFeed* underlying, int64_t size) {
  auto* f = newFeed<A85Feed>("ASCI85 feed", ZPFEED_ASCII85, underlying, size / 5 * 4);
  if (!f) return nullptr;
  f->h.reopen = a85Reopen;
  f->h.eof = a85Eof;
  f->h.getc = a85Getc;
  f->h.read = a85Read;
  f->h.reset = a85Reset;
  return &f->h;
}

ZPFeed* zpASCIIHexFeedCreate(ZPFeed* underlying, int64_t size) {
  auto* f = newFeed<AHxFeed>("ASCIIHex feed", ZPFEED_ASCIIHEX, underlying, size);
  if (!f) return nullptr;
  f->h.reopen = ahxReopen;
  f->h.seek = ahxSeek;
  f->h.eof = ahxEof;
  f->h.getc = ahxGetc;
  f->h.reset = ahxReset;
  return &f->h;
}

ZPFeed* zpRLEFeedCreate(ZPFeed* underlying, int64_t size) {
  auto* f = newFeed<RLEFeed>("Rle feed", ZPFEED_RUNLENGTH, underlying, size);
  if (!f) return nullptr;
  f->h.reopen = rleReopen;
  f->h.eof = rleEof;
  f->h.getc = rleGetc;
  f->h.tell = rleTell;
  f->h.reset = rleReset;
  f->readPtr = f->run;
  return &f->h;
}
