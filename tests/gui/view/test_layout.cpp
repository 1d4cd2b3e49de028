// The page view's layout over made-up pages: zoom limits and fits, the page flow into rows,
// scrolling and the current page, and the conversions between page, view and client space.
#include <cmath>
#include <limits>

#include "gui/view/layout_testutil.h"

// ---- Zoom

TEST_F(LayoutTest, SetZoomClampsToTheLimits) {
  letters(2);
  open(1000, 800);
  struct Case {
    // The factor asked for and the one GetZoomFactor must then report. Not-a-number is expected to
    // end at the upper limit of 32, so it does not reach the page sizes computed from the factor.
    double asked;
    double stored;
  } cases[] = {{40, 32}, {0.01, 0.0833}, {1.5, 1.5}, {32, 32}, {std::numeric_limits<double>::quiet_NaN(), 32}};
  for (const Case& c : cases) {
    EXPECT_EQ(layout.SetZoom(c.asked, ZOOM_FREE), 0);
    EXPECT_DOUBLE_EQ(layout.GetZoomFactor(), c.stored) << c.asked;
    EXPECT_EQ(layout.GetZoomMode(), ZOOM_FREE);
  }
}

TEST_F(LayoutTest, ZoomStepsStopShortOfTheLimits) {
  letters(2);
  open(1000, 800);
  // One step multiplies or divides by 1.5: 2 becomes 3, and 3 becomes 2. The row 21.3334 lies a
  // hair past 32 / 1.5, since 21.3334 x 1.5 is 32.0001. Such a step is refused and the factor
  // stays as it was; it does not snap to the limit.
  struct Case {
    double from;
    bool in;
    bool moved;
    double to;
  } cases[] = {
      {2, true, true, 3},         {22, true, false, 22},  // 33 would be capped at 32: no step
      {21.3334, true, false, 21.3334}, {3, false, true, 2},
      {0.1, false, false, 0.1},   // 0.0667 would be capped at 0.0833
      {0.2, false, true, 0.2 / 1.5},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(layout.SetZoom(c.from, ZOOM_FREE), 0);
    bool moved = c.in ? layout.ZoomIn() : layout.ZoomOut();
    EXPECT_EQ(moved, c.moved) << c.from << (c.in ? " in" : " out");
    EXPECT_NEAR(layout.GetZoomFactor(), c.to, 1e-9) << c.from;
  }
  // 22 is still below 32, yet the zoom counts as at its limit because the next step would pass it.
  // The two queries therefore agree with what ZoomIn and ZoomOut return for the same factors
  // above.
  layout.SetZoom(22, ZOOM_FREE);
  EXPECT_TRUE(layout.ZoomInAtLimit());
  EXPECT_FALSE(layout.ZoomOutAtLimit());
  layout.SetZoom(0.1, ZOOM_FREE);
  EXPECT_TRUE(layout.ZoomOutAtLimit());
}

TEST_F(LayoutTest, ZoomToRectGoesBeyondTheLimitAndHonoursItsOwn) {
  letters(1);
  open(1000, 800, 2.0);
  // A rectangle 2 pixels wide is refused and the zoom keeps its value; 3 pixels are enough. The
  // second argument caps the resulting factor, and 0 sets no cap.
  EXPECT_FALSE(layout.ZoomToRect(ViewRect{100, 100, 102, 150}, 0));  // under 3 pixels wide
  EXPECT_DOUBLE_EQ(layout.GetZoomFactor(), 2.0);
  EXPECT_TRUE(layout.ZoomToRect(ViewRect{100, 100, 103, 103}, 0));
  EXPECT_NEAR(layout.GetZoomFactor(), 800.0 / 3 * 2, 1e-6);  // the smaller of 1000/3 and 800/3
  EXPECT_GT(layout.GetZoomFactor(), kOrvaloMaxZoom);
  layout.SetZoom(2.0, ZOOM_FREE);
  // The corners give 200 x 100 pixels, so the client would allow the smaller of 1000 / 200 and 800
  // / 100, which is 5, times the present 2.0. That makes 10, and the cap of 4.0 cuts it.
  EXPECT_TRUE(layout.ZoomToRect(ViewRect{300, 200, 100, 100}, 4.0));  // corners in any order
  EXPECT_DOUBLE_EQ(layout.GetZoomFactor(), 4.0);
}

TEST_F(LayoutTest, ZoomRatioIsRelativeToActualSize) {
  letters(1);
  open(1000, 800, 96.0 / 72);
  // The factor counts pixels per point, so at 96 dpi a ratio of 1 is 96 / 72 = 1.3333, and a ratio
  // of 1.5 is 1.5 x 96 / 72 = 2.0. In the Actual Size mode the 1 passed below is likewise not
  // stored as the factor.
  EXPECT_DOUBLE_EQ(layout.GetZoomRatio(), 1.0);
  EXPECT_DOUBLE_EQ(layout.RatioToZoom(1.5), 2.0);
  ASSERT_EQ(layout.SetZoom(1, ZOOM_ACTUAL_SIZE), 0);
  EXPECT_DOUBLE_EQ(layout.GetZoomFactor(), 96.0 / 72);
}

TEST_F(LayoutTest, ZoomKeepsTheAnchorAtTheClientCentre) {
  letters(20);
  open(1000, 800, 1.0);
  layout.ScrollToPosition(ViewPoint{0, 3000});
  // The anchor is a view point, so the client point is converted after the scroll. The page point
  // under it is remembered as well, because view coordinates change with the zoom while page
  // coordinates do not.
  ViewPoint anchor = layout.ClientToView(ViewPoint{400, 300});
  ZPPoint on;
  int32_t page = layout.ScreenToPagePoint(anchor, &on);
  ASSERT_GE(page, 0);
  ASSERT_EQ(layout.SetZoom(2.5, ZOOM_FREE, &anchor), 0);
  // The anchor moves from client point (400, 300) to the centre of the 1000 x 800 client; it does
  // not stay where it was. One pixel either way is left for rounding.
  ViewPoint now = layout.ViewToClient(layout.PageToScreenPoint(page, on));
  EXPECT_NEAR(now.x, 500, 1);
  EXPECT_NEAR(now.y, 400, 1);
}

// ---- Fits

TEST_F(LayoutTest, FitFactorsFollowTheClientAndTheScrollBar) {
  // vBar tells whether the vertical scroll bar is already on screen. If it is not, 17 pixels are
  // set aside for it: 800 - 44 - 17 = 739 for the fit to the width. If it is, the client is
  // already narrower by the bar and nothing more comes off, giving 756. The 44 pixels of margins
  // and gap grow with the resolution, to 66 at 144 dpi: 800 - 66 - 17 = 717.
  struct Case {
    const char* name;
    int32_t width, height, dpi;
    float pw, ph;
    int count;
    bool vBar;
    int mode;
    double factor;
  } cases[] = {
      // Limited by the height: converges on 578 usable pixels (margins and gaps shrink with the zoom).
      {"portrait fit page", 800, 600, 96, 612, 792, 1, false, ZOOM_FIT_PAGE, 578.0 / 792},
      {"landscape fit page", 800, 600, 96, 792, 612, 2, false, ZOOM_FIT_PAGE, 571.0 / 612},
      // Limited by the width, with room kept for the scroll bar that several pages will need.
      {"narrow window", 600, 800, 96, 612, 792, 2, false, ZOOM_FIT_PAGE, 554.0 / 612},
      {"narrow window, bar shown", 600, 800, 96, 612, 792, 2, true, ZOOM_FIT_PAGE, 571.0 / 612},
      {"narrow window, one page", 600, 800, 96, 612, 792, 1, false, ZOOM_FIT_PAGE, 571.0 / 612},
      {"fit width", 800, 600, 96, 612, 792, 2, false, ZOOM_FIT_WIDTH, 739.0 / 612},
      {"fit width, bar shown", 800, 600, 96, 612, 792, 2, true, ZOOM_FIT_WIDTH, 756.0 / 612},
      {"fit width at 144 dpi", 800, 600, 144, 612, 792, 2, false, ZOOM_FIT_WIDTH, 717.0 / 612},
      {"fit two pages", 800, 600, 96, 612, 792, 2, false, ZOOM_FIT_TWO_PAGES, 714.0 / 1224},
  };
  for (const Case& c : cases) {
    // Each row gets a layout of its own, so no zoom, mode or current page is carried over from the
    // row before. Window, pages and current page are set first, because the fit is computed from
    // them.
    FakePages source;
    for (int i = 0; i < c.count; i++) source.add(c.pw, c.ph);
    COrvaloUnekViewLayout l;
    l.SetWindow(windowOf(c.width, c.height, c.dpi, c.vBar));
    l.SetPageSource(&source);
    l.GoToPage(0);
    EXPECT_EQ(l.SetZoom(1, c.mode), 0) << c.name;
    EXPECT_NEAR(l.GetZoomFactor(), c.factor, 1e-9) << c.name;
    EXPECT_EQ(l.GetZoomMode(), c.mode) << c.name;
  }
}

TEST_F(LayoutTest, FitPageShowsTheWholePage) {
  letters(3);
  open(800, 600);
  ASSERT_EQ(layout.SetZoom(1, ZOOM_FIT_PAGE), 0);
  layout.GoToPage(1);
  ViewRect r = layout.ViewRectToClient(layout.GetPageRect(1));
  EXPECT_GE(r.top, 0);
  EXPECT_LE(r.bottom, 600);
  EXPECT_GE(r.left, 0);
  EXPECT_LE(r.right, 800);
  EXPECT_GT(r.Height(), 560);  // and fills the height
}

TEST_F(LayoutTest, AFitIsComputedAgainForAPageOfAnotherWidth) {
  pages.add(612, 792);
  pages.add(1224, 792);
  open(1000, 800);
  ASSERT_EQ(layout.SetZoom(1, ZOOM_FIT_WIDTH), 0);
  // For the 612 point page this is 939 / 612, about 1.53. If the second request were skipped as no
  // change, that factor would stay, twice what the page of 1224 points allows.
  double first = layout.GetZoomFactor();
  layout.GoToPage(1);
  // Asked again with the same factor and mode, the fit sees the wider page.
  ASSERT_EQ(layout.SetZoom(first, ZOOM_FIT_WIDTH), 0);
  EXPECT_EQ(layout.GetZoomMode(), ZOOM_FIT_WIDTH);
  EXPECT_NEAR(layout.GetZoomFactor(), (1000 - 44 - 17) / 1224.0, 1e-9);
}

TEST_F(LayoutTest, WholePageFlagClearsUnlessTheModeIsFitPage) {
  letters(2);
  open(1000, 800);
  // The flag is set before the mode is chosen: asking for the page fit keeps it, and the next
  // request for another mode drops it.
  layout.SetWholePage(true);
  layout.SetZoom(1, ZOOM_FIT_PAGE);
  EXPECT_TRUE(layout.GetWholePage());
  layout.SetZoom(1, ZOOM_FIT_WIDTH);
  EXPECT_FALSE(layout.GetWholePage());
}

TEST_F(LayoutTest, FitVisibleContentZoomsOnTheContentBox) {
  // The rectangle's numbers run top, left, bottom, right, so this box is 200 points wide and 200
  // high. With 10 points on each side it becomes 220, and the height decides, as 800 / 220 is less
  // than 1000 / 220.
  pages.add(612, 792, 0, ZPRect{700, 100, 500, 300});
  pages.add(612, 792);
  open(1000, 800);
  ASSERT_EQ(layout.SetZoom(1, ZOOM_FIT_CONTENT), 0);
  EXPECT_EQ(layout.GetZoomMode(), ZOOM_FIT_CONTENT);
  // The box and 10 points around it fill the client's height: 800 pixels for 220 points.
  EXPECT_NEAR(layout.GetZoomFactor(), 800.0 / 220, 0.03);
  ViewRect c = layout.ViewRectToClient(layout.CurPageToScreenRect(ZPRect{700, 100, 500, 300}));
  EXPECT_GE(c.top, 0);
  EXPECT_LE(c.bottom, 800);
  EXPECT_GE(c.left, 0);
  EXPECT_LE(c.right, 1000);
  EXPECT_GT(c.Height(), 700);

  // Without a content box from the document the fit stays the page's and says why.
  FakePages source;
  source.add(612, 792);
  source.contentError = DVK_ERR_NOT_IN_VERSION;
  COrvaloUnekViewLayout l;
  l.SetWindow(windowOf(1000, 800));
  l.SetPageSource(&source);
  l.GoToPage(0);
  // The error comes back although the zoom did change: the layout falls back to the page fit. A
  // caller has to read the mode afterwards and not assume the one it asked for.
  EXPECT_EQ(l.SetZoom(1, ZOOM_FIT_CONTENT), DVK_ERR_NOT_IN_VERSION);
  EXPECT_EQ(l.GetZoomMode(), ZOOM_FIT_PAGE);
}

// ---- Page flow

TEST_F(LayoutTest, FreeZoomPutsPagesSideBySideInCentredRows) {
  letters(10);
  open(1000, 800, 0.25);  // 153 x 198 pixels; margins 8, gaps 1
  // A page with its gap and margin takes 153 + 1 + 8 = 162 pixels. Six pages need 6 x 153 + 5 x 9
  // = 963; a seventh would bring the row to 1125. Rows are centred in the client width less one
  // pixel: (999 - 963) / 2 = 18.
  std::vector<ViewRect> r = rects();
  // Six pages fit a row of 991 pixels; the row of 963 is centred: 18 pixels either side.
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ(r[i].top, 8) << i;
    EXPECT_EQ(r[i].left, 18 + 162 * i) << i;
    EXPECT_EQ(r[i].Width(), 153);
    EXPECT_EQ(r[i].Height(), 198);
  }
  for (int i = 6; i < 10; i++) EXPECT_EQ(r[i].top, 8 + 198 + 1 + 8) << i;
  EXPECT_EQ(r[6].left, 999 - r[9].right);  // the short last row is centred too
}

TEST_F(LayoutTest, FitModesShowOnePagePerRow) {
  letters(4);
  // At this free zoom the four pages would share one row, needing 4 x 153 + 3 x 9 = 639 pixels.
  // Each mode below has to stack them instead, whatever factor it settles on.
  open(1000, 800, 0.25);
  for (int mode : {ZOOM_ACTUAL_SIZE, ZOOM_FIT_PAGE, ZOOM_FIT_WIDTH}) {
    layout.SetZoom(0.25, mode);
    std::vector<ViewRect> r = rects();
    for (int i = 1; i < 4; i++) {
      EXPECT_EQ(r[i].left, r[0].left) << mode;
      EXPECT_GT(r[i].top, r[i - 1].bottom) << mode;
    }
  }
}

TEST_F(LayoutTest, FacingPagesPutTheFirstPageAloneOnTheRight) {
  letters(4);
  layout.SetFacingPages(true);
  open(1000, 800, 0.5);  // 306 x 396; margins 10, gaps 2
  // The row takes 306 + 2 + 10 + 306 = 624 pixels, so its left edge is (999 - 624) / 2 = 187 after
  // integer division, and the right-hand column starts at 187 + 318 = 505.
  std::vector<ViewRect> r = rects();
  EXPECT_EQ(r[0].top, 10);
  EXPECT_EQ(r[1].top, 10 + 396 + 2 + 10);
  EXPECT_EQ(r[2].top, r[1].top);
  EXPECT_EQ(r[3].top, r[1].top + 396 + 2 + 10);
  EXPECT_EQ(r[1].left, 187);  // the two-page row of 624 pixels, centred
  EXPECT_EQ(r[2].left, r[1].right + 2 + 10);
  EXPECT_EQ(r[0].left, r[2].left);  // the right-hand column
  EXPECT_EQ(r[3].left, r[1].left);  // a lone last page stays in the left-hand column
  layout.CalcPageLayout();
  // The extent counts margins of 20 pixels, although the rows are laid out with 10 at this zoom:
  // 612 + 60 = 672.
  EXPECT_EQ(layout.GetScrollExtent().x, 2 * 306 + 3 * 20);
}

TEST_F(LayoutTest, FacingWithOnePageCentresIt) {
  letters(1);
  layout.SetFacingPages(true);
  open(1000, 800, 0.5);
  ViewRect r = layout.GetPageRect(0);
  // With one page there is no right-hand column to leave it in; it stands at 346, where a first
  // page of several would start at 505.
  EXPECT_EQ(r.left, (999 - 306) / 2);
  EXPECT_EQ(r.top, 10);
}

TEST_F(LayoutTest, AWidePageTakesARowOfItsOwn) {
  pages.add(612, 792);
  pages.add(612, 792);
  pages.add(5000, 400);  // 1250 pixels: wider than the window
  pages.add(612, 792);
  pages.add(612, 792);
  open(1000, 800, 0.25);
  std::vector<ViewRect> r = rects();
  EXPECT_EQ(r[0].top, r[1].top);
  // Centring would put the page at (999 - 1250) / 2, a negative left edge, and its beginning could
  // not be scrolled to. It therefore starts at the margin.
  EXPECT_EQ(r[2].left, 8);  // the left margin, not centred
  EXPECT_EQ(r[2].top, r[1].bottom + 1 + 8);
  EXPECT_GT(r[3].top, r[2].bottom);
  EXPECT_EQ(r[3].top, r[4].top);
  EXPECT_EQ(r[0].left, 999 - r[1].right);  // the rows around it are centred

  // First in its row, as the first page.
  FakePages source;
  // With the wide page first there is no row before it to close, but the next page still has to
  // start a new row below it.
  source.add(5000, 400);
  source.add(612, 792);
  COrvaloUnekViewLayout l;
  l.SetWindow(windowOf(1000, 800));
  l.SetPageSource(&source);
  l.GoToPage(0);
  l.SetZoom(0.25, ZOOM_FREE);
  EXPECT_EQ(l.GetPageRect(0).left, 8);
  EXPECT_GT(l.GetPageRect(1).top, l.GetPageRect(0).bottom);
  l.CalcPageLayout();
  EXPECT_EQ(l.GetScrollExtent().x, 1250 + 40);
  EXPECT_EQ(l.GetTotalScrollSize().x, 1250 + 40);  // wider than the client: a horizontal bar
}

TEST_F(LayoutTest, ScrollSizesFollowTheLaidOutPages) {
  letters(2);
  open(1000, 800, 1.0);  // one page a row: 612 + 612 do not fit 979
  EXPECT_EQ(layout.GetPageRect(1).top, 20 + 792 + 4 + 20);
  EXPECT_EQ(layout.GetScrollExtent().x, 612 + 40);
  EXPECT_EQ(layout.GetScrollExtent().y, 836 + 792 + 20);
  // A width that fits the client is reported halved, 326 here, which keeps it well under the
  // client's 1000. A wider extent is reported in full, like the 1290 in the test before.
  EXPECT_EQ(layout.GetTotalScrollSize().x, 652 / 2);  // narrower than the client: no bar
  EXPECT_EQ(layout.GetTotalScrollSize().y, 1648);
  EXPECT_EQ(layout.GetScrollPageSize().x, 1000);
  EXPECT_EQ(layout.GetScrollPageSize().y, 532);
  EXPECT_EQ(layout.GetScrollLineSize().x, 100);
  EXPECT_EQ(layout.GetScrollLineSize().y, 53);
  // A narrower window flows again.
  layout.SetWindow(windowOf(700, 800));
  // SetWindow is enough to lay the pages out anew; no CalcPageLayout is needed before the
  // rectangles are read.
  EXPECT_EQ(layout.GetPageRect(0).left, (699 - 612) / 2);
}

TEST_F(LayoutTest, WidestPageIsTheFirstOfTheWidest) {
  pages.add(300, 300);
  pages.add(500.7f, 100);
  pages.add(500.2f, 900);
  open(1000, 800, 2.0);
  // The expected widths are whole points times the factor, 500 x 2 and 500 x 1.5. The fraction of
  // 500.7 is dropped before the zoom; kept, it would give 1001 and 751.
  EXPECT_EQ(layout.GetWidestPageWidth(), 1000);
  layout.SetZoom(1.5, ZOOM_FREE);
  EXPECT_EQ(layout.GetWidestPageWidth(), 750);
}

// ---- Conversions

TEST_F(LayoutTest, PageAndViewPointsRoundTripAtEveryRotation) {
  // One page for each quarter turn, so the page index below is also its rotation in units of 90
  // degrees.
  for (uint8_t turns = 0; turns < 4; turns++) pages.add(612, 792, turns);
  for (double zoom : {0.37, 1.0, 2.5}) {
    open(1200, 900, zoom);
    for (int32_t i = 0; i < 4; i++) {
      SCOPED_TRACE(testing::Message() << "rotation " << 90 * i << " zoom " << zoom);
      DVKQuadSpace space;
      ASSERT_EQ(pages.GetViewRotation(i, &space), 0);
      ViewRect R = layout.GetPageRect(i);
      ZPRect box = layout.GetPageBox(i);
      // The box is the one of the page as shown: width and height change places at 90 and 270
      // degrees.
      EXPECT_FLOAT_EQ(box.right - box.left, i % 2 ? 792 : 612);
      // The page's own top-left corner is shown at the corner the rotation takes it to, and own
      // points come back within one pixel.
      ExpectTurnedPageRoundTrips(layout, i, space, zoom, 51, 66);
      // View point -> page -> view comes back within one pixel.
      for (int32_t x = R.left; x <= R.right; x += 7)
        for (int32_t y = R.top; y <= R.bottom; y += 11) {
          ZPPoint p;
          // The loops run up to and including the right and bottom edges, so points on the edges
          // must be found on this page too. View points are whole pixels, which is why the way
          // back may differ by one.
          ASSERT_EQ(layout.ScreenToPagePoint(ViewPoint{x, y}, &p), i);
          ViewPoint w = layout.PageToScreenPoint(i, p);
          EXPECT_LE(std::abs(w.x - x), 1);
          EXPECT_LE(std::abs(w.y - y), 1);
        }
    }
  }
}

TEST_F(LayoutTest, RectanglesAndQuadsConvertByTheirCorners) {
  pages.add(612, 792, 1);  // shown as 792 x 612
  open(1000, 800, 1.0);
  ViewRect R = layout.GetPageRect(0);
  // Page coordinates here are those of the turned page, so top is 612 and right is 792, and the
  // rectangle covers the whole page.
  ViewRect v = layout.CurPageToScreenRect(ZPRect{612, 0, 0, 792});
  EXPECT_EQ(v.left, R.left);
  EXPECT_EQ(v.top, R.top);
  EXPECT_EQ(v.right, R.right);
  EXPECT_EQ(v.bottom, R.bottom);
  ZPRect back;
  // At zoom 1 a pixel is a point, but page coordinates grow upwards: 50 pixels below the page's
  // top edge is 612 - 50 = 562. The result 1 reports success; without a document it is 0.
  EXPECT_EQ(layout.ScreenToPageRect(ViewRect{R.left + 100, R.top + 50, R.left + 300, R.top + 150}, &back), 1);
  EXPECT_NEAR(back.left, 100, 0.01);
  EXPECT_NEAR(back.right, 300, 0.01);
  EXPECT_NEAR(back.top, 612 - 50, 0.01);
  EXPECT_NEAR(back.bottom, 612 - 150, 0.01);
  ZPQuad quad{{{0, 0}, {0, 612}, {792, 612}, {792, 0}}};
  ViewPoint q[4];
  layout.CurPageToScreenQuad(quad, q);
  EXPECT_EQ(q[0].x, R.left);
  EXPECT_EQ(q[0].y, R.bottom);
  EXPECT_EQ(q[2].x, R.right);
  EXPECT_EQ(q[2].y, R.top);
  // Client and view differ by the scroll position.
  layout.ScrollToPosition(ViewPoint{0, 40});
  ViewPoint c = layout.ViewToClient(ViewPoint{10, 100});
  // The position is read back, not taken as 40, because the page is lower than the client and the
  // layout limits how far it scrolls.
  EXPECT_EQ(c.y, 100 - layout.GetDeviceScrollPosition().y);
  EXPECT_EQ(layout.ClientToView(c).y, 100);
}

TEST_F(LayoutTest, PageAtPointFallsBackToTheNearestPage) {
  letters(3);
  open(1000, 800, 0.25);
  std::vector<ViewRect> r = rects();
  EXPECT_EQ(layout.PageAtPoint(ViewPoint{r[1].left, r[1].top}), 1);  // edges count
  // Neighbours stand 9 pixels apart here, so 3 pixels right of page 1 are 6 from page 2. The next
  // check takes the point 3 pixels left of page 2.
  EXPECT_EQ(layout.PageAtPoint(ViewPoint{r[1].right + 3, r[1].top + 10}), 1);  // in the gap, nearer to 1
  EXPECT_EQ(layout.PageAtPoint(ViewPoint{r[2].left - 3, r[2].top + 10}), 2);
  EXPECT_EQ(layout.PageAtPoint(ViewPoint{5000, 5000}), 2);
}

TEST_F(LayoutTest, WithoutADocumentEverythingIsEmpty) {
  COrvaloUnekViewLayout l;
  l.SetWindow(windowOf(800, 600));
  l.CalcPageLayout();
  ViewRect r = l.GetPageRect(0);
  EXPECT_EQ(r.right - r.left + r.bottom - r.top, 0);
  ViewPoint v = l.CurPageToScreenPoint(ZPPoint{10, 10});
  EXPECT_EQ(v.x + v.y, 0);
  ZPPoint p;
  EXPECT_EQ(l.ScreenToPagePoint(ViewPoint{10, 10}, &p), -1);
  EXPECT_EQ(l.ScreenToPagePointOn(0, ViewPoint{10, 10}, &p), -1);
  ZPRect box;
  EXPECT_EQ(l.ScreenToPageRect(ViewRect{0, 0, 10, 10}, &box), 0);
  EXPECT_FALSE(l.GoToPage(0));
  EXPECT_EQ(l.SetCurPage(0), 0);
  int32_t first, last;
  // Both numbers are left unset, so they may be used only when the call returns true.
  EXPECT_FALSE(l.GetVisiblePageRange(&first, &last));
  EXPECT_EQ(l.PageAtPoint(ViewPoint{1, 1}), -1);
  // A zoom chosen without a document is still stored.
  EXPECT_EQ(l.SetZoom(3, ZOOM_FREE), 0);
  EXPECT_DOUBLE_EQ(l.GetZoomFactor(), 3);
}

TEST_F(LayoutTest, BrokenPageBoxesGiveEmptyPagesAndBoundedRows) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  pages.addBox(ZPRect{792, 0, 0, 612});
  pages.addBox(ZPRect{nan, 0, 0, 612});
  pages.addBox(ZPRect{inf, -inf, 0, 612});
  // Each number is finite, but the differences between them, 6e38, exceed the largest float, so
  // the size overflows to infinity.
  pages.addBox(ZPRect{3e38f, -3e38f, -3e38f, 3e38f});
  pages.addBox(ZPRect{0, 612, 792, 0});  // corners swapped
  pages.addBox(ZPRect{5, 5, 5, 5});       // no area
  open(1000, 800, 32);
  // From 32 the zoom goes to 800 / 3 x 32, about 8533, to push page sizes and row positions far
  // up.
  layout.ZoomToRect(ViewRect{0, 0, 3, 3}, 0);  // far beyond the limit
  std::vector<ViewRect> r = rects();
  for (size_t i = 0; i < r.size(); i++) {
    EXPECT_LE(r[i].left, r[i].right) << i;
    EXPECT_LE(r[i].top, r[i].bottom) << i;
    // The value is widened before abs, since the magnitude of the smallest 32-bit number does not
    // fit in 32 bits.
    EXPECT_LT(std::abs(static_cast<int64_t>(r[i].bottom)), int64_t(1) << 31) << i;
  }
  // Only the top of this box is not a number, yet its width becomes 0 too: one bad value empties
  // the page.
  EXPECT_EQ(r[1].Width(), 0);
  EXPECT_EQ(r[2].Height(), 0);
  EXPECT_EQ(r[4].Width(), r[0].Width());  // normalised
  ZPPoint p;
  // A page without area has no size to scale by. The result is not looked at; the call just has to
  // return.
  layout.ScreenToPagePointOn(5, ViewPoint{r[5].left, r[5].top}, &p);
  ViewPoint v = layout.PageToScreenPoint(5, ZPPoint{5, 5});
  EXPECT_EQ(v.x + v.y, 0);
  layout.CalcPageLayout();
  EXPECT_GE(layout.GetScrollExtent().y, 0);
}

TEST_F(LayoutTest, BoxesAreAskedOncePerPage) {
  letters(50);
  open(1000, 800, 1.0);
  // The count is taken after opening; zooming, scrolling and choosing a page must then work from
  // the remembered boxes.
  int asked = pages.boxQuestions;
  EXPECT_LE(asked, 50);
  layout.SetZoom(0.5, ZOOM_FREE);
  layout.ScrollByCommand(SCROLL_BOTTOM, 0);
  layout.ChooseCurrentPage(-1);
  EXPECT_EQ(pages.boxQuestions, asked);
  layout.FreePageLayout();
  // Once the layout is freed, asking for a single rectangle measures all 50 pages again, because a
  // page's place depends on those before it.
  layout.GetPageRect(0);
  EXPECT_EQ(pages.boxQuestions, asked + 50);
}

// ---- Scrolling, the current page and the pages to keep loaded

TEST_F(LayoutTest, EndHomeAndPageDownKeepTheLoadedPagesNearTheVisibleOnes) {
  letters(300);
  open(1000, 800);
  ASSERT_EQ(layout.SetZoom(1, ZOOM_FIT_WIDTH), 0);
  // Besides the visible pages the range may hold up to two more. ChooseCurrentPage just answers,
  // so check stores the answer with SetCurPage, and the expectations on the current page that
  // follow rely on it.
  auto check = [&](const char* step) {
    int32_t first, last;
    ASSERT_TRUE(layout.GetVisiblePageRange(&first, &last)) << step;
    int32_t current = layout.ChooseCurrentPage(layout.GetCurPageNum());
    EXPECT_GE(current, first) << step;
    EXPECT_LE(current, last) << step;
    EXPECT_LE(last - first + 1, visibleCount() + 2) << step;
    EXPECT_GE(last - first + 1, visibleCount()) << step;
    layout.SetCurPage(current);
  };
  layout.ScrollByCommand(SCROLL_BOTTOM, 0);
  check("end");
  EXPECT_EQ(layout.GetCurPageNum(), 299);
  layout.ScrollByCommand(SCROLL_TOP, 0);
  check("home");
  EXPECT_EQ(layout.GetCurPageNum(), 0);
  int32_t previous = 0;
  // A page with its spacing is about 1239 pixels high and a step is 532, so some 700 steps reach
  // the end. The limit of 2000 stops the loop if scrolling gets stuck.
  for (int i = 0; i < 2000 && layout.GetCurPageNum() < 299; i++) {
    layout.ScrollByCommand(SCROLL_PAGE_DOWN, 0);
    check("page down");
    EXPECT_GE(layout.GetCurPageNum(), previous);
    previous = layout.GetCurPageNum();
  }
  EXPECT_EQ(layout.GetCurPageNum(), 299);
  EXPECT_TRUE(layout.GoToPage(150));
  check("go to");
  EXPECT_EQ(layout.GetCurPageNum(), 150);
  EXPECT_TRUE(layout.GoToLastPage());
  check("last");
  EXPECT_EQ(layout.GetCurPageNum(), 299);
  // Going to the last page while on it reports false, as does asking for a page after it.
  EXPECT_FALSE(layout.GoToLastPage());
  EXPECT_FALSE(layout.GoToNextPage());
}

TEST_F(LayoutTest, GoToPagePutsItsTopUnderTheTopEdge) {
  letters(10);
  open(1000, 800, 1.0);
  ASSERT_TRUE(layout.GoToPage(4));
  ViewRect r = layout.GetPageRect(4);
  // Page 4 starts at 20 + 4 x 816 = 3284 and the position is 3267, so 17 pixels of the space above
  // the page stay in view.
  EXPECT_EQ(layout.GetDeviceScrollPosition().y, r.top - (4 + 2 * 15) / 2);
  EXPECT_EQ(layout.GetDeviceScrollPosition().x, 0);
  EXPECT_FALSE(layout.GoToPage(10));
  EXPECT_FALSE(layout.GoToPage(-1));
  EXPECT_EQ(layout.GetCurPageNum(), 4);
  // GoToPageNum counts from 1, while GoToPage and GetCurPageNum count from 0.
  EXPECT_TRUE(layout.GoToPageNum(1));
  EXPECT_EQ(layout.GetCurPageNum(), 0);
  EXPECT_FALSE(layout.GoToPreviousPage());
}

TEST_F(LayoutTest, CurrentPageOfAFacingRowFollowsTheCentreLine) {
  letters(5);
  layout.SetFacingPages(true);
  open(1000, 800, 1.0);
  // Pages 1 and 2 share a row; the current one is kept while it spans the centre line.
  ViewRect r1 = layout.GetPageRect(1);
  // The centre line is at client height 400, so this position puts it 100 pixels below the top of
  // the row, in its upper half.
  layout.ScrollToPosition(ViewPoint{0, r1.top + 100 - 400});
  EXPECT_EQ(layout.ChooseCurrentPage(2), 2);
  EXPECT_EQ(layout.ChooseCurrentPage(1), 1);
  // Otherwise the left page while the line is in the row's upper half.
  EXPECT_EQ(layout.ChooseCurrentPage(0), 1);
  // Between rows the current page stays.
  layout.ScrollToPosition(ViewPoint{0, r1.bottom + 2 - 400});
  EXPECT_EQ(layout.ChooseCurrentPage(2), 2);
}

TEST_F(LayoutTest, RectanglesAreBroughtIntoView) {
  letters(10);
  open(1000, 800, 1.0);
  EXPECT_EQ(layout.EnsureRectVisible(ViewRect{100, 100, 200, 200}), 0);  // already visible
  // The result is 1 when the view had to scroll. The rectangle then lands in the middle: its
  // centre 3050 less 400 gives the position 2650.
  EXPECT_EQ(layout.EnsureRectVisible(ViewRect{100, 3000, 200, 3100}), 1);
  ViewRect c = layout.ViewRectToClient(ViewRect{100, 3000, 200, 3100});
  EXPECT_EQ((c.top + c.bottom) / 2, 400);
  // This rectangle is already visible at position 2650. CenterRectInView scrolls nonetheless, to
  // 2850, where EnsureRectVisible would leave the view alone.
  EXPECT_EQ(layout.CenterRectInView(ViewRect{0, 3200, 100, 3300}), 1);
  c = layout.ViewRectToClient(ViewRect{0, 3200, 100, 3300});
  EXPECT_EQ((c.top + c.bottom) / 2, 400);
  EXPECT_EQ(layout.GetDeviceScrollPosition().x, 0);  // no horizontal scroll bar
  // The position stays within what the window can scroll.
  layout.ScrollToPosition(ViewPoint{-50, 1 << 29});
  EXPECT_EQ(layout.GetDeviceScrollPosition().y, layout.GetTotalScrollSize().y - 800);
  EXPECT_EQ(layout.GetDeviceScrollPosition().x, 0);
  EXPECT_EQ(layout.ScrollByCommand(4, 1), 0);
}

TEST_F(LayoutTest, LineLeftAndRightScrollSidewaysWithinThePage) {
  letters(2);
  open(1000, 800, 1.0);
  ASSERT_EQ(layout.SetZoom(4, ZOOM_FREE), 0);
  layout.ScrollToPosition(ViewPoint{0, 0});
  // The command returns 1 even where the position cannot move.
  EXPECT_EQ(layout.ScrollByCommand(SCROLL_LINE_LEFT, 1), 1);
  EXPECT_EQ(layout.GetDeviceScrollPosition().x, 0);  // already at the left edge
  EXPECT_EQ(layout.ScrollByCommand(SCROLL_LINE_RIGHT, 3), 1);
  const int right = layout.GetDeviceScrollPosition().x;
  EXPECT_GT(right, 0);
  EXPECT_EQ(layout.GetCurPageNum(), 0);
  EXPECT_EQ(layout.ScrollByCommand(SCROLL_LINE_LEFT, 1), 1);
  // One line back is a third of the three lines gone right, so the check does not depend on the
  // size of a line.
  EXPECT_EQ(layout.GetDeviceScrollPosition().x, right - right / 3);
  EXPECT_EQ(layout.GetDeviceScrollPosition().y, 0);
  // Past the right edge the position stops at the edge; the page does not turn.
  layout.ScrollByCommand(SCROLL_LINE_RIGHT, 100000);
  EXPECT_EQ(layout.GetDeviceScrollPosition().x, layout.GetTotalScrollSize().x - 1000);
  EXPECT_EQ(layout.GetCurPageNum(), 0);
}

TEST_F(LayoutTest, SinglePageLayoutTurnsPagesAtTheEnds) {
  letters(3);
  layout.SetContinuous(false);
  open(1000, 300, 1.0);  // 812 pixels of page and margin in a 300 pixel window
  EXPECT_EQ(layout.GetScrollExtent().y, 792 + 20);
  int turns = 0;
  while (layout.GetCurPageNum() == 0 && turns++ < 10) layout.ScrollByCommand(SCROLL_PAGE_DOWN, 0);
  EXPECT_EQ(layout.GetCurPageNum(), 1);
  EXPECT_LE(layout.GetDeviceScrollPosition().y, 20);  // the next page's top
  // A page step is 300 / 3 x 2 = 200 and the lowest position 812 - 300 = 512. The counter stops at
  // 4 because the loop tests the current page before it counts.
  EXPECT_EQ(turns, 4);  // 200, 400, 512, then the turn
  // In this layout SCROLL_TOP stays on the current page. Had it gone to page 0, the line up would
  // have ended at 0 and not at that page's bottom, 512.
  layout.ScrollByCommand(SCROLL_TOP, 0);
  layout.ScrollByCommand(SCROLL_LINE_UP, 1);
  EXPECT_EQ(layout.GetCurPageNum(), 0);
  EXPECT_EQ(layout.GetDeviceScrollPosition().y, 812 - 300);  // the previous page's bottom
  int32_t first, last;
  // With a last argument of 0 the range holds just the page on show, without neighbours.
  ASSERT_TRUE(layout.GetVisiblePageRange(&first, &last, 0));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 0);
  EXPECT_EQ(layout.PageAtPoint(ViewPoint{5000, 5000}), 0);
}

TEST_F(LayoutTest, PageOriginsAndTwips) {
  pages.add(612.5f, 792);
  open(1000, 800);
  float left, top;
  layout.GetPageOrigin(0, &left, &top);
  EXPECT_EQ(left + top, 0);
  // The origin is stored as given, not worked out from the box. Page -1 stands for the current
  // page, here page 0.
  layout.SetPageOrigin(0, 194, 20);
  layout.GetPageOrigin(-1, &left, &top);
  EXPECT_FLOAT_EQ(left, 194);
  EXPECT_FLOAT_EQ(top, 20);
  int32_t w, h;
  layout.GetPageTwips(-1, &w, &h);
  // A point is 20 twips, so the half point of the width survives: 612.5 x 20 = 12250.
  EXPECT_EQ(w, 12250);
  EXPECT_EQ(h, 15840);
}
