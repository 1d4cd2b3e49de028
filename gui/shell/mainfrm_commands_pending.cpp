// Commands whose work belongs to subsystems this version does not have yet (page, object, text,
// annotation, find, print, pane and dialog commands): each records "not available in this
// version" naming itself and shows it, so that a command never silently does nothing.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "runtime/diag.h"

void CMainFrame::OnToggleLockedObjects() { ReportCommandNotInVersion("CMainFrame::OnToggleLockedObjects"); }
void CMainFrame::OnGrabUnderlying() { ReportCommandNotInVersion("CMainFrame::OnGrabUnderlying"); }
void CMainFrame::OnBookLayout() { ReportCommandNotInVersion("CMainFrame::OnBookLayout"); }
void CMainFrame::OnPageScroll() { ReportCommandNotInVersion("CMainFrame::OnPageScroll"); }
void CMainFrame::OnHelpFinder() { ReportCommandNotInVersion("CMainFrame::OnHelpFinder"); }
void CMainFrame::OnContextHelp() { ReportCommandNotInVersion("CMainFrame::OnContextHelp"); }
