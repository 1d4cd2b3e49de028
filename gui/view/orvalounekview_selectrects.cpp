// The page view's side of the selection frames: painting their marks, the measurement read-out,
// the ruler unit, and the document settings that lock their handles.
#include <cmath>
#include <cstring>

#include <wx/dc.h>

#include "document/zpdoc_restrict.h"
#include "document/zppage.h"
#include "gui/controls/appprefs.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageunits.h"
#include "gui/view/pallexselectrect.h"
#include "platform/gui/strings.h"

namespace {

enum : unsigned { IDS_MEASUREMENT = 144 };

}  // namespace

void COrvaloUnekView::PaintSelectRects(wxDC* dc) {
  if (!dc) return;
  for (const PallexSelectRect* frame : *m_pSelectRects) frame->Paint(*dc);
}

const PageUnit* COrvaloUnekView::RulerUnit() {
  const AppPrefs* prefs = GetAppPrefs();
  for (int unit = UNIT_INCHES; unit <= UNIT_PICAS; unit++)
    if (prefs && prefs->rulerUnits && std::strcmp(prefs->rulerUnits, GetPageUnit(unit)->name) == 0)
      return GetPageUnit(unit);
  return GetPageUnit(UNIT_CENTIMETRES);
}

void COrvaloUnekView::FormatMeasurement(wxString* text, const ZPQuad& quad) {
  const PageUnit* unit = RulerUnit();
  // The box as the page is shown, so that a turned page measures from its shown top-left.
  const ZPRect crop = GetLayout().GetPageBox(-1);
  const double f = unit->pointsPerUnit;
  const ZPPoint* c = quad.pt;
  const double width = std::hypot(c[2].x - c[1].x, c[2].y - c[1].y) / f;
  const double height = std::hypot(c[0].x - c[1].x, c[0].y - c[1].y) / f;
  float left = c[0].x, low = c[0].y;
  for (int k = 1; k < 4; k++) left = std::min(left, c[k].x), low = std::min(low, c[k].y);
  *text = wxString::Format(LoadString(IDS_MEASUREMENT), (left - crop.left) / f, (crop.top - low) / f, width, height,
                           wxString::FromUTF8(unit->abbreviation));
}

bool COrvaloUnekView::LockLeft() const {
  ZPDoc* pdf = Pdf();
  return pdf && zpDocGetUserRestriction(pdf, "LockLeft") > 0;
}

bool COrvaloUnekView::IsNoTextResize() const {
  ZPDoc* pdf = Pdf();
  return pdf && zpDocGetUserRestriction(pdf, "NoTextResize") > 0;
}
