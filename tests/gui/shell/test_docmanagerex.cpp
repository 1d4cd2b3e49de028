// What opening a file does under each "Open in:" choice, as a rule.
#include <gtest/gtest.h>

#include "gui/shell/docmanagerex.h"

namespace {

TEST(DocOpenAction, EachOpenModeWithAndWithoutAnActiveWindow) {
  struct Case {
    int mode;
    bool frame, open;
    DocOpenAction action;
  };
  const Case cases[] = {
      {DOC_OPEN_NEW_TAB, true, false, DOC_OPEN_IN_TAB},       {DOC_OPEN_NEW_TAB, true, true, DOC_OPEN_IN_TAB},
      {DOC_OPEN_CURRENT_TAB, true, false, DOC_REPLACE_ACTIVE}, {DOC_OPEN_CURRENT_TAB, true, true, DOC_ACTIVATE_OPEN},
      {DOC_OPEN_NEW_WINDOW, true, false, DOC_START_INSTANCE},  {DOC_OPEN_NEW_WINDOW, true, true, DOC_START_INSTANCE},
      // No document window: the file opens here whatever the choice.
      {DOC_OPEN_CURRENT_TAB, false, false, DOC_OPEN_IN_TAB},   {DOC_OPEN_NEW_WINDOW, false, false, DOC_OPEN_IN_TAB},
      {7, true, false, DOC_OPEN_IN_TAB},                       {-1, true, true, DOC_OPEN_IN_TAB},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DocOpenActionFor(c.mode, c.frame, c.open), c.action) << c.mode << c.frame << c.open;
}

}  // namespace
