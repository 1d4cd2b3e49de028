// "Insert Page Number Field": inserts at the caret of the in-place text editor the number of the
// current page, with a numbering style and an offset, as a live page-number field.
#pragma once
#include <cstdint>

#include "gui/controls/styledwrappers.h"

class COrvaloUnekView;
class wxRadioButton;
class wxTextCtrl;

class InsertPageNumField : public CBCGPDialogStyled {
 public:
  explicit InsertPageNumField(wxWindow* parent = nullptr);
  void SetView(COrvaloUnekView* view) { m_pView = view; }
  bool OnInitDialog();
  // Shows the dialog; on OK the field is inserted. IDOK or IDCANCEL.
  int DoModal() override;
  // Takes the controls into the members and inserts the field; false when the offset is no number
  // (the dialog stays open).
  bool OnOK();

  wxTextCtrl* GetOffsetEdit() const { return m_pOffset; }
  wxRadioButton* GetStyleRadio(int style) const { return m_pStyle[style]; }

  int32_t m_nOffset = 0;
  int m_nStyle = 0;  // 0 decimal, 1 lower-case Roman, 2 upper-case Roman

 private:
  void InsertField();

  COrvaloUnekView* m_pView = nullptr;
  wxTextCtrl* m_pOffset = nullptr;
  wxRadioButton* m_pStyle[3] = {};
};
