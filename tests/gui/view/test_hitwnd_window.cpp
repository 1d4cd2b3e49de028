// The link hit windows in a real window under Xvfb: one over each link of the pages shown, at the
// link's place and following the zoom, gone when their page leaves view; in the hand tool a click
// inside follows the link and a press released outside does not; in other tools the mouse passes
// on to the canvas at the same place. The status texts that tell what a link does.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include <wx/window.h>

#include "gui/gui_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalohitwnd.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf_testutil.h"
#include "tools/tool_files_fixture.h"

namespace {

constexpr const char* kInner = "TAVELO_HITWND_WINDOW_TEST";

TEST(HitLinkText, WhatThePointerOverALinkTells) {
  TempDir dir;
  const std::string found = dir.file("Other.PDF");
  writeFile(found, "%PDF-1.4\n");
  const std::string missing = dir.file("gone.pdf");
  const std::string address = "https://example.org/" + std::string(300, 'a');
  const struct {
    int kind;
    int32_t page;
    std::string target, text;
  } cases[] = {
      {HIT_LINK_GOTO, 2, "", "Jump to page 3"},
      {HIT_LINK_GOTO, 0xFFFF, "", ""},  // a destination that named no page of the document
      {HIT_LINK_GOTOR, 0, found, "Open file " + found},  // upper-case PDF is a PDF file
      {HIT_LINK_LAUNCH, 0, missing, "Cannot find the file " + missing},
      {HIT_LINK_LAUNCH, 0, "marker.sh", "Open link marker.sh"},
      {HIT_LINK_GOTOR, 0, "", ""},
      {HIT_LINK_URI, 0, address, "Open website " + address.substr(0, 127)},
      {HIT_LINK_URI, 0, "", ""},
      {HIT_LINK_NONE, 0, "https://example.org", ""},
      // A link text longer than the status buffer is cut to it.
      {HIT_LINK_LAUNCH, 0, std::string(600, 'x'), ("Open link " + std::string(600, 'x')).substr(0, 511)},
  };
  for (const auto& c : cases) EXPECT_EQ(HitLinkStatusText(c.kind, c.page, c.target), c.text) << c.kind << " " << c.target;
  const struct {
    const char* type;
    int kind;
  } kinds[] = {{"GoTo", HIT_LINK_GOTO}, {"GoToR", HIT_LINK_GOTOR}, {"URI", HIT_LINK_URI},
               {"Launch", HIT_LINK_LAUNCH}, {"JavaScript", HIT_LINK_NONE}, {nullptr, HIT_LINK_NONE}};
  for (const auto& k : kinds) EXPECT_EQ(HitLinkKindOfAction(k.type), k.kind) << (k.type ? k.type : "none");
}

ToolFiles& linkFiles() { return toolFiles("gui/view/link_producers.py"); }

class HitWindows : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override {
    if (!IsInnerDisplayRun(kInner)) return;
    const ToolRun& made = linkFiles().make();
    if (made.status == 77) GTEST_SKIP() << "pdflatex is not installed";
    ASSERT_EQ(made.status, 0) << made.out;
    MakeWorld(kInner, wxSize(900, 700));
  }
  static std::vector<COrvaloHitWnd*> windows(COrvaloUnekView* view) {
    std::vector<COrvaloHitWnd*> out;
    for (COrvaloHitWnd* w = view->GetHitWindows(); w && out.size() < 100; w = w->GetNext()) out.push_back(w);
    return out;
  }
  // Where a link of page 1 (US Letter) belongs on the canvas as the layout stands.
  static wxRect expected(COrvaloUnekView* view, const ZPRect& link) {
    const ViewRect page = view->GetLayout().ViewRectToClient(view->GetPageRect(0));
    const double sx = page.Width() / 612.0, sy = page.Height() / 792.0;
    const int left = page.left + int(link.left * sx + 0.5), right = page.left + int(link.right * sx + 0.5);
    const int top = page.top + int((792 - link.top) * sy + 0.5), bottom = page.top + int((792 - link.bottom) * sy + 0.5);
    return wxRect(left, top, right - left, bottom - top);
  }
  static bool near(const wxRect& a, const wxRect& b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1 && std::abs(a.GetRight() - b.GetRight()) <= 1 &&
           std::abs(a.GetBottom() - b.GetBottom()) <= 1;
  }
  static void send(wxWindow* to, wxEventType type, wxPoint at) {
    wxMouseEvent event(type);
    event.SetPosition(at);
    event.SetEventObject(to);
    to->GetEventHandler()->ProcessEvent(event);
  }
};

TEST_F(HitWindows, OneWindowPerLinkFollowingTheLayoutAndTheToolUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  doctest::OpenedFile file(linkFiles().file("links.pdf"), true);
  ASSERT_NE(file.pdf, nullptr);
  COrvaloUnekView* view = file.view;
  ASSERT_TRUE(PumpUntil([&] { return windows(view).size() == 2; }, 10)) << windows(view).size();
  view->SetMouseMode(MOUSE_MODE_HAND, false);

  // The GoTo link to page 3 and the Launch link of the script, over their rectangles.
  std::vector<COrvaloHitWnd*> shown = windows(view);
  COrvaloHitWnd* go = shown[0];
  COrvaloHitWnd* script = shown[1];
  if (go->GetDest().destKind != HIT_LINK_GOTO) std::swap(go, script);
  EXPECT_EQ(go->GetDest().destKind, HIT_LINK_GOTO);
  EXPECT_EQ(go->GetDest().page, 2);
  EXPECT_EQ(script->GetDest().destKind, HIT_LINK_LAUNCH);
  EXPECT_EQ(script->GetSource().target, "marker.sh");
  for (COrvaloHitWnd* w : shown) {
    EXPECT_EQ(w->GetPage(), 0);
    EXPECT_TRUE(w->IsShown());
    EXPECT_TRUE(near(w->GetRect(), expected(view, w->GetLinkRect()))) << w->GetRect().x << "," << w->GetRect().y;
  }
  // A zoom moves them with their links.
  ASSERT_EQ(view->SetZoom(view->GetZoomFactor() * 1.5, ZOOM_FREE), 0);
  view->GoToPage(0, 1);
  EXPECT_TRUE(PumpUntil([&] {
    return windows(view).size() == 2 && near(go->GetRect(), expected(view, go->GetLinkRect())) &&
           near(script->GetRect(), expected(view, script->GetLinkRect()));
  }, 10)) << go->GetRect().x << "," << go->GetRect().y;

  // In another tool the mouse goes on to the canvas at the same place, and no link is followed.
  std::vector<wxPoint> atCanvas;
  wxWindow* canvas = view->GetCanvas();
  auto probe = [&](wxMouseEvent& e) {
    atCanvas.push_back(e.GetPosition());
    e.Skip();
  };
  canvas->Bind(wxEVT_LEFT_DOWN, probe);
  view->SetMouseMode(MOUSE_MODE_ZOOM, false);
  send(go, wxEVT_LEFT_DOWN, wxPoint(3, 2));
  send(go, wxEVT_LEFT_UP, wxPoint(3, 2));
  canvas->Unbind(wxEVT_LEFT_DOWN, probe);
  ASSERT_EQ(atCanvas.size(), 1u);
  EXPECT_EQ(atCanvas[0], go->GetPosition() + wxPoint(3, 2));
  EXPECT_FALSE(go->IsPressed());
  PumpUntil([] { return false; }, 0.3);
  EXPECT_EQ(view->GetCurPageNum(), 0);

  // In the hand tool a press shows feedback; released outside the window it follows nothing.
  view->SetMouseMode(MOUSE_MODE_HAND, false);
  send(go, wxEVT_LEFT_DOWN, wxPoint(2, 2));
  EXPECT_TRUE(go->IsPressed());
  send(go, wxEVT_LEFT_UP, wxPoint(go->GetSize().x + 30, 2));
  EXPECT_FALSE(go->IsPressed());
  PumpUntil([] { return false; }, 0.3);
  EXPECT_EQ(view->GetCurPageNum(), 0);
  // Released inside, it goes to page 3; page 1 left view and its windows went (page 3 has none).
  send(go, wxEVT_LEFT_DOWN, wxPoint(2, 2));
  send(go, wxEVT_LEFT_UP, wxPoint(2, 2));
  EXPECT_TRUE(PumpUntil([&] { return view->GetPageNumberText() == "3 / 5"; }, 10)) << view->GetPageNumberText();
  EXPECT_TRUE(PumpUntil([&] { return windows(view).empty(); }, 10)) << windows(view).size();
  // Back on page 1 they are made again.
  EXPECT_TRUE(file.doc->CanGoBack());
  file.doc->HistoryBack();
  ASSERT_TRUE(PumpUntil([&] { return windows(view).size() == 2; }, 10)) << windows(view).size();
  // Scrolled so that the links are above the client area while their page still shows: their
  // windows hide, and come back at their places when the links do.
  const ViewRect page = view->GetPageRect(0);
  view->ScrollToPosition(ViewPoint{0, page.top + 400});
  view->RedrawAll();
  EXPECT_TRUE(PumpUntil([&] {
    std::vector<COrvaloHitWnd*> now = windows(view);
    return now.size() == 2 && !now[0]->IsShown() && !now[1]->IsShown();
  }, 10));
  ASSERT_EQ(view->GetVisiblePages().front(), 0);
  view->ScrollToPosition(ViewPoint{0, 0});
  view->RedrawAll();
  EXPECT_TRUE(PumpUntil([&] {
    std::vector<COrvaloHitWnd*> now = windows(view);
    return now.size() == 2 && now[0]->IsShown() && near(now[0]->GetRect(), expected(view, now[0]->GetLinkRect()));
  }, 10));
}

// On a page shown turned a quarter clockwise the window lies over the link as the page shows it:
// the link's page x runs down the screen and its page y to the right.
TEST_F(HitWindows, AWindowOnATurnedPageCoversTheTurnedLinkUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("turned.pdf");
  writeFile(path, makePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate 90 /Annots [4 0 R] >>",
                           "<< /Type /Annot /Subtype /Link /Rect [100 200 300 250] /Dest [5 0 R /Fit] >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}));
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr);
  COrvaloUnekView* view = file.view;
  ASSERT_TRUE(PumpUntil([&] { return windows(view).size() == 1; }, 10)) << windows(view).size();
  COrvaloHitWnd* window = windows(view)[0];
  EXPECT_EQ(window->GetDest().destKind, HIT_LINK_GOTO);
  EXPECT_EQ(window->GetDest().page, 1);
  // Where the link shows on the page as laid out now: a busy machine may show the frame before its
  // last resize, and the windows follow the layout at the next paint.
  auto wanted = [&] {
    const ViewRect page = view->GetLayout().ViewRectToClient(view->GetPageRect(0));
    const double s = page.Width() / 792.0;
    return wxRect(page.left + int(200 * s + 0.5), page.top + int(100 * s + 0.5), int(50 * s + 0.5), int(200 * s + 0.5));
  };
  const ViewRect page = view->GetLayout().ViewRectToClient(view->GetPageRect(0));
  ASSERT_GT(page.Width(), page.Height()) << "the page shows turned";
  PumpUntil([&] { return near(window->GetRect(), wanted()); }, 10);
  const wxRect want = wanted();
  EXPECT_TRUE(near(window->GetRect(), want)) << window->GetRect().x << "," << window->GetRect().y << " "
                                             << window->GetRect().width << "x" << window->GetRect().height << " want "
                                             << want.x << "," << want.y << " " << want.width << "x" << want.height;

  // A double click in the hand tool follows the link once: the toolkit sends the second click's
  // press before its double click, and that press's release follows nothing.
  view->SetMouseMode(MOUSE_MODE_HAND, false);
  const int before = file.doc->GetHistoryCount();
  for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP})
    send(window, type, wxPoint(2, 2));
  EXPECT_EQ(file.doc->GetHistoryCount(), before + 1);
  EXPECT_EQ(view->GetCurPageNum(), 1);
}

// What a window keeps of a destination: the zoom only for an XYZ fit above 0.0001, the name cut
// to 63 characters; without a destination the link's own kind.
TEST_F(HitWindows, TheDestinationAWindowKeepsUnderXvfb) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const struct {
    int fit;
    float zoom, kept;
  } cases[] = {{2, 0.00005f, 0.0f}, {2, 0.0001f, 0.0f}, {2, 1.5f, 1.5f}, {1, 1.5f, 0.0f}, {3, 2.0f, 0.0f}};
  for (const auto& c : cases) {
    COrvaloHitWnd window(0, nullptr, nullptr);
    ZPViewDest dest{};
    dest.destKind = 2;
    dest.fitKind = c.fit;
    dest.zoom = c.zoom;
    dest.page = 4;
    EXPECT_EQ(window.SetLink(&dest, nullptr), 1);
    EXPECT_EQ(window.GetDest().zoom, c.kept) << c.fit << " " << c.zoom;
    EXPECT_EQ(window.GetDest().page, 4);
  }
  {
    // A name that fills its field without an end is cut to 63 characters.
    COrvaloHitWnd window(0, nullptr, nullptr);
    ZPViewDest dest{};
    dest.destKind = 2;
    memset(dest.name, 'n', sizeof dest.name);
    window.SetLink(&dest, nullptr);
    EXPECT_EQ(strlen(window.GetDest().name), 63u);
  }
  COrvaloHitWnd first(0, nullptr, nullptr);
  COrvaloHitWnd second(0, &first, nullptr);
  EXPECT_EQ(first.GetNext(), &second) << "a window is linked after the one before it";
  EXPECT_EQ(first.GetDest().page, 0xFFFF) << "no page until a link is set";
  HitLinkSource source;
  source.kind = HIT_LINK_URI;
  source.target = "https://example.org";
  second.SetLink(nullptr, &source);
  EXPECT_EQ(second.GetDest().destKind, HIT_LINK_URI);
  EXPECT_EQ(second.GetSource().target, "https://example.org");
  first.SetNext(nullptr);
}

}  // namespace
