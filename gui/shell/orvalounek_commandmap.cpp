#include "gui/controls/messagebox.h"
#include "gui/shell/orvalounek.h"
#include "runtime/diag.h"

static const CmdMapEntry<COrvaloUnekApp> kAppMap[] = {
    OnCommand<COrvaloUnekApp>(57664, &COrvaloUnekApp::OnAppAbout, "COrvaloUnekApp::OnAppAbout"),
};

std::span<const CmdMapEntry<COrvaloUnekApp>> COrvaloUnekApp::GetMessageMap() { return kAppMap; }

bool COrvaloUnekApp::OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) {
  return DispatchCmdMsg<COrvaloUnekApp>(*this, GetMessageMap(), id, code, ui);
}

void COrvaloUnekApp::OnAppAbout() {
  dvkErrorNotInVersion("COrvaloUnekApp::OnAppAbout");
  ShowLastError();
}
