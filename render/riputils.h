// Band memory, clip maps and drawing set-up shared by the band loop and the callbacks.
#pragma once
#include "render/riporvalo.h"

struct RendImage;

// The rasteriser's limits on a picture: each side at most RIP_MAX_SIDE pixels (beyond it the band
// arithmetic leaves 32 bits), and at most RIP_MAX_PIXELS pixels in all (a 65536-pixel square: a
// larger picture takes longer than anyone waits for a page, and more than a 4 GiB picture file holds).
constexpr double RIP_MAX_SIDE = 1 << 20;
constexpr double RIP_MAX_PIXELS = 4294967296.0;
// The one check of a run's output size that every run (screen, file, memory) makes before it draws
// or allocates anything: 0, or DVK_ERR_OUT_OF_RANGE (recorded) for a side that is not finite,
// beyond the limits above, or below one pixel ("zero height or width of output").
int ripCheckOutputSize(double width, double height);
// Pixels per point for the output size over the page size (a zero page extent keeps the size).
void ripSetScale(RendStruct* rs, float pageWidth, float pageHeight);
// Rows per band, rows in whole bands and band count for the current budget.
void ripComputeStripes(RendStruct* rs);
// The band bitmap and both clip maps of the current band, halving the budget when memory runs out.
int ripAllocateBand(RendStruct* rs);
// clear = 1 empties clip map 2; clear = 0 combines clip map 2 into clip map 1 (coverage product).
void ripCombineClipMaps(RendStruct* rs, int clear);
// Two coverages combined: (a*b+127)/255, exact for all bytes, without a division.
inline uint8_t ripCoverageProduct(unsigned a, unsigned b) {
  unsigned t = a * b + 128;
  return (uint8_t)((t + (t >> 8)) >> 8);
}
// Clip map 1 as all 255 when the band left it unfilled; every change or copy of the map starts here.
void ripFillClipMap1(RendStruct* rs);
// A fill or stroke colour resolved for the device, components scaled to 0-255.
int ripPrepareColour(RendStruct* rs, ZPColour* out, const ZPColour* in, const ZPRect* area, const ZPMatrix* matrix,
                     int flags, int* visible);
// Orders points by y (larger first, within 0.1 equal), then by x (smaller first).
int ripComparePoints(const ZPPoint* a, const ZPPoint* b);

// The own image path.
int ripImageLoad(RendStruct* rs, ZPVisual* image);
int ripImageSetup(RendStruct* rs, RendImage* state, const ZPPoint* corners, ZPImage* record, const ZPMatrix* matrix);
uint8_t* ripImageLineBuffer(RendStruct* rs, RendImage* state);
int ripDrawImageBitmap(const ZPPoint* corners, ZPVisual* image, RendStruct* rs, const ZPMatrix* matrix);

// Progressive display: called by the walk after each visual (final = 0) and at the end of a band
// (final = 1); gathers the page area drawn and reports it through the update callback at most once
// per half second of the run's clock (ripMonotonicMs), and at once with final. 0 or the error.
int ripUpdateDirtyArea(RendStruct* rs, ZPVisual* visual, int final);
// The page rectangle (points) through the page matrix, cut to the render's area, as band pixels:
// top and bottom are rows of the band counted from its first row, left and right columns (right and
// bottom excluded; never empty). 0 when nothing of it lies in the band.
int ripDirtyAreaPixels(const RendStruct* rs, const ZPRect* rect, ZPRect* pixels);
// Calls the update callback with the band pixels of the page rectangle, when there are any.
int ripReportDirtyArea(RendStruct* rs, const ZPRect* rect);
// Widens a rectangle on all sides by the margin of the widest line the render has seen so far
// (visual's own stroke, or a group's widest, counted first): max(w + 10, 2w), or 10 without lines.
void ripGrowByLineWidth(RendStruct* rs, ZPRect* rect, ZPVisual* visual);
// On the one-bit device, a run of near-identical fills (a gradient drawn as many thin shapes) that
// starts at filled is left out: the last visual of the run among filled's following siblings, which
// the walk then goes on after; filled itself when nothing is left out (it is drawn as usual). A run
// is left out when at least 50 fills follow filled and their colours are not all exactly equal.
ZPVisual* ripSkipSimilarFills(RendStruct* rs, ZPVisual* filled);
// Forgets the run the walk was last inside (each band starts afresh).
void ripForgetSimilarFills();
// 1 when b is a plain fill (f, f*) in a's fill colour (same kind, each component within 0.005; any
// difference at all clears *allIdentical) with the same elements, kind by kind, as a.
int ripSameFill(RendStruct* rs, ZPVisual* a, ZPVisual* b, int* allIdentical);
// Element kind codes of the comparison.
enum : uint8_t {
  RIP_OP_CURVE = 4, RIP_OP_CLOSE = 7, RIP_OP_LINE = 8, RIP_OP_MOVE = 9, RIP_OP_RECTANGLE = 11,
  RIP_OP_CURVE_V = 12, RIP_OP_CURVE_Y = 13, RIP_OP_CIRCLE = 14, RIP_OP_TWO_POINT = 24,
};

// Frees the band bitmap, both clip maps and the saved clip maps of every level.
void ripFreeBand(RendStruct* rs);
