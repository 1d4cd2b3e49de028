// Walks over a page's galley list and over the lines of one box, bounded so that a damaged list
// cannot hang the caller.
#pragma once
#include <cstdint>

#include "text/zptlgalley.h"

// The boxes of a page's galley list. A list that runs into itself ends after as many boxes as a
// page can hold, so a damaged list cannot hang the caller.
template <typename Fn>
void forGalleys(ZPPage* page, Fn fn) {
  int64_t guard = 1 << 20;
  for (ZPTextGalley* g = zpPageGetGalleyList(page); g && guard-- > 0;) {
    ZPTextGalley* next = g->nextGalley;
    fn(g);
    g = next;
  }
}

// The text lines of one box (the galley's own lines of its chain).
template <typename Fn>
void forBoxLines(ZPTextGalley* galley, Fn fn) {
  for (ZPTLine* line = galley ? galley->firstLine : nullptr; line && line->galley == galley;) {
    ZPTLine* next = line->next;
    fn(line);
    line = next;
  }
}
