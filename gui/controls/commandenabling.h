// When a command of the main window is enabled, checked or relabelled. The rules are plain
// functions over a record of what they look at (the frame, its active window, view and document,
// the switches, panes and find dialogs); the frame's update handlers fill the record and apply the
// answer, and tests fill it with fake documents.
#pragma once
#include <functional>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "platform/gui/cmdui.h"

// One document window of the frame, as the save-all rule sees it.
struct CommandChildState {
  bool loaded = false;    // its PDF document is loaded
  bool modified = false;
};

struct CommandState {
  // The frame.
  bool activeChild = false;         // an active document window exists
  std::vector<CommandChildState> children;  // every document window, the active one included
  bool ribbon = false;              // the ribbon is shown (classic menus otherwise)
  int workMode = 2;                 // 0 viewing, 1 commenting, 2 editing
  unsigned look = 0;                // the command id of the current look (4402 to 4408)
  bool linkDialogVisible = false;   // the link properties dialog is up
  bool updateCheckRemoved = false;  // the profile removed the update check

  // The active document and its page view.
  bool doc = false;                 // the frame's active document exists
  bool docLoaded = false;           // its PDF document is loaded
  bool pageView = false;            // the document has a page view
  bool viewDocLoaded = false;       // the active page view exists and shows a loaded document
  bool currentPage = false;         // the view's current page can be had
  int pageCount = 0;
  bool ownerAuthorised = false;     // opened with the owner password
  bool canAssemble = false;         // the permissions allow assembling the document
  unsigned permissions = 0;         // the flags the view's permission test grants (work mode applied)
  bool modified = false;
  bool hasPath = false;             // the document has been saved to or opened from a file
  bool hasResourcePages = false;
  bool hasSignatures = false;
  bool portfolio = false;           // a portfolio or a member of one
  bool comparison = false;          // a comparison document or a document uid is attached
  int comparisonSplit = 0;          // the active window's comparison split: 0 none, 1 horizontal, 2 vertical
  bool curPageHasFields = false;
  bool curPageHasFIDArray = false;  // the current page orders its fields
  bool curPageHasWatermark = false;
  bool docAllowsComments = false;   // the permissions allow adding comments
  bool docHasFields = false;        // the document's form has at least one field
  bool showGuides = false, showGrid = false, snapToGrid = false;  // the document's grid record

  // The view's tests.
  std::function<bool(unsigned id)> viewCommandState;  // the view's per-command test; none: false
  int mouseMode = 0;
  bool canComment = false;          // the view's comment test (work mode and permissions)
  bool textBlockEdited = false;     // the text editor is active on a text block
  char textBlockVAlign = 'T';       // 'T', 'M' or 'B'
  bool textBlockAutoFit = false;
  bool textConnectSelection = false;  // the text-connect tool holds a selection
  bool articleHeld = false;         // the article tool holds a bead of a thread
  int selectedObjects = 0;          // objects selected by the object tool
  bool objectToolHasSelection = false;
  bool canCopy = false, canImageProps = false, canBringForward = false, canSendBackward = false;
  bool canDistribute = false, canAlign = false, canPasteOriginal = false;
  bool clipboardHasText = false;    // the clipboard or the editor's own copy holds text
  bool canCopyText = false;         // the text editor holds a selection it may copy
  bool textSelected = false;        // the text editor holds a text selection
  bool imageTagMode = false, textTagMode = false;
  bool bookLayout = false, pageScroll = false;
  // Text background of the edited block or of the selected text boxes: -1 none, 0 black,
  // 1 white, 2 another fill; selectionHasTextBoxes for the object tool.
  int textBackground = -1;
  bool selectionHasTextBoxes = false;
  // The style of the object selection: stroked lines among it; every object bordered, or none;
  // the shared border width, line width (-1 mixed or none), dash kind (-1 mixed, 0 solid, 1 and
  // 2 the presets, 3 another) and arrow kinds (0 to 10, -1 mixed).
  bool selectionHasLines = false;
  bool selectionHasBorder = false, selectionBorderless = false;
  float borderWidth = -1, lineWidth = -1;
  int dashKind = -1, startArrow = -1, endArrow = -1;

  // Switches.
  bool showFields = false, showTextBoxes = false, forcedTextBoxes = false, showInvisibles = false;
  bool outlinePreview = false, rulerVisible = false, showChanges = false, fadeLocked = false;
  bool rulerShown = false;          // a ruler is on the screen (the switch alone shows none)
  bool showWidgets = false;
  bool diagnosticEditing = false;   // the diagnostic editing mode of the preferences

  // Panes and modeless dialogs.
  bool bookmarksPane = false, layersPane = false, commentsPane = false, thumbnailsPane = false;
  bool signaturesPane = false, portfolioPane = false, findResultsVisible = false;
  bool findInFilesExists = false;   // the find in files dialog exists
  bool findSearchState = false;     // the find and replace dialog holds a running search state
  bool findRepeatable = false;      // it has a find text, or a format-only search
  bool bookmarksFindSearching = false, commentsFindSearching = false, hyperlinksFindState = false;
  wxString currentLayer;            // the layer current in the layers pane; empty: none
  int signatureCount = 0;           // the user's handwritten signatures
};

// What a rule sets on one element; what it leaves unset stays as it was.
struct CommandUpdate {
  std::optional<bool> enable;
  std::optional<int> check;
  std::optional<bool> radio;
  unsigned textId = 0;              // string id of the text, with its English form
  wxString text;
  wxString textArg;                 // put in place of "%s" in the text
  bool removeFromMenu = false;      // the item is taken out of its menu
  bool hidePane = false;            // the pane of the command is hidden
};

// Shared predicates.
bool IsDocEditable(const CommandState& s);
bool CanPlacePage(const CommandState& s);
bool CanInsertPages(const CommandState& s);
bool HasCurrentPage(const CommandState& s);
bool DocumentLoaded(const CommandState& s);
bool ViewDocumentLoaded(const CommandState& s);
bool ViewCommandState(const CommandState& s, unsigned id);

// The rule of a command id.
CommandUpdate EvaluateCommandRule(unsigned id, const CommandState& s);
// Applies a rule's answer to an element; the text comes from the string table when it has one.
void ApplyCommandUpdate(const CommandUpdate& update, CCmdUI* pCmdUI);

// The frame fills the record (GatherCommandState, gui/shell/mainfrm.h).
