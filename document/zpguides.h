// Ruler guides, the margin box and the grid of a page: the services the display list and page
// placement call.
#pragma once

struct ZPPage;
struct ZPVisual;

// Stretches a vertical guide line (guide bit 0x10) between the bottom and top of the page's CropBox,
// or a horizontal one (0x20) between its left and right, sets the guide's position value from the
// line and recomputes the path's quad. Nothing for other visuals.
void zpGuideRefit(ZPPage* page, ZPVisual* path);
// Empties the X, XLayers, Y and YLayers arrays of the page's DravikGuides resources (an X or Y value
// that is not an array is left).
void zpPageClearGuideArrays(ZPPage* page);
// Keeps the margin box off the page's display list.
void zpPageSetNoMarginBox(ZPPage* page);
