// The view's one-shot autosave timer.
#include "gui/view/orvalounekview_public.h"

#include <wx/timer.h>

#include "gui/view/orvalounekdoc.h"

namespace {
constexpr int kAutosaveTimerId = 550464;
}

bool COrvaloUnekView::StartAutosaveTimer(int64_t ms) {
  // A new start replaces a pending shot. If StartOnce then fails, m_nAutosaveTimer stays 0.
  KillAutosaveTimer();
  if (ms < 1) ms = 1;
  // StartOnce takes an int, hence the upper bound.
  if (ms > INT32_MAX) ms = INT32_MAX;
  if (!m_pAutosaveTimer) {
    m_pAutosaveTimer = std::make_unique<wxTimer>();
    m_pAutosaveTimer->Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnAutosaveTimer(); });
  }
  if (!m_pAutosaveTimer->StartOnce(int(ms))) return false;
  m_nAutosaveTimer = kAutosaveTimerId;
  return true;
}

void COrvaloUnekView::KillAutosaveTimer() {
  if (m_pAutosaveTimer) m_pAutosaveTimer->Stop();
  m_nAutosaveTimer = 0;
}

void COrvaloUnekView::OnAutosaveTimer() {
  // Stopped and zeroed before the save, so a timer that Autosave might start again is not killed
  // afterwards.
  KillAutosaveTimer();
  if (COrvaloUnekDoc* doc = GetDocument()) doc->Autosave();
}
