// The frame's help, update and shortcut commands.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnShortcuts() { ReportCommandNotInVersion("CMainFrame::OnShortcuts"); }
void CMainFrame::OnViewChangeLog() { ReportCommandNotInVersion("CMainFrame::OnViewChangeLog"); }
void CMainFrame::OnHelpSuggestions() { ReportCommandNotInVersion("CMainFrame::OnHelpSuggestions"); }
void CMainFrame::OnCheckForUpdates() { ReportCommandNotInVersion("CMainFrame::OnCheckForUpdates"); }
void CMainFrame::OnHelpFaq() { ReportCommandNotInVersion("CMainFrame::OnHelpFaq"); }
void CMainFrame::OnFileNewAlt() { ReportCommandNotInVersion("CMainFrame::OnFileNewAlt"); }
void CMainFrame::OnEncryptXml() { ReportCommandNotInVersion("CMainFrame::OnEncryptXml"); }
