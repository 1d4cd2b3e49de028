// The text editor's word and story keys of the frame, and pasting in the original place.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnCtrlLeft() { ReportCommandNotInVersion("CMainFrame::OnCtrlLeft"); }
void CMainFrame::OnCtrlRight() { ReportCommandNotInVersion("CMainFrame::OnCtrlRight"); }
void CMainFrame::OnCtrlHome() { ReportCommandNotInVersion("CMainFrame::OnCtrlHome"); }
void CMainFrame::OnCtrlEnd() { ReportCommandNotInVersion("CMainFrame::OnCtrlEnd"); }
void CMainFrame::OnCtrlShiftLeft() { ReportCommandNotInVersion("CMainFrame::OnCtrlShiftLeft"); }
void CMainFrame::OnCtrlShiftRight() { ReportCommandNotInVersion("CMainFrame::OnCtrlShiftRight"); }
void CMainFrame::OnCtrlShiftHome() { ReportCommandNotInVersion("CMainFrame::OnCtrlShiftHome"); }
void CMainFrame::OnCtrlShiftEnd() { ReportCommandNotInVersion("CMainFrame::OnCtrlShiftEnd"); }
void CMainFrame::OnPasteOriginalPos() { ReportCommandNotInVersion("CMainFrame::OnPasteOriginalPos"); }
