/*
 * Holds the table model and carries it from building to output. A table is a chain of rows, a row
 * a chain of cells, and a cell a chain of page items that it points to but does not free. Rows and
 * cells are appended either directly or, for tagged documents, by looking up the structure element
 * an item belongs to. Once the cells have their items, tableFinish works out boxes from the items
 * outwards and evens the rows, and tableWrite then sends the result to the output hooks. While
 * writing, the page's current table, cell, paragraph and zone box tell the markup where it stands.
 */
#include "analysis/dvktablemodel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkzones.h"
#include "analysis/pending_driver.h"
#include "document/dvkdoc.h"
#include "document/zpdoc.h"
#include "document/zptag.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfobject.h"
#include "runtime/quad.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"

// The table is linked at the front of the page's list, so walking page->tables meets the newest
// table first. Without a page it is created but belongs to no list. A null source is valid: tables
// built from structure elements have none.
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

// Appends at the end, so list order is reading order from the top. rowCount must rise with each
// linked row: many loops here stop at rowCount as well as at the null link, and would pass over a
// row that was linked but not counted.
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

// Appends the cell exactly as described, without checking whether a span from above covers the
// place; tableAddCell does that. With a null box the cell keeps a zero box, which tableFinish
// later takes as a request to compute it from the items.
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

// The index is zero-based and counts places in the list, fillers and continuation cells included,
// so it is not an index among the real cells alone.
DVKCell* rowGetCell(const DVKRow* row, int32_t n) {
  if (!row || n < 0) return nullptr;
  DVKCell* cell = row->cells;
  for (; cell && n > 0; n--) cell = cell->next;
  return cell;
}

// Real cells count with their whole span, while the places that spans cover count nothing. A cell
// of span 3, its two continuation cells and a cell of span 1 make 4 columns. The sum is kept in 64
// bits and clamped, so large spans cannot wrap to a negative count.
int32_t rowColumnCount(const DVKRow* row) {
  int64_t columns = 0;
  if (!row) return 0;
  for (const DVKCell* cell = row->cells; cell; cell = cell->next)
    if (!cell->continuation && !cell->filler && cell->colSpan > 0) columns += cell->colSpan;
  return static_cast<int32_t>(std::min<int64_t>(columns, INT32_MAX));
}

// The widest row decides. As fillers are not counted, padding rows with them leaves this result
// unchanged.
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

// Frees the row and its cells but leaves the items in the cells alone. The row is not taken out of
// its table and rowCount is not lowered, so the caller has to unlink it first, as tableFree does.
void rowFree(DVKRow* row) {
  if (!row) return;
  while (DVKCell* cell = row->cells) {
    row->cells = cell->next;
    free(cell);
  }
  free(row);
}

// Does not unlink the table from page->tables. A caller freeing a table that is still listed there
// must remove it from the list, or the page keeps a dangling pointer.
void tableFree(DVKTable* table) {
  if (!table) return;
  while (DVKRow* row = table->rows) {
    table->rows = row->next;
    rowFree(row);
  }
  free(table);
}

// The link to the next item lives in the item itself, so an item can stand in one cell's chain
// only. It must not be in a chain already: clearing cellNext would cut off whatever followed it
// there.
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

// Walks the addresses of the links, so removing the head needs no special case. The picture is
// unlinked but not freed, and a picture not in the list changes nothing.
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


// ---- Building a table ------------------------------------------------------------------------

DVKCell* tableAddCell(DVKTable* table, DVKRow* row, int32_t colSpan, int32_t rowSpan) {
  if (!table || !row) return nullptr;
  // Adds a cell after the row's existing ones, first putting in a filler if a row span from above
  // reaches this place. The test measures spans against the table's last row, so the row being
  // filled is expected to be that last row.
  std::vector<DVKRow*> rows;
  for (DVKRow* r = table->rows; r && rows.size() < static_cast<size_t>(table->rowCount); r = r->next)
    rows.push_back(r);
  // The number of cells already present is also the index the new cell would take, and the rows
  // above are examined at that same index.
  const int32_t k = row->cellCount;
  const int32_t newest = static_cast<int32_t>(rows.size()) - 1;
  // The nearest earlier row whose cell at this position is not a filler decides whether a row
  // span from above covers the place.
  for (int32_t r = newest - 1; r >= 0; r--) {
    DVKCell* above = rowGetCell(rows[static_cast<size_t>(r)], k);
    if (above && above->filler) continue;
    // A cell in row r covers rows r to r + rowSpan - 1. With newest 2, a cell in row 0 of span 3
    // gives 3 > 2 and covers the place; with span 2 it ends at row 1 and does not. The sum is
    // taken in 64 bits so that a huge span cannot overflow.
    if (above && static_cast<int64_t>(above->rowSpan) + r > newest &&
        !rowAddCellRaw(row, 1, 1, nullptr, 0, 1))
      return nullptr;
    // The first cell above that is no filler settles the question, and so does a row too short to
    // have a cell here. Fillers are passed over because the cell that owns the span stands higher
    // up.
    break;
  }
  return rowAddCellRaw(row, colSpan, rowSpan, nullptr, 0, 0);
}

// Of two items whose horizontal spans do not overlap the left one comes first; else the higher.
static int cellItemCompare(const DVKItemHeader* a, const DVKItemHeader* b) {
  // Spans that merely touch count as separate, so neighbours sharing an edge are ordered left to
  // right even when the right one is higher.
  if (a->box.right <= b->box.left) return -1;
  if (b->box.right <= a->box.left) return 1;
  // The vertical axis points up, so the larger top is the higher item.
  if (a->box.top > b->box.top) return -1;
  if (a->box.top < b->box.top) return 1;
  return 0;
}

// Returns a new array that the caller must free; the cell's own chain keeps its order. An empty
// chain still gives a non-null array with n set to 0, so null means only that memory ran out.
DVKItemHeader** cellSortedItems(DVKItemHeader* firstItem, int32_t* n) {
  if (n) *n = 0;
  int32_t count = 0;
  for (DVKItemHeader* item = firstItem; item && count < INT32_MAX / 2; item = item->cellNext) count++;
  auto** items = static_cast<DVKItemHeader**>(
      dvkMalloc(sizeof(DVKItemHeader*) * static_cast<size_t>(count > 0 ? count : 1), "List of DItems in Cell"));
  if (!items) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("List of DItems in Cell"));
    return nullptr;
  }
  int32_t filled = 0;
  for (DVKItemHeader* item = firstItem; item && filled < count; item = item->cellNext) {
    // Insertion keeps equal items in list order and tolerates an order that is not transitive.
    int32_t at = filled;
    // The comparison can run in a circle. Take A from 0 to 10 with top 10, B from 5 to 25 with top
    // 20, and C from 20 to 30 with top 30: A precedes C, C precedes B, and B precedes A. std::sort
    // requires a consistent order, while this loop ends for any answers.
    while (at > 0 && cellItemCompare(item, items[at - 1]) < 0) {
      items[at] = items[at - 1];
      at--;
    }
    items[at] = item;
    filled++;
  }
  if (n) *n = filled;
  return items;
}

// Looks only at the first item of each cell, row by row. If none is a galley the table's own
// header is returned, so callers must check the kind before treating the result as a galley.
DVKItemHeader* tableFirstGalley(DVKTable* table) {
  if (!table) return nullptr;
  int32_t rows = 0;
  for (DVKRow* row = table->rows; row && rows < table->rowCount; row = row->next, rows++) {
    int32_t cells = 0;
    for (DVKCell* cell = row->cells; cell && cells < row->cellCount; cell = cell->next, cells++)
      if (cell->items && cell->items->kind == DITEM_GALLEY) return cell->items;
  }
  return &table->hdr;
}

// A tagged table may claim any number of columns; beyond this many its rows are neither padded nor
// given standard widths, so that a file cannot make the table grow without end.
static constexpr int32_t kMaxStandardColumns = 10000;

// Both extents must be zero. A box with width but no height is not empty and is kept.
static bool rectIsEmpty(const ZPRect& box) { return box.right == box.left && box.top == box.bottom; }

static void unite(ZPRect* into, bool* have, const ZPRect& box) {
  // The flag marks whether a box has been taken yet. Starting from a zero rectangle instead would
  // stretch every union to the origin.
  if (*have) {
    dvkRectUnion(into, into, &box);
  } else {
    *into = box;
    *have = true;
  }
}

// Works from the inside out: items give cell boxes, cells give row boxes, rows give the table box.
// It must therefore run after the cells have received their items.
int tableFinish(DVKTable* table) {
  if (!table) return 0;
  ZPRect all{};
  bool haveAll = false;
  int32_t rows = 0;
  for (DVKRow* row = table->rows; row && rows < table->rowCount; row = row->next, rows++) {
    ZPRect rowBox{};
    bool haveRow = false;
    int32_t cells = 0;
    for (DVKCell* cell = row->cells; cell && cells < row->cellCount; cell = cell->next, cells++) {
      if (!cell->items) continue;
      // A box set beforehand is kept; only an empty one is derived from the items.
      if (rectIsEmpty(cell->box)) {
        bool haveCell = false;
        ZPRect cellBox{};
        for (DVKItemHeader* item = cell->items; item; item = item->cellNext) unite(&cellBox, &haveCell, item->box);
        cell->box = cellBox;
      }
      unite(&rowBox, &haveRow, cell->box);
    }
    // A row whose cells hold no items keeps the box it had, which still counts towards the table's
    // box unless it is zero.
    if (haveRow) row->box = rowBox;
    if (!zpRectIsZero(&row->box)) unite(&all, &haveAll, row->box);
  }
  // A table without a box gets the union of its rows, and its cells stay as measured. A box known
  // beforehand, for example from tableReadBBox, is instead the frame that the rows are padded and
  // stretched to fill.
  if (rectIsEmpty(table->hdr.box)) {
    table->hdr.box = all;
  } else if (tableColumnCount(table) <= kMaxStandardColumns) {
    // Standardising never fails the table: without memory its widths stay as they were.
    tablePadRows(table);
    // Padding comes first so that short rows have trailing fillers, and it is the last cell of
    // each row that gets pinned to the table's right edge.
    standardiseColWidths(table);
  }
  if (table->hdr.page) {
    // A table lying in no zone gets the id 0.
    DVKZone* zone = zoneFindForRect(table->hdr.page, &table->hdr.box);
    table->hdr.zone = zone ? zone->id : 0;
  }
  return 0;
}

// Sum of the spans of all cells of a row, real or not.
static int64_t rowSpanSum(const DVKRow* row) {
  // Unlike rowColumnCount this includes fillers and continuation cells, since tablePadRows needs
  // to know which places are already taken.
  int64_t sum = 0;
  int32_t cells = 0;
  for (const DVKCell* cell = row->cells; cell && cells < row->cellCount; cell = cell->next, cells++)
    sum += cell->colSpan > 0 ? cell->colSpan : 0;
  return sum;
}

// Fills each row up to the column count with fillers of span 1. In a table of 4 columns, a row
// with a cell of span 2 and one filler sums to 3 and gets one more. A second call adds nothing.
int tablePadRows(DVKTable* table) {
  if (!table) return 0;
  const int32_t columns = tableColumnCount(table);
  int32_t rows = 0;
  for (DVKRow* row = table->rows; row && rows < table->rowCount; row = row->next, rows++) {
    for (int64_t have = rowSpanSum(row); have < columns; have++)
      if (!rowAddCellRaw(row, 1, 1, nullptr, 0, 1)) return DVK_ERR_NO_MEMORY;
  }
  return 0;
}

// Takes the widest need of each column over all rows, spreads the remaining table width evenly,
// then lays the cells of each row edge to edge with those widths.
int standardiseColWidths(DVKTable* table) {
  if (!table) return 0;
  const int32_t columns = tableColumnCount(table);
  // The widths stay as they were when there is no room for the array.
  auto* widths = static_cast<double*>(
      dvkCalloc(sizeof(double) * static_cast<size_t>(columns > 0 ? columns : 1), "standardiseColWidths"));
  if (!widths) return DVK_ERR_NO_MEMORY;
  std::vector<DVKRow*> rows;
  for (DVKRow* row = table->rows; row && rows.size() < static_cast<size_t>(table->rowCount); row = row->next)
    rows.push_back(row);
  for (DVKRow* row : rows) {
    int64_t column = 0;
    int32_t cells = 0;
    for (DVKCell* cell = row->cells; cell && cells < row->cellCount; cell = cell->next, cells++) {
      if (cell->continuation || cell->filler || cell->colSpan <= 0) continue;
      // A spanning cell asks the same share of each of its columns: 105 units over a span of 2
      // gives 52 each, the fraction being dropped.
      const double width = std::trunc((static_cast<double>(cell->box.right) - cell->box.left) / cell->colSpan);
      for (int32_t c = 0; c < cell->colSpan && column + c < columns; c++)
        widths[column + c] = std::max(widths[column + c], width);
      column += cell->colSpan;
    }
  }
  double sum = 0;
  for (int32_t c = 0; c < columns; c++) sum += widths[c];
  // What the columns leave of the table's width is shared out in whole units. A table 300 wide
  // whose columns sum to 270 has 30 left, so 4 columns get 7 each and the remaining 2 fall to the
  // last cell. The share is negative when the columns sum to more than the table.
  double extra = std::trunc(static_cast<double>(table->hdr.box.right) - table->hdr.box.left) - sum;
  if (columns > 0) extra = std::trunc(extra / columns);
  for (int32_t c = 0; c < columns; c++) widths[c] += extra;

  for (DVKRow* row : rows) {
    if (!row->cells) continue;
    DVKCell* last = row->cells;
    for (int32_t cells = 1; last->next && cells < row->cellCount; cells++) last = last->next;
    // Pinning the outer edges to the table absorbs all rounding, so every row with cells starts
    // and ends at the same place.
    row->cells->box.left = table->hdr.box.left;
    last->box.right = table->hdr.box.right;
    int64_t column = 0;
    // Runs left to right because each cell's right edge becomes the next one's left. With columns
    // of 100 in a table from 0 to 300, a cell of span 2 gets 0 to 200 and the last one 200 to 300.
    // The last cell is left out to keep its pinned edge.
    for (DVKCell* cell = row->cells; cell && cell != last; cell = cell->next) {
      double right = cell->box.left;
      for (int32_t c = 0; c < cell->colSpan && column + c < columns; c++)
        right += widths[column + c];
      cell->box.right = static_cast<float>(right);
      if (cell->next) cell->next->box.left = cell->box.right;
      column += cell->colSpan > 0 ? cell->colSpan : 0;
    }
  }
  free(widths);
  return 0;
}

// ---- Not built yet -------------------------------------------------------------------------

// ---- Tables of tagged documents -----------------------------------------------------------

static bool sameElement(ZPDict* a, ZPDict* b) {
  // A missing element matches nothing, not even another missing one, so tables made without a
  // structure element are never found by one. Different pointers are still compared as objects
  // before they count as different.
  if (a == b) return a != nullptr;
  if (!a || !b) return false;
  ZPObj x, y;
  zpObjSetDict(a, &x);
  zpObjSetDict(b, &y);
  return zpObjEqual(&x, &y) != 0;
}

// This and the row and cell lookups below let tableCellForStructElem build a table piece by piece,
// finding again what an earlier item created.
DVKTable* tableFindByElem(DVKPage* page, ZPDict* element) {
  if (!page || !element) return nullptr;
  int32_t n = 0;
  for (DVKTable* table = page->tables; table && n < INT32_MAX; table = table->next, n++)
    if (sameElement(table->structElem, element)) return table;
  return nullptr;
}

DVKRow* tableFindRow(DVKTable* table, ZPDict* element) {
  if (!table || !element) return nullptr;
  int32_t n = 0;
  for (DVKRow* row = table->rows; row && n < table->rowCount; row = row->next, n++)
    if (sameElement(row->structElem, element)) return row;
  return nullptr;
}

DVKCell* rowFindCell(DVKRow* row, ZPDict* element) {
  if (!row || !element) return nullptr;
  int32_t n = 0;
  for (DVKCell* cell = row->cells; cell && n < row->cellCount; cell = cell->next, n++)
    if (sameElement(cell->structElem, element)) return cell;
  return nullptr;
}

// No BBox attribute is not an error and leaves the box as it was. A malformed one is an error, and
// the box is left untouched then too, since all four numbers are read before anything is stored.
int tableReadBBox(DVKTable* table, ZPDict* element) {
  if (!table || !element) return 0;
  ZPObj* value = zpTagFindAttribute(element, "Layout", "BBox");
  if (!value) return 0;
  ZPArray* array = zpObjGetArray(value);
  float v[4];
  bool ok = array && zpArrayGetCount(array) == 4;
  for (int i = 0; ok && i < 4; i++) ok = zpObjGetFiniteNumber(zpArrayGet(array, i), &v[i]);
  if (!ok) {
    DVKERR(DVK_ERR_TYPE_CHECK, "%s", zpGStrTr("Failed to set table bbox: not a rectangle"));
    dvkTrace(__FILE__, __LINE__, "Failed to set table bbox: %s", dvkErrorGetMessage());
    return DVK_ERR_TYPE_CHECK;
  }
  // [left bottom right top] as PDF writes rectangles.
  ZPRect box{v[3], v[0], v[1], v[2]};
  // ZPRect takes top, left, bottom, right, hence the reordering: a BBox of [50 100 250 400]
  // becomes top 400, left 50, bottom 100, right 250.
  dvkRectNormalise(&box);
  table->hdr.box = box;
  return 0;
}

// Spans come from the file: beyond this many columns or rows a cell is taken as one.
static constexpr int32_t kMaxSpan = 1000;

void cellReadSpans(ZPDict* element, int32_t* colSpan, int32_t* rowSpan) {
  auto read = [element](const char* key) {
    ZPObj* value = element ? zpTagFindAttribute(element, "Table", key) : nullptr;
    float n = 1;
    // A missing, non-numeric or out-of-range value gives 1, so 0 and 1001 both do, while 2.7 is
    // cut to 2. Callers can rely on spans from 1 to kMaxSpan.
    if (!value || !zpObjGetFiniteNumber(value, &n) || n < 1 || n > kMaxSpan) return 1;
    return static_cast<int32_t>(n);
  };
  if (colSpan) *colSpan = read("ColSpan");
  if (rowSpan) *rowSpan = read("RowSpan");
}

// Finds the table, row and cell around the element and creates those not met before, so rows and
// cells stand in the order in which their first content arrives. Null means either that the
// element is in no table or that a step failed.
DVKCell* tableCellForStructElem(DVKPage* page, ZPDict* element) {
  if (!page || !element || !page->document || !(page->document->features & 0x800000)) return nullptr;
  ZPDoc* doc = page->document->doc;
  if (!doc || !doc->tagInfo) return nullptr;
  ZPObj start;
  zpObjSetDict(element, &start);
  ZPDict *tableElem = nullptr, *rowElem = nullptr, *cellElem = nullptr;
  if (!zpTagFindTableCell(doc->tagInfo, &start, &tableElem, &rowElem, &cellElem) || !tableElem || !rowElem ||
      !cellElem)
    return nullptr;
  DVKTable* table = tableFindByElem(page, tableElem);
  if (!table) {
    table = tableCreate(page, nullptr);
    if (!table) return nullptr;
    table->structElem = tableElem;
    if (tableReadBBox(table, tableElem)) return nullptr;
  }
  DVKRow* row = tableFindRow(table, rowElem);
  if (!row) {
    row = tableAddRow(table);
    if (!row) return nullptr;
    row->structElem = rowElem;
  }
  DVKCell* cell = rowFindCell(row, cellElem);
  if (!cell) {
    int32_t colSpan = 1, rowSpan = 1;
    // Spans are read only when the cell is created; later items of the same cell reuse it as it
    // stands.
    cellReadSpans(cellElem, &colSpan, &rowSpan);
    cell = tableAddCell(table, row, colSpan, rowSpan);
    if (cell) cell->structElem = cellElem;
  }
  return cell;
}

// ---- Writing ---------------------------------------------------------------------------------
// The markup of tables, rows and cells is the export's, reached through the output hooks
// (analysis/pending_driver.h).

namespace {

int sectionMarkup(DVKDoc* doc, DVKStyle* style, int32_t kind, int isStart) {
  const DVKOutputHooks* hooks = dvkOutputHooks();
  // Without an export that has registered its hooks, writing a table is an error, not a silent
  // omission.
  if (!hooks || !hooks->sectionMarkup) return dvkErrorNotInVersion("tableWrite");
  return hooks->sectionMarkup(doc, style, kind, isStart);
}

// Text kinds of the style's sections (export/dvkstyle.h).
constexpr int32_t kSectionTable = 7, kSectionRow = 8, kSectionCell = 9;
// Rows, cells and items are counted from the analysis of an untrusted file.
constexpr int32_t kMaxRows = 100000, kMaxCells = 100000;

// One reader serves every document. While it is null both span flags stay 0 in tableWrite, so
// covered places are written as cells of their own.
DVKTableSpanReader g_spanReader = nullptr;

}  // namespace

void tableSetSpanReader(DVKTableSpanReader reader) { g_spanReader = reader; }

// A table is written once: later calls return 0 at once. The first error stops further markup,
// closing markup included, and is returned.
int tableWrite(DVKTable* table, DVKStyle* style, int noEntity) {
  if (!table || !style || table->hdr.written) return 0;
  DVKPage* page = table->hdr.page;
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "tableWrite");
    return DVK_ERR_INVALID_ARG;
  }
  const DVKOutputHooks* hooks = dvkOutputHooks();
  const bool entity = !noEntity && hooks && hooks->entityMarkup && table->hdr.entity != DVK_ENTITY_NONE;
  // Kept so that a table being written around this one becomes current again afterwards.
  DVKTable* savedTable = page->currentTable;
  page->currentTable = table;
  // The position macros of the markup refer to the table, the row and the cell being written.
  page->currentZoneBox = table->hdr.box;
  int columnSpan = 0, rowSpan = 0;
  if (g_spanReader) g_spanReader(style, &columnSpan, &rowSpan);
  // A style that writes spans leaves out the places they cover: the further columns of a spanning
  // cell and the places a span from above covers are that cell's own.
  auto skipped = [&](const DVKCell* cell) {
    return (cell->continuation && columnSpan) || (cell->filler && rowSpan);
  };
  std::vector<DVKRow*> rows;
  for (DVKRow* row = table->rows; row && static_cast<int32_t>(rows.size()) < kMaxRows; row = row->next)
    rows.push_back(row);
  // A row of covered places only writes nothing (a row without cells is not a row in HTML), and
  // the spans over it count the rows written: writtenBefore[r] rows are written above row r.
  std::vector<int32_t> writtenBefore(rows.size() + 1, 0);
  std::vector<bool> rowWritten(rows.size(), false);
  // A row counts as written as soon as one of its cells is not skipped, which is why the inner
  // loop can stop there.
  for (size_t r = 0; r < rows.size(); r++) {
    int32_t n = 0;
    for (DVKCell* cell = rows[r]->cells; cell && n < kMaxCells && !rowWritten[r]; cell = cell->next, n++)
      rowWritten[r] = !skipped(cell);
    writtenBefore[r + 1] = writtenBefore[r] + (rowWritten[r] ? 1 : 0);
  }
  int rc = sectionMarkup(doc, style, kSectionTable, 1);
  if (!rc && entity) rc = hooks->entityMarkup(doc, style, table->hdr.entity, 1);
  int32_t rowNumber = 0;
  for (size_t r = 0; r < rows.size() && !rc; r++) {
    DVKRow* row = rows[r];
    if (!rowWritten[r]) continue;
    table->curRow = row;
    // Counts written rows only, so rows left out make no gap in the numbering.
    table->curRowNumber = ++rowNumber;
    page->currentZoneBox = row->box;
    rc = sectionMarkup(doc, style, kSectionRow, 1);
    int32_t column = 0;
    std::vector<DVKCell*> order;
    for (DVKCell* cell = row->cells; cell && static_cast<int32_t>(order.size()) < kMaxCells; cell = cell->next)
      order.push_back(cell);
    // A page of right-to-left text reads its rows from the right.
    if (doc->features & DVK_FEATURE_HEBREW) std::reverse(order.begin(), order.end());
    for (DVKCell* cell : order) {
      if (rc) break;
      if (skipped(cell)) continue;
      // The cell's markup reads the rows written that its span covers, within the table.
      const int32_t ownSpan = cell->rowSpan;
      // If row 1 holds only covered places and is left out, a cell in row 0 with a span of 3 has
      // writtenBefore[3] = 2 and writtenBefore[0] = 0, and is written with a span of 2. Spans
      // running past the last row are cut there, and the result is at least 1.
      if (rowSpan && ownSpan > 1) {
        const size_t end = std::min(rows.size(), r + static_cast<size_t>(ownSpan));
        cell->rowSpan = std::max(1, writtenBefore[end] - writtenBefore[r]);
      }
      row->curCell = cell;
      // Numbers the cells in the order they are written, after any reversal for right-to-left
      // text, and skipped cells take no number.
      row->curColumn = ++column;
      page->currentCell = cell;
      DVKItemHeader* first = cell->items;
      auto* galley = first && first->kind == DITEM_GALLEY ? reinterpret_cast<DVKGalley*>(first) : nullptr;
      // Set to null when the cell does not begin with a galley, so the previous cell's paragraph
      // is not carried over.
      page->currentParagraph = galley && galley->paraCount > 0 ? galley->paras[0] : nullptr;
      page->currentZoneBox = cell->box;
      rc = sectionMarkup(doc, style, kSectionCell, 1);
      int32_t n = 0;
      std::vector<DVKItemHeader*> items;
      for (DVKItemHeader* item = cell->items; item && n < kMaxCells; item = item->cellNext, n++) items.push_back(item);
      if (!rc) rc = itemsWrite(items.data(), static_cast<int32_t>(items.size()), style, noEntity);
      if (!rc) rc = sectionMarkup(doc, style, kSectionCell, 0);
      // The model gets its own span back even when writing failed, because an error ends the loop
      // only at the start of the next pass.
      cell->rowSpan = ownSpan;
    }
    if (!rc) rc = sectionMarkup(doc, style, kSectionRow, 0);
  }
  if (!rc && entity) rc = hooks->entityMarkup(doc, style, table->hdr.entity, 0);
  if (!rc) rc = sectionMarkup(doc, style, kSectionTable, 0);
  // The page state is reset and the table marked as written on failure too, so a failed table is
  // not attempted again.
  page->currentCell = nullptr;
  page->currentTable = savedTable;
  table->hdr.written = 1;
  return rc;
}

// Writes the items in array order, passing over those already written, and stops at the first
// error.
int itemsWrite(DVKItemHeader** items, int32_t n, DVKStyle* style, int noEntity) {
  if (!items) return 0;
  for (int32_t i = 0; i < n; i++) {
    DVKItemHeader* item = items[i];
    if (!item || item->written) continue;
    // The first galley of a cell starts without a break before it.
    DVKGalley* galley = item->kind == DITEM_GALLEY ? reinterpret_cast<DVKGalley*>(item) : nullptr;
    // Only the first place in the array qualifies: if a cell begins with a picture, no galley
    // after it gets the flag.
    if (galley && galley->paraCount > 0 && galley->paras[0] && i == 0) galley->paras[0]->flags |= DVK_LINE_CELL_FIRST;
    // A galley in a cell is written alone: its link to the next galley is cut while it is written.
    DVKGalley* next = galley ? galley->next : nullptr;
    if (galley) galley->next = nullptr;
    const int rc = ditemOutput(item, style, noEntity);
    // Restored before the error is checked, so a failed write does not leave the page's galley
    // chain cut.
    if (galley) galley->next = next;
    if (rc) return rc;
  }
  return 0;
}
