// Message boxes: the buttons and answers the program's messages use, over wxMessageDialog.
#pragma once
#include <functional>

#include <wx/string.h>

enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Shows text with the buttons and icon of type; the answer (IDOK, IDCANCEL, IDYES, IDNO).
int AfxMessageBox(const wxString& text, unsigned type = MB_OK);

// While set, boxes are not shown: the hook answers instead (tests, unattended runs).
using MessageBoxHook = std::function<int(const wxString& text, unsigned type)>;
void SetMessageBoxHook(MessageBoxHook hook);
