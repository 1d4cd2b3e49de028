/*
 * Asks for the name of a signature image and hands back one that passed the name check, with a
 * question for each image already using it. The button (OnOK) and the test entry
 * (TransferDataFromWindow) share AcceptName, which fills m_szName and m_bAccepted on success.
 * DoModal clears m_bAccepted before the dialog opens and reads it afterwards, so m_szName counts
 * as a choice only after IDOK.
 */
#include "gui/features/ui/signaturenamedlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/view/dravikwinutils.h"
#include "gui/view/signatureimages.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"

namespace {
constexpr unsigned kDialogId = 4719;
constexpr unsigned kReplaceQuestion = 606;
const char* const kPositionName = "SignatureName";

// At most 511 bytes, cut before a character rather than inside one.
std::string cutUtf8(std::string text) {
  // text[511] is the first byte dropped. If it continues a character, the cut moves back to that
  // character's lead byte: with a three-byte character at bytes 510 to 512, end goes from 511 to
  // 510 and the whole character is left out.
  if (text.size() <= 511) return text;
  size_t end = 511;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) end--;
  text.resize(end);
  return text;
}
}  // namespace

CSignatureNameDlg::CSignatureNameDlg(wxWindow* parent, const std::string& proposed)
    : CBCGPDialogStyled(parent, wxID_ANY, "Signature Name"), m_szName(cutUtf8(proposed)) {
  SetId(int(kDialogId));
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, "Please enter a name for the signature:"), 0,
              wxLEFT | wxRIGHT | wxTOP, gap);
  m_pName = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(m_szName), wxDefaultPosition, wxSize(FromDIP(300), -1));
  column->Add(m_pName, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, gap);
  // OK alone: closing the window is the way to cancel.
  m_pOK = new wxButton(this, wxID_OK, "OK");
  m_pOK->SetDefault();
  column->Add(m_pOK, 0, wxALL | wxALIGN_RIGHT, gap);
  SetSizerAndFit(column);
  ApplyVisualManagerStyle();

  m_pName->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnNameChanged(); });
  Bind(wxEVT_BUTTON, &CSignatureNameDlg::OnOK, this, wxID_OK);
  m_pName->SelectAll();
  m_pName->ShowPosition(m_pName->GetLastPosition());
  m_pName->SetFocus();
  CentreOnParent();
  RestoreDialogPosition(kPositionName, this);
  // Run once by hand: the proposed name was set before the handler was bound, so an empty proposal
  // would otherwise leave OK enabled.
  OnNameChanged();
}

void CSignatureNameDlg::OnNameChanged() {
  if (m_pOK) m_pOK->Enable(!m_pName->GetValue().empty());
}

bool CSignatureNameDlg::AcceptName() {
  m_bAccepted = false;
  const std::string name = cutUtf8(std::string(m_pName->GetValue().utf8_str()));
  if (name.empty()) return false;
  if (!IsAcceptableSignatureImageName(name)) {
    AfxMessageBox(wxString::Format("\"%s\" cannot name a signature: a name may not be empty, nor hold \"/\", "
                                   "\"\\\" or \"..\".",
                                   wxString::FromUTF8(name)),
                  MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (ViewHost* host = ViewHost::Get()) {
    wxString question = LoadString(kReplaceQuestion);
    if (question.empty()) question = "A signature with this name already exists.\nDo you want to replace it?";
    // One question per match, and a single No refuses the name. Nothing is deleted or written
    // here. Without a view host there is no list to compare with, and the name is taken unasked.
    const int matches = CountSignatureImagesNamed(host->GetSignatureImages(), name);
    for (int i = 0; i < matches; i++)
      if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
  }
  m_szName = name;
  m_bAccepted = true;
  return true;
}

void CSignatureNameDlg::OnOK(wxCommandEvent&) {
  SaveWindowPosition(kPositionName, this);
  if (m_pName->GetValue().empty()) return;
  if (AcceptName()) EndModal(wxID_OK);
}

bool CSignatureNameDlg::TransferDataFromWindow() { return AcceptName(); }

int CSignatureNameDlg::DoModal() {
  m_bAccepted = false;
  const int answer = CBCGPDialogStyled::DoModal();
  return answer == IDOK && m_bAccepted ? IDOK : IDCANCEL;
}
