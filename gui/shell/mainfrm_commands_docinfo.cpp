// Document information commands: properties, user configuration, field macros, hiding text.
#include "annots/zpheaderfooter_stamp.h"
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
#include "gui/view/unekselectobj.h"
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

// The field texts (page numbers, page counts, dates, Bates numbers) are those of the header and
// footer stamps, which keep their items: every stamped page is stamped again for where it is now.
void CMainFrame::OnUpdateFields() {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  DVKDoc* editor = doc ? doc->GetEditorDoc() : nullptr;
  if (!editor) return;
  COrvaloUnekView* view = GetFrameView(this);
  // The stamped pages are read again from their contents: the text editor closes and the objects
  // selected on them are let go first.
  if (view) {
    if (view->FindTextEditor()) view->EndTools(true);
    if (UnekSelectObj* tool = view->GetSelectObj()) tool->ResetSelection();
  }
  ZPFieldUpdateReport report{};
  int rc = 0;
  {
    DocProgressScope progress(view ? view->GetCanvas() : this, GetDocRunway(),
                              wxString::FromUTF8(GetCommandName(ID_FIELDS)));
    rc = progress.Error();
    if (!rc) rc = dvkDocUpdateFieldMacros(editor, nullptr, 0, nullptr, nullptr, 0, -1, &report);
  }
  // Pages refreshed before a failure or a Stop keep their new fields.
  if (report.refreshed) {
    doc->SetModifiedFlag();
    if (view) {
      view->RedrawEditedPages();
      view->SetCurPage(view->GetCurPageNum());
    }
  }
  if (rc && rc != DVK_ERR_CANCEL) {
    ShowMessageUtf8("Unable to update fields", false, true);
  }
  dvkErrorClear();
}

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
