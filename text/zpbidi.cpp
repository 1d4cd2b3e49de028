// Bidirectional text. The reading-order pass and the visual sort come with the bidirectional layer;
// until then visual steps report failure and callers step in logical order.
#include "text/zpbidi.h"

#include "edit/zptext.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "text/zptline.h"

namespace {

bool endsParagraph(ZPTLine* line) { return line->count > 0 && zpTLIsParaMarkAt(line, line->count - 1); }

// The lines of the paragraph that starts at first, up to the one that ends it (or the chain).
template <typename Fn>
void forParaLines(ZPTLine* first, Fn fn) {
  for (ZPTLine* l = first; l; l = l->next) {
    fn(l);
    if (endsParagraph(l)) break;
  }
}

// Moves a character horizontally: its box, quad, text position and the ends of its glyphs.
void moveCharX(ZPText* t, float dx) {
  t->header.bbox.left += dx;
  t->header.bbox.right += dx;
  for (ZPPoint& p : t->header.quad.pt) p.x += dx;
  t->matrix.e += dx;
  if (!t->chars) return;
  for (uint64_t k = 0; k < t->chars->count; k++) {
    ZPChar* c = &t->chars->chars[k];
    if (zpCharIsUnset(c)) continue;
    ZPPoint s = zpCharGetStart(c), e = zpCharGetEnd(c);
    s.x += dx;
    e.x += dx;
    zpCharSetStart(c, s);
    zpCharSetEnd(c, e);
  }
}

bool laidOut(const ZPText* t) { return t && t->chars && t->chars->count > 0 && !zpCharIsUnset(&t->chars->chars[0]); }
float startX(const ZPText* t) { return zpCharGetStart(&t->chars->chars[0]).x; }
float endX(const ZPText* t) { return zpCharGetEnd(&t->chars->chars[t->chars->count - 1]).x; }

// Mirrors each run of right-to-left characters of a left-to-right line inside its own extent.
void mirrorRtlRuns(ZPTLine* line) {
  for (int32_t i = 0; i < line->count;) {
    ZPText* t = zpVisualAsText(line->chars[i]);
    if (!t || t->direction != 1 || !laidOut(t)) {
      i++;
      continue;
    }
    int32_t j = i;
    while (j + 1 < line->count) {
      ZPText* n = zpVisualAsText(line->chars[j + 1]);
      if (!n || n->direction != 1 || !laidOut(n)) break;
      j++;
    }
    float x0 = startX(t);
    float x1 = endX(zpVisualAsText(line->chars[j]));
    for (int32_t k = i; k <= j; k++) {
      ZPText* c = zpVisualAsText(line->chars[k]);
      moveCharX(c, x1 - (endX(c) - x0) - startX(c));
    }
    i = j + 1;
  }
}

}  // namespace

int zpTLSortVisual(ZPTLine*, ZPVisual**, int32_t) { return dvkErrorNotInVersion(__func__); }

int zpTLChainHasRTL(ZPTLine* line) {
  for (ZPTLine* l = line; l; l = l->next)
    for (int32_t i = 0; i < l->count; i++)
      if (const ZPText* t = zpVisualAsText(l->chars[i]); t && t->direction == 1) return 1;
  return 0;
}

int zpBidiSetParaLevels(ZPTLine* first) {
  if (zpGetBidi()) return dvkErrorNotInVersion(__func__);
  forParaLines(first, [](ZPTLine* l) {
    for (int32_t i = 0; i < l->count; i++)
      if (ZPText* t = zpVisualAsText(l->chars[i])) t->direction = 0;
  });
  return 0;
}

ZPTLine* zpBidiLayoutParaLines(ZPTLine* first) {
  if (zpGetBidi()) {
    dvkErrorNotInVersion(__func__);
    return nullptr;
  }
  forParaLines(first, mirrorRtlRuns);
  return first;
}

int zpBidiChainToLogical(ZPTLine* line) {
  if (zpGetBidi()) return dvkErrorNotInVersion(__func__);
  for (ZPTLine* l = zpTLGetParaFirstLine(line); l; l = l->next) l->bidiPending = 1;
  return 0;
}

int zpTLTrimBlanks(ZPTLine*) { return dvkErrorNotInVersion(__func__); }
