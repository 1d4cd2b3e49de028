// The geometry of a printed page: the picture size and centring with and without fit to page, the
// stripe count of its resolution, and the turn that suits a page to the paper.
#include <gtest/gtest.h>

#include "gui/view/printgeometry.h"

namespace {

TEST(PrintGeometry, PictureSizeAndCentringWithAndWithoutFit) {
  struct Case {
    const char* name;
    int w, h;
    float box[4];  // top, bottom, left, right
    int rx;
    bool fit;
    int bw, bh, xo, yo;
  };
  const Case cases[] = {
      // A page wider in proportion than the paper fills the width and is centred vertically.
      {"wide page fitted", 2400, 3300, {400, 0, 0, 800}, 300, true, 2400, 1200, 0, 1050},
      // A page taller in proportion fills the height and is centred across.
      {"tall page fitted", 2400, 3300, {1100, 0, 0, 400}, 300, true, 1200, 3300, 600, 0},
      // Fitting scales up a small page as well.
      {"small page fitted", 2400, 3300, {110, 10, 20, 100}, 300, true, 2400, 3000, 0, 150},
      // Actual size: 72 page units are an inch of rx pixels, both ways from rx.
      {"actual size", 2400, 3300, {216, 0, 0, 144}, 300, false, 600, 900, 900, 1200},
      {"actual size, box off the origin", 2400, 3300, {300, 84, 50, 194}, 300, false, 600, 900, 900, 1200},
      // Larger than the paper: centred all the same, with negative offsets.
      {"actual size larger than the paper", 600, 600, {144, 0, 0, 288}, 300, false, 1200, 600, -300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrintPageLayout l = PrintLayoutPage(c.w, c.h, c.box, c.rx, c.rx, c.fit);
    EXPECT_EQ(l.bw, c.bw);
    EXPECT_EQ(l.bh, c.bh);
    EXPECT_EQ(l.xo, c.xo);
    EXPECT_EQ(l.yo, c.yo);
  }
  // The stripe count follows the larger resolution.
  const float page[4] = {792, 0, 0, 612};
  EXPECT_EQ(PrintLayoutPage(4800, 6600, page, 600, 600, true).stripes, 12);
  EXPECT_EQ(PrintLayoutPage(4800, 6600, page, 150, 600, true).stripes, 12);
  // A page of no width or height is not scaled that way (and never divided by).
  const float flat[4] = {0, 0, 0, 100};
  const PrintPageLayout l = PrintLayoutPage(2400, 3300, flat, 300, 300, true);
  EXPECT_EQ(l.bh, 0);
}

TEST(PrintGeometry, PageTurnsWhenItsOrientationDiffersFromThePaper) {
  struct Case {
    int w, h;
    double pw, ph;
    bool turn;
  };
  for (const Case& c : {Case{2400, 3300, 792, 612, true}, Case{2400, 3300, 612, 792, false},
                        Case{3300, 2400, 612, 792, true}, Case{3300, 2400, 792, 612, false},
                        Case{2400, 3300, 500, 500, false}, Case{3000, 3000, 500, 500, false},
                        Case{3000, 3000, 612, 792, true}, Case{3000, 3000, 792, 612, false}}) {
    EXPECT_EQ(PrintPageNeedsTurn(c.w, c.h, c.pw, c.ph), c.turn) << c.w << "x" << c.h << " " << c.pw << "x" << c.ph;
  }
}

}  // namespace
