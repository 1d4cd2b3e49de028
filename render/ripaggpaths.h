// Anti-aliased strokes and clip masks through AGG: a path is turned into AGG paths in band pixel
// coordinates, stroked into the band bitmap under clip map 1, or rasterised as coverage into clip
// map 2 and intersected into clip map 1. Paths AGG would mishandle go back to the own code.
#pragma once
#include <cstdint>

#include "content/zppath_geom.h"

struct RendStruct;
struct ZPFont;
struct ZPVisual;
struct RipAggPath;

// What the AGG route did with a path.
enum {
  RIP_AGG_DONE = 0,       // drawn (or nothing to draw)
  RIP_AGG_OWN_CODE = -1,  // unsuitable: the caller draws it with the own filler or stroker
};

// All AGG paths of one stroke (a path per subpath) or one clip (every subpath in one path).
struct RipAggPathArray {
  RendStruct* render;
  RipAggPath** paths;   // "CreatePathArray paths", zeroed
  int32_t capacity;
  int32_t index;        // the slot being built
  float width;          // line width in device pixels
  int32_t singlePath;   // 1: all subpaths in one AGG path (clips)
};

// The stroke of a path through AGG: RIP_AGG_DONE, RIP_AGG_OWN_CODE, or an error code. text and font
// are the glyph placement of outline drawing (unused by page paths).
int ripStrokePathAgg(RendStruct* rs, ZPVisual* text, ZPFont* font, ZPVisual* path, int flags);
// A clipping path's coverage intersected into clip map 1 (the clip rectangle shrinks to its box):
// RIP_AGG_DONE, RIP_AGG_OWN_CODE, or an error code. The path's own fill rule (non-zero or even-odd)
// decides what is inside.
int ripClipPathAgg(RendStruct* rs, ZPVisual* path);

// Null for a count of 0 or when memory runs out (DVK_ERR_NO_MEMORY recorded then).
RipAggPathArray* CreatePathArray(RendStruct* rs, int32_t count, float width, int32_t singlePath);
void ripAggFreePathArray(RipAggPathArray* array);

// Build callbacks of the path walk (data: the path array), slots in ZPPathOps order.
int enumAggMoveTo(const ZPPoint* p, void* data);
int enumAggLineTo(const ZPPoint* p, void* data);
int enumAggCurveTo(const ZPPoint* c1, const ZPPoint* c2, const ZPPoint* e, void* data);
int enumAggYCurveTo(const ZPPoint* c1, const ZPPoint* e, void* data);
int enumAggVCurveTo(const ZPPoint* c2, const ZPPoint* e, void* data);
int enumAggRectTo(const ZPPoint* a, const ZPPoint* b, void* data);
int enumAggCircleTo(float cx, float cy, float r, void* data);
int enumAggQuadTo(const ZPPoint* c, const ZPPoint* e, void* data);
int enumAggClosePath(void* data, uint32_t valueCount);
int enumAggEnd(void* data);
extern const ZPPathOps ripAggBuildOps;

// The counting walk: subpaths, and whether any coordinate lies beyond +-10000 page units (or is no
// number at all).
struct RipAggCount {
  int32_t subpaths;
  int32_t outOfRange;
};
extern const ZPPathOps ripAggCountOps;
// Walks the path with the counting callbacks.
RipAggCount ripAggCountPath(const ZPVisual* path);

// The page coordinate limit of the route, in absolute value.
constexpr float RIP_AGG_COORD_LIMIT = 10000.0f;
