// The border width dialog of the frame's "other" border-width command: a whole number of points.
#pragma once
#include "gui/controls/styledwrappers.h"

class wxCommandEvent;
class wxTextCtrl;

class BorderWidthDlg : public CBCGPDialogStyled {
 public:
  explicit BorderWidthDlg(wxWindow* parent = nullptr);
  // IDOK only with a whole number in the field (then in m_nWidth); a shown dialog refuses any other
  // text with a message and stays open.
  int DoModal() override;

  wxTextCtrl* GetWidthEdit() const { return m_pWidth; }
  int m_nWidth = 1;

 private:
  // Reads the field into m_nWidth; false when it holds no whole number.
  bool ReadWidth();
  void OnOK(wxCommandEvent& event);

  wxTextCtrl* m_pWidth = nullptr;
  bool m_bEnded = false;  // the shown dialog's OK read the field
};
