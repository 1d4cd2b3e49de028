// The frame's pane switches that load what the pane shows (the thumbnail pane), and the enabling
// of the frame's commands that the panes' bars show.
#include <wx/aui/framemanager.h>

#include "gui/features/ui/thumbnailpane.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/cmdtarget.h"

void CMainFrame::OnViewThumbnails() {
  wxAuiPaneInfo& info = m_mgr.GetPane("Thumbnails");
  if (!info.IsOk()) return;
  const bool show = !info.IsShown();
  ShowBarOrPane("Thumbnails", show);
  auto* pane = dynamic_cast<ThumbnailPane*>(FindPaneWindow("Thumbnails"));
  if (!pane) return;
  if (show) {
    // Shown, it draws the pictures of the active document.
    pane->LoadDocument(GetFrameDoc(this));
    return;
  }
  // Hidden, nothing is drawn for it; the keyboard goes back to the page.
  pane->WaitForWorker();
  if (COrvaloUnekView* view = GetFrameView(this); view && view->GetCanvas()) view->GetCanvas()->SetFocus();
}

bool CMainFrame::IsCommandEnabled(unsigned id) {
  CCmdUIState state(id);
  // Without an update handler a command is enabled when something handles it.
  if (!OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state)) return OnCmdMsg(id, CN_COMMAND_QUERY, nullptr);
  return state.enabled;
}

bool CMainFrame::GetThumbnailSelection(int32_t& first, int32_t& last) {
  first = last = -1;
  auto* pane = dynamic_cast<ThumbnailPane*>(FindPaneWindow("Thumbnails"));
  return pane && m_mgr.GetPane("Thumbnails").IsShown() && pane->GetSelectedRange(first, last);
}
