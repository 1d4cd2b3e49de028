/*
 * Finds the rows, columns and cells of a table inside a given box and leaves them as a
 * DVKPageTable in the page's list, with a synthetic zone for each cell. tableAnalyse drives the
 * stages over one shared DVKTableInfo: words are gathered and put into row bands, column and row
 * lines come from painted rules or from gaps between the words, and tableBuildGrid turns bands and
 * lines into cells. The order matters: later stages rely on words sorted by row and left edge,
 * bands and row lines sorted from the top down, and column lines sorted from left to right. Where
 * rules give columns, a provisional grid is built first, and its cells are searched for further
 * gaps before the final one.
 */
#include "analysis/dvktableanalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "analysis/dvkpage.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zppage.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

DVKPageTable* pageTableCreate(DVKPage* page, int32_t rows, int32_t columns) {
  // n column lines part n + 1 columns, hence the one extra column allowed.
  if (!page || rows <= 0 || columns <= 0 || rows > DVK_TABLE_MAX_BANDS ||
      columns > DVK_TABLE_MAX_LINES + 1) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Page Table Structure"));
    return nullptr;
  }
  auto* table = static_cast<DVKPageTable*>(dvkCalloc(sizeof(DVKPageTable), "Page Table Structure"));
  if (!table) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for the Page table structure"));
    return nullptr;
  }
  // tableBuildGrid relies on the cells starting zeroed: covered must be 0 until a spanning cell
  // claims the place.
  table->cells = static_cast<DVKPageTableCell*>(
      dvkCalloc(sizeof(DVKPageTableCell) * static_cast<size_t>(rows) * static_cast<size_t>(columns),
                "Page Table Cells"));
  if (!table->cells) {
    free(table);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for the Page table cells"));
    return nullptr;
  }
  table->rows = rows;
  table->columns = columns;
  // Linked in at the head. tableBuildGrid depends on this when it takes the table out again by
  // setting the head to table->next.
  table->next = page->tableStructs;
  page->tableStructs = table;
  return table;
}

// Does not touch the page's list: a table still linked there must be taken out first.
void pageTableFree(DVKPageTable* table) {
  if (!table) return;
  free(table->cells);
  free(table);
}

// Only the first count entries are visited, so code that shortens a list must free or hand on the
// intervals of the entries it drops.
void tableLinesFree(DVKTabLine* lines, int32_t count) {
  if (!lines) return;
  for (int32_t i = 0; i < count; i++) {
    while (DVKTabInterval* interval = lines[i].intervals) {
      lines[i].intervals = interval->next;
      free(interval);
    }
  }
  free(lines);
}

// Frees what the analysis itself allocated. The page, the annotation and the page's words are only
// pointed to and stay.
void tableInfoFree(DVKTableInfo* info) {
  if (!info) return;
  free(info->words);
  tableLinesFree(info->columnLines, info->columnLineCount);
  tableLinesFree(info->rowLines, info->rowLineCount);
  while (DVKTabRect* rect = info->recordedCells) {
    info->recordedCells = rect->next;
    free(rect);
  }
  free(info);
}

// ---- Helpers -------------------------------------------------------------------------------

static DVKProgress* pageProgress(DVKPage* page) {
  if (!page || !page->document || !page->document->runway) return nullptr;
  return runwayGetProgress(page->document->runway);
}

// Reports amount; a cancel is recorded and returned as its code.
static int reportStep(DVKProgress* progress, float amount) {
  if (!progress) return 0;
  if (dvkProgressStep(progress, amount) && dvkProgressCancelled(progress)) return DVK_ERR_CANCEL;
  return 0;
}

static float centreY(const ZPRect& box) { return (box.top + box.bottom) / 2; }

// Blank words must not count as text: they would fill the gaps that part columns and could make
// rows of their own. A null text is blank too.
static bool wordIsBlank(const ichar* text) {
  if (!text) return true;
  for (int32_t i = 0; text[i] && i < 1000000; i++) {
    const ichar c = text[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != 0xA0 && c != DVK_WORD_BREAK && c != DVK_BLANK_MARK &&
        !(c >= 0x2000 && c <= 0x200B) && c != 0x3000)
      return false;
  }
  return true;
}

// Break marks have no width of their own to speak for, so they are left out of the count that
// divides the word widths.
static int32_t wordChars(const ichar* text) {
  int32_t n = 0;
  for (int32_t i = 0; text && text[i] && i < 1000000; i++)
    if (text[i] != DVK_WORD_BREAK) n++;
  return n;
}

// Boxes that only touch have an overlap of 0. Top is the larger y.
static double overlapArea(const ZPRect& a, const ZPRect& b) {
  const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const double h = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
  return w > 0 && h > 0 ? w * h : 0;
}

// Both ends count as inside. For a column line v is a y, for a row line an x.
static bool intervalsHold(const DVKTabLine& line, float v) {
  for (const DVKTabInterval* in = line.intervals; in; in = in->next)
    if (v >= in->from && v <= in->to) return true;
  return false;
}

// ---- Words and rows -----------------------------------------------------------------------

static int gatherPageWords(DVKTableInfo* info, DVKPage* page, std::vector<DVKTabWord>& out) {
  for (int64_t w = 0; w < page->wordCount && page->words; w++) {
    DVKWord* word = &page->words[w];
    const double area = static_cast<double>(word->box.right - word->box.left) * (word->box.top - word->box.bottom);
    // A word belongs to the table when more than 60 percent of its own area lies in the box: a
    // word of 50 x 10 needs an overlap above 300. Written as !(area > 0), the test drops boxes
    // without area and NaN alike.
    if (!(area > 0) || overlapArea(word->box, info->box) * 100 <= area * 60) continue;
    if (wordIsBlank(word->text)) continue;
    if (word->fontKey && std::string_view(word->fontKey) == "EditControl") continue;
    if (out.size() >= static_cast<size_t>(INT32_MAX / 2)) break;
    out.push_back(DVKTabWord{word, word->box, 0, 0, wordChars(word->text)});
  }
  return 0;
}

// Fills info with the words, their common box, the smallest height and the average character
// width, then sorts them into rows. With no words it returns 0 and leaves wordCount at 0, which
// the caller has to check. share is the progress amount, spent in four equal parts.
int tableGatherWords(DVKTableInfo* info, DVKPage* page, float share, int32_t range) {
  if (!info || !page) return 0;
  std::vector<DVKTabWord> found;
  gatherPageWords(info, page, found);
  // A table box that reaches over the following pages takes their words too.
  DVKDoc* doc = page->document;
  // range is the index of the last page to take words from; a value up to the page's own index
  // means this page alone.
  if (doc && range > page->pageIndex) {
    const auto last = static_cast<int32_t>(std::min<int64_t>(range, static_cast<int64_t>(dvkDocGetPageCount(doc)) - 1));
    for (int32_t index = page->pageIndex + 1; index <= last; index++) {
      DVKPage* other = dvkDocGetPage(doc, index);
      if (!other) return dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_NO_SUCH_OBJECT;
      // Only the further pages get their word list built here; that of the page itself must exist
      // before the call.
      int rc = wordlistBuild(other, 0);
      if (rc == 0) gatherPageWords(info, other, found);
      dvkPageFree(other);
      if (rc) return rc;
    }
  }
  if (found.empty()) return 0;
  info->words = static_cast<DVKTabWord*>(dvkMalloc(sizeof(DVKTabWord) * found.size(), "Words in table link zone"));
  if (!info->words) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("table link zone words"));
    return DVK_ERR_NO_MEMORY;
  }
  std::copy(found.begin(), found.end(), info->words);
  info->wordCount = static_cast<int32_t>(found.size());

  double widths = 0, chars = 0;
  for (int32_t i = 0; i < info->wordCount; i++) {
    const ZPRect& box = info->words[i].box;
    const float height = box.top - box.bottom;
    // 0 stands for "not set yet".
    if (info->minWordHeight == 0 || height < info->minWordHeight) info->minWordHeight = height;
    if (i == 0)
      info->wordsBox = box;
    else
      dvkRectUnion(&info->wordsBox, &info->wordsBox, &box);
    widths += box.right - box.left;
    chars += info->words[i].chars;
  }
  // Cut to a whole number: 530 units over 100 characters give 5. An average below 1 becomes 0, and
  // processTableGaps then makes no search.
  const double average = chars > 0 ? std::trunc(widths / chars) : 0;
  info->avgCharWidth = average > 0 && average < INT32_MAX ? static_cast<int32_t>(average) : 0;

  DVKProgress* progress = pageProgress(page);
  // The order is fixed: bands must be final before words get their row, rows must be set before
  // the sort, and the row ends are read from the sorted neighbours.
  int rc = tableRowBands(info);
  if (!rc) rc = reportStep(progress, share / 4);
  if (!rc) rc = tableAssignRows(info);
  if (!rc) rc = reportStep(progress, share / 4);
  if (rc) return rc;
  // recordGaps counts a row whenever the row number changes, and tableBuildGrid searches by row;
  // both need this order.
  std::stable_sort(info->words, info->words + info->wordCount, [](const DVKTabWord& a, const DVKTabWord& b) {
    if (a.row != b.row) return a.row < b.row;
    return a.box.left < b.box.left;
  });
  rc = reportStep(progress, share / 4);
  if (!rc) rc = tableMarkRowEnds(info);
  if (!rc) rc = reportStep(progress, share / 4);
  return rc;
}

// Each word's centre joins the first band that holds it and widens that band by half the smallest
// word height on either side, or else opens a band of its own. With a smallest height of 10, a
// centre at 700 opens 695 to 705, and one at 703 stretches it to 695 to 708. Once the bands are
// used up, a word that fits none opens no more.
int tableRowBands(DVKTableInfo* info) {
  if (!info) return 0;
  const float h = info->minWordHeight / 2;
  for (int32_t i = 0; i < info->wordCount; i++) {
    const float y = centreY(info->words[i].box);
    bool joined = false;
    for (int32_t b = 0; b < info->bandCount; b++) {
      DVKTabBand& band = info->rowBands[b];
      if (y >= band.bottom && y <= band.top) {
        band.top = std::max(band.top, y + h);
        band.bottom = std::min(band.bottom, y - h);
        joined = true;
        break;
      }
    }
    if (!joined && info->bandCount < DVK_TABLE_MAX_BANDS) info->rowBands[info->bandCount++] = DVKTabBand{y + h, y - h};
  }
  // Band 0 is the top row from here on; the band index is the row number of the grid.
  std::stable_sort(info->rowBands, info->rowBands + info->bandCount,
                   [](const DVKTabBand& a, const DVKTabBand& b) { return a.top > b.top; });
  return 0;
}

// A second pass, because bands still grow and are then reordered while tableRowBands runs. Where
// bands overlap, the upper one takes the word; a word that no band holds counts to row 0.
int tableAssignRows(DVKTableInfo* info) {
  if (!info) return 0;
  for (int32_t i = 0; i < info->wordCount; i++) {
    DVKTabWord& item = info->words[i];
    const float y = centreY(item.box);
    item.row = 0;
    item.lastInRow = 0;
    for (int32_t b = 0; b < info->bandCount; b++) {
      if (y >= info->rowBands[b].bottom && y <= info->rowBands[b].top) {
        item.row = b;
        break;
      }
    }
  }
  return 0;
}

int tableMarkRowEnds(DVKTableInfo* info) {
  if (!info) return 0;
  for (int32_t i = 0; i < info->wordCount; i++)
    info->words[i].lastInRow = i + 1 == info->wordCount || info->words[i + 1].row != info->words[i].row;
  return 0;
}

// ---- Ruling lines ---------------------------------------------------------------------------

void addLineToTabInfo(DVKTabLine* list, int32_t* count, float position, float from, float to) {
  // The arrays have room for DVK_TABLE_MAX_LINES entries; further lines are dropped without an
  // error.
  if (!list || !count || *count < 0 || *count >= DVK_TABLE_MAX_LINES) return;
  auto* interval = static_cast<DVKTabInterval*>(dvkCalloc(sizeof(DVKTabInterval), "Table line interval"));
  if (!interval) {
    dvkErrorClear();  // a line that finds no room is left out
    return;
  }
  // The ends may come in either order, but intervalsHold needs from to be the smaller.
  interval->from = std::min(from, to);
  interval->to = std::max(from, to);
  list[*count] = DVKTabLine{position, interval};
  (*count)++;
}

// Columns run from left to right, rows from the top down. tableMergeLines compares neighbours
// only, so it needs this sort first.
void tableSortLines(DVKTabLine* lines, int32_t count, int columns) {
  if (!lines || count <= 1) return;
  if (columns)
    std::stable_sort(lines, lines + count, [](const DVKTabLine& a, const DVKTabLine& b) { return a.position < b.position; });
  else
    std::stable_sort(lines, lines + count, [](const DVKTabLine& a, const DVKTabLine& b) { return a.position > b.position; });
}

void tableMergeLines(DVKTabLine* lines, int32_t* count) {
  if (!lines || !count || *count <= 1) return;
  int32_t kept = 0;
  for (int32_t i = 0; i < *count; i++) {
    // The distance is cut to a whole number, so lines less than 5 apart merge. It is measured from
    // the first line of the run, so a run cannot creep along: of 100, 104.5 and 106 the second
    // joins the first, while 106 starts a new line.
    if (kept > 0 && std::trunc(std::fabs(static_cast<double>(lines[i].position) - lines[kept - 1].position)) <= 4) {
      // The run's first line takes the intervals and keeps its position.
      DVKTabInterval** tail = &lines[kept - 1].intervals;
      while (*tail) tail = &(*tail)->next;
      *tail = lines[i].intervals;
      // The chain now belongs to the kept line; a second pointer to it would lead to a double
      // free.
      lines[i].intervals = nullptr;
      continue;
    }
    lines[kept++] = lines[i];
  }
  // These slots still hold copies of entries that moved forward or were merged; clearing them
  // leaves one owner for each chain.
  for (int32_t i = kept; i < *count; i++) lines[i] = DVKTabLine{0, nullptr};
  *count = kept;
}

namespace {
// State the path callbacks share: the current point and the start of the subpath, both already
// mapped by the page's quad space so that they compare with info->box.
struct RuleWalk {
  DVKTableInfo* info;
  const DVKQuadSpace* space;
  ZPPoint current{};
  ZPPoint start{};
};
}  // namespace

static ZPPoint mapped(const RuleWalk* walk, const ZPPoint* point) {
  ZPPoint p = *point;
  dvkQuadSpaceMapPoint(walk->space, &p);
  return p;
}

// Sorts a segment into row rule, column rule or neither. A cut width above 4, or no height at all,
// makes it a row candidate, taken when it rises by less than 5; a width up to 4 makes it a column
// rule. So 50 across and 3 up is a row rule, 50 across and 20 up is nothing, 3 across and 20 up is
// a column rule. The rule must also reach into the table's box.
static void ruleSegment(RuleWalk* walk, ZPPoint a, ZPPoint b) {
  DVKTableInfo* info = walk->info;
  const ZPRect& box = info->box;
  const double dx = std::trunc(std::fabs(static_cast<double>(a.x) - b.x));
  const double dy = std::fabs(static_cast<double>(a.y) - b.y);
  if (dx > 4 || dy == 0) {
    const float y = (a.y + b.y) / 2;
    if (dy < 5 && y >= box.bottom && y <= box.top && std::max(a.x, b.x) >= box.left && std::min(a.x, b.x) <= box.right)
      addLineToTabInfo(info->rowLines, &info->rowLineCount, y, a.x, b.x);
  } else {
    const float x = (a.x + b.x) / 2;
    if (x >= box.left && x <= box.right && std::max(a.y, b.y) >= box.bottom && std::min(a.y, b.y) <= box.top)
      addLineToTabInfo(info->columnLines, &info->columnLineCount, x, a.y, b.y);
  }
}

static int ruleMove(const ZPPoint* point, void* data) {
  auto* walk = static_cast<RuleWalk*>(data);
  walk->current = walk->start = mapped(walk, point);
  return 1;
}

static int ruleLine(const ZPPoint* point, void* data) {
  auto* walk = static_cast<RuleWalk*>(data);
  ZPPoint p = mapped(walk, point);
  ruleSegment(walk, walk->current, p);
  walk->current = p;
  return 1;
}

// A curve is no rule, but the current point has to follow it, or the next line would start in the
// wrong place.
static int ruleCurve(const ZPPoint*, const ZPPoint*, const ZPPoint* end, void* data) {
  auto* walk = static_cast<RuleWalk*>(data);
  walk->current = mapped(walk, end);
  return 1;
}

static int ruleCurve2(const ZPPoint*, const ZPPoint* end, void* data) {
  auto* walk = static_cast<RuleWalk*>(data);
  walk->current = mapped(walk, end);
  return 1;
}

static int ruleRectangle(const ZPPoint* corner1, const ZPPoint* corner2, void* data) {
  auto* walk = static_cast<RuleWalk*>(data);
  DVKTableInfo* info = walk->info;
  const ZPRect& box = info->box;
  ZPPoint a = mapped(walk, corner1), b = mapped(walk, corner2);
  const float left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const float bottom = std::min(a.y, b.y), top = std::max(a.y, b.y);
  // Rules are often painted as thin rectangles. One of 200 x 0.5 with its bottom at 400 becomes a
  // row line at 400.25, the middle of its height; one up to 4 wide becomes a column line at its
  // left edge. A rectangle that is large both ways adds no line.
  const double width = std::trunc(static_cast<double>(right) - left);
  if (width > 4 && top - bottom < 5) {
    if (bottom >= box.bottom && top <= box.top && right >= box.left && left <= box.right)
      addLineToTabInfo(info->rowLines, &info->rowLineCount, (top + bottom) / 2, left, right);
  } else if (width <= 4) {
    if (left >= box.left && left <= box.right && top >= box.bottom && bottom <= box.top)
      addLineToTabInfo(info->columnLines, &info->columnLineCount, left, bottom, top);
  }
  walk->current = walk->start = a;
  return 1;
}

static int ruleClose(void* data, uint32_t) {
  auto* walk = static_cast<RuleWalk*>(data);
  // Closing draws a segment back to the start, which may be a rule itself; when the path is
  // already there, nothing is added.
  if (walk->current.x != walk->start.x || walk->current.y != walk->start.y) ruleSegment(walk, walk->current, walk->start);
  walk->current = walk->start;
  return 1;
}

// May be called again: arrays that exist are kept. When one of the two fails, the other stays in
// info and is freed by tableInfoFree.
static int allocLines(DVKTableInfo* info) {
  if (!info->columnLines)
    info->columnLines = static_cast<DVKTabLine*>(dvkCalloc(sizeof(DVKTabLine) * DVK_TABLE_MAX_LINES, "Table column lines"));
  if (!info->rowLines)
    info->rowLines = static_cast<DVKTabLine*>(dvkCalloc(sizeof(DVKTabLine) * DVK_TABLE_MAX_LINES, "Table row lines"));
  return info->columnLines && info->rowLines ? 0 : DVK_ERR_NO_MEMORY;
}

void tableWalkPaintedPaths(ZPPage* core, const ZPPathOps* ops, void* walk, bool (*beforePath)(ZPVisual*, void*)) {
  if (!core || !ops) return;
  // The display list is the page's own; a bound keeps a broken chain from running for ever.
  int64_t visited = 0;
  for (ZPVisual* v = zpVisualWalkNext(core->head); v && visited < 50000000; v = zpVisualWalkNext(v), visited++) {
    if (v->type != ZPVISUAL_PATH) continue;
    switch (zpPathGetPaintType(v)) {
      case 1:
      case 3:
      case 5:
      case 6:
      case 15: break;
      default: continue;  // clips and invisible paths draw no rule
    }
    // beforePath runs ahead of each painted path so the caller can reset its state; false ends the
    // whole walk.
    if (!beforePath(v, walk)) return;
    zpPathEnumLimited(v, ops, walk, ZP_PATH_DISPLAY_SEGMENT_LIMIT);
  }
}

// Fills both line lists from the painted paths and returns 1 when any line is left, 0 otherwise.
// The words must be gathered before, as their common box decides which column lines stay.
int tableFindRulingLines(DVKTableInfo* info, float share) {
  if (!info || !info->page || allocLines(info)) return 0;
  ZPPage* core = info->page->corePage;
  if (core) {
    RuleWalk walk{info, info->page->quadSpace};
    ZPPathOps ops{};
    ops.move = ruleMove;
    ops.line = ruleLine;
    ops.curve = ruleCurve;
    ops.curveY = ruleCurve2;
    ops.curveV = ruleCurve2;
    ops.rectangle = ruleRectangle;
    ops.twoPoint = ruleCurve2;
    ops.close = ruleClose;
    tableWalkPaintedPaths(core, &ops, &walk, [](ZPVisual*, void* data) {
      auto* w = static_cast<RuleWalk*>(data);
      // Each path starts afresh, so no point of the previous path can become the start of a
      // segment.
      w->current = w->start = ZPPoint{};
      return true;
    });
  }
  tableSortLines(info->columnLines, info->columnLineCount, 1);
  tableSortLines(info->rowLines, info->rowLineCount, 0);
  tableMergeLines(info->columnLines, &info->columnLineCount);
  tableMergeLines(info->rowLines, &info->rowLineCount);
  // The frame's sides lie outside the text: as column lines they would only add an empty column
  // at each side of the table.
  int32_t kept = 0;
  for (int32_t i = 0; i < info->columnLineCount; i++) {
    DVKTabLine& line = info->columnLines[i];
    if (line.position > info->wordsBox.left && line.position < info->wordsBox.right) {
      info->columnLines[kept++] = line;
      continue;
    }
    // The line is dropped from the list, so tableLinesFree will not see its intervals any more.
    while (DVKTabInterval* interval = line.intervals) {
      line.intervals = interval->next;
      free(interval);
    }
  }
  // The kept lines moved forward; the old slots must not go on pointing to their intervals.
  for (int32_t i = kept; i < info->columnLineCount; i++) info->columnLines[i] = DVKTabLine{0, nullptr};
  info->columnLineCount = kept;
  reportStep(pageProgress(info->page), share);
  return info->columnLineCount > 0 || info->rowLineCount > 0;
}

// ---- Gaps -------------------------------------------------------------------------------------

void tableGapClear(DVKTabGap* gap) {
  if (!gap) return;
  free(gap->density);
  free(gap->positions);
  gap->density = gap->positions = nullptr;
  gap->count = gap->positionCount = 0;
}

// Beyond this many character positions a rectangle is no table row a reader could hold.
static constexpr int64_t kMaxGapPositions = 1000000;

// Divides the rectangle into character-wide positions and counts for each in how many rows a word
// covers it; low counts show the space between columns. Needs the words sorted by row and left
// edge. Any earlier result in gap is freed first.
int recordGaps(DVKTabGap* gap, DVKProgress* progress, float share, float factor) {
  if (!gap || !gap->info) return 0;
  DVKTableInfo* info = gap->info;
  const double width = std::trunc(static_cast<double>(gap->rect.right) - gap->rect.left);
  // Written as !(width >= 1) so that NaN is refused too, before the conversion to an integer.
  if (gap->avgCharWidth <= 0 || !(width >= 1) || width > 1e12) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "recordGaps");
    return DVK_ERR_OUT_OF_RANGE;
  }
  const int64_t w = static_cast<int64_t>(width);
  // The number of characters that fit, rounded to the nearest: 500 units at 6 a character give
  // (50000 / 6 + 50) / 100 = 83. A factor of 2 then makes 166 positions of about 3 units each.
  const int64_t chars = w > 42949671 ? w / gap->avgCharWidth : (w * 100 / gap->avgCharWidth + 50) / 100;
  const double scaled = std::trunc(static_cast<double>(chars) * factor);
  if (!(scaled >= 1) || scaled > kMaxGapPositions) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "recordGaps");
    return DVK_ERR_OUT_OF_RANGE;
  }
  const int32_t n = static_cast<int32_t>(scaled);
  tableGapClear(gap);
  gap->density = static_cast<int32_t*>(dvkCalloc(sizeof(int32_t) * static_cast<size_t>(n), "Gap Density Array for table"));
  if (!gap->density) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Gap Density array in table analyse"));
    return DVK_ERR_NO_MEMORY;
  }
  gap->count = n;
  gap->rows = 0;
  int64_t previousRight = -1;
  int32_t previousRow = -1;
  const float perWord = info->wordCount > 0 ? share / info->wordCount : 0;
  for (int32_t i = 0; i < info->wordCount; i++) {
    const DVKTabWord& item = info->words[i];
    if (dvkRectWithin(&item.box, &gap->rect, 0.1f)) {
      if (item.row != previousRow) {
        previousRow = item.row;
        // The count of covered positions starts again with each row.
        previousRight = -1;
        gap->rows++;
      }
      const double scale = static_cast<double>(n) / static_cast<double>(w);
      const double l = (static_cast<double>(item.box.left) - gap->rect.left) * scale + 0.5;
      const double r = (static_cast<double>(item.box.right) - gap->rect.left) * scale + 0.5;
      const int64_t left = static_cast<int64_t>(std::clamp(l, 0.0, static_cast<double>(n - 1)));
      const int64_t right = static_cast<int64_t>(std::clamp(r, 0.0, static_cast<double>(n - 1)));
      // Starts behind what the row has already covered, so overlapping words count once: after 0
      // to 10, a word from 8 to 15 adds only 11 to 15. No count can therefore exceed gap->rows, on
      // which tableFindGaps relies.
      for (int64_t k = std::max(left, previousRight + 1); k <= right; k++) gap->density[k]++;
      previousRight = std::max(previousRight, right);
    }
    if (int rc = reportStep(progress, perWord)) return rc;
  }
  return 0;
}

// Walks the density from left to right and records the valleys between two stretches of text.
// Emptiness adds up rows - density along a valley. For 3 rows and the density 3 3 0 0 3 3 2, the
// fall starts at 2, the floor ends at 3, the rise comes at 4, and the drop at 6 closes the valley:
// emptiness is 6 and the gap is recorded at 3. An empty left margin is no valley, as the walk
// starts out rising.
int tableFindGaps(DVKTabGap* gap, DVKProgress* progress, float share) {
  if (!gap || !gap->density || gap->count <= 0 || gap->rows <= 0) return 0;
  const int32_t n = gap->count;
  const int64_t rows = gap->rows;
  const int32_t* d = gap->density;
  free(gap->positions);
  // Each position is recorded once at most, so n entries are enough.
  gap->positions = static_cast<int32_t*>(dvkMalloc(sizeof(int32_t) * static_cast<size_t>(n), "Table gap positions"));
  gap->positionCount = 0;
  if (!gap->positions) return 0;
  enum { Rising, Falling, AfterValley } state = Rising;
  int64_t peak = d[0], low = 0, top = 0, emptiness = 0;
  int32_t lowAt = 0, riseAt = 0;
  const int64_t scale = static_cast<int64_t>(n) * rows;
  // Two tests: at the lowest point no more than a third of the rows may have text, and the
  // emptiness must come to about a third of the rows. With 9 rows and 100 positions, low may be 3,
  // and an emptiness of 3 passes (33 >= 33) while 2 fails (22). With fewer than 3 rows the lowest
  // point must be quite empty.
  auto deepEnough = [&]() { return rows / 3 >= low && emptiness * 10000 / scale >= rows * 10000 / (scale * 3); };
  const float perPosition = share / n;
  for (int32_t i = 1; i < n; i++) {
    const int64_t v = d[i];
    switch (state) {
      case Rising:
        if (v < peak) {
          emptiness += rows - v;
          low = v;
          lowAt = i;
          state = Falling;
        } else {
          peak = v;
        }
        break;
      case Falling:
        if (v > low) {
          top = v;
          riseAt = i;
          state = AfterValley;
        } else {
          // An equal value also moves lowAt on, so the gap lies at the right end of a flat floor,
          // just before the next column's text.
          emptiness += rows - v;
          low = v;
          lowAt = i;
        }
        break;
      case AfterValley:
        if (v < top) {
          for (int32_t k = lowAt + 1; k <= riseAt; k++) emptiness += rows - d[k];
          if (deepEnough()) {
            gap->positions[gap->positionCount++] = lowAt;
            // The next valley has begun with this very position, so its emptiness is the starting
            // value.
            emptiness = rows - v;
          }
          low = v;
          lowAt = i;
          peak = top;
          state = Falling;
        } else if (v > top) {
          top = v;
        }
        break;
    }
    if (reportStep(progress, perPosition)) break;  // cancelled: the cancel stays recorded
  }
  // The last valley has text behind it that never dropped again, so it is judged here. A walk that
  // ends while falling has met the empty right margin, which parts no columns.
  if (state == AfterValley) {
    for (int32_t k = lowAt + 1; k < n; k++) emptiness += rows - d[k];
    if (deepEnough()) gap->positions[gap->positionCount++] = lowAt;
  }
  return gap->positionCount > 0;
}

// Searches one cell, or the whole text box when cell is null, and adds a column line for each gap;
// returns 1 when gaps were found. The new lines are appended, so a caller whose list already had
// lines must sort and merge afterwards. *code gets the error of the density step or of a failed
// allocation.
int processTableGaps(int32_t* code, DVKTableInfo* info, const ZPRect* cell, int addRowLines, float share) {
  if (code) *code = 0;
  if (!info) return 0;
  auto* gap = static_cast<DVKTabGap*>(dvkCalloc(sizeof(DVKTabGap), "Table Gaps"));
  if (!gap) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Failed to allocate memory for Table Gaps"));
    if (code) *code = DVK_ERR_NO_MEMORY;
    return 0;
  }
  gap->info = info;
  if (cell) {
    gap->rect = *cell;
    // A cell gets its own average width from the words within it, since its type may be larger or
    // smaller than the rest of the table.
    double widths = 0, chars = 0;
    for (int32_t i = 0; i < info->wordCount; i++) {
      if (!dvkRectWithin(&info->words[i].box, cell, 0.1f)) continue;
      widths += info->words[i].box.right - info->words[i].box.left;
      chars += info->words[i].chars;
    }
    const double average = chars > 0 ? std::trunc(widths / chars) : 0;
    gap->avgCharWidth = average > 0 && average < INT32_MAX ? static_cast<int32_t>(average) : 0;
  } else {
    gap->rect = info->wordsBox;
    gap->avgCharWidth = info->avgCharWidth;
  }
  int found = 0;
  if (gap->avgCharWidth > 0 && allocLines(info) == 0) {
    float factor = 1;
    if (info->page && info->page->document && info->page->document->runway)
      factor = static_cast<float>(runwayGetLimit(info->page->document->runway, RUNWAY_LIMIT_TABLE_SPACING));
    // Half as many positions, each twice as wide: with columns already ruled, narrow spaces inside
    // a cell count less easily as a gap.
    if (info->columnLineCount > 0) factor /= 2;
    DVKProgress* progress = pageProgress(info->page);
    const int rc = recordGaps(gap, progress, share / 3, factor);
    if (code) *code = rc;
    // Under existing column lines a cell needs more than 4 rows of text to be split; fewer rows
    // line up their word spaces too easily.
    if (gap->rows > 4 || info->columnLineCount == 0) {
      if (rc == 0 && tableFindGaps(gap, progress, share / 3)) {
        // Turns a position back into a coordinate: 500 units over 166 positions make a step of
        // 3.01, so position 40 lies about 120.5 right of the left edge. The line reaches only from
        // the bottom to the top of the searched rectangle and thus splits no rows beyond it.
        const double step = (static_cast<double>(gap->rect.right) - gap->rect.left) / gap->count;
        for (int32_t i = 0; i < gap->positionCount; i++)
          addLineToTabInfo(info->columnLines, &info->columnLineCount,
                           static_cast<float>(gap->positions[i] * step + gap->rect.left), gap->rect.bottom,
                           gap->rect.top);
        if (addRowLines) {
          for (int32_t b = 0; b + 1 < info->bandCount; b++) {
            const DVKTabBand& upper = info->rowBands[b];
            const DVKTabBand& lower = info->rowBands[b + 1];
            const float cu = (upper.top + upper.bottom) / 2, cl = (lower.top + lower.bottom) / 2;
            // A row line goes midway between two neighbouring bands, but only when both centres
            // lie in the searched rectangle.
            if (cu <= gap->rect.top && cu >= gap->rect.bottom && cl <= gap->rect.top && cl >= gap->rect.bottom)
              addLineToTabInfo(info->rowLines, &info->rowLineCount, (upper.bottom + lower.top) / 2, gap->rect.left,
                               gap->rect.right);
          }
        }
        found = 1;
      }
    }
  }
  tableGapClear(gap);
  free(gap);
  return found;
}

// ---- The grid -------------------------------------------------------------------------------

int addRecordedCell(DVKTableInfo* info, const ZPRect* rect) {
  if (!info || !rect) return 0;
  auto* cell = static_cast<DVKTabRect*>(dvkCalloc(sizeof(DVKTabRect), "Recorded table cell"));
  if (!cell) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Could not allocate memory for recorded table cell"));
    return DVK_ERR_NO_MEMORY;
  }
  cell->box = *rect;
  // Kept in the order recorded.
  DVKTabRect** link = &info->recordedCells;
  while (*link) link = &(*link)->next;
  *link = cell;
  info->recordedCellCount++;
  return 0;
}

// Counts the bands from row down to the nearest row line below its centre that passes x, or to the
// bottom of the text when there is none. Centres at 700, 680 and 660 with a rule at 670 give a
// span of 2. The row lines must be sorted from the top down, as the first match is taken.
int32_t tableRowSpanAt(DVKTableInfo* info, int32_t row, float x) {
  if (!info || row < 0 || row >= info->bandCount) return 1;
  const float centre = (info->rowBands[row].top + info->rowBands[row].bottom) / 2;
  float line = info->wordsBox.bottom;
  for (int32_t i = 0; i < info->rowLineCount; i++) {
    if (info->rowLines[i].position < centre && intervalsHold(info->rowLines[i], x)) {
      line = info->rowLines[i].position;
      break;
    }
  }
  int32_t span = 1;
  for (int32_t b = row + 1; b < info->bandCount; b++) {
    if ((info->rowBands[b].top + info->rowBands[b].bottom) / 2 < line) break;
    span++;
  }
  return span;
}

// Turns bands and column lines into cells with spans. The final grid stays in the page's list and
// gives each cell a zone; the provisional one only records the cell rectangles in info and is
// freed at the end.
int tableBuildGrid(DVKTableInfo* info, int final, float share) {
  if (!info || !info->page) return 0;
  const int32_t bands = info->bandCount;
  const int32_t lines = info->columnLines ? info->columnLineCount : 0;
  const int32_t columns = lines + 1;
  if (bands <= 0) return 0;
  DVKPage* page = info->page;
  DVKPageTable* table = pageTableCreate(page, bands, columns);
  if (!table) return dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_NO_MEMORY;
  if (!final) page->tableStructs = table->next;  // a work copy only
  table->ruled = info->ruled;
  table->annotation = info->annotation;
  table->tableBox = info->box;
  auto cellAt = [&](int32_t r, int32_t c) -> DVKPageTableCell& {
    return table->cells[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)];
  };
  auto columnLeft = [&](int32_t c) { return c == 0 ? info->wordsBox.left : info->columnLines[c - 1].position; };
  auto columnRight = [&](int32_t c) { return c < lines ? info->columnLines[c].position : info->wordsBox.right; };
  DVKProgress* progress = pageProgress(page);
  bool haveBox = false;
  int rc = 0;
  for (int32_t i = 0; i < bands && rc == 0; i++) {
    const float centre = (info->rowBands[i].top + info->rowBands[i].bottom) / 2;
    float left = info->wordsBox.left;
    int32_t j = 0;
    while (j < columns && rc == 0) {
      DVKPageTableCell& cell = cellAt(i, j);
      // A cell from a row above reaches down into this one. Its first column carries the full
      // column span, so the whole width is passed over at once.
      if (cell.covered) {
        const int32_t span = std::clamp(cell.colSpan, 1, columns - j);
        for (int32_t c = j + 1; c < j + span; c++) {
          cellAt(i, c).colSpan = 1;
          cellAt(i, c).box.left = columnLeft(c);
          cellAt(i, c).box.right = columnRight(c);
        }
        left = cell.box.right;
        j += span;
        continue;
      }
      int32_t last = lines;  // the column whose right edge ends the cell
      for (int32_t k = j; k < lines; k++) {
        if (intervalsHold(info->columnLines[k], centre)) {
          last = k;
          break;
        }
      }
      const int32_t colSpan = last - j + 1;
      const float right = columnRight(last);
      int32_t rowSpan;
      if (info->rowLineCount > 0 && info->rowLines)
        rowSpan = tableRowSpanAt(info, i, (left + right) / 2);
      else
        rowSpan = final ? 1 : bands - i;
      rowSpan = std::clamp(rowSpan, 1, bands - i);
      cell.colSpan = colSpan;
      cell.rowSpan = rowSpan;
      cell.box.left = left;
      cell.box.right = right;
      for (int32_t r = i + 1; r < i + rowSpan; r++) {
        for (int32_t c = j; c <= last; c++) {
          DVKPageTableCell& below = cellAt(r, c);
          below.covered = 1;
          // The span goes to the first covered column only; the skip above reads it there.
          below.colSpan = c == j ? colSpan : 1;
          below.rowSpan = 1;
          below.box.left = left;
          below.box.right = right;
        }
      }
      // The words of the cell's rows that start inside it, the cell growing with them.
      float textRight = right;
      bool haveText = false;
      float top = 0, bottom = 0;
      // The words are sorted by row: only those of the cell's rows are looked at.
      const DVKTabWord* words = info->words;
      const DVKTabWord* from = std::lower_bound(words, words + info->wordCount, i,
                                                [](const DVKTabWord& item, int32_t row) { return item.row < row; });
      for (const DVKTabWord* w = from; w < words + info->wordCount && w->row < i + rowSpan; w++) {
        const DVKTabWord& item = *w;
        // A word belongs to the cell where it starts. The limit grows with the text: with the
        // right edge at 200, a word from 190 to 230 lets one that starts at 215 in as well.
        if (item.box.left < left || item.box.left >= textRight) continue;
        textRight = std::max(textRight, item.box.right);
        top = haveText ? std::max(top, item.box.top) : item.box.top;
        bottom = haveText ? std::min(bottom, item.box.bottom) : item.box.bottom;
        haveText = true;
      }
      // An empty cell has no text to measure and takes its height from its row bands.
      if (!haveText) {
        top = info->rowBands[i].top;
        bottom = info->rowBands[i + rowSpan - 1].bottom;
      }
      cell.box.top = top;
      cell.box.bottom = bottom;
      cell.textRight = textRight;
      const ZPRect rect{top, left, bottom, std::max(right, textRight)};
      if (final) {
        cell.zoneId = zoneAddSynthetic(page, &rect, 2);
        // Zone id 0 means the zone could not be made; rc then ends both loops and the table is
        // taken back below.
        if (cell.zoneId == 0) rc = dvkErrorGetCode() ? dvkErrorGetCode() : DVK_ERR_NO_MEMORY;
      } else {
        rc = addRecordedCell(info, &rect);
      }
      if (haveBox) {
        dvkRectUnion(&table->box, &table->box, &rect);
      } else {
        table->box = rect;
        haveBox = true;
      }
      for (int32_t c = j + 1; c <= last; c++) {
        DVKPageTableCell& further = cellAt(i, c);
        further.covered = 1;
        further.colSpan = 0;
        further.rowSpan = 0;
        further.box.left = columnLeft(c);
        further.box.right = columnRight(c);
        further.box.top = top;
        further.box.bottom = bottom;
      }
      left = right;
      j = last + 1;
    }
    if (rc == 0) rc = reportStep(progress, share / bands);
  }
  if (!final || rc) {
    // The provisional table left the list right after it was created; a failed final one has to
    // leave it before it is freed.
    if (final) page->tableStructs = table->next;
    pageTableFree(table);
  }
  return rc;
}

// ---- The analysis ---------------------------------------------------------------------------

// Rules that frame a table and its heading leave the body's rows without a rule between them
// (the usual typeset tabular). Read by the rules alone, each such body column would become one
// cell spanning all its rows. Two neighbouring text rows that no rule parts are taken as rows of
// their own when both have text in every column: a cell whose text wraps onto more lines leaves
// the other columns' lines empty. Only where the rules are fewer than the text rows (a grid ruled
// row by row has one more), so a fully ruled table keeps its cells of several lines.
void tableSplitUnruledRows(DVKTableInfo* info) {
  // A table with 6 bands and 3 rules passes this test; one ruled row by row would have 7 and is
  // left alone.
  if (!info || !info->rowLines || !info->columnLines || info->columnLineCount <= 0 ||
      info->rowLineCount >= info->bandCount)
    return;
  const int32_t columns = info->columnLineCount + 1;
  auto columnOf = [info](float x) {
    // A word that starts exactly on a line counts to the column on its right. The lines must be
    // sorted for this count.
    int32_t c = 0;
    while (c < info->columnLineCount && x >= info->columnLines[c].position) c++;
    return c;
  };
  // Which columns hold text, band by band.
  std::vector<std::vector<char>> filled(static_cast<size_t>(info->bandCount), std::vector<char>(columns, 0));
  for (int32_t i = 0; i < info->wordCount; i++) {
    const DVKTabWord& word = info->words[i];
    if (word.row < 0 || word.row >= info->bandCount) continue;
    filled[word.row][columnOf(word.box.left)] = 1;
  }
  auto full = [&](int32_t b) { return std::all_of(filled[b].begin(), filled[b].end(), [](char f) { return f != 0; }); };
  const float middle = (info->wordsBox.left + info->wordsBox.right) / 2;
  std::vector<float> added;
  for (int32_t b = 0; b + 1 < info->bandCount; b++) {
    const DVKTabBand& upper = info->rowBands[b];
    const DVKTabBand& lower = info->rowBands[b + 1];
    if (!full(b) || !full(b + 1)) continue;
    const float cu = (upper.top + upper.bottom) / 2, cl = (lower.top + lower.bottom) / 2;
    bool ruled = false;
    for (int32_t l = 0; l < info->rowLineCount && !ruled; l++) {
      const DVKTabLine& line = info->rowLines[l];
      // A rule parts two rows only if it crosses the middle of the text; a short one under a
      // single heading at the side does not count.
      ruled = line.position < cu && line.position > cl && intervalsHold(line, middle);
    }
    // Collected first and added after the loop, so the list being read does not change. Bands of
    // 695 to 705 and 675 to 685 get a line at 690.
    if (!ruled) added.push_back((upper.bottom + lower.top) / 2);
  }
  for (float y : added)
    addLineToTabInfo(info->rowLines, &info->rowLineCount, y, info->wordsBox.left, info->wordsBox.right);
  if (!added.empty()) {
    // The new lines stand behind the old ones, and tableRowSpanAt takes the first match from the
    // top.
    tableSortLines(info->rowLines, info->rowLineCount, 0);
    tableMergeLines(info->rowLines, &info->rowLineCount);
  }
}


// Runs the whole analysis for one box. Returns 0 when a table was made and also when the box holds
// no words, in which case the page gets none. Each way out after the allocation frees info; the
// table itself belongs to the page.
int tableAnalyse(DVKPage* page, const ZPRect* box, uint32_t flags, float share, int32_t range,
                 DVKAnnot* annotation) {
  if (!page || !box) return 0;
  auto* info = static_cast<DVKTableInfo*>(dvkCalloc(sizeof(DVKTableInfo), "Table Info Structure"));
  if (!info) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Could not allocate memory for Table structure"));
    return DVK_ERR_NO_MEMORY;
  }
  info->page = page;
  info->annotation = annotation;
  info->box = *box;
  // The mapped copy is in the same space as the word boxes and the mapped path points; the
  // caller's box stays as it was.
  dvkQuadSpaceMapRect(page->quadSpace, &info->box);
  const float c = share / 4;
  int rc = tableGatherWords(info, page, c, range);
  if (rc || info->wordCount == 0) {
    tableInfoFree(info);
    return rc;
  }
  if (allocLines(info)) {
    tableInfoFree(info);
    return DVK_ERR_NO_MEMORY;
  }
  int32_t code = 0;
  // Bit 1 of flags skips the painted rules and relies on gaps alone, as does a table where no rule
  // was found.
  if ((flags & 1) || !tableFindRulingLines(info, c)) {
    info->ruled = 0;
    processTableGaps(&code, info, nullptr, 0, c);
  } else {
    info->ruled = 1;
    if (info->columnLineCount == 0) {
      // Rules for at least a third of the rows are taken as the row structure. With 9 bands, 3
      // rules are enough; with 2 each pair of neighbouring rows gets a line between them when gaps
      // are found.
      if (3 * info->rowLineCount >= info->bandCount) {
        processTableGaps(&code, info, nullptr, 0, c);
      } else {
        processTableGaps(&code, info, nullptr, 1, c);
        // Only the row lines need sorting here: the column list was empty before, and the gaps
        // come from left to right.
        tableSortLines(info->rowLines, info->rowLineCount, 0);
        tableMergeLines(info->rowLines, &info->rowLineCount);
      }
    } else if (tableBuildGrid(info, 0, share / 8) == 0) {
      const int32_t cells = info->recordedCellCount;
      const int addRows = info->rowLineCount > 0;
      int32_t done = 0;
      // Each provisional cell is searched by itself, since its ruled column may hold several
      // unruled ones. Row lines are added only where the table has some already, as the first one
      // would end the treatment of each band as a row.
      for (DVKTabRect* cell = info->recordedCells; cell && done < cells; cell = cell->next, done++)
        processTableGaps(&code, info, &cell->box, addRows, cells > 0 ? c / cells : 0);
      tableSortLines(info->columnLines, info->columnLineCount, 1);
      tableMergeLines(info->columnLines, &info->columnLineCount);
      tableSortLines(info->rowLines, info->rowLineCount, 0);
      tableMergeLines(info->rowLines, &info->rowLineCount);
      // Comes after the sort and merge, because it finds a word's column by counting sorted lines
      // and compares the number of merged row lines with the bands.
      tableSplitUnruledRows(info);
    }
  }
  // The gap searches and the provisional grid leave their errors recorded; the final grid decides.
  rc = tableBuildGrid(info, 1, c);
  tableInfoFree(info);
  return rc;
}
