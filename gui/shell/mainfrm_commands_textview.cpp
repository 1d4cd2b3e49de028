// The frame's switches for what the text editor shows: text box frames and invisible characters.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnToggleTextFrames() { ReportCommandNotInVersion("CMainFrame::OnToggleTextFrames"); }
void CMainFrame::OnToggleShowInvisibles() { ReportCommandNotInVersion("CMainFrame::OnToggleShowInvisibles"); }
