/*
 * Turns the loose items of a page into one grid table in two stages: it works out rows and columns
 * from the item boxes alone, then walks the sorted items once and writes rows and cells. An item's
 * centre puts it in a band, and that band's index after sorting is its row number, so the writing
 * loop depends on both sorts having run. Boxes are turned back into core order first, because the
 * sums here take top as the larger value.
 */
#include "export/dvktabtable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/dvkdisplay.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "analysis/dvktablemodel.h"
#include "export/dvkexporttable.h"
#include "runtime/diag.h"
#include "runtime/quad.h"

namespace {

constexpr size_t kMaxBands = 256;

struct Item {
  DVKItemHeader* item;
  ZPRect box;  // core order, top above bottom
  int32_t row;
};

struct Band {
  float high, low;
};

}  // namespace

void ditemGetBox(const DVKItemHeader* item, ZPRect* out) {
  if (!out) return;
  *out = ZPRect{};
  if (!item) return;
  ZPRect box = item->kind == DITEM_PICTURE ? reinterpret_cast<const DVKImage*>(item)->region : item->box;
  dvkRectNormalise(&box);
  dvkRectFromCoreOrder(&box);
  *out = box;
}

int dvkPageBuildTabTable(DVKPage* page, int withPictures) {
  std::vector<DVKItemHeader*> found;
  if (int rc = tableGatherPageItems(page, withPictures, &found)) return rc;
  std::vector<Item> items;
  for (DVKItemHeader* item : found) {
    ZPRect box{};
    ditemGetBox(item, &box);
    dvkRectToCoreOrder(&box);
    items.push_back({item, box, 0});
  }
  if (items.empty()) return 0;
  // The row height is the first galley's (for pictures alone, the first picture's).
  auto firstGalley = std::find_if(items.begin(), items.end(), [](const Item& i) { return i.item->kind == DITEM_GALLEY; });
  const Item& measure = firstGalley != items.end() ? *firstGalley : items.front();
  const float rowHeight = measure.box.top - measure.box.bottom;
  const float h = rowHeight / 2;
  std::vector<Band> bands;
  // A band widens with the centres it takes in. With a row height of 10, a centre at 100 opens the
  // band 95 to 105; one at 103 joins it and raises the top to 108, so a later one at 107 joins
  // too.
  for (const Item& i : items) {
    const float c = (i.box.top + i.box.bottom) / 2;
    auto band = std::find_if(bands.begin(), bands.end(), [&](const Band& b) { return b.low <= c && c <= b.high; });
    if (band != bands.end()) {
      band->high = std::max(band->high, c + h);
      band->low = std::min(band->low, c - h);
    } else if (bands.size() < kMaxBands) {
      bands.push_back({c + h, c - h});
    }
  }
  std::stable_sort(bands.begin(), bands.end(), [](const Band& a, const Band& b) { return a.high > b.high; });
  // Rows are assigned in a second pass because the bands were still growing, and unsorted, in the
  // first. A centre that found no band once the limit was reached goes to row 0.
  for (Item& i : items) {
    const float c = (i.box.top + i.box.bottom) / 2;
    auto band = std::find_if(bands.begin(), bands.end(), [&](const Band& b) { return b.low <= c && c <= b.high; });
    i.row = band == bands.end() ? 0 : static_cast<int32_t>(band - bands.begin());
  }
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.row != b.row ? a.row < b.row : a.box.left < b.box.left;
  });
  ZPRect crop = page->pageBox;
  dvkRectNormalise(&crop);
  const float tolerance = (crop.right - crop.left) / 20;
  std::vector<float> edges;
  for (const Item& i : items)
    if (std::none_of(edges.begin(), edges.end(), [&](float e) { return std::fabs(e - i.box.left) <= tolerance; }))
      edges.push_back(i.box.left);
  // Moving the edges right by the tolerance lets a plain comparison place an item. On a page 600
  // wide the tolerance is 30: lefts 50 and 200 become edges 80 and 230, so an item at 70 still
  // falls in the first column and one at 200 gets one empty cell before it.
  for (float& e : edges) e += tolerance;
  std::sort(edges.begin(), edges.end());

  DVKTable* table = tableCreate(page, nullptr);
  if (!table) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  DVKRow* row = nullptr;
  int32_t rowNumber = -1;
  size_t column = 0;
  ZPRect all{};
  bool haveAll = false;
  for (const Item& i : items) {
    const Band& band = bands[static_cast<size_t>(i.row)];
    if (!row || i.row != rowNumber) {
      row = tableAddRow(table);
      if (!row) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if (rowNumber >= 0 && rowHeight > 0) {
        const float gap = bands[static_cast<size_t>(rowNumber)].low - band.high;
        if (gap > rowHeight) {
          // A gap of 25 at row height 10 gives ceil(2.5) - 1 = 2 empty rows.
          const int32_t empty = std::min<int32_t>(static_cast<int32_t>(std::ceil(gap / rowHeight)) - 1, 1000);
          // An empty row holds one empty cell across the columns, so that it is written as a row.
          const int32_t span = std::max<int32_t>(1, static_cast<int32_t>(edges.size()));
          const ZPRect across{band.high, 0, band.high, edges.empty() ? 0.0f : edges.back()};
          for (int32_t k = 0; k < empty; k++) {
            if (!rowAddCellRaw(row, span, 1, &across, 0, 0)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
            // The empty cell used up the row just made; after the loop, row is the fresh one for
            // the item.
            row = tableAddRow(table);
            if (!row) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
          }
        }
      }
      rowNumber = i.row;
      column = 0;
    }
    while (column < edges.size() && edges[column] < i.box.left && static_cast<size_t>(row->cellCount) < edges.size()) {
      const ZPRect gapBox{band.high, column ? edges[column - 1] : 0.0f, band.low, edges[column]};
      if (!rowAddCellRaw(row, 1, 1, &gapBox, 0, 0)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      column++;
    }
    DVKCell* cell = rowAddCellRaw(row, 1, 1, &i.box, 0, 0);
    if (!cell) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    tableCellTakeItem(cell, i.item);
    column++;
    // The first box seeds the union, since starting from the zero box would pull the origin in.
    if (!haveAll) all = i.box;
    else dvkRectUnion(&all, &all, &i.box);
    haveAll = true;
  }
  table->hdr.box = all;
  return 0;
}
