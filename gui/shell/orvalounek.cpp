#include "gui/shell/orvalounek.h"

#include "gui/shell/mainfrm.h"
#include "runtime/diag.h"

static const CmdMapEntry<COrvaloUnekApp> kAppMap[] = {
    OnCommand<COrvaloUnekApp>(57664, &COrvaloUnekApp::OnAppAbout, "COrvaloUnekApp::OnAppAbout"),
};

COrvaloUnekApp::COrvaloUnekApp() = default;
COrvaloUnekApp::~COrvaloUnekApp() = default;

bool COrvaloUnekApp::OnInit() {
  auto* frame = new CMainFrame();
  frame->Show();
  return true;
}

int COrvaloUnekApp::OnExit() { return 0; }

std::span<const CmdMapEntry<COrvaloUnekApp>> COrvaloUnekApp::GetMessageMap() { return kAppMap; }

bool COrvaloUnekApp::OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) {
  return DispatchCmdMsg<COrvaloUnekApp>(*this, GetMessageMap(), id, code, ui);
}

void COrvaloUnekApp::OnAppAbout() { dvkErrorNotInVersion("COrvaloUnekApp::OnAppAbout"); }

COrvaloUnekApp* GetApp() { return dynamic_cast<COrvaloUnekApp*>(wxApp::GetInstance()); }
