// The frame's trusted certificates and text summary commands.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnManageTrustedCerts() { ReportCommandNotInVersion("CMainFrame::OnManageTrustedCerts"); }
void CMainFrame::OnSummarise() { ReportCommandNotInVersion("CMainFrame::OnSummarise"); }
