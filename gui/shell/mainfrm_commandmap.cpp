#include "gui/shell/mainfrm.h"

static const CmdMapEntry<CMainFrame> kFrameMap[] = {
    OnCommand<CMainFrame>(57665, &CMainFrame::OnAppExit, "CMainFrame::OnAppExit"),
};

std::span<const CmdMapEntry<CMainFrame>> CMainFrame::GetMessageMap() { return kFrameMap; }

void CMainFrame::OnAppExit() { Close(); }
void CMainFrame::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI) { pCmdUI->Enable(true); }
