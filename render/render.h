// The entry point of all file runs.
#pragma once
#include "render/riporvalo.h"

// 0 when the job is null or has no page, else the file run's result (a page drawn only in part:
// 0 with job->warning set, see ripRenderToFile).
int ripRenderFile(Rip* job);

// A box turned by a page's rotation matrix: the smallest upright box around its corners.
ZPRect ripShownBox(const ZPRect& box, const ZPMatrix& turn);
// The crop box turned as the page is shown (its /Rotate): the area of a whole-page run, in the
// space of the page matrix.
ZPRect ripPageShownArea(ZPPage* page);

// The run that draws the whole page at zoom pixels a point (1/72 inch): its area (the shown area,
// grown to whole pixels at its right and bottom) and its output size in whole pixels, with the
// page's /UserUnit applied, so that the run's scale (output size over area) is zoom times the unit.
// Every whole-page picture is sized here. 0, or the error (recorded): DVK_ERR_OUT_OF_RANGE for a
// zoom that is no size or a picture beyond the rasteriser's limits (ripCheckOutputSize), refused
// before anything is drawn.
int ripPageRunSize(ZPPage* page, double zoom, ZPRect* area, int32_t* width, int32_t* height);
