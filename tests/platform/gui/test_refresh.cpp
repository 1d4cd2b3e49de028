// Areas given to the toolkit to repaint: corners in either order make the same rectangle.
#include <gtest/gtest.h>

#include "platform/gui/refresh.h"

TEST(RefreshArea, NegativeSizesTurnIntoTheSameRectangle) {
  struct Case {
    wxRect given, normalised;
  } cases[] = {
      {{10, 20, 30, 40}, {10, 20, 30, 40}},
      {{40, 20, -30, 40}, {10, 20, 30, 40}},
      {{10, 60, 30, -40}, {10, 20, 30, 40}},
      {{40, 60, -30, -40}, {10, 20, 30, 40}},
      {{5, 5, 0, -3}, {5, 2, 0, 3}},  // still empty: nothing is repainted
  };
  for (const Case& c : cases) EXPECT_EQ(NormalisedArea(c.given), c.normalised) << c.given.x << "," << c.given.y;
  RefreshArea(nullptr, wxRect(0, 0, 5, 5), false);  // no window: nothing to do
}
