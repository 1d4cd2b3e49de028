// The paragraph comparison of a text comparison: runs of differing positions, length differences,
// and what a character looks like (size beyond 0.1, font name in any case, colours, fill and
// stroke use) unless only the text counts; the space where a line wraps matches a typed space.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "analysis/dvkcompare.h"

namespace {

// Makes one item per UTF-16 unit, all looking alike, with the unit also serving as its code. The
// change function runs last on each item, so it can override any field set before it.
DVKCompareParagraph para(const std::u16string& text, float size = 12,
                         const std::function<void(DVKCompareItem&)>& change = nullptr) {
  DVKCompareParagraph p;
  for (char16_t u : text) {
    DVKCompareItem item;
    item.unit = u;
    item.code = static_cast<uint16_t>(u);
    item.size = size;
    item.font = "Helvetica";
    item.fill = 0x000000;
    if (change) change(item);
    p.items.push_back(item);
  }
  p.rect = {10, 0, 0, 50};
  return p;
}

TEST(CompareParagraphs, RecordsRunsLengthsAndLooks) {
  struct Case {
    const char* what;
    DVKCompareParagraph a, b;
    bool textOnly;
    size_t records;
    // Pairs of first position and length: {4, 2} covers positions 4 and 5.
    std::vector<std::pair<int32_t, int32_t>> ranges;
    std::u16string text;
    int lengthDiffers;
  };
  auto red = [](DVKCompareItem& i) { i.fill = 0xFF0000; };
  auto font = [](DVKCompareItem& i) { i.font = "Times-Roman"; };
  auto upper = [](DVKCompareItem& i) { i.font = "HELVETICA"; };
  auto stroked = [](DVKCompareItem& i) { i.strokes = 1; };
  auto strokeColour = [](DVKCompareItem& i) { i.stroke = 0x00FF00; };  // painted by no stroke
  // Keeps the unit but not the code, as when two glyphs stand for the same character.
  auto code = [](DVKCompareItem& i) { i.code = static_cast<uint16_t>(i.code + 100); };
  // Differing runs of one paragraph share a single record, whose text comes from the second
  // paragraph. Only positions present in both are compared: "abc" against "abcd" gives no range
  // and the text "abc", and just lengthDiffers tells of the extra character. Text only drops size
  // and colour, but a differing code still counts.
  const Case cases[] = {
      {"changed unit", para(u"abc"), para(u"abd"), false, 1, {{2, 1}}, u"abd", 0},
      {"longer second", para(u"abc"), para(u"abcd"), false, 1, {}, u"abc", 1},
      {"two runs", para(u"abcdef"), para(u"xbcdyz"), false, 1, {{0, 1}, {4, 2}}, u"xbcdyz", 0},
      {"same", para(u"same"), para(u"same"), false, 0, {}, u"", 0},
      {"size within 0.1", para(u"size", 12), para(u"size", 12.05f), false, 0, {}, u"", 0},
      {"size beyond 0.1", para(u"size", 12), para(u"size", 12.5f), false, 1, {{0, 4}}, u"size", 0},
      {"size, text only", para(u"size", 12), para(u"size", 12.5f), true, 0, {}, u"", 0},
      {"fill colour", para(u"ink"), para(u"ink", 12, red), false, 1, {{0, 3}}, u"ink", 0},
      {"fill colour, text only", para(u"ink"), para(u"ink", 12, red), true, 0, {}, u"", 0},
      {"font name", para(u"face"), para(u"face", 12, font), false, 1, {{0, 4}}, u"face", 0},
      {"font name case", para(u"face"), para(u"face", 12, upper), false, 0, {}, u"", 0},
      {"stroke use", para(u"out"), para(u"out", 12, stroked), false, 1, {{0, 3}}, u"out", 0},
      {"unpainted stroke colour", para(u"out"), para(u"out", 12, strokeColour), false, 0, {}, u"", 0},
      {"code, text only", para(u"glyph"), para(u"glyph", 12, code), true, 1, {{0, 5}}, u"glyph", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ZPDifference> out;
    dvkCompareParagraphs(c.a, c.b, 3, c.textOnly, &out);
    ASSERT_EQ(out.size(), c.records);
    // Where no record is expected, out is empty and out[0] must not be read.
    if (!c.records) continue;
    EXPECT_EQ(out[0].pageIndex, 3);
    EXPECT_EQ(out[0].ranges, c.ranges);
    EXPECT_EQ(out[0].text, c.text);
    EXPECT_EQ(out[0].lengthDiffers, c.lengthDiffers);
    EXPECT_EQ(out[0].wholeParagraph, 0);
  }
}

// The codes differ, 0 against 3, and the look counts here, so without the wrap mark position 3
// would be reported. The mark lets the space match by its unit alone.
TEST(CompareParagraphs, TheSpaceOfAWrappingLineMatchesATypedSpaceWhateverItsCode) {
  DVKCompareParagraph a = para(u"one two"), b = para(u"one two");
  a.items[3].code = 0;
  a.items[3].wrap = 1;
  b.items[3].code = 3;  // the font's own code of the space
  std::vector<ZPDifference> out;
  dvkCompareParagraphs(a, b, 0, false, &out);
  EXPECT_TRUE(out.empty());
}

// The first four characters agree, so the record comes from the length alone, 6 against 4. The
// first rectangle is changed from the helper's {10, 0, 0, 50}, which the second keeps, so the
// checks can tell which one was taken.
TEST(CompareParagraphs, AShorterSecondParagraphTakesTheFirstOnesRectangle) {
  DVKCompareParagraph a = para(u"longer");
  a.rect = {20, 0, -5, 80};
  std::vector<ZPDifference> out;
  dvkCompareParagraphs(a, para(u"long"), 0, false, &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].rect.top, 20);
  EXPECT_EQ(out[0].rect.right, 80);
  EXPECT_EQ(out[0].rect.bottom, -5);
  // The text is still the second paragraph's, though the rectangle is the first's.
  EXPECT_EQ(out[0].text, u"long");
}

}  // namespace
