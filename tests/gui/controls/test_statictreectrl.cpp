// The wrapped-text tree: building and deleting nodes, wrapping, layout and hit testing, selection
// with its notices and scrolling, with a measure of 10 pixels a character; and the window on a
// display, in a screenshot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "gui/controls/screenshot_testutil.h"
#include "gui/controls/statictreectrl.h"
#include "gui/controls/treenodetextdlg.h"
#include "platform/gui/dialog.h"
#include "gui/gui_testutil.h"
#include "platform/gui/events.h"
#include "testutil.h"
#include "tool_testutil.h"

namespace {
int Tens(const wxString& text) { return int(text.length()) * 10; }

// A tree that records what it tells its parent.
struct RecordingTree : CStaticTree {
  std::vector<std::pair<wxEventType, void*>> notices;
  int invalidated = 0;
  RecordingTree() {
    m_measure = Tens;
    m_nLineHeight = 20;
  }
  void Invalidate() override { ++invalidated; }
  long NotifyParent(wxEventType message, void* wParam) override {
    notices.emplace_back(message, wParam);
    return 0;
  }
};

std::string Labels(const CStaticTree& tree) {
  std::string out;
  for (CTreeNode* n = tree.GetFirstChild(tree.GetRootNode()); n; n = tree.GetNextNode(n)) {
    int depth = 0;
    for (CTreeNode* up = n->pParent; up != tree.GetRootNode(); up = up->pParent) ++depth;
    out += (out.empty() ? "" : " ") + std::string(depth, '>') + n->csLabel.utf8_string();
  }
  return out;
}
}  // namespace

TEST(StaticTree, RowsBreakAtTheLastSpaceThatFits) {
  struct Case {
    const char* text;
    int width;
    size_t last;
  } cases[] = {
      {"hello world foo", 60, 5},     // "hello " ends the row
      {"hello world foo", 115, 11},   // "hello world "
      {"hello world foo", 150, 14},   // it all fits
      {"hello world foo", 0, 14},     // no width: one row
      {"abcdefgh ij", 30, 0},         // not even the first word fits: one character
      {"a b", 25, 1},                 // "a " and then "b"
      {"", 10, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FindLineBreak(c.text, c.width, Tens), c.last) << c.text << " " << c.width;
}

TEST(StaticTree, NodesAreBuiltAndDeletedInPlace) {
  RecordingTree tree;
  CTreeNode* page2 = tree.InsertRoot("P2");
  CTreeNode* page1 = tree.InsertRoot("P1");
  CTreeNode* a = tree.InsertChild("a", page1);
  tree.InsertChild("c", page1);
  tree.InsertSibling(a, "b");
  tree.InsertFirstChild(page2, "x");
  tree.InsertFirstChild(CStaticTree::RootMarker(), "P0");
  tree.InsertChild("P3", nullptr);
  EXPECT_EQ(Labels(tree), "P0 P1 >a >b >c P2 >x P3");
  EXPECT_EQ(tree.invalidated, 0);  // building never repaints

  tree.SelectNode(a, false);
  CTreeNode* gone = page1;
  tree.DeleteNode(gone, true);
  EXPECT_EQ(gone, nullptr);
  EXPECT_EQ(tree.GetSelectedNode(), nullptr);  // the selection went with its page
  EXPECT_EQ(Labels(tree), "P0 P2 >x P3");
  tree.RemoveChildlessParents();
  EXPECT_EQ(Labels(tree), "P2 >x");
  CTreeNode* root = CStaticTree::RootMarker();
  tree.DeleteNode(root, false);
  EXPECT_EQ(Labels(tree), "");
  EXPECT_NE(tree.GetRootNode(), nullptr);

  // Null nodes answer nothing.
  EXPECT_EQ(tree.GetParentNode(nullptr), nullptr);
  EXPECT_EQ(tree.GetNextSibling(nullptr), nullptr);
  EXPECT_FALSE(tree.HasChildren(nullptr));
  EXPECT_EQ(tree.GetNodeText(nullptr), "");
  EXPECT_EQ(tree.GetNodeData(nullptr), nullptr);
  tree.SetNodeText(nullptr, "x");
  CTreeNode* note = tree.InsertChild("note", nullptr);
  tree.SetNodeMarkerColour(note, RGB(255, 0, 0));
  EXPECT_EQ(note->bMarkerUsesDefault, 0);
  EXPECT_EQ(tree.GetNodeMarkerColour(note), RGB(255, 0, 0));
}

TEST(StaticTree, LayoutWrapsIndentsAndHits) {
  RecordingTree tree;
  CTreeNode* page = tree.InsertChild("Page 1", nullptr);
  CTreeNode* note = tree.InsertChild("a long note text here", page);
  CTreeNode* hidden = tree.InsertChild("closed", note);
  CTreeNode* page2 = tree.InsertChild("Page 2", nullptr);
  std::vector<std::string> rows;
  auto record = [&](const CStaticTree::Row& r) {
    rows.push_back(r.text.utf8_string() + "@" + std::to_string(r.rect.x) + "," + std::to_string(r.rect.y));
  };
  // Closed: the pages only, a gap between them.
  EXPECT_EQ(tree.ArrangeNodes(wxSize(150, 400), record), 20 + 2 + 20);
  EXPECT_EQ(rows, (std::vector<std::string>{"Page 1@16,4", "Page 2@16,26"}));
  // Open: the note under its page, one indent in, wrapped to 150 - 4 - 32 = 114 pixels.
  page->bOpen = 1;
  rows.clear();
  EXPECT_EQ(tree.ArrangeNodes(wxSize(150, 400), record), 20 + 40 + 2 + 20);
  EXPECT_EQ(rows, (std::vector<std::string>{"Page 1@16,4", "a long note @32,24", "text here@32,44", "Page 2@16,66"}));
  EXPECT_EQ(note->rNode, wxRect(32, 24, 114, 40));
  EXPECT_EQ(tree.HitTest(wxPoint(40, 50)), note);
  EXPECT_EQ(tree.HitTest(wxPoint(20, 70)), page2);
  EXPECT_EQ(tree.HitTest(wxPoint(20, 64)), nullptr);  // the gap
  EXPECT_EQ(tree.HitTest(hidden->rNode.GetPosition()), nullptr);  // under a closed node
  // Scrolled: rows above the client area are laid out, not drawn.
  tree.m_nScrollPos = 30;
  rows.clear();
  tree.ArrangeNodes(wxSize(150, 30), record);
  EXPECT_EQ(rows, (std::vector<std::string>{"a long note @32,-6", "text here@32,14"}));
}

TEST(StaticTree, SelectionOpensNotifiesAndScrolls) {
  RecordingTree tree;
  const wxEventType change = RegisterWindowMessage("WM_STATICTREE_SEL_CHANGE");
  CTreeNode* page = tree.InsertChild("Page", nullptr);
  std::vector<CTreeNode*> notes;
  for (int i = 0; i < 30; ++i) notes.push_back(tree.InsertChild("note", page));
  tree.ArrangeNodes(wxSize(200, 100), nullptr);

  // Selecting a note opens its page and brings the note to the middle of the client area.
  tree.SelectNode(notes[20], true);
  EXPECT_EQ(page->bOpen, 1);
  EXPECT_EQ(notes[20]->bOpen, 1);
  ASSERT_EQ(tree.notices.size(), 1u);
  EXPECT_EQ(tree.notices[0], std::make_pair(change, static_cast<void*>(notes[20])));
  EXPECT_EQ(tree.m_nScrollPos, 4 + 20 + 20 * 22 + 10 - 50);
  // The same node again, or with selection off: nothing.
  tree.SelectNode(notes[20], true);
  tree.EnableSelection(false);
  tree.SelectNode(notes[1], true);
  tree.EnableSelection(true);
  EXPECT_EQ(tree.notices.size(), 1u);
  tree.SelectNode(nullptr, true);
  EXPECT_EQ(tree.notices.back(), std::make_pair(change, static_cast<void*>(nullptr)));

  // Scroll codes stay between 0 and the limit.
  tree.ArrangeNodes(wxSize(200, 100), nullptr);
  const int limit = tree.ScrollLimit();
  EXPECT_EQ(limit, tree.m_nTreeHeight - 100);
  struct Case {
    int from, code, thumb, to;
  } cases[] = {
      {10, CStaticTree::SB_LINEUP, 0, 0},           {50, CStaticTree::SB_LINEUP, 0, 30},
      {limit - 5, CStaticTree::SB_LINEDOWN, 0, limit}, {0, CStaticTree::SB_PAGEDOWN, 0, 100},
      {limit - 50, CStaticTree::SB_PAGEDOWN, 0, limit}, {150, CStaticTree::SB_PAGEUP, 0, 50},
      {0, CStaticTree::SB_THUMBTRACK, 77, 77},       {0, CStaticTree::SB_THUMBTRACK, 99999, limit},
      {42, 99, 0, 42},
  };
  for (const Case& c : cases) {
    tree.m_nScrollPos = c.from;
    EXPECT_EQ(tree.ScrollPositionAfter(c.code, c.thumb), c.to) << c.from << " " << c.code;
  }

  // A leaf's contents and properties go to the parent with its data and the node.
  int data = 0;
  tree.SetNodeData(notes[3], &data);
  tree.OpenNodeContents(notes[3]);
  tree.ShowNodeProperties(notes[3]);
  EXPECT_EQ(tree.notices[tree.notices.size() - 2],
            std::make_pair(RegisterWindowMessage("WM_STATICTREE_CONTENTS_DICT"), static_cast<void*>(&data)));
  EXPECT_EQ(tree.notices.back(), std::make_pair(RegisterWindowMessage("WM_STATICTREE_PROPERTIES"), static_cast<void*>(notes[3])));
}

TEST(StaticTree, NodeTextHelpTopicFollowsTheCaption) {
  EXPECT_STREQ(CDLG_TreeNodeText::HelpTopic("Text"), "Adding");
  EXPECT_STREQ(CDLG_TreeNodeText::HelpTopic("Stamp"), "Adding2");
  EXPECT_STREQ(CDLG_TreeNodeText::HelpTopic("Note"), "Adding1");
  EXPECT_STREQ(CDLG_TreeNodeText::HelpTopic("text"), "Adding1");
}

// ---- On a display -------------------------------------------------------------------------------

namespace {
constexpr const char* kInner = "TAVELO_TEST_STATICTREE_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

int PixelsNear(const std::string& rgb, COLORREF colour) {
  int count = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    if (std::abs((unsigned char)rgb[i] - int(colour & 0xFF)) < 40 && std::abs((unsigned char)rgb[i + 1] - int((colour >> 8) & 0xFF)) < 40 &&
        std::abs((unsigned char)rgb[i + 2] - int((colour >> 16) & 0xFF)) < 40)
      count++;
  return count;
}

void PaintsWrappedNodes() {
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Notes", wxPoint(0, 0), wxSize(260, 300));
  auto* panel = new wxPanel(frame);
  auto* tree = new CStaticTreeCtrl(panel, 7, wxPoint(0, 0), wxSize(240, 260));
  tree->SetTextFont(9, false, false, "Liberation Sans");
  CTreeNode* page = tree->InsertChild("Page 1", nullptr);
  CTreeNode* red = tree->InsertChild("A note whose text is long enough to wrap over several rows of the tree", page);
  tree->SetNodeMarkerColour(red, RGB(255, 0, 0));
  CTreeNode* marked = tree->InsertChild("changed words", page);
  tree->SetNodeMarks(marked, std::vector<int>(7, 1));
  tree->UseRedMarks();
  std::vector<void*> selected;
  panel->Bind(wxEventTypeTag<wxCommandEvent>(RegisterWindowMessage("WM_STATICTREE_SEL_CHANGE")), [&](wxCommandEvent& e) { selected.push_back(e.GetClientData()); });
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return tree->IsShownOnScreen(); }, 5));
  tree->SelectNode(page, true);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], page);

  const std::string artefacts = taveloBinDir() + "/../tests/artefacts";
  run("mkdir -p " + q(artefacts));
  const std::string shot = ScreenShot(tree, artefacts + "/statictree.ppm");
  ASSERT_FALSE(shot.empty()) << "no screenshot";
  EXPECT_GT(red->rNode.height, tree->m_nLineHeight);  // wrapped
  EXPECT_GT(PixelsNear(shot, RGB(255, 0, 0)), 30);     // the leaf's bar and the marked characters
  EXPECT_GT(PixelsNear(shot, GetThemeColour(COLOR_HIGHLIGHT)), 200);  // the selected page
  EXPECT_EQ(tree->HitTest(red->rNode.GetPosition() + wxPoint(2, 2)), red);

  // The node's text editor: shows the text under the caption, gives back the edit's text on OK,
  // and ends with the properties answer when that is chosen.
  {
    CDLG_TreeNodeText dialog(frame);
    dialog.m_strNodeText = "old note";
    dialog.m_strCaption = "Stamp";
    wxString shown, title;
    SetModalHook([&](CDialog& d) {
      wxTextCtrl* edit = static_cast<CDLG_TreeNodeText&>(d).GetEdit();
      shown = edit->GetValue();
      title = d.GetTitle();
      edit->ChangeValue("new note");
      return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, "old note");
    EXPECT_EQ(title, "Stamp");
    EXPECT_EQ(dialog.m_strNodeText, "new note");
    SetModalHook([](CDialog& d) {
      static_cast<CDLG_TreeNodeText&>(d).ChooseProperties();
      return IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), int(CDLG_TreeNodeText::IDC_PROPERTIES));
    EXPECT_EQ(dialog.m_strNodeText, "new note");
    SetModalHook(nullptr);
  }
  frame->Destroy();
  PumpUntil([] { return false; }, 0.1);
}
}  // namespace

TEST(StaticTreeDisplay, PaintsWrappedNodes) {
  if (!have("import")) GTEST_SKIP() << "ImageMagick's import is needed";
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "StaticTreeDisplay.PaintsWrappedNodes");
    return;
  }
  PaintsWrappedNodes();
}
