// The start-up sequence: from a started process to a shown main frame, in the order later steps
// rely on (documents named on the command line wait until the frame is set up).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <wx/filehistory.h>

#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/shell/singleinstance.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "platform/appfolders.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/global.h"

namespace {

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
int g_terminatePipe[2] = {-1, -1};

void onTerminateSignal(int) {
  const char stop = 1;
  ssize_t ignored = write(g_terminatePipe[1], &stop, 1);
  (void)ignored;
}

void watchTerminate(COrvaloUnekApp* app) {
  char what = 0;
  while (read(g_terminatePipe[0], &what, 1) < 0 && errno == EINTR) {
  }
  if (what != 1) return;  // the application is ending on its own
  app->CallAfter([] {
    if (CMainFrame* frame = GetMainFrame()) frame->Close(true);
    else if (wxTheApp) wxTheApp->ExitMainLoop();
  });
}

}  // namespace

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

  // 3. Engine contexts of the main thread.
  StartEngine();
  // 5. Documents wait until the frame is set up.
  m_bStartupDone = false;
  m_bManualPlacement = false;
  // 7. The log goes to the per-user data folder (made here, mode 0700).
  SetLogPath();

  // 10. Profile and the recent-file list.
  m_strRegistryCompany = "Tavelo";
  m_pRecentFileList = std::make_unique<wxFileHistory>(9);
  ReloadRecentFiles();

  // 12-15. The user-interface language: the profile's choice, English when its table is missing.
  wxString language = GetProfileString("GUILang", "Name", "eng");
  if (!SetStringLanguage(language)) {
    language = "eng";
    SetStringLanguage(language);
  }
  if (language != GetProfileString("GUILang", "Name")) {
    WriteProfileString("GUILang", "Name", language);
    WriteProfileInt("GUILang", "Changed", 1);
  }

  // 19. The PDF core context of the main thread.
  if (zpdInit() != 0) {
    dvkErrorSet(__FILE__, __LINE__, dvkErrorCodeOr(4), "Cannot initialise the PDF engine");
    return false;
  }
  m_bCoreStarted = true;
  dvkGlobalSetLanguage(language.utf8_str());
  zpSetMakeUIDs(0);

  // 22-24. The command line: a file argument is the document to open (its tail after '*' is
  // not part of the name).
  wxString file;
  for (size_t i = 1; i < args.size(); i++) {
    const std::string& a = args[i];
    if (a.empty() || a[0] == '/' || a[0] == '-' || a.find('=') != std::string::npos) continue;
    file = wxString::FromUTF8(a.substr(0, a.find('*')));
    break;
  }

  // 27. The main frame.
  auto* frame = new CMainFrame();
  SetTopWindow(frame);

  // 31. Theme from the profile.
  ApplyGuiTheme(true);

  // 32. Opening now would only remember the path: the frame is not set up yet.
  if (!file.empty()) OpenDeferredDocument(file);

  // 36. Show the frame.
  frame->Show();
  frame->Update();

  // 41. From here on, documents open at once.
  m_bStartupDone = true;

  // 43. The document asked for at start.
  if (!m_pszDeferredOpenPath.empty()) {
    wxString path = m_pszDeferredOpenPath;
    m_pszDeferredOpenPath.clear();
    CallAfter([this, path] { OpenDeferredDocument(path); });
  }

  // 44, 48. The update check runs when the installation allows it.
  m_bCheckForUpdatesAvailable = true;
  StartUpdateCheck();

  WatchTerminateSignal();
  InstallTestHooks();
  DVKLOG("OUT");
  m_nStartExitCode = 0;
  return true;
}

void COrvaloUnekApp::WatchTerminateSignal() {
  if (m_terminateWatch.joinable() || pipe2(g_terminatePipe, O_CLOEXEC) != 0) return;
  m_terminateWatch = std::thread(watchTerminate, this);
  struct sigaction action {};
  action.sa_handler = onTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
}

void COrvaloUnekApp::StopWatchingTerminateSignal() {
  if (!m_terminateWatch.joinable()) return;
  signal(SIGTERM, SIG_DFL);
  const char done = 0;
  ssize_t ignored = write(g_terminatePipe[1], &done, 1);
  (void)ignored;
  m_terminateWatch.join();
  for (int& fd : g_terminatePipe) {
    close(fd);
    fd = -1;
  }
}
