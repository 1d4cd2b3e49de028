// Tab tables: with the document feature "Tab Table" the export treats a whole page as one table.
// The page's galleys, and optionally its pictures, become the cells of a grid whose rows come from
// the items' vertical positions and whose columns from their left edges.
#pragma once
#include <cstdint>

#include "runtime/zpmatrix.h"

struct DVKItemHeader;
struct DVKPage;

// The item's box in the export's order (top, bottom, left, right in the record's four fields):
// a galley's box, a picture's region.
void ditemGetBox(const DVKItemHeader* item, ZPRect* out);

// Builds the page's tab table (a new table of the page's table list). Rows are bands around the
// items' vertical centres (at most 256), each as high as the first galley; a gap of more than a row
// height between two bands gives empty rows; columns are the distinct left edges (within a twentieth
// of the page's width), and an item that starts right of further edges gets empty cells before it.
// Items already in a table cell are left where they are. No items: no table. 0 or the table
// model's error (4).
int dvkPageBuildTabTable(DVKPage* page, int withPictures);
