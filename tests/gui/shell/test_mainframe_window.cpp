// The main frame as a real window under Xvfb: its bars in their rows, its hidden panes, its status
// bar, the route of update requests, and the list of document windows. The test starts itself
// again under xvfb-run, where the inner run makes the frame in-process.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "gui/shell/childfrm.h"
#include "gui/shell/mainfrm.h"
#include "gui/controls/resource.h"
#include "gui/shell/statusbar.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "tool_testutil.h"
#include "gui/gui_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_FRAME_WINDOW_TEST";

void Pump() {
  for (int i = 0; i < 10; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
}

const FrameBarState* Bar(const std::vector<FrameBarState>& bars, const char* name) {
  for (const auto& b : bars)
    if (b.name == name) return &b;
  return nullptr;
}

bool Enabled(CMainFrame* frame, unsigned id) {
  CCmdUIState state(id);
  state.enabled = false;
  frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state);
  return state.enabled;
}

// The checks, in a process that has a display.
void RunInner() {
  int argc = 1;
  char name[] = "gui_shell_tests";
  char* argv[] = {name, nullptr};
  wxApp::SetInstance(new wxApp);
  ASSERT_TRUE(wxEntryStart(argc, argv));
  ASSERT_TRUE(wxTheApp->CallOnInit() || true);

  auto* frame = new CMainFrame;
  ASSERT_TRUE(frame->LoadFrame());
  EXPECT_EQ(GetMainFrame(), frame);
  EXPECT_GE(frame->InitialSetup(), 0);
  frame->ActivateFrame(true);
  EXPECT_FALSE(frame->IsShown()) << "hidden until the start-up sequence allows it";
  frame->SetStartupShown();
  frame->ActivateFrame(true);
  Pump();
  EXPECT_TRUE(frame->IsShown());

  EXPECT_EQ(frame->GetMenuTitles(),
            (std::vector<wxString>{"File", "Edit", "View", "Document", "Tools", "Window", "Help"}));

  // The bars of the default layout: three in one top row (left to right), the text format bar in
  // the row below, the navigation bar at the bottom; the others exist hidden.
  const auto bars = frame->GetBarStates();
  ASSERT_EQ(bars.size(), 13u);
  std::vector<wxString> shown;
  for (const auto& b : bars)
    if (b.shown) shown.push_back(b.name);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<wxString>{"NavBar", "PagesBar", "StdBar", "TextFormatBar", "ToolBar"}));
  const FrameBarState *pages = Bar(bars, "PagesBar"), *edit = Bar(bars, "ToolBar"), *std = Bar(bars, "StdBar"),
                      *text = Bar(bars, "TextFormatBar"), *nav = Bar(bars, "NavBar");
  ASSERT_TRUE(pages && edit && std && text && nav);
  EXPECT_TRUE(pages->top && text->top && !nav->top);
  EXPECT_EQ(pages->row, edit->row);
  EXPECT_EQ(edit->row, std->row);
  EXPECT_EQ(text->row, pages->row + 1);
  EXPECT_EQ(std->commands, (std::vector<unsigned>{57601, 57603, 57604, 57607, 3395, 3020, 3396, 4514, 4515, 4516}));
  // On the screen: the row of the standard bar above the text format bar, the bars of one row
  // left to right, the navigation bar below both.
  wxWindow* stdWin = frame->FindBarByName("StdBar");
  wxWindow* editWin = frame->FindBarByName("ToolBar");
  wxWindow* pagesWin = frame->FindBarByName("PagesBar");
  wxWindow* textWin = frame->FindBarByName("TextFormatBar");
  wxWindow* navWin = frame->FindBarByName("NavBar");
  ASSERT_TRUE(stdWin && editWin && pagesWin && textWin && navWin);
  EXPECT_EQ(stdWin->GetPosition().y, pagesWin->GetPosition().y);
  EXPECT_LT(pagesWin->GetPosition().x, editWin->GetPosition().x);
  EXPECT_LT(editWin->GetPosition().x, stdWin->GetPosition().x);
  EXPECT_LT(stdWin->GetPosition().y, textWin->GetPosition().y);
  EXPECT_GT(navWin->GetPosition().y, textWin->GetPosition().y + textWin->GetSize().y);

  // Every button of the bars shown by default has an icon (the theme's or the program's own, no
  // placeholder tile), and the navigation boxes are wide enough for their longest texts.
  for (const auto& b : bars) {
    if (!b.shown) continue;
    for (unsigned id : b.commands) {
      if (id == IDC_NAV_ZOOMLIST || id == ID_PAGE_BOX) continue;
      EXPECT_TRUE(CommandIconBitmap(id, frame->FromDIP(wxSize(18, 18))).IsOk()) << b.name << " " << id;
    }
  }
  ASSERT_TRUE(frame->GetZoomBox() && frame->GetPageBox());
  EXPECT_GE(frame->GetZoomBox()->GetSize().x, frame->GetZoomBox()->GetSizeFromText("1600%").x);
  // The page box: the text, the entry's frame and its padding.
  EXPECT_GE(frame->GetPageBox()->GetSize().x, frame->GetPageBox()->GetTextExtent("1056 / 1056").x + frame->FromDIP(16));

  // The document tabs are the one centre pane.
  int centre = 0;
  const wxAuiPaneInfoArray& all = frame->GetAuiManager().GetAllPanes();
  for (size_t i = 0; i < all.GetCount(); ++i) centre += all[i].dock_direction == wxAUI_DOCK_CENTER;
  EXPECT_EQ(centre, 1);
  EXPECT_TRUE(frame->GetAuiManager().GetPane(frame->GetNotebook()).IsOk());

  // Seven panes, hidden until asked for; showing one works by name.
  const auto panes = frame->GetPaneStates();
  ASSERT_EQ(panes.size(), 7u);
  for (const auto& p : panes) EXPECT_FALSE(p.shown) << p.name;
  EXPECT_TRUE(frame->ShowBarOrPane("Thumbnails", true));
  EXPECT_TRUE(frame->GetPaneStates()[5].shown);
  EXPECT_FALSE(frame->ShowBarOrPane("NoSuchPane", true));

  // The status bar starts with indicator set 0: eight panes.
  ASSERT_NE(frame->GetMainStatusBar(), nullptr);
  EXPECT_EQ(frame->GetStatusTexts().size(), 8u);
  // The pointer resting on each pane shows that pane's tip, without a toolkit assertion.
  static int assertions = 0;
  const wxAssertHandler_t handler = wxSetAssertHandler(
      [](const wxString&, int, const wxString&, const wxString&, const wxString&) { ++assertions; });
  CMainStatusBar* status = frame->GetMainStatusBar();
  wxString pageSizeTip;
  for (int field = 0; field < status->GetFieldsCount(); ++field) {
    wxRect rect;
    ASSERT_TRUE(status->GetFieldRect(field, rect));
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(rect.GetPosition() + rect.GetSize() / 2);
    motion.SetEventObject(status);
    status->ProcessWindowEvent(motion);
    if (status->GetPaneIds()[size_t(field)] == STATUS_PANE_PAGE_SIZE) pageSizeTip = status->GetToolTipText();
  }
  wxSetAssertHandler(handler);
  EXPECT_EQ(assertions, 0);
  EXPECT_EQ(pageSizeTip, "Page Size");

  // Update requests through the real event: the exit command has a handler and stays enabled; an
  // id that nothing handles is disabled.
  wxUpdateUIEvent exitUpdate(CommandToWxId(57665));
  frame->ProcessWindowEvent(exitUpdate);
  EXPECT_TRUE(exitUpdate.GetSetEnabled() && exitUpdate.GetEnabled());
  wxUpdateUIEvent unknownUpdate(28000);
  frame->ProcessWindowEvent(unknownUpdate);
  EXPECT_TRUE(unknownUpdate.GetSetEnabled() && !unknownUpdate.GetEnabled());
  EXPECT_TRUE(Enabled(frame, 57665));
  EXPECT_FALSE(Enabled(frame, 28000));

  // Document windows: the tab order, the active one, the Window menu's list, the preset window.
  auto* one = new COEMChildFrame;
  ASSERT_TRUE(one->Create(frame, "One"));
  auto* two = new COEMChildFrame;
  ASSERT_TRUE(two->Create(frame, "Two & More"));
  Pump();
  EXPECT_EQ(frame->GetWindowTitles(), (std::vector<wxString>{"One", "Two & More"}));
  EXPECT_EQ(frame->GetActiveMdiWindow(), two);
  EXPECT_EQ(frame->GetActiveMdiWindow(two), one) << "the window that becomes active when two closes";
  EXPECT_EQ(frame->GetNextMdiWindow(one), two);
  EXPECT_EQ(frame->GetNextMdiWindow(two), nullptr);
  wxMenuBar* menus = frame->GetMenuBar();
  wxMenuItem* entry = menus->FindItem(int(ID_FRAME_WINDOW_FIRST + 1));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetItemLabelText(), "2 Two & More");
  EXPECT_TRUE(entry->IsChecked());
  // Look-ups through the windows' views and documents, with a preset view of a background window.
  auto* docOne = new COrvaloUnekDoc;
  auto* viewOne = new COrvaloUnekView;
  viewOne->SetDocument(docOne);
  viewOne->SetFrame(one);
  one->SetActiveViewNow(viewOne);
  auto* docTwo = new COrvaloUnekDoc;
  auto* viewTwo = new COrvaloUnekView;
  viewTwo->SetDocument(docTwo);
  viewTwo->SetFrame(two);
  two->SetActiveViewNow(viewTwo);
  docTwo->SetPathName("/tmp/two.pdf", false);
  EXPECT_EQ(GetFrameDoc(frame), docTwo);
  EXPECT_EQ(GetFrameView(frame), viewTwo);
  wxString path;
  EXPECT_TRUE(frame->GetDocPath(path));
  EXPECT_EQ(path, "/tmp/two.pdf");
  EXPECT_FALSE(frame->IsActiveDocLoaded()) << "nothing loads in this version";
  EXPECT_FALSE(frame->NoSystemFonts());
  SkipActiveViewPaints(1);
  EXPECT_EQ(viewTwo->GetSkipPaints(), 1);
  SetResetPresetActiveMdiWindowOrView(frame, viewOne, true);
  EXPECT_EQ(GetFrameDoc(frame), docOne);
  EXPECT_EQ(GetFrameView(frame), viewOne);
  SetResetPresetActiveMdiWindowOrView(frame, nullptr, true);  // a null push changes nothing
  EXPECT_EQ(GetFrameDoc(frame), docOne);
  SetResetPresetActiveMdiWindowOrView(frame, nullptr, false);
  SetResetPresetActiveMdiWindowOrView(frame, viewOne, false);
  EXPECT_EQ(GetFrameDoc(frame), docTwo);
  EXPECT_EQ(frame->GetPresetDepth(), 0);
  docTwo->SetClosing(true);
  EXPECT_EQ(GetFrameDoc(frame), nullptr) << "a closing document is never the frame's";
  EXPECT_FALSE(frame->GetDocPath(path));
  EXPECT_TRUE(path.empty());
  // The views go before their windows; each makes its window forget it (and takes its document
  // with it).
  delete viewOne;
  EXPECT_EQ(one->GetActiveView(), nullptr);
  delete viewTwo;
  EXPECT_EQ(two->GetActiveView(), nullptr);
  EXPECT_EQ(GetFrameDoc(frame), nullptr);

  EXPECT_TRUE(frame->ActivateMdiWindow(0));
  EXPECT_EQ(frame->GetActiveMdiWindow(), one);
  EXPECT_FALSE(frame->ActivateMdiWindow(2));

  // A preset window answers the look-ups until it closes; the pop then restores none.
  frame->PresetStack().Push(two, nullptr);
  EXPECT_EQ(frame->GetActiveMdiWindow(), two);
  EXPECT_EQ(frame->GetActiveMdiWindow(two), one);
  two->Close(true);
  Pump();
  EXPECT_EQ(frame->GetWindowTitles(), (std::vector<wxString>{"One"}));
  EXPECT_EQ(frame->GetActiveMdiWindow(), one);
  frame->PresetStack().Pop();
  EXPECT_EQ(frame->PresetStack().PresetWindow(), nullptr);
  EXPECT_EQ(frame->GetPresetDepth(), 0);
  EXPECT_EQ(menus->FindItem(int(ID_FRAME_WINDOW_FIRST + 1)), nullptr);
  EXPECT_EQ(frame->GetActiveMdiWindow(one), nullptr) << "the only window has no successor";

  // Accelerators: the normal table, an unknown one, and back.
  EXPECT_EQ(SetAcceleratorTable(4242), 1001);
  EXPECT_EQ(frame->GetAccelTableId(), 4242);
  EXPECT_EQ(SetAcceleratorTable(1001), 4242);

  frame->Close(true);
  Pump();
  EXPECT_EQ(GetMainFrame(), nullptr);
  wxEntryCleanup();
}

}  // namespace

TEST(MainFrameWindow, BarsPanesStatusRoutingAndWindowsUnderXvfb) {
  if (IsInnerDisplayRun(kInner)) {
    RunInner();
    return;
  }
  ExpectPassesUnderXvfb(kInner, "MainFrameWindow.BarsPanesStatusRoutingAndWindowsUnderXvfb");
}
