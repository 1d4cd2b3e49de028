// Document information commands: properties, user configuration, field macros, hiding text.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnUserConfig() { ReportCommandNotInVersion("CMainFrame::OnUserConfig"); }
void CMainFrame::OnDocProperties() { ReportCommandNotInVersion("CMainFrame::OnDocProperties"); }
void CMainFrame::OnUpdateFields() { ReportCommandNotInVersion("CMainFrame::OnUpdateFields"); }
void CMainFrame::OnHideAllText() { ReportCommandNotInVersion("CMainFrame::OnHideAllText"); }
