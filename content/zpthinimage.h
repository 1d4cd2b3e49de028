// Joining thin image strips: runs of images that draw one picture in pieces (one-row strips, or
// tiles stacked edge to edge) become a chain headed by the first image, whose box and pixel size
// cover the whole chain; the other strips leave the display list and hang from the head.
#pragma once
#include "runtime/zpmatrix.h"

struct ZPColour;
struct ZPImage;
struct ZPPage;
struct ZPVisual;

// Joins the strips of the page's display list after it was built; nothing on a page above the
// complexity limit. 0 or an error code. Page loading does not call it yet: the trace, the image
// queries and drawing must first follow strip chains (zpImageGetNextStrip), as the writer does.
int CombineThinImages(ZPPage* page);
// Chains the images stacked edge to edge under image, same width in samples and same clip.
int zpJoinStackedImages(ZPPage* page, ZPVisual* image, ZPImage* record);
// Chains the thin and small images within 72 units of image, same clip.
int zpJoinThinStrips(ZPPage* page, ZPVisual* image, ZPImage* record);
// 1 when one box's top meets the other's bottom (edges rounded to whole numbers).
int zpRectsStacked(const ZPRect* a, const ZPRect* b);
// 1 when the boxes overlap or lie at most distance apart.
int zpRectsNear(const ZPRect* a, const ZPRect* b, float distance);
// 1 when the colour spaces are of one kind, or one is Indexed over the other's kind.
int zpImageColoursCompatible(ZPPage* page, ZPColour* a, ZPColour* b);
