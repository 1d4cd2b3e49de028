// Hit tests of paths, Bezier flattening for them, polylines, the span of a path along a line, smooth
// curves through points, and the page's ruling-line points.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct ZPPage;
struct ZPVisual;

// One Bezier curve of a list that subdivision grows in place.
struct ZPBezCurve {
  ZPPoint start;
  ZPPoint control1;
  ZPPoint control2;
  ZPPoint end;
  ZPRect bounds;              // top the largest y, bottom the smallest
  ZPBezCurve* next;
  uint8_t depth;              // halvings that made this node
};

// Subdivision never goes deeper than this (2^16 pieces per curve), so curves with NaN or huge
// coordinates, which never test flat, still end.
enum { ZP_BEZ_MAX_DEPTH = 16 };

// A zeroed node (dvkMalloc, tag "zpBezCurveCreate"); NULL with DVK_ERR_NO_MEMORY.
ZPBezCurve* zpBezCurveCreate();
// Frees a whole list.
void zpBezCurveFree(ZPBezCurve* list);
// kind 4: start and six values; 12 (v): the start is also control 1, values control 2 and end; 13
// (y): values control 1 and end, the end also control 2; 24: start, control 1 and control 2, no
// bounds. Bounds are computed for the others.
void zpBezCurveSet(ZPBezCurve* node, const ZPPoint* start, const float* values, uint8_t kind);
void zpBezCurveComputeBounds(ZPBezCurve* node);
// Flat when the midpoint of the controls is within tolerance of the curve's point at one half; a
// curve with a coordinate that is not finite never is.
int zpBezCurveIsFlat(const ZPBezCurve* node, float tolerance);
// De Casteljau at one half: the first half replaces the node, the second follows it. 0, or the
// allocator's error (the node stays whole).
int zpBezCurveSplit(ZPBezCurve* node);
// Splits every node until each is flat within 1.0 or at the depth limit; the number of nodes, or 0
// when a split could not allocate (the list stays usable).
int32_t zpBezCurveFlatten(ZPBezCurve* list);

// A polyline entry: a point and 1 when it starts a run.
struct ZPPolyPoint {
  float x;
  float y;
  int32_t start;
};

// The path as runs of points (curves flattened); with close, each run also ends at its start. A
// buffer of ZPPolyPoint entries and their count; NULL when there are none.
DVKBuffer* zpPathToPolyline(const ZPVisual* path, int32_t* count, int close);
// Whether the point lies within tolerance of an edge of a run.
int zpPolylineNearPoint(const ZPPolyPoint* points, int32_t count, const ZPPoint* point, float tolerance);
// Whether the point lies inside the runs by the paint type's rule (even-odd for 3, 6, 19, 21 and
// 23, nonzero otherwise); a path that does not fill is hit only on a crossing.
int zpPolylineContainsPoint(const ZPPolyPoint* points, int32_t count, const ZPPoint* point,
                            uint16_t paintType, int fills);
// Rotates points by degrees about a centre.
void zpPointsRotate(ZPPoint* points, int32_t count, const ZPPoint* centre, double angle);

// Whether a point hits a path at a view scale (tolerance min(5, 5 / scale), at least the drawing
// width for strokes).
int zpPathHitPoint(ZPVisual* path, const ZPPoint* point, float scale);
// Whether a rectangle hits a path.
int zpPathHitRect(ZPVisual* path, const ZPRect* rect);
// The leftmost and rightmost crossing of the path's closed outline with the line through point at
// angle degrees (edges grown by band when band > 0); 1 when there are two, else 0.
int zpPathGetSpanAtY(float* left, float* right, const ZPVisual* path, const ZPPoint* point, double angle,
                     float band);

// Replaces the path under construction by a smooth curve through the points (up to three: a
// polygon), closed when asked. 0, DVK_ERR_MISSING_ARGS for no points, or the allocator's error.
int zpPathBuildSmooth(ZPPage* page, const ZPPoint* points, int32_t count, int closed);
// The points adjusted so that consecutive curves (start, then control, control, end groups) join
// smoothly; a new dvkMalloc array (tag "smoothCurveCoords") the caller frees, *count updated.
ZPPoint* smoothCurveCoords(const ZPPoint* points, int32_t* count);

// The points of the page's ruling-line list (two per line) and their count. The list has no place
// in the page record yet and nothing fills it: NULL and 0.
ZPPoint* zpPageGetRulePoints(ZPPage* page, int32_t* count);
// Sets one point to (-1000000, -1000000); 19 for an index outside the list.
int zpPageEraseRulePoint(ZPPage* page, int32_t index);
