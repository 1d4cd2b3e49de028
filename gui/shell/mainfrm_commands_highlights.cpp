// Highlights and notes of the edited text, and the rulers.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnTextHighlight() { ReportCommandNotInVersion("CMainFrame::OnTextHighlight"); }
void CMainFrame::OnRemoveHighlight() { ReportCommandNotInVersion("CMainFrame::OnRemoveHighlight"); }
void CMainFrame::OnHighlightProperties() { ReportCommandNotInVersion("CMainFrame::OnHighlightProperties"); }
void CMainFrame::OnShowHighlightNotes() { ReportCommandNotInVersion("CMainFrame::OnShowHighlightNotes"); }
void CMainFrame::OnViewRulers() { ReportCommandNotInVersion("CMainFrame::OnViewRulers"); }
