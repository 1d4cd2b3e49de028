// The object-selection tool in a real window under Xvfb, driven through the view's mouse and key
// handlers on a page with one filled box: a click picks the box and shows its frame, a drag moves
// it as one "move" that Edit > Undo takes back, a corner handle stretches it about the opposite
// corner, a held arrow key is one move for all its repeats, a rubber band picks and Delete deletes;
// after each paint the frame follows the selection (a zoom moves it) and shows the origin marker
// in Rotate mode only; the cursor names the handle under the pointer; a drag follows the view's
// scrolling.
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/objwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pallexselectrect.h"
#include "gui/view/shownfile_testutil.h"
#include "gui/view/unekselectobj.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

using namespace objwindow;

constexpr const char* kInner = "TAVELO_OBJTOOL_WINDOW_TEST";

class ObjToolWindow : public ObjWindowTest {
 protected:
  ObjToolWindow() : ObjWindowTest(kInner) {}
  std::string boxPage() { return pageFile("box.pdf", kBox); }
  // The box's bounds and the number of paths on page 0.
  static ZPRect boxBounds(ZPDoc* pdf, int32_t* count = nullptr) {
    if (count) *count = countOf(pdf, isPath);
    ZPPage* page = zpDocGetPage(pdf, 0);
    int status = 0;
    zpPageGetVisList(page, &status);
    const ZPRect all{100000, -100000, -100000, 100000};
    ZPVisual* found = zpPageFindIntersecting(page, nullptr, &all, 0, isPath);
    ZPRect r = found ? zpVisualGetBBox(found) : ZPRect{0, 0, 0, 0};
    dvkRectNormalise(&r);
    zpPageRelease(page);
    return r;
  }
  static void expectBox(const ZPRect& r, float left, float bottom, float right, float top) {
    EXPECT_NEAR(r.left, left, 0.6);
    EXPECT_NEAR(r.bottom, bottom, 0.6);
    EXPECT_NEAR(r.right, right, 0.6);
    EXPECT_NEAR(r.top, top, 0.6);
  }
};

TEST_F(ObjToolWindow, PickMoveUndoAndStretchOfABox) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnMouseSelect();
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_OBJECT);
  ZPSelect* select = zpDocGetSelect(shown.pdf);
  const double zoom = view.GetZoomFactor();

  // A click on empty page picks nothing; a click on the box picks it and shows its frame.
  view.OnLButtonDown(kDown, at(view, 400, 300));
  view.OnLButtonUp(0, at(view, 400, 300));
  EXPECT_EQ(zpSelectCount(select), 0u);
  const ViewPoint inside = at(view, 150, 540);
  view.OnLButtonDown(kDown, inside);
  view.OnLButtonUp(0, inside);
  ASSERT_EQ(zpSelectCount(select), 1u);
  UnekSelectObj* tool = view.FindSelectObj();
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(tool->GetSelectRect(), nullptr);
  EXPECT_FALSE(tool->GetSelectRect()->GetMarks().empty());
  EXPECT_FALSE(shown.doc->IsModified());
  EXPECT_FALSE(zpSelectCanUndo(select));

  // A press and release inside the selection without moving changes nothing.
  view.OnLButtonDown(kDown, inside);
  view.OnLButtonUp(0, inside);
  EXPECT_FALSE(zpSelectCanUndo(select));

  // A drag by 60 pixels right and 30 down moves it by 60/zoom and -30/zoom points: one "move".
  drag(view, inside, ViewPoint{inside.x + 60, inside.y + 30});
  const float dx = float(60 / zoom), dy = float(-30 / zoom);
  expectBox(boxBounds(shown.pdf), 100 + dx, 500 + dy, 200 + dx, 580 + dy);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "move");
  EXPECT_TRUE(shown.doc->IsModified());
  // The frame follows the engine's selection to the new place.
  ASSERT_NE(tool->GetSelectRect(), nullptr);
  EXPECT_NEAR(tool->GetSelectRect()->quad.pt[1].x, 100 + dx, 0.6);
  EXPECT_EQ(zpSelectCount(select), 1u);

  // Edit > Undo goes through the tool: the box is back, and the frame shows wherever the engine's
  // selection is now.
  view.OnEditUndo();
  expectBox(boxBounds(shown.pdf), 100, 500, 200, 580);
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_EQ(tool->GetSelectRect() != nullptr, zpSelectCount(select) != 0);
  if (tool->GetSelectRect()) {
    EXPECT_NEAR(tool->GetSelectRect()->quad.pt[1].x, 100, 0.6);
  }

  // The bottom-right handle dragged 30 pixels out stretches about the top-left corner.
  view.OnLButtonDown(kDown, inside);
  view.OnLButtonUp(0, inside);
  ASSERT_NE(tool->GetSelectRect(), nullptr);
  const ViewRect frame = tool->GetSelectRect()->frameRect;
  const ViewPoint corner{frame.right, frame.bottom};
  ASSERT_EQ(tool->GetHandleAtPoint(corner), 4);
  drag(view, corner, ViewPoint{corner.x + 30, corner.y + 30});
  const float grow = float(30 / zoom);
  expectBox(boxBounds(shown.pdf), 100, 500 - grow, 200 + grow, 580);
  EXPECT_TRUE(zpSelectCanUndo(select));
  int32_t paths = 0;
  boxBounds(shown.pdf, &paths);
  EXPECT_EQ(paths, 1);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(ObjToolWindow, AHeldArrowIsOneMoveAndABandPicksWhatDeleteRemoves) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnMouseSelect();
  ZPSelect* select = zpDocGetSelect(shown.pdf);

  // Without a selection the arrows are the view's (they scroll), and no move is recorded.
  view.OnKeyDown(WXK_RIGHT);
  view.OnKeyUp(WXK_RIGHT);
  EXPECT_FALSE(zpSelectCanUndo(select));

  // A rubber band round the box picks it.
  drag(view, at(view, 80, 600), at(view, 220, 480));
  ASSERT_EQ(zpSelectCount(select), 1u);
  UnekSelectObj* tool = view.FindSelectObj();
  ASSERT_NE(tool, nullptr);
  EXPECT_TRUE(BandIsEmpty(tool->GetDrawnBandRect()));

  // Ten repeats of Right, with Up pressed meanwhile (ignored), then the release: one move of 10.
  for (int i = 0; i < 10; i++) EXPECT_TRUE(view.OnKeyDown(WXK_RIGHT));
  EXPECT_TRUE(view.OnKeyDown(WXK_UP));
  EXPECT_EQ(tool->GetNudgeDirection(), NUDGE_RIGHT);
  EXPECT_FALSE(zpSelectCanUndo(select));  // nothing changes while the key is held
  expectBox(boxBounds(shown.pdf), 100, 500, 200, 580);
  view.OnKeyUp(WXK_UP);
  view.OnKeyUp(WXK_RIGHT);
  expectBox(boxBounds(shown.pdf), 110, 500, 210, 580);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "move");

  // With Shift held each repeat is ten points: Down twice moves 20 down.
  view.OnKeyDown(WXK_SHIFT);
  view.OnKeyDown(WXK_DOWN);
  view.OnKeyDown(WXK_DOWN);
  view.OnKeyUp(WXK_DOWN);
  view.OnKeyUp(WXK_SHIFT);
  expectBox(boxBounds(shown.pdf), 110, 480, 210, 560);

  // Delete removes the selection as one step labelled "Delete"; each undo takes back one step.
  ASSERT_EQ(zpSelectCount(select), 1u);
  EXPECT_TRUE(view.OnKeyDown(WXK_DELETE));
  int32_t paths = -1;
  boxBounds(shown.pdf, &paths);
  EXPECT_EQ(paths, 0);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "Delete");
  EXPECT_EQ(tool->GetSelectRect(), nullptr);
  view.OnEditUndo();
  expectBox(boxBounds(shown.pdf), 110, 480, 210, 560);
  view.OnEditUndo();
  expectBox(boxBounds(shown.pdf), 110, 500, 210, 580);
  view.OnEditUndo();
  expectBox(boxBounds(shown.pdf), 100, 500, 200, 580);
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// Test runs time a drag from its release to the next full drawing of the view (the drag
// benchmark's measure): only a release that edited the page counts, pending until it is drawn again.
TEST_F(ObjToolWindow, ADragIsTimedFromItsReleaseToTheNextFullDrawing) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnMouseSelect();
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_OBJECT);
  const ViewPoint inside = at(view, 150, 540);
  view.OnLButtonDown(kDown, inside);
  view.OnLButtonUp(0, inside);
  UnekSelectObj* tool = view.FindSelectObj();
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->DragRedrawJson(), "null");  // a click that picks edits nothing

  const ViewPoint moved{inside.x + 40, inside.y};
  drag(view, inside, moved);
  // Pending until drawn; a slow run may already have drawn the patched area (a toolkit call made
  // during the release can paint).
  EXPECT_EQ(tool->DragRedrawJson().rfind("{\"drags\": 1, \"ms\": ", 0), 0u) << tool->DragRedrawJson();
  ASSERT_TRUE(shown.waitDrawn());
  const std::string timed = tool->DragRedrawJson();
  EXPECT_EQ(timed.rfind("{\"drags\": 1, \"ms\": ", 0), 0u) << timed;
  EXPECT_EQ(timed.find("null"), std::string::npos) << timed;

  // A press and release on the selection without a move is no drag.
  view.OnLButtonDown(kDown, moved);
  view.OnLButtonUp(0, moved);
  EXPECT_EQ(tool->DragRedrawJson(), timed);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

bool hasOriginMark(const PallexSelectRect& frame) {
  for (const SelectRectMark& mark : frame.GetMarks())
    if (mark.kind == SelectRectMark::ORIGIN) return true;
  return false;
}

TEST_F(ObjToolWindow, AfterEachPaintTheFrameFollowsTheZoomAndTheOriginShowsInRotateModeOnly) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.0));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnMouseSelect();
  const ViewPoint inside = at(view, 150, 540);
  view.OnLButtonDown(kDown, inside);
  view.OnLButtonUp(0, inside);
  UnekSelectObj* tool = view.FindSelectObj();
  ASSERT_NE(tool, nullptr);
  ASSERT_TRUE(shown.waitDrawn());

  // A zoom moves the box on screen: the next paint puts the frame and its handles round it.
  ASSERT_EQ(view.SetZoom(1.5, ZOOM_FREE), 0);
  ASSERT_TRUE(shown.waitDrawn());
  ASSERT_NE(tool->GetSelectRect(), nullptr);
  COrvaloUnekViewLayout& layout = view.GetLayout();
  const ViewRect want = layout.ViewRectToClient(layout.PageToScreenRect(0, ZPRect{580, 100, 500, 200}));
  const ViewRect got = tool->GetSelectRect()->frameRect;
  EXPECT_NEAR(got.left, want.left, 1);
  EXPECT_NEAR(got.right, want.right, 1);
  EXPECT_NEAR(got.top, want.top, 1);
  EXPECT_NEAR(got.bottom, want.bottom, 1);
  const ViewPoint corner{got.right, got.bottom};
  EXPECT_EQ(tool->GetHandleAtPoint(corner), 4);

  // The cursor names the handle under the pointer: a size cursor in Object mode, a rotation
  // cursor in Rotate mode, the mode's cursor elsewhere.
  view.OnMouseMove(0, corner);
  EXPECT_EQ(view.ModeCursorId(MOUSE_MODE_OBJECT), CURSOR_SIZE_NWSE);
  view.OnMouseMove(0, ViewPoint{(got.left + got.right) / 2, got.top});
  EXPECT_EQ(view.ModeCursorId(MOUSE_MODE_OBJECT), CURSOR_SIZE_NS);
  view.OnMouseMove(0, ViewPoint{got.right + 40, got.bottom + 40});
  EXPECT_EQ(view.ModeCursorId(MOUSE_MODE_OBJECT), CURSOR_OBJECT);

  ASSERT_EQ(view.SetMouseMode(MOUSE_MODE_ROTATE, true), 1);
  view.OnMouseMove(0, corner);
  EXPECT_EQ(view.ModeCursorId(MOUSE_MODE_ROTATE), 1621);

  // A rotate click that turns nothing places the centre of rotation; it and its marker outlast
  // the paints that follow.
  const ViewPoint centre{got.left + 10, got.top + 10};
  view.OnLButtonDown(kDown, centre);
  view.OnLButtonUp(0, centre);
  ASSERT_NE(tool->GetSelectRect(), nullptr);
  ASSERT_NE(tool->GetSelectRect()->origin, nullptr);
  const ZPPoint placed = *tool->GetSelectRect()->origin;
  for (int i = 0; i < 3; i++) {
    view.RedrawAll();
    ASSERT_TRUE(shown.waitDrawn());
  }
  ASSERT_NE(tool->GetSelectRect(), nullptr);
  ASSERT_NE(tool->GetSelectRect()->origin, nullptr);
  EXPECT_FLOAT_EQ(tool->GetSelectRect()->origin->x, placed.x);
  EXPECT_FLOAT_EQ(tool->GetSelectRect()->origin->y, placed.y);
  EXPECT_TRUE(hasOriginMark(*tool->GetSelectRect()));

  // In Object mode the marker goes with the next paint; the origin stays for the next rotation.
  ASSERT_EQ(view.SetMouseMode(MOUSE_MODE_OBJECT, true), 1);
  view.RedrawAll();
  ASSERT_TRUE(shown.waitDrawn());
  ASSERT_NE(tool->GetSelectRect(), nullptr);
  EXPECT_FALSE(hasOriginMark(*tool->GetSelectRect()));
  ASSERT_EQ(view.SetMouseMode(MOUSE_MODE_ROTATE, true), 1);
  view.RedrawAll();
  ASSERT_TRUE(shown.waitDrawn());
  ASSERT_NE(tool->GetSelectRect(), nullptr);
  EXPECT_TRUE(hasOriginMark(*tool->GetSelectRect()));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(ObjToolWindow, TheSelectionScrollsIntoViewAndAMovedFrameFollowsTheViewScrollingDuringTheDrag) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(boxPage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0, 1.5));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnMouseSelect();
  ViewPoint inside = at(view, 150, 540);
  view.OnLButtonDown(kDown, inside);
  view.OnLButtonUp(0, inside);
  UnekSelectObj* tool = view.FindSelectObj();
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(tool->GetSelectRect(), nullptr);
  const int height = view.GetCanvas()->GetClientSize().y;

  // Scrolled away to the page's end, the view comes back to show the selection.
  view.OnCanvasScroll(wxVERTICAL, int(wxEVT_SCROLLWIN_BOTTOM), 0);
  COrvaloUnekViewLayout& layout = view.GetLayout();
  const auto shownBox = [&] { return layout.ViewRectToClient(layout.PageToScreenRect(0, boxBounds(shown.pdf))); };
  ASSERT_LT(shownBox().bottom, 0) << "the box must have left the window";
  tool->ScrollSelectionIntoView();
  EXPECT_GE(shownBox().top, 0);
  EXPECT_LE(shownBox().bottom, height);

  // The press moves the box 10 pixels; then the view scrolls down twice under the held button.
  inside = at(view, 150, 540);
  view.OnLButtonDown(kDown, inside);
  view.OnMouseMove(kDown, ViewPoint{inside.x, inside.y + 10});
  ASSERT_EQ(tool->GetSelectRect()->state, SELRECT_MOVING);
  EXPECT_EQ(view.ModeCursorId(MOUSE_MODE_OBJECT), CURSOR_SIZE_ALL) << "a move shows the four arrows";
  const float before = tool->GetSelectRect()->quad.pt[1].y;
  const int32_t scrolled = view.GetLayout().GetDeviceScrollPosition().y;
  view.OnCanvasScroll(wxVERTICAL, int(wxEVT_SCROLLWIN_LINEDOWN), 0);
  view.OnCanvasScroll(wxVERTICAL, int(wxEVT_SCROLLWIN_LINEDOWN), 0);
  ASSERT_GT(view.GetLayout().GetDeviceScrollPosition().y, scrolled) << "the page must be taller than the window";
  // The pointer kept at the bottom edge lies lower on the page after each scroll.
  const float after = tool->GetSelectRect()->quad.pt[1].y;
  EXPECT_LT(after, before - 1);
  view.OnLButtonUp(0, ViewPoint{inside.x, height - 1});
  const ZPRect moved = boxBounds(shown.pdf);
  EXPECT_NEAR(moved.top, after, 0.6);
  EXPECT_STREQ(zpSelectUndoGetLabel(zpDocGetSelect(shown.pdf)), "move");

  // A rubber band dragged on empty page: a scroll takes its moving corner to the visible bottom.
  const ViewPoint empty{inside.x + 200, height / 4};
  view.OnLButtonDown(kDown, empty);
  view.OnMouseMove(kDown, ViewPoint{empty.x + 20, empty.y + 20});
  ASSERT_TRUE(tool->IsTracking());
  const float bandBottom = tool->GetBandRect().bottom;
  view.OnCanvasScroll(wxVERTICAL, int(wxEVT_SCROLLWIN_LINEDOWN), 0);
  ZPPoint visibleBottom{0, 0};
  layout.ScreenToPagePointOn(0, layout.ClientToView(ViewPoint{empty.x, height - 2}), &visibleBottom);
  EXPECT_LT(tool->GetBandRect().bottom, bandBottom);
  EXPECT_NEAR(tool->GetBandRect().bottom, visibleBottom.y, 1.5);
  EXPECT_FLOAT_EQ(tool->GetDrawnBandRect().bottom, tool->GetBandRect().bottom) << "the band shown follows";
  view.OnLButtonUp(0, ViewPoint{empty.x + 20, height - 2});
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
