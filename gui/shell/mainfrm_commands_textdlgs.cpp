// The frame's text attribute dialogs and the find-by-font dialogs.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnUnderlineOptions() { ReportCommandNotInVersion("CMainFrame::OnUnderlineOptions"); }
void CMainFrame::OnStrikethroughOptions() { ReportCommandNotInVersion("CMainFrame::OnStrikethroughOptions"); }
void CMainFrame::OnLetterSpacing() { ReportCommandNotInVersion("CMainFrame::OnLetterSpacing"); }
void CMainFrame::OnSpaceAfter() { ReportCommandNotInVersion("CMainFrame::OnSpaceAfter"); }
void CMainFrame::OnHorizontalScale() { ReportCommandNotInVersion("CMainFrame::OnHorizontalScale"); }
void CMainFrame::OnTextRise() { ReportCommandNotInVersion("CMainFrame::OnTextRise"); }
void CMainFrame::OnFindRepFont() { ReportCommandNotInVersion("CMainFrame::OnFindRepFont"); }
void CMainFrame::OnFindRepFontSize() { ReportCommandNotInVersion("CMainFrame::OnFindRepFontSize"); }
void CMainFrame::OnFixLineWidth() { ReportCommandNotInVersion("CMainFrame::OnFixLineWidth"); }
void CMainFrame::OnUnfixLineWidth() { ReportCommandNotInVersion("CMainFrame::OnUnfixLineWidth"); }
void CMainFrame::OnLineWidthHelp() { ReportCommandNotInVersion("CMainFrame::OnLineWidthHelp"); }
