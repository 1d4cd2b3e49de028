// The drags' automatic scrolling of the page view in a real window under Xvfb.
#include <gtest/gtest.h>

#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvaloannotrect.h"
#include "gui/view/orvalounekview_private.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/shownfile_testutil.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_KEYS_WINDOW_TEST";

class KeysWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 700)); }
};

TEST_F(KeysWindow, DragNearAnEdgeScrollsTowardsItAndNotBeyondTheDocument) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = dir.file("in.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  auto scrollY = [](ShownFile& shown) { return shown.view->GetLayout().GetDeviceScrollPosition().y; };
  // Each view paces its own drags: one view (shown alone) for each scroll asked for.
  {
    ShownFile down(file);
    ASSERT_NE(down.pdf, nullptr) << dvkErrorGetMessage();
    ASSERT_TRUE(down.show(0, 2.0));
    down.view->ScrollToPosition(ViewPoint{0, 0});
    const wxSize client = down.view->GetCanvas()->GetClientSize();
    // Away from the edges nothing happens; near the bottom edge the view scrolls 35 pixels down.
    ViewPoint offset = down.view->DragAutoScroll(ViewPoint{client.x / 2, client.y / 2}, &down.view->GetAnnotRect());
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, 0);
    offset = down.view->DragAutoScroll(ViewPoint{client.x / 2, client.y - 5}, &down.view->GetAnnotRect());
    EXPECT_EQ(offset.x, 0);
    EXPECT_EQ(offset.y, 35);
    EXPECT_EQ(scrollY(down), 35);
  }
  ShownFile up(file);
  ASSERT_TRUE(up.show(0, 2.0));
  up.view->ScrollToPosition(ViewPoint{0, 0});
  // Near the top edge at the document's top: nothing scrolls, and nothing is reported.
  const ViewPoint offset = up.view->DragAutoScroll(ViewPoint{200, 3}, &up.view->GetAnnotRect());
  EXPECT_EQ(offset.y, 0);
  EXPECT_EQ(scrollY(up), 0);
}

}  // namespace
