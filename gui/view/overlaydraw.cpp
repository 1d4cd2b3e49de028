#include "gui/view/overlaydraw.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

void DrawHatchedRect(wxDC& dc, const ViewRect& rect) {
  const wxBrush oldBrush = dc.GetBrush();
  const int oldMode = dc.GetBackgroundMode();
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetBrush(wxBrush(wxColour(110, 230, 255), wxBRUSHSTYLE_BDIAGONAL_HATCH));
  dc.DrawRectangle(rect.left, rect.top, rect.Width() + 1, rect.Height() + 1);
  dc.SetBrush(oldBrush);
  dc.SetBackgroundMode(oldMode);
}

void DrawOversetMarker(wxDC& dc, const ViewRect& rect) {
  const wxPen oldPen = dc.GetPen();
  const wxBrush oldBrush = dc.GetBrush();
  const int32_t x = rect.right, y = rect.bottom - rect.Height() / 6;
  dc.SetPen(wxPen(*wxRED, 1));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(x - 4, y - 4, 8, 8);
  dc.SetPen(oldPen);
  dc.SetBrush(oldBrush);
}
