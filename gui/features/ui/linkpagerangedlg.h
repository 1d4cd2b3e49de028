// The page-range dialog of an export box (image, crop or table box): over which pages the box
// repeats, whether it is visible and, for a table box, whether table borders are ignored.
#pragma once
#include <cstdint>

#include "gui/dialogs/extractstuffdlg.h"

class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

// Templates of the three box kinds.
enum : int {
  IDD_LINK_RANGE_IMAGE = 4014,
  IDD_LINK_RANGE_CROP = 4019,
  IDD_LINK_RANGE_TABLE = 4024,
};

// The three page choices: the current page to the end, the current page only, the current page to
// a given page. The first page of the range is the current page (m_nFromPage, 1-based); the
// last-page field takes a page between it and m_nMaxPage.
class CLinkPageRangeDialog : public CExtractStuffDialog {
 public:
  enum : int { RANGE_TO_END = WHICH_ALL, RANGE_CURRENT = WHICH_CURRENT, RANGE_TO_PAGE = WHICH_RANGE };

  CLinkPageRangeDialog(int templateId, bool hasIgnoreBorders, wxWindow* parent = nullptr);
  // The members into the controls (opening).
  bool TransferDataToWindow() override;
  // The controls into the members; false, with the reason shown and the field focused, for a last
  // page that is no whole number or, with the to-page choice, lies outside m_nFromPage..m_nMaxPage.
  bool TransferDataFromWindow() override;

  // The number of pages the choice covers: to end the largest 32-bit value, the current page 1,
  // to page last - first + 1.
  int32_t GetPageCount() const;

  const bool m_bHasIgnoreBorders;
  int m_bIgnoreBorders = 0;
  int m_bVisible = 1;

  wxRadioButton* GetRadio(int which) const { return GetChoiceRadio(which); }
  wxCheckBox* GetVisibleCheck() const { return m_pVisible; }
  wxCheckBox* GetIgnoreBordersCheck() const { return m_pIgnoreBorders; }

 private:
  wxCheckBox* m_pVisible = nullptr;
  wxCheckBox* m_pIgnoreBorders = nullptr;
};
