/*
 * Builds the page-choice controls, fills them from the members and reads them back with checks.
 * The constructor leaves the column open, so that a subclass can add its controls before
 * FinishLayout closes it with the buttons. DoModal fills the controls and runs the dialog;
 * TransferDataFromWindow copies the fields back once both pass. The page limits must be in the
 * members before DoModal, since a page of 0 takes its value from them there.
 */
#include "gui/dialogs/extractstuffdlg.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <string>

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/gui/msgbox.h"

namespace {

// A whole number as typed; *tooLarge when it has more digits than 32 bits hold.
bool readWhole(const wxTextCtrl* edit, int32_t* out, bool* tooLarge) {
  const std::string text = edit->GetValue().Strip(wxString::both).utf8_string();
  long long value = 0;
  // from_chars stops at the first character it cannot use, so "12a" is refused because the end is
  // not reached. Digits that overflow long long still count as a number and go on to the tooLarge
  // case, as does 3000000000, which fits long long but not 32 bits.
  auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec == std::errc::invalid_argument || at != text.data() + text.size()) return false;
  *tooLarge = ec != std::errc() || value < INT32_MIN || value > INT32_MAX;
  *out = *tooLarge ? INT32_MAX : int32_t(value);
  return true;
}

}  // namespace

CExtractStuffDialog::CExtractStuffDialog(const ExtractStuffTemplate& layout, wxWindow* parent) {
  Create(parent, wxID_ANY, layout.caption);
  m_pColumn = new wxBoxSizer(wxVERTICAL);
  const int gap = FromDIP(6), margin = FromDIP(10);
  m_pRadios[WHICH_ALL] = new wxRadioButton(this, wxID_ANY, layout.all, wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pColumn->Add(m_pRadios[WHICH_ALL], 0, wxLEFT | wxRIGHT | wxTOP, margin);
  if (layout.current) {
    m_pRadios[WHICH_CURRENT] = new wxRadioButton(this, wxID_ANY, layout.current);
    m_pColumn->Add(m_pRadios[WHICH_CURRENT], 0, wxLEFT | wxRIGHT | wxTOP, margin);
  }
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pRadios[WHICH_RANGE] = new wxRadioButton(this, wxID_ANY, layout.range);
  row->Add(m_pRadios[WHICH_RANGE], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pFromPage = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(60), -1));
  row->Add(m_pFromPage, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  auto* to = new wxStaticText(this, wxID_ANY, layout.to ? layout.to : "");
  row->Add(to, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  m_pToPage = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(60), -1));
  row->Add(m_pToPage, 0, wxALIGN_CENTER_VERTICAL);
  if (!layout.showsFirstPage) {
    m_pFromPage->Hide();
    to->Hide();
  }
  m_pColumn->Add(row, 0, wxLEFT | wxRIGHT | wxTOP, margin);
  // Typing a page chooses the range.
  for (wxTextCtrl* edit : {m_pFromPage, m_pToPage})
    edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_pRadios[WHICH_RANGE]->SetValue(true); });
}

// The buttons go below whatever the subclass added, and the fit measures the column as it stands
// now, so a control added later is not counted in the size.
void CExtractStuffDialog::FinishLayout() {
  m_pColumn->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER, FromDIP(8));
  SetSizerAndFit(m_pColumn);
  ApplyVisualManagerStyle();
}

int CExtractStuffDialog::DoModal() {
  TransferDataToWindow();
  return CBCGPDialogStyled::DoModal();
}

bool CExtractStuffDialog::TransferDataToWindow() {
  if (m_nFromPage == 0) m_nFromPage = m_nMinPage;
  if (m_nToPage == 0) m_nToPage = m_nMaxPage;
  // ChangeValue sends no wxEVT_TEXT. SetValue would, and the handler bound in the constructor
  // would then check the range radio.
  m_pFromPage->ChangeValue(wxString::Format("%d", int(m_nFromPage)));
  m_pToPage->ChangeValue(wxString::Format("%d", int(m_nToPage)));
  const int which = m_nWhich >= WHICH_ALL && m_nWhich <= WHICH_RANGE ? m_nWhich : WHICH_ALL;
  if (m_pRadios[which]) m_pRadios[which]->SetValue(true);
  return true;
}

bool CExtractStuffDialog::TransferDataFromWindow() {
  const int which = m_pRadios[WHICH_ALL]->GetValue()                                 ? WHICH_ALL
                    : m_pRadios[WHICH_CURRENT] && m_pRadios[WHICH_CURRENT]->GetValue() ? WHICH_CURRENT
                                                                                       : WHICH_RANGE;
  const struct {
    wxTextCtrl* edit;
    int32_t low;
    int32_t* out;
  } fields[] = {{m_pFromPage, m_nMinPage, &m_nFromPage}, {m_pToPage, 0, &m_nToPage}};
  int32_t read[2] = {};
  // The first page is read before the last because it becomes the last one's lower bound: with
  // limits 1 to 99, a first page of 5 and a last page of 3 ask for a number between 5 and 99.
  for (int i = 0; i < 2; i++) {
    bool tooLarge = false;
    if (!readWhole(fields[i].edit, &read[i], &tooLarge)) {
      AfxMessageBox("Enter an integer.", MB_OK | MB_ICONEXCLAMATION);
      fields[i].edit->SetFocus();
      return false;
    }
    // The bounds hold only for the range; a number too large to read is out of them.
    const int32_t low = i == 0 ? m_nMinPage : read[0];
    if (which == WHICH_RANGE && (tooLarge || read[i] < low || read[i] > m_nMaxPage)) {
      AfxMessageBox(wxString::Format("Enter an integer between %d and %d.", int(low), int(m_nMaxPage)),
                    MB_OK | MB_ICONEXCLAMATION);
      fields[i].edit->SetFocus();
      return false;
    }
  }
  // Nothing is stored until both fields pass, so a refused entry leaves the members as they were.
  m_nWhich = which;
  m_nFromPage = read[0];
  m_nToPage = read[1];
  return true;
}
