#include "gui/shell/orvalounek.h"

#include "gui/shell/mainfrm.h"

COrvaloUnekApp::COrvaloUnekApp() = default;
COrvaloUnekApp::~COrvaloUnekApp() = default;

bool COrvaloUnekApp::OnInit() {
  auto* frame = new CMainFrame();
  frame->Show();
  return true;
}

int COrvaloUnekApp::OnExit() { return 0; }

COrvaloUnekApp* GetApp() { return dynamic_cast<COrvaloUnekApp*>(wxApp::GetInstance()); }
