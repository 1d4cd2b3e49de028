// The enabling of the comparison commands.
#include <gtest/gtest.h>

#include "gui/controls/resource.h"
#include "gui/shell/comparecommands.h"

namespace {

// Each row feeds a command id and a hand-made state straight to CompareCommandRule, so the
// enabling rule is checked with no frame, document or display.
TEST(CompareCommands, EnablingFollowsTheComparisonOfTheActiveDocument) {
  struct Case {
    unsigned id;
    // Filled by position, so the order of the flags matters: with {true, false, true, false}
    // ID_TOGGLEDIFFS is disabled and unticked although the third flag is set, because the second
    // is not.
    CompareCommandState s;
    bool enable, check, hidePane;
  } cases[] = {
      {ID_COMPAREPDFS, {}, true, false, false},
      {ID_COMPARISON_REFRESH, {}, false, false, false},
      {ID_COMPARISON_REFRESH, {true, true, false, false}, true, false, false},
      {ID_TOGGLEDIFFS, {}, false, false, false},
      {ID_TOGGLEDIFFS, {true, true, false, false}, true, false, false},
      {ID_TOGGLEDIFFS, {true, true, true, false}, true, true, false},
      {ID_TOGGLEDIFFS, {true, false, true, false}, false, false, false},
      {ID_TOGGLE_COMPARISON_PANE, {true, true, false, true}, true, true, false},
      {ID_TOGGLE_COMPARISON_PANE, {true, false, false, false}, true, false, false},
      // No comparison left: disabled, and a pane still shown is hidden.
      {ID_TOGGLE_COMPARISON_PANE, {false, false, false, true}, false, false, true},
      {ID_TOGGLE_COMPARISON_PANE, {false, false, false, false}, false, false, false},
  };
  for (const Case& c : cases) {
    const CompareCommandUpdate u = CompareCommandRule(c.id, c.s);
    // The trace carries only the id, which several rows share; the expected values tell which of
    // them failed.
    SCOPED_TRACE(c.id);
    EXPECT_EQ(u.enable, c.enable);
    EXPECT_EQ(u.check, c.check);
    EXPECT_EQ(u.hidePane, c.hidePane);
  }
}

}  // namespace
