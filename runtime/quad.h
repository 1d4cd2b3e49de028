// Rectangles, quadrilaterals and the quarter-turn mapping of pages.
//
// Most quadrilateral operations work in the quadrilateral's own frame: it is turned upright by
// minus its angle about the origin, computed on as a rectangle, and the result turned back.
// Outputs may be the same object as an input.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct DVKQuadSpace;

// Maps a quadrilateral in place from a page's own coordinates to its displayed ones.
typedef void (*DVKQuadMapper)(const DVKQuadSpace* space, ZPQuad* quad);

// Quarter-turn mapping of one page between its own (unrotated) and displayed coordinates.
struct DVKQuadSpace {
  float width;                    // width as displayed (media box height for 1 or 3 turns)
  float height;                   // height as displayed
  DVKQuadMapper quadMapper;       // dvkQuadMapTurn90/180/270, dvkQuadMapFlip, or null for no turn
  DVKQuadMapper innerQuadMapper;  // what dvkQuadMapFlip runs first
  uint8_t quarterTurns;           // 0 to 3: page rotation / 90
};

// Points and numbers.
// atan2(to.y − from.y, to.x − from.x), radians.
double dvkPointAngleTo(const ZPPoint* from, const ZPPoint* to);
// Degrees, with the near-horizontal rule of dvkQuadAngle; 0 when the points coincide.
double dvkPointAngleDegTo(const ZPPoint* from, const ZPPoint* to);
double dvkPointDistance(double x1, double y1, double x2, double y2);
double dvkPointDistanceTo(const ZPPoint* first, const ZPPoint* second);
double dvkPointDistanceSq(double x1, double y1, double x2, double y2);
// Both coordinates within 5e-4.
bool dvkPointEqual(const ZPPoint* first, const ZPPoint* second);
// |dx| < tolerance and |dy| < tolerance.
bool dvkPointsNear(const ZPPoint* first, const ZPPoint* second, double tolerance);
// |a/b − c/d| < 0.05; a zero divisor leaves its numerator undivided.
bool dvkRatiosEqual(double a, double b, double c, double d);
float dvkMinReal(float first, float second);
float dvkMaxReal(float first, float second);

// Rectangles. Where edges are included the comparisons are <= and >=.
void dvkRectNormalise(ZPRect* rect);
void dvkRectZero(ZPRect* rect);
// top == bottom or left == right (exact).
bool dvkRectIsEmpty(const ZPRect* rect);
// All four edges within 5e-4.
bool dvkRectEqual(const ZPRect* first, const ZPRect* second);
float dvkRectArea(const ZPRect* rect);
void dvkRectCentre(ZPPoint* out, const ZPRect* rect);
// left −= dx, right += dx, top += dy, bottom −= dy.
void dvkRectGrow(ZPRect* rect, float dx, float dy);
// Keeps the centre; width and height multiplied by factor.
void dvkRectScale(ZPRect* rect, float factor);
// Grows rect to include the point.
void dvkRectExtend(const ZPPoint* point, ZPRect* rect);
// Edgewise union, no normalisation.
void dvkRectUnion(ZPRect* out, const ZPRect* first, const ZPRect* second);
// As dvkRectUnion, but a single-point rectangle (top == bottom and left == right) is ignored;
// when both are single points out is left as it was.
void dvkRectUnionNonEmpty(ZPRect* out, const ZPRect* first, const ZPRect* second);
// Overlap with positive area; touching edges do not count.
bool dvkRectIntersects(const ZPRect* first, const ZPRect* second);
// 1 and the overlap when dvkRectIntersects, else 0 and an all-zero out.
int dvkRectIntersect(ZPRect* out, const ZPRect* first, const ZPRect* second);
// Vertical spans overlap, or horizontal spans overlap (strictly).
bool dvkRectsOverlap(const ZPRect* first, const ZPRect* second);
// first.bottom <= second.top and second.bottom <= first.top.
bool dvkRectsOverlapVert(const ZPRect* first, const ZPRect* second);
// second.left <= first.right and first.left <= second.right.
bool dvkRectsOverlapHorz(const ZPRect* first, const ZPRect* second);
// rect overlaps outer with positive area and sticks out of it by no more than tolerance.
bool dvkRectWithin(const ZPRect* rect, const ZPRect* outer, float tolerance);
// dvkRectWithin with tolerance 0.1.
bool dvkRectWithinTol(const ZPRect* rect, const ZPRect* outer);
// Whether inner lies vertically within outer, 1 unit allowed.
bool dvkRectVertWithin(const ZPRect* outer, const ZPRect* inner);
// False when the vertical spans are apart; otherwise true with percent (may be null) = overlap
// height × 100 / the smaller height, capped at 100, 0 for a zero smaller height.
bool dvkRectVertOverlapPercent(const ZPRect* first, const ZPRect* second, float* percent);
// Edges included.
bool dvkRectContainsPoint(const ZPRect* rect, const ZPPoint* point);
bool dvkRectHasPoint(const ZPRect* rect, const ZPPoint* point);
bool dvkRectIncludesPoint(const ZPRect* rect, const ZPPoint* point);
// Each axis on its own: the point lies no further than distance outside the edges.
bool dvkRectNearPoint(const ZPRect* rect, const ZPPoint* point, float distance);
// 0 inside; beside an edge the distance to that edge; in the diagonal regions the distance
// to the rectangle's centre.
double dvkRectDistanceToPoint(const ZPRect* rect, float x, float y);
// Smallest distance between two rectangles (touching side by side gives the corner distance).
double dvkRectGap(const ZPRect* first, const ZPRect* second);
// Gap or overlap depth of other relative to rect; flags (may be null): 0x01 other lies left
// (else 0x02), 0x04 above (else 0x08), 0x10 overlapping.
double dvkRectRelate(const ZPRect* rect, const ZPRect* other, int* flags);
// For each edge |first's| − |second's| <= 5.
bool dvkRectSizeWithin(const ZPRect* first, const ZPRect* second);
void dvkRectToQuad(ZPQuad* out, const ZPRect* rect);
// "l=.. t=.. r=.. b=.. w=.. h=.." in a per-thread buffer that the thread's next call overwrites.
const char* dvkRectToText(const ZPRect* rect);
void dvkRectTrace(const ZPRect* rect);
// Removes empty rectangles and later ones lying within earlier ones; returns the new count.
int dvkRectListSimplify(ZPRect* rects, int count);

// Quadrilaterals.
// Direction of the bottom edge in degrees, in [−179, 181); 0 for a null quadrilateral.
double dvkQuadAngle(const ZPQuad* quad);
double dvkQuadGetAngle(const ZPQuad* quad);
// Nothing for a null quadrilateral.
void dvkQuadOffset(ZPQuad* quad, float dx, float dy);
void dvkQuadBounds(ZPRect* out, const ZPQuad* quad);
// Replaces the quadrilateral by the axis-aligned one of its bounds.
void dvkQuadMakeUpright(ZPQuad* quad);
void dvkQuadOrderCorners(ZPQuad* quad);
// All eight coordinates exactly 0.
bool dvkQuadIsZero(const ZPQuad* quad);
// Centre and edge midpoints of the bounds in the own frame, turned back.
void dvkQuadCentre(ZPPoint* out, const ZPQuad* quad);
void dvkQuadTopMid(ZPPoint* out, const ZPQuad* quad);
void dvkQuadBottomMid(ZPPoint* out, const ZPQuad* quad);
void dvkQuadLeftMid(ZPPoint* out, const ZPQuad* quad);
void dvkQuadRightMid(ZPPoint* out, const ZPQuad* quad);
// Width and height in the own frame; either output may be null.
void dvkQuadGetSize(const ZPQuad* quad, float* width, float* height);
// Lengths of the top edge (corner 1 to 2) and the left edge (corner 1 to 0); either may be null.
void dvkQuadEdgeLengths(float* width, float* height, const ZPQuad* quad);
// Scales width and height about the centre in the own frame.
void dvkQuadScale(ZPQuad* quad, float sx, float sy);
// Moves the sides outwards by dx (left, right) and dy (bottom, top) in the own frame.
void dvkQuadInflate(ZPQuad* quad, float dx, float dy);
bool dvkQuadContainsPoint(const ZPQuad* quad, const ZPPoint* point);
bool dvkQuadNearPoint(const ZPQuad* quad, const ZPPoint* point, float distance);
// All corners of inner inside outer; false when either is null.
bool dvkQuadContainsQuad(const ZPQuad* inner, const ZPQuad* outer);
// Quadrilateral covering both: 1 when it keeps the common angle, 0 when it fell back to
// upright bounds. An all-zero operand is ignored.
int dvkQuadUnion(ZPQuad* out, const ZPQuad* first, const ZPQuad* second);
int dvkQuadUnionX(ZPQuad* out, const ZPQuad* first, const ZPQuad* second);
// Any edge of one crosses any edge of the other.
bool dvkQuadEdgesCross(const ZPQuad* first, const ZPQuad* second);
// Whether segment p1-p2 crosses segment p3-p4.
bool dvkSegmentsIntersect(const ZPPoint* p1, const ZPPoint* p2, const ZPPoint* p3, const ZPPoint* p4);
// The same, also writing the crossing point of the two lines to crossing (may be null).
bool dvkSegmentsCrossPoint(const ZPPoint* p1, const ZPPoint* p2, const ZPPoint* p3, const ZPPoint* p4,
                           ZPPoint* crossing);
// Quadrilateral around the segment, width/2 on each side and beyond each end.
void dvkSegmentToQuad(ZPQuad* out, const ZPPoint* start, const ZPPoint* end, float width);
// dvkRectRelate distance of other's bounds relative to quad's, both in quad's own frame.
double dvkQuadRelate(const ZPQuad* quad, const ZPQuad* other);
// dvkRectVertOverlapPercent in first's own frame; 0 when apart or either is null.
float dvkQuadVertOverlapPercent(const ZPQuad* first, const ZPQuad* second);

// Quad space: own = the page's unrotated coordinates, displayed = as shown.
// A null space leaves its argument unchanged in every one of these.
// Own to displayed; also mirrors x while dvkQuadMapFlip is the quad mapper.
void dvkQuadSpaceMapPoint(const DVKQuadSpace* space, ZPPoint* point);
// Maps (left, top) and (right, bottom) and takes their normalised bounds.
void dvkQuadSpaceMapRect(const DVKQuadSpace* space, ZPRect* rect);
void dvkQuadSpaceMapQuad(const DVKQuadSpace* space, ZPQuad* quad);
// Displayed to own, never mirrored; nothing for a null space.
void dvkQuadSpaceRotatePoint(const DVKQuadSpace* space, ZPPoint* point);
void dvkQuadSpaceRotateRect(const DVKQuadSpace* space, ZPRect* rect);
void dvkQuadSpaceRotateQuad(const DVKQuadSpace* space, ZPQuad* quad);
// Displayed to own for a direction.
void dvkQuadSpaceRotateVector(const DVKQuadSpace* space, ZPPoint* vector);
// left := width − old right, right := width − old left.
void dvkQuadSpaceFlipRect(const DVKQuadSpace* space, ZPRect* rect);

// The quad mappers.
void dvkQuadMapTurn90(const DVKQuadSpace* space, ZPQuad* quad);
void dvkQuadMapTurn180(const DVKQuadSpace* space, ZPQuad* quad);
void dvkQuadMapTurn270(const DVKQuadSpace* space, ZPQuad* quad);
// Runs the inner quad mapper, then mirrors every corner's x about the width.
void dvkQuadMapFlip(const DVKQuadSpace* space, ZPQuad* quad);
