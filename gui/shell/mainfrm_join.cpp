// Join: the files of the join dialog become one new PDF, which is opened when the user asks.
#include "gui/dialogs/multifiledlg.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/viewhost.h"

void CMainFrame::OnJoinPDFs(wxWindow* parent, const std::vector<std::string>& files) {
  CJoinFilesDialog dialog(parent, files);
  SkipActiveViewPaints(1);
  if (dialog.DoModal() != IDOK) SkipActiveViewPaints(1);
  if (dialog.GetResultPath().empty()) return;
  if (COrvaloUnekApp* app = GetApp()) app->OpenDocumentFile(dialog.GetResultPath());
}

void CMainFrame::OnFileJoin() { OnJoinPDFs(this, {}); }
