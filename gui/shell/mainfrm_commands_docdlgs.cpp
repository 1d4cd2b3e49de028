// The frame's document dialogs: the document's fonts, the word count, the font report and the
// page-number field.
#include <cstdlib>

#include "text/zptlselect.h"
#include "gui/controls/appprefs.h"
#include "gui/dialogs/docfontsdlg.h"
#include "gui/dialogs/fontreportdlg.h"
#include "gui/dialogs/pagenumfielddlg.h"
#include "gui/dialogs/wordcountdlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"

void CMainFrame::OnDocFonts() {
  // Without a document the list would be empty: there is nothing to show.
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  if (!doc || !doc->GetPdfDoc()) return;
  CDocumentFonts dialog(this, true);
  RunModalOverView(dialog);
}

void CMainFrame::OnWordCount() {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf) return;
  COrvaloUnekView* view = GetFrameView(this);
  // With the editor on a block: its selection, else the whole story of its line, can be counted.
  CTextEditor* editor = view && view->IsTextEditActive() ? view->FindTextEditor() : nullptr;
  ZPTLSelect* story = nullptr;
  ZPTLSelect* made = nullptr;
  if (editor && editor->Cursor().CaretLine()) {
    story = editor->Cursor().Selection();
    if (!story) story = made = zpTLSelectStory(editor->Cursor().CaretLine());
  }
  WordCountDlg dialog(this);
  dialog.SetUp(this, view, pdf, story);
  RunModalOverView(dialog);
  free(made);
}

void CMainFrame::OnFlightCheckReport() {
  COrvaloUnekView* view = GetFrameView(this);
  if (!view || !view->GetPdfDoc()) return;
  view->ResetMouseMode();
  FontReportDialog* dialog = FontReportDialog::ForFrame(this);
  dialog->SetUp(this, view, GetAppPrefs());
  RunModalOverView(*dialog);
}

void CMainFrame::OnInsertPageNumber() {
  COrvaloUnekView* view = GetFrameView(this);
  if (!view) return;
  InsertPageNumField dialog(this);
  dialog.SetView(view);
  RunModalOverView(dialog);
}
