/*
 * Adds a visibility box and, on request, a table-borders box to the shared page-choice dialog. The
 * template id picks the texts at construction, opening copies the members into the controls, and
 * OK copies them back; GetPageCount then turns the choice into a number of pages.
 */
#include "gui/features/ui/linkpagerangedlg.h"

#include <climits>

#include <wx/checkbox.h>
#include <wx/sizer.h>

namespace {

struct RangeTemplate {
  int id;
  ExtractStuffTemplate choice;  // to end, current page, to page; the first page is the current one
  const char* visible;
};

constexpr RangeTemplate kTemplates[] = {
    {IDD_LINK_RANGE_IMAGE,
     {"Image box", "Current page to &end", "&Current page", "Current page &to page:", nullptr, false},
     "Box is &visible"},
    {IDD_LINK_RANGE_CROP,
     {"Crop box", "Current page to &end", "&Current page", "Current page &to page:", nullptr, false},
     "&Box is visible"},
    {IDD_LINK_RANGE_TABLE,
     {"Table box", "Current Page to &End", "&Current Page", "Current Page &to Page:", nullptr, false},
     "Box is &Visible"},
};

// An unknown id gets the first entry, the image box, so the reference always points at a real
// template.
const RangeTemplate& templateFor(int id) {
  for (const RangeTemplate& t : kTemplates)
    if (t.id == id) return t;
  return kTemplates[0];
}

}  // namespace

CLinkPageRangeDialog::CLinkPageRangeDialog(int templateId, bool hasIgnoreBorders, wxWindow* parent)
    : CExtractStuffDialog(templateFor(templateId).choice, parent), m_bHasIgnoreBorders(hasIgnoreBorders) {
  m_nWhich = RANGE_CURRENT;
  const int margin = FromDIP(10);
  m_pVisible = new wxCheckBox(this, wxID_ANY, templateFor(templateId).visible);
  Column()->Add(m_pVisible, 0, wxLEFT | wxRIGHT | wxTOP, margin);
  if (m_bHasIgnoreBorders) {
    m_pIgnoreBorders = new wxCheckBox(this, wxID_ANY, "Ignore &borders when calculating table");
    Column()->Add(m_pIgnoreBorders, 0, wxLEFT | wxRIGHT | wxTOP, margin);
  }
  // Comes after both check boxes, so that the layout takes them in.
  FinishLayout();
}

bool CLinkPageRangeDialog::TransferDataToWindow() {
  CExtractStuffDialog::TransferDataToWindow();
  m_pVisible->SetValue(m_bVisible != 0);
  if (m_pIgnoreBorders) m_pIgnoreBorders->SetValue(m_bIgnoreBorders != 0);
  return true;
}

bool CLinkPageRangeDialog::TransferDataFromWindow() {
  // The base goes first: when it refuses, the check box members keep their old values.
  if (!CExtractStuffDialog::TransferDataFromWindow()) return false;
  m_bVisible = m_pVisible->GetValue() ? 1 : 0;
  if (m_pIgnoreBorders) m_bIgnoreBorders = m_pIgnoreBorders->GetValue() ? 1 : 0;
  return true;
}

int32_t CLinkPageRangeDialog::GetPageCount() const {
  switch (m_nWhich) {
    // Stands for "no limit"; adding a first page to it would overflow 32 bits.
    case RANGE_TO_END: return INT32_MAX;
    // Both ends count: page 3 to page 7 gives 7 - 3 + 1 = 5.
    case RANGE_TO_PAGE: return m_nToPage - m_nFromPage + 1;
    default: return 1;
  }
}
