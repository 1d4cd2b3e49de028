// Bidirectional text over ICU's algorithm (ubidi). Paragraph texts are built with exactly one UTF-16
// unit per character, so that every offset ICU gives is a character index of the lines.
#include "text/zpbidi.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "fonts/zpglyphoutline.h"
#include "content/zpgroup.h"
#include "content/text/zptextlayout.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "text/zppagetext.h"
#include "text/zptlchars.h"
#include "content/zptextvisual.h"
#include "fonts/zprawfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpparsecontext.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "text/zpshaping.h"
#include "text/zptext.h"
#include "text/zptextcluster.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptlstyle.h"

namespace {

// Walks over lines and galleys stop here: a chain that loops never ends otherwise.
constexpr size_t kMaxWalk = size_t(1) << 22;

bool endsParagraph(ZPTLine* line) { return line->count > 0 && zpTLIsParaMarkAt(line, line->count - 1); }
bool endsBreak(ZPTLine* line) { return line->count > 0 && zpTLIsBreakAt(line, line->count - 1); }

// The lines of the paragraph that starts at first, up to the one that ends it (or the chain).
std::vector<ZPTLine*> paraLines(ZPTLine* first) {
  std::vector<ZPTLine*> lines;
  for (ZPTLine* l = first; l && lines.size() < kMaxWalk; l = l->next) {
    lines.push_back(l);
    if (endsParagraph(l)) break;
  }
  return lines;
}

ZPText* textAt(ZPTLine* line, int32_t i) {
  return i >= 0 && i < line->count && line->chars ? zpVisualAsText(line->chars[i]) : nullptr;
}

int32_t firstCode(const ZPText* t) { return t && t->chars && t->chars->count > 0 ? t->chars->chars[0].code : -1; }

// The one unit that stands for a character in a paragraph text. Layout marks get the Unicode
// characters of the same class (a paragraph mark ends the paragraph, a line break is white space).
UChar unitAt(ZPTLine* line, int32_t i) {
  if (zpTLIsControlChar(line, i)) {
    switch (firstCode(textAt(line, i))) {
      case ZPTL_PARA_MARK:
      case ZPTL_PROVISIONAL_MARK:
        return 0x2029;
      case ZPTL_LINE_BREAK:
        return 0x2028;
      case ZPTL_TAB:
        return 9;
      default:
        return 0xFFFC;
    }
  }
  ichar u = zpTLGetUnichar(line, i);
  return u ? UChar(u) : UChar(0xFFFC);
}

// The paragraph's lines and text; an empty text when it would not fit ICU's 32-bit lengths.
struct ParaText {
  std::vector<ZPTLine*> lines;
  std::vector<UChar> text;
};

ParaText paraText(ZPTLine* first) {
  ParaText p;
  p.lines = paraLines(first);
  size_t total = 0;
  for (ZPTLine* l : p.lines) total += size_t(std::max(l->count, 0));
  if (total >= size_t(std::numeric_limits<int32_t>::max() / 2)) return p;
  p.text.reserve(total + 1);
  for (ZPTLine* l : p.lines)
    for (int32_t i = 0; i < l->count; i++) p.text.push_back(unitAt(l, i));
  return p;
}

struct BidiCloser {
  void operator()(UBiDi* b) const {
    if (b) ubidi_close(b);
  }
};
using UBiDiPtr = std::unique_ptr<UBiDi, BidiCloser>;
struct ZPBidiCloser {
  void operator()(ZPBidi* b) const { zpBidiClose(b); }
};
using ZPBidiPtr = std::unique_ptr<ZPBidi, ZPBidiCloser>;

// A bidi object for the text (read in place: the text must outlive it). Inverse: the text stands in
// display order and the runs give reading order. The paragraph level is ICU's default (from the
// first strong character) unless one is given.
UBiDiPtr openUnits(const UChar* text, int32_t length, bool inverse, UBiDiLevel level = UBIDI_DEFAULT_LTR) {
  if (!text || length <= 0) return nullptr;
  UErrorCode err = U_ZERO_ERROR;
  UBiDiPtr b(ubidi_openSized(length, 0, &err));
  if (!b || U_FAILURE(err)) {
    dvkTrace(__FILE__, __LINE__, "Failed to ubidi_openSized\n");
    return nullptr;
  }
  if (inverse) ubidi_setReorderingMode(b.get(), UBIDI_REORDER_INVERSE_LIKE_DIRECT);
  ubidi_setPara(b.get(), text, length, level, nullptr, &err);
  if (U_FAILURE(err)) return nullptr;
  return b;
}

UBiDiPtr openLineObject() {
  UErrorCode err = U_ZERO_ERROR;
  UBiDiPtr b(ubidi_openSized(0, 0, &err));
  if (U_FAILURE(err)) return nullptr;
  return b;
}

// Calls fn(line, lineObject) for every line of the paragraph whose range lies inside the text and
// that ICU accepts; fn returns false to stop.
template <typename Fn>
void forLineObjects(UBiDi* para, const ParaText& p, Fn fn) {
  UBiDiPtr lineObj = openLineObject();
  if (!lineObj) return;
  int32_t length = int32_t(p.text.size());
  int32_t s = 0;
  for (size_t k = 0; k < p.lines.size(); k++) {
    ZPTLine* l = p.lines[k];
    int32_t e = s + l->count;
    if (e > length) break;
    if (l->count > 0) {
      UErrorCode err = U_ZERO_ERROR;
      ubidi_setLine(para, s, e, lineObj.get(), &err);
      if (U_SUCCESS(err) && !fn(l, lineObj.get(), e >= length)) break;
    }
    s = e;
  }
}

// Base direction of the paragraph at first: 1 right to left, 0 left to right, -1 when ICU cannot say.
int paraBase(ZPTLine* first) {
  ZPBidiPtr b(zpTLBidiOpen(first));
  if (!b) return -1;
  return ubidi_getParaLevel(b->ubidi) & 1;
}

// ---- Moving characters horizontally ----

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
    ZPText* t = textAt(line, i);
    if (!laidOut(t) || t->direction != 1) {
      i++;
      continue;
    }
    int32_t j = i;
    while (j + 1 < line->count) {
      ZPText* n = textAt(line, j + 1);
      if (!laidOut(n) || n->direction != 1) break;
      j++;
    }
    float x0 = startX(t);
    float x1 = endX(textAt(line, j));
    for (int32_t k = i; k <= j; k++) {
      ZPText* c = textAt(line, k);
      moveCharX(c, x1 - (endX(c) - x0) - startX(c));
    }
    i = j + 1;
  }
}

// Mirrors a line of a right-to-left paragraph across its extent: a run that ended at distance D from
// the left edge starts at distance D from the right edge (the last visible character's end). Each
// right-to-left character is a run of its own; left-to-right characters keep their order.
void mirrorRtlLine(ZPTLine* line) {
  ZPText* f = textAt(line, 0);
  if (!laidOut(f)) return;
  float left = startX(f);
  float right = endX(f);
  for (int32_t k = line->count - 1; k >= 1; k--) {
    ZPText* t = textAt(line, k);
    if (laidOut(t) && !icharIsSpace(zpTLGetUnichar(line, k))) {
      right = endX(t);
      break;
    }
  }
  for (int32_t i = 0; i < line->count;) {
    ZPText* t = textAt(line, i);
    if (!laidOut(t)) {
      i++;
      continue;
    }
    int32_t j = i;
    if (t->direction != 1)
      while (j + 1 < line->count) {
        ZPText* n = textAt(line, j + 1);
        if (!laidOut(n) || n->direction != t->direction) break;
        j++;
      }
    float dx = right - (endX(textAt(line, j)) - left) - startX(t);
    for (int32_t k = i; k <= j; k++) moveCharX(textAt(line, k), dx);
    i = j + 1;
  }
}

// ---- Visual sort ----

struct SortKey {
  ZPVisual* v;
  float x;
  int lrm;
  int32_t index;
};

bool visuallyBefore(const SortKey& a, const SortKey& b) {
  if (a.x != b.x) return a.x < b.x;
  if (a.lrm != b.lrm) return a.lrm > b.lrm;
  return a.index > b.index;
}

SortKey keyOf(ZPTLine* line, ZPVisual* v, int32_t pos) {
  SortKey k{v, std::numeric_limits<float>::infinity(), 0, -1};
  if (!v) return k;
  k.index = v->pageIndex;
  const ZPText* t = zpVisualAsText(v);
  float x = laidOut(t) ? startX(t) : v->bbox.left;
  if (!std::isnan(x)) k.x = x;
  ichar u = 0;
  if (line && pos < line->count && line->chars && line->chars[pos] == v)
    u = zpTLGetUnichar(line, pos);
  else if (t && (t->flags & ZPTEXT_UNICODE))
    u = ichar(firstCode(t));
  k.lrm = u == ZP_BIDI_LRM || (t && firstCode(t) == ZP_BIDI_LRM) ? 1 : 0;
  return k;
}

// ---- Display-list moves ----

// Where an unlinked character stood, to put it back.
struct Place {
  ZPVisual* v;
  ZPVisual* prev;
  bool firstChild;
};

void restorePlaces(ZPPage* page, const std::vector<Place>& places) {
  for (auto it = places.rbegin(); it != places.rend(); ++it) {
    if (it->firstChild)
      zpGroupInsertFirstChild(it->prev, it->v);
    else if (it->prev)
      zpPageInsertVisualAfter(page, it->prev, it->v);
  }
}

// ---- Blanks ----

// The character's glyph exists and draws nothing. Layout marks are not glyphs: never empty.
bool emptyGlyph(ZPTLine* line, int32_t i) {
  const ZPText* t = textAt(line, i);
  if (!t || !t->chars || t->chars->count == 0 || zpTLIsControlChar(line, i)) return false;
  zpFontGetRawFont(t->font, nullptr);  // the glyph is asked of the font's program, read on first use
  return zpCharHasPath(t->font, t->chars->chars[0].code, (t->flags & ZPTEXT_UNICODE) ? 1 : 0) == ZPGLYPH_NO_OUTLINE;
}

bool isTabAt(ZPTLine* line, int32_t i) {
  return zpTLIsControlChar(line, i) ? firstCode(textAt(line, i)) == ZPTL_TAB : zpTLGetUnichar(line, i) == 9;
}

bool pageIsLoaded(ZPPage* page) {
  ZPDoc* doc = page ? page->doc : nullptr;
  return doc && doc->pages && page->index >= 0 && page->index < doc->pageCount && doc->pages[page->index] == page;
}

}  // namespace

// ---- Direction queries -------------------------------------------------------------------------

ZPBidi* zpBidiOpen(const ichar* text) {
  if (!text || !text[0]) return nullptr;
  size_t n = 0;
  while (text[n] && n < size_t(std::numeric_limits<int32_t>::max() / 2)) n++;
  auto* b = static_cast<ZPBidi*>(dvkMalloc(sizeof(ZPBidi), "zpBidiOpen"));
  if (!b) return nullptr;
  b->length = int32_t(n);
  b->text = static_cast<ichar*>(dvkMalloc((n + 1) * sizeof(ichar), "zpBidiOpen"));
  if (!b->text) {
    free(b);
    return nullptr;
  }
  memcpy(b->text, text, n * sizeof(ichar));
  b->text[n] = 0;
  b->ubidi = openUnits(reinterpret_cast<const UChar*>(b->text), b->length, false).release();
  if (!b->ubidi) {
    free(b->text);
    free(b);
    return nullptr;
  }
  return b;
}

void zpBidiClose(ZPBidi* bidi) {
  if (!bidi) return;
  if (bidi->ubidi) ubidi_close(bidi->ubidi);
  free(bidi->text);
  free(bidi);
}

int zpBidiGetDirection(const ichar* text) {
  if (!zpGetBidi()) return ZP_BIDI_LTR;
  ZPBidiPtr b(zpBidiOpen(text));
  if (!b) return ZP_BIDI_NO_OBJECT;
  return int(ubidi_getDirection(b->ubidi));
}

int zpBidiIsLeftToRight(const ichar* text) { return zpBidiGetDirection(text) == ZP_BIDI_LTR ? 1 : 0; }

ZPBidi* zpTLBidiOpen(ZPTLine* line) {
  if (!line || line->count < 2) return nullptr;
  ParaText p = paraText(zpTLGetParaFirstLine(line));
  if (p.text.empty()) return nullptr;
  p.text.push_back(0);
  return zpBidiOpen(reinterpret_cast<const ichar*>(p.text.data()));
}

int zpTLGetParaDirection(ZPTLine* line) {
  if (!zpGetBidi() || !line || line->count <= 0) return ZP_BIDI_LTR;
  ZPBidiPtr b(zpTLBidiOpen(line));
  if (!b) return ZP_BIDI_NO_OBJECT;
  return int(ubidi_getDirection(b->ubidi));
}

int zpTLIsParaRTL(ZPTLine* line) {
  if (!zpGetBidi() || !line || line->count <= 0) return 0;
  return paraBase(line) == 1 ? 1 : 0;
}

int zpTLChainHasRTL(ZPTLine* line) {
  size_t steps = 0;
  for (ZPTLine* l = line; l && steps++ < kMaxWalk; l = l->next)
    for (int32_t i = 0; i < l->count; i++)
      if (const ZPText* t = textAt(l, i); t && t->direction == 1) return 1;
  return 0;
}

// ---- Alignment ---------------------------------------------------------------------------------

int zpTLGetDisplayAlign(ZPTLine* line) {
  switch (zpTLGetParaAlign(line)) {
    case 'C':
      return 'C';
    case 'R':
    case 'f':
      return 'R';
    case 'A':
      return zpTLChainHasRTL(zpTLGetFirstLine(line)) ? 'R' : 'L';
    default:
      return 'L';
  }
}

int zpTLSetAlignFlipIndents(ZPTLine* line, int code) {
  if (int rc = zpTLSetParaAlign(line, code)) return rc;
  float start = zpTLGetParaReal(line, "StartIndent");
  float end = zpTLGetParaReal(line, "EndIndent");
  if (start == 0 || end != 0) return 0;
  dvkTrace(__FILE__, __LINE__, "Flipping left/right indents on BIDI [%s]\n", "");
  if (int rc = zpTLSetParaRealAttr(line, "EndIndent", start)) return rc;
  return zpTLSetParaRealAttr(line, "StartIndent", 0);
}

int zpTLMirrorAlignForRTL(ZPTLine* line) {
  if (!zpTLIsParaRTL(line)) return 0;
  switch (zpTLGetParaAlign(line)) {
    case 'L':
      return zpTLSetAlignFlipIndents(line, 'R');
    case 'F':
      return zpTLSetAlignFlipIndents(line, 'f');
    default:
      return 0;
  }
}

// ---- Reflow: levels and layout -----------------------------------------------------------------

int zpBidiSetParaLevels(ZPTLine* first) {
  if (!first) return 0;
  if (!zpGetBidi()) {
    for (ZPTLine* l : paraLines(first))
      for (int32_t i = 0; i < l->count; i++)
        if (ZPText* t = textAt(l, i)) t->direction = 0;
    return 0;
  }
  ParaText p = paraText(first);
  UBiDiPtr para = openUnits(p.text.data(), int32_t(p.text.size()), false);
  if (!para) return 0;
  forLineObjects(para.get(), p, [](ZPTLine* l, UBiDi* lineObj, bool) {
    if (ubidi_getDirection(lineObj) == UBIDI_LTR) {
      for (int32_t i = 0; i < l->count; i++)
        if (ZPText* t = textAt(l, i)) t->direction = 0;
      return true;
    }
    UErrorCode err = U_ZERO_ERROR;
    int32_t runs = ubidi_countRuns(lineObj, &err);
    if (U_FAILURE(err)) return true;
    for (int32_t r = 0; r < runs; r++) {
      int32_t start = 0, length = 0;
      uint8_t dir = ubidi_getVisualRun(lineObj, r, &start, &length) == UBIDI_RTL ? 1 : 0;
      for (int32_t i = std::max(start, 0); i < start + length && i < l->count; i++)
        if (ZPText* t = textAt(l, i)) t->direction = dir;
    }
    return true;
  });
  return 0;
}

ZPTLine* zpBidiLayoutParaLines(ZPTLine* first) {
  if (!first) return nullptr;
  std::vector<ZPTLine*> lines = paraLines(first);
  bool rtl = zpGetBidi() && first->count > 0 && paraBase(first) == 1;
  for (ZPTLine* l : lines) rtl ? mirrorRtlLine(l) : mirrorRtlRuns(l);
  return first;
}

// ---- Reading order -----------------------------------------------------------------------------

void zpTLNumberParaChars(ZPTLine* line) {
  int32_t n = 0;
  size_t steps = 0;
  for (ZPTLine* l = line; l && steps++ < kMaxWalk; l = l->next) {
    for (int32_t i = 0; i < l->count; i++)
      if (l->chars[i]) l->chars[i]->pageIndex = int16_t(std::min(n++, int32_t(INT16_MAX)));
    if (endsBreak(l)) break;
  }
}

int zpBidiRenderLine(UBiDi* lineBidi, ZPTLine* line) {
  if (!lineBidi || !line || line->count <= 0 || ubidi_getDirection(lineBidi) == UBIDI_LTR) return 0;
  UErrorCode err = U_ZERO_ERROR;
  int32_t runs = ubidi_countRuns(lineBidi, &err);
  if (U_FAILURE(err) || runs <= 0) return 0;
  int32_t count = line->count;
  auto* order = static_cast<ZPVisual**>(dvkMalloc(size_t(count) * sizeof(ZPVisual*), "renderLine"));
  if (!order) return 0;
  std::vector<uint8_t> dirs(size_t(count), 0);
  int32_t m = 0;
  for (int32_t r = 0; r < runs; r++) {
    int32_t start = 0, length = 0;
    bool rtl = ubidi_getVisualRun(lineBidi, r, &start, &length) == UBIDI_RTL;
    if (start < 0 || length < 0 || length > count - start || length > count - m) {
      free(order);
      return 0;
    }
    for (int32_t k = 0; k < length; k++) {
      order[m] = line->chars[rtl ? start + length - 1 - k : start + k];
      dirs[size_t(m++)] = rtl ? 1 : 0;
    }
  }
  if (m != count) {  // the runs must cover the line exactly
    free(order);
    return 0;
  }
  memcpy(line->chars, order, size_t(count) * sizeof(ZPVisual*));
  free(order);
  for (int32_t i = 0; i < count; i++)
    if (ZPText* t = textAt(line, i)) t->direction = dirs[size_t(i)];
  // Paragraph marks and line breaks end the line whatever the order of its text.
  for (int32_t i = 0; i + 1 < line->count; i++) {
    int32_t code = zpTLIsControlChar(line, i) ? firstCode(textAt(line, i)) : -1;
    if (code != ZPTL_PARA_MARK && code != ZPTL_LINE_BREAK) continue;
    ZPVisual* mark = line->chars[i];
    memmove(line->chars + i, line->chars + i + 1, size_t(line->count - 1 - i) * sizeof(ZPVisual*));
    line->chars[line->count - 1] = mark;
  }
  return 1;
}

void zpTLMirrorChars(ZPTLine* line) {
  if (!line) return;
  for (int32_t i = 0; i < line->count; i++) {
    ZPText* t = textAt(line, i);
    if (!t || t->direction != 1 || !t->chars || t->chars->count != 1 || zpTLIsControlChar(line, i)) continue;
    ichar u = zpTLGetUnichar(line, i);
    UChar32 m = u_charMirror(u);
    if (m == UChar32(u) || m > 0xFFFF) continue;
    zpFontGetRawFont(t->font, nullptr);  // the font's program says whether it shows the mirror
    int32_t code = zpFontUnicodeToCode(t->font, ichar(m), 0);
    if (code >= 0 && code <= 0xFFFF) t->chars->chars[0].code = uint16_t(code);
  }
}

void zpTLMoveLeadingSpaceToEnd(ZPTLine* line) {
  if (!line || line->count < 2 || zpTLGetUnichar(line, 0) != 32) return;
  int32_t last = line->count - 1;
  if (zpTLGetUnichar(line, last) == 32 || zpTLIsControlChar(line, last)) return;
  ZPVisual* space = zpTLTakeCharPtr(line, 0);
  if (!space) return;
  if (zpTLPutCharPtr(line, line->count, space)) {
    zpTLPutCharPtr(line, 0, space);  // no room: the space stays where it was
    return;
  }
  ZPText* t = zpVisualAsText(space);
  ZPText* ref = textAt(line, zpTLGetEndMostChar(line, 1));
  if (!t || !ref || ref == t) return;
  ZPMatrix m = ref->matrix;
  m.e -= t->header.quad.pt[3].x - t->header.quad.pt[0].x;
  zpTextComputeGlyphBoxes(t, &m);
}

void zpTLPlaceBreakMarksRTL(ZPTLine* first) {
  for (ZPTLine* l : paraLines(first)) {
    if (l->count < 2 || !endsBreak(l)) continue;
    ZPText* mark = textAt(l, l->count - 1);
    ZPText* ref = textAt(l, zpTLGetEndMostChar(l, 1));
    if (!mark || !ref || ref == mark) continue;
    float width = laidOut(mark) ? endX(mark) - startX(mark) : mark->header.quad.pt[3].x - mark->header.quad.pt[0].x;
    if (!std::isfinite(width)) continue;
    ZPMatrix m = ref->matrix;
    m.e -= 1.5f * width;
    zpTextComputeGlyphBoxes(mark, &m);
    zpTLMeasureLine(l);
  }
}

int zpTLFixRTLDiacritics(ZPTLine* first) {
  for (ZPTLine* l : paraLines(first))
    for (int32_t i = 0; i < l->count; i++) {
      const ZPText* t = textAt(l, i);
      // A raised right-to-left diacritic sits where its shaped glyph's offset puts it: spacing and
      // kerning left from an earlier layout would move it off its base, here and in what follows.
      if (t && zpTextIsShaped(t) && t->direction == 1 && t->rise > 0 && icharIsDiacritic(zpTLGetUnichar(l, i))) {
        zpTLResetSpacing(l, nullptr);
        return 0;
      }
    }
  return 0;
}

void zpTLMarkParaBidiPending(ZPTLine* line) {
  for (ZPTLine* l : paraLines(line)) l->bidiPending = 1;
}

int zpBidiParaToLogical(ZPTLine* first) {
  if (!zpGetBidi() || !first || first->count <= 0 || first->bidiPending == 1) return 0;
  int rc = 0;
  if (zpTLGetParaDirection(first) != ZP_BIDI_LTR) {
    ParaText p = paraText(first);
    int32_t length = int32_t(p.text.size());
    bool rtlBase = length > 0 && ubidi_getBaseDirection(p.text.data(), length) == UBIDI_RTL;
    // The paragraph runs the way its first strong character does, as every other question here
    // answers. Left to ICU, inverse reordering would take the direction from the text's right end,
    // and "abc" followed by a Hebrew word would read as a right-to-left paragraph that starts with
    // the Hebrew word.
    UBiDiPtr para = openUnits(p.text.data(), length, true, rtlBase ? 1 : 0);
    if (para) {
      zpTLNumberParaChars(first);
      forLineObjects(para.get(), p, [&](ZPTLine* l, UBiDi* lineObj, bool last) {
        zpBidiRenderLine(lineObj, l);
        if (last) return false;
        if (rtlBase) zpTLMoveLeadingSpaceToEnd(l);
        return true;
      });
      for (ZPTLine* l : p.lines) zpTLMirrorChars(l);
      zpTLMarkParaBidiPending(first);
      // The reordered characters are shaped anew (a paragraph that ICU cannot handle is as it was).
      if ((rc = zpTLFreeParaClusters(first)) || (rc = zpTLShapePara(first))) return rc;
      zpTLPlaceBreakMarksRTL(first);
      return zpTLFixRTLDiacritics(first);
    }
  }
  zpTLMarkParaBidiPending(first);
  return rc;
}

int zpBidiChainToLogical(ZPTLine* line) {
  if (!line) return 0;
  ZPTLine* l = zpTLGetParaFirstLine(line);
  if (!zpGetBidi()) {
    size_t steps = 0;
    for (; l && steps++ < kMaxWalk; l = l->next) l->bidiPending = 1;
    return 0;
  }
  size_t steps = 0;
  while (l && steps++ < kMaxWalk) {
    std::vector<ZPTLine*> lines = paraLines(l);
    if (int rc = zpBidiParaToLogical(l)) return rc;
    l = lines.back()->next;
  }
  return 0;
}

int zpPageBidiToLogical(ZPPage* page) {
  if (!page) return 0;
  // Set first: a paragraph handled before a failure stands in reading order too.
  if (zpGetBidi()) {
    ZPPageText* part = zpPageText(page);
    if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    part->linesInReadingOrder = 1;
  }
  size_t steps = 0;
  for (ZPTextGalley* g = page->galleys; g && steps++ < kMaxWalk; g = g->nextGalley)
    if (g->firstLine)
      if (int rc = zpBidiChainToLogical(g->firstLine)) return rc;
  return 0;
}

// ---- Display order -----------------------------------------------------------------------------

int zpTLSortVisual(ZPTLine* line, ZPVisual** chars, int32_t count) {
  if (!chars || count < 0) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpTLSortVisual");
    return DVK_ERR_INVALID_ARG;
  }
  std::vector<SortKey> keys;
  keys.reserve(size_t(count));
  for (int32_t i = 0; i < count; i++) keys.push_back(keyOf(line, chars[i], i));
  std::stable_sort(keys.begin(), keys.end(), visuallyBefore);
  for (int32_t i = 0; i < count; i++) chars[i] = keys[size_t(i)].v;
  return 0;
}

int zpTextReorderRtl(ZPVisual** visuals, int32_t count) {
  if (!zpGetBidi() || count < 2) return 0;
  if (!visuals) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpTextReorderRtl");
    return DVK_ERR_INVALID_ARG;
  }
  auto rtl = [](ZPVisual* v) {
    const ZPText* t = zpVisualAsText(v);
    return t && t->direction == 1;
  };
  // Where a visual stands across its baseline's direction, so that a stretch stops at a new line.
  auto across = [](ZPVisual* v) {
    const ZPText* t = zpVisualAsText(v);
    const ZPPoint p = zpTextGetStartPoint(v);
    const double length = std::hypot(t->matrix.a, t->matrix.b);
    return length > 0 ? (-t->matrix.b * p.x + t->matrix.a * p.y) / length : double(p.y);
  };
  for (int32_t i = 0; i < count;) {
    if (!rtl(visuals[i])) {
      i++;
      continue;
    }
    const double base = across(visuals[i]);
    const float size = std::fabs(zpTextGetFontSize(visuals[i]));
    const double tolerance = 0.5 * (size > 0 ? size : 1);
    int32_t j = i + 1;
    while (j < count && rtl(visuals[j]) && std::fabs(across(visuals[j]) - base) < tolerance) j++;
    if (j - i > 1)
      if (int rc = zpTLSortVisual(nullptr, visuals + i, j - i)) return rc;
    i = j;
  }
  return 0;
}

namespace {

// A combining mark as its cluster places it: shifted over a base and taking no room of its own.
bool isPlacedMark(ZPVisual* v) {
  const ZPClusterGlyph* g = zpTextGetClusterHead(zpVisualAsText(v));
  return g && g->xOffset != 0 && g->xAdvance == 0;
}

// Whether base stood directly before mark in the display list when the page was numbered. The
// 16-bit numbers wrap on a long page, so the list itself must agree: a character numbered one
// less 65536 visuals away is no neighbour.
bool stoodJustBefore(ZPVisual* base, ZPVisual* mark) {
  if (!zpTextGetClusterHead(zpVisualAsText(base))) return false;
  if (int16_t(base->pageIndex + 1) != mark->pageIndex) return false;
  return zpVisualWalkNext(base) == mark;
}

// A mark the sort put after the base it was written after goes before it, so that the reordered
// list shows each right-to-left mark ahead of its base, as the characters themselves are reversed.
// The last sorted place counts too: it holds the mark of the line's first letter.
void putMarksBeforeTheirBases(ZPVisual** chars, int32_t a, int32_t n) {
  for (int32_t k = a + 1; k <= n - 1; k++) {
    if (!isPlacedMark(chars[k]) || !stoodJustBefore(chars[k - 1], chars[k])) continue;
    // Two traces: the description lives in one shared buffer.
    dvkTrace(__FILE__, __LINE__, "Switched cluster chars: %s <--> ",
             zpClusterDebugStr(zpTextGetClusterHead(zpVisualAsText(chars[k - 1]))));
    dvkTrace(__FILE__, __LINE__, "%s\n", zpClusterDebugStr(zpTextGetClusterHead(zpVisualAsText(chars[k]))));
    std::swap(chars[k - 1], chars[k]);
  }
}

}  // namespace

int zpBidiTLineToVisual(ZPTLine* line) {
  if (!zpGetBidi()) {
    dvkTrace(__FILE__, __LINE__, "Skipping %s()\n", __func__);
    return 0;
  }
  if (!line || !line->page || line->count <= 0 || !line->chars) return 0;
  if (zpTLGetParaDirection(line) == ZP_BIDI_LTR) return 0;
  int32_t n = line->count;
  if (endsBreak(line)) n--;
  if (n < 2) return 0;
  std::vector<ZPVisual*> before(line->chars, line->chars + n);
  zpTLSortVisual(line, line->chars, n);
  ZPVisual** chars = line->chars;
  int32_t a = 0;
  while (a < n && !(chars[a] && (chars[a]->next || chars[a]->prev))) a++;
  if (a >= n - 1) return 0;
  // Shaped glyphs need no codes prepared here: the content writer gives each its code, width and
  // text as it writes the run, whatever order the line is in.
  putMarksBeforeTheirBases(chars, a, n);

  ZPPage* page = line->page;
  ZPVisual* anchor = chars[a];
  // A character twice in the line (or the anchor among those moved) would link a loop.
  std::unordered_set<ZPVisual*> seen{anchor};
  for (int32_t k = a + 1; k < n; k++)
    if (!chars[k] || !seen.insert(chars[k]).second) {
      dvkTrace(__FILE__, __LINE__, "Linking chunk with bogus text items!\n");
      memcpy(line->chars, before.data(), size_t(n) * sizeof(ZPVisual*));
      DVKERR(DVK_ERR_INTERNAL, "%s", "zpBidiTLineToVisual: a character stands twice in the line");
      return DVK_ERR_INTERNAL;
    }

  std::vector<Place> places;
  places.reserve(size_t(n - a - 1));
  for (int32_t k = a + 1; k < n; k++) {
    ZPVisual* v = chars[k];
    if (!zpVisualIsLinked(v)) continue;  // not in the list yet: it is linked in below
    ZPVisual* parent = zpVisualGetParent(v);
    places.push_back({v, v->prev, parent && v->prev == parent && zpGroupGetFirstChild(parent) == v});
    zpPageUnlinkVisual(page, v);
  }
  // The characters must go back into a loaded page of the document, after a character still in it.
  if (!pageIsLoaded(page) || !zpVisualIsLinked(anchor)) {
    dvkTrace(__FILE__, __LINE__, "Linking chunk with bogus text items!\n");
    restorePlaces(page, places);
    memcpy(line->chars, before.data(), size_t(n) * sizeof(ZPVisual*));
    DVKERR(DVK_ERR_INTERNAL, "%s", "zpBidiTLineToVisual: the line's page is not loaded");
    return DVK_ERR_INTERNAL;
  }
  ZPVisual* first = zpVisualArrayLink(chars + a + 1, n - a - 1);
  zpPageMoveVisualsAfter(page, anchor, first, chars[n - 1]);
  return 0;
}

int zpPageBidiToVisual(ZPPage* page) {
  if (!zpGetBidi() || !page || (page->doc && page->doc->outputMode)) return 0;
  zpPageNumberVisuals(page);
  int result = 0;
  size_t steps = 0;
  for (ZPTextGalley* g = page->galleys; g && steps++ < kMaxWalk; g = g->nextGalley) {
    size_t lines = 0;
    for (ZPTLine* l = g->firstLine; l && l->galley == g && lines++ < kMaxWalk; l = l->next) {
      if (l->count <= 0 || !l->bidiPending) continue;
      int rc = zpBidiTLineToVisual(l);
      if (rc == 0)
        l->bidiPending = 0;
      else if (result == 0)
        result = rc;
    }
  }
  // A line that could not be put back still stands in reading order.
  if (result == 0 && page->textPart) page->textPart->linesInReadingOrder = 0;
  return result;
}

// ---- Building lines from page content ----------------------------------------------------------

int zpTLInsertLTRMarks(ZPTLine* line) {
  if (!zpGetBidi() || !line) return 0;
  int result = 0;
  // Every pass clears one bit or skips its character, so the walk ends.
  for (int32_t i = 0; i < line->count; i++) {
    ZPText* t = textAt(line, i);
    if (!t || !(t->flags & ZP_TEXT_LTR)) continue;
    // The mark is made like the character it stands before: the bit goes first, or the mark takes it.
    t->flags = uint16_t(t->flags & ~uint16_t(ZP_TEXT_LTR));
    int32_t before = line->count;
    int rc = zpTLInsertChar(line, i, ZP_BIDI_LRM, nullptr, 0, nullptr, nullptr);
    if (rc == 0 && line->count == before + 1 && line->chars[i + 1] == &t->header) {
      dvkTrace(__FILE__, __LINE__, "Inserted LTR at tl[%d] - [%s]\n", int(i), "");
      i++;
      continue;
    }
    // The bit stays where no mark could go in, so the information is not lost.
    t->flags |= ZP_TEXT_LTR;
    if (result == 0) result = rc ? rc : dvkErrorCodeOr(DVK_ERR_INTERNAL);
  }
  return result;
}

int zpTLTrimBlanks(ZPTLine* line) {
  if (!line || !line->chars) return 0;
  // 1. Blank glyphs at the start go (one character always stays).
  while (line->count > 1 && emptyGlyph(line, 0)) {
    int32_t before = line->count;
    if (int rc = zpTLDeleteChar(line, 0)) return rc;
    if (line->count >= before) break;  // kept (the story's last mark): nothing more to do here
  }
  // 2. The last character that shows something, or a tab.
  int32_t last = 0;
  for (int32_t k = line->count - 1; k >= 1; k--) {
    bool shows = !zpTLIsControlChar(line, k) && !icharIsSpace(zpTLGetUnichar(line, k)) && !emptyGlyph(line, k);
    if (shows || isTabAt(line, k)) {
      last = k;
      break;
    }
  }
  // 3. After the first blank behind it, blanks that draw nothing go, up to a character that draws
  // nothing and is no blank.
  for (int32_t j = last + 2; j < line->count;) {
    ichar prev = zpTLGetUnichar(line, j - 1);
    if (prev != 32 && prev != ZPTL_BLANK && emptyGlyph(line, j - 1)) break;
    ichar u = zpTLGetUnichar(line, j);
    bool surplus = !zpTLIsControlChar(line, j) && (u == ZPTL_BLANK || (u == 32 && emptyGlyph(line, j)));
    if (!surplus) {
      j++;
      continue;
    }
    int32_t before = line->count;
    if (int rc = zpTLDeleteChar(line, j)) return rc;
    if (line->count >= before) j++;
  }
  return 0;
}

int zpPageSplitNegSpacedText(ZPPage* page) {
  if (!zpGetBidi() || !page) return 0;
  int status = 0;
  ZPVisual* v = zpPageGetVisList(page, &status);
  if (status) return status;
  size_t steps = 0;
  while (v && steps++ < kMaxWalk) {
    ZPVisual* next = zpVisualWalkNext(v);
    const ZPText* t = zpVisualAsText(v);
    if (t && t->chars && t->chars->count > 1 && t->charSpacing < 0 && zpPageSplitTextVisual(page, v, nullptr) < 0)
      return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    v = next;
  }
  return 0;
}

int zpTextHasNoCluster(const ZPText* text) {
  const ZPClusterGlyph* head = text ? zpTextGetClusterHead(text) : nullptr;
  return !head || !zpClusterGlyphGetFlag(head) ? 1 : 0;
}

// ---- Accessors ---------------------------------------------------------------------------------

int zpTLGetBidiPending(ZPTLine* line) { return line ? line->bidiPending : 0; }
void zpTLSetBidiPending(ZPTLine* line, int value) {
  if (line) line->bidiPending = value;
}
