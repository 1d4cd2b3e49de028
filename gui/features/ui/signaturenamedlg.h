// The name under which a new hand-written signature image is kept in the signatures folder.
#pragma once
#include <string>

#include "gui/controls/styledwrappers.h"

class wxButton;
class wxCommandEvent;
class wxTextCtrl;

class CSignatureNameDlg : public CBCGPDialogStyled {
 public:
  CSignatureNameDlg(wxWindow* parent, const std::string& proposed);
  // IDOK only when the name was accepted (m_szName then holds it); closing the window cancels.
  int DoModal() override;
  // The test driver's OK: the same checks as the button.
  bool TransferDataFromWindow() override;

  wxTextCtrl* GetNameEdit() const { return m_pName; }
  wxButton* GetOKButton() const { return m_pOK; }

  std::string m_szName;  // UTF-8: the proposed name, then the chosen one (at most 511 bytes)

 private:
  void OnNameChanged();
  void OnOK(wxCommandEvent& event);
  // The edit's name checked: refused with a message when it could name a file outside the
  // signatures folder; each image already so named asks before it is replaced. True when taken.
  bool AcceptName();

  wxTextCtrl* m_pName = nullptr;
  wxButton* m_pOK = nullptr;
  bool m_bAccepted = false;
};
