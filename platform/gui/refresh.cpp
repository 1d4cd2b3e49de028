/*
 * A negative size is turned round before the empty check, so it is not taken for an area with
 * nothing to repaint.
 */
#include "platform/gui/refresh.h"

#include <wx/window.h>

wxRect NormalisedArea(const wxRect& area) {
  wxRect r = area;
  if (r.width < 0) {
    // x 50, width -20 becomes x 30, width 20.
    r.x += r.width;
    r.width = -r.width;
  }
  if (r.height < 0) {
    r.y += r.height;
    r.height = -r.height;
  }
  return r;
}

void RefreshArea(wxWindow* window, const wxRect& area, bool erase) {
  const wxRect r = NormalisedArea(area);
  if (!window || r.IsEmpty()) return;
  window->RefreshRect(r, erase);
}
