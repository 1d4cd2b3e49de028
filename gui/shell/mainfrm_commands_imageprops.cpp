// The frame's picture commands on the object selection: properties, attributes and extraction.
#include "gui/shell/mainfrm.h"
#include "gui/shell/mainfrm_commands.h"

void CMainFrame::OnImageProps() { ReportCommandNotInVersion("CMainFrame::OnImageProps"); }
void CMainFrame::OnExtractImages() { ReportCommandNotInVersion("CMainFrame::OnExtractImages"); }
void CMainFrame::OnImageAttributesCmd() { ReportCommandNotInVersion("CMainFrame::OnImageAttributesCmd"); }
