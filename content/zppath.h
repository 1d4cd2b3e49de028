// Path visuals: the segment list, the path record that follows the visual header, the paint types
// and the tests on them, the path operators of content streams, and paths made from point arrays
// and curves. Walking and measuring paths is content/zppath_geom.h; hit tests, Bezier flattening
// and smooth curves are content/zpbezier.h (both included here).
#pragma once
#include <cstdint>
#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "runtime/zpmatrix.h"

struct ZPArray;
struct ZPGState;
struct ZPObj;
struct ZPPage;
struct ZPParseContext;

// Segment kinds (top 8 bits of a segment's header word).
enum : uint8_t {
  ZPSEG_CURVE = 4,
  ZPSEG_CLOSE = 7,
  ZPSEG_LINE = 8,
  ZPSEG_MOVE = 9,
  ZPSEG_RECT = 11,
  ZPSEG_CURVE_V = 12,
  ZPSEG_CURVE_Y = 13,
  ZPSEG_CIRCLE = 14,
  ZPSEG_TWO_POINT = 24,
};

// One segment: header word (kind << 24 | value count), link, then the float values (page space).
struct ZPPathSeg {
  uint32_t header;
  ZPPathSeg* next;
};
inline uint8_t zpPathSegKind(const ZPPathSeg* s) { return static_cast<uint8_t>(s->header >> 24); }
inline uint32_t zpPathSegCount(const ZPPathSeg* s) { return s->header & 0xFFFFFFu; }
inline float* zpPathSegValues(ZPPathSeg* s) { return reinterpret_cast<float*>(s + 1); }
inline const float* zpPathSegValues(const ZPPathSeg* s) { return reinterpret_cast<const float*>(s + 1); }
// Bytes of a segment with n values.
inline size_t zpPathSegSize(uint32_t n) { return sizeof(ZPPathSeg) + n * sizeof(float); }

// Paint types.
enum : uint16_t {
  ZPPAINT_FILL_STROKE = 1,        // B b
  ZPPAINT_FILL_STROKE_EO = 3,     // B* b*
  ZPPAINT_FILL = 5,               // f F
  ZPPAINT_FILL_EO = 6,            // f*
  ZPPAINT_NONE = 10,              // n
  ZPPAINT_STROKE = 15,            // S s
  ZPPAINT_SHADE = 17,             // sh region
  ZPPAINT_CLIP = 18,              // W n
  ZPPAINT_CLIP_EO = 19,           // W* n
  ZPPAINT_CLIP_FILL_STROKE = 20,  // clip made from B
  ZPPAINT_CLIP_FILL_STROKE_EO = 21,
  ZPPAINT_CLIP_FILL = 22,         // clip made from f, F or sh
  ZPPAINT_CLIP_FILL_EO = 23,
};

// Guide bits of the guide byte: bit 4 a vertical guide line, bit 5 a horizontal one; bits 3, 4 and 5
// all set a margin guide.
enum : uint8_t { ZPGUIDE_VERTICAL = 0x10, ZPGUIDE_HORIZONTAL = 0x20, ZPGUIDE_MARGIN = 0x38 };

// The path visual (type 2).
struct ZPPath {
  ZPVisual header;
  uint16_t paintType;
  uint8_t runMark;
  uint8_t patternMark;            // 0x80 on paths painting with a pattern or shade
  uint8_t widthSet;               // w ran in the graphics state
  ZPColour* priorFill;            // fill before the first recolouring, NULL until then
  float lineWidth;
  float effectiveWidth;           // used for drawing and bounds
  float reservedWidth;            // 0
  float flatness;
  float miterLimit;
  uint8_t lineJoin;
  uint8_t lineCap;
  uint8_t redactMark;
  uint8_t guideFlags;
  float dashPhase;
  ZPArray* dashArray;             // NULL for solid lines
  ZPMatrix editMatrix;            // transformation applied by editing since the path was read
  ZPMatrix creationMatrix;        // CTM when painted
  ZPPathSeg* segments;
  ZPColour fillColour;
  ZPColour strokeColour;
  ZPObj* guideValue;              // guide paths: the position value shared with the guide list
  // The stroke in the user space of the CTM at painting (creationMatrix), as read: a reader strokes
  // with a pen of this width there, an ellipse on the page under a matrix that is no similarity.
  // Valid while userStroke is 1 and the path still has the width, dashes and shape it was read with.
  float userWidth;                // line width in user units (w, or the default 1)
  float userPageWidth;            // effectiveWidth when read: an edit of the width ends userWidth
  float userDashScale;            // page dash lengths over user ones; 0 unknown
  const ZPArray* userDashArray;   // dashArray when read
  uint8_t userStroke;
};

// A stroke to draw in the user space of its painting: the CTM at painting without its translation
// (user vectors to page vectors), the line width and the factor to divide the page dash lengths by.
struct ZPUserStroke {
  ZPMatrix matrix;
  float width;
  float dashScale;
};

// ---- Paint types and tests ----------------------------------------------------------------------
// Paint type as drawn (fills and clips read 15 in outline view mode).
uint16_t zpPathGetPaintType(const ZPVisual* path);
void zpPathSetPaintType(ZPVisual* path, uint16_t type);
int zpPathIsFilled(const ZPVisual* path);
int zpPathUsesFillColour(const ZPVisual* path);
int zpPathFillsPlain(const ZPVisual* path);
int zpPathIsStroked(const ZPVisual* path, int withClips);
int zpPathPaints(const ZPVisual* path);
int zpPathIsClipPainted(const ZPVisual* path);
// The selection's clip commands: 1 -> 20, 3 -> 21, 5 and 17 -> 22, 6 -> 23 (others stay).
void zpPathMakeClipPaint(ZPVisual* path);
// 3 and 6 -> 19; 1, 5 and 17 -> 22 (others stay).
void zpPathMakeClipOnly(ZPVisual* path);

// ---- Accessors ----------------------------------------------------------------------------------
uint8_t zpPathGetGuideFlags(const ZPVisual* path);
void zpPathSetRunMark(ZPVisual* path, uint8_t mark);
uint8_t zpPathGetRunMark(const ZPVisual* path);
void zpPathClearPatternMark(ZPVisual* path);
uint8_t zpPathGetPatternMark(const ZPVisual* path);
void zpPathSetRedactMark(ZPVisual* path, int on);
float zpPathGetFlatness(const ZPVisual* path);
uint8_t zpPathGetLineJoin(const ZPVisual* path);
uint8_t zpPathGetLineCap(const ZPVisual* path);
float zpPathGetMiterLimit(const ZPVisual* path);
float zpPathGetDashPhase(const ZPVisual* path);
ZPArray* zpPathGetDashArray(const ZPVisual* path);
float zpPathGetExtraWidth(const ZPVisual* path);     // the reserved width (0)
// Copies of the edit and creation matrices (identity for a visual that is no path).
ZPMatrix zpPathGetEditMatrix(const ZPVisual* path);
ZPMatrix zpPathGetCreationMatrix(const ZPVisual* path);
// Width for drawing: 0 for a path that does not stroke (clips included) and in outline mode; the
// line width times the ExtGState LW override when one is known and w did not run; else the
// effective width. The stored widths are never clamped (a saved page keeps them).
float zpPathGetLineWidthOf(ZPVisual* path);
// 1 when a path that strokes was painted under a matrix that is no similarity (a skew, unequal
// scales) and has not been edited in width, dashes or shape since: *out takes its user-space stroke
// (an ExtGState LW counts as a w). 0 otherwise: the path is stroked with its page width.
int zpPathGetUserStroke(ZPVisual* path, ZPUserStroke* out);
// The largest of start and the drawing widths of v (and, with wholeList, of the visuals after it),
// groups descended; a clipping path ends the walk (20 and 21 after counting their width).
float zpPathGetMaxLineWidth(ZPVisual* v, float start, int wholeList);
int zpPathSegmentCount(const ZPVisual* path);
int zpPathFirstSegmentKind(const ZPVisual* path);  // -1 for none

// ---- Colours ------------------------------------------------------------------------------------
// Fill and stroke colours copied out (either may be NULL); outline mode gives 0.7 0.7 0.95 unless
// real colours are asked for or the path is a guide.
void zpPathGetColours(const ZPVisual* path, ZPColour* fill, ZPColour* stroke, int real);
// Either colour may be NULL (left as it is).
void zpPathSetColours(ZPVisual* path, const ZPColour* fill, const ZPColour* stroke);
void zpPathSetBothColours(ZPVisual* path, const ZPColour* colour);
// Copies both colours out and replaces, in the path, a white colour (through its base spaces) by
// DeviceGray 0.996; 1 when one was replaced.
int zpPathGetColoursNoWhite(ZPVisual* path, ZPColour* fill, ZPColour* stroke);
// Copies the common visual header from one visual to another, keeping the target's type and links.
void zpPathCopyHeader(ZPVisual* to, const ZPVisual* from);

// ---- Coordinates --------------------------------------------------------------------------------
constexpr float ZP_PATH_BOGUS_COORD = 1000000.0f;
// Beyond plus or minus 1000000 (or not a number).
int zpCoordIsBogus(float value);
int zpRectIsBogus(const ZPRect* rect);
// Transforms points by the state's CTM; results beyond plus or minus 1000000 become the CropBox edge
// on that side. 0, or DVK_ERR_OUT_OF_RANGE "Bad coordinate in path" (recorded) when a result is not
// a number.
int zpPathTransformPoints(ZPPage* page, ZPPoint* out, const ZPPoint* in, int32_t count, const ZPGState* state);
void zpGStateSetCurrentPoint(ZPGState* state, float x, float y);

// ---- Building and painting ----------------------------------------------------------------------
// A segment from the page's pool, outside any list; NULL with the allocator's error.
ZPPathSeg* zpPathAllocSegment(ZPPage* page, uint8_t kind, const float* values, uint32_t count);
// A copy of a segment chain in the page's pool; NULL for none or with the allocator's error.
ZPPathSeg* zpPathCopySegments(ZPPage* page, const ZPPathSeg* first);
// Appends a segment to the path under construction (a move after a move replaces it).
int zpPathAddSegment(ZPPage* page, uint8_t kind, const float* values, uint32_t count);
int zpPathCloseSubpath(ZPPage* page);
// Replaces the path under construction by a move and lines through the points (page space), closed
// when asked. 0, or DVK_ERR_MISSING_ARGS "coordinate array missing for buildPolyPath".
int buildPolyPath(ZPPage* page, const ZPPoint* points, int32_t count, int closed);
// Turns the path under construction into a path visual of a paint type from the page's graphics
// state; appended to the display list unless detached (then a heap block the caller frees). The
// visual goes to *out (NULL for an empty clip). 0 or an error code (DVK_ERR_SINGLE_LINE_CLIP for a
// single-line clip).
int zpPathPaint(ZPPage* page, int detached, uint16_t paintType, ZPVisual** out);
// buildPolyPath (or the smooth curve through the points) then zpPathPaint; the visual or NULL.
ZPVisual* zpPathCreateFromPoints(ZPPage* page, int detached, const ZPPoint* points, int32_t count,
                                 uint16_t paintType, int closed, int smooth);
// A closed path of a start point and four Bezier curves (13 points: start, then control, control,
// end four times), painted and appended; NULL on failure.
ZPVisual* zpPathCreateFromCurves(ZPPage* page, const ZPPoint* curves, uint16_t paintType);
// Links other's segments after the last segment of path and unites the boxes; nothing when path has
// no segments, or when the two already share segments (which would make a loop).
void zpPathAppendPath(ZPVisual* path, ZPVisual* other);
// Joins the segment lists of the paths into one chain in array order; the first segment, or NULL.
ZPPathSeg* zpPathChainSegments(ZPVisual** paths, int32_t count);
// Empties the path under construction (and forgets a pending clip).
void zpPathResetWork(ZPPage* page);

// ---- Content operators --------------------------------------------------------------------------
// m l c v y re h: numbers through getRealArgArray, transformed and clamped.
int zpfMoveTo(ZPParseContext* ctx, ZPObj* op);
int zpfLineTo(ZPParseContext* ctx, ZPObj* op);
int zpfCurveTo(ZPParseContext* ctx, ZPObj* op);
int zpfCurveToV(ZPParseContext* ctx, ZPObj* op);
int zpfCurveToY(ZPParseContext* ctx, ZPObj* op);
int zpfRectangle(ZPParseContext* ctx, ZPObj* op);
int zpfClosePath(ZPParseContext* ctx, ZPObj* op);
// S s f F f* B B* b b* n: one path visual each; a clip asked for by W or W* is made from the same
// segments after the painted path, as the first child of a new Clip group.
int zpfStroke(ZPParseContext* ctx, ZPObj* op);
int zpfCloseStroke(ZPParseContext* ctx, ZPObj* op);
int zpfFill(ZPParseContext* ctx, ZPObj* op);
int zpfFillEvenOdd(ZPParseContext* ctx, ZPObj* op);
int zpfFillStroke(ZPParseContext* ctx, ZPObj* op);
int zpfCloseFillStroke(ZPParseContext* ctx, ZPObj* op);
int zpfFillStrokeEvenOdd(ZPParseContext* ctx, ZPObj* op);
int zpfCloseFillStrokeEvenOdd(ZPParseContext* ctx, ZPObj* op);
int zpfEndPath(ZPParseContext* ctx, ZPObj* op);
// W W*: the clip rule for the next painting operator.
int zpfClip(ZPParseContext* ctx, ZPObj* op);
int zpfClipEvenOdd(ZPParseContext* ctx, ZPObj* op);
// sh: a shading-region path (paint type 17) over the current clip's box or the MediaBox.
int zpfShadeFill(ZPParseContext* ctx, ZPObj* op);

#include "content/zppath_geom.h"
#include "content/zpbezier.h"
