// Drawing of the on-page overlays. DrawHatchedRect and DrawOversetMarker draw marks that the paint
// handler keeps on the page. The others draw into the paint's off-screen buffer with an inverting
// raster operation, so that drawing the same overlay a second time erases it without repainting
// the page: "invert" makes every pixel its complement, "xor" makes it the complement of the
// pixel exclusive-or the pen colour (both undo themselves). Rectangles and points are in the
// buffer's view coordinates; a line leaves out its end point, as every line of the window's
// drawing does, so the corners of a closed outline are drawn once.
#pragma once
#include <cstdint>

#include "gui/view/orvalounekview_private.h"
#include "runtime/zpmatrix.h"

class wxDC;
class OCMemDC;

struct OverlayPoint {
  int32_t x = 0, y = 0;
};

// The rectangle (client pixels) outlined with the current pen and filled with a back-diagonal hatch
// of red 110, green 230, blue 255 on a transparent background.
void DrawHatchedRect(wxDC& dc, const ViewRect& rect);
// The red square outline of 9 pixels centred on the rectangle's right edge, a sixth of its height
// above its bottom (OverlayHandleMarkerRect): the box's text does not fit.
void DrawOversetMarker(wxDC& dc, const ViewRect& rect);

// The closed outline (left, top), (right, top), (right, bottom), (left, bottom), (left, top).
void MakeRectOutline(const ViewRect& rect, OverlayPoint points[5]);
// The closed outline of a quad stored bottom-left, top-left, top-right, bottom-right: its second,
// third, fourth and first corner and the second again, truncated.
void MakeQuadOutline(const ZPQuad& quad, OverlayPoint points[5]);
// The square of the handle marker: from int(c - 4) to int(c + 4) both ways (float arithmetic,
// truncated toward zero) round the point c on the right edge, (bottom - top) / 6 above the bottom.
ViewRect OverlayHandleMarkerRect(const ViewRect& rect);

// The quad's area inverted (corners plus 0.5, truncated; a pixel whose centre lies inside).
void InvertQuad(OCMemDC& dc, const ZPQuad& quad);
// The closed quad outline, xor pen red 80, green 200, blue 220.
void XorQuadOutline(OCMemDC& dc, const ZPQuad& quad);
// A line at y (truncated) from left - 1 to right + 1, pen as XorQuadOutline.
void XorHorizontalGuide(OCMemDC& dc, const ViewRect& rect, float y);
// A line at x (truncated) from bottom + 1 to top - 1, pen as XorQuadOutline.
void XorVerticalGuide(OCMemDC& dc, const ViewRect& rect, float x);
// The closed rectangle outline with a dotted pen (three pixels on, three off) of red 140, green
// 140, blue 190.
void XorDottedRect(OCMemDC& dc, const ViewRect& rect);
// A line between the points, inverted.
void InvertLine(OCMemDC& dc, OverlayPoint from, OverlayPoint to);
// The corners of the rotation triangle: p, then q - (width, 0) and q + (0, 6), where q is p turned
// by -angle degrees about centre, each turned back by +angle and rounded. A negative width puts the
// triangle on the other side of the point, whose start moves one pixel right.
void RotatedTriangleCorners(OverlayPoint p, OverlayPoint centre, int32_t width, double angle, OverlayPoint corners[3]);
// The filled rotation triangle inverted.
void InvertRotatedTriangle(OCMemDC& dc, OverlayPoint p, OverlayPoint centre, int32_t width, double angle);
// The handle marker's square outline (OverlayHandleMarkerRect), xor pen red 255.
void XorHandleMarker(OCMemDC& dc, const ViewRect& rect);
