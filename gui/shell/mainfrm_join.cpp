// Join: the files of the join dialog become one new PDF, which is opened when the user asks.
#include "gui/dialogs/multifiledlg.h"
#include "gui/shell/mainfrm.h"

void CMainFrame::OnJoinPDFs(wxWindow* parent, const std::vector<std::string>& files) {
  RunJoinFilesDialog(parent, files);
}

void CMainFrame::OnFileJoin() { OnJoinPDFs(this, {}); }
