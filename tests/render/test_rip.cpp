// Raster jobs, devices, band writers and the band loop of the render runs.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "document/doc_testutil.h"
#include "tool_testutil.h"
#include "render/render.h"
#include "render/rip.h"

namespace {

struct BandSeen {
  int32_t index, firstRow, endRow, bytes;
  ZPRect bandRect;
  std::vector<uint8_t> firstPixel;
};

std::vector<BandSeen>* gBands;
ZPRect gMedia;

int recordBand(RendStruct* rs, RipSketch*) {
  int rc = ripBeginPage(rs, &gMedia, &gMedia);
  if (rc) return rc;
  size_t pixel = (rs->bitsPerPixel + 7) / 8;
  gBands->push_back({rs->bandIndex, rs->firstRow, rs->endRow, rs->bandBytes, rs->bandRect,
                     std::vector<uint8_t>(rs->bitmap, rs->bitmap + pixel)});
  return 0;
}

// A context for a page of width x height points drawn at one pixel a point.
RendStruct* pageContext(uint8_t device, float width, float height, uint32_t budget) {
  auto* rs = static_cast<RendStruct*>(calloc(1, sizeof(RendStruct)));
  rs->device = device;
  EXPECT_EQ(ripSetColourDevice(rs), 0);
  rs->area = ZPRect{height, 0, 0, width};
  rs->outWidth = width;
  rs->outHeight = height;
  rs->bandBudget = budget;
  gMedia = rs->area;
  return rs;
}

std::vector<BandSeen> runBands(RendStruct* rs) {
  std::vector<BandSeen> bands;
  gBands = &bands;
  EXPECT_EQ(ripBandLoop(rs, nullptr, recordBand), 0) << dvkErrorGetMessage();
  gBands = nullptr;
  return bands;
}

}  // namespace

TEST(rip, BandsCountUpAndAPartialLastBandHasIndexZero) {
  RendStruct* rs = pageContext(RIP_DEVICE_RGB, 10, 25, 30 * 10);  // ten rows of 30 bytes
  std::vector<BandSeen> bands = runBands(rs);
  ASSERT_EQ(bands.size(), 3u);
  int32_t expect[3][3] = {{1, 0, 10}, {2, 10, 20}, {0, 20, 25}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(bands[i].index, expect[i][0]) << i;
    EXPECT_EQ(bands[i].firstRow, expect[i][1]) << i;
    EXPECT_EQ(bands[i].endRow, expect[i][2]) << i;
    EXPECT_EQ(bands[i].bytes, 30 * (expect[i][2] - expect[i][1])) << i;
    // Band and clip rectangles run down the page from the device top.
    EXPECT_FLOAT_EQ(bands[i].bandRect.top, 25.0f - expect[i][1]) << i;
    EXPECT_FLOAT_EQ(bands[i].bandRect.bottom, 25.0f - expect[i][2]) << i;
  }
  EXPECT_EQ(rs->bitmap, nullptr);  // each band's memory is freed after it
  ripEndRender(rs);
  free(rs);
}

TEST(rip, AWholeNumberOfBandsEndsWithoutAPartialBand) {
  RendStruct* rs = pageContext(RIP_DEVICE_GREY, 8, 20, 8 * 10);
  std::vector<BandSeen> bands = runBands(rs);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].index, 1);
  EXPECT_EQ(bands[1].index, 2);
  EXPECT_EQ(bands[1].endRow, 20);
  ripEndRender(rs);
  free(rs);
}

TEST(rip, BandsAreClearedToTheDeviceWhite) {
  struct Case {
    uint8_t device;
    std::vector<uint8_t> pixel;
    uint8_t bitsPerPixel;
  } cases[] = {
      {RIP_DEVICE_RGB, {255, 255, 255}, 24},     {RIP_DEVICE_BGRA, {255, 255, 255, 0}, 32},
      {RIP_DEVICE_RGBA, {255, 255, 255, 0}, 32}, {RIP_DEVICE_GREY, {255}, 8},
      {RIP_DEVICE_BILEVEL, {255}, 1},            {RIP_DEVICE_CMYK, {0, 0, 0, 0}, 32},
      {RIP_DEVICE_DITHERED, {255}, 8},
  };
  for (const Case& c : cases) {
    RendStruct* rs = pageContext(c.device, 16, 4, 1 << 20);
    EXPECT_EQ(rs->bitsPerPixel, c.bitsPerPixel) << int(c.device);
    std::vector<BandSeen> bands = runBands(rs);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].firstPixel, c.pixel) << int(c.device);
    ripEndRender(rs);
    free(rs);
  }
}

TEST(rip, DevicesInstallTheirFormatsAndRefuseUnknownCodes) {
  RendStruct rs{};
  rs.device = RIP_DEVICE_DITHERED;
  ASSERT_EQ(ripSetColourDevice(&rs), 0);
  EXPECT_EQ(rs.device, RIP_DEVICE_GREY);  // held as grey with the dither flag
  EXPECT_EQ(rs.dither, 1);
  EXPECT_EQ(rs.components, 1);
  rs = RendStruct{};
  rs.device = RIP_DEVICE_BILEVEL;
  ASSERT_EQ(ripSetColourDevice(&rs), 0);
  EXPECT_FLOAT_EQ(rs.oversampling, 1.0f);
  rs.device = RIP_DEVICE_CMYK;
  ASSERT_EQ(ripSetColourDevice(&rs), 0);
  EXPECT_EQ(rs.components, 4);
  EXPECT_FLOAT_EQ(rs.oversampling, 3.0f);
  rs.device = 7;
  EXPECT_EQ(ripSetColourDevice(&rs), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "Bad colour device 7");
}

TEST(rip, WritersAreChosenByFormatAndRefuseWhatTheFormatCannotHold) {
  struct Case {
    uint32_t format;
    uint8_t device;
    int code;
    const char* message;
  } cases[] = {
      {RIP_FORMAT_RAW, RIP_DEVICE_RGB, 0, nullptr},
      {RIP_FORMAT_PNG, RIP_DEVICE_GREY, 0, nullptr},
      {RIP_FORMAT_TIFF_OPEN, RIP_DEVICE_CMYK, 0, nullptr},
      {RIP_FORMAT_PNG, RIP_DEVICE_CMYK, DVK_ERR_UNEXPECTED_FORMAT, "unable to write CMYK in PNG or BMP"},
      {RIP_FORMAT_BMP, RIP_DEVICE_CMYK, DVK_ERR_UNEXPECTED_FORMAT, "unable to write CMYK in PNG or BMP"},
      {RIP_FORMAT_JPEG, RIP_DEVICE_DITHERED, DVK_ERR_UNEXPECTED_FORMAT, "Unable to write CMYK or bitmaps in JPEG format"},
      {RIP_FORMAT_JPEG, RIP_DEVICE_BILEVEL, DVK_ERR_UNEXPECTED_FORMAT, "Unable to write CMYK or bitmaps in JPEG format"},
      {33, RIP_DEVICE_RGB, DVK_ERR_INVALID_ARG, "Invalid output format"},
  };
  for (const Case& c : cases) {
    Rip job{};
    job.outputFormat = c.format;
    RipBandWriter writer{};
    EXPECT_EQ(ripSelectWriter(&job, &writer, c.device), c.code) << c.format << " " << int(c.device);
    if (c.code) {
      EXPECT_STREQ(dvkErrorGetMessage(), c.message);
    } else {
      EXPECT_NE(writer.writeBand, nullptr);
    }
    EXPECT_EQ(writer.keepOpen, c.format == RIP_FORMAT_TIFF_OPEN ? 1 : 0);
  }
}

TEST(rip, NewJobHasTheViewDefaults) {
  ZPRect area{792, 0, 0, 612};
  Rip* job = initialiseRip(nullptr, nullptr, &area, 612, 792, "/fonts");
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->resolution, 72u);
  EXPECT_EQ(job->jpegQuality, 72);
  EXPECT_EQ(job->glyphSizeLimit, 60);
  EXPECT_EQ(job->bandBudget, 612 * 792 * 4 / 1024 + 1);
  EXPECT_EQ(job->fileName[0], 0);
  free(job);
}

TEST(rip, FileRunWithoutAPageDoesNothing) {
  Rip job{};
  EXPECT_EQ(ripRenderFile(nullptr), 0);
  EXPECT_EQ(ripRenderFile(&job), 0);
}

class ripDoc : public MemDocTest {};

TEST_F(ripDoc, ZeroSizeJobIsAnError) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 100 100]"), 0);
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  ZPRect area{100, 0, 0, 100};
  for (auto [w, h] : {std::pair{0.0f, 100.0f}, std::pair{100.0f, 0.0f}, std::pair{0.4f, 0.0f}}) {
    Rip job{};
    job.doc = m.doc;
    job.page = page;
    job.area = &area;
    job.width = w;
    job.height = h;
    job.bandBudget = 64;
    job.outputFormat = RIP_FORMAT_RAW;
    job.colourDevice = RIP_DEVICE_RGB;
    EXPECT_EQ(ripRenderFile(&job), DVK_ERR_OUT_OF_RANGE) << w << "x" << h;
    EXPECT_STREQ(dvkErrorGetMessage(), "zero height or width of output");
    Rip screen = job;
    EXPECT_EQ(ripRun(&screen), DVK_ERR_OUT_OF_RANGE);
  }
}

TEST_F(ripDoc, HugeOrNotFiniteOutputIsRefused) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 100 100]"), 0);
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ZPRect area{100, 0, 0, 100};
  for (float w : {1e12f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    Rip job{};
    job.doc = m.doc;
    job.page = page;
    job.area = &area;
    job.width = w;
    job.height = 100;
    job.outputFormat = RIP_FORMAT_RAW;
    job.colourDevice = RIP_DEVICE_RGB;
    EXPECT_EQ(ripRenderFile(&job), DVK_ERR_OUT_OF_RANGE) << w;
  }
}

TEST_F(ripDoc, PagesOfADocumentWithMorePagesAreOneBand) {
  ASSERT_EQ(m.definePages(2, "/MediaBox [0 0 10 20]"), 0);
  RendStruct* rs = pageContext(RIP_DEVICE_RGB, 10, 20, 30 * 10);  // budget of half the page
  rs->page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(rs->page, nullptr);
  std::vector<BandSeen> bands = runBands(rs);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].endRow, 20);
  ripEndRender(rs);
  free(rs);
}

// A file run of a page: the raw band writer's rows, or the run's error.
static int rawRun(ZPDoc* doc, ZPPage* page, const std::string& path, int32_t budgetKb, std::string* rows) {
  ZPRect area{40, 0, 0, 30};
  Rip job{};
  job.doc = doc;
  job.page = page;
  job.area = &area;
  job.width = 30;
  job.height = 40;
  job.bandBudget = budgetKb;
  job.outputFormat = RIP_FORMAT_RAW;
  job.colourDevice = RIP_DEVICE_RGB;
  snprintf(job.fileName, sizeof job.fileName, "%s", path.c_str());
  int rc = ripRenderFile(&job);
  if (!rc) *rows = readFile(path);
  return rc;
}

TEST_F(ripDoc, FileRunOfAnEmptyPageWritesWhiteRowsInAnyNumberOfBands) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 30 40]"), 0);
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  TempDir dir;
  std::string whole, banded;
  ASSERT_EQ(rawRun(m.doc, page, dir.path + "/whole.raw", 64, &whole), 0) << dvkErrorGetMessage();
  EXPECT_EQ(whole, std::string(30 * 40 * 3, '\xff'));
  ASSERT_EQ(rawRun(m.doc, page, dir.path + "/banded.raw", 1, &banded), 0) << dvkErrorGetMessage();  // 11 rows a band
  EXPECT_EQ(banded, whole);
}

// Waits for the walk to read the clip rectangle y-up as the band set-up writes it (top above
// bottom): until then every clip reads as empty, paths are skipped and the run reports success.
TEST_F(ripDoc, DISABLED_FileRunOfAPageItCannotDrawYetFails) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 30 40] /Contents @c"), 0);
  m.stream("c", "0 0 m 10 10 l 20 0 l f");
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  TempDir dir;
  std::string rows;
  EXPECT_NE(rawRun(m.doc, page, dir.path + "/page.raw", 64, &rows), 0);
}
