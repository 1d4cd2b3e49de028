// The enabling of the colour find-and-replace command: a loaded document in the editing work mode,
// and no other search running.
#include <gtest/gtest.h>

#include "gui/controls/commandenabling.h"
#include "gui/controls/resource.h"

// Each row takes a state in which the command is enabled, changes at most one field, and passes it
// through the rule and its application to a UI object, so a failure names the condition at fault.
TEST(FindColourEnabling, EditingModeAndNoSearchRunning) {
  struct Row {
    const char* what;
    // A plain function pointer: the rows' lambdas must capture nothing.
    void (*change)(CommandState&);
    bool enabled;
  } rows[] = {
      {"editing", [](CommandState&) {}, true},
      {"no document", [](CommandState& s) { s.docLoaded = false; }, false},
      {"viewing mode", [](CommandState& s) { s.workMode = 0; }, false},
      {"commenting mode", [](CommandState& s) { s.workMode = 1; }, false},
      {"text search running", [](CommandState& s) { s.findSearchState = true; }, false},
      {"bookmark search running", [](CommandState& s) { s.bookmarksFindSearching = true; }, false},
      {"comment search running", [](CommandState& s) { s.commentsFindSearching = true; }, false},
      {"hyperlink search running", [](CommandState& s) { s.hyperlinksFindState = true; }, false},
      {"link dialog up", [](CommandState& s) { s.linkDialogVisible = true; }, false},
  };
  for (const Row& r : rows) {
    CommandState s;
    // The unchanged "editing" row proves this baseline enables the command; without it, the
    // disabled rows could pass for another reason.
    s.activeChild = s.doc = s.docLoaded = s.pageView = s.viewDocLoaded = s.currentPage = true;
    s.pageCount = 2;
    // 2 is editing; the rows set 0 for viewing and 1 for commenting.
    s.workMode = 2;
    r.change(s);
    CCmdUIState ui(ID_FINDREPLACE_COLOURS);
    ApplyCommandUpdate(EvaluateCommandRule(ID_FINDREPLACE_COLOURS, s), &ui);
    EXPECT_EQ(ui.enabled, r.enabled) << r.what;
  }
}
