// Finding tables on a page without table boxes: ruled grids from the page's rules, unruled tables
// from words in columns, and neither from frames, charts, text columns or lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/dvktablefind.h"
#include "analysis/dvktableanalysis.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "analysis_testutil.h"
#include "content/content_testutil.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

// A word of the page at a box (top, left, bottom, right).
void addWord(DVKPage* page, const std::string& text, float left, float top, float width, float height = 10) {
  DVKWord* word = wordsAppend(page);
  ASSERT_NE(word, nullptr);
  std::u16string wide(text.begin(), text.end());
  word->text = wordsPoolText(page, wide.c_str(), static_cast<int32_t>(wide.size()));
  word->box = ZPRect{top, left, top - height, left + width};
  dvkRectToQuad(&word->quad, &word->box);
}

// A line of words of the given widths from left, a space of 3 between them.
void addLine(DVKPage* page, float left, float top, int words, float width = 30) {
  for (int w = 0; w < words; w++) addWord(page, "w" + std::to_string(w), left + w * (width + 3), top, width);
}

// Rows x columns short cells (one or two words), 90 apart, rows 14 apart from top.
void addUnruledTable(DVKPage* page, int rows, int columns, float top) {
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) {
      const float left = 50 + c * 90, y = top - r * 14;
      addWord(page, "R" + std::to_string(r), left, y, 20);
      if ((r + c) % 3 == 0) addWord(page, "C" + std::to_string(c), left + 23, y, 20);
    }
}

std::vector<ZPRect> unruled(DVKPage* page, const std::vector<ZPRect>& skip = {}) {
  std::vector<ZPRect> out(8);
  out.resize(static_cast<size_t>(
      tableFindUnruledRegions(page, skip.data(), static_cast<int32_t>(skip.size()), out.data(), 8)));
  return out;
}

}  // namespace

class TableFind : public ContentFileTest {
 protected:
  BarePage bare;
  DVKPage* page = bare.page;

  void TearDown() override {
    page->corePage = nullptr;  // the document's own page
    ContentFileTest::TearDown();
  }

  void draw(const std::string& content) {
    ASSERT_NE(loadContent(content, "0 0 600 800"), nullptr);
    page->corePage = ContentFileTest::page;
  }

  std::vector<ZPRect> ruled() {
    std::vector<ZPRect> out(8);
    out.resize(static_cast<size_t>(tableFindRuledRegions(page, out.data(), 8)));
    return out;
  }
};

// A grid drawn with stroked lines and thin filled rectangles, and a rectangle stroked round it.
constexpr char kGrid[] =
    "1 w 100 700 m 400 700 l S 100 640 m 400 640 l S\n"
    "100 679.6 300 0.8 re f 100 659.6 300 0.8 re f\n"
    "199.6 640 0.8 60 re f 300 640 m 300 700 l S\n"
    "100 640 300 60 re S\n";

TEST_F(TableFind, ARuledGridHoldingWordsIsATable) {
  draw(kGrid);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) addWord(page, "r" + std::to_string(r) + "c" + std::to_string(c), 110 + c * 100, 695 - r * 20, 40);
  addWord(page, "below", 110, 600, 40);
  std::vector<ZPRect> found = ruled();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(found[0].top, 701, 0.01);
  EXPECT_NEAR(found[0].left, 99, 0.01);
  EXPECT_NEAR(found[0].bottom, 639, 0.01);
  EXPECT_NEAR(found[0].right, 401, 0.01);

  // The whole step: the grid is analysed as a table box would be, and only once.
  ASSERT_EQ(tableFindOnPage(page, 0), 0) << dvkErrorGetMessage();
  DVKPageTable* table = page->tableStructs;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->next, nullptr);
  EXPECT_EQ(table->ruled, 1);
  EXPECT_EQ(table->rows, 3);
  EXPECT_EQ(table->columns, 3);
}

// A typeset tabular: rules round it and under its heading, and column rules drawn row by row in
// pieces that meet end to end. It is one table, not one for the heading and one for the body.
TEST_F(TableFind, ColumnRulesDrawnInPiecesMakeOneTable) {
  std::string content = "0.4 w 100 700 m 400 700 l S 100 685 m 400 685 l S 100 600 m 400 600 l S\n";
  for (float x : {100.0f, 200.0f, 300.0f, 400.0f}) {
    content += std::to_string(x) + " 685 m " + std::to_string(x) + " 700 l S\n";
    for (int r = 0; r < 6; r++)
      content += std::to_string(x) + " " + std::to_string(600 + r * 14) + " 0.4 " + (r == 5 ? "13" : "14") + " re f\n";
  }
  draw(content);
  for (int r = 0; r < 7; r++)
    for (int c = 0; c < 3; c++) addWord(page, "t", 110 + c * 100, 697 - r * 14, 30);
  std::vector<ZPRect> found = ruled();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(found[0].top, 701, 0.01);
  EXPECT_NEAR(found[0].bottom, 599, 0.01);
}

TEST_F(TableFind, ATableBoxOfTheUserKeepsItsGridFromBeingFoundAgain) {
  draw(kGrid);
  for (int r = 0; r < 3; r++) addWord(page, "cell", 110, 695 - r * 20, 40);
  ZPRect box{710, 90, 630, 410};
  ASSERT_EQ(tableAnalyse(page, &box, 0, 0, -1, nullptr), 0);
  DVKPageTable* users = page->tableStructs;
  ASSERT_NE(users, nullptr);
  ASSERT_EQ(tableFindOnPage(page, 0), 0);
  EXPECT_EQ(page->tableStructs, users);
  EXPECT_EQ(users->next, nullptr);
}

// Rules that make no table: each case holds the words of a table's worth of text where it needs.
TEST_F(TableFind, FramesChartsAndLoneRulesAreNoTables) {
  struct Case {
    const char* what;
    const char* content;
    bool words;
  };
  const Case cases[] = {
      {"a frame round a paragraph", "1 w 100 640 300 60 re S\n", true},
      {"a chart's gridlines without text", kGrid, false},
      {"rules that do not meet", "1 w 100 700 m 400 700 l S 100 680 m 400 680 l S 100 660 m 400 660 l S\n"
                                 "450 640 m 450 700 l S 500 640 m 500 700 l S\n", true},
      {"a filled panel behind text", "100 640 300 60 re f 100 500 300 60 re f\n", true},
      {"a grid of clips", "q 100 700 300 0.8 re W n 100 670 300 0.8 re W n 100 640 300 0.8 re W n\n"
                          "100 640 0.8 60 re W n 400 640 0.8 60 re W n Q 0 0 1 1 re f\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BarePage fresh;
    ASSERT_NE(loadContent(c.content, "0 0 600 800"), nullptr);
    fresh.page->corePage = ContentFileTest::page;
    if (c.words)
      for (int r = 0; r < 3; r++) addLine(fresh.page, 110, 695 - r * 20, 3);
    std::vector<ZPRect> out(4);
    EXPECT_EQ(tableFindRuledRegions(fresh.page, out.data(), 4), 0);
    fresh.page->corePage = nullptr;
  }
}

TEST_F(TableFind, AnUnruledTableIsFoundBetweenItsParagraphs) {
  addLine(page, 50, 760, 14);  // a paragraph line above, full width
  addLine(page, 50, 746, 14);
  addUnruledTable(page, 10, 6, 720);
  addLine(page, 50, 560, 14);  // and one below
  std::vector<ZPRect> found = unruled(page);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NEAR(found[0].top, 721, 0.01);
  EXPECT_NEAR(found[0].bottom, 720 - 9 * 14 - 10 - 1, 0.01);
  EXPECT_NEAR(found[0].left, 49, 0.01);

  ASSERT_EQ(tableFindOnPage(page, 0), 0) << dvkErrorGetMessage();
  DVKPageTable* table = page->tableStructs;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ruled, 0);
  EXPECT_EQ(table->rows, 10);
  EXPECT_EQ(table->columns, 6);

  // Words another table already holds are not looked at again.
  EXPECT_TRUE(unruled(page, {ZPRect{730, 0, 500, 600}}).empty());

  // A turned page is left to the user's table boxes.
  BarePage turned;
  addUnruledTable(turned.page, 10, 6, 720);
  DVKQuadSpace space{800, 600, dvkQuadMapTurn90, nullptr, 1};
  turned.page->quadSpace = &space;
  EXPECT_EQ(tableFindOnPage(turned.page, 0), 0);
  EXPECT_EQ(turned.page->tableStructs, nullptr);
  turned.page->quadSpace = nullptr;
}

// Text set side by side that a reader does not take for a table.
TEST_F(TableFind, TextColumnsListsAndShortGridsAreNoTables) {
  struct Case {
    const char* what;
    void (*fill)(DVKPage*);
  };
  const Case cases[] = {
      {"two columns of text",
       [](DVKPage* p) {
         for (int r = 0; r < 30; r++) {
           addLine(p, 50, 750 - r * 12, 7);
           addLine(p, 320, 750 - r * 12, 7);
         }
       }},
      {"three columns of text",
       [](DVKPage* p) {
         for (int r = 0; r < 30; r++)
           for (int c = 0; c < 3; c++) addLine(p, 40 + c * 180, 750 - r * 12, 5, 28);
       }},
      {"a numbered list",
       [](DVKPage* p) {
         for (int r = 0; r < 8; r++) {
           addWord(p, std::to_string(r + 1) + ".", 50, 750 - r * 14, 10);
           addLine(p, 80, 750 - r * 14, 9);
         }
       }},
      {"three columns drawn a line a run",
       [](DVKPage* p) {
         for (int r = 0; r < 30; r++)
           for (int c = 0; c < 3; c++) addWord(p, "one two three four five", 40 + c * 180, 750 - r * 12, 150);
       }},
      {"two rows of cells", [](DVKPage* p) { addUnruledTable(p, 2, 6, 720); }},
      {"rows far apart", [](DVKPage* p) {
         for (int r = 0; r < 4; r++)
           for (int c = 0; c < 4; c++) addWord(p, "x", 50 + c * 90, 750 - r * 60, 20);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BarePage fresh;
    c.fill(fresh.page);
    EXPECT_TRUE(unruled(fresh.page).empty());
    EXPECT_EQ(tableFindOnPage(fresh.page, 0), 0);
    EXPECT_EQ(fresh.page->tableStructs, nullptr);
  }
}

// Boxes no reader could draw and more rules than the search takes end it quietly.
TEST_F(TableFind, BrokenBoxesAndFloodsOfRulesEndQuietly) {
  std::string content = "0.5 w\n";
  for (int i = 0; i < 3000; i++) content += "10 " + std::to_string(i % 700 + 50) + " m 590 " + std::to_string(i % 700 + 50) + " l S 300 10 m 300 790 l S\n";
  draw(content);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  addWord(page, "nan", nan, 700, 20);
  addWord(page, "inf", 100, inf, 20);
  addWord(page, "wide", -inf, 600, inf);
  addUnruledTable(page, 4, 4, 500);
  std::vector<ZPRect> out(DVK_TABLEFIND_MAX_REGIONS);
  const int32_t found = tableFindRuledRegions(page, out.data(), DVK_TABLEFIND_MAX_REGIONS);
  EXPECT_GE(found, 0);
  EXPECT_LE(found, DVK_TABLEFIND_MAX_REGIONS);
  EXPECT_EQ(tableFindUnruledRegions(page, nullptr, 0, out.data(), 1), 1);  // the broken words are passed over
  EXPECT_EQ(tableFindOnPage(page, 0), 0);
  EXPECT_EQ(tableFindRuledRegions(nullptr, out.data(), 4), 0);
  EXPECT_EQ(tableFindUnruledRegions(page, nullptr, 0, out.data(), 0), 0);
}
