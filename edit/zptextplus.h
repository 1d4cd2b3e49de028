// Text Plus: where typing goes when the user clicks on a page that has no text there. The box for
// the typing is the smallest thing around the click that can hold a line of text: a drawn
// rectangle, a picture smaller than half the page, a text box, or a drawn line (the text then sits
// on the line); an existing Text Plus check box is taken at once.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct ZPPage;
struct ZPVisual;

// What zpPageFindTextPlusBox found.
struct ZPTextPlusBox {
  ZPRect rect;       // the box in the page's own space
  int32_t isLine;    // a drawn line wider than high: the text is to sit at the box's bottom
  int32_t checkBox;  // an existing check box, a small near-square box, or any box asked for as one
  ZPVisual* group;   // the text group of a text box; NULL for drawings and pictures
};

// The box for typing at the point (page space) with text of the font size (14 when 0 or less).
// Nothing is found for a box narrower or lower than size / 1.7; a drawn line is taken as the area
// 1.4 sizes above it. Returns 1 with *out filled when a box was found, else 0.
int zpPageFindTextPlusBox(ZPPage* page, ZPPoint point, float size, int checkBoxRequest, ZPTextPlusBox* out);

// The pure tests behind it (page units): whether a box of that size counts as a check box for text
// of the size, and whether the candidate box can hold text at all.
int zpTextPlusIsCheckBoxSize(float width, float height, float size);
int zpTextPlusBoxFits(float width, float height, float size);
