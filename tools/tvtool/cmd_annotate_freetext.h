// tvtool annotate ... FreeText (see cmd_annotate_freetext.cpp).
#pragma once
#include "runtime/zpmatrix.h"

struct TvArgs;

// Creates the FreeText on page pageNumber (from 1) over rect with --contents as its text, in
// Helvetica 12 in colour (three components 0..1, NULL for black), and saves OUT. The exit status.
int tvtoolAnnotateFreeText(TvArgs& args, int32_t pageNumber, const ZPRect& rect, const float* colour);
