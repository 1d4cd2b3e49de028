// The frame's find and replace in files.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnTextReplaceInFiles() { ReportCommandNotInVersion("CMainFrame::OnTextReplaceInFiles"); }
