// The tree's item mark-up: <b> and <i> make an item bold or italic and are not shown; entities
// stand for their characters; anything else shows as written. On a display: smart checks, disabled
// items, expanding, order and search.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <wx/evtloop.h>
#include <wx/frame.h>

#include "gui/controls/xhtmltree.h"
#include "gui/gui_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"

TEST(XHtmlTreeMarkup, TagsSetTheFontAndEntitiesTheirCharacters) {
  struct Case {
    const char* text;
    const char* plain;
    bool bold, italic;
  } cases[] = {
      {"<i><b>Map</b></i>", "Map", true, true},
      {"<B>Roads</B>", "Roads", true, false},
      {"Rivers &amp; lakes &lt;1&gt;", "Rivers & lakes <1>", false, false},
      {"Fish &chips; a&b", "Fish &chips; a&b", false, false},  // not an entity: as written
      {"<u>under</u>lined", "underlined", false, false},    // other tags are dropped
      {"cut <b here", "cut b here", false, false},           // a '<' without '>' is dropped alone
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    bool bold = !c.bold, italic = !c.italic;
    EXPECT_EQ(CXHtmlTree::GetPlainText(wxString::FromUTF8(c.text), &bold, &italic).utf8_string(), c.plain) << c.text;
    EXPECT_EQ(bold, c.bold) << c.text;
    EXPECT_EQ(italic, c.italic) << c.text;
  }
}

// ---- On a display -------------------------------------------------------------------------------

namespace {
constexpr const char* kInner = "TAVELO_TEST_XHTMLTREE_DISPLAY";
[[maybe_unused]] ::testing::Environment* const g_wx = AddDisplayEnvironment(kInner, "gui_controls_tests");

void PressKey(CXHtmlTree* tree, int key) {
  wxKeyEvent press(wxEVT_KEY_DOWN);
  press.m_keyCode = key;
  wxTreeEvent event(wxEVT_TREE_KEY_DOWN, tree, wxTreeItemId());
  event.SetKeyEvent(press);
  tree->ProcessWindowEvent(event);
}

void ChecksSelectsFindsAndExpands() {
  wxEventLoop loop;
  wxEventLoopActivator active(&loop);
  auto* frame = new wxFrame(nullptr, wxID_ANY, "Layers", wxPoint(0, 0), wxSize(300, 400));
  auto* tree = new CXHtmlTree(frame, 5, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_EDIT_LABELS);
  const int livedBefore = XHTMLTREEDATA::LiveCount();
  tree->Initialize(true);
  tree->m_bSmartCheck = true;
  std::vector<std::pair<wxTreeItemId, int>> clicked, expanded;
  frame->Bind(wxEVT_XHTMLTREE_CHECKBOX_CLICKED, [&](wxTreeEvent& e) { clicked.emplace_back(e.GetItem(), e.GetInt()); });
  frame->Bind(wxEVT_XHTMLTREE_ITEM_EXPANDED, [&](wxTreeEvent& e) { expanded.emplace_back(e.GetItem(), e.GetInt()); });
  const wxTreeItemId maps = tree->InsertItem(wxString::Format("<i><b>%s</b></i>", "Maps"), wxTreeItemId());
  const wxTreeItemId roads = tree->InsertItem("Roads", maps), rivers = tree->InsertItem("Rivers &amp; lakes", maps),
                     towns = tree->InsertItem("Towns", maps);
  const wxTreeItemId notes = tree->InsertItem("Notes", wxTreeItemId());
  frame->Show();
  ASSERT_TRUE(PumpUntil([&] { return tree->IsShownOnScreen(); }, 5));
  EXPECT_TRUE(tree->GetItemFont(maps).GetWeight() == wxFONTWEIGHT_BOLD);
  EXPECT_TRUE(tree->GetItemFont(maps).GetStyle() == wxFONTSTYLE_ITALIC);
  EXPECT_EQ(tree->wxTreeCtrl::GetItemText(maps), "Maps");

  // Smart mode: one leaf checked shows the parent tri-state; all three, checked; unchecking the
  // parent unchecks all three, each change told once and the clicked item once more.
  tree->SetCheck(roads, true);
  EXPECT_EQ(tree->GetStateImage(maps), CXHtmlTree::kTriState);
  EXPECT_FALSE(tree->GetCheck(maps));
  tree->SetCheck(rivers, true);
  tree->SetCheck(towns, true);
  EXPECT_EQ(tree->GetStateImage(maps), CXHtmlTree::kChecked);
  EXPECT_TRUE(tree->GetCheck(maps));
  clicked.clear();
  tree->SetCheck(maps, false);
  for (wxTreeItemId leaf : {roads, rivers, towns}) EXPECT_FALSE(tree->GetCheck(leaf));
  EXPECT_EQ(tree->GetStateImage(maps), CXHtmlTree::kUnchecked);
  EXPECT_EQ(clicked.size(), 5u);  // the parent, its three leaves, the parent again
  EXPECT_EQ(clicked.back(), std::make_pair(maps, 0));
  // Inserting below a checked item that had no descendants clears its check and tells of it.
  tree->SetCheck(notes, true);
  clicked.clear();
  tree->InsertItem("Draft", notes);
  EXPECT_FALSE(tree->GetItemRecord(notes)->bChecked);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], std::make_pair(notes, 0));

  // Disabled items: no check, no selection, and Down passes over them.
  tree->Expand(maps);
  tree->EnableItem(rivers, false);
  tree->EnableItem(towns, false);
  EXPECT_EQ(tree->GetStateImage(rivers), CXHtmlTree::kUnchecked + CXHtmlTree::kDisabled);
  EXPECT_FALSE(tree->ToggleCheck(rivers));
  EXPECT_TRUE(tree->SelectItem(roads));
  EXPECT_FALSE(tree->SelectItem(towns));
  EXPECT_EQ(tree->GetSelection(), roads);
  PressKey(tree, WXK_DOWN);
  EXPECT_EQ(tree->GetSelection(), notes);
  PressKey(tree, WXK_UP);
  EXPECT_EQ(tree->GetSelection(), roads);

  // Expanding through the control tells of changed flags only.
  expanded.clear();
  tree->Expand(maps, CXHtmlTree::TVE_COLLAPSE);
  tree->Expand(maps, CXHtmlTree::TVE_COLLAPSE);
  tree->Expand(maps, CXHtmlTree::TVE_TOGGLE);
  ASSERT_EQ(expanded.size(), 2u);
  EXPECT_EQ(expanded[1], std::make_pair(maps, 1));
  EXPECT_TRUE(tree->GetItemRecord(maps)->bHasBeenExpanded);

  // Order and search.
  const wxTreeItemId draft = tree->GetLastItem();
  EXPECT_EQ(tree->GetItemText(draft, false), "Draft");
  EXPECT_EQ(tree->GetPrevItemInTree(notes), towns);
  EXPECT_EQ(tree->GetPrevItemInTree(roads), maps);
  EXPECT_FALSE(tree->GetPrevItemInTree(maps).IsOk());
  struct Find {
    const char* text;
    bool matchCase, down, wholeWord, wrap;
    wxTreeItemId start, found;
  } finds[] = {
      {"lakes", false, true, false, false, maps, rivers},
      {"&", false, true, false, false, maps, rivers},      // the plain text is searched
      {"LAKES", true, true, false, false, maps, wxTreeItemId()},
      {"own", false, true, true, false, maps, wxTreeItemId()},  // inside a word
      {"towns", false, true, true, false, maps, towns},
      {"maps", false, true, false, false, roads, wxTreeItemId()},  // no wrap
      {"maps", false, true, false, true, roads, maps},
      {"roads", false, false, false, true, rivers, roads},
      {"roads", false, true, false, true, roads, wxTreeItemId()},  // back at the start
      {"", false, true, false, true, maps, wxTreeItemId()},
  };
  for (const Find& f : finds)
    EXPECT_EQ(tree->FindItem(f.text, f.matchCase, f.down, f.wholeWord, f.wrap, f.start), f.found) << f.text;

  const std::string artefacts = taveloBinDir() + "/../tests/artefacts";
  run("mkdir -p " + q(artefacts));
  tree->Refresh();
  tree->Update();
  PumpUntil([] { return false; }, 0.3);
  const wxPoint at = tree->GetScreenPosition();
  const wxSize size = tree->GetClientSize();
  EXPECT_EQ(run("import -window root -crop " + std::to_string(size.x) + "x" + std::to_string(size.y) + "+" +
                std::to_string(at.x) + "+" + std::to_string(at.y) + " " + q(artefacts + "/xhtmltree.png"))
                .status,
            0);

  // Labels of disabled items, and of any item in a read-only tree, are not edited.
  auto editable = [&](wxTreeItemId item) {
    tree->EditLabel(item);
    const bool open = tree->GetEditControl() != nullptr;
    if (open) tree->EndEditLabel(item, true);
    PumpUntil([] { return false; }, 0.1);
    return open;
  };
  EXPECT_FALSE(editable(towns));
  EXPECT_TRUE(editable(roads));
  tree->m_bReadOnly = true;
  EXPECT_FALSE(editable(roads));
  tree->m_bReadOnly = false;

  // Without check boxes nothing checks.
  tree->Initialize(false);
  EXPECT_EQ(XHTMLTREEDATA::LiveCount(), livedBefore);
  const wxTreeItemId plain = tree->InsertItem("plain", wxTreeItemId());
  EXPECT_FALSE(tree->ToggleCheck(plain));
  tree->SetCheck(plain, true);
  EXPECT_FALSE(tree->GetCheck(plain));
  frame->Destroy();
  PumpUntil([] { return false; }, 0.1);
}
}  // namespace

TEST(XHtmlTreeDisplay, ChecksSelectsFindsAndExpands) {
  if (!have("import")) GTEST_SKIP() << "ImageMagick's import is needed";
  if (!IsInnerDisplayRun(kInner)) {
    ExpectPassesUnderXvfb(kInner, "XHtmlTreeDisplay.ChecksSelectsFindsAndExpands");
    return;
  }
  ChecksSelectsFindsAndExpands();
}
