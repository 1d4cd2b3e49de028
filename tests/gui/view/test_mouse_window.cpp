// The page view's mouse input in a real window under Xvfb, driven through the view's handlers: the
// frame's tool commands (the tools this version lacks say so and keep the mode), the Article tool's
// beads made and moved by dragging, and a zoom gesture cut short by a switch of tool.
#include <gtest/gtest.h>

#include <cmath>

#include "annots/zpannot.h"
#include "annots/zparticle.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvaloarticlerect.h"
#include "gui/view/orvalounekrect.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/shownfile_testutil.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_MOUSE_WINDOW_TEST";
constexpr unsigned kDown = COrvaloUnekView::MOUSE_KEY_LBUTTON;

class MouseWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 900)); }
  std::string twoPages() {
    const std::string file = dir.file("in.pdf");
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
    return file;
  }
  // A press at a client point, moves in four steps to another, and the release there.
  static void drag(COrvaloUnekView& view, ViewPoint from, ViewPoint to) {
    view.OnLButtonDown(kDown, from);
    for (int i = 1; i <= 4; i++)
      view.OnMouseMove(kDown, ViewPoint{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    view.OnLButtonUp(0, to);
  }
};

TEST_F(MouseWindow, ToolCommandsChooseTheModeOnlyForToolsThatWork) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(twoPages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  ASSERT_EQ(GetFrameView(world->frame), shown.view);
  shown.view->SetMouseMode(MOUSE_MODE_TEXT_EDIT, false);
  const struct {
    unsigned command;
    int mode;  // the mode afterwards; -1: unchanged, with "not available in this version" shown
  } table[] = {
      {ID_MOUSE_HAND, MOUSE_MODE_HAND}, {ID_OBJECTSELECT, MOUSE_MODE_OBJECT}, {ID_VIEW_ZOOMCUSTOM, MOUSE_MODE_ZOOM},
      {ID_OBJECTROTATE, MOUSE_MODE_ROTATE}, {ID_MOUSE_CROP, MOUSE_MODE_CROP}, {ID_MOUSE_TEXT, MOUSE_MODE_TEXT_EDIT},
      {ID_TEXT_PLUS, -1},              {ID_TEXT_PLUS_ALT, -1}, {ID_MOUSE_CHAIN, MOUSE_MODE_LINK_TEXT},
      {ID_LINKTOOL, MOUSE_MODE_HYPERLINK}, {ID_SNAPSHOT, MOUSE_MODE_SNAPSHOT}, {ID_NOTETOOL, MOUSE_MODE_STICKY_NOTE},
      {ID_PIPETTE, MOUSE_MODE_PIPETTE}, {ID_ARTICLES, MOUSE_MODE_ARTICLE},
  };
  for (const auto& row : table) {
    const int before = shown.view->GetMouseMode();
    world->messages.clear();
    world->frame->SetMouseTool(row.command);
    if (row.mode >= 0) {
      EXPECT_EQ(shown.view->GetMouseMode(), row.mode) << row.command;
      EXPECT_TRUE(world->messages.empty()) << row.command;
    } else {
      EXPECT_EQ(shown.view->GetMouseMode(), before) << row.command;
      ASSERT_EQ(world->messages.size(), 1u) << row.command;
      EXPECT_NE(world->messages[0].find("not available in this version"), std::string::npos) << world->messages[0];
    }
  }
  // The frame finds a mode's first tool command; a mode without one changes nothing.
  world->frame->SetMouseToolForMode(MOUSE_MODE_ZOOM);
  EXPECT_EQ(shown.view->GetMouseMode(), MOUSE_MODE_ZOOM);
  world->frame->SetMouseToolForMode(15);
  EXPECT_EQ(shown.view->GetMouseMode(), MOUSE_MODE_ZOOM);
  // A code from 2^24 on runs the frame's last tool command again (Zoom), whatever the mode now.
  shown.view->SetMouseMode(MOUSE_MODE_HAND, false);
  EXPECT_EQ(shown.view->SelectMouseMode(1 << 24, true), 1);
  EXPECT_EQ(shown.view->GetMouseMode(), MOUSE_MODE_ZOOM);
}

TEST_F(MouseWindow, ArticleToolMakesABeadByDraggingAndMovesItByDraggingItsInside) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(twoPages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  view.SetMouseMode(MOUSE_MODE_ARTICLE, false);
  const ViewRect R = view.GetLayout().ViewRectToClient(view.GetPageRect(0));
  ASSERT_GT(R.Width(), 300);
  // At zoom 1 a client pixel is a point: the page point of a client point.
  const auto pageX = [&](int32_t x) { return (x - R.left) * 612.0 / R.Width(); };
  const auto pageY = [&](int32_t y) { return 792.0 - (y - R.top) * 792.0 / R.Height(); };

  // A drag under the least size makes nothing.
  drag(view, ViewPoint{R.left + 100, R.top + 100}, ViewPoint{R.left + 120, R.top + 115});
  EXPECT_EQ(zpDocGetThread(shown.pdf, 0), nullptr);
  EXPECT_FALSE(shown.doc->IsModified());

  const ViewPoint a{R.left + 80, R.top + 120}, b{R.left + 330, R.top + 260};
  drag(view, a, b);
  ZPDict* thread = zpDocGetThread(shown.pdf, 0);
  ASSERT_NE(thread, nullptr) << dvkErrorGetMessage();
  ASSERT_EQ(zpThreadGetBeadCount(thread), 1);
  ZPDict* bead = zpThreadGetBead(thread, 0);
  EXPECT_EQ(zpBeadGetPageIndex(shown.pdf, bead), 0);
  ZPRect r{};
  ASSERT_EQ(zpAnnotGetRect(bead, &r), 0);
  const double z = view.GetZoomFactor();
  const double tol = 1.5 / z;
  EXPECT_NEAR(std::min(r.left, r.right), pageX(a.x), tol);
  EXPECT_NEAR(std::max(r.left, r.right), pageX(b.x), tol);
  EXPECT_NEAR(std::max(r.top, r.bottom), pageY(a.y), tol);
  EXPECT_NEAR(std::min(r.top, r.bottom), pageY(b.y), tol);
  EXPECT_TRUE(shown.doc->IsModified());

  // A drag that starts inside the bead moves it by the drag's distance.
  drag(view, ViewPoint{a.x + 100, a.y + 60}, ViewPoint{a.x + 150, a.y + 100});
  ASSERT_EQ(zpThreadGetBeadCount(thread), 1);
  ZPRect moved{};
  ASSERT_EQ(zpAnnotGetRect(zpThreadGetBead(thread, 0), &moved), 0);
  EXPECT_NEAR(std::min(moved.left, moved.right), pageX(a.x + 50), tol);
  EXPECT_NEAR(std::max(moved.top, moved.bottom), pageY(a.y + 40), tol);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(MouseWindow, ZoomBandEndsWithItsToolAndAClickZoomsIn) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(twoPages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  view.SetMouseMode(MOUSE_MODE_ZOOM, false);
  const ViewRect R = view.GetLayout().ViewRectToClient(view.GetPageRect(0));
  const double z = view.GetZoomFactor();
  // A band dragged out and the tool left before the release: the band goes, and the release that
  // follows in the Hand tool zooms nothing.
  view.OnLButtonDown(kDown, ViewPoint{R.left + 50, R.top + 50});
  view.OnMouseMove(kDown, ViewPoint{R.left + 200, R.top + 200});
  EXPECT_TRUE(view.GetOverlayRect().has_value()) << "the band shows while dragging";
  view.SetMouseMode(MOUSE_MODE_HAND, true);
  EXPECT_FALSE(view.GetOverlayRect().has_value());
  EXPECT_FALSE(view.GetZoomRect().IsCreating());
  view.OnLButtonUp(0, ViewPoint{R.left + 200, R.top + 200});
  EXPECT_DOUBLE_EQ(view.GetZoomFactor(), z);
  EXPECT_FALSE(view.IsButtonDown());
  EXPECT_FALSE(view.GetCanvas()->HasCapture());
  // A release without its press is no click either; a click is one step in.
  view.SetMouseMode(MOUSE_MODE_ZOOM, false);
  view.OnLButtonUp(0, ViewPoint{R.left + 60, R.top + 60});
  EXPECT_DOUBLE_EQ(view.GetZoomFactor(), z);
  view.OnLButtonDown(kDown, ViewPoint{R.left + 60, R.top + 60});
  view.OnLButtonUp(0, ViewPoint{R.left + 62, R.top + 61});
  EXPECT_NEAR(view.GetZoomFactor(), z * 1.5, 1e-6);
}

TEST_F(MouseWindow, AHandDragWhoseMovesNeverCameEndsWhereItWasReleased) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(twoPages());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  view.SetMouseMode(MOUSE_MODE_HAND, false);
  const ViewRect R = view.GetLayout().ViewRectToClient(view.GetPageRect(0));
  const ViewPoint start = view.GetLayout().GetDeviceScrollPosition();
  // A busy program gets the release before the drag's moves, which the toolkit then folds away.
  view.OnLButtonDown(kDown, ViewPoint{R.left + 100, R.top + 300});
  EXPECT_EQ(view.GetShownCursorId(), CURSOR_CLOSED_HAND) << "the hand holds the page";
  view.OnLButtonUp(0, ViewPoint{R.left + 100, R.top + 180});
  EXPECT_EQ(view.GetLayout().GetDeviceScrollPosition().y, start.y + 120);
  EXPECT_FALSE(view.IsButtonDown());
  EXPECT_EQ(view.GetShownCursorId(), CURSOR_OPEN_HAND);
}

}  // namespace
