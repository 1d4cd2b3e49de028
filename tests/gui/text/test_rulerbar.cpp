// The horizontal ruler's rules without a display: twips and pixels, which ticks and numbers a unit
// draws at a zoom, where a dropped marker snaps, the drag limits of each marker, the paragraph the
// markers give, and the start marker's box that takes the first-line marker along.
#include <gtest/gtest.h>

#include <vector>

#include "gui/text/rulerbar.h"

namespace {

const RulerUnitRow kCentimetres{570, 57, 285, 570, 2162};

TEST(RulerRules, TwipsAndPixelsAtAZoom) {
  const struct {
    int twips;
    float ppi;
    int pixels;
  } cases[] = {{1440, 72, 72}, {57, 72, 3}, {285, 72, 14}, {570, 72, 29}, {-720, 72, -36}, {1440, 144, 144}, {0, 50, 0}};
  for (const auto& c : cases) EXPECT_EQ(RulerTwipsToPixels(c.twips, c.ppi), c.pixels) << c.twips << " " << c.ppi;
  EXPECT_EQ(RulerPixelsToTwips(36, 72), 720);
  EXPECT_EQ(RulerPixelsToTwips(-36, 144), -360);
}

TEST(RulerRules, CentimetresAtOneHundredPerCentShowMediumTicksAndNumbersEveryCentimetre) {
  // A 10 cm text area on a page 12 cm wide, the block 1 cm in.
  const RulerTicks t = RulerLayoutTicks(kCentimetres, 5700, 6840, 570, 72);
  ASSERT_FALSE(t.ticks.empty());
  for (const RulerTick& tick : t.ticks) {
    EXPECT_EQ(tick.length, 1) << tick.position;  // no small ticks: 57 twips are 3 pixels
    EXPECT_EQ(tick.position % 285, 0);
    EXPECT_NE(tick.position, 5700);  // the text end is an edge, not a tick
    EXPECT_GT(tick.position, -570);
    EXPECT_LT(tick.position, 6840 - 570);
  }
  std::vector<int> values;
  for (const RulerNumber& n : t.numbers) {
    EXPECT_EQ(n.position, n.value * 570);
    values.push_back(n.value);
  }
  // 10 cm is the text end and 11 lies past the page.
  EXPECT_EQ(values, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // At 400 % the millimetre ticks come too, and numbers at every half centimetre tick are not
  // whole centimetres: still one number per centimetre.
  const RulerTicks zoomed = RulerLayoutTicks(kCentimetres, 5700, 6840, 570, 288);
  int small = 0;
  for (const RulerTick& tick : zoomed.ticks) small += tick.length == 0;
  EXPECT_GT(small, 90);
  EXPECT_EQ(zoomed.numbers.size(), t.numbers.size());
  EXPECT_TRUE(RulerLayoutTicks(kCentimetres, 10, 6840, 0, 72).ticks.empty());  // under a point
}

TEST(RulerRules, ADropWithinAboutFivePixelsOfATickLandsOnIt) {
  const std::vector<int> ticks = {285, 570, 855};
  // 80 / 72 * 96 rounds to 107 twips at 100 %.
  const struct {
    int position;
    bool rtl;
    int snapped;
  } cases[] = {{100, false, 0},     {108, false, 108},  {600, false, 570}, {700, false, 700},
               {5650, false, 5700}, {5590, false, 5590}, {5650, true, 5700}, {5700 - 600, true, 5700 - 570}};
  for (const auto& c : cases)
    EXPECT_EQ(RulerSnap(c.position, 5700, ticks, 72, c.rtl), c.snapped) << c.position << (c.rtl ? " rtl" : "");
  // At 400 % the same five pixels are a quarter of the distance.
  EXPECT_EQ(RulerSnap(600, 5700, ticks, 288, false), 600);
}

TEST(RulerRules, DragLimitsKeepTheIndentsInOrder) {
  // start 100, first line 300, end 5000; the block 720 in on a page 12240 wide.
  const struct {
    RulerMarker marker;
    char align;
    int low, high;
  } cases[] = {
      {RULER_START, 'L', -720, 5000},  {RULER_FIRST_LINE, 'L', -720, 5000}, {RULER_END, 'L', 300, 11520},
      {RULER_START, 'R', -720, 300},   {RULER_FIRST_LINE, 'R', 100, 11520}, {RULER_END, 'R', 100, 11520},
      {RULER_TAB, 'C', -720, 11520},
  };
  for (const auto& c : cases) {
    const RulerLimits l = RulerMarkerLimits(c.marker, c.align, 100, 300, 5000, 720, 12240);
    EXPECT_EQ(l.minimum, c.low) << c.marker << c.align;
    EXPECT_EQ(l.maximum, c.high) << c.marker << c.align;
  }
}

TEST(RulerRules, TheMarkersGiveTheParagraphBackAndTheBoxTakesTheFirstLineAlong) {
  const ViewParagraphFormat left = RulerParagraphFromMarkers('L', 720, 1080, 9000, 10000);
  EXPECT_EQ(left.mask, 23u);
  EXPECT_EQ(left.startIndent, 720);
  EXPECT_EQ(left.offset, 360);
  EXPECT_EQ(left.rightIndent, 1000);
  int start = 0, first = 0, end = 0;
  RulerMarkersFromParagraph(left, 10000, true, &start, &first, &end);
  EXPECT_EQ(start, 720);
  EXPECT_EQ(first, 1080);
  EXPECT_EQ(end, 9000);
  const ViewParagraphFormat right = RulerParagraphFromMarkers('R', 0, 9500, 10000, 10000);
  EXPECT_EQ(right.offset, 500);
  // Indents from a run-around outline leave the first-line marker where it is.
  first = 42;
  RulerMarkersFromParagraph(left, 10000, false, &start, &first, &end);
  EXPECT_EQ(first, 42);

  CComboRulerItem startMarker(9, 6, 8);
  CRulerItem firstLine(CRulerItem::SHAPE_DOWN, 9, 8);
  startMarker.linked = &firstLine;
  startMarker.position = 100;
  firstLine.position = 400;
  startMarker.boxHit = true;
  startMarker.SetPosition(300);
  EXPECT_EQ(firstLine.position, 600);
  startMarker.boxHit = false;  // the triangle alone
  startMarker.SetPosition(200);
  EXPECT_EQ(firstLine.position, 600);
  EXPECT_EQ(startMarker.triangle.position, 200);
}

}  // namespace
