// Transparency drawn as pictures for PDF/A part 1, which knows none: what a page draws with a
// constant opacity below 1, a blend mode other than Normal or a soft mask (an ExtGState's or an
// image's) is drawn by the engine's rasteriser, together with everything beneath it, into an opaque
// DeviceRGB picture that takes its place in the display list; the rest of the page keeps its
// vectors and text. What the page's resources held only for the content replaced goes.
#pragma once
#include <cstdint>

struct ZPPage;

// Pictures are drawn at this resolution unless their size would pass the pixel budget.
constexpr float kPdfaFlattenDpi = 300;

// What a page's pictures took the place of, and what is left: the visuals still drawn with
// transparency (a clipping path that paints, say) or in device CMYK (a shading, an inline image),
// which a PDF/A file of the part cannot hold.
struct ZPPdfaFlattenCounts {
  int32_t pictures;
  int32_t transparentLeft;
  int32_t shadingsLeft;
};

// Replaces the page's transparent content (with transparency, for part 1), what it paints with
// shadings in device CMYK and its inline images in device CMYK (the output intent is sRGB) by
// pictures, its display list read first; counts (may be null) receives what was made and what is
// left.
// The display list is cut at the content drawn for each picture only while the rasteriser runs and
// is whole again after it. A page whose content cannot be read is left as it is. 0 or the error
// (the page may hold some pictures already).
int zpPDFAFlattenPage(ZPPage* page, float dpi, bool transparency, ZPPdfaFlattenCounts* counts);
