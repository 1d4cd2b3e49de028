// The portfolio member dialog ("Save Portfolio"): a check list of the portfolio's member files. In
// save mode (0) it asks which modified members to save; in export mode (1) which to export. The
// answer is written into the members' selected marks.
#pragma once
#include "platform/gui/dialog.h"

struct ZPDoc;

class CollectionDlg : public CDialog {
 public:
  CollectionDlg(ZPDoc* portfolio, int exportMode, wxWindow* parent = nullptr);
  // IDOK after the marks were written; IDCANCEL leaves them as they were.
  int DoModal() override;
};
