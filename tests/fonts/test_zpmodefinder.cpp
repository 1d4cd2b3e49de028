#include <gtest/gtest.h>

#include <vector>

#include "fonts/zpmodefinder.h"

namespace {

struct Series {
  float tolerance;
  std::vector<float> values;
  float expected;
};

class ModeFinderTest : public ::testing::TestWithParam<Series> {};

TEST_P(ModeFinderTest, FindsTheValueThatRecursMost) {
  const Series& s = GetParam();
  ZPModeFinder finder{};
  ASSERT_EQ(zpModeFinderInit(&finder, s.tolerance), &finder);
  for (float v : s.values) ASSERT_EQ(zpModeFinderAdd(&finder, v), 0);
  EXPECT_FLOAT_EQ(zpModeFinderGet(&finder), s.expected);
  zpModeFinderFree(&finder);
  EXPECT_EQ(finder.entries, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Series, ModeFinderTest,
    ::testing::Values(Series{0.1f, {10, 12, 10.05f}, 10},
                      Series{0.1f, {12, 10, 10.05f, 12.02f}, 12},  // a tie: the earlier entry wins
                      Series{0.1f, {10, 12}, 0},                   // nothing recurred
                      Series{0.5f, {1.0f, 1.5f}, 0},               // a difference equal to the tolerance does not count
                      Series{0.3f, {}, 0},
                      // A new entry does not count the values added before it.
                      Series{0.1f, {5, 7, 7.01f, 7.02f, 5.01f, 5.02f, 5.03f}, 5}));

TEST(ModeFinder, NullAndUninitialisedFindersAreRefused) {
  EXPECT_EQ(zpModeFinderInit(nullptr, 0.1f), nullptr);
  EXPECT_NE(zpModeFinderAdd(nullptr, 1.0f), 0);
  EXPECT_FLOAT_EQ(zpModeFinderGet(nullptr), 0.0f);
  zpModeFinderFree(nullptr);
}

}  // namespace
