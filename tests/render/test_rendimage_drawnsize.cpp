// Pictures decoded at the size they are drawn: a JPEG drawn at half its size or less is decoded at
// 1/2, 1/4 or 1/8 scale (never fewer samples than device pixels either way), draws as the whole
// samples draw, is decoded anew for a larger placement, and readers outside drawing get it whole.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpfuncs_image.h"
#include "content/zpimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "render/rendimage.h"
#include "render/rendpixel.h"
#include "runtime/diag.h"
#include "rendwriter_testutil.h"

namespace {

constexpr int kWidth = 128, kHeight = 96;

// A photo-like picture: gradients under a fixed noise.
std::vector<uint8_t> photo() {
  std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      for (int c = 0; c < 3; c++) {
        seed = seed * 1103515245u + 12345u;
        int noise = static_cast<int>((seed >> 16) % 64) - 32;
        int base = c == 0 ? x * 2 : c == 1 ? y * 2 : (x + y);
        rgb[(static_cast<size_t>(y) * kWidth + x) * 3 + c] = static_cast<uint8_t>(std::clamp(base + noise, 0, 255));
      }
  return rgb;
}

std::string encodeJpeg(const std::vector<uint8_t>& rgb, int width = kWidth, int height = kHeight) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = width;
  c.image_height = height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<size_t>(c.next_scanline) * width * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string out(reinterpret_cast<char*>(buffer), size);
  free(buffer);
  return out;
}

// The JPEG's whole samples as libjpeg decodes them.
std::string decodeJpeg(const std::string& jpeg) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  std::string out(static_cast<size_t>(d.output_width) * d.output_height * d.output_components, '\0');
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&out[static_cast<size_t>(d.output_scanline) * d.output_width * 3]);
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return out;
}

std::string imageObject(const std::string& data, const std::string& filter, int width = kWidth, int height = kHeight) {
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
         " /ColorSpace /DeviceRGB /BitsPerComponent 8 " + filter + "/Length " + std::to_string(data.size()) +
         " >>\nstream\n" + data + "\nendstream";
}

class RendImageDrawnSizeTest : public ContentFileTest {
 protected:
  static constexpr int W = 80, H = 80;
  Rip job{};
  RendStruct* rs = nullptr;
  std::vector<uint8_t> band, clip;
  std::string jpeg = encodeJpeg(photo());

  void TearDown() override {
    free(rs);
    ContentFileTest::TearDown();
  }

  void makeBand() {
    free(rs);
    rs = static_cast<RendStruct*>(calloc(1, sizeof(RendStruct)));
    job.page = page;
    ASSERT_EQ(rendTestPageBand(rs, &job, W, H, band, clip), 0);
  }

  // Draws the image visual into a fresh white band: 0 or the error.
  int draw(ZPVisual* v) {
    makeBand();
    ZPPoint device[4];
    float inverse[6];
    if (!rendImageDeviceQuad(rs, v, device, inverse)) return -1;
    return rendImageDraw(v, device, rs, inverse);
  }

  // The JPEG (first) and its whole decoded samples uncompressed (second), each placed by placement.
  std::vector<ZPVisual*> load(const std::string& placements) {
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = loadContent(placements, "0 0 80 80", "<< /XObject << /J 5 0 R /R 6 0 R >> >>",
                                   {imageObject(jpeg, "/Filter /DCTDecode "), imageObject(decodeJpeg(jpeg), "")});
         v; v = zpVisualWalkNext(v))
      if (zpVisualIsImage(v)) out.push_back(v);
    return out;
  }
};

// Peak signal-to-noise ratio of two bands in dB (99 when equal).
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); i++) sum += (a[i] - b[i]) * double(a[i] - b[i]);
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

TEST_F(RendImageDrawnSizeTest, AJpegDrawnSmallIsDecodedAtTheLargestReductionThatKeepsAPixelASample) {
  // A placement's grid takes the pixel its far edges touch too: 15 units wide is 16 pixels.
  struct Case {
    int width, height;  // drawn, in device units
    uint32_t heldWidth, heldHeight;  // 0: the whole samples
  } cases[] = {
      {15, 11, 16, 12},  // an eighth each way
      {16, 11, 32, 24},  // one pixel more across than an eighth has samples: a quarter
      {15, 12, 32, 24},  // and down
      {39, 29, 64, 48},
      {64, 29, 0, 0},    // more than half: whole
      {79, 79, 0, 0},
  };
  for (const Case& c : cases) {
    std::string at = std::to_string(c.width) + " 0 0 " + std::to_string(c.height) + " 0 0 cm";
    auto list = load("q " + at + " /J Do Q q " + at + " /R Do Q");
    ASSERT_EQ(list.size(), 2u);
    ZPImageDetails* d = zpVisualGetImage(list[0])->details;
    ASSERT_EQ(draw(list[0]), 0) << dvkErrorGetMessage();
    std::vector<uint8_t> fromJpeg = band;
    int64_t samples = 3LL * (c.heldWidth ? c.heldWidth * c.heldHeight : kWidth * kHeight);
    EXPECT_EQ(d->dataLength, samples) << c.width << "x" << c.height;
    EXPECT_EQ(zpImageGetPreloadedTotal(doc), samples);
    // The picture looks as the whole samples, averaged, draw it.
    ASSERT_EQ(draw(list[1]), 0) << dvkErrorGetMessage();
    EXPECT_GE(psnr(fromJpeg, band), 42.0) << c.width << "x" << c.height;
  }
}

TEST_F(RendImageDrawnSizeTest, ALargerPlacementDecodesAnewAndOtherReadersGetTheWholeSamples) {
  auto list = load("q 15 0 0 11 0 0 cm /J Do Q q 39 0 0 29 0 0 cm /J Do Q q 15 0 0 11 0 0 cm /J Do Q");
  ASSERT_EQ(list.size(), 3u);
  ZPImageDetails* d = zpVisualGetImage(list[0])->details;
  ASSERT_EQ(draw(list[0]), 0) << dvkErrorGetMessage();
  EXPECT_EQ(d->dataLength, 16 * 12 * 3);
  ASSERT_EQ(draw(list[1]), 0) << dvkErrorGetMessage();
  EXPECT_EQ(d->dataLength, 64 * 48 * 3);
  // Finer samples serve the smaller placement again.
  const uint8_t* held = d->data;
  ASSERT_EQ(draw(list[2]), 0) << dvkErrorGetMessage();
  EXPECT_EQ(d->data, held);
  EXPECT_EQ(zpImageGetPreloadedTotal(doc), 64 * 48 * 3);
  // A reader of the samples themselves (writers, masks) loads them whole, as the file has them.
  ASSERT_EQ(zpImagePreLoad(page, list[0], nullptr), 0) << dvkErrorGetMessage();
  EXPECT_EQ(d->dataLength, kWidth * kHeight * 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(d->data), d->dataLength), decodeJpeg(jpeg));
  EXPECT_EQ(zpImageGetPreloadedTotal(doc), kWidth * kHeight * 3);
}

// A narrow JPEG decoded at a quarter keeps a quarter's rows: its width alone, one sample at a half,
// a quarter and an eighth, does not tell how much smaller it was decoded.
TEST_F(RendImageDrawnSizeTest, ANarrowJpegDrawnSmallShowsAllItsRows) {
  constexpr int kNarrow = 4, kTall = 320;
  std::vector<uint8_t> ramp(static_cast<size_t>(kNarrow) * kTall * 3);
  for (int y = 0; y < kTall; y++)
    for (int i = 0; i < kNarrow * 3; i++) ramp[static_cast<size_t>(y) * kNarrow * 3 + i] = static_cast<uint8_t>(y * 255 / kTall);
  std::string narrow = encodeJpeg(ramp, kNarrow, kTall);
  // Within one pixel across and 80 down: a quarter is the largest reduction with a sample a pixel
  // down, and it leaves one sample across, as an eighth would.
  std::vector<ZPVisual*> list;
  for (ZPVisual* v = loadContent("q 0.5 0 0 79.5 0.25 0.25 cm /J Do Q q 0.5 0 0 79.5 0.25 0.25 cm /R Do Q", "0 0 80 80",
                                 "<< /XObject << /J 5 0 R /R 6 0 R >> >>",
                                 {imageObject(narrow, "/Filter /DCTDecode ", kNarrow, kTall),
                                  imageObject(std::string(ramp.begin(), ramp.end()), "", kNarrow, kTall)});
       v; v = zpVisualWalkNext(v))
    if (zpVisualIsImage(v)) list.push_back(v);
  ASSERT_EQ(list.size(), 2u);
  ASSERT_EQ(draw(list[0]), 0) << dvkErrorGetMessage();
  EXPECT_EQ(zpVisualGetImage(list[0])->details->heldHeight, 80u);
  std::vector<uint8_t> fromJpeg = band;
  ASSERT_EQ(draw(list[1]), 0) << dvkErrorGetMessage();
  for (int y = 0; y < H; y += 10)
    EXPECT_NEAR(fromJpeg[static_cast<size_t>(y) * W * 3], band[static_cast<size_t>(y) * W * 3], 8) << "row " << y;
}

}  // namespace
