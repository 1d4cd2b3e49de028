// The integer polygon filler of the wide-line code: each stroked piece (segment, join, cap, dash
// piece) as a small polygon on whole-pixel vertices, horizontal edges painted on their own.
#pragma once
#include <cstdint>
#include "render/ripfill.h"

// Fills count float points (device pixels, y up) by the even-odd or the non-zero rule. An open
// piece (dashed is set) is not closed first. Nothing for fewer than 2 points or for points that
// are not finite or lie beyond ±2^30. 0, or DVK_ERR_NO_MEMORY (what was painted stays).
int ripFillGeneralPolygonTo(const RipPaintOps* ops, int32_t count, const ZPPoint* points, int evenOdd, int dashed);

// The render's entry point: even-odd by the render's paint type, open when its line is dashed.
void ripFillGeneralPolygon(RendStruct* rs, int32_t count, const ZPPoint* points, const ZPColour* colour);
