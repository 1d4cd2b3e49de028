// Invisible column boundaries of a parsed page: columns of characters stacked exactly above one
// another, and vertical runs of white space between texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/zptable.h"
#include "content/content_testutil.h"
#include "document/zppage.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zppagetext.h"

namespace {

const char* kResources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";

// A text shown at (x, y), each in its own text object.
std::string show(float x, float y, const std::string& text) {
  return "BT /F1 12 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

std::vector<ZPPoint> gapLines(ZPPage* page) {
  int32_t count = 0;
  ZPPoint* points = zpPageGetGapLines(page, &count);
  return std::vector<ZPPoint>(points, points + count);
}

}  // namespace

class TextGapLines : public ContentFileTest {
 protected:
  uint8_t detect = 0;
  void SetUp() override {
    ContentFileTest::SetUp();
    detect = zpSetDetectTables(0);  // the tests run the passes themselves
  }
  void TearDown() override {
    zpSetDetectTables(detect);
    ContentFileTest::TearDown();
  }
  void load(const std::string& content) {
    ASSERT_NE(loadContent(content, "0 0 600 800", kResources), nullptr) << dvkErrorGetMessage();
    ASSERT_EQ(status, 0) << dvkErrorGetMessage();
  }
};

TEST_F(TextGapLines, FiveCharactersStackedExactlyMakeAnAlignmentLineFourDoNot) {
  for (int stacked : {4, 5}) {
    SCOPED_TRACE(stacked);
    std::string content;
    for (int i = 0; i < stacked; i++) content += show(100, 700 - i * 14, std::to_string(i));
    content += show(100.5f, 500, "7");  // half a unit aside: a group of its own
    load(content);
    ASSERT_EQ(zpPageComputeTables(page), 0) << dvkErrorGetMessage();
    const std::vector<ZPPoint> lines = gapLines(page);
    if (stacked == 4) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 2u);
      // From the top of the first character to the start of the last.
      EXPECT_NEAR(lines[0].x, 100, 0.01);
      EXPECT_GT(lines[0].y, 700);
      EXPECT_NEAR(lines[1].x, 100, 0.01);
      EXPECT_NEAR(lines[1].y, 700 - 4 * 14, 0.01);
    }
  }
}

// The passes run from the page's loading only while the thread's detection is on: the analysis
// layer's hook of the page record, which the engine's set-up installs.
TEST_F(TextGapLines, LoadingRunsThePassesWhileDetectionIsOn) {
  std::string content;
  for (int i = 0; i < 5; i++) content += show(100, 700 - i * 14, std::to_string(i));
  for (uint8_t on : {0, 1}) {
    SCOPED_TRACE(int(on));
    zpSetDetectTables(on);
    load(content);
    EXPECT_EQ(gapLines(page).size(), on ? 2u : 0u);
  }
}

TEST_F(TextGapLines, ATextBetweenStackedCharactersSplitsTheColumn) {
  std::string content;
  for (int i = 0; i < 10; i++) content += show(100, 700 - i * 30, std::to_string(i));
  content += show(60, 700 - 4 * 30 - 15, "crossing the column");  // between the fifth and sixth
  load(content);
  ASSERT_EQ(zpPageComputeTables(page), 0) << dvkErrorGetMessage();
  const std::vector<ZPPoint> lines = gapLines(page);
  ASSERT_EQ(lines.size(), 4u);  // two runs of five
  EXPECT_NEAR(lines[1].y, 700 - 4 * 30, 0.01);
  EXPECT_NEAR(lines[3].y, 700 - 9 * 30, 0.01);

  // A new parse finds the lines afresh instead of adding them again.
  ASSERT_EQ(zpPageComputeTables(page), 0);
  EXPECT_EQ(gapLines(page).size(), 4u);
}

TEST_F(TextGapLines, FourMergedGapsRecordAGapLineThreeDoNot) {
  for (int rows : {3, 4}) {
    SCOPED_TRACE(rows);
    std::string content;
    for (int i = 0; i < rows; i++) content += show(50, 700 - i * 14, "left") + show(300, 700 - i * 14, "right");
    load(content);
    ASSERT_EQ(zpPageFindTextGaps(page), 0) << dvkErrorGetMessage();
    const std::vector<ZPPoint> lines = gapLines(page);
    if (rows == 3) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 2u);
    // Down the middle of the white space between the columns, over all four rows.
    EXPECT_GT(lines[0].x, 80);
    EXPECT_LT(lines[0].x, 300);
    EXPECT_NEAR(lines[0].x, lines[1].x, 0.01);
    EXPECT_GT(lines[0].y, 700);
    EXPECT_LT(lines[1].y, 700 - 3 * 14);
  }
}

// Rows far enough apart that a word between them leaves every row's gap whole: the word still
// keeps the gaps above it from merging with those below.
TEST_F(TextGapLines, AWordInTheWhiteSpaceBlocksTheMerge) {
  for (bool blocked : {false, true}) {
    SCOPED_TRACE(blocked);
    std::string content;
    for (int i = 0; i < 5; i++) content += show(50, 700 - i * 30, "left") + show(300, 700 - i * 30, "right");
    if (blocked) content += show(150, 655, "blocking");  // between the second and third rows
    load(content);
    ASSERT_EQ(zpPageFindTextGaps(page), 0) << dvkErrorGetMessage();
    EXPECT_EQ(gapLines(page).empty(), blocked);
  }
}

namespace {
int64_t fakeNow = 0;
int64_t fakeClock() { return fakeNow += 11000; }  // every look at the clock, eleven seconds pass
}  // namespace

// The limit is looked at after each batch of 251 texts; a search that runs out of time records
// nothing, and a limit of 0 lets it finish.
TEST_F(TextGapLines, ASearchThatRunsOutOfTimeRecordsNoGapLines) {
  std::string content;
  for (int i = 0; i < 130; i++) {
    const float y = 780 - (i % 50) * 14;
    const float x = 20 + (i / 50) * 200;
    content += show(x, y, "a") + show(x + 100, y, "b");
  }
  load(content);
  ZPTextGapClock previousClock = zpSetTextGapClock(fakeClock);
  ASSERT_EQ(zpPageFindTextGaps(page), 0);
  EXPECT_TRUE(gapLines(page).empty());
  const int32_t previousLimit = zpSetTextGapTimeLimit(0);
  EXPECT_EQ(previousLimit, 11000);
  ASSERT_EQ(zpPageFindTextGaps(page), 0);
  EXPECT_FALSE(gapLines(page).empty());
  zpSetTextGapTimeLimit(previousLimit);
  zpSetTextGapClock(previousClock);
}

TEST_F(TextGapLines, PagesAboveTheComplexityLimitAreLeftAlone) {
  std::string content;
  for (int i = 0; i < 6; i++) content += show(100, 700 - i * 14, "1");
  load(content);
  const int32_t previous = zpSetComplexityLimit(3);
  EXPECT_EQ(zpPageComputeTables(page), 0);
  EXPECT_EQ(zpPageFindTextGaps(page), 0);
  zpSetComplexityLimit(previous);
  EXPECT_TRUE(gapLines(page).empty());
  ASSERT_EQ(zpPageComputeTables(page), 0);
  EXPECT_EQ(gapLines(page).size(), 2u);
}
