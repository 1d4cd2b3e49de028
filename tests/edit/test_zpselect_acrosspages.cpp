// Which pages a run across pages affects: the odd or even pages of a range, counted as the
// batch limit counts them.
#include <gtest/gtest.h>

#include "edit/zpselect_acrosspages.h"

namespace {

TEST(AcrossPages, TheCountOfAffectedPagesFollowsTheRestrictionAndTheEnds) {
  const struct {
    int32_t first, last;
    int restriction;
    int32_t count;
  } cases[] = {
      {1, 10, 0, 10}, {3, 3, 0, 1}, {5, 4, 0, 0},   // every page; an empty run
      {1, 9, 1, 5},   {1, 10, 1, 5}, {2, 9, 1, 4},  // odd pages: one more when both ends are odd
      {2, 10, 2, 5},  {1, 10, 2, 5}, {1, 9, 2, 4},  // even pages: one more when both ends are even
      {4, 4, 2, 1},   {4, 4, 1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zpAcrossPagesCount(c.first, c.last, c.restriction), c.count)
        << c.first << "-" << c.last << " restriction " << c.restriction;
    int32_t passing = 0;
    for (int32_t n = c.first; n <= c.last; n++) passing += zpAcrossPagesPasses(n, c.restriction) ? 1 : 0;
    EXPECT_EQ(passing, c.count) << c.first << "-" << c.last << " restriction " << c.restriction;
  }
}

TEST(AcrossPages, BadArgumentsAreRefused) {
  int32_t done = 5;
  const int32_t pages[] = {0};
  EXPECT_EQ(zpSelectAcrossPages(nullptr, nullptr, 0, pages, 1, ZPACROSS_CLONE, 0, nullptr, nullptr, &done), 24);
  EXPECT_EQ(done, 0);
}

}  // namespace
