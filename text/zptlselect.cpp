// Text selections: making them, their positions, length and text, the walk over their characters,
// and laying their lines out again after a size change.
#include "text/zptlselect.h"
#include "text/zptlselect_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/ichar.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlchars.h"
#include "text/zptlfield.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptline_caret.h"
#include "text/zptllist.h"
#include "text/zptlreflow.h"
#include "text/zptlstyle.h"

namespace {

ZPTLSelect* newSelection(ZPTLine* line, ZPVisual* start, ZPVisual* end) {
  auto* s = static_cast<ZPTLSelect*>(dvkCalloc(sizeof(ZPTLSelect), "zpTLCreateSelection"));
  if (!s) return nullptr;
  s->line = line;
  s->start = zpVisualAsText(start);
  s->end = zpVisualAsText(end);
  return s;
}

}  // namespace

bool zpTLSelIsSoft(ZPTLine* line, int32_t index) { return zpTLIsSoftHyphen(line, index) != 0; }

// Position of the end character itself (not the one after it).
bool zpTLSelEndCharPos(ZPTLSelect* s, ZPTLine** line, int32_t* index) {
  ZPTLine* l = zpTLFindCharLine(s->line, s->end ? &s->end->header : nullptr, index);
  if (!l) return false;
  *line = l;
  return true;
}

// The selection's bounds as inclusive character positions, re-finding a lost end from the length.
bool zpTLSelBounds(ZPTLSelect* s, ZPTLine** sl, int32_t* si, ZPTLine** el, int32_t* ei) {
  if (!s || !zpTLSelectGetStart(s, sl, si)) return false;
  if (zpTLSelEndCharPos(s, el, ei)) return true;
  ZPTLine* l = nullptr;
  int32_t i = 0;
  if (!zpTLSelectGetEnd(s, &l, &i)) return false;
  return zpTLSelEndCharPos(s, el, ei);
}

int32_t zpTLSelLengthBetween(ZPTLine* sl, int32_t si, ZPTLine* el, int32_t ei) {
  int32_t n = 0;
  int32_t steps = 0;
  for (ZPTLine* l = sl;; l = l->next) {
    if (!l || steps++ >= kZpTLSelMaxLines) return 0;
    if (l == el) return n + ei - (l == sl ? si : 0) + 1;
    if (l->count == 0) continue;
    n += l->count - (l == sl ? si : 0);
    if (!zpTLSelIsSoft(l, l->count - 1)) n++;
  }
}

// ---- Making selections -------------------------------------------------------------------------

ZPTLSelect* zpTLCreateSelection(ZPTLine* line, ZPVisual* a, ZPVisual* b) {
  if (!line || !a || !b) return nullptr;
  int32_t ia = 0, ib = 0;
  ZPTLine* la = zpTLFindCharLine(line, a, &ia);
  ZPTLine* lb = la ? zpTLFindCharLine(line, b, &ib) : nullptr;
  if (!la || !lb) return nullptr;
  // Order the two positions by walking the chain of the first.
  bool inOrder = true;
  if (la == lb) {
    inOrder = ia <= ib;
  } else {
    bool met = false;
    int32_t steps = 0;
    for (ZPTLine* l = zpTLGetFirstLine(la); l && !met && steps < kZpTLSelMaxLines; l = l->next, steps++) {
      if (l == la) met = true;
      else if (l == lb) met = true, inOrder = false;
    }
    bool other = false;
    steps = 0;
    for (ZPTLine* l = zpTLGetFirstLine(la); l && !other && steps < kZpTLSelMaxLines; l = l->next, steps++)
      other = l == (inOrder ? lb : la);
    if (!met || !other) {
      DVKERR(DVK_ERR_OUT_OF_RANGE, "Cannot reach start/end of selection");
      return nullptr;
    }
  }
  ZPTLine* sl = inOrder ? la : lb;
  int32_t si = inOrder ? ia : ib;
  ZPTLine* el = inOrder ? lb : la;
  int32_t ei = inOrder ? ib : ia;
  // A selection never starts or ends inside a soft-hyphen break: it takes the character beside it.
  if (zpTLSelIsSoft(sl, si)) zpTLGotoPrevChar(&sl, &si);
  if (zpTLSelIsSoft(el, ei)) zpTLGotoNextChar(&el, &ei);
  ZPTLSelect* s = newSelection(sl, sl->chars[si], el->chars[ei]);
  if (s) s->length = zpTLSelLengthBetween(sl, si, el, ei);
  return s;
}

ZPTLSelect* zpTLSelectRange(ZPTLine* startLine, int32_t startIndex, ZPTLine* endLine, int32_t endIndex) {
  for (int turns = 0; turns < 2; turns++) {
    if (!startLine || !endLine) return nullptr;
    ZPTLine* sl = startLine;
    int32_t si = startIndex;
    if (si < 0) {
      si = 0;
      if (!zpTLGotoPrevChar(&sl, &si)) return nullptr;
    } else if (si >= sl->count) {
      if (!zpTLGotoNextChar(&sl, &si) || si >= sl->count) si = sl->count - 1;
    }
    ZPVisual* start = zpTLGetChar(sl, si);
    if (!start) return nullptr;
    ZPTLine* el = endLine;
    int32_t ei = endIndex;
    if (ei < 0) {
      ei = 0;
      if (!zpTLGotoPrevChar(&el, &ei)) {
        // Nothing before the end line: the range runs backwards from the end line's start.
        if (startIndex < 0) startIndex = 0;
        if (endLine == startLine && startIndex == 0) return nullptr;
        ZPTLine* oldStart = startLine;
        int32_t oldIndex = startIndex;
        startLine = endLine;
        startIndex = 0;
        endLine = oldStart;
        endIndex = oldIndex - 1;
        continue;
      }
      return zpTLCreateSelection(sl, start, zpTLGetChar(el, ei));
    }
    if (ei >= el->count)
      if (!zpTLGotoNextChar(&el, &ei) || ei >= el->count) ei = el->count - 1;
    ZPVisual* end = zpTLGetChar(el, ei);
    return end ? zpTLCreateSelection(sl, start, end) : nullptr;
  }
  return nullptr;
}

ZPTLSelect* zpTLSelectStory(ZPTLine* line) {
  ZPTLine* first = zpTLGetFirstLine(line);
  ZPTLine* last = zpTLGetLastLine(line);
  if (!first || !last) return nullptr;
  return zpTLSelectRange(first, 0, last, last->count > 0 ? last->count - 1 : 0);
}

ZPTLSelect* zpTLSelectPara(ZPTLine* line) {
  ZPTLine* first = zpTLGetParaFirstLine(line);
  if (!first) return nullptr;
  ZPTLine* last = zpTLSelParaLastLine(line);
  return zpTLSelectRange(first, 0, last, last->count > 0 ? last->count - 1 : 0);
}

namespace {

// A word longer than this many characters is cut there: a damaged or looping chain must not hang
// a double click.
constexpr int32_t kMaxWordSteps = 1 << 20;

bool isWordChar(ZPTLine* line, int32_t index) {
  ichar u = zpTLGetUnichar(line, index);
  return icharIsAlnum(u) || icharIsApostrophe(u) || zpTLSelIsSoft(line, index);
}

// A soft hyphen ending the line whose code is a hyphen: the word goes on in the next line.
bool endsInSoftBreak(ZPTLine* line) {
  if (!line || line->count <= 0 || !zpTLSelIsSoft(line, line->count - 1)) return false;
  ichar u = zpTLGetUnichar(line, line->count - 1);
  return u == 0x2D || u == 0xAD;
}

}  // namespace

ZPTLSelect* zpTLSelectWord(ZPTLine* line, int32_t index) {
  if (!line || line->count <= 0 || !line->chars || index < 0 || index > line->count) return nullptr;
  int32_t i0 = index == line->count ? index - 1 : index;
  // A click in the spaces after a word takes that word.
  while (i0 > 0 && zpTLGetUnichar(line, i0) <= 0x20) i0--;

  // Backwards: one apostrophe at a time, else letters, digits and soft hyphens; at a line's start
  // on into a previous line that ends in a soft hyphen.
  ZPTLine* sl = line;
  int32_t si = i0;
  bool apostrophe = false, rejected = false, crossed = false;
  for (int32_t steps = 0; steps < kMaxWordSteps; steps++) {
    ichar u = zpTLGetUnichar(sl, si);
    bool accepted;
    if (icharIsApostrophe(u) && !apostrophe) {
      apostrophe = true;
      accepted = true;
    } else {
      apostrophe = false;
      accepted = icharIsAlnum(u) || zpTLSelIsSoft(sl, si);
    }
    if (!accepted) {
      rejected = true;
      break;
    }
    if (si > 0) {
      si--;
      continue;
    }
    // After a hard hyphen the word starts in its own line, as it does with no previous line.
    ZPTLine* prev = sl->prev;
    if (!prev || prev->count <= 0 || !zpTLEndsWithHyphen(prev) || !zpTLSelIsSoft(prev, prev->count - 1)) break;
    sl = prev;
    si = prev->count - 1;
    crossed = true;
  }
  bool beforeI0 = sl != line || si < i0;
  if (!isWordChar(line, i0)) {
    sl = line;
    si = i0;
  } else if (((rejected && beforeI0) || (!rejected && si == 0 && icharIsApostrophe(zpTLGetUnichar(sl, si)))) &&
             si < sl->count - 1) {
    si++;
  }

  // Forwards from the start (from i0 when the start lies in a previous line): word characters, on
  // into the next line after a soft hyphen that ends the line.
  ZPTLine* l = line;
  int32_t i = crossed ? i0 : (sl == line ? si : 0);
  ZPTLine* el = nullptr;
  int32_t ei = 0;
  for (int32_t steps = 0; steps < kMaxWordSteps; steps++) {
    if (i >= l->count) {
      if (!endsInSoftBreak(l) || !l->next || l->next->count <= 0) break;
      l = l->next;
      i = 0;
    }
    if (!isWordChar(l, i)) break;
    el = l;
    ei = i++;
  }
  if (!el) {
    el = sl;
    ei = si;
  }
  return zpTLSelectRange(sl, si, el, ei);
}

ZPTLSelect* zpTLSelectWordAtPoint(ZPTLine* line, float x, float y) {
  if (!line || line->count <= 0) return nullptr;
  return zpTLSelectWord(line, zpTLGetCharIndexAt(line, x, y));
}

ZPTLSelect* zpTLSelectLine(ZPTLine* line) {
  if (!line || line->count <= 0 || !line->chars) return nullptr;
  if (line->count == 1) return zpTLSelectRange(line, 0, line, 0);
  std::unique_ptr<ZPTLSelect, decltype(&free)> first(zpTLSelectWord(line, 0), &free);
  std::unique_ptr<ZPTLSelect, decltype(&free)> last(zpTLSelectWord(line, line->count - 1), &free);
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!first || !last || !zpTLSelectGetStart(first.get(), &sl, &si) || !zpTLSelEndCharPos(last.get(), &el, &ei))
    return nullptr;
  // A last word that carries on into the next line is taken whole, and no further: the position
  // after it is the next line's text. In the line itself the selection runs to the line's last
  // character, or, before a paragraph mark, through the character after the word.
  if (el == line) ei = zpTLEndsWithParaMark(line) ? std::min(ei + 1, line->count - 1) : line->count - 1;
  return zpTLSelectRange(sl, si, el, ei);
}

ZPTLSelect* zpTLSelectGalley(ZPVisual* galley) {
  if (!galley || !zpVisualIsGroup(galley) || zpGroupGetKind(galley) != ZPGROUP_TEXT) return nullptr;
  auto* box = reinterpret_cast<ZPTextGalley*>(galley);
  ZPTLine* first = zpGalleyGetLineAt(box, 0);
  // The box's last line that holds characters: an empty last line would send the range on into
  // the next box.
  ZPTLine* last = zpGroupGetLastLine(box);
  if (!first) return nullptr;
  if (!last) last = first;
  if (last->count <= 0) return nullptr;
  return zpTLSelectRange(first, 0, last, last->count - 1);
}

ZPTLSelect* zpTLSelectLineGalley(ZPTLine* line) { return zpTLSelectGalley(zpTLGetGroup(line)); }

namespace {

// Whether the position (la, ia) comes before (lb, ib) in their chain; false as well when they
// are not found in one chain.
bool positionBefore(ZPTLine* la, int32_t ia, ZPTLine* lb, int32_t ib, bool* ordered) {
  *ordered = true;
  if (la == lb) return ia < ib;
  int32_t steps = 0;
  for (ZPTLine* l = zpTLGetFirstLine(la); l && steps < kZpTLSelMaxLines; l = l->next, steps++) {
    if (l == la) return true;
    if (l == lb) return false;
  }
  *ordered = false;
  return false;
}

}  // namespace

ZPTLSelect* zpTLSelectBetween(ZPTLine* lineA, int32_t indexA, ZPTLine* lineB, int32_t indexB) {
  if (!lineA || !lineB) return nullptr;
  bool ordered = false;
  bool aFirst = positionBefore(lineA, indexA, lineB, indexB, &ordered);
  if (!ordered || (lineA == lineB && indexA == indexB)) return nullptr;
  ZPTLine* sl = aFirst ? lineA : lineB;
  int32_t si = aFirst ? indexA : indexB;
  ZPTLine* el = aFirst ? lineB : lineA;
  int32_t ei = aFirst ? indexB : indexA;
  return zpTLSelectRange(sl, si, el, ei - 1);
}

ZPTLSelect* zpTLSelectFieldAt(ZPTLine* line, int32_t index) { return zpTLSelectFieldRun(line, index); }

ZPTLSelect* zpTLSelectExtendToParas(ZPTLSelect* selection) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(selection, &sl, &si, &el, &ei)) return nullptr;
  ZPTLine* first = zpTLGetParaFirstLine(sl);
  ZPTLine* last = zpTLSelParaLastLine(el);
  if (!first || !last) return nullptr;
  return zpTLSelectRange(first, 0, last, last->count > 0 ? last->count - 1 : 0);
}

ZPTLine* zpTLSelParaLastLine(ZPTLine* line) {
  ZPTLine* last = line;
  for (int32_t steps = 0; last && steps < kZpTLSelMaxLines; steps++) {
    if (zpTLIsParaEnd(last) || !last->next || last->next->count <= 0) break;
    last = last->next;
  }
  return last;
}

void zpTLSelectSetByCount(ZPTLSelect* s, ZPTLine* line, int32_t index, int32_t count) {
  if (!s || !line || line->count <= 0 || !line->chars) return;
  if (index < 0) index = 0;
  if (index >= line->count) index = line->count - 1;
  ZPTLine *sl = line, *el = line;
  int32_t si = index, ei = index;
  if (count == 0) {
    si = ei = 0;
  } else if (count > 0) {
    for (int32_t n = 1; n < count && zpTLGotoNextChar(&el, &ei); n++) {
    }
  } else {
    for (int32_t n = 1; n < -int64_t(count) && zpTLGotoPrevChar(&sl, &si); n++) {
    }
  }
  s->line = sl;
  s->start = zpVisualAsText(sl->chars[si]);
  s->end = zpVisualAsText(el->chars[ei]);
  s->length = count == INT32_MIN ? INT32_MAX : (count < 0 ? -count : count);
}

int32_t zpTLSelectTrimWord(ZPTLSelect* s) {
  ZPTLine *p = nullptr, *q = nullptr;
  int32_t j = 0, i = 0;
  if (!zpTLSelBounds(s, &p, &j, &q, &i)) return -1;
  int32_t n = p == q ? i + 1 : p->count;
  for (;;) {
    ichar u = j < p->count ? zpTLGetUnichar(p, j) : 0;
    if (j >= n || !(u == 0x27 || u == 0x2D || u == 0xAD)) break;
    j++;
  }
  int32_t b = 0;
  if (j >= n) {
    // Nothing but hyphens and apostrophes in the start's line: the word starts with the end's.
    p = q;
    j = 0;
  } else {
    b = p == q ? j : 0;
  }
  while (i > b && !icharIsAlnum(zpTLGetUnichar(q, i))) i--;
  ZPVisual* start = j < p->count ? p->chars[j] : nullptr;
  ZPVisual* end = i >= 0 && i < q->count ? q->chars[i] : nullptr;
  if (!start) {
    if (!end || q->count <= 0) return -1;
    start = q->chars[0];
    p = q;
  }
  if (!end) end = p->chars[p->count - 1];
  s->line = p;
  s->start = zpVisualAsText(start);
  s->end = zpVisualAsText(end);
  s->length = zpTLSelectGetLength(s);
  int32_t next = i + 1;
  while (next < q->count && !icharIsAlnum(zpTLGetUnichar(q, next))) next++;
  return next;
}

ZPTLSelect* zpTLSelectDup(const ZPTLSelect* selection) {
  if (!selection) return nullptr;
  auto* copy = static_cast<ZPTLSelect*>(dvkMalloc(sizeof(ZPTLSelect), "zpTLSelectDup"));
  if (copy) *copy = *selection;
  return copy;
}

// ---- Positions and text ------------------------------------------------------------------------

int zpTLSelectGetStart(ZPTLSelect* s, ZPTLine** line, int32_t* index) {
  if (!s || !s->start || !line || !index) return 0;
  int32_t i = 0;
  ZPTLine* l = zpTLFindCharLine(s->line, &s->start->header, &i);
  if (!l) return 0;
  *line = l;
  *index = i;
  return 1;
}

int zpTLSelectGetEnd(ZPTLSelect* s, ZPTLine** line, int32_t* index) {
  if (!s || !line || !index) return 0;
  ZPTLine* l = nullptr;
  int32_t i = 0;
  if (!zpTLSelEndCharPos(s, &l, &i)) {
    // The end character is gone: count length - 1 characters on from the start, then step back
    // while that would make the selection longer than it was.
    if (!zpTLSelectGetStart(s, &l, &i)) return 0;
    ZPTLine* sl = l;
    int32_t si = i;
    for (int32_t n = 1; n < s->length && zpTLGotoNextChar(&l, &i);) n++;
    for (int32_t back = 0; back <= s->length; back++) {
      s->end = zpVisualAsText(zpTLGetChar(l, i));
      if (s->length == 0 || zpTLSelLengthBetween(sl, si, l, i) <= s->length) break;
      if (!zpTLGotoPrevChar(&l, &i)) break;
    }
    if (!s->end) return 0;
  }
  zpTLGotoNextChar(&l, &i);
  *line = l;
  *index = i;
  return 1;
}

int zpTLSelectGetEndChar(ZPTLSelect* s, ZPTLine** line, int32_t* index) {
  if (!s || !s->end || !line || !index) return 0;
  return zpTLSelEndCharPos(s, line, index) ? 1 : 0;
}

int32_t zpTLSelectGetLength(ZPTLSelect* s) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!s || !zpTLSelectGetStart(s, &sl, &si) || !zpTLSelEndCharPos(s, &el, &ei)) return 0;
  return zpTLSelLengthBetween(sl, si, el, ei);
}

ichar* zpTLSelectGetText(ZPTLSelect* s) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(s, &sl, &si, &el, &ei)) return nullptr;
  std::u16string text;
  zpTLSelForRangeLines(sl, si, el, ei, [&](ZPTLine* l, int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; i++) {
      if (zpTLSelIsSoft(l, i)) continue;
      ichar* part = zpTLGetUnicharStr(l, i);
      if (part) text += reinterpret_cast<const char16_t*>(part);
      free(part);
    }
    return 0;
  });
  auto* out = static_cast<ichar*>(dvkMalloc(sizeof(ichar) * (text.size() + 1), "zpTLSelectGetText"));
  if (!out) return nullptr;
  memcpy(out, text.data(), sizeof(ichar) * text.size());
  out[text.size()] = 0;
  return out;
}

int zpTLSelectEnumChars(ZPTLSelect* s, ZPTLCharFn fn, void* data) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!fn || !zpTLSelBounds(s, &sl, &si, &el, &ei)) return 0;
  // The characters are gathered first: a callback may change the lines it is given.
  struct Item {
    ZPVisual* c;
    ZPTLine* line;
    int32_t index;
  };
  std::vector<Item> items;
  zpTLSelForRangeLines(sl, si, el, ei, [&](ZPTLine* l, int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; i++) items.push_back({l->chars[i], l, i});
    return 0;
  });
  for (const Item& it : items)
    if (int rc = fn(it.c, it.line, it.index, data)) return dvkErrorGetCode() ? dvkErrorGetCode() : rc;
  return 0;
}

// ---- Sizes -------------------------------------------------------------------

void zpTLSelectRelayout(ZPTLSelect* s) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(s, &sl, &si, &el, &ei)) return;
  zpTLSelForRangeLines(sl, si, el, ei, [](ZPTLine* l, int32_t, int32_t) {
    zpTLRelayoutFromFirst(l);
    // A size change through the selection changes the line's height with it.
    float size = zpTLGetLineFontSize(l);
    if (size > 0) l->size = size;
    return 0;
  });
}

