// The form controls' rules as tables: the mark a style character names, where the mark is drawn
// and its outline, what a click does to a check box and a radio button, pen widths, darkened
// colours and item heights at the view's zoom.
#include <gtest/gtest.h>

#include <vector>

#include "gui/controls/checksk.h"
#include "gui/controls/colourfieldcontrols.h"

TEST(FormControls, TheStyleCharacterNamesTheMarkAndAnythingElseFallsBackByKind) {
  const struct Case {
    const char* style;
    bool toggles;
    int shape;
  } cases[] = {
      {"4", true, CHECKSK_TICK},     {"l", true, CHECKSK_DOT},      {"8", false, CHECKSK_CROSS},
      {"u", true, CHECKSK_DIAMOND},  {"n", false, CHECKSK_SQUARE},  {"H", true, CHECKSK_STAR},
      {"", true, CHECKSK_TICK},      {"", false, CHECKSK_DOT},      {nullptr, true, CHECKSK_TICK},
      {"44", true, CHECKSK_TICK},    {"44", false, CHECKSK_DOT},    {"h", false, CHECKSK_DOT},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckSKShapeOf(c.style, c.toggles), c.shape) << (c.style ? c.style : "null");
}

TEST(FormControls, TheMarkSquareIsCentredAndSizedByShape) {
  // A 10 x 10 control: inner 8 x 8, a tick of round(6.4) = 6.
  EXPECT_EQ(CheckSKMarkSquare(CHECKSK_TICK, wxRect(1, 1, 8, 8), false), wxRect(2, 2, 6, 6));
  // A 20 x 20 inner rectangle: the star's square is round(0.6 * 20) = 12, pressed moves it by one.
  EXPECT_EQ(CheckSKMarkSquare(CHECKSK_STAR, wxRect(0, 0, 20, 20), false), wxRect(4, 4, 12, 12));
  EXPECT_EQ(CheckSKMarkSquare(CHECKSK_STAR, wxRect(0, 0, 20, 20), true), wxRect(5, 5, 12, 12));
  // Never smaller than a pixel.
  EXPECT_EQ(CheckSKMarkSquare(CHECKSK_DOT, wxRect(0, 0, 1, 1), false).width, 1);
  // The star's top point is on the square's top edge, 6 pixels above the centre.
  const std::vector<wxPoint> star = CheckSKStarPoints(wxRect(4, 4, 12, 12));
  ASSERT_EQ(star.size(), 10u);
  EXPECT_EQ(star[0], wxPoint(10, 4));
  EXPECT_EQ(star[5], wxPoint(10, 12));  // the inner point straight below: 0.4 of the radius
  for (int i = 1; i < 5; i++) EXPECT_EQ(star[10 - i].x - 10, 10 - star[i].x) << i;  // mirrored
  const std::vector<wxPoint> tick = CheckSKTickPoints(wxRect(2, 2, 6, 6));
  ASSERT_EQ(tick.size(), 7u);
  EXPECT_EQ(tick.front(), tick.back());
  EXPECT_EQ(tick[0], wxPoint(2, 5));  // (0, 0.582) of 6 from (2, 2): 5.49 rounds to 5
  EXPECT_EQ(tick[3], wxPoint(7, 2));  // (0.859, 0): 7.15 rounds to 7
}

TEST(FormControls, ClicksToggleACheckBoxAndSetARadioButton) {
  const struct Case {
    bool toggles;
    int state, after;
    bool clearOthers;
  } cases[] = {
      {true, 0, 1, false},   // a check box toggles either way
      {true, 1, 0, false},
      {false, 0, 1, true},   // a radio button being set clears its group first
      {false, 1, 1, false},  // one already on stays on
  };
  for (const Case& c : cases) {
    const CheckSKClick r = CheckSKClickResult(c.toggles, c.state);
    EXPECT_EQ(r.state, c.after) << c.toggles << c.state;
    EXPECT_EQ(r.clearOthers, c.clearOthers) << c.toggles << c.state;
  }
}

TEST(FormControls, PensColoursAndItemHeights) {
  EXPECT_EQ(CheckSKPenWidth(1.9f), 1);
  EXPECT_EQ(CheckSKPenWidth(3.0f), 3);
  EXPECT_EQ(CheckSKPenWidth(-1.0f), 0);
  // Red pressed: 255 * 0.7 = 178.5 rounds away from zero to 179.
  EXPECT_EQ(DarkenColour(0x0000FF), 0x0000B3u);
  EXPECT_EQ(DarkenColour(RGB(10, 100, 255)), RGB(7, 70, 179));
  EXPECT_EQ(ZoomedItemHeight(13, 1.5), 20);  // 19.5 rounds up
  EXPECT_EQ(ZoomedItemHeight(13, 1.0), 13);
  EXPECT_EQ(ZoomedItemHeight(14, 0.5), 7);
}
