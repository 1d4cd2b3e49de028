#include "gui/shell/childfrm.h"

#include "gui/shell/mainfrm.h"

COEMChildFrame::COEMChildFrame() = default;

bool COEMChildFrame::Create(CMainFrame* parent, const wxString& title) {
  // A tab of the frame's notebook: maximised and without a caption by construction.
  if (!wxAuiMDIChildFrame::Create(parent, wxID_ANY, title)) return false;
  parent->UpdateWindowList();
  return true;
}

COEMChildFrame::~COEMChildFrame() {
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  frame->PresetStack().ForgetWindow(this);
  // The notebook drops the page after this destructor: rebuild the list once it has.
  frame->CallAfter([] {
    if (CMainFrame* f = GetMainFrame()) f->UpdateWindowList();
  });
}

void COEMChildFrame::SetTitle(const wxString& title) {
  wxAuiMDIChildFrame::SetTitle(title);
  if (CMainFrame* frame = GetMainFrame()) frame->UpdateWindowList();
}

size_t COEMChildFrame::GetCmdRouteStops(CmdRouteStop*, size_t) {
  // The document window's view and document join the route with the page view.
  return 0;
}

void COEMChildFrame::ForgetView(COrvaloUnekView* view) {
  if (m_pActiveView == view) m_pActiveView = nullptr;
  if (m_pPresetView == view) m_pPresetView = nullptr;
  if (CMainFrame* frame = GetMainFrame()) frame->PresetStack().ForgetView(view);
}
