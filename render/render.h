// The entry point of all file runs.
#pragma once
#include "render/riporvalo.h"

// 0 when the job is null or has no page, else the file run's result.
int ripRenderFile(Rip* job);

// The crop box turned as the page is shown (its /Rotate): the area of a whole-page run, in the
// space of the page matrix.
ZPRect ripPageShownArea(ZPPage* page);
