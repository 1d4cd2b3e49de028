/*
 * Turns a command id and a snapshot of the program's state into an answer for one user interface
 * element: enabled, ticked, relabelled, removed or its pane hidden. EvaluateCommandRule is the way
 * in: it tries id ranges, then a switch, and sends the larger families to helpers such as
 * MouseToolRule and ObjectStyleRule. The answer is a CommandUpdate whose unset fields mean "leave
 * as is", and ApplyCommandUpdate later carries the set ones over to a CCmdUI. The rules change
 * nothing in the snapshot and keep no state between calls, so the snapshot must be filled before a
 * rule runs.
 */
#include "gui/controls/commandenabling.h"

#include <cmath>

#include "gui/controls/resource.h"
#include "platform/gui/strings.h"

namespace {

// Each constant is a single, different bit, so they can be joined with | and tested together:
// kPermModify | kPermFillForms is 264.
constexpr unsigned kPermModify = 8;
constexpr unsigned kPermFillForms = 256;
constexpr unsigned kPermAssemble = 1024;

// Wants every bit of flags, while AllowsAny below is content with one. With permissions 256 and
// flags 264, Allows gives false and AllowsAny gives true.
bool Allows(const CommandState& s, unsigned flags) { return (s.permissions & flags) == flags; }
bool AllowsAny(const CommandState& s, unsigned flags) { return (s.permissions & flags) != 0; }

// Leaves check unset, so an existing tick on the element survives. Use EnabledChecked where the
// tick has to follow the state.
CommandUpdate Enabled(bool on) {
  CommandUpdate u;
  u.enable = on;
  return u;
}
// Sets both fields in each case, so passing false for checked clears an old tick instead of
// leaving it.
CommandUpdate EnabledChecked(bool on, bool checked) {
  CommandUpdate u;
  u.enable = on;
  u.check = checked ? 1 : 0;
  return u;
}
// An answer with nothing set: ApplyCommandUpdate then makes no call on the element, which differs
// from Enabled(false), which greys it.
CommandUpdate Untouched() { return {}; }
// Takes the update by value, so it can wrap Enabled(...) in one expression. The id must not be 0,
// because ApplyCommandUpdate reads a textId of 0 as "no text".
CommandUpdate WithText(CommandUpdate u, unsigned id, const wxString& english) {
  u.textId = id;
  u.text = english;
  return u;
}

// Both ends belong to the range. Callers rely on the ids between first and last being of one
// family, so an unrelated id given a number inside a range would be caught by that range's rule.
bool In(unsigned id, unsigned first, unsigned last) { return id >= first && id <= last; }

// The mouse mode a tool command selects; -1 for a command that is not a tool.
int ToolModeOfCommand(unsigned id) {
  // Two ids may share a mode, as the two ID_TEXT_PLUS ids share 11; both are then recognised as
  // the current tool.
  static const struct { unsigned id; int mode; } kTools[] = {
      {ID_MOUSE_HAND, 0},     {ID_VIEW_ZOOMCUSTOM, 1}, {ID_OBJECTSELECT, 12}, {ID_OBJECTROTATE, 13},
      {ID_MOUSE_TEXT, 10},    {ID_TEXT_PLUS, 11},      {ID_TEXT_PLUS_ALT, 11}, {ID_MOUSE_CHAIN, 9},
      {ID_MOUSE_CROP, 8},     {ID_NOTETOOL, 22},       {ID_MOUSE_TABLEBOX, 3}, {ID_MOUSE_INFOAREA, 4},
      {ID_MOUSE_IMAGEBOX, 5}, {ID_LINKTOOL, 6},        {ID_SNAPSHOT, 7},      {ID_ARTICLES, 2},
      {ID_PIPETTE, 23},       {ID_COLOUR, 14},
  };
  for (const auto& t : kTools)
    if (t.id == id) return t.mode;
  // The form tools take their mode from their place in the range: the first gives 24, the third
  // 26. Their ids must stay consecutive, and an offset of 6 would already give 30, the mode of
  // ID_SIGNATUREADD.
  if (In(id, ID_FORMTEXT, ID_FORMTEXT_LAST)) return 24 + int(id - ID_FORMTEXT);
  if (id == ID_SIGNATUREADD) return 30;
  return -1;
}

// The on-page tools: enabled by the tool's own test, checked when the view is in its mode.
CommandUpdate MouseToolRule(unsigned id, const CommandState& s) {
  // Without a page the tick is cleared along with the enabling, so no tool looks current.
  if (!s.doc || !s.pageView || !s.currentPage) return EnabledChecked(false, false);
  // Tools without a case below, such as ID_MOUSE_HAND and ID_VIEW_ZOOMCUSTOM, keep this value and
  // need no more than a current page.
  bool on = true;
  switch (id) {
    case ID_MOUSE_TEXT:
      // Diagnostic editing overrides both ways of getting the text tool. Otherwise either way is
      // enough: in work mode 1 with canComment set, the tool is enabled even if permissions is 0.
      if (s.diagnosticEditing) on = false;
      else on = (s.workMode != 0 && s.canComment) || Allows(s, kPermModify);
      break;
    case ID_MOUSE_CHAIN:
      on = !s.diagnosticEditing && Allows(s, kPermModify);
      break;
    case ID_MOUSE_CROP: case ID_MOUSE_TABLEBOX: case ID_LINKTOOL: case ID_MOUSE_IMAGEBOX:
    case ID_OBJECTSELECT: case ID_PIPETTE: case ID_MOUSE_INFOAREA: case ID_ARTICLES:
      on = Allows(s, kPermModify);
      break;
    case ID_OBJECTROTATE:
      // Rotation has nothing to act on without a selected object, so the modify permission alone
      // does not enable it.
      on = s.selectedObjects > 0 && Allows(s, kPermModify);
      break;
    case ID_NOTETOOL:
      // Owner authorisation stands in for the document's comment permission, but not for the work
      // mode: in mode 0 the tool stays disabled for an owner too.
      on = s.workMode != 0 && (s.ownerAuthorised || s.docAllowsComments);
      break;
    case ID_SNAPSHOT:
      on = Allows(s, kPermAssemble);
      break;
    default:
      break;
  }
  // The tick does not depend on the enabling: if the view is still in a tool's mode when that tool
  // becomes disabled, the tool is shown greyed and ticked.
  return EnabledChecked(on, ToolModeOfCommand(id) == s.mouseMode);
}

// Text-box background: none, white or black for the edited block or the selected text boxes.
CommandUpdate BackgroundRule(unsigned id, const CommandState& s) {
  if (!s.doc) return EnabledChecked(false, false);
  // A selection counts here if it contains text boxes; a selection without them gives no
  // background to show, so all three entries are disabled and unticked.
  bool consulted = s.textBlockEdited || (s.objectToolHasSelection && s.selectionHasTextBoxes);
  if (!consulted) return EnabledChecked(false, false);
  bool checked = false;
  if (id == ID_BGCOLOUR_NONE) checked = s.textBackground == -1;
  if (id == ID_BGCOLOUR_WHITE) checked = s.textBackground == 1;
  // This entry is the black one, as 0 means black. A textBackground of 2, another fill, matches
  // none of the three tests and leaves them all unticked while enabled.
  if (id == ID_BGCOLOUR_OTHER) checked = s.textBackground == 0;
  return EnabledChecked(true, checked);
}

// Align: to the page with one object selected, the objects to each other with several.
CommandUpdate AlignRule(unsigned id, const CommandState& s) {
  // A row holds two labels with their string ids: the first pair for a single selected object, the
  // second for any other count, which includes an empty selection.
  static const struct { unsigned id, onePageId; const char* onePage; unsigned severalId; const char* several; } kTexts[] = {
      {ID_OBJECT_ALIGNTOP, 40343, "To Page Top", 40341, "Top"},
      {ID_OBJECT_ALIGNMIDDLE, 40344, "To Page Middle", 40338, "Middle"},
      {ID_OBJECT_ALIGNBOTTOM, 40345, "To Page Bottom", 40340, "Bottom"},
      {ID_OBJECT_ALIGNLEFT, 40346, "To Page Left", 40336, "Left"},
      {ID_OBJECT_ALIGNCENTRE, 40347, "To Page Center", 40337, "Center"},
      {ID_OBJECT_ALIGNRIGHT, 40348, "To Page Right", 40342, "Right"},
  };
  CommandUpdate u = Enabled(HasCurrentPage(s) && s.canAlign);
  for (const auto& t : kTexts)
    if (t.id == id)
      return s.selectedObjects == 1 ? WithText(u, t.onePageId, t.onePage) : WithText(u, t.severalId, t.several);
  // Reached by an id that lies in the caller's range but has no row in the table; it is enabled by
  // the same test and keeps its present text.
  return u;
}

// A pane that may only show for some documents closes itself for the others.
CommandUpdate ConditionalPaneRule(bool available, bool visible) {
  // With available false and visible true the answer is disabled, unticked and hidePane set; once
  // the pane is gone, hidePane is false again. ApplyCommandUpdate does not read hidePane.
  CommandUpdate u = Enabled(available);
  u.check = available && visible ? 1 : 0;
  u.hidePane = !available && visible;
  return u;
}

// The style of the object selection: border, border width, dash, line width and arrows, enabled
// while the object tool holds a selection (the dash and width while it holds lines), the current
// choice checked.
CommandUpdate ObjectStyleRule(unsigned id, const CommandState& s) {
  const bool picked = HasCurrentPage(s) && s.objectToolHasSelection;
  // Compares floats with a tolerance: 1.0004 counts as 1, 1.001 does not. The a >= 0 test rejects
  // the -1 that stands for no shared value.
  auto near = [](float a, float b) { return a >= 0 && a - b < 0.0005f && b - a < 0.0005f; };
  if (id == ID_TOGGLE_BORDER) return EnabledChecked(picked, picked && s.selectionHasBorder);
  if (In(id, ID_FRAMEWIDTH_1PT, ID_FRAMEWIDTH_1PT_LAST)) {
    // Indexes 0 to 2 are the widths 1 to 3, index 3 is any other width and index 4 is no border.
    const unsigned index = id - ID_FRAMEWIDTH_1PT;
    bool checked = false;
    if (picked && s.selectionHasBorder) {
      const float w = s.borderWidth;
      const bool preset = near(w, 1) || near(w, 2) || near(w, 3);
      // A width of 2 ticks index 1. A width of 2.5 is no preset, so the first three stay unticked
      // and index 3 gets the tick.
      checked = index < 3 ? near(w, float(index + 1)) : index == 3 && !preset;
    } else if (picked) {
      // selectionHasBorder is false both for a selection without borders and for a partly bordered
      // one; selectionBorderless tells them apart, so the partly bordered one ticks nothing.
      checked = index == 4 && s.selectionBorderless;
    }
    return EnabledChecked(picked, checked);
  }
  // Dash and line width need lines in the selection; the border and arrow entries make do with
  // picked.
  const bool lines = picked && s.selectionHasLines;
  if (In(id, ID_LINEDASH_NONE, ID_LINEDASH_NONE_LAST))
    return EnabledChecked(lines, lines && s.dashKind >= 0 && int(id - ID_LINEDASH_NONE) == s.dashKind);
  if (In(id, ID_LINEWIDTH_1, ID_LINEWIDTH_1_LAST)) {
    static const int kWidths[] = {1, 2, 4, 6, 8};
    const unsigned index = id - ID_LINEWIDTH_1;
    // Lines of different widths have no current entry.
    bool checked = false;
    if (lines && s.lineWidth >= 0) {
      // Line widths are rounded to whole numbers, unlike the border widths above: 1.6 becomes 2
      // and ticks index 1, while 5 is not in kWidths and ticks index 5.
      const long rounded = std::lround(s.lineWidth);
      bool preset = false;
      for (int w : kWidths) preset = preset || rounded == w;
      // The index < 5 test also keeps the read inside kWidths, whose last index is 4.
      checked = index < 5 ? rounded == kWidths[index] : !preset;
    }
    return EnabledChecked(lines, checked);
  }
  if (In(id, ID_ARROWSSTART_NONE, ID_ARROWSSTART_NONE_LAST))
    return EnabledChecked(picked, picked && int(id - ID_ARROWSSTART_NONE) == s.startArrow);
  // No range test is needed here because the arrow ends are the last family the caller sends. A
  // further family added to the caller's condition must be handled above this line. A mixed value
  // of -1 matches no entry, as the offsets start at 0.
  return EnabledChecked(picked, picked && int(id - ID_ARROWSEND_NONE) == s.endArrow);
}

}  // namespace

// Owner authorisation or the right to assemble is enough, but an open link dialog blocks page
// editing for both.
bool IsDocEditable(const CommandState& s) {
  return s.doc && s.pageView && !s.linkDialogVisible && s.docLoaded && (s.ownerAuthorised || s.canAssemble);
}
bool CanPlacePage(const CommandState& s) { return IsDocEditable(s); }
bool CanInsertPages(const CommandState& s) { return IsDocEditable(s); }
// Does not ask whether the document is loaded; rules that need that test it separately.
bool HasCurrentPage(const CommandState& s) { return s.doc && s.pageView && s.currentPage; }
bool DocumentLoaded(const CommandState& s) { return s.doc && s.docLoaded; }
// Looks at the view's own flag and not at docLoaded, so the two "loaded" tests can differ for the
// same snapshot.
bool ViewDocumentLoaded(const CommandState& s) { return s.viewDocLoaded; }
bool ViewCommandState(const CommandState& s, unsigned id) {
  // The std::function may be empty, and calling an empty one throws std::bad_function_call, so it
  // is tested before the call. An empty one counts as "no".
  return HasCurrentPage(s) && s.viewCommandState && s.viewCommandState(id);
}

// The first match wins, so the order matters: an id caught by one of the ranges never reaches its
// case in the switch. When adding a command, check first that its id falls in none of the ranges.
CommandUpdate EvaluateCommandRule(unsigned id, const CommandState& s) {
  // Ranges first.
  if (In(id, ID_WINDOW_LIST_FIRST, ID_WINDOW_LIST_LAST))
    return s.ribbon ? Enabled(true) : Untouched();  // classic menus list windows themselves
  if (In(id, ID_APP_LOOK_FIRST, ID_APP_LOOK_LAST)) {
    CommandUpdate u = Enabled(true);
    // The looks exclude one another, so the answer is a radio mark, set to false on the others,
    // and check stays unset.
    u.radio = id == s.look;
    return u;
  }
  if (In(id, IDSIGNATURE_MIN, IDSIGNATURE_MIN_LAST))
    return Enabled(s.signatureCount > 0 && HasCurrentPage(s) && Allows(s, kPermModify));
  if (In(id, ID_TEXTBLOCKALIGNMENT_TOP, ID_TEXTBLOCKALIGNMENT_TOP_LAST)) {
    // Indexed by the id's offset, so the order must follow the ids and the range must not hold
    // more than three of them.
    static const char kCodes[] = {'T', 'M', 'B'};
    return EnabledChecked(HasCurrentPage(s) && s.textBlockEdited,
                          s.textBlockEdited && s.textBlockVAlign == kCodes[id - ID_TEXTBLOCKALIGNMENT_TOP]);
  }
  if (In(id, ID_OBJECT_ALIGNTOP, ID_OBJECT_ALIGNRIGHT)) return AlignRule(id, s);
  if (In(id, ID_WORKMODE_VIEWING, ID_WORKMODE_EDITING))
    return EnabledChecked(true, int(id - ID_WORKMODE_VIEWING) == s.workMode);
  if (In(id, ID_DRAWPENCIL, ID_DRAWPENCIL_LAST))
    return Enabled(s.pageView && s.currentPage && Allows(s, kPermModify));
  // ID_NOTETOOL is held back here so that it gets to MouseToolRule, which also looks at the work
  // mode and ticks the tool when it is current.
  if (In(id, ID_ANNOTSQUARE, ID_ANNOTSQUARE_LAST) && id != ID_NOTETOOL)
    return Enabled(s.docLoaded && s.docAllowsComments);
  if (In(id, ID_FORMTEXT, ID_FORMTEXT_LAST) || id == ID_SIGNATUREADD) {
    bool on = s.docLoaded && s.docAllowsComments;
    // Here the tick needs the tool to be enabled, unlike in MouseToolRule, where a disabled tool
    // can stay ticked.
    return EnabledChecked(on, on && ToolModeOfCommand(id) == s.mouseMode);
  }
  if (In(id, ID_OEM_COMMAND_FIRST, ID_OEM_COMMAND_LAST))
    return Enabled(false);  // no product variant takes these commands
  if (In(id, ID_RIBBONAUTODISABLE, ID_RIBBONAUTODISABLE_LAST))
    return Untouched();  // ribbon panels only
  // The style of the object selection.
  if (id == ID_TOGGLE_BORDER || In(id, ID_FRAMEWIDTH_1PT, ID_FRAMEWIDTH_1PT_LAST) ||
      In(id, ID_LINEDASH_NONE, ID_LINEDASH_NONE_LAST) || In(id, ID_LINEWIDTH_1, ID_LINEWIDTH_1_LAST) ||
      In(id, ID_ARROWSSTART_NONE, ID_ARROWSSTART_NONE_LAST) || In(id, ID_ARROWSEND_NONE, ID_ARROWSEND_NONE_LAST))
    return ObjectStyleRule(id, s);

  switch (id) {
    // Page and document commands.
    case ID_DOCUMENT_PLACEPAGE: return Enabled(CanPlacePage(s));
    case ID_DOCUMENT_INSERTPAGES:
    case ID_PAGES_INSERTFROMSCANNER: return Enabled(CanInsertPages(s));
    // Two pages are the least: with one page the command is disabled, so it is not offered for the
    // sole page of a document.
    case ID_DOCUMENT_DELETEPAGES: return Enabled(HasCurrentPage(s) && IsDocEditable(s) && s.pageCount >= 2);
    case ID_PAGES_REPLACE:
    case ID_DOCUMENT_INSERTNEWPAGE:
    case ID_DOCUMENT_ROTATEPAGES:
    case ID_ROTATE_PAGES_LEFT:
    case ID_ROTATE_PAGES_RIGHT:
    // IsDocEditable already covers the document and the page view; HasCurrentPage adds the current
    // page, which the group below does without.
    case ID_DOCUMENT_RESIZEPAGES: return Enabled(HasCurrentPage(s) && IsDocEditable(s));
    case ID_DOCUMENT_REORDERPAGES:
    case ID_DOCUMENT_REMOVECROP:
    case ID_ADDWATERMARK:
    case ID_AUTOCROP:
    case ID_CROP_EXACT: return Enabled(IsDocEditable(s));
    case ID_REMOVEWATERMARK: return Enabled(IsDocEditable(s) && s.curPageHasWatermark);
    case ID_ADD_RESOURCE_PAGE: return Enabled(DocumentLoaded(s));
    case ID_EXTRACT_RESOURCE_PAGE:
    case ID_REMOVE_RESOURCE_PAGE: return Enabled(DocumentLoaded(s) && s.hasResourcePages);
    case ID_DOCUMENT_EXTRACTPAGES:
    case ID_CREATEOUTLINES:
    case ID_AUTO_BOOKMARKS: return Enabled(ViewCommandState(s, id));
    case ID_EXTRACT_SELECTION: return Enabled(s.canCopy);
    case ID_ARTICLEPROPS:
    case ID_DELARTICLE: return Enabled(DocumentLoaded(s) && s.articleHeld);
    // Auto-translate rewrites the page's text: not while the page's analysis is being examined.
    case ID_TRANSLATE_AUTO: return Enabled(ViewDocumentLoaded(s) && !s.diagnosticEditing);
    case ID_TRANSLATE_WORDCOUNT:
    case ID_VIEW_DOCFONTS:
    case ID_SWATCHES:
    case ID_PAGE_ATTRIBUTES: return Enabled(DocumentLoaded(s));
    case ID_COLOUR:
    case IDC_FILLCOLOUR:
    case ID_LINE_WIDTH_PICKER:
    case ID_SEARCH_SPELLING:
    case ID_GO_TO_FIELD:
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT: return Enabled(ViewDocumentLoaded(s));
    // Form data goes to and from the fields of a document the user may comment.
    case ID_FORMEXPORT:
    case ID_FORMIMPORT: return Enabled(ViewDocumentLoaded(s) && s.canComment && s.docHasFields);
    // The tick follows the switch even when the current page has no fields, so a disabled entry
    // still shows whether fields are displayed.
    case ID_FORMS_SHOWFIELDS: return EnabledChecked(HasCurrentPage(s) && s.curPageHasFields, s.pageView && s.showWidgets);
    case ID_SPLITDOCUMENT: return Enabled(s.pageView && s.pageCount > 1 && Allows(s, kPermAssemble));
    case ID_PAGES_MARGINS:
    case ID_DOCUMENT_PAGELABELS:
    case ID_GRIDGUIDES_SPACING: return Enabled(s.docLoaded);
    case ID_OBJECT_DUPLICATEACROSSPAGES:
    case ID_OBJECT_DELETEACROSSPAGES: return Enabled(s.pageView && s.currentPage && s.objectToolHasSelection);
    // Every page view has its in-place text editor; the stamps are refreshed from its current page's document.
    case ID_FIELDS: return Enabled(HasCurrentPage(s) && s.viewDocLoaded);
    case ID_GRID_SHOWGUIDES:
      // The label names what the next click does: with the guides showing it reads "Hide Guides".
      // The grid entry below works the same way.
      return s.showGuides ? WithText(Enabled(s.docLoaded), 1008, "Hide Guides")
                          : WithText(Enabled(s.docLoaded), 1007, "Show Guides");
    case ID_GRIDS_SHOWGRID:
      return s.showGrid ? WithText(Enabled(s.docLoaded), 1006, "Hide &Grid")
                        : WithText(Enabled(s.docLoaded), 1005, "Show &Grid");
    case ID_GRIDS_SNAPTOGRID: return EnabledChecked(s.docLoaded, s.docLoaded && s.snapToGrid);

    // File and window commands.
    case ID_FILE_SAVE: return Enabled(ViewDocumentLoaded(s) && s.modified);
    case ID_FILE_SAVE_AS:
    case ID_FILE_SAVEFINAL:
    case ID_FILE_SAVEWITHREDUCEDFILESIZE:
    case ID_FILE_SAVEASPDFA:
    case ID_FILE_PRINT:
    case ID_PRINT_DIRECT:
    case ID_FILE_CLOSEPDF: return Enabled(ViewDocumentLoaded(s));
    // Beyond what saving needs, this wants a path, since a document that was never in a file has
    // no saved state to go back to.
    case ID_REVERT_TO_SAVED: return Enabled(ViewDocumentLoaded(s) && s.hasPath && s.modified);
    case ID_FILE_CLOSEALL:
    case ID_FILE_WINDOWSLIST: return Enabled(s.activeChild);
    case ID_FILE_SAVEALL: {
      bool any = false;
      // A window counts if its document is both loaded and modified. The active window may itself
      // be unmodified; one other changed window is enough to enable the command.
      for (const auto& c : s.children) any = any || (c.loaded && c.modified);
      return Enabled(s.activeChild && any);
    }
    case ID_FILE_NEW:
    case ID_FILE_NEW_ALT:
    case ID_SHORTCUTS: return Untouched();
    // Disables the entry when the profile removed the check, and otherwise leaves its state to
    // whatever set it.
    case ID_HELP_CHECKFORUPDATES: return s.updateCheckRemoved ? Enabled(false) : Untouched();
    // A scan makes a document of its own: no document need be open.
    case ID_FILE_CREATE_FROM_SCANNER:
    case ID_MANAGETRUSTEDCERTS: return Enabled(true);
    case ID_ENCRYPT_XML: {
      // Sets nothing but removeFromMenu, which ApplyCommandUpdate does not read.
      CommandUpdate u;
      u.removeFromMenu = true;
      return u;
    }
    case ID_APP_EXIT:
    case ID_USER_MANUAL_PROMPT:
    case ID_INDICATOR_OBJINFO:
    case ID_FULLSCREEN_TOGGLE:
    case ID_MDI_PREVWINDOW:
    case ID_MDI_NEXTWINDOW:
    case ID_RELOAD_DOCUMENT: return Enabled(true);

    // Object commands.
    case ID_EDIT_MAKECLIPPINGMASK:
    case ID_EDIT_RELEASECLIPPINGMASK:
    case ID_EDIT_ADDTOCLIP:
    case ID_EDIT_REMOVEFROMCLIP:
    case ID_OBJECT_LOCKSELECTION:
    case ID_OBJECT_UNLOCKALL:
    case ID_EDIT_GROUPSELECTION:
    case ID_EDIT_UNGROUPSELECTION:
    case ID_HIDESELECTION:
    case ID_SHOWALL:
    case ID_EXTRACTIMAGES:
    case ID_IMAGE_ATTRIBUTES_CMD:
    case ID_OBJECT_ROTATESELECTION:
    case ID_OPACITY:
    case ID_OBJECT_SCALESELECTION:
    case ID_EDIT_INSERTIMAGE:
    case ID_EDIT_REPLACEIMAGE: return Enabled(ViewCommandState(s, id));
    // Images handed to an outside editor: the view's own test.
    case ID_IMAGE_EDIT:
    case ID_IMAGE_EDITWITH: return Enabled(ViewCommandState(s, id));
    // Passes false on purpose where Enabled would leave the tick alone: an old tick is cleared.
    case ID_INSERT_IMAGE: return EnabledChecked(ViewCommandState(s, id), false);
    case ID_IMAGE_PROPS: return Enabled(HasCurrentPage(s) && s.canImageProps);
    case ID_EDIT_BRINGTOFRONT:
    case ID_FORWARD: return Enabled(HasCurrentPage(s) && s.canBringForward);
    case ID_EDIT_SENDTOBACK:
    case ID_BACKWARD: return Enabled(HasCurrentPage(s) && s.canSendBackward);
    case ID_DISTRIBUTE_ACROSS:
    case ID_DISTRIBUTE_DOWN: return Enabled(HasCurrentPage(s) && s.canDistribute);
    case ID_EDIT_MOVESELECTIONTOLAYER: {
      CommandUpdate u = Enabled(ViewCommandState(s, id));
      if (s.currentLayer.empty()) return WithText(u, 1001, "Sen&d To Layer");
      u = WithText(u, 1002, "Sen&d To '%s'");
      // The layer name travels apart from the text, because the text may be replaced by the string
      // table's version before the name is put in.
      u.textArg = s.currentLayer;
      return u;
    }
    case ID_NAME_IMAGES: return EnabledChecked(ViewCommandState(s, id), s.imageTagMode);
    case ID_ORDER_FIELDS: return EnabledChecked(HasCurrentPage(s) && s.curPageHasFIDArray, s.textTagMode);
    case ID_TRANSFORM:
    case ID_TEXT_SPACING: return Enabled(HasCurrentPage(s));
    case ID_TOGGLE_LOCKED_OBJECTS:
    case ID_TOGGLE_LOCKED_OBJECTS_ALT: return EnabledChecked(HasCurrentPage(s), s.fadeLocked);
    case ID_BGCOLOUR_NONE:
    case ID_BGCOLOUR_WHITE:
    case ID_BGCOLOUR_OTHER: return BackgroundRule(id, s);

    // Edit, text and find commands.
    case ID_EDIT_UNDO:
    case ID_EDIT_UNDO_ALT:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_DELETE_SELECTION:
    case ID_EDIT_SELECTALL:
    case ID_EDIT_SELECTNONE:
    case ID_INSERT_LTR_MARKER:
    case ID_INSERT_RTL_MARKER:
    case ID_TEXT_CHARMAP:
    case ID_CHARACTER_PALETTE: return Enabled(ViewCommandState(s, id));
    // Either source will do: copyable objects in the view or a copyable selection in the text
    // editor.
    case ID_EDIT_COPY: return Enabled(s.canCopy || s.canCopyText);
    case ID_EDIT_PASTEASPLAINTEXT:
      // Modes 10 and 11 are the text tools, as listed in ToolModeOfCommand. The permission to fill
      // forms is enough without the one to modify, but work mode 2 is required.
      return Enabled(s.workMode == 2 && HasCurrentPage(s) && AllowsAny(s, kPermModify | kPermFillForms) &&
                     (s.mouseMode == 10 || s.mouseMode == 11) && s.textBlockEdited && s.clipboardHasText);
    case ID_REMAPSELECTION:
      // The selection's characters while text is selected in the editor, else the page's fonts.
      return s.textSelected ? WithText(Enabled(HasCurrentPage(s)), 98, "&Remap selected characters...")
                            : WithText(Enabled(HasCurrentPage(s)), 99, "&Remap fonts...");
    case ID_EDIT_PASTEORIGINAL:
      return Enabled(s.workMode == 2 && HasCurrentPage(s) && AllowsAny(s, kPermModify | kPermFillForms) &&
                     s.canPasteOriginal);
    case ID_TEXT_SPLITGALLEY: return Enabled(s.textConnectSelection || s.textBlockEdited || s.selectedObjects >= 1);
    // Joining needs two objects where splitting above needs one: with one object selected and no
    // text tool active, split is enabled and join is not.
    case ID_TEXT_JOINGALLEYS: return Enabled(s.textConnectSelection || s.textBlockEdited || s.selectedObjects > 1);
    case ID_TEXT_UNLINKGALLEYS: return Enabled(s.textConnectSelection || s.textBlockEdited);
    case ID_TEXTFITTING:
      return EnabledChecked(HasCurrentPage(s) && s.textBlockEdited, s.textBlockEdited && s.textBlockAutoFit);
    case ID_TEXT_INSERTPAGENUMBERFIELD: return Enabled(s.textBlockEdited && Allows(s, kPermModify));
    case IDC_FONTNAME:
    case ID_FONTS: return Enabled(HasCurrentPage(s) && s.textBlockEdited);
    case ID_TEXT_SHOWCHANGEDTEXT: return EnabledChecked(HasCurrentPage(s), s.showChanges);
    case ID_EDIT_REPEAT:
      // There must be something to repeat: the dialog has to exist with a repeatable search, and
      // no search may be running in it.
      return Enabled(!s.linkDialogVisible && s.findInFilesExists && !s.findSearchState && s.findRepeatable);
    case ID_EDIT_FINDREPLACEINFILES:
      // Any one of these five states disables the command. Unlike repeat, it does not need the
      // dialog to exist already.
      return Enabled(!(s.findSearchState || s.linkDialogVisible || s.bookmarksFindSearching ||
                       s.commentsFindSearching || s.hyperlinksFindState));
    case ID_SHOW_FIND_RESULTS: return EnabledChecked(true, s.findResultsVisible);

    // View, pane and signature commands.
    case IDC_NAV_ZOOMLIST:
    case IDC_ZOOMSLIDER: return Enabled(DocumentLoaded(s));
    case ID_PAGE_BOX: return Enabled(ViewDocumentLoaded(s));
    case IDM_WP_VIEW_BOOK: return EnabledChecked(s.pageView, s.pageView && s.bookLayout);
    case IDM_WP_VIEW_PAGESCROLL: return EnabledChecked(s.pageView, s.pageView && s.pageScroll);
    case ID_TOGGLE_TEXT_FIELDS: return EnabledChecked(true, s.showFields);
    case ID_VIEW_TEXTBOXEDGES:
      // Forced edges win over the user's switch: the entry is ticked to match the screen and
      // disabled. This test must come first, or the switch's own value would be shown.
      if (s.forcedTextBoxes) return EnabledChecked(false, true);
      return EnabledChecked(s.activeChild, s.showTextBoxes);
    case ID_VIEW_SHOWINVISIBLES: return EnabledChecked(s.activeChild, s.showInvisibles);
    case ID_VIEW_OUTLINES: return EnabledChecked(s.activeChild, s.outlinePreview);
    case ID_TOGGLE_OUTLINES:
      return s.outlinePreview ? WithText(Enabled(true), 148, "Outline") : WithText(Enabled(true), 149, "Preview");
    // Ticked only while a ruler really shows: the switch alone shows none until the rulers exist.
    case ID_VIEW_RULERS: return EnabledChecked(true, s.rulerVisible && s.rulerShown);
    // Sets the tick and leaves enable unset, so the entry's enabled state stays as it was. The
    // three panes below do the same.
    case ID_VIEW_BOOKMARKS: { CommandUpdate u; u.check = s.bookmarksPane ? 1 : 0; return u; }
    case ID_VIEW_LAYERS: { CommandUpdate u; u.check = s.layersPane ? 1 : 0; return u; }
    case ID_VIEW_ANNOTATIONS: { CommandUpdate u; u.check = s.commentsPane ? 1 : 0; return u; }
    case ID_VIEW_THUMBNAILS: { CommandUpdate u; u.check = s.thumbnailsPane ? 1 : 0; return u; }
    case ID_VIEW_SIGNATURES:
    case ID_VIEW_SIGNATURES_ALT: return ConditionalPaneRule(s.docLoaded && s.hasSignatures, s.signaturesPane);
    case ID_VIEW_COLLECTIONS: return ConditionalPaneRule(s.docLoaded && s.portfolio, s.portfolioPane);
    // A split of 1 ticks this entry, 2 ticks the next, and 0 ticks neither.
    case ID_VIEW_COMPAREHORIZONTAL: return EnabledChecked(s.docLoaded && s.comparison, s.comparisonSplit == 1);
    case ID_VIEW_COMPAREVERTICAL: return EnabledChecked(s.docLoaded && s.comparison, s.comparisonSplit == 2);
    case ID_CREATESIGNATURE: return Enabled(s.pageView);
    case ID_SIGNATURE_DELETE: return Enabled(s.signatureCount > 0 && s.pageView);

    // The on-page tools.
    case ID_MOUSE_HAND:
    case ID_VIEW_ZOOMCUSTOM:
    case ID_MOUSE_CROP:
    case ID_NOTETOOL:
    case ID_LINKTOOL:
    case ID_SNAPSHOT:
    case ID_PIPETTE:
    case ID_MOUSE_TEXT:
    case ID_MOUSE_CHAIN:
    case ID_ARTICLES:
    case ID_OBJECTSELECT:
    case ID_OBJECTROTATE: return MouseToolRule(id, s);
    case ID_TEXT_PLUS:
    case ID_TEXT_PLUS_ALT:
      // Kept out of MouseToolRule because the permission to fill forms is enough here and the
      // document must be loaded. Both ids are ticked in mode 11.
      return EnabledChecked(s.docLoaded && s.pageView && !s.diagnosticEditing &&
                                AllowsAny(s, kPermModify | kPermFillForms),
                            s.mouseMode == 11);
    case ID_REDACTIMAGE:
    case ID_REDACT_IMAGE:
      return Enabled(s.pageView && s.currentPage && Allows(s, kPermModify));
    // Resample image: a current page of a document that may be modified.
    case ID_DOWNSAMPLE: return Enabled(s.pageView && s.currentPage && Allows(s, kPermModify));
    // Colour find-and-replace: editing only, and never while another search runs.
    case ID_FINDREPLACE_COLOURS:
      return Enabled(DocumentLoaded(s) && s.workMode == 2 &&
                     !(s.findSearchState || s.linkDialogVisible || s.bookmarksFindSearching ||
                       s.commentsFindSearching || s.hyperlinksFindState));
    default: break;
  }
  // The commands whose rules come with their subsystems: they need a document in a page view,
  // and their handlers say they are not available yet.
  return Enabled(ViewDocumentLoaded(s));
}

// Does nothing without an element. The order of the calls does not decide the outcome of a rule,
// as each field goes to its own setter.
void ApplyCommandUpdate(const CommandUpdate& u, CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  // Tests whether a value is present, not whether it is true: an enable holding false still leads
  // to Enable(false).
  if (u.enable) pCmdUI->Enable(*u.enable);
  if (u.check) pCmdUI->SetCheck(*u.check);
  if (u.radio) pCmdUI->SetRadio(*u.radio);
  // An id of 0 means the rule gave no text, and the element's label is then not touched.
  if (u.textId) {
    wxString text;
    // The table's text wins; the English form stands in while the table lacks the id.
    if (!LoadString(u.textId, text) || text.empty()) text = u.text;
    // The argument is put in as it is, so a '%' in a layer name stays text.
    int at = text.Find("%s");
    // Replaces the first "%s", skipping its two characters: "Sen&d To '%s'" with the argument
    // Draft has it at position 10 and becomes "Sen&d To 'Draft'". The name is not searched again,
    // so a "%s" inside it stays.
    if (at != wxNOT_FOUND) text = text.Left(at) + u.textArg + text.Mid(at + 2);
    pCmdUI->SetText(text);
  }
}
