// Editing commands of the frame that act on the edited text: letter case, redaction, rebuilding boxes, special characters.
#include <memory>

#include "gui/controls/appprefs.h"
#include "gui/dialogs/redactstyledlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/text/insertchardlg.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/tespecial.h"
#include "gui/view/texteditor.h"

namespace {

// The active view's editor while it edits a block in place; null otherwise.
CTextEditor* EditingTextEditor(CMainFrame& frame) {
  COrvaloUnekView* view = frame.ActiveView();
  if (!view) return nullptr;
  const int mode = view->GetMouseMode();
  if (mode != MOUSE_MODE_TEXT_EDIT && mode != MOUSE_MODE_TEXT_PLUS) return nullptr;
  CTextEditor* editor = view->FindTextEditor();
  return editor && editor->Cursor().CaretLine() ? editor : nullptr;
}

}  // namespace

void CMainFrame::OnChangeTextCase(unsigned id) {
  const int kind = ChangeCaseOfCommand(id);
  CTextEditor* editor = EditingTextEditor(*this);
  if (!editor || kind > 2) return;
  editor->ChangeLetterCase(kind + 1);
}

void CMainFrame::OnRedactText() {
  if (CTextEditor* editor = EditingTextEditor(*this)) editor->Redact();
}

void CMainFrame::OnRebuildFromSelection() {
  if (CTextEditor* editor = EditingTextEditor(*this)) editor->RebuildFromVisuals();
}

void CMainFrame::OnCharacterPalette() {
  COrvaloUnekView* view = ActiveView();
  // The palette inserts at the caret of the editor that edits a block in place.
  CTextEditor* editor = EditingTextEditor(*this);
  auto dialog = std::make_unique<InsertCharDialog>(this, view);
  dialog->SetRemapAllowed(1);
  dialog->SetContext(view, this, editor, wxString());
  dialog->DoModal();
}

void CMainFrame::OnRedactStyle() {
  CRedactStyle dialog(GetAppPrefs(), this);
  if (dialog.DoModal() != IDOK) return;
  // Redact acts only on a text selection.
  if (CTextEditor* editor = EditingTextEditor(*this)) editor->Redact();
}
