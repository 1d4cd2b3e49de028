// The application's saving commands beyond Save and Save As.
#include "gui/shell/orvalounek.h"
#include "gui/shell/mainfrm_commands.h"

void COrvaloUnekApp::OnFileSaveAsTemplate() { ReportCommandNotInVersion("COrvaloUnekApp::OnFileSaveAsTemplate"); }
