// The picker of a reference point: nine small squares at the corners, edge midpoints and centre of
// a rectangle, joined by a frame of lines; the chosen one is black. Squares are numbered 1 to 9
// row by row from the top left.
#pragma once
#include <wx/gdicmn.h>

#include "gui/controls/oddbutton.h"

// The nine 9 x 9 squares of a button's rectangle (index 0 is square 1); the middle row is placed
// from half the width, as the button is square.
void OriginSquares(const wxRect& item, wxRect out[9]);
// The square holding a client point, 1 to 9; 0 between them.
int OriginSquareAt(const wxRect squares[9], const wxPoint& point);

class COriginButton : public COddButton {
 public:
  COriginButton(wxWindow* parent, int origin, wxWindowID id = wxID_ANY);
  // The square under a screen point becomes the chosen one and its number is returned; 0 (the
  // choice kept) when the point lies on none.
  int SelectAtPoint(const wxPoint& screenPoint);
  void SetOrigin(int origin);
  int GetOrigin() const { return m_nSelected; }
  const wxRect* GetSquares() const { return m_squares; }

 protected:
  void DrawItem(wxDC& dc, const wxRect& rect, bool focused) override;

 private:
  wxRect m_squares[9];
  int m_nSelected = 5;
};
