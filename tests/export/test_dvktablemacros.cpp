// The table macros over a hand-made table on a hand-made page: sizes, indexes, spans, edges and
// widths, the conditional texts, their scope checks and COUNTER.
#include <gtest/gtest.h>

#include <string>

#include "analysis/dvkstats.h"
#include "analysis/dvktablemodel.h"
#include "macros/macros_testutil.h"
#include "pdf_testutil.h"

namespace {

class TableMacros : public PageMacroTest {
 protected:
  ScopedZpd zpd;  // the engine's set-up registers the export's families on new run contexts
  DVKTable* table = nullptr;
  DVKRow* rows[2] = {};
  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    PageMacroTest::SetUp();
    // Row 1: three cells of 30, 40 and 30.3 points from x = 100; row 2: a cell spanning two
    // columns and an empty one. The table starts at x = 100.
    table = tableCreate(pp->page, nullptr);
    ASSERT_NE(table, nullptr);
    table->hdr.box = ZPRect{700, 100, 600, 200.3f};
    rows[0] = tableAddRow(table);
    rows[1] = tableAddRow(table);
    ASSERT_TRUE(rows[0] && rows[1]);
    const ZPRect a{700, 100, 650, 130}, b{700, 130, 650, 170}, c{700, 170, 650, 200.3f};
    ASSERT_NE(rowAddCellRaw(rows[0], 1, 1, &a, 0, 0), nullptr);
    ASSERT_NE(rowAddCellRaw(rows[0], 1, 2, &b, 0, 0), nullptr);
    ASSERT_NE(rowAddCellRaw(rows[0], 1, 1, &c, 0, 0), nullptr);
    const ZPRect wide{650, 100, 600, 170}, filler{650, 130, 600, 170};
    ASSERT_NE(rowAddCellRaw(rows[1], 2, 1, &wide, 0, 0), nullptr);
    ASSERT_NE(rowAddCellRaw(rows[1], 1, 1, &filler, 0, 1), nullptr);
    statsGet(pp->doc)->bodySize = 10;
  }
  void TearDown() override {
    pp->page->currentTable = nullptr;
    PageMacroTest::TearDown();
  }
  void at(int32_t row, int32_t cell) {
    pp->page->currentTable = table;
    table->curRow = rows[row];
    table->curRowNumber = row + 1;
    rows[row]->curCell = rowGetCell(rows[row], cell);
    rows[row]->curColumn = cell + 1;
  }
};

TEST_F(TableMacros, DescribeTheTableBeingWritten) {
  at(0, 2);
  const struct {
    const char* text;
    const char* out;
  } cases[] = {
      {"[NUMCOLS]", "3"},         {"[NUMROWS]", "2"},           {"[ROWINDEX]", "1"},
      {"[COLINDEX]", "3"},        {"[ROWSPAN]", "1"},           {"[COLSPAN]", "1"},
      {"[COLRIGHT]", "2000"},     {"[COLRIGHT 2]", "200"},      {"[COLRIGHT x]", "error 12"},
      {"[COLRIGHT 1 2]", "error 7"}, {"[CELLWIDTH]", "6"},      {"[ISINTABLE * out]", ""},
      {"[ISEMPTYCELL a\\\\b c]", "a\\b"}, {"[ISEMPTYCELL *]", ""}, {"[ISROWSPAN yes no]", ""},
      {"[COLSPANCHAR -]", "-"},   {"[ISTABBORDER ruled plain]", "plain"}, {"[SYLKFORMAT]", "SM0"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.text), c.out) << c.text;
  at(0, 1);
  EXPECT_EQ(expand("[ISROWSPAN yes no]"), "yes");
  EXPECT_EQ(expand("[CELLWIDTH]"), "8");
  at(1, 0);
  EXPECT_EQ(expand("[COLSPANCHAR -]"), "--");
  EXPECT_EQ(expand("[COLSPAN]"), "2");
  EXPECT_EQ(expand("[CELLWIDTH]"), "6");  // 70 points less the 40 of the column it covers
  at(1, 1);
  EXPECT_EQ(expand("[ISROWSPAN yes no]"), "no");
  table->ruled = 1;
  EXPECT_EQ(expand("[ISTABBORDER ruled plain]"), "ruled");
  statsGet(pp->doc)->bodySize = 0;
  EXPECT_EQ(expand("[CELLWIDTH]"), "error 19");
}

TEST_F(TableMacros, OutsideATableTheyAreOutOfScope) {
  EXPECT_EQ(expand("[ISINTABLE * out]"), "out");
  for (const char* text : {"[NUMCOLS]", "[NUMROWS]", "[ROWSPAN]", "[COLINDEX]", "[COLRIGHT]", "[CELLWIDTH]",
                           "[ISEMPTYCELL a]", "[COLSPANCHAR -]"})
    EXPECT_EQ(expand(text), "error 25") << text;
  EXPECT_EQ(expand("[ISINTABLE a b c]"), "error 7");
}

TEST_F(TableMacros, CounterCountsUntilSet) {
  EXPECT_EQ(expand("[COUNTER set 5][COUNTER 2][COUNTER]"), "7");
  EXPECT_EQ(expand("[COUNTER reset 5]"), "error 12");
  EXPECT_EQ(expand("[COUNTER many]"), "error 19");
  EXPECT_EQ(expand("[COUNTER 1 2 3]"), "error 7");
  EXPECT_EQ(expand("[COUNTER -2.9][COUNTER]"), "5");  // the refused ones left it as it was
  noDocument();
  EXPECT_EQ(expand("[COUNTER]"), "5");  // needs no page
}

}  // namespace
