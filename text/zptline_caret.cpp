// Caret, boxes and hit testing of text lines.
#include <cmath>
#include <cstdlib>

#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpunicode.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptline_caret.h"
#include "text/zptlselect.h"

namespace {

// A chain longer than this is taken to loop (a damaged chain must not hang the hit test).
constexpr int64_t kMaxChainLines = int64_t(1) << 22;

const DVKQuadSpace* spaceOf(const ZPTLine* line) { return line && line->page ? line->page->quadSpace : nullptr; }

ZPVisual* charAt(ZPTLine* line, int32_t index) {
  if (!line || !line->chars || index < 0 || index >= line->count) return nullptr;
  return line->chars[index];
}

// Turns the point about the origin by minus the angle (degrees): into a quad's upright frame.
void turn(ZPPoint* p, double angle) {
  if (angle != 0) zpPointRotate(p, -angle, 0, 0);
}

// Upright bounds of the quad after turning it by minus the angle.
ZPRect turnedBounds(const ZPQuad& quad, double angle) {
  ZPQuad q = quad;
  for (ZPPoint& p : q.pt) turn(&p, angle);
  ZPRect r;
  dvkQuadBounds(&r, &q);
  return r;
}

bool isListLabel(const ZPVisual* v) {
  const ZPText* t = zpVisualAsText(v);
  return t && (t->flags & ZPTEXT_LIST_LABEL);
}

// Class and distance of one line for the point, as the hit test ranks them.
void rankLine(ZPTLine* line, const ZPPoint* point, float tolerance, int32_t* cls, double* distance) {
  const ZPQuad* galleyQuad = zpTLGetGalleyQuad(line);
  bool inGalley = galleyQuad && dvkQuadContainsPoint(galleyQuad, point);
  bool inLine = inGalley ? dvkQuadContainsPoint(&line->quad, point)
                         : dvkQuadNearPoint(&line->quad, point, tolerance);
  // The blanks that end the line stand past its quad, which leaves them out: a point on one of
  // them is on the line too.
  for (int32_t i = line->count; !inLine && i-- > 0;) {
    ZPVisual* v = charAt(line, i);
    if (!v || zpTLIsControlChar(line, i)) continue;
    const ichar u = zpTLGetUnichar(line, i);
    if (u != 0x20 && u != ZPTL_BLANK) break;
    inLine = inGalley ? dvkQuadContainsPoint(&v->quad, point) : dvkQuadNearPoint(&v->quad, point, tolerance);
  }
  if (inLine) {
    double angle = dvkQuadAngle(&line->quad);
    ZPPoint p = *point;
    turn(&p, angle);
    ZPRect r = turnedBounds(line->quad, angle);
    *cls = 2;
    *distance = std::fabs(p.y - (r.top + r.bottom) / 2);
    return;
  }
  // The band of the line's height across its box, in the box's upright frame.
  double angle = galleyQuad ? dvkQuadAngle(galleyQuad) : dvkQuadAngle(&line->quad);
  ZPPoint p = *point;
  turn(&p, angle);
  ZPRect band = turnedBounds(line->quad, angle);
  ZPRect box{};
  if (galleyQuad) {
    box = turnedBounds(*galleyQuad, angle);
    band.left = box.left;
    band.right = box.right;
  }
  if (galleyQuad && dvkRectNearPoint(&box, &p, tolerance)) {
    ZPPoint centre;
    dvkRectCentre(&centre, &band);
    *cls = 1;
    *distance = dvkPointDistance(p.x, p.y, centre.x, centre.y);
  } else {
    *cls = 0;
    *distance = dvkRectDistanceToPoint(&band, p.x, p.y);
  }
}

}  // namespace

void zpTLHitInit(ZPTLHit* hit) {
  if (hit) *hit = ZPTLHit{nullptr, 1000000.0f, 0};
}

int zpTLGetPageRect(ZPTLine* line, ZPRect* out) {
  if (!line || !out) return 0;
  ZPRect band = line->box;
  if (const ZPQuad* galleyQuad = zpTLGetGalleyQuad(line)) {
    dvkQuadBounds(&band, galleyQuad);
    band.top = line->box.top;
    band.bottom = line->box.bottom;
  }
  // Everything is joined in the page's own space and mapped once: mapping the changed area before
  // the join would put it in the wrong place on a turned page.
  ZPRect rect = line->dirtyBox;
  if (dvkRectIsEmpty(&rect))
    rect = band;
  else
    dvkRectUnion(&rect, &rect, &band);
  for (int32_t i = 0; i < line->count; i++)
    if (ZPVisual* v = charAt(line, i)) dvkRectUnion(&rect, &rect, &v->bbox);
  dvkQuadSpaceMapRect(spaceOf(line), &rect);
  *out = rect;
  line->dirtyBox = line->fullBox;
  return 1;
}

int zpTLGetCaretPos(ZPTLine* line, int32_t index, ZPQuad* quad, int32_t* vertical, int32_t* rtl) {
  if (vertical) *vertical = 0;
  if (!line || line->count <= 0 || !line->chars) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "Line is empty");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  if (index < 0 || index > line->count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "caret pos undefined");
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPVisual* v = charAt(line, index == line->count ? line->count - 1 : index);
  if (quad) {
    *quad = v ? v->quad : ZPQuad{};
    dvkQuadSpaceMapQuad(spaceOf(line), quad);
  }
  const ZPText* first = zpVisualAsText(charAt(line, 0));
  if (vertical) *vertical = first && first->font && zpFontGetWMode(first->font) == 1 ? 1 : 0;
  if (rtl) *rtl = first && first->direction == 1 ? 1 : 0;
  return 0;
}

ZPRect* zpTLGetCharBBox(ZPTLine* line, int32_t index, ZPRect* out) {
  int32_t count = line ? line->count : 0;
  if (!out || !line || index < 0 || index > count) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpTLGetCharBBox");
    return nullptr;
  }
  if (index < count) {
    ZPVisual* v = charAt(line, index);
    if (!v) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "zpTLGetCharBBox");
      return nullptr;
    }
    *out = v->bbox;
  } else if (count == 0) {
    *out = line->box;
    out->right = out->left;
  } else {
    ZPVisual* v = charAt(line, count - 1);
    if (!v) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "zpTLGetCharBBox");
      return nullptr;
    }
    *out = v->bbox;
    out->left = out->right;
  }
  dvkQuadSpaceMapRect(spaceOf(line), out);
  return out;
}

void zpTLFindNearestLine(ZPTLHit* hit, ZPPage* page, ZPTLine* line, const ZPPoint* point, float tolerance) {
  if (!hit || !point) return;
  int64_t steps = 0;
  for (ZPTLine* l = line; l && steps < kMaxChainLines; l = l->next, steps++) {
    if (l->page != page) continue;
    if (zpTLIsAllClipped(l)) {
      char* text = zpTLDebugStr(l);
      DVKLOG("Ignoring clipped tline: %s\n", text ? text : "");
      free(text);
      continue;
    }
    if (l->count <= 0) continue;
    int32_t cls = 0;
    double distance = 0;
    rankLine(l, point, tolerance, &cls, &distance);
    if (cls > hit->cls || (cls == hit->cls && distance < hit->distance) || cls == 2) {
      hit->line = l;
      hit->cls = cls;
      hit->distance = static_cast<float>(distance);
    }
  }
}

ZPTLine* zpTLFindLineAt(ZPTLine* line, ZPPage* page, float x, float y) {
  if (!line) return nullptr;
  ZPTLHit hit;
  zpTLHitInit(&hit);
  ZPPoint point{x, y};
  // The chain's first line, by a bounded walk: a damaged chain must not hang the pointer.
  ZPTLine* first = line;
  for (int64_t steps = 0; first->prev && steps < kMaxChainLines; steps++) first = first->prev;
  zpTLFindNearestLine(&hit, page ? page : line->page, first, &point, 1.0f);
  return hit.line;
}

int32_t zpTLGetCharIndexAt(ZPTLine* line, float x, float y) {
  if (!line) return 0;
  int32_t count = line->count;
  double angle = dvkQuadAngle(&line->quad);
  ZPPoint p{x, y};
  turn(&p, angle);
  ZPRect bounds = turnedBounds(line->quad, angle);
  // Beyond the line's end the place after the last character competes with the characters: it
  // stands at the end of the line's bounds.
  int32_t best = -1;
  double bestDistance = INFINITY;
  if (p.x > bounds.right) {
    best = count;
    bestDistance = dvkPointDistance(p.x, p.y, bounds.right, (bounds.top + bounds.bottom) / 2);
  }
  for (int32_t i = 0; i < count; i++) {
    ZPVisual* v = charAt(line, i);
    if (!v || isListLabel(v)) continue;
    ZPRect r = turnedBounds(v->quad, angle);
    double d = dvkPointDistance(p.x, p.y, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  if (best < 0) best = count;
  if (best == count && count > 0 && zpTLIsBreakAt(line, count - 1)) best = count - 1;
  return best;
}

int32_t zpTLGetCaretIndexAt(ZPTLine* line, float x, float y) {
  const int32_t index = zpTLGetCharIndexAt(line, x, y);
  ZPVisual* v = charAt(line, index);
  if (!v || zpTLIsBreakAt(line, index)) return index;
  // Along the line's reading direction: its quad's angle turns it upright, and a right-to-left
  // character starts at its right edge.
  const double angle = dvkQuadAngle(&line->quad);
  ZPPoint p{x, y};
  turn(&p, angle);
  const ZPRect r = turnedBounds(v->quad, angle);
  const ZPText* t = zpVisualAsText(v);
  const bool rtl = t && t->direction == 1;
  const bool pastMiddle = rtl ? p.x < (r.left + r.right) / 2 : p.x > (r.left + r.right) / 2;
  // (A paragraph mark or line break is never passed: the character under the point is none.)
  return pastMiddle ? index + 1 : index;
}

ZPTLine* zpPageFindTextLineAt(ZPPage* page, const ZPPoint* point, float tolerance, int textPlusOnly) {
  if (!page || !point) return nullptr;
  ZPTLHit hit;
  zpTLHitInit(&hit);
  int64_t guard = 0;
  for (ZPTextGalley* g = zpPageGetGalleyList(page); g && guard < kMaxChainLines; g = g->nextGalley, guard++) {
    if (textPlusOnly && !zpGalleyIsTextPlus(g)) continue;
    if (ZPTLine* first = zpGalleyGetFirstLine(g)) zpTLFindNearestLine(&hit, page, first, point, tolerance);
  }
  return hit.cls >= 1 ? hit.line : nullptr;
}

ZPTLEnumWords* zpTLEnumWords(ZPTLine* startLine, int32_t startIndex, ZPTLine* endLine, int32_t endIndex) {
  auto* words = static_cast<ZPTLEnumWords*>(dvkCalloc(sizeof(ZPTLEnumWords), "zpTLEnumWords"));
  if (!words) return nullptr;
  words->line = startLine;
  words->index = startIndex;
  words->endLine = endLine;
  words->endIndex = endIndex;
  if (startLine && startLine == endLine && endIndex < startIndex) words->guard = startLine;
  return words;
}

int zpTLEnumWordsNext(ZPTLEnumWords* words, ichar** text, ZPTLSelect** selection) {
  if (text) *text = nullptr;
  if (selection) *selection = nullptr;
  if (!words) return 0;
  if (!words->line) return 0;  // exhausted: the reason was set when it ran out
  ZPTLSelect* word = zpTLSelectWord(words->line, words->index);
  ZPTLine* l = nullptr;
  int32_t i = 0;
  if (!word || !zpTLSelectGetEnd(word, &l, &i)) {
    free(word);
    words->reason = ZPTL_WORDS_NO_WORD;
    DVKERR(DVK_ERR_OUT_OF_RANGE, "zpTLEnumWordsNext: no word at the position");
    return 0;
  }
  // On from the word's last character: the place after it is tested too, so that a word that
  // begins the next line right after a line end without a space is not passed over.
  zpTLSelectGetEndChar(word, &l, &i);
  if (zpTLSelectGetLength(word) <= 0) {
    free(word);
    word = nullptr;
  }
  ichar* wordText = word ? zpTLSelectGetText(word) : nullptr;
  if (wordText && !wordText[0]) {
    free(wordText);
    wordText = nullptr;
  }
  bool more = false;
  for (int64_t steps = 0; steps < (kMaxChainLines << 4); steps++) {
    if (!zpTLGotoNextChar(&l, &i)) break;
    if (icharIsAlpha(zpTLGetUnichar(l, i))) {
      more = true;
      break;
    }
  }
  words->line = more ? l : nullptr;
  words->index = more ? i : 0;
  ZPTLine* at = words->line;
  if (words->guard && at != words->guard) words->guard = nullptr;
  // The guard, while kept, is the current line: a range that ends before it starts in one line
  // does not end there.
  bool guarded = words->guard != nullptr;
  bool passed = at == words->endLine ? words->index >= words->endIndex : words->endLineReached != 0;
  if (passed && !guarded && (at || words->endLineReached)) {
    words->line = nullptr;
    words->reason = ZPTL_WORDS_RANGE_END;
  } else if (!at) {
    words->reason = ZPTL_WORDS_TEXT_END;
  } else if (at == words->endLine && words->index < words->endIndex && !guarded) {
    words->endLineReached = 1;
  }
  if (text) *text = wordText;
  else free(wordText);
  if (selection) *selection = word;
  else free(word);
  return 1;
}

void zpTLEnumWordsReset(ZPTLEnumWords* words, ZPTLine* line, int32_t index) {
  if (!words) return;
  words->line = line;
  words->index = index;
  if (!line) return;
  ZPTLine* l = line;
  int32_t i = index;
  int64_t steps = 0;
  // The character at the position itself is not tested.
  while (steps++ < (kMaxChainLines << 4)) {
    if (!zpTLGotoNextChar(&l, &i)) {
      l = nullptr;
      break;
    }
    if (icharIsAlpha(zpTLGetUnichar(l, i))) break;
  }
  words->line = l;
  words->index = l ? i : 0;
}
