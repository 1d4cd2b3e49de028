/*
 * Runs the editor's three timers, each in its own slot: a toolkit timer is made at its first start
 * and reused, unless a hook takes the requests, and the running flags are kept either way.
 */
#include "gui/view/tetimers.h"

#include <wx/timer.h>

#include "gui/view/texteditor.h"

TETimers::TETimers(std::function<void(int)> fired) : m_fired(std::move(fired)) {}

// Defined here, where wxTimer is a complete type, as destroying the unique_ptr members needs.
TETimers::~TETimers() = default;

// An id other than typing or hold shares the link frame's slot.
int TETimers::Slot(int id) { return id == TE_TIMER_TYPING ? 0 : id == TE_TIMER_HOLD ? 1 : 2; }

void TETimers::Start(int id, int ms) {
  if (m_hook) {
    m_hook(id, ms);
  } else {
    std::unique_ptr<wxTimer>& timer = m_timers[Slot(id)];
    if (!timer) {
      timer = std::make_unique<wxTimer>();
      timer->Bind(wxEVT_TIMER, [this, id](wxTimerEvent&) { m_fired(id); });
    }
    if (id == TE_TIMER_LINK_FRAME) timer->Start(ms);
    else timer->StartOnce(ms);
  }
  m_running[Slot(id)] = true;
}

void TETimers::Kill(int id) {
  if (m_hook) {
    m_hook(id, 0);
  } else if (const std::unique_ptr<wxTimer>& timer = m_timers[Slot(id)]) {
    timer->Stop();
  }
  m_running[Slot(id)] = false;
}

void TETimers::StopAll() {
  for (int id : {TE_TIMER_TYPING, TE_TIMER_HOLD, TE_TIMER_LINK_FRAME}) {
    if (Running(id)) Kill(id);
  }
}
