/*
 * Walks an article thread bead by bead while the beads stay on one page, and hands the page items
 * inside each bead's rectangle to a single chain. For each bead it collects galleys, tables and
 * pictures, leaves out those already marked written, sorts the rest from top to bottom and links
 * them after the chain so far. The bead it returns tells the caller where the thread goes on.
 */
#include "analysis/dvkthreadbeads.h"

#include <vector>

#include "analysis/dvkanalyse.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkgalley.h"
#include "analysis/dvkpage.h"
#include "analysis/dvktablemodel.h"
#include "analysis/runway.h"
#include "annots/zpannot.h"
#include "annots/zparticle.h"
#include "document/dvkdoc.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkprogress.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"
#include "runtime/utils.h"

namespace {

// A comes first when its top edge is higher, then when its bottom edge is (y upwards).
int compareItems(const void* a, const void* b) {
  const DVKItemHeader* x = *static_cast<DVKItemHeader* const*>(a);
  const DVKItemHeader* y = *static_cast<DVKItemHeader* const*>(b);
  if (x->box.top > y->box.top) return -1;
  // With equal tops the shorter box leads: bottoms of 690 and 680 under a top of 700 put the 690
  // box first.
  if (x->box.top == y->box.top) {
    if (x->box.bottom > y->box.bottom) return -1;
    if (x->box.bottom == y->box.bottom) return 0;
  }
  return 1;
}

}  // namespace

ZPDict* dvkPageGatherBeads(DVKPage* page, ZPDict* bead, ZPDict* firstBead, DVKGalley** chain, bool analyse) {
  if (!page || !page->document || !bead) return nullptr;
  DVKDoc* doc = page->document;
  Runway* runway = doc->runway;
  // Only a thread's first bead need name its thread.
  ZPDict* thread = zpBeadGetThread(firstBead ? firstBead : bead);
  // Stays set for the whole gathering, so each return below this point has to clear it.
  page->threadFlag = 1;
  if (analyse) {
    int rc = dvkPageAnalyse(page);
    if (!rc) rc = analyseBuildTables(page);
    if (rc) {
      page->threadFlag = 0;
      return nullptr;
    }
  }
  galleyClearMarks(page);
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) {
    page->threadFlag = 0;
    return nullptr;
  }
  ZPDict* current = bead;
  ZPDict* result = nullptr;
  // A ring that never comes round is walked a bounded number of beads.
  for (int32_t guard = 0; guard < kZpMaxBeads; guard++) {
    // Without a thread the index is -1, so the walk stops at once and hands back the bead it was
    // given.
    const int32_t index = thread ? zpBeadGetIndex(thread, current) : -1;
    if (index < 0) {
      result = current;
      break;
    }
    ZPRect rect{};
    // A bead whose rectangle can't be read gathers nothing, but the walk still moves on to the
    // next one.
    if (zpAnnotGetRect(current, &rect) == 0) {
      if (const DVKQuadSpace* space = dvkPageGetQuadSpace(page)) dvkQuadSpaceMapRect(space, &rect);
      dvkProgressMessage(runwayGetProgress(runway), 2, zpGStrTr("Gathering article beads...%d"), index + 1);
      dvkBufferClear(buffer);
      ditemCollectGalleysInRect(buffer, page, &rect);
      ditemCollectTablesInRect(buffer, page, &rect);
      ditemCollectPicturesInRect(buffer, page, &rect);
      auto** all = reinterpret_cast<DVKItemHeader**>(buffer->data);
      // The buffer length is in bytes: with 8-byte pointers, 24 bytes are 3 items.
      const size_t count = static_cast<size_t>(buffer->length) / sizeof(DVKItemHeader*);
      std::vector<DVKItemHeader*> items;
      for (size_t i = 0; i < count; i++)
        if (!all[i]->written) items.push_back(all[i]);
      if (!items.empty()) {
        shell_sort(items.data(), items.size(), sizeof(DVKItemHeader*), compareItems);
        // What one bead gathered is not gathered again by a later bead.
        for (DVKItemHeader* item : items) item->written = 1;
        DVKItemHeader* head = items.front();
        *chain = ditemLinkChain(items.data(), static_cast<int32_t>(items.size()), *chain);
        runwayAddDisplayItems(runway, &head, 1);
      }
    }
    ZPDict* next = zpBeadGetNext(current);
    // A next bead outside the thread is returned; the thread's end or a return to firstBead gives
    // NULL.
    if (!next || zpDictSame(next, firstBead) || (thread && zpBeadGetIndex(thread, next) < 0)) {
      result = next && !zpDictSame(next, firstBead) ? next : nullptr;
      break;
    }
    if (zpBeadGetPageIndex(doc->doc, next) != page->pageIndex) {
      result = next;
      break;
    }
    current = next;
  }
  dvkBufferFree(buffer);
  page->threadFlag = 0;
  return result;
}
