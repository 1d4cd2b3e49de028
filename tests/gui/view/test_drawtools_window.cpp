// The drawing tools in a real window under Xvfb, driven through the view's mouse handlers: a
// rectangle drag adds one path as one undo step and a click adds nothing; each tool makes its
// shape; the Redact image box stays only over an image; the Pen's clicks make a polygon that a
// click on its first corner closes, and a double click, Esc or a tool switch ends an open one.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <wx/defs.h>

#include "content/zppath.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/resource.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/drawtools.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/shownfile_testutil.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_DRAWTOOLS_WINDOW_TEST";
constexpr unsigned kDown = COrvaloUnekView::MOUSE_KEY_LBUTTON;

int isPath(const ZPVisual* v) { return v && v->type == ZPVISUAL_PATH ? 1 : 0; }

// The points of a path's segments (curves count their control points).
int32_t pointCount(const ZPVisual* v) {
  if (!isPath(v)) return -1;
  int32_t n = 0, segments = 0;
  for (const ZPPathSeg* s = reinterpret_cast<const ZPPath*>(v)->segments; s && segments < 10000; s = s->next, segments++)
    n += static_cast<int32_t>(zpPathSegCount(s) / 2);
  return n;
}

class DrawToolsWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 900)); }
  std::string onePage() {
    const std::string file = dir.file("in.pdf");
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
    return file;
  }
  // A page with a 100-point image at (50, 50).
  std::string pageWithImage() {
    const std::string file = dir.file("image.pdf");
    const std::string content = "q 100 0 0 100 50 50 cm /Im Do Q";
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                             "/Resources << /XObject << /Im 5 0 R >> >> >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
                             "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                             "/ColorSpace /DeviceGray /Length 1 >>\nstream\n\x80\nendstream"}));
    return file;
  }
  // The paths of page 0, the n-th of them (null past the last) through count.
  static ZPVisual* path(ZPDoc* pdf, int32_t n, int32_t* count = nullptr) {
    ZPPage* page = zpDocGetPage(pdf, 0);
    int status = 0;
    zpPageGetVisList(page, &status);
    const ZPRect all{100000, -100000, -100000, 100000};
    int32_t k = 0;
    while (zpPageFindIntersecting(page, nullptr, &all, k, isPath)) k++;
    if (count) *count = k;
    ZPVisual* found = zpPageFindIntersecting(page, nullptr, &all, n, isPath);
    zpPageRelease(page);
    return found;
  }
  static int32_t paths(ZPDoc* pdf) {
    int32_t count = 0;
    path(pdf, 0, &count);
    return count;
  }
  // The client point at page point (x, y) of page 0.
  static ViewPoint at(COrvaloUnekView& view, float x, float y) {
    COrvaloUnekViewLayout& layout = view.GetLayout();
    return layout.ViewToClient(layout.PageToScreenPoint(0, ZPPoint{x, y}));
  }
  static ZPPoint pagePoint(COrvaloUnekView& view, ViewPoint client) {
    ZPPoint p{0, 0};
    view.GetLayout().ScreenToPagePointOn(0, view.GetLayout().ClientToView(client), &p);
    return p;
  }
  static void drag(COrvaloUnekView& view, ViewPoint from, ViewPoint to, unsigned keys = 0) {
    view.OnLButtonDown(kDown | keys, from);
    for (int i = 1; i <= 4; i++)
      view.OnMouseMove(kDown | keys, ViewPoint{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    view.OnLButtonUp(keys, to);
  }
};

TEST_F(DrawToolsWindow, ARectangleDragAddsOnePathAsOneUndoStepAndAClickAddsNothing) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(onePage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnDrawTools(ID_DRAWPENCIL + 1);
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_RECTANGLE);
  ASSERT_EQ(paths(shown.pdf), 0);

  // A click: no band, no shape, nothing to undo.
  const ViewPoint from = at(view, 100, 600), to = at(view, 250, 500);
  view.OnLButtonDown(kDown, from);
  view.OnLButtonUp(0, from);
  EXPECT_EQ(paths(shown.pdf), 0);
  EXPECT_FALSE(shown.doc->IsModified());
  EXPECT_EQ(view.GetRectangleTool(), nullptr);

  // While the button is down the band is the tool's, in page points; the release adds the path.
  view.OnLButtonDown(kDown, from);
  view.OnMouseMove(kDown, to);
  ASSERT_NE(view.GetRectangleTool(), nullptr);
  const ZPRect band = view.GetRectangleTool()->GetDrawnBandRect();
  const ZPPoint a = pagePoint(view, from), b = pagePoint(view, to);
  EXPECT_NEAR(band.top, a.y, 0.01);
  EXPECT_NEAR(band.right, b.x, 0.01);
  view.OnLButtonUp(0, to);
  EXPECT_EQ(view.GetRectangleTool(), nullptr);
  ASSERT_EQ(paths(shown.pdf), 1);
  const ZPRect box = zpVisualGetBBox(path(shown.pdf, 0));
  EXPECT_NEAR(box.left, a.x, 0.6);
  EXPECT_NEAR(box.top, a.y, 0.6);
  EXPECT_NEAR(box.right, b.x, 0.6);
  EXPECT_NEAR(box.bottom, b.y, 0.6);
  EXPECT_TRUE(shown.doc->IsModified());

  // One undo step takes it away again.
  ZPSelect* select = zpDocGetSelect(shown.pdf);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "add rectangle");
  ZPUndoInfo* info = zpSelectUndoForView(select);
  ASSERT_NE(info, nullptr) << dvkErrorGetMessage();
  zpUndoInfoFree(info);
  EXPECT_EQ(paths(shown.pdf), 0);
  EXPECT_FALSE(zpSelectCanUndo(select));
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// A view scrolled under a dragged band (the drag left the window) takes the band's moving corner
// to the edge it scrolled to: a line down puts the band's bottom on the visible bottom.
TEST_F(DrawToolsWindow, ScrollingDuringADragTakesTheBandToTheEdge) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(onePage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnDrawTools(ID_DRAWPENCIL + 1);
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_RECTANGLE);
  const ViewPoint from = at(view, 100, 600), to = at(view, 250, 500);
  view.OnLButtonDown(kDown, from);
  view.OnMouseMove(kDown, to);
  ASSERT_NE(view.GetRectangleTool(), nullptr);
  const float before = view.GetRectangleTool()->GetDrawnBandRect().bottom;
  view.OnCanvasScroll(wxVERTICAL, wxEVT_SCROLLWIN_LINEDOWN, 0);
  const float after = view.GetRectangleTool()->GetDrawnBandRect().bottom;
  EXPECT_LT(after, before - 1) << "the corner went down to the bottom of what is shown";
  view.OnLButtonUp(0, to);
}

TEST_F(DrawToolsWindow, EachToolMakesItsShapeAndTheRedactToolOnlyOverAnImage) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(pageWithImage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  ZPSelect* select = zpDocGetSelect(shown.pdf);
  const struct {
    unsigned command;
    const char* label;
    int32_t points;  // of the path's outline (curves count their control points); -N at least N
  } table[] = {
      {ID_DRAWPENCIL + 2, "add line", 2},
      {ID_DRAWPENCIL + 3, "add ellipse", 13},
      {ID_DRAWPENCIL, "add polygon", -3},  // a freehand stroke (smoothed when the preferences say)
  };
  int32_t made = 0;
  for (const auto& row : table) {
    SCOPED_TRACE(row.label);
    world->frame->OnDrawTools(row.command);
    const ViewPoint from = at(view, 100, 300);
    view.OnLButtonDown(kDown, from);
    for (int i = 1; i <= 4; i++) {
      // The freehand tool samples the pointer at most once a millisecond.
      PumpUntil([] { return false; }, 0.01);
      view.OnMouseMove(kDown, ViewPoint{from.x + 30 * i, from.y - 20 - (i % 2) * 25});
    }
    view.OnLButtonUp(0, ViewPoint{from.x + 120, from.y - 20});
    ASSERT_EQ(paths(shown.pdf), ++made);
    EXPECT_STREQ(zpSelectUndoGetLabel(select), row.label);
    const int32_t points = pointCount(path(shown.pdf, made - 1));
    if (row.points > 0) {
      EXPECT_EQ(points, row.points);
    } else {
      EXPECT_GE(points, -row.points);
    }
  }

  // Over a page without images the redaction box says so and leaves nothing, not even an undo step.
  world->frame->OnRedactImage(ID_REDACTIMAGE);
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_IMAGE_REDACTION);
  drag(view, at(view, 300, 600), at(view, 400, 500));
  EXPECT_EQ(paths(shown.pdf), made);
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_NE(world->messages[0].find("The box must be drawn over an image"), std::string::npos) << world->messages[0];
  EXPECT_STREQ(zpSelectUndoGetLabel(select), table[2].label);
  // Over the image it is a box marked for the redaction of images.
  drag(view, at(view, 80, 130), at(view, 130, 80));
  ASSERT_EQ(paths(shown.pdf), made + 1);
  const ZPVisual* box = path(shown.pdf, made);
  EXPECT_EQ(reinterpret_cast<const ZPPath*>(box)->redactMark, 1);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "add rectangle");
  EXPECT_EQ(world->messages.size(), 1u);
}

TEST_F(DrawToolsWindow, PenShapesCloseOnTheFirstCornerOrEndOnDoubleClickEscOrAToolSwitch) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(onePage());
  ASSERT_NE(shown.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.show(0));
  COrvaloUnekView& view = *shown.view;
  world->frame->OnDrawTools(ID_DRAWPENCIL_LAST);
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_PEN);
  const ViewPoint corners[] = {at(view, 100, 600), at(view, 300, 600), at(view, 200, 450)};
  for (const ViewPoint& c : corners) {
    view.OnMouseMove(0, c);
    view.OnLButtonDown(kDown, c);
    view.OnLButtonUp(0, c);
  }
  ASSERT_NE(view.GetPenTool(), nullptr);
  EXPECT_EQ(view.GetPenTool()->GetCount(), 3);
  // The preview shows the corners placed so far; it is not an undo step.
  EXPECT_EQ(paths(shown.pdf), 1);
  ZPSelect* select = zpDocGetSelect(shown.pdf);
  EXPECT_FALSE(zpSelectCanUndo(select));
  // A click a pixel off the first corner closes the shape, and the release lets go of the tool.
  const ViewPoint close{corners[0].x + 1, corners[0].y};
  // Over the first corner the cursor turns into the closing cursor.
  EXPECT_EQ(view.ModeCursorId(MOUSE_MODE_PEN), CURSOR_PEN);
  view.OnMouseMove(0, close);
  EXPECT_EQ(view.ModeCursorId(MOUSE_MODE_PEN), CURSOR_PEN_CLOSE);
  view.OnLButtonDown(kDown, close);
  view.OnLButtonUp(0, close);
  EXPECT_EQ(view.GetPenTool(), nullptr);
  ASSERT_EQ(paths(shown.pdf), 1);  // the preview gave way to the shape
  const ZPRect box = zpVisualGetBBox(path(shown.pdf, 0));
  EXPECT_NEAR(box.left, 100, 1.5);
  EXPECT_NEAR(box.right, 300, 1.5);
  EXPECT_NEAR(box.bottom, 450, 1.5);
  EXPECT_STREQ(zpSelectUndoGetLabel(select), "add polygon");
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_PEN);

  // Open polylines of two corners end with a double click, with Esc (the Pen tool stays) and with
  // a switch of tool.
  const std::function<void()> enders[] = {
      // The double click's second press comes first, on the corner just placed.
      [&] {
        view.OnLButtonDown(kDown, corners[2]);
        view.OnLButtonDblClk(kDown, corners[2]);
        view.OnLButtonUp(0, corners[2]);
      },
      [&] { view.OnKeyUp(WXK_ESCAPE); },
      [&] { world->frame->OnDrawTools(ID_DRAWPENCIL + 1); },
  };
  int32_t made = 1;
  for (const auto& end : enders) {
    view.OnMouseMove(0, corners[1]);
    view.OnLButtonDown(kDown, corners[1]);
    view.OnLButtonUp(0, corners[1]);
    view.OnMouseMove(0, corners[2]);
    view.OnLButtonDown(kDown, corners[2]);
    view.OnLButtonUp(0, corners[2]);
    end();
    EXPECT_EQ(view.GetPenTool(), nullptr) << made;
    EXPECT_EQ(paths(shown.pdf), ++made);
    EXPECT_EQ(pointCount(path(shown.pdf, made - 1)), 2) << made;
  }
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_RECTANGLE);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
