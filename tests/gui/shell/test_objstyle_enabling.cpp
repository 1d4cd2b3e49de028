// The enabling and check marks of the object style commands (border, border width, line dash,
// line width, arrows) for the state of the object selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls/commandenabling.h"
#include "gui/controls/resource.h"

namespace {

// A document in the Object mode with a selection of stroked lines.
CommandState Picked() {
  CommandState s;
  s.activeChild = true;
  s.doc = s.docLoaded = s.pageView = s.viewDocLoaded = s.currentPage = true;
  s.pageCount = 1;
  s.permissions = 8 | 16;
  s.mouseMode = 12;
  s.selectedObjects = 1;
  s.objectToolHasSelection = true;
  s.selectionHasLines = true;
  return s;
}

// The checked commands of a range, as one string of offsets from its first id ("" none); "off"
// when any command of the range is disabled.
std::string Checked(unsigned first, unsigned last, const CommandState& s) {
  std::string out;
  for (unsigned id = first; id <= last; id++) {
    CCmdUIState ui(id);
    ApplyCommandUpdate(EvaluateCommandRule(id, s), &ui);
    if (!ui.enabled) return "off";
    if (ui.check) out += std::to_string(id - first);
  }
  return out;
}

}  // namespace

TEST(ObjectStyleEnabling, BorderWidthChecksTheSharedWidth) {
  struct Row {
    const char* what;
    bool border, borderless;
    float width;
    const char* checked;  // of 4638 to 4642
  } rows[] = {
      {"1 pt borders", true, false, 1.0f, "0"},
      {"2 pt within the tolerance", true, false, 2.0004f, "1"},
      {"3 pt", true, false, 3, "2"},
      {"another width", true, false, 2.5f, "3"},
      {"mixed widths", true, false, -1, "3"},
      {"no borders", false, true, -1, "4"},
      {"some bordered, some not", false, false, -1, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CommandState s = Picked();
    s.selectionHasBorder = r.border;
    s.selectionBorderless = r.borderless;
    s.borderWidth = r.width;
    EXPECT_EQ(Checked(ID_FRAMEWIDTH_1PT, ID_FRAMEWIDTH_1PT_LAST, s), r.checked);
    EXPECT_EQ(Checked(ID_TOGGLE_BORDER, ID_TOGGLE_BORDER, s), r.border ? "0" : "");
  }
}

TEST(ObjectStyleEnabling, DashAndWidthCheckTheCurrentEntry) {
  struct Row {
    const char* what;
    int dash;
    float width;
    const char* dashChecked;   // of 40365 to 40368
    const char* widthChecked;  // of 40378 to 40383
  } rows[] = {
      {"solid 1 pt", 0, 1, "0", "0"},
      {"first preset, 6.2 pt counts as 6", 1, 6.2f, "1", "3"},
      {"second preset, 7.6 pt counts as 8", 2, 7.6f, "2", "4"},
      {"another dash, 3 pt", 3, 3, "3", "5"},
      {"mixed dashes and widths", -1, -1, "", ""},
      {"a hairline", 0, 0, "0", "5"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    CommandState s = Picked();
    s.dashKind = r.dash;
    s.lineWidth = r.width;
    EXPECT_EQ(Checked(ID_LINEDASH_NONE, ID_LINEDASH_NONE_LAST, s), r.dashChecked);
    EXPECT_EQ(Checked(ID_LINEWIDTH_1, ID_LINEWIDTH_1_LAST, s), r.widthChecked);
  }
}

TEST(ObjectStyleEnabling, ArrowsCheckTheSharedKind) {
  CommandState s = Picked();
  s.startArrow = 0;
  s.endArrow = 8;
  EXPECT_EQ(Checked(ID_ARROWSSTART_NONE, ID_ARROWSSTART_NONE_LAST, s), "0");
  EXPECT_EQ(Checked(ID_ARROWSEND_NONE, ID_ARROWSEND_NONE_LAST, s), "8");
  s.endArrow = -1;
  EXPECT_EQ(Checked(ID_ARROWSEND_NONE, ID_ARROWSEND_NONE_LAST, s), "");
}

// Without a selection every style command is off; dash and width also without lines.
TEST(ObjectStyleEnabling, NeedASelectionAndLines) {
  const std::vector<std::pair<unsigned, unsigned>> ranges = {
      {ID_TOGGLE_BORDER, ID_TOGGLE_BORDER},       {ID_FRAMEWIDTH_1PT, ID_FRAMEWIDTH_1PT_LAST},
      {ID_LINEDASH_NONE, ID_LINEDASH_NONE_LAST},  {ID_LINEWIDTH_1, ID_LINEWIDTH_1_LAST},
      {ID_ARROWSSTART_NONE, ID_ARROWSSTART_NONE_LAST}, {ID_ARROWSEND_NONE, ID_ARROWSEND_NONE_LAST}};
  CommandState none = Picked();
  none.objectToolHasSelection = false;
  none.selectedObjects = 0;
  CommandState noPage = Picked();
  noPage.currentPage = false;
  CommandState noLines = Picked();
  noLines.selectionHasLines = false;
  for (auto [first, last] : ranges) {
    SCOPED_TRACE(first);
    EXPECT_EQ(Checked(first, last, none), "off");
    EXPECT_EQ(Checked(first, last, noPage), "off");
    const bool needsLines = first == ID_LINEDASH_NONE || first == ID_LINEWIDTH_1;
    EXPECT_EQ(Checked(first, last, noLines) == "off", needsLines);
  }
}
