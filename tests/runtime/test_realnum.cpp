// The shortest exact text of a real number: what the object writer puts into a file must read back
// as the very float it holds, without exponent form and whatever the process locale.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <charconv>
#include <clocale>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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
      {595.276f, "595.276"},     {0.1f, "0.1"},          {16777216.0f, "16777216"}, {1e20f, "100000000000000000000.0"},
      {-2.5e-6f, "-0.0000025"},  {33554432.0f, "33554432"}, {2147483520.0f, "2147483500"},
      {2147483648.0f, "2147483600.0"}, {-3e9f, "-3000000000.0"},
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

// The fixed form with at most N decimals is the correctly rounded one (as to_chars gives it) with
// its trailing zeros dropped, and the value given with it is the one the text reads back as: for
// the numbers of content streams and for ties, large values and the values just beside them.
TEST_F(ShortestReal, FixedDecimalsAreTheCorrectlyRoundedOnes) {
  auto reference = [](double x, int precision) {
    char text[400];
    auto r = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, precision);
    std::string s(text, r.ptr);
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    return s == "-0" ? std::string("0") : s;
  };
  std::vector<double> values = {0,       -0.0,     0.5,        -0.5,       1.5,        2.5,      0.125,
                                0.375,   -0.125,   1.0000005,  2.675,      1.005,      595.276,  -12.34567,
                                1e-7,    -1e-7,    2147.48365, 2147483647, 2147483648, 1e10,     -3.0e9,
                                0.015625, 612.0000049999, 99.999995, -99.999995};
  uint64_t seed = 12345;
  for (int i = 0; i < 20000; i++) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    double unit = double(seed >> 11) / double(1ULL << 53);
    // Page coordinates, sizes and thousandths of text space, on grids that make ties common.
    double x = (unit - 0.5) * (i % 3 == 0 ? 2000.0 : i % 3 == 1 ? 2.0 : 200000.0);
    if (i % 5 == 0) x = std::round(x * 64) / 64;
    values.push_back(x);
    values.push_back(std::nextafter(x, 1e300));
  }
  char text[64];
  for (double x : values)
    for (int precision = 0; precision <= 7; precision++) {
      double asRead = -1;
      size_t n = dvkFixedToChars(text, sizeof text, x, precision, &asRead);
      ASSERT_EQ(std::string(text, n), reference(x, precision)) << x << " with " << precision;
      double back = 0;
      std::from_chars(text, text + n, back);
      ASSERT_EQ(asRead, back) << text;  // bit for bit, as a reader parses it
      ASSERT_EQ(std::signbit(asRead), std::signbit(back)) << text;
    }
}

}  // namespace
