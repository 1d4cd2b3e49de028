// The frame's result windows: find results, find and redact, and the problem report.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnShowFindResults() { ReportCommandNotInVersion("CMainFrame::OnShowFindResults"); }
void CMainFrame::OnFindRedact() { ReportCommandNotInVersion("CMainFrame::OnFindRedact"); }
void CMainFrame::OnFlightCheck() { ReportCommandNotInVersion("CMainFrame::OnFlightCheck"); }
