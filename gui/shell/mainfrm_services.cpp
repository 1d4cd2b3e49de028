// The main frame's services: the look-ups of the active window, view and document with the preset
// stack, accelerators, and the document's user settings.
#include <wx/accel.h>

#include "content/zpgstate.h"
#include "document/zpdoc_restrict.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/shell/childfrm.h"
#include "gui/shell/customise.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/statusbar.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"

// Finds the active window, view and document, and carries out what views, panes and tools ask of
// the frame. A look-up begins at the preset stack, whose window goes before the active child, then
// takes that window's view and from it a document that is not closing. Where a link of this chain
// is missing, the methods built on it answer null, false or -1. Switching accelerators saves the
// user's keys when the table 1001 is left, then builds and installs the new table.
COEMChildFrame* CMainFrame::GetActiveMdiWindow(COEMChildFrame* asked) {
  COEMChildFrame* window = m_presetStack.PresetWindow();
  if (!window) window = dynamic_cast<COEMChildFrame*>(GetActiveChild());
  // The search below runs only when the asked window is itself the current one; otherwise the
  // current window is already the answer.
  if (!asked || asked != window) return window;
  // The window that becomes active when the asked one closes.
  wxAuiNotebook* tabs = GetNotebook();
  if (!tabs) return nullptr;
  // Takes the first other tab from the left, not the neighbour: with tabs A, B, C and B asked, the
  // answer is A.
  for (size_t page = 0; page < tabs->GetPageCount(); ++page) {
    auto* other = dynamic_cast<COEMChildFrame*>(tabs->GetPage(page));
    if (other && other != asked) return other;
  }
  return nullptr;
}

// Does not wrap round: with tabs A, B, C, B gives C and C gives null. Pages that are not document
// windows are passed over.
COEMChildFrame* CMainFrame::GetNextMdiWindow(COEMChildFrame* window) {
  wxAuiNotebook* tabs = GetNotebook();
  if (!window || !tabs) return nullptr;
  const int page = tabs->GetPageIndex(window);
  if (page == wxNOT_FOUND) return nullptr;
  for (size_t next = size_t(page) + 1; next < tabs->GetPageCount(); ++next)
    if (auto* child = dynamic_cast<COEMChildFrame*>(tabs->GetPage(next))) return child;
  return nullptr;
}

COrvaloUnekView* CMainFrame::GetMdiWindowView(COEMChildFrame* window) {
  if (!window) return nullptr;
  if (window->m_pPresetView) return window->m_pPresetView;
  return window->GetActiveView();
}

COrvaloUnekDoc* GetFrameDoc(CMainFrame* frame) {
  if (!frame) return nullptr;
  COrvaloUnekView* view = frame->GetMdiWindowView(frame->GetActiveMdiWindow(nullptr));
  if (!view) return nullptr;
  COrvaloUnekDoc* doc = view->GetDocument();
  return doc && !doc->IsClosing() ? doc : nullptr;
}

// Goes through the document to its page view, so the result may differ from the view that led to
// the document.
COrvaloUnekView* GetFrameView(CMainFrame* frame) {
  COrvaloUnekDoc* doc = GetFrameDoc(frame);
  return doc ? doc->GetPageView() : nullptr;
}

int CMainFrame::GetActiveMouseMode() {
  COrvaloUnekView* view = GetFrameView(this);
  return view ? view->GetMouseMode() : -1;
}

int GetActiveMouseMode() {
  CMainFrame* frame = GetMainFrame();
  return frame ? frame->GetActiveMouseMode() : -1;
}

bool CMainFrame::IsActiveDocLoaded() {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  return doc && doc->IsLoaded() && doc->GetPdfDoc();
}

// The text is emptied first, so a false result always comes with an empty string. A document
// without a path also gives false.
bool CMainFrame::GetDocPath(wxString& text) {
  text.clear();
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  if (!doc) return false;
  text = wxString::FromUTF8(doc->GetPathName());
  return !text.empty();
}

void SetResetPresetActiveMdiWindowOrView(CMainFrame* frame, COrvaloUnekView* view, bool push) {
  if (!frame) return;
  if (!push) {
    frame->PresetStack().Pop();
    return;
  }
  // The view's window: the document window that shows it.
  COEMChildFrame* window = nullptr;
  if (view && view->GetFrame()) window = dynamic_cast<COEMChildFrame*>(view->GetFrame());
  // Pushed even when no window was found, so that the caller's matching pop removes this entry and
  // not an earlier one.
  frame->PresetStack().Push(window, view);
}

// ---- What the page view asks of the frame -------------------------------------------------------

void CMainFrame::PresetView(COrvaloUnekView* view, bool push) { SetResetPresetActiveMdiWindowOrView(this, view, push); }

COrvaloUnekView* CMainFrame::ActiveView() { return GetFrameView(this); }

bool CMainFrame::RunCommand(unsigned id) { return OnCmdMsg(id, CN_COMMAND, nullptr); }

// Unlike RunCommand, this returns before the command runs: the event loop delivers it later.
// QueueEvent takes ownership of the event, so it must not be deleted here.
void CMainFrame::PostCommand(unsigned id) {
  auto* event = new wxCommandEvent(wxEVT_MENU, int(id));
  event->SetEventObject(this);
  GetEventHandler()->QueueEvent(event);
}

// The leading :: picks the free function; without it the frame's own inherited SetStatusText would
// be found.
int CMainFrame::ShowStatusText(const wxString& text) { return ::SetStatusText(text); }
wxString CMainFrame::ProductName() const { return GetProductName(); }
void CMainFrame::SaveWindowPlace(const wxString& name, wxWindow* window) { SaveWindowPosition(name, window); }

const wxString* CMainFrame::LastStatusText() { return ::GetLastStatusText(); }

// An unknown name is no error: GetPane then returns an info whose IsOk is false, and the result is
// null.
wxWindow* CMainFrame::FindPaneWindow(const char* name) {
  wxAuiPaneInfo& info = m_mgr.GetPane(name);
  return info.IsOk() ? info.window : nullptr;
}

wxWindow* CMainFrame::NewDocumentWindow(COrvaloUnekView* view, const wxString& title) {
  auto* window = new COEMChildFrame;
  if (!window->Create(this, title)) {
    delete window;
    return nullptr;
  }
  // The view is set before the font examples are started. StartFontExamples returns early when its
  // worker runs or is done, so calling it for each new window is harmless.
  window->SetActiveViewNow(view);
  // The first document shown starts the font examples (once a run).
  StartFontExamples();
  return window;
}

void CMainFrame::ForgetPresetView(COrvaloUnekView* view) { m_presetStack.ForgetView(view); }

void CMainFrame::ResetDrawAttributes() {
  if (m_pDrawAttributes) zpvGStateReset(m_pDrawAttributes);
}

// If the given window is the active one, another tab must exist; if not, the active window itself
// is the other one. A sole active window gives false.
bool CMainFrame::HasOtherDocumentWindow(wxWindow* window) {
  return GetActiveMdiWindow(dynamic_cast<COEMChildFrame*>(window)) != nullptr;
}

bool CMainFrame::GetUserConfigFlag(const char* name) {
  COrvaloUnekDoc* doc = GetFrameDoc(this);
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  return pdf && zpDocGetUserRestriction(pdf, name) > 0;
}

// With no definitions the frame is left without accelerators, the user's own keys included, and
// the result is false.
bool CMainFrame::ReloadAccelTable(int id) {
  const auto defs = GetAccelDefs(id);
  if (defs.empty()) {
    // The class name is needed, since the frame's SetAcceleratorTable(int) hides the toolkit's
    // method of that name.
    wxWindow::SetAcceleratorTable(wxNullAcceleratorTable);
    return false;
  }
  std::vector<wxAcceleratorEntry> entries;
  entries.reserve(defs.size());
  for (const AccelDef& d : defs) entries.emplace_back(d.flags, d.key, CommandToWxId(d.id));
  // The user's own keys, in every table built on the normal one.
  for (const UserKey& k : GetUserKeys(*this)) entries.emplace_back(k.flags, k.key, CommandToWxId(k.id));
  wxWindow::SetAcceleratorTable(wxAcceleratorTable(int(entries.size()), entries.data()));
  return true;
}

// Returns the former id, which a tool can pass back to restore the table it replaced; 0 means
// there is no main frame.
int SetAcceleratorTable(int id) {
  CMainFrame* frame = GetMainFrame();
  if (!frame) return 0;
  const int old = frame->GetAccelTableId();
  // Saved before the reload and only on leaving 1001: going from 1001 to another id saves, coming
  // back or reloading 1001 does not.
  if (id != 1001 && old == 1001) SaveKeyboardState();
  frame->ReloadAccelTable(id);
  frame->SetAccelTableId(id);
  return old;
}

void SaveKeyboardState() {
  if (CMainFrame* frame = GetMainFrame()) SaveUserKeys(*frame);
}

