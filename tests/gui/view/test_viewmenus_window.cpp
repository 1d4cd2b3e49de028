// The page view's right-click menus in a real window under Xvfb, reached as a user reaches them:
// xdotool right-clicks an empty place of the page with each tool and closes the menu with Escape,
// while the menu's items are read as it opens. The zoom tool shows none. An item of a sub-menu runs
// its frame command (View > Actual Size); the hand tool's last item makes the web addresses written in
// the page's text links, which a reader then lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "annots/zpannot.h"
#include "document/zppage.h"
#include "gui/annots/annotmaster.h"
#include "gui/gui_testutil.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewcontextmenu.h"
#include "pdf/zpserialise.h"
#include "pdf_bytes_testutil.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_VIEWMENUS_WINDOW_TEST";

// One page of 400 x 400 points with a line of text that holds a web address, and no annotation.
std::string textFile() {
  const std::string content = "BT /F1 12 Tf 40 300 Td (Read http://menus.example.org/page today.) Tj ET";
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}

// The labels of a menu's items, without their accelerator marks; sub-menus by their label.
std::vector<std::string> labels(wxMenu& menu) {
  std::vector<std::string> out;
  for (wxMenuItem* item : menu.GetMenuItems())
    if (!item->IsSeparator()) out.push_back(wxMenuItem::GetLabelText(item->GetItemLabel()).ToStdString());
  return out;
}

wxMenu* subMenu(wxMenu& menu, const std::string& label) {
  for (wxMenuItem* item : menu.GetMenuItems())
    if (item->GetSubMenu() && wxMenuItem::GetLabelText(item->GetItemLabel()).ToStdString() == label)
      return item->GetSubMenu();
  return nullptr;
}

class ViewMenusWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(900, 700)); }
  void TearDown() override { SetViewContextMenuObserver(nullptr); }

  // Right-clicks the page at the page point (x, y) and types keys (xdotool names) into what opens,
  // while the events are pumped here; true once xdotool has done it all.
  bool rightClickAndType(COrvaloUnekView& view, float x, float y, const std::string& keys) {
    const ViewPoint at = view.GetLayout().ViewToClient(view.GetLayout().CurPageToScreenPoint(ZPPoint{x, y}));
    const wxPoint screen = view.GetCanvas()->ClientToScreen(wxPoint(at.x, at.y));
    const std::string done = dir.file("xdo-done-" + std::to_string(++runs_));
    run("(xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y) +
        " sleep 0.3 click 3 sleep 1 key " + keys + " sleep 0.3; touch " + q(done) + ") >/dev/null 2>&1 &");
    const bool finished = PumpUntil([&] { return exists(done); }, 30);
    PumpUntil([] { return false; }, 0.5);
    return finished;
  }

 private:
  int runs_ = 0;
};

TEST_F(ViewMenusWindow, EachToolShowsItsMenuAndTheHandMenuLinksTheWebAddressesOfThePage) {
  if (!doctest::OnTheDisplay(kInner)) return;
  if (!have("xdotool")) GTEST_SKIP() << "xdotool is needed";
  const std::string path = dir.file("text.pdf");
  writeFile(path, textFile());
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekView& view = *file.view;
  view.GoToPage(0, 1);
  ASSERT_EQ(view.SetZoom(1.0, ZOOM_FIT_PAGE), 0);
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }, 30));

  int shown = 0, menuId = 0;
  std::vector<std::string> top, sub;
  SetViewContextMenuObserver([&](int id, wxMenu& menu) {
    shown++;
    menuId = id;
    top = labels(menu);
    const char* inner = id == VIEW_MENU_HAND ? "Pages" : id == VIEW_MENU_OBJECT ? "Arrange" : id == VIEW_MENU_TEXT ? "Style"
                                                                                                               : "Built In";
    wxMenu* s = subMenu(menu, inner);
    sub = s ? labels(*s) : std::vector<std::string>{};
  });
  struct Case {
    int mode;
    int menu;
    std::vector<std::string> first;  // the first items
    std::string subItem;             // one item of its sub-menu
  };
  const Case cases[] = {
      {MOUSE_MODE_HAND, VIEW_MENU_HAND, {"Place PDF....", "Export", "Document", "Pages", "View"}, "Insert From Document..."},
      {MOUSE_MODE_OBJECT, VIEW_MENU_OBJECT, {"Cut", "Copy", "Paste", "Paste In Original Position", "Select All", "Delete Selection", "Align", "Arrange"}, "Bring to Front"},
      {MOUSE_MODE_TEXT_EDIT, VIEW_MENU_TEXT, {"Cut", "Copy", "Paste", "Insert Special", "Select All", "Fonts...", "Style", "Align"}, "Bold"},
      {MOUSE_MODE_TEXT_PLUS, VIEW_MENU_TEXT, {"Cut", "Copy", "Paste", "Insert Special"}, "Italic"},
      {MOUSE_MODE_ANNOT_LAST, VIEW_MENU_STAMPS, {"User Defined", "Built In"}, "As Is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    view.SelectMouseMode(c.mode, false);
    PumpUntil([] { return false; }, 0.3);
    shown = 0;
    top.clear();
    sub.clear();
    ASSERT_TRUE(rightClickAndType(view, 200, 100, "Escape"));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(menuId, c.menu);
    ASSERT_GE(top.size(), c.first.size());
    EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + c.first.size()), c.first);
    EXPECT_NE(std::find(sub.begin(), sub.end(), c.subItem), sub.end()) << c.subItem;
  }
  // The zoom tool has no menu.
  view.SelectMouseMode(MOUSE_MODE_ZOOM, false);
  shown = 0;
  ASSERT_TRUE(rightClickAndType(view, 200, 100, "Escape"));
  EXPECT_EQ(shown, 0);
  EXPECT_FALSE(file.doc->IsModified());

  // A frame command from a sub-menu: View > Actual Size.
  view.SelectMouseMode(MOUSE_MODE_HAND, false);
  PumpUntil([] { return false; }, 0.3);
  ASSERT_NE(view.GetZoomMode(), ZOOM_ACTUAL_SIZE);
  ASSERT_TRUE(rightClickAndType(view, 200, 100, "Down Down Down Down Down Right Down Down Return"));
  EXPECT_TRUE(PumpUntil([&] { return view.GetZoomMode() == ZOOM_ACTUAL_SIZE; }, 10)) << view.GetZoomMode();
  ASSERT_EQ(view.SetZoom(1.0, ZOOM_FIT_PAGE), 0);
  ASSERT_TRUE(PumpUntil([&] { return view.IsFullyDrawn(); }, 30));

  // The hand tool's last item links the address in the text.
  view.SelectMouseMode(MOUSE_MODE_HAND, false);
  PumpUntil([] { return false; }, 0.3);
  ASSERT_TRUE(rightClickAndType(view, 200, 100, "Up Return"));
  ZPPage* page = zpDocGetPage(file.pdf, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(zpPageGetAnnotCount(page), 1);
  char* url = zpAnnotGetURL(zpPageGetAnnot(page, 0));
  ASSERT_NE(url, nullptr);
  EXPECT_STREQ(url, "http://menus.example.org/page");
  free(url);
  ZPRect rect{};
  ASSERT_EQ(zpAnnotGetRect(zpPageGetAnnot(page, 0), &rect), 0);
  // Over the address on its line: after "Read " at x 40, on the baseline at 300.
  EXPECT_GT(rect.left, 60);
  EXPECT_LT(rect.right, 300);
  EXPECT_LT(rect.bottom, 301);
  EXPECT_GT(rect.top, 305);
  zpPageRelease(page);
  EXPECT_TRUE(file.doc->IsModified());
  const std::string out = dir.file("linked.pdf");
  ASSERT_EQ(zpSerialise(out.c_str(), file.pdf, 0, 0, 0, 0, 0, nullptr, 0), 0) << dvkErrorGetMessage();
  if (have("pdfinfo")) {
    const ToolRun urls = run("pdfinfo -url " + q(out));
    EXPECT_NE(urls.out.find("   1  Annotation    http://menus.example.org/page"), std::string::npos) << urls.out;
  }
  if (have("qpdf")) EXPECT_EQ(run("qpdf --check " + q(out)).status, 0);
  // Again: the address is linked already, nothing more is made.
  int32_t made = -1;
  EXPECT_EQ(LinkPageWebAddresses(&view, 0, &made), 0);
  EXPECT_EQ(made, 0);
}

}  // namespace
