// The bookmarks pane in the program's frame under Xvfb: what an opened document's outline shows
// (a looping outline once, a deep one cut at the pane's depth), going to an entry with the
// history, renaming, a new bookmark after the focused one, deleting a parent with its selected
// child, the pane following a save's reload and letting go of a document that closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/aui/framemanager.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "annots/dvksynthbookmark.h"
#include "annots/zpbookmarks.h"
#include "gui/features/ui/bookmrkview.h"
#include "gui/features/ui/featurepanes.h"
#include "gui/features/ui/fontfilterdlg.h"
#include "gui/gui_testutil.h"
#include "gui/headings_testfile.h"
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf_bytes_testutil.h"
#include "platform/gui/dialog.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

namespace {

constexpr const char* kInner = "TAVELO_BOOKMARKS_WINDOW_TEST";

class BookmarksWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 800)); }
  COrvaloUnekBookMrkView* tree() {
    wxWindow* pane = world->frame->FindPaneWindow("Bookmarks");
    if (!pane) return nullptr;
    for (wxWindow* child : pane->GetChildren())
      if (auto* found = dynamic_cast<COrvaloUnekBookMrkView*>(child)) return found;
    return nullptr;
  }
  // "level title" of every entry as the pane shows it, joined by '|'.
  static std::string shown(COrvaloUnekBookMrkView* t) {
    std::string out;
    for (const BookmarkShown& e : t->GetShownItems())
      out += (out.empty() ? "" : "|") + std::to_string(e.level) + " " + e.title.utf8_string();
    return out;
  }
  // The same of the document's outline.
  static std::string outline(ZPDoc* pdf) {
    std::string out;
    zpBookmarkWalk(
        pdf,
        [](ZPObj* item, int32_t level, void* user) {
          char title[ZPBOOKMARK_TITLE_SIZE];
          zpBookmarkGetTitle(item, title);
          auto* text = static_cast<std::string*>(user);
          *text += (text->empty() ? "" : "|") + std::to_string(level) + " " + title;
          return 0;
        },
        &out);
    return out;
  }
  static wxTreeItemId find(COrvaloUnekBookMrkView* t, const wxString& title) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = t->GetFirstChild(t->GetRootItem(), cookie); item.IsOk(); item = t->GetNextItemInOrder(item))
      if (t->GetItemText(item) == title) return item;
    return wxTreeItemId();
  }
};

// Three pages; Alpha (page 1), Beta (page 3) holding Beta one (page 2, open), Gamma (page 2),
// whose Next leads back to Alpha.
std::string loopingOutline() {
  return makePdf({"<< /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                  "<< /Type /Outlines /First 7 0 R /Last 9 0 R /Count 4 >>",
                  "<< /Title (Alpha) /Parent 6 0 R /Next 8 0 R /Dest [3 0 R /XYZ 0 792 0] >>",
                  "<< /Title (Beta) /Parent 6 0 R /Prev 7 0 R /Next 9 0 R /First 10 0 R /Last 10 0 R /Count 1 "
                  "/Dest [5 0 R /Fit] >>",
                  "<< /Title (Gamma) /Parent 6 0 R /Prev 8 0 R /Next 7 0 R /Dest [4 0 R /Fit] >>",
                  "<< /Title (Beta one) /Parent 8 0 R /Dest [4 0 R /XYZ 0 500 0] >>"});
}

TEST(BookmarksDrag, TheTreeScrollsFasterTheFurtherThePointerIsBeyondAnEdge) {
  // A client area from 0 to 200; the pointer's y, then k and the direction.
  struct Case {
    int y, every, direction;
  } cases[] = {
      {100, 0, 0}, {10, 0, 0},  {190, 0, 0},  {5, 6, -1},  {-30, 4, -1},
      {-80, 2, -1}, {-100, 1, -1}, {-500, 1, -1}, {195, 6, 1}, {290, 1, 1},
  };
  for (const Case& c : cases) {
    int direction = 0;
    EXPECT_EQ(BookmarkDragScrollEvery(c.y, 0, 200, &direction), c.every) << c.y;
    EXPECT_EQ(direction, c.direction) << c.y;
  }
}

TEST_F(BookmarksWindow, AnOutlineIsShownFollowedRenamedExtendedAndCutDown) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("outline.pdf");
  writeFile(path, loopingOutline());
  COrvaloUnekBookMrkView* t = tree();
  ASSERT_NE(t, nullptr);
  {
    doctest::OpenedFile file(path, true);
    ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
    COrvaloUnekView* view = file.view;
    COrvaloUnekDoc* doc = file.doc;
    auto pageShown = [&](const std::string& text) {
      return PumpUntil([&] { return view->GetPageNumberText() == text; }, 5);
    };
    // Opening fills the pane; the loop back to Alpha ends the top level.
    EXPECT_EQ(t->GetOwnerView(), view);
    EXPECT_EQ(shown(t), "0 Alpha|0 Beta|1 Beta one|0 Gamma");
    EXPECT_TRUE(t->IsExpanded(find(t, "Beta"))) << "an item open in the file is expanded";

    // Going to an entry keeps the position left in the history.
    ASSERT_TRUE(pageShown("1 / 3"));
    const int kept = doc->GetHistoryCount();
    t->GoToBookmark(find(t, "Beta"));
    EXPECT_TRUE(pageShown("3 / 3")) << view->GetPageNumberText();
    EXPECT_EQ(doc->GetHistoryCount(), kept + 1);
    doc->HistoryBack();
    EXPECT_TRUE(pageShown("1 / 3")) << view->GetPageNumberText();
    EXPECT_FALSE(doc->IsModified()) << "going somewhere changes nothing";

    // Renaming goes to the document at once.
    EXPECT_EQ(t->RenameBookmark(find(t, "Beta"), wxString::FromUTF8("Beta \u00e9t\u00e9")), 0);
    EXPECT_EQ(outline(file.pdf), "0 Alpha|0 Beta \u00e9t\u00e9|1 Beta one|0 Gamma");
    EXPECT_TRUE(doc->IsModified());

    // A new bookmark follows the focused item in the tree and in the document.
    t->SetFocusedItem(find(t, "Alpha"));
    EXPECT_EQ(t->NewBookmark(), 0);
    EXPECT_EQ(shown(t), "0 Alpha|0 New Bookmark|0 Beta \u00e9t\u00e9|1 Beta one|0 Gamma");
    EXPECT_EQ(outline(file.pdf), shown(t));

    // A selected parent and its selected child: the parent's subtree goes once. The question is
    // answered first No, then Yes.
    t->UnselectAll();
    t->SelectItem(find(t, wxString::FromUTF8("Beta \u00e9t\u00e9")));
    t->SelectItem(find(t, "Beta one"));
    ASSERT_EQ(t->GetSelectedItems(false).size(), 1u);
    ASSERT_EQ(t->GetSelectedItems(true).size(), 2u);
    std::vector<int> answers = {40146, 1};
    SetModalHook([&answers](CDialog&) {
      const int answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
    EXPECT_EQ(t->DeleteSelectedBookmarks(), 0);
    EXPECT_EQ(outline(file.pdf), "0 Alpha|0 New Bookmark|0 Beta \u00e9t\u00e9|1 Beta one|0 Gamma") << "Cancel keeps them";
    EXPECT_EQ(t->DeleteSelectedBookmarks(), 0);
    SetModalHook(nullptr);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(shown(t), "0 Alpha|0 New Bookmark|0 Gamma");
    EXPECT_EQ(outline(file.pdf), shown(t));

    // A save loads the document again: the pane shows the outline of the one loaded now.
    SetModalHook([](CDialog&) { return int(wxID_OK); });
    const bool saved = doc->OnSaveDocument(wxString::FromUTF8(dir.file("saved.pdf")));
    SetModalHook(nullptr);
    ASSERT_TRUE(saved) << dvkErrorGetMessage();
    EXPECT_TRUE(t->Shows(view));
    EXPECT_EQ(shown(t), "0 Alpha|0 New Bookmark|0 Gamma");
    EXPECT_EQ(outline(doc->GetPdfDoc()), shown(t));
  }
  // The closed document's items are gone with it.
  EXPECT_EQ(t->GetOwnerView(), nullptr);
  EXPECT_EQ(t->GetCount(), 0u);
}

TEST_F(BookmarksWindow, MovesKeepTheTreeAndTheDocumentTogetherAndNeverIntoThemselves) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // The looping file without its loop.
  std::string pdf = loopingOutline();
  const size_t loop = pdf.find("/Next 7 0 R");
  ASSERT_NE(loop, std::string::npos);
  pdf.replace(loop, 11, "           ");
  const std::string path = dir.file("outline.pdf");
  writeFile(path, pdf);
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekBookMrkView* t = tree();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(shown(t), "0 Alpha|0 Beta|1 Beta one|0 Gamma");
  std::vector<std::string> messages;
  doctest::KeepMessages(messages);

  // Each step moves the items named after (or into) the target; then the result and the outline.
  struct Step {
    std::vector<const char*> items;
    const char* target;
    bool after;
    int result;
    const char* outline;
  } steps[] = {
      {{"Beta"}, "Beta one", true, DVK_ERR_INVALID_ARG, "0 Alpha|0 Beta|1 Beta one|0 Gamma"},
      {{"Beta"}, "Beta", false, 0, "0 Alpha|0 Beta|1 Beta one|0 Gamma"},
      {{"Beta one"}, "Beta", false, 0, "0 Alpha|0 Beta|1 Beta one|0 Gamma"},
      {{"Beta one"}, "Beta", true, 0, "0 Alpha|0 Beta|0 Beta one|0 Gamma"},
      {{"Alpha", "Gamma"}, "Beta", false, 0, "0 Beta|1 Alpha|1 Gamma|0 Beta one"},
      {{"Beta one"}, "Gamma", true, 0, "0 Beta|1 Alpha|1 Gamma|1 Beta one"},
  };
  for (const Step& step : steps) {
    std::vector<wxTreeItemId> items;
    for (const char* title : step.items) items.push_back(find(t, title));
    EXPECT_EQ(t->MoveBookmarks(items, find(t, step.target), step.after), step.result) << step.items[0];
    EXPECT_EQ(outline(file.pdf), step.outline) << step.items[0] << " to " << step.target;
    EXPECT_EQ(shown(t), step.outline);
  }
  // The moved items end selected; a refused move asks nothing and says nothing.
  EXPECT_EQ(t->GetSelectedItems(true).size(), 1u);
  EXPECT_EQ(t->GetItemText(t->GetSelectedItems(true).front()), "Beta one");
  EXPECT_TRUE(messages.empty());
  SetMessageBoxHook(nullptr);
}

TEST_F(BookmarksWindow, ADeepOutlineIsShownNoDeeperThanThePaneGoes) {
  if (!doctest::OnTheDisplay(kInner)) return;
  // 200 items, each the only child of the one before.
  constexpr int kDepth = 200;
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                      "<< /Type /Outlines /First 5 0 R /Last 5 0 R >>"};
  for (int i = 0; i < kDepth; i++) {
    const int self = 5 + i;
    std::string item = "<< /Title (L" + std::to_string(i) + ") /Parent " + std::to_string(self - 1) + " 0 R";
    if (i + 1 < kDepth) item += " /First " + std::to_string(self + 1) + " 0 R /Last " + std::to_string(self + 1) + " 0 R";
    objects.push_back(item + " /Dest [3 0 R /Fit] >>");
  }
  const std::string path = dir.file("deep.pdf");
  writeFile(path, makePdf(objects));
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekBookMrkView* t = tree();
  ASSERT_NE(t, nullptr);
  const std::vector<BookmarkShown> entries = t->GetShownItems();
  ASSERT_EQ(entries.size(), size_t(kDepth));
  int deepest = 0;
  for (const BookmarkShown& e : entries) deepest = std::max(deepest, e.level);
  EXPECT_EQ(deepest, 64);
  EXPECT_EQ(entries.back().title, "L199");
}

TEST_F(BookmarksWindow, TheViewCommandShowsAndHidesThePaneAndHidingGivesThePageTheKeys) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("outline.pdf");
  writeFile(path, loopingOutline());
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  wxAuiPaneInfo& pane = world->frame->GetAuiManager().GetPane("Bookmarks");
  ASSERT_TRUE(pane.IsOk());
  const bool before = pane.IsShown();
  for (bool shown : {!before, before, !before}) {
    world->frame->OnCmdMsg(ID_VIEW_BOOKMARKS, CN_COMMAND, nullptr);
    EXPECT_EQ(pane.IsShown(), shown);
    if (!shown) {
      EXPECT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == file.view->GetCanvas(); }, 5));
    }
  }
}


// The pane's tool bar: its commands wait for a document (Delete Bookmark for a selection too); the
// font filters open on "All fonts" and, with no font at the caret, cannot add one, and their OK
// leaves the document without filters.
TEST_F(BookmarksWindow, ThePaneCommandsWaitForADocumentAndTheFontFiltersStartWithAllFonts) {
  if (!doctest::OnTheDisplay(kInner)) return;
  wxWindow* pane = world->frame->FindPaneWindow("Bookmarks");
  ASSERT_NE(pane, nullptr);
  for (int command : {3424, 4650, int(ID_AUTO_BOOKMARKS), int(ID_FIND_REP_BOOKMARKS)})
    EXPECT_FALSE(BookmarksPaneCommandEnabled(pane, command)) << command << " without a document";
  const std::string path = dir.file("headings.pdf");
  writeFile(path, headingsWithoutOutline());
  doctest::OpenedFile file(path, true);
  ASSERT_NE(file.pdf, nullptr) << dvkErrorGetMessage();
  COrvaloUnekBookMrkView* t = tree();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(shown(t), "");
  for (int command : {3424, 4650, int(ID_AUTO_BOOKMARKS), int(ID_FIND_REP_BOOKMARKS)})
    EXPECT_TRUE(BookmarksPaneCommandEnabled(pane, command)) << command;
  EXPECT_FALSE(BookmarksPaneCommandEnabled(pane, 3425)) << "nothing selected";

  bool opened = false;
  SetModalHook([&opened](CDialog& dialog) {
    auto* filters = dynamic_cast<CFontFilter*>(&dialog);
    if (!filters) return int(wxID_CANCEL);
    opened = true;
    EXPECT_EQ(filters->GetList()->GetItemCount(), 1);
    EXPECT_EQ(filters->GetList()->GetItemText(0).utf8_string(), FontFilterAllFontsText());
    EXPECT_EQ(filters->GetCurrentLabel()->GetLabel().utf8_string(), FontFilterNoneText());
    EXPECT_FALSE(filters->GetAddButton()->IsEnabled());
    EXPECT_FALSE(filters->GetDeleteButton()->IsEnabled());
    filters->OnOK();
    return int(wxID_OK);
  });
  BookmarksPaneFontFilters(pane);
  SetModalHook(nullptr);
  EXPECT_TRUE(opened);
  EXPECT_EQ(dvkDocGetBookmarkFonts(file.doc->GetEditorDoc()), nullptr);
}
}  // namespace
