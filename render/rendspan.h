// Span and rectangle writers of the colour devices, the writers that paint into a target bitmap
// (pattern cells, memory renders), the tiling-pattern writers, and the writers of the mask device,
// of glyph maps and of clip map 2. Like the pixel writers they report nothing.
#pragma once
#include <cstdint>
#include "render/riporvalo.h"

// Band span writers (band-relative x, y; count pixels to the right).
void rendSpanRGB(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
void rendSpanBGRA(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
void rendSpanRGBA(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
void rendSpanGrey(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
void rendSpanCMYK(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
void rendSpanBilevel(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
void rendSpanMask(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
// Rows y0 to y1 (y1 excluded in target mode) through the current point routine (x0 = x1) or span
// routine (x0 to x1, x1 excluded).
void rendSetRectDevice(RendStruct* rs, int x0, int x1, int y0, int y1, const ZPColour* colour);
// The mask device's rectangle: rows max(y0, 0) to y1 excluded, cut at the end of the band.
void rendRectMask(RendStruct* rs, int x0, int x1, int y0, int y1, const ZPColour* colour);

// Target-bitmap writers of a device: point, span and row writers that address the context's
// target bitmap instead of the band and mark its shape plane. The other slots stay as they are.
// 0, or DVK_ERR_INVALID_ARG for an unknown device code.
int rendFillTargetWriters(RendWriters* table, int device);

// Tiling-pattern writers: the context's target bitmap is the cell; each pixel is read from the
// cell by its page position and painted into the cell's outer bitmap (null: the band).
void rendPatternPixel(RendStruct* rs, int x, int y, const ZPColour* colour);
void rendPatternSpan(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
void rendPatternRect(RendStruct* rs, int x0, int x1, int y0, int y1, const ZPColour* colour);
void rendPatternPixelMask(RendStruct* rs, int x, int y, const ZPColour* colour);
void rendPatternSpanMask(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
// A row of 4-byte pixels stored B, G, R, x, each painted as (R, G, B) by the pattern point writer
// (image masks painted with a pattern colour).
void rendPatternRowBGRX(RendStruct* rs, const uint8_t* data, int count, int x, int y);

// Glyph-map writers: ink (byte 0) into the character map of the stored font's current glyph slot.
void rendGlyphMapPixel(RendStruct* rs, int x, int y, const ZPColour* colour);
void rendGlyphMapSpan(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
void rendGlyphMapRect(RendStruct* rs, int x0, int x1, int y0, int y1, const ZPColour* colour);
void rendGlyphMapRow(RendStruct* rs, const uint8_t* data, int count, int x, int y);
// Replaces the point, span, rectangle and row writers (table and current routines) by the glyph-map
// writers; *saved keeps the table to give back with rendEndGlyphMap.
void rendBeginGlyphMap(RendStruct* rs, RendWriters* saved);
void rendEndGlyphMap(RendStruct* rs, const RendWriters* saved);

// Clip map 2 writers, raster coordinates: bytes of clip map 2 become 255.
void rendClipMap2Pixel(RendStruct* rs, int x, int y, const ZPColour* colour);
void rendClipMap2Span(RendStruct* rs, int x, int y, int count, const ZPColour* colour);
void rendClipMap2Rect(RendStruct* rs, int x0, int x1, int yBottom, int yTop, const ZPColour* colour);
// Installs them as the current routines with the redirect flag set while a clipping path is drawn;
// the end puts the device's routines back and clears the flag.
void rendBeginClipMap2(RendStruct* rs);
void rendEndClipMap2(RendStruct* rs);
