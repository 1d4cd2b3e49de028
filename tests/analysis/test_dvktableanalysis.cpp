// Table analysis inside a table box: rows from the text lines, columns from ruling lines or from
// vertical gaps in the text, cells with their spans and texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/dvktableanalysis.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "analysis_testutil.h"
#include "content/content_testutil.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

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

// The texts of the words whose centres lie in the synthetic zone made for a cell.
std::string cellText(DVKPage* page, const DVKPageTableCell& cell) {
  const DVKSynthZone* zone = page->synthZones;
  while (zone && zone->id != cell.zoneId) zone = zone->next;
  if (!zone) return "<no zone>";
  std::string text;
  for (int64_t i = 0; i < page->wordCount; i++) {
    const DVKWord& word = page->words[i];
    ZPPoint centre;
    dvkRectCentre(&centre, &word.box);
    if (!dvkRectContainsPoint(&zone->box, &centre)) continue;
    if (!text.empty()) text += ' ';
    for (const ichar* c = word.text; *c; c++) text += static_cast<char>(*c);
  }
  return text;
}

struct Grid {
  int32_t rows = 0, columns = 0;
  std::vector<std::string> texts;  // real cells, row by row, "text/colSpan/rowSpan"
};

Grid readGrid(DVKPage* page, const DVKPageTable* table) {
  Grid grid;
  grid.rows = table->rows;
  grid.columns = table->columns;
  for (int32_t r = 0; r < table->rows; r++) {
    for (int32_t c = 0; c < table->columns; c++) {
      const DVKPageTableCell& cell = table->cells[r * table->columns + c];
      if (cell.covered) continue;
      std::string entry = cellText(page, cell);
      if (cell.colSpan != 1 || cell.rowSpan != 1)
        entry += "/" + std::to_string(cell.colSpan) + "x" + std::to_string(cell.rowSpan);
      grid.texts.push_back(entry);
    }
  }
  return grid;
}

}  // namespace

class TableAnalysis : public ContentFileTest {
 protected:
  BarePage bare;
  DVKPage* page = bare.page;

  void TearDown() override {
    page->corePage = nullptr;  // the document's own page
    ContentFileTest::TearDown();
  }

  // The page's display list from content, as the page object's core page.
  void drawRules(const std::string& content) {
    ASSERT_NE(loadContent(content, "0 0 600 800"), nullptr);
    page->corePage = ContentFileTest::page;
  }
};

// Ten rows of six columns set apart by white space only, as a word processor writes a table
// without borders; one cell holds two words, one cell is empty.
TEST_F(TableAnalysis, AnUnruledTableGetsItsColumnsFromTheGapsBetweenTexts) {
  for (int r = 0; r < 10; r++) {
    for (int c = 0; c < 6; c++) {
      const float left = 50 + c * 90, top = 700 - r * 20;
      if (r == 3 && c == 2) continue;  // empty cell
      if (r == 5 && c == 4) {
        addWord(page, "two", left, top, 18);
        addWord(page, "words", left + 24, top, 30);
        continue;
      }
      addWord(page, "R" + std::to_string(r) + "C" + std::to_string(c), left, top, 24);
    }
  }
  ZPRect box{720, 30, 480, 590};
  ASSERT_EQ(tableAnalyse(page, &box, 0, 100, -1, nullptr), 0) << dvkErrorGetMessage();
  DVKPageTable* table = page->tableStructs;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->next, nullptr);
  EXPECT_EQ(table->ruled, 0);
  Grid grid = readGrid(page, table);
  EXPECT_EQ(grid.rows, 10);
  EXPECT_EQ(grid.columns, 6);
  std::vector<std::string> expected;
  for (int r = 0; r < 10; r++)
    for (int c = 0; c < 6; c++)
      expected.push_back(r == 3 && c == 2   ? ""
                         : r == 5 && c == 4 ? "two words"
                                            : "R" + std::to_string(r) + "C" + std::to_string(c));
  EXPECT_EQ(grid.texts, expected);
  // The empty cell takes the height of its band.
  const DVKPageTableCell& empty = table->cells[3 * 6 + 2];
  EXPECT_GT(empty.box.top, empty.box.bottom);
  EXPECT_NEAR(empty.box.top - empty.box.bottom, 10, 0.01);
}

// Four rows of three columns in a ruled grid (stroked lines and thin filled rectangles, frame
// included). The heading spans the first two columns (no rule between them in the first row) and
// the first cell of the second row spans two rows (no rule under it in the first column).
TEST_F(TableAnalysis, ARuledTableGivesRowsColumnsAndSpansFromItsRules) {
  // Columns at 100, 200, 300, 400; rows at 700, 680, 660, 640, 620.
  drawRules(
      "1 w 100 700 m 400 700 l S 100 620 m 400 620 l S\n"            // frame top and bottom
      "100 620 m 100 700 l S 400 620 m 400 700 l S\n"                // frame sides
      "100 680 m 400 680 l S\n"                                      // under the heading
      "200 660 300 0.8 re f\n"                                       // under row 2, columns 2-3 only
      "100 640 m 400 640 l S\n"                                      // under row 3
      "200 620 0.8 60 re f\n"                                        // between columns 1-2, rows 2-4
      "300 620 m 300 700 l S\n");                                    // between columns 2-3
  const char* texts[4][3] = {{"Heading", nullptr, "Total"}, {"Tall", "b1", "c1"}, {nullptr, "b2", "c2"}, {"a3", "b3", "c3"}};
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 3; c++)
      if (texts[r][c]) addWord(page, texts[r][c], 110 + c * 100, 695 - r * 20, 40);
  ZPRect box{710, 90, 610, 410};
  ASSERT_EQ(tableAnalyse(page, &box, 0, 100, -1, nullptr), 0) << dvkErrorGetMessage();
  DVKPageTable* table = page->tableStructs;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ruled, 1);
  Grid grid = readGrid(page, table);
  EXPECT_EQ(grid.rows, 4);
  EXPECT_EQ(grid.columns, 3);
  EXPECT_EQ(grid.texts, (std::vector<std::string>{"Heading/2x1", "Total", "Tall/1x2", "b1", "c1", "b2", "c2", "a3",
                                                  "b3", "c3"}));
  // The cell under the row span is covered and keeps the span's column count for table building.
  const DVKPageTableCell& under = table->cells[2 * 3 + 0];
  EXPECT_EQ(under.covered, 1);
  EXPECT_EQ(under.colSpan, 1);

  // With flag 1 the rules are ignored and the columns come from the text gaps alone.
  analyseFreeTableStructs(page);
  zoneFreeSynthetic(page);
  ASSERT_EQ(tableAnalyse(page, &box, 1, 100, -1, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_NE(page->tableStructs, nullptr);
  EXPECT_EQ(page->tableStructs->ruled, 0);
}

// A typeset tabular: column rules, and row rules only around the table and under its heading.
// Each body line is a row of its own; a cell whose text wraps onto a second line (the other
// columns empty there) stays one cell of two lines.
TEST_F(TableAnalysis, BodyRowsWithoutRulesBetweenThemAreRowsOfTheirOwn) {
  drawRules(
      "1 w 100 700 m 400 700 l S 100 680 m 400 680 l S 100 600 m 400 600 l S\n"
      "100 600 m 100 700 l S 200 600 m 200 700 l S 300 600 m 300 700 l S 400 600 m 400 700 l S\n");
  const char* heading[3] = {"Name", "Count", "Kind"};
  for (int c = 0; c < 3; c++) addWord(page, heading[c], 110 + c * 100, 695, 40);
  for (int r = 1; r <= 5; r++)
    for (int c = 0; c < 3; c++)
      addWord(page, (r == 5 && c == 0) ? "long" : std::string(1, static_cast<char>('a' + c)) + std::to_string(r),
              110 + c * 100, 688 - r * 12, 40);
  addWord(page, "tail", 110, 616, 40);  // the wrapped second line of "long"
  ZPRect box{710, 90, 590, 410};
  ASSERT_EQ(tableAnalyse(page, &box, 0, 100, -1, nullptr), 0) << dvkErrorGetMessage();
  DVKPageTable* table = page->tableStructs;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->ruled, 1);
  Grid grid = readGrid(page, table);
  EXPECT_EQ(grid.rows, 7);
  EXPECT_EQ(grid.columns, 3);
  EXPECT_EQ(grid.texts, (std::vector<std::string>{"Name", "Count", "Kind", "a1", "b1", "c1", "a2", "b2", "c2", "a3",
                                                  "b3", "c3", "a4", "b4", "c4", "long tail/1x2", "b5/1x2",
                                                  "c5/1x2"}));
}

TEST_F(TableAnalysis, ABoxWithoutWordsRecordsNothing) {
  addWord(page, "outside", 10, 100, 40);
  addWord(page, " ", 200, 700, 5);  // blank text does not count
  ZPRect box{720, 100, 480, 500};
  EXPECT_EQ(tableAnalyse(page, &box, 0, 100, -1, nullptr), 0);
  EXPECT_EQ(page->tableStructs, nullptr);
  EXPECT_EQ(page->synthZones, nullptr);
}

TEST_F(TableAnalysis, OutOfMemoryEndsTheAnalysisWithItsCode) {
  addWord(page, "word", 110, 700, 40);
  ZPRect box{720, 100, 480, 500};
  dvkMallocFailAfter(1);
  EXPECT_EQ(tableAnalyse(page, &box, 0, 100, -1, nullptr), DVK_ERR_NO_MEMORY);
  dvkMallocFailAfter(0);
  EXPECT_NE(std::string(dvkErrorGetMessage()).find("Could not allocate memory for Table structure"), std::string::npos);
  EXPECT_EQ(page->tableStructs, nullptr);
  dvkErrorClear();
}

TEST(TableLines, LinesWithinFourUnitsMergeIntoTheFirstOfTheirRun) {
  struct Case {
    std::vector<float> positions;
    std::vector<float> merged;
  } cases[] = {
      {{0, 4}, {0}},
      {{0, 5}, {0, 5}},
      {{6, 0, 3}, {0, 6}},  // 3 joins 0; 6 is more than 4 from 0
      {{10, 14.9f}, {10}},  // the whole part of the difference counts
  };
  for (const Case& c : cases) {
    auto* lines = static_cast<DVKTabLine*>(calloc(DVK_TABLE_MAX_LINES, sizeof(DVKTabLine)));
    int32_t count = 0;
    for (float position : c.positions) addLineToTabInfo(lines, &count, position, position * 10, position * 10 + 1);
    tableSortLines(lines, count, 1);
    tableMergeLines(lines, &count);
    std::vector<float> got;
    for (int32_t i = 0; i < count; i++) got.push_back(lines[i].position);
    EXPECT_EQ(got, c.merged);
    // The first line of a run holds every interval of the run.
    int intervals = 0;
    for (int32_t i = 0; i < count; i++)
      for (DVKTabInterval* in = lines[i].intervals; in; in = in->next) intervals++;
    EXPECT_EQ(intervals, static_cast<int>(c.positions.size()));
    tableLinesFree(lines, count);
  }
  // Rows sort top down; the list takes no more than its room.
  auto* lines = static_cast<DVKTabLine*>(calloc(DVK_TABLE_MAX_LINES, sizeof(DVKTabLine)));
  int32_t count = 0;
  for (int i = 0; i < DVK_TABLE_MAX_LINES + 5; i++) addLineToTabInfo(lines, &count, static_cast<float>(i * 10), 0, 1);
  EXPECT_EQ(count, DVK_TABLE_MAX_LINES);
  tableSortLines(lines, count, 0);
  EXPECT_GT(lines[0].position, lines[1].position);
  tableLinesFree(lines, count);
}

// The density walk over hand-made profiles: R rows, a gap must be deeper than two thirds of the
// rows and hold enough emptiness.
TEST(TableGaps, AValleyIsAColumnBoundaryOnlyWhenDeepEnough) {
  struct Case {
    const char* name;
    int32_t rows;
    std::vector<int32_t> density;
    std::vector<int32_t> gaps;
  } cases[] = {
      {"clear gap", 6, {6, 6, 6, 0, 0, 6, 6, 6, 5}, {4}},
      {"two gaps", 6, {6, 6, 0, 6, 6, 1, 0, 6, 6, 5}, {2, 6}},
      {"shallow", 6, {6, 6, 6, 3, 6, 6, 6, 5}, {}},
      {"no valley", 3, {3, 3, 3, 3}, {}},
      {"gap before the end", 6, {6, 6, 0, 0, 6, 6}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DVKTabGap gap{};
    gap.rows = c.rows;
    gap.count = static_cast<int32_t>(c.density.size());
    gap.density = static_cast<int32_t*>(malloc(sizeof(int32_t) * c.density.size()));
    std::copy(c.density.begin(), c.density.end(), gap.density);
    const int found = tableFindGaps(&gap, nullptr, 0);
    std::vector<int32_t> got(gap.positions, gap.positions + gap.positionCount);
    EXPECT_EQ(found, c.gaps.empty() ? 0 : 1);
    EXPECT_EQ(got, c.gaps);
    tableGapClear(&gap);
  }
}

TEST(TableGaps, RecordGapsCountsEachRowOnceAtAPositionAndRefusesZeroWidths) {
  BarePage bare;
  DVKTableInfo info{};
  info.page = bare.page;
  // Two rows; in the first two words overlap, which still counts one row at each position.
  DVKTabWord words[] = {
      {nullptr, ZPRect{10, 0, 0, 40}, 0, 0, 4},  {nullptr, ZPRect{10, 30, 0, 50}, 0, 1, 2},
      {nullptr, ZPRect{-10, 0, -20, 20}, 1, 0, 2}, {nullptr, ZPRect{-10, 80, -20, 100}, 1, 1, 2},
  };
  info.words = words;
  info.wordCount = 4;
  DVKTabGap gap{};
  gap.info = &info;
  gap.rect = ZPRect{10, 0, -20, 100};
  gap.avgCharWidth = 10;
  ASSERT_EQ(recordGaps(&gap, nullptr, 0, 1), 0);
  EXPECT_EQ(gap.count, 10);
  EXPECT_EQ(gap.rows, 2);
  EXPECT_EQ(std::vector<int32_t>(gap.density, gap.density + gap.count),
            (std::vector<int32_t>{2, 2, 2, 1, 1, 1, 0, 0, 1, 1}));
  tableGapClear(&gap);

  gap.avgCharWidth = 0;
  EXPECT_EQ(recordGaps(&gap, nullptr, 0, 1), DVK_ERR_OUT_OF_RANGE);
  EXPECT_STREQ(dvkErrorGetMessage(), "recordGaps");
  gap.avgCharWidth = 10;
  gap.rect.right = gap.rect.left;
  EXPECT_EQ(recordGaps(&gap, nullptr, 0, 1), DVK_ERR_OUT_OF_RANGE);
  gap.rect.right = 1e30f;  // no density array for an absurd width
  EXPECT_EQ(recordGaps(&gap, nullptr, 0, 1), DVK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(gap.density, nullptr);
  dvkErrorClear();
  info.words = nullptr;
}

// A box over more lines than a table may have rows keeps its first 256 bands; the words of the
// others still go somewhere, and nothing runs past the lists.
TEST_F(TableAnalysis, RowBandsStopAtTheirLimit) {
  for (int r = 0; r < 300; r++) {
    addWord(page, "a" + std::to_string(r), 50, 7900 - r * 20, 24);
    addWord(page, "b" + std::to_string(r), 200, 7900 - r * 20, 24);
  }
  ZPRect box{7920, 30, 1000, 400};
  ASSERT_EQ(tableAnalyse(page, &box, 0, 100, -1, nullptr), 0) << dvkErrorGetMessage();
  ASSERT_NE(page->tableStructs, nullptr);
  EXPECT_EQ(page->tableStructs->rows, DVK_TABLE_MAX_BANDS);
  EXPECT_EQ(page->tableStructs->columns, 2);
}
