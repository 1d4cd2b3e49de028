// Tiling patterns: one period of the pattern rendered into a cell whose axes are those of pattern
// space, then repeated by the pattern writers over the area a path fills or strokes. Each device
// pixel is taken back through the inverse of the pattern's full matrix, so rotated and skewed
// patterns tile along their own axes.
#pragma once
#include <cstdint>
#include "render/riporvalo.h"

struct ZPDict;

// Bounds that keep a hostile pattern within memory and time.
enum {
  RIP_PATTERN_MAX_CELL_PIXELS = 1 << 21,  // a larger period is drawn at a lower resolution
  RIP_PATTERN_MAX_DEPTH = 3,              // patterns inside pattern cells; deeper ones paint black
  RIP_PATTERN_MAX_COPIES = 16,            // BBox copies drawn into one period (overlapping cells)
  RIP_PATTERN_MAX_CELLS = 64,             // cells drawn for one pattern fill, nested ones included
};

// How the pattern writers find the cell pixel of a device pixel: for the centre (X, Y) of a raster
// pixel (column, row counted upwards) the cell position is (ax X + bx Y + cx, ay X + by Y + cy) in
// cell pixels from the cell's lower-left corner, taken modulo the period (the steps in cell pixels,
// at least one); a position past the cell's width or rows lies in the gap between cells.
struct RipPatternSampler {
  double ax, bx, cx;
  double ay, by, cy;
  double periodX, periodY;
};

// The tiling code's own run state (rs->pattern). It lives on the stack of the outermost pattern
// fill and is gone when that fill returns.
struct RipPatternState {
  int32_t depth;                       // cells being drawn, one inside the other
  int32_t cellsDrawn;                  // cells drawn since the outermost fill began
  const RendBitmap* sampled;           // the cell the pattern writers sample through sampler
  RipPatternSampler sampler;
};

// What the pattern dictionary says about the tiling (pattern space).
struct RipPatternDict {
  int32_t paintType;                   // 1 coloured, 2 uncoloured
  int32_t tilingType;
  float xStep, yStep;
  ZPRect bbox;                         // normalised: top >= bottom, right >= left
  ZPMatrix matrix;                     // the pattern's Matrix (identity when absent)
};

// Reads PaintType, TilingType, XStep, YStep, BBox and Matrix. 0, or DVK_ERR_NO_SUCH_OBJECT with the
// entry's message for a missing or unusable entry.
int parsePatternDict(ZPDict* dict, RipPatternDict* out);

// Pushes a zeroed target bitmap whose outer bitmap is the current target; NULL with
// DVK_ERR_NO_MEMORY.
RendBitmap* ripPatternCreate(RendStruct* rs);
// Pops the target bitmap pushed last: frees its pixels and shape plane and makes its outer bitmap
// the target again.
void ripPatternRelease(RendStruct* rs);

// Fills (stroke = 0) or strokes (stroke = 1) path with the tiling pattern colour. 0 or an error.
int ripTilingPaintPath(RendStruct* rs, ZPVisual* path, const ZPColour* pattern, int stroke);
