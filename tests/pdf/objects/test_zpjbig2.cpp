// JBIG2 decoding through the outside program tvjbig2: a hand-made embedded JBIG2 stream (page
// information, an immediate generic region coded with MMR, end of page) decoded by the program and
// by poppler (pdfimages) for comparison; the argument vector and files seen by a stand-in program;
// the missing program and failing runs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#define DECODER_TEST_DICTS
#include "decoder_testutil.h"
#include "pdf_bytes_testutil.h"
#include "pdf/zpfstream.h"
#include "pdf/zpjbig2.h"
#include "platform/tempfiles.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// Terminating codes of ITU-T T.4 for runs of 0 to 63 pixels.
const char* kWhite[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100"};
const char* kBlack[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111"};

constexpr int kWidth = 40, kHeight = 12;

// The test bitmap, 1 = black, rows of 5 bytes.
Bytes testBitmap() {
  Bytes bits(5 * kHeight, 0);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      bool black = (x >= 5 && x < 15 && y >= 2 && y < 9) || (x + y) % 7 == 0 || (y == 11 && x > 30);
      if (black) bits[y * 5 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  return bits;
}

// Group 4 coding of the bitmap with horizontal modes only, then the end-of-block pattern.
Bytes mmrCode(const Bytes& bits) {
  std::string code;
  for (int y = 0; y < kHeight; ++y) {
    std::vector<int> runs;
    int colour = 0, run = 0;
    for (int x = 0; x < kWidth; ++x) {
      int pixel = (bits[y * 5 + x / 8] >> (7 - x % 8)) & 1;
      if (pixel != colour) {
        runs.push_back(run);
        run = 0;
        colour = pixel;
      }
      ++run;
    }
    runs.push_back(run);
    if (runs.size() % 2) runs.push_back(0);
    for (size_t i = 0; i < runs.size(); i += 2) code += std::string("001") + kWhite[runs[i]] + kBlack[runs[i + 1]];
  }
  code += "000000000001000000000001";
  Bytes out((code.size() + 7) / 8, 0);
  for (size_t i = 0; i < code.size(); ++i)
    if (code[i] == '1') out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  return out;
}

void put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

void segment(Bytes& out, uint32_t number, uint8_t type, const Bytes& data) {
  put32(out, number);
  out.push_back(type);  // page association in one byte
  out.push_back(0);     // no referred-to segments
  out.push_back(1);     // page 1
  put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

// An embedded JBIG2 stream: page information, an immediate lossless generic region (MMR), end of page.
Bytes jbig2Stream(const Bytes& bits) {
  Bytes page;
  put32(page, kWidth);
  put32(page, kHeight);
  put32(page, 0);
  put32(page, 0);
  page.push_back(0);  // flags: default pixel white, combination OR
  page.push_back(0);
  page.push_back(0);  // no striping
  Bytes region;
  put32(region, kWidth);
  put32(region, kHeight);
  put32(region, 0);
  put32(region, 0);
  region.push_back(0);  // external combination operator OR
  region.push_back(1);  // MMR
  Bytes coded = mmrCode(bits);
  region.insert(region.end(), coded.begin(), coded.end());
  Bytes out;
  segment(out, 0, 48, page);
  segment(out, 1, 39, region);
  segment(out, 2, 49, Bytes());
  return out;
}

Bytes invert(Bytes b) {
  for (auto& c : b) c = static_cast<uint8_t>(~c);
  return b;
}

std::string programDir() { return taveloBinDir(); }

ZPFeed* jbig2Over(const Bytes& data, ZPFeed* globals = nullptr, int width = kWidth, int height = kHeight) {
  return zpJBIG2FeedCreateParams(makeSource(data), static_cast<int64_t>(data.size()), globals, width, height);
}

void writeScript(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
}

}  // namespace

TEST(ZPJBIG2, DecodesAnMmrGenericRegionLikePoppler) {
  ScopedGlobal g;
  ASSERT_TRUE(std::ifstream(programDir() + "/tvjbig2").good()) << "build the tvjbig2 target first";
  ScopedEnv env("TAVELO_PROGRAM_DIR", programDir().c_str());
  Bytes bitmap = testBitmap();
  Bytes stream = jbig2Stream(bitmap);
  size_t tempFiles = platTempFileCount();
  ZPFeed* f = jbig2Over(stream);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kind, ZPFEED_JBIG2);
  // PDF images have black 0: the feed delivers the page inverted.
  EXPECT_EQ(readAll(f, 7), invert(bitmap));
  EXPECT_TRUE(zpFeedEof(f));
  EXPECT_EQ(readAll(f, 0), invert(bitmap));  // a second reset reads the same output again
  EXPECT_EQ(platTempFileCount(), tempFiles + 1);  // only the output file is left while the feed lives
  freeChain(f);
  EXPECT_EQ(platTempFileCount(), tempFiles);

  // Poppler's own JBIG2 decoder reads the same stream to the same page.
  if (have("pdfimages")) {
    TempDir dir;
    std::string body(stream.begin(), stream.end());
    writeFile(dir.file("j.pdf"),
              makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 40 12] /Resources << /XObject << /Im1 4 0 R >> >> "
                       "/Contents 5 0 R >>",
                       "<< /Type /XObject /Subtype /Image /Width 40 /Height 12 /ColorSpace /DeviceGray "
                       "/BitsPerComponent 1 /Filter /JBIG2Decode /Length " +
                           std::to_string(body.size()) + " >>\nstream\n" + body + "\nendstream",
                       "<< /Length 24 >>\nstream\nq 40 0 0 12 0 0 cm /Im1 Do Q\nendstream"},
                      "", "1 0 R", "%PDF-1.5\n"));
    ToolRun images = run("pdfimages " + q(dir.file("j.pdf")) + " " + q(dir.file("img")));
    ASSERT_EQ(images.status, 0) << images.out;
    Bytes pbm = readFileBytes(dir.file("img-000.pbm"));
    std::string header = "P4\n40 12\n";
    ASSERT_GT(pbm.size(), header.size());
    EXPECT_EQ(std::string(pbm.begin(), pbm.begin() + static_cast<long>(header.size())), header);
    EXPECT_EQ(Bytes(pbm.begin() + static_cast<long>(header.size()), pbm.end()), bitmap);
  }
}

TEST(ZPJBIG2, ArgumentVectorGlobalsAndFailures) {
  ScopedGlobal g;
  TempDir dir;
  ScopedEnv env("TAVELO_PROGRAM_DIR", dir.path.c_str());
  // A stand-in program: checks the option, then writes a 16 x 1 page from the globals' first byte and
  // the data's first byte, so that both files and their order show in the output.
  writeScript(dir.file("tvjbig2"),
              "[ \"$1\" = -o ] && [ $# -eq 4 ] || exit 2\n"
              "printf 'P4\\n16 1\\n' > \"$2\"\n"
              "head -c 1 \"$3\" >> \"$2\"\nhead -c 1 \"$4\" >> \"$2\"\n");
  ZPFeed* globals = makeSource(toBytes("G-globals"));
  ZPFeed* f = jbig2Over(toBytes("D-data"), globals, 16, 1);
  EXPECT_EQ(readAll(f), invert(toBytes("GD")));
  freeChain(f);
  zpFeedFree(globals);
  // The dispatch's entry takes the globals from the JBIG2Globals stream of DecodeParms.
  {
    DictDoc d;
    ASSERT_NE(d.doc, nullptr);
    ZPStream* stream = zpStreamCreate(d.doc, nullptr);
    zpStreamSetFeed(stream, makeSource(toBytes("Hglobals")));
    ZPDict* parms = d.dict();
    ZPObj value{};
    value.kind = ZPOBJ_STREAM;
    value.payload.stream = stream;
    zpDictPut(parms, zpNameIntern("JBIG2Globals"), &value);
    ZPObj parmsValue{};
    parmsValue.kind = ZPOBJ_DICT;
    parmsValue.payload.dict = parms;
    ZPDict* image = d.dict();
    DictDoc::putInt(image, "Width", 16);
    DictDoc::putInt(image, "Height", 1);
    f = zpJBIG2FeedCreate(makeSource(toBytes("E")), 1, &parmsValue, image);
    EXPECT_EQ(readAll(f), invert(toBytes("HE")));
    freeChain(f);
    zpStreamCloseFeeds(stream);
    zpStreamFree(stream);
  }
  // Without JBIG2Globals the globals file exists and is empty: only the data byte comes.
  f = jbig2Over(toBytes("D-data"), nullptr, 16, 1);
  EXPECT_EQ(readAll(f), invert(toBytes("D")));
  freeChain(f);

  // A program that fails: the reset reports it and the feed delivers nothing.
  writeScript(dir.file("tvjbig2"), "exit 1\n");
  f = jbig2Over(toBytes("garbage"));
  dvkErrorClear();
  EXPECT_EQ(zpFeedReset(f), 32);
  EXPECT_TRUE(readRest(f).empty());
  freeChain(f);
  // A damaged or oversized output is refused.
  writeScript(dir.file("tvjbig2"), "printf 'P4\\n100000 100000\\n' > \"$2\"\n");
  f = jbig2Over(toBytes("x"), nullptr, 100, 100);
  EXPECT_EQ(zpFeedReset(f), 14);
  freeChain(f);
  writeScript(dir.file("tvjbig2"), "printf 'P5\\n4 4\\n' > \"$2\"\n");
  f = jbig2Over(toBytes("x"));
  EXPECT_EQ(zpFeedReset(f), 14);
  freeChain(f);

  // No decoder program: a blank (white) image of the declared size, without an error.
  std::remove(dir.file("tvjbig2").c_str());
  f = jbig2Over(toBytes("x"), nullptr, 20, 3);
  EXPECT_EQ(readAll(f), Bytes(9, 0xFF));
  freeChain(f);
}

TEST(ZPJBIG2, TheRealProgramRefusesGarbageQuickly) {
  ScopedGlobal g;
  ASSERT_TRUE(std::ifstream(programDir() + "/tvjbig2").good()) << "build the tvjbig2 target first";
  ScopedEnv env("TAVELO_PROGRAM_DIR", programDir().c_str());
  for (uint32_t seed = 1; seed < 6; ++seed) {
    ZPFeed* f = jbig2Over(patternBytes(500, seed));
    int code = zpFeedReset(f);
    EXPECT_NE(code, 0);
    EXPECT_NE(code, 60);  // refused, not timed out
    freeChain(f);
  }
  // A page far larger than the decoder's memory bound.
  Bytes page;
  put32(page, 0x7FFFFFFF);
  put32(page, 0x7FFFFFFF);
  for (int i = 0; i < 11; ++i) page.push_back(0);
  Bytes stream;
  segment(stream, 0, 48, page);
  segment(stream, 1, 49, Bytes());
  ZPFeed* f = jbig2Over(stream);
  EXPECT_NE(zpFeedReset(f), 0);
  freeChain(f);

  dvkMallocFailAfter(1);
  dvkErrorClear();
  EXPECT_EQ(zpJBIG2FeedCreateParams(nullptr, 0, nullptr, 0, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  dvkMallocFailAfter(0);
}
