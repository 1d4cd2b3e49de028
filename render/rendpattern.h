// Pattern and shading colours: a path filled or stroked with a Pattern colour or painted by a
// shading operator is drawn here (tiling cells, shadings and meshes), and the plain colour that
// stands for such a colour where only one colour can be painted.
#pragma once
#include "render/riporvalo.h"

// Paints the area of path with its Pattern or shading fill colour. 0 or an error code.
int ripPatternFillPath(RendStruct* rs, ZPVisual* path, const ZPColour* colour);
// Strokes path with its Pattern stroke colour. 0 or an error code.
int ripPatternStrokePath(RendStruct* rs, ZPVisual* path, const ZPColour* colour);
// The plain colour that stands for a Pattern or shading colour (text, image masks). 0 or an error.
int ripPatternPlainColour(RendStruct* rs, const ZPColour* pattern, ZPColour* plain);
