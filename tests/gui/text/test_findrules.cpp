// The enabling of the frame's find commands: one search at a time, and the commands that change
// the document only in the editing work mode.
#include <gtest/gtest.h>

#include "gui/controls/resource.h"
#include "gui/text/findrules.h"

namespace {

// Every find command of the frame with whether it needs the editing mode.
struct Command {
  unsigned id;
  const char* name;
  // When true, the command is expected off in work modes 0 and 1 and on in mode 2.
  bool editingOnly;
  // Chooses which column of the search table applies: stopsRedact when true, stopsFind otherwise.
  bool redact;
} const kCommands[] = {
    {ID_EDIT_FIND, "Find", false, false},
    {ID_FIND_REP_BOOKMARKS, "bookmark find", false, false},
    {ID_FIND_REP_ANNOTS, "comment find", false, false},
    {ID_FIND_REDACT, "find and redact", false, true},
    {ID_TOOLBAR_FINDREDACT, "find and redact (bar)", false, true},
    {ID_FIND_REDACT_ALT, "find and redact (key)", false, true},
    {ID_TEXT_REPLACE, "Replace", true, false},
    {ID_REPLACE, "Replace (bar)", true, false},
    {ID_FINDHYPERLINKS, "hyperlink find", true, false},
    {ID_FINDREPLACE_COLOURS, "colour find", true, false},
};

// The baseline in which every command of the table is enabled. Tests alter one field of a copy, so
// a changed answer can be traced to that field. findRepeatable keeps its default here.
FindCommandState loadedEditing() {
  FindCommandState s;
  s.docLoaded = true;
  s.workMode = 2;
  s.findDialogExists = true;
  return s;
}

}  // namespace

TEST(FindRules, EveryFindCommandIsOffWhileAnySearchRuns) {
  struct Row {
    const char* what;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*set)(FindCommandState&);
    bool stopsFind, stopsRedact;  // whether the other commands and find-and-redact count it
  } const searches[] = {
      {"text search", [](FindCommandState& s) { s.findSearchState = true; }, true, false},
      {"redact search", [](FindCommandState& s) { s.redactSearchState = true; }, false, true},
      {"bookmark search", [](FindCommandState& s) { s.bookmarksSearching = true; }, true, true},
      {"comment search", [](FindCommandState& s) { s.commentsSearching = true; }, true, true},
      {"hyperlink search", [](FindCommandState& s) { s.hyperlinksSearchState = true; }, true, true},
      {"link dialog up", [](FindCommandState& s) { s.linkDialogVisible = true; }, true, true},
  };
  for (const Command& c : kCommands) {
    // Checks the baseline first; otherwise an off answer below could have another cause. The
    // answer is an optional, and an empty one equals neither true nor false, so an unrecognised id
    // fails here too.
    EXPECT_EQ(FindCommandEnabled(c.id, loadedEditing()), true) << c.name;
    for (const Row& r : searches) {
      // A fresh state for each row keeps the flags of earlier searches from adding up.
      FindCommandState s = loadedEditing();
      r.set(s);
      // The text dialog's state counts for every command but find-and-redact, which counts its own.
      const bool off = c.redact ? r.stopsRedact : r.stopsFind;
      // For example, Replace stays on during a redact search (stopsFind is false), while find and
      // redact goes off (stopsRedact is true).
      EXPECT_EQ(FindCommandEnabled(c.id, s), !off) << c.name << " during " << r.what;
    }
  }
}

TEST(FindRules, ViewingAndCommentingModesLeaveOnlyTheFindsThatChangeNothing) {
  for (int mode : {0, 1}) {
    for (const Command& c : kCommands) {
      FindCommandState s = loadedEditing();
      s.workMode = mode;
      EXPECT_EQ(FindCommandEnabled(c.id, s), !c.editingOnly) << c.name << " in mode " << mode;
    }
  }
}

TEST(FindRules, NothingWithoutALoadedDocumentAndOtherIdsHaveNoAnswer) {
  for (const Command& c : kCommands) EXPECT_EQ(FindCommandEnabled(c.id, FindCommandState{}), false) << c.name;
  // Asked in the enabled baseline, so the empty answer comes from the id and not from the state.
  EXPECT_FALSE(FindCommandEnabled(ID_EDIT_UNDO, loadedEditing()).has_value());
}

TEST(FindRules, FindAgainNeedsSomethingToRepeatAndNoSearchRunning) {
  FindCommandState s = loadedEditing();
  // Relies on findRepeatable being false by default.
  EXPECT_EQ(FindCommandEnabled(ID_EDIT_REPEAT, s), false);
  s.findRepeatable = true;
  EXPECT_EQ(FindCommandEnabled(ID_EDIT_REPEAT, s), true);
  // Copied after findRepeatable is set, so each copy below differs from an enabled state by one
  // condition.
  FindCommandState busy = s;
  busy.findSearchState = true;
  EXPECT_EQ(FindCommandEnabled(ID_EDIT_REPEAT, busy), false);
  FindCommandState link = s;
  link.linkDialogVisible = true;
  EXPECT_EQ(FindCommandEnabled(ID_EDIT_REPEAT, link), false);
  FindCommandState none = s;
  none.findDialogExists = false;
  EXPECT_EQ(FindCommandEnabled(ID_EDIT_REPEAT, none), false);
}
