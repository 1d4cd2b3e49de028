// The shortest exact text of a real number: what the object writer puts into a file must read back
// as the very float it holds, without exponent form and whatever the process locale.
#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <clocale>
#include <cstring>
#include <limits>
#include <string>

#include "runtime/realnum.h"
#include "testutil.h"

namespace {

struct ShortestReal : ::testing::Test {
  ScopedGlobal global;
};

TEST_F(ShortestReal, FewestDigitsThatReadBack) {
  struct Case {
    float x;
    const char* text;
  } cases[] = {
      {0.0042f, "0.0042"},       {1e-7f, "0.0000001"},   {123456.7f, "123456.7"}, {-0.5f, "-0.5"},
      {3.0f, "3"},               {-12.0f, "-12"},        {0.0f, "0"},             {-0.0f, "0"},
      {595.276f, "595.276"},     {0.1f, "0.1"},          {16777216.0f, "16777216"}, {1e20f, "100000000000000000000"},
      {-2.5e-6f, "-0.0000025"},  {33554432.0f, "33554432"},
  };
  for (const Case& c : cases) EXPECT_STREQ(dvkRealToShortest(c.x), c.text) << c.text;
}

TEST_F(ShortestReal, ExtremesReadBackAsTheSameFloatWithoutExponent) {
  for (float x : {FLT_MAX, -FLT_MAX, FLT_MIN, FLT_TRUE_MIN, -FLT_TRUE_MIN, 1.0f / 3.0f, 0.0042f * 7}) {
    const char* text = dvkRealToShortest(x);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(strpbrk(text, "eE"), nullptr) << text;
    float back = 0;
    auto r = std::from_chars(text, text + strlen(text), back);
    EXPECT_EQ(r.ec, std::errc()) << text;
    EXPECT_EQ(back, x) << text;
  }
  EXPECT_EQ(dvkRealToShortest(std::numeric_limits<float>::infinity()), nullptr);
  EXPECT_EQ(dvkRealToShortest(std::numeric_limits<float>::quiet_NaN()), nullptr);
}

TEST_F(ShortestReal, TextsSurviveLaterCallsAndTheLocale) {
  const char* first = dvkRealToShortest(1.5f);
  const char* second = dvkRealToShortest(2.25f);
  EXPECT_STREQ(first, "1.5");
  EXPECT_STREQ(second, "2.25");
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    EXPECT_STREQ(dvkRealToShortest(1.5f), "1.5");
    setlocale(LC_NUMERIC, "C");
  }
}

}  // namespace
