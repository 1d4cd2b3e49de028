// What the page thumbnail list and the portfolio list draw alike in a picture cell: the drop
// shadow beside the picture and the place of the label under it.
#pragma once
#include <array>

#include <wx/gdicmn.h>

class wxDC;

// The drop shadow of a picture: a strip dx wide on its right, from dy under its top to its bottom,
// and a strip dy high along its bottom, from dx right of its left to dx past its right, so that the
// two meet in the corner.
std::array<wxRect, 2> ThumbnailShadowRects(const wxRect& picture, int dx, int dy);
// Draws that shadow in black.
void DrawThumbnailShadow(wxDC& dc, const wxRect& picture, int dx, int dy);
// Where a label of the text's size goes: centred on the cell, its top gap under the picture.
wxRect ThumbnailLabelRect(const wxRect& cell, const wxRect& picture, const wxSize& text, int gap);
