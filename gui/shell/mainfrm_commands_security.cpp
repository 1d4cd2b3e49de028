// The document security command.
#include "gui/dialogs/securitydlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/viewhost.h"

// The security settings of the active document, for its next save. The page view has no in-place
// text editor whose display would show the change.
void CMainFrame::OnSecurity() {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf) return;
  SecurityDlg dialog(pdf, this);
  if (RunModalOverView(dialog) == IDOK && dialog.m_bChanged) doc->SetModifiedFlag();
}
