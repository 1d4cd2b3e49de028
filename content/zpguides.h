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

// ---- Stored guides -------------------------------------------------------------------------------
// A page's guides are kept in the DravikGuides category of its resources: X holds the positions of
// its vertical guides, Y those of its horizontal ones (points, the page's own unturned axes), and
// XLayers and YLayers hold for each guide its layer (an indirect reference) or null. They are no
// page content: the writer leaves them out of every content stream, so they never change what a
// page shows. A guide at 0 or below is neither shown nor snapped to.

// Stores value under name in DravikGuides of the page dictionary's own Resources (the record's
// resources when the dictionary has none), making the category when absent. 0 or the error code.
int zpPageSetGuideResource(ZPPage* page, const char* name, const ZPObj* value);
// Adds a guide through the point v on the displayed page: the vertical line x = v (AddGuideX) or
// the horizontal line y = v (AddGuideY) as the page is shown, stored as an X or a Y guide of the
// page's own axes as its quarter turns give; the page is counted as edited. 0 or the error code
// (DVK_ERR_INVALID_ARG for a position that is no finite number).
int zpPageAddGuideX(ZPPage* page, float v);
int zpPageAddGuideY(ZPPage* page, float v);
// The positions of the page's vertical (vertical != 0, X) or horizontal (Y) guides in array order,
// entries that are no numbers left out: up to capacity into out (which may be NULL for a count);
// the number there are. Reading never writes the resources.
int32_t zpPageGetGuides(ZPPage* page, int vertical, float* out, int32_t capacity);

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

// ---- Grid -------------------------------------------------------------------------------------
// The document's grid (spacing in points and divisions, zpDocGetGrid) is anchored at the page
// origin: main lines at every multiple of the spacing but 0, subdivision lines spacing / divisions
// apart between them. Like the guides it is no page content: it is only drawn by the view.
struct ZPGridLine {
  float at;          // x of a vertical line, y of a horizontal one (the page's own axes)
  uint8_t vertical;  // 1 vertical, 0 horizontal
  uint8_t main;      // 1 a main line, 0 a subdivision line
};
// No grid has more lines than this: a finer one over a large page is not drawn at all.
constexpr int32_t kZPGridMaxLines = 40000;
// The lines of a grid with the spacing and divisions that lie strictly inside box (horizontal lines
// from bottom to top, then vertical ones from left to right): up to capacity into out (which may
// be NULL for a count); the number there are, 0 for a spacing that is not above 0 or a grid of more
// than kZPGridMaxLines lines. Divisions below 1 count as 1.
int32_t zpGridLinesInBox(const ZPRect* box, float spacing, int32_t divisions, ZPGridLine* out, int32_t capacity);
// The document's grid over the page's CropBox, as zpGridLinesInBox.
int32_t zpPageGetGridLines(ZPPage* page, ZPGridLine* out, int32_t capacity);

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
