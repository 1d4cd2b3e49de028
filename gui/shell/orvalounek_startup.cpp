// The start-up sequence: from a started process to a shown main frame, in the order later steps
// rely on (documents named on the command line wait until the frame is set up).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/docview.h>
#include <wx/evtloop.h>
#include <wx/filehistory.h>

#include "analysis/runway.h"
#include "gui/controls/filewindows.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/singleinstance.h"
#include "gui/controls/unekcommandlineinfo.h"
#include "gui/shell/crashoffer.h"
#include "gui/shell/guilanguage.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/activedoc.h"
#include "gui/view/docprogress.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "pdf/setup/zpsetup.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "platform/appfolders.h"
#include "platform/desktopentry.h"
#include "platform/folders.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/dvkprogress.h"
#include "runtime/global.h"
#include "runtime/gstr.h"

namespace {

constexpr int kTerminateRetryMs = 50;

std::vector<std::string> utf8Arguments(const wxCmdLineArgsArray& args, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; i++) out.emplace_back(args[i].utf8_str().data());
  return out;
}

std::vector<const char*> pointers(const std::vector<std::string>& args) {
  std::vector<const char*> out;
  for (const auto& a : args) out.push_back(a.c_str());
  return out;
}

// A SIGTERM (a session ending, a supervisor stopping us) closes the frame the way the quit
// command does, so the instance files and the profile are left as after a normal exit. The
// handler only writes to a pipe; a watcher thread hands the close to the main thread.
// A signal handler reaches no object: the pipe's write end is copied where it can read it.
std::atomic<int>& terminateSignalPipe() {
  static std::atomic<int> writeEnd{-1};
  return writeEnd;
}

void onTerminateSignal(int) {
  const char stop = 1;
  ssize_t ignored = write(terminateSignalPipe().load(), &stop, 1);
  (void)ignored;
}

void watchTerminate(COrvaloUnekApp* app, int readEnd) {
  char what = 0;
  while (read(readEnd, &what, 1) < 0 && errno == EINTR) {
  }
  if (what != 1) return;  // the application is ending on its own
  app->CallAfter([app] { app->CloseForTerminate(); });
}

}  // namespace

const wxString kGuiLangName = "GUILangName";
const wxString kCheckForUpdates = "CheckForUpdates";
const wxString kRemoveCheckForUpdates = "RemoveCheckForUpdates";

bool COrvaloUnekApp::OnInit() { return InitInstance(); }

int COrvaloUnekApp::CheckSingleInstance() {
  if (m_pSingleInstance && m_pSingleInstance->IsFirst()) return 1;
  std::string folder;
  if (SingleInstanceFolder(folder) != 0) return 1;
  auto instance = std::make_unique<CSingleInstance>(folder);
  if (instance->Acquire() != 0) return 1;
  m_pSingleInstance = std::move(instance);
  return 0;
}

bool COrvaloUnekApp::SendCommandLineToInstance(int count, const char* const* args) {
  std::string path, folder;
  if (!SingleInstanceHandOffPath(count, args, path)) return false;
  if (SingleInstanceFolder(folder) != 0) return false;
  return CSingleInstance::SendPath(folder, path);
}

bool COrvaloUnekApp::InitInstance() {
  m_nStartExitCode = 1;
  std::vector<std::string> args = utf8Arguments(argv, argc);
  std::vector<const char*> argp = pointers(args);

  // 1. Single instance: a second start that names one existing file hands it over and ends.
  if (CheckSingleInstance() != 0) {
    if (SendCommandLineToInstance(int(argp.size()), argp.data())) {
      m_nStartExitCode = 0;
      return false;
    }
  } else {
    m_pSingleInstance->Listen(
        [this](const std::string& path) {
          // The listener's thread: the frame is touched only on the main thread.
          CallAfter([this, p = wxString::FromUTF8(path)] { OnHandOff(p); });
        },
        geteuid());
  }
  SetAppDisplayName("TaveloPDF");

  // 3. Engine contexts of the main thread.
  StartEngine();
  // What the engine asks of the window: the language, the active document, new documents.
  SetAppLanguageProvider(dvkGlobalGetLanguage);
  SetActiveDocPathProvider(GetActiveDocPathUtf8);
  SetNewDocProviders(GetNewDocumentTemplatePath, GetUntitledDocumentNumber);
  // The file dialog holds the timer-driven idle work off while it is up.
  SetTimedIdleSwitch([this](bool on) { SetTimedIdle(on); });
  // 4. Screen scale.
  m_display = DisplayMetrics::Measure();
  // 5. Documents wait until the frame is set up.
  m_bStartupDone = false;
  m_bManualPlacement = false;
  // 7. The log goes to the per-user data folder (made here, mode 0700).
  SetLogPath();
  // The last run's crash report is offered; this run's is made ready.
  OfferLastCrashReport();
  ArmCrashReport();

  // 10. Profile: the recent-file list of nine entries.
  m_strRegistryCompany = "Tavelo";
  // Its menu entries are the frame's own ids (File > Recent Files).
  m_pRecentFileList = std::make_unique<wxFileHistory>(9, int(ID_FRAME_RECENT_FIRST));
  ReloadRecentFiles();

  // 12-15. The user-interface language.
  wxString installed;
  ReadRegistrySetting(installed, "Tavelo", GetProductName(), &kGuiLangName);
  wxString profileName = GetProfileString("GUILang", "Name", installed);
  GuiLanguages languages;
  if (languages.Choose(profileName) < 0) return false;  // the user cancelled the question
  const GuiLanguageChoice& choice = languages.Choice();
  m_strGuiLanguageName = choice.name;
  m_strGuiLanguageCode = choice.code;
  m_nGuiLanguage = choice.index;
  const char* code = GetGuiLanguageCode(choice.index);
  wxString languageCode = code ? wxString(code) : wxString("en");
  bool languageChanged = languageCode != profileName;
  if (languageChanged) {
    WriteProfileString("GUILang", "Name", languageCode);
    WriteProfileInt("GUILang", "Changed", 1);
  }

  // 18. The engine's messages in that language, when its table is installed.
  char format[APP_PATH_SIZE], tablePath[APP_PATH_SIZE];
  if (GetAppFile(APP_FILE_MESSAGE_TABLE, format) && format[0]) {
    snprintf(tablePath, sizeof tablePath, format, languageCode.utf8_str().data());
    DVKGlobal* global = dvkGlobalGet();
    if (global && !global->messages && access(tablePath, R_OK) == 0) global->messages = zpGStrInit(tablePath);
  }

  // 19. The PDF core context of the main thread.
  if (zpdInit() != 0) {
    ShowMessageUtf8("Cannot initialise the PDF engine", false, true);
    return false;
  }
  m_bCoreStarted = true;
  dvkGlobalSetLanguage(languageCode.utf8_str());
  zpSetMakeUIDs(0);

  // 20-21. Preferences, and the engine switches they hold.
  int loaded = 0;
  m_pPrefs = initOrvaloPreferences(&loaded);
  if (!m_pPrefs) {
    ShowMessageUtf8(LoadString(2357).empty() ? "Cannot initialise Orvalo" : LoadString(2357).utf8_str().data(), false,
                    true);
    return false;
  }
  zpSetShowInvisibles(m_pPrefs->showInvisibles);
  zpSetSavePDF14(m_pPrefs->saveAsPdf14 != 0);
  m_nUnits = appPrefsGetUnits(m_pPrefs, 0);

  // 22-24. The command line; a "*" tail asks for a start page or command.
  CUnekCommandLineInfo cmdInfo;
  ParseCommandLine(cmdInfo, int(argp.size()), argp.data());
  wxString fileText = cmdInfo.GetStartFileText(), tail;
  if (SplitFileTail(fileText, tail)) ParseStartTail(tail, &m_nStartPage, &m_nStartCommand);
  if (cmdInfo.m_nFileCount < 2) {
    cmdInfo.m_strFileName = fileText;
  } else {
    cmdInfo.m_nShellCommand = CCommandLineInfo::FileNothing;
    cmdInfo.m_strFileName.clear();
  }
  // 25. The application look.
  if (int look = LookNameToCommand(cmdInfo.m_strLook); look != -1) m_nLookCommand = look;

  // 26. The document template: every document window is a COrvaloUnekDoc with its page view.
  CreateDocManager();

  // 27. The main frame, hidden until it is placed.
  auto* frame = new CMainFrame();
  SetTopWindow(frame);
  if (!frame->LoadFrame()) {
    ShowLastError();
    return false;
  }
  // Documents close (and may ask about changes) while their windows still exist.
  frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    if (m_pDocManager && !m_pDocManager->CloseDocuments(!event.CanVeto()) && event.CanVeto()) {
      event.Veto();
      return;
    }
    event.Skip();
  });
  // 28. No file: no empty document either.
  if (cmdInfo.m_nFileCount == 0) cmdInfo.m_nShellCommand = CCommandLineInfo::FileNothing;
  // 30. Recent files not kept.
  if (!m_pPrefs->showRecentFiles) {
    ClearRecentFiles(false);
    SetRibbonRecentFiles(false);
  }
  // 31. Theme from the profile.
  ApplyGuiTheme(true);
  // 32. Opening now only remembers the path: start-up is not done.
  if (cmdInfo.m_nShellCommand == CCommandLineInfo::FileOpen && !cmdInfo.m_strFileName.empty())
    OpenDeferredDocument(cmdInfo.m_strFileName);
  // 34. What to do once the document is open.
  if (!cmdInfo.m_strFileName.empty()) {
    if (cmdInfo.m_nPage != -1) m_nStartPage = cmdInfo.m_nPage;
    if (int command = CommandNameToCommand(cmdInfo.m_strCommand); command != -1) m_nStartCommand = command;
    if (int view = ViewNameToCommand(cmdInfo.m_strView); view != 0) m_nStartViewCommand = view;
    if (!cmdInfo.m_strTopic.empty()) {
      m_strStartTopic = cmdInfo.m_strTopic.utf8_str().data();
      m_strStartTarget = cmdInfo.m_strTarget.utf8_str().data();
    }
  }

  // 36. Placement by action: beside the window that started us, moved by hand, or where it was.
  frame->SetStartupShown();
  if (cmdInfo.m_strAction.empty()) {
    if (cmdInfo.m_bWindowPos) frame->Move(cmdInfo.m_nWindowLeft + 50, cmdInfo.m_nWindowTop + 50);
    frame->ActivateFrame(true);
  } else if (cmdInfo.m_strAction == "manual") {
    frame->Move(frame->GetPosition() + wxPoint(50, 50));
    m_bManualPlacement = true;
    frame->ActivateFrame(true);
  }

  // 38-40. Frame set-up; a first run or a new language resets the bars.
  int setup = frame->InitialSetup();
  if (setup < 0) return false;
  m_bFrameSetupReset = setup != 0;
  if (m_bFrameSetupReset || languageChanged) WriteProfileInt("GUILang", "Changed", 0);
  SetAcceleratorTable(1001);

  // 41. From here on, documents open at once.
  m_bStartupDone = true;

  // 42. Engine data in the per-user folders.
  char fontCache[APP_PATH_SIZE];
  if (GetAppFile(APP_FILE_FONT_CACHE, fontCache) && fontCache[0]) zpSetFontCacheFolder(fontCache);

  // 43. Documents: the one asked for, or several through the drop path.
  if (!m_pszDeferredOpenPath.empty()) {
    wxString path = m_pszDeferredOpenPath;
    m_pszDeferredOpenPath.clear();
    CallAfter([this, path] { OpenDeferredDocument(path); });
  } else if (cmdInfo.m_nFileCount >= 2) {
    // Several files take the drop path, in command-line order: the frame's drop asks what to do
    // with them (open all, join, compare) as for files dropped on it. A "*" tail is no part of a
    // file's name.
    std::vector<std::string> paths;
    for (int i = 0; i < cmdInfo.m_nFileCount; i++) {
      const std::string file = cmdInfo.GetFile(i);
      paths.push_back(file.substr(0, file.find('*')));
    }
    CallAfter([paths] {
      if (CMainFrame* frame = GetMainFrame()) frame->OnDropFiles(paths);
    });
  } else if (m_pPrefs->firstStart) {
    char welcome[APP_PATH_SIZE];
    if (GetAppFile(APP_FILE_WELCOME, welcome) && welcome[0] && access(welcome, R_OK) == 0) {
      wxString path = wxString::FromUTF8(welcome);
      CallAfter([this, path] { OpenDeferredDocument(path); });
    }
  }

  // 44, 48. The update check, when the installation allows it (exactly "true", the default) and
  // names a service: StartUpdateCheck asks nothing without one, so no program calls out unasked.
  wxString check, remove;
  ReadRegistrySetting(check, "Tavelo", GetProductName(), &kCheckForUpdates, wxString("true"));
  if (check == "true") StartUpdateCheck();
  ReadRegistrySetting(remove, "Tavelo", GetProductName(), &kRemoveCheckForUpdates, wxString("false"));
  m_bCheckForUpdatesAvailable = remove != "true";

  // 50. The desktop lists the program for PDF files (with its print action); which program is
  // the default stays the user's choice.
  InstallDesktopAssociation();

  WatchTerminateSignal();
  InstallTestHooks();
  DVKLOG("OUT");
  m_nStartExitCode = 0;
  return true;
}

void COrvaloUnekApp::InstallDesktopAssociation() {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  exe[n] = 0;
  char data[APP_PATH_SIZE];
  const std::string icon = platDataFolder(data, sizeof data) == 0 ? std::string(data) + "/icons/tavelopdf.svg" : "";
  // As with any start-up step that cannot be done, the program runs on without it.
  if (int rc = InstallDesktopEntry(exe, GetAppDisplayName().utf8_string(), icon))
    DVKLOG("The desktop entry was not written: %s", strerror(rc));
}

void COrvaloUnekApp::WatchTerminateSignal() {
  if (m_terminateWatch.joinable() || pipe2(m_terminatePipe, O_CLOEXEC) != 0) return;
  terminateSignalPipe().store(m_terminatePipe[1]);
  m_terminateRetry.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CloseForTerminate(); });
  m_terminateWatch = std::thread(watchTerminate, this, m_terminatePipe[0]);
  struct sigaction action {};
  action.sa_handler = onTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
}

void COrvaloUnekApp::CloseForTerminate() {
  // Closing the frame inside a nested loop (a load or save under its progress window, a modal
  // dialog) would free the documents and windows that the code below it goes on using: the work is
  // stopped, the dialogs are cancelled, and the close waits until the stack is back in the main loop.
  bool nested = false;
  if (DocWorkUnderWay()) {
    dvkProgressCancel(runwayGetProgress(GetDocRunway()));
    nested = true;
  }
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
      dialog->EndModal(wxID_CANCEL);
      nested = true;
    }
  if (nested || wxEventLoopBase::GetActive() != GetMainLoop()) {
    if (!m_terminateRetry.IsRunning()) m_terminateRetry.StartOnce(kTerminateRetryMs);
    return;
  }
  if (CMainFrame* frame = GetMainFrame()) frame->Close(true);
  else ExitMainLoop();
}

void COrvaloUnekApp::StopWatchingTerminateSignal() {
  if (!m_terminateWatch.joinable()) return;
  signal(SIGTERM, SIG_DFL);
  const char done = 0;
  ssize_t ignored = write(m_terminatePipe[1], &done, 1);
  (void)ignored;
  m_terminateWatch.join();
  terminateSignalPipe().store(-1);
  for (int& fd : m_terminatePipe) {
    close(fd);
    fd = -1;
  }
}
