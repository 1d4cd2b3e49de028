// The text layer's part of a page.
#include "text/zppagetext.h"

#include <cstdlib>

#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "text/zptext.h"

// Keeps a page's text-layer state in one lazily made, zero-filled part, so a page without one
// reads the same as a page whose values are all 0. Getters never create the part; setters and the
// gap-point append go through this function, which does. The build count and layout generation
// together decide whether the text lines are current, and the gap lines sit in a byte buffer
// viewed as an array of points.
ZPPageText* zpPageText(ZPPage* page) {
  if (!page) return nullptr;
  if (!page->textPart) page->textPart = static_cast<ZPPageText*>(dvkCalloc(sizeof(ZPPageText), "ZPPageText"));
  return page->textPart;
}

int zpPageTLinesStale(ZPPage* page, int check) {
  if (!page) return 0;
  if (!check) return 1;
  ZPPageText* part = page->textPart;
  // Both stamps must match: lines built at edit count 7 and generation 3 go stale when either
  // number moves on. A build count of 0 never matches, even on a page whose edit count is 0.
  if (part && part->tlineBuildCount != 0 && part->tlineBuildCount == page->editCount && page->doc &&
      part->layoutGeneration == zpDocGetLayoutGeneration(page->doc))
    return 0;
  // Failing to make the part only loses the rebuilt mark, so the error is dropped and the answer
  // is still stale.
  if ((part = zpPageText(page))) part->tlinesRebuilt = 1;
  else dvkErrorClear();
  return 1;
}

uint32_t zpPageGetTLinesBuildCount(ZPPage* page) { return page && page->textPart ? page->textPart->tlineBuildCount : 0; }

void zpPageSetTLinesBuildCount(ZPPage* page, uint32_t count) {
  // Storing 0 where no part exists would change nothing a getter can see, so no memory is spent on
  // it.
  if (!page || (!count && !page->textPart)) return;
  if (ZPPageText* part = zpPageText(page)) part->tlineBuildCount = count;
  else dvkErrorClear();
}

int32_t zpPageGetTLinesGeneration(ZPPage* page) { return page && page->textPart ? page->textPart->layoutGeneration : 0; }

void zpPageSetTLinesGeneration(ZPPage* page, int32_t generation) {
  if (!page) return;
  if (ZPPageText* part = zpPageText(page)) part->layoutGeneration = generation;
  else dvkErrorClear();
}

int zpPageGetTLinesRebuilt(ZPPage* page) { return page && page->textPart ? page->textPart->tlinesRebuilt : 0; }

void zpPageSetTLinesRebuilt(ZPPage* page, int flag) {
  if (!page || (!flag && !page->textPart)) return;
  if (ZPPageText* part = zpPageText(page)) part->tlinesRebuilt = flag ? 1 : 0;
  else dvkErrorClear();
}

int zpPageGetStructureKept(ZPPage* page) { return page && page->textPart ? page->textPart->structureKept : 0; }

void zpPageSetStructureKept(ZPPage* page, int flag) {
  if (!page || (!flag && !page->textPart)) return;
  if (ZPPageText* part = zpPageText(page)) part->structureKept = flag ? 1 : 0;
  else dvkErrorClear();
}

// The result is a view into the page's own buffer: writing through it changes the list, and the
// caller must not free it.
ZPPoint* zpPageGetGapLines(ZPPage* page, int32_t* count) {
  if (count) *count = 0;
  DVKBuffer* lines = page && page->textPart ? page->textPart->gapLines : nullptr;
  if (!lines || dvkBufferGetLength(lines) <= 0) return nullptr;
  if (count) *count = static_cast<int32_t>(dvkBufferGetLength(lines) / static_cast<int64_t>(sizeof(ZPPoint)));
  return reinterpret_cast<ZPPoint*>(dvkBufferGetData(lines));
}

void zpPageClearGapPoint(ZPPage* page, int32_t i) {
  int32_t count = 0;
  ZPPoint* points = zpPageGetGapLines(page, &count);
  // The slot is overwritten, not removed, because points pair up two a line and removal would
  // shift every later pair.
  if (points && i >= 0 && i < count) points[i] = ZPPoint{-1000000, -1000000};
}

void zpPageClearGapLines(ZPPage* page) {
  if (page && page->textPart && page->textPart->gapLines) dvkBufferClear(page->textPart->gapLines);
}

int zpPageAddGapPoint(ZPPage* page, const ZPPoint* point) {
  if (!page || !point) return 0;
  ZPPageText* part = zpPageText(page);
  if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!part->gapLines) part->gapLines = dvkBufferCreateX();
  if (!part->gapLines) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  return dvkBufferAppend(part->gapLines, point, sizeof(ZPPoint));
}

void zpPageTruncateGapLines(ZPPage* page, int32_t count) {
  DVKBuffer* lines = page && page->textPart ? page->textPart->gapLines : nullptr;
  // The product is taken in 64 bits so a large count cannot overflow. A count at or beyond the
  // present length changes nothing, so the list never grows here.
  if (lines && count >= 0 && static_cast<int64_t>(count) * int64_t(sizeof(ZPPoint)) < lines->length)
    lines->length = static_cast<int64_t>(count) * int64_t(sizeof(ZPPoint));
}

void zpPageTextFree(ZPPage* page) {
  ZPPageText* part = page ? page->textPart : nullptr;
  if (!part) return;
  // Every add of the decoration lines is matched by a remove; a page freed between them still
  // gives its lines back.
  if (part->tempDecorations) {
    auto* lines = reinterpret_cast<ZPPageTempLine*>(dvkBufferGetData(part->tempDecorations));
    int64_t n = dvkBufferGetLength(part->tempDecorations) / int64_t(sizeof(ZPPageTempLine));
    for (int64_t i = 0; lines && i < n; i++) {
      // Text visuals own more than their block and need zpTextFree; the others are released with a
      // plain free.
      if (ZPText* label = zpVisualAsText(lines[i].visual))
        zpTextFree(label);
      else
        free(lines[i].visual);
    }
    // Released only after the loop, since the entries being walked live in this buffer.
    dvkBufferFree(part->tempDecorations);
  }
  dvkBufferFree(part->gapLines);
  free(part);
  // With the pointer cleared, a second call returns early.
  page->textPart = nullptr;
}
