// Ruler guides, the margin box and the grid of a page: the services the display list and page
// placement call.
#pragma once

#include <cstdint>

struct ZPDoc;
struct ZPObj;
struct ZPPage;
struct ZPPoint;
struct ZPQuad;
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

// ---- Snapping -------------------------------------------------------------------------------------
// Points and quadrilaterals are in the page's displayed orientation; the distance is the calling
// thread's snap distance (zpGetSnapDistance) unless given.
// The first guide of the array (in array order) above 0 and less than distance from a, with its
// index in *index (either may be NULL); a and -1 when none. A non-array gives a and -1.
float zpGuideArrayNearest(const ZPObj* array, float a, float distance, int32_t* index);
float zpPageNearestXGuide(ZPPage* page, float x, float distance);
float zpPageNearestYGuide(ZPPage* page, float y, float distance);
// Each coordinate onto the nearest line of the document's grid (spacing / divisions, anchored at
// the page origin) when it is closer than distance and not on it already. 1 when either moved.
int zpPageSnapToGrid(ZPPage* page, ZPPoint* point, float distance);
// x onto the margin box's left, then right edge; y onto its top, then bottom edge, each when within
// distance. 1 when either moved.
int zpPageSnapToMargins(ZPPage* page, ZPPoint* point, float distance);
// Guides (when the document shows them), else the margin box, else the grid (when the document
// snaps to it). 1 when the point moved; 0 for no page.
int zpPageSnapPoint(ZPPage* page, ZPPoint* point);
// zpPageSnapPoint on page n of the document (taken and given back for the call).
int zpDocSnapPoint(ZPDoc* doc, int32_t n, ZPPoint* point);
// When the document snaps to the grid or shows guides: tries the corners top-right, bottom-left,
// bottom-right, top-left (as moved so far); each corner that snaps moves the whole quadrilateral.
void zpPageSnapQuad(ZPPage* page, ZPQuad* quad);
