/*
 * Turns the caret on or off once a blink period has passed since its last change.
 */
#include "gui/view/tecaretmark.h"

#include "gui/view/texteditor.h"

TECaretMark::Blink TECaretMark::Step(uint32_t now) {
  if (!CaretBlinkDue(now, m_lastBlink)) return Blink::kNone;
  m_lastBlink = now;
  if (m_blinkHidden) {
    m_blinkHidden = false;
    return Blink::kShow;
  }
  m_blinkHidden = true;
  return Blink::kHide;
}
