// Raster jobs, devices, band writers and the band loop of the render runs.
#include <filesystem>
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <unistd.h>
#include <limits>
#include <sstream>
#include <vector>

#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"
#include "pdf/zpserialise.h"
#include "render/render.h"
#include "render/rip.h"

namespace {

// What one pass of the band loop showed, copied out while the callback runs: the loop frees each
// band's bitmap after it, so neither the pointer nor the context could be read for it later.
struct BandSeen {
  int32_t index, firstRow, endRow, bytes;
  ZPRect bandRect;
  // As many bytes as one pixel takes, rounded up to whole bytes, from the start of the band's
  // bitmap.
  std::vector<uint8_t> firstPixel;
};

// The callback gets only the context and a sketch, so the list to fill reaches it through this
// global. It points at a local of runBands and is null outside a run.
std::vector<BandSeen>* gBands;
// Set by pageContext and read by recordBand, so it belongs to the context made last: run a context
// before making the next one.
ZPRect gMedia;

// Plays the part of the page drawing in the band loop. It begins the page and then only takes
// notes, so the recorded pixel is the bare background. An error of ripBeginPage goes back to the
// loop and leaves no record.
int recordBand(RendStruct* rs, RipSketch*) {
  int rc = ripBeginPage(rs, &gMedia, &gMedia);
  if (rc) return rc;
  // Rounds up to bytes: 24 bits give 3, and the 1 bit of the bilevel device gives 1, where plain
  // division would give 0 and record nothing.
  size_t pixel = (rs->device.bitsPerPixel + 7) / 8;
  gBands->push_back({rs->geom.bandIndex, rs->geom.firstRow, rs->geom.endRow, rs->geom.bandBytes, rs->geom.bandRect,
                     std::vector<uint8_t>(rs->band.bitmap, rs->band.bitmap + pixel)});
  return 0;
}

// A context for a page of width x height points drawn at one pixel a point.
RendStruct* pageContext(uint8_t device, float width, float height, uint32_t budget) {
  // Zeroed memory, so every field not set below starts as zero or null. The caller owns it and
  // ends with ripEndRender and then free.
  auto* rs = static_cast<RendStruct*>(calloc(1, sizeof(RendStruct)));
  // Stands in for a job; a test that needs a page of a real document puts its own job here before
  // the run.
  rs->job = &kRipNoJob;
  // The code has to be in place before ripSetColourDevice, which reads it to fill in the pixel
  // format.
  rs->device.code = device;
  EXPECT_EQ(ripSetColourDevice(rs), 0);
  // The order is top, left, bottom, right, with y running upwards, so a page of 10 x 25 is {25, 0,
  // 0, 10}.
  rs->geom.area = ZPRect{height, 0, 0, width};
  rs->geom.outWidth = width;
  rs->geom.outHeight = height;
  // Bytes here, unlike the bandBudget of a Rip job, which counts kilobytes.
  rs->band.bandBudget = budget;
  gMedia = rs->geom.area;
  return rs;
}

std::vector<BandSeen> runBands(RendStruct* rs) {
  std::vector<BandSeen> bands;
  gBands = &bands;
  // An EXPECT, since ASSERT cannot be used in a function that returns a value. After a failure the
  // bands seen so far are still returned, so callers check the count before they index.
  EXPECT_EQ(ripBandLoop(rs, nullptr, recordBand), 0) << dvkErrorGetMessage();
  gBands = nullptr;
  return bands;
}

}  // namespace

TEST(rip, BandsCountUpAndAPartialLastBandHasIndexZero) {
  RendStruct* rs = pageContext(RIP_DEVICE_RGB, 10, 25, 30 * 10);  // ten rows of 30 bytes
  std::vector<BandSeen> bands = runBands(rs);
  ASSERT_EQ(bands.size(), 3u);
  // Index, first row and end row, the end row being one past the last. 300 bytes hold ten rows of
  // 30, so 25 rows split into 10, 10 and 5.
  int32_t expect[3][3] = {{1, 0, 10}, {2, 10, 20}, {0, 20, 25}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(bands[i].index, expect[i][0]) << i;
    EXPECT_EQ(bands[i].firstRow, expect[i][1]) << i;
    EXPECT_EQ(bands[i].endRow, expect[i][2]) << i;
    // The size follows the rows really in the band: 300, 300 and then 150 bytes, not the full
    // budget for the last one.
    EXPECT_EQ(bands[i].bytes, 30 * (expect[i][2] - expect[i][1])) << i;
    // Band and clip rectangles run down the page from the device top.
    EXPECT_FLOAT_EQ(bands[i].bandRect.top, 25.0f - expect[i][1]) << i;
    // Rows count down from the top while y counts up: rows 10 to 20 of the 25 lie between y = 15
    // and y = 5.
    EXPECT_FLOAT_EQ(bands[i].bandRect.bottom, 25.0f - expect[i][2]) << i;
  }
  EXPECT_EQ(rs->band.bitmap, nullptr);  // each band's memory is freed after it
  ripEndRender(rs);
  free(rs);
}

TEST(rip, AWholeNumberOfBandsEndsWithoutAPartialBand) {
  // A grey row of 8 pixels is 8 bytes, so the budget of 80 holds ten rows and the 20 rows fill
  // exactly two bands.
  RendStruct* rs = pageContext(RIP_DEVICE_GREY, 8, 20, 8 * 10);
  std::vector<BandSeen> bands = runBands(rs);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].index, 1);
  // The last band keeps its running number here, so index 0 stands for a partial band and is not a
  // mark that ends every page.
  EXPECT_EQ(bands[1].index, 2);
  EXPECT_EQ(bands[1].endRow, 20);
  ripEndRender(rs);
  free(rs);
}

TEST(rip, BandsAreClearedToTheDeviceWhite) {
  // White differs by device: the colour bytes are full on the RGB and grey devices, the alpha byte
  // starts at 0, and CMYK white is no ink at all. On the bilevel device the one byte holds eight
  // white pixels.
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
    // A megabyte is far more than four rows of 16 pixels need on any of these devices, so each
    // case is a single band.
    RendStruct* rs = pageContext(c.device, 16, 4, 1 << 20);
    EXPECT_EQ(rs->device.bitsPerPixel, c.bitsPerPixel) << int(c.device);
    std::vector<BandSeen> bands = runBands(rs);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].firstPixel, c.pixel) << int(c.device);
    ripEndRender(rs);
    free(rs);
  }
}

TEST(rip, DevicesInstallTheirFormatsAndRefuseUnknownCodes) {
  RendStruct rs{};
  // The code is both input and output: the dithered code goes in, and the call replaces it with
  // grey plus a flag.
  rs.device.code = RIP_DEVICE_DITHERED;
  ASSERT_EQ(ripSetColourDevice(&rs), 0);
  EXPECT_EQ(rs.device.code, RIP_DEVICE_GREY);  // held as grey with the dither flag
  EXPECT_EQ(rs.device.dither, 1);
  EXPECT_EQ(rs.device.components, 1);
  // Cleared so that the dither flag and the grey format of the first device cannot leak into the
  // next check.
  rs = RendStruct{};
  rs.device.code = RIP_DEVICE_BILEVEL;
  ASSERT_EQ(ripSetColourDevice(&rs), 0);
  EXPECT_FLOAT_EQ(rs.device.oversampling, 1.0f);
  // Not cleared this time: switching the same context from bilevel to CMYK must replace the
  // oversampling of 1 by 3.
  rs.device.code = RIP_DEVICE_CMYK;
  ASSERT_EQ(ripSetColourDevice(&rs), 0);
  EXPECT_EQ(rs.device.components, 4);
  EXPECT_FLOAT_EQ(rs.device.oversampling, 3.0f);
  rs.device.code = 7;
  EXPECT_EQ(ripSetColourDevice(&rs), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "Bad colour device 7");
}

TEST(rip, WritersAreChosenByFormatAndRefuseWhatTheFormatCannotHold) {
  // The refusals depend on the pair of format and device: CMYK is fine in the open TIFF format but
  // not in PNG, while 33 is refused whatever the device.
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
    // A fresh job and writer for each case, so a writeBand or keepOpen seen below was set by this
    // very call.
    Rip job{};
    job.outputFormat = c.format;
    RipBandWriter writer{};
    EXPECT_EQ(ripSelectWriter(&job, &writer, c.device), c.code) << c.format << " " << int(c.device);
    if (c.code) {
      EXPECT_STREQ(dvkErrorGetMessage(), c.message);
    } else {
      EXPECT_NE(writer.writeBand, nullptr);
    }
    // Checked for refused cases too: a failed choice must leave the flag at zero.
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
  // In kilobytes, for four bytes a pixel: 612 * 792 * 4 is 1938816 bytes, which divides to 1893,
  // and the added one covers the remainder, giving 1894.
  EXPECT_EQ(job->bandBudget, 612 * 792 * 4 / 1024 + 1);
  EXPECT_EQ(job->fileName[0], 0);
  // initialiseRip hands the job over to the caller, who releases it with plain free.
  free(job);
}

TEST(rip, FileRunWithoutAPageDoesNothing) {
  Rip job{};
  // Neither a null job nor a job without a page counts as an error. The page is looked at before
  // the size, since the empty job also has zero width and height and still returns 0.
  EXPECT_EQ(ripRenderFile(nullptr), 0);
  EXPECT_EQ(ripRenderFile(&job), 0);
}

// Adds nothing to the in-memory document m of its base; it gives the tests that need a document a
// suite name of their own.
class ripDoc : public MemDocTest {};

TEST_F(ripDoc, ZeroSizeJobIsAnError) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 100 100]"), 0);
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  ZPRect area{100, 0, 0, 100};
  // No width, no height, and a width of less than half a pixel together with no height.
  for (auto [w, h] : {std::pair{0.0f, 100.0f}, std::pair{100.0f, 0.0f}, std::pair{0.4f, 0.0f}}) {
    Rip job{};
    job.doc = m.doc;
    // Needed for the check to be reached at all: a job without a page returns 0 whatever its size.
    job.page = page;
    job.area = &area;
    job.width = w;
    job.height = h;
    job.bandBudget = 64;
    job.outputFormat = RIP_FORMAT_RAW;
    job.colourDevice = RIP_DEVICE_RGB;
    EXPECT_EQ(ripRenderFile(&job), DVK_ERR_OUT_OF_RANGE) << w << "x" << h;
    EXPECT_STREQ(dvkErrorGetMessage(), "zero height or width of output");
    // The same job goes straight to ripRun as well, so the size is refused there too and not only
    // on the way through ripRenderFile.
    Rip screen = job;
    EXPECT_EQ(ripRun(&screen), DVK_ERR_OUT_OF_RANGE);
  }
}

TEST_F(ripDoc, HugeOrNotFiniteOutputIsRefused) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 100 100]"), 0);
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ZPRect area{100, 0, 0, 100};
  // 1e12 is past what a 32-bit count can hold (about 2.1e9). NaN compares false with everything,
  // so a plain test for too small or too large would let it through.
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
  // The budget of 300 bytes would split the 600 byte page into two bands if the page were the only
  // one of its document.
  RendStruct* rs = pageContext(RIP_DEVICE_RGB, 10, 20, 30 * 10);  // budget of half the page
  Rip job{};
  job.page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(job.page, nullptr);
  rs->job = &job;
  std::vector<BandSeen> bands = runBands(rs);
  ASSERT_EQ(bands.size(), 1u);
  // All 20 rows come in one band, so the budget gives way for a document with more than one page.
  EXPECT_EQ(bands[0].endRow, 20);
  ripEndRender(rs);
  free(rs);
}

// A file run of a page: the raw band writer's rows, or the run's error.
static int rawRun(ZPDoc* doc, ZPPage* page, const std::string& path, int32_t budgetKb, std::string* rows) {
  // Always the same 30 x 40 points at one pixel a point. Of a larger page only this lower left
  // part is asked for.
  ZPRect area{40, 0, 0, 30};
  Rip job{};
  job.doc = doc;
  job.page = page;
  job.area = &area;
  job.width = 30;
  job.height = 40;
  // In kilobytes: 1 means 1024 bytes, which is 11 rows of 90 bytes.
  job.bandBudget = budgetKb;
  job.outputFormat = RIP_FORMAT_RAW;
  job.colourDevice = RIP_DEVICE_RGB;
  // fileName is an array of fixed size, so the copy is bounded; a longer path would be cut, and
  // the read below would then look for another file.
  snprintf(job.fileName, sizeof job.fileName, "%s", path.c_str());
  int rc = ripRenderFile(&job);
  // Only a successful run sets the rows; after an error the caller's string keeps what it held.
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
  // The raw format has no header and no padding: 30 * 40 pixels of three 0xff bytes are the whole
  // file, 3600 bytes.
  EXPECT_EQ(whole, std::string(30 * 40 * 3, '\xff'));
  ASSERT_EQ(rawRun(m.doc, page, dir.path + "/banded.raw", 1, &banded), 0) << dvkErrorGetMessage();  // 11 rows a band
  // The 40 rows come as 11, 11, 11 and 7, and equality with the single band shows that nothing is
  // lost, repeated or added where bands meet.
  EXPECT_EQ(banded, whole);
}

// The pixel (x, y) of raw RGB rows `width` pixels wide.
static std::vector<int> rawPixel(const std::string& rows, int width, int x, int y) {
  // Pixel (10, 37) of a 30 pixel wide picture is number 37 * 30 + 10 = 1120 and starts at byte
  // 3360.
  size_t i = ((size_t)y * width + x) * 3;
  // Past the end the result is empty, which fails a comparison instead of reading beyond the
  // string. Only the total is checked, so an x beyond the width lands in the next row.
  if (i + 3 > rows.size()) return {};
  // The casts matter where char is signed: a white sample would otherwise read as -1.
  return {(uint8_t)rows[i], (uint8_t)rows[i + 1], (uint8_t)rows[i + 2]};
}

TEST_F(ripDoc, FileRunDrawsThePageAndBandsGiveTheSameRows) {
  // A triangle, a thin line and a rectangle crossing band boundaries, on a 30 x 40 page.
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 30 40] /Contents @c"), 0);
  // Order matters: the red rectangle is painted last and hides the middle of the blue line. The
  // triangle is black because no fill colour has been set yet.
  m.stream("c", "0 0 m 10 10 l 20 0 l f 0 0 1 RG 0.5 w 2 38 m 28 2 l S 1 0 0 rg 5 15 20 20 re f");
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  TempDir dir;
  std::string whole;
  ASSERT_EQ(rawRun(m.doc, page, dir.path + "/page.raw", 64, &whole), 0) << dvkErrorGetMessage();
  // rawPixel gives an empty result for rows that are too short, so a wrong size is reported here
  // once, before the pixel checks.
  ASSERT_EQ(whole.size(), 30u * 40 * 3);
  // Rows count from the top: the triangle's tip is at y = 10, the rectangle from y = 15 to 35.
  EXPECT_EQ(rawPixel(whole, 30, 10, 37), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(rawPixel(whole, 30, 10, 20), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(rawPixel(whole, 30, 28, 20), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(rawPixel(whole, 30, 28, 2), (std::vector<int>{255, 255, 255}));
  int blue = 0;  // the line's pixels, outside the rectangle
  // Blue must beat red by more than 40, which counts full and partly covered line pixels but not
  // white or black, where the two are equal, nor the red rectangle. About 17 of the line's 36 rows
  // lie outside the rectangle, hence the bound of 15.
  for (size_t i = 0; i + 3 <= whole.size(); i += 3) blue += (uint8_t)whole[i + 2] > (uint8_t)whole[i] + 40;
  EXPECT_GT(blue, 15);
  // One kilobyte holds 11 rows of 90 bytes: four bands, the last one partial.
  for (int32_t budgetKb : {1, 2}) {
    std::string banded;
    // With 2 KB a band holds 22 rows, so the same page is also cut elsewhere, into 22 and 18 rows.
    ASSERT_EQ(rawRun(m.doc, page, dir.path + "/banded.raw", budgetKb, &banded), 0) << dvkErrorGetMessage();
    // Compared inside EXPECT_TRUE so that a failure names the budget instead of printing 3600 raw
    // bytes.
    EXPECT_TRUE(banded == whole) << budgetKb << " KB";
  }
}

TEST_F(ripDoc, FileRunOfAPageThatCannotBeDrawnFailsWithItsError) {
  // A shading without a colour space cannot be drawn.
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 30 40] /Contents @c /Resources << /Shading << /S0 << /ShadingType 2 "
                             "/Coords [0 0 30 0] /Function << /FunctionType 2 /Domain [0 1] "
                             "/C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >>"),
            0);
  m.stream("c", "/S0 sh");
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  TempDir dir;
  std::string rows;
  // The page itself loads without complaint; the error appears when the operator is drawn and must
  // come back through the band loop and the file run unchanged.
  EXPECT_EQ(rawRun(m.doc, page, dir.path + "/page.raw", 64, &rows), DVK_ERR_NO_SUCH_OBJECT);
}

TEST_F(ripDoc, MemoryRunDrawsAListIntoRgbaWithItsMargin) {
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 30 40] /Contents @c"), 0);
  m.stream("c", "1 0 0 rg 10 10 10 10 re f");
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  ASSERT_NE(first, nullptr);
  // At two pixels a point, from the page's origin to the visuals' top right and 10 pixels more.
  RipVisualSource source{first, ZPRect{20, 10, 10, 20}, nullptr};
  int width = 0, height = 0;
  float left = 0, bottom = 0;
  uint8_t* pixels = ripVisualsToMem(page, &source, 2, &width, &height, &left, &bottom);
  ASSERT_NE(pixels, nullptr) << dvkErrorGetMessage();
  // The visuals end at 20 points: 20 * 2 pixels and the margin of 10 give 50, the same in both
  // directions.
  EXPECT_EQ(width, 50);
  EXPECT_EQ(height, 50);
  EXPECT_EQ(left, 10);
  EXPECT_EQ(bottom, 10);
  auto at = [&](int x, int y) {
    // Four bytes a pixel and rows from the top, without padding: pixel (20, 10) is number 10 * 50
    // + 20 = 520, at byte 2080.
    const uint8_t* p = pixels + ((size_t)y * width + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  // The square covers columns 20 to 39 and, counted from the top of the 50 rows, rows 10 to 29.
  for (auto [x, y] : {std::pair{20, 10}, std::pair{39, 29}, std::pair{30, 20}})
    EXPECT_EQ(at(x, y), (std::vector<int>{255, 0, 0, 255})) << x << " " << y;
  // One pixel beyond the left, right, top and bottom side, in this order, so a square shifted or
  // grown by a single pixel is noticed.
  for (auto [x, y] : {std::pair{19, 10}, std::pair{40, 20}, std::pair{30, 9}, std::pair{30, 30}})
    EXPECT_EQ(at(x, y), (std::vector<int>{255, 255, 255, 255})) << x << " " << y;
  // Blank paper is opaque in this picture, although the RGBA device clears its bands to an alpha
  // of 0.
  EXPECT_EQ(at(5, 5), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(at(45, 45), (std::vector<int>{255, 255, 255, 255}));
  // The picture belongs to the caller and comes from the C heap.
  free(pixels);
  // A rectangle of no height, or not a number, is no picture.
  for (ZPRect r : {ZPRect{0.2f, 0, 0, 20}, ZPRect{NAN, 0, 0, 20}, ZPRect{20, 0, 0, 1e9f}}) {
    // The last of the three is 1e9 points wide, so a size can fail by being too large as well.
    // Each must give null together with an error code, not a tiny or clipped picture.
    EXPECT_EQ(ripDisplayListToMem(page, first, &r, 1, &r), nullptr) << r.top << " " << r.right;
    EXPECT_NE(dvkErrorGetCode(), 0);
  }
}

TEST_F(ripDoc, MemoryRunPaintsEveryPixelOfAStrokeWiderThanTheFillersRange) {
  // 100000 points at two pixels a point: the stroke's sides lie far beyond the rows any filler
  // walks, and it still covers the whole picture, its first and last rows and columns too.
  ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 30 40] /Contents @c"), 0);
  // The line runs along the diagonal and past both ends of the page. Half of the width, 50000
  // points, lies on either side, which is 100000 pixels at this scale.
  m.stream("c", "0 0 1 RG 100000 w -100 -100 m 200 200 l S");
  ZPPage* page = zpDocGetPage(m.doc, 0);
  ASSERT_NE(page, nullptr);
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  ASSERT_NE(first, nullptr);
  RipVisualSource source{first, ZPRect{40, 0, 0, 30}, nullptr};
  int width = 0, height = 0;
  float left = 0, bottom = 0;
  uint8_t* pixels = ripVisualsToMem(page, &source, 2, &width, &height, &left, &bottom);
  ASSERT_NE(pixels, nullptr) << dvkErrorGetMessage();
  // Without these two checks an empty picture would pass: the loop below would find no pixel to
  // count.
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  int white = 0;
  for (int i = 0; i < width * height; i++) {
    const uint8_t* p = pixels + (size_t)i * 4;
    // Counts whatever is not pure blue, so a pixel only partly covered by the stroke fails as well
    // as a white one.
    if (!(p[0] == 0 && p[1] == 0 && p[2] == 255)) white++;
  }
  EXPECT_EQ(white, 0) << width << " x " << height;
  free(pixels);
}

// ---- tvtool render ----

namespace {

// A file of one page with the box, the content and more page entries.
std::string onePagePdf(const std::string& content, const std::string& box = "[0 0 60 40]",
                       const std::string& entries = "") {
  // The references rely on the order of the list: catalog 1, page tree 2, page 3, content 4.
  // Length counts the content alone, without the line break before endstream. Further entries go
  // into the page dictionary as they stand.
  return makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox " + box + " /Contents 4 0 R " + entries + " >>",
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"});
}

// Width and height of a PNG file from its header; {0, 0} when it is not one.
std::pair<int, int> pngSize(const std::string& png) {
  // A PNG opens with 8 signature bytes, then the header chunk's length and type (4 bytes each), so
  // width is at byte 16 and height at 20, and 24 bytes are the least that can be read.
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
  auto be = [&](size_t at) {
    // Big-endian, each byte made unsigned first so that one above 127 does not spread its sign: 0,
    // 0, 8, 36 is 8 * 256 + 36 = 2084.
    return (int)((uint8_t)png[at] << 24 | (uint8_t)png[at + 1] << 16 | (uint8_t)png[at + 2] << 8 | (uint8_t)png[at + 3]);
  };
  return {be(16), be(20)};
}

// The RGB samples of pixels (x, y from the top) of an 8-bit RGB PNG, decoded by Python's zlib;
// empty when it cannot be read.
std::vector<std::vector<int>> pngPixels(const TempDir& dir, const std::string& png,
                                        const std::vector<std::pair<int, int>>& at) {
  // Walks the chunks, each 12 bytes longer than its body (length, type, checksum), and joins the
  // IDAT bodies before inflating, since one zlib stream may be split over several. Each row is a
  // filter byte and width * 3 samples. The filter picks one of five predictions: none, left,
  // above, their mean, or Paeth. Predictions use bytes already restored, so rows and bytes must go
  // in order. Other pixel formats would be cut at the wrong row length.
  static const char kScript[] = R"(
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
pos, idat, width, height = 8, b'', 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR': width, height = struct.unpack('>II', body[:8])
    if kind == b'IDAT': idat += body
    pos += 12 + n
raw, stride, rows, prev = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 3] if i >= 3 else 0
        b = prev[i]
        c = prev[i - 3] if i >= 3 else 0
        p = a + b - c
        pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)][f]
        line[i] = (line[i] + pred) & 255
    rows.append(line)
    prev = line
for x, y in zip(sys.argv[2::2], sys.argv[3::2]):
    print(*rows[int(y)][int(x) * 3:int(x) * 3 + 3])
)";
  writeFile(dir.file("pixels.py"), kScript);
  std::string command = "python3 " + q(dir.file("pixels.py")) + " " + q(png);
  // The script pairs its arguments up again, x and y in turn, and prints one line of three numbers
  // for each pair.
  for (auto [x, y] : at) command += " " + std::to_string(x) + " " + std::to_string(y);
  ToolRun r = run(command);
  std::vector<std::vector<int>> out;
  std::istringstream lines(r.out);
  for (int red, green, blue; lines >> red >> green >> blue;) out.push_back({red, green, blue});
  // All or nothing: if Python fails or one pixel is missing the result is empty, so callers assert
  // the count before they index.
  if (r.status != 0 || out.size() != at.size()) out.clear();
  return out;
}

}  // namespace

TEST(ripTvtool, PixelsArePlacedAtExactlyTheResolution) {
  // 1000 points at 150 dpi are 2083.3 pixels: the picture takes 2084, and the page is still drawn
  // at 150/72 pixels a point, so that the square from 960 points on starts at pixel 2000.
  TempDir dir;
  std::string in = dir.file("in.pdf"), out = dir.file("out.png");
  writeFile(in, onePagePdf("0 0 1 rg 960 0 40 8 re f", "[0 0 1000 8]"));
  ToolRun r = tvtool("render " + q(in) + " 1 " + q(out) + " --dpi 150");
  ASSERT_EQ(r.status, 0) << r.out;
  // The height rounds up as well: 8 points at 150 dpi are 16.7 pixels, so 17.
  EXPECT_EQ(pngSize(readFile(out)), std::make_pair(2084, 17));
  // The last pixel before the square, its first, and the last that is fully covered; 2083 is only
  // a third page. Stretching the page to 2084 pixels would move the edge to 2000.64 and leave
  // pixel 2000 mixed.
  std::vector<std::vector<int>> pixels = pngPixels(dir, out, {{1999, 8}, {2000, 8}, {2082, 8}});
  ASSERT_EQ(pixels.size(), 3u);
  EXPECT_GE(pixels[0][0], 250);  // paper, but for the rounding of a float scale
  EXPECT_EQ(pixels[1], (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(pixels[2], (std::vector<int>{0, 0, 255}));
}

TEST(ripTvtool, RendersTheShownCropBoxAtTheResolution) {
  TempDir dir;
  struct Case {
    // Sizes follow the box as shown: the crop box of 40 x 20 wins over the media box, a quarter
    // turn swaps the sides (60 x 40 at 36 dpi is 30 x 20, turned 20 x 30), and a negative origin
    // changes nothing. The option is given both as two words and with an equals sign.
    std::string box, entries, options;
    int width, height;
  } cases[] = {
      {"[0 0 60 40]", "", "", 60, 40},
      {"[0 0 60 40]", "", "--dpi 150", 125, 84},        // 83.3 rows: a part of a pixel is a pixel
      {"[0 0 60 40]", "/Rotate 90", "--dpi=36", 20, 30},
      {"[0 0 60 40]", "/CropBox [10 5 50 25]", "", 40, 20},
      {"[-30 -20 30 20]", "/Rotate 270", "", 40, 60},
  };
  for (const Case& c : cases) {
    std::string in = dir.file("in.pdf"), out = dir.file("out.png");
    writeFile(in, onePagePdf("0 0 1 rg 10 10 20 10 re f", c.box, c.entries));
    ToolRun r = tvtool("render " + q(in) + " 1 " + q(out) + " " + c.options);
    ASSERT_EQ(r.status, 0) << c.entries << " " << c.options << ": " << r.out;
    EXPECT_EQ(pngSize(readFile(out)), std::make_pair(c.width, c.height)) << c.entries << " " << c.options;
    // All cases write to the same name, so a picture left from one case could pass for the output
    // of the next.
    unlink(out.c_str());
  }
}

TEST(ripTvtool, ABandBudgetGivesTheSamePictureEvenForAFileOfSeveralPages) {
  TempDir dir;
  std::string content = "0 0 m 30 35 l 60 0 l f 1 0 0 RG 0.7 w 0 40 m 60 0 l S 0 0 1 rg 20 10 25 18 re f";
  std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 60 40] /Contents 5 0 R >>";
  std::string in = dir.file("in.pdf");
  // Both pages use content object 5, and the second one is rendered.
  writeFile(in, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page, page,
                         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"}));
  ToolRun one = tvtool("render " + q(in) + " 2 " + q(dir.file("one.png")) + " --dpi 100");
  ASSERT_EQ(one.status, 0) << one.out;
  // A seventh of the page's 84 x 56 RGB pixels.
  ToolRun banded = tvtool("render " + q(in) + " 2 " + q(dir.file("banded.png")) + " --dpi 100 --band-budget " +
                          std::to_string(84 * 56 * 3 / 7));
  // The budget comes to 2016 bytes, which is 8 rows of 84 * 3 = 252 bytes.
  ASSERT_EQ(banded.status, 0) << banded.out;
  std::string a = readFile(dir.file("one.png")), b = readFile(dir.file("banded.png"));
  // 60 x 40 points at 100 dpi are 83.3 x 55.6 pixels, both rounded up.
  EXPECT_EQ(pngSize(a), std::make_pair(84, 56));
  // The files are compared, not only the pixels, so the encoded PNG may not depend on how the rows
  // arrived.
  EXPECT_TRUE(a == b);
}

TEST(ripTvtool, AFailedRenderPrintsTheErrorAndWritesNoPicture) {
  TempDir dir;
  std::string in = dir.file("in.pdf"), out = dir.file("out.png");
  // The shading has no colour space, so the file opens and the page is found, and the failure
  // comes only while drawing.
  writeFile(in, onePagePdf("/S0 sh", "[0 0 60 40]",
                           "/Resources << /Shading << /S0 << /ShadingType 2 /Coords [0 0 60 0] "
                           "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >> >> >>"));
  ToolRun r = tvtool("render " + q(in) + " 1 " + q(out));
  // Status 1 is for a run that failed; wrong arguments end with 2.
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("error 3: "), std::string::npos) << r.out;
  EXPECT_FALSE(exists(out));
  r = tvtool("render " + q(dir.file("missing.pdf")) + " 1 " + q(out));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(exists(out));
  // A picture that was there stays as it was, and nothing else is left in the folder.
  writeFile(out, "earlier picture");
  r = tvtool("render " + q(in) + " 1 " + q(out));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(readFile(out), "earlier picture");
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path)) files += entry.is_regular_file();
  // in.pdf and out.png; a leftover partial or temporary file would make three.
  EXPECT_EQ(files, 2u);
}

TEST(ripTvtool, UsageErrorsNameTheArgument) {
  TempDir dir;
  std::string in = dir.file("in.pdf");
  writeFile(in, onePagePdf(""));
  struct Case {
    // OUT in the arguments is a placeholder for the quoted output path, which is only known once
    // the folder exists.
    std::string args, says;
  } cases[] = {
      {"1 OUT --dpi 0", "--dpi '0'"},
      {"1 OUT --dpi 1,5", "--dpi '1,5'"},
      {"1 OUT --dpi 99999", "--dpi '99999'"},
      {"1 OUT --band-budget 0", "--band-budget '0'"},
      {"1 OUT --band-budget 2.5", "--band-budget '2.5'"},
      {"0 OUT", "PAGE '0'"},
      {"2 OUT", "PAGE '2' is past the last page (1)"},
      {"1", "missing OUT"},
  };
  for (const Case& c : cases) {
    std::string args = c.args;
    // The last case has no OUT, so nothing is replaced and the tool really gets no output
    // argument.
    size_t at = args.find("OUT");
    if (at != std::string::npos) args.replace(at, 3, q(dir.file("out.png")));
    ToolRun r = tvtool("render " + q(in) + " " + args);
    // Also for page 2 of a one-page file, which can only be found out by opening it: that still
    // counts as a usage error.
    EXPECT_EQ(r.status, 2) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    EXPECT_FALSE(exists(dir.file("out.png"))) << c.args;
  }
}

TEST(ripDocument, RenderingLeavesTheDisplayListAndASaveAsTheyWere) {
  // Paths, a clip, text, an inline image and a form: everything a page run walks.
  std::string form = "0 0 1 rg 0 0 10 10 re f";
  // The clip and the moved origin are each enclosed in q and Q, so they do not reach the next
  // item. The inline image is two grey samples of 8 bits, 32 and 224.
  std::string content =
      "q 5 5 50 30 re W n 1 0 0 rg 0 0 60 40 re f Q BT /F1 12 Tf 5 20 Td (Hi) Tj ET "
      "q 10 0 0 10 40 5 cm BI /W 2 /H 1 /CS /G /BPC 8 ID \x20\xe0 EI Q q 1 0 0 1 45 25 cm /X1 Do Q";
  std::string pdf = makePdf(
      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 60 40] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> "
       "/XObject << /X1 6 0 R >> >> >>",
       "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
       "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length " + std::to_string(form.size()) + " >>\nstream\n" +
           form + "\nendstream"});
  TempDir dir;
  writeFile(dir.file("in.pdf"), pdf);
  ScopedGlobal global;
  ScopedZpd zpd;
  ASSERT_EQ(zpd.status, 0);
  ZPDoc* doc = zpDocOpen(dir.file("in.pdf").c_str());
  ASSERT_NE(doc, nullptr) << dvkErrorGetMessage();
  ZPPage* page = zpDocGetPage(doc, 0);
  ASSERT_NE(page, nullptr);
  // Writes the list as text, one line for each visual with its type, box and removed flag, then
  // the status and the page's edit count, so one string comparison covers them all and a failure
  // shows the line that changed.
  auto listed = [&] {
    std::ostringstream out;
    int status = 0;
    for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = zpVisualWalkNext(v))
      out << int(v->type) << " " << v->bbox.top << " " << v->bbox.left << " " << v->bbox.bottom << " " << v->bbox.right
          << " " << zpVisualIsRemoved(v) << "\n";
    out << "status " << status << " edits " << page->editCount;
    return out.str();
  };
  std::string before = listed();
  // The save before rendering is the reference. It has to come first, as any trace left by a run
  // would otherwise be in both files.
  ASSERT_EQ(zpSerialise(dir.file("before.pdf").c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  // Once with a budget that holds all 3600 bytes and once with 11 rows a band. The rows themselves
  // are not looked at here.
  for (int32_t budgetKb : {64, 1}) {
    std::string rows;
    ASSERT_EQ(rawRun(doc, page, dir.file("page.raw"), budgetKb, &rows), 0) << dvkErrorGetMessage();
  }
  EXPECT_EQ(listed(), before);
  ASSERT_EQ(zpSerialise(dir.file("after.pdf").c_str(), doc, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  std::string saved = withoutSaveStamps(readFile(dir.file("before.pdf")));
  // Guards the comparison below: two empty or nearly empty files would be equal too.
  EXPECT_GT(saved.size(), 400u);
  std::string again = withoutSaveStamps(readFile(dir.file("after.pdf")));
  // The form with both ends stops at the shorter file, so if one is the start of the other the
  // position is the shorter length. The message then shows 120 bytes from up to 40 before it.
  size_t differ = std::mismatch(saved.begin(), saved.end(), again.begin(), again.end()).first - saved.begin();
  EXPECT_TRUE(saved == again) << "first difference at " << differ << ": " << saved.substr(differ > 40 ? differ - 40 : 0, 120)
                              << "\n-- after --\n" << again.substr(differ > 40 ? differ - 40 : 0, 120);
  // The page goes back before its document is closed, and both while the two scoped objects above
  // are still alive.
  zpPageRelease(page);
  zpDocClose(doc);
}
