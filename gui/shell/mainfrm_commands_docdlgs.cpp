// The frame's document dialogs: the document's fonts, the word count, the font report and the
// page-number field.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnDocFonts() { ReportCommandNotInVersion("CMainFrame::OnDocFonts"); }
void CMainFrame::OnWordCount() { ReportCommandNotInVersion("CMainFrame::OnWordCount"); }
void CMainFrame::OnFlightCheckReport() { ReportCommandNotInVersion("CMainFrame::OnFlightCheckReport"); }
void CMainFrame::OnInsertPageNumber() { ReportCommandNotInVersion("CMainFrame::OnInsertPageNumber"); }
