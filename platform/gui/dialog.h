// Modal dialogs that answer IDOK or IDCANCEL.
#pragma once
#include <functional>

#include <wx/dialog.h>

#include "platform/gui/msgbox.h"

class CDialog : public wxDialog {
 public:
  using wxDialog::wxDialog;
  // Shows the dialog modally; IDOK when it ended with wxID_OK, else IDCANCEL (also without a GUI
  // application, where nobody could answer).
  virtual int DoModal();
};

// While set, DoModal does not show the dialog: the hook answers for it (tests).
using ModalHook = std::function<int(CDialog& dialog)>;
void SetModalHook(ModalHook hook);
