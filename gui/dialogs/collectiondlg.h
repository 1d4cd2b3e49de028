// The portfolio member dialog ("Save Portfolio"): a check list of the portfolio's member files. In
// save mode (0) it asks which modified members to save; in export mode (1) which to export. The
// answer is written into the members' selected marks.
#pragma once
#include <cstdint>
#include <vector>

#include "gui/controls/styledwrappers.h"

class wxCheckListBox;
struct ZPDoc;

class CollectionDlg : public CBCGPDialogStyled {
 public:
  CollectionDlg(ZPDoc* portfolio, int exportMode, wxWindow* parent = nullptr);
  // IDOK after the marks were written; IDCANCEL leaves them as they were.
  int DoModal() override;

  // One row per listed member, checked when it is to be saved or exported.
  wxCheckListBox* GetList() const { return m_pList; }

 private:
  // Every member's mark: 1 for a listed member whose row is checked, 0 for all others.
  void WriteMarks();

  ZPDoc* m_pPortfolio;
  wxCheckListBox* m_pList = nullptr;
  std::vector<int32_t> m_rows;  // the member index of each row
};
