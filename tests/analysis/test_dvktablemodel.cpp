// Finishing tables: filler cells under row spans, padded rows, standard column widths, the order
// of a cell's items.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/dvktablemodel.h"
#include "analysis/pending_driver.h"
#include "analysis_testutil.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "pdf_bytes_testutil.h"
#include "pdf_testutil.h"
#include "testutil.h"
#include "tool_testutil.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

namespace {

// "R" real, "F" filler, "C" continuation, each with its spans.
std::string describe(const DVKRow* row) {
  std::string text;
  for (const DVKCell* cell = row->cells; cell; cell = cell->next) {
    text += cell->filler ? 'F' : cell->continuation ? 'C' : 'R';
    text += std::to_string(cell->colSpan) + std::to_string(cell->rowSpan) + " ";
  }
  return text;
}

ZPRect box(float left, float right, float top = 100, float bottom = 90) { return ZPRect{top, left, bottom, right}; }

// A cell at the end of row with box (top, left, bottom, right).
DVKCell* addCell(DVKRow* row, int32_t colSpan, ZPRect b, int filler = 0) {
  return rowAddCellRaw(row, colSpan, 1, &b, 0, filler);
}

}  // namespace

TEST(TableModel, ACellUnderARowSpanFromAboveGetsAFillerFirst) {
  BarePage bare;
  DVKTable* table = tableCreate(bare.page, nullptr);
  DVKRow* first = tableAddRow(table);
  ASSERT_NE(tableAddCell(table, first, 1, 3), nullptr);  // spans three rows
  ASSERT_NE(tableAddCell(table, first, 1, 1), nullptr);
  DVKRow* second = tableAddRow(table);
  ASSERT_NE(tableAddCell(table, second, 1, 1), nullptr);
  ASSERT_NE(tableAddCell(table, second, 1, 1), nullptr);  // nothing spans the second place
  DVKRow* third = tableAddRow(table);
  ASSERT_NE(tableAddCell(table, third, 1, 1), nullptr);  // the filler above is passed over
  DVKRow* fourth = tableAddRow(table);
  ASSERT_NE(tableAddCell(table, fourth, 1, 1), nullptr);  // the span has ended
  EXPECT_EQ(describe(first), "R13 R11 ");
  EXPECT_EQ(describe(second), "F11 R11 R11 ");
  EXPECT_EQ(describe(third), "F11 R11 ");
  EXPECT_EQ(describe(fourth), "R11 ");
}

// A table with a box of its own: short rows are padded, the columns get standard widths and the
// edges of each row meet; a filler advances the column position but sets no width.
TEST(TableModel, FinishingATableWithABoxPadsRowsAndStandardisesColumnWidths) {
  BarePage bare;
  DVKTable* table = tableCreate(bare.page, nullptr);
  table->hdr.box = box(0, 330);
  DVKRow* top = tableAddRow(table);
  addCell(top, 1, ZPRect{100, 0, 90, 50});
  addCell(top, 2, ZPRect{100, 50, 90, 250});  // 100 to each column it spans
  DVKRow* middle = tableAddRow(table);
  addCell(middle, 1, ZPRect{80, 0, 70, 80});
  rowAddCellRaw(middle, 1, 1, nullptr, 0, 1);  // filler under a span: no width
  addCell(middle, 1, ZPRect{80, 0, 70, 60});  // at the second column: 60 < 100
  DVKRow* shortRow = tableAddRow(table);
  addCell(shortRow, 1, ZPRect{60, 0, 50, 10});
  dvkErrorClear();
  EXPECT_EQ(tableFinish(table), 0);
  dvkErrorClear();  // the zone look-up belongs to the zones
  EXPECT_EQ(describe(shortRow), "R11 F11 F11 ");
  // Widths 80, 100, 100; extra (330 - 280) / 3 = 16 each.
  struct Edge {
    DVKRow* row;
    std::vector<float> edges;
  } rows[] = {{top, {0, 96, 330}}, {middle, {0, 96, 212, 330}}, {shortRow, {0, 96, 212, 330}}};
  for (const Edge& e : rows) {
    std::vector<float> edges;
    for (DVKCell* cell = e.row->cells; cell; cell = cell->next) {
      if (cell == e.row->cells) edges.push_back(cell->box.left);
      edges.push_back(cell->box.right);
    }
    EXPECT_EQ(edges, e.edges) << describe(e.row);
  }
}

// Without a box of its own the table takes the union of its rows, each the union of its cells
// with items; nothing is padded.
TEST(TableModel, FinishingATableWithoutABoxTakesTheUnionOfItsRows) {
  BarePage bare;
  DVKTable* table = tableCreate(bare.page, nullptr);
  DVKRow* row = tableAddRow(table);
  DVKCell* cell = rowAddCellRaw(row, 2, 1, nullptr, 0, 0);
  addCell(row, 1, ZPRect{300, 300, 200, 400});  // no items: not counted
  DVKItemHeader* a = ditemCreate(DITEM_PICTURE, bare.page);
  DVKItemHeader* b = ditemCreate(DITEM_PICTURE, bare.page);
  a->box = ZPRect{100, 10, 80, 50};
  b->box = ZPRect{90, 60, 40, 120};
  cellAddItem(cell, a);
  cellAddItem(cell, b);
  DVKRow* other = tableAddRow(table);
  rowAddCellRaw(other, 1, 1, nullptr, 0, 0);
  EXPECT_EQ(tableFinish(table), 0);
  dvkErrorClear();
  const ZPRect united{100, 10, 40, 120};
  EXPECT_TRUE(dvkRectEqual(&cell->box, &united));
  EXPECT_TRUE(dvkRectEqual(&row->box, &cell->box));
  EXPECT_TRUE(dvkRectEqual(&table->hdr.box, &cell->box));
  EXPECT_EQ(row->cellCount, 2);
  EXPECT_EQ(other->cellCount, 1);  // not padded
  ditemFree(a);
  ditemFree(b);
}

TEST(TableModel, WithoutMemoryTheColumnWidthsStayAsTheyWere) {
  BarePage bare;
  DVKTable* table = tableCreate(bare.page, nullptr);
  table->hdr.box = box(0, 300);
  DVKRow* row = tableAddRow(table);
  addCell(row, 1, ZPRect{100, 10, 90, 50});
  addCell(row, 1, ZPRect{100, 60, 90, 90});
  dvkMallocFailAfter(1);
  EXPECT_EQ(standardiseColWidths(table), DVK_ERR_NO_MEMORY);
  dvkMallocFailAfter(0);
  dvkErrorClear();
  EXPECT_FLOAT_EQ(row->cells->box.left, 10);
  EXPECT_FLOAT_EQ(row->cells->box.right, 50);
  EXPECT_FLOAT_EQ(row->cells->next->box.left, 60);
}

TEST(TableModel, CellItemsReadLeftToRightAndTopDownWhereTheyShareColumns) {
  BarePage bare;
  DVKTable* table = tableCreate(bare.page, nullptr);
  DVKRow* row = tableAddRow(table);
  DVKCell* empty = rowAddCellRaw(row, 1, 1, nullptr, 0, 0);
  DVKCell* cell = rowAddCellRaw(row, 1, 1, nullptr, 0, 0);
  std::vector<DVKItemHeader*> items;
  const ZPRect boxes[] = {
      {50, 100, 40, 150},  // right column, lower
      {90, 0, 80, 60},     // left column
      {90, 100, 80, 150},  // right column, higher
  };
  for (const ZPRect& b : boxes) {
    items.push_back(ditemCreate(DITEM_PICTURE, bare.page));
    items.back()->box = b;
    cellAddItem(cell, items.back());
  }
  int32_t n = -1;
  DVKItemHeader** sorted = cellSortedItems(cell->items, &n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(sorted[0], items[1]);
  EXPECT_EQ(sorted[1], items[2]);
  EXPECT_EQ(sorted[2], items[0]);
  free(sorted);

  // The first cell that starts with a galley gives the table's first galley; else the table.
  EXPECT_EQ(tableFirstGalley(table), &table->hdr);
  DVKItemHeader* galley = ditemCreate(DITEM_GALLEY, bare.page);
  cellAddItem(empty, galley);
  EXPECT_EQ(tableFirstGalley(table), galley);
  for (DVKItemHeader* item : items) ditemFree(item);
  ditemFree(galley);
}

// A tagged document's table: words of the same TD share a cell, a TR its row, and the Table's
// layout box becomes the table's box; spans come from the table attributes, bounded.
class TaggedTable : public ::testing::Test {
 protected:
  ScopedGlobal global;
  ScopedZpd zpd;
  TempDir dir;
  ZPDoc* zdoc = nullptr;
  DVKDoc* doc = nullptr;
  BarePage bare;

  void SetUp() override {
    ASSERT_EQ(zpd.status, 0);
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R /MarkInfo << /Marked true >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /Resources << >> /Contents 4 0 R >>",
        "<< /Length 0 >>\nstream\n\nendstream",
        "<< /Type /StructTreeRoot /K 6 0 R >>",
        "<< /S /Table /P 5 0 R /K [7 0 R 10 0 R] /A << /O /Layout /BBox [50 500 350 700] >> >>",
        "<< /S /TR /P 6 0 R /K [8 0 R 9 0 R] >>",
        "<< /S /TD /P 7 0 R /K 11 0 R /A << /O /Table /RowSpan 2 >> >>",
        "<< /S /TD /P 7 0 R /K 13 0 R /A [<< /O /Layout /Width 9 >> << /O /Table /ColSpan 99999 >>] >>",
        "<< /S /TR /P 6 0 R /K 12 0 R >>",
        "<< /S /P /P 8 0 R >>",
        "<< /S /TD /P 10 0 R /K 14 0 R >>",
        "<< /S /P /P 9 0 R >>",
        "<< /S /P /P 12 0 R >>",
    };
    writeFile(dir.file("tagged.pdf"), makePdf(objects));
    zdoc = zpDocOpen(dir.file("tagged.pdf").c_str());
    ASSERT_NE(zdoc, nullptr) << dvkErrorGetMessage();
    ASSERT_NE(zdoc->tagInfo, nullptr);
    doc = static_cast<DVKDoc*>(calloc(1, sizeof(DVKDoc)));
    doc->doc = zdoc;
    doc->features = 0x800000;
    bare.page->document = doc;
  }
  void TearDown() override {
    bare.page->document = nullptr;
    free(doc);
    if (zdoc) zpDocClose(zdoc);
  }
  // The P element of object number n.
  ZPDict* element(uint32_t n) {
    ZPObj ref;
    zpObjSetRef(zpRefPack(n, 0), &ref);
    return zpDocGetDict(zdoc, &ref);
  }
};

TEST_F(TaggedTable, WordsFindTheirCellsRowsAndTable) {
  DVKPage* page = bare.page;
  DVKCell* first = tableCellForStructElem(page, element(11));
  ASSERT_NE(first, nullptr) << dvkErrorGetMessage();
  EXPECT_EQ(tableCellForStructElem(page, element(11)), first);  // found again, not added
  DVKCell* second = tableCellForStructElem(page, element(13));
  DVKCell* below = tableCellForStructElem(page, element(14));
  ASSERT_TRUE(second && below);
  EXPECT_EQ(tableCount(page), 1);
  DVKTable* table = page->tables;
  EXPECT_EQ(first->row, second->row);
  EXPECT_EQ(first->rowSpan, 2);
  EXPECT_EQ(second->colSpan, 1);  // 99999 columns is no span a file may claim
  EXPECT_EQ(describe(below->row), "F11 R11 ");  // under the first cell's row span
  const ZPRect expected{700, 50, 500, 350};
  EXPECT_TRUE(dvkRectEqual(&table->hdr.box, &expected));

  // Without the feature bit, words find no cell.
  doc->features = 0;
  EXPECT_EQ(tableCellForStructElem(page, element(14)), nullptr);
  dvkErrorClear();
}

namespace {

// Writing a table through markup hooks that record each section: "T(" "R(" "C<row span>(" and
// ")" for each end; the span reader answers the test's options.
struct WrittenTable {
  static std::string& text() {
    static std::string t;
    return t;
  }
  static DVKPage*& page() {
    static DVKPage* p = nullptr;
    return p;
  }
  static int& columnSpan() {
    static int c = 0;
    return c;
  }
  static int& rowSpan() {
    static int r = 0;
    return r;
  }
  static int section(DVKDoc*, DVKStyle*, int32_t kind, int isStart) {
    if (!isStart) {
      text() += ")";
      return 0;
    }
    if (kind == 9) text() += "C" + std::to_string(page()->currentCell->rowSpan) + "(";
    else text() += kind == 7 ? "T(" : "R(";
    return 0;
  }
  static void spans(const DVKStyle*, int* column, int* row) {
    *column = columnSpan();
    *row = rowSpan();
  }
};

TEST(TableWrite, SpanOptionsChooseWhichCoveredPlacesAreWrittenAndRowsOfCoveredPlacesOnlyWriteNothing) {
  BarePage bare;
  auto* doc = static_cast<DVKDoc*>(calloc(1, sizeof(DVKDoc)));
  bare.page->document = doc;
  WrittenTable::page() = bare.page;
  const DVKOutputHooks* saved = dvkOutputHooks();
  static const DVKOutputHooks hooks = {nullptr, nullptr, WrittenTable::section, nullptr, nullptr};
  dvkInstallOutputHooks(&hooks);
  tableSetSpanReader(WrittenTable::spans);
  auto* style = reinterpret_cast<DVKStyle*>(doc);  // never looked into by the hooks

  // Two columns: a cell spanning both columns and three rows, then a plain row. Rows 2 and 3 hold
  // covered places only.
  DVKTable* table = tableCreate(bare.page, nullptr);
  DVKRow* rows[4];
  for (DVKRow*& r : rows) r = tableAddRow(table);
  rowAddCellRaw(rows[0], 2, 3, nullptr, 0, 0);
  rowAddCellRaw(rows[0], 1, 1, nullptr, 1, 0);
  for (int r = 1; r < 3; r++) {
    rowAddCellRaw(rows[r], 1, 1, nullptr, 0, 1);
    rowAddCellRaw(rows[r], 1, 1, nullptr, 0, 1);
  }
  rowAddCellRaw(rows[3], 1, 1, nullptr, 0, 0);
  rowAddCellRaw(rows[3], 1, 1, nullptr, 0, 0);

  struct Case {
    int columnSpan, rowSpan;
    const char* written;
  } cases[] = {
      // Both on: the spanning cell alone covers the rows written, which are two.
      {1, 1, "T(R(C1())R(C1()C1()))"},
      // Both off: every place is a cell of its own (the span as the table holds it).
      {0, 0, "T(R(C3()C1())R(C1()C1())R(C1()C1())R(C1()C1()))"},
      // Rows kept, columns spanned: the covered rows write their places.
      {1, 0, "T(R(C3())R(C1()C1())R(C1()C1())R(C1()C1()))"},
      {0, 1, "T(R(C1()C1())R(C1()C1()))"},
  };
  for (const Case& c : cases) {
    WrittenTable::columnSpan() = c.columnSpan;
    WrittenTable::rowSpan() = c.rowSpan;
    WrittenTable::text().clear();
    table->hdr.written = 0;
    EXPECT_EQ(tableWrite(table, style, 1), 0) << dvkErrorGetMessage();
    EXPECT_EQ(WrittenTable::text(), c.written) << c.columnSpan << c.rowSpan;
    EXPECT_EQ(rowGetCell(rows[0], 0)->rowSpan, 3);  // the table keeps its own span
  }
  // A span past the table's last row counts the rows there are.
  rowGetCell(rows[3], 0)->rowSpan = 5;
  WrittenTable::columnSpan() = WrittenTable::rowSpan() = 1;
  WrittenTable::text().clear();
  table->hdr.written = 0;
  EXPECT_EQ(tableWrite(table, style, 1), 0);
  EXPECT_EQ(WrittenTable::text(), "T(R(C1())R(C1()C1()))");

  tableSetSpanReader(nullptr);
  dvkInstallOutputHooks(saved);
  dvkPageFreeTables(bare.page);
  bare.page->document = nullptr;
  free(doc);
}

}  // namespace
