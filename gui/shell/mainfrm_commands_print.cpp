// The frame's printing commands, which hand the active view to the print loop.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnPrintDirect() { ReportCommandNotInVersion("CMainFrame::OnPrintDirect"); }
