// The zoom tool's rubber band: it has no object (nothing is framed, nothing is created) and gives a
// zoom area only from the tool rectangles' minimum size on.
#include <gtest/gtest.h>

#include <string>

#include "gui/view/layout_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/orvalozoomrect.h"
#include "gui/view/rects_testutil.h"

namespace {

class ZoomRect : public LayoutTest {
 protected:
  void SetUp() override {
    letters(2);
    open(900, 1200, 1.0);
    page = layout.GetPageRect(0);
    rect.SetHost(&host);
  }
  ViewPoint at(int32_t dx, int32_t dy) const { return ViewPoint{page.left + 200 + dx, page.top + 200 + dy}; }

  rectstest::RecordingRectHost host{layout, nullptr, MOUSE_MODE_ZOOM};
  CZoomRect rect;
  ViewRect page{};
};

TEST_F(ZoomRect, AnAreaIsMadeOnlyFromTheMinimumSizeOn) {
  const struct {
    int32_t dx, dy;
    bool made;
  } cases[] = {
      {0, 0, false},                                      // a click
      {39, 39, false},  {-39, 20, false},                 // below the minimum both ways
      {40, 0, true},    {0, 40, true},   {-60, -45, true},  // up and to the left is as good
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "x" + std::to_string(c.dy));
    rect.StartCreate(at(0, 0));
    rect.DragTo(at(c.dx, c.dy));
    ViewRect area{-7, -7, -7, -7};
    EXPECT_EQ(rect.GetZoomArea(&area), c.made);
    if (!c.made) {
      EXPECT_EQ(area.left, -7) << "no area is written";
      continue;
    }
    // Ordered, whichever way the drag went.
    EXPECT_LE(area.left, area.right);
    EXPECT_LE(area.top, area.bottom);
    EXPECT_EQ(area.left, std::min(at(0, 0).x, at(c.dx, 0).x));
    EXPECT_EQ(area.bottom, std::max(at(0, 0).y, at(0, c.dy).y));
  }
  // Before any drag there is no area either.
  CZoomRect fresh;
  EXPECT_FALSE(fresh.GetZoomArea(nullptr));
}

TEST_F(ZoomRect, ItHasNoObjectSoOnlyItsDragFrameShows) {
  rect.StartCreate(at(0, 0));
  rect.DragTo(at(120, 90));
  ZPRect box{1, 2, 3, 4};
  const DVKPageRange* range = reinterpret_cast<const DVKPageRange*>(&box);
  EXPECT_EQ(rect.GetObjectRect(&box, &range), 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 0);
  EXPECT_EQ(range, nullptr);
  EXPECT_EQ(rect.HasObject(), 0);
  EXPECT_EQ(rect.Draw(1, 0, 1), 0);
  const OrvaloRGB black = rect.GetFrameColour();
  EXPECT_EQ(black.red + black.green + black.blue, 0);
  EXPECT_NE(rect.GetDragFrame().right, 0) << "the drag frame is shown";
  // A commit creates nothing and takes the frame away.
  EXPECT_EQ(rect.CreateOnPage(1, 0), nullptr);
  EXPECT_EQ(rect.GetDragFrame().right, 0);
  EXPECT_EQ(rect.GetState(), ORVALO_RECT_IDLE);
}

}  // namespace
