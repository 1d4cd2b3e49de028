// Page resizing from the view and the measurement units of page sizes.
#include "gui/view/orvalounekview_public.h"

#include "runtime/diag.h"

int COrvaloUnekView::ResizePages(ZPDoc*, int, float, float, int32_t, int32_t, bool, bool) {
  return dvkErrorNotInVersion("COrvaloUnekView::ResizePages");
}
