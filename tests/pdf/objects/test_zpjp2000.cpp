// JPX decoding: lossless JPEG 2000 files and codestreams written by OpenJPEG's encoder from known
// samples (gray, RGB, CMYK-like, 1-bit, 16-bit, signed and subsampled components), the image query
// with its resolution reduction, and damaged or oversized data.
#include <gtest/gtest.h>

#include <openjpeg.h>

#include "decoder_testutil.h"
#include "pdf/zpjp2000.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

struct Component {
  int prec = 8;
  bool sgnd = false;
  int dx = 1;
  bool opacity = false;  // named an opacity channel in the file's channel definitions
};

// Encodes components (each w/dx x h/dx samples) losslessly; JP2 file or raw codestream.
Bytes encodeJ2K(const TempDir& dir, int width, int height, const std::vector<Component>& comps,
                const std::vector<std::vector<int32_t>>& samples, bool jp2, int resolutions = 3) {
  std::vector<opj_image_cmptparm_t> parms(comps.size());
  for (size_t i = 0; i < comps.size(); ++i) {
    memset(&parms[i], 0, sizeof parms[i]);
    parms[i].dx = parms[i].dy = static_cast<OPJ_UINT32>(comps[i].dx);
    parms[i].w = static_cast<OPJ_UINT32>((width + comps[i].dx - 1) / comps[i].dx);
    parms[i].h = static_cast<OPJ_UINT32>((height + comps[i].dx - 1) / comps[i].dx);
    parms[i].prec = static_cast<OPJ_UINT32>(comps[i].prec);
    parms[i].sgnd = comps[i].sgnd ? 1 : 0;
  }
  OPJ_COLOR_SPACE space = comps.size() >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY;
  if (comps.size() == 4 && !comps[3].opacity) space = OPJ_CLRSPC_CMYK;
  opj_image_t* image = opj_image_create(static_cast<OPJ_UINT32>(comps.size()), parms.data(), space);
  image->x0 = image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(width);
  image->y1 = static_cast<OPJ_UINT32>(height);
  for (size_t i = 0; i < comps.size(); ++i) {
    memcpy(image->comps[i].data, samples[i].data(), samples[i].size() * 4);
    image->comps[i].alpha = comps[i].opacity ? 1 : 0;
  }
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.numresolution = resolutions;
  cp.tcp_mct = comps.size() == 3 && comps[0].dx == comps[1].dx && comps[1].dx == comps[2].dx ? 1 : 0;
  opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
  opj_setup_encoder(codec, &cp, image);
  std::string path = dir.file(jp2 ? "img.jp2" : "img.j2k");
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return ok ? readFileBytes(path) : Bytes();
}

std::vector<int32_t> plane(int w, int h, int prec, bool sgnd, int seed) {
  std::vector<int32_t> p(static_cast<size_t>(w) * h);
  int top = (1 << prec) - 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v = (x * 3 + y * 5 + seed * 17 + ((x * y) % 7)) % (top + 1);
      p[static_cast<size_t>(y) * w + x] = sgnd ? v - (1 << (prec - 1)) : v;
    }
  return p;
}

ZPFeed* jpxOver(const Bytes& data, int width = 0, int height = 0) {
  return zpJP2FeedCreateSized(makeSource(data), static_cast<int64_t>(data.size()), width, height);
}

}  // namespace

TEST(ZPJP2, DecodesLosslessImagesOfEveryLayout) {
  ScopedGlobal g;
  TempDir dir;
  const int w = 37, h = 23;
  struct Case {
    const char* name;
    std::vector<Component> comps;
    bool jp2;
    int bits;  // delivered
  } cases[] = {
      {"gray 8 J2K", {{8}}, false, 8},
      {"gray 8 JP2", {{8}}, true, 8},
      {"RGB 8", {{8}, {8}, {8}}, true, 8},
      {"CMYK 8", {{8}, {8}, {8}, {8}}, false, 8},
      {"1 bit", {{1}}, false, 1},
      {"4 bit RGB", {{4}, {4}, {4}}, false, 4},
      {"16 bit gray", {{16}}, false, 8},
      {"signed 8", {{8, true}}, false, 8},
      {"subsampled chroma", {{8}, {8, false, 2}, {8, false, 2}}, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::vector<int32_t>> samples;
    for (size_t i = 0; i < c.comps.size(); ++i) {
      int cw = (w + c.comps[i].dx - 1) / c.comps[i].dx, ch = (h + c.comps[i].dx - 1) / c.comps[i].dx;
      samples.push_back(plane(cw, ch, c.comps[i].prec, c.comps[i].sgnd, static_cast<int>(i)));
    }
    Bytes data = encodeJ2K(dir, w, h, c.comps, samples, c.jp2);
    ASSERT_FALSE(data.empty());
    // What the feed must deliver: every pixel's samples in component order, packed at c.bits.
    Bytes expected;
    int64_t bit = 0;
    for (int y = 0; y < h; ++y) {
      bit = 0;
      Bytes row((static_cast<size_t>(w) * c.comps.size() * c.bits + 7) / 8, 0);
      for (int x = 0; x < w; ++x)
        for (size_t i = 0; i < c.comps.size(); ++i) {
          const Component& k = c.comps[i];
          int cw = (w + k.dx - 1) / k.dx;
          int v = samples[i][static_cast<size_t>(y / k.dx) * cw + x / k.dx];
          if (k.sgnd) v += 1 << (k.prec - 1);
          if (k.prec > 8) v >>= k.prec - 8;
          if (c.bits == 8)
            row[bit / 8] = static_cast<uint8_t>(v);
          else
            row[bit / 8] |= static_cast<uint8_t>(v << (8 - c.bits - bit % 8));
          bit += c.bits;
        }
      expected.insert(expected.end(), row.begin(), row.end());
    }
    ZPFeed* f = jpxOver(data, w, h);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f, 100), expected);
    EXPECT_EQ(readAll(f, 0), expected);
    ZPJP2Info info{};
    EXPECT_EQ(zpJP2FeedGetInfo(f, &info), 0);
    EXPECT_EQ(info.width, w);
    EXPECT_EQ(info.height, h);
    EXPECT_EQ(info.channels, static_cast<int>(c.comps.size()));
    EXPECT_EQ(info.bitsPerComponent, c.bits);
    EXPECT_EQ(info.reduction, 0);
    freeChain(f);
  }
}

// An opacity channel (an image's soft mask with SMaskInData) is left out of the samples, which
// hold the colour channels; it is decoded alone on request. Data without one has no mask.
TEST(ZPJP2, OpacityChannelIsLeftOutOfTheSamplesAndDecodedAlone) {
  ScopedGlobal g;
  TempDir dir;
  const int w = 19, h = 11;
  std::vector<std::vector<int32_t>> samples;
  for (int i = 0; i < 4; ++i) samples.push_back(plane(w, h, 8, false, i));
  Bytes data = encodeJ2K(dir, w, h, {{8}, {8}, {8}, {8, false, 1, true}}, samples, true);
  ASSERT_FALSE(data.empty());
  Bytes colour, opacity;
  for (int p = 0; p < w * h; ++p) {
    for (int c = 0; c < 3; ++c) colour.push_back(static_cast<uint8_t>(samples[c][p]));
    opacity.push_back(static_cast<uint8_t>(samples[3][p]));
  }
  ZPFeed* f = jpxOver(data, w, h);
  ASSERT_NE(f, nullptr);
  ZPJP2Info info{};
  ASSERT_EQ(zpJP2FeedGetInfo(f, &info), 0);
  EXPECT_EQ(info.channels, 3);
  EXPECT_EQ(info.opacityChannels, 1);
  EXPECT_EQ(readAll(f, 0), colour);
  uint8_t* alpha = nullptr;
  int32_t aw = 0, ah = 0;
  ASSERT_EQ(zpJP2FeedDecodeOpacity(f, &alpha, &aw, &ah), 0);
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(aw, w);
  EXPECT_EQ(ah, h);
  EXPECT_EQ(Bytes(alpha, alpha + w * h), opacity);
  free(alpha);
  // The colour samples again after the mask was decoded.
  EXPECT_EQ(readAll(f, 0), colour);
  freeChain(f);

  Bytes plain = encodeJ2K(dir, w, h, {{8}, {8}, {8}}, {samples[0], samples[1], samples[2]}, true);
  f = jpxOver(plain, w, h);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(zpJP2FeedDecodeOpacity(f, &alpha, &aw, &ah), 0);
  EXPECT_EQ(alpha, nullptr);
  EXPECT_EQ(readAll(f, 0), colour);
  freeChain(f);
}

TEST(ZPJP2, ImageQueryReducesLargeImagesAndDataEndsAtEndstream) {
  ScopedGlobal g;
  TempDir dir;
  // 3200 x 3200 gray is 10 MB: one level down (1600 x 1600) falls below 9 MiB.
  const int side = 3200;
  std::vector<int32_t> flat(static_cast<size_t>(side) * side, 128);
  Bytes data = encodeJ2K(dir, side, side, {{8}}, {flat}, false, 3);
  ASSERT_FALSE(data.empty());
  ZPFeed* f = jpxOver(data);
  ZPJP2Info info{};
  ASSERT_EQ(zpJP2FeedGetInfo(f, &info), 0);
  EXPECT_EQ(info.reduction, 1);
  EXPECT_EQ(info.width, 1600);
  EXPECT_EQ(info.height, 1600);
  EXPECT_EQ(info.fullWidth, side);
  // The reduction stays for the decoding that follows.
  Bytes samples = readAll(f, 1 << 20);
  EXPECT_EQ(samples.size(), 1600u * 1600);
  EXPECT_EQ(samples[12345], 128);
  freeChain(f);

  // A stream whose Length runs past "endstream" decodes from the data before it.
  std::vector<int32_t> small = plane(20, 10, 8, false, 3);
  Bytes j2k = encodeJ2K(dir, 20, 10, {{8}}, {small}, false);
  Bytes padded = j2k;
  for (char c : std::string("\nendstream\nendobj\n12 0 obj\n<< >>\n")) padded.push_back(static_cast<uint8_t>(c));
  f = jpxOver(padded);
  Bytes got = readAll(f);
  ASSERT_EQ(got.size(), 200u);
  for (size_t i = 0; i < 200; ++i) ASSERT_EQ(got[i], small[i]);
  freeChain(f);
}

TEST(ZPJP2, DamagedAndOversizedData) {
  ScopedGlobal g;
  TempDir dir;
  // Not JPEG 2000: error 5, and bytes of 255 for the size the image dictionary gives.
  ZPFeed* f = jpxOver(toBytes("definitely not a JPEG 2000 file"), 10, 3);
  dvkErrorClear();
  EXPECT_EQ(zpFeedReset(f), 5);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Unsupported type of JPEG2000 image"), std::string::npos);
  EXPECT_EQ(readRest(f), Bytes(120, 0xFF));
  ZPJP2Info info{};
  EXPECT_EQ(zpJP2FeedGetInfo(f, &info), 14);
  freeChain(f);
  f = jpxOver(Bytes());  // no data, no image size: nothing at all
  EXPECT_EQ(zpFeedReset(f), 5);
  EXPECT_TRUE(readRest(f).empty());
  freeChain(f);

  std::vector<int32_t> samples = plane(64, 64, 8, false, 1);
  Bytes data = encodeJ2K(dir, 64, 64, {{8}}, {samples}, false);
  // Cut short or damaged: whatever comes is bounded by the image, and nothing crashes.
  for (size_t cut : {data.size() / 2, data.size() - 3, size_t(60)}) {
    f = jpxOver(Bytes(data.begin(), data.begin() + static_cast<long>(cut)), 64, 64);
    EXPECT_LE(readAll(f).size(), 64u * 64 * 4);
    freeChain(f);
  }
  for (uint32_t seed = 1; seed < 40; ++seed) {
    Bytes damaged = data;
    Bytes noise = patternBytes(6, seed);
    for (int i = 0; i < 6; ++i) damaged[(noise[i] * 211u + seed * 101u) % damaged.size()] ^= static_cast<uint8_t>(noise[i] | 1);
    f = jpxOver(damaged, 64, 64);
    EXPECT_LE(readAll(f).size(), 64u * 64 * 4);
    freeChain(f);
  }
  // Over the output bound, or far larger than the image dictionary says: refused with error 14.
  int64_t old = zpDecoderSetOutputLimit(10000);
  f = jpxOver(data);
  zpDecoderSetOutputLimit(old);
  EXPECT_EQ(zpFeedReset(f), 14);
  EXPECT_TRUE(readAll(f).empty());
  freeChain(f);
  std::vector<int32_t> wide(2000 * 1000, 7);
  Bytes big = encodeJ2K(dir, 2000, 1000, {{8}}, {wide}, false);
  f = jpxOver(big, 100, 100);
  EXPECT_EQ(zpFeedReset(f), 14);
  freeChain(f);
  f = jpxOver(big, 2000, 1000);
  EXPECT_EQ(readAll(f, 1 << 20).size(), 2000u * 1000);
  freeChain(f);

  dvkMallocFailAfter(1);
  dvkErrorClear();
  EXPECT_EQ(zpJP2FeedCreate(nullptr, 0), nullptr);
  EXPECT_EQ(dvkErrorGetCode(), 4);
  dvkMallocFailAfter(0);
}
