// Document information commands: properties, user configuration, field macros, hiding text.
#include "document/zpdocapi.h"
#include "edit/zphidetext.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/docpropsdialog.h"
#include "gui/dialogs/userconfigdialog.h"
#include "gui/shell/framebars.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/docprogress.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "runtime/diag.h"

void CMainFrame::OnUserConfig() {
  COrvaloUnekView* view = GetFrameView(this);
  // The restrictions change what the tools may do: the view leaves the tool it is in and closes
  // its text editor.
  if (view) {
    view->ResetMouseMode();
    if (view->FindTextEditor()) view->EndTools(true);
  }
  UserConfigDialog dialog(this);
  dialog.SetView(this);
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) SkipActiveViewPaints(1);
}

void CMainFrame::OnDocProperties() {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  if (!doc || !doc->GetPdfDoc()) return;
  COrvaloUnekView* view = GetFrameView(this);
  DocPropsDialog dialog(this);
  dialog.SetDocument(true, view, view);
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) SkipActiveViewPaints(1);
}

// Field texts (page numbers, dates, Bates numbers) live in the editor's text fields, which the
// find-and-replace engine refreshes; neither exists in this version.
void CMainFrame::OnUpdateFields() { ReportCommandNotInVersion("CMainFrame::OnUpdateFields"); }

void CMainFrame::OnHideAllText() {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf) return;
  COrvaloUnekView* view = GetFrameView(this);
  const std::string title = GetCommandName(ID_OCRCORRECTIONS_HIDEALLTEXT);
  int rc = 0;
  {
    // The dialog's Stop reaches the engine through the run's progress for the length of the work.
    DocProgressScope progress(view ? view->GetCanvas() : this, GetDocRunway(), wxString::FromUTF8(title));
    rc = progress.Error();
    if (!rc) rc = zpDocHideAllText(pdf);
  }
  // Pages hidden before a failure or a Stop stay hidden: the document says whether anything changed.
  if (zpDocIsModified(pdf)) doc->SetModifiedFlag();
  if (view) view->RedrawEditedPages();
  if (rc && rc != DVK_ERR_CANCEL) {
    std::string text = "Unable to hide all text";
    ShowMessageUtf8(text.c_str(), false, true);
  }
  dvkErrorClear();
}
