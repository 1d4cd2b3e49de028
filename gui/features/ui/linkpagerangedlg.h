// The page-range dialog of an export box (image, crop or table box): over which pages the box
// repeats, whether it is visible and, for a table box, whether table borders are ignored.
#pragma once
#include <cstdint>

#include "gui/controls/styledwrappers.h"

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
class CLinkPageRangeDialog : public CBCGPDialogStyled {
 public:
  enum : int { RANGE_TO_END = 0, RANGE_CURRENT = 1, RANGE_TO_PAGE = 2 };

  CLinkPageRangeDialog(int templateId, bool hasIgnoreBorders, wxWindow* parent = nullptr);
  int DoModal() override;
  // The members into the controls (opening).
  bool TransferDataToWindow() override;
  // The controls into the members; false, with the reason shown and the field focused, for a last
  // page that is no whole number or, with the to-page choice, lies outside m_nFromPage..m_nMaxPage.
  bool TransferDataFromWindow() override;

  // The number of pages the choice covers: to end the largest 32-bit value, the current page 1,
  // to page last - first + 1.
  int32_t GetPageCount() const;

  int m_nWhich = RANGE_CURRENT;
  int32_t m_nMaxPage = 99;
  int32_t m_nMinPage = 1;
  int32_t m_nFromPage = 0;
  int32_t m_nToPage = 0;
  const bool m_bHasIgnoreBorders;
  int m_bIgnoreBorders = 0;
  int m_bVisible = 1;

  wxRadioButton* GetRadio(int which) const { return m_pRadios[which]; }
  wxTextCtrl* GetLastPageEdit() const { return m_pToPage; }
  wxCheckBox* GetVisibleCheck() const { return m_pVisible; }
  wxCheckBox* GetIgnoreBordersCheck() const { return m_pIgnoreBorders; }

 private:
  wxRadioButton* m_pRadios[3] = {};
  wxTextCtrl* m_pToPage = nullptr;
  wxCheckBox* m_pVisible = nullptr;
  wxCheckBox* m_pIgnoreBorders = nullptr;
};
