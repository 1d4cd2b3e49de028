// Editing commands of the frame that act on the edited text: letter case, redaction, rebuilding boxes, special characters.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnChangeTextCase(unsigned) { ReportCommandNotInVersion("CMainFrame::OnChangeTextCase"); }
void CMainFrame::OnRedactText() { ReportCommandNotInVersion("CMainFrame::OnRedactText"); }
void CMainFrame::OnRebuildFromSelection() { ReportCommandNotInVersion("CMainFrame::OnRebuildFromSelection"); }
void CMainFrame::OnCharacterPalette() { ReportCommandNotInVersion("CMainFrame::OnCharacterPalette"); }
void CMainFrame::OnRedactStyle() { ReportCommandNotInVersion("CMainFrame::OnRedactStyle"); }
