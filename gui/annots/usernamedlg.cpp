// The author-name dialog.
#include "gui/annots/usernamedlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "gui/controls/appprefs.h"
#include "gui/view/dravikwinutils.h"

namespace {
constexpr int kNameId = 1489;
// Cuts only the logon name that is proposed; a name typed or read from the profile is not
// shortened here.
constexpr size_t kLogonNameMax = 200;
// Saving and restoring must use the same key, or the dialog would not find its last position.
const char* const kPositionName = "UserName";

// A name of blanks alone names nobody.
wxString cleaned(const wxString& name) { return wxString(name).Trim(true).Trim(false); }
}  // namespace

CUserNameDlg::CUserNameDlg(wxWindow* parent) : CBCGPDialogStyled(parent, wxID_ANY, "User Name") {
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, "Please enter your name:"), 0, wxLEFT | wxRIGHT | wxTOP, gap);
  wxString name = GetProfileUserName();
  // The logon name is just a proposal: nothing reaches the profile until StoreName runs.
  if (name.empty()) name = wxGetUserId().Left(kLogonNameMax);
  m_pName = new wxTextCtrl(this, kNameId, name, wxDefaultPosition, wxSize(FromDIP(320), -1));
  column->Add(m_pName, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, gap);
  auto* why = new wxStaticText(this, wxID_ANY,
                               "A name is required to enable changes to be tracked and for creating sticky notes.");
  why->Wrap(FromDIP(320));
  column->Add(why, 0, wxLEFT | wxRIGHT | wxTOP, gap);
  wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
  column->Add(buttons, 0, wxALL | wxEXPAND, gap);
  m_pOK = buttons->GetAffirmativeButton();
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();

  m_pName->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnNameChanged(); });
  Bind(wxEVT_BUTTON, &CUserNameDlg::OnOK, this, wxID_OK);
  Bind(wxEVT_BUTTON, &CUserNameDlg::OnCancel, this, wxID_CANCEL);
  m_pName->SelectAll();
  m_pName->ShowPosition(0);
  m_pName->SetFocus();
  CentreOnParent();
  // Comes after the centring, so that a saved position can replace the centred one.
  RestoreDialogPosition(kPositionName, this);
  // The starting text was set before the handler was bound, so the OK button gets its first state
  // here.
  OnNameChanged();
}

void CUserNameDlg::OnNameChanged() {
  if (m_pOK) m_pOK->Enable(!cleaned(m_pName->GetValue()).empty());
}

bool CUserNameDlg::StoreName() {
  // The trimmed name is what gets stored: "  ab " is kept as "ab", and blanks alone count as
  // empty.
  const wxString name = cleaned(m_pName->GetValue());
  if (name.empty()) return false;
  SetProfileUserName(name);
  return true;
}

void CUserNameDlg::OnOK(wxCommandEvent&) {
  // Tells DoModal that the name has been dealt with, so that it does not store it a second time.
  m_bEnded = true;
  SaveWindowPosition(kPositionName, this);
  EndModal(StoreName() ? wxID_OK : wxID_CANCEL);
}

void CUserNameDlg::OnCancel(wxCommandEvent&) {
  m_bEnded = true;
  // The position is remembered on Cancel too, while the profile name stays as it was.
  SaveWindowPosition(kPositionName, this);
  EndModal(wxID_CANCEL);
}

int CUserNameDlg::DoModal() {
  // Cleared for each run, so that a flag left by an earlier one does not stop the name from being
  // stored below.
  m_bEnded = false;
  const int answer = CBCGPDialogStyled::DoModal();
  // A shown dialog stored the name when its OK was pressed; a hook's OK stores it here.
  if (m_bEnded || answer != IDOK) return answer;
  return StoreName() ? IDOK : IDCANCEL;
}
