// The line comparison of a text comparison: runs of differing positions, length differences, and
// font sizes that differ by more than 0.1 unless only the text counts.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/dvkcompare.h"

namespace {

DVKCompareLine line(const std::u16string& text, float size = 12) {
  DVKCompareLine l;
  l.text = text;
  l.sizes.assign(text.size(), size);
  l.rect = {10, 0, 0, 50};
  return l;
}

TEST(CompareLines, RecordsRunsLengthsAndSizes) {
  struct Case {
    DVKCompareLine a, b;
    bool textOnly;
    size_t records;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    std::u16string text;
    int lengthDiffers;
  };
  const Case cases[] = {
      {line(u"abc"), line(u"abd"), false, 1, {{2, 1}}, u"abd", 0},
      {line(u"abc"), line(u"abcd"), false, 1, {}, u"abc", 1},
      {line(u"abcdef"), line(u"xbcdyz"), false, 1, {{0, 1}, {4, 2}}, u"xbcdyz", 0},
      {line(u"same"), line(u"same"), false, 0, {}, u"", 0},
      {line(u"size", 12), line(u"size", 12.05f), false, 0, {}, u"", 0},
      {line(u"size", 12), line(u"size", 12.5f), false, 1, {{0, 4}}, u"size", 0},
      {line(u"size", 12), line(u"size", 12.5f), true, 0, {}, u"", 0},
  };
  for (const Case& c : cases) {
    std::vector<ZPDifference> out;
    dvkCompareLines(c.a, c.b, 3, c.textOnly, &out);
    ASSERT_EQ(out.size(), c.records);
    if (!c.records) continue;
    EXPECT_EQ(out[0].pageIndex, 3);
    EXPECT_EQ(out[0].ranges, c.ranges);
    EXPECT_EQ(out[0].text, c.text);
    EXPECT_EQ(out[0].lengthDiffers, c.lengthDiffers);
    EXPECT_EQ(out[0].wholeParagraph, 0);
  }
}

TEST(CompareLines, AShorterSecondLineTakesTheFirstLinesRectangle) {
  DVKCompareLine a = line(u"longer");
  a.rect = {20, 0, -5, 80};
  std::vector<ZPDifference> out;
  dvkCompareLines(a, line(u"long"), 0, false, &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].rect.top, 20);
  EXPECT_EQ(out[0].rect.right, 80);
  EXPECT_EQ(out[0].rect.bottom, -5);
}

}  // namespace
