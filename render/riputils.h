// Band memory, clip maps and drawing set-up shared by the band loop and the callbacks.
#pragma once
#include "render/riporvalo.h"

struct RendImage;

// Pixels per point for the output size over the page size (a zero page extent keeps the size).
void ripSetScale(RendStruct* rs, float pageWidth, float pageHeight);
// Rows per band, rows in whole bands and band count for the current budget.
void ripComputeStripes(RendStruct* rs);
// The band bitmap and both clip maps of the current band, halving the budget when memory runs out.
int ripAllocateBand(RendStruct* rs);
// clear = 1 empties clip map 2; clear = 0 combines clip map 2 into clip map 1.
void ripCombineClipMaps(RendStruct* rs, int clear);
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
// (final = 1); reports the area drawn since the last report through the update callback at most
// once per half second. 0 or the callback's error.
int ripUpdateDirtyArea(RendStruct* rs, ZPVisual* visual, int final);
// On the one-bit device, a run of near-identical fills (a gradient drawn as many thin shapes) that
// starts at filled is left out: the last visual of the run among filled's following siblings, which
// the walk then goes on after; filled itself when nothing is left out (it is drawn as usual).
ZPVisual* ripSkipSimilarFills(RendStruct* rs, ZPVisual* filled);

// Frees the band bitmap, both clip maps and the saved clip maps of every level.
void ripFreeBand(RendStruct* rs);
