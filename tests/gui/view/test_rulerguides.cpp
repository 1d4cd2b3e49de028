// The status text of a guide dragged out of a ruler: its distances from the page's edges in the
// ruler unit.
#include <gtest/gtest.h>

#include "gui/view/pageunits.h"
#include "gui/view/rulerguides.h"
#include "runtime/zpmatrix.h"

TEST(RulerGuides, TheStatusTextTellsTheDistancesFromBothEdges) {
  const ZPRect letter{792, 0, 0, 612};  // top, left, bottom, right
  const ZPRect shifted{842, 50, 50, 662};
  const PageUnit points{"Points", "", "pts", 1};
  const PageUnit inches{"Inches", "", "in", 72};
  const struct {
    bool horizontal;
    ZPRect box;
    ZPPoint point;
    const PageUnit* unit;
    const char* text;
  } cases[] = {
      {true, letter, {300, 692}, &points, "100.00 ->||<- 692.00 pts"},  // 100 points below the top
      {false, letter, {144, 10}, &inches, "2.00 ->||<- 6.50 in"},
      {true, shifted, {0, 842}, &points, "0.00 ->||<- 792.00 pts"},    // on the top edge of a box off the origin
      {false, shifted, {40, 0}, &points, "-10.00 ->||<- 622.00 pts"},  // left of the page
  };
  for (const auto& c : cases)
    EXPECT_EQ(GuideStatusText(c.horizontal, c.box, c.point, *c.unit).utf8_string(), c.text) << c.text;
}
