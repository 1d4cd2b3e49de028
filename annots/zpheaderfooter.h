// Where a header or footer box lies on a page, which alignment its text takes, and freeing the
// buffers of its settings.
#pragma once
#include "runtime/zpmatrix.h"

struct DVKHeaderItem;

// Box sizes: side boxes are 400 points wide, centred ones span the page; every box is 200 high.
constexpr float ZP_HEADER_BOX_WIDTH = 400.0f;
constexpr float ZP_HEADER_BOX_HEIGHT = 200.0f;

// The box of the settings' position on the page box (the page's CropBox) inside its margins, into
// out; returns out (NULL when out or the settings are NULL).
ZPRect* zpHeaderFooterBox(const DVKHeaderItem* settings, const ZPRect* pageBox, ZPRect* out);
// 'R' for positions 3 and 6, 'C' for 4 and 7, 'L' for every other.
char zpHeaderFooterAlignLetter(int position);
// Frees the two buffers and the text and clears their pointers; the record stays. NULL accepted.
void zpHeaderFooterSettingsFree(DVKHeaderItem* settings);
