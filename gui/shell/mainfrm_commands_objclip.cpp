// Edit > Cut, Copy, Paste and Select All: a note's pop-up window with the keyboard takes Cut, Copy
// and Paste; the text editor takes them while a block is edited in place; in the Object and Rotate
// modes the view's object tool takes them (the object clipboard).
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekview_public.h"

namespace {

// A note's pop-up window with the keyboard takes the command first; while a block is edited in
// place the text editor takes it, otherwise the object tool.
bool toObjectTool(COrvaloUnekView* view, int id) {
  return view && (view->NoteTextClipboardCommand(unsigned(id)) || view->TextClipboardCommand(unsigned(id)) ||
                  view->ObjectClipboardCommand(id));
}

}  // namespace

void CMainFrame::OnEditCopy() {
  if (!toObjectTool(GetFrameView(this), ID_EDIT_COPY)) ReportCommandNotInVersion("CMainFrame::OnEditCopy");
}

void CMainFrame::OnEditCut() {
  if (!toObjectTool(GetFrameView(this), ID_EDIT_CUT)) ReportCommandNotInVersion("CMainFrame::OnEditCut");
}

void CMainFrame::OnEditPaste() {
  if (!toObjectTool(GetFrameView(this), ID_EDIT_PASTE)) ReportCommandNotInVersion("CMainFrame::OnEditPaste");
}

void CMainFrame::OnPasteAsPlainText() {
  COrvaloUnekView* view = GetFrameView(this);
  if (!view || !view->TextClipboardCommand(ID_EDIT_PASTEASPLAINTEXT)) ReportCommandNotInVersion("CMainFrame::OnPasteAsPlainText");
}

void COrvaloUnekApp::OnEditSelectAll() {
  if (!toObjectTool(GetDocView(GetActiveDoc()), ID_EDIT_SELECTALL))
    ReportCommandNotInVersion("COrvaloUnekApp::OnEditSelectAll");
}
