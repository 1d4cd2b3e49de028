// Paragraph line breaking: the parameters of each alignment, the paragraph's characters and words,
// and the depth-first search through the ways of breaking the words into candidate lines, with its
// alternatives (squeeze a word in, hyphenate it, break before it), its greedy form for long
// paragraphs, tab segments and the bounds that keep it finite.
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "content/zpvisual.h"
#include "document/zpdocundo.h"
#include "document/zpdoc_state.h"
#include "content/zptextvisual.h"
#include "fonts/zpfont.h"
#include "fonts/zpfontsearch.h"
#include "fonts/zpunicode.h"
#include "document/zppage.h"
#include "pdf/zpfobject.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "text/hyphenate.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlautofit.h"
#include "text/zptlrunaround.h"
#include "text/zptltab.h"
#include "text/zptlreflow.h"
#include "text/zptllist.h"
#include "text/zptljustify_presets.h"
#include "text/zpbidi.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptljustify.h"
#include "text/zptljustify_internal.h"
#include "text/zptlstyle.h"
#include "text/zpdoclayout.h"

namespace {

thread_local ZPJustifyClock tClock = nullptr;
thread_local uint64_t tCutOffs = 0;

int64_t monotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec);
}

int64_t nowSeconds() { return tClock ? tClock() : monotonicSeconds(); }

bool impossible(float score) { return !zpJustifyBetter(score, ZPJ_IMPOSSIBLE); }

bool isControl(const JC* c) { return c->visual && zpFontIsSpecial(c->visual->font); }

int32_t codeOf(const JC* c) { return c->visual ? zpTextGetCode(&c->visual->header) : -1; }

bool isSegment(const JLine* l) { return l->owner && l->owner != l; }

// The paragraph ends with its first line whose last character is a paragraph mark (or a
// provisional one).
bool endsPara(ZPTLine* line) {
  if (!line || line->count <= 0) return false;
  ZPText* t = zpVisualAsText(line->chars[line->count - 1]);
  if (!t || !zpFontIsSpecial(t->font)) return false;
  int32_t code = zpTextGetCode(&t->header);
  return code == ZPTL_PARA_MARK || code == ZPTL_PROVISIONAL_MARK;
}

ZPTLine* paraEnd(ZPTLine* first) {
  ZPTLine* l = first;
  while (l->next && !endsPara(l)) l = l->next;
  return l;
}

// A word found by the scan; its characters are a copy owned here.
struct Word {
  JWord w{};
  JWordKind kind = JWORD_ORDINARY;
  Word() = default;
  Word(const Word&) = delete;
  Word& operator=(const Word&) = delete;
  ~Word() { free(w.chars); }
};

// The next word from index i0: 0 when there is none, 1 with the word, -1 when memory runs out.
int nextWord(ZPJustify* js, uint64_t i0, Word& word) {
  if (i0 >= js->count) return 0;
  uint64_t i = i0;
  JWordKind kind = JWORD_ORDINARY;
  auto* breaker = static_cast<UBreakIterator*>(js->breaker);
  while (i < js->count) {
    const JC* c = &js->chars[i];
    if (zpJCIsTab(c)) {
      if (i == i0) {
        i++;
        kind = JWORD_TAB;
      }
      break;
    }
    char16_t t = js->text[i];
    if (t == 13 && zpJCIsSpace(c)) {
      i++;
      kind = JWORD_LINE_BREAK;
      break;
    }
    if (t < 32) {
      if (i == i0) {
        i++;
        continue;
      }
      break;
    }
    if (i > i0 && js->text[i - 1] <= 32 && t != 32) break;
    if (breaker && i > i0 && ubrk_isBoundary(breaker, int32_t(i))) break;
    i++;
  }
  word.w.length = int32_t(i - i0);
  word.w.chars = jcstrndup(js->chars + i0, word.w.length);
  word.kind = kind;
  return word.w.chars ? 1 : -1;
}

// Lines of the chain from the sentinel: the line before l (the sentinel for the first).
void replaceInChain(JLine* old, JLine* with) {
  with->prev = old->prev;
  if (old->prev) old->prev->next = with;
}

void putBack(JLine* l) {
  if (l->prev) l->prev->next = l;
}

// Detaches and returns what follows l.
JLine* takeNext(JLine* l) {
  JLine* n = l->next;
  l->next = nullptr;
  return n;
}

void attachNext(JLine* l, JLine* n) {
  l->next = n;
  if (n) n->prev = l;
}

int addWord(ZPJustify* js, JLine* l, JWord* w) { return addJCWordToLine(js, l, w, zpJustifyWordMetrics(w)); }

int solve(ZPJustify* js, JLine* l) { return zpJustifySpacing(js, l, nullptr, nullptr, &l->letterRatio, &l->wordRatio); }

// ---- Best configuration -------------------------------------------------------------------------

void saveBest(ZPJustify* js) {
  dvkChainReset(js->pool);
  js->best = nullptr;
  js->bestLineCount = 0;
  int32_t n = 0;
  for (JLine* l = js->sentinel.next; l; l = l->next) n++;
  auto* best = static_cast<JBestLine*>(dvkChainAlloc(js->pool, sizeof(JBestLine) * size_t(std::max(n, 1))));
  if (!best) return;
  int32_t hyphens = 0;
  float pending = 0, total = 0;
  int32_t k = 0;
  for (JLine* l = js->sentinel.next; l; l = l->next, k++) {
    int32_t count = 0;
    for (JWord* w = l->wordsHead; w; w = w->next) count += w->length;
    auto* visuals = static_cast<ZPText**>(dvkChainAlloc(js->pool, sizeof(ZPText*) * size_t(std::max(count, 1))));
    if (!visuals) return;
    int32_t j = 0;
    for (JWord* w = l->wordsHead; w; w = w->next)
      for (int32_t c = 0; c < w->length; c++) visuals[j++] = w->chars[c].visual;
    total += zpJustifyLineScore(js, l, &hyphens, &pending);
    best[k] = JBestLine{visuals, count, total, l->line};
  }
  js->best = best;
  js->bestLineCount = n;
}

bool sameVisuals(const JLine* l, const JBestLine& b) {
  int32_t j = 0;
  for (JWord* w = l->wordsHead; w; w = w->next)
    for (int32_t c = 0; c < w->length; c++, j++)
      if (j >= b.count || b.visuals[j] != w->chars[c].visual) return false;
  return j == b.count;
}

// A branch whose lines repeat the best configuration's so far at a higher cost can only end worse.
bool prefixWorse(ZPJustify* js) {
  int32_t hyphens = 0;
  float pending = 0, total = 0;
  int32_t k = 0;
  for (JLine* l = js->sentinel.next; l && l->next && k < js->bestLineCount; l = l->next, k++) {
    total += zpJustifyLineScore(js, l, &hyphens, &pending);
    const JBestLine& b = js->best[k];
    if (l->line == b.line && sameVisuals(l, b) && total - b.score > 0.1f) return true;
  }
  return false;
}

// ---- Hyphenation --------------------------------------------------------------------------------

bool hyphenShowable(ZPJustify* js, ZPText* before) {
  ZPFont* font = before ? before->font : nullptr;
  if (!font) return false;
  if (zpFontShowsChar(font, 0xAD) || zpFontShowsChar(font, '-')) return true;
  ZPDoc* doc = js->firstLine && js->firstLine->page ? js->firstLine->page->doc : nullptr;
  if (doc && zpFontFindSubstitute(doc, font, 0xAD)) return true;
  dvkErrorClear();
  return js->fontCallback && js->fontCallback(font, 1, js->callbackData) != 0;
}

bool isUpperCase(ichar c) { return u_isalpha(c) && !u_islower(c) && u_tolower(c) != c; }

}  // namespace

// Hyphenation values of a word (out has room for its length): 1 when it has any.
int zpJustifyWordHyphens(const JWord* word, int32_t* out) {
  int32_t n = word->length;
  if (n < 2 || n >= 256) return 0;
  std::vector<ichar> s(size_t(n) + 1, 0);
  for (int32_t k = 0; k < n; k++) {
    ichar v = word->chars[k].value;
    s[size_t(k)] = v < 32 ? ichar('.') : v;
    if (u_isdigit(v)) return 0;
  }
  // Names and acronyms keep their letters together: only all lower case after the first letter,
  // or all capitals, are hyphenated.
  if (u_islower(s[1])) {
    for (int32_t k = 2; k < n; k++)
      if (u_isalpha(s[size_t(k)]) && !u_islower(s[size_t(k)])) return 0;
  } else if (isUpperCase(s[1])) {
    for (int32_t k = 0; k < n; k++)
      if (u_isalpha(s[size_t(k)]) && !isUpperCase(s[size_t(k)])) return 0;
  } else {
    return 0;
  }
  DVKHyphenDict* dict = zpGetHyphenDict();
  if (!dict) return 0;
  return dvkHyphenateWord(dict, s.data(), out) ? 1 : 0;
}

namespace {

// The first k + 1 characters of the word and a hyphen in place of character k + 1.
JWord* hyphenPart(const JWord* w, int32_t k) {
  auto* part = static_cast<JWord*>(dvkCalloc(sizeof(JWord), "jcstrndup"));
  if (!part) return nullptr;
  part->chars = jcstrndup(w->chars, k + 2);
  if (!part->chars) {
    free(part);
    return nullptr;
  }
  part->length = k + 2;
  part->chars[k + 1].value = '-';
  part->chars[k + 1].visual = nullptr;
  return part;
}

void freeWord(JWord* w) {
  if (w) free(w->chars);
  free(w);
}

// Candidate score of hyphenating word w (at index i) at the end of line L; the position and the
// lines that follow the hyphenated line go to the caller (freed by it).
float hyphenate(ZPJustify* js, JLine* L, uint64_t i, const JWord* w, int32_t* position, JLine** following) {
  *position = -1;
  *following = nullptr;
  int32_t n = w->length;
  if (n < js->minHyphenWord || n >= 256 || js->hyphensLeft <= 0 || L->line->fitState != 0 || js->maxHyphens <= 0)
    return ZPJ_IMPOSSIBLE;
  std::vector<int32_t> values(size_t(n) + 1, 0);
  if (!zpJustifyWordHyphens(w, values.data())) return ZPJ_IMPOSSIBLE;
  int32_t m = 0;
  while (m < n && w->chars[m].value != 0xE001) m++;
  if (m - 2 <= 1) return ZPJ_IMPOSSIBLE;
  float best = ZPJ_IMPOSSIBLE;
  for (int32_t k = 1; k <= m - 3; k++) {
    if (values[size_t(k)] % 2 == 0) continue;
    JWord* part = hyphenPart(w, k);
    if (!part) break;
    JWordMetrics pm = zpJustifyWordMetrics(part);
    JLine* copy = zpJustifyCopyLine(js, L);
    if (!copy) {
      freeWord(part);
      break;
    }
    float y = zpJustifyBaseline(js, copy, pm.size);
    bool ok = y >= zpJustifyBox(copy->line).bottom && addJCWordToLine(js, copy, part, pm) == 0 && solve(js, copy);
    freeWord(part);
    if (!ok) {
      zpJustifyFreeLine(copy);
      break;
    }
    copy->hyphenated = 1;
    if (!hyphenShowable(js, w->chars[k].visual)) {
      zpJustifyFreeLine(copy);
      continue;
    }
    replaceInChain(L, copy);
    float score = ZPJ_IMPOSSIBLE;
    if (!zpJustifyBetter(js->bestScore, zpJustifyTotalScore(js))) {
      JLine* below = zpJustifyNewLine(js, copy, pm.size);
      if (below && js->alternatives) {
        js->hyphensLeft--;
        score = zpJustifyFill(js, i + uint64_t(k) + 1, below);
        js->hyphensLeft++;
      } else if (below) {
        int32_t hyphens = js->maxHyphens - js->hyphensLeft;
        float pending = 0;
        score = zpJustifyTotalScore(js) == ZPJ_IMPOSSIBLE ? ZPJ_IMPOSSIBLE
                                                           : zpJustifyLineScore(js, copy, &hyphens, &pending);
      }
    }
    putBack(L);
    JLine* after = takeNext(copy);
    if (zpJustifyBetter(score, best) && after) {
      zpJustifyFreeLine(*following);
      *following = after;
      *position = k;
      best = score;
    } else {
      zpJustifyFreeLine(after);
    }
    zpJustifyFreeLine(copy);
  }
  if (*following) (*following)->prev = L;
  return best;
}

// Adds the first k + 1 characters of w and a hyphen to L.
int addHyphenated(ZPJustify* js, JLine* L, const JWord* w, int32_t k) {
  JWord* part = hyphenPart(w, k);
  if (!part) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  int rc = addWord(js, L, part);
  freeWord(part);
  if (rc) return rc;
  L->hyphenated = 1;
  solve(js, L);
  return 0;
}

// ---- Alternatives and the greedy step -----------------------------------------------------------

// The squeezed copy's content becomes L's.
void takeContent(JLine* L, JLine* copy) {
  JWord* oldWords = L->wordsHead;
  JLine* prev = L->prev;
  JLine* owner = L->owner == L ? L : L->owner;
  bool copyOwnsItself = copy->owner == copy;
  // Segments that hang from the copy hang from L from now on.
  zpJustifyReplaceParent(copy, L);
  JLine* after = takeNext(copy);
  *L = *copy;
  L->prev = prev;
  L->owner = copyOwnsItself ? L : owner;
  copy->wordsHead = copy->wordsTail = nullptr;
  attachNext(L, after);
  zpJustifyFreeWords(oldWords);
  zpJustifyFreeLine(copy);
}

float alternatives(ZPJustify* js, JLine* L, uint64_t i, JWord* w, float size) {
  if (js->best && js->bestLineCount > 0 && js->bestScore / float(js->bestLineCount) < 1.15f) return ZPJ_IMPOSSIBLE;
  JLine* tail = takeNext(L);  // L is normally the last line; keep anything after it out of the trials
  zpJustifyFreeLine(tail);
  uint64_t next = i + uint64_t(w->length);

  // 0: squeeze the word onto the line.
  float s0 = ZPJ_IMPOSSIBLE;
  JLine* c0 = nullptr;
  if (js->fitsVertically) {
    L->wordRatio = L->letterRatio = 1;
    c0 = zpJustifyCopyLine(js, L);
    if (c0 && addWord(js, c0, w) == 0) {
      replaceInChain(L, c0);
      int ok = solve(js, c0);
      if (ok && c0->letterRatio >= js->minLetterRatio && !zpJustifyBetter(js->bestScore, zpJustifyTotalScore(js)))
        s0 = next < js->count ? zpJustifyFill(js, next, c0) : zpJustifyTotalScore(js);
      putBack(L);
    }
  }

  // 2: break before the word.
  float s2 = ZPJ_IMPOSSIBLE;
  JLine* c2 = nullptr;
  double lr2 = 1, wr2 = 1;
  L->wordRatio = L->letterRatio = 1;
  if ((L->wordsHead || isSegment(L)) && L->line->fitState == 0) {
    solve(js, L);
    lr2 = L->letterRatio;
    wr2 = L->wordRatio;
    if (!zpJustifyBetter(js->bestScore, zpJustifyTotalScore(js)))
      if (JLine* nl = zpJustifyNewLine(js, L, size)) s2 = zpJustifyFill(js, i, nl);
    c2 = takeNext(L);
  }

  // 1: hyphenate the word.
  L->wordRatio = L->letterRatio = 1;
  int32_t position = -1;
  JLine* c1 = nullptr;
  float s1 = hyphenate(js, L, i, w, &position, &c1);

  int winner = 0;
  float best = s0;
  if (zpJustifyBetter(s1, best)) {
    winner = 1;
    best = s1;
  }
  if (zpJustifyBetter(s2, best)) {
    winner = 2;
    best = s2;
  }
  if (!zpJustifyBetter(best, ZPJ_IMPOSSIBLE)) winner = -1;
  if (winner == 0) {
    takeContent(L, c0);
    c0 = nullptr;
  } else if (winner == 1 && addHyphenated(js, L, w, position) == 0) {
    L->wordRatio = L->letterRatio = 1;
    attachNext(L, c1);
    c1 = nullptr;
  } else if (winner == 2) {
    L->letterRatio = lr2;
    L->wordRatio = wr2;
    attachNext(L, c2);
    c2 = nullptr;
  } else {
    best = ZPJ_IMPOSSIBLE;
  }
  zpJustifyFreeLine(c0);
  zpJustifyFreeLine(c1);
  zpJustifyFreeLine(c2);
  return best;
}

// Without alternatives: the line to go on with and the characters the step consumed; NULL when no
// line can be had.
JLine* greedy(ZPJustify* js, JLine* L, uint64_t i, JWord* w, float size, uint64_t* consumed) {
  *consumed = 0;
  JLine* copy = zpJustifyCopyLine(js, L);
  if (!copy) return nullptr;
  bool fits = addWord(js, copy, w) == 0 && solve(js, copy) && copy->letterRatio >= js->minLetterRatio;
  zpJustifyFreeLine(copy);
  if (fits) {
    if (addWord(js, L, w)) return nullptr;
    *consumed = uint64_t(w->length);
    return L;
  }
  zpJustifyFreeLine(takeNext(L));
  int32_t position = -1;
  JLine* following = nullptr;
  float x = hyphenate(js, L, i, w, &position, &following);
  solve(js, L);
  int32_t hyphens = js->maxHyphens - js->hyphensLeft;
  float pending = 0;
  if (following && x < zpJustifyLineScore(js, L, &hyphens, &pending) && addHyphenated(js, L, w, position) == 0) {
    // Hyphenations made greedily count against the paragraph's allowance too.
    js->hyphensLeft--;
    attachNext(L, following);
    *consumed = uint64_t(position) + 1;
    return following;
  }
  zpJustifyFreeLine(following);
  return zpJustifyNewLine(js, L, size);
}

// ---- Tabs ---------------------------------------------------------------------------------------

float breakBeforeTab(ZPJustify* js, JLine* L, uint64_t i, float size) {
  if (!L->wordsHead && !isSegment(L)) return ZPJ_IMPOSSIBLE;
  solve(js, L);
  JLine* nl = zpJustifyNewLine(js, L, size);
  if (!nl) return ZPJ_IMPOSSIBLE;
  float r = zpJustifyFill(js, i, nl);
  if (impossible(r)) {
    zpJustifyFreeLine(takeNext(L));
    return ZPJ_IMPOSSIBLE;
  }
  return r;
}

// The font whose leader glyph a tab segment measures: that of the first character of the last word
// of L, or of the nearest earlier line whose such font is not the control font.
ZPText* leaderModel(JLine* L) {
  for (JLine* l = L; l && l->line; l = l->prev) {
    if (!l->wordsTail || l->wordsTail->length == 0) continue;
    ZPText* v = l->wordsTail->chars[0].visual;
    if (v && !zpFontIsSpecial(v->font)) return v;
  }
  return nullptr;
}

float tabStep(ZPJustify* js, JLine* L, uint64_t i, JWord* tab);

float tabStepBounded(ZPJustify* js, JLine* L, uint64_t i, JWord* tab) {
  if (js->tabDepth >= ZPJ_MAX_TAB_DEPTH) return ZPJ_IMPOSSIBLE;
  js->tabDepth++;
  float r = tabStep(js, L, i, tab);
  js->tabDepth--;
  return r;
}

float tabStep(ZPJustify* js, JLine* L, uint64_t i, JWord* tab) {
  float d = L->end;
  if (L->tabType == 'C') d = L->tabPos + (L->end - L->left) / 2;
  if (L->tabType == 'R') d = L->right;
  // A decimal segment ends where its content after the point does, once aligned on its stop.
  if (L->tabType == 'D') d = std::max(L->left, L->tabPos - zpJustifyDecimalLead(L)) + (L->end - L->left);
  ZPDict* stop = zpStyleGetNextTab(js->attribs, std::max(L->tabPos, d));
  if (!stop && !L->wordsHead && std::fabs(d - js->startIndent) < 0.0005f)
    stop = zpStyleGetNextTab(js->attribs, std::max(L->tabPos, 0.0f));
  float size = zpJustifyWordMetrics(tab).size;
  if (!stop) {
    if (!zpStyleGetNextTab(js->attribs, 0)) return ZPJ_IMPOSSIBLE;
    return breakBeforeTab(js, L, i, size);
  }
  int type = zpTabGetType(stop);
  JLine* S = zpJustifyCopyLine(js, L);
  if (!S) return ZPJ_IMPOSSIBLE;
  zpJustifyFreeWords(S->wordsHead);
  S->wordsHead = S->wordsTail = nullptr;
  S->tabPos = zpTabGetPos(stop);
  S->tabType = uint32_t(type ? type : 'L');
  S->leaderWidth = 0;
  int32_t leader = zpStyleGetTabLeader(stop);
  if (leader != 0 && leader != 32) {
    ZPText* model = leaderModel(L);
    ZPText* t = tab->length > 0 ? tab->chars[0].visual : nullptr;
    if (model && t) {
      int32_t code = zpFontUnicodeToCode(model->font, ichar(leader), 0);
      dvkErrorClear();
      if (code >= 0) S->leaderWidth = zpTextGetAdvance(model, t->ownCharSpacing, model->font, code);
    }
  }
  if (L->owner == nullptr) L->owner = L;
  S->owner = L->owner;
  S->prev = L;
  JLine* owner = L->owner;
  switch (S->tabType) {
    case 'R':
      S->left = d;
      S->right = S->tabPos;
      break;
    case 'C':
      S->left = d;
      S->right = d + 2 * std::min(S->tabPos - d, owner->right - S->tabPos);
      break;
    case 'D':
      // From the text so far to the measure's end: the part before the point goes left of the
      // stop when the line is written, the rest right of it.
      S->left = d;
      S->right = owner->right;
      break;
    default:
      S->left = S->tabPos;
      S->right = owner->right;
      break;
  }
  S->end = S->left;
  S->maxSize = 0;
  S->hyphenated = 0;
  S->wordRatio = S->letterRatio = 1;
  attachNext(L, S);
  float r = zpJustifyFill(js, i + uint64_t(tab->length), S);
  if (!impossible(r) && addWord(js, L, tab) == 0) return r;
  zpJustifyFreeLine(takeNext(L));
  r = breakBeforeTab(js, L, i, size);
  if (impossible(r)) return ZPJ_IMPOSSIBLE;
  L->tabPushed = 1;
  return r;
}

// The first line of the box after the line's box.
ZPTLine* nextBoxFirst(ZPTLine* line) {
  ZPTLine* n = line->next;
  while (n && n->galley == line->galley) n = n->next;
  return n;
}

// Whether the story of the line spans at most two boxes.
bool storyInTwoBoxes(ZPTLine* line) {
  ZPTLine* first = zpTLGetFirstLine(line);
  int boxes = 0;
  ZPTextGalley* g = nullptr;
  for (ZPTLine* l = first; l; l = l->next)
    if (l == first || l->galley != g) {
      g = l->galley;
      if (++boxes > 2) return false;
    }
  return true;
}

bool overBudget(ZPJustify* js) { return ++js->steps > (js->stepBudget ? js->stepBudget : ZPJ_STEP_BUDGET); }

// The paragraph's lines as they stand become its settled lines (the first is settled[0] = 0).
void settle(ZPJustify* js, JC* chars, uint64_t n) {
  for (int32_t k = 0; k < js->restoreCount; k++) {
    const JRestoreLine& r = js->restore[k];
    if (r.count <= 0 || r.start == 0 || r.start >= n || r.start == js->settled[js->settledCount - 1]) continue;
    if (chars[r.start].visual) chars[r.start].visual->flags |= ZPTEXT_SETTLED_START;
    js->settled[js->settledCount++] = r.start;
  }
}

}  // namespace

int zpJCIsSpace(const JC* c) {
  if (c->value == 0 || c->value == 32 || c->value == 0xE001 || isControl(c)) return 1;
  return c->value <= 32 && c->visual && zpFontIsBlankGlyph(c->visual->font, codeOf(c)) ? 1 : 0;
}

int zpJCIsTab(const JC* c) { return isControl(c) && codeOf(c) == ZPTL_TAB ? 1 : 0; }

int zpJCIsLineBreak(const JC* c) {
  int32_t code = codeOf(c);
  return isControl(c) && (code == ZPTL_PARA_MARK || code == ZPTL_LINE_BREAK) ? 1 : 0;
}

JC* jcstrndup(const JC* s, int32_t n) {
  if (n < 0) n = 0;
  auto* d = static_cast<JC*>(dvkCalloc(sizeof(JC) * (size_t(n) + 1), "jcstrndup"));
  if (d && n) memcpy(d, s, sizeof(JC) * size_t(n));
  return d;
}

ZPJustifyClock zpJustifySetClock(ZPJustifyClock clock) {
  ZPJustifyClock old = tClock;
  tClock = clock;
  return old;
}

void zpJustifySetParams(int align, ZPJustify* js) {
  js->align = uint8_t(align);
  // A letter without presets of its own is laid out as flush text: zero ratios would fit no line.
  bool known = align == 'F' || align == 'A' || align == 'f' || align == 'C' || align == 'L' || align == 'R';
  ZPJustifyPreset p{};
  zpJustifyPresets(known ? align : 'L', &p);
  js->minWordRatio = p.p1;
  js->maxWordRatio = p.p2;
  js->minLetterRatio = p.p3;
  js->maxLetterRatio = p.p4;
  js->maxHyphens = p.p5;
  js->minHyphenWord = p.p6;
  js->penaltyWeight = p.p7;
  js->linePenalty = p.p8;
}

JC* createJCFromTLine(ZPJustify* js, ZPTLine* first, uint64_t* count) {
  *count = 0;
  ZPTLine* last = paraEnd(first);
  uint64_t total = 0;
  int32_t lines = 0;
  for (ZPTLine* l = first;; l = l->next) {
    total += uint64_t(std::max(l->count, 0));
    lines++;
    if (l == last) break;
  }
  if (total == 0) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Nothing to justify"));
    return nullptr;
  }
  auto* chars = static_cast<JC*>(dvkCalloc(sizeof(JC) * (total + 1), "createJCFromTLine"));
  js->restore = static_cast<JRestoreLine*>(dvkChainAlloc(js->snapshotPool, sizeof(JRestoreLine) * size_t(lines)));
  js->softHyphens = static_cast<ZPVisual**>(dvkChainAlloc(js->snapshotPool, sizeof(ZPVisual*) * total));
  js->settled = static_cast<uint64_t*>(dvkChainAlloc(js->snapshotPool, sizeof(uint64_t) * (total + 1)));
  js->hyphenBreaks = static_cast<uint64_t*>(dvkChainAlloc(js->snapshotPool, sizeof(uint64_t) * (total + 1)));
  if (!chars || !js->restore || !js->softHyphens || !js->settled || !js->hyphenBreaks) {
    free(chars);
    return nullptr;
  }
  uint64_t n = 0;
  js->restoreCount = 0;
  js->softHyphenCount = 0;
  js->hyphenBreakCount = 0;
  js->settledCount = 0;
  js->settles = 0;
  js->settled[js->settledCount++] = 0;
  for (ZPTLine* l = first;; l = l->next) {
    JRestoreLine& r = js->restore[js->restoreCount];
    r.line = l;
    r.count = std::max(l->count, 0);
    r.chars = r.count ? static_cast<ZPVisual**>(dvkChainMemdup(js->snapshotPool, l->chars, sizeof(ZPVisual*) * size_t(r.count)))
                      : nullptr;
    if (r.count && !r.chars) {
      free(chars);
      return nullptr;
    }
    r.start = n;
    r.measure = l->right - l->left;
    r.changed = l->needsReflow && !l->typedInto;
    if (r.changed) js->settles = 1;
    l->typedInto = 0;
    js->restoreCount++;
    for (int32_t k = 0; k < r.count; k++) {
      ZPText* t = zpVisualAsText(l->chars[k]);
      if (!t) continue;
      // Hyphens of an earlier layout go; they come back only where this layout hyphenates. They
      // leave the page once a layout is found, so a failed run can put them back.
      if (zpTLIsSoftHyphen(l, k)) {
        js->softHyphens[js->softHyphenCount++] = l->chars[k];
        if (js->hyphenBreakCount == 0 || js->hyphenBreaks[js->hyphenBreakCount - 1] != n)
          js->hyphenBreaks[js->hyphenBreakCount++] = n;
        continue;
      }
      int32_t code = zpTextGetCode(&t->header);
      chars[n].value = uint16_t(zpTLGetUnichar(l, k));
      // Measured with the character's own spacing, which is what the lines are set with: the
      // spacing an earlier layout applied is stale here.
      chars[n].width = zpTextGetAdvance(t, t->ownCharSpacing, t->font, code);
      chars[n].visual = t;
      if ((t->flags & ZPTEXT_SETTLED_START) && n > 0) js->settled[js->settledCount++] = n;
      n++;
    }
    if (l == last) break;
  }
  // A paragraph never laid out here settles on the lines it has: the page's own.
  if (js->settledCount == 1) settle(js, chars, n);
  for (int32_t k = 0; k < js->restoreCount; k++) {
    ZPTLine* l = js->restore[k].line;
    l->cache = zpTLLayoutSnapshot(js->snapshotPool, l);
    while (l->count > 0) zpTLTakeCharPtr(l, l->count - 1);
  }
  dvkErrorClear();
  *count = n;
  return chars;
}

void zpJustifyRestoreLines(ZPJustify* js) {
  for (int32_t k = 0; k < js->restoreCount; k++) {
    const JRestoreLine& r = js->restore[k];
    while (r.line->count > 0) zpTLTakeCharPtr(r.line, r.line->count - 1);
    for (int32_t c = 0; c < r.count; c++) zpTLPutCharPtr(r.line, c, r.chars[c]);
    r.line->cache = nullptr;
  }
  js->restoreCount = 0;
  js->softHyphenCount = 0;
}

int createJWords(ZPJustify* js) {
  js->text = static_cast<char16_t*>(dvkCalloc(sizeof(char16_t) * (js->count + 1), "createJWords"));
  if (!js->text) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  for (uint64_t k = 0; k < js->count; k++) {
    uint16_t v = js->chars[k].value;
    js->text[k] = zpJCIsTab(&js->chars[k]) ? u'\t' : v == 0xE001 || v == 10 ? u' ' : char16_t(v);
  }
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* b = ubrk_open(UBRK_LINE, "zh_CN", reinterpret_cast<const UChar*>(js->text), int32_t(js->count), &status);
  if (U_FAILURE(status) || !b) {
    if (b) ubrk_close(b);
    DVKERR(DVK_ERR_INVALID_ARG, "ICU error: (createJWords) %d", int(status));
    return DVK_ERR_INVALID_ARG;
  }
  js->breaker = b;
  return 0;
}

namespace {

// Whether line L, ragged or justified, started at lineStart after a line started at previousStart,
// ends before character i, where a settled line of the paragraph began (ZPTEXT_SETTLED_START): when the line
// that holds the character before i is unchanged but for text typed into it, L has its span, and L
// holds all of the settled line before i (and words pushed on from the line before) or the rest of
// it that the line before took words from for a deletion. Text typed into a line of a page pushes
// words on to the next line until one takes them, and the lines after keep the breaks the page's
// producer gave them, as filling each line to the edge would not; taking the typing back brings the
// pushed words back. Text deleted pulls words back into its own line only, and those breaks settle.
// A justified paragraph refilled line by line would take other breaks than its producer's (which
// hyphenated and spaced them as this search does not), and so often a line more or fewer.
bool keepsOldBreak(const ZPJustify* js, const JLine* L, uint64_t i, uint64_t lineStart, uint64_t previousStart) {
  const bool kept = js->align == 'L' || js->align == 'R' || js->align == 'C' || js->align == 'F' || js->align == 'f';
  if (!kept || js->settledCount < 2 || lineStart >= i) return false;
  // Both lists ascend: found by halving (this is asked at every word of every layout).
  const uint64_t* settledEnd = js->settled + js->settledCount;
  const uint64_t* k = std::lower_bound(static_cast<const uint64_t*>(js->settled + 1), settledEnd, i);
  if (k == settledEnd || *k != i) return false;
  const JRestoreLine* end = js->restore + js->restoreCount;
  const JRestoreLine* r = std::upper_bound(static_cast<const JRestoreLine*>(js->restore), end, i - 1,
                                           [](uint64_t at, const JRestoreLine& line) { return at < line.start; });
  while (r != js->restore && r[-1].count <= 0) r--;
  if (r == js->restore) return false;
  const JRestoreLine& holder = r[-1];  // the line that holds character i - 1
  if (holder.changed || (holder.measure > 0 && std::fabs((L->right - L->left) - holder.measure) >= 0.5f))
    return false;
  const uint64_t p = k[-1];  // where the settled line before i began
  const bool whole = lineStart <= p;
  // The line before took words from the start of that settled line, being the one before it (or
  // its rest) refilled; a line before that holds only words pushed on keeps pushing instead.
  const bool rest = lineStart > p && previousStart < p && (k - 1 == js->settled || previousStart <= k[-2]);
  return whole || rest;
}

// Where a settled line of the paragraph began inside the word of length n at i after a hyphen
// taken out, or 0: the page's producer broke the word there with that hyphen.
uint64_t settledInsideWord(const ZPJustify* js, uint64_t i, int32_t n) {
  if (js->settledCount < 2 || js->hyphenBreakCount == 0 || n < 2) return 0;
  const uint64_t* settledEnd = js->settled + js->settledCount;
  const uint64_t* k = std::upper_bound(static_cast<const uint64_t*>(js->settled + 1), settledEnd, i);
  if (k == settledEnd || *k >= i + uint64_t(n)) return 0;
  const uint64_t* breaksEnd = js->hyphenBreaks + js->hyphenBreakCount;
  return std::binary_search(static_cast<const uint64_t*>(js->hyphenBreaks), breaksEnd, *k) ? *k : 0;
}

}  // namespace

float zpJustifyFill(ZPJustify* js, uint64_t index, JLine* line) {
  JLine* L = line;
  if (L->right <= 0 || L->left >= L->right) return ZPJ_IMPOSSIBLE;
  // Hostile input must not make the search run for ever: past its budget it stops trying
  // alternatives, giving up this branch when a layout exists and going on greedily otherwise.
  if (overBudget(js)) {
    js->cutOff = 1;
    if (js->best) return ZPJ_IMPOSSIBLE;
    js->alternatives = 0;
  }
  if (js->best) {
    int64_t t = nowSeconds();
    if (t - js->bestTime > 1) {
      dvkTrace(__FILE__, __LINE__, "Process time exceeded - aborting justify\n");
      js->cutOff = 1;
      return ZPJ_IMPOSSIBLE;
    }
    if (zpJustifyTotalScore(js) > js->bestScore || prefixWorse(js)) return ZPJ_IMPOSSIBLE;
  }
  uint64_t i = index;
  bool overset = false;
  int moves = 0;
  float result = ZPJ_IMPOSSIBLE;
  uint64_t lineStart = index, previousStart = index;
  const JLine* started = L;
  for (;;) {
    Word word;
    int got = nextWord(js, i, word);
    if (got < 0) break;
    if (L != started) previousStart = lineStart, lineStart = i, started = L;
    if (got > 0 && L->wordsHead && !isSegment(L) && word.kind != JWORD_TAB &&
        keepsOldBreak(js, L, i, lineStart, previousStart)) {
      L = zpJustifyNewLine(js, L, zpJustifyWordMetrics(&word.w).size);
      if (!L) break;
      continue;
    }
    // A word the page hyphenated at the end of a line whose break stands keeps that hyphenation:
    // the break is the producer's, known without a pattern dictionary (hyphenation may be off).
    if (got > 0 && L->wordsHead && !isSegment(L) && word.kind != JWORD_TAB && L->line->fitState == 0) {
      const uint64_t s = settledInsideWord(js, i, word.w.length);
      const int32_t k = s ? int32_t(s - i) - 1 : -1;
      if (k >= 0 && word.w.chars[k].value != 0xE001 && keepsOldBreak(js, L, s, lineStart, previousStart) &&
          hyphenShowable(js, word.w.chars[k].visual)) {
        JWord* part = hyphenPart(&word.w, k);
        if (!part) break;
        JWordMetrics pm = zpJustifyWordMetrics(part);
        freeWord(part);
        if (L->right - L->end - pm.letters > -0.2f && zpJustifyBaseline(js, L, pm.size) >= zpJustifyBox(L->line).bottom) {
          if (addHyphenated(js, L, &word.w, k)) break;
          L->hyphenated = 2;
          i = s;
          L = zpJustifyNewLine(js, L, pm.size);
          if (!L) break;
          continue;
        }
      }
    }
    if (got == 0) {
      solve(js, L);
      if (js->align != 'A' && (L->letterRatio > 1 || L->wordRatio > 1)) L->letterRatio = L->wordRatio = 1;
      L->line->fitFailed = L->line->fitState == 0 && (L->letterRatio < 0.9 || L->wordRatio < 0.6) ? 1 : 0;
      result = zpJustifyTotalScore(js);
      break;
    }
    JWord* w = &word.w;
    if (word.kind == JWORD_TAB) {
      float r = tabStepBounded(js, L, i, w);
      if (r != ZPJ_IMPOSSIBLE) {
        result = r;
        break;
      }
      if (js->best) break;
    }
    JWordMetrics m = zpJustifyWordMetrics(w);
    float y = zpJustifyBaseline(js, L, m.size);
    bool fits = L->right - L->end - m.letters > -0.2f;
    if (!fits) {
      if (L->tabType == 'R') break;
      ZPTLine* tl = L->line;
      if (tl->fitState != 0 && L->owner == L &&
          (zpGetReflowLineMode() || zpGalleyIsTallEnough(tl->galley)) && !zpGetWrapSingleLineParas() &&
          storyInTwoBoxes(tl)) {
        fits = true;
        js->overflowed = 1;
      }
    }
    float bottom = zpJustifyBox(L->line).bottom;
    js->fitsVertically = y >= bottom ? 1 : 0;
    bool full = false;
    if (y < bottom && !overset) {
      if (!L->wordsHead && !isSegment(L)) {
        ZPTLine* nb = moves < 10000 ? nextBoxFirst(L->line) : nullptr;
        if (nb) {
          moves++;
          L->line = nb;
          L->y = zpJustifyBox(nb).top - m.size;
          L->right = L->left + zpTLLineWidth(nb, js->attribs, 0);
          continue;
        }
        overset = true;
      } else {
        full = true;
      }
    }
    if (!full && !fits && (L->wordsHead || isSegment(L))) full = true;
    if (!full && (js->minLetterRatio < 1 || js->minWordRatio < 1)) {
      // A word that fits may still ask for more squeezing than the limits allow.
      JLine* copy = zpJustifyCopyLine(js, L);
      if (!copy) break;
      bool set = addWord(js, copy, w) == 0 && solve(js, copy);
      bool squeezed = copy->letterRatio < 1 || copy->wordRatio < 1;
      zpJustifyFreeLine(copy);
      if (!set && squeezed) full = true;
    }
    if (!full) {
      if (addJCWordToLine(js, L, w, m)) break;
      i += uint64_t(w->length);
      if (word.kind == JWORD_LINE_BREAK) {
        L = zpJustifyNewLine(js, L, m.size);
        if (!L) break;
      }
      continue;
    }
    if (js->alternatives) {
      result = alternatives(js, L, i, w, m.size);
      break;
    }
    uint64_t consumed = 0;
    L = greedy(js, L, i, w, m.size, &consumed);
    if (!L) break;
    i += consumed;
  }
  if (js->alternatives && zpJustifyBetter(result, js->bestScore)) {
    js->bestScore = result;
    saveBest(js);
    js->bestTime = nowSeconds();
  }
  return result;
}

namespace {

// A new start line on the first text line (step 7 of the run).
int startLine(ZPJustify* js, ZPTLine* first) {
  JLine* start = createJLine(js, first, first->baseline, js->startsPara);
  if (!start) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  js->sentinel.next = start;
  start->prev = &js->sentinel;
  if (zpJustifyIsBoxFirst(first)) {
    js->sentinel.y = zpJustifyBox(first).top;
  } else {
    ZPTLine* p = first->prev;
    bool lineBreak = p->count > 0 && zpTLIsControlChar(p, p->count - 1) && zpTLGetUnichar(p, p->count - 1) == 13;
    js->sentinel.y = p->baseline - (lineBreak ? 0 : zpTLGetParaReal(p, "SpaceAfter"));
  }
  js->hyphensLeft = js->maxHyphens;
  js->best = nullptr;
  js->bestLineCount = 0;
  js->bestScore = ZPJ_IMPOSSIBLE;
  js->steps = 0;
  js->alternatives = js->count < ZPJ_ALTERNATIVES_LIMIT ? 1 : 0;
  return 0;
}

}  // namespace

void zpJustifyFreeRun(ZPJustify* js) {
  zpJustifyFreeLine(js->sentinel.next);
  js->sentinel.next = nullptr;
  free(js->chars);
  js->chars = nullptr;
  js->count = 0;
  if (js->breaker) ubrk_close(static_cast<UBreakIterator*>(js->breaker));
  js->breaker = nullptr;
  free(js->text);
  js->text = nullptr;
  for (int32_t k = 0; k < js->restoreCount; k++) js->restore[k].line->cache = nullptr;
  js->restore = nullptr;
  js->restoreCount = 0;
  js->softHyphens = nullptr;
  js->softHyphenCount = 0;
  js->hyphenBreaks = nullptr;
  js->hyphenBreakCount = 0;
  js->best = nullptr;
  dvkChainFree(js->pool);
  dvkChainFree(js->snapshotPool);
  js->pool = js->snapshotPool = nullptr;
}

int zpJustifyPrepare(ZPJustify* js, ZPTLine* first) {
  js->count = 0;
  if (!first) return 0;
  js->rtl = uint8_t(zpTLChainHasRTL(first) ? 1 : 0);
  js->attribs = zpTLGetParaAttribs(first, nullptr);
  js->firstIndent = js->attribs ? zpStyleGetReal(js->attribs, "TextIndent") : 0;
  js->startIndent = js->attribs ? zpStyleGetReal(js->attribs, "StartIndent") : 0;
  js->startsPara = !first->prev || endsPara(first->prev) ? 1 : 0;
  js->firstLine = first;
  js->lastLine = paraEnd(first);
  for (ZPTLine* l = first;; l = l->next) {
    l->fitFailed = 0;
    if (l == js->lastLine) break;
  }
  ZPTLine* withChars = first;
  while (withChars && withChars->count <= 0) withChars = withChars->next;
  if (!withChars) return 0;
  if (withChars->galley && zpGalleyGetAutofitMode(withChars->galley) != 0) {
    // Auto-fit scales the leading with the text: the line's spec carries its adjustment.
    const char* fitMode = nullptr;
    zpTLGetLeadingSpec(withChars, &fitMode, &js->leadingValue);
    js->leadingMode = fitMode;
  } else {
    ZPName* mode = zpTLGetLeadingMode(withChars);
    js->leadingMode = mode ? zpNameGetStr(mode) : nullptr;
    js->leadingValue = zpTLGetParaReal(withChars, "Leading");
  }
  if (!js->snapshotPool) js->snapshotPool = dvkChainCreate(8192);
  if (!js->pool) js->pool = dvkChainCreate(8192);
  if (!js->snapshotPool || !js->pool) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  js->chars = createJCFromTLine(js, first, &js->count);
  if (!js->chars) {
    int rc = dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    zpJustifyRestoreLines(js);
    return rc;
  }
  return 0;
}

namespace {
int searchPrepared(ZPJustify* js) {
  ZPTLine* first = js->firstLine;
  if (!first || !js->chars) return 0;
  int rc = createJWords(js);
  if (rc == 0) rc = startLine(js, first);
  if (rc) {
    zpJustifyRestoreLines(js);
    return rc;
  }
  ZPDoc* doc = first->page ? first->page->doc : nullptr;
  if ((doc && !zpDocGetHyphenation(doc)) || zpTLGetNoHyphenate(first)) {
    dvkTrace(__FILE__, __LINE__, "Hyphenation disabled for para\n");
    js->maxHyphens = 0;
    js->hyphensLeft = 0;
  }
  float score = zpJustifyFill(js, 0, js->sentinel.next);
  if (impossible(score)) {
    // Lines held on one line by an earlier layout may be what makes the paragraph impossible.
    bool held = false;
    for (ZPTLine* l = first; l; l = l->next)
      if (l->fitState) {
        held = true;
        l->fitState = 0;
      }
    if (held) {
      zpJustifyFreeLine(js->sentinel.next);
      js->sentinel.next = nullptr;
      dvkChainReset(js->pool);
      if ((rc = startLine(js, first))) {
        zpJustifyRestoreLines(js);
        return rc;
      }
      if (js->maxHyphens == 0) js->hyphensLeft = 0;
      score = zpJustifyFill(js, 0, js->sentinel.next);
    }
  }
  // A total above the impossible score holds an impossible line: no layout either.
  if (impossible(score)) {
    zpJustifyFreeLine(js->sentinel.next);
    js->sentinel.next = nullptr;
    zpJustifyRestoreLines(js);
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", zpGStrTr("Cannot justify text"));
    return DVK_ERR_OUT_OF_RANGE;
  }
  ZPPage* page = first->page;
  for (int32_t k = 0; k < js->softHyphenCount; k++)
    if (page) zpPageUnlinkVisual(page, js->softHyphens[k]);
  js->softHyphenCount = 0;
  return 0;
}
}  // namespace

int zpJustifySearchPrepared(ZPJustify* js) {
  js->cutOff = 0;
  int rc = searchPrepared(js);
  if (js->cutOff) tCutOffs++;
  return rc;
}

int zpJustifySearch(ZPJustify* js, ZPTLine* first) {
  int rc = zpJustifyPrepare(js, first);
  return rc ? rc : zpJustifySearchPrepared(js);
}

uint64_t zpJustifyCutOffCount() { return tCutOffs; }

namespace {

// A layout for more than typing settles the paragraph's breaks where it put them.
void settleLaidOutLines(ZPJustify* js) {
  if (!js->firstLine) return;
  ZPTLine* last = paraEnd(js->firstLine);
  for (ZPTLine* l = js->firstLine;; l = l->next) {
    for (int32_t k = 0; k < l->count; k++)
      if (ZPText* t = zpVisualAsText(l->chars[k]))
        t->flags = uint16_t(k == 0 ? t->flags | ZPTEXT_SETTLED_START : t->flags & ~uint16_t(ZPTEXT_SETTLED_START));
    if (l == last) break;
  }
}

}  // namespace

int zpJustifyRun(ZPJustify* js, ZPTLine* first) {
  if (!first) return 0;
  ZPDoc* doc = first->page ? first->page->doc : nullptr;
  ZPDict* attribs = zpTLGetParaAttribs(first, nullptr);
  ZPObj* edits = attribs ? zpStyleGetObj(attribs, "EditCount") : nullptr;
  int64_t editCount = edits && edits->kind == ZPOBJ_INT ? edits->payload.i : 0;
  if (attribs && editCount == 0) {
    zpDocUndoSaveChainSnapShots(first);
    dvkErrorClear();
  }
  if (doc) zpDocUndoSuspend(doc, 1);
  int rc = zpJustifySearch(js, first);
  if (rc == 0 && js->sentinel.next) {
    // Writing puts back the positions it changed on a failure; the record taken before the lines
    // were emptied then settles which characters each line holds.
    rc = zpJustifyWriteConfig(js);
    if (rc) {
      rc = dvkErrorCodeOr(rc);
      zpJustifyRestoreLines(js);
    } else {
      if (js->settles) settleLaidOutLines(js);
    }
    if (rc == 0 && attribs) {
      ZPObj count{};
      count.kind = ZPOBJ_INT;
      count.payload.i = editCount + 1;
      zpTLSetParaAttr(first, "EditCount", &count);
    }
  }
  if (doc) zpDocUndoSuspend(doc, 0);
  zpJustifyFreeRun(js);
  return rc;
}

int zpTLLayoutParaJustified(ZPTLine** first, ZPJustifyFontCallback callback, void* data, int align) {
  if (!first || !*first) return 0;
  ZPJustify js{};
  zpJustifySetParams(align, &js);
  js.fontCallback = callback;
  js.callbackData = data;
  ZPTLine* start = *first;
  if (int rc = zpJustifySetupPara(&js, &start)) return rc;
  if (!start) return dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
  if (int rc = zpJustifyRun(&js, start)) return rc;
  if (int rc = zpTLApplyTabLeaders(js.firstLine)) return rc;
  ZPTLine* last = zpJustifyFinishPara(&js);
  if (!last) return dvkErrorCodeOr(DVK_ERR_NOT_IN_VERSION);
  *first = last;
  return 0;
}

namespace {

int layoutAligned(ZPTLine** first, ZPJustifyFontCallback callback, void* data, int align) {
  if (!first || !*first) return 0;
  ZPJustify js{};
  zpJustifySetParams(align, &js);
  js.fontCallback = callback;
  js.callbackData = data;
  return zpTLLayoutParaAligned(&js, first);
}

}  // namespace

int zpTLLayoutParaLeft(ZPTLine** first, ZPJustifyFontCallback callback, void* data) {
  return layoutAligned(first, callback, data, 'L');
}

int zpTLLayoutParaRight(ZPTLine** first, ZPJustifyFontCallback callback, void* data) {
  return layoutAligned(first, callback, data, 'R');
}

int zpTLLayoutParaCenter(ZPTLine** first, ZPJustifyFontCallback callback, void* data) {
  return layoutAligned(first, callback, data, 'C');
}
