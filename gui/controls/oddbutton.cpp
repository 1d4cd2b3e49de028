// Owner-drawn buttons that keep their dialog role.
#include "gui/controls/oddbutton.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/toplevel.h>

OddButtonRole OddButtonRoleOf(int templateType) {
  OddButtonRole role;
  // Only the low four bits name the type, so 0x10001 gives 1. That becomes a push button with
  // isDefault set, while a radio type (4) leaves both flags 0.
  role.type = templateType & 0xF;
  if (role.type == ODD_BUTTON_DEFPUSH) {
    role.isDefault = 1;
    role.type = ODD_BUTTON_PUSH;
    role.pushButton = 1;
  } else if (role.type == ODD_BUTTON_PUSH) {
    role.pushButton = 1;
  }
  return role;
}

// A group box drops baseCode altogether. With ODD_CODE_BUTTON as the base, a default push button
// gives 0x2010 and a plain one 0x2020.
unsigned OddButtonDialogCode(const OddButtonRole& role, unsigned baseCode) {
  unsigned code = baseCode;
  if (role.type == ODD_BUTTON_RADIO || role.type == ODD_BUTTON_AUTORADIO) code |= ODD_CODE_RADIOBUTTON;
  else if (role.type == ODD_BUTTON_GROUPBOX) return ODD_CODE_STATIC;
  if (role.pushButton || role.isDefault) {
    // An owner-drawn button answers neither; the role it had decides.
    code &= ~(ODD_CODE_DEFPUSHBUTTON | ODD_CODE_UNDEFPUSHBUTTON);
    code |= role.isDefault ? ODD_CODE_DEFPUSHBUTTON : ODD_CODE_UNDEFPUSHBUTTON;
  }
  return code;
}

// Only isDefault moves; type and pushButton keep what the template gave, and a type other than the
// two push types changes nothing.
void OddButtonRestyle(OddButtonRole& role, int newType) {
  const int type = newType & 0xF;
  if (type == ODD_BUTTON_PUSH || type == ODD_BUTTON_DEFPUSH) role.isDefault = type == ODD_BUTTON_DEFPUSH;
}

COddButton::COddButton(wxWindow* parent, wxWindowID id, int templateType, const wxSize& size)
    : wxControl(parent, id, wxDefaultPosition, size, wxBORDER_NONE | wxWANTS_CHARS), m_role(OddButtonRoleOf(templateType)) {
  // wxAutoBufferedPaintDC in OnPaint requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &COddButton::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &COddButton::OnLeftDown, this);
  Bind(wxEVT_KEY_DOWN, &COddButton::OnKey, this);
  // DrawItem receives the focus state, so each focus change repaints. Skip() leaves wxWidgets its
  // own focus handling.
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { Refresh(false); e.Skip(); });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) { Refresh(false); e.Skip(); });
  // A default button takes Enter from anywhere in its dialog, as the dialog's own default does.
  if (wxWindow* top = wxGetTopLevelParent(parent)) top->Bind(wxEVT_CHAR_HOOK, &COddButton::OnDialogKey, this);
}

unsigned COddButton::GetDlgCode() const { return OddButtonDialogCode(m_role, ODD_CODE_BUTTON); }

void COddButton::SetButtonStyle(int type) {
  OddButtonRestyle(m_role, type);
  Refresh(false);
}

void COddButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxRect rect(GetClientSize());
  DrawItem(dc, rect, HasFocus());
}

// m_click is stored first, so OnClicked and the handlers of the command can both read it through
// GetLastClick().
void COddButton::Press(const wxPoint& at) {
  m_click = at;
  OnClicked(at);
  wxCommandEvent clicked(wxEVT_BUTTON, GetId());
  clicked.SetEventObject(this);
  ProcessWindowEvent(clicked);
}

void COddButton::OnLeftDown(wxMouseEvent& event) {
  if (AcceptsFocus()) SetFocus();
  Press(event.GetPosition());
}

void COddButton::OnKey(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_SPACE && m_role.pushButton) {
    Press(wxPoint(-1, -1));
    return;
  }
  event.Skip();
}

// Bound whatever the role at creation, because SetButtonStyle can make the button the default
// later. Keys not taken must be skipped, or the dialog's other controls would lose them.
void COddButton::OnDialogKey(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (m_role.isDefault && IsEnabled() && IsShownOnScreen() && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
      !event.HasAnyModifiers()) {
    Press(wxPoint(-1, -1));
    return;
  }
  event.Skip();
}
