#include "gui/controls/messagebox.h"

#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

// First form: the code and message of the last error only.
void ShowLastError() { AfxMessageBox(wxString::FromUTF8(dvkErrorGetMessage()), MB_OK | MB_ICONERROR); }
bool ShowMessageUtf8(const char* text, bool question, bool) {
  int r = AfxMessageBox(wxString::FromUTF8(text ? text : ""), question ? MB_YESNO : MB_OK);
  return r == IDOK || r == IDYES;
}
bool ShowMessageId(unsigned, bool question, bool appendError) {
  return ShowMessageUtf8("There has been an error", question, appendError);
}
bool ShowMessage(const ichar*, bool question, bool appendError) { return ShowMessageUtf8("", question, appendError); }
