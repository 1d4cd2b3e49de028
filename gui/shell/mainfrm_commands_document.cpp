// The frame's document commands: saving every open document and going back to the saved file.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnFileSaveAll() { ReportCommandNotInVersion("CMainFrame::OnFileSaveAll"); }
void CMainFrame::OnRevertToSaved() { ReportCommandNotInVersion("CMainFrame::OnRevertToSaved"); }
