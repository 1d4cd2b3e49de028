// Flate decoding with the PNG and TIFF predictors, checked against data encoded by zlib, Ghostscript's
// FlateEncode filter with predictors, and qpdf's own decoding of the streams it writes.
#include <gtest/gtest.h>
#include <zlib.h>

#define DECODER_TEST_DICTS
#include "decoder_testutil.h"
#include "pdf_bytes_testutil.h"
#include "pdf/zpdctdecode.h"
#include "pdf/zpflate.h"
#include "pdf/zpjp2000.h"
#include "pdf/zplzwpatented.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

Bytes zlibCompress(const Bytes& data) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  Bytes out(n);
  compress2(out.data(), &n, data.data(), static_cast<uLong>(data.size()), 9);
  out.resize(n);
  return out;
}

ZPFeed* flateOver(const Bytes& encoded, int predictor = 1, int columns = 1, int colors = 1, int bpc = 8,
                  size_t maxChunk = SIZE_MAX) {
  ZPFlateParams p{predictor, colors, bpc, columns};
  return zpFlateFeedCreateParams(makeSource(encoded, maxChunk), static_cast<int64_t>(encoded.size()), &p);
}

struct LimitGuard {
  int64_t old;
  explicit LimitGuard(int64_t limit) : old(zpDecoderSetOutputLimit(limit)) {}
  ~LimitGuard() { zpDecoderSetOutputLimit(old); }
};

}  // namespace

TEST(ZPFlate, InflatesWhateverTheReadSizeAndRereadsAfterReset) {
  ScopedGlobal g;
  Bytes plain = patternBytes(70000);
  Bytes z = zlibCompress(plain);
  // The source hands out odd-sized pieces so that inflate meets every kind of boundary.
  ZPFeed* f = flateOver(z, 1, 1, 1, 8, 333);
  ASSERT_NE(f, nullptr);
  for (size_t chunk : {size_t(0), size_t(1), size_t(7), size_t(4096), size_t(100000)})
    EXPECT_EQ(readAll(f, chunk), plain) << "chunk " << chunk;
  EXPECT_TRUE(zpFeedEof(f));
  EXPECT_EQ(zpFeedGetc(f), -1);
  EXPECT_EQ(zpFeedTell(f), static_cast<int64_t>(z.size()));  // encoded bytes consumed
  freeChain(f);
}

// Every PNG filter type and the TIFF predictor at every component width, encoded by Ghostscript.
TEST(ZPFlate, PredictorsMatchGhostscriptEncoding) {
  if (!have("gs")) GTEST_SKIP() << "gs not installed";
  ScopedGlobal g;
  TempDir dir;
  struct Case {
    int predictor, colors, bpc, columns;
  } cases[] = {
      {10, 3, 8, 10}, {11, 3, 8, 10}, {12, 3, 8, 10}, {13, 3, 8, 10}, {14, 3, 8, 10}, {15, 3, 8, 10},
      {14, 1, 1, 13}, {14, 1, 2, 7},  {13, 2, 4, 9},  {14, 3, 16, 5}, {15, 4, 8, 33},
      {2, 3, 8, 10},  {2, 1, 1, 19},  {2, 3, 2, 10},  {2, 2, 4, 11},  {2, 3, 16, 7}, {2, 1, 8, 1},
  };
  Bytes plain = patternBytes(9000);
  for (const Case& c : cases) {
    SCOPED_TRACE("Predictor " + std::to_string(c.predictor) + " Colors " + std::to_string(c.colors) + " BPC " +
                 std::to_string(c.bpc) + " Columns " + std::to_string(c.columns));
    int64_t rowBytes = (int64_t(c.bpc) * c.colors * c.columns + 7) / 8;
    Bytes input(plain.begin(), plain.begin() + (plain.size() / rowBytes) * rowBytes);
    std::string filter = "<< /Predictor " + std::to_string(c.predictor) + " /Colors " + std::to_string(c.colors) +
                         " /BitsPerComponent " + std::to_string(c.bpc) + " /Columns " + std::to_string(c.columns) +
                         " >> /FlateEncode";
    Bytes encoded = gsEncode(dir, input, filter);
    ASSERT_FALSE(encoded.empty());
    ZPFeed* f = flateOver(encoded, c.predictor, c.columns, c.colors, c.bpc);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f, 1000), input);
    EXPECT_EQ(readAll(f, 0), input);
    freeChain(f);
  }
}

// qpdf writes cross-reference streams with the PNG Up predictor and object streams; our decoding of
// every stream of its output must agree with qpdf's.
TEST(ZPFlate, AgreesWithQpdfOnItsCompressedStreams) {
  if (!have("qpdf")) GTEST_SKIP() << "qpdf not installed";
  ScopedGlobal g;
  TempDir dir;
  std::string content;
  for (int i = 0; i < 300; ++i) content += "BT /F1 12 Tf 72 " + std::to_string(700 - i) + " Td (Line " + std::to_string(i) + ") Tj ET\n";
  writeFile(dir.file("in.pdf"),
            makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                     "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
                    "", "1 0 R", "%PDF-1.5\n"));
  std::string out = dir.file("out.pdf");
  ToolRun made = run("qpdf --object-streams=generate --compress-streams=y --recompress-flate --compression-level=9 " +
                     q(dir.file("in.pdf")) + " " + q(out));
  ASSERT_EQ(made.status, 0) << made.out;
  // Uncompressed entries of the cross-reference data are the streams (and the few plain objects).
  std::string xrefText = runStdout("qpdf --show-xref " + out).out;
  std::istringstream lines(xrefText);
  std::string line;
  int streams = 0, predicted = 0;
  while (std::getline(lines, line)) {
    size_t mark = line.find("/0: uncompressed");
    if (mark == std::string::npos) continue;
    std::string number = line.substr(0, mark);
    std::string dict = runStdout("qpdf --show-object=" + number + " " + out + " 2>/dev/null").out;
    if (dict.find("/FlateDecode") == std::string::npos) continue;
    auto param = [&](const char* key, int def) {
      size_t at = dict.find(std::string("/") + key + " ");
      return at == std::string::npos ? def : std::atoi(dict.c_str() + at + std::strlen(key) + 2);
    };
    int predictor = param("Predictor", 1);
    if (predictor > 1) ++predicted;
    std::string raw = dir.file("raw" + number), filtered = dir.file("filtered" + number);
    ASSERT_EQ(runStdout("qpdf --show-object=" + number + " --raw-stream-data " + q(out) + " > " + q(raw)).status, 0);
    ASSERT_EQ(runStdout("qpdf --show-object=" + number + " --filtered-stream-data " + q(out) + " > " + q(filtered)).status, 0);
    ZPFeed* f = flateOver(readFileBytes(raw), predictor, param("Columns", 1), param("Colors", 1),
                          param("BitsPerComponent", 8));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), readFileBytes(filtered)) << "object " << number << ": " << dict;
    freeChain(f);
    ++streams;
  }
  EXPECT_GE(streams, 2);
  EXPECT_GE(predicted, 1);  // the cross-reference stream
}

TEST(ZPFlate, DamagedOrTruncatedDataEndsTheOutput) {
  ScopedGlobal g;
  Bytes plain = patternBytes(20000);
  Bytes z = zlibCompress(plain);

  // A damaged checksum: every byte arrives, then the end, without an error.
  Bytes badTail = z;
  badTail[badTail.size() - 1] ^= 0xFF;
  ZPFeed* f = flateOver(badTail);
  dvkErrorClear();
  EXPECT_EQ(readAll(f), plain);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  freeChain(f);

  // Cut short: a prefix of the data, then the end.
  Bytes cut(z.begin(), z.begin() + static_cast<long>(z.size() / 2));
  f = flateOver(cut);
  Bytes got = readAll(f);
  EXPECT_GT(got.size(), 0u);
  EXPECT_LT(got.size(), plain.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), plain.begin()));
  freeChain(f);

  // Garbage from the first byte: nothing, error 32 recorded.
  Bytes garbage = toBytes("this is not zlib data at all");
  f = flateOver(garbage);
  dvkErrorClear();
  EXPECT_TRUE(readAll(f).empty());
  EXPECT_EQ(dvkErrorGetCode(), 32);
  freeChain(f);

  // Random bytes through every predictor never hang or step out of bounds.
  for (int predictor : {1, 2, 12, 15}) {
    for (uint32_t seed = 1; seed < 40; ++seed) {
      Bytes noise = patternBytes(600, seed);
      noise[0] = 0x78;
      noise[1] = 0x9C;  // a valid zlib header, so that inflate gets into the data
      f = flateOver(noise, predictor, 5, 3, 8);
      readAll(f, 3);
      freeChain(f);
    }
  }
}

TEST(ZPFlate, OutputIsBoundedAgainstDecompressionBombs) {
  ScopedGlobal g;
  Bytes zeros(8 << 20, 0);
  Bytes z = zlibCompress(zeros);
  ASSERT_LT(z.size(), 20000u);
  {
    LimitGuard limit(1 << 20);
    for (int predictor : {1, 12}) {
      ZPFeed* f = flateOver(z, predictor, 100);
      dvkErrorClear();
      Bytes got = readAll(f, 65536);
      EXPECT_EQ(got.size(), size_t(1) << 20);
      EXPECT_EQ(dvkErrorGetCode(), 28);
      EXPECT_TRUE(zpFeedEof(f));
      freeChain(f);
    }
    // A row that could never be delivered under the bound is refused at creation.
    ZPFlateParams wide{12, 4, 16, 1 << 20};
    EXPECT_EQ(zpFlateFeedCreateParams(nullptr, 0, &wide), nullptr);
  }
  // The bound is taken at creation: the default lets the whole stream through.
  ZPFeed* f = flateOver(z);
  EXPECT_EQ(readAll(f, 65536).size(), zeros.size());
  freeChain(f);
}

TEST(ZPFlate, BadParametersAndAllocationFailures) {
  ScopedGlobal g;
  struct Case {
    int predictor, colors, bpc, columns;
  } bad[] = {{12, 1, 8, 0}, {12, 0, 8, 4}, {2, 1, 0, 4}, {12, 1, 32, 4}, {12, 1, 8, -5}, {12, 256, 8, 4}};
  for (const Case& c : bad) {
    ZPFlateParams p{c.predictor, c.colors, c.bpc, c.columns};
    dvkErrorClear();
    EXPECT_EQ(zpFlateFeedCreateParams(nullptr, 0, &p), nullptr);
    EXPECT_EQ(dvkErrorGetCode(), 28);
    EXPECT_STREQ(dvkErrorGetMessage(), "Bad Flate decode parameters");
  }
  // Predictor 1 ignores the other values, whatever they are.
  ZPFlateParams none{1, 0, 0, 0};
  ZPFeed* f = zpFlateFeedCreateParams(nullptr, 0, &none);
  ASSERT_NE(f, nullptr);
  zpFeedFree(f);

  Bytes z = zlibCompress(patternBytes(1000));
  dvkMallocFailAfter(1);
  dvkErrorClear();
  EXPECT_EQ(zpFlateFeedCreateParams(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  dvkMallocFailAfter(0);
  f = flateOver(z, 12, 10);
  dvkMallocFailAfter(1);  // the in/out buffer of the reset
  EXPECT_EQ(zpFeedReset(f), 4);
  dvkMallocFailAfter(0);
  EXPECT_EQ(zpFeedRead(f, z.data(), 1), -1);
  EXPECT_EQ(readAll(f).size(), 909u);  // a later reset works again (90 rows of 10 and 9 bytes)
  zpFeedClose(f);
  EXPECT_TRUE(zpFeedEof(f));
  EXPECT_EQ(readAll(f).size(), 909u);  // and after a close
  freeChain(f);
}

// An inline image's data is followed by the EI operator: one byte at a time, inflate stops at the end
// of its own data and leaves the rest of the content stream alone.
TEST(ZPFlate, InlineDataIsNotReadPastItsEnd) {
  ScopedGlobal g;
  Bytes plain = patternBytes(3000);
  Bytes z = zlibCompress(plain);
  Bytes withTail = z;
  for (char c : std::string("\nEI Q\n")) withTail.push_back(static_cast<uint8_t>(c));
  ZPFeed* f = flateOver(withTail);
  zpFeedSetInline(f, 1);
  EXPECT_EQ(readAll(f, 100), plain);
  EXPECT_EQ(sourcePos(f), z.size());
  freeChain(f);
}

TEST(ZPFlate, ReopenDecodesTheSameDataIndependently) {
  ScopedGlobal g;
  Bytes plain = patternBytes(5000);
  ZPFeed* f = flateOver(zlibCompress(plain), 12, 50);
  ZPFeed* copy = zpFeedReopen(f, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->underlying, f->underlying);
  EXPECT_EQ(copy->kind, ZPFEED_FLATE);
  EXPECT_EQ(readAll(copy), readAll(f));
  freeChain(copy);
  freeChain(f);
}

TEST(ZPFlate, UnfilterRowsByHand) {
  // The PNG Up filter over two rows of four bytes, as a Predictor 12 / Columns 4 stream holds them.
  Bytes rows = {2, 1, 2, 3, 4, 2, 1, 1, 1, 1};
  ZPFeed* f = flateOver(zlibCompress(rows), 12, 4);
  EXPECT_EQ(readAll(f), (Bytes{1, 2, 3, 4, 2, 3, 4, 5}));
  freeChain(f);
  // Paeth: left 10, up 40, upper left 20 tie between up and upper left; up wins.
  uint8_t prev[2] = {20, 40};
  uint8_t row[2] = {246, 0};
  zpPNGUnfilterRow(4, row, prev, 2, 1);
  EXPECT_EQ(Bytes(row, row + 2), (Bytes{10, 40}));
  // TIFF predictor on 4-bit samples: each sample adds the one a pixel (here two samples) before it.
  uint8_t nibbles[2] = {0x12, 0x11};
  zpTIFFUnpredictRow(nibbles, 2, 2, 4);
  EXPECT_EQ(nibbles[0], 0x12);
  EXPECT_EQ(nibbles[1], 0x23);
}

// The dispatch's entry points read their parameters from dictionaries: present keys count, missing
// keys keep their defaults without an error, and a value of the wrong kind falls back to the default.
TEST(ZPFlate, ReadsParametersFromDecodeParmsDictionaries) {
  ScopedGlobal g;
  DictDoc d;
  ASSERT_NE(d.doc, nullptr);
  ZPDict* parms = d.dict();
  DictDoc::putInt(parms, "Predictor", 12);
  DictDoc::putInt(parms, "Columns", 4);
  Bytes rows = {2, 1, 2, 3, 4, 2, 1, 1, 1, 1};
  Bytes z = zlibCompress(rows);
  dvkErrorClear();
  ZPFeed* f = zpFlateFeedCreate(makeSource(z), static_cast<int64_t>(z.size()), parms);
  EXPECT_EQ(dvkErrorGetCode(), 0);  // Colors and BitsPerComponent are missing: no error for that
  EXPECT_EQ(readAll(f), (Bytes{1, 2, 3, 4, 2, 3, 4, 5}));
  freeChain(f);
  f = zpFlateFeedCreate(makeSource(z), static_cast<int64_t>(z.size()), nullptr);  // no DecodeParms at all
  EXPECT_EQ(readAll(f), rows);
  freeChain(f);

  ZPFlateParams p;
  ZPDict* odd = d.dict();
  DictDoc::putInt(odd, "Predictor", 2);
  DictDoc::putName(odd, "Columns", "Wide");
  zpFlateParamsFromDict(odd, &p);
  EXPECT_EQ(p.predictor, 2);
  EXPECT_EQ(p.columns, 1);
  EXPECT_EQ(p.bitsPerComponent, 8);

  ZPDict* lzw = d.dict();
  DictDoc::putInt(lzw, "EarlyChange", 0);
  f = zpLZWFeedCreate(makeSource({0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01}), 9, lzw);
  EXPECT_EQ(readAll(f).size(), 10u);
  freeChain(f);

  ZPDict* image = d.dict();
  DictDoc::putInt(image, "Width", 640);
  DictDoc::putInt(image, "Height", 480);
  ZPDict* dct = d.dict();
  DictDoc::putInt(dct, "ColorTransform", 0);
  ZPDCTParams dp;
  zpDCTParamsFromDict(dct, image, &dp);
  EXPECT_EQ(dp.colorTransform, 0);
  EXPECT_EQ(dp.width, 640);
  EXPECT_EQ(dp.height, 480);
  zpDCTParamsFromDict(nullptr, nullptr, &dp);
  EXPECT_EQ(dp.colorTransform, -1);
  EXPECT_EQ(dp.width, 0);
  ZPFeed* jpx = zpJP2FeedCreateDict(makeSource(Bytes{1, 2, 3}), 3, image);
  EXPECT_EQ(zpFeedReset(jpx), 5);
  EXPECT_EQ(readRest(jpx).size(), 640u * 480 * 4);  // white stands in for the image's size
  freeChain(jpx);
}
