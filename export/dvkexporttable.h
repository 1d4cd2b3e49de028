// Export tables: layout-keeping export can write a whole page as one table. Every galley and
// (optionally) every picture of the page becomes a cell; the cells are made not to overlap, and the
// distinct cell edges become the table's column and row lines, so that each cell spans the columns
// and rows between its edges. Two look-ups on a region serve the export of table regions: the text
// of the table that overlaps the region most, and the pictures inside that table.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/dvktypes.h"
#include "runtime/zpmatrix.h"

struct DVKCell;
struct DVKImage;
struct DVKItemHeader;
struct DVKPage;
struct DVKStyle;
struct DVKTable;

// The page table: with the document's feature "Tab Table" the tab table (export/dvktabtable.h),
// otherwise the cell table below. 0 or an error code.
int dvkPageBuildTable(DVKPage* page, int withPictures);
// The cell table: a new table of the page's table list whose first row is one empty cell per column
// (it carries the column widths). 0 (also without items: no table) or the table model's error.
int dvkPageBuildCellTable(DVKPage* page, int withPictures);
// Analyses the page and builds the tables its analysis found. 0 or the error.
int dvkPageAnalyseTables(DVKPage* page);

// The table of the page whose intersection with the box (core order) has the largest area (the
// first of equals in the page's list); NULL when none overlaps.
DVKTable* dvkPageFindTableForRect(DVKPage* page, const ZPRect* box);
// The text of the table that overlaps the region (export order) most, written with the style: a new
// text (free()) and its length; NULL when there is no such table (error slot cleared) or on failure.
ichar* dvkPageTableRegionText(DVKPage* page, const ZPRect* region, DVKStyle* style, int64_t* outLength);
// A new array (free()) of the picture items in the cells of the table that overlaps the region
// most, row by row; count 0 and NULL when none, count -1 and NULL on failure.
DVKImage** dvkPageTableRegionImages(DVKPage* page, const ZPRect* region, int32_t* outCount);

// Separates two overlapping cell boxes (page-relative, y downwards: top <= bottom): their facing
// edges meet in the middle of the overlap, or one is cut around the other. Boxes as four values:
// top, bottom, left, right.
struct DVKCellBox {
  double top, bottom, left, right;
};
void dvkCellResolveOverlap(DVKCellBox* a, DVKCellBox* b);

// For the table builders: the page's galleys and (with pictures) pictures with an area, in reading
// order, that no table cell holds yet. 0 or the analysis' error.
int tableGatherPageItems(DVKPage* page, int withPictures, std::vector<DVKItemHeader*>* out);
// Puts the item into the cell; a galley leaves the chain of galleys it was linked in, so that it is
// written in its own cell only.
void tableCellTakeItem(DVKCell* cell, DVKItemHeader* item);
