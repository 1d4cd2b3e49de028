// The zoom tool's rubber band.
#include "gui/view/orvalozoomrect.h"

int CZoomRect::GetObjectRect(ZPRect* box, const DVKPageRange** range) {
  if (box) *box = ZPRect{};
  if (range) *range = nullptr;
  return 0;
}

bool CZoomRect::GetZoomArea(ViewRect* area) const {
  if (!IsValidSize(0)) return false;
  // The drag may run in any direction, so the edges are ordered here; a null area only asks.
  if (area) *area = OrvaloOrderedRect(GetRect());
  return true;
}
