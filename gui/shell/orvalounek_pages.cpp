// The application's page commands: inserting, replacing and placing pages from files, blank pages
// and watermarks, each run on the active view.
#include "gui/shell/orvalounek.h"
#include "gui/shell/mainfrm_commands.h"

void COrvaloUnekApp::OnInsertPages() { ReportCommandNotInVersion("COrvaloUnekApp::OnInsertPages"); }
void COrvaloUnekApp::OnReplacePages() { ReportCommandNotInVersion("COrvaloUnekApp::OnReplacePages"); }
void COrvaloUnekApp::OnInsertNewPage() { ReportCommandNotInVersion("COrvaloUnekApp::OnInsertNewPage"); }
void COrvaloUnekApp::OnPlacePage() { ReportCommandNotInVersion("COrvaloUnekApp::OnPlacePage"); }
void COrvaloUnekApp::OnAddWatermark() { ReportCommandNotInVersion("COrvaloUnekApp::OnAddWatermark"); }
void COrvaloUnekApp::OnRemoveWatermark() { ReportCommandNotInVersion("COrvaloUnekApp::OnRemoveWatermark"); }
void COrvaloUnekApp::OnAddResourcePage() { ReportCommandNotInVersion("COrvaloUnekApp::OnAddResourcePage"); }
