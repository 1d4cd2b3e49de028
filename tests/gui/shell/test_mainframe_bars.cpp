// The frame's bar tables and row layout, and the preset window stack, without windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "gui/shell/framebars.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/presetstack.h"
#include "gui/view/orvalounekview_public.h"

namespace {

std::vector<BarPlacement> PlanAllExisting(std::string_view top, std::string_view bottom, std::string_view hidden) {
  return PlanBarLayout(top, bottom, hidden, [](std::string_view name) { return FindToolBarDef(name) || name == "MenuBar"; });
}

const BarPlacement* Find(const std::vector<BarPlacement>& plan, const std::string& name) {
  auto it = std::find_if(plan.begin(), plan.end(), [&](const BarPlacement& p) { return p.name == name; });
  return it == plan.end() ? nullptr : &*it;
}

}  // namespace

TEST(MainFrameBars, DefaultLayoutPutsTheBarsInTheirRows) {
  const auto plan = PlanAllExisting(kDefaultTopRows, kDefaultBottomRows, kDefaultHiddenBars);
  struct Want {
    const char* name;
    bool top;
    int row, position;
    bool shown;
  };
  // The menu bar alone in the first row; the signature bar (which does not exist) is skipped.
  const Want want[] = {
      {"MenuBar", true, 0, 0, true},         {"AnnotBar", true, 1, 0, false},   {"RedactBar", true, 1, 1, false},
      {"FormBar", true, 1, 2, false},        {"PagesBar", true, 1, 3, true},    {"ToolBar", true, 1, 4, true},
      {"StdBar", true, 1, 5, true},          {"AlignBar", true, 2, 0, false},   {"TextFormatBar", true, 2, 1, true},
      {"TransBar", true, 3, 0, false},       {"DrawBar", false, 0, 0, false},   {"CompareBar", false, 0, 1, false},
      {"NavBar", false, 0, 2, true},
      // Hidden and named by no row: it gets a row of its own below the top rows.
      {"BulletBar", true, 4, 0, false},
  };
  ASSERT_EQ(plan.size(), std::size(want));
  for (const Want& w : want) {
    SCOPED_TRACE(w.name);
    const BarPlacement* p = Find(plan, w.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->top, w.top);
    EXPECT_EQ(p->row, w.row);
    EXPECT_EQ(p->position, w.position);
    EXPECT_EQ(p->shown, w.shown);
  }
  // Every tool bar the frame creates has a place.
  for (const ToolBarDef& def : GetToolBarDefs()) {
    EXPECT_NE(Find(plan, def.name), nullptr) << def.name;
  }
}

TEST(MainFrameBars, LayoutListsAreCleanedAndMissingBarsSkipped) {
  // Spaces, tabs and carriage returns vanish; empty names are skipped.
  EXPECT_EQ(ParseBarLayoutList(" A , B\r\n\n,,C\t,"),
            (std::vector<std::vector<std::string>>{{"A", "B"}, {}, {"C"}}));

  auto exists = [](std::string_view n) { return n == "A" || n == "B" || n == "C" || n == "D"; };
  // A row whose first bar does not exist starts at its first existing bar; a row with none takes
  // no row number; unknown names in the hidden list are ignored.
  auto plan = PlanBarLayout("Gone,B,C\nAlsoGone\nD", "", "Nobody,C", exists);
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(Find(plan, "B")->row, 0);
  EXPECT_EQ(Find(plan, "B")->position, 0);
  EXPECT_EQ(Find(plan, "C")->position, 1);
  EXPECT_FALSE(Find(plan, "C")->shown);
  EXPECT_EQ(Find(plan, "D")->row, 1);

  // A bar named at the top and again at the bottom keeps its last place.
  plan = PlanBarLayout("A,B", "B", "", exists);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_FALSE(Find(plan, "B")->top);
  EXPECT_EQ(Find(plan, "B")->row, 0);
  EXPECT_EQ(Find(plan, "B")->position, 0);
}

TEST(MainFrameBars, TablesAreCompleteAndConsistent) {
  // Every button of every bar has a tool tip, and the bars' names and ids are unique.
  std::set<std::string> names;
  std::set<unsigned> ids;
  for (const ToolBarDef& def : GetToolBarDefs()) {
    EXPECT_TRUE(names.insert(def.name).second) << def.name;
    EXPECT_TRUE(ids.insert(def.id).second) << def.name;
    EXPECT_FALSE(def.buttons.empty()) << def.name;
    for (unsigned id : def.buttons) {
      if (id == kSeparator) continue;
      EXPECT_STRNE(GetCommandLabel(id), "") << def.name << " button " << id;
    }
  }
  EXPECT_EQ(names.size(), 13u);
  EXPECT_STREQ(GetCommandLabel(1679), "Zoom in");
  EXPECT_STREQ(GetCommandLabel(57665), "Exit");
  EXPECT_STREQ(GetCommandLabel(1), "");

  // Menus: popups balanced, every popup titled and holding items; the quit command is there.
  int depth = 0, items = 0;
  bool hasExit = false;
  for (const MenuItemDef& item : GetMenuDefs()) {
    if (item.kind == MenuItemDef::Popup) {
      EXPECT_EQ(depth++, 0);
      EXPECT_STRNE(item.text, "");
      items = 0;
    } else if (item.kind == MenuItemDef::EndPopup) {
      EXPECT_EQ(--depth, 0);
      EXPECT_GT(items, 0);
    } else {
      EXPECT_EQ(depth, 1);
      ++items;
      hasExit |= item.id == 57665;
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_TRUE(hasExit);

  // Seven panes, each with a caption and a control id.
  ASSERT_EQ(GetPaneDefs().size(), 7u);
  for (const PaneDef& pane : GetPaneDefs()) {
    EXPECT_STRNE(pane.caption, "");
  }

  // The normal accelerator table exists; an unknown one is empty.
  EXPECT_FALSE(GetAccelDefs(1001).empty());
  EXPECT_TRUE(GetAccelDefs(4242).empty());
}

TEST(MainFrameBars, FrameIdsStayOutOfTheCommandsAndTheStandIns) {
  // The frame's own menu ids sit below the stand-in block and above every command of the map
  // below it (the stamps end at 21000).
  EXPECT_LT(ID_FRAME_PANE_LAST, kWxIdMapFirst);
  EXPECT_GT(ID_FRAME_WINDOW_FIRST, 21000u);
  EXPECT_LT(ID_FRAME_WINDOW_LAST, ID_FRAME_BAR_FIRST);
  EXPECT_LT(ID_FRAME_BAR_LAST, ID_FRAME_PANE_FIRST);
}

TEST(MainFrameBars, DefaultToolOfThePreference) {
  const int want[][2] = {{1, 0}, {2, 12}, {3, 11}, {0, 10}, {4, 10}, {-1, 10}};
  for (const auto& w : want) {
    EXPECT_EQ(DefaultToolMode(w[0]), w[1]) << w[0];
  }
}

namespace {
struct View {};
struct Window {
  View* m_pPresetView = nullptr;
};
using Stack = CPresetStack<Window, View>;
}  // namespace

TEST(MainFramePreset, PushNullChangesNothingAndPopRestores) {
  Stack stack;
  Window w;
  View v;
  stack.Push(&w, &v);
  stack.Push(nullptr, nullptr);
  EXPECT_EQ(stack.Depth(), 2);
  EXPECT_EQ(stack.PresetWindow(), &w);
  EXPECT_EQ(w.m_pPresetView, &v);
  stack.Pop();
  EXPECT_EQ(stack.PresetWindow(), &w);
  EXPECT_EQ(w.m_pPresetView, &v);
  stack.Pop();
  EXPECT_EQ(stack.PresetWindow(), nullptr);
  EXPECT_EQ(w.m_pPresetView, nullptr);
  EXPECT_EQ(stack.Depth(), 0);
  EXPECT_EQ(stack.Top(), nullptr);
}

TEST(MainFramePreset, NestedPushesOfTwoWindowsUnwindInOrder) {
  Stack stack;
  Window a, b;
  View va, vb, va2;
  stack.Push(&a, &va);
  stack.Push(&b, &vb);
  EXPECT_EQ(stack.PresetWindow(), &b);
  stack.Push(&a, &va2);  // the same window again, another view
  EXPECT_EQ(a.m_pPresetView, &va2);
  stack.Pop();
  EXPECT_EQ(stack.PresetWindow(), &b);
  EXPECT_EQ(b.m_pPresetView, &vb);
  stack.Pop();
  EXPECT_EQ(stack.PresetWindow(), &a);
  EXPECT_EQ(a.m_pPresetView, &va) << "the outer pop gives the outer window its view back";
  EXPECT_EQ(b.m_pPresetView, nullptr) << "a window that is no longer preset keeps no preset view";
  stack.Pop();
  EXPECT_EQ(stack.PresetWindow(), nullptr);
  // An unmatched pop only counts.
  stack.Pop();
  EXPECT_EQ(stack.Depth(), -1);
  EXPECT_EQ(stack.PresetWindow(), nullptr);
}

TEST(MainFramePreset, DestroyedWindowOrViewIsNeverRestored) {
  Stack stack;
  Window a;
  auto* b = new Window;
  View va, vb;
  stack.Push(&a, &va);
  stack.Push(b, &vb);
  stack.Push(&a, &va);
  // b closes while it is named by a record (and a view of a goes away).
  stack.ForgetWindow(b);
  delete b;
  stack.ForgetView(&va);
  EXPECT_EQ(a.m_pPresetView, nullptr);
  stack.Pop();  // restores the record naming b: no window
  EXPECT_EQ(stack.PresetWindow(), nullptr);
  stack.Pop();  // back to a, whose saved view was forgotten
  EXPECT_EQ(stack.PresetWindow(), &a);
  EXPECT_EQ(a.m_pPresetView, nullptr);
  stack.Pop();
  EXPECT_EQ(stack.PresetWindow(), nullptr);
  EXPECT_EQ(stack.Depth(), 0);
}
