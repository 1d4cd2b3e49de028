// The clicks of the in-place editor that follow a double click: a triple click selects the line
// of a Text edit block, a double click after a double click the paragraph (the rule is
// IsClickAfterDoubleClick of texteditor.h).
#pragma once
#include <cstdint>

class TEClicks {
 public:
  // A double click selected a word at clock now (milliseconds).
  void DoubleClicked(uint32_t now) { m_lastDoubleClick = now ? now : 1; }
  // Whether a press at now follows the last double click; one that does counts from none again.
  bool TakeClickAfterDoubleClick(bool shift, bool hasAnchor, uint32_t now);

 private:
  uint32_t m_lastDoubleClick = 0;  // 0: none
};
