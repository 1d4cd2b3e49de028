// The insert, replace, new-page and place-page dialogs.
#include "gui/dialogs/insertpagedialogs.h"

#include <charconv>
#include <cmath>
#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "gui/dialogs/pagechoice.h"
#include "gui/view/pageunits.h"

namespace {

// Numbers are typed the same way in every language: a point before the decimals.
bool parseNumber(const wxString& text, double* out) {
  std::string s = text.Strip(wxString::both).utf8_string();
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(*out);
}

wxString formatNumber(double value, bool whole) {
  char text[64];
  auto out = whole ? std::to_chars(text, text + sizeof text, static_cast<long long>(std::llround(value)))
                   : std::to_chars(text, text + sizeof text, std::round(value * 100) / 100, std::chars_format::fixed);
  return wxString::FromUTF8(text, static_cast<size_t>(out.ptr - text));
}

}  // namespace

PageFormDialog::PageFormDialog(wxWindow* parent, const wxString& title)
    : CDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_grid = new wxPanel(this);
  m_grid->SetSizer(new wxFlexGridSizer(2, wxSize(8, 4)));
  sizer->Add(m_grid, 0, wxALL | wxEXPAND, 8);
  SetSizer(sizer);
}

wxTextCtrl* PageFormDialog::AddNumberField(const wxString& label, double value, double low, double high, bool whole) {
  m_grid->GetSizer()->Add(new wxStaticText(m_grid, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* ctrl = new wxTextCtrl(m_grid, wxID_ANY, formatNumber(value, whole));
  m_grid->GetSizer()->Add(ctrl, 1, wxEXPAND);
  m_fields.push_back({ctrl, label, low, high, whole, false});
  return ctrl;
}

wxTextCtrl* PageFormDialog::AddTextField(const wxString& label, const wxString& value) {
  m_grid->GetSizer()->Add(new wxStaticText(m_grid, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* ctrl = new wxTextCtrl(m_grid, wxID_ANY, value);
  m_grid->GetSizer()->Add(ctrl, 1, wxEXPAND);
  m_fields.push_back({ctrl, label, 0, 0, false, true});
  return ctrl;
}

void PageFormDialog::AddChoices(const std::vector<wxString>& labels, int chosen) {
  for (size_t i = 0; i < labels.size(); i++) {
    auto* radio = new wxRadioButton(m_grid, wxID_ANY, labels[i], wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    radio->SetValue(static_cast<int>(i) == chosen);
    m_grid->GetSizer()->Add(radio);
    m_grid->GetSizer()->AddSpacer(0);
    m_radios.push_back(radio);
  }
  m_choice = chosen;
}

wxChoice* PageFormDialog::AddChoiceField(const wxString& label, const wxArrayString& entries) {
  m_grid->GetSizer()->Add(new wxStaticText(m_grid, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* choice = new wxChoice(m_grid, wxID_ANY, wxDefaultPosition, wxDefaultSize, entries);
  choice->SetSelection(0);
  m_grid->GetSizer()->Add(choice, 1, wxEXPAND);
  return choice;
}

wxCheckBox* PageFormDialog::AddCheck(const wxString& label, bool checked) {
  auto* box = new wxCheckBox(m_grid, wxID_ANY, label);
  box->SetValue(checked);
  m_grid->GetSizer()->Add(box);
  m_grid->GetSizer()->AddSpacer(0);
  return box;
}

void PageFormDialog::FinishForm() {
  GetSizer()->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
  GetSizer()->SetSizeHints(this);
}

int PageFormDialog::DoModal() {
  m_read = false;
  int answer = CDialog::DoModal();
  return answer == IDOK && m_read ? IDOK : IDCANCEL;
}

bool PageFormDialog::TransferDataFromWindow() {
  m_read = false;
  m_error.clear();
  m_values.clear();
  m_texts.clear();
  for (const Field& f : m_fields) {
    wxString text = f.ctrl->GetValue().Strip(wxString::both);
    m_texts.push_back(text);
    if (f.text) {
      m_values.push_back(0);
      if (!text.empty()) continue;
      m_error = wxString::Format("%s must not be empty", wxStripMenuCodes(f.label));
      return refused();
    }
    double value = 0;
    if (!parseNumber(f.ctrl->GetValue(), &value) || (f.whole && value != std::floor(value)) || value < f.low ||
        value > f.high) {
      m_error = wxString::Format("%s must be a number from %s to %s", wxStripMenuCodes(f.label),
                                 formatNumber(f.low, f.whole), formatNumber(f.high, f.whole));
      return refused();
    }
    m_values.push_back(value);
  }
  for (size_t i = 0; i < m_radios.size(); i++)
    if (m_radios[i]->GetValue()) m_choice = static_cast<int>(i);
  if (!CheckForm()) return refused();
  m_read = true;
  return true;
}

bool PageFormDialog::refused() {
  // On screen the dialog stays open and says why.
  if (IsShown()) AfxMessageBox(m_error, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

InsertPagesDialog::InsertPagesDialog(wxWindow* parent, int32_t sourceCount, int32_t targetCount, int32_t currentPage)
    : PageFormDialog(parent, "Insert Pages") {
  AddNumberField("&From page", 1, 1, sourceCount, true);
  AddNumberField("&To page", sourceCount, 1, sourceCount, true);
  AddNumberField("&Page", currentPage + 1, 1, targetCount, true);
  AddChoices({"&Before", "&After"}, 1);
  FinishForm();
}

bool InsertPagesDialog::CheckForm() {
  if (First() > Last()) m_error = "The first page comes after the last";
  return m_error.empty();
}

ReplacePageDialog::ReplacePageDialog(wxWindow* parent, int32_t sourceCount, int32_t targetCount, int32_t currentPage)
    : PageFormDialog(parent, "Replace Pages"), m_sourceCount(sourceCount) {
  AddNumberField("&Replace pages from", currentPage + 1, 1, targetCount, true);
  AddNumberField("&to", currentPage + 1, 1, targetCount, true);
  AddNumberField("&With pages from", 1, 1, sourceCount, true);
  FinishForm();
}

bool ReplacePageDialog::CheckForm() {
  if (From() > To())
    m_error = "The first page comes after the last";
  else if (SourceFirst() + (To() - From()) > m_sourceCount)
    m_error = wxString::Format("The file has only %d pages", m_sourceCount);
  return m_error.empty();
}

InsertNewPageDialog::InsertNewPageDialog(wxWindow* parent, int unit, float width, float height, int32_t targetCount,
                                         int32_t currentPage)
    : PageFormDialog(parent, "Insert New Pages"), m_unit(unit) {
  const PageUnit* u = GetPageUnit(unit);
  const wxString abbreviation = u ? u->abbreviation : "%";
  // The sides a page may have, as the PDF format allows, in the dialog's unit.
  const double perUnit = u ? u->pointsPerUnit : 1.0;
  AddNumberField("&Number of pages", 1, 1, kMaxNewPages, true);
  AddNumberField("&Width (" + abbreviation + ")", width, kMinPageSide / perUnit, kMaxPageSide / perUnit, false);
  AddNumberField("&Height (" + abbreviation + ")", height, kMinPageSide / perUnit, kMaxPageSide / perUnit, false);
  AddNumberField("&Page", currentPage + 1, 1, targetCount < 1 ? 1 : targetCount, true);
  wxArrayString sizes;
  sizes.Add("Width and height above");
  for (int i = 0; i < kStandardPageSizeCount; i++) {
    sizes.Add(wxString::Format("%s portrait", GetStandardPageSize(i).name));
    sizes.Add(wxString::Format("%s landscape", GetStandardPageSize(i).name));
  }
  m_pSize = AddChoiceField("&Size:", sizes);
  AddChoices({"&Before", "&After"}, 1);
  FinishForm();
}

bool InsertNewPageDialog::CheckForm() {
  m_nSize = m_pSize->GetSelection() > 0 ? m_pSize->GetSelection() : 0;
  return true;
}

void InsertNewPageDialog::SizeInPoints(float* width, float* height) const {
  if (m_nSize > 0) {
    StandardPageSizePoints((m_nSize - 1) / 2, (m_nSize - 1) % 2 == 1, width, height);
    return;
  }
  *width = Width();
  *height = Height();
  UnitToPoints(nullptr, m_unit, width, height);
}

PlacePageDialog::PlacePageDialog(wxWindow* parent, int32_t sourceCount) : PageFormDialog(parent, "Place Page") {
  AddNumberField("&Page of the file", 1, 1, sourceCount, true);
  FinishForm();
}
