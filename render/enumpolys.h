// Path enumeration and flattening: a path visual or a glyph outline walked segment by segment into
// one list of points in page space, curves flattened, subpath ends and closing points marked, then
// mapped to device pixels for the fillers and strokers.
#pragma once
#include <cstdint>
#include "content/zppath_geom.h"
#include "runtime/zpmatrix.h"

struct DVKBuffer;
struct RendStruct;
struct ZPColour;
struct ZPFont;
struct ZPVisual;

// One record of the point list.
struct RipPoint {
  float x;
  float y;
  int32_t subpathEnd;  // 1 on the last point of a subpath that another follows
  int32_t closing;     // 1 on a point added only to close a subpath for filling (never stroked)
};

// The result of flattening one curve (dvkMalloc "DrawList" or "Unrendered curve"; free with
// ripDrawListFree).
struct DrawList {
  ZPPoint* points;
  int32_t count;
};

// The state of one path walk.
struct RipPathState {
  RendStruct* render;
  DVKBuffer* points;    // RipPoint records; emptied, not freed, between paths
  int32_t pointCount;
  ZPPoint current;
  ZPPoint subpathStart;
  int32_t movePending;
  int32_t subpathCount;
  int32_t hasCircle;
  int32_t fill;
  uint8_t devicePoints;
  float lineWidth;
  float lineWidthPx;
  int32_t cap;
  int32_t join;
  float flatness;
  // A stroked segment of the path (a flattened curve's too) runs along neither axis: its axis-aligned
  // segments then paint every pixel their outline touches, as the readers do, rather than keep
  // their sides on rounded pixel edges. Set from the device points before stroking.
  uint8_t slanted;
  float scaleY;
  float scaleX;
  float relScale;
  ZPPoint relCurrent;
  float glyphScaleX;
  float glyphScaleY;
  ZPMatrix glyphMatrix;
  uint8_t relaidOut;
  // What the walk reads of the render, copied at set-up so the callbacks need nothing else.
  ZPMatrix pageMatrix;
  ZPRect clipRect;       // device pixels, y up
  uint8_t clipEmpty;
  uint8_t glyphCacheMode;
  // The circle that ended the walk (drawn as one filled disc).
  float circleX;
  float circleY;
  float circleRadius;
};

// Integer device point.
struct RipDevicePoint {
  int32_t x;
  int32_t y;
};

// Zeroes the state and sets it up for a walk into buffer with the given page matrix, scales and
// clip rectangle (pixels; clipEmpty when nothing can be drawn); relScale 1.
void ripPathStateSetup(RipPathState* state, DVKBuffer* buffer, const ZPMatrix* pageMatrix, float scaleX, float scaleY,
                       const ZPRect* clipRect, int clipEmpty, int glyphCacheMode);

// The absolute callbacks (paths and Type 3 glyphs) and the relative ones (charstring outlines).
extern const ZPPathOps ripAbsolutePathOps;
extern const ZPPathOps ripRelativePathOps;
int enumMoveTO(const ZPPoint* p, void* state);
int enumLineTO(const ZPPoint* p, void* state);
int enumCurveTO(const ZPPoint* c1, const ZPPoint* c2, const ZPPoint* e, void* state);
int enumYCurveTO(const ZPPoint* c1, const ZPPoint* e, void* state);
int enumVCurveTO(const ZPPoint* c2, const ZPPoint* e, void* state);
int enumRectTO(const ZPPoint* a, const ZPPoint* b, void* state);
int enumCircleTO(float cx, float cy, float r, void* state);
int enumQuadTO(const ZPPoint* c, const ZPPoint* e, void* state);
int enumClosePath(void* state, uint32_t valueCount);
int enumRelMoveTO(const ZPPoint* d, void* state);
int enumRelLineTO(const ZPPoint* d, void* state);
int enumRelCurveTO(const ZPPoint* d1, const ZPPoint* d2, const ZPPoint* d3, void* state);
int enumRelQuadTO(const ZPPoint* d1, const ZPPoint* d2, void* state);
int enumRelClosePath(void* state, uint32_t valueCount);

// Appends n records with the closing mark; DVK_ERR_NO_MEMORY when the buffer cannot grow.
int enumAddPoints(RipPathState* state, int32_t n, const ZPPoint* points, int32_t closing);
RipPoint* ripPathPoints(RipPathState* state);

// The page matrix, then the scales, each coordinate rounded half away from zero (clamped to the
// 32-bit range; NaN gives INT32_MIN so it never equals a real point).
RipDevicePoint ripPointToDeviceWith(const ZPMatrix* pageMatrix, float scaleX, float scaleY, ZPPoint p);
// Maps the list to device space (targetMatrix first when given) and compacts it; the indexes of
// the kept subpath ends go to ends (room for subpathCount), their number to endCount.
void ripPointsToDeviceIn(RipPathState* state, const ZPMatrix* targetMatrix, int32_t* ends, int32_t* endCount);

// Curve visibility against the clip rectangle grown by twice the margin.
int ripCubicIsVisibleIn(const RipPathState* state, const ZPPoint pts[4], float margin, float scale,
                        const ZPMatrix* matrix);
// Flattening into list (tolerance clamped to [1/72, 100], at most 501 splits per cubic). state
// gives the clip and the glyph-cache mode. 0, or DVK_ERR_NO_MEMORY.
int ripFlattenCubicIn(const RipPathState* state, DrawList* list, const ZPPoint pts[4], float tolerance, float margin,
                      float scale, const ZPMatrix* matrix);
int ripFlattenQuadIn(const RipPathState* state, DrawList* list, const ZPPoint pts[3], float tolerance, float margin,
                     float scale);
void ripDrawListFree(DrawList* list);

// How far the segment a-b leans away from the nearer axis: 0 along an axis (or for extents both
// below 10, or a product below 0.1), 1 at 45 degrees.
float ripSegmentSlantRatio(ZPPoint a, ZPPoint b);

// ---- The render's entry points ----

// Zeroes the state and sets it up from the render (point buffer, page matrix, scales, clip
// rectangle, glyph-cache mode; relScale the render's oversampling in glyph-cache mode).
RipPathState* ripPathStateInit(RendStruct* rs, ZPVisual* text, ZPFont* font, RipPathState* state);
RipDevicePoint ripPointToDevice(RendStruct* rs, ZPPoint p);
// Maps and compacts the list into the render's subpath-end array (allocated by the driver).
void ripPointsToDevice(RendStruct* rs, RipPathState* state);
int ripFlattenCubic(RendStruct* rs, DrawList* list, const ZPPoint pts[4], float tolerance, float margin, float scale,
                    const ZPMatrix* matrix);
int ripFlattenQuad(RendStruct* rs, DrawList* list, const ZPPoint pts[3], float tolerance, float margin, float scale);

// The polygon routines the driver hands the list to (drawPoly, fillPoly).
typedef int (*RipPolygonFn)(RendStruct* rs, RipPoint* points, int32_t count, ZPColour* colour);
// Draws the walked list: closes it for thin fills, maps it to device pixels with its subpath ends,
// marks non-rectangular clips, and calls the polygon routine. Dashed and wide strokes and glyph
// placement belong to the wide-line and glyph modules; until they are joined here those cases
// answer "not available in this version". 0 or an error code.
int ripDrawPathPoints(RipPathState* state, RipPolygonFn polygon, ZPColour* colour, RendStruct* rs, int wide);
// Fills and strokes one glyph outline into its character map or the page.
int ripDrawGlyphPath(RendStruct* rs, ZPVisual* glyphPath, RipPathState* state);
