// The status text of a ruler guide being dragged.
#include "gui/view/rulerguides.h"

#include <cstdio>

#include "gui/view/pageunits.h"
#include "runtime/zpmatrix.h"

wxString GuideStatusText(bool horizontal, const ZPRect& box, const ZPPoint& point, const PageUnit& unit) {
  const double f = unit.pointsPerUnit > 0 ? unit.pointsPerUnit : 1;
  const double first = horizontal ? (box.top - point.y) / f : (point.x - box.left) / f;
  const double second = horizontal ? (point.y - box.bottom) / f : (box.right - point.x) / f;
  char text[96];
  snprintf(text, sizeof text, "%.2f ->||<- %.2f %s", first, second, unit.abbreviation ? unit.abbreviation : "");
  // The toolkit may have set a locale with a decimal comma.
  for (char* c = text; *c; ++c)
    if (*c == ',') *c = '.';
  return wxString::FromUTF8(text);
}
