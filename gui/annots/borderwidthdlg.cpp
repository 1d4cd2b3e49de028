// The border width dialog.
#include "gui/annots/borderwidthdlg.h"

#include <charconv>
#include <string>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/controls/messagebox.h"
#include "gui/view/helptopic.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

namespace {
constexpr int kWidthId = 1046;
// A border wider than a page has nothing left to frame.
constexpr int kMaxWidth = 14400;
}  // namespace

BorderWidthDlg::BorderWidthDlg(wxWindow* parent) : CBCGPDialogStyled(parent, wxID_ANY, "Border Width") {
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pWidth = new wxTextCtrl(this, kWidthId, "1", wxDefaultPosition, wxSize(FromDIP(80), -1));
  row->Add(m_pWidth, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
  row->Add(new wxStaticText(this, wxID_ANY, "points"), 0, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxALL, gap);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  buttons->Add(ok, 0, wxALL, gap / 2);
  buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxALL, gap / 2);
  buttons->Add(help, 0, wxALL, gap / 2);
  column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();

  // OnOK does not skip the event, so the toolkit's own closing on wxID_OK does not run and a
  // refused text leaves the dialog open.
  Bind(wxEVT_BUTTON, &BorderWidthDlg::OnOK, this, wxID_OK);
  BindHelpTopic(this, help, "Borders");
  m_pWidth->SelectAll();
  m_pWidth->SetFocus();
  CentreOnParent();
}

// The whole trimmed text has to be one number: " 12 " gives 12, while "12pt", "1.5" and "+5" fail
// because from_chars stops early or takes no plus sign. "-1" parses and then fails the range test.
// On false m_nWidth keeps its former value.
bool BorderWidthDlg::ReadWidth() {
  std::string text = wxString(m_pWidth->GetValue()).Trim(true).Trim(false).utf8_string();
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0 || value > kMaxWidth)
    return false;
  m_nWidth = value;
  return true;
}

void BorderWidthDlg::OnOK(wxCommandEvent&) {
  if (!ReadWidth()) {
    AfxMessageBox(wxString::Format("Please enter an integer between 0 and %d.", kMaxWidth));
    m_pWidth->SetFocus();
    return;
  }
  // Set before the modal loop ends, so that DoModal knows m_nWidth has been read and does not read
  // the field again.
  m_bEnded = true;
  EndModal(wxID_OK);
}

int BorderWidthDlg::DoModal() {
  // Cleared on each run, otherwise an earlier run's OK would let a later one return without
  // reading the field.
  m_bEnded = false;
  const int answer = CBCGPDialogStyled::DoModal();
  if (m_bEnded || answer != IDOK) return answer;
  // A test hook's OK: the same refusal, ending the dialog without a width.
  return ReadWidth() ? IDOK : IDCANCEL;
}
