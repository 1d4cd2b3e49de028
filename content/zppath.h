// Path visuals: the segment list, the path record that follows the visual header, the paint types
// and the tests on them, and paths made from point arrays.
#pragma once
#include <cstdint>
#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "runtime/zpmatrix.h"

struct ZPArray;
struct ZPPage;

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
};

// Paint type as drawn (fills and clips read 15 in outline view mode).
uint16_t zpPathGetPaintType(const ZPVisual* path);
void zpPathSetPaintType(ZPVisual* path, uint16_t type);
int zpPathIsFilled(const ZPVisual* path);
int zpPathUsesFillColour(const ZPVisual* path);
int zpPathFillsPlain(const ZPVisual* path);
int zpPathIsStroked(const ZPVisual* path, int withClips);
int zpPathPaints(const ZPVisual* path);
int zpPathIsClipPainted(const ZPVisual* path);
uint8_t zpPathGetGuideFlags(const ZPVisual* path);
int zpPathSegmentCount(const ZPVisual* path);
int zpPathFirstSegmentKind(const ZPVisual* path);  // -1 for none
// Whether a path of 4 or 5 points (a move and lines, optionally closed) is an axis-aligned rectangle.
int zpPathIsRectangle(const ZPVisual* path);
// Bounds of the segment points (page space) and the quad of those bounds.
void zpPathComputeQuad(ZPVisual* path);
// Fill and stroke colours copied out (either may be NULL).
void zpPathGetColours(const ZPVisual* path, ZPColour* fill, ZPColour* stroke, int real);

// A segment from the page's pool, outside any list; NULL with the allocator's error.
ZPPathSeg* zpPathAllocSegment(ZPPage* page, uint8_t kind, const float* values, uint32_t count);
// Appends a segment to the path under construction (a move after a move replaces it).
int zpPathAddSegment(ZPPage* page, uint8_t kind, const float* values, uint32_t count);
int zpPathCloseSubpath(ZPPage* page);
// Replaces the path under construction by a move and lines through the points (page space), closed
// when asked. 0, or 10 "coordinate array missing for buildPolyPath".
int buildPolyPath(ZPPage* page, const ZPPoint* points, int32_t count, int closed);
// Turns the path under construction into a path visual of a paint type from the page's graphics
// state; appended to the display list unless detached. The visual goes to *out (NULL for an empty
// clip). 0 or an error code (87 for a single-line clip).
int zpPathPaint(ZPPage* page, int detached, uint16_t paintType, ZPVisual** out);
// buildPolyPath then zpPathPaint; the visual or NULL. A smooth request draws the polygon.
ZPVisual* zpPathCreateFromPoints(ZPPage* page, int detached, const ZPPoint* points, int32_t count,
                                 uint16_t paintType, int closed, int smooth);
// Empties the path under construction.
void zpPathResetWork(ZPPage* page);
