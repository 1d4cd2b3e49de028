// The rules of a ruler guide being dragged onto a page: what the status bar says about its place.
#pragma once

#include <wx/string.h>

struct PageUnit;
struct ZPPoint;
struct ZPRect;

// The distances of a dragged guide through point (page points, y up) from the edges of box (the
// page's box as shown) in the unit: for a horizontal guide "TOP ->||<- BOTTOM UNIT" (from the box's
// top down to the point, and from the point down to the bottom), for a vertical one "LEFT ->||<-
// RIGHT UNIT"; two decimals, a point as the decimal mark whatever the locale.
wxString GuideStatusText(bool horizontal, const ZPRect& box, const ZPPoint& point, const PageUnit& unit);
