// Wide lines, joins, caps and dashes: the rasteriser's own stroker for lines wider than 1.49
// device pixels and for dashed lines of any width. Each segment of a device-space polyline is
// drawn as a filled quadrilateral, with caps at the open ends of a subpath and joins between
// consecutive segments; dashes cut each subpath into pieces drawn as polylines of their own.
// Failures to allocate record DVK_ERR_NO_MEMORY with a tag; the piece is left out and drawing goes
// on.
#pragma once
#include <cstdint>
#include "runtime/zpmatrix.h"

struct RendStruct;
struct RipPathState;
struct RipPoint;
struct ZPColour;

// Miter limit of the own stroker (miter length over width); the path's own limit is not used here.
constexpr float RIP_WIDE_MITER_LIMIT = 3.864f;

enum RipJoinKind : int32_t { RIP_JOIN_MITER = 0, RIP_JOIN_ROUND = 1, RIP_JOIN_BEVEL = 2 };
enum RipCapKind : int32_t { RIP_CAP_BUTT = 0, RIP_CAP_ROUND = 1, RIP_CAP_PROJECTING = 2 };

// The style handed to the polyline routine.
struct RipStrokeStyle {
  int32_t join;     // 0 miter, 1 round, anything else bevel
  uint32_t width;   // whole device pixels: line width x scale x, plus 0.5, truncated
  int32_t cap;      // 1 round, 2 projecting, anything else butt
  float flatness;   // curve tolerance of round caps
  float exact;      // the width in pixels before rounding, which the outlines use; 0: width
  uint8_t touch;    // axis-aligned segments paint every pixel they touch (the path has a slanted
                    // segment), else their sides lie on rounded pixel edges
};
// Half the width the outlines of a style are built with.
float ripStrokeHalfWidth(const RipStrokeStyle* style);

// The corners of one drawn segment from P0 to P1 with n the half-width normal: P0 + n, P0 - n,
// P1 - n, P1 + n, and corner 0 again (a closed quadrilateral).
struct RipSegmentQuad {
  ZPPoint corner[5];
};

// The outline of one cap: the two outer points of a projecting cap, or the flattened curve of a
// round cap (dvkMalloc; release with ripCapFree).
struct RipCap {
  ZPPoint* points;
  int32_t count;
};

// The style of a path state and a width in whole pixels (line width x render's x scale + 0.5).
RipStrokeStyle ripStrokeStyleOf(const RendStruct* rs, const RipPathState* state);

// Draws the device point list of a path as wide lines, subpath by subpath (the subpath ends the
// render holds), leaving out every point marked closing. pointCount comes from the state. 0, or
// DVK_ERR_NO_MEMORY when no scratch was left (pieces already drawn stay).
int ripStrokeWideList(RendStruct* rs, RipPathState* state, const ZPColour* colour, const RipPoint* points);
// One polyline of count device points.
int ripStrokePolyline(RendStruct* rs, const RipStrokeStyle* style, int32_t count, const ZPPoint* points,
                      const ZPColour* colour);
// Draws the segment (x0, y0) to (x1, y1) with the caps it needs and gives its corners in *quad.
// 0, or DVK_ERR_NO_MEMORY when a cap could not be built (the segment is then drawn without it).
int drawGenLine(RendStruct* rs, const RipStrokeStyle* style, const ZPColour* colour, float x0, float x1, float y0,
                float y1, int isFirst, int isLast, int closed, RipSegmentQuad* quad);

// Join between the previous segment's quad and the current one at the joint point (width >= 2).
void ripDrawJoin(RendStruct* rs, const RipStrokeStyle* style, const ZPColour* colour, const RipSegmentQuad* previous,
                 const RipSegmentQuad* current, ZPPoint joint);
void ripMiterJoin(RendStruct* rs, const RipStrokeStyle* style, const ZPColour* colour,
                  const RipSegmentQuad* previous, const RipSegmentQuad* current);
void ripBevelJoin(RendStruct* rs, const ZPColour* colour, const RipSegmentQuad* previous,
                  const RipSegmentQuad* current);
// 1 when the distance between the two miter points over the width is at most limit.
bool ripMiterWithinLimit(ZPPoint t1, ZPPoint t2, float width, float limit);

// The cap of one end from four points (two quad corners, then the same pushed out by h along the
// segment): the two outer points of a projecting cap, the flattened arc of a round cap. A cap
// with no points (count 0) for other caps, a zero scale, or DVK_ERR_NO_MEMORY.
int ripMakeCap(RendStruct* rs, const RipStrokeStyle* style, const ZPPoint four[4], RipCap* cap);
void ripCapFree(RipCap* cap);
// Segment and caps filled as one polygon; a null cap is an end without one.
void ripRoundCapsLine(RendStruct* rs, const RipCap* start, const RipCap* end, const RipSegmentQuad* quad,
                      const ZPColour* colour);
void ripProjectingCapsLine(RendStruct* rs, const RipCap* start, const RipCap* end, const RipSegmentQuad* quad,
                           const ZPColour* colour);

// The visual being drawn is a path with a non-empty dash array and a stroke is being drawn.
bool ripIsDashed(const RendStruct* rs, int stroke);
// 1 when the path was drawn dashed, 0 when it is not dashed (the caller strokes it solid).
// A failed allocation records DVK_ERR_NO_MEMORY and still answers 1 (the path was taken).
int ripStrokeDashed(RendStruct* rs, RipPathState* state, const ZPColour* colour, const RipPoint* points, int stroke);

// The dash walk: the scaled dash lengths and where the walk stands in them.
struct RipDashState {
  const float* lengths;  // device pixels, each at least 0.5
  int32_t count;
  int32_t index;         // current entry; even entries are dashes, odd ones gaps
  float remaining;       // what is left of the current entry
  float period;          // sum of the lengths
};
// Consumes the phase from entry 0 (a phase beyond the whole pattern wraps around it).
void ripDashStart(RipDashState* dash, float phase);
// Moves to the next entry, cyclically, with its full length.
void ripDashNext(RipDashState* dash);
// Walks the segment a to b, drawing the dash pieces; the state carries over to the next segment.
int ripDashSegment(RendStruct* rs, RipPathState* state, RipDashState* dash, const ZPColour* colour, ZPPoint a,
                   ZPPoint b);
// One subpath of count points (closing points already left out), starting again at the phase.
int ripDashPolyline(RendStruct* rs, RipPathState* state, RipDashState* dash, float phase, const ZPColour* colour,
                    int32_t count, const ZPPoint* points);
