#include "gui/shell/mainfrm.h"

#include "gui/shell/orvalounek.h"

static CMainFrame* g_mainFrame = nullptr;

CMainFrame::CMainFrame() : wxAuiMDIParentFrame(nullptr, wxID_ANY, "TaveloPDF") { g_mainFrame = this; }
CMainFrame::~CMainFrame() { g_mainFrame = nullptr; }

CMainFrame* GetMainFrame() { return g_mainFrame; }

bool CMainFrame::OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) {
  if (DispatchCmdMsg<CMainFrame>(*this, GetMessageMap(), id, code, ui)) return true;
  COrvaloUnekApp* app = GetApp();
  return app && app->OnCmdMsg(id, code, ui);
}
