// CCITT fax decoder feeds: Modified Huffman rows (ITU-T T.4 one-dimensional), Modified READ rows
// (T.4 two-dimensional, K > 0) and Modified Modified READ (T.6, Group 4, K < 0). Each row is decoded
// into its changing elements and then painted into a packed row of pixels.
#include "pdf/zpfaxfeed.h"

#include <cstdlib>
#include <cstring>

#include "pdf/zpfax4feed.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// ---- Code tables -----------------------------------------------------------------------------

struct Code {
  const char* bits;
  int16_t run;
};

constexpr Code kWhiteCodes[] = {
    {"00110101", 0},    {"000111", 1},      {"0111", 2},        {"1000", 3},        {"1011", 4},
    {"1100", 5},        {"1110", 6},        {"1111", 7},        {"10011", 8},       {"10100", 9},
    {"00111", 10},      {"01000", 11},      {"001000", 12},     {"000011", 13},     {"110100", 14},
    {"110101", 15},     {"101010", 16},     {"101011", 17},     {"0100111", 18},    {"0001100", 19},
    {"0001000", 20},    {"0010111", 21},    {"0000011", 22},    {"0000100", 23},    {"0101000", 24},
    {"0101011", 25},    {"0010011", 26},    {"0100100", 27},    {"0011000", 28},    {"00000010", 29},
    {"00000011", 30},   {"00011010", 31},   {"00011011", 32},   {"00010010", 33},   {"00010011", 34},
    {"00010100", 35},   {"00010101", 36},   {"00010110", 37},   {"00010111", 38},   {"00101000", 39},
    {"00101001", 40},   {"00101010", 41},   {"00101011", 42},   {"00101100", 43},   {"00101101", 44},
    {"00000100", 45},   {"00000101", 46},   {"00001010", 47},   {"00001011", 48},   {"01010010", 49},
    {"01010011", 50},   {"01010100", 51},   {"01010101", 52},   {"00100100", 53},   {"00100101", 54},
    {"01011000", 55},   {"01011001", 56},   {"01011010", 57},   {"01011011", 58},   {"01001010", 59},
    {"01001011", 60},   {"00110010", 61},   {"00110011", 62},   {"00110100", 63},   {"11011", 64},
    {"10010", 128},     {"010111", 192},    {"0110111", 256},   {"00110110", 320},  {"00110111", 384},
    {"01100100", 448},  {"01100101", 512},  {"01101000", 576},  {"01100111", 640},  {"011001100", 704},
    {"011001101", 768}, {"011010010", 832}, {"011010011", 896}, {"011010100", 960}, {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

constexpr Code kBlackCodes[] = {
    {"0000110111", 0},     {"010", 1},            {"11", 2},             {"10", 3},
    {"011", 4},            {"0011", 5},           {"0010", 6},           {"00011", 7},
    {"000101", 8},         {"000100", 9},         {"0000100", 10},       {"0000101", 11},
    {"0000111", 12},       {"00000100", 13},      {"00000111", 14},      {"000011000", 15},
    {"0000010111", 16},    {"0000011000", 17},    {"0000001000", 18},    {"00001100111", 19},
    {"00001101000", 20},   {"00001101100", 21},   {"00000110111", 22},   {"00000101000", 23},
    {"00000010111", 24},   {"00000011000", 25},   {"000011001010", 26},  {"000011001011", 27},
    {"000011001100", 28},  {"000011001101", 29},  {"000001101000", 30},  {"000001101001", 31},
    {"000001101010", 32},  {"000001101011", 33},  {"000011010010", 34},  {"000011010011", 35},
    {"000011010100", 36},  {"000011010101", 37},  {"000011010110", 38},  {"000011010111", 39},
    {"000001101100", 40},  {"000001101101", 41},  {"000011011010", 42},  {"000011011011", 43},
    {"000001010100", 44},  {"000001010101", 45},  {"000001010110", 46},  {"000001010111", 47},
    {"000001100100", 48},  {"000001100101", 49},  {"000001010010", 50},  {"000001010011", 51},
    {"000000100100", 52},  {"000000110111", 53},  {"000000111000", 54},  {"000000100111", 55},
    {"000000101000", 56},  {"000001011000", 57},  {"000001011001", 58},  {"000000101011", 59},
    {"000000101100", 60},  {"000001011010", 61},  {"000001100110", 62},  {"000001100111", 63},
    {"0000001111", 64},    {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

// Make-up codes common to both colours.
constexpr Code kExtendedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

constexpr int kMaxCodeBits = 13;

// Run lengths by code, indexed by the code's bits behind a leading marker 1 (so that codes of
// different lengths never share an index); -1 where no code is.
struct RunTables {
  int16_t run[2][1 << (kMaxCodeBits + 1)];
  RunTables() {
    for (auto& t : run)
      for (auto& r : t) r = -1;
    auto add = [&](int colour, const Code& c) {
      unsigned index = 1;
      for (const char* b = c.bits; *b; ++b) index = (index << 1) | static_cast<unsigned>(*b - '0');
      run[colour][index] = c.run;
    };
    for (const Code& c : kWhiteCodes) add(0, c);
    for (const Code& c : kBlackCodes) add(1, c);
    for (const Code& c : kExtendedCodes) {
      add(0, c);
      add(1, c);
    }
  }
};

const RunTables& runTables() {
  static const RunTables tables;
  return tables;
}

// ---- The feed --------------------------------------------------------------------------------

enum Status { kOk, kEol, kEnd, kBad };

enum Mode { kPass, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3, kUncompressed, kModeEol, kModeEnd, kModeBad };

struct FaxFeed {
  ZPFeed h;
  ZPFaxParams p;
  // Bit reader: the current input byte, and bits pushed back in front of it.
  uint32_t byte;
  int bitsLeft;
  uint32_t pend;
  int pendCount;
  // Changing elements of the row being decoded and of the reference row, each followed by
  // sentinels at Columns.
  int32_t* cur;
  int32_t* ref;
  int32_t curCount;
  int32_t refCount;
  int32_t capacity;
  uint8_t* row;        // the packed row being delivered
  int32_t rowBytes;
  int32_t rowPos;
  int32_t rowCount;
  uint8_t eolSeen;     // an end-of-line code came since the last code of row data
  uint8_t pendingEol;  // an end-of-line code ended the previous (damaged) row
  uint8_t finished;
  int64_t delivered;
  int64_t limit;
  uint8_t limitHit;
};

int getBit(FaxFeed* f) {
  if (f->pendCount > 0) return static_cast<int>((f->pend >> --f->pendCount) & 1);
  if (f->bitsLeft == 0) {
    int c = zpFeedGetc(f->h.underlying);
    if (c < 0) return -1;
    f->byte = static_cast<uint32_t>(c);
    f->bitsLeft = 8;
  }
  return static_cast<int>((f->byte >> --f->bitsLeft) & 1);
}

// Puts count bits (value's low bits, most significant first) back in front of the input.
void unread(FaxFeed* f, uint32_t value, int count) {
  f->pend = (value << f->pendCount) | f->pend;
  f->pendCount += count;
}

// Zero bits up to the next one bit: their count, or -1 when the input ends first.
int countZeros(FaxFeed* f) {
  int zeros = 0;
  for (;;) {
    int bit = getBit(f);
    if (bit < 0) return -1;
    if (bit) return zeros;
    if (zeros < (1 << 20)) ++zeros;
  }
}

// Skips to the end of the next end-of-line code (damaged data resynchronises there).
bool findEol(FaxFeed* f) {
  for (;;) {
    int z = countZeros(f);
    if (z < 0) return false;
    if (z >= 11) return true;
  }
}

// One run of the colour (make-up codes and a terminating code).
Status decodeRun(FaxFeed* f, int colour, int32_t* length) {
  const int16_t* table = runTables().run[colour];
  int64_t total = 0;
  for (;;) {
    unsigned index = 1;
    int bits = 0;
    int zeros = 0;
    bool onlyZeros = true;
    int16_t run = -1;
    for (;;) {
      int bit = getBit(f);
      if (bit < 0) return kEnd;
      index = (index << 1) | static_cast<unsigned>(bit);
      ++bits;
      if (onlyZeros) {
        if (bit == 0) {
          ++zeros;
          continue;  // leading zeros: a code, or fill before an end-of-line code
        }
        onlyZeros = false;
        if (zeros >= 11) return kEol;
      }
      if (bits <= kMaxCodeBits && (run = table[index]) >= 0) break;
      if (bits >= kMaxCodeBits) return kBad;
    }
    total += run;
    if (total > 2 * int64_t(ZPFAX_MAX_COLUMNS)) return kBad;
    if (run < 64) break;
  }
  *length = static_cast<int32_t>(total);
  return kOk;
}

Mode readMode(FaxFeed* f) {
  // 1 V0; 001 H; 0001 P; 011 VR1; 010 VL1; 000011 VR2; 000010 VL2; 0000011 VR3; 0000010 VL3;
  // 0000001111 uncompressed; 000000000001 end of line.
  int z = countZeros(f);
  if (z < 0) return kModeEnd;
  auto next = [&]() { return getBit(f); };
  switch (z) {
    case 0:
      return kV0;
    case 1: {
      int b = next();
      return b < 0 ? kModeEnd : b ? kVR1 : kVL1;
    }
    case 2:
      return kHorizontal;
    case 3:
      return kPass;
    case 4: {
      int b = next();
      return b < 0 ? kModeEnd : b ? kVR2 : kVL2;
    }
    case 5: {
      int b = next();
      return b < 0 ? kModeEnd : b ? kVR3 : kVL3;
    }
    case 6: {
      int b1 = next(), b2 = next(), b3 = next();
      if (b1 < 0 || b2 < 0 || b3 < 0) return kModeEnd;
      return b1 && b2 && b3 ? kUncompressed : kModeBad;
    }
    default:
      return z >= 11 ? kModeEol : kModeBad;
  }
}

bool append(FaxFeed* f, int32_t position) {
  if (f->curCount >= f->capacity) return false;
  f->cur[f->curCount++] = position;
  return true;
}

// What ends a row: a good row, a damaged row followed by an end-of-line code, or the end of the data.
enum RowResult { kRowOk, kRowDamaged, kRowEnd };

RowResult onTrouble(FaxFeed* f, Status s, bool anyCode) {
  if (s == kEnd) return kRowEnd;
  if (s == kEol) {
    // Two end-of-line codes in a row (or after a tag bit) end the block.
    if (!anyCode && f->eolSeen) return kRowEnd;
    f->pendingEol = 1;
    return kRowDamaged;
  }
  if (findEol(f)) {
    f->pendingEol = 1;
    return kRowDamaged;
  }
  return kRowEnd;
}

RowResult decode1D(FaxFeed* f) {
  int32_t columns = f->p.columns;
  int32_t a0 = 0;
  int colour = 0;
  bool anyCode = false;
  while (a0 < columns) {
    int32_t run = 0;
    Status s = decodeRun(f, colour, &run);
    if (s != kOk) return onTrouble(f, s, anyCode);
    anyCode = true;
    f->eolSeen = 0;
    a0 = run >= columns - a0 ? columns : a0 + run;
    if (!append(f, a0)) return onTrouble(f, kBad, anyCode);
    colour ^= 1;
  }
  return kRowOk;
}

// Paints pixels of a colour at the coding position (uncompressed mode).
bool paint(FaxFeed* f, int32_t* a0, int colour, int32_t count) {
  int32_t start = *a0 < 0 ? 0 : *a0;
  if (count <= 0) return true;
  if ((f->curCount & 1) != colour && !append(f, start)) return false;
  *a0 = count >= f->p.columns - start ? f->p.columns : start + count;
  return true;
}

RowResult decode2D(FaxFeed* f) {
  int32_t columns = f->p.columns;
  int32_t a0 = -1;  // an imaginary white pixel before the row
  int32_t refIndex = 0;
  bool anyCode = false;
  const int32_t* ref = f->ref;
  while (a0 < columns) {
    int colour = f->curCount & 1;
    int32_t i = refIndex;
    while (ref[i] <= a0 || (i & 1) != colour) ++i;  // the sentinels stop this
    int32_t b1 = ref[i], b2 = ref[i + 1];
    Mode mode = readMode(f);
    int32_t start = a0 < 0 ? 0 : a0;
    int offset = 0;
    switch (mode) {
      case kModeEnd:
        return kRowEnd;
      case kModeEol:
        return onTrouble(f, kEol, anyCode);
      case kModeBad:
        return onTrouble(f, kBad, anyCode);
      case kPass:
        a0 = b2;
        break;
      case kHorizontal: {
        int32_t r1 = 0, r2 = 0;
        Status s = decodeRun(f, colour, &r1);
        if (s == kOk) s = decodeRun(f, colour ^ 1, &r2);
        if (s != kOk) return onTrouble(f, s, true);
        int32_t a1 = r1 >= columns - start ? columns : start + r1;
        int32_t a2 = r2 >= columns - a1 ? columns : a1 + r2;
        if (!append(f, a1) || !append(f, a2)) return onTrouble(f, kBad, true);
        a0 = a2;
        break;
      }
      case kUncompressed: {
        for (bool inside = true; inside;) {
          int z = countZeros(f);
          if (z < 0) return kRowEnd;
          bool ok = true;
          if (z <= 4) {
            ok = paint(f, &a0, 0, z) && paint(f, &a0, 1, 1);
          } else if (z == 5) {
            ok = paint(f, &a0, 0, 5);
          } else if (z <= 10) {
            ok = paint(f, &a0, 0, z - 6);
            int t = getBit(f);
            if (t < 0) return kRowEnd;
            // The next run has colour t.
            if (ok && (f->curCount & 1) != t) ok = append(f, a0 < 0 ? 0 : a0);
            inside = false;
          } else {
            return onTrouble(f, kBad, true);
          }
          if (!ok) return onTrouble(f, kBad, true);
        }
        if (a0 < 0) a0 = 0;
        break;
      }
      case kV0:
      case kVR1:
      case kVR2:
      case kVR3:
      case kVL1:
      case kVL2:
      case kVL3: {
        static const int kOffsets[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
        offset = kOffsets[mode];
        int32_t a1 = b1 + offset;
        if (a1 < start) a1 = start;
        if (a1 > columns) a1 = columns;
        if (!append(f, a1)) return onTrouble(f, kBad, true);
        a0 = a1;
        break;
      }
    }
    anyCode = true;
    f->eolSeen = 0;
    while (ref[refIndex] <= a0 && refIndex < f->refCount) ++refIndex;
  }
  return kRowOk;
}

// Starts a row: skips fill bits and end-of-line codes; false at the end of the data.
bool startRow(FaxFeed* f, bool* twoD) {
  if (f->p.rows > 0 && f->rowCount >= f->p.rows) return false;
  f->eolSeen = f->pendingEol;
  f->pendingEol = 0;
  for (;;) {
    // With EncodedByteAlign a row begins on a byte boundary: zero bits up to it are fill.
    int fill = f->p.encodedByteAlign && f->pendCount == 0 ? f->bitsLeft : 0;
    int z = countZeros(f);
    if (z < 0) return false;
    if (z >= 11) {
      if (f->eolSeen) return false;  // two end-of-line codes in a row: the end of the block
      f->eolSeen = 1;
      if (f->p.k > 0) break;  // the tag bit follows the end-of-line code
      continue;
    }
    if (fill > 0 && z >= fill) z -= fill;
    unread(f, 1, z + 1);
    break;
  }
  if (f->p.k > 0) {
    int tag = getBit(f);
    if (tag < 0) return false;
    *twoD = tag == 0;
  } else {
    *twoD = f->p.k < 0;
  }
  return true;
}

// Paints the changing elements of the decoded row into the packed row.
void paintRow(FaxFeed* f) {
  int32_t columns = f->p.columns;
  uint8_t* row = f->row;
  std::memset(row, 0xFF, static_cast<size_t>(f->rowBytes));
  auto clearBits = [&](int32_t from, int32_t to) {
    for (int32_t x = from; x < to;) {
      if ((x & 7) == 0 && to - x >= 8) {
        row[x >> 3] = 0;
        x += 8;
      } else {
        row[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        ++x;
      }
    }
  };
  int32_t n = f->curCount;
  for (int32_t i = 0; i < n; i += 2) {
    int32_t from = f->cur[i];
    int32_t to = i + 1 < n ? f->cur[i + 1] : columns;
    if (from < to) clearBits(from, to);
  }
  // The pad pixels take the colour of the row's last pixel.
  int32_t padTo = f->rowBytes * 8;
  if (padTo > columns) {
    int32_t x = columns - 1;
    bool black = (row[x >> 3] & (0x80 >> (x & 7))) == 0;
    if (black) clearBits(columns, padTo);
  }
  if (f->p.blackIs1)
    for (int32_t i = 0; i < f->rowBytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
}

// Removes zero-width runs (pairs of equal changes) and changes at the row's end, then adds the
// sentinels the reference search stops at.
void tidyChanges(FaxFeed* f) {
  int32_t n = 0;
  for (int32_t i = 0; i < f->curCount; ++i) {
    int32_t v = f->cur[i];
    if (v >= f->p.columns) break;
    if (n > 0 && f->cur[n - 1] == v)
      --n;
    else
      f->cur[n++] = v;
  }
  f->curCount = n;
  for (int i = 0; i < 4; ++i) f->cur[n + i] = f->p.columns;
}

bool decodeRow(FaxFeed* f) {
  if (f->finished) return false;
  bool twoD = false;
  if (!startRow(f, &twoD)) {
    f->finished = 1;
    return false;
  }
  f->curCount = 0;
  RowResult result = twoD ? decode2D(f) : decode1D(f);
  if (result == kRowEnd) {
    f->finished = 1;
    return false;
  }
  if (result == kRowDamaged && (f->curCount & 1)) {
    // A damaged row ends in white: the black run it broke off in is dropped.
    --f->curCount;
  }
  tidyChanges(f);
  paintRow(f);
  // This row is the reference of the next.
  int32_t* t = f->ref;
  f->ref = f->cur;
  f->cur = t;
  f->refCount = f->curCount;
  ++f->rowCount;
  f->rowPos = 0;
  if (f->p.encodedByteAlign && !f->p.endOfLine) {
    // The next row begins on a byte boundary.
    f->pendCount = 0;
    f->bitsLeft = 0;
  }
  return true;
}

int64_t faxRead(ZPFeed* feed, void* buffer, int64_t n) {
  auto* f = reinterpret_cast<FaxFeed*>(feed);
  if (!buffer || n <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t got = 0;
  while (got < n) {
    if (f->rowPos >= f->rowBytes) {
      if (f->delivered >= f->limit) {
        if (!f->limitHit) {
          f->limitHit = 1;
          DVKERR(DVK_ERR_LIMIT_CHECK, "Decoded data exceeds the limit of %lld bytes", static_cast<long long>(f->limit));
        }
        break;
      }
      if (!decodeRow(f)) break;
    }
    int64_t take = f->rowBytes - f->rowPos;
    if (take > n - got) take = n - got;
    if (take > f->limit - f->delivered) take = f->limit - f->delivered;
    if (take <= 0) {
      f->rowPos = f->rowBytes;
      continue;
    }
    std::memcpy(out + got, f->row + f->rowPos, static_cast<size_t>(take));
    f->rowPos += static_cast<int32_t>(take);
    f->delivered += take;
    got += take;
  }
  if (got < n) f->h.ended = 1;
  return got;
}

int faxGetc(ZPFeed* feed) {
  uint8_t c;
  return faxRead(feed, &c, 1) == 1 ? c : -1;
}

int faxEof(ZPFeed* feed) { return feed->ended; }

void faxSeek(ZPFeed*, int64_t, int) {}

int64_t faxTell(ZPFeed*) { return 0; }

int faxReset(ZPFeed* feed) {
  auto* f = reinterpret_cast<FaxFeed*>(feed);
  f->byte = 0;
  f->bitsLeft = 0;
  f->pend = 0;
  f->pendCount = 0;
  // An imaginary white row stands before the first.
  f->refCount = 0;
  for (int i = 0; i < 4; ++i) f->ref[i] = f->p.columns;
  f->curCount = 0;
  f->rowPos = f->rowBytes;
  f->rowCount = 0;
  f->eolSeen = 0;
  f->pendingEol = 0;
  f->finished = 0;
  f->delivered = 0;
  f->limitHit = 0;
  return 0;
}

void faxFree(ZPFeed* feed) {
  if (!feed) return;
  auto* f = reinterpret_cast<FaxFeed*>(feed);
  std::free(f->cur);
  std::free(f->ref);
  std::free(f->row);
  std::free(f);
}

ZPFeed* faxReopen(ZPFeed* feed, ZPStream* stream) {
  auto* f = reinterpret_cast<FaxFeed*>(feed);
  ZPFeed* under = zpFeedReopen(f->h.underlying, stream);
  if (!under) return nullptr;
  ZPFeed* copy = zpFaxFeedCreateParams(under, f->h.size, &f->p);
  if (!copy) zpFeedFree(under);
  return copy;
}

}  // namespace

void zpFaxParamsDefault(ZPFaxParams* p) {
  if (!p) return;
  p->k = 0;
  p->columns = 1728;
  p->rows = 0;
  p->endOfLine = 0;
  p->encodedByteAlign = 0;
  p->endOfBlock = 1;
  p->blackIs1 = 0;
  p->damagedRowsBeforeError = 0;
}

ZPFeed* zpFaxFeedCreateParams(ZPFeed* underlying, int64_t size, const ZPFaxParams* given) {
  ZPFaxParams p;
  zpFaxParamsDefault(&p);
  if (given) p = *given;
  if (p.columns < 1 || p.columns > ZPFAX_MAX_COLUMNS) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "Bad CCITTFax decode parameters");
    return nullptr;
  }
  (void)runTables();
  auto* f = static_cast<FaxFeed*>(dvkCalloc(sizeof(FaxFeed), "Fax feed"));
  if (!f) return nullptr;
  f->p = p;
  // Room for every change of a row, zero-width runs of damaged data, and the sentinels.
  f->capacity = 2 * p.columns + 8;
  size_t arrayBytes = (static_cast<size_t>(f->capacity) + 8) * sizeof(int32_t);
  f->cur = static_cast<int32_t*>(dvkMalloc(arrayBytes, "fax changes"));
  f->ref = f->cur ? static_cast<int32_t*>(dvkMalloc(arrayBytes, "ref fax changes")) : nullptr;
  f->rowBytes = (p.columns + 7) / 8;
  f->row = f->ref ? static_cast<uint8_t*>(dvkMalloc(static_cast<size_t>(f->rowBytes), "Fax feed")) : nullptr;
  if (!f->row) {
    faxFree(&f->h);
    return nullptr;
  }
  zpFeedInit(&f->h, p.k == 0 ? ZPFEED_FAX : ZPFEED_FAX2D);
  f->h.free = faxFree;
  f->h.reopen = faxReopen;
  f->h.eof = faxEof;
  f->h.getc = faxGetc;
  f->h.read = faxRead;
  f->h.seek = faxSeek;
  f->h.tell = faxTell;
  f->h.reset = faxReset;
  f->h.size = size;
  f->h.underlying = underlying;
  f->h.start = zpFeedTell(underlying);
  f->limit = zpDecoderGetOutputLimit();
  faxReset(&f->h);
  return &f->h;
}

ZPFeed* zpFaxFeedCreate(ZPFeed* underlying, int32_t columns, int endOfLine, int blackIs1, int encodedByteAlign) {
  ZPFaxParams p;
  zpFaxParamsDefault(&p);
  p.columns = columns;
  p.endOfLine = endOfLine ? 1 : 0;
  p.blackIs1 = blackIs1 ? 1 : 0;
  p.encodedByteAlign = encodedByteAlign ? 1 : 0;
  return zpFaxFeedCreateParams(underlying, 0, &p);
}
