// The find engine (see dvkfind.h).
//
// A search walks the pages of its range; on each page it begins the edit (the page's text becomes
// text lines in galleys), then hands the galley chains one at a time, as text selections, to an
// inner context that matches them paragraph by paragraph. Chains already searched carry a visited
// mark, so that a chain running over several pages is searched once.
#include "edit/dvkfind.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "analysis/dvkpage.h"
#include "content/zpcolour.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/dvkregex.h"
#include "edit/dvktextfind.h"
#include "text/zptlchars.h"
#include "edit/zpcharedit_clip.h"
#include "content/zptextvisual.h"
#include "fonts/dvkcharmap.h"
#include "fonts/dvknormalmap.h"
#include "text/zptlselect.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontname.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpunicode.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/fontname.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/utils.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlfield.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "content/zpdisplaylist.h"

namespace {

// A character's text is at most this many units (a ligature spelled out, a code mapped to a few).
constexpr int32_t kCharUnits = 10;
// Walks over chains and galley lists stop here: a longer one is taken as damaged (a ring).
constexpr int32_t kWalkLimit = 1 << 22;
constexpr int64_t kReportMs = 333;

int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct ParaCache;
void dropParaCache(void* cache);
void resetParaCache(void* cache);

struct CharText {
  ichar u[kCharUnits];
  int32_t n = -1;  // -1: not read yet
};

bool isWhite(ichar u) { return u == 32 || u == 160 || u == 0xE001; }

bool isControl(const ZPVisual* v) {
  const ZPText* t = zpVisualAsText(v);
  return t && zpFontIsSpecial(t->font);
}

// Paragraph marks, line breaks and soft hyphens are no place for a search to start.
bool isVisible(const ZPVisual* v) {
  if (!zpVisualAsText(v)) return false;
  if (zpTextIsSoftHyphen(v)) return false;
  if (isControl(v)) {
    const int32_t code = zpTextGetCode(v);
    if (code == ZPTL_PARA_MARK || code == ZPTL_LINE_BREAK || code == ZPTL_PROVISIONAL_MARK) return false;
  }
  return true;
}

// The character's text through the normalising map: a one-unit text with a spelling in the map is
// replaced by it.
void charText(const DVKFind* f, ZPVisual* v, CharText* out) {
  out->n = 0;
  const ZPText* t = zpVisualAsText(v);
  if (!t) return;
  const int32_t code = zpTextGetCode(v);
  if (code < 0) return;
  if ((t->flags & ZPTEXT_UNICODE) || isControl(v) || !t->font) {
    out->u[0] = static_cast<ichar>(code);
    out->n = 1;
  } else {
    ichar* text = zpFontCodeToUnicodeStr(t->font, static_cast<uint32_t>(code));
    if (text) {
      while (out->n < kCharUnits && text[out->n]) {
        out->u[out->n] = text[out->n];
        out->n++;
      }
      free(text);
    }
    if (out->n == 0) {
      // Nothing maps the code: it stays a character that only a wildcard takes.
      out->u[0] = 0xFFFD;
      out->n = 1;
    }
  }
  if (out->n == 1 && f->map) {
    if (const ichar* spelled = dvkOutputMapFind(f->map, out->u[0])) {
      int32_t n = 0;
      while (n < kCharUnits && spelled[n]) {
        out->u[n] = spelled[n];
        n++;
      }
      if (n > 0) out->n = n;
    }
  }
}

// Characters do not know their line: positions are found by looking near the line of the last one
// found (a search asks in text order), then through the chain and the document's loaded pages.
thread_local ZPTLine* tNearLine = nullptr;
constexpr int32_t kNearLines = 64;

bool findInLine(ZPTLine* l, ZPVisual* v, ZPTLine** line, int32_t* index) {
  if (!l || !l->chars) return false;
  for (int32_t i = 0; i < l->count; i++)
    if (l->chars[i] == v) {
      *line = l;
      *index = i;
      tNearLine = l;
      return true;
    }
  return false;
}

bool lineIndexOf(ZPVisual* v, ZPTLine** line, int32_t* index) {
  if (!v) return false;
  if (ZPText* t = zpVisualAsText(v); t && findInLine(t->line, v, line, index)) return true;
  ZPTLine* near = tNearLine;
  int32_t steps = 0;
  for (ZPTLine* l = near; l && steps < kNearLines; l = l->next, steps++)
    if (findInLine(l, v, line, index)) return true;
  steps = 0;
  for (ZPTLine* l = near ? near->prev : nullptr; l && steps < kNearLines; l = l->prev, steps++)
    if (findInLine(l, v, line, index)) return true;
  if (!near) return false;
  int32_t at = 0;
  ZPTLine* found = zpTLFindCharLine(near, v, &at);
  dvkErrorClear();
  return found && findInLine(found, v, line, index);
}

ZPVisual* firstVisibleFrom(ZPTLine* line, int32_t index) {
  int32_t steps = 0;
  for (ZPTLine* l = line; l && steps < kWalkLimit; l = l->next, steps++, index = 0)
    for (int32_t i = index < 0 ? 0 : index; i < l->count; i++)
      if (isVisible(l->chars[i])) return l->chars[i];
  return nullptr;
}

bool formatActive(const DVKFind* f) {
  const DVKFindFormat& fm = f->format;
  return (fm.fontName && *fm.fontName) || (fm.familyName && *fm.familyName) || fm.styleCode != -1 ||
         fm.size != 0 || fm.fill || fm.stroke;
}

bool hasWildcard(const char* pattern) { return strchr(pattern, '*') || strchr(pattern, '?'); }

// ---- Groups of a page ------------------------------------------------------------------------

// The group may be searched: not yet visited, its first character still on the page, not locked.
bool groupEligible(ZPTextGalley* g) {
  if (!g || g->visited || g->removed || g->group.header.locked) return false;
  ZPVisual* first = zpGalleyGetFirstChar(g);
  return first && !first->removed && zpVisualIsLinked(first);
}

// The eligible group before `from` in the page's list (from the list's end when from is NULL).
ZPTextGalley* prevEligibleGroup(ZPPage* page, ZPTextGalley* from) {
  ZPTextGalley* g = from ? zpPageGetPrevTextGroup(from, page) : zpPageGetLastTextGroup(page);
  for (int32_t steps = 0; g && steps < kWalkLimit; steps++) {
    if (groupEligible(g)) return g;
    g = zpPageGetPrevTextGroup(g, page);
  }
  return nullptr;
}

void releasePage(DVKFind* f) {
  if (f->page) dvkPageRelease(f->page);
  f->page = nullptr;
  f->group = nullptr;
}

void setScope(DVKFind* f, ZPTLSelect* scope) {
  // What the cache remembers belongs to the old scope, whose page may be gone.
  resetParaCache(f->paraCache);
  free(f->scope);
  f->scope = scope;
  f->done = scope ? 0 : 1;
  f->patternPos = 0;
}

// ---- Matching a paragraph --------------------------------------------------------------------

struct Matcher {
  DVKFind* f;
  ZPVisual** chars;
  int32_t count;         // the run is chars[0..count); chars[count] exists
  CharText* texts;       // per character, n -1 until read
  int8_t* formatOk;      // -1 unknown
  ZPTLine** lines;       // the position of each character when known (else NULL)
  int32_t* index;
  int32_t matchEnd = -1;  // the run index of the last match's end character
  const ichar* pat;
  int32_t plen;
  bool wild;
  bool format;
  int clippedAway = -1;

  const CharText& text(int32_t i) {
    if (texts[i].n < 0) charText(f, chars[i], &texts[i]);
    return texts[i];
  }
  bool passes(int32_t i) {
    if (!format) return true;
    // The control-character test of formatMatch depends on the pattern position: not cached then.
    if (f->patternPos > 0 && isControl(chars[i])) return true;
    if (formatOk[i] < 0) formatOk[i] = formatMatch(f, chars[i]) ? 1 : 0;
    return formatOk[i] != 0;
  }
  bool eq(ichar u, ichar p) const {
    if (u == p) return true;
    if (isWhite(u) && isWhite(p)) return true;
    return !f->matchCase && icharToLower(u) == p;
  }
  bool starAt(int32_t pos) const { return wild && pos < plen && pat[pos] == '*'; }
  bool starStops(int32_t pos, ichar u) const { return starAt(pos) && f->wholeWords == 1 && !icharIsAlnum(u); }
};

bool positionOf(Matcher& m, int32_t i, ZPTLine** line, int32_t* index) {
  if (m.lines) {
    *line = m.lines[i];
    *index = m.index[i];
    return true;
  }
  return lineIndexOf(m.chars[i], line, index);
}

// The word test of a whole-word match: the word around the start begins at it, the one around the
// end ends at it.
bool wholeWordAt(Matcher& m, int32_t start, int32_t end) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!positionOf(m, start, &sl, &si) || !positionOf(m, end, &el, &ei)) return false;
  ZPTLSelect* a = zpTLSelectWord(sl, si);
  bool ok = a && a->start == zpVisualAsText(m.chars[start]);
  free(a);
  if (!ok) return false;
  ZPTLSelect* b = zpTLSelectWord(el, ei);
  ok = b && b->end == zpVisualAsText(m.chars[end]);
  free(b);
  return ok;
}

// What zpTLSelectGetLength counts, from known positions: the characters from start to end, each
// line end one more unless the line ends in a soft hyphen.
int32_t lengthBetween(ZPTLine* sl, int32_t si, ZPTLine* el, int32_t ei) {
  int32_t length = 0, steps = 0;
  for (ZPTLine* l = sl; l && steps < kWalkLimit; l = l->next, steps++) {
    const int32_t from = l == sl ? si : 0;
    if (l == el) return length + (ei - from + 1);
    length += l->count - from;
    if (l->count > 0 && !zpTLIsSoftHyphen(l, l->count - 1)) length++;
  }
  return length;
}

bool makeMatch(Matcher& m, int32_t startIdx, int32_t endIdx) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!positionOf(m, startIdx, &line, &index)) return false;
  ZPTLSelect* s = nullptr;
  if (m.lines) {
    // Both ends are known: the record is made without searching the chain for them.
    s = static_cast<ZPTLSelect*>(dvkMalloc(sizeof(ZPTLSelect), "dvkFindMatchPara"));
    if (s) {
      s->line = line;
      s->start = zpVisualAsText(m.chars[startIdx]);
      s->end = zpVisualAsText(m.chars[endIdx]);
      s->length = lengthBetween(line, index, m.lines[endIdx], m.index[endIdx]);
    }
  } else {
    s = zpTLCreateSelection(line, m.chars[startIdx], m.chars[endIdx]);
  }
  if (!s) return false;
  m.f->found = s;
  m.f->matchLine = line;
  m.f->matchChar = m.chars[startIdx];
  m.matchEnd = endIdx;
  return true;
}

enum class Step { Ok, SkipChar, Fail };

// One attempt from unit k of character j. True with the match made.
bool attempt(Matcher& m, int32_t j, int32_t k) {
  DVKFind* f = m.f;
  int32_t& pos = f->patternPos;
  int32_t starMem = -1;
  pos = 0;
  const CharText& first = m.text(j);
  f->prefix[0] = k > 0 && first.n >= 2 ? first.u[0] : 0;
  f->suffix[0] = 0;

  auto takeStar = [&](ichar u) -> Step {
    const int32_t star = pos;
    if (pos + 1 < m.plen && m.eq(u, m.pat[pos + 1])) pos += 2;
    else if (m.starStops(pos, u)) return Step::Fail;
    if (star > 0) starMem = star;
    return Step::Ok;
  };
  auto step = [&](ichar u) -> Step {
    if (m.starAt(pos)) return takeStar(u);
    if (m.eq(u, m.pat[pos]) || (m.wild && m.pat[pos] == '?')) {
      pos++;
      return Step::Ok;
    }
    if (starMem >= 0) {
      if (f->skipWhiteSpace && isWhite(u)) return Step::SkipChar;
      pos = starMem;
      starMem = -1;
      return takeStar(u);
    }
    if (f->skipWhiteSpace && isWhite(u)) return Step::SkipChar;
    return Step::Fail;
  };
  auto complete = [&]() { return m.pat && pos >= m.plen; };
  auto finish = [&](int32_t endIdx, bool wordTest) {
    if (endIdx < j) return false;
    if (wordTest && f->wholeWords && !wholeWordAt(m, j, endIdx)) return false;
    return makeMatch(m, j, endIdx);
  };

  // The first unit.
  if (m.pat) {
    if (m.starAt(0)) {
      if (takeStar(first.u[k]) == Step::Fail) return false;
    } else {
      pos = 1;
    }
  }
  int32_t ci = j;
  int32_t ui = k + 1;
  int32_t matched = 1;
  for (int32_t guard = 0; guard < kWalkLimit; guard++) {
    // The rest of character ci from unit ui.
    const CharText& t = m.text(ci);
    for (; ui < t.n && m.pat; ui++) {
      if (complete()) break;
      const Step s = step(t.u[ui]);
      if (s == Step::Fail) return false;
      if (s == Step::SkipChar) {
        ui = t.n;
        break;
      }
    }
    if (complete()) {
      // The pattern ended inside the character: what is left of it is the suffix.
      if (ui < t.n && t.n >= 2) f->suffix[0] = t.u[t.n - 1];
      return finish(ci, true);
    }
    ci++;
    ui = 0;
    if (ci >= m.count) {
      if (!m.pat || (m.starAt(pos) && pos == m.plen - 1)) return finish(m.count - 1, false);
      return false;
    }
    const CharText& next = m.text(ci);
    if (m.pat && pos == m.plen - 1 && m.starAt(pos) && next.n > 0 && m.starStops(pos, next.u[0]))
      return finish(ci - 1, true);
    if (!m.passes(ci)) {
      if (!m.pat && matched >= 1) {
        f->prefix[0] = 0;
        return finish(ci - 1, false);
      }
      return false;
    }
    matched++;
  }
  return false;
}

bool clippedAway(Matcher& m, int32_t j) {
  if (m.f->includeCropped) return false;
  if (m.clippedAway < 0) {
    if (m.f->clippedAway >= 0) {
      m.clippedAway = m.f->clippedAway;
    } else {
      ZPTLine* line = nullptr;
      int32_t index = 0;
      m.clippedAway = positionOf(m, j, &line, &index) && zpTLIsTextClippedAway(line) ? 1 : 0;
    }
  }
  return m.clippedAway == 1;
}

// Fields mode: the field run at character j is the match.
int matchField(Matcher& m, int32_t j) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!positionOf(m, j, &line, &index)) return 0;
  ZPTLSelect* run = zpTLSelectFieldAt(line, index);
  if (!run) {
    dvkErrorClear();
    return 0;
  }
  // Line breaks and paragraph marks at the run's end are no part of the field's text.
  ZPTLine* el = nullptr;
  int32_t ei = 0;
  if (!zpTLSelectGetEndChar(run, &el, &ei)) {
    free(run);
    return 0;
  }
  bool moved = false;
  while (ei >= 0 && zpTLIsBreakAt(el, ei)) {
    moved = true;
    if (--ei < 0) {
      ZPTLine* prev = el->prev;
      while (prev && prev->count == 0) prev = prev->prev;
      if (!prev || prev->chars[prev->count - 1] == reinterpret_cast<ZPVisual*>(run->start)) {
        free(run);
        return 0;
      }
      el = prev;
      ei = el->count - 1;
    }
  }
  if (moved) {
    ZPTLine* sl = nullptr;
    int32_t si = 0;
    ZPTLSelect* trimmed = zpTLSelectGetStart(run, &sl, &si) ? zpTLSelectRange(sl, si, el, ei) : nullptr;
    free(run);
    if (!trimmed) return 0;
    run = trimmed;
  }
  free(m.f->calloutName);
  m.f->calloutName = nullptr;
  if (ZPDict* dict = zpTLSelectGetFieldDict(run)) m.f->calloutName = zpStyleGetStr(dict, "CalloutName");
  dvkErrorClear();
  m.f->found = run;
  m.f->matchLine = run->line;
  m.f->matchChar = reinterpret_cast<ZPVisual*>(run->start);
  // The search goes on after the field's end.
  m.matchEnd = m.count - 1;
  ZPVisual* endChar = reinterpret_cast<ZPVisual*>(run->end);
  for (int32_t i = j; i < m.count; i++)
    if (m.chars[i] == endChar) {
      m.matchEnd = i;
      break;
    }
  return 1;
}

// A regular expression over the paragraph's text. 1 with a match, 0 without, or the error.
int matchRegex(Matcher& m) {
  DVKFind* f = m.f;
  std::u16string text;
  std::vector<int32_t> charOf;
  std::vector<int32_t> unitInChar;
  for (int32_t i = 0; i < m.count; i++) {
    const CharText& t = m.text(i);
    for (int32_t k = 0; k < t.n; k++) {
      text.push_back(static_cast<char16_t>(t.u[k]));
      charOf.push_back(i);
      unitInChar.push_back(k);
    }
  }
  const auto length = static_cast<int32_t>(text.size());
  int32_t from = 0;
  while (from < length) {
    int32_t s = 0, e = 0;
    const int rc = dvkRegexSearch(f->compiled, reinterpret_cast<const ichar*>(text.c_str()), length, from, &s, &e);
    if (rc == 0) return 0;
    if (rc != 1) return rc;
    from = s + 1;
    if (e <= s) continue;
    const int32_t a = charOf[s], b = charOf[e - 1];
    if (clippedAway(m, a)) continue;
    bool ok = true;
    for (int32_t i = a; i <= b && ok; i++) ok = m.passes(i);
    if (!ok) continue;
    if (f->wholeWords && !wholeWordAt(m, a, b)) continue;
    const CharText& ta = m.text(a);
    const CharText& tb = m.text(b);
    f->prefix[0] = unitInChar[s] > 0 && ta.n >= 2 ? ta.u[0] : 0;
    f->suffix[0] = unitInChar[e - 1] < tb.n - 1 && tb.n >= 2 ? tb.u[tb.n - 1] : 0;
    if (makeMatch(m, a, b)) return 1;
  }
  return 0;
}

// ---- Progress ------------------------------------------------------------------------------

const char kSpinner[] = {'|', '/', '-', '\\'};

}  // namespace

// ---- Creation and settings ---------------------------------------------------------------------

DVKFind* dvkFindCreate(DVKDoc* doc, const ichar* text, int matchCase, int wholeWords) {
  if (!doc) return nullptr;
  auto* f = static_cast<DVKFind*>(dvkCalloc(sizeof(DVKFind), "dvkFindCreate"));
  if (f && text) {
    f->text = istrdup(text);
    if (!f->text) {
      free(f);
      f = nullptr;
    }
  }
  if (!f) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("Could not allocate memory for Find"));
    return nullptr;
  }
  f->map = dvkOutputMapCreateNormalising();
  if (!f->map) {
    free(f->text);
    free(f);
    return nullptr;
  }
  f->matchCase = matchCase ? 1 : 0;
  f->wholeWords = wholeWords;
  f->format.styleCode = -1;
  f->clippedAway = -1;
  f->doc = doc;
  f->zpdoc = dvkDocGetZPDoc(doc);
  f->startPage = -1;
  f->firstUnopenedPage = -1;
  f->mode = DVK_FIND_WRAP;
  f->includeCropped = 1;
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(doc));
  f->rangeFirst = 0;
  f->rangeLast = count - 1;
  f->currentPage = 0;
  f->lastPage = count - 1;
  dvkDocClearGalleyMarks(doc, 0, count - 1);
  return f;
}

void dvkFindFree(DVKFind* f) {
  if (!f) return;
  if (f->inner) {
    // The inner context's callout name is handed to this one as it is found.
    free(f->inner->calloutName);
    f->inner->calloutName = nullptr;
    dvkFindFree(f->inner);
  }
  free(f->calloutName);
  free(f->scope);
  free(f->text);
  dvkOutputMapFree(f->map);
  dvkRegexFree(f->compiled);
  dropParaCache(f->paraCache);
  free(f);
}

void dvkFindSetDoc(DVKFind* f, DVKDoc* doc) {
  if (!f || !doc) return;
  if (f->page && f->doc != doc) {
    dvkPageRelease(f->page);
    f->page = nullptr;
  }
  f->doc = doc;
  f->done = 0;
  f->pendingStart = nullptr;
  f->startPage = -1;
  f->group = nullptr;
  f->unopenedPages = 0;
  f->firstUnopenedPage = -1;
  f->unopenedReason[0] = 0;
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(doc));
  f->currentPage = 0;
  f->lastPage = count - 1;
  f->rangeFirst = 0;
  f->rangeLast = count - 1;
  f->mode = DVK_FIND_WRAP;
  dvkDocClearGalleyMarks(doc, 0, count - 1);
}

void dvkFindSetPageRange(DVKFind* f, int32_t first, int32_t last) {
  if (!f) return;
  f->done = 0;
  f->currentPage = first;
  f->lastPage = last;
  f->rangeFirst = first;
  f->rangeLast = last;
  f->mode = DVK_FIND_PAGES;
  if (f->page && f->page->pageIndex != first) releasePage(f);
  f->pendingStart = nullptr;
}

void dvkFindSetStart(DVKFind* f, int32_t page, ZPTLine* line, int32_t index) {
  if (!f) return;
  f->startPage = page;
  const int32_t last = static_cast<int32_t>(dvkDocGetPageCount(f->doc)) - 1;
  f->currentPage = page < 0 ? 0 : page;
  f->lastPage = last;
  f->rangeFirst = f->currentPage;
  f->rangeLast = last;
  f->mode = DVK_FIND_WRAP;
  f->done = 0;
  if (line) {
    f->startChain = zpTLGetFirstLine(line);
    f->startChar = zpTLGetChar(line, index);
    f->pendingStart = f->startChar;
    dvkErrorClear();
    if (f->startPage == -1) {
      f->startPage = 0;
      f->currentPage = 0;
      f->rangeFirst = 0;
    }
  }
}

void dvkFindSetSelection(DVKFind* f, const ZPTLSelect* selection) {
  if (!f || !selection) return;
  setScope(f, zpTLSelectDup(selection));
  f->mode = DVK_FIND_SELECTION;
}

void dvkFindSetScopeFromChar(DVKFind* f, ZPTLine* line, int32_t index) {
  if (!f || !line) return;
  ZPTLine* last = zpTLGetLastLine(line);
  ZPTLSelect* scope = last ? zpTLSelectRange(line, index, last, last->count - 1) : nullptr;
  dvkErrorClear();
  setScope(f, scope);
}

void dvkFindSetStartInGalley(DVKFind* f, ZPTLine* line, int32_t index) {
  if (!f || !line) return;
  dvkFindSetScopeFromChar(f, line, index);
  f->startChain = zpTLGetFirstLine(line);
  f->startChar = zpTLGetChar(line, index);
  dvkErrorClear();
}

void dvkFindSetNextStartChar(DVKFind* f, ZPVisual* character) {
  if (f) f->pendingStart = character;
}
void dvkFindSetEvenPagesOnly(DVKFind* f) {
  if (f) f->evenOnly = 1;
}
void dvkFindSetOddPagesOnly(DVKFind* f) {
  if (f) f->oddOnly = 1;
}

void dvkFindSetWildcards(DVKFind* f, int on) {
  if (!f) return;
  if (on && !f->wildcards && f->text) {
    if (ichar* expanded = expandPlus(f->text)) {
      free(f->text);
      f->text = expanded;
    }
  }
  f->wildcards = on ? 1 : 0;
}

void dvkFindSetFieldsMode(DVKFind* f, int on) {
  if (f) f->fieldsMode = on ? 1 : 0;
}
void dvkFindSetSkipWhiteSpace(DVKFind* f) {
  if (f) f->skipWhiteSpace = 1;
}
void dvkFindSetRegex(DVKFind* f, int on) {
  if (!f) return;
  f->regex = on ? 1 : 0;
  dvkRegexFree(f->compiled);
  f->compiled = nullptr;
}
void dvkFindSetCallback(DVKFind* f, DVKFindCallback callback, void* user) {
  if (!f) return;
  f->callback = callback;
  f->user = user;
}
void dvkFindSetPageDone(DVKFind* f, DVKFindPageDone done, void* user) {
  if (!f) return;
  f->pageDone = done;
  f->pageDoneUser = user;
}
void dvkFindSetZPDoc(DVKFind* f, ZPDoc* zpdoc) {
  if (f) f->zpdoc = zpdoc;
}
ZPDoc* dvkFindGetZPDoc(DVKFind* f) { return f ? f->zpdoc : nullptr; }
DVKDoc* dvkFindGetDoc(DVKFind* f) { return f ? f->doc : nullptr; }
DVKFindFormat* dvkFindGetFormat(DVKFind* f) { return f ? &f->format : nullptr; }

void dvkFindSetFormat(ZPPage* page, DVKFind* f, char* fontName, const ZPColour* fill, int fillNone,
                      const ZPColour* stroke, int strokeNone, float size) {
  if (!f) return;
  DVKFindFormat& fm = f->format;
  if (fontName && *fontName) {
    char tidy[ZPFONTNAME_SIZE];
    zpFontNameTidy(nullptr, tidy, fontName, nullptr, 0);
    // In place: the tidied name is never longer than the name it comes from.
    const size_t room = strlen(fontName);
    if (strlen(tidy) <= room) memcpy(fontName, tidy, strlen(tidy) + 1);
  }
  fm.fontName = fontName;
  fm.fill = fill;
  if (fill && page) {
    const uint32_t rgb = zpColourGetRGBValue(page, fill);
    fm.fillRGB[0] = (rgb >> 16) & 0xFF;
    fm.fillRGB[1] = (rgb >> 8) & 0xFF;
    fm.fillRGB[2] = rgb & 0xFF;
  }
  fm.stroke = stroke;
  if (stroke && page) {
    const uint32_t rgb = zpColourGetRGBValue(page, stroke);
    fm.strokeRGB[0] = (rgb >> 16) & 0xFF;
    fm.strokeRGB[1] = (rgb >> 8) & 0xFF;
    fm.strokeRGB[2] = rgb & 0xFF;
  }
  f->fillNone = fillNone ? 1 : 0;
  fm.strokeNone = strokeNone ? 1 : 0;
  fm.size = size;
  fm.styleCode = -1;
  fm.familyName = nullptr;
}

ichar* expandPlus(const ichar* text) {
  if (!text) return nullptr;
  std::u16string out;
  for (const ichar* p = text; *p; p++) {
    if (*p == u'+') out += u"?*";
    else out.push_back(static_cast<char16_t>(*p));
  }
  auto* copy = static_cast<ichar*>(dvkMalloc(sizeof(ichar) * (out.size() + 1), "expandPlus"));
  if (!copy) {
    DVKERR(DVK_ERR_NO_MEMORY, "expandPlus");
    return nullptr;
  }
  memcpy(copy, out.data(), sizeof(ichar) * out.size());
  copy[out.size()] = 0;
  return copy;
}

// ---- Visited marks -------------------------------------------------------------------------------

void dvkDocClearGalleyMarks(DVKDoc* doc, int32_t first, int32_t last) {
  if (!doc) return;
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(doc));
  if (first < 0) first = 0;
  if (last >= count) last = count - 1;
  for (int32_t i = first; i <= last; i++) {
    if (!dvkDocPageIsLoaded(doc, i)) continue;
    DVKPage* page = doc->pages[i];
    ZPPage* core = page ? page->corePage : nullptr;
    int32_t steps = 0;
    for (ZPTextGalley* g = core ? core->galleys : nullptr; g && steps < kWalkLimit; g = g->nextGalley, steps++)
      g->visited = 0;
  }
}

void dvkGalleyChainMarkVisited(ZPTextGalley* group) {
  int32_t steps = 0;
  for (ZPTextGalley* g = group; g && !g->visited && steps < kWalkLimit; steps++) {
    g->visited = 1;
    ZPTLine* end = zpGroupGetEndLine(g);
    ZPTLine* next = end ? end->next : nullptr;
    g = next ? next->galley : nullptr;
  }
}

int dvkGalleyIsVisited(const ZPTextGalley* group) { return group && group->visited ? 1 : 0; }

// ---- Progress --------------------------------------------------------------------------------

int dvkFindReportProgress(DVKFind* f, int32_t pageNumber) {
  if (!f || !f->callback) return 0;
  const int64_t now = nowMs();
  if (f->lastReport != 0 && now - f->lastReport <= kReportMs) return 0;
  f->lastReport = now;
  f->spinner = (f->spinner + 1) % 4;
  char message[256];
  const int32_t pages = f->doc ? static_cast<int32_t>(dvkDocGetPageCount(f->doc)) : 0;
  snprintf(message, sizeof message, zpGStrTr("Searching page %d of %d...%c"), pageNumber, pages, kSpinner[f->spinner]);
  if (f->callback(message, pageNumber, f->user)) {
    f->cancelled = 1;
    return 1;
  }
  return 0;
}

int32_t dvkFindNextPageIndex(DVKFind* f, int32_t index) {
  if (!f) return index;
  // Page numbers are index + 1: even pages have odd indexes.
  if (f->evenOnly && index % 2 == 0) return index + 1;
  if (f->oddOnly && index % 2 == 1) return index + 1;
  return index;
}

// ---- Format test -------------------------------------------------------------------------------

int dvkFindColoursNear(const ZPColour* a, const ZPColour* b) {
  if (!a || !b) return 0;
  const uint32_t x = zpColourGetRGBValue(nullptr, a), y = zpColourGetRGBValue(nullptr, b);
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((x >> shift) & 0xFF) - static_cast<int>((y >> shift) & 0xFF);
    if (d > 12 || d < -12) return 0;
  }
  return 1;
}

int formatMatch(DVKFind* f, ZPVisual* character) {
  if (!f) return 0;
  ZPText* t = zpVisualAsText(character);
  if (!t) return 0;
  if (f->patternPos > 0 && isControl(character)) return 1;
  const DVKFindFormat& fm = f->format;
  if (fm.size != 0 && !zpRealNear(zpTextGetFontSize(character), fm.size)) return 0;
  if ((fm.fontName && *fm.fontName) || (fm.familyName && *fm.familyName) || fm.styleCode != -1) {
    char name[ZPFONTNAME_SIZE] = {};
    if (t->font) zpFontGetName(t->font, name, sizeof name);
    if (fm.fontName && *fm.fontName) {
      if (hasWildcard(fm.fontName)) {
        if (!dvkWildcardMatchC(dvkFontNameSkipSubset(name), fm.fontName, 1)) return 0;
      } else {
        char tidy[ZPFONTNAME_SIZE] = {};
        zpFontNameTidy(t->font, tidy, name, nullptr, 0);
        if (strcmp(tidy, fm.fontName) != 0) return 0;
      }
    }
    if (fm.familyName && *fm.familyName) {
      char tidy[ZPFONTNAME_SIZE] = {}, family[ZPFONTNAME_SIZE] = {};
      zpFontNameTidyX(t->font, tidy, name, family, 0, nullptr);
      if (hasWildcard(fm.familyName)) {
        if (!dvkWildcardMatchC(family, fm.familyName, 1)) return 0;
      } else if (strcmp(family, dvkFontNameSkipSubset(fm.familyName)) != 0) {
        return 0;
      }
    }
    if (fm.styleCode != -1 && zpFontNameGetStyleCode(name, t->font) != fm.styleCode) return 0;
  }
  if (fm.fill) {
    if (f->fillNone) {
      if (zpTextIsFilled(character)) return 0;
    } else if (!zpTextIsFilled(character) || !dvkFindColoursNear(&t->fillColour, fm.fill)) {
      return 0;
    }
  }
  if (!fm.stroke) return 1;
  if (fm.strokeNone) return zpTextIsStroked(character) ? 0 : 1;
  return zpTextIsStroked(character) && dvkFindColoursNear(&t->strokeColour, fm.stroke) ? 1 : 0;
}

// ---- Matching --------------------------------------------------------------------------------

namespace {

// The run of the matcher over m's characters: 1 with a match, 0 without, or an error code.
int matchRun(Matcher& m) {
  DVKFind* f = m.f;
  if (m.pat && m.plen == 0) m.pat = nullptr;
  if (f->regex && m.pat && !f->fieldsMode) {
    if (!f->compiled) {
      f->compiled = dvkRegexCompile(m.pat, f->matchCase ? 0u : uint32_t{DVK_REGEX_CASELESS});
      if (!f->compiled) return dvkErrorCodeOr(DVK_ERR_BAD_EXPRESSION);
    }
    return matchRegex(m);
  }
  for (int32_t j = 0; j < m.count; j++) {
    f->patternPos = 0;
    free(f->calloutName);
    f->calloutName = nullptr;
    if (f->fieldsMode) {
      if (matchField(m, j)) return 1;
      continue;
    }
    const CharText& t = m.text(j);
    if (t.n <= 0 || !m.passes(j) || clippedAway(m, j)) continue;
    for (int32_t k = 0; k < t.n; k++) {
      const ichar u = t.u[k];
      bool canStart = !m.pat || m.eq(u, m.pat[0]) || (m.wild && m.pat[0] == '?') ||
                      (m.starAt(0) && !m.starStops(0, u));
      if (canStart && attempt(m, j, k)) return 1;
      f->patternPos = 0;
    }
  }
  f->patternPos = 0;
  return 0;
}

// One paragraph of the scope as the matcher sees it, kept between calls: after a match the search
// goes on in the same paragraph, whose characters (and their texts) are taken again only when the
// lines changed. The last entry is the paragraph's final mark, or the character after the scope's
// end: no match takes it.
struct ParaCache {
  std::vector<ZPVisual*> chars;
  std::vector<ZPTLine*> lines;
  std::vector<int32_t> index;
  std::vector<CharText> texts;
  std::vector<int8_t> formatOk;
  std::vector<std::pair<ZPTLine*, int32_t>> walked;  // the lines read, with their counts then
  // What each line read held then, one line after another (snapAt: where a line's characters
  // start), and the line of walked that each entry of chars comes from.
  std::vector<ZPVisual*> snap;
  std::vector<size_t> snapAt;
  std::vector<int32_t> walkedOf;
  bool reachesEnd = false;  // the paragraph holds the scope's end
  ZPTLine* after = nullptr;  // the line after the paragraph
  // The scope's end, found once per scope.
  ZPVisual* scopeEnd = nullptr;
  ZPTLine* endLine = nullptr;
  int32_t endIndex = 0;
  // Where the scope went on after the last match: an entry of chars, or a position beyond them.
  ZPVisual* nextChar = nullptr;
  int32_t nextEntry = -1;
  ZPTLine* nextLine = nullptr;
  int32_t nextIndex = 0;
  int clipped = -1;
  ZPTLine* clippedChain = nullptr;
};

void dropParaCache(void* cache) { delete static_cast<ParaCache*>(cache); }

void resetParaCache(void* cache) {
  if (auto* c = static_cast<ParaCache*>(cache)) *c = ParaCache();
}

ParaCache* cacheOf(DVKFind* f) {
  if (!f->paraCache) f->paraCache = new (std::nothrow) ParaCache();
  return static_cast<ParaCache*>(f->paraCache);
}

bool at(ZPTLine* line, int32_t index, ZPVisual* v) {
  return line && v && index >= 0 && index < line->count && line->chars && line->chars[index] == v;
}

// The cached paragraph still stands as it was read from entry `from` on: its lines hold from
// there the characters they held (compared line by line, as a search that goes on after each of a
// paragraph's many matches would otherwise look at every character after it again, one by one).
bool cacheValid(const ParaCache& c, size_t from) {
  if (from >= c.chars.size()) return false;
  for (size_t i = 0; i + 1 < c.walked.size(); i++)
    if (c.walked[i].first->next != c.walked[i + 1].first) return false;
  for (const auto& [line, count] : c.walked)
    if (line->count != count) return false;
  const auto first = static_cast<size_t>(c.walkedOf[from]);
  for (size_t k = first; k < c.walked.size(); k++) {
    const ZPTLine* line = c.walked[k].first;
    const size_t held = (k + 1 < c.snapAt.size() ? c.snapAt[k + 1] : c.snap.size()) - c.snapAt[k];
    if (held != static_cast<size_t>(line->count)) return false;
    const int32_t start = k == first ? c.index[from] : 0;
    if (line->count <= start) continue;
    if (!line->chars || memcmp(line->chars + start, c.snap.data() + c.snapAt[k] + start,
                               sizeof(ZPVisual*) * static_cast<size_t>(line->count - start)) != 0)
      return false;
  }
  return true;
}

void cacheWalk(ParaCache& c, ZPTLine* l) {
  c.walked.push_back({l, l->count});
  c.snapAt.push_back(c.snap.size());
  if (l->chars && l->count > 0) c.snap.insert(c.snap.end(), l->chars, l->chars + l->count);
}

void cachePush(ParaCache& c, ZPTLine* l, int32_t i) {
  c.chars.push_back(l->chars[i]);
  c.lines.push_back(l);
  c.index.push_back(i);
  c.walkedOf.push_back(static_cast<int32_t>(c.walked.size()) - 1);
}

// Reads the paragraph from (line, index): its characters within the scope, soft hyphens left out,
// then its final mark or the character after the scope's end. False when nothing was read.
bool cacheRead(ParaCache& c, ZPTLine* line, int32_t index) {
  c.chars.clear();
  c.lines.clear();
  c.index.clear();
  c.walked.clear();
  c.snap.clear();
  c.snapAt.clear();
  c.walkedOf.clear();
  c.reachesEnd = false;
  c.after = nullptr;
  int32_t steps = 0;
  for (ZPTLine* l = line; l && steps < kWalkLimit; l = l->next, steps++, index = 0) {
    cacheWalk(c, l);
    const bool endHere = l == c.endLine;
    const int32_t to = endHere ? c.endIndex : l->count - 1;
    for (int32_t i = index < 0 ? 0 : index; i <= to && i < l->count; i++)
      if (!zpTLIsSoftHyphen(l, i)) cachePush(c, l, i);
    if (endHere) {
      c.reachesEnd = true;
      // The character after the scope's end closes the run.
      if (c.endIndex + 1 < l->count) {
        cachePush(c, l, c.endIndex + 1);
      } else {
        int32_t more = 0;
        for (ZPTLine* n = l->next; n && more < kWalkLimit; n = n->next, more++) {
          cacheWalk(c, n);
          if (n->count > 0) {
            cachePush(c, n, 0);
            break;
          }
        }
      }
      break;
    }
    if (zpTLIsParaEnd(l) || !l->next || l->next->count <= 0) {
      c.after = l->next;
      break;
    }
  }
  c.texts.assign(c.chars.size(), CharText{});
  c.formatOk.assign(c.chars.size(), -1);
  return !c.chars.empty();
}

}  // namespace

int dvkFindMatchPara(ZPVisual** characters, int32_t count, DVKFind* f) {
  if (!characters || !f || count <= 0) return 0;
  // The characters' positions are looked for near the scope's line.
  tNearLine = f->scope ? f->scope->line : nullptr;
  std::vector<CharText> texts(static_cast<size_t>(count) + 1);
  std::vector<int8_t> formatOk(static_cast<size_t>(count) + 1, -1);
  Matcher m{f, characters, count, texts.data(), formatOk.data(), nullptr, nullptr, -1, f->text,
            static_cast<int32_t>(istrlen(f->text)), f->wildcards != 0, formatActive(f)};
  return matchRun(m);
}

ZPTLSelect* dvkFindInSelection(DVKFind* f) {
  if (!f || f->done) return nullptr;
  f->found = nullptr;
  ParaCache* c = cacheOf(f);
  if (!f->scope || !c) {
    f->done = 1;
    if (!c) DVKERR(DVK_ERR_NO_MEMORY, "dvkFindInSelection");
    return nullptr;
  }
  ZPTLSelect* scope = f->scope;
  ZPVisual* start = reinterpret_cast<ZPVisual*>(scope->start);
  // Where the scope starts: in the paragraph read before, at the place the last match left it, or
  // found again.
  int32_t entry = -1;
  ZPTLine* sl = nullptr;
  int32_t si = 0;
  if (start && start == c->nextChar) {
    if (c->nextEntry >= 0 && cacheValid(*c, static_cast<size_t>(c->nextEntry)) && c->chars[c->nextEntry] == start)
      entry = c->nextEntry;
    else if (at(c->nextLine, c->nextIndex, start))
      sl = c->nextLine, si = c->nextIndex;
  }
  const bool endKnown = scope->end && c->scopeEnd == reinterpret_cast<ZPVisual*>(scope->end) &&
                        at(c->endLine, c->endIndex, c->scopeEnd);
  if (entry < 0 && !sl) {
    tNearLine = scope->line;
    if (!zpTLSelectGetStart(scope, &sl, &si)) {
      // The first character went (replaced): go on after the scope's first line.
      ZPTLine *el = nullptr, *nl = nullptr;
      int32_t ei = 0, ni = 0;
      const bool haveEnd = zpTLSelectGetEndChar(scope, &el, &ei);
      ZPVisual* next = haveEnd && scope->line ? firstVisibleFrom(scope->line->next, 0) : nullptr;
      ZPVisual* end = haveEnd ? el->chars[ei] : nullptr;
      if (!next || next == end || !lineIndexOf(next, &nl, &ni)) {
        f->done = 1;
        dvkErrorClear();
        return nullptr;
      }
      ZPTLSelect* restarted = zpTLCreateSelection(nl, next, end);
      if (!restarted) {
        f->done = 1;
        dvkErrorClear();
        return nullptr;
      }
      free(f->scope);
      f->scope = scope = restarted;
      sl = nl;
      si = ni;
    }
  }
  if (!endKnown) {
    ZPTLine* el = nullptr;
    int32_t ei = 0;
    if (!zpTLSelectGetEndChar(scope, &el, &ei)) {
      f->done = 1;
      dvkErrorClear();
      return nullptr;
    }
    c->scopeEnd = el->chars[ei];
    c->endLine = el;
    c->endIndex = ei;
  }
  dvkErrorClear();
  tNearLine = scope->line;
  if (dvkFindReportProgress(f, zpTLGetPageNum(scope->line) + 1)) return nullptr;
  if (!f->matchCase && f->text && !f->regex)
    for (ichar* p = f->text; *p; p++) *p = static_cast<ichar>(icharToLower(*p));
  if (entry < 0) {
    if (!cacheRead(*c, sl, si)) {
      f->done = 1;
      return nullptr;
    }
    entry = 0;
  }
  // Clipped text is judged once per chain.
  ZPTLine* chain = zpTLGetFirstLine(c->lines[entry]);
  if (c->clippedChain != chain) {
    c->clippedChain = chain;
    c->clipped = f->includeCropped ? 0 : (zpTLIsTextClippedAway(chain) ? 1 : 0);
  }
  f->clippedAway = c->clipped;
  c->nextChar = nullptr;
  c->nextEntry = -1;
  const int32_t plen = static_cast<int32_t>(istrlen(f->text));
  for (int32_t guard = 0; guard < kWalkLimit; guard++) {
    const auto last = static_cast<int32_t>(c->chars.size()) - 1;
    int rc = 0;
    Matcher m{f, c->chars.data() + entry, last - entry, c->texts.data() + entry, c->formatOk.data() + entry,
              c->lines.data() + entry, c->index.data() + entry, -1, f->text, plen, f->wildcards != 0,
              formatActive(f)};
    if (last > entry) rc = matchRun(m);
    if (f->found) {
      f->clippedAway = -1;
      dvkErrorClear();
      ZPTLSelect* found = f->found;
      // The scope goes on at the first visible character after the match.
      const int32_t endEntry = entry + (m.matchEnd >= 0 ? m.matchEnd : 0);
      for (int32_t q = endEntry + 1; q < last; q++)
        if (isVisible(c->chars[q])) {
          auto* next = static_cast<ZPTLSelect*>(dvkMalloc(sizeof(ZPTLSelect), "dvkFindInSelection"));
          if (!next) break;
          next->line = c->lines[q];
          next->start = zpVisualAsText(c->chars[q]);
          next->end = zpVisualAsText(c->scopeEnd);
          // What is left of the scope, near enough: the length only finds a deleted end again.
          next->length = scope->length > q - entry ? scope->length - (q - entry) : 1;
          free(f->scope);
          f->scope = next;
          c->nextChar = c->chars[q];
          c->nextEntry = q;
          return found;
        }
      // The match ends its paragraph: the scope goes on in the next one.
      ZPVisual* next = c->reachesEnd ? nullptr : firstVisibleFrom(c->after, 0);
      ZPTLine* nl = nullptr;
      int32_t ni = 0;
      if (next) {
        // The next paragraph's first visible character, before the scope's end.
        bool beyond = true;
        int32_t steps = 0;
        for (ZPTLine* l = c->after; l && steps < kWalkLimit && beyond; l = l->next, steps++)
          for (int32_t i = 0; i < l->count; i++) {
            if (l->chars[i] == next) {
              nl = l;
              ni = i;
              beyond = false;
              break;
            }
            if (l->chars[i] == c->scopeEnd) {
              steps = kWalkLimit;
              break;
            }
          }
        if (beyond) next = nullptr;
      }
      if (!next) {
        f->done = 1;
        return found;
      }
      auto* rest = static_cast<ZPTLSelect*>(dvkMalloc(sizeof(ZPTLSelect), "dvkFindInSelection"));
      if (!rest) {
        f->done = 1;
        return found;
      }
      rest->line = nl;
      rest->start = zpVisualAsText(next);
      rest->end = zpVisualAsText(c->scopeEnd);
      rest->length = scope->length > 1 ? scope->length - 1 : 1;
      free(f->scope);
      f->scope = rest;
      c->nextChar = next;
      c->nextLine = nl;
      c->nextIndex = ni;
      return found;
    }
    if (rc && rc != 1) {
      // The matcher failed (a pattern too costly for the text): the error stays recorded.
      f->done = 1;
      f->clippedAway = -1;
      return nullptr;
    }
    // No match in this paragraph: the next one, until the scope's end.
    if (c->reachesEnd || !c->after || !cacheRead(*c, c->after, 0)) break;
    entry = 0;
  }
  f->clippedAway = -1;
  f->done = 1;
  dvkErrorClear();
  return nullptr;
}

ZPTLSelect* dvkFindOnPages(DVKFind* f) {
  if (!f || f->done) return nullptr;
  f->currentPage = dvkFindNextPageIndex(f, f->currentPage);
  if (!f->inner) {
    f->inner = dvkFindCreate(f->doc, f->text, f->matchCase, f->wholeWords);
    if (!f->inner) return nullptr;
    DVKFind* in = f->inner;
    in->format = f->format;
    in->fillNone = f->fillNone;
    in->wildcards = f->wildcards;  // the text is already expanded
    in->spinner = f->spinner;
    in->currentPage = f->currentPage;
    in->callback = f->callback;
    in->user = f->user;
    in->evenOnly = f->evenOnly;
    in->oddOnly = f->oddOnly;
    in->rangeFirst = f->rangeFirst;
    in->rangeLast = f->rangeLast;
    in->fieldsMode = f->fieldsMode;
    in->skipWhiteSpace = f->skipWhiteSpace;
    in->regex = f->regex;
    in->includeCropped = f->includeCropped;
    in->zpdoc = f->zpdoc;
    in->done = 1;
  }
  DVKFind* in = f->inner;
  auto takeInner = [&]() {
    f->prefix[0] = in->prefix[0];
    f->suffix[0] = in->suffix[0];
    free(f->calloutName);
    f->calloutName = in->calloutName;
    in->calloutName = nullptr;
    f->spinner = in->spinner;
    f->lastReport = in->lastReport;
  };
  // The page is let go for good: the caller hears of it and may free it.
  auto finishPage = [&]() {
    releasePage(f);
    if (f->pageDone) f->pageDone(f, f->currentPage, f->pageDoneUser);
  };
  for (; f->currentPage <= f->lastPage && !f->cancelled;
       f->currentPage = dvkFindNextPageIndex(f, f->currentPage + 1)) {
    if (!f->page) {
      f->group = nullptr;
      f->page = dvkDocGetPage(f->doc, f->currentPage);
      if (!f->page) {
        dvkErrorClear();
        continue;
      }
      ZPPage* core = f->page->corePage;
      const uint32_t before = core ? zpPageGetEditCount(core) : 0;
      in->lastReport = f->lastReport;
      if (dvkFindReportProgress(f, f->currentPage + 1)) {
        releasePage(f);
        return nullptr;
      }
      // The page's extracted text tells whether the page can hold the text only while it is the
      // text the page shows: not once the page has lines of its own that may have been edited.
      const bool linesCurrent = core && !core->galleysBuilt && before == 0;
      dvkErrorClear();
      const bool mayMatch = !linesCurrent || dvkFindPageMayMatch(f, f->page);
      if (!mayMatch) {
        finishPage();
        dvkErrorClear();
        continue;
      }
      // A page that cannot be read to its end is not searched in part (nor opened for editing
      // from what was read): it is passed over like a page that cannot be opened.
      if ((linesCurrent && dvkErrorGetCode() != 0) || dvkPageBeginEdit(f->page, nullptr) != 0) {
        // The page is passed over, which the caller can tell its user.
        if (f->unopenedPages++ == 0) {
          f->firstUnopenedPage = f->currentPage;
          snprintf(f->unopenedReason, sizeof f->unopenedReason, "%s", dvkErrorGetMessage());
        }
        dvkErrorClear();
        finishPage();
        continue;
      }
      core = f->page->corePage;
      if (core && f->includeCropped && zpPageHasClippedText(core)) zpPageDeleteTextClips(core);
      if (core && before == 0) zpPageSetEditCount(core, 0);
      dvkErrorClear();
    }
    ZPPage* core = f->page->corePage;
    if (!f->group) {
      f->group = prevEligibleGroup(core, nullptr);
      if (!f->group) {
        finishPage();
        continue;
      }
      ZPTLSelect* scope = nullptr;
      ZPTLine* pl = nullptr;
      int32_t pi = 0;
      tNearLine = zpGalleyGetFirstLine(f->group);
      if (f->pendingStart && lineIndexOf(f->pendingStart, &pl, &pi)) {
        // The groups after the start's own are searched next, those before it when the search
        // comes round.
        if (pl->galley) f->group = pl->galley;
        ZPTLine* last = zpTLGetLastLine(pl);
        scope = last ? zpTLSelectRange(pl, pi, last, last->count - 1) : nullptr;
        ZPTLine* first = zpTLGetFirstLine(pl);
        if (first && first->galley) dvkGalleyChainMarkVisited(first->galley);
        f->pendingStart = nullptr;
      } else {
        f->pendingStart = nullptr;
        dvkGalleyChainMarkVisited(f->group);
        scope = zpTLSelectStory(zpGalleyGetFirstLine(f->group));
      }
      dvkErrorClear();
      setScope(in, scope);
    }
    for (int32_t guard = 0; guard < kWalkLimit; guard++) {
      ZPTLSelect* match = in->done ? nullptr : dvkFindInSelection(in);
      takeInner();
      if (match) return match;
      if (in->cancelled) {
        releasePage(f);
        f->cancelled = 1;
        return nullptr;
      }
      if (!in->done) continue;
      if (dvkErrorGetCode() != 0) {
        // The search itself failed (a pattern that does not compile, one too costly): stop.
        releasePage(f);
        f->done = 1;
        return nullptr;
      }
      f->lastGroup = f->group;
      ZPTextGalley* next = prevEligibleGroup(core, f->group);
      if (!next) break;
      f->group = next;
      dvkGalleyChainMarkVisited(next);
      setScope(in, zpTLSelectStory(zpGalleyGetFirstLine(next)));
      dvkErrorClear();
    }
    finishPage();
  }
  if (f->cancelled) return nullptr;
  f->done = 1;
  return nullptr;
}

int dvkFindPageMayMatch(DVKFind* f, DVKPage* page) {
  if (!f || !page || !page->corePage) return 1;
  // The page's extracted text, read once: the search over it asks no more than the edited lines
  // could give, so a page it finds nothing on holds no match.
  return dvkTextFindPageMayMatch(f, page->corePage);
}

ZPTLSelect* dvkFindNext(DVKFind* f) {
  if (!f) return nullptr;
  // A cancelled search stays ended.
  if (f->cancelled) return nullptr;
  if (f->regex && f->text && *f->text && !f->fieldsMode && !f->compiled) {
    // A pattern that does not compile ends the search before any page is opened.
    dvkErrorClear();
    f->compiled = dvkRegexCompile(f->text, f->matchCase ? 0u : uint32_t{DVK_REGEX_CASELESS});
    if (!f->compiled) {
      f->done = 1;
      return nullptr;
    }
  }
  ZPTLSelect* match = nullptr;
  for (int32_t guard = 0; guard < 8 && !match; guard++) {
    if (f->done) return nullptr;
    dvkErrorClear();
    if (f->mode == DVK_FIND_PAGES || f->mode == DVK_FIND_WRAP) match = dvkFindOnPages(f);
    else if (f->mode == DVK_FIND_SELECTION) match = dvkFindInSelection(f);
    else return nullptr;
    if (match) {
      f->matchCount++;
      break;
    }
    if (f->cancelled || dvkErrorGetCode() != 0) return nullptr;
    if (f->mode == DVK_FIND_WRAP && f->startPage >= 0) {
      // Round from the first page to the start page.
      const int32_t start = f->startPage;
      f->startPage = -1;
      dvkFindSetPageRange(f, 0, start);
      continue;
    }
    if (f->startChar) {
      // Last the start chain itself, before the start point.
      ZPTLine* line = nullptr;
      int32_t index = 0;
      tNearLine = f->startChain;
      ZPTLSelect* story = lineIndexOf(f->startChar, &line, &index) ? zpTLSelectStory(line) : nullptr;
      dvkErrorClear();
      f->stopChar = f->startChar;
      f->startChar = nullptr;
      if (!story) return nullptr;
      setScope(f, story);
      f->mode = DVK_FIND_SELECTION;
      continue;
    }
    return nullptr;
  }
  if (!match) return nullptr;
  if (f->stopChar) {
    // Round at the start point: the match lies at or after it.
    ZPTLine *stopLine = nullptr, *ml = nullptr;
    int32_t stopIndex = 0, mi = 0;
    tNearLine = f->startChain;
    if (lineIndexOf(f->stopChar, &stopLine, &stopIndex) && zpTLSelectGetStart(match, &ml, &mi)) {
      bool after = false;
      if (ml == stopLine) {
        after = mi >= stopIndex;
      } else {
        int32_t steps = 0;
        for (ZPTLine* l = stopLine->next; l && steps < kWalkLimit; l = l->next, steps++)
          if (l == ml) {
            after = true;
            break;
          }
      }
      if (after) {
        free(match);
        f->matchCount--;
        f->done = 1;
        dvkErrorClear();
        return nullptr;
      }
    }
  }
  return match;
}

// ---- Fields ------------------------------------------------------------------------------------

ZPTLSelect* dvkFindNextField(DVKDoc* doc, int32_t pageIndex, ZPTLine* line, int wrap) {
  if (!doc) return nullptr;
  const int32_t count = static_cast<int32_t>(dvkDocGetPageCount(doc));
  if (pageIndex < 0 || pageIndex >= count) return nullptr;
  auto tryPage = [&](int32_t index, ZPTLine* known) -> ZPTLSelect* {
    DVKPage* page = dvkDocGetPage(doc, index);
    if (!page) return nullptr;
    if ((!known || zpTLGetPageNum(known) != index) && dvkPageBeginEdit(page, nullptr) != 0) {
      dvkPageRelease(page);
      return nullptr;
    }
    ZPTLine* fl = nullptr;
    int32_t fi = 0;
    ZPTLSelect* run = nullptr;
    if (page->corePage && zpDocFindNextField(page->corePage, &fl, &fi) && fl) run = zpTLSelectFieldAt(fl, fi);
    dvkPageRelease(page);
    return run;
  };
  ZPTLSelect* run = tryPage(pageIndex, line);
  for (int32_t steps = 0; !run && steps <= count; steps++) {
    DVKPage* page = dvkDocGetPage(doc, pageIndex);
    ZPPage* nextCore = page && page->corePage ? zpDocFindNextPageWithFIDs(page->corePage, wrap) : nullptr;
    if (page) dvkPageRelease(page);
    if (!nextCore) break;
    const int32_t next = nextCore->index;
    zpPageRelease(nextCore);
    if (next == pageIndex) break;
    pageIndex = next;
    run = tryPage(pageIndex, nullptr);
  }
  if (!run) dvkErrorClear();
  return run;
}
