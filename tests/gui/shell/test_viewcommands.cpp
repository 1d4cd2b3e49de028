// The rules of the frame's zoom and page commands, without a display: what a typed zoom or page
// number asks for, where the page buttons go, and the texts of the zoom box and the size panes.
#include <gtest/gtest.h>

#include <clocale>

#include "gui/shell/mainfrm.h"
#include "gui/controls/resource.h"

TEST(ViewCommands, TypedZoomReadsTheLeadingNumberAsPercent) {
  const struct { const char* text; double percent; } cases[] = {
      {"100%", 1.0}, {"75%", 0.75}, {" 12.5 %", 0.125}, {"1600", 16.0}, {"+50%", 0.5},
      // Not a number: 0, which the view clamps to its lower limit.
      {"", 0}, {"abc", 0}, {"%100", 0}, {"-", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseZoomText(c.text), c.percent) << c.text;
}

TEST(ViewCommands, TypedZoomIgnoresTheProcessLocale) {
  // The toolkit sets the user's locale; a decimal comma must not turn "12.5" into 12.
  const char* old = setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (!old) GTEST_SKIP() << "no German locale installed";
  EXPECT_DOUBLE_EQ(ParseZoomText("12.5%"), 0.125);
  EXPECT_EQ(FormatSizeIndicator(612, 792, 3), "612.00 x 792.00 pts");
  setlocale(LC_NUMERIC, "C");
}

TEST(ViewCommands, PageBoxNumbers) {
  const struct { const char* text; long number; } cases[] = {
      {"3", 3}, {" 12 / 40", 12}, {"+7", 7}, {"0", 0}, {"-2", -2}, {"x1", 0}, {"", 0},
      {"99999999999999999999999", 0},  // beyond any page count, and beyond long
  };
  for (const auto& c : cases) EXPECT_EQ(ParsePageBoxText(c.text), c.number) << c.text;
}

TEST(ViewCommands, ZoomBoxShowsTheRoundedPercent) {
  EXPECT_EQ(FormatZoomPercent(1.0), "100%");
  EXPECT_EQ(FormatZoomPercent(0.755), "76%");
  EXPECT_EQ(FormatZoomPercent(0.0833 * 72 / 96), "6%");
  EXPECT_EQ(FormatZoomPercent(24.0), "2400%");
}

TEST(ViewCommands, PageButtonsTargets) {
  const struct { unsigned id; int32_t current, count, target; } cases[] = {
      {ID_NAV_GO_PAGE_FIRST, 4, 10, 0},  {ID_NAV_GO_PAGE_PREV, 4, 10, 3}, {ID_NAV_GO_PAGE_NEXT, 4, 10, 5},
      {ID_NAV_GO_PAGE_LAST, 4, 10, 9},   {ID_NAV_GO_PAGE_PREV, 0, 10, -1}, {ID_NAV_GO_PAGE_NEXT, 9, 10, -1},
      {ID_NAV_GO_PAGE_LAST, 9, 10, -1},  {ID_NAV_GO_PAGE_FIRST, 0, 1, 0},  {ID_NAV_GO_PAGE_NEXT, 0, 1, -1},
      {ID_NAV_GO_PAGE_NEXT, -1, 10, -1}, {ID_NAV_GO_PAGE_NEXT, 12, 10, -1}, {ID_NAV_GO_PAGE_FIRST, 0, 0, -1},
      {ID_GO_PAGE, 4, 10, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PageNavigationTarget(c.id, c.current, c.count), c.target) << c.id << " " << c.current << "/" << c.count;
}

TEST(ViewCommands, SizePaneInEachUnit) {
  // A Letter page: two decimals in every unit, not the units' own display formats.
  EXPECT_EQ(FormatSizeIndicator(612, 792, 0), "8.50 x 11.00 in");
  EXPECT_EQ(FormatSizeIndicator(612, 792, 1), "21.59 x 27.94 cm");
  EXPECT_EQ(FormatSizeIndicator(612, 792, 2), "215.90 x 279.40 mm");
  EXPECT_EQ(FormatSizeIndicator(612, 792, 3), "612.00 x 792.00 pts");
  EXPECT_EQ(FormatSizeIndicator(612, 792, 4), "51.00 x 66.00 picas");
  // A row outside the table takes the ruler preference's own fallback, centimetres.
  EXPECT_EQ(FormatSizeIndicator(72, 72, 9), "2.54 x 2.54 cm");
}
