// Reading a path's segments without changing its paint: the callback walk that drawing and the
// content writer use, bounding boxes with stroke widening, quadrilaterals, per-subpath boxes,
// rotation, shape tests, and the geometry the underline finder uses.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct ZPPage;
struct ZPVisual;

// Callbacks of the walk, one per segment kind; each returns non-zero to go on and 0 to stop. A
// missing entry counts as going on.
struct ZPPathOps {
  int (*move)(const ZPPoint* point, void* data);
  int (*line)(const ZPPoint* point, void* data);
  int (*curve)(const ZPPoint* control1, const ZPPoint* control2, const ZPPoint* end, void* data);
  int (*curveY)(const ZPPoint* first, const ZPPoint* second, void* data);
  int (*curveV)(const ZPPoint* first, const ZPPoint* second, void* data);
  int (*rectangle)(const ZPPoint* corner1, const ZPPoint* corner2, void* data);
  int (*circle)(float cx, float cy, float radius, void* data);
  int (*twoPoint)(const ZPPoint* first, const ZPPoint* second, void* data);
  int (*close)(void* data, uint32_t valueCount);
  int (*end)(void* data);
};

// The values a segment kind needs; -1 for kinds every walk skips (a circle 3: its centre and
// radius; a closing segment none). A segment holding fewer values than its kind needs is skipped as
// well, so that no walk reads past a node.
int zpPathSegValuesNeeded(uint8_t kind);

// The segment count beyond which drawing and hit testing stop walking a path.
enum { ZP_PATH_DISPLAY_SEGMENT_LIMIT = 100000 };

// Walks every segment in order (a move that is the last segment is counted but not reported), then
// calls end. 1 when the walk reached the end, 0 when a callback stopped it (end not called). Every
// segment is reported, however many: the writer and copies use this walk.
int zpPathEnum(const ZPVisual* path, const ZPPathOps* ops, void* data);
// The same walk for drawing and hit testing: after limit counted segments it stops (trace "Skipping
// long path") and still calls end; returns 2 then.
int zpPathEnumLimited(const ZPVisual* path, const ZPPathOps* ops, void* data, int32_t limit);

// Bounding rectangle, widened by half the effective width (at least 0.5) for paths that stroke
// unless the thread's plain-box switch is on. All zero for a path without segments.
void zpPathComputeBBox(ZPRect* rect, const ZPVisual* path);
// Bounding quadrilateral in the path's own rotated frame; also sets the visual's quad and rectangle.
void zpPathComputeQuad(ZPQuad* quad, ZPVisual* path);
void zpPathComputeQuad(ZPVisual* path);
// The rotation of a path in degrees: the edit matrix's, or the angle of a single unrotated line
// unless it is within 0.01 of a multiple of 90; below 0.001 it is 0.
double zpPathGetRotation(const ZPVisual* path);
// One rectangle per subpath (a dvkMalloc block the caller frees) and its count; NULL when none.
ZPRect* zpPathComputeBBoxes(const ZPVisual* path, int32_t* count);
// Box of the segment p0 to p1 widened by halfWidth on both sides (zero for a missing point).
void zpSegmentBox(const ZPPoint* p0, const ZPPoint* p1, float halfWidth, ZPRect* rect);
// Rotates the points in place by degrees about (cx, cy); a move or circle only when a segment
// follows it.
void zpPathRotate(ZPVisual* path, double angle, float cx, float cy);
// Points as the rectangle test counts them: a curve 3, a v or y curve or two-point segment 2, a
// line 1, a move 1 unless last, a rectangle segment 5.
int32_t zpPathPointCount(const ZPVisual* path);
int zpPathHasCircle(const ZPVisual* path);

// Shape tests.
// An axis-parallel rectangle of non-zero width and height, visited in order around it.
int zpPathIsRectangle(const ZPVisual* path);
int zpPathIsHorizontalLine(const ZPVisual* path);
int zpPathIsVerticalLine(const ZPVisual* path);
int zpPathsShareY(const ZPVisual* a, const ZPVisual* b);
int zpPathsShareX(const ZPVisual* a, const ZPVisual* b);
// The two points of a two-segment path; 1 when it is one.
int zpPathGetLineEnds(const ZPVisual* path, ZPPoint* p0, ZPPoint* p1);
int zpPathIsStraight(const ZPVisual* path);
// (x1 - x0) / (y1 - y0); 1000 for a horizontal line; 0 for a missing point or the same point.
float zpLineInverseSlope(const ZPPoint* p0, const ZPPoint* p1);
int zpPathIsFullPageRect(ZPPage* page, const ZPVisual* path);
int zpPathPaintsPattern(const ZPVisual* v);
int zpPathStrokesPattern(const ZPVisual* v);
int zpPathHasTilingPattern(const ZPVisual* path);
int zpPathPriorFillIsPattern(const ZPVisual* path);
// Two copies of one outline after two moves (the rasteriser clears the clip mask for it).
int clipIsStrangeEmptyClip(const ZPVisual* path);
// The straight lines of runs that start at a move, each handed to the test; 31 as soon as the test
// gives 31, else 0. Without a test nothing is visited: DVK_ERR_INVALID_ARG.
typedef int (*ZPLineVisitor)(const ZPPoint* p0, const ZPPoint* p1, void* state);
int zpPathVisitLines(const ZPVisual* path, ZPLineVisitor test, void* state);

// Underline detection.
// The points of a path (ZPPoint entries; a circle gives its centre); NULL when it has none.
DVKBuffer* zpPathGetPoints(const ZPVisual* path, int32_t* count);
// Whether any point of a lies within 1 of any point of b.
int zpPointsShareAny(const ZPPoint* a, int32_t countA, const ZPPoint* b, int32_t countB);
// Whether a buffer of pointers holds the pointer.
int zpBufferHasPointer(const DVKBuffer* buffer, const void* pointer);
// Visuals that fill or stroke, groups descended.
int32_t zpPageCountPaintedVisuals(ZPPage* page);
// The page's too-complex flag. The flag has no place in the page record yet: nothing sets it, so the
// test answers 0 and setting it fails with "not available in this version".
int zpPageIsTooComplex(ZPPage* page);
int zpPageSetTooComplex(ZPPage* page, int on);
// The painting paths connected to a path (a buffer of ZPVisual pointers) and their count.
DVKBuffer* zpPathFindConnected(ZPPage* page, ZPVisual* path, int32_t* count);
// Every point of the path, rotated by minus angle (degrees) about the origin, in the rectangle
// within 0.5 (a circle by its box).
int zpRectHoldsPath(const ZPRect* rect, const ZPVisual* path, double angle);
int zpRectHoldsPaths(const ZPRect* rect, ZPVisual* const* paths, int32_t count, double angle);
