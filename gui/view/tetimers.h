// The in-place editor's timers on the view's window (the ids TE_TIMER_* of texteditor.h): which of
// them run, and the toolkit timers behind them. A timer runs from its Start until its Kill, also
// after a one-shot timer fired: whoever handles the tick kills it. Tests put a hook in place of
// the toolkit's timers.
#pragma once
#include <functional>
#include <memory>

class wxTimer;

class TETimers {
 public:
  // fired: what a timer's tick runs (the timer's id).
  explicit TETimers(std::function<void(int)> fired);
  ~TETimers();
  TETimers(const TETimers&) = delete;
  TETimers& operator=(const TETimers&) = delete;

  // The marching frame's timer repeats; the typing and hold timers fire once.
  void Start(int id, int ms);
  void Kill(int id);
  // Kills every timer that runs.
  void StopAll();
  bool Running(int id) const { return m_running[Slot(id)]; }
  // The timers started (id, milliseconds) and killed (id, 0) go to the hook, not to the toolkit.
  void SetHook(std::function<void(int, int)> hook) { m_hook = std::move(hook); }

 private:
  static int Slot(int id);
  std::function<void(int)> m_fired;
  std::function<void(int, int)> m_hook;
  std::unique_ptr<wxTimer> m_timers[3];
  bool m_running[3] = {false, false, false};
};
