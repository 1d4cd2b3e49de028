// The find-and-replace dialogs of comments and bookmarks in the program's main frame under Xvfb:
// the comments dialog shown again stays where it was put; Find Next goes through the comments
// pane's items and ends with "Find reached the starting point of the search.", after which it
// starts from the top again; Replace All in bookmarks changes the titles of the outline, each once,
// and counts them; outside the editing work mode nothing is replaced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/combobox.h>

#include "gui/annots/annotview.h"
#include "gui/controls/resource.h"
#include "gui/features/ui/bookmrkview.h"
#include "gui/gui_testutil.h"
#include "gui/text/findrepannots.h"
#include "gui/view/docwindow_testutil.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf_bytes_testutil.h"
#include "runtime/diag.h"
#include "tool_testutil.h"

namespace {

constexpr const char* kInner = "TAVELO_FINDREPTREE_WINDOW_TEST";

// One page with a square "ripe banana" and an outline "alpha", "banana".
std::string outlineFile() {
  return makePdf({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R] >>",
      "<< /Type /Annot /Subtype /Square /Rect [100 100 200 160] /T (Bob) /Contents (ripe banana) >>",
      "<< /Type /Outlines /First 6 0 R /Last 7 0 R /Count 2 >>",
      "<< /Title (alpha) /Parent 5 0 R /Next 7 0 R /Dest [3 0 R /Fit] >>",
      "<< /Title (banana) /Parent 5 0 R /Prev 6 0 R /Dest [3 0 R /Fit] >>",
  });
}

class FindRepTreeWindow : public doctest::WorldTest<doctest::WindowWorld> {
 protected:
  void SetUp() override { MakeWorld(kInner, wxSize(1000, 750)); }
};

TEST_F(FindRepTreeWindow, FindNextWalksTheCommentsAndReplaceAllRenamesBookmarks) {
  if (!doctest::OnTheDisplay(kInner)) return;
  const std::string path = dir.file("outline.pdf");
  writeFile(path, outlineFile());
  doctest::OpenedAndShown shown(path);
  ASSERT_TRUE(shown.ready) << dvkErrorGetMessage();
  CMainFrame* frame = world->frame;

  // The square is listed under its page, its type and its author: three matches, then the end.
  ASSERT_TRUE(frame->RunCommand(ID_FIND_REP_ANNOTS));
  CFindRepAnnotDlg* comments = frame->GetFindRepAnnotDlg(false);
  ASSERT_NE(comments, nullptr);
  // Moved, hidden and shown again, the dialog stays where it was put.
  comments->Move(210, 160);
  comments->Hide();
  ASSERT_TRUE(frame->RunCommand(ID_FIND_REP_ANNOTS));
  EXPECT_NEAR(comments->GetScreenPosition().x, 210, 30);
  EXPECT_NEAR(comments->GetScreenPosition().y, 160, 30);
  comments->FindCombo()->SetValue("banana");
  CAnnotView* pane = frame->GetAnnotListPane();
  ASSERT_NE(pane, nullptr);
  std::vector<std::string> selected;
  const CTreeNode* first = nullptr;
  world->messages.clear();
  for (int i = 0; i < 4; i++) {
    comments->FindNext();
    const CTreeNode* node = pane->GetTree()->GetSelectedNode();
    if (i == 0) first = node;
    selected.push_back(node ? node->csLabel.utf8_string() : "");
  }
  EXPECT_EQ(selected[0], "ripe banana");
  EXPECT_EQ(selected[1], "ripe banana");
  EXPECT_EQ(selected[2], "Square: ripe banana");
  ASSERT_EQ(world->messages.size(), 1u);
  EXPECT_EQ(world->messages[0], "Find reached the starting point of the search.");
  // From the top again.
  comments->FindNext();
  EXPECT_EQ(pane->GetTree()->GetSelectedNode(), first);
  EXPECT_EQ(world->messages.size(), 1u);
  comments->Hide();

  // Bookmarks: outside the editing work mode the dialog finds only and replaces nothing.
  frame->m_nWorkMode = 1;
  ASSERT_TRUE(frame->RunCommand(ID_FIND_REP_BOOKMARKS));
  CFindRepBookmarkDlg* bookmarks = frame->GetFindRepBookmarkDlg(false);
  ASSERT_NE(bookmarks, nullptr);
  EXPECT_FALSE(bookmarks->IsReplaceLayout());
  frame->m_nWorkMode = 2;
  ASSERT_TRUE(frame->RunCommand(ID_FIND_REP_BOOKMARKS));
  EXPECT_TRUE(bookmarks->IsReplaceLayout());
  bookmarks->FindCombo()->SetValue("a");
  bookmarks->ReplaceCombo()->SetValue("aa");
  world->messages.clear();
  bookmarks->OnReplaceAll();
  EXPECT_EQ(bookmarks->GetCount(), 2);
  ASSERT_FALSE(world->messages.empty());
  EXPECT_EQ(world->messages.back(), "Replaced 2 occurrences in bookmarks\n");
  COrvaloUnekBookMrkView* tree = nullptr;
  for (wxWindow* child : frame->FindPaneWindow("Bookmarks")->GetChildren())
    if (auto* t = dynamic_cast<COrvaloUnekBookMrkView*>(child)) tree = t;
  ASSERT_NE(tree, nullptr);
  std::vector<std::string> titles;
  for (const BookmarkShown& entry : tree->GetShownItems()) titles.push_back(entry.title.utf8_string());
  EXPECT_EQ(titles, (std::vector<std::string>{"aalphaa", "baanaanaa"}));
  EXPECT_TRUE(shown.file.doc->IsModified());
}

}  // namespace
