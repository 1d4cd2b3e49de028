// Idle work, the update check and the exit of the application.
#include <cstdio>

#include <wx/filehistory.h>

#include "document/dvkspell.h"
#include "gui/shell/mainfrm.h"
#include "gui/shell/orvalounek.h"
#include "gui/shell/orvalounekgui.h"
#include "gui/shell/singleinstance.h"
#include "gui/view/orvalounekdoc.h"
// The active view's idle work.
#include "gui/shell/activedoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/profile.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/global.h"

namespace {
constexpr int kIdleTimerMs = 100;
// The command that re-checks overset text after the object tool aligned a block in full.
constexpr int kTextBlockAlignFull = 40142;
}  // namespace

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
  if (m_strOfferedVersion != GetProfileString("Update", "Ignore")) {
    // The offer's task dialog comes with the update dialogs; say so instead of skipping it.
    dvkErrorNotInVersion("COrvaloUnekApp::ShowUpdateOffer");
    DVKLOG("update %s offered; the offer dialog is not built", m_strReportedOffer.c_str());
  }
  m_strOfferedVersion.clear();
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
  // Where the query goes and how its answer is read are not settled, so nothing is sent and no
  // version is ever offered.
  std::string query = UpdateCheckQuery(app->m_strGuiLanguageCode);
  DVKLOG("update query %zu bytes, not sent", query.size());
  return 0;
}

void COrvaloUnekApp::StartUpdateCheck() {
  if (m_updateThread.joinable()) return;
  m_pEngineGlobal = dvkGlobalGet();
  m_updateThread = std::thread([this] { TCheckForUpdate(this); });
}

int COrvaloUnekApp::OnExit() { return ExitInstance(); }

int COrvaloUnekApp::ExitInstance() {
  m_bExiting = true;
  m_idleTimer.Stop();
  StopWatchingTerminateSignal();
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
