// What the text-selection modules share: the selection's bounds as character positions and the
// walk over the lines of a range. Only the selection modules of the text and edit folders include this.
#pragma once
#include <cstdint>

#include "text/zptlselect.h"
#include "text/zptline.h"

// The character at index is a soft hyphen.
bool zpTLSelIsSoft(ZPTLine* line, int32_t index);
// Position of the end character itself (not the one after it).
bool zpTLSelEndCharPos(ZPTLSelect* s, ZPTLine** line, int32_t* index);
// The selection's bounds as inclusive character positions, re-finding a lost end from the length.
bool zpTLSelBounds(ZPTLSelect* s, ZPTLine** sl, int32_t* si, ZPTLine** el, int32_t* ei);
// Characters from (sl, si) to (el, ei) inclusive, each line end counting one more unless the line
// ends in a soft hyphen; 0 when el is not reached.
int32_t zpTLSelLengthBetween(ZPTLine* sl, int32_t si, ZPTLine* el, int32_t ei);
// The last line of the line's paragraph: on while a line does not end a paragraph and the next
// line holds characters.
ZPTLine* zpTLSelParaLastLine(ZPTLine* line);

// Calls fn(line, from, to) for each line of the inclusive range, in chain order; stops on non-zero.
// A chain longer than this is taken as damaged (linked in a ring): walks over it stop there.
constexpr int32_t kZpTLSelMaxLines = 1 << 22;

template <typename Fn>
int zpTLSelForRangeLines(ZPTLine* sl, int32_t si, ZPTLine* el, int32_t ei, Fn fn) {
  int32_t steps = 0;
  for (ZPTLine* l = sl; l && steps < kZpTLSelMaxLines; l = l->next, steps++) {
    int32_t from = l == sl ? si : 0;
    int32_t to = l == el ? ei : l->count - 1;
    if (l->count > 0 && from <= to)
      if (int rc = fn(l, from, to)) return rc;
    if (l == el) break;
  }
  return 0;
}
