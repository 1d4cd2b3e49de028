// Band division by budget, band memory and the clip-map combination.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/doc_testutil.h"
#include "render/rendimage.h"
#include "render/rendpattern.h"
#include "render/rip.h"
#include "render/riputils.h"

namespace {

RendStruct bandContext(int32_t width, int32_t height, int32_t bitsPerPixel, uint32_t budget) {
  RendStruct rs{};
  rs.geom.pixelWidth = width;
  rs.geom.pixelHeight = height;
  rs.device.bitsPerPixel = (uint8_t)bitsPerPixel;
  rs.geom.rowBytes = (bitsPerPixel * width + 7) / 8;
  rs.band.bandBudget = budget;
  return rs;
}

}  // namespace

TEST(riputils, StripesFollowTheBudget) {
  struct Case {
    uint32_t budget;
    int32_t rowsPerBand, fullRows, bands;
  } cases[] = {
      {400 * 100, 100, 100, 1},  // exactly one page of rows: one band
      {400 * 100 - 1, 99, 99, 2}, // one byte less: a last band of the remainder
      {400 * 30, 30, 90, 4},
      {400 * 1000, 100, 100, 1},
      {10, 1, 100, 100},         // below one row: one row a band
  };
  for (const Case& c : cases) {
    RendStruct rs = bandContext(100, 100, 32, c.budget);
    ripComputeStripes(&rs);
    EXPECT_EQ(rs.geom.bandHeight, c.rowsPerBand) << c.budget;
    EXPECT_EQ(rs.geom.fullBandRows, c.fullRows) << c.budget;
    EXPECT_EQ(rs.geom.bandCount, c.bands) << c.budget;
  }
}

TEST(riputils, OneBitRowsRoundUpToBytes) {
  RendStruct rs = bandContext(9, 10, 1, 2 * 5);
  EXPECT_EQ(rs.geom.rowBytes, 2);
  ripComputeStripes(&rs);
  EXPECT_EQ(rs.geom.bandHeight, 5);
  EXPECT_EQ(rs.geom.bandCount, 2);
}

TEST(riputils, AllocatedBandHoldsItsRowsAndTheLastBandTheRemainder) {
  RendStruct rs = bandContext(10, 25, 24, 30 * 10);
  ripComputeStripes(&rs);
  ASSERT_EQ(rs.geom.bandHeight, 10);
  rs.geom.bandIndex = 1;
  ASSERT_EQ(ripAllocateBand(&rs), 0);
  EXPECT_EQ(rs.geom.bandBytes, 30 * 10);
  EXPECT_EQ(rs.band.clipMapSize, 10 * 10);
  ripFreeBand(&rs);
  EXPECT_EQ(rs.band.bitmap, nullptr);
  rs.geom.bandIndex = 0;
  ASSERT_EQ(ripAllocateBand(&rs), 0);
  EXPECT_EQ(rs.geom.bandBytes, 30 * 5);
  EXPECT_EQ(rs.band.clipMapSize, 10 * 5);
  ripFreeBand(&rs);
}

TEST(riputils, ClipMapsCombineByCoverageProductUpToTheLastByteOrCopyWhenPlain) {
  // Sizes around the 16-byte blocks; partial coverages (anti-aliased clip edges) as well as 0 and 255.
  for (int size : {1, 7, 15, 16, 17, 37, 64, 103}) {
    RendStruct rs{};
    std::vector<uint8_t> one(size), two(size);
    auto first = [](int i) { return (uint8_t)(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : 37 * i); };
    auto second = [](int i) { return (uint8_t)(i % 2 ? 255 - 11 * i : 128); };
    for (int i = 0; i < size; i++) one[i] = first(i), two[i] = second(i);
    rs.band.clipMap1 = one.data();
    rs.band.clipMap2 = two.data();
    rs.band.clipMapSize = size;
    ripCombineClipMaps(&rs, 0);
    for (int i = 0; i < size; i++)
      ASSERT_EQ(one[i], (uint8_t)((first(i) * second(i) + 127) / 255)) << size << " " << i;
    rs.band.clipMap1Plain = 1;
    ripCombineClipMaps(&rs, 0);
    EXPECT_EQ(one, two);
    ripCombineClipMaps(&rs, 1);
    EXPECT_EQ(two, std::vector<uint8_t>(size, 0));
  }
}

TEST(riputils, CoverageProductIsRoundedExactlyForEveryPairOfBytes) {
  // Every pair, so hard-edged maps (0 and 255) still combine as an intersection.
  for (unsigned a = 0; a < 256; a++)
    for (unsigned b = 0; b < 256; b++) ASSERT_EQ(ripCoverageProduct(a, b), (a * b + 127) / 255) << a << " " << b;
}

TEST(riputils, PointsOrderTopFirstThenLeftFirst) {
  ZPPoint a{5, 10}, b{1, 10.05f}, c{0, 3};
  EXPECT_EQ(ripComparePoints(&b, &a), -1);  // y within 0.1: x decides
  EXPECT_EQ(ripComparePoints(&a, &b), 1);
  EXPECT_EQ(ripComparePoints(&a, &c), -1);  // larger y first
  EXPECT_EQ(ripComparePoints(&c, &a), 1);
  EXPECT_EQ(ripComparePoints(&a, &a), 0);
}

TEST(riputils, ScaleIsPixelsPerPointAndKeepsTheSizeForAZeroExtent) {
  RendStruct rs{};
  rs.geom.outWidth = 200;
  rs.geom.outHeight = 100;
  ripSetScale(&rs, 100, 0);
  EXPECT_FLOAT_EQ(rs.geom.scaleX, 2.0f);
  EXPECT_FLOAT_EQ(rs.geom.scaleY, 100.0f);
}

// ---- Colours and images of a parsed page ----

namespace {

class riputilsPage : public MemDocTest {
 protected:
  ZPPage* page = nullptr;

  // A 20 x 20 page with the content and the resources (the entries of its Resources dictionary).
  void load(const std::string& content, const std::string& resources = "") {
    ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 20 20] /Contents @c /Resources << " + resources + " >>"), 0);
    m.stream("c", content);
    page = zpDocGetPage(m.doc, 0);
    ASSERT_NE(page, nullptr);
  }

  std::vector<ZPVisual*> visuals(uint8_t type) {
    int status = 0;
    std::vector<ZPVisual*> out;
    for (ZPVisual* v = zpPageGetVisList(page, &status); v; v = v->next)
      if (v->type == type) out.push_back(v);
    EXPECT_EQ(status, 0) << dvkErrorGetMessage();
    return out;
  }
};

// A band of the whole 20 x 20 page at one pixel a point on the device.
struct PageBand {
  Rip job{};
  RendStruct rs{};
  explicit PageBand(ZPPage* page, uint8_t device = RIP_DEVICE_RGB) {
    job.page = page;
    rs.job = &job;
    rs.device.code = device;
    EXPECT_EQ(ripSetColourDevice(&rs), 0);
    rs.geom.area = ZPRect{20, 0, 0, 20};
    rs.geom.outWidth = rs.geom.outHeight = 20;
    rs.band.bandBudget = 1 << 20;
    rs.geom.bandIndex = 1;
    rs.transparency.opacity = 1;
    zpMatrixSetIdentity(&rs.geom.pageMatrix);
    ZPRect media{20, 0, 0, 20};
    EXPECT_EQ(ripBeginPage(&rs, &media, &media), 0) << dvkErrorGetMessage();
  }
  ~PageBand() { ripFreeBand(&rs); }
  // The pixel x columns from the left and y rows from the top.
  std::vector<int> at(int x, int y) const {
    const uint8_t* p = rs.band.bitmap + (size_t)(y * 20 + x) * 3;
    return {p[0], p[1], p[2]};
  }
};

}  // namespace

TEST_F(riputilsPage, SolidColoursOfEverySpaceBecomeDeviceComponents) {
  // One rectangle per fill colour; the resources give each kind of space.
  load("0.2 g 0 0 1 1 re f "
       "1 0 0 rg 0 0 1 1 re f "
       "1 0 0 0 k 0 0 1 1 re f "
       "/Idx cs 1 sc 0 0 1 1 re f "
       "/Spot cs 0.5 sc 0 0 1 1 re f "
       "/Icc cs 0 0 1 sc 0 0 1 1 re f "
       "/Dn cs 1 0 sc 0 0 1 1 re f "
       "/NoInk cs 1 sc 0 0 1 1 re f",
       "/ColorSpace << /Idx [/Indexed /DeviceRGB 1 <FF000000FF00>] "
       "/Spot [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] "
       "/Icc [/ICCBased @icc] "
       "/Dn [/DeviceN [/A /B] /DeviceGray @mean] "
       "/NoInk [/Separation /None /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>] >>");
  ZPStream* icc = m.stream("icc", "");
  ZPObj value;
  zpDictPut(icc->dict, zpNameIntern("N"), zpObjSetInt(3, &value));
  // The DeviceN transform: the mean of the two tints.
  ZPStream* mean = m.stream("mean", "{ add 2 div }");
  zpDictPut(mean->dict, zpNameIntern("FunctionType"), zpObjSetInt(4, &value));
  zpDictPut(mean->dict, zpNameIntern("Domain"), &(value = m.value("[0 1 0 1]", ZPOBJ_ARRAY)));
  zpDictPut(mean->dict, zpNameIntern("Range"), &(value = m.value("[0 1]", ZPOBJ_ARRAY)));
  std::vector<ZPVisual*> paths = visuals(ZPVISUAL_PATH);
  ASSERT_EQ(paths.size(), 8u);
  // Whole levels: the writers truncate, so a component of 0.5 is prepared as 128.
  struct Expect {
    std::vector<float> rgb, grey, cmyk;
    int visible;
  } expect[] = {
      {{51, 51, 51}, {51}, {0, 0, 0, 204}, 1},
      {{255, 0, 0}, {77}, {0, 255, 255, 0}, 1},
      {{0, 173, 239}, {179}, {255, 0, 0, 0}, 1},          // CMYK on RGB as readers show it
      {{0, 255, 0}, {150}, {255, 0, 255, 0}, 1},          // Indexed: entry 1 of the table
      {{246, 128, 198}, {180}, {0, 128, 0, 0}, 1},        // Separation through its tint transform
      {{0, 0, 255}, {28}, {255, 255, 0, 0}, 1},           // ICCBased of three components, no Alternate
      {{128, 128, 128}, {128}, {0, 0, 0, 128}, 1},        // DeviceN: grey (1 + 0) / 2
      {{}, {}, {}, 0},                                    // the colorant None paints nothing
  };
  for (uint8_t device : {RIP_DEVICE_RGB, RIP_DEVICE_GREY, RIP_DEVICE_CMYK}) {
    Rip job{};
    job.page = page;
    RendStruct rs{};
    rs.job = &job;
    rs.device.code = device;
    ASSERT_EQ(ripSetColourDevice(&rs), 0);
    for (size_t i = 0; i < paths.size(); i++) {
      ZPColour fill{}, stroke{}, out{};
      zpPathGetColours(paths[i], &fill, &stroke, 0);
      int visible = 1;
      ASSERT_EQ(ripPrepareColour(&rs, &out, &fill, &paths[i]->bbox, &rs.geom.pageMatrix, 0, &visible), 0) << i;
      EXPECT_EQ(visible, expect[i].visible) << i;
      if (!expect[i].visible) continue;
      const std::vector<float>& want = device == RIP_DEVICE_RGB ? expect[i].rgb
                                       : device == RIP_DEVICE_GREY ? expect[i].grey : expect[i].cmyk;
      ASSERT_EQ(out.count, want.size()) << i << " device " << int(device);
      for (size_t c = 0; c < want.size(); c++)
        EXPECT_EQ(out.components[c], want[c]) << i << " device " << int(device) << " component " << c;
    }
  }
}

TEST_F(riputilsPage, PreparedColoursHonourTheOverrideAndLeavePatternsToThePatternCode) {
  load("");
  Rip job{};
  job.page = page;
  RendStruct rs{};
  rs.job = &job;
  rs.device.code = RIP_DEVICE_RGB;
  ASSERT_EQ(ripSetColourDevice(&rs), 0);
  ZPColour red{}, out{};
  zpColourSetRGB(&red, 1, 0, 0);
  rs.walk.colourOverride = 1;  // every object in black
  ASSERT_EQ(ripPrepareColour(&rs, &out, &red, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(out.count, 3);
  EXPECT_EQ(out.components[0], 0);
  rs.walk.colourOverride = 0;
  // Components a damaged file left outside 0-1 never reach the writers as such.
  ZPColour wild{};
  zpColourSetRGB(&wild, 7, -3, std::numeric_limits<float>::quiet_NaN());
  ASSERT_EQ(ripPrepareColour(&rs, &out, &wild, nullptr, nullptr, 0, nullptr), 0);
  EXPECT_EQ(std::vector<float>(out.components, out.components + 3), (std::vector<float>{255, 0, 0}));
  // A pattern or shading colour is whatever plain stand-in the pattern code gives, or its error.
  for (uint8_t kind : {ZP_CS_PATTERN, ZP_CS_SHADE}) {
    ZPColour pattern{}, plain{}, resolved{};
    pattern.kind = kind;
    int expected = ripPatternPlainColour(&rs, &pattern, &plain);
    dvkErrorClear();
    EXPECT_EQ(ripPrepareColour(&rs, &out, &pattern, nullptr, nullptr, 0, nullptr), expected) << int(kind);
    if (expected) continue;
    ASSERT_EQ(ripPrepareColour(&rs, &resolved, &plain, nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(std::vector<float>(out.components, out.components + 3),
              std::vector<float>(resolved.components, resolved.components + 3)) << int(kind);
  }
}

TEST_F(riputilsPage, ImagesAreLoadedForTheDeviceAndDrawnThroughTheImageWalk) {
  // A 2 x 2 RGB image over the 10 x 10 points at the page's lower left: red, green / blue, white.
  std::string samples("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12);
  load("q 10 0 0 10 0 0 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID " + samples + " EI Q");
  std::vector<ZPVisual*> images = visuals(ZPVISUAL_INLINE_IMAGE);
  ASSERT_EQ(images.size(), 1u);
  ZPVisual* image = images[0];
  {
    PageBand grey(page, RIP_DEVICE_GREY);
    ASSERT_EQ(ripImageLoad(&grey.rs, image), 0) << dvkErrorGetMessage();
  }
  PageBand band(page);
  ASSERT_EQ(ripDrawImageBitmap(image->quad.pt, image, &band.rs, nullptr), 0) << dvkErrorGetMessage();
  // Rows count from the top of the 20-point page: the image's first row is at rows 10 to 14.
  EXPECT_EQ(band.at(2, 12), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(band.at(7, 12), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(band.at(2, 17), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(band.at(7, 17), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(band.at(15, 5), (std::vector<int>{255, 255, 255}));  // the paper around it
  EXPECT_EQ(band.at(12, 12), (std::vector<int>{255, 255, 255}));
  // A flat placement covers no pixel; corners that are not numbers draw nothing.
  ZPMatrix flat{0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ripDrawImageBitmap(image->quad.pt, image, &band.rs, &flat), 0);
  ZPPoint bad[4] = {{NAN, 0}, {0, 0}, {1, 1}, {1, 0}};
  EXPECT_EQ(ripDrawImageBitmap(bad, image, &band.rs, nullptr), 0);
  EXPECT_EQ(band.at(2, 12), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(ripDrawImageBitmap(image->quad.pt, nullptr, &band.rs, nullptr), DVK_ERR_INVALID_ARG);
}

TEST_F(riputilsPage, ImageSetUpFillsTheDrawStateOfTheVisualBeingDrawn) {
  std::string samples("\x00\x40\x80\xc0", 4);
  load("q 8 0 0 4 2 2 cm BI /W 4 /H 1 /CS /G /BPC 8 ID " + samples + " EI Q");
  std::vector<ZPVisual*> images = visuals(ZPVISUAL_INLINE_IMAGE);
  ASSERT_EQ(images.size(), 1u);
  PageBand band(page);
  band.rs.walk.visual = images[0];
  ZPImage* record = zpVisualGetImage(images[0]);
  ZPPoint corners[4] = {{2, 6}, {10, 6}, {2, 2}, {10, 2}};
  RendImage state{};
  ASSERT_EQ(ripImageSetup(&band.rs, &state, corners, record, &record->matrix), 0) << dvkErrorGetMessage();
  EXPECT_EQ(state.columns, 4);
  EXPECT_EQ(state.rows, 1);
  EXPECT_EQ(state.isMask, 0);
  EXPECT_FLOAT_EQ(state.minX, 2);
  EXPECT_FLOAT_EQ(state.maxX, 10);
  EXPECT_NE(ripImageLineBuffer(&band.rs, &state), nullptr);
  rendImageRelease(&state);
  // Without the visual being drawn the record has no visual to set up.
  band.rs.walk.visual = nullptr;
  state = RendImage{};
  EXPECT_EQ(ripImageSetup(&band.rs, &state, corners, record, &record->matrix), DVK_ERR_INVALID_ARG);
  rendImageRelease(&state);
}

// ---- Progressive display and runs of similar fills ------------------------------------------------

TEST_F(riputilsPage, DirtyAreasGrowByTheWidestLineSeenSoFar) {
  load("0 0 5 5 re f 4 w 0 0 m 5 5 l S 20 w 0 0 m 5 5 l S 1 w 0 0 m 5 5 l S 0 0 5 5 re f");
  std::vector<ZPVisual*> paths = visuals(ZPVISUAL_PATH);
  ASSERT_EQ(paths.size(), 5u);
  RendStruct rs{};
  // Without lines 10; a stroke of 4 by 14; of 20 by 40; and from then on by 40 whatever is drawn.
  const float margins[] = {10, 14, 40, 40, 40};
  for (size_t i = 0; i < paths.size(); i++) {
    ZPRect r{10, 0, 0, 10};
    ripGrowByLineWidth(&rs, &r, paths[i]);
    EXPECT_FLOAT_EQ(r.left, -margins[i]) << i;
    EXPECT_FLOAT_EQ(r.right, 10 + margins[i]) << i;
    EXPECT_FLOAT_EQ(r.top, 10 + margins[i]) << i;
    EXPECT_FLOAT_EQ(r.bottom, -margins[i]) << i;
  }
}

TEST_F(riputilsPage, DirtyAreasBecomeBandPixelsCutToTheBand) {
  load("");
  PageBand band(page);
  struct Case {
    ZPRect points;
    int reported;
    ZPRect pixels;  // rows from the band's top: top, left, bottom, right
  } cases[] = {
      {{15, 2, 5, 8}, 1, {5, 2, 15, 8}},
      {{40, -10, -10, 40}, 1, {0, 0, 20, 20}},  // cut to the page
      {{30, 25, 21, 40}, 0, {}},               // beside the page
      {{10, 3, 10, 3}, 0, {}},                 // no extent
  };
  for (const Case& c : cases) {
    ZPRect out{};
    ASSERT_EQ(ripDirtyAreaPixels(&band.rs, &c.points, &out), c.reported);
    if (!c.reported) continue;
    EXPECT_FLOAT_EQ(out.top, c.pixels.top);
    EXPECT_FLOAT_EQ(out.left, c.pixels.left);
    EXPECT_FLOAT_EQ(out.bottom, c.pixels.bottom);
    EXPECT_FLOAT_EQ(out.right, c.pixels.right);
  }
}

namespace {

// The render's clock: gStep milliseconds pass at each reading.
int64_t gNow = 0, gStep = 0;
int64_t fakeClock() { return gNow += gStep; }
std::vector<int64_t> gReports;
void recordReport(void*, RendStruct*, RendStruct*, const ZPRect* area) {
  if (area && area->bottom > area->top && area->right > area->left) gReports.push_back(gNow);
}

struct ClockGuard {
  RipClockFn previous;
  ClockGuard() : previous(ripSetClock(fakeClock)) {}
  ~ClockGuard() { ripSetClock(previous); }
};

}  // namespace

// A page drawn quickly is reported once, at the end of its band; a slow one every half second and
// at the end.
TEST_F(riputilsPage, ScreenRunsReportAtMostEveryHalfSecondAndAtTheEndOfTheBand) {
  std::string content;
  for (int i = 0; i < 40; i++) content += std::to_string(i % 19) + " " + std::to_string(i / 2) + " 1 1 re f ";
  load(content);
  ClockGuard clock;
  ZPRect area{20, 0, 0, 20};
  Rip job{};
  job.doc = m.doc;
  job.page = page;
  job.area = &area;
  job.width = job.height = 20;
  job.bandBudget = 64;
  job.update = recordReport;
  for (int64_t step : {0, 100}) {
    SCOPED_TRACE(step);
    gNow = 1000000;
    gStep = step;
    gReports.clear();
    ASSERT_EQ(ripRenderPage(&job), 0) << dvkErrorGetMessage();
    if (step == 0) {
      EXPECT_EQ(gReports.size(), 1u);
      continue;
    }
    // 40 fills at 100 ms each: a report every fifth, then the last at the end of the band.
    ASSERT_GE(gReports.size(), 3u);
    EXPECT_LE(gReports.size(), 10u);
    for (size_t i = 1; i + 1 < gReports.size(); i++) EXPECT_GE(gReports[i] - gReports[i - 1], 500) << i;
  }
}

namespace {

// A first fill and n more like it, in greys that vary by a thousandth or not at all.
std::string similarFills(int n, bool vary) {
  std::string content;
  for (int i = 0; i <= n; i++) {
    char grey[32];
    snprintf(grey, sizeof grey, "%.3f g ", vary ? 0.5 + 0.001 * (i % 3) : 0.5);
    content += grey + std::to_string(i % 20) + " 0 1 20 re f ";
  }
  return content + "0 0 1 rg 0 0 5 5 re f";
}

}  // namespace

TEST_F(riputilsPage, LongRunsOfVaryingSimilarFillsAreLeftOutOnTheOneBitDevice) {
  struct Case {
    int following;
    bool vary;
    bool skipped;
  } cases[] = {{49, true, false}, {50, true, true}, {50, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.following) + (c.vary ? " varying" : " identical"));
    load(similarFills(c.following, c.vary));
    std::vector<ZPVisual*> paths = visuals(ZPVISUAL_PATH);
    ASSERT_EQ(paths.size(), static_cast<size_t>(c.following) + 2);
    PageBand band(page, RIP_DEVICE_BILEVEL);
    EXPECT_EQ(ripSkipSimilarFills(&band.rs, paths[0]), c.skipped ? paths[c.following] : paths[0]);
    // Visuals of a run that is drawn start runs that are drawn.
    if (!c.skipped) {
      EXPECT_EQ(ripSkipSimilarFills(&band.rs, paths[1]), paths[1]);
    }
    zpPageRelease(page);
    page = nullptr;
  }
  // Other devices draw every fill.
  load(similarFills(60, true));
  PageBand rgb(page);
  ZPVisual* first = visuals(ZPVISUAL_PATH)[0];
  EXPECT_EQ(ripSkipSimilarFills(&rgb.rs, first), first);
}

TEST_F(riputilsPage, FillsAreSimilarOnlyWithTheSameElementsAndPaint) {
  load("0.5 g 0 0 m 1 0 l 1 1 l h f "  // the reference
       "0.502 g 2 0 m 3 0 l 3 1 l h f "  // same elements, a near grey
       "2 0 m 3 0 l 3 1 2 1 2 0 c h f "  // a curve where a line was
       "0 0 1 1 re f "                   // a rectangle element
       "0.6 g 2 0 m 3 0 l 3 1 l h f "    // another grey
       "0.5 g 2 0 m 3 0 l 3 1 l h S "    // stroked
       "2 0 m 3 0 l 3 1 l h f* ");       // even-odd
  std::vector<ZPVisual*> p = visuals(ZPVISUAL_PATH);
  ASSERT_EQ(p.size(), 7u);
  PageBand band(page, RIP_DEVICE_BILEVEL);
  const int expected[] = {1, 0, 0, 0, 0, 1};
  for (size_t i = 1; i < p.size(); i++) {
    int identical = 1;
    EXPECT_EQ(ripSameFill(&band.rs, p[0], p[i], &identical), expected[i - 1]) << i;
    if (i == 1) {
      EXPECT_EQ(identical, 0);
    } else if (i == 6) {
      EXPECT_EQ(identical, 1);
    }
  }
}
