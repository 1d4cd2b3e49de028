/*
 * Works out where the pieces around a thumbnail go and paints its shadow from those rectangles.
 */
#include "gui/features/ui/thumbnailcell.h"

#include <wx/dc.h>

std::array<wxRect, 2> ThumbnailShadowRects(const wxRect& picture, int dx, int dy) {
  const int right = picture.x + picture.width, bottom = picture.y + picture.height;
  // A 100 x 80 picture at (10, 10) with dx and dy of 2 gives the strips (110, 12, 2, 78) and (12,
  // 90, 100, 2).
  return {wxRect(right, picture.y + dy, dx, std::max(0, picture.height - dy)),
          wxRect(picture.x + dx, bottom, picture.width, dy)};
}

void DrawThumbnailShadow(wxDC& dc, const wxRect& picture, int dx, int dy) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(*wxBLACK_BRUSH);
  for (const wxRect& strip : ThumbnailShadowRects(picture, dx, dy))
    if (!strip.IsEmpty()) dc.DrawRectangle(strip);
}

wxRect ThumbnailLabelRect(const wxRect& cell, const wxRect& picture, const wxSize& text, int gap) {
  return wxRect(cell.x + cell.width / 2 - text.x / 2, picture.y + picture.height + gap, text.x, text.y);
}
