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

namespace {

bool paneShown(CMainFrame& frame, const char* name) {
  wxAuiPaneInfo& info = frame.GetAuiManager().GetPane(name);
  return info.IsOk() && info.IsShown();
}

// Hides a shown pane or shows a hidden one by show; the visibility before, or the show's result.
template <typename ShowFn>
bool showOrHidePane(CMainFrame& frame, const char* name, bool hide, ShowFn show) {
  const bool shown = paneShown(frame, name);
  if (hide) {
    if (shown) frame.ShowBarOrPane(name, false);
    return shown;
  }
  if (shown) return true;
  show();
  return paneShown(frame, name);
}

}  // namespace

bool CMainFrame::ShowBookmarksPane(bool hide) {
  return showOrHidePane(*this, "Bookmarks", hide, [this] { ShowBarOrPane("Bookmarks", true); });
}

bool CMainFrame::ShowCommentsPane(bool hide) {
  // The command fills the list from the active document before it shows it.
  return showOrHidePane(*this, "Comments", hide, [this] { OnViewAnnotations(); });
}

bool CMainFrame::ShowLayersPane(bool hide) {
  return showOrHidePane(*this, "Layers", hide, [this] { ShowBarOrPane("Layers", true); });
}

bool CMainFrame::ShowThumbnailsPane(bool hide) {
  if (hide) {
    const bool shown = paneShown(*this, "Thumbnails");
    // Hidden through the command, so that its worker stops.
    if (shown) OnViewThumbnails();
    return shown;
  }
  // Shown through the command, which loads the active document's thumbnails.
  return showOrHidePane(*this, "Thumbnails", false, [this] { OnViewThumbnails(); });
}
