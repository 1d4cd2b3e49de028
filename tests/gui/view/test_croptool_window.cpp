// The Crop tool in a real window under Xvfb, driven through the view's mouse and key handlers on a
// page turned by /Rotate 90: a click leaves no frame; a drag makes one and switches the frame's
// accelerators; a handle stretches it, a drag inside moves it, the arrows nudge it; Enter or a
// double click hands its rectangle, in the page's own points, to the crop dialog, whose OK crops
// the page within its MediaBox; Delete and Esc take the frame away and nothing else.
#include <gtest/gtest.h>

#include <string>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/defs.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "document/zpdoc.h"
#include "document/zppage.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/pagedialogs.h"
#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/croptool.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_CROPTOOL_WINDOW_TEST";
constexpr unsigned kDown = COrvaloUnekView::MOUSE_KEY_LBUTTON;

// The label a dialog shows that starts with prefix; empty when none.
std::string labelOf(wxWindow* window, const std::string& prefix) {
  for (wxWindow* child : window->GetChildren()) {
    if (auto* text = dynamic_cast<wxStaticText*>(child))
      if (text->GetLabel().utf8_string().rfind(prefix, 0) == 0) return text->GetLabel().utf8_string();
    const std::string inner = labelOf(child, prefix);
    if (!inner.empty()) return inner;
  }
  return std::string();
}

// The view's picture as its paint draws it now (pages from their pictures, then the tools' marks).
wxImage viewPicture(COrvaloUnekView& view) {
  wxBitmap bitmap(view.GetCanvas()->GetClientSize());
  {
    wxMemoryDC dc(bitmap);
    view.OnDraw(&dc);
  }
  return bitmap.ConvertToImage();
}

// Whether the picture has the colour (0xRRGGBB) within a pixel of the client point.
bool showsNear(const wxImage& image, ViewPoint p, uint32_t rgb) {
  for (int y = p.y - 1; y <= p.y + 1; y++)
    for (int x = p.x - 1; x <= p.x + 1; x++)
      if (x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight() &&
          ((uint32_t(image.GetRed(x, y)) << 16) | (uint32_t(image.GetGreen(x, y)) << 8) | image.GetBlue(x, y)) == rgb)
        return true;
  return false;
}

using Shown = doctest::OpenedAndShown;

class CropToolWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1100, 1000)); }
  // A Letter page turned a quarter clockwise: shown 792 points wide and 612 high.
  std::string turnedPage() {
    const std::string file = dir.file("turned.pdf");
    const std::string content = "0 0 1 rg 100 100 200 300 re f";
    writeFile(file, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 /Contents 4 0 R >>",
                             "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                 "\nendstream"}));
    return file;
  }
  // The client point at a shown page point (x, y) of page 0.
  static ViewPoint at(COrvaloUnekView& view, float x, float y) {
    COrvaloUnekViewLayout& layout = view.GetLayout();
    return layout.ViewToClient(layout.PageToScreenPoint(0, ZPPoint{x, y}));
  }
  static void drag(COrvaloUnekView& view, ViewPoint from, ViewPoint to, unsigned keys = 0) {
    view.OnLButtonDown(kDown | keys, from);
    for (int i = 1; i <= 4; i++)
      view.OnMouseMove(kDown | keys, ViewPoint{from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
    view.OnLButtonUp(keys, to);
  }
  static void key(COrvaloUnekView& view, int code, int repeats = 1) {
    for (int i = 0; i < repeats; i++) view.OnKeyDown(code);
    view.OnKeyUp(code);
  }
  static ZPRect cropRect(COrvaloUnekView& view) {
    ZPRect r{0, 0, 0, 0};
    EXPECT_TRUE(view.GetCropTool()->GetCropRect(&r));
    return r;
  }
  // Own coordinates of the shown rectangle (left, bottom, right, top as shown) on this page.
  static ZPRect own(float left, float bottom, float right, float top) {
    return ZPRect{right, 612 - top, left, 612 - bottom};
  }
  static void expectNear(const ZPRect& got, const ZPRect& want, float tolerance) {
    EXPECT_NEAR(got.left, want.left, tolerance);
    EXPECT_NEAR(got.bottom, want.bottom, tolerance);
    EXPECT_NEAR(got.right, want.right, tolerance);
    EXPECT_NEAR(got.top, want.top, tolerance);
  }
};

TEST_F(CropToolWindow, AFrameIsDraggedAdjustedNudgedAndHandedToTheCropDialogInPagePoints) {
  if (!doctest::OnTheDisplay(kInner)) return;
  Shown shown(turnedPage());
  ASSERT_NE(shown.file.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.ready);
  COrvaloUnekView& view = *shown.file.view;
  world->frame->OnMouseCrop();
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_CROP);
  CropTool* tool = view.GetCropTool();
  ASSERT_NE(tool, nullptr);
  const float tolerance = 1.0f;  // a pixel is under a point at the zooms a page opens with

  // A click: no frame, the normal accelerators.
  view.OnLButtonDown(kDown, at(view, 100, 500));
  view.OnLButtonUp(0, at(view, 100, 500));
  EXPECT_FALSE(tool->HasFrame());
  EXPECT_EQ(world->frame->GetAccelTableId(), 1001);

  // A drag: the band shows while the button is down, the frame after the release.
  view.OnLButtonDown(kDown, at(view, 100, 500));
  view.OnMouseMove(kDown, at(view, 300, 200));
  EXPECT_TRUE(tool->IsTracking());
  EXPECT_FALSE(BandIsEmpty(tool->GetDrawnBandRect()));
  // The paint draws the band (black, over the page's blue) and then the frame in its place.
  const ViewPoint topEdge = at(view, 200, 500);
  EXPECT_TRUE(showsNear(viewPicture(view), topEdge, 0x000000));
  view.OnLButtonUp(0, at(view, 300, 200));
  const wxImage framedPicture = viewPicture(view);
  EXPECT_TRUE(showsNear(framedPicture, topEdge, kSelectFrameColour));
  EXPECT_FALSE(showsNear(framedPicture, topEdge, 0x000000));
  ASSERT_TRUE(tool->HasFrame());
  EXPECT_FALSE(tool->IsTracking());
  EXPECT_EQ(tool->GetFramePage(), 0);
  EXPECT_EQ(world->frame->GetAccelTableId(), 1003);
  EXPECT_FALSE(tool->GetFrame()->GetMarks().empty());
  expectNear(cropRect(view), own(100, 200, 300, 500), tolerance);

  // A zoom moves the page on the view: the next paint shows the frame (and its handles) at the new
  // place of its rectangle, which stays.
  ASSERT_EQ(view.SetZoom(view.GetZoomFactor() * 0.8, ZOOM_FREE), 0);
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }));
  ASSERT_NE(at(view, 200, 500).y, topEdge.y);
  EXPECT_TRUE(showsNear(viewPicture(view), at(view, 200, 500), kSelectFrameColour));
  expectNear(cropRect(view), own(100, 200, 300, 500), tolerance);

  // The right edge's handle stretches the frame to the right; the other edges stay.
  drag(view, at(view, 300, 350), at(view, 350, 350));
  expectNear(cropRect(view), own(100, 200, 350, 500), tolerance);
  // A drag inside moves it.
  drag(view, at(view, 200, 350), at(view, 220, 330));
  expectNear(cropRect(view), own(120, 180, 370, 480), tolerance);

  // Right held three repeats: 3 points; Up pressed meanwhile is ignored. Shift and Down: 10 each.
  view.OnKeyDown(WXK_RIGHT);
  view.OnKeyDown(WXK_RIGHT);
  EXPECT_TRUE(tool->IsNudging());
  EXPECT_TRUE(view.OnKeyDown(WXK_UP));
  view.OnKeyDown(WXK_RIGHT);
  view.OnKeyUp(WXK_RIGHT);
  EXPECT_FALSE(tool->IsNudging());
  view.OnKeyUp(WXK_UP);
  view.OnKeyDown(WXK_SHIFT);
  key(view, WXK_DOWN, 2);
  view.OnKeyUp(WXK_SHIFT);
  const ZPRect framed = cropRect(view);
  expectNear(framed, own(123, 160, 373, 460), tolerance);

  // Enter: the dialog gets the rectangle; its OK crops the page to it, and the Hand tool follows.
  std::string received;
  world->dialog = [&](CDialog& dialog) {
    received = labelOf(&dialog, "Crop rectangle");
    return dynamic_cast<Margin*>(&dialog) && dialog.TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL);
  };
  key(view, WXK_RETURN);
  world->dialog = [](CDialog&) { return int(IDCANCEL); };
  ASSERT_FALSE(received.empty());
  float got[4] = {};
  ASSERT_EQ(std::sscanf(received.c_str(), "Crop rectangle (points): %f %f %f %f", &got[0], &got[1], &got[2], &got[3]), 4);
  expectNear(ZPRect{got[3], got[0], got[1], got[2]}, framed, 0.01f);
  EXPECT_FALSE(tool->HasFrame());
  EXPECT_EQ(world->frame->GetAccelTableId(), 1001);
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_HAND);
  EXPECT_TRUE(shown.file.doc->IsModified());
  ZPPage* page = zpDocGetPage(shown.file.pdf, 0);
  ASSERT_NE(page, nullptr);
  ZPRect crop;
  zpPageGetCropBox(page, &crop);
  EXPECT_EQ(zpPageGetRotationQuarter(page), 1);
  zpPageRelease(page);
  expectNear(crop, framed, 0.01f);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(CropToolWindow, DeleteOnlyTakesTheFrameAwayADoubleClickOpensTheDialogAndACropStaysOnThePage) {
  if (!doctest::OnTheDisplay(kInner)) return;
  Shown shown(turnedPage());
  ASSERT_NE(shown.file.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.ready);
  COrvaloUnekView& view = *shown.file.view;
  world->frame->OnMouseCrop();
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_CROP);
  CropTool* tool = view.GetCropTool();

  // Delete and Esc with a frame take only the frame away: the tool stays (Esc would otherwise bring
  // back the start tool).
  for (int code : {WXK_DELETE, WXK_ESCAPE, WXK_BACK}) {
    SCOPED_TRACE(code);
    drag(view, at(view, 100, 500), at(view, 300, 200));
    ASSERT_TRUE(tool->HasFrame());
    EXPECT_TRUE(view.OnKeyUp(code));
    EXPECT_FALSE(tool->HasFrame());
    EXPECT_FALSE(showsNear(viewPicture(view), at(view, 200, 500), kSelectFrameColour));
    EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_CROP);
    EXPECT_EQ(world->frame->GetAccelTableId(), 1001);
  }

  // A double click inside the frame hands it to the dialog too (the click before it began and ended
  // a move of nothing); Cancel crops nothing and the Hand tool follows.
  drag(view, at(view, 100, 500), at(view, 300, 200));
  std::string received;
  world->dialog = [&](CDialog& dialog) {
    received = labelOf(&dialog, "Crop rectangle");
    return int(IDCANCEL);
  };
  const ViewPoint inside = at(view, 200, 350);
  view.OnLButtonDown(kDown, inside);
  view.OnLButtonUp(0, inside);
  view.OnLButtonDblClk(kDown, inside);
  view.OnLButtonUp(0, inside);
  world->dialog = [](CDialog&) { return int(IDCANCEL); };
  EXPECT_FALSE(received.empty());
  EXPECT_FALSE(tool->HasFrame());
  EXPECT_EQ(view.GetMouseMode(), MOUSE_MODE_HAND);
  EXPECT_FALSE(shown.file.doc->IsModified());
  world->frame->OnMouseCrop();
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_CROP);

  // A frame from inside the page to beyond its right edge (as shown): the dialog crops to the part
  // on the page, so the CropBox never leaves the MediaBox.
  const ViewPoint beyond{at(view, 792, 500).x + 12, at(view, 792, 500).y};
  ASSERT_LT(beyond.x, view.GetCanvas()->GetClientSize().x);
  drag(view, at(view, 400, 300), beyond);
  ASSERT_TRUE(tool->HasFrame());
  world->dialog = [](CDialog& dialog) { return dialog.TransferDataFromWindow() ? int(IDOK) : int(IDCANCEL); };
  key(view, WXK_RETURN);
  world->dialog = [](CDialog&) { return int(IDCANCEL); };
  ZPPage* page = zpDocGetPage(shown.file.pdf, 0);
  ASSERT_NE(page, nullptr);
  ZPRect crop;
  zpPageGetCropBox(page, &crop);
  zpPageRelease(page);
  expectNear(crop, own(400, 300, 792, 500), 1.0f);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// The pointer over a handle of the crop frame shows that handle's size cursor, anywhere else the
// crop cursor; a stretch keeps its handle's cursor wherever the pointer goes.
TEST_F(CropToolWindow, TheFramesHandlesShowSizeCursorsAndTheRestTheCropCursor) {
  if (!doctest::OnTheDisplay(kInner)) return;
  Shown shown(turnedPage());
  ASSERT_NE(shown.file.pdf, nullptr) << dvkErrorGetMessage();
  ASSERT_TRUE(shown.ready);
  COrvaloUnekView& view = *shown.file.view;
  world->frame->OnMouseCrop();
  ASSERT_EQ(view.GetMouseMode(), MOUSE_MODE_CROP);
  auto hover = [&](ViewPoint p) {
    view.OnMouseMove(0, p);
    return view.GetShownCursorId();
  };
  EXPECT_EQ(hover(at(view, 100, 500)), CURSOR_CROP) << "no frame, no handles";

  drag(view, at(view, 100, 500), at(view, 300, 200));
  ASSERT_TRUE(view.GetCropTool()->HasFrame());
  struct Case {
    const char* where;
    float x, y;  // shown page points
    int cursor;
  };
  const Case cases[] = {
      {"top-left corner", 100, 500, CURSOR_SIZE_NWSE},   {"bottom-right corner", 300, 200, CURSOR_SIZE_NWSE},
      {"top-right corner", 300, 500, CURSOR_SIZE_NESW},  {"bottom-left corner", 100, 200, CURSOR_SIZE_NESW},
      {"left edge", 100, 350, CURSOR_SIZE_WE},           {"right edge", 300, 350, CURSOR_SIZE_WE},
      {"top edge", 200, 500, CURSOR_SIZE_NS},            {"bottom edge", 200, 200, CURSOR_SIZE_NS},
      {"inside", 200, 350, CURSOR_CROP},                 {"outside", 500, 100, CURSOR_CROP},
  };
  for (const Case& c : cases) EXPECT_EQ(hover(at(view, c.x, c.y)), c.cursor) << c.where;

  // The right edge's handle pressed and dragged far off the frame: still the right edge's cursor.
  view.OnLButtonDown(kDown, at(view, 300, 350));
  view.OnMouseMove(kDown, at(view, 500, 100));
  view.OnMouseMove(kDown, at(view, 520, 90));
  EXPECT_EQ(view.GetShownCursorId(), CURSOR_SIZE_WE);
  view.OnLButtonUp(0, at(view, 520, 90));
  EXPECT_EQ(hover(at(view, 200, 350)), CURSOR_CROP);
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

}  // namespace
