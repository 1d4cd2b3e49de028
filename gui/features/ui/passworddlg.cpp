/*
 * Asks for a password with a prompt, a masked edit and a retry line that shows from the second
 * attempt on. The constructors build all controls, SetTexts may then replace the caption and
 * prompt, and DoModal applies both before the dialog runs. The typed text reaches the caller in
 * m_strPassword, unchecked.
 */
#include "gui/features/ui/passworddlg.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/controls/messagebox.h"
#include "platform/gui/strings.h"

namespace {
// Dialog texts come from the string table so a translated table changes them too.
constexpr unsigned kCaptionId = 4031;
constexpr unsigned kPromptId = 4032;
constexpr unsigned kSigPromptId = 4835;
constexpr unsigned kRetryId = 4033;

// The fallback is used when the string table has no entry for the id.
wxString text(unsigned id, const char* fallback) {
  wxString s;
  return LoadString(id, s) ? s : wxString::FromUTF8(fallback);
}
}  // namespace

wxString PasswordDlgPromptText() { return text(kPromptId, "A password is required to view this document"); }
wxString SigPasswordDlgPromptText() { return text(kSigPromptId, "A password is required to open this certificate"); }
wxString PasswordDlgRetryText() { return text(kRetryId, "Not recognised - please try again"); }

PasswordDlg::PasswordDlg(int attempt, wxWindow* parent) : PasswordDlg(attempt, parent, PasswordDlgPromptText()) {}

PasswordDlg::PasswordDlg(int attempt, wxWindow* parent, const wxString& prompt) : m_nAttempt(attempt) {
  Create(parent, wxID_ANY, text(kCaptionId, "Password"));
  Build(prompt);
}

void PasswordDlg::Build(const wxString& prompt) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  m_pPrompt = new wxStaticText(this, wxID_ANY, prompt);
  // Without wxTE_PROCESS_ENTER the edit would not send the wxEVT_TEXT_ENTER bound below.
  m_pEdit = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(FromDIP(300), -1),
                           wxTE_PASSWORD | wxTE_PROCESS_ENTER);
  m_pRetry = new wxStaticText(this, wxID_ANY, PasswordDlgRetryText());
  column->Add(m_pPrompt, 0, wxALL | wxEXPAND, FromDIP(8));
  column->Add(m_pEdit, 0, wxLEFT | wxRIGHT | wxEXPAND, FromDIP(8));
  column->Add(m_pRetry, 0, wxALL | wxEXPAND, FromDIP(8));
  column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_CENTER, FromDIP(8));
  SetSizerAndFit(column);
  // Enter in the edit is OK.
  m_pEdit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
    // EndModal does not read the controls, so the text must be transferred first.
    if (TransferDataFromWindow()) EndModal(wxID_OK);
  });
  ApplyVisualManagerStyle();
}

// Only the pointers are kept, so the caller's strings must stay valid until DoModal has read them.
void PasswordDlg::SetTexts(const ichar* caption, const ichar* prompt) {
  m_pszCaption = caption;
  m_pszPrompt = prompt;
}

bool PasswordDlg::OnInitDialog() {
  // Attempt 0 hides the line; 1 and above show it.
  m_pRetry->Show(m_nAttempt > 0);
  if (m_pszCaption && m_pszCaption[0]) SetTitle(WxStringFromIstr(m_pszCaption));
  if (m_pszPrompt) m_pPrompt->SetLabel(WxStringFromIstr(m_pszPrompt));
  Layout();
  m_pEdit->SetFocus();
  return false;  // the focus is set
}

int PasswordDlg::DoModal() {
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}

bool PasswordDlg::TransferDataFromWindow() {
  m_strPassword = m_pEdit->GetValue();
  return true;
}

SigPasswordDlg::SigPasswordDlg(int attempt) : PasswordDlg(attempt, nullptr, SigPasswordDlgPromptText()) {}
