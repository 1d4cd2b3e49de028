// The rules of the page thumbnail pane, without a window: the record of each page (where its picture
// comes from), what the page list's changes do to the records, the moves a drop inside the list
// makes, the selection keys, the cell geometry and the label under a picture.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A rendered thumbnail: a JPEG picture of the page, small enough to keep for every page.
struct ThumbnailPicture {
  std::vector<unsigned char> jpeg;
  int32_t width = 0, height = 0;  // pixels
};

// One page of the document in its current order. The source (path and page) is its identity; the
// rest is a cache that may be dropped at any time.
struct ThumbnailInfo {
  std::string sourcePath;  // empty: the page has no source (blank, never saved) and is never drawn
  int32_t sourcePage = 0;  // 0-based page of the source file
  uint64_t id = 0;         // the worker's answers name the record by it (records move meanwhile)
  std::shared_ptr<const ThumbnailPicture> picture;  // null until drawn
  int tries = 0;           // failed renders; the worker gives up at its limit
  bool labelMade = false;  // the label depends on the position: dropped when the record moves
  std::u16string label;
};

// Records for a document of count pages all drawn from path (empty: none has a source).
std::vector<ThumbnailInfo> ThumbnailRecordsFor(const std::string& path, int32_t count, uint64_t* nextId);
// Drops the records at the ascending indexes; every later record loses its label.
void DeleteThumbnailRecords(std::vector<ThumbnailInfo>& records, const std::vector<int32_t>& ascending);
// n new records at index at (0 .. the count), drawn from pages firstSource .. firstSource + n - 1 of
// path (empty: blank pages); the records after them lose their labels. at, or -1 (nothing changes)
// for a place outside the records.
int32_t InsertThumbnailRecords(std::vector<ThumbnailInfo>& records, const std::string& path, int32_t at, int32_t n,
                               int32_t firstSource, uint64_t* nextId);
// The records reordered as the engine's page move of the same values (first f, count n, target t in
// the old order, before flag) reorders the pages; false (nothing changes) for values it refuses.
bool MoveThumbnailRecords(std::vector<ThumbnailInfo>& records, int32_t f, int32_t n, int32_t t, bool before);

// One single-page move of a drop inside the list, in the engine's terms.
struct ThumbnailMove {
  int32_t from;
  int32_t to;
  bool before;
};
struct ThumbnailReorder {
  std::vector<ThumbnailMove> moves;  // to be made in order
  std::vector<int32_t> selected;     // where the dragged pages are afterwards, ascending
};
// The moves that put the dragged items (ascending) at the drop item t of a list of count items: before
// it when they came from below it, after it otherwise, in their order. Nothing when the first
// dragged item is the drop item or an index is outside the list.
ThumbnailReorder PlanThumbnailReorder(const std::vector<int32_t>& dragged, int32_t t, int32_t count);

// The arrow keys without Shift: the new single selected item. Left and Down go to the item after the
// last selected one (item 0 when none is), Up and Right to the one before the first; both stop at
// the ends of the list. -1 for an empty list.
enum ThumbnailKey { THUMB_KEY_LEFT, THUMB_KEY_RIGHT, THUMB_KEY_UP, THUMB_KEY_DOWN };
int32_t ThumbnailSelectionAfterKey(const std::vector<int32_t>& selectedAscending, int32_t count, ThumbnailKey key);

// What Delete does with the selection: nothing without a selection, a refusal when every page is
// selected, else the deletion of the selected pages.
enum ThumbnailDeleteVerdict { THUMB_DELETE_NOTHING, THUMB_DELETE_ALL_REFUSED, THUMB_DELETE_PAGES };
ThumbnailDeleteVerdict ThumbnailDeleteCheck(const std::vector<int32_t>& selected, int32_t pageCount);

// The cell of every item (square) and the picture inside it, from the pane's client size in pixels,
// the pixel lengths scaled to the screen (scaledX30 = ScaleX(30) ...) and the width of a scroll
// bar's arrow.
struct ThumbnailGeometry {
  int32_t cell;
  int32_t picture;
  int32_t offset;
};
ThumbnailGeometry ThumbnailCellGeometry(int32_t paneWidth, int32_t paneHeight, int32_t scaledX2, int32_t scaledX30,
                                        int32_t scaledY30, int32_t scrollArrow);
// The picture's pixel size for a page box of width x height fitted into a square of side p.
void ThumbnailFit(double width, double height, int32_t p, int32_t* outWidth, int32_t* outHeight);

// The text under a picture: "(N)" without a label or with an empty one, else the label followed by
// " (N)" unless the label is N itself (N is the 1-based page number).
std::u16string ThumbnailLabelText(const char16_t* label, int32_t pageNumber);

// Whether a file dropped on the list is taken (its pages inserted): a path of at most 260 bytes, not
// a folder, whose lower-cased name contains ".pdf".
bool ThumbnailDropTakes(const std::string& path, bool isFolder);
