// The frame's text attribute dialogs and the find-by-font dialogs. The value dialogs act on the
// text the in-place editor edits (outside text editing they do nothing); the find dialogs are
// made once as hidden children of the frame and shown again, preset from the edited text.
#include <cstdlib>
#include <cstring>

#include <wx/clntdata.h>

#include "edit/zptlselect_attribs.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/text/decorationdlg.h"
#include "gui/text/findrepfontdlg.h"
#include "gui/text/findrepfontsizedlg.h"
#include "gui/text/insertchardlg.h"
#include "gui/text/textattribsdlg.h"
#include "gui/text/textformatboxes.h"
#include "gui/text/textvaluedlgs.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekview_imagecmds.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/textattribs.h"
#include "gui/view/texteditor.h"
#include "text/zptlselect.h"

namespace {

// The last underline (0) and strike-through (1) options chosen, kept with the frame.
struct LastDecorations : wxClientData {
  ZPTextDecoration kinds[2]{};
  bool set[2] = {false, false};
};

LastDecorations* LastDecorationsOf(CMainFrame& frame, bool make) {
  if (auto* kept = dynamic_cast<LastDecorations*>(frame.GetClientObject())) return kept;
  if (!make || frame.GetClientObject()) return nullptr;
  auto* made = new LastDecorations;
  frame.SetClientObject(made);
  return made;
}

template <class Dialog>
Dialog* FindDialog(CMainFrame& frame, const char* name) {
  return dynamic_cast<Dialog*>(wxWindow::FindWindowByName(name, &frame));
}

// The frame's one font-size (or font) find dialog, made hidden on first use.
template <class Dialog>
Dialog* FrameFindDialog(CMainFrame& frame, const char* name) {
  if (Dialog* dialog = FindDialog<Dialog>(frame, name)) return dialog;
  auto* dialog = new Dialog;
  if (!dialog->Create(&frame)) {
    delete dialog;
    return nullptr;
  }
  return dialog;
}

}  // namespace

void SetLastDecoration(CMainFrame& frame, int kind, const ZPTextDecoration* decoration) {
  if ((kind != 0 && kind != 1) || !decoration) return;
  if (LastDecorations* kept = LastDecorationsOf(frame, true)) {
    kept->kinds[kind] = *decoration;
    kept->set[kind] = true;
  }
}

const ZPTextDecoration* GetLastDecoration(CMainFrame& frame, int kind) {
  LastDecorations* kept = LastDecorationsOf(frame, false);
  return kept && (kind == 0 || kind == 1) && kept->set[kind] ? &kept->kinds[kind] : nullptr;
}

void RunDecorationDialog(CMainFrame& frame, int kind) {
  COrvaloUnekView* view = frame.ActiveView();
  if (!EditingTextEditor(view)) return;
  CDecorationDlg dialog(view, kind);
  if (dialog.DoModal() == IDOK && dialog.Record()) SetLastDecoration(frame, kind, dialog.Record());
}

void CMainFrame::OnUnderlineOptions() { RunDecorationDialog(*this, 0); }
void CMainFrame::OnStrikethroughOptions() { RunDecorationDialog(*this, 1); }

void CMainFrame::OnTextRise() {
  COrvaloUnekView* view = ActiveView();
  if (!EditingTextEditor(view)) return;
  CTextRiseDlg dialog(view);
  dialog.DoModal();
}

void CMainFrame::OnHorizontalScale() {
  COrvaloUnekView* view = ActiveView();
  if (!EditingTextEditor(view)) return;
  CHorizScaleDlg dialog(view);
  dialog.DoModal();
}

void CMainFrame::OnLetterSpacing() {
  COrvaloUnekView* view = ActiveView();
  CTextEditor* editor = EditingTextEditor(view);
  if (!editor) return;
  CLetterSpaceDlg dialog(view);
  if (dialog.DoModal() != IDOK) return;
  const SpacingChange& change = dialog.Result();
  if (!change.letterChanged && !change.wordChanged) return;
  InTextUndoGroup(view, kLabelLetterSpacing, [&] {
    if (change.letterChanged) editor->SetLetterSpacing(change.letter);
    if (change.wordChanged) editor->SetWordSpacing(change.word);
  });
}

void CMainFrame::OnSpaceAfter() {
  COrvaloUnekView* view = ActiveView();
  CTextEditor* editor = EditingTextEditor(view);
  if (!editor) return;
  const float current = CurrentSpaceAfter(editor->Cursor().Selection(), editor->Cursor().CaretLine());
  CSpaceAfterDlg dialog(current, view);
  if (dialog.DoModal() != IDOK) return;
  const float chosen = dialog.Result();
  if (current != kNotCommonValue && !ValueChanged(current, chosen)) return;
  InTextUndoGroup(view, kLabelParaSpacing, [&] { editor->SetParaAttribute("SpaceAfter", chosen); });
}

// Properties / Tag: the edited text's field tag; otherwise the attributes of the picked picture.
void CMainFrame::OnImageAttributes() {
  COrvaloUnekView* view = ActiveView();
  if (!view) return;
  if (EditingTextEditor(view)) {
    CTextAttribsDlg dialog(view);
    dialog.DoModal();
    return;
  }
  if (ImageCommandState(*view, ID_IMAGE_ATTRIBUTES_CMD)) OpenImageAttributes(*view);
}

// Manual text flow: the selected lines (or the caret's line) keep the widths they have now, so
// text typed into them moves on to the next line instead of widening them; normal flow gives them
// the box's measure again.
void CMainFrame::OnFixLineWidth() {
  if (CTextEditor* editor = EditingTextEditor(ActiveView())) editor->SetRunaround(1);
}
void CMainFrame::OnUnfixLineWidth() {
  if (CTextEditor* editor = EditingTextEditor(ActiveView())) editor->SetRunaround(0);
}
void CMainFrame::OnLineWidthHelp() { ShowHelpTopic("Flowingtextaroundshapes"); }

// ---- Find and replace by font and size

void ShowFontSizeSearch(CMainFrame& frame, COrvaloUnekView* view) {
  FindRepFontSizeDlg* dialog = FrameFindDialog<FindRepFontSizeDlg>(frame, "FindRepFontSizeDlg");
  if (!dialog || !view) return;
  CTextEditor* editor = view->FindTextEditor();
  ZPTLSelect* selection = editor ? editor->Cursor().Selection() : nullptr;
  float size = 0;
  char* name = nullptr;
  if (selection) {
    zpTLSelectGetCommonFontSize(selection, &size);
    int paragraphFont = 0;
    name = zpTLSelectGetCommonFontName(selection, &paragraphFont);
  }
  dialog->ShowForSelection(selection, name, size);
  free(name);
  dialog->Show();
  dialog->Raise();
}

void ShowFontSearch(CMainFrame& frame, COrvaloUnekView* view) {
  FindRepFontDlg* dialog = FrameFindDialog<FindRepFontDlg>(frame, "FindRepFontDialog");
  if (!dialog || !view) return;
  CTextEditor* editor = view->FindTextEditor();
  char* name = nullptr;
  if (editor && editor->Cursor().Selection()) {
    int paragraphFont = 0;
    name = zpTLSelectGetCommonFontName(editor->Cursor().Selection(), &paragraphFont);
  }
  // Without a selection, the font the format bar shows.
  std::string shown;
  if (!name)
    if (const TextFontBox* box = FindTextFontBox(&frame)) shown = box->CurrentName();
  dialog->ShowForSelection(&frame, name ? name : shown.c_str());
  free(name);
  dialog->Show();
  dialog->Raise();
}

void CMainFrame::OnFindRepFont() {
  COrvaloUnekView* view = ActiveView();
  if (!view || !view->GetPdfDoc()) return;
  ShowFontSearch(*this, view);
}

void CMainFrame::OnFindRepFontSize() {
  COrvaloUnekView* view = ActiveView();
  if (!view || !view->GetPdfDoc()) return;
  if (!view->HasPermission(VIEW_PERM_MODIFY)) {
    ShowMessageId(2328);
    return;
  }
  ShowFontSizeSearch(*this, view);
}

void CMainFrame::OnRemapSelection() {
  COrvaloUnekView* view = ActiveView();
  if (!view || !view->GetPdfDoc() || !view->GetCurPage()) return;
  // With text selected in the editor only the selection's fonts and characters are offered.
  CTextEditor* editor = EditingTextEditor(view);
  RunFontEncodingDlg(this, view, editor && editor->Cursor().Selection() ? editor : nullptr, wxString());
}
