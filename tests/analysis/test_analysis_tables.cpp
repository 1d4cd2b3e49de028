// Tables, rows and cells; the table structures the analysis records on a page.
#include <gtest/gtest.h>

#include <vector>

#include "analysis/dvktableanalysis.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvktextscan.h"
#include "analysis_testutil.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"

TEST(AnalysisTables, RowsAndCellsKeepTheirOrderAndColumnsCountRealCells) {
  BarePage bare;
  DVKPage* page = bare.page;
  DVKTable* older = tableCreate(page, nullptr);
  DVKTable* table = tableCreate(page, nullptr);
  ASSERT_TRUE(older && table);
  EXPECT_EQ(page->tables, table);  // newest first
  EXPECT_EQ(tableCount(page), 2);
  EXPECT_EQ(table->hdr.kind, DITEM_TABLE);

  // Rows are appended, so index 0 is the first one added; the tables of a page run the other way.
  DVKRow* top = tableAddRow(table);
  DVKRow* bottom = tableAddRow(table);
  ASSERT_TRUE(top && bottom);
  EXPECT_EQ(tableRowCount(table), 2);
  EXPECT_EQ(tableGetRow(table, 0), top);
  EXPECT_EQ(tableGetRow(table, 1), bottom);
  EXPECT_EQ(tableGetRow(table, 2), nullptr);
  EXPECT_EQ(tableGetRow(table, -1), nullptr);

  ZPRect box{100, 0, 80, 50};
  // After the row come column span, row span, box, continuation and filler.
  DVKCell* wide = rowAddCellRaw(top, 2, 1, &box, 0, 0);
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(rowAddCellRaw(top, 1, 1, nullptr, 1, 0), nullptr);  // continuation
  ASSERT_NE(rowAddCellRaw(top, 1, 2, nullptr, 0, 0), nullptr);
  ASSERT_NE(rowAddCellRaw(bottom, 1, 1, nullptr, 0, 1), nullptr);  // filler
  ASSERT_NE(rowAddCellRaw(bottom, 1, 1, nullptr, 0, 0), nullptr);
  EXPECT_EQ(rowGetCell(top, 0), wide);
  EXPECT_FLOAT_EQ(wide->box.bottom, 80);
  EXPECT_EQ(wide->row, top);
  EXPECT_EQ(rowGetCell(top, 2)->rowSpan, 2);
  EXPECT_EQ(rowGetCell(top, 3), nullptr);
  // The wide cell and its continuation stand for two columns and the last cell for the third; the
  // span of 2 plus both other cells would wrongly give 4. The bottom row has two cells, but its
  // filler is not counted. The table has the 3 of its wider row, not the sum.
  EXPECT_EQ(rowColumnCount(top), 3);
  EXPECT_EQ(rowColumnCount(bottom), 1);
  EXPECT_EQ(tableColumnCount(table), 3);

  // Items join a cell in order and are marked as in a cell.
  DVKItemHeader* a = ditemCreate(DITEM_PICTURE, page);
  DVKItemHeader* b = ditemCreate(DITEM_PICTURE, page);
  cellAddItem(wide, a);
  cellAddItem(wide, b);
  EXPECT_EQ(wide->items, a);
  EXPECT_EQ(a->cellNext, b);
  EXPECT_NE(b->flags & DITEM_FLAG_IN_CELL, 0u);
  // A table frees its rows and cells, not the items.
  dvkPageFreeTables(page);
  EXPECT_EQ(page->tables, nullptr);
  // The pictures were never put on page->images, so the test frees them. Each needs its own call,
  // since freeing the first does not follow cellNext.
  ditemFree(a);
  ditemFree(b);
}

TEST(AnalysisTables, OutOfMemoryIsReportedWithNothingHalfLinked) {
  BarePage bare;
  // With 1 the very next allocation fails, and only that one: the tableCreate after it succeeds
  // without a reset. The count is therefore set again before each call that is to fail.
  dvkMallocFailAfter(1);
  EXPECT_EQ(tableCreate(bare.page, nullptr), nullptr);
  EXPECT_EQ(bare.page->tables, nullptr);
  DVKTable* table = tableCreate(bare.page, nullptr);
  ASSERT_NE(table, nullptr);
  dvkMallocFailAfter(1);
  EXPECT_EQ(tableAddRow(table), nullptr);
  EXPECT_EQ(table->rowCount, 0);
  DVKRow* row = tableAddRow(table);
  dvkMallocFailAfter(1);
  EXPECT_EQ(rowAddCellRaw(row, 1, 1, nullptr, 0, 0), nullptr);
  dvkMallocFailAfter(0);
  EXPECT_EQ(row->cellCount, 0);
  EXPECT_EQ(row->cells, nullptr);
  EXPECT_EQ(dvkErrorGetCode(), DVK_ERR_NO_MEMORY);
  dvkErrorClear();
}

TEST(AnalysisTables, RecordedStructuresHaveTheirCellsAndRefuseImpossibleSizes) {
  BarePage bare;
  DVKPage* page = bare.page;
  DVKPageTable* first = pageTableCreate(page, 3, 4);
  ASSERT_NE(first, nullptr);
  // 3 x 4 makes 12 cells, so this writes index 11; a block made too short would be overrun here.
  first->cells[3 * 4 - 1].colSpan = 1;  // the last cell is there
  DVKPageTable* second = pageTableCreate(page, 1, 1);
  EXPECT_EQ(page->tableStructs, second);
  EXPECT_EQ(second->next, first);
  // Each pair has one bad size: zero, negative, or past the limit for rows or columns.
  struct Case {
    int32_t rows, columns;
  } refused[] = {{0, 4}, {3, 0}, {-1, 2}, {DVK_TABLE_MAX_BANDS + 1, 2}, {2, DVK_TABLE_MAX_LINES + 2}};
  for (const Case& c : refused) EXPECT_EQ(pageTableCreate(page, c.rows, c.columns), nullptr) << c.rows << "x" << c.columns;
  dvkErrorClear();
  analyseFreeTableStructs(page);
  EXPECT_EQ(page->tableStructs, nullptr);
}

TEST(AnalysisPictures, APictureLeavesItsListAndFreesItsCaptions) {
  BarePage bare;
  DVKPage* page = bare.page;
  std::vector<DVKImage*> pictures;
  // Each picture goes in at the head, so the list runs 2, 1, 0 while the vector keeps the order of
  // making.
  for (int i = 0; i < 3; i++) {
    auto* picture = reinterpret_cast<DVKImage*>(ditemCreate(DITEM_PICTURE, page));
    ASSERT_NE(picture, nullptr);
    picture->nextImage = page->images;
    page->images = picture;
    pictures.push_back(picture);
  }
  auto* caption = static_cast<DVKCaptionNode*>(dvkCalloc(sizeof(DVKCaptionNode), "Caption"));
  pictures[0]->captions = caption;
  pictures[0]->captionCount = 1;
  EXPECT_EQ(dvkPageGetImageCount(page), 3);

  // The address of the head is passed so that removing the first picture could change it too.
  pictureListRemove(&page->images, pictures[1]);  // the middle one
  EXPECT_EQ(page->images, pictures[2]);
  EXPECT_EQ(pictures[2]->nextImage, pictures[0]);
  pictureListRemove(&page->images, pictures[1]);  // no longer there: nothing happens
  EXPECT_EQ(dvkPageGetImageCount(page), 2);
  // Removing only unlinks, so this picture is freed on its own; picturesFree reaches just the two
  // still listed.
  pictureFree(pictures[1]);
  picturesFree(page);
  EXPECT_EQ(page->images, nullptr);
  EXPECT_EQ(dvkPageGetImageCount(page), 0);
}
