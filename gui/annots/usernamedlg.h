// The author-name dialog: asks for the name that new comments, form fields and saved documents
// carry, and keeps it in the profile ("GeneralInfo"/"UserName").
#pragma once
#include "gui/controls/styledwrappers.h"

class wxButton;
class wxCommandEvent;
class wxTextCtrl;

class CUserNameDlg : public CBCGPDialogStyled {
 public:
  explicit CUserNameDlg(wxWindow* parent);
  // The modal run (or the test hook). IDOK only when a name that is not empty was stored; an empty
  // name confirmed any other way ends as IDCANCEL and stores nothing.
  int DoModal() override;

  wxTextCtrl* GetNameEdit() const { return m_pName; }
  wxButton* GetOKButton() const { return m_pOK; }

 private:
  void OnNameChanged();
  void OnOK(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);
  // Stores the field's name; false (nothing stored) when it is empty.
  bool StoreName();

  wxTextCtrl* m_pName = nullptr;
  wxButton* m_pOK = nullptr;
  bool m_bEnded = false;  // a button ended the shown dialog
};
