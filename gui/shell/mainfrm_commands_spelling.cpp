// The frame's spelling command.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnSpellCheck() { ReportCommandNotInVersion("CMainFrame::OnSpellCheck"); }
