// The base of the dialogs that choose which pages an operation covers: an all-pages radio, an
// optional current-page radio and a range radio with the first and last page of the range. It only
// moves its members into the controls and back; the labels and the meaning of the choices are the
// subclass's (the export boxes' page range, the export of pages).
#pragma once
#include <cstdint>

#include "gui/controls/styledwrappers.h"

class wxBoxSizer;
class wxRadioButton;
class wxTextCtrl;

// A subclass's template: the labels of the radios (current null: there is none), the label between
// the two page fields, and whether the first-page field shows (it is exchanged either way).
struct ExtractStuffTemplate {
  const char* caption;
  const char* all;
  const char* current;
  const char* range;
  const char* to;
  bool showsFirstPage;
};

class CExtractStuffDialog : public CBCGPDialogStyled {
 public:
  enum : int { WHICH_ALL = 0, WHICH_CURRENT = 1, WHICH_RANGE = 2 };

  // Fills the controls from the members, then runs the dialog.
  int DoModal() override;
  // The members into the controls: a first page of 0 becomes m_nMinPage, a last page of 0
  // m_nMaxPage; the radio of m_nWhich is checked (none for the current page when there is none).
  bool TransferDataToWindow() override;
  // The controls into the members. Both fields must hold whole numbers ("Enter an integer."); with
  // the range chosen the first lies in m_nMinPage..m_nMaxPage and the last in the first..m_nMaxPage
  // ("Enter an integer between %d and %d."). A refused field gets the focus.
  bool TransferDataFromWindow() override;

  int m_nWhich = WHICH_ALL;
  int32_t m_nMaxPage = 99;
  int32_t m_nMinPage = 1;
  int32_t m_nFromPage = 0;
  int32_t m_nToPage = 0;

  wxRadioButton* GetChoiceRadio(int which) const { return m_pRadios[which]; }
  wxTextCtrl* GetFirstPageEdit() const { return m_pFromPage; }
  wxTextCtrl* GetLastPageEdit() const { return m_pToPage; }

 protected:
  // Makes the page choice in a column; the subclass adds its own controls to Column() and then
  // calls FinishLayout.
  CExtractStuffDialog(const ExtractStuffTemplate& layout, wxWindow* parent);
  wxBoxSizer* Column() const { return m_pColumn; }
  void FinishLayout();

 private:
  wxRadioButton* m_pRadios[3] = {};
  wxTextCtrl* m_pFromPage = nullptr;
  wxTextCtrl* m_pToPage = nullptr;
  wxBoxSizer* m_pColumn = nullptr;
};
