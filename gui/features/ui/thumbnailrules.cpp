/*
 * Keeps one record per page, at the page's index, in step with edits to the page list, and works
 * out the pane's small decisions from arguments alone. Deleting, inserting and moving clear the
 * label of a record whose index changes, while its picture travels with it. New records take their
 * ids from a counter the caller owns, which each creation advances. The reorder plan and the
 * record move share one permutation walk, so replaying the planned moves in order on the records
 * gives the order the plan worked out.
 */
#include "gui/features/ui/thumbnailrules.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "document/zppagelabel.h"

namespace {

// The flag and the text go together. Picture, id and tries stay, since they belong to the source
// page and not to the position.
void dropLabel(ThumbnailInfo& record) {
  record.labelMade = false;
  record.label.clear();
}

// The engine's page move: the new order as old indexes (the same walk as the page map's).
std::vector<int32_t> movedOrder(int32_t count, int32_t f, int32_t n, int32_t t, bool before) {
  // With count 5, f 1, n 2, t 3 and before false the result is 0 3 1 2 4.
  std::vector<int32_t> order;
  order.reserve(size_t(count));
  for (int32_t i = 0; i < count; i++) {
    // The run is written only when the walk meets t, so t must lie outside it or its pages would
    // be missing from the result.
    if (i >= f && i < f + n) continue;
    if (i == t && before)
      for (int32_t k = 0; k < n; k++) order.push_back(f + k);
    order.push_back(i);
    if (i == t && !before)
      for (int32_t k = 0; k < n; k++) order.push_back(f + k);
  }
  return order;
}

bool moveValid(int32_t count, int32_t f, int32_t n, int32_t t) {
  // Comparing f with count - n avoids a sum that could overflow; once it holds, f + n is at most
  // count.
  return n >= 1 && f >= 0 && f <= count - n && t >= 0 && t < count && !(t >= f && t < f + n);
}

}  // namespace

std::vector<ThumbnailInfo> ThumbnailRecordsFor(const std::string& path, int32_t count, uint64_t* nextId) {
  // A negative count gives an empty list and leaves the id counter alone.
  std::vector<ThumbnailInfo> records(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; i++) {
    records[size_t(i)].sourcePath = path;
    records[size_t(i)].sourcePage = i;
    records[size_t(i)].id = (*nextId)++;
  }
  return records;
}

void DeleteThumbnailRecords(std::vector<ThumbnailInfo>& records, const std::vector<int32_t>& ascending) {
  if (ascending.empty()) return;
  int32_t lowest = -1;
  // Going from the highest index down keeps the remaining indexes valid. Deleting 1 and 3 of five
  // records erases 3, then 1, and leaves the old 0, 2 and 4; the last two lose their labels
  // because lowest ends at 1.
  for (auto it = ascending.rbegin(); it != ascending.rend(); ++it) {
    const int32_t index = *it;
    if (index < 0 || size_t(index) >= records.size()) continue;
    records.erase(records.begin() + index);
    lowest = index;
  }
  if (lowest < 0) return;
  for (size_t i = size_t(lowest); i < records.size(); i++) dropLabel(records[i]);
}

int32_t InsertThumbnailRecords(std::vector<ThumbnailInfo>& records, const std::string& path, int32_t at, int32_t n,
                               int32_t firstSource, uint64_t* nextId) {
  const int32_t count = int32_t(records.size());
  // at equal to count appends. A refusal comes before any id is used up.
  if (n < 1 || at < 0 || at > count || firstSource < 0) return -1;
  std::vector<ThumbnailInfo> added(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; j++) {
    added[size_t(j)].sourcePath = path;
    added[size_t(j)].sourcePage = firstSource + j;
    added[size_t(j)].id = (*nextId)++;
  }
  records.insert(records.begin() + at, added.begin(), added.end());
  for (size_t i = size_t(at + n); i < records.size(); i++) dropLabel(records[i]);
  return at;
}

bool MoveThumbnailRecords(std::vector<ThumbnailInfo>& records, int32_t f, int32_t n, int32_t t, bool before) {
  const int32_t count = int32_t(records.size());
  if (!moveValid(count, f, n, t)) return false;
  const std::vector<int32_t> order = movedOrder(count, f, n, t, before);
  std::vector<ThumbnailInfo> moved;
  moved.reserve(records.size());
  for (size_t j = 0; j < order.size(); j++) {
    // Moving out of the old vector works because the order names each index exactly once and the
    // whole vector is replaced afterwards.
    moved.push_back(std::move(records[size_t(order[j])]));
    // A record that lands on its old index keeps its label.
    if (size_t(order[j]) != j) dropLabel(moved.back());
  }
  records = std::move(moved);
  return true;
}

ThumbnailReorder PlanThumbnailReorder(const std::vector<int32_t>& dragged, int32_t t, int32_t count) {
  ThumbnailReorder plan;
  if (dragged.empty() || t < 0 || t >= count || dragged.front() == t) return plan;
  // The indexes must rise strictly, so a duplicate also gives the empty plan.
  for (size_t k = 0; k < dragged.size(); k++)
    if (dragged[k] < 0 || dragged[k] >= count || (k > 0 && dragged[k] <= dragged[k - 1])) return plan;
  // The run goes before the drop item when it came from below it (a higher index), else after it.
  const bool before = dragged.front() > t;
  // The list as identities (the old indexes), moved step by step as the engine moves the pages.
  std::vector<int32_t> order(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; i++) order[size_t(i)] = i;
  auto indexOf = [&order](int32_t identity) {
    return int32_t(std::find(order.begin(), order.end(), identity) - order.begin());
  };
  // Before: each one goes before the drop item in turn, so they keep their order. After: the first
  // goes after the drop item, each next one after the one moved before it.
  int32_t anchor = t;
  for (int32_t item : dragged) {
    if (item == anchor) continue;
    // Earlier moves shift the pages, so both positions are looked up again each time. Dragging 1
    // and 2 to item 4 of five plans 1 to 4 twice: the list becomes 0 2 3 4 1, then 0 3 4 1 2, and
    // the selection is 3 and 4.
    const int32_t from = indexOf(item);
    const int32_t to = indexOf(anchor);
    plan.moves.push_back(ThumbnailMove{from, to, before});
    std::vector<int32_t> next;
    // movedOrder speaks of positions in the current list; these are turned back into identities
    // here.
    for (int32_t i : movedOrder(count, from, 1, to, before)) next.push_back(order[size_t(i)]);
    order = std::move(next);
    if (!before) anchor = item;
  }
  for (int32_t item : dragged) plan.selected.push_back(indexOf(item));
  std::sort(plan.selected.begin(), plan.selected.end());
  return plan;
}

int32_t ThumbnailSelectionAfterKey(const std::vector<int32_t>& selectedAscending, int32_t count, ThumbnailKey key) {
  if (count <= 0) return -1;
  if (key == THUMB_KEY_LEFT || key == THUMB_KEY_DOWN) {
    if (selectedAscending.empty()) return 0;
    // With 2 and 5 selected of 6 items, 5 + 1 is held at 5; the other two keys give 1.
    return std::min(selectedAscending.back() + 1, count - 1);
  }
  if (selectedAscending.empty()) return 0;
  return std::max(selectedAscending.front() - 1, 0);
}

ThumbnailDeleteVerdict ThumbnailDeleteCheck(const std::vector<int32_t>& selected, int32_t pageCount) {
  if (selected.empty()) return THUMB_DELETE_NOTHING;
  if (int32_t(selected.size()) >= pageCount) return THUMB_DELETE_ALL_REFUSED;
  return THUMB_DELETE_PAGES;
}

ThumbnailGeometry ThumbnailCellGeometry(int32_t paneWidth, int32_t paneHeight, int32_t scaledX2, int32_t scaledX30,
                                        int32_t scaledY30, int32_t scrollArrow) {
  ThumbnailGeometry g{};
  // The tighter of the two directions sets the square. A 120 x 200 pane with lengths 2, 30, 30 and
  // arrow 16 gives cell 102, picture 72 and offset 15. The lower bound of 1 keeps sizes positive
  // in a tiny pane.
  g.cell = std::max(1, std::min(paneHeight - scaledY30, paneWidth - scaledX2 - scrollArrow));
  g.picture = std::max(1, g.cell - scaledX30);
  g.offset = (g.cell - g.picture) >> 1;
  return g;
}

void ThumbnailFit(double width, double height, int32_t p, int32_t* outWidth, int32_t* outHeight) {
  double w = p, h = p;
  // A page without a usable size fills the whole square. Otherwise the longer side becomes p: 612
  // x 792 in 100 gives 77 x 100, the fraction being cut off.
  if (width > 0 && height > 0) {
    if (height < width) h = p * height / width;
    else w = p * width / height;
  }
  *outWidth = std::max(1, int32_t(w));
  *outHeight = std::max(1, int32_t(h));
}

std::u16string ThumbnailLabelText(const char16_t* label, int32_t pageNumber) {
  if (label && label[0]) {
    // The returned text is owned here and released with free once copied; a null result falls
    // through to the plain number.
    if (char16_t* text = zpPageLabelAddPageNumber(label, pageNumber)) {
      std::u16string result(text);
      free(text);
      return result;
    }
  }
  const std::string number = "(" + std::to_string(pageNumber) + ")";
  // Digits and parentheses are ASCII, so widening char by char is enough.
  return std::u16string(number.begin(), number.end());
}

bool ThumbnailDropTakes(const std::string& path, bool isFolder) {
  if (isFolder || path.empty() || path.size() > 260) return false;
  std::string lower = path;
  // tolower is undefined for negative values, which bytes above 127 can be where char is signed.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(".pdf") != std::string::npos;
}
