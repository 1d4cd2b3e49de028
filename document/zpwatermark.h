// Watermarks on pages: the forms a watermark placement draws (their stream dictionary carries
// DravikWatermark = /DravikWatermark) found in a page's display list and taken off it. The page is
// then counted as edited, so that the save writes its content again from the display list without
// them; everything else the page draws is left as it was.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPDoc;
struct ZPPage;
struct ZPVisual;

// Whether v is the drawing of a watermark form: a Form group whose form dictionary holds
// DravikWatermark.
int zpVisualIsWatermark(const ZPVisual* v);

// Whether the page's display list (read when not yet read) draws a watermark form at page level:
// directly or inside groups of its own, not inside another form. 0 when the contents cannot be read.
int zpPageHasWatermark(ZPPage* page);

// Takes every page-level drawing of a watermark form off the page's display list. The contents are
// read first; a page read earlier and not edited since is read again, so that damage met then is
// known now. Contents that cannot be read to their end leave the page unchanged and give the
// reading error. When something was removed: the page counts as edited, the document as modified,
// the forms' names leave the page's own XObject dictionary (one the page shares is left alone), and
// *outRect (when given) is the union of the removed drawings' boxes in page space; otherwise
// *outRect is all zero. *outRemoved (when given) the number of drawings removed. 0 or the error.
int zpPageRemoveWatermark(ZPPage* page, ZPRect* outRect, int32_t* outRemoved);

// zpPageRemoveWatermark on page n (0-based) of the document, taking and releasing the page.
int zpDocRemoveWatermark(ZPDoc* doc, int32_t n, ZPRect* outRect, int32_t* outRemoved);
