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

// Replaces the page's transparent content (its display list read first) by pictures. *pictures
// receives how many were made, *left how many transparent visuals are still drawn (inside a
// form's content, say, or a clipping path that paints): a part 1 file cannot hold the page then.
// The display list is cut at the content drawn for each picture only while the rasteriser runs and
// is whole again after it. A page whose content cannot be read is left as it is. 0 or the error
// (the page may hold some pictures already).
int zpPDFAFlattenPage(ZPPage* page, float dpi, int32_t* pictures, int32_t* left);
