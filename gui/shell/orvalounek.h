// The application object: start-up, idle work and exit of the program, and its command map.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <thread>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/timer.h>

#include "gui/text/oversetwarning.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/viewhost.h"
#include "platform/gui/cmdtarget.h"

struct DVKGlobal;
struct AppPrefs;
class OEMDLL;
class SignatureTrustWin;
class CSingleInstance;
class wxFileHistory;
class wxDocManager;
class wxDocTemplate;

// The window messages registered by name before start-up (their users read these).
extern const wxEventType WM_STATICTREE_SEL_CHANGE, WM_STATICTREE_USER_EDIT_TEXT, WM_STATICTREE_PROPERTIES,
    WM_STATICTREE_CONTENTS_DICT, WM_XHTMLTREE_CHECKBOX_CLICKED, WM_XHTMLTREE_ITEM_EXPANDED,
    WM_XHTMLTREE_DISPLAY_TOOLTIP, WM_XHTMLTREE_INIT_TOOLTIP, WM_ANNOT_SEL_CHANGE_DICT, WM_ANNOT_FILL_TREE,
    WM_XHYPERLINK_CLICKED;

// Theme 1 -> style 25, 2 -> 27, 3 -> 39, anything else 36.
int GuiThemeToVisualStyle(int theme);
// The border colour of a visual style (red | green << 8 | blue << 16), -1 for none.
int VisualStyleBorderColour(int style);
// Makes the per-user data folder the engine log's folder.
void SetLogPath();

class COrvaloUnekDoc;

struct ZPVisual;

// The chooser's first type from the kept "Image Format" (1-based, "1" to "5"); 0 (all pictures)
// for anything else.
int InitialImageFilter(const wxString& kept);

class COrvaloUnekApp : public wxApp, public CCmdTarget, public ViewAppState {
 public:
  COrvaloUnekApp();
  ~COrvaloUnekApp() override;

  bool OnInit() override;  // the start-up sequence (orvalounek_startup.cpp)
  int OnExit() override;   // ExitInstance (orvalounek_idle.cpp)

  bool OnCmdMsg(unsigned id, unsigned code, CCmdUI* ui) override;
  static std::span<const CmdMapEntry<COrvaloUnekApp>> GetMessageMap();
  // A failed toolkit assertion: see HandleToolkitAssertion.
  void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond, const wxChar* msg) override;

#define APP_COMMAND(name) void name();
#define APP_COMMAND_ID(name) void name(unsigned id);
#define APP_UPDATE(name) void name(CCmdUI* pCmdUI);
#include "gui/shell/orvalounek_handlers.def"
#undef APP_COMMAND
#undef APP_COMMAND_ID
#undef APP_UPDATE

  // The picture chooser ("Image Dialog"/"Image Format" keeps its type), then the picture inserted
  // on the current page in the Object mode, or put in place of replace (an image visual).
  void InsertImageFromFile(ZPVisual* replace);

  // Start-up (the steps of InitInstance), kept apart from wx's OnInit so the exit code of a
  // start that ends early is ours: 0 after a hand-off, 1 after a failure.
  bool InitInstance();
  int ExitInstance();
  int GetStartExitCode() const { return m_nStartExitCode; }

  // Single instance: 0 when this process is the first one (it keeps the lock), 1 otherwise.
  int CheckSingleInstance();
  // Hands the command line's one existing file to the running instance; true when it took it.
  bool SendCommandLineToInstance(int argc, const char* const* argv);

  // Idle work: more idle work wanted.
  bool OnIdle(int count);
  void SetTimedIdle(bool on);
  void ShowUpdateOffer();

  // Themes (the visual managers draw them).
  void ApplyGuiTheme(bool load);
  void SetVisualStyle(int style);
  int GetVisualStyle() const { return m_nVisualStyle; }

  // Recent files (nine entries, profile section "Recent File List").
  void ReloadRecentFiles();
  void SaveRecentFiles();
  void ClearRecentFiles(bool save);
  void SetRibbonRecentFiles(bool show);
  wxFileHistory* GetRecentFileList() const override { return m_pRecentFileList.get(); }

  void GetApplicationButtonLabel(wxString& label) const;
  wxString GetExportFolder() const { return m_strExportFolder; }
  AppPrefs* GetPrefs() const { return m_pPrefs; }
  // ShowAppPreferencesPage.
  void ShowPreferencesPage(int page);
  void SetExportFolder(const wxString* folder) { m_strExportFolder = folder ? *folder : wxString(); }

  // A file to show: kept until start-up is done, then opened in a window of its own.
  void OpenDeferredDocument(const wxString& path);
  // Asks for one existing PDF file; purpose 0 titles the chooser for editing, 1 for comparing.
  // IDOK with the chosen path in path (which proposes the name on entry), else the answer.
  int AskPdfFileName(wxString& path, int purpose);
  // Opens a file in a new document window: its document, or null when it did not open (the
  // failure was shown, or the user cancelled).
  COrvaloUnekDoc* OpenDocumentFile(const wxString& path) override;
  std::vector<COrvaloUnekDoc*> OpenDocuments() const override;
  // The document manager and its one template (document COrvaloUnekDoc, view COrvaloUnekView);
  // null before start-up made them.
  wxDocManager* GetDocManager() const { return m_pDocManager.get(); }
  wxDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  // A file handed over by a second start, on the main thread.
  void OnHandOff(const wxString& path);

  // The tests' state dump (not a user feature: only when TAVELO_TEST_STATE names a folder).
  void WriteTestState() override;

  // Members other parts rely on (names as the design's).
  std::unique_ptr<CSingleInstance> m_pSingleInstance;  // held while this process is the first instance
  wxString m_strRegistryCompany;
  OEMDLL* m_pOEMDLL = nullptr;
  AppPrefs* m_pPrefs = nullptr;
  SignatureTrustWin* m_pSignatureTrust = nullptr;
  DVKGlobal* m_pEngineGlobal = nullptr;
  bool m_bFrameSetupReset = false;
  bool m_bExiting = false;
  bool m_bPendingAlignFull = false;
  bool m_bOversetWarningShown = false;
  // The box the next overset warning is about, and the boxes told about during this run.
  uintptr_t m_nOversetBox = 0;
  OversetNotices m_oversetNotices;
  bool m_bManualPlacement = false;
  int m_nUnits = 1;
  int m_nLookCommand = -1;
  bool m_bReloadRecentFiles = false;
  wxString m_strExportFolder;
  wxString m_strOfferedVersion;
  wxString m_strGuiLanguageName = "English (UK)";
  int m_nGuiLanguage = 0;
  bool m_bCheckForUpdatesAvailable = false;
  bool m_bTimedIdle = true;
  // The close a SIGTERM asks for, once no operation or modal dialog runs.
  void CloseForTerminate();
  const void* m_pLastAnnotSelection = nullptr;
  int m_nGuiTheme = 2;
  int m_crThemeBorder = -1;

 private:
  void OnIdleEvent(wxIdleEvent& event);
  void IdleTimerProc(wxTimerEvent& event);
  bool CallBaseOnIdle(int count);
  void StartEngine();
  void StopEngine();
  void StartUpdateCheck();
  void InstallTestHooks();
  void RunTestCommands();
  // Writes the desktop entry that lists the program for PDF files (at start-up).
  void InstallDesktopAssociation();
  void WatchTerminateSignal();
  void StopWatchingTerminateSignal();

  void CreateDocManager();
  std::unique_ptr<wxFileHistory> m_pRecentFileList;
  std::unique_ptr<wxDocManager> m_pDocManager;
  wxDocTemplate* m_pDocTemplate = nullptr;  // owned by the manager
  int m_nVisualStyle = 0;
  int m_nStartExitCode = 1;
  bool m_bEngineStarted = false;
  bool m_bCoreStarted = false;
  // Idle: the 100 ms timer that spreads the base idle work, its count, and a tick in flight (its
  // own tick must not start a new round of idle work).
  wxTimer m_idleTimer;
  int m_nIdleCount = 0;
  int m_nIdlePass = 0;
  bool m_bIdleTick = false;
  bool m_bFirstIdleSeen = false;
  std::thread m_updateThread;
  std::thread m_terminateWatch;
  int m_terminatePipe[2] = {-1, -1};  // the SIGTERM handler writes 1, the end of the program 0
  wxTimer m_terminateRetry;            // tries the close again after the work under way ended

 public:
  // The offered update version, kept for the crash report.
  std::string m_strReportedOffer;
  // The screen's resolution, measured at start-up.
  DisplayMetrics m_display = DisplayMetrics::At(96, 96);
  const DisplayMetrics& Display() const override { return m_display; }
};

// Opens path as a new document of the template: the document with its view, or null when the open
// failed (its view, and with it its window, is gone again).
COrvaloUnekDoc* OpenDocumentWithTemplate(wxDocTemplate* docTemplate, const wxString& path);
// A new document of the template (OnNewDocument): the document, or null when it was not made.
COrvaloUnekDoc* NewDocumentWithTemplate(wxDocTemplate* docTemplate);
// The application's template: COrvaloUnekDoc with COrvaloUnekView.
wxDocTemplate* CreateOrvaloDocTemplate(wxDocManager* manager);

// A failed toolkit assertion. Fatal (the message on standard error, then abort) where assertions
// are meant to be found, in the test build; elsewhere a line in the program's log and the program
// goes on, never a dialog or a trap. Gives the line written.
std::string HandleToolkitAssertion(const wxString& file, int line, const wxString& function,
                                   const wxString& condition, const wxString& message, bool fatal);
// Whether this build makes toolkit assertions fatal (the test build, which has NDEBUG unset).
bool ToolkitAssertionsFatal();

// The one application object (null outside the program, as in tests that need none).
COrvaloUnekApp* GetApp();
// The application's export folder (null without an application) and its setter (nothing then).
// Opens the application's preference sheet (the main frame's) at page (0-based; -1 keeps the page
// remembered under "PallexPrefs"/"LastPane"), remembering it there for the sheet; with or without
// the application object.
void ShowAppPreferencesPage(int page);
const wxString* GetAppExportFolder();
void SetAppExportFolder(const wxString* folder);
// The built-in fonts folder of the preferences (folder kind 17), which the engine's run contexts
// are given; null without preferences.
const char* GetRunwayWorkPath(const COrvaloUnekApp* app);

// The update-check thread's body: attaches the engine context, asks the update service with the
// update query and hands a newer version to the main thread (m_strOfferedVersion). Returns 0.
int TCheckForUpdate(COrvaloUnekApp* app);
// The query text the update check sends, at most 511 bytes of UTF-8.
std::string UpdateCheckQuery(const wxString& languageCode);
// The whole update request: the service's address, the query and this program's version.
struct UpdateRequest;
UpdateRequest UpdateCheckRequest(const wxString& languageCode);
