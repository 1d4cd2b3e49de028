#include "export/dvkoutputdriver.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <cstdlib>
#include <vector>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkentity.h"
#include "analysis/dvkzones.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkgalleychain.h"
#include "analysis/dvklines.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkrtl.h"
#include "analysis/dvkstats.h"
#include "analysis/dvkstory.h"
#include "analysis/dvkproforma.h"
#include "analysis/dvktablemodel.h"
#include "analysis/pending_driver.h"
#include "analysis/runway.h"
#include "document/dvkdoc.h"
#include "export/dvkcharmarkup.h"
#include "export/dvkdocoutput.h"
#include "export/dvkexporttable.h"
#include "export/dvkgalleywriter.h"
#include "export/dvklinkmacros.h"
#include "export/dvknozzle.h"
#include "export/dvkoutput.h"
#include "export/dvkpicnaming.h"
#include "export/dvkpicturemacros.h"
#include "export/dvkstyle.h"
#include "fonts/dvkcharmap.h"
#include "macros/dvkbylinemacros.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/prefsread.h"
#include "content/zpvisual.h"

namespace {

// The reset bit of each text kind (the keys of "RESET ON").
uint32_t resetBitOf(int32_t kind) {
  switch (kind) {
    case DVK_SECTION_PARA: return 0x1;
    case DVK_SECTION_STORY: return 0x2;
    case DVK_SECTION_PAGE: return 0x4;
    case DVK_SECTION_HEADLINE: return 0x8;
    case DVK_SECTION_CAPTION: return 0x10;
    case DVK_SECTION_GALLEY: return 0x20;
    case DVK_SECTION_TABLE: return 0x40;
    case DVK_SECTION_ROW: return 0x80;
    case DVK_SECTION_CELL: return 0x100;
    case DVK_SECTION_PIC: return 0x200;
    case DVK_SECTION_STORYTEXT: return 0x400;
    case DVK_SECTION_BYLINE: return 0x800;
    default: return 0;
  }
}

int closeFormatting(DVKDoc* doc, DVKStyle* style) {
  int rc = 0;
  if (style->markupMode == 1) rc = charFormatCloseAll(doc, style);
  dvkStyleResetFormatting(style);
  if (DVKOutputMap* map = dvkStyleGetOutputMap(style)) dvkOutputMapResetCase(map);
  return rc;
}

// Tolerance of "on the same level" between two tops.
constexpr float kLevelTolerance = 10.0f;

// Chains come from the analysis of an untrusted file: a bound keeps a damaged one finite.
constexpr int32_t kMaxItems = 1'000'000;

int galleyHook(DVKStyle* style, DVKGalley* galley) { return outputGalleyItem(style, galley); }

constexpr DVKOutputHooks kHooks = {
    .galleyOutput = galleyHook,
    .pictureOutput = outputPictureItem,
    .sectionMarkup = outputSectionMarkup,
    .entityMarkup = outputEntityMarkup,
    .forgetPosition = outputGalleyForget,
};

ZPRect itemBox(const DVKItemHeader* item) {
  ZPRect box = item->kind == DITEM_PICTURE ? reinterpret_cast<const DVKImage*>(item)->region : item->box;
  dvkRectNormalise(&box);
  return box;
}

const DVKGalley* asGalley(const DVKItemHeader* item) {
  return item && item->kind == DITEM_GALLEY ? reinterpret_cast<const DVKGalley*>(item) : nullptr;
}

const DVKLine* firstLineOf(const DVKGalley* g) {
  return g && g->paraCount > 0 ? g->paras[0] : nullptr;
}

// The first galley of a table's first cell that holds one.
const DVKGalley* firstCellGalley(const DVKItemHeader* item) {
  if (!item || item->kind != DITEM_TABLE) return nullptr;
  const auto* table = reinterpret_cast<const DVKTable*>(item);
  int32_t guard = 0;
  for (const DVKRow* row = table->rows; row && guard < kMaxItems; row = row->next, guard++)
    for (const DVKCell* cell = row->cells; cell && guard < kMaxItems; cell = cell->next, guard++)
      for (const DVKItemHeader* it = cell->items; it && guard < kMaxItems; it = it->cellNext, guard++)
        if (const DVKGalley* g = asGalley(it)) return g;
  return nullptr;
}

// The visual an item starts with in the content stream.
const ZPVisual* firstVisualOf(const DVKItemHeader* item) {
  if (!item) return nullptr;
  if (item->kind == DITEM_PICTURE) return reinterpret_cast<const DVKImage*>(item)->visual;
  const DVKGalley* g = item->kind == DITEM_TABLE ? firstCellGalley(item) : asGalley(item);
  const DVKLine* line = firstLineOf(g);
  const DVKWord* word = line && line->wordCount > 0 ? line->words[0] : nullptr;
  // An analysis piece has no place in the page's list; the run it was cut from has.
  return word ? (word->pageRun ? word->pageRun : word->visual) : nullptr;
}

int32_t readingNumberOf(const DVKItemHeader* item) {
  const DVKGalley* g = item && item->kind == DITEM_TABLE ? firstCellGalley(item) : asGalley(item);
  return g ? g->orderKey : 0;
}

// Share (0-100) of box inside region.
double shareInside(const ZPRect& box, const ZPRect& region) {
  const float area = (box.right - box.left) * (box.top - box.bottom);
  if (!(area > 0)) return 0;
  const float left = std::max(box.left, region.left), right = std::min(box.right, region.right);
  const float bottom = std::max(box.bottom, region.bottom), top = std::min(box.top, region.top);
  if (right <= left || top <= bottom) return 0;
  return double(right - left) * double(top - bottom) * 100.0 / double(area);
}

// A galley's linked successor on the same page, or NULL.
DVKGalley* successorOnPage(const DVKGalley* g) {
  DVKGalley* next = g ? g->next : nullptr;
  if (!next || next == g || next->hdr.page != g->hdr.page) return nullptr;
  return next;
}

}  // namespace

int ditemComparePosition(const DVKItemHeader* a, const DVKItemHeader* b) {
  if (!a || !b || a == b) return 0;
  const DVKDoc* doc = a->page ? a->page->document : nullptr;
  if (doc && (doc->features & DVK_FEATURE_FULL_PAGE_RENDER_ZONE) && (a->kind == DITEM_PICTURE) != (b->kind == DITEM_PICTURE))
    return a->kind == DITEM_PICTURE ? -1 : 1;
  const ZPRect A = itemBox(a), B = itemBox(b);
  auto leftFirst = [&]() { return A.left < B.left ? -1 : A.left > B.left ? 1 : 0; };
  if (a->kind == b->kind) {
    const float midA = (A.top + A.bottom) / 2, midB = (B.top + B.bottom) / 2;
    if (midA > B.bottom && midA < B.top && midB > A.bottom && midB < A.top) return leftFirst();
  }
  float tolerance = kLevelTolerance;
  const DVKLine* la = firstLineOf(asGalley(a));
  const DVKLine* lb = firstLineOf(asGalley(b));
  if (la && lb) {
    ZPRect ba = galleyLineBox(la), bb = galleyLineBox(lb);
    dvkRectNormalise(&ba);
    dvkRectNormalise(&bb);
    tolerance = std::min(ba.top - ba.bottom, bb.top - bb.bottom) / 2.5f;
  }
  if (A.top - B.top > tolerance) return -1;
  if (B.top - A.top > tolerance) return 1;
  return leftFirst();
}

int ditemCompareReadingOrder(const DVKItemHeader* a, const DVKItemHeader* b) {
  const int32_t na = readingNumberOf(a), nb = readingNumberOf(b);
  if (na > 0 && nb > 0 && na != nb) return na < nb ? -1 : 1;
  return ditemComparePosition(a, b);
}

DVKItemHeader** sortBetweenGalleys(DVKItemHeader** items, int32_t* inOutCount, int32_t zone) {
  if (!items || !inOutCount || *inOutCount <= 0) return items;
  const int32_t count = *inOutCount;
  std::vector<DVKItemHeader*> order;
  std::vector<bool> moved(size_t(count), false);
  for (int32_t i = 0; i < count; i++) {
    DVKItemHeader* item = items[i];
    if (moved[size_t(i)] || !item) continue;
    DVKGalley* g = item->kind == DITEM_GALLEY && item->zone == zone ? reinterpret_cast<DVKGalley*>(item) : nullptr;
    order.push_back(item);
    if (!g) continue;
    // The chain's continuations, each after the items that lie in the gap above it.
    int32_t guard = 0;
    for (DVKGalley* h = successorOnPage(g); h && guard < kMaxItems; g = h, h = successorOnPage(h), guard++) {
      if (galleyRelPos(g, h) == DVK_RELPOS_BELOW) {
        ZPRect gap{};
        gap.left = std::min(g->hdr.box.left, h->hdr.box.left);
        gap.right = std::max(g->hdr.box.right, h->hdr.box.right);
        gap.top = std::min(g->hdr.box.top, g->hdr.box.bottom);
        gap.bottom = std::max(h->hdr.box.top, h->hdr.box.bottom);
        for (;;) {
          int32_t best = -1;
          ZPRect bestOverlap{};
          for (int32_t j = i + 1; j < count; j++) {
            DVKItemHeader* other = items[j];
            if (moved[size_t(j)] || !other || other->kind == DITEM_GALLEY) continue;
            const ZPRect box = itemBox(other);
            if (shareInside(box, gap) <= 75.0) continue;
            ZPRect overlap{};
            overlap.top = std::min(box.top, gap.top);
            overlap.left = std::max(box.left, gap.left);
            if (best < 0 || overlap.top > bestOverlap.top || (overlap.top == bestOverlap.top && overlap.left < bestOverlap.left)) {
              best = j;
              bestOverlap = overlap;
            }
          }
          if (best < 0) break;
          moved[size_t(best)] = true;
          order.push_back(items[best]);
        }
      }
      order.push_back(&h->hdr);
    }
  }
  // A galley whose successor does not follow it ends its chain there: the successor is written as
  // a galley of its own where the order has it.
  for (size_t k = 0; k + 1 < order.size(); k++) {
    DVKGalley* g = order[k]->kind == DITEM_GALLEY && order[k]->zone == zone ? reinterpret_cast<DVKGalley*>(order[k]) : nullptr;
    DVKGalley* next = successorOnPage(g);
    if (!next || order[k + 1] == &next->hdr) continue;
    dvkTrace(__FILE__, __LINE__, "Breaking link twix galleys: '%s' ->", "");
    g->next = nullptr;
  }
  auto** list = static_cast<DVKItemHeader**>(dvkMalloc(std::max<size_t>(order.size(), 1) * sizeof(DVKItemHeader*), "Display List"));
  if (!list) return nullptr;
  std::copy(order.begin(), order.end(), list);
  *inOutCount = static_cast<int32_t>(order.size());
  free(items);
  return list;
}

namespace {

int32_t storyProFormaOf(Runway* runway) {
  const int32_t count = runwayGetProFormaCount(runway);
  for (int32_t i = 0; i < count; i++) {
    const char* name = proformaGetName(runway, i);
    if (name && strcmp(name, "Story") == 0) return i;
  }
  dvkErrorClear();
  return -1;
}

// The story being written through its pro-forma: its galleys are written as galleys there.
thread_local const DVKStory* tStoryWritten = nullptr;

}  // namespace

int outputStoryProForma(DVKPage* page, DVKStyle* style, DVKStory* story) {
  if (!page || !page->document || !story || story->dissolved) return 0;
  DVKDoc* doc = page->document;
  Runway* runway = doc->runway;
  const int32_t proforma = storyProFormaOf(runway);
  if (proforma < 0) return 0;
  std::vector<DVKItemHeader*> items;
  for (int32_t i = 0; i < std::min<int32_t>(story->headlineCount, DVK_STORY_MAX_HEADLINES); i++)
    if (story->headlines[i]) items.push_back(&story->headlines[i]->hdr);
  if (story->galleyCount > 0 && story->galleys[0]) items.push_back(&story->galleys[0]->hdr);
  for (int32_t i = 0; i < std::min<int32_t>(story->pictureCount, DVK_STORY_MAX_PICTURES); i++)
    if (story->pictures[i]) items.push_back(&story->pictures[i]->hdr);
  for (int32_t i = 0; i < std::min<int32_t>(story->entityGalleyCount, DVK_STORY_MAX_ENTITY_GALLEYS); i++)
    if (story->entityGalleys[i]) items.push_back(&story->entityGalleys[i]->hdr);
  for (int32_t i = 0; i < std::min<int32_t>(story->breakOutCount, DVK_STORY_MAX_BREAKOUTS); i++)
    if (story->breakOuts[i]) items.push_back(&story->breakOuts[i]->hdr);
  if (story->byline) items.push_back(&story->byline->hdr);
  runwayResetDisplayList(runway);
  int rc = items.empty() ? 0 : runwayAddDisplayItems(runway, items.data(), static_cast<int32_t>(items.size()));
  const DVKStory* outer = tStoryWritten;
  tStoryWritten = story;
  if (!rc) rc = dvkDocApplyProForma(doc, proforma, style);
  tStoryWritten = outer;
  runwayResetDisplayList(runway);
  story->dissolved = 1;
  return rc;
}

int ditemOutputInZone(DVKItemHeader* item, DVKStyle* style) {
  if (!item) return 0;
  if (item->kind == DITEM_GALLEY && !tStoryWritten) {
    auto* galley = reinterpret_cast<DVKGalley*>(item);
    DVKStory* story = nullptr;
    Runway* runway = item->page && item->page->document ? item->page->document->runway : nullptr;
    if (runway && storyProFormaOf(runway) >= 0 &&
        (galleyStoryAsFirstGalley(galley, &story) || galleyStoryAsHeadline(galley, &story)) && story) {
      const int32_t savedPage = item->page->document->currentPage;
      item->page->document->currentPage = item->page->pageIndex;
      int rc = outputStoryProForma(item->page, style, story);
      item->page->document->currentPage = savedPage;
      item->written = 1;
      return rc;
    }
  }
  return ditemOutput(item, style, 0);
}

int outputSectionMarkup(DVKDoc* doc, DVKStyle* style, int32_t kind, int isStart) {
  if (!style || !style->sections || kind < 0 || kind >= DVK_SECTION_COUNT) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "outputSectionMarkup");
    return DVK_ERR_OUT_OF_RANGE;
  }
  const DVKMarkupEntry& entry = style->sections[kind];
  const bool reset = (style->resetBits & resetBitOf(kind)) != 0;
  const bool on = style->sectionOutput || entry.forceOutput;
  if (!isStart && on && reset) {
    if (int rc = closeFormatting(doc, style)) return rc;
  }
  const ichar* text = isStart ? entry.start : entry.end;
  if (on) return outputMacroText(doc, style, text);
  if (!text || !*text) return 0;
  // Section output is off: the text is expanded aside and kept only when it switches output on.
  Runway* runway = doc ? doc->runway : nullptr;
  DVKNozzle* aside = runway ? dvkMemNozzleCreate(runway) : nullptr;
  if (!aside || runwayPushNozzle(runway, aside) != 0) {
    if (aside && aside->close) aside->close(aside);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Cannot disable section output due to lack of memory"));
    return DVK_ERR_NO_MEMORY;
  }
  int rc = outputMacroText(doc, style, text);
  int64_t length = 0;
  ichar* collected = !rc && style->sectionOutput ? dvkMemNozzleGetText(aside, &length) : nullptr;
  runwayPopNozzle(runway);
  if (collected) {
    if (!isStart && reset) rc = closeFormatting(doc, style);
    if (!rc) rc = outputToNozzles(doc, nullptr, collected, 0);
    free(collected);
  }
  return rc;
}

int outputEntityMarkup(DVKDoc* doc, DVKStyle* style, int32_t entity, int isStart) {
  if (entity == DVK_ENTITY_NONE || !doc) return 0;
  const ichar* start = nullptr;
  const ichar* end = nullptr;
  if (entityGetMarkup(doc->runway, entity, &start, &end) != 0) {
    dvkErrorClear();
    return 0;  // an id the run context does not know has no markup
  }
  return outputMacroText(doc, style, isStart ? start : end);
}

DVKItemHeader** outputBuildDisplayList(DVKPage* page, int32_t* outCount) {
  if (outCount) *outCount = 0;
  if (!page) return nullptr;
  std::vector<DVKItemHeader*> galleys;
  std::vector<DVKItemHeader*> others;
  for (DVKGalley* g : analyseGalleysInOrder(page)) {
    if (!g || g->hdr.written || (g->hdr.flags & DITEM_FLAG_IN_CELL) || g->cell) continue;
    // A galley reached through its chain's links is written with the chain's head.
    if (g->prev && g->prev->next == g) continue;
    galleys.push_back(&g->hdr);
  }
  int32_t guard = 0;
  for (DVKTable* t = page->tables; t && guard < kMaxItems; t = t->next, guard++)
    if (!t->hdr.written && !(t->hdr.flags & DITEM_FLAG_IN_CELL)) others.push_back(&t->hdr);
  std::reverse(others.begin(), others.end());  // the page keeps its tables newest first
  const uint32_t features = page->document ? page->document->features : 0;
  if (features & DVK_FEATURE_ILLUSTRATIONS) {
    guard = 0;
    for (DVKImage* i = page->images; i && guard < kMaxItems; i = i->nextImage, guard++)
      if (!i->hdr.written && !(i->hdr.flags & (uint32_t(DITEM_FLAG_IN_CELL) | uint32_t(DVK_IMAGE_FLAG_DROPPED))) && i->visual)
        others.push_back(&i->hdr);
  }
  std::vector<DVKItemHeader*> order = galleys;
  if ((features & DVK_FEATURE_NO_SORTING) && !(features & DVK_FEATURE_XY_SORTING)) {
    // Content-stream order: by the index of each item's first visual.
    order.insert(order.end(), others.begin(), others.end());
    if (page->corePage) zpPageNumberVisuals(page->corePage);
    std::stable_sort(order.begin(), order.end(), [](DVKItemHeader* a, DVKItemHeader* b) {
      const ZPVisual* va = firstVisualOf(a);
      const ZPVisual* vb = firstVisualOf(b);
      const int32_t ia = va ? static_cast<uint16_t>(zpVisualGetIndex(va)) : INT32_MAX;
      const int32_t ib = vb ? static_cast<uint16_t>(zpVisualGetIndex(vb)) : INT32_MAX;
      return ia < ib;
    });
  } else if ((features & DVK_FEATURE_XY_SORTING) || page->pageOrderMode > 1) {
    order.insert(order.end(), others.begin(), others.end());
    const bool reading = page->pageOrderMode > 1;
    std::stable_sort(order.begin(), order.end(), [reading](DVKItemHeader* a, DVKItemHeader* b) {
      return (reading ? ditemCompareReadingOrder(a, b) : ditemComparePosition(a, b)) < 0;
    });
  } else {
    // The analysis' reading order of the chains; each table and picture before the first galley
    // below its top.
    for (DVKItemHeader* item : others) {
      ZPRect box = item->box;
      dvkRectNormalise(&box);
      auto below = std::find_if(order.begin(), order.end(), [&](DVKItemHeader* g) {
        if (g->kind != DITEM_GALLEY) return false;
        ZPRect gb = g->box;
        dvkRectNormalise(&gb);
        return box.top > gb.top + kLevelTolerance;
      });
      order.insert(below, item);
    }
  }
  if (order.empty()) {
    dvkErrorClear();
    return nullptr;
  }
  auto** list = static_cast<DVKItemHeader**>(dvkMalloc(order.size() * sizeof(DVKItemHeader*), "Display List"));
  if (!list) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Failed to allocate display list"));
    return nullptr;
  }
  std::copy(order.begin(), order.end(), list);
  if (outCount) *outCount = static_cast<int32_t>(order.size());
  return list;
}

namespace {

// Whether the zone of id lies within the zone of id outer (zone 0, the page, holds every zone).
bool zoneWithin(DVKPage* page, int32_t id, int32_t outer) {
  if (outer == 0) return true;
  const DVKZone* inner = zoneFind(page, id);
  const DVKZone* holder = zoneFind(page, outer);
  return inner && holder && dvkRectWithinTol(&inner->box, &holder->box);
}

// Zones nest at most this deep: a file's zones of one box each inside the next (article beads
// laid over one another) are written at the depth reached, not by a recursion as deep as they are.
constexpr int kMaxZoneNesting = 32;

// Writes the items of the zone in the page's order: an item of the zone is written where it
// comes; the first item of a zone nested in it writes that whole zone there. An item whose zone
// the page does not know counts as the page's. done holds the zones written.
int writeZoneItems(DVKPage* page, DVKStyle* style, DVKItemHeader** items, int32_t count, int32_t zone,
                   std::vector<int32_t>& done, int depth = 0) {
  done.push_back(zone);
  DVKDoc* doc = page->document;
  int rc = 0;
  for (int32_t i = 0; i < count && !rc; i++) {
    DVKItemHeader* item = items[i];
    if (item->written) continue;
    const int32_t own = item->zone > 0 && zoneFind(page, item->zone) ? item->zone : 0;
    if (own == zone || (depth >= kMaxZoneNesting && own != 0 && zoneWithin(page, own, zone))) {
      rc = ditemOutputInZone(item, style);
      doc->currentPage = page->pageIndex;
    } else if (std::find(done.begin(), done.end(), own) == done.end() && zoneWithin(page, own, zone)) {
      // Kept together: the rest of that zone's items follow this one before the outer zone goes on.
      const ZPRect outerBox = page->currentZoneBox;
      if (const DVKZone* inner = zoneFind(page, own)) page->currentZoneBox = inner->box;
      rc = writeZoneItems(page, style, items, count, own, done, depth + 1);
      page->currentZoneBox = outerBox;
    }
  }
  return rc;
}

}  // namespace

int outputZone(DVKPage* page, DVKStyle* style, int32_t zone) {
  if (!page || !page->document || !style) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "outputZone");
    return DVK_ERR_INVALID_ARG;
  }
  if (zone != 0) return 0;  // zones inside the page are written with it
  DVKDoc* doc = page->document;
  Runway* runway = doc->runway;
  int32_t count = 0;
  DVKItemHeader** items = outputBuildDisplayList(page, &count);
  if (!items && dvkErrorGetCode() != 0) return dvkErrorGetCode();
  ditemClearMarks(items, count);
  DVKStyle* savedStyle = runwayGetStyle(runway);
  const int32_t savedPage = doc->currentPage;
  runwaySetStyle(runway, style);
  doc->currentPage = page->pageIndex;
  page->currentParagraph = nullptr;
  page->currentZoneBox = ZPRect{};
  outputGalleyForget();
  // Galley chains are kept together, each continuation after what lies in the gap above it.
  if (items && !(doc->features & DVK_FEATURE_ARTICLE_SORTING)) {
    DVKItemHeader** sorted = sortBetweenGalleys(items, &count, zone);
    if (!sorted) {
      free(items);
      runwaySetStyle(runway, savedStyle);
      doc->currentPage = savedPage;
      DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Failed to allocate display list"));
      return DVK_ERR_NO_MEMORY;
    }
    items = sorted;
  }
  int rc = outputSectionMarkup(doc, style, DVK_SECTION_PAGE, 1);
  if (!rc) rc = dvkPageFlushDestinations(page, style);
  std::vector<int32_t> done;
  if (!rc) rc = writeZoneItems(page, style, items, count, 0, done);
  // Whatever the zones left (a zone written before all of its items came) is written last.
  for (int32_t i = 0; i < count && !rc; i++)
    if (!items[i]->written) rc = ditemOutputInZone(items[i], style);
  if (!rc) rc = outputSectionMarkup(doc, style, DVK_SECTION_PAGE, 0);
  free(items);
  doc->currentPage = savedPage;
  runwaySetStyle(runway, savedStyle);
  return rc;
}

namespace {
int documentPages(DVKDoc* doc, DVKStyle* style, int32_t first, int32_t last, bool bookmarks);
}  // namespace

int outputDocumentPages(DVKDoc* doc, DVKStyle* style, int32_t first, int32_t last) {
  return documentPages(doc, style, first, last, false);
}

namespace {

// With bookmarks the outline is written as the style's bookmark list after the document's start.
int documentPages(DVKDoc* doc, DVKStyle* style, int32_t first, int32_t last, bool bookmarks) {
  if (!doc || !doc->runway || !style) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "outputDocumentPages");
    return DVK_ERR_INVALID_ARG;
  }
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(doc));
  first = std::max(first, 0);
  last = std::min(last, count - 1);
  Runway* runway = doc->runway;
  runwaySetStyle(runway, style);
  dvkStyleResetFormatting(style);
  dvkLinkBeginDocument(doc, style);
  int rc = outputSectionMarkup(doc, style, DVK_SECTION_DOCUMENT, 1);
  if (!rc && bookmarks) rc = dvkDocWriteBookmarks(doc, style);
  const uint32_t features = doc->features;
  const uint32_t hebrewOff = features & ~uint32_t(DVK_FEATURE_HEBREW);
  // The font statistics of the pages come first: bands and font indexes read the body size and
  // the fonts of every page written.
  for (int32_t n = first; n <= last && !rc; n++) rc = statsGatherPage(doc, n);
  if (!rc) statsReorder(doc);
  for (int32_t n = first; n <= last && !rc; n++) {
    DVKPage* page = dvkDocGetPage(doc, n);
    if (!page) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    // A page of right-to-left text is read from its right edge; the choice is the page's own.
    const uint32_t hebrew = hebrewPageIsRightToLeft(page) ? uint32_t(DVK_FEATURE_HEBREW) : 0u;
    dvkDocSetFeatures(doc, hebrewOff | hebrew, doc->xfeatures);
    rc = dvkPageAnalyse(page);
    // With "Tab Table" the page is written as one table of its galleys (and pictures).
    if (!rc) rc = (features & DVK_FEATURE_TAB_TABLE) ? dvkPageBuildTable(page, (features & DVK_FEATURE_ILLUSTRATIONS) ? 1 : 0)
                                                      : analyseBuildTables(page);
    if (!rc) rc = outputZone(page, style, 0);
    if (!rc) rc = outputPagePictures(page, style);
    dvkPageFree(page);
  }
  dvkDocSetFeatures(doc, features, doc->xfeatures);
  if (!rc) rc = outputSectionMarkup(doc, style, DVK_SECTION_DOCUMENT, 0);
  return rc;
}

}  // namespace

void outputInstallHooks() { dvkInstallOutputHooks(&kHooks); }

namespace {

int32_t markupOfStyle(const DVKStyle* style) {
  const ichar* start = style->sections ? style->sections[DVK_SECTION_DOCUMENT].start : nullptr;
  std::u16string text = start ? start : u"";
  for (auto& c : text) c = c < 0x80 ? static_cast<char16_t>(std::tolower(static_cast<int>(c))) : c;
  if (text.find(u"<html") != std::u16string::npos) return DVK_NOZZLE_MARKUP_HTML;
  if (text.find(u"{\\rtf") != std::u16string::npos) return DVK_NOZZLE_MARKUP_RTF;
  return DVK_NOZZLE_MARKUP_NONE;
}

}  // namespace

int outputLoadValues(Runway* runway, const DVKPrefs* config) {
  if (!runway || !config) return 0;
  DVKPrefsEntry* cursor = dvkPrefsFirstEntry(config, "VALUES");
  char key[64] = {};
  ichar* value = nullptr;
  int rc = 0;
  while (!rc && dvkPrefsNextEntry(&cursor, key, &value)) {
    ichar* name = utf8toistrAlloc(key);
    if (!name) rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (!rc) rc = valueMacroSet(runway, name, value ? value : u"");
    free(name);
    free(value);
    value = nullptr;
  }
  return rc;
}

int outputLoadEntityFonts(Runway* runway, const DVKPrefs* config) {
  if (!runway || !config) return 0;
  DVKPrefsEntry* cursor = dvkPrefsFirstEntry(config, "ENTITY FONTS");
  char pattern[64] = {};
  ichar* value = nullptr;
  int rc = 0;
  while (!rc && dvkPrefsNextEntry(&cursor, pattern, &value)) {
    char* text = value ? istrtoUTF8Alloc(value) : nullptr;
    free(value);
    value = nullptr;
    if (!text) continue;
    // "NAME" or "NAME SIZE": a size is the last word when it reads as a number.
    std::string name = text;
    free(text);
    float size = 0;
    const size_t blank = name.find_last_of(' ');
    if (blank != std::string::npos) {
      char* end = nullptr;
      const float read = std::strtof(name.c_str() + blank + 1, &end);
      if (end && *end == 0 && end != name.c_str() + blank + 1 && read > 0) {
        size = read;
        name.erase(blank);
      }
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) continue;
    const int32_t id = entityAdd(runway, name.c_str());
    rc = id < 0 ? dvkErrorCodeOr(DVK_ERR_NO_MEMORY) : entityAddFontRule(runway, id, pattern, size);
  }
  return rc;
}

int outputExportConfigured(DVKDoc* doc, const DVKPrefs* config, const char* outPath, int32_t first, int32_t last) {
  if (!doc || !doc->runway || !config || !outPath || !*outPath) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "outputExportConfigured");
    return DVK_ERR_INVALID_ARG;
  }
  Runway* runway = doc->runway;
  DVKOutputMap* map = dvkOutputMapCreate();
  DVKStyle* style = map ? dvkStyleCreate() : nullptr;
  if (!style) {
    dvkOutputMapFree(map);
    return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  runwayLoadLimits(runway, config);
  int rc = dvkOutputMapLoad(map, config);
  if (!rc) rc = dvkStyleLoad(runway, style, config);
  if (!rc) rc = outputLoadValues(runway, config);
  if (!rc) rc = outputLoadEntityFonts(runway, config);
  DVKNozzle* file = nullptr;
  if (!rc) {
    dvkStyleSetOutputMap(style, map);
    uint32_t features = doc->features, xfeatures = doc->xfeatures;
    dvkPrefsGetDocFeatures(config, &features);
    dvkPrefsGetDocXFeatures(config, &xfeatures);
    dvkDocSetFeatures(doc, features, xfeatures);
    file = dvkFileNozzleCreate(outPath);
    if (!file) rc = dvkErrorCodeOr(DVK_ERR_OPEN_FAILED);
  }
  if (!rc) {
    dvkNozzleSetMarkup(file, markupOfStyle(style));
    // The file is written in the character map's encoding (UTF-8 with "UTF-8 Output"), and a
    // character it cannot hold as the map's double-byte escape.
    const char* encoding = (map->flags & 0x10) ? "UTF-8" : map->encoding;
    rc = dvkFileNozzleSetEncoding(file, encoding, map->dblByteEscStart, map->dblByteEscEnd, (map->flags & 8) ? 1 : 0);
    if (!rc) rc = runwayPushNozzle(runway, file);
    if (rc) file->close(file);
  }
  if (!rc) {
    runwaySetDoc(runway, doc);
    // A configuration that gives bookmark markup has the outline written as its bookmark list.
    rc = documentPages(doc, style, first, last, dvkStyleHasBookmarkMarkup(style));
    runwaySetDoc(runway, nullptr);
    const int pop = runwayPopNozzle(runway);
    if (!rc) rc = pop;
    // A failed export leaves no half-written file that reads as the export.
    if (rc) std::remove(outPath);
  }
  runwaySetStyle(runway, nullptr);
  dvkStyleFree(style);
  dvkOutputMapFree(map);
  return rc;
}
