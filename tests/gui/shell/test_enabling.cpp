// The enabling rules on fake documents: what the frame's update handlers enable, check and
// relabel for a given state of the frame, its document windows and the active document.
#include <gtest/gtest.h>

#include <set>

#include "gui/controls/commandenabling.h"
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"

namespace {

// The bits add up to 1336. Tests narrow this mask by assigning a single bit, such as 16 or 256, so
// a case shows what that bit alone allows.
constexpr unsigned kAllPermissions = 8 | 16 | 32 | 256 | 1024;

// A loaded document shown in the active page view, on a current page, with every permission.
CommandState OpenDocument(int pages) {
  // Fields not set below keep their defaults, and tests lean on that: modified, workMode,
  // currentLayer and the pane flags are changed in the tests that need them.
  CommandState s;
  s.activeChild = true;
  // Each pair is loaded, then modified: one loaded window without changes, which matches the
  // activeChild flag above.
  s.children = {{true, false}};
  s.doc = s.docLoaded = s.pageView = s.viewDocLoaded = s.currentPage = true;
  s.pageCount = pages;
  s.ownerAuthorised = true;
  s.canAssemble = true;
  s.permissions = kAllPermissions;
  s.hasPath = true;
  // The view agrees to every id, so a command found disabled in this state was refused by some
  // other field, not by the view.
  s.viewCommandState = [](unsigned) { return true; };
  return s;
}

// Opened with the user password; the permissions allow neither assembling nor modifying.
CommandState ReadOnlyDocument() {
  CommandState s = OpenDocument(3);
  // All three fields have to drop together. With ownerAuthorised left true the page commands stay
  // enabled even though canAssemble is false and the mask is 16.
  s.ownerAuthorised = false;
  s.canAssemble = false;
  s.permissions = 16;
  return s;
}

// Runs the rule on a fresh CCmdUIState. For a rule that leaves the item alone the result is just
// the initial value of enabled, so use Apply and its touched flag to tell the two apart.
bool IsEnabled(unsigned id, const CommandState& s) {
  CCmdUIState ui(id);
  ApplyCommandUpdate(EvaluateCommandRule(id, s), &ui);
  return ui.enabled;
}

// Returns the whole item, for tests on check, radio, text or touched. Each call starts from a new
// CCmdUIState, so nothing carries over from an earlier evaluation.
CCmdUIState Apply(unsigned id, const CommandState& s) {
  CCmdUIState ui(id);
  ApplyCommandUpdate(EvaluateCommandRule(id, s), &ui);
  return ui;
}

// The page commands that need an editable document.
const unsigned kPageCommands[] = {ID_DOCUMENT_PLACEPAGE,     ID_DOCUMENT_INSERTPAGES,  ID_PAGES_INSERTFROMSCANNER,
                                  ID_DOCUMENT_DELETEPAGES,   ID_PAGES_REPLACE,         ID_DOCUMENT_INSERTNEWPAGE,
                                  ID_DOCUMENT_ROTATEPAGES,   ID_ROTATE_PAGES_LEFT,     ID_ROTATE_PAGES_RIGHT,
                                  ID_DOCUMENT_RESIZEPAGES,   ID_DOCUMENT_REORDERPAGES, ID_DOCUMENT_REMOVECROP,
                                  ID_ADDWATERMARK,           ID_AUTOCROP,              ID_CROP_EXACT};

}  // namespace

TEST(Enabling, OnePageDocumentDisablesOnlyDeletePages) {
  CommandState one = OpenDocument(1);
  // The expected value is computed per id: it is false for ID_DOCUMENT_DELETEPAGES and true for
  // the other page commands.
  for (unsigned id : kPageCommands)
    EXPECT_EQ(IsEnabled(id, one), id != ID_DOCUMENT_DELETEPAGES) << id;
  // Extracting works from one page, while splitting, like deleting, needs at least two; the
  // two-page state below crosses that limit.
  EXPECT_TRUE(IsEnabled(ID_DOCUMENT_EXTRACTPAGES, one));
  EXPECT_FALSE(IsEnabled(ID_SPLITDOCUMENT, one));
  CommandState two = OpenDocument(2);
  EXPECT_TRUE(IsEnabled(ID_DOCUMENT_DELETEPAGES, two));
  EXPECT_TRUE(IsEnabled(ID_SPLITDOCUMENT, two));
}

TEST(Enabling, ReadOnlyDocumentDisablesPageCommandsUntilOpenedWithTheOwnerPassword) {
  CommandState user = ReadOnlyDocument();
  for (unsigned id : kPageCommands) EXPECT_FALSE(IsEnabled(id, user)) << id;
  // Saving, printing, closing and copying do not need the permissions the document withholds.
  for (unsigned id : {ID_FILE_SAVE_AS, ID_FILE_PRINT, ID_FILE_CLOSEPDF, ID_ZOOM_IN, ID_TRANSLATE_WORDCOUNT})
    EXPECT_TRUE(IsEnabled(id, user)) << id;
  for (unsigned id : {ID_TEXT_INSERTPAGENUMBERFIELD, ID_EDIT_PASTEORIGINAL}) EXPECT_FALSE(IsEnabled(id, user)) << id;
  // Only ownerAuthorised differs from the user state above, so the owner password alone outweighs
  // both the missing assemble right and the narrow mask.
  CommandState owner = ReadOnlyDocument();
  owner.ownerAuthorised = true;
  for (unsigned id : kPageCommands) EXPECT_TRUE(IsEnabled(id, owner)) << id;
}

TEST(Enabling, LinkDialogBlocksEditingAndSearching) {
  CommandState s = OpenDocument(3);
  s.findInFilesExists = true;
  s.findRepeatable = true;
  // Both commands are shown enabled first, so that their refusal further down can come from
  // linkDialogVisible and nothing else.
  EXPECT_TRUE(IsEnabled(ID_EDIT_REPEAT, s));
  EXPECT_TRUE(IsEnabled(ID_EDIT_FINDREPLACEINFILES, s));
  s.linkDialogVisible = true;
  for (unsigned id : kPageCommands) EXPECT_FALSE(IsEnabled(id, s)) << id;
  EXPECT_FALSE(IsEnabled(ID_EDIT_REPEAT, s));
  EXPECT_FALSE(IsEnabled(ID_EDIT_FINDREPLACEINFILES, s));
}

TEST(Enabling, SaveAllFollowsAnyModifiedWindowNotOnlyTheActiveOne) {
  CommandState s = OpenDocument(3);
  s.children = {{true, false}, {true, true}};  // the active window unmodified, an inactive one modified
  EXPECT_TRUE(IsEnabled(ID_FILE_SAVEALL, s));
  // Save goes by the document's own modified field, which is still unset here; the children list
  // that drives Save All does not affect it.
  EXPECT_FALSE(IsEnabled(ID_FILE_SAVE, s));
  s.children = {{true, false}, {false, true}};  // modified but not loaded
  EXPECT_FALSE(IsEnabled(ID_FILE_SAVEALL, s));
  // The one window is loaded and modified, so the missing active child is the single reason left
  // for Save All to be disabled.
  s.children = {{true, true}};
  s.activeChild = false;
  EXPECT_FALSE(IsEnabled(ID_FILE_SAVEALL, s));
}

TEST(Enabling, SaveAndRevertNeedAModifiedDocumentAndRevertAFile) {
  struct Case {
    bool modified, hasPath, save, revert;
  } cases[] = {
      {false, true, false, false},
      {true, true, true, true},
      {true, false, true, false},  // new, never saved
  };
  // Save follows modified alone, and Revert needs hasPath as well. The row {true, false, true,
  // false} therefore expects Save enabled and Revert disabled.
  for (const auto& c : cases) {
    CommandState s = OpenDocument(2);
    s.modified = c.modified;
    s.hasPath = c.hasPath;
    EXPECT_EQ(IsEnabled(ID_FILE_SAVE, s), c.save);
    EXPECT_EQ(IsEnabled(ID_REVERT_TO_SAVED, s), c.revert);
  }
}

// With no document window open, only the commands that need none stay enabled.
TEST(Enabling, WithoutADocumentExactlyTheDocumentFreeCommandsAreEnabled) {
  // The set is compared for equality, so a command that becomes enabled without a document has to
  // be added here, and one that stops being enabled has to be taken out.
  const std::set<unsigned> expected = {
      ID_APP_EXIT, ID_USER_MANUAL_PROMPT, ID_INDICATOR_OBJINFO, ID_FULLSCREEN_TOGGLE, ID_MDI_PREVWINDOW,
      ID_MDI_NEXTWINDOW, ID_RELOAD_DOCUMENT, ID_MANAGETRUSTEDCERTS, ID_SHOW_FIND_RESULTS, ID_TOGGLE_TEXT_FIELDS,
      ID_TOGGLE_OUTLINES, ID_VIEW_RULERS, ID_EDIT_FINDREPLACEINFILES, ID_FILE_NEW, ID_FILE_NEW_ALT, ID_SHORTCUTS,
      ID_HELP_CHECKFORUPDATES, ID_VIEW_BOOKMARKS, ID_VIEW_LAYERS, ID_VIEW_ANNOTATIONS, ID_VIEW_THUMBNAILS,
      ID_ENCRYPT_XML, ID_FILE_CREATE_FROM_SCANNER};
  const CommandState none;
  std::set<unsigned> enabled;
  // The ids come from the frame's message map rather than from a list in the test, so a newly
  // added update handler is covered as soon as its entry is in the map.
  for (const auto& e : CMainFrame::GetMessageMap()) {
    if (e.code != CN_UPDATE_COMMAND_UI) continue;
    // Both ends of an entry are included, so an entry whose firstId equals lastId yields one id.
    // Ids met twice collapse in the set.
    for (unsigned id = e.firstId; id <= e.lastId; ++id) {
      // Ranges whose every id has one rule: the looks and work modes are always enabled, the
      // window list and ribbon panels are left alone with classic menus.
      if ((id >= ID_APP_LOOK_FIRST && id <= ID_APP_LOOK_LAST) || (id >= ID_WORKMODE_VIEWING && id <= ID_WORKMODE_EDITING) ||
          (id >= ID_WINDOW_LIST_FIRST && id <= ID_WINDOW_LIST_LAST) ||
          (id >= ID_RIBBONAUTODISABLE && id <= ID_RIBBONAUTODISABLE_LAST))
        continue;
      if (IsEnabled(id, none)) enabled.insert(id);
    }
  }
  EXPECT_EQ(enabled, expected);
  // The loop skipped these ranges, so one id of the work modes and one of the window list are
  // sampled here. The second checks touched, since an item left alone says nothing through
  // enabled.
  EXPECT_TRUE(IsEnabled(ID_WORKMODE_VIEWING, none));
  EXPECT_FALSE(Apply(ID_WINDOW_LIST_FIRST, none).touched);
}

TEST(Enabling, ChecksRadiosAndRemovedItems) {
  // The same state is changed step by step to the end of the test, so the order of the assignments
  // between the checks matters.
  CommandState s = OpenDocument(2);
  s.workMode = 1;
  s.look = ID_APP_LOOK_FIRST + 2;
  s.mouseMode = 12;  // object tool
  s.rulerVisible = true;
  EXPECT_EQ(Apply(ID_WORKMODE_VIEWING, s).check, 0);
  EXPECT_EQ(Apply(ID_WORKMODE_COMMENTING, s).check, 1);
  EXPECT_TRUE(Apply(ID_APP_LOOK_FIRST + 2, s).radio);
  EXPECT_FALSE(Apply(ID_APP_LOOK_FIRST, s).radio);
  EXPECT_EQ(Apply(ID_OBJECTSELECT, s).check, 1);
  EXPECT_EQ(Apply(ID_MOUSE_HAND, s).check, 0);
  // The rulers' switch ticks the item only while a ruler shows.
  EXPECT_EQ(Apply(ID_VIEW_RULERS, s).check, 0);
  // rulerVisible has been true since the start of the test; only when rulerShown joins it does the
  // check go from 0 to 1.
  s.rulerShown = true;
  EXPECT_EQ(Apply(ID_VIEW_RULERS, s).check, 1);
  EXPECT_TRUE(EvaluateCommandRule(ID_ENCRYPT_XML, s).removeFromMenu);
  // Forced text-box boundaries: checked and disabled whatever the switch says.
  s.forcedTextBoxes = true;
  CCmdUIState edges = Apply(ID_VIEW_TEXTBOXEDGES, s);
  EXPECT_FALSE(edges.enabled);
  EXPECT_EQ(edges.check, 1);
  // Classic menus leave the window list alone; the ribbon enables it.
  EXPECT_FALSE(Apply(ID_WINDOW_LIST_FIRST + 3, s).touched);
  s.ribbon = true;
  EXPECT_TRUE(Apply(ID_WINDOW_LIST_FIRST + 3, s).touched);
}

TEST(Enabling, PasteAsPlainTextNeedsEditingModeTextToolAndText) {
  CommandState s = OpenDocument(2);
  // Mode 10 satisfies the rule and 12, the object tool, does not. workMode keeps its default,
  // which the rule accepts, while 1 is refused below.
  s.mouseMode = 10;
  s.textBlockEdited = true;
  s.clipboardHasText = true;
  EXPECT_TRUE(IsEnabled(ID_EDIT_PASTEASPLAINTEXT, s));
  // Each call changes a copy of s, so the cases do not build on each other and every result hangs
  // on one field.
  auto without = [&](auto change) {
    CommandState t = s;
    change(t);
    return IsEnabled(ID_EDIT_PASTEASPLAINTEXT, t);
  };
  EXPECT_FALSE(without([](CommandState& t) { t.workMode = 1; }));
  EXPECT_FALSE(without([](CommandState& t) { t.mouseMode = 12; }));
  EXPECT_FALSE(without([](CommandState& t) { t.clipboardHasText = false; }));
  // ownerAuthorised is still true here, yet the command is disabled: unlike the page commands,
  // this rule needs the right bit in permissions even for the owner.
  EXPECT_FALSE(without([](CommandState& t) { t.permissions = 16; }));
  EXPECT_TRUE(without([](CommandState& t) { t.permissions = 256; }));  // form filling is enough
}

TEST(Enabling, TextsFollowTheSelectionAndTheSwitches) {
  CommandState s = OpenDocument(2);
  s.canAlign = true;
  s.selectedObjects = 1;
  // A single object has nothing else to align with, so the text names the page; with three
  // selected it becomes plain "Left".
  EXPECT_EQ(Apply(ID_OBJECT_ALIGNLEFT, s).text, "To Page Left");
  s.selectedObjects = 3;
  EXPECT_EQ(Apply(ID_OBJECT_ALIGNLEFT, s).text, "Left");
  EXPECT_EQ(Apply(ID_OBJECT_ALIGNMIDDLE, s).text, "Middle");
  EXPECT_EQ(Apply(ID_EDIT_MOVESELECTIONTOLAYER, s).text, "Sen&d To Layer");
  s.currentLayer = "50%s off";  // a layer name is text, never a format
  EXPECT_EQ(Apply(ID_EDIT_MOVESELECTIONTOLAYER, s).text, "Sen&d To '50%s off'");
  s.outlinePreview = true;
  EXPECT_EQ(Apply(ID_TOGGLE_OUTLINES, s).text, "Outline");
  s.outlinePreview = false;
  EXPECT_EQ(Apply(ID_TOGGLE_OUTLINES, s).text, "Preview");
  s.showGrid = true;
  // The text names what choosing the item will do, so a grid that is showing gives "Hide". The
  // ampersand marks the menu's access key.
  EXPECT_EQ(Apply(ID_GRIDS_SHOWGRID, s).text, "Hide &Grid");
}

TEST(Enabling, SignatureAndPortfolioPanesCloseForDocumentsWithout) {
  CommandState s = OpenDocument(2);
  s.signaturesPane = true;
  s.portfolioPane = true;
  // The update is examined directly because hidePane belongs to the rule's result. enable and
  // check are dereferenced, so the rule must have filled in both.
  CommandUpdate sig = EvaluateCommandRule(ID_VIEW_SIGNATURES, s);
  EXPECT_FALSE(*sig.enable);
  EXPECT_EQ(*sig.check, 0);
  EXPECT_TRUE(sig.hidePane);
  EXPECT_TRUE(EvaluateCommandRule(ID_VIEW_COLLECTIONS, s).hidePane);
  // The pane flag was on all along. Without signatures the rule unchecks the item and asks for the
  // pane to be hidden; with them it checks the item and leaves the pane open.
  s.hasSignatures = true;
  sig = EvaluateCommandRule(ID_VIEW_SIGNATURES, s);
  EXPECT_TRUE(*sig.enable);
  EXPECT_EQ(*sig.check, 1);
  EXPECT_FALSE(sig.hidePane);
}

TEST(Enabling, ViewTestsAnswerOnlyWithACurrentPage) {
  CommandState s = OpenDocument(2);
  std::set<unsigned> asked;
  s.viewCommandState = [&](unsigned id) {
    asked.insert(id);
    return id == ID_EDIT_UNDO;
  };
  EXPECT_TRUE(IsEnabled(ID_EDIT_UNDO, s));
  EXPECT_FALSE(IsEnabled(ID_EDIT_CUT, s));
  s.currentPage = false;
  // Emptied so that the last check proves the view was not even asked, rather than asked and
  // overruled.
  asked.clear();
  EXPECT_FALSE(IsEnabled(ID_EDIT_UNDO, s));
  EXPECT_TRUE(asked.empty());
}

TEST(Enabling, UpdateFieldsNeedsAPageViewWithACurrentPage) {
  CommandState s = OpenDocument(2);
  EXPECT_TRUE(IsEnabled(ID_FIELDS, s));
  s.currentPage = false;
  EXPECT_FALSE(IsEnabled(ID_FIELDS, s));
  // Builds a new state, because currentPage is false in the old one and would disable the command
  // by itself.
  s = OpenDocument(2);
  s.pageView = s.viewDocLoaded = false;
  EXPECT_FALSE(IsEnabled(ID_FIELDS, s));
}

TEST(Enabling, ObjectCommandsFollowTheViewsSelectionTests) {
  // Arranging reads the view's front and back tests; grouping, ungrouping, hiding and show all ask
  // the view about their own id. Nothing applies without a current page.
  struct Row {
    unsigned id;
    bool forward, backward, viewSays, enabled;
  };
  // In the arranging rows viewSays is the opposite of the expected result, so a rule that asked
  // the view instead of reading the front and back tests would fail. The grouping and show-all
  // rows oppose the two flags in the same way.
  const Row rows[] = {
      {ID_EDIT_BRINGTOFRONT, true, false, false, true},   {ID_EDIT_BRINGTOFRONT, false, true, true, false},
      {ID_FORWARD, true, false, false, true},             {ID_FORWARD, false, true, true, false},
      {ID_EDIT_SENDTOBACK, false, true, false, true},     {ID_EDIT_SENDTOBACK, true, false, true, false},
      {ID_BACKWARD, false, true, false, true},            {ID_BACKWARD, true, false, true, false},
      {ID_EDIT_GROUPSELECTION, true, true, false, false}, {ID_EDIT_GROUPSELECTION, false, false, true, true},
      {ID_EDIT_UNGROUPSELECTION, false, false, true, true}, {ID_HIDESELECTION, false, false, true, true},
      {ID_SHOWALL, true, true, false, false},             {ID_SHOWALL, false, false, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    CommandState s = OpenDocument(2);
    s.canBringForward = r.forward;
    s.canSendBackward = r.backward;
    unsigned asked = 0;
    s.viewCommandState = [&](unsigned id) {
      asked = id;
      return r.viewSays;
    };
    EXPECT_EQ(IsEnabled(r.id, s), r.enabled);
    if (r.viewSays) {
      // Zero means that the view was not consulted, as an arranging rule may do; if it was, the id
      // must be the command's own.
      EXPECT_TRUE(asked == 0 || asked == r.id);
    }
    s.currentPage = false;
    EXPECT_FALSE(IsEnabled(r.id, s));
  }
}

TEST(Enabling, ArticleCommandsNeedABeadHeldByTheArticleTool) {
  CommandState s = OpenDocument(3);
  for (unsigned id : {ID_ARTICLEPROPS, ID_DELARTICLE}) {
    EXPECT_FALSE(IsEnabled(id, s)) << id;
    s.articleHeld = true;
    EXPECT_TRUE(IsEnabled(id, s)) << id;
    // The bead is still held at this point, so the loaded document is shown to be a separate
    // condition.
    s.docLoaded = false;
    EXPECT_FALSE(IsEnabled(id, s)) << id;
    // Restores docLoaded and drops the held bead; otherwise the next id would fail its first
    // check.
    s = OpenDocument(3);
  }
}

// Remap names what it remaps: the selected characters while text is selected in the editor, else
// the page's fonts; it needs a current page.
TEST(Enabling, RemapNamesTheSelectedCharactersOrTheFonts) {
  CommandState s = OpenDocument(1);
  EXPECT_EQ(Apply(ID_REMAPSELECTION, s).text, "&Remap fonts...");
  s.textBlockEdited = s.textSelected = true;
  EXPECT_EQ(Apply(ID_REMAPSELECTION, s).text, "&Remap selected characters...");
  EXPECT_TRUE(IsEnabled(ID_REMAPSELECTION, s));
  // The text is still selected, so a selection does not make up for a missing current page.
  s.currentPage = false;
  EXPECT_FALSE(IsEnabled(ID_REMAPSELECTION, s));
}

TEST(Enabling, FormDataNeedsFieldsAndTheRightToComment) {
  const struct {
    bool fields, comment, view;
    bool enabled;
  } cases[] = {
      {true, true, true, true},
      {false, true, true, false},
      {true, false, true, false},
      {true, true, false, false},
  };
  // After the row that meets all conditions, each row clears one field. In the last, docLoaded
  // stays true and only viewDocLoaded is false, so a loaded document is not enough without its
  // view.
  for (const auto& c : cases) {
    CommandState s = OpenDocument(1);
    s.docHasFields = c.fields;
    s.canComment = c.comment;
    s.viewDocLoaded = c.view;
    for (unsigned id : {ID_FORMEXPORT, ID_FORMIMPORT})
      EXPECT_EQ(IsEnabled(id, s), c.enabled) << id << " fields " << c.fields << " comment " << c.comment;
  }
}
