#include "analysis/dvktablemodel.h"

#include <cstdlib>

#include "analysis/dvkpage.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

DVKTable* tableCreate(DVKPage* page, DVKAnnot* source) {
  auto* table = reinterpret_cast<DVKTable*>(ditemCreate(DITEM_TABLE, page));
  if (!table) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Table creation"));
    return nullptr;
  }
  table->source = source;
  if (page) {
    table->next = page->tables;
    page->tables = table;
  }
  return table;
}

DVKRow* tableAddRow(DVKTable* table) {
  if (!table) return nullptr;
  auto* row = static_cast<DVKRow*>(dvkCalloc(sizeof(DVKRow), "Table row"));
  if (!row) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Table row"));
    return nullptr;
  }
  row->table = table;
  DVKRow** link = &table->rows;
  while (*link) link = &(*link)->next;
  *link = row;
  table->rowCount++;
  return row;
}

DVKCell* rowAddCellRaw(DVKRow* row, int32_t colSpan, int32_t rowSpan, const ZPRect* box,
                       int continuation, int filler) {
  if (!row) return nullptr;
  auto* cell = static_cast<DVKCell*>(dvkCalloc(sizeof(DVKCell), "Table cell"));
  if (!cell) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Table cell"));
    return nullptr;
  }
  cell->colSpan = colSpan;
  cell->rowSpan = rowSpan;
  if (box) cell->box = *box;
  cell->continuation = continuation ? 1 : 0;
  cell->filler = filler ? 1 : 0;
  cell->row = row;
  DVKCell** link = &row->cells;
  while (*link) link = &(*link)->next;
  *link = cell;
  row->cellCount++;
  return cell;
}

DVKRow* tableGetRow(const DVKTable* table, int32_t n) {
  if (!table || n < 0) return nullptr;
  DVKRow* row = table->rows;
  for (; row && n > 0; n--) row = row->next;
  return row;
}

DVKCell* rowGetCell(const DVKRow* row, int32_t n) {
  if (!row || n < 0) return nullptr;
  DVKCell* cell = row->cells;
  for (; cell && n > 0; n--) cell = cell->next;
  return cell;
}

int32_t rowColumnCount(const DVKRow* row) {
  int32_t columns = 0;
  if (!row) return 0;
  for (const DVKCell* cell = row->cells; cell; cell = cell->next)
    if (!cell->continuation && !cell->filler) columns += cell->colSpan;
  return columns;
}

int32_t tableColumnCount(const DVKTable* table) {
  int32_t most = 0;
  if (!table) return 0;
  for (const DVKRow* row = table->rows; row; row = row->next) {
    int32_t columns = rowColumnCount(row);
    if (columns > most) most = columns;
  }
  return most;
}

int32_t tableRowCount(const DVKTable* table) { return table ? table->rowCount : 0; }

void rowFree(DVKRow* row) {
  if (!row) return;
  while (DVKCell* cell = row->cells) {
    row->cells = cell->next;
    free(cell);
  }
  free(row);
}

void tableFree(DVKTable* table) {
  if (!table) return;
  while (DVKRow* row = table->rows) {
    table->rows = row->next;
    rowFree(row);
  }
  free(table);
}

void cellAddItem(DVKCell* cell, DVKItemHeader* item) {
  if (!cell || !item) return;
  item->cellNext = nullptr;
  item->flags |= DITEM_FLAG_IN_CELL;
  DVKItemHeader** link = &cell->items;
  while (*link) link = &(*link)->cellNext;
  *link = item;
}

int32_t tableCount(DVKPage* page) {
  int32_t count = 0;
  if (!page) return 0;
  for (DVKTable* table = page->tables; table; table = table->next) count++;
  return count;
}

DVKAnnot* tableGetSource(const DVKTable* table) { return table ? table->source : nullptr; }

void pictureListRemove(DVKImage** list, DVKImage* picture) {
  if (!list || !picture) return;
  for (DVKImage** link = list; *link; link = &(*link)->nextImage) {
    if (*link == picture) {
      *link = picture->nextImage;
      picture->nextImage = nullptr;
      return;
    }
  }
}

// ---- Not built yet -------------------------------------------------------------------------

DVKCell* tableAddCell(DVKTable* /*table*/, DVKRow* /*row*/, int32_t /*colSpan*/, int32_t /*rowSpan*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

DVKItemHeader** cellSortedItems(DVKItemHeader* /*firstItem*/, int32_t* /*n*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

DVKItemHeader* tableFirstGalley(DVKTable* /*table*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int tableFinish(DVKTable* /*table*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int tablePadRows(DVKTable* /*table*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int standardiseColWidths(DVKTable* /*table*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

DVKCell* tableCellForStructElem(DVKPage* /*page*/, ZPDict* /*element*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

DVKTable* tableFindByElem(DVKPage* /*page*/, ZPDict* /*element*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

DVKRow* tableFindRow(DVKTable* /*table*/, ZPDict* /*element*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

DVKCell* rowFindCell(DVKRow* /*row*/, ZPDict* /*element*/) {
  dvkErrorNotInVersion(__func__);
  return nullptr;  // stub
}

int tableReadBBox(DVKTable* /*table*/, ZPDict* /*element*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

void cellReadSpans(ZPDict* /*element*/, int32_t* /*colSpan*/, int32_t* /*rowSpan*/) {
  dvkErrorNotInVersion(__func__);  // stub
}

int tableWrite(DVKTable* /*table*/, DVKStyle* /*style*/, int /*noEntity*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}

int itemsWrite(DVKItemHeader** /*items*/, int32_t /*n*/, DVKStyle* /*style*/, int /*noEntity*/) {
  return dvkErrorNotInVersion(__func__);  // stub
}
