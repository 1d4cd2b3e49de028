/*
 * Decides whether a selection command applies and carries it out. The view's state is first copied
 * into a plain facts struct, and one rule function judges that struct both for the enabled state
 * and again just before the command runs, so the two cannot disagree on the same facts. The work
 * itself is handed to the object tool, the text editor or the link tool.
 */
#include "gui/view/orvalounekview_selcmds.h"

#include "gui/controls/resource.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/textlinktool.h"
#include "gui/view/unekselectobj.h"

namespace {

bool objectMode(int mode) { return mode == MOUSE_MODE_OBJECT || mode == MOUSE_MODE_ROTATE; }

}  // namespace

bool SelectionCommandRule(unsigned id, const SelectionCommandFacts& f) {
  // A selection held by the object tool counts only in Object or Rotate mode; in Link text mode,
  // for example, this is false even when objectsSelected is true.
  const bool objects = objectMode(f.mouseMode) && f.objectsSelected;
  const bool text = f.textEditing && f.textSelected;
  switch (id) {
    case ID_DELETE_SELECTION: return f.canModify && (objects || text);
    case ID_EDIT_SELECTNONE: return objects || text || (f.mouseMode == MOUSE_MODE_LINK_TEXT && f.linkChainChosen);
    case ID_INSERT_LTR_MARKER:
    case ID_INSERT_RTL_MARKER: return f.canModify && f.textEditing;
    default: return false;
  }
}

SelectionCommandFacts GatherSelectionFacts(const COrvaloUnekView& view) {
  SelectionCommandFacts f;
  f.mouseMode = view.GetMouseMode();
  f.objectsSelected = view.ObjectToolHasSelection();
  f.textEditing = view.IsEditingText();
  const CTextEditor* editor = view.FindTextEditor();
  // The editor's selection counts only during in-place editing, and a null editor gives false.
  f.textSelected = f.textEditing && editor && editor->HasSelection();
  f.canModify = view.HasPermission(VIEW_PERM_MODIFY);
  const TextLinkTool* links = view.FindTextLinkTool();
  f.linkChainChosen = links && links->HasChain();
  return f;
}

uint32_t DirectionMarkOf(unsigned id) {
  if (id == ID_INSERT_LTR_MARKER) return 0x200E;
  if (id == ID_INSERT_RTL_MARKER) return 0x200F;
  return 0;
}

bool COrvaloUnekView::SelectionCommandState(unsigned id) const {
  return SelectionCommandRule(id, GatherSelectionFacts(*this));
}

bool COrvaloUnekView::SelectionCommand(unsigned id) {
  CViewPresetBracket preset(this);
  const SelectionCommandFacts facts = GatherSelectionFacts(*this);
  if (!SelectionCommandRule(id, facts)) return false;
  // Repeats the rule's own test. When it is false for a delete, the rule has already guaranteed
  // selected text, so the editor branch is the right one.
  const bool objects = objectMode(facts.mouseMode) && facts.objectsSelected;
  switch (id) {
    case ID_DELETE_SELECTION:
      if (objects) {
        if (UnekSelectObj* tool = FindSelectObj()) tool->DeleteSelection();
      } else if (CTextEditor* editor = FindTextEditor()) {
        editor->DeleteSelection();
        editor->UpdateUI();
      }
      // True means the rule accepted the command, even if the tool lookup above returned null.
      return true;
    case ID_EDIT_SELECTNONE:
      // The chain goes first: if text is selected too, this call leaves that selection alone.
      if (facts.mouseMode == MOUSE_MODE_LINK_TEXT && facts.linkChainChosen) {
        // The chain's numbers go from the boxes with it.
        if (TextLinkTool* links = FindTextLinkTool()) links->Reset();
        RedrawAll();
      } else if (objects) {
        if (UnekSelectObj* tool = FindSelectObj()) tool->ClearSelection();
      } else if (CTextEditor* editor = FindTextEditor()) {
        editor->ClearSelection();
        editor->UpdateUI();
      }
      return true;
    case ID_INSERT_LTR_MARKER:
    case ID_INSERT_RTL_MARKER:
      if (CTextEditor* editor = FindTextEditor()) {
        // Typed as a key would be, through the editor's own insertion (undo, reflow, caret).
        editor->insertChar(DirectionMarkOf(id));
        editor->UpdateUI();
      }
      return true;
    default: return false;
  }
}
