// Owner-drawn buttons that keep the role their dialog gave them (push button, default button,
// radio button or group box), and the two that build on that: the nine-point origin picker and,
// in the colour windows, the fill/line preview.
#pragma once
#include <wx/control.h>

// The roles a button can have in a dialog, as the dialog's own buttons declare them.
enum : int {
  ODD_BUTTON_PUSH = 0,
  ODD_BUTTON_DEFPUSH = 1,
  ODD_BUTTON_CHECKBOX = 2,
  ODD_BUTTON_AUTOCHECKBOX = 3,
  ODD_BUTTON_RADIO = 4,
  ODD_BUTTON_GROUPBOX = 7,
  ODD_BUTTON_AUTORADIO = 9,
  ODD_BUTTON_UNSET = 15,
};

// What a dialog asks of a control to route its keys: what the button wants.
enum : unsigned {
  ODD_CODE_WANTARROWS = 0x0001,
  ODD_CODE_DEFPUSHBUTTON = 0x0010,
  ODD_CODE_UNDEFPUSHBUTTON = 0x0020,
  ODD_CODE_RADIOBUTTON = 0x0040,
  ODD_CODE_STATIC = 0x0100,
  ODD_CODE_BUTTON = 0x2000,
};

// The role recorded from a template type: a default push button is a push button that is the
// default.
struct OddButtonRole {
  int type = ODD_BUTTON_UNSET;
  int pushButton = 0;
  int isDefault = 0;
};
OddButtonRole OddButtonRoleOf(int templateType);
// The dialog code of a button of that role, from the code an ordinary control gives.
unsigned OddButtonDialogCode(const OddButtonRole& role, unsigned baseCode);
// A restyle of the button: a push or default push type sets whether it is the default.
void OddButtonRestyle(OddButtonRole& role, int newType);

class COddButton : public wxControl {
 public:
  COddButton(wxWindow* parent, wxWindowID id, int templateType, const wxSize& size);
  const OddButtonRole& GetRole() const { return m_role; }
  unsigned GetDlgCode() const;
  // Making it the default (or not) through its type, as a dialog does when the focus moves.
  void SetButtonStyle(int type);
  bool IsDefault() const { return m_role.isDefault != 0; }
  // The client position of the click being handled ((-1, -1) for a key).
  wxPoint GetLastClick() const { return m_click; }

 protected:
  // Draws the face; focused when the button has the keyboard.
  virtual void DrawItem(wxDC& dc, const wxRect& rect, bool focused) = 0;
  // A click in client coordinates, before the button's command goes to the dialog.
  virtual void OnClicked(const wxPoint&) {}
 private:
  void OnPaint(wxPaintEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  void OnDialogKey(wxKeyEvent& event);
  void Press(const wxPoint& at);
  OddButtonRole m_role;
  wxPoint m_click{-1, -1};
};
