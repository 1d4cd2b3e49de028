/*
 * Keeps a page's text-gap lines as a flat array of points and holds the time limit and clock of
 * the search for them. Adding a point creates the page's buffer on first use, while reading and
 * clearing never do. The limit and the clock belong to the calling thread, and their setters
 * return the old value so that a caller can put it back.
 */
#include "analysis/pending_tables.h"

#include <chrono>

#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"

// The list lives in the first of the page's further per-page buffers, which the page frees.
static DVKBuffer* gapList(ZPPage* page, bool create) {
  if (!page) return nullptr;
  if (!page->pageBuffers[0] && create) page->pageBuffers[0] = dvkBufferCreateX();
  return page->pageBuffers[0];
}

// Line k has its ends at points 2k and 2k + 1. The pointer leads into the buffer, so fetch it
// again after adding points.
ZPPoint* zpPageGetGapLines(ZPPage* page, int32_t* count) {
  if (count) *count = 0;
  DVKBuffer* list = gapList(page, false);
  if (!list || dvkBufferGetLength(list) <= 0) return nullptr;
  if (count) *count = static_cast<int32_t>(dvkBufferGetLength(list) / static_cast<int64_t>(sizeof(ZPPoint)));
  return reinterpret_cast<ZPPoint*>(dvkBufferGetData(list));
}

void zpPageClearGapPoint(ZPPage* page, int32_t i) {
  int32_t count = 0;
  ZPPoint* points = zpPageGetGapLines(page, &count);
  // The point is overwritten, not removed, so the indices of the others and the pairing of ends
  // stay valid.
  if (points && i >= 0 && i < count) points[i] = ZPPoint{-1000000, -1000000};
}

void zpPageClearGapLines(ZPPage* page) {
  if (DVKBuffer* list = gapList(page, false)) dvkBufferClear(list);
}

int zpPageAddGapPoint(ZPPage* page, const ZPPoint* point) {
  DVKBuffer* list = gapList(page, true);
  // A null page also ends here and reports DVK_ERR_NO_MEMORY.
  if (!list) return DVK_ERR_NO_MEMORY;
  return dvkBufferAppend(list, point, sizeof(ZPPoint));
}

int zpPageGetStructureKept(ZPPage* /*page*/) { return 0; }

static thread_local int32_t textGapLimit = 11000;
static thread_local ZPTextGapClock textGapClock = nullptr;

int32_t zpSetTextGapTimeLimit(int32_t milliseconds) {
  const int32_t previous = textGapLimit;
  textGapLimit = milliseconds < 0 ? 0 : milliseconds;
  return previous;
}

int32_t zpGetTextGapTimeLimit() { return textGapLimit; }

ZPTextGapClock zpSetTextGapClock(ZPTextGapClock clock) {
  const ZPTextGapClock previous = textGapClock;
  textGapClock = clock;
  return previous;
}

// The real clock counts from an arbitrary start, so only the difference of two readings has a
// meaning.
int64_t zpTextGapClockNow() {
  if (textGapClock) return textGapClock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
