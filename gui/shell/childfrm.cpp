#include "gui/shell/childfrm.h"

#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"

COEMChildFrame::COEMChildFrame() = default;

bool COEMChildFrame::Create(CMainFrame* parent, const wxString& title) {
  // A tab of the frame's notebook: maximised and without a caption by construction.
  if (!wxAuiMDIChildFrame::Create(parent, wxID_ANY, title)) return false;
  Bind(wxEVT_CLOSE_WINDOW, &COEMChildFrame::OnCloseWindow, this);
  // The tab that becomes active tells its view, which brings the panes to its document.
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
    if (m_pActiveView) {
      m_pActiveView->Activate(event.GetActive());
      m_pActiveView->SetActive(event.GetActive());
    }
    event.Skip();
  });
  parent->UpdateWindowList();
  return true;
}

void COEMChildFrame::GTKHandleRealized() { wxWindow::GTKHandleRealized(); }

COEMChildFrame::~COEMChildFrame() {
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  frame->PresetStack().ForgetWindow(this);
  // The notebook drops the page after this destructor: the frame follows once it has (the last
  // window closed leaves no title, page box or page size behind).
  frame->CallAfter([] {
    if (CMainFrame* f = GetMainFrame()) f->OnActiveWindowChanged();
  });
}

void COEMChildFrame::OnCloseWindow(wxCloseEvent& event) {
  if (COrvaloUnekView* view = m_pActiveView) {
    if (!view->Close(false) && event.CanVeto()) {
      event.Veto();
      return;
    }
    // The view forgets this window before it goes, so that it does not destroy it a second time.
    view->ForgetWindow();
    delete view;
  }
  Destroy();
}

void COEMChildFrame::SetTitle(const wxString& title) {
  wxAuiMDIChildFrame::SetTitle(title);
  CMainFrame* frame = GetMainFrame();
  if (!frame) return;
  frame->UpdateWindowList();
  // The frame's caption names the active document (a Save As renames it).
  if (frame->GetActiveChild() == this) frame->OnUpdateFrameTitle(true);
}

size_t COEMChildFrame::GetCmdRouteStops(CmdRouteStop* stops, size_t max) {
  // The active view's own map, then its document's; each searches only its own map.
  size_t n = 0;
  COrvaloUnekView* view = m_pActiveView;
  if (!view) return 0;
  if (n < max)
    stops[n++] = {view, [](const CCmdTarget*, unsigned id) {
                    return FindCmdEntry(COrvaloUnekView::GetMessageMap(), id, CN_COMMAND) != nullptr;
                  }};
  COrvaloUnekDoc* doc = view->GetDocument();
  if (doc && n < max)
    stops[n++] = {doc, [](const CCmdTarget*, unsigned id) {
                    return FindCmdEntry(COrvaloUnekDoc::GetMessageMap(), id, CN_COMMAND) != nullptr;
                  }};
  return n;
}

void COEMChildFrame::ForgetView(COrvaloUnekView* view) {
  if (m_pActiveView == view) m_pActiveView = nullptr;
  if (m_pPresetView == view) m_pPresetView = nullptr;
  if (CMainFrame* frame = GetMainFrame()) frame->PresetStack().ForgetView(view);
}
