// The view's one-shot autosave timer.
#include "gui/view/orvalounekview_public.h"

#include <wx/timer.h>

#include "runtime/diag.h"

bool COrvaloUnekView::StartAutosaveTimer(int64_t) {
  dvkErrorNotInVersion("COrvaloUnekView::StartAutosaveTimer");
  return false;
}
void COrvaloUnekView::KillAutosaveTimer() { m_nAutosaveTimer = 0; }
void COrvaloUnekView::OnAutosaveTimer() { m_nAutosaveTimer = 0; }
