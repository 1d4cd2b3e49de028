// Linking and disconnecting text boxes from the frame.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnUnlinkGalleys() { ReportCommandNotInVersion("CMainFrame::OnUnlinkGalleys"); }
