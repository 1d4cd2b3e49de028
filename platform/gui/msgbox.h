// Message boxes: the buttons and answers the program's messages use, over wxMessageDialog.
#pragma once
#include <functional>

#include <wx/string.h>

enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_TYPEMASK = 0xF,
  MB_ICONERROR = 0x10,
  MB_ICONHAND = MB_ICONERROR,
  MB_ICONSTOP = MB_ICONERROR,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONEXCLAMATION = MB_ICONWARNING,
  MB_ICONINFORMATION = 0x40,
  MB_ICONASTERISK = MB_ICONINFORMATION,
  MB_ICONMASK = 0xF0,
  MB_DEFBUTTON1 = 0x0,
  MB_DEFBUTTON2 = 0x100,  // No, or Cancel, is the default answer
  MB_DEFMASK = 0xF00,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Shows text with the buttons and icon of type, modal to the application, captioned with the
// application's title; the answer (IDOK, IDCANCEL, IDYES, IDNO). Closing a Yes/No box answers
// IDNO. Without a window system (no GUI application, or off the main thread) the text goes to
// standard error and the answer is IDCANCEL.
int AfxMessageBox(const wxString& text, unsigned type = MB_OK);
// The same under a caption of its own (empty: the application's title).
int AfxMessageBox(const wxString& text, unsigned type, const wxString& caption);
// The same with the text of string id (LoadString).
int AfxMessageBox(unsigned idPrompt, unsigned type = MB_OK);

// While set, boxes are not shown: the hook answers instead (tests, unattended runs).
using MessageBoxHook = std::function<int(const wxString& text, unsigned type)>;
void SetMessageBoxHook(MessageBoxHook hook);
