// Where the comparison view draws: the two equal panes of a document window, and the comparison
// document's pages at the page view's places.
#include <gtest/gtest.h>

#include <vector>

#include "gui/view/comparisonview.h"

namespace {

bool same(const ViewRect& a, const ViewRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ComparisonRules, TheWindowIsSplitIntoTwoEqualPanes) {
  struct Case {
    int kind, width, height;
    ViewRect first, second;
  } cases[] = {
      {COMPARE_LAYOUT_SIDE_BY_SIDE, 1000, 600, {0, 0, 500, 600}, {500, 0, 1000, 600}},
      {COMPARE_LAYOUT_SIDE_BY_SIDE, 1001, 600, {0, 0, 500, 600}, {500, 0, 1001, 600}},
      {COMPARE_LAYOUT_ABOVE_BELOW, 800, 701, {0, 0, 800, 350}, {0, 350, 800, 701}},
      {COMPARE_LAYOUT_SIDE_BY_SIDE, 0, 0, {0, 0, 1, 0}, {1, 0, 2, 0}},
      {COMPARE_LAYOUT_NONE, 800, 600, {0, 0, 800, 600}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    ViewRect first{}, second{};
    ComparisonPaneRects(c.kind, c.width, c.height, &first, &second);
    EXPECT_TRUE(same(first, c.first)) << c.kind << " " << c.width;
    EXPECT_TRUE(same(second, c.second)) << c.kind << " " << c.width;
  }
}

TEST(ComparisonRules, PagesAreDrawnAtThePageViewsPlacesWhereTheComparisonHasThem) {
  const std::vector<std::pair<int32_t, ViewRect>> shown = {
      {0, {10, -500, 410, -10}},   // above the client
      {1, {10, 0, 410, 500}},
      {2, {10, 510, 410, 1010}},
      {3, {10, 1020, 410, 1520}},  // below it
      {4, {10, 600, 10, 700}},     // no size
  };
  const ViewRect client{0, 0, 420, 900};
  const std::vector<ComparisonPagePlace> places = ComparisonPagePlaces(shown, 2, client);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].page, 1);
  EXPECT_TRUE(places[0].hasPage);
  EXPECT_TRUE(same(places[0].rect, shown[1].second));
  // A comparison document of two pages has no third: its place stays empty.
  EXPECT_EQ(places[1].page, 2);
  EXPECT_FALSE(places[1].hasPage);
  EXPECT_TRUE(ComparisonPagePlaces(shown, 5, ViewRect{0, 0, 0, 0}).empty());
}

}  // namespace
