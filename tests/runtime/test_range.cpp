/*
 * Checks the page-range functions by their results: text is parsed into zero-based first/last
 * pairs in a DVKPageRange, and those pairs are then queried, written back as text or expanded into
 * a page list. A marker stands for the last page until a page count resolves it. Failures show up
 * both as a returned code and in the shared error state, which the fixture therefore clears before
 * each test. The range structs live on the stack; the page lists are allocated and have to be
 * freed by the caller.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "runtime/diag.h"
#include "runtime/range.h"
#include "testutil.h"

namespace {

struct RangeTest : ::testing::Test {
  ScopedGlobal global;
  void SetUp() override { dvkErrorClear(); }
};

// Copies just the first count pairs, so entries behind them never take part in a comparison.
std::vector<std::pair<int32_t, int32_t>> parts(const DVKPageRange& r) {
  std::vector<std::pair<int32_t, int32_t>> out;
  for (int32_t i = 0; i < r.count; i++) out.emplace_back(r.parts[i][0], r.parts[i][1]);
  return out;
}

using Parts = std::vector<std::pair<int32_t, int32_t>>;
// Stored where the text has '#', and also as the open end of "-1". The tests compare it as a
// marker and don't depend on its number.
const int32_t L = DVK_RANGE_LAST_PAGE;

// The comma goes in front of each number but the first, so the text has exactly n parts and no
// trailing comma: 3 gives "1,2,3".
std::string repeatParts(int n) {
  std::string t;
  for (int i = 1; i <= n; i++) t += (i > 1 ? "," : "") + std::to_string(i);
  return t;
}

}  // namespace

TEST_F(RangeTest, ParsesPartsNumbersHashAndAll) {
  struct Case {
    const char* text;
    Parts expected;
  } cases[] = {
      {"1-3,5,#", {{0, 2}, {4, 4}, {L, L}}},
      {"2 - 4", {{1, 3}}},
      {" 7 ", {{6, 6}}},
      {"-1", {{0, L}}},
      {"3-#", {{2, L}}},
      {"5-3", {{4, 2}}},          // kept reversed
      {"1,", {{0, 0}}},            // a trailing comma ends the text
      {"1000000", {{999999, 999999}}},
      {"", {}},
  };
  for (const Case& c : cases) {
    DVKPageRange r{};
    ASSERT_EQ(dvkRangeParse(&r, c.text), 0) << c.text;
    EXPECT_EQ(parts(r), c.expected) << c.text;
  }
  // The two extremes come from different parts here: "4-6" is stored as {3, 5} and "2" as {1, 1}.
  DVKPageRange r{};
  ASSERT_EQ(dvkRangeParse(&r, "4-6,2"), 0);
  EXPECT_EQ(r.lowestFirst, 1);
  EXPECT_EQ(r.highestLast, 5);
}

// Page numbers end between the 1000000 accepted above and the 1000001 refused here. The
// twenty-digit number must be refused too, not wrapped into range. Zero is refused on either side
// of the '-', since the text counts from 1.
TEST_F(RangeTest, RejectsBadPartsWithTheirCodes) {
  struct Case {
    const char* text;
    int code;
  } cases[] = {
      {"3x", 12}, {"1,,2", 12}, {",1", 12}, {"0", 12}, {"1-0", 12}, {"-2", 12}, {"-1-4", 12}, {"a", 12},
      {"1-", 12}, {"#-", 12}, {"1000001", 12}, {"99999999999999999999", 12}, {"1 2", 12}, {"1--2", 12},
  };
  for (const Case& c : cases) {
    DVKPageRange r{};
    EXPECT_EQ(dvkRangeParse(&r, c.text), c.code) << c.text;
    EXPECT_EQ(dvkErrorGetCode(), c.code) << c.text;
  }
  DVKPageRange r{};
  ASSERT_EQ(dvkRangeParse(&r, "3x"), 12);
  EXPECT_STREQ(dvkErrorGetMessage(), "Invalid range component '3x'\n");

  // Twenty-four parts take 62 characters and twenty-five take 65, both shorter than the text of 98
  // accepted below, so the number of parts decides here, not the length.
  EXPECT_EQ(dvkRangeParse(&r, repeatParts(24).c_str()), 0);
  EXPECT_EQ(r.count, 24);
  EXPECT_EQ(dvkRangeParse(&r, repeatParts(25).c_str()), 1);
  EXPECT_STREQ(dvkErrorGetMessage(), "Range too complex");
  // Spaces count towards the length: this text has 99 characters and is refused, the next has 98
  // and passes, though both name just page 1.
  std::string longPart = "1" + std::string(98, ' ');
  EXPECT_EQ(dvkRangeParse(&r, longPart.c_str()), 1);
  EXPECT_EQ(dvkRangeParse(&r, std::string(97, ' ').append("1").c_str()), 0);
  EXPECT_EQ(dvkRangeParse(nullptr, "1"), 24);
  EXPECT_EQ(dvkRangeParse(&r, nullptr), 24);
  // -5 is no result of a parse, so the values checked below must have been written by the call.
  int32_t a = -5, b = -5;
  EXPECT_EQ(dvkRangeParsePart("4 -  #,9", &a, &b), 0);  // stops at the ','
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, L);
}

TEST_F(RangeTest, ContainsResolvesLastPageAndReversedParts) {
  DVKPageRange r{};
  ASSERT_EQ(dvkRangeParse(&r, "1-3,5,#"), 0);
  // The page is zero-based and 10 is the page count, so '#' resolves to index 9. Index 5 lies in
  // none of {0, 2}, {4, 4} and {9, 9}.
  EXPECT_EQ(dvkRangeContains(9, 10, &r), 1);
  EXPECT_EQ(dvkRangeContains(5, 10, &r), 0);
  EXPECT_EQ(dvkRangeContains(4, 10, &r), 1);
  EXPECT_EQ(dvkRangeContains(0, 10, &r), 1);
  EXPECT_EQ(dvkRangeContains(3, 10, &r), 0);
  // Stored as {5, 3}; it still covers indices 3 to 5, so 4 is inside and 6 is not.
  ASSERT_EQ(dvkRangeParse(&r, "6-4"), 0);
  EXPECT_EQ(dvkRangeContains(4, 10, &r), 1);
  EXPECT_EQ(dvkRangeContains(6, 10, &r), 0);
  // With 10 pages this covers indices 7 to 9. Index 10 lies behind the document and stays outside,
  // although the range is open-ended.
  ASSERT_EQ(dvkRangeParse(&r, "8-#"), 0);
  EXPECT_EQ(dvkRangeContains(9, 10, &r), 1);
  EXPECT_EQ(dvkRangeContains(10, 10, &r), 0);
  EXPECT_EQ(dvkRangeContains(0, 10, nullptr), 0);
}

TEST_F(RangeTest, ToTextWithinTwelveCharacters) {
  DVKPageRange r{};
  char out[64];
  ASSERT_EQ(dvkRangeAddPart(&r, 0, 2), 0);
  ASSERT_EQ(dvkRangeAddPart(&r, 4, 4), 0);
  ASSERT_EQ(dvkRangeToText(out, sizeof(out), &r), 0);
  EXPECT_STREQ(out, "1-3,5");
  DVKPageRange h{};
  ASSERT_EQ(dvkRangeParse(&h, "2-#,#"), 0);
  ASSERT_EQ(dvkRangeToText(out, sizeof(out), &h), 0);
  EXPECT_STREQ(out, "2-#,#");
  DVKPageRange big{};
  ASSERT_EQ(dvkRangeParse(&big, "1-3,10-20,30-40"), 0);
  // The 64-byte buffer is not what stops this one. "1-3,10-20" takes 9 characters and ",30-40"
  // would make it 15, past the twelve.
  EXPECT_EQ(dvkRangeToText(out, sizeof(out), &big), 1);
  EXPECT_STREQ(out, "1-3,10-20");  // the parts that fitted
  // A small buffer lowers the limit instead of being overrun.
  char small[4];
  // Four bytes hold "1-3" and its terminator, so ",5" is left out as a whole.
  EXPECT_EQ(dvkRangeToText(small, sizeof(small), &r), 1);
  EXPECT_STREQ(small, "1-3");
  DVKPageRange empty{};
  ASSERT_EQ(dvkRangeToText(out, sizeof(out), &empty), 0);
  EXPECT_STREQ(out, "");
}

TEST_F(RangeTest, AddPartLimitAndMeasures) {
  DVKPageRange r{};
  // The parts {0, 2}, {1, 3} up to {48, 50} overlap and are kept apart, not merged. The refused
  // fiftieth must leave the count and the measures as they were.
  for (int i = 0; i < 49; i++) ASSERT_EQ(dvkRangeAddPart(&r, i, i + 2), 0) << i;
  EXPECT_EQ(dvkRangeAddPart(&r, 0, 0), 28);
  EXPECT_STREQ(dvkErrorGetMessage(), "Too many parts to range");
  EXPECT_EQ(r.count, 49);
  // span adds up last minus first, 2 for each part, so it is not a page count.
  EXPECT_EQ(r.span, 49 * 2);
  EXPECT_EQ(r.lowestFirst, 0);
  EXPECT_EQ(r.highestLast, 50);

  DVKPageRange m{};
  ASSERT_EQ(dvkRangeAddPart(&m, 2, 4), 0);
  // A reversed part adds its distance, not a negative number: 2 for {2, 4} and 2 for {9, 7} make
  // the span 4.
  ASSERT_EQ(dvkRangeAddPart(&m, 9, 7), 0);
  EXPECT_EQ(m.lowestFirst, 2);
  EXPECT_EQ(m.span, 4);
  EXPECT_EQ(dvkRangePartLength(&m, 0), 3);
  EXPECT_EQ(dvkRangePartLength(&m, 1), 3);  // reversed parts count their pages too
  EXPECT_EQ(dvkRangeCountPages(&m), 6);
  EXPECT_EQ(dvkRangePartFirst(&m, 1), 9);
  EXPECT_EQ(dvkRangePartLast(&m, 1), 7);
  // An index outside the parts gives -1, while a null range counts as empty and gives 0.
  EXPECT_EQ(dvkRangePartLength(&m, 2), -1);
  EXPECT_EQ(dvkRangePartFirst(&m, -1), -1);
  EXPECT_EQ(dvkRangePartLast(&m, 50), -1);
  EXPECT_EQ(dvkRangePartLength(nullptr, 0), 0);
  EXPECT_EQ(dvkRangeCountPages(nullptr), 0);
}

TEST_F(RangeTest, PageListsForCommands) {
  // Pages come out as written, with duplicates kept and reversed parts counted down. Code 19 is a
  // well-formed range that reaches outside the document, as "1-4" with 3 pages; 12 is text that
  // names no page, including the empty text dvkRangeParse accepts.
  struct Case {
    const char* text;
    int32_t pageCount;
    int code;
    std::vector<int32_t> pages;
  } cases[] = {
      {"1-3,5", 10, 0, {0, 1, 2, 4}},
      {"#", 4, 0, {3}},
      {"-1", 3, 0, {0, 1, 2}},
      {"3-#", 5, 0, {2, 3, 4}},
      {"5-3", 5, 0, {4, 3, 2}},
      {"2,2", 3, 0, {1, 1}},
      {"1-4", 3, 19, {}},
      {"4", 3, 19, {}},
      {"5-#", 3, 19, {}},
      {"1", 0, 19, {}},
      {"", 5, 12, {}},
      {"x", 5, 12, {}},
  };
  for (const Case& c : cases) {
    // Neither starting value may survive a failure, which has to set null and 0.
    int32_t* pages = reinterpret_cast<int32_t*>(1);
    int32_t count = -1;
    EXPECT_EQ(dvkRangeParsePages(c.text, c.pageCount, &pages, &count), c.code) << c.text;
    std::vector<int32_t> got(pages, pages + (pages ? count : 0));
    EXPECT_EQ(got, c.pages) << c.text;
    if (c.code) {
      EXPECT_EQ(pages, nullptr);
      EXPECT_EQ(count, 0);
    }
    // Runs for the refused cases too, as free accepts null.
    free(pages);
  }
  int32_t* pages = nullptr;
  int32_t count = 0;
  EXPECT_EQ(dvkRangeParsePages("1", 3, nullptr, &count), 24);
  EXPECT_EQ(dvkRangeParsePages(nullptr, 3, &pages, &count), 24);
  ASSERT_EQ(dvkRangeParsePages("2-3", 3, &pages, &count), 0);
  free(pages);
  // The whole document of a large count is one allocation and no more.
  ASSERT_EQ(dvkRangeParsePages("-1", 200000, &pages, &count), 0);
  EXPECT_EQ(count, 200000);
  EXPECT_EQ(pages[199999], 199999);
  free(pages);
}

// Typed as an argument, every part must name pages: "-1" (every page to a dialog) and blank text
// are refused, while what names pages parses as dvkRangeParse parses it.
TEST_F(RangeTest, NamedRangesRefuseTheAllPagesShorthandAndBlankText) {
  // The message quotes the offending part alone, with its spaces: "2,-1" reports '-1', but " -1 "
  // keeps both blanks.
  struct Case {
    const char* text;
    const char* message;
  } refused[] = {
      {"-1", "Invalid range component '-1'\n"},
      {" -1 ", "Invalid range component ' -1 '\n"},
      {"2,-1", "Invalid range component '-1'\n"},
      {"", "Empty range"},
      {"  ", "Empty range"},
      {"0", "Invalid range component '0'\n"},
  };
  for (const Case& c : refused) {
    DVKPageRange r{};
    EXPECT_EQ(dvkRangeParseNamed(&r, c.text), 12) << c.text;
    EXPECT_STREQ(dvkErrorGetMessage(), c.message) << c.text;
  }
  DVKPageRange named{}, plain{};
  // "#-2" starts at the last page and runs down to index 1; it names both ends, so it is not taken
  // for the shorthand.
  ASSERT_EQ(dvkRangeParseNamed(&named, "1-3, 5 ,#-2"), 0);
  ASSERT_EQ(dvkRangeParse(&plain, "1-3, 5 ,#-2"), 0);
  EXPECT_EQ(parts(named), parts(plain));
  EXPECT_EQ(parts(named), (Parts{{0, 2}, {4, 4}, {L, 1}}));
  EXPECT_EQ(dvkRangeParseNamed(nullptr, "1"), 24);
}
