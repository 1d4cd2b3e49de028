#include "gui/dialogs/gridspacingdialog.h"

#include <cmath>

#include "gui/view/pageunits.h"

namespace {

// The page-unit row of a ruler unit index (the page units count from inches as 1).
const PageUnit* rulerUnit(int unit) {
  const PageUnit* row = unit >= 0 && unit <= 4 ? GetPageUnit(unit + UNIT_INCHES) : nullptr;
  return row ? row : GetPageUnit(UNIT_POINTS);
}

}  // namespace

CGridSpacing::CGridSpacing(float spacing, int32_t divisions, int unit, wxWindow* parent)
    : PageFormDialog(parent, "Grid Spacing"), m_pointsPerUnit(rulerUnit(unit)->pointsPerUnit) {
  const wxString abbreviation = rulerUnit(unit)->abbreviation;
  // From half a point (rounded up to the hundredths the field shows) up to the largest page (200
  // inches): a finer grid would draw lines by the million.
  const double least = std::ceil(0.5 / m_pointsPerUnit * 100) / 100;
  AddNumberField("&Spacing (" + abbreviation + "):", spacing / m_pointsPerUnit, least, 14400.0 / m_pointsPerUnit,
                 false);
  AddNumberField("&Divided into (subdivisions):", divisions < 1 ? 1 : divisions, 1, 100, true);
  FinishForm();
}

float CGridSpacing::GetSpacing() const { return static_cast<float>(Number(0) * m_pointsPerUnit); }
