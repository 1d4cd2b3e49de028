// Candidate lines of the line-break search: their limits, baselines, the next line below, the
// spacing that sets a line to its measure, and the scores of lines and configurations.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "content/zptextvisual.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "text/zptlchars.h"
#include "pdf/zpsettings.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptlautofit.h"
#include "text/zptlrunaround.h"
#include "text/zptltab.h"
#include "text/zptlreflow.h"
#include "text/zptljustify.h"
#include "text/zptllist.h"
#include "text/zpbidi.h"
#include "text/zpstyle.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"
#include "text/zptljustify_internal.h"

namespace {

float paraReal(const ZPJustify* js, const char* key) { return js->attribs ? zpStyleGetReal(js->attribs, key) : 0; }

// A null owner counts as no segment, and the first segment of a text line is its own owner, so
// this is true only for the later, tab-made segments.
bool isSegment(const JLine* l) { return l->owner && l->owner != l; }

bool hasProfile(const ZPTextGalley* g) { return g && g->runaround && g->runaroundCount > 0; }

// A profile that leaves a line no room is worse than none: the box goes back to its full measure.
void dropProfile(ZPTextGalley* g, ZPTLine* line) {
  // The pointer, the count and the line's flag are cleared together: hasProfile must turn false
  // for the retry in setLimits, and zpTLLineWidth must go back to measuring the box instead of the
  // line's own left and right.
  free(g->runaround);
  g->runaround = nullptr;
  g->runaroundCount = 0;
  line->runaround = 0;
}

// Whether the line counts as the first line of its paragraph when its limits are computed again.
bool countsAsFirst(const ZPJustify* js, const JLine* jl) {
  // Candidate lines without words do not use up the first-line role: the walk back towards the
  // sentinel fails only at a line that holds words.
  if (!js->startsPara) return false;
  if (jl->line == js->firstLine) return true;
  for (const JLine* p = jl->prev; p && p != &js->sentinel; p = p->prev)
    if (p->wordsHead) return false;
  return true;
}

// Sets left and right for a baseline at y. With StartIndent 10, a first-line indent of 20 and a
// box 200 wide, a first line gets width 170, left 30 and right 200, so the indent moves the left
// limit and the right one stays at the box edge.
void setLimits(ZPJustify* js, JLine* jl, float y, int firstLine) {
  ZPTLine* tl = jl->line;
  // The second pass runs only after a profile was dropped, and then hasProfile is false, so it
  // always ends in the return.
  for (int attempt = 0; attempt < 2; attempt++) {
    bool profile = hasProfile(tl->galley);
    if (profile) zpTLApplyRunaround(tl, y, 0);
    float width = zpTLLineWidth(tl, js->attribs, firstLine);
    float start = js->startIndent;
    float left = start, right = start + width;
    if (firstLine) {
      if (js->align == 'R' && js->rtl) {
        right = width + start + js->firstIndent;
        left = (tl->runaround ? 0 : paraReal(js, "EndIndent")) + js->firstIndent + start;
      } else if (js->align != 'R') {
        left = start + js->firstIndent;
        right = left + width;
      }
    }
    // A tab segment starts where its tab put it; only its right limit follows the text line.
    if (isSegment(jl)) left = jl->left;
    if (right <= 0 || right < left) {
      if (profile) {
        dvkTrace(__FILE__, __LINE__, "Ditching runaround profile due to bogis indents - L:%.2f->R:%.2f\n", left, right);
        dropProfile(tl->galley, tl);
        continue;
      }
      std::swap(left, right);
    }
    jl->left = left;
    jl->right = right;
    return;
  }
}

// Deep copy that the caller owns; `next` stays null, so the copy is not tied to the source's list.
JWord* copyWord(const JWord* w, const char* tag) {
  auto* c = static_cast<JWord*>(dvkCalloc(sizeof(JWord), tag));
  if (!c) return nullptr;
  c->chars = jcstrndup(w->chars, w->length);
  if (!c->chars) {
    free(c);
    return nullptr;
  }
  c->length = w->length;
  return c;
}

// Takes over w. A null tail is what marks the list as empty, so head and tail have to be cleared
// together.
void appendWord(JLine* l, JWord* w) {
  if (l->wordsTail)
    l->wordsTail->next = w;
  else
    l->wordsHead = w;
  l->wordsTail = w;
}

// Font size of a character with its rise taken off.
float charSize(const JC& c) {
  // A hyphen inserted by the search has no visual and gives 0, so it never raises a line's size.
  // Rise is a fraction of the size: 12 points with a rise of 0.25, up or down, count as 9.
  ZPText* v = c.visual;
  if (!v) return 0;
  float size = zpTextGetFontSize(&v->header);
  if (std::fabs(v->rise) >= 0.0005f) size -= std::fabs(v->rise) * size;
  return size;
}

// Advance of a character without its own character spacing, from its width with it.
float advanceWithoutSpacing(const JC& c) {
  // Spacing is scaled from font units to page units by the matrix: spacing 0.5 at font size 10
  // under a scale of 10 takes 0.5 off the width. The test for size 0 keeps the division defined.
  ZPText* v = c.visual;
  if (!v || v->fontSize == 0 || v->ownCharSpacing == 0) return c.width;
  return c.width - v->ownCharSpacing / v->fontSize * std::hypot(v->matrix.a, v->matrix.b);
}

// The next text line of the box after line, or the first line past it, for a candidate below.
ZPTLine* spareLineAfter(ZPTLine* line) {
  ZPTextGalley* g = line->galley;
  if (!g || zpGalleyAddLine(g) != 0) return nullptr;
  return zpGroupGetEndLine(g);
}

}  // namespace

ZPRect zpJustifyBox(const ZPTLine* line) {
  if (!line || !line->galley) return ZPRect{0, 0, 0, 0};
  return line->galley->group.header.bbox;
}

int zpJustifyIsBoxFirst(const ZPTLine* line) {
  return line && (!line->prev || line->prev->galley != line->galley) ? 1 : 0;
}

// At size 10, Auto with 1.2 gives 12, AtLeast with 14 gives 14, and the remaining mode returns its
// value whatever the size. Without a mode the rule is Auto at 1.2; an Auto value of 0 or less
// falls back to the size itself.
float zpJustifyLineAdvance(const ZPJustify* js, float size) {
  const char* mode = js->leadingMode ? js->leadingMode : "Auto";
  float value = js->leadingMode ? js->leadingValue : 1.2f;
  if (strcmp(mode, "Auto") == 0) return value > 0 ? value * size : size;
  if (strcmp(mode, "AtLeast") == 0) return std::max(size, value);
  return value;
}

JLine* createJLine(ZPJustify* js, ZPTLine* line, float baseline, int firstLine) {
  if (!line) return nullptr;
  auto* jl = static_cast<JLine*>(dvkCalloc(sizeof(JLine), "createJLine"));
  if (!jl) return nullptr;
  jl->line = line;
  jl->y = baseline;
  jl->owner = jl;
  jl->wordRatio = jl->letterRatio = 1;
  // The line must be set before this call, which reads its galley, and `end` can only be set after
  // it, since content starts at the computed left limit.
  setLimits(js, jl, baseline, firstLine);
  jl->end = jl->left;
  return jl;
}

JLine* zpJustifyCopyLine(ZPJustify* js, const JLine* line) {
  (void)js;
  if (!line) return nullptr;
  auto* c = static_cast<JLine*>(dvkMalloc(sizeof(JLine), "createJLine"));
  if (!c) return nullptr;
  *c = *line;
  // The struct assignment shared the source's words and chain. Both are cut before anything can
  // fail, or freeing the copy would free the original's words and following lines as well.
  c->wordsHead = c->wordsTail = nullptr;
  c->next = nullptr;
  // Only a line that owns itself is redirected to its copy; a copied tab segment still points at
  // the original first segment.
  if (line->owner == line) c->owner = c;
  for (const JWord* w = line->wordsHead; w; w = w->next) {
    JWord* copy = copyWord(w, "addJCWordToLine");
    if (!copy) {
      zpJustifyFreeLine(c);
      return nullptr;
    }
    appendWord(c, copy);
  }
  return c;
}

void zpJustifyFreeWords(JWord* w) {
  while (w) {
    JWord* next = w->next;
    free(w->chars);
    free(w);
    w = next;
  }
}

void zpJustifyFreeLine(JLine* line) {
  while (line) {
    JLine* next = line->next;
    zpJustifyFreeWords(line->wordsHead);
    free(line);
    line = next;
  }
}

// Spaces are held back until a further character proves them to be inside the content. With digits
// 5 wide and spaces 3 wide, "12.5" gives 10, "1 2" gives 13 and "12 " gives 10.
float zpJustifyDecimalLead(const JLine* line) {
  float lead = 0, spaces = 0;
  for (const JWord* w = line ? line->wordsHead : nullptr; w; w = w->next)
    for (int32_t i = 0; i < w->length; i++) {
      const JC& c = w->chars[i];
      if (c.value == '.') return lead;
      if (c.value == ' ' || c.value == 0xA0) {
        spaces += c.width;
      } else {
        lead += spaces + c.width;
        spaces = 0;
      }
    }
  return lead;
}

// For "ab" and two spaces, with letters 5 wide and spaces 3 wide, letters is 10, letterCount 2,
// trailing 6 and spaceCount 2. A tab counts as a letter of no width and no size; a line-break mark
// that is space-like adds its width but is not counted as a space.
JWordMetrics zpJustifyWordMetrics(JWord* word) {
  JWordMetrics m{};
  if (!word || !word->chars) return m;
  float spaces = 0;  // spaces since the last non-space character
  bool sized = false;
  for (int32_t i = 0; i < word->length; i++) {
    JC& c = word->chars[i];
    bool tab = zpJCIsTab(&c);
    if (tab) c.width = 0;
    if (!tab && zpJCIsSpace(&c)) {
      if (!zpJCIsLineBreak(&c)) m.spaceCount++;
      spaces += c.width;
      continue;
    }
    m.letters += c.width;
    m.letterCount++;
    spaces = 0;
    float s = tab ? 0 : charSize(c);
    if (s > m.size) {
      m.size = s;
      sized = true;
    }
  }
  m.trailing = spaces;
  // A word with no sized character, such as one made of spaces only, takes its first character's
  // size, so that a line holding nothing else still has a height.
  if (!sized && word->length > 0) m.size = charSize(word->chars[0]);
  return m;
}

// Appends a copy, so the caller keeps its word. The metrics must belong to that word, because end,
// trailing and maxSize are updated from them alone.
int addJCWordToLine(ZPJustify* js, JLine* line, const JWord* word, const JWordMetrics& metrics) {
  JWord* copy = copyWord(word, "addJCWordToLine");
  if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  appendWord(line, copy);
  line->end += metrics.letters + metrics.trailing;
  line->trailing = metrics.trailing;
  if (metrics.size > line->maxSize) line->maxSize = metrics.size;
  // This has to follow the maxSize update: a taller word pushes the baseline down, which can also
  // change the line's limits. A line without a predecessor keeps the baseline it was made with.
  if (line->prev) line->y = zpJustifyBaseline(js, line, line->maxSize);
  return 0;
}

// A box of 300 with indents 10 and 20 gives 270, and 255 on a first line with TextIndent 15; a
// negative TextIndent widens the first line instead. Indents that use up the whole box are
// ignored, and a result under 1 becomes 50. A run-around line is measured as it stands, without
// indents.
float zpTLLineWidth(ZPTLine* line, ZPDict* paraAttribs, int firstLine) {
  if (!line) return 50;
  float width;
  if (line->runaround) {
    width = line->right - line->left;
  } else {
    ZPRect box = zpJustifyBox(line);
    float boxWidth = box.right - box.left;
    float start = paraAttribs ? zpStyleGetReal(paraAttribs, "StartIndent") : 0;
    float end = paraAttribs ? zpStyleGetReal(paraAttribs, "EndIndent") : 0;
    width = boxWidth - end - start;
    if (width <= 0) width = boxWidth;
    float indent = paraAttribs ? zpStyleGetReal(paraAttribs, "TextIndent") : 0;
    if (firstLine && width > indent) width -= indent;
  }
  return width < 1 ? 50 : width;
}

float zpJustifyBaseline(ZPJustify* js, JLine* line, float size) {
  float m = std::max(line->maxSize, size);
  ZPTLine* tl = line->line;
  float y;
  if (zpJustifyIsBoxFirst(tl)) {
    // An empty text line has no box to bring up to date.
    if (tl->count > 0) zpTLRelayoutFromFirst(tl);
    float top = zpJustifyBox(tl).top;
    y = tl->count > 0 && tl->box.top < tl->baseline ? top - zpJustifyLineAdvance(js, m) : top - m;
  } else {
    // For a tab segment, `prev` may be a segment on the same baseline, so the distance is taken
    // from the line before the owner.
    const JLine* before = line->owner ? line->owner->prev : line->prev;
    y = (before ? before->y : tl->baseline) - zpJustifyLineAdvance(js, m);
  }
  // Run-around limits depend on the height, so a move of more than 0.1 computes them again. The
  // new baseline is only returned; storing it is up to the caller.
  if (std::fabs(y - line->y) > 0.1f && !isSegment(line)) setLimits(js, line, y, countsAsFirst(js, line));
  return y;
}

// Links a new empty candidate in after line and returns it, or null when no text line can be had
// for it.
JLine* zpJustifyNewLine(ZPJustify* js, JLine* line, float size) {
  ZPTLine* tl = line->line;
  float y = line->y - zpJustifyLineAdvance(js, size);
  ZPTLine* target = nullptr;
  if (y >= zpJustifyBox(tl).bottom) {
    target = tl->next && tl->next->galley == tl->galley ? tl->next : spareLineAfter(tl);
  } else {
    // The text flows on into the first box below that is tall enough for the size.
    ZPTLine* last = tl;
    ZPTLine* boxFirst = tl->next;
    while (boxFirst && boxFirst->galley == tl->galley) boxFirst = boxFirst->next;
    while (boxFirst) {
      ZPRect box = zpJustifyBox(boxFirst);
      // A text line with nothing after it is not accepted as a target. In a new box the first
      // baseline lies one size below the top, without the leading rule.
      if (boxFirst->next && box.top - box.bottom >= size) {
        target = boxFirst;
        y = box.top - size;
        break;
      }
      last = boxFirst;
      ZPTLine* n = boxFirst->next;
      while (n && n->galley == boxFirst->galley) {
        last = n;
        n = n->next;
      }
      boxFirst = n;
    }
    // No box below was tall enough, so y is still the baseline that fell under the bottom of the
    // current box.
    if (!target) {
      ZPTLine* t = tl->next;
      if (t)
        t->cache = nullptr;
      else
        t = spareLineAfter(last);
      if (t && t->next) {
        t = t->next;
        t->baseline = y;
      }
      target = t;
    }
  }
  if (!target) return nullptr;
  JLine* nl = createJLine(js, target, y, 0);
  if (!nl) return nullptr;
  nl->prev = line;
  nl->next = line->next;
  if (line->next) line->next->prev = nl;
  line->next = nl;
  return nl;
}

// Solves the extra per letter and per space that set the content to the measure, and returns 1
// when it fits. Each output pointer may be null. The spaces are tried first, the letters take what
// is left, and the spaces then absorb the remainder.
int zpJustifySpacing(ZPJustify* js, JLine* line, float* letterExtra, float* wordExtra, double* letterRatio,
                     double* wordRatio) {
  double lr = 1, wr = 1;
  float h = 0, x = 0;
  int result = 0;
  float W = line->right - line->left;
  float Lw = 0, Sw = 0;
  int32_t nL = 0, S = 0;
  for (JWord* w = line->wordsHead; w; w = w->next) {
    JWordMetrics m = zpJustifyWordMetrics(w);
    Lw += m.letters;
    nL += m.letterCount;
    S += m.spaceCount;
    if (w->next) {
      Sw += m.trailing;
    } else {
      // The spaces after the line's last word hang past its end: they take no share of the stretch.
      for (int32_t i = w->length - 1; i >= 0 && zpJCIsSpace(&w->chars[i]) && !zpJCIsTab(&w->chars[i]) &&
                                      !zpJCIsLineBreak(&w->chars[i]);
           i--)
        S--;
    }
  }
  if (JWord* last = line->wordsTail; last && last->length > 0) {
    const JC& c = last->chars[last->length - 1];
    // The last letter's own spacing would lie past the right edge, so it is left out of the width
    // to be set.
    if (!zpJCIsSpace(&c) && !zpJCIsTab(&c)) Lw += advanceWithoutSpacing(c) - c.width;
  }
  auto finish = [&](int r) {
    if (letterExtra) *letterExtra = h;
    if (wordExtra) *wordExtra = x;
    if (letterRatio) *letterRatio = lr;
    if (wordRatio) *wordRatio = wr;
    return r;
  };
  if (!line->wordsHead || Lw == 0) return finish(0);
  // A single letter without spaces has nothing to stretch; it fits if it is less than 0.1 too
  // wide.
  if (S == 0 && nL == 1) return finish(Sw + Lw - W < 0.1f);
  // Each space, and then each letter, may stretch or shrink only within its allowed ratios.
  float g = 0;
  if (S > 0) {
    // With W 200, Lw 160 and ten spaces of 3, x starts at 1. A maxWordRatio of 1.2 cuts it to 0.6
    // and g becomes 36. As x is cut space by space, the tightest limit holds for all of them.
    x = (W - Lw - Sw) / float(S);
    for (JWord* w = line->wordsHead; w; w = w->next)
      for (int32_t i = 0; i < w->length; i++) {
        const JC& c = w->chars[i];
        if (!zpJCIsSpace(&c) || zpJCIsTab(&c) || zpJCIsLineBreak(&c)) continue;
        float b = c.width;
        if (js->minWordRatio * b > b + x)
          x = (js->minWordRatio - 1) * b;
        else if (b + x > js->maxWordRatio * b)
          x = (js->maxWordRatio - 1) * b;
      }
    g = x * float(S) + Sw;
  }
  h = nL == 1 ? 0 : (W - Lw - g) / float(nL - 1);
  float l;
  if (S == 0) {
    // Without spaces the letters take everything, unlimited by their ratios: W 100, Lw 80 and five
    // letters give h 5 and lr 1.25. The score has to judge such a line.
    l = float(nL - 1) * h + Lw;
    lr = l / Lw;
  } else {
    for (JWord* w = line->wordsHead; w; w = w->next)
      for (int32_t i = 0; i < w->length; i++) {
        const JC& c = w->chars[i];
        if (zpJCIsSpace(&c) && !zpJCIsTab(&c)) continue;
        float cw = c.width;
        if (js->minLetterRatio * cw - (cw + h) > 0.03f)
          h = (js->minLetterRatio - 1) * cw;
        else if (cw + h > js->maxLetterRatio * cw)
          h = (js->maxLetterRatio - 1) * cw;
      }
    l = float(nL - 1) * h + Lw;
    lr = l / Lw;
    if (Sw != 0) {
      // Continuing the example with letters held at ratio 1: x becomes (200 - 160 - 30) / 10 = 1
      // and wr 40 / 30 = 1.33. Over the maximum is still a fit and only costs score; below the
      // minimum is refused.
      x = (W - l - Sw) / float(S);
      wr = (W - l) / Sw;
      if (js->minWordRatio - wr > 0.001) return finish(0);
      g = x * float(S) + Sw;
    }
  }
  result = std::fabs(l + g - W) < 0.1f ? 1 : 0;
  return finish(result);
}

// Lower is better. Lines must be scored from top to bottom with the same hyphens and pending,
// since both carry over from line to line.
float zpJustifyLineScore(ZPJustify* js, JLine* line, int32_t* hyphens, float* pending) {
  float score = 0;
  float r = float(line->wordRatio);
  float d = r < 1 ? 1 - js->minWordRatio : js->maxWordRatio - 1;
  // A ratio at its limit costs 25 for words and 50 for letters: word ratio 1.25 with a maximum of
  // 1.5 costs 12.5. When the limit leaves no range, the word term is skipped.
  if (d != 0) score = std::fabs(1 - r) / d * 100 * 0.25f;
  r = float(line->letterRatio);
  d = r < 1 ? std::max(0.01f, 1 - js->minLetterRatio) : js->maxLetterRatio - 1;
  // Keeps the divisor above zero when maxLetterRatio is 1; a letter ratio of 1.025 then costs 125.
  d += 0.01f;
  if (d != 0) score += std::fabs(1 - r) / d * 100 * 0.5f;
  // A hyphen the page's producer set is no hyphenation of this layout's: it takes none of the
  // paragraph's allowance, which is nothing with hyphenation off.
  if (line->hyphenated == 1) {
    if (*hyphens >= js->maxHyphens) return ZPJ_IMPOSSIBLE;
    score += js->penaltyWeight;
    *hyphens += 1;
  }
  if (line->end > line->right) {
    score += 5;
  } else if (line->next || js->align == 'A') {
    // The empty space is what lies between the content's end and the right limit; both are
    // measured from the box edge, so an indented line is not let off by its indent.
    float w = line->right - line->left;
    // The last line is let off its empty space unless the alignment is 'A'. With a measure of 200,
    // content ending 50 short and a weight of 40, the cost is 10.
    float slack = line->right - line->end;
    if (w > 0 && slack > 0) score += slack / w * js->penaltyWeight;
  }
  // An empty line's 50 is charged to the next line that has words, so empty lines at the very end
  // cost nothing.
  if (line->wordsHead) {
    score += *pending + js->linePenalty;
    *pending = 0;
  } else {
    *pending += 50;
  }
  if (score > ZPJ_IMPOSSIBLE) dvkTrace(__FILE__, __LINE__, "Very bad line score");
  return score;
}

float zpJustifyTotalScore(ZPJustify* js) {
  int32_t hyphens = 0;
  float pending = 0, total = 0;
  // An impossible line does not stop the loop; its mark simply goes into the sum.
  for (JLine* l = js->sentinel.next; l; l = l->next) total += zpJustifyLineScore(js, l, &hyphens, &pending);
  return total;
}

// The margin of 0.1 keeps near-equal scores from counting as an improvement: 10 is not better than
// 10.05.
int zpJustifyBetter(float a, float b) { return b - a > 0.1f ? 1 : 0; }
