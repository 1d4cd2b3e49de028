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

TEST_F(KeysWindow, CanvasKeysReachTheViewWithTheirModifiers) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string file = dir.file("in.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  ShownFile shown(file);
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.0));
  COrvaloUnekView& view = *shown.view;
  wxWindow* canvas = view.GetCanvas();
  auto key = [&](wxEventType type, int code, bool ctrl, bool alt) {
    wxKeyEvent event(type);
    event.m_keyCode = code;
    event.SetControlDown(ctrl);
    event.SetAltDown(alt);
    event.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(event);
  };
  // Ctrl's own press comes with Ctrl down: the Zoom tool turns to zoom out while it is held.
  view.SetMouseMode(MOUSE_MODE_ZOOM, false);
  key(wxEVT_KEY_DOWN, WXK_CONTROL, true, false);
  EXPECT_EQ(view.GetShownCursorId(), CURSOR_ZOOM_OUT);
  key(wxEVT_KEY_UP, WXK_CONTROL, false, false);
  EXPECT_EQ(view.GetShownCursorId(), CURSOR_ZOOM_IN);
  // Keypad digits released with Alt held make the code; Alt's own release keeps it.
  for (int code : {WXK_NUMPAD2, WXK_NUMPAD3, WXK_NUMPAD3}) key(wxEVT_KEY_UP, code, false, true);
  key(wxEVT_KEY_UP, WXK_ALT, false, true);
  EXPECT_EQ(view.GetKeypadCode(), 233);
  key(wxEVT_KEY_UP, WXK_NUMPAD1, false, false);
  EXPECT_EQ(view.GetKeypadCode(), 233) << "a key released without Alt is no part of the number";
  key(wxEVT_CHAR, 'e', false, false);
  EXPECT_EQ(view.GetKeypadCode(), 0) << "the character consumes it";
}

TEST_F(KeysWindow, EscDuringADrawingStopsItWithoutMarkingThePageFailed) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // A page slow to draw: many small filled squares.
  std::string content;
  for (int i = 0; i < 400000; i++)
    content += std::to_string(i % 300 * 2) + " " + std::to_string(i / 300 * 3 % 780) + " 1.5 1.5 re f\n";
  const std::string file = dir.file("slow.pdf");
  writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream"}));
  ShownFile shown(file);
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  wxWindow* canvas = shown.view->GetCanvas();
  PumpUntil([] { return false; }, 0.3);  // the drawing is under way
  wxKeyEvent esc(wxEVT_KEY_DOWN);
  esc.m_keyCode = WXK_ESCAPE;
  esc.SetEventObject(canvas);
  canvas->GetEventHandler()->ProcessEvent(esc);
  // The next paint draws the page again: it was never taken for a failure, and nothing was said.
  shown.view->RedrawAll();
  // The whole page is drawn this time, which a sanitizer build on a busy machine takes long for.
  EXPECT_TRUE(shown.waitDrawn(240));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
