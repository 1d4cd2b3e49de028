/*
 * Implements a flat, owner-painted push button. Mouse, focus and enable changes set two flags,
 * hover and pressed, and ask for a repaint; painting derives the frame, the one-pixel shift and
 * the caption colour from them. OnPaint works from back to front: background, frame, icon, then
 * caption, where the icon step narrows the rectangle left for the caption. A click is sent as an
 * ordinary wxEVT_BUTTON when the mouse is released inside a pressed button. The free functions
 * hold the layout and colour rules, so they work without a window.
 */
#include "gui/controls/buttonst.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/image.h>

// For an item of 100 x 24 at (0, 0) and a 16 x 16 icon, the icon goes to (3, 4) and the caption
// shrinks to x 19, width 81; without a caption the icon goes to (42, 4). The pressed shift moves
// only the icon here, since DrawTheText shifts the caption itself.
wxRect ButtonSTImageRect(bool hasCaption, const wxRect& item, wxRect& caption, bool pressed, int imageWidth,
                         int imageHeight) {
  wxRect image(item.x, item.y, imageWidth, imageHeight);
  if (hasCaption) {
    image.x = item.x + 3;
    caption.x += imageWidth + 3;
    caption.width -= imageWidth + 3;
  } else {
    image.x = item.x + (item.width - imageWidth) / 2;
  }
  image.y = item.y + (item.height - imageHeight) / 2;
  if (pressed) image.Offset(1, 1);
  return image;
}

// Pressed wins over hover. When the result is false, both outputs are left as they were.
bool ButtonSTFrameColours(bool drawBorder, bool pressed, bool hover, int& topLeft, int& bottomRight) {
  if (!drawBorder || !(pressed || hover)) return false;
  topLeft = pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
  bottomRight = pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW;
  return true;
}

// The result picks a background and text pair in m_crColors: state 1 stands for entries 2 and 3.
// Hover and pressed win over focus.
int ButtonSTColourState(bool hover, bool pressed, bool focused) { return hover || pressed ? 0 : focused ? 1 : 2; }

// No repaint is asked for, because the window does not exist until Create.
CButtonST::CButtonST() { SetDefaultColours(false); }

bool CButtonST::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size) {
  if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE)) return false;
  SetLabel(caption);
  // The paint handler covers the whole area itself; together with the empty erase handler this
  // avoids a separate erase that would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CButtonST::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, &CButtonST::OnEraseBackground, this);
  Bind(wxEVT_ENTER_WINDOW, &CButtonST::OnMouse, this);
  Bind(wxEVT_LEAVE_WINDOW, &CButtonST::OnMouse, this);
  Bind(wxEVT_MOTION, &CButtonST::OnMouse, this);
  Bind(wxEVT_LEFT_DOWN, &CButtonST::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CButtonST::OnMouse, this);
  Bind(wxEVT_LEFT_DCLICK, &CButtonST::OnMouse, this);
  // wxWidgets requires a window that captures the mouse to handle this event. The press is dropped
  // without a click.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_bPressed = false;
    CancelHover();
    Refresh();
  });
  Bind(wxEVT_KILL_FOCUS, &CButtonST::OnKillFocus, this);
  Bind(wxEVT_SYS_COLOUR_CHANGED, &CButtonST::OnSysColourChanged, this);
  // Sizes left at the default are filled from DoGetBestSize, which measures the label, so SetLabel
  // has to come earlier.
  SetInitialSize(size);
  return true;
}

// A 40 x 13 caption with a 16 x 16 icon asks for 68 x 24; a button with neither asks for the
// minimum, 24 x 24.
wxSize CButtonST::DoGetBestSize() const {
  wxSize text = GetLabel().empty() ? wxSize() : GetTextExtent(GetLabel());
  return wxSize(std::max(24, text.x + m_iconSize.x + 12), std::max(24, std::max(text.y, m_iconSize.y) + 8));
}

// The old icon, its greyed copy and its size are cleared together before anything is tested, so
// they always describe the same icon. An invalid icon is a valid way to remove the current one and
// returns 0.
int CButtonST::SetIcon(const wxIcon& icon) {
  m_icon = wxIcon();
  m_disabledIcon = wxBitmap();
  m_iconSize = wxSize();
  if (icon.IsOk()) {
    if (icon.GetWidth() <= 0 || icon.GetHeight() <= 0) {
      Refresh();
      return 1;
    }
    m_icon = icon;
    m_iconSize = wxSize(icon.GetWidth(), icon.GetHeight());
    wxBitmap bitmap;
    bitmap.CopyFromIcon(icon);
    // The greyed copy is made once here rather than at each paint.
    m_disabledIcon = wxBitmap(bitmap.ConvertToImage().ConvertToDisabled());
  }
  Refresh();
  return 0;
}

void CButtonST::HideBorder() {
  m_bDrawBorder = false;
  Refresh();
}

void CButtonST::DisableFlatFocus() {
  m_bDrawFlatFocus = false;
  Refresh();
}

// The desktop's tool-tips wrap long texts themselves; the toolkit sets no width of its own here.
void CButtonST::SetTooltipText(const wxString& text) { SetToolTip(text); }

// Even entries are backgrounds and odd ones text, in the order of the enum, so all three states
// start with the same pair.
void CButtonST::SetDefaultColours(bool redraw) {
  for (int i = 0; i < BTNST_MAX_COLORS; i++) m_crColors[i] = GetThemeColour(i % 2 == 0 ? COLOR_BTNFACE : COLOR_BTNTEXT);
  if (redraw) Refresh();
}

bool CButtonST::Enable(bool enable) {
  // The focus is read before the base call, since disabling the window can already take it away.
  const bool hadFocus = !enable && HasFocus();
  // The base returns false when the state does not change, and nothing more is needed then.
  if (!wxControl::Enable(enable)) return false;
  if (!enable) {
    // A disabled button never keeps the focus: it goes to the next tab stop, else the parent.
    if (hadFocus && !Navigate(wxNavigationKeyEvent::IsForward) && GetParent()) GetParent()->SetFocus();
    m_bPressed = false;
    CancelHover();
  }
  return true;
}

void CButtonST::SetHover(bool over) {
  // Motion events arrive in streams; only a real change repaints.
  if (m_bMouseOnButton == over) return;
  m_bMouseOnButton = over;
  Refresh();
}

void CButtonST::OnMouse(wxMouseEvent& event) {
  const wxEventType type = event.GetEventType();
  const bool inside = wxRect(GetClientSize()).Contains(event.GetPosition());
  if (type == wxEVT_LEAVE_WINDOW) {
    // While the mouse is captured, motion events go on arriving and keep the hover flag up to
    // date. This branch comes before the enabled test, so a disabled button can lose its hover
    // too.
    if (!HasCapture()) CancelHover();
    Refresh();
    return;
  }
  if (!IsEnabled()) return;
  if (type == wxEVT_ENTER_WINDOW || type == wxEVT_MOTION) {
    // Nothing changes while the button is held outside it.
    if (event.LeftIsDown() && !m_bMouseOnButton && !HasCapture()) return;
    SetHover(inside);
    // Dragging out of a held button lets it up, and dragging back in presses it again.
    if (HasCapture() && m_bPressed != inside) {
      m_bPressed = inside;
      Refresh();
    }
    return;
  }
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
    // A fast second click is a click too.
    SetFocus();
    m_bPressed = true;
    if (!HasCapture()) CaptureMouse();
    Refresh();
    return;
  }
  if (type == wxEVT_LEFT_UP) {
    // Read before the flag is cleared: releasing outside the button cancels the click.
    const bool click = m_bPressed && inside;
    m_bPressed = false;
    if (HasCapture()) ReleaseMouse();
    SetHover(inside);
    Refresh();
    if (click) {
      wxCommandEvent clicked(wxEVT_BUTTON, GetId());
      clicked.SetEventObject(this);
      // Sent last, with the capture released and the flags settled, so a handler may open a
      // dialog. Nothing after this touches the button.
      ProcessWindowEvent(clicked);
    }
  }
}

// Skip lets the toolkit's own focus handling run as well.
void CButtonST::OnKillFocus(wxFocusEvent& event) {
  event.Skip();
  CancelHover();
}

// The state colours are cached in m_crColors and must be fetched again; frame colours are looked
// up at each paint.
void CButtonST::OnSysColourChanged(wxSysColourChangedEvent& event) {
  event.Skip();
  SetDefaultColours(true);
}

void CButtonST::OnDrawBackground(wxDC& dc, const wxRect& item) {
  // The dialog's background, as the look gives it to the parent.
  const COLORREF background = GetDialogBackgroundColour(GetParent());
  const wxColour colour = background != CLR_INVALID ? ColourFromRef(background) : GetParent()->GetBackgroundColour();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(colour));
  dc.DrawRectangle(item);
}

void CButtonST::OnDrawBorder(wxDC& dc, const wxRect& item) {
  int topLeft = 0, bottomRight = 0;
  if (!ButtonSTFrameColours(m_bDrawBorder, m_bPressed, m_bMouseOnButton, topLeft, bottomRight)) return;
  const int right = item.GetRight(), bottom = item.GetBottom();
  dc.SetPen(wxPen(ColourFromRef(GetThemeColour(topLeft)), 1));
  dc.DrawLine(item.x, item.y, right, item.y);
  dc.DrawLine(item.x, item.y, item.x, bottom);
  dc.SetPen(wxPen(ColourFromRef(GetThemeColour(bottomRight)), 1));
  // DrawLine leaves out its end point, so right + 1 is needed to paint the bottom right corner. In
  // a 24 x 24 item this line covers columns 0 to 23, while the top one stops at 22.
  dc.DrawLine(item.x, bottom, right + 1, bottom);
  dc.DrawLine(right, item.y, right, bottom);
}

void CButtonST::DrawTheIcon(wxDC& dc, bool hasCaption, const wxRect& item, wxRect& caption) {
  // The call also narrows caption, which is passed by reference and goes back to OnPaint for the
  // text.
  const wxRect image = ButtonSTImageRect(hasCaption, item, caption, m_bPressed, m_iconSize.x, m_iconSize.y);
  if (IsEnabled())
    dc.DrawIcon(m_icon, image.GetTopLeft());
  else if (m_disabledIcon.IsOk())
    dc.DrawBitmap(m_disabledIcon, image.GetTopLeft(), true);
}

void CButtonST::DrawTheText(wxDC& dc, const wxString& text, const wxRect&, wxRect caption) {
  // caption is a copy, so the shift does not reach the caller.
  if (m_bPressed) caption.Offset(1, 1);
  dc.SetFont(GetFont());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  if (!IsEnabled()) {
    // Embossed: the highlight one pixel right and down, the shadow at the place itself.
    wxRect lower = caption;
    lower.Offset(1, 1);
    dc.SetTextForeground(ColourFromRef(GetThemeColour(COLOR_BTNHIGHLIGHT)));
    dc.DrawLabel(text, lower, wxALIGN_CENTRE);
    dc.SetTextForeground(ColourFromRef(GetThemeColour(COLOR_BTNSHADOW)));
    // Drawn second so that the shadow lies over the highlight where the two overlap.
    dc.DrawLabel(text, caption, wxALIGN_CENTRE);
    return;
  }
  const int state = ButtonSTColourState(m_bMouseOnButton, m_bPressed, HasFocus());
  // Text colours are the odd entries: normal, state 2, reads entry 5.
  dc.SetTextForeground(ColourFromRef(m_crColors[2 * state + 1]));
  dc.DrawLabel(text, caption, wxALIGN_CENTRE);
}

void CButtonST::OnPaint(wxPaintEvent&) {
  // A paint handler must create this object even if it draws nothing, or the area stays marked for
  // repainting on some platforms.
  wxPaintDC dc(this);
  const wxRect item(GetClientSize());
  wxRect caption = item;
  OnDrawBackground(dc, item);
  OnDrawBorder(dc, item);
  const wxString text = GetLabel();
  // The icon has to come before the text, because it moves the caption's left edge.
  if (m_icon.IsOk()) DrawTheIcon(dc, !text.empty(), item, caption);
  if (!text.empty()) DrawTheText(dc, text, item, caption);
}
