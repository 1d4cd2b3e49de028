// The caret mark of the in-place editor: where the caret was last shown, and its blink. Showing
// and hiding change only what the editor's paint draws; the editor asks for the areas to be
// painted again.
#pragma once
#include <cstdint>
#include <optional>

#include "runtime/quad.h"

// The caret as shown: its page and its quadrilateral in page points (displayed orientation).
struct TECaretQuad {
  int32_t page = -1;
  ZPQuad quad{};
  int vertical = 0;
  int farEdge = 0;  // the caret stands at the quad's right edge (after the line's last character)
};

class TECaretMark {
 public:
  bool IsShown() const { return m_shown.has_value(); }
  // The caret shown; null when none is.
  const TECaretQuad* Shown() const { return m_shown ? &*m_shown : nullptr; }
  // A caret just placed or moved (at clock now, milliseconds) stays on for a whole blink period.
  void Show(const TECaretQuad& caret, uint32_t now) {
    m_shown = caret;
    RestartBlink(now);
  }
  void Hide() { m_shown.reset(); }

  // The blink, driven by the view's idle processing.
  enum class Blink { kNone, kShow, kHide };
  // No caret to blink: the next one starts with its caret shown.
  void ResetBlink() {
    m_blinkHidden = true;
    m_lastBlink = 0;
  }
  // What the blink does at clock now: nothing until a period passed, else the caret turns on or off.
  Blink Step(uint32_t now);
  // The caret turned on at now.
  void RestartBlink(uint32_t now) {
    m_blinkHidden = false;
    m_lastBlink = now;
  }

 private:
  std::optional<TECaretQuad> m_shown;
  bool m_blinkHidden = true;
  uint32_t m_lastBlink = 0;
};
