#include "gui/dialogs/gridspacingdialog.h"

#include "gui/view/pageunits.h"
#include "platform/gui/strings.h"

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
  // Any number is read; what the grid can take is the dialog's own check.
  constexpr double kAny = 1e300;
  AddNumberField("&Spacing (" + abbreviation + "):", spacing / m_pointsPerUnit, -kAny, kAny, false);
  AddNumberField("&Divided into (subdivisions):", divisions < 1 ? 1 : divisions, -kAny, kAny, true);
  FinishForm();
}

bool CGridSpacing::CheckForm() {
  const double points = Number(0) * m_pointsPerUnit, parts = Number(1);
  if (points >= 0.5 && points <= 14400 && parts >= 1 && parts <= 100) return true;
  m_error = LoadStringOr(123, "Please enter valid values for spacing and divisions");
  return false;
}

float CGridSpacing::GetSpacing() const { return static_cast<float>(Number(0) * m_pointsPerUnit); }
