// The document security dialog: the encryption level, the open and master passwords and the
// permissions with which the document will be saved. It changes only the document's save-side
// settings; nothing is encrypted until the save.
#pragma once
#include "platform/gui/dialog.h"

struct ZPDoc;

class SecurityDlg : public CDialog {
 public:
  SecurityDlg(ZPDoc* doc, wxWindow* parent);
  int DoModal() override;

  // Set when OK applied the settings; the openers read it.
  bool m_bChanged = false;
};
