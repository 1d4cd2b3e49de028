// Writing the winning line-break configuration into the paragraph's text lines: binding candidate
// lines to text lines, putting the characters back, spacing by alignment, change detection and the
// paragraph's finish; also the character geometry that the search and tab layout share.
#include <algorithm>
#include <cmath>
#include <vector>

#include "content/text/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zpdocundo.h"
#include "document/zppage.h"
#include "fonts/zpfontwidths.h"
#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpfdict.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/quad.h"
#include "pdf/zpsettings.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlautofit.h"
#include "text/zptlrunaround.h"
#include "text/zptlreflow.h"
#include "text/zptljustify.h"
#include "text/zptllist.h"
#include "text/zpbidi.h"
#include "text/zptext.h"
#include "text/zptextcluster.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptljustify_internal.h"
#include "text/zptltab.h"

namespace {

// A character carries the spacing that layout applies (charSpacing, wordSpacing: what glyph
// placement uses) and the spacing of its text state (its own). Until the record keeps its own
// spacing in fields of their own, the applied fields stand for both.
template <class T>
concept KeepsOwnSpacing = requires(T t) {
  t.ownCharSpacing;
  t.ownWordSpacing;
};
float& setCharSpacing(ZPText* t) { return t->charSpacing; }
float& setWordSpacing(ZPText* t) { return t->wordSpacing; }
template <class T = ZPText>
float ownCharSpacing(const T* t) {
  if constexpr (KeepsOwnSpacing<T>) return t->ownCharSpacing;
  else return t->charSpacing;
}
template <class T = ZPText>
float ownWordSpacing(const T* t) {
  if constexpr (KeepsOwnSpacing<T>) return t->ownWordSpacing;
  else return t->wordSpacing;
}

ZPText* textAt(ZPTLine* line, int32_t i) {
  return line && line->chars && i >= 0 && i < line->count ? zpVisualAsText(line->chars[i]) : nullptr;
}

bool isControl(const ZPText* t) { return t && t->font && zpFontIsSpecial(t->font); }

int32_t codeOf(const ZPText* t) { return t ? zpTextGetCode(&t->header) : -1; }

bool isBreakMark(const ZPText* t) {
  int32_t c = codeOf(t);
  return isControl(t) && (c == ZPTL_PARA_MARK || c == ZPTL_LINE_BREAK);
}

bool isTab(const ZPText* t) { return isControl(t) && codeOf(t) == ZPTL_TAB; }

// The Unicode value layout sees: the blank marker reads as a space.
ichar unicodeOf(const ZPText* t) {
  int32_t code = codeOf(t);
  if (code == ZPTL_BLANK) return 32;
  return zpTextGetUnichar(&t->header);
}

bool fontMapsSpace(ZPFont* font) { return font && zpFontCodeToUnicode(font, 32) == 32; }

float advance(ZPText* v, float charSpacing, ZPFont* font, int32_t code, bool wordSpacing) {
  if (!v || !font) return 0;
  float w;
  if (zpTextIsShaped(v)) {
    float y = 0;
    zpClusterGetAdvance(zpTextGetClusterHead(v), &w, &y);
  } else {
    w = zpFontGetGlyphWidth(font, code, nullptr);
    if (w == 0 && (v->flags & ZPTEXT_UNICODE)) w = 1000;
  }
  if (wordSpacing && (code == ZPTL_BLANK || (code == 32 && fontMapsSpace(font)))) charSpacing += ownWordSpacing(v);
  float x = (v->fontSize != 0 ? charSpacing / v->fontSize : 0.0f) + w * font->matrix.a;
  return std::hypot(v->matrix.a * x, v->matrix.b * x);
}

ZPPoint startOf(const ZPText* t) { return ZPPoint{t->matrix.e, t->matrix.f}; }

// Places the line's characters one after another from its first character's start point.
void placeFromFirst(ZPTLine* line) {
  ZPText* first = textAt(line, 0);
  if (!first) return;
  ZPPoint pen = startOf(first);
  zpTLPlaceChars(line, 0, line->count, &pen);
}

void shiftFirstChar(ZPTLine* line, float dx) {
  ZPText* first = textAt(line, 0);
  if (!first) return;
  zpPageShiftPoint(line->page, &first->matrix.e, &first->matrix.f, dx, 0);
}

// Left edge of the line's box in the page's upright layout space.
float boxLeft(ZPTLine* line) {
  if (!line->galley) return 0;
  ZPRect r = line->galley->group.header.bbox;
  if (line->page) dvkQuadSpaceMapRect(line->page->quadSpace, &r);
  return std::min(r.left, r.right);
}

bool jcIsSpace(const JC& c) {
  if (c.value == 0 || c.value == 32 || c.value == ZPTL_BLANK) return true;
  return c.visual && isControl(c.visual);
}

bool isOwner(const JLine* l) { return !l->owner || l->owner == l; }
JLine* ownerOf(JLine* l) { return isOwner(l) ? l : l->owner; }

// Width of the line's words without the trailing spaces of the last word that holds letters and of
// any word after it; those trailing spaces go to *trailing.
float contentWidth(const JLine* line, float* trailing) {
  float all = 0, tail = 0;
  for (const JWord* w = line->wordsHead; w; w = w->next) {
    float width = 0, spaces = 0;
    bool letters = false;
    for (int32_t i = 0; i < w->length; i++) {
      width += w->chars[i].width;
      if (jcIsSpace(w->chars[i])) {
        spaces += w->chars[i].width;
      } else {
        spaces = 0;
        letters = true;
      }
    }
    all += width;
    tail = letters ? spaces : tail + width;
  }
  *trailing = tail;
  return all - tail;
}

// The paragraph's lines from the line on, through the one that ends it.
template <class Fn>
void forParaLines(ZPTLine* line, Fn fn) {
  for (ZPTLine* l = line; l; l = l->next) {
    fn(l);
    if (zpTLEndsWithParaMark(l)) break;
  }
}

void emptyLine(ZPTLine* line) {
  line->count = 0;
  if (line->charBuf) dvkBufferClear(line->charBuf);
}

bool rectsDiffer(const ZPRect& a, const ZPRect& b) {
  return std::fabs(a.left - b.left) > 0.0005f || std::fabs(a.right - b.right) > 0.0005f ||
         std::fabs(a.top - b.top) > 0.0005f || std::fabs(a.bottom - b.bottom) > 0.0005f;
}

}  // namespace

// ---- Character geometry ----------------------------------------------------------------------

float zpTextGetAdvance(ZPText* v, float charSpacing, ZPFont* font, int32_t code) {
  return advance(v, charSpacing, font, code, true);
}

float zpTextGetCodeAdvance(ZPText* v, int32_t code) { return v ? advance(v, 0, v->font, code, false) : 0.0f; }

float zpTextToTextSpace(ZPText* v, float distance) {
  if (!v) return 0;
  ZPMatrix linear = v->matrix, inverse;
  linear.e = linear.f = 0;
  if (calcInverseMatrix(&inverse, &linear) != 0) {
    dvkErrorClear();
    return 0;
  }
  float x = 0, y = 0;
  zpMatrixTransform(&x, &y, &inverse, distance, 0);
  float d = std::hypot(x, y);
  return distance < 0 ? -d : d;
}

void zpPageShiftPoint(ZPPage* page, float* x, float* y, float dx, float dy) {
  if (!x || !y) return;
  ZPPoint p{*x, *y};
  const DVKQuadSpace* space = page ? page->quadSpace : nullptr;
  dvkQuadSpaceMapPoint(space, &p);
  p.x += dx;
  p.y += dy;
  dvkQuadSpaceRotatePoint(space, &p);
  *x = p.x;
  *y = p.y;
}

// ---- Snapshots -------------------------------------------------------------------------------

ZPTLSnapshot* zpTLLayoutSnapshot(DVKChain* pool, ZPTLine* line) {
  if (!pool || !line) return nullptr;
  auto* s = static_cast<ZPTLSnapshot*>(dvkChainAlloc(pool, sizeof(ZPTLSnapshot)));
  if (!s) return nullptr;
  *s = ZPTLSnapshot{nullptr, nullptr, 0};
  if (line->count <= 0 || !line->chars) return s;
  s->visuals = static_cast<ZPText**>(dvkChainAlloc(pool, sizeof(ZPText*) * size_t(line->count)));
  s->positions = static_cast<float*>(dvkChainAlloc(pool, sizeof(float) * 2 * size_t(line->count)));
  if (!s->visuals || !s->positions) return nullptr;
  for (int32_t i = 0; i < line->count; i++) {
    ZPText* t = zpVisualAsText(line->chars[i]);
    s->visuals[i] = t;
    ZPPoint p = t ? startOf(t) : ZPPoint{0, 0};
    s->positions[2 * i] = p.x;
    s->positions[2 * i + 1] = p.y;
  }
  s->count = line->count;
  return s;
}

int zpTLLayoutChanged(ZPTLine* line, const ZPTLSnapshot* snapshot) {
  if (!line) return 0;
  if (!snapshot || line->count != snapshot->count || line->count == 0) return 1;
  for (int32_t i = 0; i < line->count; i++) {
    ZPText* now = zpVisualAsText(line->chars[i]);
    ZPText* was = snapshot->visuals[i];
    if (now != was && !(now && was && zpTextIsSoftHyphen(&now->header) && zpTextIsSoftHyphen(&was->header)))
      return 1;
    ZPPoint p = now ? startOf(now) : ZPPoint{0, 0};
    if (std::fabs(p.x - snapshot->positions[2 * i]) > 0.01f || std::fabs(p.y - snapshot->positions[2 * i + 1]) > 0.01f)
      return 1;
  }
  return 0;
}

int zpTLRestoreSnapshot(ZPTLine* line, const ZPTLSnapshot* snapshot) {
  if (!line) return 0;
  emptyLine(line);
  for (int32_t i = 0; snapshot && i < snapshot->count; i++) {
    ZPText* t = snapshot->visuals[i];
    if (!t) continue;
    if (int rc = zpTLPutCharPtr(line, line->count, &t->header)) return rc;
    t->line = line;
    t->matrix.e = snapshot->positions[2 * i];
    t->matrix.f = snapshot->positions[2 * i + 1];
    ZPMatrix m = t->matrix;
    zpTextComputeGlyphBoxes(t, &m);
  }
  return 0;
}

// ---- Set-up ----------------------------------------------------------------------------------

ZPTLine* zpTLParaLayoutStart(ZPTLine* line) {
  if (!line) return nullptr;
  ZPTLine* start = line;
  ZPTLine* before = line->prev;
  while (before && before->count == 0) {
    start = before;
    before = before->prev;
  }
  if (!before) return start;
  ZPTLine* after = before->next;
  if (before->galley && before->galley != line->galley && before->galley != after->galley) {
    // Text may flow back into the earlier box: give it a line to start on.
    if (zpGalleyAddLine(before->galley) == 0 && before->next && before->next->galley == before->galley)
      return before->next;
    dvkErrorClear();
  }
  return after;
}

int zpJustifySetupPara(ZPJustify* js, ZPTLine** first) {
  if (!js || !first || !*first) return 0;
  *first = zpTLParaLayoutStart(zpTLGetBreakFirstLine(*first));
  if (zpTLCollapseLeaders(*first) < 0) return dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
  bool justified = js->align == 'F' || js->align == 'A' || js->align == 'f';
  forParaLines(*first, [justified](ZPTLine* l) {
    for (int32_t i = 0; i < l->count; i++) {
      ZPText* t = textAt(l, i);
      if (!t) continue;
      if (!justified) {
        setWordSpacing(t) = ownWordSpacing(t);
        continue;
      }
      setWordSpacing(t) = 0;
      if (codeOf(t) == ZPTL_BLANK) setCharSpacing(t) = 0;
    }
  });
  return 0;
}

// ---- Binding ---------------------------------------------------------------------------------

namespace {

// The text from line to the end of its box goes on into the next box, and the box's lines from
// keep's successor on go to its spare list (keep is line itself, or the line before it).
int pushOn(ZPTLine* line, ZPTLine* keep) {
  if (!line || !line->galley) return 0;
  ZPTLine* end = zpGroupGetEndLine(line->galley);
  if (!end) return 0;
  if (int rc = zpGalleyPushText(line, end)) return rc;
  return keep == end ? 0 : zpGalleyDropLines(keep->next, end);
}

JLine* firstWritten(ZPJustify* js) {
  JLine* first = js->sentinel.next;
  return first && !first->wordsHead ? first->next : first;
}

// Whether the candidate line stays in the box (a line without text line stays with its run).
bool inBox(const JLine* a, const ZPTextGalley* box) { return !a->line || a->line->galley == box; }

// count empty lines before line, in line's box and at its place: the box's first line when line
// was, the same geometry; *first becomes the first of them.
int insertLinesBefore(ZPTLine* line, int32_t count, ZPTLine** first) {
  if (!line->prev) return 0;
  for (int32_t i = 0; i < count; i++) {
    if (int rc = zpTLInsertLineBefore(line)) return rc;
    if (i == 0) *first = line->prev;
  }
  if (count > 0 && line->galley && line->galley->firstLine == line) line->galley->firstLine = *first;
  return 0;
}

// Makes exactly needed empty lines of *start's box from *start on: the surplus goes, the missing
// ones follow the last empty one, or come before *start when it holds text of its own.
int fitEmptyLines(ZPTLine** start, int32_t needed) {
  ZPTLine* first = *start;
  if (!first) return 0;
  int32_t empty = 0;
  ZPTLine* lastEmpty = first;
  ZPTLine* lastUsed = first;
  for (ZPTLine* l = first; l && l->count == 0 && l->galley == first->galley && empty <= needed; l = l->next) {
    if (++empty <= needed) lastUsed = l;
    lastEmpty = l;
  }
  if (empty > needed) return zpTLRemoveEmptyLinesAfter(lastUsed);
  if (empty == 0 && first->prev) return insertLinesBefore(first, needed, start);
  if (empty < needed) return zpTLInsertLines(lastEmpty, needed - std::max(empty, 1));
  return 0;
}

}  // namespace

int zpJustifyBindLines(ZPJustify* js) {
  if (!js) return 0;
  JLine* head = js->sentinel.next;
  if (!head) return 0;
  if (head->line != js->firstLine || !head->wordsHead)
    if (int rc = pushOn(js->firstLine, js->firstLine)) return rc;
  JLine* first = firstWritten(js);
  if (!first || !first->line) return 0;
  for (JLine* a = first; a->next; a = a->next) {
    JLine* b = a->next;
    if (a->line && b->line && a->line->galley != b->line->galley && b->line != a->line->next)
      if (int rc = pushOn(a->line->next, a->line)) return rc;
  }
  // Each box's candidate lines take that box's lines: a box that already holds text (the next
  // paragraph of a linked box) gets the lines it lacks ahead of that text, never the box before.
  for (JLine* run = first; run;) {
    ZPTextGalley* box = run->line ? run->line->galley : nullptr;
    JLine* runEnd = run;
    int32_t needed = 1;
    for (JLine* a = run; a->next && inBox(a->next, box); a = a->next) {
      if (a->next->line != a->line) needed++;
      runEnd = a->next;
    }
    ZPTLine* start = run->line;
    if (int rc = fitEmptyLines(&start, needed)) return rc;
    ZPTLine* current = start;
    for (JLine* a = run;; a = a->next) {
      if (a != run && isOwner(a)) current = current ? current->next : nullptr;
      if (!current) {
        DVKERR(DVK_ERR_OUT_OF_RANGE, "zpJustifyBindLines: too few text lines");
        return DVK_ERR_OUT_OF_RANGE;
      }
      a->line = current;
      if (a == runEnd) break;
    }
    run = runEnd->next;
  }
  return 0;
}

// ---- Writing a line --------------------------------------------------------------------------

int zpJustifyWriteLine(ZPJustify* js, JLine* line) {
  if (!js || !line || !line->line || !line->wordsHead) return 0;
  ZPTLine* tl = line->line;
  JLine* owner = ownerOf(line);
  if (line == owner) {
    float lowest = owner->y;
    for (JLine* s = owner->next; s && s->owner == owner && s != owner; s = s->next) lowest = std::min(lowest, s->y);
    owner->y = lowest;
  }
  float d = owner->y;
  float x;
  if (tl->runaround && line == owner) {
    x = tl->left;
  } else {
    x = boxLeft(tl) + line->left;
    float trailing = 0;
    float width = contentWidth(line, &trailing);
    JLine* prev = line != owner && line->prev && ownerOf(line->prev) == owner ? line->prev : nullptr;
    float prevTrailing = prev ? prev->trailing : 0.0f;
    float b = 0;
    if (line->tabType == 'C') {
      line->trailing = trailing / 2;
      b = line->tabPos - line->left - width / 2 - prevTrailing;
    } else if (line->tabType == 'R') {
      line->trailing = trailing;
      b = line->right - line->left - width - prevTrailing;
    } else if (line->tabType == 'D') {
      // The decimal point on the stop; never back over the text before the tab.
      line->trailing = trailing;
      b = std::max(0.0f, line->tabPos - line->left - zpJustifyDecimalLead(line) - prevTrailing);
    }
    if (b != 0) {
      x += b;
      line->end += b;
      if (ZPText* tab = textAt(tl, tl->count - 1)) tab->tabWidth = zpTextToTextSpace(tab, b);
    }
  }
  ZPPoint at{x, d};
  if (tl->page) dvkQuadSpaceRotatePoint(tl->page->quadSpace, &at);

  JLine* next = line->next;
  bool leftSegmentNext = next && ownerOf(next) == owner && next != owner && next->tabType == 'L';
  ZPDict* stop = js->attribs ? zpStyleGetNextTab(js->attribs, line->end) : nullptr;
  // Whether the line changed is decided after spacing, against its snapshot, not by the appends.
  uint8_t repaint = tl->needsRepaint;
  bool first = true;
  for (JWord* w = line->wordsHead; w; w = w->next) {
    for (int32_t i = 0; i < w->length; i++) {
      ZPText* t = w->chars[i].visual;
      if (!t) continue;
      if (int rc = zpTLPutCharPtr(tl, tl->count, &t->header)) return rc;
      t->line = tl;
      t->matrix.f = at.y;
      if (first) t->matrix.e = at.x;
      first = false;
      if (isTab(t)) {
        t->tabWidth = leftSegmentNext ? zpTextToTextSpace(t, next->left - line->end) : 0.0f;
        if (stop && !zpStyleGetTabInheritsFID(stop) && t->textAttribs) zpDictRemove(t->textAttribs, zpNameIntern("FID"));
      } else {
        t->tabWidth = 0;
      }
    }
  }
  tl->needsRepaint = repaint;
  tl->baseline = d;
  tl->start.y = at.y;
  if (line == owner) tl->start.x = at.x;
  tl->hasTabTrailers = uint8_t(line->tabPushed ? 1 : 0);

  if (line->hyphenated) {
    uint8_t reflow = tl->needsReflow;
    if (int rc = zpTLAppendHyphen(tl, js->fontCallback, js->callbackData)) return rc;
    tl->needsRepaint = repaint;
    tl->needsReflow = reflow;
    ZPText* hyphen = textAt(tl, tl->count - 1);
    for (JWord* w = line->wordsHead; hyphen && w; w = w->next)
      for (int32_t i = 0; i < w->length; i++)
        if (!w->chars[i].visual && w->chars[i].value != 0)
          w->chars[i].width = zpTextGetAdvance(hyphen, ownCharSpacing(hyphen), hyphen->font, codeOf(hyphen));
  }
  return 0;
}

// ---- Spacing ---------------------------------------------------------------------------------

void zpJustifySetExtras(ZPJustify* js, JLine* line, float letterExtra, float wordExtra) {
  if (!js || !line || !line->line) return;
  ZPTLine* tl = line->line;
  int32_t n = tl->count;
  if (n == 0) return;
  int32_t i = 0;
  for (; i < n - 1; i++) {
    if (isBreakMark(textAt(tl, i + 1))) break;
    ZPText* t = textAt(tl, i);
    if (!t) continue;
    int32_t c = codeOf(t);
    float size = t->fontSize;
    if (unicodeOf(t) != 32) {
      setWordSpacing(t) = 0;
      setCharSpacing(t) = zpTextToTextSpace(t, letterExtra) * size + ownCharSpacing(t);
    } else if (c == 32 || c == ZPTL_BLANK) {
      float own = ownCharSpacing(t);
      setWordSpacing(t) = zpTextToTextSpace(t, wordExtra) * size + ownWordSpacing(t);
      setCharSpacing(t) = own;
    } else {
      // Word spacing applies only to code 32: the word extra goes into the character spacing.
      setCharSpacing(t) = zpTextToTextSpace(t, wordExtra) * size + ownCharSpacing(t) + ownWordSpacing(t);
    }
  }
  if (ZPText* stop = textAt(tl, i)) {
    setCharSpacing(stop) = 0;
    setWordSpacing(stop) = 0;
  }
  if (line == js->sentinel.next && (js->align == 'f' || (js->align == 'A' && js->rtl)))
    shiftFirstChar(tl, -js->firstIndent);
  placeFromFirst(tl);
  zpTLMeasureLine(tl);
}

void zpJustifyApplySpacing(ZPJustify* js, JLine* line) {
  if (!js || !line || !line->line) return;
  float h = 0, x = 0;
  double letterRatio = 1, wordRatio = 1;
  zpJustifySpacing(js, line, &h, &x, &letterRatio, &wordRatio);
  line->line->fitFailed = uint8_t(letterRatio < 0.9 || wordRatio < 0.6 ? 1 : 0);
  zpJustifySetExtras(js, line, h, x);
}

namespace {

void naturalSpacing(int align, ZPTLine* line) {
  bool justified = align == 'F' || align == 'f';
  for (int32_t i = 0; i < line->count; i++) {
    ZPText* t = textAt(line, i);
    if (!t) continue;
    setCharSpacing(t) = ownCharSpacing(t);
    int32_t c = codeOf(t);
    if (justified) setWordSpacing(t) = 0;
    else if (c == 32) setWordSpacing(t) = fontMapsSpace(t->font) ? ownWordSpacing(t) : 0.0f;
    else if (c == ZPTL_BLANK) setWordSpacing(t) = ownWordSpacing(t);
  }
}

}  // namespace

void zpJustifyNaturalSpacing(int align, ZPTLine* line) {
  if (!line) return;
  naturalSpacing(align, line);
  placeFromFirst(line);
}

void zpJustifyShiftLine(ZPJustify* js, JLine* line, float divisor) {
  if (!js || !line || !line->line || divisor == 0) return;
  ZPTLine* tl = line->line;
  float end = line->end;
  for (int32_t i = tl->count - 1; i >= 0; i--) {
    ZPText* t = textAt(tl, i);
    if (!t) continue;
    ichar u = unicodeOf(t);
    int32_t c = codeOf(t);
    if (isControl(t)) {
      // A blank marker standing for the producer's line-end space takes no room at the edge.
      if (u == 32) end -= zpTextGetAdvance(t, ownCharSpacing(t), t->font, c);
      continue;
    }
    if (u > 32) {
      end -= advance(t, ownCharSpacing(t), t->font, c, true) - advance(t, 0, t->font, c, true);
      break;
    }
    if (u == 32) {
      end -= zpTextGetAdvance(t, ownCharSpacing(t), t->font, c);
      continue;
    }
    if (!zpTextIsBlank(&t->header)) break;
  }
  float shift = (line->right - end) / divisor;
  if (shift < 0 && tl->fitState == 0) shift = 0;
  if (js->rtl && zpTLGetParaFirstLine(tl) == tl) shift -= js->firstIndent / divisor;
  naturalSpacing('L', tl);
  shiftFirstChar(tl, shift);
  placeFromFirst(tl);
}

void zpJustifySpaceLine(ZPJustify* js, JLine* line) {
  if (!js || !line || !line->line) return;
  ZPTLine* tl = line->line;
  bool squeezed = (line->wordRatio < 1 && line->letterRatio <= 1) || (line->wordRatio <= 1 && line->letterRatio < 0.99);
  if (!js->overflowed && squeezed) {
    zpJustifyApplySpacing(js, line);
    return;
  }
  switch (js->align) {
    case 'F':
    case 'A':
    case 'f': {
      bool more = line->next && line->next->wordsHead;
      if (tl->fitState != 0 || more) {
        if (zpTLEndsWithLineBreak(tl)) zpJustifyNaturalSpacing(js->align, tl);
        else zpJustifyApplySpacing(js, line);
      } else if (js->align == 'A') {
        zpJustifyApplySpacing(js, line);
      } else if (js->align == 'f') {
        zpJustifyShiftLine(js, line, 1);
      } else {
        zpJustifyNaturalSpacing('F', tl);
      }
      return;
    }
    case 'R': zpJustifyShiftLine(js, line, 1); return;
    case 'C': zpJustifyShiftLine(js, line, 2); return;
    default: zpJustifyNaturalSpacing(js->align, tl); return;
  }
}

// ---- The whole configuration -----------------------------------------------------------------

namespace {

bool usedByCandidate(ZPJustify* js, ZPTLine* l) {
  for (JLine* a = js->sentinel.next; a; a = a->next)
    if (a->line == l) return true;
  return false;
}

// A failure between emptying the paragraph's lines and writing them all must not lose characters:
// every line goes back to its snapshot, and lines that had none are emptied.
void restoreLines(ZPJustify* js) {
  ZPTLine* start = js->firstLine ? zpTLGetFirstLine(js->firstLine) : nullptr;
  for (ZPTLine* l = start; l; l = l->next)
    if (l->cache) zpTLRestoreSnapshot(l, static_cast<ZPTLSnapshot*>(l->cache));
    else if (usedByCandidate(js, l)) emptyLine(l);
}

void clearCaches(ZPJustify* js) {
  ZPTLine* start = js->firstLine ? zpTLGetFirstLine(js->firstLine) : nullptr;
  for (ZPTLine* l = start; l; l = l->next) l->cache = nullptr;
}

int writeAll(ZPJustify* js) {
  if (int rc = zpJustifyBindLines(js)) return rc;
  for (JLine* l = firstWritten(js); l; l = l->next) {
    if (int rc = zpJustifyWriteLine(js, l)) return rc;
    ZPTLine* tl = l->line;
    bool lastSegment = !l->next || l->next->line != tl;
    if (!lastSegment || !tl || tl->count == 0) continue;
    zpJustifySpaceLine(js, l);
    if (zpTLLayoutChanged(tl, static_cast<ZPTLSnapshot*>(tl->cache))) {
      tl->needsRepaint = 1;
      tl->needsReflow = 1;
    }
    // Measured even when its characters stand where they stood: an earlier pass may have put them
    // there without measuring the line, and a stale quad reads as a line outside its box.
    zpTLMeasureLine(tl);
  }
  return 0;
}

}  // namespace

int zpJustifyWriteConfig(ZPJustify* js) {
  if (!js || !js->sentinel.next) return 0;
  if (int rc = writeAll(js)) {
    restoreLines(js);
    clearCaches(js);
    return rc;
  }
  clearCaches(js);
  JLine* first = js->sentinel.next;
  js->firstLine = first->line && first->line->count == 0 && first->next ? first->next->line : first->line;
  zpGalleyReorderVisuals(js->firstLine);
  if (js->overflowed && js->firstLine) zpGalleyRecalcBounds(js->firstLine->galley);
  return 0;
}

// ---- Finishing the paragraph -----------------------------------------------------------------

float zpTLParaMarkSize(ZPTLine* line) {
  float largest = 0;
  for (int32_t i = 0; line && i + 1 < line->count; i++) {
    ZPText* t = textAt(line, i);
    if (!t || (t->flags & ZPTEXT_LIST_LABEL)) continue;
    largest = std::max(largest, zpCharGetFontSize(t, zpTextGetFontSize(&t->header)));
  }
  return largest;
}

void zpTLFitParaMark(ZPTLine* line) {
  if (!line || line->count == 0) return;
  ZPText* mark = textAt(line, line->count - 1);
  float size = zpTLParaMarkSize(line);
  if (!mark || size == 0) return;
  // A mark read from page content may carry its size in its matrix (set at a font size of 1): its
  // nominal size then moves by the factor its shown size needs, never to the text's size itself.
  const float shown = zpCharGetFontSize(mark, zpTextGetFontSize(&mark->header));
  const float nominal = zpTextGetNominalSize(mark);
  const float target = shown > 0 && nominal > 0 ? size * nominal / shown : size;
  if (zpCharSetSizeUndoable(mark, line, target) != 0) return;
  ZPPoint pen = startOf(mark);
  zpTLPlaceChars(line, line->count - 1, line->count, &pen);
}

ZPTLine* zpJustifyFinishPara(ZPJustify* js) {
  if (!js) return nullptr;
  ZPTLine* last = js->firstLine;
  for (ZPTLine* l = js->firstLine; l; l = l->next) {
    last = l;
    if (isBreakMark(textAt(l, l->count - 1))) zpTLFitParaMark(l);
    if (zpTLEndsWithParaMark(l)) break;
  }
  return last;
}

// ---- Left, right and centre ------------------------------------------------------------------

int zpTLLayoutParaAligned(ZPJustify* js, ZPTLine** first) {
  if (!js || !first || !*first) {
    DVKERR(DVK_ERR_INVALID_ARG, "zpTLLayoutParaAligned");
    return DVK_ERR_INVALID_ARG;
  }
  if (int rc = zpJustifySetupPara(js, first)) return rc;
  ZPJustify saved = *js;
  ZPTLine* line = *first;
  int32_t fitState = line->fitState;
  int rc = zpJustifyRun(js, line);
  if (rc == 0 && fitState != 0 && line->galley) {
    ZPTextGalley* box = line->galley;
    ZPRect before = box->group.header.bbox;
    int widened = zpGalleyFitColumn(box, 15);
    zpGalleyClipToPage(box, line->page);
    dvkErrorClear();
    if (widened == 1 || rectsDiffer(before, box->group.header.bbox)) {
      *js = saved;
      line->fitState = 0;
      rc = zpJustifyRun(js, line);
      line->fitState = fitState;
      ZPRect bounds = box->group.header.bbox;
      dvkRectUnionNonEmpty(&line->dirtyBox, &line->dirtyBox, &bounds);
    }
  }
  if (rc) return rc;
  if (int leaders = zpTLApplyTabLeaders(js->firstLine)) return leaders;
  *first = zpJustifyFinishPara(js);
  return 0;
}
