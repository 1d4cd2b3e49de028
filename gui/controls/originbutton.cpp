// The reference-point picker.
#include "gui/controls/originbutton.h"

#include <wx/dc.h>
#include <wx/renderer.h>
#include <wx/settings.h>

void OriginSquares(const wxRect& item, wxRect out[9]) {
  // GetRight() and GetBottom() are inclusive, so 1 is added to get the outer edges. For a 36 x 36
  // item at 0,0, h is 18 and both xs and ys are {0, 14, 27}.
  const int l = item.GetLeft(), t = item.GetTop(), r = item.GetRight() + 1, b = item.GetBottom() + 1;
  const int h = item.GetWidth() / 2;
  const int xs[3] = {l, l + h - 4, r - 9};
  const int ys[3] = {t, t + h - 4, b - 9};
  for (int i = 0; i < 9; i++) out[i] = wxRect(xs[i % 3], ys[i / 3], 9, 9);
}

// Returns the index plus one, which leaves 0 free to mean a miss.
int OriginSquareAt(const wxRect squares[9], const wxPoint& point) {
  for (int i = 0; i < 9; i++)
    if (squares[i].Contains(point)) return i + 1;
  return 0;
}

COriginButton::COriginButton(wxWindow* parent, int origin, wxWindowID id)
    : COddButton(parent, id, ODD_BUTTON_PUSH, parent->FromDIP(wxSize(36, 36))), m_nSelected(origin) {
  // Filled here so that SelectAtPoint can hit-test before the first paint.
  OriginSquares(wxRect(GetClientSize()), m_squares);
}

void COriginButton::SetOrigin(int origin) {
  if (origin < 1 || origin > 9) return;
  m_nSelected = origin;
  Refresh(false);
}

int COriginButton::SelectAtPoint(const wxPoint& screenPoint) {
  const int hit = OriginSquareAt(m_squares, ScreenToClient(screenPoint));
  if (hit == 0) return 0;
  m_nSelected = hit;
  Refresh(false);
  return hit;
}

void COriginButton::DrawItem(wxDC& dc, const wxRect& rect, bool focused) {
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  // Recomputed from the painted rectangle, so the squares that take clicks are the squares on
  // screen.
  OriginSquares(rect, m_squares);
  dc.SetPen(*wxBLACK_PEN);
  for (int i = 0; i < 9; i++) {
    dc.SetBrush(i + 1 == m_nSelected ? *wxBLACK_BRUSH : *wxWHITE_BRUSH);
    dc.DrawRectangle(m_squares[i]);
  }
  // The frame: along the top and bottom rows and down the outer columns, between the squares.
  const wxRect* s = m_squares;
  // Rows start at indexes 0 and 6. The offset 4 is the middle pixel of a 9-pixel square, and each
  // line runs only across the gap: from x 9 to 14 in the 36-pixel case.
  for (int row : {0, 6}) {
    const int y = s[row].GetTop() + 4;
    dc.DrawLine(s[row].GetRight() + 1, y, s[row + 1].GetLeft(), y);
    dc.DrawLine(s[row + 1].GetRight() + 1, y, s[row + 2].GetLeft(), y);
  }
  for (int column : {0, 2}) {
    const int x = s[column].GetLeft() + 4;
    dc.DrawLine(x, s[column].GetBottom() + 1, x, s[column + 3].GetTop());
    dc.DrawLine(x, s[column + 3].GetBottom() + 1, x, s[column + 6].GetTop());
  }
  // Drawn last, or the squares would cover it.
  if (focused) wxRendererNative::Get().DrawFocusRect(this, dc, rect);
}
