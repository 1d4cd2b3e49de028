// Blanks that a page draws inside the character before them. A line built from page text keeps
// them, flagged, so that a line written again as it stands draws and reads as the page had it; a
// line laid out leaves them out, because it is set by advances and such a blank would push the
// text after it along.
#include <cmath>

#include "content/zpvisual.h"
#include "runtime/zpmatrix.h"
#include "text/zptext.h"
#include "text/zptline.h"
#include "text/zptline_build.h"

namespace {

ZPPoint startOf(const ZPText* t) { return zpCharGetStart(&t->chars->chars[0]); }
ZPPoint endOf(const ZPText* t) { return zpCharGetEnd(&t->chars->chars[t->chars->count - 1]); }

bool isBlankCode(const ZPText* t) {
  if (!t || !t->chars || t->chars->count == 0) return false;
  uint16_t code = t->chars->chars[0].code;
  return code == 32 || code == ZPTL_BLANK;
}

// Whether the blank t starts further inside p, the character before it, than it is wide.
bool drawnInside(const ZPText* t, const ZPText* p) {
  if (!isBlankCode(t) || !p || !p->chars || p->chars->count == 0) return false;
  ZPPoint ps = startOf(p), pe = endOf(p), s = startOf(t), e = endOf(t);
  // Measured along the previous character's baseline.
  double dx = pe.x - ps.x, dy = pe.y - ps.y, len = std::hypot(dx, dy);
  if (!(len > 0)) dx = 1, dy = 0, len = 1;
  double inside = ((pe.x - s.x) * dx + (pe.y - s.y) * dy) / len;
  double width = std::hypot(e.x - s.x, e.y - s.y);
  return inside > width + 0.0005;
}

// The spacing after p that sets the next character where it stands (text-space units, as the
// line's spacing is kept): what the blank between them added to the advance goes to p, also to
// the spacing the layout keeps as p's own when the paragraph adopted the measured spacing.
void spaceUpTo(ZPText* p, const ZPText* next) {
  ZPMatrix inverse;
  const ZPMatrix& m = p->matrix;
  if (std::fabs(double(m.a) * m.d - double(m.b) * m.c) < 3e-8 || calcInverseMatrix(&inverse, &m) != 0) return;
  ZPPoint end = zpTextGetEndPoint(&p->header), following = zpTextGetStartPoint(&next->header);
  zpMatrixTransformPoint(&end, &inverse, &end);
  zpMatrixTransformPoint(&following, &inverse, &following);
  const float scale = p->fontSize != 0 ? p->fontSize : 1;
  const float gap = (following.x - end.x) * scale;
  const float was = p->charSpacing;
  p->charSpacing = isBlankCode(p) ? gap - p->wordSpacing : gap;
  if (p->ownCharSpacing == was) p->ownCharSpacing = p->charSpacing;
}

// Whether a comes before b in the page's list within a few steps (the pieces a run was split
// into follow each other).
bool drawnBefore(const ZPVisual* a, const ZPVisual* b) {
  constexpr int kSteps = 16;
  const ZPVisual* v = a ? zpVisualGetNext(a) : nullptr;
  for (int k = 0; v && k < kSteps; k++, v = zpVisualGetNext(v))
    if (v == b) return true;
  return false;
}

// A space glyph of any font: a CID font's blank has a code of its own and reads as U+0020.
bool isSpaceGlyph(const ZPVisual* v) {
  const ZPText* t = zpVisualAsText(v);
  return t && t->chars && t->chars->count == 1 && (isBlankCode(t) || zpTextGetUnichar(v) == u' ');
}

// Where the page draws a blank after a character but places it back before that character's start
// (inside the one before), an order of places sets the blank first and the word reads as two. The
// blank goes back after the characters the page drew before it, as the page's order has it.
void keepDrawnOrderOfBlanks(ZPTLine* line) {
  for (int32_t i = 1; i + 1 < line->count; i++) {
    ZPVisual* blank = line->chars[i];
    if (!isSpaceGlyph(blank)) continue;
    const ZPText* b = zpVisualAsText(blank);
    int32_t j = i;
    while (j + 1 < line->count) {
      ZPVisual* next = line->chars[j + 1];
      const ZPText* n = zpVisualAsText(next);
      if (!n || !n->chars || n->chars->count == 0 || isSpaceGlyph(next) || !drawnBefore(next, blank)) break;
      // Placed before the character's start along its advance.
      ZPPoint ns = startOf(n), ne = endOf(n), bs = startOf(b);
      double dx = ne.x - ns.x, dy = ne.y - ns.y;
      if (!(std::hypot(dx, dy) > 0)) dx = 1, dy = 0;
      if (!((bs.x - ns.x) * dx + (bs.y - ns.y) * dy < 0)) break;
      line->chars[j] = next;
      line->chars[j + 1] = blank;
      j++;
    }
    i = j;
  }
}

}  // namespace

int zpTLMarkOverlappedBlanks(ZPTLine* line) {
  if (!line || line->count < 3 || !line->chars) return 0;
  keepDrawnOrderOfBlanks(line);
  // Never the first or the last character.
  for (int32_t i = 1; i + 1 < line->count; i++) {
    ZPText* t = zpVisualAsText(line->chars[i]);
    if (drawnInside(t, zpVisualAsText(line->chars[i - 1]))) t->flags |= ZPTEXT_INSIDE_BLANK;
  }
  return 0;
}

int zpTLDropOverlappedBlanks(ZPTLine* line) {
  // A character typed into the line stands where the character it was made like stood until the
  // layout places it, so the places the spacing would be measured from are not to be had; such a
  // line is set with the spacing it was read with, in which the character before the blank takes
  // the blank's advance back.
  if (!line || !line->chars || line->typedInto) return 0;
  for (int32_t i = line->count - 1; i >= 1; i--) {
    ZPText* t = zpVisualAsText(line->chars[i]);
    ZPText* p = zpVisualAsText(line->chars[i - 1]);
    if (!t || !(t->flags & ZPTEXT_INSIDE_BLANK) || !p) continue;
    if (ZPText* next = i + 1 < line->count ? zpVisualAsText(line->chars[i + 1]) : nullptr) spaceUpTo(p, next);
    ZPVisual* v = zpTLTakeCharPtr(line, i);
    if (line->page) zpPageUnlinkVisual(line->page, v);
    line->needsReflow = 1;
  }
  return 0;
}
