// Image rendering: the inverse placement, sample fetching (box filter, sub-byte widths, palette
// indexes, colour keys) and whole draws of images from a one-page PDF into an RGB band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/content_testutil.h"
#include "content/zpfuncs_image.h"
#include "content/zpimage.h"
#include "content/zpthinimage.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "render/rendimage.h"
#include "render/rendpixel.h"
#include "render/riporvalo.h"
#include "runtime/diag.h"
#include "content/zpdoccontent.h"

namespace {

// ---- Inverse placement -----------------------------------------------------------------------------

TEST(RendImageInverse, InvertsPlacementsAndRefusesSingularOnes) {
  struct Case {
    const char* name;
    ZPMatrix m;
    bool invertible;
  } cases[] = {
      {"scale and move", {2, 0, 0, 4, 10, 20}, true},
      {"quarter turn", {0, 3, -3, 0, 50, 5}, true},
      {"skew", {1, 0.5f, 0.25f, 1, -7, 3}, true},
      {"determinant 0", {1, 2, 2, 4, 0, 0}, false},
      {"all zero", {0, 0, 0, 0, 5, 5}, false},
      {"not a number", {NAN, 0, 0, 1, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float inv[6] = {9, 9, 9, 9, 9, 9};
    ASSERT_EQ(ripImageInverseMatrix(inv, &c.m), c.invertible ? 1 : 0);
    if (!c.invertible) {
      EXPECT_EQ(inv[0], 9.0f);  // left untouched
      continue;
    }
    // Every corner of the unit square comes back from page space.
    for (auto [u, v] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}}) {
      float x = c.m.a * u + c.m.c * v + c.m.e, y = c.m.b * u + c.m.d * v + c.m.f;
      EXPECT_NEAR(inv[0] * x + inv[2] * y + inv[4], u, 1e-4);
      EXPECT_NEAR(inv[1] * x + inv[3] * y + inv[5], v, 1e-4);
    }
  }
}

// ---- Sample fetching ------------------------------------------------------------------------------

// A draw record over hand-made samples.
struct Samples {
  std::vector<uint8_t> bytes;
  RendImage r{};
  Samples(int columns, int rows, int bits, int components, uint8_t kind, std::vector<uint8_t> data) : bytes(std::move(data)) {
    r.columns = columns;
    r.rows = rows;
    r.bits = static_cast<uint8_t>(bits);
    r.components = static_cast<uint8_t>(components);
    r.kind = kind;
    r.rowBytes = (columns * components * bits + 7) / 8;
    r.totalBytes = r.rowBytes * rows;
    r.data = bytes.data();
    r.sampleColour.kind = kind;
    r.sampleColour.count = static_cast<uint8_t>(components);
  }
  float at(int c) const { return r.sampleColour.components[c]; }
};

TEST(RendImageFetch, SubByteSamplesAreScaledToTheirFullRange) {
  // 4 bits: 15 is the full value, not 15/16.
  Samples grey(2, 1, 4, 1, ZP_CS_DEVICE_GRAY, {0xF8});
  rendImageFetchSample(&grey.r, 0, 0, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(grey.at(0), 1.0f);
  rendImageFetchSample(&grey.r, 0, 0, 1.5f, 0.5f);
  EXPECT_NEAR(grey.at(0), 8.0f / 15.0f, 1e-6);

  // Two 4-bit RGB samples share a byte: the second starts at a low nibble.
  Samples rgb(2, 1, 4, 3, ZP_CS_DEVICE_RGB, {0xF8, 0x0A, 0x5F});
  rendImageFetchSample(&rgb.r, 0, 0, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(rgb.at(0), 1.0f);
  EXPECT_NEAR(rgb.at(1), 8.0f / 15.0f, 1e-6);
  EXPECT_FLOAT_EQ(rgb.at(2), 0.0f);
  rendImageFetchSample(&rgb.r, 0, 0, 1.5f, 0.5f);
  EXPECT_NEAR(rgb.at(0), 10.0f / 15.0f, 1e-6);
  EXPECT_NEAR(rgb.at(1), 5.0f / 15.0f, 1e-6);
  EXPECT_FLOAT_EQ(rgb.at(2), 1.0f);

  // 2-bit grey and 16-bit grey.
  Samples two(4, 1, 2, 1, ZP_CS_DEVICE_GRAY, {0x1B});  // 0 1 2 3
  rendImageFetchSample(&two.r, 0, 0, 3.5f, 0.5f);
  EXPECT_FLOAT_EQ(two.at(0), 1.0f);
  Samples wide(1, 1, 16, 1, ZP_CS_DEVICE_GRAY, {0x80, 0x00});
  rendImageFetchSample(&wide.r, 0, 0, 0.5f, 0.5f);
  EXPECT_NEAR(wide.at(0), 32768.0f / 65535.0f, 1e-6);
}

TEST(RendImageFetch, ReductionAveragesTheFootprintAndMagnificationDoesNot) {
  // A 1-sample checkerboard: a reduced pixel is grey, not one of the two.
  std::vector<uint8_t> board(16 * 16);
  for (int i = 0; i < 16; i++)
    for (int j = 0; j < 16; j++) board[i * 16 + j] = (i + j) % 2 ? 255 : 0;
  Samples s(16, 16, 8, 1, ZP_CS_DEVICE_GRAY, board);
  rendImageFetchSample(&s.r, 4.0f, 0.0f, 8.0f, 8.0f);
  EXPECT_GT(s.at(0), 0.35f);
  EXPECT_LT(s.at(0), 0.65f);
  // Magnified (a step far below one sample): the sample under the position itself.
  rendImageFetchSample(&s.r, 0.1f, 0.0f, 3.5f, 2.5f);
  EXPECT_FLOAT_EQ(s.at(0), 1.0f);
  rendImageFetchSample(&s.r, 0.1f, 0.0f, 3.5f, 3.5f);
  EXPECT_FLOAT_EQ(s.at(0), 0.0f);

  // A reduction far beyond the box's side still averages (the box reads every n-th sample) and
  // stays within the image at its edges.
  std::vector<uint8_t> ramp(1000);
  for (int j = 0; j < 1000; j++) ramp[j] = 200;
  Samples wideRow(1000, 1, 8, 1, ZP_CS_DEVICE_GRAY, ramp);
  for (float sc : {0.0f, 500.0f, 999.9f}) {
    rendImageFetchSample(&wideRow.r, 1000.0f, 0.0f, sc, 0.5f);
    EXPECT_NEAR(wideRow.at(0), 200.0f / 255.0f, 1e-5) << sc;
  }
}

TEST(RendImageFetch, PaletteIndexesAreReadWholeAndNeverAveraged) {
  Samples one(8, 1, 1, 1, ZP_CS_INDEXED, {0x40});  // index 1 at column 1
  rendImageFetchSample(&one.r, 4.0f, 0, 1.5f, 0.5f);
  EXPECT_EQ(one.at(0), 1.0f);
  rendImageFetchSample(&one.r, 4.0f, 0, 2.5f, 0.5f);
  EXPECT_EQ(one.at(0), 0.0f);
  Samples four(2, 1, 4, 1, ZP_CS_INDEXED, {0x3C});
  rendImageFetchSample(&four.r, 0, 0, 1.5f, 0.5f);
  EXPECT_EQ(four.at(0), 12.0f);
  Samples eight(3, 1, 8, 1, ZP_CS_INDEXED, {7, 200, 9});
  rendImageFetchSample(&eight.r, 3.0f, 0, 1.5f, 0.5f);
  EXPECT_EQ(eight.at(0), 200.0f);
}

TEST(RendImageFetch, ColourKeysDropOnlySamplesInsideEveryRange) {
  Samples s(1, 1, 8, 3, ZP_CS_DEVICE_RGB, {0, 0, 0});
  s.r.keyCount = 3;
  for (int c = 0; c < 3; c++) {
    s.r.keyMin[c] = 0;
    s.r.keyMax[c] = 10;
  }
  struct Case {
    float r, g, b;
    int keyed;
  } cases[] = {{0, 0, 0, 1}, {10, 10, 10, 1}, {11, 0, 0, 0}, {0, 0, 11, 0}, {200, 200, 200, 0}};
  for (const Case& c : cases) {
    s.r.sampleColour.components[0] = c.r / 255.0f;
    s.r.sampleColour.components[1] = c.g / 255.0f;
    s.r.sampleColour.components[2] = c.b / 255.0f;
    EXPECT_EQ(rendImageKeyedOut(&s.r), c.keyed) << c.r << " " << c.g << " " << c.b;
  }
  // Palette images compare the index itself.
  Samples idx(1, 1, 8, 1, ZP_CS_INDEXED, {0});
  idx.r.keyCount = 1;
  idx.r.keyMin[0] = idx.r.keyMax[0] = 3;
  idx.r.sampleColour.components[0] = 3;
  EXPECT_EQ(rendImageKeyedOut(&idx.r), 1);
  idx.r.sampleColour.components[0] = 4;
  EXPECT_EQ(rendImageKeyedOut(&idx.r), 0);
}

// ---- Whole draws --------------------------------------------------------------------------------

// Images of a one-page PDF drawn into a W x H RGB band that covers the page at one pixel a point.
class RendImageDrawTest : public ContentFileTest {
 protected:
  static constexpr int W = 16, H = 16;
  Rip job{};
  RendStruct* rs = nullptr;
  std::vector<uint8_t> band, clip;

  void TearDown() override {
    free(rs);
    ContentFileTest::TearDown();
  }

  // The band from firstRow to endRow (rows from the top), cleared to white.
  void makeBand(int firstRow = 0, int endRow = H) {
    free(rs);
    rs = static_cast<RendStruct*>(calloc(1, sizeof(RendStruct)));
    job.page = page;
    rs->job = &job;
    rs->device.code = RIP_DEVICE_RGB;
    ASSERT_EQ(rendInstallDeviceWriters(rs, RIP_DEVICE_RGB), 0);
    band.assign(static_cast<size_t>(W) * (endRow - firstRow) * 3, 255);
    clip.assign(static_cast<size_t>(W) * (endRow - firstRow), 255);
    rs->band.bitmap = band.data();
    rs->geom.bandBytes = static_cast<int32_t>(band.size());
    rs->geom.rowBytes = W * 3;
    rs->band.clipMap1 = clip.data();
    rs->band.clipMapSize = static_cast<int32_t>(clip.size());
    rs->band.clipMapWidth = W;
    rs->geom.pixelWidth = W;
    rs->geom.pixelHeight = H;
    rs->geom.devTop = H;
    rs->geom.devBottom = 0;
    rs->geom.devLeft = 0;
    rs->geom.devRight = W;
    rs->geom.firstRow = firstRow;
    rs->geom.endRow = endRow;
    rs->geom.bandHeight = endRow - firstRow;
    rs->clip.topI = H - firstRow;
    rs->clip.bottomI = H - endRow;
    rs->clip.leftI = 0;
    rs->clip.rightI = W;
    rs->geom.scaleX = rs->geom.scaleY = 1.0f;
    zpMatrixSetIdentity(&rs->geom.pageMatrix);
    rs->transparency.opacity = 1.0f;
  }

  // Draws the image visual by its own placement; 0 or the error.
  int draw(ZPVisual* v) {
    ZPPoint device[4];
    float inverse[6];
    if (!rendImageDeviceQuad(rs, v, device, inverse)) return -1;
    ZPPoint quad[4];
    for (int i = 0; i < 4; i++) quad[i] = {device[i].x / rs->geom.scaleX, device[i].y / rs->geom.scaleY};
    return rendImageDraw(v, quad, rs, inverse);
  }

  // The pixel at column x, row y of the page (rows from the top).
  std::vector<int> px(int x, int y) const {
    const uint8_t* p = band.data() + (static_cast<size_t>(y - rs->geom.firstRow) * W + x) * 3;
    return {p[0], p[1], p[2]};
  }

  std::vector<ZPVisual*> images(const std::string& content, const std::string& resources = "<< >>",
                                const std::vector<std::string>& extra = {}) {
    std::vector<ZPVisual*> out;
    // Images joined under another are drawn in turn as well.
    for (ZPVisual* v = loadContent(content, "0 0 16 16", resources, extra); v; v = zpVisualWalkNext(v))
      for (ZPVisual* s = zpVisualIsImage(v) ? v : nullptr; s && out.size() < 100; s = zpImageGetNextStrip(s))
        out.push_back(s);
    return out;
  }
};

const std::vector<int> kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

TEST_F(RendImageDrawTest, AnUprightImageFillsItsSquareSampleBySample) {
  // 2x2 RGB: red green / blue black, drawn 8x8 at (4, 4).
  auto list = images(std::string("q 8 0 0 8 4 4 cm BI /W 2 /H 2 /BPC 8 /CS /RGB /F /AHx ID "
                                 "ff0000 00ff00 0000ff 000000> EI Q"));
  ASSERT_EQ(list.size(), 1u);
  makeBand();
  ASSERT_EQ(draw(list[0]), 0) << dvkErrorGetMessage();
  // Page y 12 is band row 4: the image's top row.
  EXPECT_EQ(px(4, 4), kRed);
  EXPECT_EQ(px(7, 7), kRed);
  EXPECT_EQ(px(8, 4), kGreen);
  EXPECT_EQ(px(11, 7), kGreen);
  EXPECT_EQ(px(4, 8), kBlue);
  EXPECT_EQ(px(11, 11), kBlack);
  // An upright image covers the pixels from the floor of its left and top edges to the floor of
  // its right and bottom edges: an edge on a pixel boundary takes the pixel after it, which shows
  // the last sample (as pdftoppm draws it). Nothing beyond.
  EXPECT_EQ(px(12, 12), kBlack);
  EXPECT_EQ(px(12, 4), kGreen);
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(px(i, 3), kWhite) << i;
    EXPECT_EQ(px(i, 13), kWhite) << i;
    EXPECT_EQ(px(3, i), kWhite) << i;
    EXPECT_EQ(px(13, i), kWhite) << i;
  }
}

TEST_F(RendImageDrawTest, AQuarterTurnMovesTheFirstRowToTheLeftEdge) {
  // The image's top row (red, green) turned a quarter to the left runs down the left edge
  // ... from bottom to top: [0 8 -8 0 12 4] maps (u, v) to (12 - 8v, 4 + 8u).
  auto list = images(std::string("q 0 8 -8 0 12 4 cm BI /W 2 /H 2 /BPC 8 /CS /RGB /F /AHx ID "
                                 "ff0000 00ff00 0000ff 000000> EI Q"));
  ASSERT_EQ(list.size(), 1u);
  makeBand();
  ASSERT_EQ(draw(list[0]), 0) << dvkErrorGetMessage();
  // v = 1 (top row) is at page x 4..8; u = 0 (red) at page y 4..8 (band rows 8..11).
  EXPECT_EQ(px(5, 10), kRed);
  EXPECT_EQ(px(5, 5), kGreen);
  EXPECT_EQ(px(10, 10), kBlue);
  EXPECT_EQ(px(10, 5), kBlack);
  EXPECT_EQ(px(2, 10), kWhite);
}

TEST_F(RendImageDrawTest, DecodeKeysMasksAndPalettes) {
  // A 1-bit Indexed image with Decode [1 0] swaps its palette entries; a keyed grey image drops the
  // dark samples; an image mask paints the fill colour where its samples are 0.
  auto list = images(std::string(
      "q 8 0 0 8 0 8 cm BI /W 2 /H 1 /BPC 1 /CS [/I /RGB 1 <ff000000ff00>] /D [1 0] ID \x80 EI Q "
      "q 8 0 0 8 8 8 cm BI /W 2 /H 1 /BPC 8 /CS /G /Mask [0 10] /F /AHx ID 05 c8> EI Q "
      "q 0 0 1 rg 8 0 0 8 0 0 cm BI /W 2 /H 1 /IM true ID \x40 EI Q"));
  ASSERT_EQ(list.size(), 3u);
  makeBand();
  for (ZPVisual* v : list) ASSERT_EQ(draw(v), 0) << dvkErrorGetMessage();
  EXPECT_EQ(px(1, 2), kRed);  // bit 1 decodes to index 0
  EXPECT_EQ(px(5, 2), kGreen);
  EXPECT_EQ(px(9, 2), kWhite);  // grey 5 is keyed out
  EXPECT_EQ(px(13, 2), (std::vector<int>{200, 200, 200}));
  EXPECT_EQ(px(1, 12), kBlue);   // mask sample 0 paints
  EXPECT_EQ(px(5, 12), kWhite);  // mask sample 1 does not
}

TEST_F(RendImageDrawTest, ClipsAndBandsShortenRowsWithoutDroppingThem) {
  auto list = images(std::string("q 16 0 0 16 0 0 cm BI /W 1 /H 1 /BPC 8 /CS /G /F /AHx ID 00> EI Q"));
  ASSERT_EQ(list.size(), 1u);
  // The clip rectangle keeps columns 4 to 11; clip map 1 drops column 6 of every row.
  makeBand();
  rs->clip.leftI = 4;
  rs->clip.rightI = 12;
  for (int y = 0; y < H; y++) clip[y * W + 6] = 0;
  ASSERT_EQ(draw(list[0]), 0);
  for (int x = 0; x < W; x++) EXPECT_EQ(px(x, 9), x >= 4 && x < 12 && x != 6 ? kBlack : kWhite) << x;
  // A band of rows 5 to 8 holds only its own rows.
  makeBand(5, 9);
  ASSERT_EQ(draw(list[0]), 0);
  for (int y = 5; y < 9; y++) EXPECT_EQ(px(0, y), kBlack) << y;
}

TEST_F(RendImageDrawTest, HostilePlacementsAndShortDataEndCleanly) {
  auto list = images(std::string("q 16 0 0 16 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G /F /AHx ID 00000000> EI Q"));
  ASSERT_EQ(list.size(), 1u);
  makeBand();
  // Corners that are NaN or far beyond any page draw nothing and succeed.
  float inverse[6] = {1, 0, 0, 1, 0, 0};
  ZPPoint nan[4] = {{NAN, 1}, {1, 1}, {0, 0}, {1, 0}};
  ZPPoint huge[4] = {{0, 1e30f}, {1e30f, 1e30f}, {0, 0}, {1e30f, 0}};
  EXPECT_EQ(rendImageDraw(list[0], nan, rs, inverse), 0);
  EXPECT_EQ(rendImageDraw(list[0], huge, rs, inverse), 0);
  for (uint8_t b : band) ASSERT_EQ(b, 255);
  // A huge but finite placement walks only the band's rows and columns.
  ZPPoint big[4] = {{-1e6f, 1e6f}, {1e6f, 1e6f}, {-1e6f, -1e6f}, {1e6f, -1e6f}};
  float bigInverse[6] = {5e-7f, 0, 0, 5e-7f, 0.5f, 0.5f};
  EXPECT_EQ(rendImageDraw(list[0], big, rs, bigInverse), 0);
  EXPECT_EQ(px(0, 0), kBlack);
  EXPECT_EQ(px(15, 15), kBlack);
  // Samples that end early: the whole rows held are drawn where they belong (the top half of
  // the picture), the rest left unpainted; samples short of one row are error 1 and draw nothing.
  ZPImageDetails* details = zpVisualGetImage(list[0])->details;
  ASSERT_NE(details->data, nullptr);
  int32_t held = details->dataLength;
  details->dataLength = 3;
  makeBand();
  EXPECT_EQ(draw(list[0]), 0) << dvkErrorGetMessage();
  EXPECT_EQ(px(4, H - 12), kBlack);
  EXPECT_EQ(px(4, H - 4), kWhite);
  details->dataLength = 1;
  makeBand();
  EXPECT_EQ(draw(list[0]), DVK_ERR_BUFFER_TOO_SMALL);
  details->dataLength = held;
  for (uint8_t b : band) ASSERT_EQ(b, 255);
}

TEST_F(RendImageDrawTest, AReducedMaskPaintsItsCoverage) {
  // An 8x8 checkerboard mask drawn into 2x2 pixels covers about half of each pixel.
  auto list = images(std::string("q 0 0 1 rg 2 0 0 2 0 0 cm BI /W 8 /H 8 /IM true /F /AHx ID "
                                 "aa55aa55aa55aa55> EI Q"));
  ASSERT_EQ(list.size(), 1u);
  makeBand();
  ASSERT_EQ(draw(list[0]), 0) << dvkErrorGetMessage();
  for (int x : {0, 1}) {
    std::vector<int> p = px(x, 15);
    EXPECT_EQ(p[2], 255) << x;
    EXPECT_GT(p[0], 64) << x;  // neither white nor full blue
    EXPECT_LT(p[0], 192) << x;
    EXPECT_EQ(p[0], p[1]) << x;
  }
  EXPECT_EQ(rs->transparency.opacity, 1.0f);  // the object's opacity comes back after the span
}

TEST_F(RendImageDrawTest, EachStripOfAJoinedChainDrawsItselfByItsOwnPlacement) {
  // Four one-row grey strips stacked edge to edge join under the first; the head keeps its own
  // size for drawing, and the walk draws each strip in turn (each once).
  std::string content;
  const char* rows[] = {"00", "40", "80", "c0"};
  for (int i = 0; i < 4; i++)
    content += "q 16 0 0 1 0 " + std::to_string(15 - i) + " cm BI /W 1 /H 1 /BPC 8 /CS /G /F /AHx ID " + rows[i] +
               "> EI Q ";
  auto list = images(content);
  ASSERT_EQ(list.size(), 4u);
  ASSERT_EQ(CombineThinImages(page), 0);
  ASSERT_NE(zpImageGetNextStrip(list[0]), nullptr);
  int listed = 0;
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) listed += zpVisualIsImage(v);
  EXPECT_EQ(listed, 1);
  makeBand();
  ASSERT_EQ(draw(list[0]), 0) << dvkErrorGetMessage();
  // The head draws only its own row (and the row its bottom edge touches).
  EXPECT_EQ(px(7, 0), kBlack);
  EXPECT_EQ(px(7, 2), kWhite);
  // Each strip's bottom edge touches the row of the strip below, so they are drawn in the content's
  // order, top down (the chain itself need not keep that order).
  std::vector<ZPVisual*> strips(list.begin() + 1, list.end());
  std::sort(strips.begin(), strips.end(), [](ZPVisual* a, ZPVisual* b) { return a->bbox.top > b->bbox.top; });
  for (ZPVisual* s : strips) ASSERT_EQ(draw(s), 0) << dvkErrorGetMessage();
  for (int i = 0; i < 4; i++) {
    int grey = std::stoi(rows[i], nullptr, 16);
    EXPECT_EQ(px(7, i), (std::vector<int>{grey, grey, grey})) << i;
  }
  EXPECT_EQ(px(7, 4), (std::vector<int>{0xc0, 0xc0, 0xc0}));  // the last strip's bottom edge
  EXPECT_EQ(px(7, 5), kWhite);
}

TEST_F(RendImageDrawTest, ALargePictureIsHeldOnlyUntilItsLastPlacement) {
  // Two 1024 x 512 RGB pictures (1.5 MiB decoded each; run-length coded, so the file stays small),
  // drawn small in the order A, B, A: A is decoded once and kept for its second placement, B is let
  // go once drawn in the last band it reaches, and after the last placement nothing stays decoded.
  auto picture = [](char level) {
    std::string data;
    for (int left = 1024 * 512 * 3; left > 0; left -= 128) {
      data += static_cast<char>(257 - std::min(left, 128));
      data += level;
    }
    data += static_cast<char>(128);
    return "<< /Type /XObject /Subtype /Image /Width 1024 /Height 512 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
           "/Filter /RunLengthDecode /Length " +
           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  };
  auto list = images("q 16 0 0 8 0 8 cm /A Do Q q 16 0 0 8 0 0 cm /B Do Q q 8 0 0 4 4 4 cm /A Do Q",
                     "<< /XObject << /A 5 0 R /B 6 0 R >> >>", {picture('\x40'), picture('\xc0')});
  ASSERT_EQ(list.size(), 3u);
  ZPImageDetails* a = zpVisualGetImage(list[0])->details;
  ZPImageDetails* b = zpVisualGetImage(list[1])->details;
  ASSERT_EQ(zpVisualGetImage(list[2])->details, a);  // one sample record for both placements
  ZPDoc* doc = zpPageGetDoc(page);
  // A band above B's lowest row keeps B for the bands below.
  makeBand(0, 8);
  ASSERT_EQ(draw(list[1]), 0) << dvkErrorGetMessage();
  EXPECT_NE(b->data, nullptr);
  makeBand();
  ASSERT_EQ(draw(list[0]), 0) << dvkErrorGetMessage();
  ASSERT_NE(a->data, nullptr);
  const uint8_t* decoded = a->data;
  ASSERT_EQ(draw(list[1]), 0) << dvkErrorGetMessage();
  EXPECT_EQ(b->data, nullptr);
  EXPECT_EQ(a->data, decoded);
  EXPECT_EQ(px(8, 12), (std::vector<int>{0xc0, 0xc0, 0xc0}));
  ASSERT_EQ(draw(list[2]), 0) << dvkErrorGetMessage();
  EXPECT_EQ(a->data, nullptr);
  EXPECT_EQ(zpDocContent(doc)->imageBytes, 0);
  EXPECT_EQ(px(8, 8), (std::vector<int>{0x40, 0x40, 0x40}));
}

}  // namespace
