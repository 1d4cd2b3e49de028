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

// Whether the page draws a watermark form at page level (directly or inside groups of its own, not
// inside another form); the display list is read when the resources name such a form. 0 when the
// contents cannot be read.
int zpPageHasWatermark(ZPPage* page);

// Takes every page-level drawing of a watermark form off the page's display list. A page whose
// resources name no watermark form has none to take off and is not read. Otherwise the contents are
// read first, and a page without unsaved edits must be readable to its end: contents that cannot be
// read leave the page unchanged and give the reading error. When something was removed: the page
// counts as edited, the document as modified, the forms' names leave the page's own XObject
// dictionary (one the page shares is left alone), and *outRect (when given) is the union of the
// removed drawings' boxes in page space; otherwise *outRect is all zero. *outRemoved (when given)
// the number of drawings removed. 0 or the error.
int zpPageRemoveWatermark(ZPPage* page, ZPRect* outRect, int32_t* outRemoved);

// zpPageRemoveWatermark on page n (0-based) of the document, taking and releasing the page.
int zpDocRemoveWatermark(ZPDoc* doc, int32_t n, ZPRect* outRect, int32_t* outRemoved);
