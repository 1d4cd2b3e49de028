// The frame's commands whose work is the frame's own: the window commands, the work mode and the
// commands that are handled by doing nothing.
#include "gui/shell/mainfrm.h"

#include <wx/aui/auibook.h>
#include <wx/docview.h>

#include "gui/controls/messagebox.h"
#include "gui/shell/childfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/profile.h"
#include "runtime/diag.h"

// The page view of a document window, whatever kind of child window it is.
static COrvaloUnekView* GetMdiWindowViewOf(CMainFrame& frame, wxAuiMDIChildFrame* child) {
  auto* window = dynamic_cast<COEMChildFrame*>(child);
  return window ? frame.GetMdiWindowView(window) : nullptr;
}

// The error record and the log name the handler; the user sees the command as the menu names it.
void ReportCommandNotInVersion(const char* handler) {
  dvkErrorNotInVersion(handler);
  DVKLOG("%s", dvkErrorGetMessage());
  const std::string name = GetCommandName(GetMainFrame() ? GetMainFrame()->GetRunningCommand() : 0);
  std::string text = dvkErrorCodeText(DVK_ERR_NOT_IN_VERSION);
  if (!name.empty()) text = name + ":\n" + text;
  ShowMessageUtf8(text.c_str());
}

// "Toggle Pictures" and an unlabelled id: handled, so they stay enabled, and nothing happens.
void CMainFrame::OnDoNothing() {}

// Previous (4890) or next (4891) document window.
void CMainFrame::OnMdiNextPrevWindow(unsigned id) {
  if (!GetActiveChild()) return;
  if (id == ID_MDI_PREVWINDOW) ActivatePrevious();
  else ActivateNext();
}

// Window list entry n activates the n-th document window in tab order.
void CMainFrame::OnWindowList(unsigned id) {
  wxAuiNotebook* tabs = GetNotebook();
  if (!tabs || id < ID_WINDOW_LIST_FIRST) return;
  size_t n = id - ID_WINDOW_LIST_FIRST;
  if (n >= tabs->GetPageCount()) return;
  if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(tabs->GetPage(n))) child->Activate();
}

// Closes one document window: a window with a document closes its document (which may ask about
// changes and refuse); its view takes the window down. A window without one just closes.
static bool CloseDocumentWindow(CMainFrame& frame, wxAuiMDIChildFrame* child) {
  COrvaloUnekView* view = GetMdiWindowViewOf(frame, child);
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return child->Close();
  if (wxDocManager* manager = doc->GetDocumentManager()) return manager->CloseDocument(doc);
  if (!doc->Close()) return false;
  doc->DeleteAllViews();
  return true;
}

void CMainFrame::OnFileClose() {
  if (wxAuiMDIChildFrame* child = GetActiveChild()) CloseDocumentWindow(*this, child);
}

// Closes the document windows one by one; stops when a window refuses (its document asked the
// user about its changes and the user kept it), since it then stays the active one.
void CMainFrame::OnFileCloseAll() {
  wxAuiMDIChildFrame* asked = nullptr;
  while (wxAuiMDIChildFrame* child = GetActiveChild()) {
    if (child == asked) return;
    asked = child;
    if (!CloseDocumentWindow(*this, child)) return;
  }
}

void CMainFrame::OnFullScreen() { ShowFullScreen(!IsFullScreen()); }

// Viewing (4745), commenting (4746) or full editing (4747); the choice is kept for the next start.
// Viewing and commenting also return the active page view to the hand tool.
void CMainFrame::OnWorkMode(unsigned id) {
  if (id < ID_WORKMODE_VIEWING || id > ID_WORKMODE_EDITING) return;
  m_nWorkMode = int(id - ID_WORKMODE_VIEWING);
  if (m_nWorkMode != 2)
    if (COrvaloUnekView* view = GetMdiWindowView(GetActiveMdiWindow())) view->ResetMouseMode();
  WriteProfileInt("PallexPrefs", "WorkMode", m_nWorkMode);
}
