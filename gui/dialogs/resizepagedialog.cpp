// The Resize Pages dialog.
#include "gui/dialogs/resizepagedialog.h"

#include <wx/checkbox.h>

#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "gui/dialogs/pagechoice.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/pageunits.h"
#include "runtime/diag.h"

ResizePageDialog::ResizePageDialog(wxWindow* parent, COrvaloUnekView* view, ZPDoc* pdf)
    : PageFormDialog(parent, "Resize Pages"), m_view(view), m_pdf(pdf) {
  const int32_t count = pdf ? zpDocPageMapCount(pdf) : 0;
  const int32_t current = view && view->GetCurPageNum() >= 0 ? view->GetCurPageNum() + 1 : 1;
  AddNumberField("&Width", 100, 0.01, 100000, false);
  AddNumberField("&Height", 100, 0.01, 100000, false);
  AddNumberField("&From page", current, 1, count < 1 ? 1 : count, true);
  AddNumberField("&To page", current, 1, count < 1 ? 1 : count, true);
  std::vector<wxString> units{"&Percent"};
  for (int unit = UNIT_INCHES; unit <= UNIT_PICAS; unit++) units.push_back(GetPageUnit(unit)->name);
  AddChoices(units, UNIT_PERCENT);
  m_scale = AddCheck("&Scale content", true);
  FinishForm();
}

bool ResizePageDialog::CheckForm() {
  m_scaleValue = m_scale->GetValue();
  if (FirstPage() > LastPage()) {
    m_error = "The first page comes after the last";
    return false;
  }
  // Every page of the run must come out within the sides a page may have (a percentage gives each
  // page its own size).
  for (int32_t number = FirstPage(); m_pdf && number <= LastPage(); number++) {
    ZPPage* page = zpDocGetPage(m_pdf, number - 1);
    if (!page) {
      dvkErrorClear();
      continue;
    }
    float width = Width(), height = Height();
    UnitToPoints(page, Unit(), &width, &height);
    zpPageRelease(page);
    if (!PageSideInBounds(width) || !PageSideInBounds(height)) {
      m_error = wxString::Format("Page %d would be %.0f x %.0f points: each side must lie between 3 and 14400 points",
                                 number, width, height);
      return false;
    }
  }
  return true;
}

int ResizePageDialog::DoModal() {
  int answer = PageFormDialog::DoModal();
  if (answer != IDOK || !m_view) return answer;
  m_result = m_view->ResizePages(m_pdf, Unit(), Width(), Height(), FirstPage(), LastPage() - FirstPage() + 1, true,
                                 ScaleContent());
  return answer;
}
