#include "gui/shell/orvalounek.h"
#include "gui/shell/docmanagerex.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <wx/docview.h>
#include <wx/filehistory.h>

#include "fonts/dvkcharmap.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/singleinstance.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/statusbar.h"
#include "gui/shell/visualmanager.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "pdf/setup/zpsetup.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "platform/appfolders.h"
#include "platform/gui/events.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/global.h"
#include "runtime/gstr.h"

// Registered at program load, before start-up, so every user reads the same event type.
const wxEventType WM_STATICTREE_SEL_CHANGE = RegisterWindowMessage("WM_STATICTREE_SEL_CHANGE");
const wxEventType WM_STATICTREE_USER_EDIT_TEXT = RegisterWindowMessage("WM_STATICTREE_USER_EDIT_TEXT");
const wxEventType WM_STATICTREE_PROPERTIES = RegisterWindowMessage("WM_STATICTREE_PROPERTIES");
const wxEventType WM_STATICTREE_CONTENTS_DICT = RegisterWindowMessage("WM_STATICTREE_CONTENTS_DICT");
const wxEventType WM_XHTMLTREE_CHECKBOX_CLICKED = RegisterWindowMessage("WM_XHTMLTREE_CHECKBOX_CLICKED");
const wxEventType WM_XHTMLTREE_ITEM_EXPANDED = RegisterWindowMessage("WM_XHTMLTREE_ITEM_EXPANDED");
const wxEventType WM_XHTMLTREE_DISPLAY_TOOLTIP = RegisterWindowMessage("WM_XHTMLTREE_DISPLAY_TOOLTIP");
const wxEventType WM_XHTMLTREE_INIT_TOOLTIP = RegisterWindowMessage("WM_XHTMLTREE_INIT_TOOLTIP");
const wxEventType WM_ANNOT_SEL_CHANGE_DICT = RegisterWindowMessage("WM_ANNOT_SEL_CHANGE_DICT");
const wxEventType WM_ANNOT_FILL_TREE = RegisterWindowMessage("WM_ANNOT_FILL_TREE");
const wxEventType WM_XHYPERLINK_CLICKED = RegisterWindowMessage("WM_XHYPERLINK_CLICKED");

namespace {
constexpr unsigned kRecentFileCount = 9;
const char* const kRecentSection = "Recent File List";
}  // namespace

int GuiThemeToVisualStyle(int theme) {
  switch (theme) {
    case 1:
      return 25;
    case 2:
      return 27;
    case 3:
      return 39;
    default:
      return 36;
  }
}

int VisualStyleBorderColour(int style) {
  switch (style) {
    case 19: case 25: case 27: case 32: case 34: case 36: case 38:
      return 0x606060;
    case 6: case 14: case 28: case 35: case 39:
      return 0xA0A0A0;
    default:
      return -1;
  }
}

void SetLogPath() {
  char folder[APP_PATH_SIZE];
  if (GetAppFolder(APP_FOLDER_USER_DATA, folder) && folder[0]) dvkDiagSetLogPath(folder);
}

COrvaloUnekApp::COrvaloUnekApp() {
  // The idle timer reports to the application object itself.
  m_idleTimer.SetOwner(this);
  Bind(wxEVT_TIMER, &COrvaloUnekApp::IdleTimerProc, this, m_idleTimer.GetId());
  Bind(wxEVT_IDLE, &COrvaloUnekApp::OnIdleEvent, this);
  ApplyGuiTheme(false);
  // Style 27 is chosen here; its manager is made by start-up's theme step, once wx runs.
  m_nVisualStyle = 27;
}

COrvaloUnekApp::~COrvaloUnekApp() {
  // The running-instance files go first, so a new start never waits on a closing instance.
  m_pSingleInstance.reset();
  StopWatchingTerminateSignal();
  if (m_updateThread.joinable()) m_updateThread.join();
  // Documents go before the engine they were opened with.
  if (m_pDocManager) m_pDocManager->CloseDocuments(true);
  m_pDocManager.reset();
  StopEngine();
}

bool ToolkitAssertionsFatal() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

std::string HandleToolkitAssertion(const wxString& file, int line, const wxString& function,
                                   const wxString& condition, const wxString& message, bool fatal) {
  const std::string text = std::string("toolkit assertion \"") + condition.utf8_string() + "\" failed in " +
                           function.utf8_string() + " (" + file.utf8_string() + ":" + std::to_string(line) + ")" +
                           (message.empty() ? std::string() : ": " + message.utf8_string());
  // Standard error is the session's journal for a desktop program; the log has it when it is on.
  fprintf(stderr, "%s\n", text.c_str());
  fflush(stderr);
  if (fatal) abort();
  DVKLOG("%s", text.c_str());
  return text;
}

void COrvaloUnekApp::OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                                     const wxChar* msg) {
  HandleToolkitAssertion(file ? file : wxT(""), line, func ? func : wxT(""), cond ? cond : wxT(""), msg ? msg : wxT(""),
                         ToolkitAssertionsFatal());
}

COrvaloUnekApp* GetApp() { return dynamic_cast<COrvaloUnekApp*>(wxApp::GetInstance()); }

void COrvaloUnekApp::StartEngine() {
  if (m_bEngineStarted) return;
  dvkGlobalInitKeys();
  zpGlobalKeysCreate();
  dvkGlobalCreate();
  m_bEngineStarted = true;
}

void COrvaloUnekApp::StopEngine() {
  if (!m_bEngineStarted) return;
  FreeDocumentEngine();
  // Fonts remapped during the session live in the main thread's input map until the end.
  if (m_bCoreStarted) dvkInputMapFree(zpSetInputMap(nullptr));
  if (m_bCoreStarted) zpdTerm();
  m_bCoreStarted = false;
  DVKLOG("Goodbye");
  dvkDiagCloseLog();
  zpGlobalKeysDelete();
  dvkGlobalReset();
  dvkGlobalFree();
  dvkGlobalFreeKeys();
  m_bEngineStarted = false;
}

void COrvaloUnekApp::ApplyGuiTheme(bool load) {
  if (!load) return;
  m_nGuiTheme = GetProfileInt("AppearancePrefs", "GuiThemeIndex", 2);
  int style = GuiThemeToVisualStyle(m_nGuiTheme);
  m_crThemeBorder = VisualStyleBorderColour(style);
  SetVisualStyle(style);
  if (CMainFrame* frame = GetMainFrame()) {
    // The frame's panes and document tabs take the new look.
    ApplyVisualManager(frame->GetAuiManager(), frame->GetClientWindow());
    frame->Refresh();
  }
}

void COrvaloUnekApp::SetVisualStyle(int style) {
  m_nVisualStyle = style;
  SetActiveVisualManager(CreateVisualManager(style));
}

void COrvaloUnekApp::ReloadRecentFiles() {
  if (!m_pRecentFileList) return;
  while (m_pRecentFileList->GetCount() > 0) m_pRecentFileList->RemoveFileFromHistory(0);
  // The profile keeps the newest first; the history adds at the front, so read from the oldest.
  for (unsigned i = kRecentFileCount; i >= 1; i--) {
    wxString name = GetProfileString(kRecentSection, wxString::Format("File%u", i));
    if (!name.empty()) m_pRecentFileList->AddFileToHistory(name);
  }
}

void COrvaloUnekApp::SaveRecentFiles() {
  if (!m_pRecentFileList) return;
  for (unsigned i = 0; i < kRecentFileCount; i++) {
    wxString name = i < m_pRecentFileList->GetCount() ? m_pRecentFileList->GetHistoryFile(i) : wxString();
    WriteProfileString(kRecentSection, wxString::Format("File%u", i + 1), name);
  }
}

void COrvaloUnekApp::ClearRecentFiles(bool save) {
  if (!m_pRecentFileList) return;
  for (size_t n = m_pRecentFileList->GetCount(); n > 0; n--) {
    if (m_pRecentFileList->GetHistoryFile(0).empty()) break;
    m_pRecentFileList->RemoveFileFromHistory(0);
  }
  if (save) SaveRecentFiles();
}

// The recent-document list lives in the ribbon's main panel; the classic look has no ribbon, and
// without one there is nothing to show or hide.
void COrvaloUnekApp::SetRibbonRecentFiles(bool) {}

void COrvaloUnekApp::GetApplicationButtonLabel(wxString& label) const {
  if (!GetMainFrame()) return;
  wxString file;
  label = LoadString(2941, file) ? file : wxString("File");
}

namespace {
class COrvaloUnekDocTemplate : public wxDocTemplate {
 public:
  explicit COrvaloUnekDocTemplate(wxDocManager* manager)
      : wxDocTemplate(manager, "PDF", "*.pdf", wxString(), "pdf", "COrvaloUnekDoc", "COrvaloUnekView", nullptr,
                      nullptr) {}
  wxDocument* DoCreateDocument() override { return new COrvaloUnekDoc; }
  wxView* DoCreateView() override { return new COrvaloUnekView; }
};
}  // namespace

wxDocTemplate* CreateOrvaloDocTemplate(wxDocManager* manager) { return new COrvaloUnekDocTemplate(manager); }

// The template makes the document and its view (the view makes its window); when fill fails, both
// go again, so no empty window is left, and the failure's error stays the thread's last.
static COrvaloUnekDoc* MakeDocument(wxDocTemplate* docTemplate, const wxString& path, long flags,
                                    const std::function<bool(COrvaloUnekDoc*)>& fill) {
  wxDocument* made = docTemplate->CreateDocument(path, flags);
  auto* doc = dynamic_cast<COrvaloUnekDoc*>(made);
  if (!doc) {
    if (made) made->DeleteAllViews();
    return nullptr;
  }
  doc->SetDocumentName(docTemplate->GetDocumentName());
  if (!fill(doc)) {
    int code = dvkErrorGetCode();
    std::string message = dvkErrorGetMessage();
    // The document is marked closing: nothing to ask, nothing to keep.
    doc->Modify(false);
    doc->DeleteAllViews();
    if (code) DVKERR(code, "%s", message.c_str());
    return nullptr;
  }
  return doc;
}

COrvaloUnekDoc* OpenDocumentWithTemplate(wxDocTemplate* docTemplate, const wxString& path) {
  if (!docTemplate) {
    dvkErrorNotInVersion("COrvaloUnekApp::OpenDocumentFile");
    return nullptr;
  }
  return MakeDocument(docTemplate, path, wxDOC_SILENT, [&](COrvaloUnekDoc* doc) { return doc->OnOpenDocument(path); });
}

COrvaloUnekDoc* NewDocumentWithTemplate(wxDocTemplate* docTemplate) {
  if (!docTemplate) return nullptr;
  return MakeDocument(docTemplate, wxString(), wxDOC_NEW | wxDOC_SILENT, [](COrvaloUnekDoc* doc) { return doc->OnNewDocument(); });
}

void COrvaloUnekApp::CreateDocManager() {
  if (m_pDocManager) return;
  m_pDocManager = std::make_unique<CDocManagerEx>();
  m_pDocTemplate = CreateOrvaloDocTemplate(m_pDocManager.get());
}

COrvaloUnekDoc* COrvaloUnekApp::OpenDocumentFile(const wxString& path) {
  if (auto* manager = dynamic_cast<CDocManagerEx*>(m_pDocManager.get())) return manager->OpenDocumentFile(path, m_pDocTemplate);
  return OpenDocumentWithTemplate(m_pDocTemplate, path);
}

std::vector<COrvaloUnekDoc*> COrvaloUnekApp::OpenDocuments() const {
  std::vector<COrvaloUnekDoc*> documents;
  if (m_pDocManager)
    for (wxDocument* document : m_pDocManager->GetDocumentsVector())
      if (auto* doc = dynamic_cast<COrvaloUnekDoc*>(document)) documents.push_back(doc);
  return documents;
}

void COrvaloUnekApp::OpenDeferredDocument(const wxString& path) {
  if (!m_bStartupDone) {
    m_pszDeferredOpenPath = path;
    return;
  }
  OpenDocumentFile(path);
  WriteTestState();
}

void COrvaloUnekApp::OnHandOff(const wxString& path) {
  if (m_bExiting) return;
  // The frame opens hand-offs one at a time, in arrival order, and comes forward.
  if (CMainFrame* frame = GetMainFrame()) frame->OnCopyData(1, &path);
  else OpenDeferredDocument(path);
}
