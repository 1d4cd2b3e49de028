/*
 * Draws and runs the check box or radio button that stands in for a form field, and adds a check
 * list that keeps its selection events to itself. Free functions hold the rules for shape,
 * geometry, colour and click result, and need no window; the control feeds them its state and
 * paints or acts on what they return. Mouse and space key input both end in Click, which changes
 * the state first and then informs the partner, if one is set. Hover, pressed and check state are
 * plain fields, so handlers that change them ask for a repaint.
 */
#include "gui/controls/checksk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/listctrl.h>
#include <wx/renderer.h>

#include "runtime/ichar.h"

// Only a text of exactly one character can name a shape: "4" does, "44" falls through to the
// default for the kind of control.
int CheckSKShapeOf(const char* style, bool toggles) {
  if (style && style[0] && !style[1]) {
    switch (style[0]) {
      case '4': return CHECKSK_TICK;
      case 'l': return CHECKSK_DOT;
      case '8': return CHECKSK_CROSS;
      case 'u': return CHECKSK_DIAMOND;
      case 'n': return CHECKSK_SQUARE;
      case 'H': return CHECKSK_STAR;
      default: break;
    }
  }
  return toggles ? CHECKSK_TICK : CHECKSK_DOT;
}

// For an inner rectangle of 18 by 18 at (1, 1), the tick gets round(14.4) = 14 and starts at 1 +
// (18 - 14) / 2 = 3; a dot gets round(10.8) = 11 and starts at 1 + 7 / 2 = 4. The minimum of 1
// keeps a tiny field from giving an empty square.
wxRect CheckSKMarkSquare(int shape, const wxRect& inner, bool pressed) {
  const int w = inner.width, h = inner.height;
  const double factor = shape == CHECKSK_TICK ? 0.8 : 0.6;
  const int s = std::max(1, int(std::lround(factor * std::min(w, h))));
  wxRect square(inner.x + (w - s) / 2, inner.y + (h - s) / 2, s, s);
  if (pressed) square.Offset(1, 1);
  return square;
}

// The table holds fractions of the square's side, so the tick scales with it; only the width is
// read, as the mark square has equal sides. In a square of 14 at (3, 3) the second point is
// (round(5.254), round(8.852)) = (5, 9). The first point is repeated at the end to close the
// outline.
std::vector<wxPoint> CheckSKTickPoints(const wxRect& square) {
  static constexpr float kTick[6][2] = {{0, 0.582f}, {0.161f, 0.418f}, {0.329f, 0.648f},
                                        {0.859f, 0},  {1, 0.172f},       {0.329f, 1}};
  const float s = static_cast<float>(square.width);
  std::vector<wxPoint> points;
  for (const auto& p : kTick)
    points.emplace_back(int(std::lround(s * p[0] + static_cast<float>(square.x))),
                        int(std::lround(s * p[1] + static_cast<float>(square.y))));
  points.push_back(points.front());
  return points;
}

// With a width of 20, R is 10 and r is 4, so the right half gets x offsets 0, 2, 9, 3, 5, 0 and y
// offsets -10, -3, -3, 1, 8, 4.
std::vector<wxPoint> CheckSKStarPoints(const wxRect& square) {
  const int left = square.x, top = square.y, right = square.x + square.width, bottom = square.y + square.height;
  const int cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double R = 0.5 * square.width, r = 0.4 * R;
  const double pi = std::acos(-1.0);
  const double s36 = std::sin(pi / 5), c36 = std::cos(pi / 5), s72 = std::sin(2 * pi / 5), c72 = std::cos(2 * pi / 5);
  // The right half from the top clockwise to the bottom; offsets truncated towards zero.
  const int dx[6] = {0, int(r * s36), int(R * s72), int(r * s72), int(R * s36), 0};
  const int dy[6] = {-int(R), -int(r * c36), -int(R * c72), int(r * c72), int(R * c36), int(r)};
  std::vector<wxPoint> points;
  for (int i = 0; i < 6; i++) points.emplace_back(cx + dx[i], cy + dy[i]);
  // The left half mirrors the right one from bottom to top. Indexes 0 and 5 lie on the axis and
  // are left out, which makes 6 + 4 = 10 points without duplicates.
  for (int i = 4; i >= 1; i--) points.emplace_back(cx - dx[i], cy + dy[i]);
  return points;
}

// NaN, infinity, zero and negative widths give 0, and so does 0.5; OnPaint takes 0 to mean no
// border. The finite test comes first because converting such values to int is undefined.
int CheckSKPenWidth(float borderWidth) { return std::isfinite(borderWidth) && borderWidth > 0 ? int(borderWidth) : 0; }

// A COLORREF holds red in its lowest byte, then green, then blue. A channel of 200 becomes 140.
COLORREF DarkenColour(COLORREF c) {
  auto dark = [](unsigned v) { return static_cast<unsigned>(int(std::lround(v * 0.7))); };
  return RGB(dark(c & 0xFF), dark((c >> 8) & 0xFF), dark((c >> 16) & 0xFF));
}

// Any state other than 0 counts as checked: a check box goes from 2 to 0, while a checked radio
// button keeps its 2 and leaves its group alone.
CheckSKClick CheckSKClickResult(bool toggles, int state) {
  if (toggles) return {state ? 0 : 1, false};
  if (state) return {state, false};
  return {1, true};
}

// ---- CCheckSK ------------------------------------------------------------------------------------

bool CCheckSK::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS))
    return false;
  // The buffered paint DC in OnPaint needs this style; it also stops the system from erasing the
  // background first, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CCheckSK::OnPaint, this);
  Bind(wxEVT_MOTION, &CCheckSK::OnMouse, this);
  Bind(wxEVT_LEAVE_WINDOW, &CCheckSK::OnMouse, this);
  Bind(wxEVT_LEFT_DOWN, &CCheckSK::OnMouse, this);
  Bind(wxEVT_LEFT_DCLICK, &CCheckSK::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CCheckSK::OnMouse, this);
  // Once the capture is lost, the button's release may go to another window, so the press is
  // dropped here without a click.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_bPressed = false;
    Refresh();
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    Refresh();
    e.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    Refresh();
    e.Skip();
  });
  // Other keys, and space with a modifier, are skipped so that normal key handling still sees
  // them.
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_SPACE && !e.HasAnyModifiers()) Click();
    else e.Skip();
  });
  SetInitialSize(size);
  return true;
}

// Sets the shape without a repaint. A null style leaves the text empty, which selects the default
// shape.
void CCheckSK::SetCheckStyle(bool toggles, const char16_t* style) {
  m_bToggles = toggles;
  char text[99] = "";
  if (style) istrtoUTF8(text, sizeof text, reinterpret_cast<const ichar*>(style));
  m_nShape = CheckSKShapeOf(text, toggles);
}

// Does not inform the partner, so code can set the state without a store; only Click reports back.
void CCheckSK::SetCheck(int state) {
  m_nCheck = state;
  Refresh();
}

// The order matters: the new state is in place before the partner is called, so GetCheck already
// gives it, and the other buttons are cleared before this one is stored. Clicking a radio button
// that is already checked clears nothing but still stores.
void CCheckSK::Click() {
  const CheckSKClick result = CheckSKClickResult(m_bToggles, m_nCheck);
  m_nCheck = result.state;
  if (result.clearOthers && m_pPartner) m_pPartner->ClearOtherButtons();
  Refresh();
  if (m_pPartner) m_pPartner->StoreCheckState();
}

void CCheckSK::EndHover() {
  m_bHover = false;
  Refresh();
}

void CCheckSK::OnMouse(wxMouseEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEAVE_WINDOW) {
    if (m_bHover) EndHover();
    event.Skip();
    return;
  }
  if (type == wxEVT_MOTION) {
    // A drag that began elsewhere must not light up the control while the button is held.
    if (event.LeftIsDown() && !m_bHover) return;
    const wxPoint screen = ClientToScreen(event.GetPosition());
    // While the mouse is captured, motion arrives from outside the control too, so the window
    // really under the pointer is looked up instead of relying on the event.
    if (wxFindWindowAtPoint(screen) == this) {
      if (m_pPartner) m_pPartner->ShowFieldTip(screen);
      if (!m_bHover) {
        m_bHover = true;
        Refresh();
      }
    } else if (m_bHover) {
      EndHover();
    }
    event.Skip();
    return;
  }
  // The second press of a quick pair arrives as a double click; treating it as a press lets two
  // fast clicks toggle twice.
  if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
    SetFocus();
    m_bPressed = true;
    if (!HasCapture()) CaptureMouse();
    Refresh();
    return;
  }
  if (type == wxEVT_LEFT_UP) {
    // The press is remembered before it is reset. Capture is released before Click, so the partner
    // runs without it, and letting go outside the control cancels the click.
    const bool was = m_bPressed;
    m_bPressed = false;
    if (HasCapture()) ReleaseMouse();
    Refresh();
    if (was && wxRect(GetClientSize()).Contains(event.GetPosition())) Click();
  }
}

void CCheckSK::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxRect item(GetClientSize());
  // The parent's colour shows at the corners that the rounded hover face leaves uncovered.
  dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : *wxWHITE));
  dc.Clear();
  const bool disabled = !IsEnabled();
  const bool focused = HasFocus();
  if (m_bHover) {
    const wxColour face = ColourFromRef(GetThemeColour(COLOR_BTNFACE));
    dc.SetPen(wxPen(face, 1));
    dc.SetBrush(wxBrush(face));
    dc.DrawRoundedRectangle(item, 2);
  } else {
    const int width = CheckSKPenWidth(m_fBorderWidth);
    dc.SetPen(width > 0 ? wxPen(ColourFromRef(m_crBorder), width) : *wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ColourFromRef(m_crBackground)));
    dc.DrawRectangle(item);
  }
  wxRect inner = item;
  inner.Deflate(1);
  if (focused) wxRendererNative::Get().DrawFocusRect(this, dc, inner);
  if (!m_nCheck || inner.width <= 0 || inner.height <= 0) return;
  const wxRect sq = CheckSKMarkSquare(m_nShape, inner, m_bPressed);
  const wxColour mark = ColourFromRef(m_crMark);
  if (m_nShape == CHECKSK_TICK) {
    dc.SetPen(wxPen(mark, 1));
    dc.SetBrush(wxBrush(mark));
    const std::vector<wxPoint> points = CheckSKTickPoints(sq);
    dc.DrawPolygon(int(points.size()), points.data());
    return;
  }
  // The cross consists of two lines, so only the pen affects it; the closed shapes are filled with
  // the brush.
  dc.SetPen(wxPen(*wxBLACK, m_nShape == CHECKSK_CROSS ? 3 : 1));
  dc.SetBrush(wxBrush(disabled ? ColourFromRef(GetThemeColour(COLOR_BTNSHADOW)) : mark));
  const int l = sq.x, t = sq.y, r = sq.x + sq.width, b = sq.y + sq.height;
  switch (m_nShape) {
    case CHECKSK_DOT:
      dc.DrawEllipse(sq);
      break;
    case CHECKSK_CROSS:
      dc.DrawLine(l, t, r, b);
      dc.DrawLine(r, t, l, b);
      break;
    case CHECKSK_DIAMOND: {
      const wxPoint p[4] = {{(l + r) / 2, t}, {l, (t + b) / 2}, {(l + r) / 2, b}, {r, (t + b) / 2}};
      dc.DrawPolygon(4, p);
      break;
    }
    case CHECKSK_SQUARE:
      dc.DrawRectangle(sq);
      break;
    case CHECKSK_STAR: {
      const std::vector<wxPoint> points = CheckSKStarPoints(sq);
      dc.DrawPolygon(int(points.size()), points.data());
      break;
    }
    default:
      break;
  }
}

// ---- CCheckListCtrl --------------------------------------------------------------------------------

bool CCheckListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  if (!CBCGPListCtrlStyled::Create(parent, id, pos, size, style)) return false;
  // Item changes stay with the list: the dialog reads the checks when it closes.
  auto keep = [](wxListEvent&) {};
  // A handler that does not call Skip ends the event here, so the parent window is not told of
  // these changes.
  Bind(wxEVT_LIST_ITEM_SELECTED, keep);
  Bind(wxEVT_LIST_ITEM_DESELECTED, keep);
  Bind(wxEVT_LIST_ITEM_FOCUSED, keep);
  return true;
}
