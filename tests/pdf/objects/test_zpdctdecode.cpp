// DCT decoding: JPEGs made by Ghostscript's JPEG devices and by libjpeg (progressive, restart
// markers), compared with Ghostscript's own DCTDecode filter; damaged, truncated and oversized data.
#include <gtest/gtest.h>

#include <cstdio>

#include <jpeglib.h>

#include "decoder_testutil.h"
#include "pdf/zpdctdecode.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

const char* kDrawing =
    "0 1 63 { /y exch def 0 1 79 { /x exch def x 80 div y 64 div x y add 144 div setrgbcolor x y 1 1 rectfill } for } for\n"
    "1 0 0 setrgbcolor 10 10 30 20 rectfill 0 0 1 setrgbcolor 50 30 7 25 rectfill\nshowpage\n";

// A JPEG of the drawing from one of Ghostscript's JPEG devices.
Bytes gsJpeg(const TempDir& dir, const std::string& device) {
  std::string ps = dir.file("draw.ps"), out = dir.file(device + ".jpg");
  std::ofstream(ps) << kDrawing;
  std::string command = "gs -q -dSAFER -sDEVICE=" + device + " -g80x64 -r72 -dJPEGQ=90 -o " + out + " " + ps + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return Bytes();
  return readFileBytes(out);
}

// Ghostscript's decoding of a JPEG, the reference the feed is compared with.
Bytes gsDecode(const TempDir& dir, const Bytes& jpeg, const std::string& parms = "") {
  std::string in = dir.file("ref.jpg"), out = dir.file("ref.raw"), ps = dir.file("dec.ps");
  writeFileBytes(in, jpeg);
  std::ofstream p(ps);
  p << "/inf (" << in << ") (r) file " << parms << " /DCTDecode filter def\n/outf (" << out << ") (w) file def\n"
    << "/buf 4096 string def { inf buf readstring exch outf exch writestring not { exit } if } loop outf closefile\n";
  p.close();
  if (std::system(("gs -q -dNOSAFER -dNODISPLAY -dBATCH -dNOPAUSE " + ps + " >/dev/null 2>&1").c_str()) != 0) return Bytes();
  return readFileBytes(out);
}

// A JPEG written by libjpeg from RGB samples.
Bytes encodeJpeg(const Bytes& rgb, int width, int height, bool progressive, int restartRows, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  c.restart_in_rows = restartRows;
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<size_t>(c.next_scanline) * width * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(buffer, buffer + size);
  free(buffer);
  return out;
}

Bytes syntheticRgb(int width, int height) {
  Bytes rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / width);
      p[1] = static_cast<uint8_t>(y * 255 / height);
      p[2] = static_cast<uint8_t>((x + y) * 255 / (width + height));
    }
  return rgb;
}

double meanDifference(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 1000;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / static_cast<double>(a.size());
}

int maxDifference(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size()) return 1000;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

ZPFeed* dctOver(const Bytes& jpeg, int colorTransform = -1, int width = 0, int height = 0) {
  ZPDCTParams p{colorTransform, width, height, 1};
  return zpDCTFeedCreateParams(makeSource(jpeg), static_cast<int64_t>(jpeg.size()), &p);
}

// Samples may differ by rounding between the two libjpeg builds (IDCT and upsampling).
constexpr int kTolerance = 3;

}  // namespace

TEST(ZPDCT, AgreesWithGhostscriptOnGrayRgbAndCmykJpegs) {
  if (!have("gs")) GTEST_SKIP() << "gs not installed";
  ScopedGlobal g;
  TempDir dir;
  struct Case {
    const char* device;
    int components;
  } cases[] = {{"jpeggray", 1}, {"jpeg", 3}, {"jpegcmyk", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    Bytes jpeg = gsJpeg(dir, c.device);
    ASSERT_FALSE(jpeg.empty());
    Bytes reference = gsDecode(dir, jpeg);
    ZPFeed* f = dctOver(jpeg);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, ZPFEED_DCT);
    Bytes ours = readAll(f, 1000);
    int32_t w = 0, h = 0, n = 0;
    EXPECT_EQ(zpDCTFeedGetInfo(f, &w, &h, &n), 0);
    EXPECT_EQ(n, c.components);
    EXPECT_EQ(ours.size(), static_cast<size_t>(w) * h * n);
    EXPECT_LE(maxDifference(ours, reference), kTolerance);
    EXPECT_EQ(readAll(f, 0), ours);  // a reset decodes again
    freeChain(f);
  }
}

TEST(ZPDCT, ProgressiveRestartsAndColorTransform) {
  if (!have("gs")) GTEST_SKIP() << "gs not installed";
  ScopedGlobal g;
  TempDir dir;
  Bytes rgb = syntheticRgb(123, 77);
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    Bytes jpeg = encodeJpeg(rgb, 123, 77, progressive, 2, 95);
    ZPFeed* f = dctOver(jpeg);
    Bytes ours = readAll(f, 4096);
    EXPECT_LE(maxDifference(ours, gsDecode(dir, jpeg)), kTolerance);
    EXPECT_LT(meanDifference(ours, rgb), 4.0);  // and close to what was encoded
    freeChain(f);
    // ColorTransform 0: the YCbCr samples come out as they are stored.
    f = dctOver(jpeg, 0);
    EXPECT_LE(maxDifference(readAll(f), gsDecode(dir, jpeg, "<< /ColorTransform 0 >>")), kTolerance);
    freeChain(f);
  }
}

TEST(ZPDCT, TruncatedDamagedAndOversizedJpegs) {
  ScopedGlobal g;
  Bytes rgb = syntheticRgb(64, 64);
  Bytes jpeg = encodeJpeg(rgb, 64, 64, false, 0, 90);
  ZPFeed* f = dctOver(jpeg);
  Bytes full = readAll(f);
  ASSERT_EQ(full.size(), 64u * 64 * 3);
  freeChain(f);

  // Cut short: every row still comes (libjpeg fills what is missing), the first ones intact, and the
  // premature end is only a warning.
  Bytes cut(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 2 / 3));
  f = dctOver(cut);
  dvkErrorClear();
  Bytes part = readAll(f);
  EXPECT_EQ(dvkErrorGetCode(), 0);
  ASSERT_EQ(part.size(), full.size());
  size_t same = 0;
  while (same < full.size() && full[same] == part[same]) ++same;
  EXPECT_GE(same, 64u * 3 * 8) << "rows intact: " << same / (64 * 3);
  freeChain(f);

  // Not a JPEG: the reset fails with libjpeg's message, and the feed delivers nothing.
  f = dctOver(toBytes("GIF89a, not a JPEG at all"));
  dvkErrorClear();
  EXPECT_EQ(zpFeedReset(f), 32);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("JPEG Engine error: "), std::string::npos);
  EXPECT_EQ(zpFeedGetc(f), -1);
  EXPECT_TRUE(zpFeedEof(f));
  freeChain(f);

  // Random damage inside the data never crashes and never reads past the rows.
  for (uint32_t seed = 1; seed < 60; ++seed) {
    Bytes damaged = jpeg;
    Bytes noise = patternBytes(8, seed);
    for (int i = 0; i < 8; ++i) damaged[(noise[i] * 131u + seed * 977u) % damaged.size()] ^= static_cast<uint8_t>(noise[i] | 1);
    f = dctOver(damaged);
    EXPECT_LE(readAll(f, 1000).size(), full.size());
    freeChain(f);
  }

  // A frame header that claims 60000 x 60000 pixels is refused before anything is decoded, and so is
  // a 2048 x 2048 frame in an image said to be 64 x 64.
  auto withSize = [&](int width, int height) {
    Bytes patched = jpeg;
    for (size_t i = 0; i + 8 < patched.size(); ++i)
      if (patched[i] == 0xFF && patched[i + 1] == 0xC0) {
        patched[i + 5] = static_cast<uint8_t>(height >> 8);
        patched[i + 6] = static_cast<uint8_t>(height);
        patched[i + 7] = static_cast<uint8_t>(width >> 8);
        patched[i + 8] = static_cast<uint8_t>(width);
        break;
      }
    return patched;
  };
  int64_t old = zpDecoderSetOutputLimit(256 << 20);
  f = dctOver(withSize(60000, 60000));
  EXPECT_EQ(zpFeedReset(f), 14);
  EXPECT_TRUE(readAll(f).empty());
  freeChain(f);
  zpDecoderSetOutputLimit(old);
  f = dctOver(withSize(2048, 2048), -1, 64, 64);
  EXPECT_EQ(zpFeedReset(f), 14);
  freeChain(f);
  f = dctOver(jpeg, -1, 64, 60);  // a small mismatch is decoded
  EXPECT_EQ(readAll(f).size(), full.size());
  freeChain(f);

  // Inline data: read one byte at a time, the bytes after the image stay in the content stream.
  Bytes inlineData = jpeg;
  for (char c : std::string("\nEI Q\n")) inlineData.push_back(static_cast<uint8_t>(c));
  f = dctOver(inlineData);
  zpFeedSetInline(f, 1);
  EXPECT_EQ(readAll(f), full);
  EXPECT_LE(sourcePos(f), jpeg.size());
  freeChain(f);

  dvkMallocFailAfter(1);
  dvkErrorClear();
  EXPECT_EQ(zpDCTFeedCreate(nullptr, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  dvkMallocFailAfter(0);
}

TEST(ZPDCT, AScaledFeedDeliversTheReducedImageAsAveragesOfTheWhole) {
  // Decoded at 1/2, 1/4 and 1/8, each sample is near the mean of the whole image's samples it
  // stands for (a partly covered last column and row take what they cover); the scale holds over
  // resets and a scale of 1 (or any other) decodes whole again.
  ScopedGlobal g;
  const int W = 123, H = 77;
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    Bytes jpeg = encodeJpeg(syntheticRgb(W, H), W, H, progressive, 0, 95);
    ZPFeed* f = dctOver(jpeg);
    ASSERT_NE(f, nullptr);
    Bytes whole = readAll(f);
    ASSERT_EQ(whole.size(), size_t(W) * H * 3);
    for (int d : {2, 4, 8, 1, 3}) {
      SCOPED_TRACE(d);
      zpDCTFeedSetScale(f, d);
      int r = d == 3 ? 1 : d;
      Bytes ours = readAll(f);
      int32_t w = 0, h = 0, n = 0;
      EXPECT_EQ(zpDCTFeedGetInfo(f, &w, &h, &n), 0);
      EXPECT_EQ(w, (W + r - 1) / r);
      EXPECT_EQ(h, (H + r - 1) / r);
      ASSERT_EQ(ours.size(), size_t(w) * h * 3);
      EXPECT_EQ(readAll(f), ours);
      double worst = 0;
      for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
          for (int c = 0; c < 3; c++) {
            double sum = 0;
            int count = 0;
            for (int yy = y * r; yy < std::min(H, (y + 1) * r); yy++)
              for (int xx = x * r; xx < std::min(W, (x + 1) * r); xx++, count++) sum += whole[(size_t(yy) * W + xx) * 3 + c];
            worst = std::max(worst, std::abs(sum / count - ours[(size_t(y) * w + x) * 3 + c]));
          }
      EXPECT_LE(worst, 6.0);
    }
    freeChain(f);
  }
}
