/*
 * Turns the analysed galleys and pictures of a page into one table on a grid, and hands back the
 * text or pictures of a table lying under a given region. The build gathers items not yet in a
 * cell, converts their boxes to whole units measured down and right from the page's top left
 * corner, pushes overlapping boxes apart, takes the remaining edges as grid lines and fills the
 * grid row by row with spanning cells. The region functions analyse the page first, pick the table
 * that shares the largest area with the region, then either write it through a memory nozzle on
 * the document's runway or walk its cells for pictures. The text path borrows the runway's style
 * and the document's current page, and puts both back before it returns.
 */
#include "export/dvkexporttable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "analysis/dvktablemodel.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvknozzle.h"
#include "export/dvkstyle.h"
#include "export/dvktabtable.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {

// Lists of a page come from the analysis of an untrusted file: walks are bounded.
constexpr int32_t kMaxWalk = 1'000'000;

// An item with its working box while the grid is laid out. The box has y growing downwards, unlike
// the page's own rectangles, and it may shrink or shift; the item's own box is left alone.
struct Cell {
  DVKItemHeader* item;
  DVKCellBox box;
};

// Edges count as inside here, whereas overlap() is strict: boxes 0..10 and 10..20 share an edge
// without overlapping, and are left as they are.
bool inside(double x, double y, const DVKCellBox& b) { return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom; }

bool overlap(const DVKCellBox& a, const DVKCellBox& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Separates y from x at x's edge: y's near edge stops at that edge when y reaches more than x's
// size past it; otherwise both meet halfway into x (the edge moves by half of x's size in dir).
void cutAt(double& xEdge, double size, double dir, double yReach, double& yEdge) {
  // With cutRight, x 0..10 and y 4..30: y reaches 20 past x's right edge, more than x's width of
  // 10, so y simply starts at 10. With y 4..15 the reach is only 5, so both edges move to 5 and
  // each box keeps a part.
  if (yReach - xEdge > size) {
    yEdge = xEdge;
  } else {
    yEdge = xEdge + dir * size / 2;
    xEdge += dir * size / 2;
  }
}
void cutLeft(DVKCellBox& x, DVKCellBox& y) { cutAt(x.left, x.right - x.left, 1, y.left, y.right); }
void cutRight(DVKCellBox& x, DVKCellBox& y) { cutAt(x.right, x.right - x.left, -1, y.right, y.left); }
void cutTop(DVKCellBox& x, DVKCellBox& y) { cutAt(x.top, x.bottom - x.top, 1, y.top, y.bottom); }
void cutBottom(DVKCellBox& x, DVKCellBox& y) { cutAt(x.bottom, x.bottom - x.top, -1, y.bottom, y.top); }

// Leaves the caller's region untouched: core receives a copy in core order with its sides
// normalised, which the intersection and area tests below work on. The page comes back unchanged.
DVKPage* pageOfRegion(DVKPage* page, const ZPRect* region, ZPRect* core) {
  *core = *region;
  dvkRectToCoreOrder(core);
  dvkRectNormalise(core);
  return page;
}

}  // namespace

// Classifies the overlap by which edges of a run through b (T top, Bt bottom, L left, R right),
// then moves edges of one or both boxes in place. Null or merely touching boxes are left alone.
void dvkCellResolveOverlap(DVKCellBox* pa, DVKCellBox* pb) {
  if (!pa || !pb || !overlap(*pa, *pb)) return;
  DVKCellBox& a = *pa;
  DVKCellBox& b = *pb;
  const bool across = a.left <= b.left && a.right >= b.right;
  const bool along = a.top <= b.top && a.bottom >= b.bottom;
  // The corner tests alone would miss a box that crosses the other entirely: with a 0..100 wide
  // and b 40..60, no corner of a lies in b, though a's top edge may cut through it. The across and
  // along terms catch that.
  const bool T = inside(a.left, a.top, b) || inside(a.right, a.top, b) || (across && b.top <= a.top && a.top <= b.bottom);
  const bool Bt = inside(a.left, a.bottom, b) || inside(a.right, a.bottom, b) ||
                  (across && b.top <= a.bottom && a.bottom <= b.bottom);
  const bool L = inside(a.left, a.top, b) || inside(a.left, a.bottom, b) || (along && b.left <= a.left && a.left <= b.right);
  const bool R = inside(a.right, a.top, b) || inside(a.right, a.bottom, b) ||
                 (along && b.left <= a.right && a.right <= b.right);
  // Shares the overlap equally: with a starting at 6 and b ending at 9, v is 1.5 and both edges
  // land on 7.5. The edges must come out equal, since the table build makes a grid line of each
  // distinct value.
  auto ML = [&] {
    const double v = (b.right - a.left) / 2;
    b.right -= v;
    a.left += v;
  };
  auto MR = [&] {
    const double v = (a.right - b.left) / 2;
    a.right -= v;
    b.left += v;
  };
  auto MT = [&] {
    const double v = (b.bottom - a.top) / 2;
    b.bottom -= v;
    a.top += v;
  };
  auto MB = [&] {
    const double v = (a.bottom - b.top) / 2;
    a.bottom -= v;
    b.top += v;
  };
  // One box encloses the other, or the two are equal. x becomes a when a's top left corner lies in
  // b, edges included, and b otherwise.
  if ((across && along) || (T && Bt && L && R)) {
    const bool aFirst = inside(a.left, a.top, b);
    DVKCellBox& x = aFirst ? a : b;
    DVKCellBox& y = aFirst ? b : a;
    // Each distance runs from one side of y to the far side of x, so the least one marks the side
    // where clearing x costs y least. Vertically, with x 10..20 and y 0..100, d2 is 20 and d0 is
    // 90; if d2 is the least, cutBottom starts y at 20 and y keeps 20..100.
    const double d1 = x.right - y.left, d2 = x.bottom - y.top, d3 = y.right - x.left, d0 = y.bottom - x.top;
    if (d2 <= d1 && d2 <= d3 && d2 <= d0) cutBottom(x, y);
    else if (d0 <= d1 && d0 <= d2 && d0 <= d3) cutTop(x, y);
    else if (d1 <= d0 && d1 <= d2 && d1 <= d3) cutRight(x, y);
    else cutLeft(x, y);
  } else if (T && Bt) {
    // a lies within b's height. If it sticks out on one side only, the overlap is split there; if
    // it crosses b from side to side, b keeps the larger of its parts above and below a.
    if (L && !R) ML();
    else if (R && !L) MR();
    else if (a.top - b.top > b.bottom - a.bottom) cutTop(a, b);
    else cutBottom(a, b);
  } else if (T) {
    // A corner overlap is split along its shallower direction: 4 wide and 10 high moves the
    // vertical edges. A tie goes sideways too, here and in the bottom case.
    if (L && R) MT();
    else if (L) (b.right - a.left <= b.bottom - a.top) ? ML() : MT();
    else if (R) (a.right - b.left > b.bottom - a.top) ? MT() : MR();
    else MT();
  } else if (Bt) {
    if (L && R) MB();
    else if (L) (b.right - a.left > a.bottom - b.top) ? MB() : ML();
    else if (R) (a.right - b.left > a.bottom - b.top) ? MB() : MR();
    else MB();
  } else {
    // a runs past b at top and bottom, so the vertical edges are the ones to move. When a cuts b
    // in two, b keeps its wider side.
    if (L && R) (a.left - b.left > b.right - a.right) ? cutLeft(a, b) : cutRight(a, b);
    else if (L) ML();
    else if (R) MR();
  }
}

// Collects galleys first, then pictures, skipping whatever already sits in a cell, so that an item
// is not claimed by a second table. The list holds pointers to the page's own items; only the two
// lookup arrays are freed here.
int tableGatherPageItems(DVKPage* page, int withPictures, std::vector<DVKItemHeader*>* out) {
  out->clear();
  if (!page) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "tableGatherPageItems");
    return DVK_ERR_INVALID_ARG;
  }
  int32_t galleyCount = 0;
  DVKGalley** galleys = dvkPageGetGalleys(page, 0, &galleyCount);
  // A null array is a failure only when an error code is set; otherwise the page just has no
  // galleys. The picture lookup signals failure differently, by a negative count.
  if (!galleys && dvkErrorGetCode()) return dvkErrorGetCode();
  DVKImage** images = nullptr;
  int32_t imageCount = 0;
  if (withPictures) {
    images = dvkPageGetImages(page, 0, &imageCount, nullptr);
    if (!images && imageCount < 0) {
      free(galleys);
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    }
  }
  try {
    for (int32_t i = 0; i < galleyCount; i++)
      if (galleys[i] && !(galleys[i]->hdr.flags & DITEM_FLAG_IN_CELL) && !galleys[i]->cell) out->push_back(&galleys[i]->hdr);
    for (int32_t i = 0; i < imageCount; i++) {
      DVKImage* image = images[i];
      if (!image || (image->hdr.flags & DITEM_FLAG_IN_CELL)) continue;
      ZPRect r = image->region;
      dvkRectNormalise(&r);
      // After normalising, top is the larger y, so this drops pictures without any visible area.
      if (r.right - r.left > 0 && r.top - r.bottom > 0) out->push_back(&image->hdr);
    }
  } catch (const std::bad_alloc&) {
    free(galleys);
    free(images);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Table Build Cells"));
    return DVK_ERR_NO_MEMORY;
  }
  free(galleys);
  free(images);
  // Success must not leave an error from the lookups behind, as later steps read the recorded code
  // through dvkErrorCodeOr.
  dvkErrorClear();
  return 0;
}

// Moves an item into a cell. A galley is first cut out of its chain: the neighbours' links to it
// end in null and are not joined to each other, so neither side still leads into the cell. The
// casts from the header rely on it standing first in the item's structure.
void tableCellTakeItem(DVKCell* cell, DVKItemHeader* item) {
  if (!cell || !item) return;
  if (item->kind == DITEM_GALLEY) {
    auto* galley = reinterpret_cast<DVKGalley*>(item);
    if (galley->prev && galley->prev->next == galley) galley->prev->next = nullptr;
    if (galley->next && galley->next->prev == galley) galley->next->prev = nullptr;
    galley->next = nullptr;
    galley->prev = nullptr;
    galley->cell = cell;
  }
  cellAddItem(cell, item);
}

int dvkPageBuildTable(DVKPage* page, int withPictures) {
  // A null page falls through to the cell build, whose gathering step records the invalid
  // argument.
  const uint32_t features = page && page->document ? page->document->features : 0;
  if (features & DVK_FEATURE_TAB_TABLE) return dvkPageBuildTabTable(page, withPictures);
  return dvkPageBuildCellTable(page, withPictures);
}

// Returns 0 without creating a table when the page has no free items, so 0 alone does not mean
// that a table exists.
int dvkPageBuildCellTable(DVKPage* page, int withPictures) {
  std::vector<DVKItemHeader*> found;
  if (int rc = tableGatherPageItems(page, withPictures, &found)) return rc;
  if (found.empty()) return 0;
  ZPRect crop = page->pageBox;
  dvkRectNormalise(&crop);
  std::vector<Cell> cells;
  // Starting both lists at 0 makes the page's left and top edges grid lines, so the margin before
  // the first item becomes empty cells.
  std::vector<double> xs{0}, ys{0};
  try {
    for (DVKItemHeader* item : found) {
      ZPRect b = item->kind == DITEM_PICTURE ? reinterpret_cast<DVKImage*>(item)->region : item->box;
      dvkRectNormalise(&b);
      // Flips y and drops fractions, so that nearly equal edges can share a grid line: with the
      // page top at 792, an item from 700.4 down to 688.2 gets top 91 and bottom 103.
      DVKCellBox box{std::trunc(static_cast<double>(crop.top) - b.top), std::trunc(static_cast<double>(crop.top) - b.bottom),
                     std::trunc(static_cast<double>(b.left) - crop.left), std::trunc(static_cast<double>(b.right) - crop.left)};
      // Truncation can collapse a thin item; at least one unit in each direction keeps its two
      // edges distinct and its span at least one.
      if (box.right <= box.left) box.right = box.left + 1;
      if (box.bottom <= box.top) box.bottom = box.top + 1;
      cells.push_back({item, box});
    }
    // Runs before the edges are collected, because it moves them. Each pair is visited once, in
    // gathering order, and sees the boxes as earlier pairs left them.
    for (size_t i = 0; i < cells.size(); i++)
      for (size_t j = i + 1; j < cells.size(); j++) dvkCellResolveOverlap(&cells[i].box, &cells[j].box);
    for (const Cell& c : cells) {
      for (double x : {c.box.left, c.box.right})
        if (std::find(xs.begin(), xs.end(), x) == xs.end()) xs.push_back(x);
      for (double y : {c.box.top, c.box.bottom})
        if (std::find(ys.begin(), ys.end(), y) == ys.end()) ys.push_back(y);
    }
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Table Build Cells"));
    return DVK_ERR_NO_MEMORY;
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
    return a.box.top != b.box.top ? a.box.top < b.box.top : a.box.left < b.box.left;
  });
  // The cells by the corner they begin at.
  std::map<std::pair<double, double>, std::vector<size_t>> starts;
  for (size_t i = 0; i < cells.size(); i++) starts[{cells[i].box.top, cells[i].box.left}].push_back(i);
  auto indexOf = [](const std::vector<double>& list, double v) {
    return static_cast<size_t>(std::lower_bound(list.begin(), list.end(), v) - list.begin());
  };
  const size_t columns = xs.size() - 1, rowsCount = ys.size() - 1;
  // Maps grid line indices back to page coordinates, undoing the flip: the top is the crop's top
  // minus the line's value. The rectangle's members run top, left, bottom, right.
  auto pageBox = [&](size_t r0, size_t r1, size_t c0, size_t c1) {
    return ZPRect{static_cast<float>(crop.top - ys[r0]), static_cast<float>(crop.left + xs[c0]),
                  static_cast<float>(crop.top - ys[r1]), static_cast<float>(crop.left + xs[c1])};
  };

  DVKTable* table = tableCreate(page, nullptr);
  if (!table) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  table->hdr.box = pageBox(0, rowsCount, 0, columns);
  DVKRow* first = tableAddRow(table);
  if (!first) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The opening row has no height and one unspanned cell per column, so each column's width is
  // present in the table even if the later cells all span several columns.
  for (size_t j = 0; j < columns; j++) {
    const ZPRect box = pageBox(0, 0, j, j + 1);
    if (!rowAddCellRaw(first, 1, 1, &box, 0, 0)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  // For each column, the number of coming rows still occupied by a cell from above. A cell over
  // rows 1 and 2 sets 1 in its columns; row 2 skips them and counts back to 0.
  std::vector<int32_t> covered(columns, 0);
  std::vector<bool> placed(cells.size(), false);
  auto beginsAt = [&](size_t r, size_t j) -> int64_t {
    auto it = starts.find({ys[r], xs[j]});
    if (it == starts.end()) return -1;
    for (size_t i : it->second)
      if (!placed[i]) return static_cast<int64_t>(i);
    return -1;
  };
  for (size_t r = 0; r < rowsCount; r++) {
    DVKRow* row = tableAddRow(table);
    if (!row) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    size_t j = 0;
    while (j < columns) {
      if (covered[j] > 0) {
        covered[j]--;
        j++;
        continue;
      }
      const int64_t begins = beginsAt(r, j);
      if (begins < 0) {
        // Joins neighbouring free columns into one empty cell, one row high, stopping at a covered
        // column or where an item begins. Column j itself passes the test, so k ends beyond j and
        // the loop advances.
        size_t k = j;
        while (k < columns && covered[k] == 0 && beginsAt(r, k) < 0) k++;
        const ZPRect box = pageBox(r, r + 1, j, k);
        if (!rowAddCellRaw(row, static_cast<int32_t>(k - j), 1, &box, 0, 0)) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
        j = k;
        continue;
      }
      const Cell& c = cells[static_cast<size_t>(begins)];
      placed[static_cast<size_t>(begins)] = true;
      const size_t c1 = std::clamp(indexOf(xs, c.box.right), j + 1, columns);
      const size_t r1 = std::clamp(indexOf(ys, c.box.bottom), r + 1, rowsCount);
      const int32_t colSpan = static_cast<int32_t>(c1 - j), rowSpan = static_cast<int32_t>(r1 - r);
      const ZPRect box = pageBox(r, r1, j, c1);
      DVKCell* cell = rowAddCellRaw(row, colSpan, rowSpan, &box, 0, 0);
      if (!cell) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      tableCellTakeItem(cell, c.item);
      if (rowSpan > 1)
        for (size_t k = j; k < c1; k++) covered[k] = rowSpan - 1;
      j = c1;
    }
  }
  return 0;
}

// The analysis has to come first, since the tables are built from its results; its error code
// stops the build.
int dvkPageAnalyseTables(DVKPage* page) {
  if (int rc = dvkPageAnalyse(page)) return rc;
  return analyseBuildTables(page);
}

DVKTable* dvkPageFindTableForRect(DVKPage* page, const ZPRect* box) {
  if (!page || !box) return nullptr;
  ZPRect want = *box;
  dvkRectNormalise(&want);
  DVKTable* best = nullptr;
  float bestArea = 0;
  int32_t walked = 0;
  // The page keeps its tables newest first: the first in its reading of them wins a tie.
  std::vector<DVKTable*> tables;
  for (DVKTable* t = page->tables; t && walked < kMaxWalk; t = t->next, walked++) tables.push_back(t);
  std::reverse(tables.begin(), tables.end());
  for (DVKTable* t : tables) {
    ZPRect tb = t->hdr.box, common{};
    dvkRectNormalise(&tb);
    if (!dvkRectIntersect(&common, &tb, &want)) continue;
    const float a = dvkRectArea(&common);
    // Starting from an area of 0, a table that only touches the rectangle never wins. A null
    // result means that no table shares any area with it.
    if (a > bestArea) {
      best = t;
      bestArea = a;
    }
  }
  return best;
}

// Null has two meanings, told apart by the error state: no error recorded means no table lies
// under the region, otherwise the call failed. The error is cleared on entry for that reason.
ichar* dvkPageTableRegionText(DVKPage* page, const ZPRect* region, DVKStyle* style, int64_t* outLength) {
  if (outLength) *outLength = 0;
  dvkErrorClear();
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc || !doc->runway || !region || !style) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPageTableRegionText");
    return nullptr;
  }
  if (dvkPageAnalyse(page) != 0) return nullptr;
  ZPRect core{};
  pageOfRegion(page, region, &core);
  DVKTable* table = dvkPageFindTableForRect(page, &core);
  if (!table) {
    dvkErrorClear();
    return nullptr;
  }
  Runway* runway = doc->runway;
  DVKNozzle* sink = dvkMemNozzleCreate(runway);
  if (!sink) return nullptr;
  if (runwayPushNozzle(runway, sink) != 0) {
    // A sink that was never pushed is still this function's to close. Once pushed, it is only
    // popped.
    sink->close(sink);
    return nullptr;
  }
  const int32_t savedPage = doc->currentPage;
  DVKStyle* savedStyle = runwayGetStyle(runway);
  runwaySetStyle(runway, style);
  doc->currentPage = page->pageIndex;
  // Clears the mark of an earlier output, so that asking twice for the same table does not depend
  // on what was written before.
  table->hdr.written = 0;
  int rc = ditemOutput(&table->hdr, style, 0);
  int64_t length = 0;
  // The text is fetched while the sink is still on the runway; the sink is not touched after the
  // pop. The lines that follow run on failure as well, so the runway, style and page are restored
  // either way.
  ichar* text = rc ? nullptr : dvkMemNozzleGetText(sink, &length);
  runwayPopNozzle(runway);
  runwaySetStyle(runway, savedStyle);
  doc->currentPage = savedPage;
  if (text && outLength) *outLength = length;
  return text;
}

// Returns a new array of pointers to pictures held in the table's cells, in row and then cell
// order. The count tells the null results apart: 0 for nothing found, -1 for a failed analysis or
// allocation.
DVKImage** dvkPageTableRegionImages(DVKPage* page, const ZPRect* region, int32_t* outCount) {
  if (outCount) *outCount = 0;
  if (!page || !region) return nullptr;
  ZPRect core{};
  pageOfRegion(page, region, &core);
  if (dvkRectArea(&core) <= 0) return nullptr;
  if (dvkPageAnalyse(page) != 0) {
    if (outCount) *outCount = -1;
    return nullptr;
  }
  // Without pictures on the page the table search is skipped, and the result is the same as for no
  // table.
  DVKTable* table = page->images ? dvkPageFindTableForRect(page, &core) : nullptr;
  if (!table) {
    dvkErrorClear();
    return nullptr;
  }
  std::vector<DVKImage*> found;
  int32_t rows = 0;
  for (DVKRow* row = table->rows; row && rows < kMaxWalk; row = row->next, rows++) {
    int32_t cells = 0;
    for (DVKCell* cell = row->cells; cell && cells < kMaxWalk; cell = cell->next, cells++) {
      int32_t items = 0;
      for (DVKItemHeader* item = cell->items; item && items < kMaxWalk; item = item->cellNext, items++)
        if (item->kind == DITEM_PICTURE) found.push_back(reinterpret_cast<DVKImage*>(item));
    }
  }
  if (found.empty()) return nullptr;
  auto** array = static_cast<DVKImage**>(dvkMalloc(found.size() * sizeof(DVKImage*), "dvkPageGetImages"));
  if (!array) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Not enough memory for image array"));
    if (outCount) *outCount = -1;
    return nullptr;
  }
  std::copy(found.begin(), found.end(), array);
  if (outCount) *outCount = static_cast<int32_t>(found.size());
  return array;
}
