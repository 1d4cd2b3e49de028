/*
 * Creates, frees, links, collects and writes the display items of an analysed page. The kind in
 * the common header decides which struct is allocated, freed or written, and the casts rely on
 * that header coming first in each struct. The collectors append item pointers to a caller's
 * buffer, ditemLinkChain joins a set of items into a chain, and ditemOutput writes a single item.
 * The written mark connects these steps: linking and writing set it, the table and picture
 * collectors pass over marked items, and ditemClearMarks resets it for another pass.
 */
#include "analysis/dvkdisplay.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvklines.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvkpage.h"
#include "analysis/dvktextscan.h"
#include "analysis/pending_driver.h"
#include "document/dvkdoc.h"
#include "analysis/runway.h"
#include "runtime/dvkbuffer.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

// The kind fixes the allocation size, which must match the struct that ditemFree later casts the
// item to. The tag doubles as the text of the out-of-memory error.
DVKItemHeader* ditemCreate(int32_t kind, DVKPage* page) {
  size_t size = 0;
  const char* tag = nullptr;
  switch (kind) {
    case DITEM_GALLEY: size = sizeof(DVKGalley); tag = "Galley"; break;
    case DITEM_TABLE: size = sizeof(DVKTable); tag = "Table"; break;
    case DITEM_PICTURE: size = sizeof(DVKImage); tag = "Picture Info"; break;
    case DITEM_PARAINFO: size = sizeof(DVKParaInfo); tag = "ParaInfo DItem"; break;
    default: return nullptr;
  }
  auto* item = static_cast<DVKItemHeader*>(dvkCalloc(size, tag));
  if (!item) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr(tag));
    return nullptr;
  }
  item->kind = kind;
  item->page = page;
  // The page is only stored here (callers may hand in a page that is not made yet); the entity of
  // the kind comes with ditemTakeEntity once the page belongs to a document.
  item->entity = DVK_ENTITY_NONE;
  return item;
}

// May be called more than once: the page index is refreshed each time, but an entity already set
// is kept. An item without a page is left unchanged.
void ditemTakeEntity(DVKItemHeader* item) {
  if (!item || !item->page) return;
  item->pageIndex = item->page->pageIndex;
  if (item->entity != DVK_ENTITY_NONE || item->kind == DITEM_PARAINFO) return;
  Runway* runway = item->page->document ? item->page->document->runway : nullptr;
  int32_t id = runwayFindEntity(runway, item->kind == DITEM_PICTURE ? "Photo" : "Text");
  // A negative id means the name was not found. The item then keeps DVK_ENTITY_NONE, so a later
  // call can still resolve it.
  if (id >= 0) item->entity = id;
}

void ditemFree(DVKItemHeader* item) {
  if (!item) return;
  switch (item->kind) {
    case DITEM_GALLEY: galleyFree(reinterpret_cast<DVKGalley*>(item)); return;
    case DITEM_TABLE: tableFree(reinterpret_cast<DVKTable*>(item)); return;
    case DITEM_PICTURE: pictureFree(reinterpret_cast<DVKImage*>(item)); return;
    // A paragraph is taken apart here rather than by a function of its own: its lines and list
    // nodes go first, because their pointers are lost with the struct.
    case DITEM_PARAINFO: {
      auto* para = reinterpret_cast<DVKParaInfo*>(item);
      lineChainFree(para->lines);
      itemNodeListFree(para->nodes);
      free(para);
      return;
    }
    default: free(item); return;
  }
}


namespace {

Runway* runwayOfItem(const DVKItemHeader* item) {
  return item && item->page && item->page->document ? item->page->document->runway : nullptr;
}

// Chains come from the analysis; a bound keeps a damaged link from looping for ever.
constexpr int64_t kMaxChain = 10'000'000;

// Expects a normalised rectangle; with one pair of edges swapped the result would be negative.
float area(const ZPRect& r) { return (r.right - r.left) * (r.top - r.bottom); }

// Share (0-100) of box inside region; -1 when they do not meet or box has no area.
double insideShare(const ZPRect* box, const ZPRect* region) {
  ZPRect b = *box;
  ZPRect g = *region;
  dvkRectNormalise(&b);
  dvkRectNormalise(&g);
  float boxArea = area(b);
  // Keeps the division below from dividing by zero.
  if (boxArea <= 0) return -1;
  float left = std::max(b.left, g.left), right = std::min(b.right, g.right);
  float bottom = std::max(b.bottom, g.bottom), top = std::min(b.top, g.top);
  // Edges that merely touch count as not meeting. For a box 100 wide and 10 high, of which 75 by
  // 10 lies in the region, the result is 750 * 100 / 1000 = 75.
  if (right <= left || top <= bottom) return -1;
  return static_cast<double>((right - left) * (top - bottom)) * 100.0 / boxArea;
}

int appendItem(DVKBuffer* buffer, DVKItemHeader* item) {
  return dvkBufferAppend(buffer, &item, sizeof(item));
}

}  // namespace

// Sets the document's current page and the run context's style for the writers and puts both back
// at the end. Each case must therefore reach the bottom of the function: an early return would
// leave this item's page and style in force and the item unmarked.
int ditemOutput(DVKItemHeader* item, DVKStyle* style, int noEntityMarkup) {
  if (!item) return 0;
  DVKDoc* doc = item->page ? item->page->document : nullptr;
  Runway* runway = runwayOfItem(item);
  int32_t savedPage = doc ? doc->currentPage : -1;
  DVKStyle* savedStyle = runway ? runway->style : nullptr;
  if (doc && item->page) doc->currentPage = item->page->pageIndex;
  if (runway) runway->style = style;
  int rc = 0;
  switch (item->kind) {
    case DITEM_TABLE: rc = tableWrite(reinterpret_cast<DVKTable*>(item), style, noEntityMarkup); break;
    case DITEM_EXTRA: break;
    case DITEM_GALLEY:
    case DITEM_PICTURE: {
      // The galley writer and the picture output are the export's (analysis/pending_driver.h).
      const DVKOutputHooks* hooks = dvkOutputHooks();
      if (item->kind == DITEM_GALLEY && hooks && hooks->galleyOutput) {
        rc = hooks->galleyOutput(style, reinterpret_cast<DVKGalley*>(item));
      } else if (item->kind == DITEM_PICTURE && hooks && hooks->pictureOutput) {
        rc = hooks->pictureOutput(style, reinterpret_cast<DVKImage*>(item), noEntityMarkup);
      } else {
        rc = dvkErrorNotInVersion(__func__);
      }
      break;
    }
    // Paragraph items end up here too, since no case above writes them.
    default:
      DVKERR(DVK_ERR_UNEXPECTED_FORMAT, "%s", zpGStrTr("Unknown display item"));
      rc = DVK_ERR_UNEXPECTED_FORMAT;
      break;
  }
  item->written = 1;
  if (doc) doc->currentPage = savedPage;
  if (runway) runway->style = savedStyle;
  return rc;
}

// Galleys carry two links: the header's next leads to the next item of the chain, the galley's own
// next to its linked successors. ditemLinkChain leaves those successors off the header chain, so
// they need a walk of their own.
void ditemClearMarks(DVKItemHeader** chains, int32_t n) {
  if (!chains) return;
  for (int32_t i = 0; i < n; i++) {
    int64_t steps = 0;
    for (DVKItemHeader* item = chains[i]; item && steps < kMaxChain; item = item->next, steps++) {
      item->written = 0;
      if (item->kind != DITEM_GALLEY) continue;
      int64_t linked = 0;
      for (DVKGalley* g = reinterpret_cast<DVKGalley*>(item)->next; g && linked < kMaxChain; g = g->next, linked++)
        g->hdr.written = 0;
    }
  }
}

// Consecutive galleys form a run, joined by their own prev and next, and only the first of a run
// takes part in the header chain. For galleys A and B, a table T and a galley C, the header links
// go A, T, C, while A and B are joined as galleys; C is returned. A set that ends with another
// kind returns null.
DVKGalley* ditemLinkChain(DVKItemHeader** items, int32_t n, DVKGalley* previousGalley) {
  if (!items || n <= 0) return nullptr;
  DVKItemHeader* before = nullptr;   // the item that takes the next link: a run's first galley
  DVKGalley* lastGalley = nullptr;   // the galley just before, while a run of galleys is open
  for (int32_t i = 0; i < n; i++) {
    DVKItemHeader* item = items[i];
    if (!item) continue;
    item->written = 1;
    item->flags |= DITEM_FLAG_CHAIN_FIXED;
    item->next = nullptr;
    if (item->kind == DITEM_GALLEY) {
      auto* galley = reinterpret_cast<DVKGalley*>(item);
      galley->next = nullptr;
      // previousGalley is continued only when the set's first entry is a galley; a galley after a
      // table or picture starts without a predecessor.
      DVKGalley* parent = lastGalley ? lastGalley : (i == 0 ? previousGalley : nullptr);
      galley->prev = parent;
      if (parent) parent->next = galley;
      if (!lastGalley) {
        // A new run: its first galley carries the next link of the set.
        if (before) before->next = item;
        before = item;
      }
      lastGalley = galley;
    } else {
      if (before) before->next = item;
      before = item;
      lastGalley = nullptr;
    }
  }
  if (lastGalley) lastGalley->next = nullptr;
  return lastGalley;
}

// The comparison is strict, so exactly 98 is not enough. Boxes without area or overlap give -1 and
// so 0.
int ditemMostlyInside(const ZPRect* box, const ZPRect* region) {
  if (!box || !region) return 0;
  return insideShare(box, region) > 98.0 ? 1 : 0;
}

// Appends the galleys that lie almost wholly in rect. When there are none, it falls back to the
// single galley with the largest share: shares of 40 and 70 append just the second, but shares of
// 99 and 70 append just the first. A failed append ends the search with the count so far.
int32_t ditemCollectGalleysInRect(DVKBuffer* buffer, DVKPage* page, const ZPRect* rect) {
  if (!buffer || !page || !rect || !page->galleyInfo || !page->galleyInfo->galleys) return 0;
  const GalleyInfo* info = page->galleyInfo;
  Runway* runway = page->document ? page->document->runway : nullptr;
  const int32_t caption = runwayFindEntity(runway, "Caption");
  int32_t appended = 0;
  bool blocked = false;
  DVKGalley* best = nullptr;
  double bestShare = 0;
  for (int32_t i = 0; i < info->count; i++) {
    DVKGalley* galley = info->galleys[i];
    if (!galley) continue;
    if (galley->paraCount == 1 && galley->paras[0] && (galley->paras[0]->flags & DVK_LINE_ABSORBED)) continue;
    if (caption >= 0 && galley->hdr.entity == caption) continue;
    if (galley->cell || (galley->hdr.flags & DITEM_FLAG_IN_CELL)) continue;
    double share = insideShare(&galley->hdr.box, rect);
    if (share < 0) continue;
    if (share > 98.0) {
      // A caption whose picture is also inside rect is left out, and it rules out the fallback as
      // well; otherwise a neighbour that only partly overlaps would be taken in its place.
      if (galley->captionOf && ditemMostlyInside(&galley->captionOf->region, rect)) {
        blocked = true;
        continue;
      }
      if (appendItem(buffer, &galley->hdr) != 0) return appended;
      appended++;
    } else if (share > bestShare) {
      // On equal shares the earlier galley stays.
      bestShare = share;
      best = galley;
    }
  }
  if (appended == 0 && !blocked && best) {
    if (appendItem(buffer, &best->hdr) == 0) appended = 1;
  }
  return appended;
}

int32_t ditemCollectTablesInRect(DVKBuffer* buffer, DVKPage* page, const ZPRect* rect) {
  if (!buffer || !page || !rect) return 0;
  std::vector<DVKTable*> tables;
  int64_t steps = 0;
  for (DVKTable* t = page->tables; t && steps < kMaxChain; t = t->next, steps++) tables.push_back(t);
  int32_t appended = 0;
  // The page keeps its tables newest first; list order is the order they were made.
  for (auto it = tables.rbegin(); it != tables.rend(); ++it) {
    DVKTable* table = *it;
    if (table->hdr.written || !ditemMostlyInside(&table->hdr.box, rect)) continue;
    if (appendItem(buffer, &table->hdr) != 0) break;
    appended++;
  }
  return appended;
}

// Tests the picture's region, not the header's box that the galley and table collectors use.
// Pictures are appended in the order of the page's list.
int32_t ditemCollectPicturesInRect(DVKBuffer* buffer, DVKPage* page, const ZPRect* rect) {
  if (!buffer || !page || !rect) return 0;
  int32_t appended = 0;
  int64_t steps = 0;
  for (DVKImage* image = page->images; image && steps < kMaxChain; image = image->nextImage, steps++) {
    if (image->hdr.written || !ditemMostlyInside(&image->region, rect)) continue;
    if (appendItem(buffer, &image->hdr) != 0) break;
    appended++;
  }
  return appended;
}
