/*
 * Lays the text of a page region out on a grid of character cells and returns it as one string.
 * dvkPageGriddedText analyses the page, puts a memory nozzle on the run's stack and drives a Grid
 * between the page's start and end markup. The Grid gathers the lines that lie in the region and
 * measures a cell from them, then makes rows, evens out left edges, gives lines to slots and
 * writes; each step uses what the one before left behind. The measured cell width outlives the
 * call in gMemory, so that pages of one document can share it.
 */
#include "export/dvkgridtext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkwords.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkcharmarkup.h"
#include "export/dvkgalleywriter.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkoutputdriver.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"

namespace {

constexpr ichar kPad = 0xEFFA;
// A galley's lines come from the analysis of an untrusted file: a bound keeps a damaged chain finite.
constexpr int32_t kMaxLinesPerGalley = 100000;

// The column width remembered for a document (the process's; see the header).
struct WidthMemory {
  const DVKDoc* doc = nullptr;
  float width = 0;
};
WidthMemory gMemory;

// The line belongs to the page's analysis and is only pointed at. The box is the Grid's own copy,
// so setLeftEdges can move left without moving the line.
struct Element {
  DVKLine* line;
  float top, left, bottom, right;
  int32_t cells;
  float centre() const { return (top + bottom) / 2; }
};

// While elements are matched the band is a narrow strip about the row's centre; write() then
// widens it to a full line height.
struct Row {
  float top, bottom;
  std::vector<int32_t> slots;  // element index, -1 empty
};

bool isBlank(ichar c) { return c == u' ' || c == 0xE001 || c == u'\t' || c == 0xA0; }

// Leading and trailing blanks of the line's text become padding, which the output writes as nothing.
void padBlanks(DVKLine* line) {
  // Only text changes, and it changes in the analysed line itself. Word breaks are stepped over
  // and kept, because the writer pairs run i with word i by counting them.
  const int32_t n = std::clamp<int32_t>(line->charCount, 0, DVK_LINE_TEXT_UNITS - 1);
  for (int32_t i = 0; i < n && line->text[i]; i++) {
    if (line->text[i] == DVK_WORD_BREAK) continue;
    if (!isBlank(line->text[i])) break;
    line->text[i] = kPad;
  }
  for (int32_t i = n - 1; i >= 0; i--) {
    if (!line->text[i] || line->text[i] == DVK_WORD_BREAK) continue;
    if (!isBlank(line->text[i])) break;
    line->text[i] = kPad;
  }
}

// The characters the line writes: a ligature is written as its letters.
int32_t cellCount(const DVKLine* line) {
  // Word breaks and padding take no cell, so padBlanks has to run first: two blanks, "ab" and a
  // blank count 2, not 5.
  int32_t count = 0;
  const int32_t n = std::clamp<int32_t>(line->charCount, 0, DVK_LINE_TEXT_UNITS - 1);
  for (int32_t i = 0; i < n && line->text[i]; i++) {
    const ichar c = line->text[i];
    if (c == DVK_WORD_BREAK || c == kPad) continue;
    const char* letters = icharLigatureLetters(c);
    count += letters ? static_cast<int32_t>(strlen(letters)) : 1;
  }
  return count;
}

// Top lies above bottom here. A negative side counts as 0, so the overlap of two boxes that do not
// meet has no area.
float area(float top, float left, float bottom, float right) {
  return std::max(0.0f, top - bottom) * std::max(0.0f, right - left);
}

struct Grid {
  DVKPage* page;
  DVKDoc* doc;
  DVKStyle* style;
  ZPRect region;  // core order, top above bottom
  std::vector<Element> elements;
  std::vector<Row> rows;
  // W and H are the width and height of a cell, taken from lines in the region's main font; M is
  // the height of the lowest element of whatever font.
  float W = 0, H = 0, M = 0;

  int getElements() {
    float mainSize = 0;
    const char* font = pageMainFontInRect(page, &region, &mainSize);
    const std::string mainFont = font ? font : "";
    int32_t galleyCount = 0;
    DVKGalley** galleys = dvkPageGetGalleys(page, 0, &galleyCount);
    // A null list is a failure only when an error code is set; otherwise the page is taken to have
    // no galleys.
    if (!galleys && dvkErrorGetCode()) return dvkErrorGetCode();
    try {
      for (int32_t g = 0; g < galleyCount; g++) {
        DVKGalley* galley = galleys[g];
        if (!galley) continue;
        const int32_t paras = std::min<int32_t>(galley->paraCount, DVK_GALLEY_PARA_ROOM);
        for (int32_t p = 0; p < paras; p++) {
          DVKLine* first = galley->paras[p];
          int32_t guard = 0;
          for (DVKLine* line = first; line && guard < kMaxLinesPerGalley; line = line->next, guard++) {
            // The chain can lead on into another paragraph, whose lines would then be gathered
            // here as well.
            if (line != first && first->paragraph && line->paragraph && line->paragraph != first->paragraph) break;
            ZPRect box{};
            dvkQuadBounds(&box, &line->quad);
            const float whole = area(box.top, box.left, box.bottom, box.right);
            const float inside = area(std::min(box.top, region.top), std::max(box.left, region.left),
                                      std::max(box.bottom, region.bottom), std::min(box.right, region.right));
            // A line counts when more than 65 per cent of its area is inside: with 70 of 100 units
            // it stays, with 60 it goes. The negated test also drops boxes without area.
            if (!(whole > 0) || inside <= 0.65f * whole) continue;
            if (line->wordCount > 0 && line->words[0] && line->words[line->wordCount - 1]) {
              box.left = line->words[0]->box.left;
              box.right = line->words[line->wordCount - 1]->box.right;
            }
            padBlanks(line);
            elements.push_back({line, box.top, box.left, box.bottom, box.right, cellCount(line)});
          }
        }
      }
    } catch (const std::bad_alloc&) {
      free(galleys);
      DVKERR(DVK_ERR_NO_MEMORY, "%s", "Gridded Text Elements");
      return DVK_ERR_NO_MEMORY;
    }
    free(galleys);
    for (size_t i = 0; i < elements.size(); i++) {
      const Element& e = elements[i];
      const float height = e.top - e.bottom;
      if (i == 0 || height < M) M = height;
      const DVKLine* line = e.line;
      const bool horizontal = std::fabs(line->quad.pt[0].y - line->quad.pt[3].y) < 0.0005f;
      if (std::fabs(line->mainSize - mainSize) < 5e-4f && mainFont == line->mainFont && horizontal) {
        // The last matching line sets H, while W keeps the smallest average character width. A
        // line of one cell gives a height but no width.
        H = height;
        if (e.cells > 1) {
          const float w = (e.right - e.left) / static_cast<float>(e.cells);
          if (w > 0 && (W == 0 || w < W)) W = w;
        }
      }
    }
    // Pages of one document whose widths lie within 20 per cent share the width first measured.
    if (gMemory.doc == doc && gMemory.width > 0 && W > 0 && std::fabs(100 - 100 / W * gMemory.width) < 20) {
      // The difference is measured against the new width: with 6 remembered, 7 differs by about 14
      // per cent and becomes 6, while 8 differs by 25 and is remembered in its place.
      W = gMemory.width;
    } else if (W > 0) {
      gMemory.doc = doc;
      gMemory.width = W;
    } else if (gMemory.doc == doc && gMemory.width > 0) {
      W = gMemory.width;
    }
    if (W == 0) {
      // Nothing was measured or remembered. This pair is not stored, so a later page can still set
      // the document's width.
      W = 6;
      H = 12;
    }
    if (!(H > 0)) H = 12;
    return 0;
  }

  void buildRows() {
    for (const Element& e : elements) {
      const float c = e.centre();
      const bool held = std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.bottom <= c && c <= r.top; });
      // With M 9 a centre at 100 makes the band 97 to 103: a centre at 102 joins it, one at 104
      // gets its own. Elements beyond the row limit get no row and are not written.
      if (!held && rows.size() < DVK_GRID_MAX_ROWS) rows.push_back({c + M / 3, c - M / 3, {}});
    }
    // write() takes the gap from each row to the next, which needs them from top to bottom. Where
    // bands overlap, assignElements picks the higher row.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.top > b.top; });
  }

  int setLeftEdges() {
    std::vector<float> edges;
    try {
      for (Element& e : elements) {
        // With W 6 and a known edge at 72, a line starting at 74.5 moves to 72 and one at 75
        // becomes a new edge. Without this, lines that nearly align could fall into different
        // columns.
        auto known = std::find_if(edges.begin(), edges.end(), [&](float edge) { return edge - W / 2 < e.left && e.left < edge + W / 2; });
        if (known != edges.end()) e.left = *known;
        else edges.push_back(e.left);
      }
    } catch (const std::bad_alloc&) {
      DVKERR(DVK_ERR_NO_MEMORY, "%s", "Gridded output Left edges");
      return DVK_ERR_NO_MEMORY;
    }
    return 0;
  }

  void assignElements() {
    const float width = region.right - region.left;
    // The extra column makes up for the fraction cut off and leaves at least one. A region 600
    // wide with W 6 has 101 columns, and an element 72 from its left starts in column 12.
    const int32_t columns = static_cast<int32_t>(width / W) + 1;
    for (Row& r : rows) r.slots.assign(static_cast<size_t>(columns), -1);
    for (size_t i = 0; i < elements.size(); i++) {
      const Element& e = elements[i];
      const float c = e.centre();
      auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.top >= c && c >= r.bottom; });
      if (row == rows.end() || !(width > 0)) continue;  // its row was never made
      // An element left of the region starts in its first column; one past its right edge is not
      // placed.
      int64_t column = static_cast<int64_t>(static_cast<float>(columns) / width * (e.left - region.left));
      column = std::max<int64_t>(column, 0);
      while (column < columns && row->slots[static_cast<size_t>(column)] >= 0) column++;
      // A taken slot pushes the element to the next free one on its right; with none left in the
      // row it is not written.
      if (column < columns) row->slots[static_cast<size_t>(column)] = static_cast<int32_t>(i);
    }
  }

  int newlines(float gap) {
    // Only whole lines count: a gap of 30 with H 12 gives 2. Overlapping rows give a negative gap
    // and no line, and the cap bounds the output for extreme boxes.
    const int32_t n = static_cast<int32_t>(std::clamp(gap / H, 0.0f, 10000.0f));
    for (int32_t i = 0; i < n; i++)
      if (int rc = lineEnd()) return rc;
    return 0;
  }

  int blank() { return outputToNozzles(doc, dvkStyleGetOutputMap(style), u" ", 1); }
  // A line end is the grid's own: the output map's entry for a line feed (a blank in plain text,
  // where lines of a paragraph run on) does not apply to it.
  int lineEnd() { return outputToNozzles(doc, nullptr, u"\n", 0); }

  int write() {
    if (rows.empty()) return 0;
    if (DVKOutputMap* map = dvkStyleGetOutputMap(style)) {
      // This entry is what makes the padding vanish, so it must be set before the first line is
      // written.
      if (int rc = dvkOutputMapSetEntryC(map, kPad, "")) return rc;
    }
    // Must follow assignElements, which needs the narrow bands. With H 12, rows whose centres are
    // 36 apart now leave a gap of 24, hence two empty lines.
    for (Row& r : rows) {
      const float c = (r.top + r.bottom) / 2;
      r.top = c + H / 2;
      r.bottom = c - H / 2;
    }
    if (int rc = newlines(region.top - rows.front().top)) return rc;
    for (size_t ri = 0; ri < rows.size(); ri++) {
      const Row& r = rows[ri];
      const size_t count = r.slots.size();
      size_t last = count;
      for (size_t s = count; s > 0; s--)
        if (r.slots[s - 1] >= 0) {
          last = s - 1;
          break;
        }
      bool started = false;
      // Stops at the last filled slot, so no blanks trail. A row without elements leaves last at
      // count and writes just its line end.
      for (size_t s = 0; s < count && last < count && s <= last; s++) {
        const int32_t index = r.slots[s];
        if (index < 0) {
          if (int rc = blank()) return rc;
          continue;
        }
        started = true;
        const Element& e = elements[static_cast<size_t>(index)];
        if (int rc = outputLineRuns(page, style, e.line)) return rc;
        // Formatting left open would run on into the blanks and the next element of the row.
        if (int rc = charFormatCloseAll(doc, style)) return rc;
        // The slots the element's characters cover stay silent while they are empty.
        for (int32_t k = 1; k < e.cells && s + 1 < count && r.slots[s + 1] < 0; k++) s++;
      }
      (void)started;
      if (int rc = lineEnd()) return rc;
      if (ri + 1 < rows.size()) {
        if (int rc = newlines(r.bottom - rows[ri + 1].top)) return rc;
      }
    }
    return newlines(rows.back().bottom - region.bottom);
  }
};

}  // namespace

// The document is known by its address alone, so a new one at the same address would pass for the
// old unless the memory is cleared.
void dvkGriddedForget() { gMemory = WidthMemory{}; }

ichar* dvkPageGriddedText(DVKPage* page, DVKStyle* style, const ZPRect* region, int64_t* outLength) {
  if (outLength) *outLength = 0;
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc || !doc->runway || !style) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "dvkPageGriddedText");
    return nullptr;
  }
  // One document is remembered at a time; turning to another drops the width.
  if (gMemory.doc != doc) gMemory = WidthMemory{};
  dvkErrorClear();
  if (analysePage(page) != 0) return nullptr;
  ZPRect box{};
  if (region) {
    box = *region;
    dvkRectToCoreOrder(&box);
  } else {
    box = page->pageBox;
  }
  dvkRectNormalise(&box);
  Runway* runway = doc->runway;
  DVKNozzle* sink = dvkMemNozzleCreate(runway);
  if (!sink) return nullptr;
  if (int rc = runwayPushNozzle(runway, sink)) {
    (void)rc;
    // The push failed, so the sink is not on the stack and has to be closed here.
    sink->close(sink);
    return nullptr;
  }
  const int32_t savedPage = doc->currentPage;
  DVKStyle* savedStyle = runwayGetStyle(runway);
  // Markup and macros work with the run's current style and page. From here on there is no early
  // return, so both are put back and the nozzle is popped on errors too.
  runwaySetStyle(runway, style);
  doc->currentPage = page->pageIndex;
  page->currentZoneBox = box;
  int rc = outputSectionMarkup(doc, style, DVK_SECTION_PAGE, 1);
  if (!rc) {
    Grid grid{page, doc, style, box, {}, {}};
    rc = grid.getElements();
    // A region without lines is no error: the result then holds just the page's start and end
    // markup.
    if (!rc && !grid.elements.empty()) {
      grid.buildRows();
      rc = grid.setLeftEdges();
      if (!rc) {
        grid.assignElements();
        rc = grid.write();
      }
    }
  }
  if (!rc) rc = outputSectionMarkup(doc, style, DVK_SECTION_PAGE, 0);
  int64_t length = 0;
  // Fetched while the sink is still on the stack, since it is not touched after the pop. After an
  // error the partial text is dropped and the caller gets null with length 0.
  ichar* text = rc ? nullptr : dvkMemNozzleGetText(sink, &length);
  runwayPopNozzle(runway);
  runwaySetStyle(runway, savedStyle);
  doc->currentPage = savedPage;
  if (!text) return nullptr;
  if (outLength) *outLength = length;
  return text;
}
