// Idle work, the update check and the exit of the application.
#include <atomic>
#include <cstdio>

#include <wx/clntdata.h>
#include <wx/filehistory.h>

#include "document/dvkspell.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/controls/shelltaskdialogs.h"
#include "gui/controls/singleinstance.h"
#include "gui/controls/upgradedlg.h"
#include "gui/controls/vendoraddresses.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/view/orvalounekdoc.h"
// The active view's idle work.
#include "gui/view/activedoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/global.h"

namespace {
constexpr int kIdleTimerMs = 100;
// The command that re-checks overset text after the object tool aligned a block in full.
constexpr int kTextBlockAlignFull = 40142;

// The start-up check's stop, set when the program ends: a check still waiting on the service
// stops within about a second. The application object keeps it as its client object; the check's
// thread ends before the object goes.
struct UpdateCheckStop : wxClientData {
  std::atomic<bool> stop{false};
};

UpdateCheckStop* updateCheckStopOf(wxEvtHandler* app) {
  return app ? dynamic_cast<UpdateCheckStop*>(app->GetClientObject()) : nullptr;
}

}  // namespace

// Any thread: the profile takes a lock.
UpdateRequest UpdateCheckRequest(const wxString& languageCode) {
  UpdateRequest request;
  request.address = GetUpdateServiceAddress();
  request.query = UpdateCheckQuery(languageCode);
  GetVersionNumbers(&request.major, &request.minor, &request.build);
  return request;
}

// The base idle work: a first pass, then one more a timer tick later (the second frees what the
// first left; wx updates the bars' command states itself while it is idle). More wanted.
bool COrvaloUnekApp::CallBaseOnIdle(int count) { return count < 1; }

void COrvaloUnekApp::OnIdleEvent(wxIdleEvent& event) {
  event.Skip();
  // Our own timer's tick is not news: it must not start a new round of idle work.
  if (m_bIdleTick) {
    m_bIdleTick = false;
    return;
  }
  if (!m_bStartupDone || m_bExiting) return;
  // The count of idle passes since the last real event, as the base idle work expects it.
  if (OnIdle(m_nIdlePass++)) {
    event.RequestMore();
  } else {
    m_nIdlePass = 0;
  }
  if (!m_bFirstIdleSeen) {
    CMainFrame* frame = GetMainFrame();
    if (frame && frame->IsShownOnScreen()) {
      m_bFirstIdleSeen = true;
      CallAfter([this] { RunTestCommands(); });
    }
  }
}

void COrvaloUnekApp::IdleTimerProc(wxTimerEvent&) {
  if (!m_idleTimer.IsRunning()) return;
  m_bIdleTick = true;
  if (CallBaseOnIdle(m_nIdleCount)) {
    m_nIdleCount++;
  } else {
    m_idleTimer.Stop();
    m_nIdleCount = 0;
  }
}

void COrvaloUnekApp::SetTimedIdle(bool on) {
  if (on) {
    m_idleTimer.Stop();
    m_nIdleCount = 0;
    m_bTimedIdle = true;
    return;
  }
  // Finish the base work at once, as a modal file dialog would otherwise hold it up.
  wxTimerEvent tick(m_idleTimer);
  for (int i = 0; i < 32 && m_idleTimer.IsRunning(); i++) IdleTimerProc(tick);
  m_idleTimer.Stop();
  m_nIdleCount = 0;
  m_bIdleTick = false;
  m_bTimedIdle = false;
}

bool COrvaloUnekApp::OnIdle(int count) {
  bool more = false;
  if (m_bTimedIdle) {
    if (!m_idleTimer.IsRunning()) {
      m_nIdleCount = count;
      if (CallBaseOnIdle(count)) {
        m_nIdleCount++;
        // A timer that cannot start leaves the work to the next idle pass.
        m_idleTimer.Start(kIdleTimerMs);
        return true;
      }
    }
  } else {
    more = CallBaseOnIdle(count);
  }
  // Every open document checks whether its autosave is due. The active document's caret, hover
  // and panes come with the document window.
  if (m_pDocManager)
    for (wxDocument* document : m_pDocManager->GetDocumentsVector())
      if (auto* doc = dynamic_cast<COrvaloUnekDoc*>(document); doc && !doc->IsClosing()) doc->Autosave();
  // The active view takes back pictures of its page edited in an outside program.
  if (COrvaloUnekView* view = GetDocView(GetActiveDoc())) view->ReloadEditedImages();
  if (m_bReloadRecentFiles) {
    m_bReloadRecentFiles = false;
    ReloadRecentFiles();
  }
  ShowUpdateOffer();
  // A box of the edited text that overflows asks for the overset warning.
  if (COrvaloUnekView* view = GetDocView(GetActiveDoc()))
    if (CTextEditor* editor = view->FindTextEditor())
      if (const uintptr_t box = editor->TakeOversetPending()) {
        m_nOversetBox = box;
        m_bPendingAlignFull = true;
      }
  if (m_bPendingAlignFull) {
    if (CMainFrame* frame = GetMainFrame()) {
      wxCommandEvent command(wxEVT_MENU, kTextBlockAlignFull);
      wxPostEvent(frame, command);
    }
    m_bPendingAlignFull = false;
  }
  return more;
}

void COrvaloUnekApp::ShowUpdateOffer() {
  if (m_strOfferedVersion.empty()) return;
  m_strReportedOffer = m_strOfferedVersion.utf8_str().data();
  // Taken before the dialog runs: the idle work that a modal dialog's loop does must not offer
  // the same version again.
  const wxString offered = m_strOfferedVersion;
  m_strOfferedVersion.clear();
  if (offered == GetProfileString("Update", "Ignore")) return;
  int major = 0, minor = 0;
  wxString build;
  GetVersionNumbers(&major, &minor, &build);
  CMainFrame* frame = GetMainFrame();
  const int answer = ShowNewVersionTaskDialog(frame, offered, GetPlatformText(), major, minor, build);
  if (answer == UPDATE_DOWNLOAD_NOW) {
    CCheckForUpgradeDHtmlDialog dialog(frame, UpdateCheckRequest(m_strGuiLanguageCode));
    dialog.DoModal();
  } else if (answer == UPDATE_SKIP) {
    WriteProfileString("Update", "Ignore", offered);
  }
}

std::string UpdateCheckQuery(const wxString& languageCode) {
  // Version 5.0, build "0"; the edition values are unknown in this build. The language fields
  // are the thread locale's on the original platform; the C library's locale has no such numbers.
  char query[512];
  snprintf(query, sizeof query,
           "major=%d&minor=%d&build=%s&product=%s&plang=%d&slang=%d&type=%s&featureLevel=%d&buildTxt=%s&lang=%s"
           "&bits=%s&platform=%s&oem=%s",
           5, 0, "0", "TaveloPDF", 0, 0, "Unknown", -1, "0", languageCode.utf8_str().data(), "64", "Unknown",
           "direct");
  return query;
}

int TCheckForUpdate(COrvaloUnekApp* app) {
  if (!app || !app->m_pEngineGlobal) return 0;
  dvkGlobalAttach(app->m_pEngineGlobal);
  DVKLOG("IN");
  UpdateAnswer answer;
  wxString failure;
  UpdateCheckStop* stop = updateCheckStopOf(app);
  const std::atomic<bool>* cancel = stop ? &stop->stop : nullptr;
  const int rc = CheckForUpdate(UpdateCheckRequest(app->m_strGuiLanguageCode), &answer, &failure, cancel);
  dvkErrorClear();
  // A check at start-up that fails says nothing: the user did not ask for it.
  if (rc != 0) {
    DVKLOG("update check failed (%d): %s", rc, failure.utf8_str().data());
    return 0;
  }
  if (answer.updateText.empty() || (cancel && *cancel)) return 0;
  // The offer is the main thread's. Idle work shows it; the idle pass that follows this call may
  // be one the idle timer's tick swallows, so the main thread asks for the offer itself too.
  const wxString offered = answer.updateText;
  app->CallAfter([app, offered] {
    if (app->m_bExiting) return;
    app->m_strOfferedVersion = offered;
    app->ShowUpdateOffer();
  });
  return 0;
}

void COrvaloUnekApp::StartUpdateCheck() {
  if (m_updateThread.joinable()) return;
  // Without a service there is nothing to ask.
  if (GetUpdateServiceAddress().empty()) return;
  // Another user of the client object leaves the check bounded by its time-outs alone.
  if (!GetClientObject()) SetClientObject(new UpdateCheckStop);
  m_pEngineGlobal = dvkGlobalGet();
  m_updateThread = std::thread([this] { TCheckForUpdate(this); });
}

int COrvaloUnekApp::OnExit() { return ExitInstance(); }

int COrvaloUnekApp::ExitInstance() {
  m_bExiting = true;
  m_idleTimer.Stop();
  StopWatchingTerminateSignal();
  if (UpdateCheckStop* stop = updateCheckStopOf(this)) stop->stop = true;
  if (m_updateThread.joinable()) m_updateThread.join();
  // Without "Show Recent Files" the list is stored as it was at the start.
  if (m_pPrefs && !m_pPrefs->showRecentFiles) ReloadRecentFiles();
  if (m_pPrefs) {
    FreeAppPrefs();  // writes the preference file
    m_pPrefs = nullptr;
  }
  // The spell checker writes the user's word list as it closes.
  if (dvkSpellCheckerClose() != 0) {
    wxString text;
    if (!LoadString(2361, text) || text.empty()) text = "Spellchecker Error: %s";
    text.Replace("%s", wxString::FromUTF8(dvkErrorGetMessage()));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
  SaveRecentFiles();
  ProfileFlush();
  // A new start may begin as soon as the frame is gone.
  m_pSingleInstance.reset();
  return 0;
}
