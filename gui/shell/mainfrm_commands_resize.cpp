// The frame's Resize Pages command.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnResizePages() { ReportCommandNotInVersion("CMainFrame::OnResizePages"); }
