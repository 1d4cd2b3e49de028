// The thumbnail pane on a real frame under Xvfb: the frame's pane service shows it with its
// thumbnails loaded and hides it again (and the bookmarks, layers and comments panes); the page dialogs propose the pages selected in it; its
// tool bar and its "Pages" menu run the frame's page commands; a PDF file dropped on it goes
// into the document as pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "gui/controls/resource.h"
#include "gui/dialogs/pagedialogs.h"
#include "gui/features/ui/thumbnailpane.h"
#include "gui/gui_testutil.h"
#include "gui/shell/framedoc_testutil.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/doc_testfiles.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/cmdtarget.h"
#include "platform/gui/dialog.h"

namespace {

constexpr const char* kInner = "TAVELO_THUMBNAILS_WINDOW_TEST";

void Pump() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    wxMilliSleep(5);
  }
}

// What a page dialog showed when it came up: its title and the range it proposed.
struct Shown {
  std::string title, first, last;
};

void RunInner() {
  FrameWithDocument w;
  CMainFrame* frame = w.frame;
  const std::string file = doctest::textPagesPdf(w.dir, "five.pdf", 5);
  const std::string two = doctest::textPagesPdf(w.dir, "two.pdf", 2);
  ASSERT_FALSE(file.empty() || two.empty()) << "reportlab is missing";
  ASSERT_TRUE(w.Open(file, "five"));
  auto* pane = dynamic_cast<ThumbnailPane*>(frame->FindPaneWindow("Thumbnails"));
  ASSERT_NE(pane, nullptr);
  auto shown = [&] { return frame->GetAuiManager().GetPane("Thumbnails").IsShown(); };

  // Hiding a hidden pane leaves it so; showing it loads the active document's thumbnails.
  EXPECT_FALSE(frame->ShowThumbnailsPane(true));
  EXPECT_FALSE(shown());
  EXPECT_TRUE(frame->ShowThumbnailsPane(false));
  EXPECT_TRUE(shown());
  EXPECT_EQ(pane->Records().size(), 5u);
  EXPECT_EQ(pane->GetDocument(), w.doc);
  EXPECT_TRUE(PumpUntil([&] { return pane->RenderedCount() == 5; }, 60)) << pane->RenderedCount();
  EXPECT_TRUE(frame->ShowThumbnailsPane(false));  // shown already
  EXPECT_TRUE(shown());

  // The other panes of the service answer alike: their visibility before, or the show's result.
  const struct {
    const char* name;
    bool (CMainFrame::*show)(bool);
  } services[] = {{"Bookmarks", &CMainFrame::ShowBookmarksPane},
                  {"Layers", &CMainFrame::ShowLayersPane},
                  {"Comments", &CMainFrame::ShowCommentsPane}};
  for (const auto& service : services) {
    const auto visible = [&] { return frame->GetAuiManager().GetPane(service.name).IsShown(); };
    EXPECT_FALSE((frame->*service.show)(true)) << service.name;
    EXPECT_FALSE(visible()) << service.name;
    EXPECT_TRUE((frame->*service.show)(false)) << service.name;
    EXPECT_TRUE(visible()) << service.name;
    EXPECT_TRUE((frame->*service.show)(false)) << service.name;
    EXPECT_TRUE((frame->*service.show)(true)) << service.name;
    EXPECT_FALSE(visible()) << service.name;
  }

  // Pages 2 to 4 selected in the pane are what every page dialog proposes.
  ThumbnailList* list = pane->GetList();
  list->DeselectAll();
  for (size_t i = 1; i <= 3; i++) list->Select(i, true);
  int32_t first = 0, last = 0;
  ASSERT_TRUE(frame->GetThumbnailSelection(first, last));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 3);
  std::vector<Shown> dialogs;
  SetModalHook([&](CDialog& dialog) {
    Shown s{dialog.GetTitle().utf8_string(), "", ""};
    if (auto* range = dynamic_cast<PageRangeDialog*>(&dialog); range && range->GetFirstEdit()) {
      s.first = range->GetFirstEdit()->GetValue().utf8_string();
      s.last = range->GetLastEdit()->GetValue().utf8_string();
    }
    dialogs.push_back(s);
    return int(IDCANCEL);
  });
  const struct {
    unsigned id;
    const char* title;
  } commands[] = {{ID_DOCUMENT_DELETEPAGES, "Delete Pages"}, {ID_DOCUMENT_EXTRACTPAGES, "Extract Pages"},
                  {ID_DOCUMENT_ROTATEPAGES, "Rotate Pages"}, {ID_DOCUMENT_RESIZEPAGES, "Resize Pages"},
                  {ID_DOCUMENT_REORDERPAGES, "Re-order Pages"}, {ID_DOCUMENT_REMOVECROP, "Remove Crop"},
                  {ID_AUTOCROP, "Auto Crop"}, {ID_PAGES_MARGINS, "Page Margins"}};
  for (const auto& c : commands) {
    dialogs.clear();
    EXPECT_TRUE(frame->RunCommand(c.id)) << c.title;
    ASSERT_EQ(dialogs.size(), 1u) << c.title;
    EXPECT_EQ(dialogs[0].title, c.title);
    EXPECT_EQ(dialogs[0].first + "-" + dialogs[0].last, "2-4") << c.title;
  }
  // Hidden, its selection is none of the dialogs' business: the current page is proposed.
  EXPECT_TRUE(frame->ShowThumbnailsPane(true));
  EXPECT_FALSE(shown());
  EXPECT_FALSE(frame->GetThumbnailSelection(first, last));
  EXPECT_EQ(first, -1);
  dialogs.clear();
  EXPECT_TRUE(frame->RunCommand(ID_DOCUMENT_ROTATEPAGES));
  ASSERT_EQ(dialogs.size(), 1u);
  const std::string current = std::to_string(w.view->GetCurPageNum() + 1);
  EXPECT_EQ(dialogs[0].first + "-" + dialogs[0].last, current + "-" + current);
  EXPECT_TRUE(frame->ShowThumbnailsPane(false));
  EXPECT_TRUE(PumpUntil([&] { return pane->Records().size() == 5; }, 10));

  // The tool bar's buttons and the "Pages" menu's entries run the frame's page commands. The
  // selection follows the page shown, and pages 4 and 5 are then selected.
  ASSERT_TRUE(w.view->GoToPageNum(5));
  EXPECT_TRUE(PumpUntil([&] { return list->SelectedItems() == std::vector<int32_t>{4}; }, 10));
  Pump();
  list->Select(3, true);
  // A pane made wider draws larger pictures again, and keeps the selection.
  const int32_t picture = pane->Geometry().picture;
  pane->SetSize(pane->GetSize().x + 80, pane->GetSize().y);
  EXPECT_TRUE(PumpUntil([&] { return pane->Geometry().picture != picture; }, 10));
  Pump();
  EXPECT_EQ(list->SelectedItems(), (std::vector<int32_t>{3, 4}));
  wxToolBar* bar = pane->GetToolBar();
  ASSERT_NE(bar, nullptr);
  const struct {
    unsigned id;
    const char* title;  // null: a file chooser first, which the test leaves alone
  } tools[] = {{ID_DOCUMENT_ROTATEPAGES, "Rotate Pages"}, {ID_DOCUMENT_EXTRACTPAGES, "Extract Pages"},
               {ID_DOCUMENT_DELETEPAGES, "Delete Pages"}, {ID_PAGES_REPLACE, nullptr}};
  for (const auto& t : tools) {
    dialogs.clear();
    const int toolId = CommandToWxId(t.id);
    ASSERT_NE(bar->FindById(toolId), nullptr) << t.id;
    Pump();  // the bar's enabling
    EXPECT_TRUE(bar->GetToolEnabled(toolId)) << t.id;
    if (!t.title) continue;
    wxCommandEvent click(wxEVT_TOOL, toolId);
    click.SetEventObject(bar);
    bar->ProcessWindowEvent(click);
    ASSERT_EQ(dialogs.size(), 1u) << t.id;
    EXPECT_EQ(dialogs[0].title, t.title);
    EXPECT_EQ(dialogs[0].first + "-" + dialogs[0].last, "4-5") << t.id;
  }
  std::unique_ptr<wxMenu> menu = ThumbnailPane::NewPagesMenu();
  const std::vector<std::pair<unsigned, const char*>> entries = {
      {ID_DOCUMENT_EXTRACTPAGES, "Extract Pages"}, {ID_DOCUMENT_DELETEPAGES, "Delete Pages"},
      {ID_DOCUMENT_ROTATEPAGES, "Rotate Pages"}, {ID_DOCUMENT_RESIZEPAGES, "Resize Pages"},
      {ID_DOCUMENT_REORDERPAGES, "Re-order Pages"}};
  for (const auto& [id, title] : entries) {
    ASSERT_NE(menu->FindItem(CommandToWxId(id)), nullptr) << id;
    dialogs.clear();
    EXPECT_TRUE(ThumbnailPane::RunPagesMenuChoice(CommandToWxId(id))) << id;
    ASSERT_EQ(dialogs.size(), 1u) << id;
    EXPECT_EQ(dialogs[0].title, title);
    EXPECT_EQ(dialogs[0].first + "-" + dialogs[0].last, "4-5") << id;
  }
  EXPECT_EQ(w.doc->GetPageCount(), 5) << "every dialog was cancelled";

  // A PDF dropped on the list goes in as pages (the insert dialog answered with OK); a folder and
  // a file that is no PDF are left alone.
  SetModalHook([&](CDialog& dialog) {
    dialogs.push_back({dialog.GetTitle().utf8_string(), "", ""});
    return int(IDOK);
  });
  dialogs.clear();
  auto* target = dynamic_cast<wxFileDropTarget*>(list->GetDropTarget());
  ASSERT_NE(target, nullptr);
  writeFile(w.dir.file("notes.txt"), "no pages");
  wxArrayString names;
  names.Add(wxString::FromUTF8(w.dir.path));
  names.Add(wxString::FromUTF8(w.dir.file("notes.txt")));
  names.Add(wxString::FromUTF8(two));
  EXPECT_TRUE(target->OnDropFiles(10, 10, names));
  EXPECT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(w.doc->GetPageCount(), 7);
  EXPECT_TRUE(PumpUntil([&] { return pane->Records().size() == 7; }, 10)) << pane->Records().size();
  SetModalHook(nullptr);

  // The document closes without offering to save.
  w.doc->SetModifiedFlag(false);
}

}  // namespace

TEST(ThumbnailsWindow, TheServiceTheProposedRangeTheBarTheMenuAndADrop) {
  if (IsInnerDisplayRun(kInner)) return RunInner();
  ExpectPassesUnderXvfb(kInner, "ThumbnailsWindow.TheServiceTheProposedRangeTheBarTheMenuAndADrop");
}
