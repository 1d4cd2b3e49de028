// Drawing of the on-page marks that are not inverted: the paint handler draws them on the page.
#pragma once

#include "gui/view/orvalounekview_private.h"

class wxDC;

// The rectangle (client pixels) outlined with the current pen and filled with a back-diagonal hatch
// of red 110, green 230, blue 255 on a transparent background.
void DrawHatchedRect(wxDC& dc, const ViewRect& rect);
// The red square of about 8 pixels on the rectangle's right edge, a sixth of its height above its
// bottom: the box's text does not fit.
void DrawOversetMarker(wxDC& dc, const ViewRect& rect);
