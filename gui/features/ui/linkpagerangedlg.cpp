#include "gui/features/ui/linkpagerangedlg.h"

#include <charconv>
#include <algorithm>
#include <climits>
#include <string>

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/gui/msgbox.h"

namespace {

struct RangeTemplate {
  int id;
  const char* caption;
  const char* radios[3];  // to end, current page, to page
  const char* visible;
};

constexpr RangeTemplate kTemplates[] = {
    {IDD_LINK_RANGE_IMAGE, "Image box", {"Current page to &end", "&Current page", "Current page &to page:"}, "Box is &visible"},
    {IDD_LINK_RANGE_CROP, "Crop box", {"Current page to &end", "&Current page", "Current page &to page:"}, "&Box is visible"},
    {IDD_LINK_RANGE_TABLE, "Table box", {"Current Page to &End", "&Current Page", "Current Page &to Page:"}, "Box is &Visible"},
};

const RangeTemplate& templateFor(int id) {
  for (const RangeTemplate& t : kTemplates)
    if (t.id == id) return t;
  return kTemplates[0];
}

}  // namespace

CLinkPageRangeDialog::CLinkPageRangeDialog(int templateId, bool hasIgnoreBorders, wxWindow* parent)
    : m_bHasIgnoreBorders(hasIgnoreBorders) {
  const RangeTemplate& t = templateFor(templateId);
  Create(parent, wxID_ANY, t.caption);
  auto* column = new wxBoxSizer(wxVERTICAL);
  const int gap = FromDIP(6);
  for (int i = 0; i < 3; i++) {
    m_pRadios[i] = new wxRadioButton(this, wxID_ANY, t.radios[i], wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
  }
  column->Add(m_pRadios[RANGE_TO_END], 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(10));
  column->Add(m_pRadios[RANGE_CURRENT], 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(10));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(m_pRadios[RANGE_TO_PAGE], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pToPage = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(60), -1));
  row->Add(m_pToPage, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(10));
  m_pVisible = new wxCheckBox(this, wxID_ANY, t.visible);
  column->Add(m_pVisible, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(10));
  if (m_bHasIgnoreBorders) {
    m_pIgnoreBorders = new wxCheckBox(this, wxID_ANY, "Ignore &borders when calculating table");
    column->Add(m_pIgnoreBorders, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(10));
  }
  column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER, FromDIP(8));
  SetSizerAndFit(column);
  // Typing a page chooses the to-page range.
  m_pToPage->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_pRadios[RANGE_TO_PAGE]->SetValue(true); });
  ApplyVisualManagerStyle();
}

int CLinkPageRangeDialog::DoModal() {
  TransferDataToWindow();
  return CBCGPDialogStyled::DoModal();
}

bool CLinkPageRangeDialog::TransferDataToWindow() {
  if (m_nFromPage == 0) m_nFromPage = m_nMinPage;
  if (m_nToPage == 0) m_nToPage = m_nMaxPage;
  m_pToPage->ChangeValue(wxString::Format("%d", int(m_nToPage)));
  m_pRadios[m_nWhich >= RANGE_TO_END && m_nWhich <= RANGE_TO_PAGE ? m_nWhich : RANGE_CURRENT]->SetValue(true);
  m_pVisible->SetValue(m_bVisible != 0);
  if (m_pIgnoreBorders) m_pIgnoreBorders->SetValue(m_bIgnoreBorders != 0);
  return true;
}

bool CLinkPageRangeDialog::TransferDataFromWindow() {
  const int which = m_pRadios[RANGE_TO_END]->GetValue() ? RANGE_TO_END : m_pRadios[RANGE_CURRENT]->GetValue() ? RANGE_CURRENT : RANGE_TO_PAGE;
  const std::string text = m_pToPage->GetValue().Trim(true).Trim(false).utf8_string();
  long value = 0;
  auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec == std::errc::invalid_argument || at != text.data() + text.size()) {
    AfxMessageBox("Enter an integer.", MB_OK | MB_ICONEXCLAMATION);
    m_pToPage->SetFocus();
    return false;
  }
  // The bounds hold only for the to-page choice; a number too large to read is out of range.
  if (which == RANGE_TO_PAGE && (ec != std::errc() || value < m_nFromPage || value > m_nMaxPage)) {
    AfxMessageBox(wxString::Format("Enter an integer between %d and %d.", int(m_nFromPage), int(m_nMaxPage)),
                  MB_OK | MB_ICONEXCLAMATION);
    m_pToPage->SetFocus();
    return false;
  }
  m_nWhich = which;
  m_nToPage = ec == std::errc() ? int32_t(std::clamp<long>(value, INT32_MIN, INT32_MAX)) : m_nMaxPage;
  m_bVisible = m_pVisible->GetValue() ? 1 : 0;
  if (m_pIgnoreBorders) m_bIgnoreBorders = m_pIgnoreBorders->GetValue() ? 1 : 0;
  return true;
}

int32_t CLinkPageRangeDialog::GetPageCount() const {
  switch (m_nWhich) {
    case RANGE_TO_END: return INT32_MAX;
    case RANGE_TO_PAGE: return m_nToPage - m_nFromPage + 1;
    default: return 1;
  }
}
