// Raster jobs and render runs: the screen run, the file run and the memory run, the band loop,
// the band geometry of the begin-page callback, and progress.
#pragma once
#include "render/riporvalo.h"

// A new job with the defaults of the page view, or NULL (DVK_ERR_NO_MEMORY) when memory runs out.
Rip* initialiseRip(ZPDoc* doc, ZPPage* page, ZPRect* area, float width, float height, const char* fontFolder);
// The screen run behind its guard: 0 without drawing for a page marked unrenderable; a failure
// other than an image error marks the page unrenderable.
int ripRun(Rip* job);
// The screen run: 32-bit blue-green-red bands reported to the job's update callback.
// A page drawn only in part (its content damaged part-way, an image that could not be drawn) is a
// success: 0, with job->warning the error (recorded with its message). A failure (among them a
// page cut short by memory or by the work limit) returns its error and leaves job->warning 0.
int ripRenderPage(Rip* job);
// The file run: the job's device and output format, bands through the band writer; warnings as
// the screen run's.
int ripRenderToFile(Rip* job);
// A list of visuals drawn into one RGBA buffer (rows top-down) that the caller frees; NULL on failure.
uint8_t* ripDisplayListToMem(ZPPage* page, ZPVisual* first, const ZPRect* pixelRect, float scale, const ZPRect* area);

// A list of visuals already in device pixels (y upwards) drawn unculled into one RGBA buffer of the
// pixel rectangle (rows top-down, white where nothing is drawn) that the caller frees; NULL on
// failure. Glyph procedures are rasterised into their maps through it.
uint8_t* ripGlyphListToMem(ZPPage* page, ZPVisual* first, const ZPRect* pixelRect);

// What ripVisualsToMem draws: the first visual, the visuals' bounds in points and an optional
// chained buffer for temporary records.
struct RipVisualSource {
  ZPVisual* first;
  ZPRect bounds;
  DVKChain* chain;
};
uint8_t* ripVisualsToMem(ZPPage* page, const RipVisualSource* source, float scale, int* outWidth, int* outHeight,
                         float* outLeft, float* outBottom);

// Installs the callbacks and points the run at its job; 0 without effect when either is null.
int ripSetupFromJob(RendStruct* rs, const Rip* job);
// The band writer of the job's output format for device byte `device`.
int ripSelectWriter(Rip* job, RipBandWriter* writer, uint8_t device);
// Installs the colour device of rs->device.code.
int ripSetColourDevice(RendStruct* rs);
// Slot 0 of the callbacks: band geometry on the first band, then the band's memory and clip.
int ripBeginPage(RendStruct* rs, const ZPRect* mediaBox, const ZPRect* cropBox);
// Frees what the run still holds (band, clip maps and saved levels, chain, dither rows, stored font).
void ripEndRender(RendStruct* rs);

// Progress of the walk: ripProgressBegin on the first band, ripProgressStep after each visual
// (non-zero when the run is cancelled).
void ripProgressBegin(RendStruct* rs, ZPVisual* first);
int ripProgressStep(RendStruct* rs);

// Milliseconds of a monotonic clock (progress reports and display throttling).
int64_t ripMonotonicMs();
// Replaces the clock ripMonotonicMs reads (NULL: the monotonic clock again) and returns the one in
// use before, so that tests decide what time it is.
typedef int64_t (*RipClockFn)();
RipClockFn ripSetClock(RipClockFn clock);

// The band loop of the screen and file runs over one band routine (the walk's per-band driver):
// bands 1, 2, ..., then 0 for a final partial band; each band's memory is freed after it.
typedef int (*RipBandFn)(RendStruct* rs, RipSketch* sketch);
int ripBandLoop(RendStruct* rs, RipSketch* sketch, RipBandFn renderBand);
