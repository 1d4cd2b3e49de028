// The geometry of printing one page: whether it is turned to suit the paper, the size of its
// picture on the printer, where it is centred and the horizontal stripes it is printed in. All
// sizes are printer pixels unless said; page sizes are page units (1/72 inch).
#pragma once
#include <cstdint>

// Whether a page of pw x ph is turned a quarter for paper of w x h: a wide page on tall paper, or a
// tall page on paper at least as wide as high. A square page never turns.
bool PrintPageNeedsTurn(int w, int h, double pw, double ph);

// The number of stripes a page is printed in at rx x ry dots per inch: 1 up to 50 dpi, else
// max(rx, ry) / 50 + 0.9 truncated (600 dpi: 12, 300: 6, 96: 2).
int PrintStripeCount(int rx, int ry);

// One page's picture on the printer.
struct PrintPageLayout {
  int bw = 0, bh = 0;   // picture size
  int xo = 0, yo = 0;   // its top left corner on the printable area (centred)
  int stripes = 1;
  int s = 0;            // stripe height in pixels (the last takes the rest)
  double ps = 0;        // stripe height in page units
};

// The layout of a page box (top, bottom, left, right in page units) on a printable area of w x h
// at rx x ry dpi. With fit the page is scaled to the area keeping its proportions; without, it
// keeps its size (both dimensions from rx).
PrintPageLayout PrintLayoutPage(int w, int h, const float box[4], int rx, int ry, bool fit);

// Stripe j of the layout: its zone top and bottom in page units, its top and height in pixels.
struct PrintStripe {
  double top = 0, bottom = 0;
  int y = 0, height = 0;
};
PrintStripe PrintStripeAt(const PrintPageLayout& layout, const float box[4], int j);
