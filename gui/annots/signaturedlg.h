// "Create Signature": whether a new hand-written signature image is made from the objects
// selected on the page or from a picture or PDF file; OK starts the chosen way on the view.
#pragma once
#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class wxRadioButton;

class SignatureDialog : public CBCGPDialogStyled {
 public:
  SignatureDialog(COrvaloUnekView* view, wxWindow* parent);
  // IDOK after the chosen signature flow has run, IDCANCEL when nothing was started.
  int DoModal() override;

  bool FromSelection() const;
  wxRadioButton* GetSelectionOption() const { return m_pSelection; }
  wxRadioButton* GetFileOption() const { return m_pFile; }

 private:
  COrvaloUnekView* m_pView;
  wxRadioButton* m_pSelection = nullptr;
  wxRadioButton* m_pFile = nullptr;
};
