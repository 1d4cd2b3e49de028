// The frame's hyperlink find command: the hyperlink find dialog (gui/text/findrephyperlinkdlg.h),
// made hidden on first use, shown in its replace layout when the document may be changed.
#include "gui/controls/messagebox.h"
#include "gui/shell/mainfrm.h"
#include "gui/text/findrephyperlinkdlg.h"
#include "gui/view/orvalounekview_public.h"

void CMainFrame::OnFindRepHyperlinks() {
  COrvaloUnekView* view = ActiveView();
  if (!view || !view->GetPdfDoc()) return;
  if (!view->HasPermission(VIEW_PERM_MODIFY)) {
    ShowMessageId(2328);
    return;
  }
  CFindRepHyperlinkDlg* dialog = GetFindRepHyperlinkDlg(this);
  if (!dialog) return;
  dialog->Show();
  dialog->Raise();
  dialog->SwitchToReplaceMode(true);
}
