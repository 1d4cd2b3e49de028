// Page set-up commands: margins, labels, attributes, grid and guides, splitting.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnPageAttributes() { ReportCommandNotInVersion("CMainFrame::OnPageAttributes"); }
void CMainFrame::OnExtractResourcePage() { ReportCommandNotInVersion("CMainFrame::OnExtractResourcePage"); }
void CMainFrame::OnSnapToGrid() { ReportCommandNotInVersion("CMainFrame::OnSnapToGrid"); }
void CMainFrame::OnShowGrid() { ReportCommandNotInVersion("CMainFrame::OnShowGrid"); }
void CMainFrame::OnPageMargins() { ReportCommandNotInVersion("CMainFrame::OnPageMargins"); }
void CMainFrame::OnShowGuides() { ReportCommandNotInVersion("CMainFrame::OnShowGuides"); }
void CMainFrame::OnGridSpacing() { ReportCommandNotInVersion("CMainFrame::OnGridSpacing"); }
void CMainFrame::OnPageLabels() { ReportCommandNotInVersion("CMainFrame::OnPageLabels"); }
void CMainFrame::OnSplitDocument() { ReportCommandNotInVersion("CMainFrame::OnSplitDocument"); }
