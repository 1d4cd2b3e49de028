// Tables of a page: rows of cells, each cell listing the display items it holds.
#pragma once
#include <cstdint>

#include "analysis/dvkdisplay.h"

struct DVKAnnot;
struct DVKCell;
struct DVKImage;
struct DVKPage;
struct DVKRow;
struct DVKStyle;
struct ZPDict;

struct DVKTable {
  DVKItemHeader hdr;        // kind DITEM_TABLE
  ZPDict* structElem;       // the tagged Table element, or NULL
  DVKAnnot* source;         // the table box it came from, or NULL
  int32_t rowCount;
  DVKRow* rows;
  DVKRow* curRow;           // output cursor
  int32_t curRowNumber;     // from 1
  int32_t ruled;            // the analysis used ruling lines
  DVKTable* next;           // the page's table list, newest first
};

struct DVKRow {
  ZPDict* structElem;       // TR
  ZPRect box;
  DVKCell* cells;
  int32_t cellCount;
  DVKCell* curCell;         // output cursor
  int32_t curColumn;        // from 1
  DVKTable* table;
  DVKRow* next;
};

struct DVKCell {
  ZPDict* structElem;       // TD
  int32_t rowSpan;
  int32_t colSpan;
  uint8_t continuation;     // stands for a further column of a cell to its left
  uint8_t filler;           // covered by a row span from above, or pads a short row
  ZPRect box;
  DVKItemHeader* items;     // linked through cellNext
  DVKRow* row;
  DVKCell* next;
};

// ---- Records --------------------------------------------------------------------------------
// A new table pushed on the page's list; NULL with error 4 "Table creation".
DVKTable* tableCreate(DVKPage* page, DVKAnnot* source);
// A new empty row at the end; NULL with error 4 "Table row".
DVKRow* tableAddRow(DVKTable* table);
// A real cell at the end of row, after a filler where a row span from above covers the place;
// NULL on failure.
DVKCell* tableAddCell(DVKTable* table, DVKRow* row, int32_t colSpan, int32_t rowSpan);
// Appends a cell with the given values (box NULL: zero box); NULL with error 4 "Table cell".
DVKCell* rowAddCellRaw(DVKRow* row, int32_t colSpan, int32_t rowSpan, const ZPRect* box,
                       int continuation, int filler);
DVKRow* tableGetRow(const DVKTable* table, int32_t n);
DVKCell* rowGetCell(const DVKRow* row, int32_t n);
int32_t rowColumnCount(const DVKRow* row);
int32_t tableColumnCount(const DVKTable* table);
int32_t tableRowCount(const DVKTable* table);
// Free rows, cells and the record, not the items. NULL is accepted.
void tableFree(DVKTable* table);
void rowFree(DVKRow* row);
// Appends item to the cell's list and sets its DITEM_FLAG_IN_CELL.
void cellAddItem(DVKCell* cell, DVKItemHeader* item);
// New array (tag "List of DItems in Cell") of a cell's items in reading order; NULL on failure.
DVKItemHeader** cellSortedItems(DVKItemHeader* firstItem, int32_t* n);
// The first galley of the first cell that starts with one; else the table itself.
DVKItemHeader* tableFirstGalley(DVKTable* table);
// Finish the table after its cells were added. 0 or an error code.
int tableFinish(DVKTable* table);
int tablePadRows(DVKTable* table);
int standardiseColWidths(DVKTable* table);
// Number of tables on the page.
int32_t tableCount(DVKPage* page);
DVKCell* tableCellForStructElem(DVKPage* page, ZPDict* element);
DVKTable* tableFindByElem(DVKPage* page, ZPDict* element);
DVKRow* tableFindRow(DVKTable* table, ZPDict* element);
DVKCell* rowFindCell(DVKRow* row, ZPDict* element);
// Reads the layout attribute BBox into the table's box. 0 or an error code.
int tableReadBBox(DVKTable* table, ZPDict* element);
// Reads ColSpan and RowSpan (1 when missing).
void cellReadSpans(ZPDict* element, int32_t* colSpan, int32_t* rowSpan);
// Whether the style writes spans (the output's TABLE options "Column Span" and "Row Span"): a
// style that does leaves out the further columns of a spanning cell (continuation) or the places a
// row span covers (filler), and one that does not writes them as cells of their own. The export
// installs the reader at the engine's set-up (zpExportInstallHooks); without one both are off.
typedef void (*DVKTableSpanReader)(const DVKStyle* style, int* columnSpan, int* rowSpan);
void tableSetSpanReader(DVKTableSpanReader reader);
// Write the table, or a cell's items. 0 or an error code. A row none of whose cells is written
// (every place covered by a span from above) writes no row markup, and the row span a cell's
// markup reads (cell->rowSpan while it is written) counts the rows written that it covers, within
// the table.
int tableWrite(DVKTable* table, DVKStyle* style, int noEntity);
int itemsWrite(DVKItemHeader** items, int32_t n, DVKStyle* style, int noEntity);
DVKAnnot* tableGetSource(const DVKTable* table);
// Unlinks picture from the list that starts at *list.
void pictureListRemove(DVKImage** list, DVKImage* picture);
