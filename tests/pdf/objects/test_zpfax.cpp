// CCITT fax decoding (Group 3 one- and two-dimensional, Group 4) against Ghostscript's
// CCITTFaxEncode filter over bitmaps with short, long and very long runs, and hand-made rows.
#include <gtest/gtest.h>

#define DECODER_TEST_DICTS
#include "decoder_testutil.h"
#include "pdf/zpfax4feed.h"
#include "pdf/zpfaxfeed.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// A bitmap (1 = white, PDF's default) whose rows mix random runs of every length, rows close to the
// row above (vertical modes), and plain white and black rows.
Bytes makeBitmap(int columns, int rows, uint32_t seed) {
  int rowBytes = (columns + 7) / 8;
  Bytes bits(static_cast<size_t>(rowBytes) * rows, 0xFF);
  uint32_t x = seed * 2654435761u + 1;
  auto rnd = [&](uint32_t n) {
    x = x * 1103515245u + 12345u;
    return (x >> 8) % n;
  };
  auto setBlack = [&](int r, int c) { bits[static_cast<size_t>(r) * rowBytes + c / 8] &= static_cast<uint8_t>(~(0x80 >> (c % 8))); };
  for (int r = 0; r < rows; ++r) {
    uint32_t kind = rnd(6);
    if (kind == 0) continue;  // white
    if (kind == 1) {
      for (int c = 0; c < columns; ++c) setBlack(r, c);
      continue;
    }
    if (kind == 2 && r > 0) {
      // The row above, shifted a little.
      int shift = static_cast<int>(rnd(5)) - 2;
      for (int c = 0; c < columns; ++c) {
        int from = c - shift;
        if (from < 0 || from >= columns) continue;
        if (!(bits[static_cast<size_t>(r - 1) * rowBytes + from / 8] & (0x80 >> (from % 8)))) setBlack(r, c);
      }
      continue;
    }
    bool black = rnd(2);
    for (int c = 0; c < columns;) {
      uint32_t pick = rnd(10);
      int run = pick < 6 ? static_cast<int>(rnd(8)) + 1 : pick < 9 ? static_cast<int>(rnd(200)) + 1 : static_cast<int>(rnd(3000)) + 1;
      for (int i = 0; i < run && c < columns; ++i, ++c)
        if (black) setBlack(r, c);
      black = !black;
    }
  }
  return bits;
}

// Clears the pad bits at the end of every row, whose colour is not part of the image.
Bytes withoutPad(Bytes bits, int columns) {
  int rowBytes = (columns + 7) / 8;
  if (columns % 8 == 0) return bits;
  uint8_t mask = static_cast<uint8_t>(0xFF << (8 - columns % 8));
  for (size_t i = rowBytes - 1; i < bits.size(); i += rowBytes) bits[i] &= mask;
  return bits;
}

Bytes invert(Bytes b) {
  for (auto& c : b) c = static_cast<uint8_t>(~c);
  return b;
}

ZPFeed* faxOver(const Bytes& encoded, const ZPFaxParams& p) {
  return zpFaxFeedCreateParams(makeSource(encoded), static_cast<int64_t>(encoded.size()), &p);
}

// Packs a text of '0' and '1' into bytes, padded with zero bits.
Bytes packBits(const std::string& bits) {
  Bytes out((bits.size() + 7) / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i)
    if (bits[i] == '1') out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  return out;
}

}  // namespace

TEST(ZPFax, MatchesGhostscriptEncodingForEveryCodingAndOption) {
  if (!have("gs")) GTEST_SKIP() << "gs not installed";
  ScopedGlobal g;
  TempDir dir;
  struct Case {
    int k, columns;
    bool byteAlign, endOfLine, blackIs1, endOfBlock;
  } cases[] = {
      {0, 1728, false, false, false, true},  {0, 3001, false, true, false, true},  {0, 13, true, false, false, true},
      {0, 200, true, true, true, false},      {-1, 1728, false, false, false, true}, {-1, 3001, false, false, true, true},
      {-1, 13, true, false, false, true},     {-1, 200, false, true, false, false},  {-1, 333, true, true, false, true},
      // Mixed Group 3 only with EndOfLine: without it Ghostscript leaves out the tag bit that tells
      // one-dimensional rows from two-dimensional ones, which decoders of the format expect.
      {2, 1728, false, true, false, true},    {4, 3001, false, true, false, true},   {2, 77, true, true, true, true},
      {3, 200, true, true, false, false},
  };
  for (const Case& c : cases) {
    int rows = c.columns > 1000 ? 60 : 150;
    std::string name = "K " + std::to_string(c.k) + " Columns " + std::to_string(c.columns) +
                       (c.byteAlign ? " EncodedByteAlign" : "") + (c.endOfLine ? " EndOfLine" : "") +
                       (c.blackIs1 ? " BlackIs1" : "") + (c.endOfBlock ? "" : " no EndOfBlock");
    SCOPED_TRACE(name);
    Bytes bitmap = makeBitmap(c.columns, rows, static_cast<uint32_t>(c.columns + c.k * 7));
    // The encoder reads its input with the same BlackIs1 convention as the decoder delivers.
    Bytes input = c.blackIs1 ? invert(bitmap) : bitmap;
    auto flag = [](bool b) { return b ? std::string("true") : std::string("false"); };
    std::string filter = "<< /K " + std::to_string(c.k) + " /Columns " + std::to_string(c.columns) + " /Rows " +
                         std::to_string(rows) + " /EncodedByteAlign " + flag(c.byteAlign) + " /EndOfLine " +
                         flag(c.endOfLine) + " /BlackIs1 " + flag(c.blackIs1) + " /EndOfBlock " +
                         flag(c.endOfBlock) + " >> /CCITTFaxEncode";
    Bytes encoded = gsEncode(dir, input, filter);
    ASSERT_FALSE(encoded.empty());
    ZPFaxParams p;
    zpFaxParamsDefault(&p);
    p.k = c.k;
    p.columns = c.columns;
    p.encodedByteAlign = c.byteAlign;
    p.endOfLine = c.endOfLine;
    p.blackIs1 = c.blackIs1;
    p.endOfBlock = c.endOfBlock;
    // Without an end-of-block pattern the data ends with the input (Rows is not needed).
    ZPFeed* f = faxOver(encoded, p);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, c.k == 0 ? ZPFEED_FAX : ZPFEED_FAX2D);
    EXPECT_EQ(withoutPad(readAll(f, 1000), c.columns), withoutPad(input, c.columns));
    EXPECT_EQ(withoutPad(readAll(f, 0), c.columns), withoutPad(input, c.columns));
    freeChain(f);
    // Rows stops the data early.
    p.rows = rows / 2;
    f = faxOver(encoded, p);
    EXPECT_EQ(readAll(f).size(), static_cast<size_t>((c.columns + 7) / 8) * (rows / 2));
    freeChain(f);
  }
}

TEST(ZPFax, HandMadeRows) {
  ScopedGlobal g;
  // One-dimensional: 1728 white pixels (make-up 1728, then terminating 0) per row.
  std::string white1728 = std::string("010011011") + "00110101";
  ZPFeed* f = zpFaxFeedCreate(makeSource(packBits(white1728 + white1728)), 1728, 0, 0, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(readAll(f), Bytes(432, 0xFF));
  freeChain(f);
  f = zpFaxFeedCreate(makeSource(packBits(white1728)), 1728, 0, 1, 0);
  EXPECT_EQ(readAll(f), Bytes(216, 0x00));
  freeChain(f);
  // A row beginning with black: white 0, black 3, white 5 (Columns 8).
  f = zpFaxFeedCreate(makeSource(packBits("00110101" "10" "1100")), 8, 0, 0, 0);
  EXPECT_EQ(readAll(f), Bytes{0x1F});
  freeChain(f);
  // Columns 10: white 2, black 8; the six pad pixels repeat the last (black) run.
  f = zpFaxFeedCreate(makeSource(packBits("0111" "000101")), 10, 0, 0, 0);
  EXPECT_EQ(readAll(f), (Bytes{0xC0, 0x00}));
  freeChain(f);
  // Eight black pixels with BlackIs1 give the byte FF, not the end of the data.
  f = zpFaxFeedCreate(makeSource(packBits("00110101" "000101")), 8, 0, 1, 0);
  zpFeedReset(f);
  EXPECT_EQ(zpFeedGetc(f), 0xFF);
  EXPECT_EQ(zpFeedGetc(f), -1);
  freeChain(f);
  // Group 4: a single V0 on the imaginary white row gives a white row; then EOFB ends the data.
  f = zpFax4FeedCreate(makeSource(packBits("1" "000000000001" "000000000001" "1111")), 16, 0, 0, 0);
  EXPECT_EQ(readAll(f), (Bytes{0xFF, 0xFF}));
  freeChain(f);
  // Group 4 uncompressed mode: "01" then exit "0000001" + T=0 after a white pixel: w b w, then V0.
  // Pixels: white, black, white... the row (Columns 8) continues white to its end through V0.
  f = zpFax4FeedCreate(makeSource(packBits("0000001111" "01" "00000010" "1")), 8, 0, 0, 0);
  EXPECT_EQ(readAll(f), Bytes{0xBF});
  freeChain(f);
}

TEST(ZPFax, DamagedTruncatedAndHostileData) {
  ScopedGlobal g;
  ZPFaxParams p;
  zpFaxParamsDefault(&p);
  // A damaged row between end-of-line codes is passed over; the rows around it survive.
  std::string eol = "000000000001";
  std::string white8 = "10011";  // white run of 8
  std::string bad = "0000000011111111";
  p.columns = 8;
  p.endOfLine = 1;
  ZPFeed* f = faxOver(packBits(eol + white8 + eol + bad + eol + "00110101" "000101" + eol + eol), p);
  Bytes rows = readAll(f);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], 0xFF);
  EXPECT_EQ(rows[2], 0x00);
  freeChain(f);
  // Truncated Group 4 data ends after the last whole row.
  p.k = -1;
  p.columns = 16;
  p.endOfLine = 0;
  f = faxOver(packBits("1" "1" "001" "0111"), p);  // two white rows, then a horizontal mode cut short
  EXPECT_EQ(readAll(f).size(), 4u);
  freeChain(f);
  // Random data with every coding never hangs and stays inside its arrays.
  for (int k : {0, -1, 3}) {
    for (int columns : {1, 7, 64, 1728, 5000}) {
      for (uint32_t seed = 1; seed < 12; ++seed) {
        p.k = k;
        p.columns = columns;
        p.encodedByteAlign = seed & 1;
        f = faxOver(patternBytes(3000, seed * 31 + static_cast<uint32_t>(columns)), p);
        readAll(f, 4096, size_t(64) << 20);
        freeChain(f);
      }
    }
  }
  // Every one bit is a white row in Group 4: the output bound ends the expansion.
  p.k = -1;
  p.columns = ZPFAX_MAX_COLUMNS;
  int64_t old = zpDecoderSetOutputLimit(1 << 20);
  f = faxOver(Bytes(10000, 0xFF), p);
  zpDecoderSetOutputLimit(old);
  dvkErrorClear();
  EXPECT_EQ(readAll(f, 100000).size(), size_t(1) << 20);
  EXPECT_EQ(dvkErrorGetCode(), 28);
  freeChain(f);
  // Parameters out of range, and allocation failure.
  for (int columns : {0, -8, ZPFAX_MAX_COLUMNS + 1}) {
    p.columns = columns;
    dvkErrorClear();
    EXPECT_EQ(zpFaxFeedCreateParams(nullptr, 0, &p), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), 28);
  }
  dvkMallocFailAfter(2);
  dvkErrorClear();
  EXPECT_EQ(zpFax4FeedCreate(nullptr, 1728, 0, 0, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  dvkMallocFailAfter(0);
}

TEST(ZPFax, ParametersFromTheDecodeParmsDictionary) {
  ScopedGlobal g;
  DictDoc d;
  ASSERT_NE(d.doc, nullptr);
  ZPDict* parms = d.dict();
  DictDoc::putInt(parms, "K", -1);
  DictDoc::putInt(parms, "Columns", 16);
  DictDoc::putInt(parms, "Rows", 1);
  DictDoc::putBool(parms, "BlackIs1", true);
  ZPFaxParams p;
  zpFaxParamsFromDict(parms, &p);
  EXPECT_EQ(p.k, -1);
  EXPECT_EQ(p.columns, 16);
  EXPECT_EQ(p.rows, 1);
  EXPECT_EQ(p.blackIs1, 1);
  EXPECT_EQ(p.endOfBlock, 1);
  EXPECT_EQ(p.encodedByteAlign, 0);
  // Two V0 rows, of which Rows lets one through; white is 0 with BlackIs1.
  ZPFeed* f = zpCCITTFeedCreate(makeSource(Bytes{0xC0}), 1, parms);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, ZPFEED_FAX2D);
  EXPECT_EQ(readAll(f), (Bytes{0x00, 0x00}));
  freeChain(f);
  // No DecodeParms: K 0 and 1728 columns.
  f = zpCCITTFeedCreate(makeSource(Bytes{0x4D, 0x9A, 0x80}), 3, nullptr);  // make-up 1728, white 0
  EXPECT_EQ(f->kind, ZPFEED_FAX);
  EXPECT_EQ(readAll(f), Bytes(216, 0xFF));
  freeChain(f);
}
