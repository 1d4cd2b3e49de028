// The frame's page commands: they run the page dialogs or the view's page operations on the active
// document.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnRotatePagesLeft() { ReportCommandNotInVersion("CMainFrame::OnRotatePagesLeft"); }
void CMainFrame::OnRotatePages() { ReportCommandNotInVersion("CMainFrame::OnRotatePages"); }
void CMainFrame::OnEditUndo() { ReportCommandNotInVersion("CMainFrame::OnEditUndo"); }
void CMainFrame::OnDeletePages() { ReportCommandNotInVersion("CMainFrame::OnDeletePages"); }
void CMainFrame::OnExtractPages() { ReportCommandNotInVersion("CMainFrame::OnExtractPages"); }
void CMainFrame::OnReorderPages() { ReportCommandNotInVersion("CMainFrame::OnReorderPages"); }
void CMainFrame::OnRemoveCrop() { ReportCommandNotInVersion("CMainFrame::OnRemoveCrop"); }
void CMainFrame::OnAutoCrop() { ReportCommandNotInVersion("CMainFrame::OnAutoCrop"); }
void CMainFrame::OnCropExact() { ReportCommandNotInVersion("CMainFrame::OnCropExact"); }
