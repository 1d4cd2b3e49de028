// The off-screen picture of the page view and the band copy of the screen run: where copied bands
// land, what is cut, turns of a picture, the paint buffer in view coordinates, and a real run whose
// bands (one, or many small ones) build the same picture.
#include <gtest/gtest.h>
#include <wx/image.h>

#include <vector>

#include "document/doc_testutil.h"
#include "gui/view/dvkoffscreenclass.h"
#include "gui/view/pagerenderthread.h"
#include "render/rip.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"

#include "gui/view/render_testutil.h"

namespace {

// A picture whose pixels are all different: the colour of (x, y) is 0x0100 * x + y + 1 (0xRRGGBB).
OCPicture numbered(int32_t width, int32_t height) {
  OCPicture p;
  EXPECT_EQ(p.Create(width, height), 0);
  for (int32_t y = 0; y < height; y++)
    for (int32_t x = 0; x < width; x++) p.Row(y)[x] = OCPixel(0x100u * (uint32_t)x + (uint32_t)y + 1);
  return p;
}
uint32_t numberAt(int32_t x, int32_t y) { return 0x100u * (uint32_t)x + (uint32_t)y + 1; }

}  // namespace

TEST(RenderOffscreen, PicturesRefuseSizesOutsideTheLimits) {
  ScopedGlobal global;
  struct Case {
    int32_t width, height;
    int code;
  } cases[] = {{1, 1, 0},
               {0, 5, DVK_ERR_OUT_OF_RANGE},
               {5, -1, DVK_ERR_OUT_OF_RANGE},
               {OCPicture::kMaxSide + 1, 1, DVK_ERR_OUT_OF_RANGE},
               // Each side within its limit, but more pixels than a picture may hold.
               {OCPicture::kMaxSide, OCPicture::kMaxSide, DVK_ERR_OUT_OF_RANGE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    OCPicture p;
    EXPECT_EQ(p.Create(c.width, c.height, 0x123456), c.code);
    EXPECT_EQ(p.IsEmpty(), c.code != 0);
    if (c.code == 0) {
      EXPECT_EQ(p.RGBAt(0, 0), 0x123456u);
    }
  }
}

// A band lands at the render origin plus its column and its row offset in the run; whatever falls
// outside the picture is cut, and nothing outside the band's place changes.
TEST(RenderOffscreen, BandCopyPlacesAndCutsTheBand) {
  ScopedGlobal global;
  const OCPicture band = numbered(4, 3);
  struct Case {
    const char* name;
    int32_t originX, originY, x, offset;
  } cases[] = {{"inside", 2, 1, 0, 2},       {"left column", 0, 0, 1, 0}, {"cut on the left and top", -2, -1, 0, 0},
               {"cut on the right", 8, 0, 0, 5}, {"cut at the bottom", 0, 4, 0, 3}, {"far away", 1 << 30, 0, 1 << 30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OCPicture picture;
    ASSERT_EQ(picture.Create(10, 8, 0xFFFFFF), 0);
    OCOffScreen d;
    d.picture = &picture;
    d.originX = c.originX;
    d.originY = c.originY;
    ASSERT_EQ(BlitJavaObject(&d, c.x, 0, band.Height(), band.Width(), band.Row(0), band.Width(), c.offset), 0);
    for (int32_t y = 0; y < 8; y++)
      for (int32_t x = 0; x < 10; x++) {
        int64_t bx = (int64_t)x - c.originX - c.x, by = (int64_t)y - c.originY - c.offset;
        bool inBand = bx >= 0 && bx < band.Width() && by >= 0 && by < band.Height();
        uint32_t want = inBand ? numberAt((int32_t)bx, (int32_t)by) : 0xFFFFFF;
        ASSERT_EQ(picture.RGBAt(x, y), want) << "at " << x << "," << y;
      }
  }
  OCOffScreen none;
  EXPECT_EQ(BlitJavaObject(&none, 0, 0, 1, 1, band.Row(0), 4, 0), DVK_ERR_INVALID_ARG);
  EXPECT_EQ(BlitJavaObject(nullptr, 0, 0, 1, 1, band.Row(0), 4, 0), DVK_ERR_INVALID_ARG);
}

TEST(RenderOffscreen, PicturesTurnClockwiseByQuarters) {
  ScopedGlobal global;
  const OCPicture p = numbered(3, 2);
  struct Case {
    int32_t degrees;
    int32_t width, height;
    // Where the source's top-left and top-right pixels land.
    int32_t topLeftX, topLeftY, topRightX, topRightY;
  } cases[] = {{0, 3, 2, 0, 0, 2, 0},   {90, 2, 3, 1, 0, 1, 2},  {180, 3, 2, 2, 1, 0, 1},
               {270, 2, 3, 0, 2, 0, 0}, {-90, 2, 3, 0, 2, 0, 0}, {450, 2, 3, 1, 0, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    OCPicture out;
    ASSERT_EQ(p.Rotated(c.degrees, &out), 0);
    ASSERT_EQ(out.Width(), c.width);
    ASSERT_EQ(out.Height(), c.height);
    EXPECT_EQ(out.RGBAt(c.topLeftX, c.topLeftY), numberAt(0, 0));
    EXPECT_EQ(out.RGBAt(c.topRightX, c.topRightY), numberAt(2, 0));
  }
  OCPicture out;
  EXPECT_EQ(p.Rotated(45, &out), DVK_ERR_INVALID_ARG);
}

// The paint buffer covers the clip box in view coordinates: fills and pictures are placed there and
// cut to it, and the image for the window carries the colours.
TEST(RenderOffscreen, PaintBufferWorksInViewCoordinates) {
  ScopedGlobal global;
  OCMemDC dc(OCRect{100, 200, 110, 206});
  ASSERT_TRUE(dc.IsValid());
  EXPECT_EQ(dc.Bitmap().Width(), 10);
  EXPECT_EQ(dc.Bitmap().Height(), 6);
  FillSolidColour(&dc, OCRect{0, 0, 1000, 1000}, 0x808080);  // the background, cut to the box
  FillSolidColour(&dc, OCRect{108, 204, 120, 220}, 0x000000);  // a shadow reaching past the corner
  const OCPicture page = numbered(4, 3);
  dc.DrawPicture(page, 98, 199);  // a page partly above and left of the box
  wxImage image = dc.Bitmap().ToImage();
  ASSERT_TRUE(image.IsOk());
  ASSERT_EQ(image.GetWidth(), 10);
  ASSERT_EQ(image.GetHeight(), 6);
  auto rgbAt = [&](int x, int y) {
    return (uint32_t)image.GetRed(x, y) << 16 | (uint32_t)image.GetGreen(x, y) << 8 | image.GetBlue(x, y);
  };
  EXPECT_EQ(rgbAt(0, 0), numberAt(2, 1));  // view (100, 200) is the page's pixel (2, 1)
  EXPECT_EQ(rgbAt(1, 1), numberAt(3, 2));
  EXPECT_EQ(rgbAt(2, 0), 0x808080u);
  EXPECT_EQ(rgbAt(0, 2), 0x808080u);
  EXPECT_EQ(rgbAt(8, 4), 0x000000u);
  EXPECT_EQ(rgbAt(9, 5), 0x000000u);
  EXPECT_EQ(rgbAt(7, 4), 0x808080u);

  EXPECT_FALSE(OCMemDC(OCRect{5, 5, 5, 9}).IsValid());  // an empty clip box paints nothing
}

// The screen run through the band copy: a page drawn in one band and in bands of a kilobyte gives
// the same picture, right way up; a cancelled run stops at the next band report.
class RenderOffscreenRun : public MemDocTest {
 protected:
  ZPPage* page = nullptr;
  void TearDown() override {
    if (page) zpPageRelease(page);
  }
  void load(const std::string& content, int width = 40, int height = 40) {
    ASSERT_EQ(m.definePages(1, "/MediaBox [0 0 " + std::to_string(width) + " " + std::to_string(height) +
                                   "] /Contents @c /Resources << >>"),
              0);
    m.stream("c", content);
    page = zpDocGetPage(m.doc, 0);
    ASSERT_NE(page, nullptr) << dvkErrorGetMessage();
  }
  // The page at one pixel a point through BandToScreen, in bands of budgetKb kilobytes.
  int run(OCPicture* picture, int32_t budgetKb, DVKProgress* progress = nullptr) {
    EXPECT_EQ(picture->Create(40, 40), 0);
    OCOffScreen d;
    d.picture = picture;
    ZPRect area{40, 0, 0, 40};
    Rip job{};
    job.doc = m.doc;
    job.page = page;
    job.area = &area;
    job.width = job.height = 40;
    job.bandBudget = budgetKb;
    job.forceBands = 1;
    job.offScreen = &d;
    job.update = BandToScreen;
    job.progress = progress;
    int rc = ripRun(&job);
    EXPECT_EQ(d.failedBands, 0);
    bands = d.bands;
    return rc;
  }
  int bands = 0;
};

TEST_F(RenderOffscreenRun, BandsBuildThePictureRightWayUp) {
  // Red at the top left, blue along the bottom, in page points (y up).
  load("1 0 0 rg 0 30 10 10 re f 0 0 1 rg 0 0 40 5 re f");
  OCPicture whole, banded;
  ASSERT_EQ(run(&whole, 64), 0) << dvkErrorGetMessage();
  EXPECT_EQ(bands, 1);
  ASSERT_EQ(run(&banded, 1), 0) << dvkErrorGetMessage();
  EXPECT_GT(bands, 1);
  EXPECT_EQ(viewtest::sameShare(whole, banded), 1.0);
  EXPECT_EQ(whole.RGBAt(2, 2), 0xFF0000u);
  EXPECT_EQ(whole.RGBAt(20, 38), 0x0000FFu);
  EXPECT_EQ(whole.RGBAt(20, 20), 0xFFFFFFu);
  EXPECT_EQ(whole.RGBAt(12, 2), 0xFFFFFFu);
}

namespace {
int64_t gNow = 0;
// Every reading a second later: the run reports after each visual.
int64_t steppingClock() { return gNow += 1000; }
int gCancelAfter = 0;
int gCancelAsked = 0;
int cancelLater(void*) { return ++gCancelAsked >= gCancelAfter; }
}  // namespace

TEST_F(RenderOffscreenRun, CancelStopsTheRunAtTheNextReport) {
  // Four bars from left to right, one visual each.
  load("0 g 0 0 5 40 re f 10 0 5 40 re f 20 0 5 40 re f 30 0 5 40 re f");
  RipClockFn previous = ripSetClock(steppingClock);
  DVKProgress* progress = dvkProgressCreate(100);
  ASSERT_NE(progress, nullptr);
  dvkProgressSetCallbacks(progress, nullptr, nullptr, cancelLater, nullptr, nullptr);
  gCancelAfter = 2;
  gCancelAsked = 0;
  OCPicture picture;
  // A cancelled run still succeeds; it has drawn the bars before the cancel and no more. The
  // run and the band report both ask the cancel test: its second answer stops the first bar's run.
  EXPECT_EQ(run(&picture, 64, progress), 0);
  ripSetClock(previous);
  EXPECT_EQ(progress->cancelled, 1);
  EXPECT_EQ(picture.RGBAt(2, 20), 0x000000u);
  EXPECT_EQ(picture.RGBAt(12, 20), 0xFFFFFFu);
  EXPECT_EQ(picture.RGBAt(22, 20), 0xFFFFFFu);
  EXPECT_EQ(picture.RGBAt(32, 20), 0xFFFFFFu);
  dvkProgressFree(progress);
}

// The whole-page render of the worker: the page's size at the zoom, its /Rotate and the view's turn.
TEST_F(RenderOffscreenRun, WholePageRendersTakeTheZoomAndBothTurns) {
  load("1 0 0 rg 0 30 10 10 re f", 60, 40);
  OCPicture upright;
  ASSERT_EQ(RenderPagePicture(m.doc, page, PageRenderRequest{0, 2.0, 0}, nullptr, &upright), 0) << dvkErrorGetMessage();
  ASSERT_EQ(upright.Width(), 120);
  ASSERT_EQ(upright.Height(), 80);
  EXPECT_EQ(upright.RGBAt(5, 5), 0xFF0000u);
  EXPECT_EQ(upright.RGBAt(25, 5), 0xFFFFFFu);
  OCPicture turned;
  ASSERT_EQ(RenderPagePicture(m.doc, page, PageRenderRequest{0, 2.0, 90}, nullptr, &turned), 0);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(PageRenderSize(page, 2.0, 90, &width, &height));
  EXPECT_EQ(width, 80);
  EXPECT_EQ(height, 120);
  EXPECT_FALSE(PageRenderSize(page, 0.0, 0, &width, &height));
  OCPicture expected;
  ASSERT_EQ(upright.Rotated(90, &expected), 0);
  EXPECT_EQ(viewtest::sameShare(turned, expected), 1.0);
  EXPECT_EQ(turned.RGBAt(74, 5), 0xFF0000u);  // the red corner is now top right

  for (double zoom : {0.0, -1.0, (double)NAN, (double)INFINITY}) {
    OCPicture none;
    EXPECT_EQ(RenderPagePicture(m.doc, page, PageRenderRequest{0, zoom, 0}, nullptr, &none), DVK_ERR_OUT_OF_RANGE) << zoom;
  }
  OCPicture none;
  EXPECT_EQ(RenderPagePicture(m.doc, page, PageRenderRequest{0, 1.0, 30}, nullptr, &none), DVK_ERR_INVALID_ARG);
  // A zoom whose picture is past the limits is refused before anything is allocated.
  EXPECT_EQ(RenderPagePicture(m.doc, page, PageRenderRequest{0, 1e6, 0}, nullptr, &none), DVK_ERR_OUT_OF_RANGE);
}
