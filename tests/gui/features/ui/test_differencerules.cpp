// The differences pane's entries: pages of an appearance comparison from their percentages, the
// records of a text comparison grouped by page, and the marks of their differing characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/dvkcompare.h"
#include "gui/features/ui/differenceview.h"

namespace {

// Keeps the low byte of each UTF-16 unit, so the result is faithful only for ASCII, which is all
// these tests compare.
std::string narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

TEST(DifferenceRules, AppearancePagesFromAHundredthOfAPercentOn) {
  // 0.01f is stored slightly below 0.01, so a limit compared in double precision would drop the
  // third page. The index is zero-based: index 2 reads "Page 3".
  const float percentages[] = {0.0f, 0.009f, 0.01f, 12.5f, -1.0f};
  const std::vector<DifferenceEntry> entries = AppearanceDifferenceEntries(percentages, 5);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(narrow(entries[0].text), "Page 3: 0.01% different");
  EXPECT_EQ(entries[0].page, 2);
  EXPECT_EQ(narrow(entries[1].text), "Page 4: 12.50% different");
  for (const DifferenceEntry& e : entries) {
    EXPECT_EQ(e.level, 1);
    EXPECT_FALSE(e.hasRect);
    EXPECT_EQ(e.record, -1);
  }
  EXPECT_TRUE(AppearanceDifferenceEntries(nullptr, 3).empty());
}

TEST(DifferenceRules, TextRecordsAreGroupedByPageInOrder) {
  auto record = [](int32_t page, const std::u16string& text, std::vector<std::pair<int32_t, int32_t>> runs = {}) {
    ZPDifference d{};
    d.pageIndex = page;
    d.text = text;
    d.ranges = std::move(runs);
    // The second value is the left edge, read back below as 72.
    d.rect = ZPRect{700, 72, 680, 300};
    return d;
  };
  // The two records of page 1 share one heading; the empty text gets a numbered label in its
  // place.
  const std::vector<ZPDifference> records = {record(1, u"abd", {{2, 1}}), record(1, u""), record(4, u"xyz")};
  const std::vector<DifferenceEntry> entries = TextDifferenceEntries(records.data(), int32_t(records.size()));
  struct Expected {
    int level;
    const char* text;
    int32_t page, record;
  } expected[] = {{1, "Page 2: Text difference", 1, -1},
                  {2, "abd", 1, 0},
                  {2, "Difference 2", 1, 1},
                  {1, "Page 5: Text difference", 4, -1},
                  {2, "xyz", 4, 2}};
  // Stops here on a mismatch, as the loop indexes expected by the size of entries.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i].level, expected[i].level);
    EXPECT_EQ(narrow(entries[i].text), expected[i].text);
    EXPECT_EQ(entries[i].page, expected[i].page);
    EXPECT_EQ(entries[i].record, expected[i].record);
    EXPECT_EQ(entries[i].hasRect, expected[i].level == 2);
  }
  EXPECT_EQ(entries[1].marks, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(entries[1].rect.left, 72);
  // Marks follow the record's own empty text, not the label "Difference 2" shown for it.
  EXPECT_TRUE(entries[2].marks.empty());
}

// A run is a start and a length: {4, 2} marks characters 4 and 5. In the last case {2, 10} is cut
// to index 2, and {-5, 6} covers -5 to 0, leaving index 0.
TEST(DifferenceRules, MarksCoverTheRunsInsideTheText) {
  struct Case {
    std::u16string text;
    std::vector<std::pair<int32_t, int32_t>> runs;
    std::vector<int> marks;
  } cases[] = {
      {u"", {{0, 3}}, {}},
      {u"abcdef", {}, {0, 0, 0, 0, 0, 0}},
      {u"abcdef", {{0, 1}, {4, 2}}, {1, 0, 0, 0, 1, 1}},
      {u"abc", {{2, 10}, {-5, 6}}, {1, 0, 1}},  // cut to the text
  };
  for (const Case& c : cases) EXPECT_EQ(DifferenceMarks(c.text, c.runs), c.marks) << narrow(c.text);
}

}  // namespace
