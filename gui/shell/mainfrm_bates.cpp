// Bates numbering: the files of the Bates dialog get their numbers through the header and footer
// dialog; nothing is opened afterwards.
#include "gui/dialogs/multifiledlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/viewhost.h"

void CMainFrame::OnAddBatesNumbering(wxWindow* parent) {
  CBatesFileDialog dialog(parent);
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) SkipActiveViewPaints(1);
}

void CMainFrame::OnBatesNumbering() { OnAddBatesNumbering(this); }
