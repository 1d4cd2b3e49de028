// Test runs: how long each character key took from its arrival until the page view had painted
// its change, for the last 1000 keys.
#pragma once
#include <chrono>
#include <vector>

class TEKeystrokeTimes {
 public:
  using Clock = std::chrono::steady_clock;
  // A character key the editor took came at start; the next paint shows it.
  void KeyCame(Clock::time_point start) { m_pending.push_back(start); }
  // The view painted at now: each key that came before waited from its arrival until now.
  void Painted(Clock::time_point now) {
    for (const Clock::time_point& start : m_pending) {
      if (m_ms.size() >= 1000) m_ms.erase(m_ms.begin());
      m_ms.push_back(std::chrono::duration<double, std::milli>(now - start).count());
    }
    m_pending.clear();
  }
  const std::vector<double>& Milliseconds() const { return m_ms; }

 private:
  std::vector<Clock::time_point> m_pending;
  std::vector<double> m_ms;
};
