// The page view's window under Xvfb, made in-process in a main frame: a page drawn by the renderer
// matches pdftoppm at the same scale; on a 300-page file End, Home and scrolling keep the loaded
// pages within the visible ones plus two and the page-number text follows; the page the user is on
// stays at the top through resizes and stays current through zoom changes; fit width leaves no
// horizontal scrolling and the page box follows a scroll at once; Ctrl with the wheel zooms about the
// pointer; the view's window goes with the view.
#include <gtest/gtest.h>

#include <functional>


#include "document/doc_testutil.h"
#include "gui/gui_testutil.h"
#include "gui/shell/childfrm.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/screenshot_testutil.h"
#include "gui/view/shownfile_testutil.h"
#include "gui/view/pagerenderthread.h"
#include "gui/view/render_testutil.h"
#include "platform/gui/msgbox.h"
#include "render/render_testutil.h"
#include "tool_testutil.h"

using namespace viewtest;

namespace {

constexpr const char* kInner = "TAVELO_VIEW_WINDOW_TEST";

// The main frame's size in these tests, the same whatever the display's.
const wxSize kFrameSize(1100, 900);

// Each test's main frame, at kFrameSize.
class ViewWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, kFrameSize); }
};

TEST_F(ViewWindow, PageMatchesPdftoppmUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  // Text, strokes, fills and an image-like grid of colours, at a zoom other than 1.
  std::string grid;
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++)
      grid += std::to_string((x * 31 % 255) / 255.0).substr(0, 4) + " " + std::to_string((y * 29 % 255) / 255.0).substr(0, 4) +
              " 0.5 rg " + std::to_string(300 + x * 20) + " " + std::to_string(500 + y * 20) + " 20 20 re f\n";
  const std::string content = "1 0 0 rg 50 600 200 120 re f 0 0 1 RG 4 w 60 100 m 500 450 l S\n" + grid +
                              "0 g 0.5 w 72 300 m 540 300 l 540 330 l h S";
  const std::string path = dir.file("page.pdf");
  writeFile(path, pagesPdf({PageSpec{content, 612, 792, 0}}));
  ShownFile shown(path);
  ASSERT_NE(shown.pdf, nullptr);
  ASSERT_NE(shown.view->GetCanvas(), nullptr);
  const double zoom = 0.75;
  ASSERT_EQ(shown.view->SetZoom(zoom, ZOOM_FREE), 0);
  ASSERT_TRUE(shown.view->GoToPage(0, 1));
  ASSERT_TRUE(shown.waitDrawn()) << "the page was never drawn";
  EXPECT_GT(shown.drawn, 0);

  const ViewRect r = shown.view->GetLayout().ViewRectToClient(shown.view->GetPageRect(0));
  wxImage shot = CanvasShot(shown.view->GetCanvas());
  ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= shot.GetWidth() && r.bottom <= shot.GetHeight())
      << "the page shows whole: " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  wxImage page = shot.GetSubImage(wxRect(r.left, r.top, r.Width(), r.Height()));
  const std::string ours = dir.file("ours.ppm"), peer = dir.file("peer");
  ASSERT_TRUE(WritePpm(page, ours));
  ToolRun p = run("pdftoppm -r " + std::to_string(72 * zoom) + " -f 1 -l 1 -singlefile -png " + q(path) + " " + q(peer));
  ASSERT_EQ(p.status, 0) << p.out;
  // pdftoppm makes whole pixels of a part of a pixel; the page area of the view is the truncated size.
  rendertest::Agreement a = rendertest::compare(ours, peer + ".png");
  EXPECT_TRUE(a.error.empty() || a.error.find("size") != std::string::npos) << a;
  if (!a.error.empty()) {
    // Compare the common part: crop the peer to our size.
    wxImage peerImage;
    ASSERT_TRUE(peerImage.LoadFile(peer + ".png"));
    ASSERT_GE(peerImage.GetWidth(), page.GetWidth());
    ASSERT_GE(peerImage.GetHeight(), page.GetHeight());
    ASSERT_TRUE(WritePpm(peerImage.GetSubImage(wxRect(0, 0, page.GetWidth(), page.GetHeight())), dir.file("peer.ppm")));
    a = rendertest::compare(ours, dir.file("peer.ppm"));
  }
  EXPECT_GE(a.within, 0.98) << a;

  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}


// The page of PageMatchesPdftoppm (a red box at 50..250 across, 600..720 up).
std::string BoxPage(TempDir& dir) {
  const std::string path = dir.file("box.pdf");
  writeFile(path, pagesPdf({PageSpec{"1 0 0 rg 50 600 200 120 re f 0 0 1 RG 4 w 60 100 m 500 450 l S", 612, 792, 0}}));
  return path;
}

TEST_F(ViewWindow, LargePageDrawsTheVisiblePartUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(BoxPage(dir));
  ASSERT_NE(shown.pdf, nullptr);
  // At 8 times the page is too large to draw whole: the part that shows is drawn. The red box's
  // inside (page points 60..240 across, 610..710 up) shows red where the view was scrolled to.
  ASSERT_EQ(shown.view->SetZoom(8.0, ZOOM_FREE), 0);
  ASSERT_TRUE(shown.view->GoToPage(0, 1));
  const ViewRect whole = shown.view->GetPageRect(0);
  shown.view->ScrollToPosition(ViewPoint{whole.left + 500, whole.top + 900});
  ASSERT_TRUE(shown.waitDrawn()) << "the visible part was never drawn";
  const ViewRect big = shown.view->GetLayout().ViewRectToClient(shown.view->GetPageRect(0));
  wxImage closeUp = CanvasShot(shown.view->GetCanvas());
  const int px = big.left + 100 * 8, py = big.top + (792 - 650) * 8;
  ASSERT_TRUE(px < closeUp.GetWidth() && py < closeUp.GetHeight()) << px << "," << py;
  EXPECT_EQ(closeUp.GetRed(px, py), 255);
  EXPECT_EQ(closeUp.GetGreen(px, py), 0);
  EXPECT_EQ(closeUp.GetBlue(px, py), 0);
  EXPECT_EQ(shown.view->GetRenderer()->Find(0, 8.0, 0), nullptr) << "no whole picture of a page this large";
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(ViewWindow, FailedPageIsReportedOnceUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("one.pdf");
  writeFile(path, pagesPdf({PageSpec{"0 0 1 rg 10 10 80 60 re f", 300, 400, 0}}));
  ShownFile shown(path);
  ASSERT_NE(shown.pdf, nullptr);
  // The renderer's own copy of the file is gone: its drawing fails.
  shown.view->AttachPdf(shown.pdf, dir.file("gone.pdf"), "");
  ASSERT_EQ(shown.view->SetZoom(1.0, ZOOM_FIT_PAGE), 0);
  shown.view->GoToPage(0, 1);
  ASSERT_TRUE(shown.waitDrawn()) << "a failed page counts as drawn (it stays white)";
  for (int i = 0; i < 3; i++) {
    shown.view->RedrawAll();
    PumpUntil([] { return false; }, 0.2);
  }
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_NE(world->messages[0].find("A problem occurred while drawing this page."), std::string::npos) << world->messages[0];
}

TEST_F(ViewWindow, LongFileKeepsLoadedPagesWithinVisiblePlusTwoUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  std::vector<PageSpec> pages;
  for (int i = 0; i < 300; i++)
    pages.push_back(PageSpec{"0 0 1 rg " + std::to_string(10 + i % 50) + " 10 80 60 re f", 300, 400, 0});
  const std::string path = dir.file("long.pdf");
  writeFile(path, pagesPdf(pages));
  ShownFile shown(path);
  ASSERT_NE(shown.pdf, nullptr);
  COrvaloUnekView* view = shown.view;
  ASSERT_EQ(view->SetZoom(1.0, ZOOM_FIT_WIDTH), 0);
  ASSERT_TRUE(shown.waitDrawn());

  // Pages left over from the last screen are given back as soon as the renderer's thread runs; a
  // starved machine may run it a little later, so each screen gets a moment to settle. Pages that
  // are never given back stay over the bound.
  size_t worst = 0;
  bool within = true;
  auto fits = [&] {
    const size_t loaded = view->GetLoadedPageCount();
    worst = std::max(worst, loaded);
    return loaded <= view->GetVisiblePages().size() + 2;
  };
  auto check = [&] {
    if (!PumpUntil(fits, 5)) within = false;
  };

  auto key = [&](int code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetEventObject(view->GetCanvas());
    view->GetCanvas()->GetEventHandler()->ProcessEvent(event);
  };
  key(WXK_END);
  ASSERT_TRUE(shown.waitDrawn());
  EXPECT_TRUE(PumpUntil([&] { return view->GetPageNumberText() == "300 / 300"; }, 5)) << view->GetPageNumberText();
  EXPECT_EQ(view->GetCurPageNum(), 299);
  EXPECT_EQ(view->GetVisiblePages().back(), 299);

  key(WXK_HOME);
  ASSERT_TRUE(shown.waitDrawn());
  EXPECT_TRUE(PumpUntil([&] { return view->GetPageNumberText() == "1 / 300"; }, 5)) << view->GetPageNumberText();
  EXPECT_EQ(view->GetVisiblePages().front(), 0);

  // Page Down (the frame's page-scroll command) through the first twenty pages, each drawn.
  for (int i = 0; i < 60; i++) {
    view->ScrollByCommand(SCROLL_PAGE_DOWN, 1);
    ASSERT_TRUE(shown.waitDrawn()) << "step " << i;
    check();
  }
  // Sixty steps of two thirds of the client height pass about twenty pages as tall as the width.
  EXPECT_GT(view->GetCurPageNum(), 15);
  EXPECT_TRUE(PumpUntil([&] { return view->GetPageNumberText() == std::to_string(view->GetCurPageNum() + 1) + " / 300"; }, 5))
      << view->GetPageNumberText();
  // Arrow keys scroll a line.
  const int32_t before = view->GetLayout().GetDeviceScrollPosition().y;
  key(WXK_DOWN);
  EXPECT_GT(view->GetLayout().GetDeviceScrollPosition().y, before);
  EXPECT_TRUE(within) << "at most " << worst << " pages loaded";
  EXPECT_GT(worst, 0u);

  // A smaller window keeps fitting the width.
  const double wide = view->GetZoomFactor();
  world->frame->SetSize(world->frame->GetSize().x / 2, world->frame->GetSize().y);
  EXPECT_TRUE(PumpUntil([&] { return view->GetZoomFactor() < wide - 0.1; }, 5)) << view->GetZoomFactor();
  EXPECT_EQ(view->GetZoomMode(), ZOOM_FIT_WIDTH);

  // Several pages a row at a free zoom: the bound holds with more pages on the screen.
  ASSERT_EQ(view->SetZoom(0.5, ZOOM_FREE), 0);
  ASSERT_TRUE(shown.waitDrawn());
  EXPECT_GT(view->GetVisiblePages().size(), 4u);
  for (int i = 0; i < 20; i++) {
    view->ScrollByCommand(SCROLL_PAGE_DOWN, 1);
    ASSERT_TRUE(shown.waitDrawn()) << "step " << i;
    check();
  }
  EXPECT_TRUE(within) << "at most " << worst << " pages loaded";
}

// A file of n letter pages, each with a box placed by its number.
std::string LetterPages(TempDir& dir, int n) {
  std::vector<PageSpec> pages;
  for (int i = 0; i < n; i++)
    pages.push_back(PageSpec{"0 0 1 rg " + std::to_string(40 + i % 50) + " 600 200 100 re f", 612, 792, 0});
  const std::string path = dir.file("letters.pdf");
  writeFile(path, pagesPdf(pages));
  return path;
}

// Resizes the main frame and waits until the canvas has the new size and shows it drawn.
bool ResizeFrame(CMainFrame* frame, ShownFile& shown, int width, int height) {
  const wxSize before = shown.view->GetCanvas()->GetClientSize();
  frame->SetSize(width, height);
  if (!PumpUntil([&] { return shown.view->GetCanvas()->GetClientSize() != before; }, 10)) return false;
  // Size events may come in more than one step.
  PumpUntil([] { return false; }, 0.3);
  return shown.waitDrawn();
}

// The top of a page in client pixels.
int32_t ClientTop(COrvaloUnekView* view, int32_t page) {
  return view->GetLayout().ViewRectToClient(view->GetPageRect(page)).top;
}

// Two pages a row at 64 % in a wide window; one a row after the window narrows; fit width after
// a zoom change. The page the user was on stays at the top of the view each time.
TEST_F(ViewWindow, PlaceKeptThroughResizesAndZoomsUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(LetterPages(dir, 300));
  ASSERT_NE(shown.pdf, nullptr);
  COrvaloUnekView* view = shown.view;
  ASSERT_TRUE(ResizeFrame(world->frame, shown, 1280, 880));
  ASSERT_EQ(view->SetZoom(view->GetLayout().RatioToZoom(0.64), ZOOM_FREE), 0);
  ASSERT_TRUE(view->GoToPage(133, 1));
  ASSERT_TRUE(shown.waitDrawn());
  ASSERT_EQ(view->GetPageRect(132).top, view->GetPageRect(133).top) << "two pages a row";
  const int32_t top = ClientTop(view, 133);
  ASSERT_TRUE(top >= 0 && top < 40) << top;

  ASSERT_TRUE(ResizeFrame(world->frame, shown, 900, 600));
  EXPECT_NE(view->GetPageRect(132).top, view->GetPageRect(133).top) << "one page a row";
  EXPECT_EQ(view->GetCurPageNum(), 133);
  EXPECT_NEAR(ClientTop(view, 133), top, 2);
  EXPECT_EQ(world->frame->GetPageBoxText(), "134 / 300");

  ASSERT_TRUE(ResizeFrame(world->frame, shown, 1200, 850));
  EXPECT_EQ(view->GetCurPageNum(), 133);
  EXPECT_NEAR(ClientTop(view, 133), top, 2);

  // Zoom changes keep the page in view and current.
  for (const auto& [factor, mode] : {std::pair{1.0, ZOOM_FIT_WIDTH}, std::pair{0.5, ZOOM_FREE}, std::pair{1.0, ZOOM_FIT_PAGE}}) {
    ASSERT_EQ(view->SetZoom(factor, mode), 0);
    ASSERT_TRUE(shown.waitDrawn());
    EXPECT_EQ(view->GetCurPageNum(), 133) << "mode " << mode;
    const ViewRect r = view->GetLayout().ViewRectToClient(view->GetPageRect(133));
    const wxSize client = view->GetCanvas()->GetClientSize();
    EXPECT_TRUE(r.top < client.y / 2 && r.bottom > 0) << "mode " << mode << ": " << r.top << ".." << r.bottom;
    EXPECT_EQ(world->frame->GetPageBoxText(), "134 / 300") << "mode " << mode;
  }
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// Fit width shows the page's whole width without a horizontal scroll bar, before and after the
// window narrows; the page-number box names the page in the middle of the view as soon as the view
// scrolls there, before any paint.
TEST_F(ViewWindow, FitWidthAndPageBoxFollowScrollingUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(LetterPages(dir, 300));
  ASSERT_NE(shown.pdf, nullptr);
  COrvaloUnekView* view = shown.view;
  wxWindow* canvas = view->GetCanvas();
  auto noSideScroll = [&](const char* when) {
    const int32_t width = canvas->GetClientSize().x;
    EXPECT_LE(view->GetLayout().GetTotalScrollSize().x, width) << when;
    EXPECT_LE(canvas->GetScrollRange(wxHORIZONTAL), canvas->GetScrollThumb(wxHORIZONTAL)) << when;
    EXPECT_LE(view->GetPageRect(0).right, width) << when;
    // The fit uses the width there is: a shown scroll bar (whether it takes room or floats over the
    // pages) leaves only the margins over.
    const COrvaloUnekViewLayout& layout = view->GetLayout();
    EXPECT_GE(view->GetPageRect(0).Width(), width - 2 * layout.MarginX(1) - layout.GapX(1) - 1) << when;
  };
  ASSERT_EQ(view->SetZoom(1.0, ZOOM_FIT_WIDTH), 0);
  ASSERT_TRUE(shown.waitDrawn());
  // The toolkit settles where the vertical scroll bar goes after the first paints.
  PumpUntil([] { return false; }, 0.3);
  ASSERT_TRUE(shown.waitDrawn());
  noSideScroll("opened");
  ASSERT_TRUE(ResizeFrame(world->frame, shown, 700, 700));
  noSideScroll("narrowed");
  ASSERT_TRUE(ResizeFrame(world->frame, shown, 1000, 800));
  noSideScroll("widened");

  // Scroll-bar drags to the middle of a page: the box names it at once.
  const int32_t height = canvas->GetClientSize().y;
  for (int32_t page : {5, 40, 41, 120, 7, 298}) {
    const ViewRect r = view->GetPageRect(page);
    wxScrollWinEvent drag(wxEVT_SCROLLWIN_THUMBTRACK, (r.top + r.bottom) / 2 - height / 2, wxVERTICAL);
    drag.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(drag);
    EXPECT_EQ(view->GetCurPageNum(), page);
    EXPECT_EQ(world->frame->GetPageBoxText(), std::to_string(page + 1) + " / 300");
  }
  // Nothing writes an older page afterwards.
  PumpUntil([] { return false; }, 0.4);
  EXPECT_EQ(world->frame->GetPageBoxText(), "299 / 300");
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

// Ctrl with the wheel zooms in and out a step a notch (a notch may come in parts), keeping the point
// under the pointer where the scroll range allows.
TEST_F(ViewWindow, CtrlWheelZoomsAboutThePointerUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  ShownFile shown(LetterPages(dir, 3));
  ASSERT_NE(shown.pdf, nullptr);
  COrvaloUnekView* view = shown.view;
  wxWindow* canvas = view->GetCanvas();
  ASSERT_EQ(view->SetZoom(2.0, ZOOM_FREE), 0);
  ASSERT_TRUE(view->GoToPage(1, 1));
  ASSERT_TRUE(shown.waitDrawn());
  auto wheel = [&](int rotation, wxPoint at) {
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    event.m_wheelDelta = 120;
    event.m_linesPerAction = 3;
    event.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    event.SetControlDown(true);
    event.SetPosition(at);
    event.SetEventObject(canvas);
    canvas->GetEventHandler()->ProcessEvent(event);
  };
  COrvaloUnekViewLayout& layout = view->GetLayout();
  const wxSize client = canvas->GetClientSize();
  const wxPoint pointer(client.x * 2 / 3, client.y * 3 / 4);
  ZPPoint before;
  const int32_t page = layout.ScreenToPagePoint(layout.ClientToView(ViewPoint{pointer.x, pointer.y}), &before);
  ASSERT_EQ(page, 1);
  const double zoom = view->GetZoomFactor();

  wheel(120, pointer);
  EXPECT_NEAR(view->GetZoomFactor(), zoom * 1.1, 1e-9);
  const ViewPoint at = layout.ViewToClient(layout.PageToScreenPoint(page, before));
  EXPECT_NEAR(at.x, pointer.x, 2);
  EXPECT_NEAR(at.y, pointer.y, 2);
  ASSERT_TRUE(shown.waitDrawn());

  wheel(-60, pointer);
  EXPECT_NEAR(view->GetZoomFactor(), zoom * 1.1, 1e-9) << "half a notch waits for the rest";
  wheel(-60, pointer);
  EXPECT_NEAR(view->GetZoomFactor(), zoom * 1.1 * 0.9, 1e-9) << "a step of 90 units zooms out by 0.9";
  const ViewPoint back = layout.ViewToClient(layout.PageToScreenPoint(page, before));
  EXPECT_NEAR(back.x, pointer.x, 2);
  EXPECT_NEAR(back.y, pointer.y, 2);
  EXPECT_EQ(view->GetZoomMode(), ZOOM_FREE);
  ASSERT_TRUE(shown.waitDrawn());
  EXPECT_TRUE(world->messages.empty()) << world->messages.front();
}

TEST_F(ViewWindow, WindowGoesWithTheViewUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  auto* doc = new COrvaloUnekDoc;
  auto* view = new COrvaloUnekView;
  view->SetDocument(doc);
  ASSERT_TRUE(view->OnCreate(doc, 0));
  PumpUntil([] { return false; }, 0.2);
  EXPECT_EQ(world->frame->GetWindowTitles().size(), 1u);
  EXPECT_EQ(world->frame->GetActiveMdiWindow(), view->GetChildFrame());
  EXPECT_EQ(GetFrameView(world->frame), view);
  // A failed open: the document template deletes the view, and no window is left.
  delete view;
  PumpUntil([] { return false; }, 0.2);
  EXPECT_TRUE(world->frame->GetWindowTitles().empty());
  EXPECT_EQ(world->frame->GetActiveMdiWindow(), nullptr);

  // Closing the window closes the view and its document.
  doc = new COrvaloUnekDoc;
  view = new COrvaloUnekView;
  view->SetDocument(doc);
  ASSERT_TRUE(view->OnCreate(doc, 0));
  PumpUntil([] { return false; }, 0.2);
  view->GetChildFrame()->Close(true);
  PumpUntil([] { return false; }, 0.2);
  EXPECT_TRUE(world->frame->GetWindowTitles().empty());
}

}  // namespace
