// The main frame's construction, creation, start-up set-up and destruction, and the binding of
// menus, tool bars, accelerators and update requests to the command route.
#include "gui/shell/mainfrm.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/aui/auibar.h>
#include <wx/menu.h>

#include "content/zpcolour.h"
#include "content/zpgstate.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/dialogs/textspacingdlg.h"
#include "gui/dialogs/transformdlg.h"
#include "gui/features/ui/featurepanes.h"
#include "gui/features/ui/linkdialog.h"
#include "gui/shell/childfrm.h"
#include "gui/shell/mainfrm_commands.h"
#include "gui/shell/orvalounek.h"
#include "gui/text/findredactdlg.h"
#include "gui/text/findrepdialog.h"
#include "gui/text/findresults.h"
#include "gui/text/flightcheckresults.h"
#include "gui/text/rulerbar.h"
#include "gui/view/dravikwinutils.h"
#include "platform/gui/profile.h"

CMainFrame* GetMainFrame() { return dynamic_cast<CMainFrame*>(ViewHost::Get()); }

bool UseRibbons() {
  CMainFrame* frame = GetMainFrame();
  return frame && frame->UsesRibbon();
}

bool CMainFrame::UsesRibbon() {
  // Without the application there is no profile to ask, and nothing is remembered.
  if (m_nUseRibbons < 0 && GetApp()) m_nUseRibbons = GetProfileInt("Settings", "UseRibbons", 0) == 1 ? 1 : 0;
  return m_nUseRibbons == 1;
}

CMainFrame::CMainFrame() { ChooseApplicationLook(); }

CMainFrame::~CMainFrame() {
  SetHosting(false);
  // The recent-file list outlives the frame: it lets go of the frame's menu.
  if (COrvaloUnekApp* app = GetApp(); app && m_pRecentMenu && app->GetRecentFileList())
    app->GetRecentFileList()->RemoveMenu(m_pRecentMenu);
  if (m_bCreated) m_mgr.UnInit();
  delete m_pClassicMenuBar;
  free(m_pDrawAttributes);
  free(m_pBorderAttributes);
}

void CMainFrame::ChooseApplicationLook() {
  // The look the kit saved, else the one of a first run (which counts the run).
  if (GetProfileInt("FirstBoot", "NofRuns", 0) != 0) {
    m_nLook = GetProfileInt("Workspace", "ApplicationLook", 4408);
  } else {
    WriteProfileInt("FirstBoot", "NofRuns", 1);
    m_nLook = 4408;
  }
  if (m_nLook < 4402 || m_nLook > 4408) m_nLook = 4408;
}

bool CMainFrame::LoadFrame() {
  if (m_bCreated) return true;
  // The frame's own Window menu is built from the list of open windows (UpdateWindowList).
  if (!Create(nullptr, wxID_ANY, m_strTitle, wxDefaultPosition, FromDIP(wxSize(1100, 760)),
              wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU))
    return false;
  m_bCreated = true;
  if (!OnCreate()) {
    Destroy();
    return false;
  }
  return true;
}

bool CMainFrame::OnCreate() {
  // The manager puts the document tabs in the centre itself (its pane "mdiclient").
  m_mgr.SetManagedWindow(this);
  // The tab row shows each document with a close button.
  if (wxAuiNotebook* tabs = GetNotebook()) {
    tabs->SetWindowStyleFlag(wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS | wxAUI_NB_CLOSE_ON_ALL_TABS |
                             wxAUI_NB_WINDOWLIST_BUTTON);
    tabs->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &CMainFrame::OnChildChanged, this);
  }
  // The classic bars are made in the ribbon look too (hidden there): their boxes and lists serve both.
  bool ok = CreateMenuBar(true) && CreateStatusBar() && CreateTextFormatBar() && CreateRuler() && CreateEditBar() &&
            CreateStdBar() && CreateRedactBar() && CreateNavBar() && CreateDrawBar() && CreateAnnotBar() &&
            CreateFormBar() && CreatePagesBar() && CreateTransBar() && CreateCompareBar() && CreateAlignBar() &&
            CreateBulletBar();
  if (!ok) return false;
  // The modeless dialogs of the frame's own subsystems, created hidden.
  m_pLinkDialog = new CLinkDialog;
  if (!m_pLinkDialog->Create(this)) return false;
  m_pLinkDialog->Hide();
  m_pFindRepDialog = new CFindRepDialog;
  if (!m_pFindRepDialog->Create(this)) return false;
  GetFindResults(this);
  GetFlightCheckResults(this);
  if (!GetFindRedactDialog(this)) return false;
  TextSpacingDlg::Get(this);
  TransformDlg::Get(this);
  if (!CreatePanes()) return false;
  ApplyBarLayout(kDefaultTopRows, kDefaultBottomRows, kDefaultHiddenBars);
  // The ruler and the panes start hidden; they are shown on demand.
  for (const auto& name : m_paneOrder) m_mgr.GetPane(wxString(name)).Hide();
  if (UsesRibbon() && !CreateRibbonBar()) return false;
  m_mgr.Update();
  SetHosting(true);
  // The attributes of newly drawn objects, and those of the border commands (black, 1 unit wide).
  m_pDrawAttributes = zpvGStateCreate();
  m_pBorderAttributes = zpvGStateCreate();
  if (!m_pDrawAttributes || !m_pBorderAttributes) return false;
  zpvGStateReset(m_pDrawAttributes);
  zpvGStateReset(m_pBorderAttributes);
  ZPColour black{};
  black.kind = 1;  // DeviceGray
  black.count = 1;
  black.components[0] = 0;
  zpvGStateSetStrokeColour(m_pBorderAttributes, &black);
  zpvGStateSetLineWidth(m_pBorderAttributes, 1.0f);
  ReloadAccelTable(m_nAccelTable);
  InstallShortcutHook(*this);
  BindRouting();
  RegisterDropTarget();
  Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnCloseFrame, this);
  if (!RestoreFramePosition()) PlaceOnFirstStart();
  OnUpdateFrameTitle(true);
  return true;
}

int CMainFrame::InitialSetup() {
  if (!m_bCreated) return -1;
  const int firstRun = GetProfileInt("FirstBoot", "RestToolbars", 1) ? 1 : 0;
  WriteProfileInt("FirstBoot", "RestToolbars", 0);
  SetNonPermittedCommands();
  // The vertical ruler, hidden until the rulers are switched on.
  if (!m_pVRuler) {
    m_pVRuler = new CVRulerBar(this, 3237);
    if (!m_mgr.AddPane(m_pVRuler, wxAuiPaneInfo().Name("VRuler").Caption("Ruler").Left().Layer(5)
                                      .CaptionVisible(false).Floatable(false).Hide()))
      return -1;
    m_bVRulerAvailable = true;
    m_mgr.Update();
  }
  OnUpdateFrameTitle(true);
  return firstRun;
}

void CMainFrame::SetNonPermittedCommands() {
  m_lstNonPermitted = {3273, 4766, 4708, 4709, 4772, 4773, 4775, 4710, 4713};
  // Menus and bars drop what they hold of these.
  if (wxMenuBar* bar = GetMenuBar())
    for (unsigned id : m_lstNonPermitted)
      while (wxMenuItem* item = bar->FindItem(CommandToWxId(id))) item->GetMenu()->Destroy(item);
  for (const auto& name : m_barOrder)
    if (auto* tb = dynamic_cast<wxAuiToolBar*>(m_mapBars[name])) {
      bool changed = false;
      for (unsigned id : m_lstNonPermitted) changed |= tb->DeleteTool(CommandToWxId(id));
      if (changed) tb->Realize();
    }
}

bool CMainFrame::Show(bool show) {
  if (!m_bCreated) {
    if (!show) return false;
    if (!LoadFrame() || InitialSetup() < 0) return false;
    m_bStartupShown = 1;
  }
  const bool changed = wxAuiMDIParentFrame::Show(show);
  // Again once shown: the toolkit gives a box its final look (and text size) only then.
  if (show) {
    FitNavigationBoxes();
    CallAfter([this] { FitNavigationBoxes(); });
  }
  return changed;
}

void CMainFrame::FitNavigationBoxes() {
  auto* bar = dynamic_cast<wxAuiToolBar*>(FindBarByName("NavBar"));
  if (!bar || !m_pZoomBox || !m_pPageBox) return;
  bool changed = false;
  for (auto [box, text] : {std::pair<wxControl*, const char*>{m_pZoomBox, kZoomBoxWidestText},
                           std::pair<wxControl*, const char*>{m_pPageBox, kPageBoxWidestText}}) {
    // The text with the entry's frame and padding; the zoom box's list button besides.
    wxSize want(box->GetTextExtent(text).x + FromDIP(24), -1);
    if (box == m_pZoomBox) want.x = std::max(want.x, box->GetSizeFromText(text).x);
    if (box->GetSize().x >= want.x) continue;
    box->SetInitialSize(wxSize(want.x, -1));
    if (wxAuiToolBarItem* item = bar->FindTool(box->GetId())) item->SetMinSize(box->GetSize());
    changed = true;
  }
  if (!changed) return;
  bar->Realize();
  m_mgr.GetPane(bar).BestSize(bar->GetBestSize());
  m_mgr.Update();
}

void CMainFrame::ActivateFrame(bool show) {
  // Hidden until the start-up sequence has placed the frame.
  Show(m_bStartupShown ? show : false);
}

// ---- Routing ----

size_t CMainFrame::BuildRoute(CmdRouteStop* stops, size_t max) {
  size_t n = 0;
  // Routing follows the tabs' active window, not the preset one.
  if (auto* child = dynamic_cast<COEMChildFrame*>(GetActiveChild())) n = child->GetCmdRouteStops(stops, max);
  if (n < max) stops[n++] = m_selfTarget.Stop();
  COrvaloUnekApp* app = GetApp();
  if (app && n < max) stops[n++] = {app, [](const CCmdTarget*, unsigned id) {
                                      return FindCmdEntry(COrvaloUnekApp::GetMessageMap(), id, CN_COMMAND) != nullptr;
                                    }};
  return n;
}

bool CMainFrame::OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) {
  CmdRouteStop stops[4];
  const size_t n = BuildRoute(stops, 4);
  if (code != CN_COMMAND) return RouteCmdMsg({stops, n}, id, code, ui);
  // The command's handlers may report about it by the name the user knows.
  const unsigned outer = std::exchange(m_nRunningCommand, id);
  const bool handled = RouteCmdMsg({stops, n}, id, code, ui);
  m_nRunningCommand = outer;
  return handled;
}

void CMainFrame::BindRouting() {
  Bind(wxEVT_MENU, &CMainFrame::OnMenuEvent, this);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateUIEvent, this);
  Bind(wxEVT_MENU, &CMainFrame::OnWindowMenu, this, ID_FRAME_WINDOW_FIRST, ID_FRAME_WINDOW_LAST);
  Bind(wxEVT_MENU, &CMainFrame::OnBarMenu, this, ID_FRAME_BAR_FIRST, ID_FRAME_BAR_LAST);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdateBarMenu, this, ID_FRAME_BAR_FIRST, ID_FRAME_BAR_LAST);
  Bind(wxEVT_MENU, &CMainFrame::OnPaneMenu, this, ID_FRAME_PANE_FIRST, ID_FRAME_PANE_LAST);
  Bind(wxEVT_UPDATE_UI, &CMainFrame::OnUpdatePaneMenu, this, ID_FRAME_PANE_FIRST, ID_FRAME_PANE_LAST);
  Bind(wxEVT_MENU, &CMainFrame::OnRecentFile, this, ID_FRAME_RECENT_FIRST, ID_FRAME_RECENT_LAST);
}

static bool IsFrameOwnId(int id) {
  return (id >= int(ID_FRAME_WINDOW_FIRST) && id <= int(ID_FRAME_RECENT_LAST)) ||
         (id >= int(ID_FRAME_RIBBONMENU_FIRST) && id <= int(ID_FRAME_RIBBONMENU_LAST));
}

// A recent file: opened in a window of its own; one that is gone is said so and leaves the list.
void CMainFrame::OnRecentFile(wxCommandEvent& event) {
  COrvaloUnekApp* app = GetApp();
  wxFileHistory* history = app ? app->GetRecentFileList() : nullptr;
  const size_t index = size_t(event.GetId()) - ID_FRAME_RECENT_FIRST;
  if (!history || index >= history->GetCount()) return;
  const wxString path = history->GetHistoryFile(index);
  if (!wxFileExists(path)) {
    ShowMessageUtf8((path + "\nFile not found").utf8_str());
    history->RemoveFileFromHistory(index);
    app->SaveRecentFiles();
    return;
  }
  app->OpenDocumentFile(path);
}

void CMainFrame::OnMenuEvent(wxCommandEvent& event) {
  if (event.GetId() <= 0 || IsFrameOwnId(event.GetId())) {
    event.Skip();
    return;
  }
  const unsigned id = WxIdToCommand(event.GetId());
  // A command runs only while enabled: an accelerator or a stale button of a disabled command
  // does nothing, as its menu item would.
  CCmdUIState state{id};
  OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &state);
  if (!state.enabled) return;
  if (!OnCmdMsg(id, CN_COMMAND, nullptr)) event.Skip();
}

void CMainFrame::OnUpdateUIEvent(wxUpdateUIEvent& event) {
  const int wxId = event.GetId();
  // A window asking about itself (idle updates of every window carry the window's own id) is not
  // a command, even when its control id is also a command's.
  // The sender may be a menu, not a window: the toolkit's cast macro casts before it checks.
  auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (wxId <= 0 || IsFrameOwnId(wxId) || (window && window->GetId() == wxId)) {
    event.Skip();
    return;
  }
  CCmdUIEvent ui(event);
  ui.m_nID = WxIdToCommand(wxId);
  OnCmdMsg(ui.m_nID, CN_UPDATE_COMMAND_UI, &ui);
}

void CMainFrame::OnCloseFrame(wxCloseEvent& event) {
  SaveFramePosition();
  SaveKeyboardState();
  event.Skip();  // the MDI frame closes its children, then itself
}

// ---- Window list ----

void CMainFrame::OnChildChanged(wxAuiNotebookEvent& event) {
  event.Skip();
  CallAfter([this] { OnActiveWindowChanged(); });
}

void CMainFrame::OnActiveWindowChanged() {
  UpdateWindowList();
  OnUpdateFrameTitle(true);
  if (!GetFrameDoc(this)) {
    SetPageBoxText(wxString());
    if (m_pZoomBox) m_pZoomBox->ChangeValue(wxString());
    m_nLastZoomShown = -1;
    UpdateDocStatusPanes();
  }
  UpdateSizeIndicators();
}

std::vector<wxString> CMainFrame::GetWindowTitles() const {
  std::vector<wxString> titles;
  if (wxAuiNotebook* tabs = GetNotebook())
    for (size_t i = 0; i < tabs->GetPageCount(); ++i)
      if (dynamic_cast<COEMChildFrame*>(tabs->GetPage(i))) titles.push_back(tabs->GetPageText(i));
  return titles;
}

void CMainFrame::UpdateWindowList() {
  if (!m_pWindowListMenu) return;
  while (m_pWindowListMenu->GetMenuItemCount() > m_nWindowMenuFixed)
    m_pWindowListMenu->Destroy(m_pWindowListMenu->FindItemByPosition(m_pWindowListMenu->GetMenuItemCount() - 1));
  wxAuiNotebook* tabs = GetNotebook();
  if (!tabs) return;
  wxWindow* active = GetActiveChild();
  unsigned i = 0;
  for (size_t page = 0; page < tabs->GetPageCount() && ID_FRAME_WINDOW_FIRST + i <= ID_FRAME_WINDOW_LAST; ++page) {
    auto* child = dynamic_cast<COEMChildFrame*>(tabs->GetPage(page));
    if (!child) continue;
    if (i == 0) m_pWindowListMenu->AppendSeparator();
    wxString text = tabs->GetPageText(page);
    text.Replace("&", "&&");
    const wxString label = i < 9 ? wxString::Format("&%u %s", i + 1, text) : text;
    m_pWindowListMenu->AppendCheckItem(int(ID_FRAME_WINDOW_FIRST + i), label)->Check(child == active);
    ++i;
  }
}

bool CMainFrame::ActivateMdiWindow(size_t index) {
  wxAuiNotebook* tabs = GetNotebook();
  if (!tabs) return false;
  size_t i = 0;
  for (size_t page = 0; page < tabs->GetPageCount(); ++page) {
    if (!dynamic_cast<COEMChildFrame*>(tabs->GetPage(page))) continue;
    if (i++ == index) {
      tabs->SetSelection(page);
      UpdateWindowList();
      return true;
    }
  }
  return false;
}

void CMainFrame::OnWindowMenu(wxCommandEvent& event) { ActivateMdiWindow(size_t(event.GetId()) - ID_FRAME_WINDOW_FIRST); }

// ---- Title and place ----

void CMainFrame::SetAppTitle(const char* utf8Title) {
  m_strTitle = wxString::FromUTF8(utf8Title ? utf8Title : "");
  OnUpdateFrameTitle(true);
}

void CMainFrame::OnUpdateFrameTitle(bool addDocument) {
  if (!m_bCreated) return;
  wxString text = m_strTitle;
  if (addDocument)
    if (wxAuiMDIChildFrame* child = GetActiveChild()) text = child->GetTitle() + " - " + m_strTitle;
  SetTitle(text);
}

void CMainFrame::SaveFramePosition() {
  if (m_bCreated) SaveWindowPosition("MainFrame", this);
}

void CMainFrame::PlaceOnFirstStart() {
  const int index = wxDisplay::GetFromWindow(this);
  const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
  if (area.IsEmpty()) return;
  // The whole frame, its status bar included, fits: at most nine tenths of the work area.
  wxSize size = GetSize();
  size.DecTo(wxSize(area.width * 9 / 10, area.height * 9 / 10));
  SetSize(wxRect(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, size.x, size.y));
}

std::vector<wxString> CMainFrame::GetRecentMenuTexts() const {
  std::vector<wxString> texts;
  if (m_pRecentMenu)
    for (wxMenuItem* item : m_pRecentMenu->GetMenuItems()) texts.push_back(item->GetItemLabelText());
  return texts;
}

bool CMainFrame::RestoreFramePosition() {
  int left = 0, top = 0, width = 0, height = 0, state = 0;
  if (!ReadWindowPosition("MainFrame", left, top, width, height, state)) return false;
  // A size the screen can hold; the place is kept on a visible display.
  if (width >= 200 && height >= 150 && width <= 20000 && height <= 20000) SetSize(width, height);
  RestoreWindowPosition("MainFrame", this);
  if (state == 1) Maximize(true);
  return true;
}
