// The frame's modeless text spacing and transform dialogs.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnTextSpacing() { ReportCommandNotInVersion("CMainFrame::OnTextSpacing"); }
void CMainFrame::OnTransform() { ReportCommandNotInVersion("CMainFrame::OnTransform"); }
