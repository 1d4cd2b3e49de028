// The document security command.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnSecurity() { ReportCommandNotInVersion("CMainFrame::OnSecurity"); }
