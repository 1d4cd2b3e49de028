// Tiling patterns: one cell of the pattern rendered at device resolution, then repeated by the
// pattern writers over the area a path fills or strokes.
#pragma once
#include "render/riporvalo.h"

// Fills (stroke = 0) or strokes (stroke = 1) path with the tiling pattern colour. 0 or an error.
int ripTilingPaintPath(RendStruct* rs, ZPVisual* path, const ZPColour* pattern, int stroke);
