// The scan-line polygon filler with coverage at span ends, the rectangle shortcut, and thin lines
// (straight runs and anti-aliased lines). The algorithms write through a small table of paint
// routines, so that the render's clipped pixel writers, a glyph map or a test raster can receive
// them alike.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct RendStruct;
struct RipPoint;
struct ZPColour;

// Where the fillers' pixels go. Coordinates are device pixels with y up (the raster coordinates of
// the clipped pixel writers). coverage multiplies the object's opacity for that one pixel.
struct RipPaintOps {
  void* data;
  void (*pixel)(void* data, int32_t x, int32_t y, float coverage);
  void (*span)(void* data, int32_t x, int32_t y, int32_t count);
  void (*rect)(void* data, int32_t x0, int32_t x1, int32_t y0, int32_t y1);
  // The rows and columns that can receive pixels (inclusive); the fillers skip the rest without
  // walking it, so a polygon of huge extent costs no more than the visible rows.
  int32_t rowLow;
  int32_t rowHigh;
  int32_t colLow;
  int32_t colHigh;
  // A lone axis-aligned rectangle, and an axis-aligned thin segment, paint every pixel they touch
  // too, instead of taking rounded edges (the strokes of a path with a slanted segment).
  uint8_t touchRectangles = 0;
  // Rows the anti-aliasing filler cuts its polygons to when set (areaRowHigh >= areaRowLow), beyond
  // the rows that receive pixels: the same for every band of a page, so that an edge's coverage
  // does not depend on where a band ends.
  int32_t areaRowLow = 0;
  int32_t areaRowHigh = -1;
};

// While a path with a slanted segment is stroked, its thin axis-aligned segments paint every pixel
// their outline touches (per thread; the scope gives the previous setting back).
struct RipStrokeTouchScope {
  explicit RipStrokeTouchScope(bool touch);
  ~RipStrokeTouchScope();
  RipStrokeTouchScope(const RipStrokeTouchScope&) = delete;
  RipStrokeTouchScope& operator=(const RipStrokeTouchScope&) = delete;
  bool saved;
};

// One non-horizontal edge of a polygon.
struct RipEdge {
  float xTop;      // x at the higher y
  float yTop;      // the higher y
  float xBottom;
  float yBottom;
  uint8_t active;
  float x;         // current x
  float slope;     // change of x per row downwards
  int32_t direction;  // +1 when the edge runs downwards in point order, -1 otherwise
};

struct EdgeTable {
  RipEdge* edges;  // dvkMalloc "EdgeTable Edges"
  int32_t count;
  float yMax;      // largest yTop, starts at 0
  float yMin;      // smallest yBottom, starts at 1e11
};

// A node of the active edge list, kept sorted by current x.
struct RipActiveEdge {
  RipEdge* edge;
  RipActiveEdge* next;
};

struct RipSpan {
  float x;
  int32_t direction;
};

// Paint types filled by the even-odd rule (3, 6, 19, 21, 23); the others use non-zero winding.
int ripPaintTypeIsEvenOdd(int32_t paintType);

// Change of x per row downwards; 0 for a vertical edge.
float ripEdgeSlope(ZPPoint top, ZPPoint bottom);
// Inserts before the first edge whose x is greater, or equal within 0.0005 with an xBottom at least
// the new one's. Returns the list's new head.
RipActiveEdge* ripAETInsert(RipActiveEdge* list, RipActiveEdge* node);
// The spans of the active list in list order, sorted by x only when the list came out of order.
int32_t ripBuildSpanTable(const RipActiveEdge* list, RipSpan* spans);
int ripCompareSpanX(const void* a, const void* b);
// The edges of the polygon list; subpathEnds holds the indexes of the last points of all subpaths
// but the last, across which no edge runs. 0, or DVK_ERR_NO_MEMORY with the table empty.
int ripBuildEdgeTable(EdgeTable* table, int32_t count, const ZPPoint* points, const int32_t* subpathEnds,
                      int32_t subpathEndCount, int evenOdd);
void ripFreeEdgeTable(EdgeTable* table);

// Fills all subpaths of the list as one polygon set, whole pixels inside a span as one span and the
// two end pixels with their coverage. Points that are not finite or lie beyond ±2^30 fill nothing.
// 0, or DVK_ERR_NO_MEMORY (nothing drawn).
int ripFillPolygonsTo(const RipPaintOps* ops, int32_t count, const ZPPoint* points, const int32_t* subpathEnds,
                      int32_t subpathEndCount, int evenOdd);

// An axis-aligned rectangle from its four corners: rows p0.y and p3.y (p1.y when they coincide),
// columns p0.x and p1.x (p3.x when they coincide), rounded half away from zero and ordered. With a
// limit (not a clipping path) it is intersected with it and its right edge pulled in by one when it
// reaches the limit's. rowWise writes it span by span (a clip that is not a plain rectangle),
// redirect sends it whole to the rectangle routine unwidened.
void ripFillRectTo(const RipPaintOps* ops, const ZPPoint corners[4], const ZPRect* limit, int rowWise, int redirect);

// Thin lines: vertical and horizontal runs directly, everything else anti-aliased. Each segment
// leaves the pixel of its end point to the next one.
void ripDrawThinPolylineTo(const RipPaintOps* ops, int32_t count, const ZPPoint* points);
// A thin line of positive width (device pixels): each segment's outline, every pixel it touches,
// axis-aligned segments on rounded edges like rectangles; a line of width 0 is the one-pixel line.
void ripDrawThinOutlineTo(const RipPaintOps* ops, int32_t count, const ZPPoint* points, float width);
void ripDrawThinSegmentTo(const RipPaintOps* ops, ZPPoint a, ZPPoint b);
void ripDrawVerticalRunTo(const RipPaintOps* ops, int32_t x, float y, int32_t count);
void ripDrawAALineTo(const RipPaintOps* ops, ZPPoint a, ZPPoint b);

// The paint routines of a render: its clipped pixel writers, coverage scaling its opacity for one
// pixel, and the rows and columns of its clip rectangle (a glyph map, pattern cell or redirected
// drawing gets a wide fixed range instead).
RipPaintOps ripRenderPaintOps(RendStruct* rs, const ZPColour* colour);

// The same polygon set filled with anti-aliasing: AGG's scan-line rasteriser gives every pixel the
// share of it the polygons cover (by the even-odd or non-zero rule); runs covered whole go out as
// spans, the rest as pixels with their coverage. Points that are not finite or lie beyond ±2^30
// fill nothing. 0, or DVK_ERR_NO_MEMORY (nothing drawn).
int ripFillPolygonsAATo(const RipPaintOps* ops, int32_t count, const ZPPoint* points, const int32_t* subpathEnds,
                        int32_t subpathEndCount, int evenOdd);

// While the area of a path is filled (not the pieces of a stroke, a clip map or a placeholder), the
// render's polygon and rectangle fills take coverage on the devices that show grey levels (per
// thread; the scope gives the previous setting back).
struct RipAreaFillScope {
  explicit RipAreaFillScope(bool area);
  ~RipAreaFillScope();
  RipAreaFillScope(const RipAreaFillScope&) = delete;
  RipAreaFillScope& operator=(const RipAreaFillScope&) = delete;
  bool saved;
};
// Whether a fill of the render takes coverage now: inside an area fill, on the screen, file and
// memory devices (RGB, BGRA, RGBA, grey), not into a glyph map, clip map or offscreen target (a
// pattern cell). One-bit, dithered and mask devices keep whole pixels.
bool ripFillsWithCoverage(const RendStruct* rs);

// The render's entry points: the list's subpath ends and paint type come from the render.
void ripFillPolygons(RendStruct* rs, int32_t count, const RipPoint* points, const ZPColour* colour);
// Limited by the page's crop box in pixels outside target mode and Type 3 glyphs, else by the clip
// rectangle; a rectangle that is itself a clipping path is not limited.
void ripFillRect(RendStruct* rs, const ZPPoint corners[4], const ZPColour* colour);
// Thin strokes of the path being drawn: its line width in pixels decides between the one-pixel line
// (width 0, outline view, glyphs) and the outline of the thin line.
void ripDrawThinPolyline(RendStruct* rs, int32_t count, const ZPPoint* points, const ZPColour* colour);
void ripDrawThinSegment(RendStruct* rs, ZPPoint a, ZPPoint b, const ZPColour* colour);
void ripDrawAALine(RendStruct* rs, ZPPoint a, ZPPoint b, const ZPColour* colour);
