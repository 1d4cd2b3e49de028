// The author-name dialog: asks for the name that new comments, form fields and saved documents
// carry, and keeps it in the profile ("GeneralInfo"/"UserName").
#pragma once
#include "platform/gui/dialog.h"

class wxButton;
class wxTextCtrl;

class CUserNameDlg : public CDialog {
 public:
  explicit CUserNameDlg(wxWindow* parent);
  // The modal run (or the test hook). IDOK only when a name that is not empty was stored; an empty
  // name confirmed any other way ends as IDCANCEL and stores nothing.
  int DoModal() override;

  wxTextCtrl* GetNameEdit() const { return m_pName; }

 private:
  void OnNameChanged();

  wxTextCtrl* m_pName = nullptr;
  wxButton* m_pOK = nullptr;
};
