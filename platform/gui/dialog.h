// Modal dialogs that answer IDOK or IDCANCEL.
#pragma once
#include <functional>

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include "platform/gui/msgbox.h"

class wxFileDialog;

class CDialog : public wxDialog {
 public:
  using wxDialog::wxDialog;
  // Shows the dialog modally; IDOK when it ended with wxID_OK, else IDCANCEL (also without a GUI
  // application, where nobody could answer).
  virtual int DoModal();

 protected:
  // Once shown: raised in front, OK the default button where none is, and the keys in the first
  // field unless the dialog gave the focus to a field itself.
  void TakeInitialFocus();
};

// Whether our GUI application runs and this is its main thread: only then can a window ask the user.
bool OnGuiThread();

// While set, DoModal does not show the dialog: the hook answers for it (tests).
using ModalHook = std::function<int(CDialog& dialog)>;
void SetModalHook(ModalHook hook);

// The path chosen in a file dialog that ended with OK. A chooser answered by a test hook was never
// shown, and the toolkit's own GetPath then gives nothing: its folder and file name are used.
wxString GetChosenPath(const wxFileDialog& dialog);
// The same for a dialog that allows several files (wxFD_MULTIPLE).
void GetChosenPaths(const wxFileDialog& dialog, wxArrayString& paths);
