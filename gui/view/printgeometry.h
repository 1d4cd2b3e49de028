// The geometry of printing one page: whether it is turned to suit the paper, the size of its
// picture on the printer, where it is centred and how many horizontal stripes it is printed in
// (the stripes themselves are the export engine's, see dvkStripeAt). All sizes are printer pixels
// unless said; page sizes are page units (1/72 inch).
#pragma once
#include <cstdint>

// Whether a page of pw x ph is turned a quarter for paper of w x h: a wide page on tall paper, or a
// tall page on paper at least as wide as high. A square page never turns.
bool PrintPageNeedsTurn(int w, int h, double pw, double ph);

// One page's picture on the printer.
struct PrintPageLayout {
  int bw = 0, bh = 0;   // picture size
  int xo = 0, yo = 0;   // its top left corner on the printable area (centred)
  int stripes = 1;      // dvkStripeCount of the resolution
};

// The layout of a page box (top, bottom, left, right in page units) on a printable area of w x h
// at rx x ry dpi. With fit the page is scaled to the area keeping its proportions; without, it
// keeps its size (both dimensions from rx).
PrintPageLayout PrintLayoutPage(int w, int h, const float box[4], int rx, int ry, bool fit);
