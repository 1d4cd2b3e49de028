// Rendering one run of characters alone (the OCR front end pictures one text line at a time), the
// characters at two indexes of a line, and the order of two characters in their chain.
#include <cstdint>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "text/zptline.h"
#include "text/zptlselect.h"

int zpPageIsolateRun(ZPPage* page, ZPVisual* first, ZPVisual* last, ZPRunLinks* saved) {
  if (!page || !first || !last || !saved) return 0;
  saved->before = first->prev;
  saved->after = last->next;
  saved->pageFirst = page->head->next;
  saved->pageLast = page->lastVisual;
  zpVisualSetPrev(first, page->head);
  zpVisualSetNext(page->head, first);
  zpVisualSetNext(last, nullptr);
  page->lastVisual = last;
  return 1;
}

void zpPageRestoreRun(ZPPage* page, ZPVisual* first, ZPVisual* last, const ZPRunLinks* saved) {
  if (!page || !first || !last || !saved) return;
  zpVisualSetPrev(first, saved->before);
  zpVisualSetNext(last, saved->after);
  zpVisualSetNext(page->head, saved->pageFirst);
  page->lastVisual = saved->pageLast;
}

int zpTLGetCharPair(ZPTLine* line, int32_t first, int32_t second, ZPVisual** a, ZPVisual** b) {
  auto at = [line](int32_t index, int32_t none) -> ZPVisual* {
    if (!line || line->count <= 0 || !line->chars) return nullptr;
    if (index == -1) index = none;
    return index >= 0 && index < line->count ? line->chars[index] : nullptr;
  };
  if (a) *a = at(first, 0);
  if (b) *b = at(second, line ? line->count - 1 : 0);
  return 0;
}

int zpTLCharsInOrder(ZPTLine* line, ZPVisual* a, ZPVisual* b) {
  // Chains are the editor's own, but a damaged one must not keep the walk going.
  int64_t budget = int64_t(1) << 26;
  for (ZPTLine* l = zpTLGetFirstLine(line); l && budget > 0; l = l->next)
    for (int32_t i = 0; i < l->count && budget > 0; i++, budget--) {
      if (l->chars[i] == a) return 1;
      if (l->chars[i] == b) return 0;
    }
  return 1;
}
