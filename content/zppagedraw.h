// Drawing tools: new path visuals on a page (lines, rectangles, ellipses, polygons) for the view's
// drawing tools and for the builders of appearance lists. A shape is left on the page with an undo
// record (type 44), left there without one, or taken off again and handed to the caller.
#pragma once
#include <cstdint>

#include "runtime/quad.h"
#include "runtime/zpmatrix.h"

struct ZPColour;
struct ZPGState;
struct ZPPage;
struct ZPVisual;

// A drawing request.
struct ZPDrawSpec {
  const ZPPoint* points;
  int32_t count;
  float width;           // line width
  const ZPColour* fill;  // NULL: no fill
  const ZPColour* stroke;
  int32_t paint;         // 15 stroke only, 6 fill only, 3 fill and stroke
  int32_t detached;      // 1: build the path outside the page's current group
  int32_t closed;
};

struct ZPPolygonRequest {
  const ZPPoint* points;
  int32_t count;
  ZPRect* box;              // receives the new path's box, or NULL
  ZPVisual* replace;        // a visual deleted from the page first, or NULL
  const ZPGState* gstate;   // or NULL
  int32_t record;           // 1 keep on the page and record undo, 0 take it off again
  const ZPColour* stroke;   // or NULL
  const ZPColour* fill;     // or NULL
  float width;              // used with stroke
  uint8_t closed;
  uint8_t smooth;
};

// Fills spec. The graphics state (or NULL) gives colours and width; a stroke colour given replaces
// its stroke and width, a fill colour given its fill. A colour counts when set and of a colour space
// (kind not 0). The paint type follows from the colours (black when there is none).
void zpDrawSpecInit(ZPDrawSpec* spec, const ZPGState* gstate, const ZPPoint* points, int32_t count, int detached,
                    int closed, const ZPColour* stroke, const ZPColour* fill, float width);
// The path of a request on the page. With record 1 and a label the path stays with an undo record
// of that label; with record 1 and no label it stays unrecorded; with record 0 it is taken off the
// page (no links) and the caller owns it as a visual of the page's pool. box (or NULL) takes its
// box. NULL for a NULL page, with 42 "NULL pointer to doc" / "NULL pointer to selection object",
// or with the path builder's error.
ZPVisual* zpPageDrawPath(ZPPage* page, const ZPDrawSpec* spec, const char* label, ZPRect* box, int record,
                         int smooth);
// A stroked line "add line" whose matrix records its angle; NULL (no error) when the two points
// coincide within 0.0005.
ZPVisual* zpPageDrawLine(ZPPage* page, float x0, float y0, float x1, float y1, const ZPGState* gstate, int record,
                         const ZPColour* stroke, const ZPColour* fill, float width);
// A closed rectangle; NULL (no error) for an empty rectangle. The width is a float so that this
// form stays apart from the content layer's filled-rectangle helper of the same name.
ZPVisual* zpPageDrawRect(ZPPage* page, const ZPRect* rect, const ZPGState* gstate, const char* label, int record,
                         const ZPColour* stroke, const ZPColour* fill, float width);
// The ellipse in the rectangle, "add ellipse"; NULL (no error) for an empty rectangle.
ZPVisual* zpPageDrawEllipse(ZPPage* page, const ZPRect* rect, const ZPGState* gstate, int record,
                            const ZPColour* stroke, const ZPColour* fill, float width);
// A polygon or polyline "add polygon" (smoothed when asked and the Smooth Lines preference is on).
ZPVisual* zpPageDrawPolygon(ZPPage* page, const ZPPolygonRequest* request);
// An open path through the points in the graphics state's colours, appended to the page's current
// group without undo (the visual to replace deleted first). NULL with 42 "NULL pointer to vis" when
// it cannot be made.
ZPVisual* zpPageAppendPath(ZPPage* page, const ZPPoint* points, int32_t count, ZPRect* box, ZPVisual* replace,
                           const ZPGState* gstate);
// A stroked line of width 1, off the page, linked as the visual's next visual.
ZPVisual* zpPageDrawLineAfter(ZPPage* page, ZPVisual* visual, float x0, float y0, float x1, float y1,
                              const ZPColour* stroke, const ZPColour* fill);
// A white-filled rectangle left on the page without undo. 0 or the error code.
int zpPageDrawWhiteBox(ZPPage* page, const ZPRect* rect);
// The 13 points of the ellipse in the rectangle: the start (top middle), then for each of the four
// arcs (through right, bottom, left and top middle) its two control points and its end.
void zpRectEllipsePoints(const ZPRect* rect, ZPPoint* out);
