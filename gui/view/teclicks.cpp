/*
 * Spends the remembered double click on the first press that follows it, so it counts once.
 */
#include "gui/view/teclicks.h"

#include "gui/view/texteditor.h"

bool TEClicks::TakeClickAfterDoubleClick(bool shift, bool hasAnchor, uint32_t now) {
  if (!IsClickAfterDoubleClick(shift, hasAnchor, now, m_lastDoubleClick)) return false;
  m_lastDoubleClick = 0;
  return true;
}
