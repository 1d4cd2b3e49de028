// A page source of made-up pages for the layout tests, and a fixture holding a layout over it.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/zppage.h"
#include "gui/view/orvalounekview_private.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

// Pages of given own sizes and quarter turns; boxes as displayed, as the engine gives them.
class FakePages : public LayoutPageSource {
 public:
  struct Page {
    ZPRect own;  // the page's own box
    uint8_t turns;
    ZPRect content;  // displayed content box
  };
  std::vector<Page> pages;
  int contentError = 0;  // answered for every content box when set
  int boxQuestions = 0;  // how often a box was asked

  void add(float width, float height, uint8_t turns = 0, ZPRect content = ZPRect{0, 0, 0, 0}) {
    pages.push_back(Page{ZPRect{height, 0, 0, width}, turns, content});
  }
  void addBox(ZPRect own) { pages.push_back(Page{own, 0, ZPRect{0, 0, 0, 0}}); }

  int32_t GetPageCount() override { return static_cast<int32_t>(pages.size()); }
  int GetDisplayedBox(int32_t page, ZPRect* out) override {
    boxQuestions++;
    DVKQuadSpace space;
    if (int rc = GetViewRotation(page, &space)) return rc;
    *out = pages[page].own;
    dvkQuadSpaceMapRect(&space, out);
    return 0;
  }
  int GetDisplayedContentBox(int32_t page, ZPRect* out) override {
    if (page < 0 || page >= GetPageCount()) return DVK_ERR_OUT_OF_RANGE;
    if (contentError) return contentError;
    *out = pages[page].content;
    return 0;
  }
  int GetViewRotation(int32_t page, DVKQuadSpace* out) override {
    if (page < 0 || page >= GetPageCount()) return DVK_ERR_OUT_OF_RANGE;
    zpPageFillQuadSpace(out, &pages[page].own, pages[page].turns);
    return 0;
  }
};

inline ViewWindowState windowOf(int32_t width, int32_t height, int32_t dpi = 96, bool vBar = false) {
  ViewWindowState w;
  w.clientWidth = width;
  w.clientHeight = height;
  w.dpiX = w.dpiY = dpi;
  w.vScrollBarShown = vBar;
  w.vScrollBarWidth = 17;
  return w;
}

class LayoutTest : public ::testing::Test {
 protected:
  FakePages pages;
  COrvaloUnekViewLayout layout;

  // n pages of US Letter size.
  void letters(int n) {
    for (int i = 0; i < n; i++) pages.add(612, 792);
  }
  // Opens the pages in a window of that client size at a free zoom, on the first page.
  void open(int32_t width, int32_t height, double zoom = 1.0, int32_t dpi = 96) {
    layout.SetWindow(windowOf(width, height, dpi));
    layout.SetPageSource(&pages);
    layout.GoToPage(0);
    ASSERT_EQ(layout.SetZoom(zoom, ZOOM_FREE), 0);
    layout.CalcPageLayout();
  }
  std::vector<ViewRect> rects() {
    std::vector<ViewRect> out;
    for (int32_t i = 0; i < layout.GetPageCount(); i++) out.push_back(layout.GetPageRect(i));
    return out;
  }
  // The pages whose rectangles meet the client area at the scroll position.
  int visibleCount() {
    ViewRect v = layout.GetVisibleArea();
    int n = 0;
    for (const ViewRect& r : rects())
      if (r.left < v.right && v.left < r.right && r.top < v.bottom && v.top < r.bottom) n++;
    return n;
  }
};

// Page i of a 612 x 792 point page turned i quarter turns (space: its own -> displayed mapping):
// its own top-left corner shows at the corner the turn takes it to, and own points on a grid of
// step (dx, dy) go to the view and back within one pixel at zoom.
inline void ExpectTurnedPageRoundTrips(COrvaloUnekViewLayout& layout, int32_t i, const DVKQuadSpace& space,
                                       double zoom, float dx, float dy) {
  ViewRect R = layout.GetPageRect(i);
  ZPPoint corner{0, 792};
  dvkQuadSpaceMapPoint(&space, &corner);
  ViewPoint v = layout.PageToScreenPoint(i, corner);
  const ViewPoint expected[4] = {{R.left, R.top}, {R.right, R.top}, {R.right, R.bottom}, {R.left, R.bottom}};
  EXPECT_NEAR(v.x, expected[i % 4].x, 1);
  EXPECT_NEAR(v.y, expected[i % 4].y, 1);
  // Own point -> displayed -> view -> displayed -> own.
  for (float x = 0; x <= 612; x += dx)
    for (float y = 0; y <= 792; y += dy) {
      ZPPoint p{x, y};
      dvkQuadSpaceMapPoint(&space, &p);
      ZPPoint back;
      ASSERT_EQ(layout.ScreenToPagePointOn(i, layout.PageToScreenPoint(i, p), &back), 0);
      dvkQuadSpaceRotatePoint(&space, &back);
      EXPECT_LE(std::fabs(back.x - x) * zoom, 1.0) << x << "," << y;
      EXPECT_LE(std::fabs(back.y - y) * zoom, 1.0) << x << "," << y;
    }
}
