// The page dialogs' rules: the pages a range and its restriction give, how page numbers, counts and
// lengths are read (labels and roman numerals never pass as numbers), the standard sizes and units,
// and the refusal to delete every page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/dialogs/pagechoice.h"

// The range is given in 1-based page numbers with both ends included, the result in 0-based
// indexes. Odd and even go by the page number: 2-5 with odd only keeps pages 3 and 5, so indexes 2
// and 4. A reversed range gives an empty list, and page 0 is dropped from 0-2.
TEST(PageChoice, ARangeAndItsRestrictionGiveAscendingIndexes) {
  using Pages = std::vector<int32_t>;
  struct Case {
    int32_t first, last;
    int restriction;
    Pages pages;
  } cases[] = {
      {2, 5, PAGES_ODD_ONLY, {2, 4}},       {2, 5, PAGES_EVEN_ONLY, {1, 3}},  {2, 5, PAGES_EVEN_AND_ODD, {1, 2, 3, 4}},
      {1, 6, PAGES_EVEN_ONLY, {1, 3, 5}},   {3, 3, PAGES_EVEN_ONLY, {}},      {2, 2, PAGES_ODD_ONLY, {}},
      {4, 3, PAGES_EVEN_AND_ODD, {}},       {0, 2, PAGES_EVEN_AND_ODD, {0, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PagesOfRange(c.first, c.last, c.restriction), c.pages) << c.first << "-" << c.last << "/" << c.restriction;
  // The third argument is the page count. This check refuses the page 0 and reversed ranges that
  // PagesOfRange merely trims or empties.
  EXPECT_TRUE(PageRangeIsValid(1, 6, 6));
  EXPECT_TRUE(PageRangeIsValid(3, 3, 6));
  EXPECT_FALSE(PageRangeIsValid(0, 2, 6));
  EXPECT_FALSE(PageRangeIsValid(3, 2, 6));
  EXPECT_FALSE(PageRangeIsValid(1, 7, 6));
}

// A sign is refused even when the number would fit, as "+2" shows, while blanks around the digits
// are accepted. Eleven digits exceed an int32_t and must be refused, not wrapped into the range.
TEST(PageChoice, PageNumbersAndCountsAreDigitsWithinTheirBounds) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"3", true, 3},   {" 12 ", true, 12}, {"1", true, 1},     {"0", false, 0},   {"13", false, 0},
      {"iv", false, 0}, {"IV", false, 0},   {"(3)", false, 0},  {"2x", false, 0},  {"-2", false, 0},
      {"+2", false, 0}, {"2.5", false, 0},  {"", false, 0},     {" ", false, 0},   {"99999999999", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects -7, so finding it afterwards proves that a refused text leaves the caller's
    // value untouched.
    int32_t value = -7;
    EXPECT_EQ(ReadPageNumber(c.text, 1, 12, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : -7) << c.text;
  }
  int32_t count = 0;
  EXPECT_TRUE(ReadPageCount("3", &count));
  EXPECT_EQ(count, 3);
  // 1000 is the largest count accepted.
  EXPECT_TRUE(ReadPageCount("1000", &count));
  EXPECT_FALSE(ReadPageCount("1001", &count));
  EXPECT_FALSE(ReadPageCount("0", &count));
  EXPECT_FALSE(ReadPageCount("iii", &count));
}

// A roman numeral passes the page-label test, which once let "iv" become a width of 0 or "v" a size.
TEST(PageChoice, LengthsAreDecimalNumbersAndNeverLabels) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"8.5", true, 8.5}, {" 21 ", true, 21}, {".5", true, 0.5}, {"0", true, 0},      {"iv", false, 0},
      {"v", false, 0},    {"1,5", false, 0},  {"8.5in", false, 0}, {"-3", false, 0},  {"inf", false, 0},
      {"nan", false, 0},  {"0x10", false, 0}, {"1e3", false, 0}, {"", false, 0},
  };
  for (const Case& c : cases) {
    double value = -7;
    EXPECT_EQ(ReadSizeNumber(c.text, &value), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -7) << c.text;
  }
  // Reading a length accepts 0, so the smallest and largest page side are checked apart from it,
  // in points and with both limits included.
  EXPECT_TRUE(PageSideInBounds(3));
  EXPECT_TRUE(PageSideInBounds(14400));
  EXPECT_FALSE(PageSideInBounds(2.9));
  EXPECT_FALSE(PageSideInBounds(14401));
}

TEST(PageChoice, StandardSizesAndUnits) {
  float w = 0, h = 0;
  StandardPageSizePoints(kSizeUSLetter, false, &w, &h);
  EXPECT_EQ(w, 612);
  EXPECT_EQ(h, 792);
  // The flag turns the page on its side, which swaps width and height.
  StandardPageSizePoints(kSizeA4, true, &w, &h);
  EXPECT_EQ(w, 842);
  EXPECT_EQ(h, 595);
  StandardPageSizePoints(4, false, &w, &h);  // Envelope DL is wider than high in portrait
  EXPECT_GT(w, h);
  // An index outside the table, on either side, falls back to US Letter.
  EXPECT_STREQ(GetStandardPageSize(99).name, "US Letter");
  EXPECT_STREQ(GetStandardPageSize(-1).name, "US Letter");
  EXPECT_DOUBLE_EQ(SizeUnitToPoints(8.5, kSizeUnitInches), 612);
  // 21 / 2.54 * 72 is about 595.28: conversion keeps the fraction, whereas the standard A4 size
  // above is in whole points.
  EXPECT_NEAR(SizeUnitToPoints(21, kSizeUnitCm), 595.28, 0.01);
  EXPECT_NEAR(PointsToSizeUnit(SizeUnitToPoints(14.8, 2), 2), 14.8, 1e-9);
  EXPECT_DOUBLE_EQ(SizeUnitToPoints(2, 4), 24);
  // A unit the fields do not offer is read as points, never past the table.
  EXPECT_EQ(OfferedSizeUnit(5), kSizeUnitPoints);
  EXPECT_EQ(OfferedSizeUnit(-1), kSizeUnitPoints);
  EXPECT_STREQ(SizeUnitName(7), "points");
}

// Language and country both count: Canada gives US Letter in English but A4 in French.
TEST(PageChoice, TheLocaleChoosesTheDefaultSize) {
  EXPECT_EQ(DefaultSizeIndexForLocale("en_US.UTF-8"), kSizeUSLetter);
  EXPECT_EQ(DefaultSizeIndexForLocale("en_CA"), kSizeUSLetter);
  EXPECT_EQ(DefaultSizeIndexForLocale("en_GB.UTF-8"), kSizeA4);
  EXPECT_EQ(DefaultSizeIndexForLocale("fr_CA"), kSizeA4);
  EXPECT_EQ(DefaultSizeIndexForLocale("C"), kSizeA4);
}

// An empty text means the deletion may go ahead. Distinct pages are counted, not entries: {0, 0,
// 1} has three entries but leaves one of three pages, so it passes.
TEST(PageChoice, DeletingEveryPageIsRefused) {
  EXPECT_TRUE(DeletePagesRefusal({0, 2}, 3).empty());
  EXPECT_FALSE(DeletePagesRefusal({0, 1, 2}, 3).empty());
  EXPECT_FALSE(DeletePagesRefusal({0, 0, 1, 2}, 3).empty());
  EXPECT_FALSE(DeletePagesRefusal({0}, 1).empty());
  EXPECT_TRUE(DeletePagesRefusal({0, 0, 1}, 3).empty());
  EXPECT_TRUE(DeletePagesRefusal({}, 3).empty());
}
