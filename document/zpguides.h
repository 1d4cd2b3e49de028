// Ruler guides, the margin box and the grid of a page: the services the display list and page
// placement call.
#pragma once

struct ZPPage;
struct ZPRect;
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

// ---- Margins ------------------------------------------------------------------------------------
// The page dictionary's Margins array holds the margin widths [left bottom right top], measured
// inward from the CropBox in the page's own axes; absent means none.
// The widths into *widths (left margin as left, ...; zeros when the page has none or they cannot be
// read). Reading never writes the array.
void zpPageGetMargins(ZPPage* page, ZPRect* widths);
// Stores the widths (the array is made when absent). 0 or the error code: DVK_ERR_INVALID_ARG for a
// negative or non-finite width.
int zpPageSetMargins(ZPPage* page, const ZPRect* widths);
// The CropBox inset by the margins; a margin box narrower or lower than nothing takes the CropBox's
// sides in that direction.
void zpPageGetMarginBox(ZPPage* page, ZPRect* out);
