// Blanks that a page draws inside the character before them: text lines built from page text drop
// them, because a line is set by advances and such a blank would push the text after it along.
#include <cmath>

#include "content/zpvisual.h"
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

}  // namespace

int zpTLDropOverlappedBlanks(ZPTLine* line) {
  if (!line || line->count < 3 || !line->chars) return 0;
  bool removed = false;
  // Never the first or the last character.
  for (int32_t i = line->count - 2; i >= 1; i--) {
    ZPText* t = zpVisualAsText(line->chars[i]);
    ZPText* p = zpVisualAsText(line->chars[i - 1]);
    if (!isBlankCode(t) || !p || !p->chars || p->chars->count == 0) continue;
    ZPPoint ps = startOf(p), pe = endOf(p), s = startOf(t), e = endOf(t);
    // Measured along the previous character's baseline.
    double dx = pe.x - ps.x, dy = pe.y - ps.y, len = std::hypot(dx, dy);
    if (!(len > 0)) dx = 1, dy = 0, len = 1;
    double inside = ((pe.x - s.x) * dx + (pe.y - s.y) * dy) / len;
    double width = std::hypot(e.x - s.x, e.y - s.y);
    if (!(inside > width + 0.0005)) continue;
    ZPVisual* v = zpTLTakeCharPtr(line, i);
    if (line->page) zpPageUnlinkVisual(line->page, v);
    removed = true;
  }
  if (removed) zpTLComputeSpacing(line);
  return 0;
}
