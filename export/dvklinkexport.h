// The pictures of the editor's image boxes and snapshots: an area of a page rendered into a
// picture file at a resolution and colour depth the user chose.
#pragma once
#include <cstdint>

struct ZPDoc;
struct ZPRect;

struct DVKBoxImageSettings {
  uint32_t format;      // DVK_PICFMT_PNG, _JPEG, _TIFF (export/dvkpagerender.h)
  int32_t dpi;          // dots per inch, 1 to 2400
  int32_t colour;       // DVK_COLFMT_BILEVEL, _DITHERED, _GREY or _COLOUR
  int32_t transparent;  // keep the page's unpainted parts transparent
};

// Renders the box of the 0-based page (in the page's own coordinates, as the item stores it; the
// page's rotation is applied) into the picture file path, smoothed. 0, or the error code
// (recorded): DVK_ERR_INVALID_ARG for no document, file or settings, a page outside the document or
// a resolution outside 1..2400; DVK_ERR_OUT_OF_RANGE for a box without area; a transparent picture
// is "not available in this version"; the renderer's errors (a picture format that cannot hold the
// colour depth).
int dvkLinkExportImage(ZPDoc* doc, int32_t page, const ZPRect& box, const DVKBoxImageSettings& settings, const char* path);
