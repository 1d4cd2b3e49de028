/*
 * Decides, word by word, whether a text line goes on with the next word, and later folds detached
 * drop caps and note numbers into the lines they belong to. lineContinues compares form, clip,
 * marked content and angle, levels the boxes of turned text and hands over to lineAcceptsWord or,
 * for vertical fonts, to lineContinuesVertical. Accepting a word also writes: it flags scripts,
 * feeds the document's footnote statistics and may clear gap lines on the page. The script tests
 * measure a word's baseline against that of the line's base word. The absorbing steps need
 * finished paragraphs and galleys; they mark a used-up line DVK_LINE_ABSORBED, and the later
 * searches pass over such lines.
 */
#include "analysis/dvklinecont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvkillus.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/dvkstorybits.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "content/zpgroup.h"
#include "document/zppage.h"
#include "fonts/zptextunicode.h"
#include "text/zppagetext.h"
#include "text/zptext.h"
#include "fonts/zpglyphoutline.h"
#include "content/zpvisual.h"
#include "content/zptextvisual.h"
#include "document/dvkdoc.h"
#include "analysis/dvkdocpages.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "fonts/zpcmap.h"
#include "fonts/zpfont.h"
#include "pdf/zpstring.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zptext.h"

namespace {

bool nearly(double a, double b) { return std::fabs(a - b) < 5e-4; }

bool isText(const DVKWord* w) { return w && w->visual && zpVisualGetType(w->visual) == ZPVISUAL_TEXT; }

// A word that lacks a font or an encoding CMap counts as horizontal.
bool fontVertical(const DVKWord* w) {
  return w && w->font && w->font->encodingCMap && w->font->encodingCMap->wmode == 1;
}

ZPRect quadBox(const ZPQuad* q) {
  ZPRect r;
  dvkQuadBounds(&r, q);
  return r;
}

// The cap of four times DVK_LINE_TEXT_UNITS ends the count on text without a terminator; NULL
// gives 0.
int32_t unitCount(const ichar* t) {
  int32_t n = 0;
  while (t && n < DVK_LINE_TEXT_UNITS * 4 && t[n]) n++;
  return n;
}

// Trailing word breaks are looked through, so a space followed by breaks still counts as white,
// while a line of breaks alone does not.
bool lineEndsWhite(const DVKLine* line) {
  int32_t n = line->charCount;
  while (n > 0 && line->text[n - 1] == DVK_WORD_BREAK) n--;
  return n > 0 && (icharIsSpace(line->text[n - 1]) || line->text[n - 1] == DVK_BLANK_MARK);
}

// Exactly one unit, and that a space; two spaces in a row are not a lone space.
bool loneSpace(const DVKWord* w) { return w->text && w->text[0] && !w->text[1] && icharIsSpace(w->text[0]); }

// The enclosing form group of a visual, or NULL for the page.
ZPVisual* formOf(ZPVisual* v) {
  // The climb is bounded, so a parent chain that loops still ends. Two visuals that lie directly
  // on the page both give NULL and so compare as being in the same form.
  int guard = 0;
  for (ZPVisual* up = v ? zpVisualGetParent(v) : nullptr; up && guard < ZP_GROUP_STACK_SIZE;
       up = zpVisualGetParent(up), guard++)
    if (up->type == ZPVISUAL_GROUP && (reinterpret_cast<ZPGroup*>(up)->kind == ZPGROUP_FORM ||
                                       reinterpret_cast<ZPGroup*>(up)->kind == ZPGROUP_FORM_CONTROL))
      return up;
  return nullptr;
}

// Rule tests along the segment from a to b: 1 a drawn rule, 2 a gap rule, 0 none.
int ruleAlong(DVKPage* page, const ZPPoint& a, const ZPPoint& b) {
  // A drawn rule counts when it is upright to within 1 unit, its x lies between the two points and
  // it reaches past both of them in height. From (100, 500) to (140, 502), a rule at x 120 from
  // 510 down to 490 gives 1; one whose top is at 501 gives nothing, as 501 is below 502.
  const float lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
  int64_t guard = 0;
  for (const DVKRule* r = page->rules; r && guard < (1 << 20); r = r->next, guard++) {
    if (r->removed || std::fabs(r->a.x - r->b.x) > 1) continue;
    const float x = r->a.x;
    const float top = std::max(r->a.y, r->b.y), bottom = std::min(r->a.y, r->b.y);
    if (x >= lo && x <= hi && top >= std::max(a.y, b.y) && bottom <= std::min(a.y, b.y)) return 1;
  }
  int32_t count = 0;
  ZPPoint* gaps = page->corePage ? zpPageGetGapLines(page->corePage, &count) : nullptr;
  // Gap lines come as pairs of points, hence the step of two. The points are mapped through the
  // quad space as copies, so that they can be compared with a and b while the page's own array
  // keeps its values.
  for (int32_t i = 0; gaps && i + 1 < count; i += 2) {
    ZPPoint p = gaps[i], q = gaps[i + 1];
    dvkQuadSpaceMapPoint(page->quadSpace, &p);
    dvkQuadSpaceMapPoint(page->quadSpace, &q);
    if (std::fabs(p.x - q.x) <= 1 && dvkSegmentsIntersect(&a, &b, &p, &q)) return 2;
  }
  return 0;
}

// Uses the same crossing test as ruleAlong, so the gaps that made it answer 2 are the ones cleared
// here; drawn rules are not touched. The index passed on is that of the first point of the pair.
void clearGapsAlong(DVKPage* page, const ZPPoint& a, const ZPPoint& b) {
  int32_t count = 0;
  ZPPoint* gaps = page->corePage ? zpPageGetGapLines(page->corePage, &count) : nullptr;
  for (int32_t i = 0; gaps && i + 1 < count; i += 2) {
    ZPPoint p = gaps[i], q = gaps[i + 1];
    dvkQuadSpaceMapPoint(page->quadSpace, &p);
    dvkQuadSpaceMapPoint(page->quadSpace, &q);
    if (std::fabs(p.x - q.x) <= 1 && dvkSegmentsIntersect(&a, &b, &p, &q))
      zpPageClearGapPoint(page->corePage, static_cast<int32_t>(i));
  }
}

ZPPoint centre(const ZPRect* r) {
  ZPPoint p;
  dvkRectCentre(&p, r);
  return p;
}

bool startsBulletOrDash(const DVKLine* line) {
  const ichar c = line->text[0];
  return c && (icharIsBulletMark(c) || icharIsHyphen(c));
}

// The weighted size counts the words' own characters only, so separators and blank markers stay
// out of the divisor too (else every gap would pull the average down).
float lineAverageSize(const DVKLine* line) {
  // With a weighted size of 120 and ten characters of its own, plus any number of breaks, the
  // average is 12. A line without such characters falls back on its main size, which avoids a
  // division by zero.
  int32_t units = 0;
  for (int32_t i = 0; i < line->charCount && i < DVK_LINE_TEXT_UNITS; i++)
    if (line->text[i] != DVK_WORD_BREAK && line->text[i] != DVK_BLANK_MARK) units++;
  return units > 0 ? line->weightedSize / static_cast<float>(units) : line->mainSize;
}

// Registers a superscript word with the font statistics: its font as a footnote font and its text
// in the footnote table.
void noteSuperscript(DVKPage* page, DVKWord* word) {
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc) return;
  statsMarkFootnoteFont(doc, word->fontKey ? word->fontKey : "", word->size);
  statsAddFootnote(doc, word->text);
}

}  // namespace

// ---- Continuation ---------------------------------------------------------------------------

int lineContinues(DVKLine* line, const ZPRect* lineBox, DVKWord* word, int* stopFlag) {
  // Cleared before any return, so that a 1 can come only from lineAcceptsWord, when a rule ended
  // the line.
  if (stopFlag) *stopFlag = 0;
  if (!line || !word) return 0;
  // An empty line takes any word. The code below reads words[0] and depends on this return.
  if (line->wordCount <= 0) return 1;
  DVKPage* page = line->page;
  DVKWord* first = line->words[0];
  if (isText(word)) {
    if (formOf(word->visual) != formOf(first->visual) && first->visual) return 0;
    // Text that asks not to be joined, or that carries an order above 0, starts a line of its own.
    if (zpTextNoJoin(word->visual) || zpTextGetOrder(word->visual) > 0) return 0;
  }
  // Render mode 7 adds text to the clipping path instead of painting it. Such text continues only
  // a line that is itself clipping text of the same clip group, and only when nothing is drawn
  // between the two visuals; clipping and painted text never share a line.
  const bool wordClip = isText(word) && zpTextGetRenderMode(word->visual) == 7;
  const bool firstClip = isText(first) && zpTextGetRenderMode(first->visual) == 7;
  if (wordClip || firstClip) {
    if (!(wordClip && firstClip) || zpTextGetClipGroup(word->visual) != zpTextGetClipGroup(first->visual) ||
        zpVisualDrawnBetween(page ? &page->mediaBox : nullptr, first->visual, word->visual))
      return 0;
  } else if (formOf(word->visual) != formOf(first->visual)) {
    return 0;
  }
  // A word with a marked dictionary must belong to the one the page is working on; a word without
  // one passes.
  void* dict = wordMarkedDict(word);
  if (dict && page && dict != page->currentMarkedDict) return 0;

  // The reference is the last word without flags, not simply the last word: after a raised note
  // number, angle and position have to be compared with normal text again. If all words are
  // flagged, the first one serves.
  DVKWord* last = first;
  for (int32_t i = line->wordCount - 1; i >= 0; i--)
    if (line->wordFlags[i] == 0) {
      last = line->words[i];
      break;
    }
  const double pageAngle = linePageAngle(page);
  const double lastAngle = wordTextAngle(last), wordAngle = wordTextAngle(word);
  // The limit is kept in tenths, so a value of 1 allows a difference of 0.1 between the two
  // angles.
  const double angleLimit = lineLimit(page, RUNWAY_LIMIT_ANGLE_DIFF, 1) / 10.0;
  if (std::fabs(lastAngle - wordAngle) > angleLimit) return 0;
  if (!(lineDocXFeatures(page) & DVK_XFEATURE_IGNORE_CLIPS) && zpVisualsDifferInClip(last->visual, word->visual))
    return 0;
  // In a tagged document two text words must carry the same marked content id, which keeps
  // separately tagged pieces on separate lines.
  if (page && page->document && page->document->tagged && isText(word) && isText(first) &&
      zpTextGetMCID(word->visual) != zpTextGetMCID(first->visual))
    return 0;

  ZPRect L = lineBox ? *lineBox : quadBox(&line->quad);
  ZPRect W = word->box, LB = last->box;
  double a1 = lastAngle, a2 = wordAngle;
  // Text that does not run at the page's angle is levelled first. The line, the word and the
  // reference word are turned by the same amount about the same origin, so their left, right and
  // bottom edges stay comparable; turning only one of them would make the gap tests meaningless.
  // The quads are copies, and the stored ones keep their place.
  if (!nearly(lastAngle, pageAngle)) {
    const double turn = -dvkQuadAngle(&word->quad);
    ZPQuad lq = line->quad, wq = word->quad, bq = last->quad;
    zpQuadRotate(&lq, turn, 0, 0);
    zpQuadRotate(&wq, turn, 0, 0);
    zpQuadRotate(&bq, turn, 0, 0);
    L = quadBox(&lq);
    W = quadBox(&wq);
    LB = quadBox(&bq);
    a2 = turn;
  }
  // A vertical word can only follow a vertical word, and has its own, much shorter test.
  if (!fontVertical(word))
    return lineAcceptsWord(line, &L, word, &W, last, &LB, stopFlag, static_cast<float>(a1), static_cast<float>(a2));
  return fontVertical(last) ? lineContinuesVertical(line, &L, &W) : 0;
}

int lineContinuesVertical(DVKLine* line, const ZPRect* lineBox, const ZPRect* wordBox) {
  if (!line || !lineBox || !wordBox) return 0;
  // With a main size of 12, the centres may lie up to 3 apart sideways. If the line's bottom is at
  // 300, the word's top may be at 312 or lower; there is no limit on how far below it lies.
  const float size = line->mainSize;
  const float dx = std::fabs((lineBox->left + lineBox->right) / 2 - (wordBox->left + wordBox->right) / 2);
  if (dx > size / 4) return 0;
  return wordBox->top <= lineBox->bottom + size ? 1 : 0;
}

// The tests run in a fixed order. Most of them refuse the word, but accent pairs, scripts and a
// note number at the line's start return 1 at once and skip the tests after them, so moving a test
// changes which words get through. The three boxes may be levelled copies made by lineContinues.
int lineAcceptsWord(DVKLine* line, const ZPRect* Lp, DVKWord* word, const ZPRect* Wp, DVKWord* last,
                    const ZPRect* LBp, int* stopFlag, float lastAngle, float wordAngle) {
  if (!line || !Lp || !word || !Wp || !last || !LBp) return 0;
  DVKPage* page = line->page;
  const ZPRect L = *Lp, W = *Wp, LB = *LBp;
  const float size = word->size;
  const uint32_t features = lineDocFeatures(page);

  if (line->wordCount > 0 && page && page->wordCell != page->paraCell) return 0;
  // Keeps the joined text below DVK_LINE_TEXT_UNITS, with at least one unit to spare.
  if (line->charCount + unitCount(word->text) >= DVK_LINE_TEXT_UNITS) return 0;
  // A word that begins left of the whole line ends it, unless the line holds no more than one
  // unit.
  if (W.left < L.left && line->charCount > 1) return 0;
  // The word starts left of the reference word. An accent set over its letter is accepted at once;
  // otherwise only a lone space, or a line of two or more words that ends in white, may go on to
  // the other tests.
  if (LB.left - W.left > 0.1f && LB.right - LB.left > 1) {
    if (wordIsAccentPair(last, word) > 0) return 1;
    if (!(loneSpace(word) || (line->wordCount >= 2 && lineEndsWhite(line)))) return 0;
  }
  if (L.right > W.left) {
    // The overlap allowed depends on the smaller size and on the last character. At size 12 it is
    // 14.4 after a diacritic, 10 after a Latin letter and about 10.4 after anything else. The word
    // is refused only if it overlaps both the line and the reference word by more than that, and
    // the reference word does not end in a glyph without an outline, whose box covers nothing
    // visible.
    float m = std::min(size, line->currentSize);
    const uint32_t c = wordLastChar(last);
    if (icharIsDiacritic(static_cast<ichar>(c))) m *= 1.2f;
    else if (icharIsLatin(static_cast<int>(c))) m /= 1.2f;
    else m /= 1.15f;
    if (L.right - W.left > m && LB.right - W.left > m && !wordEndsInEmptyGlyph(last)) return 0;
  }
  const float gap = W.left - L.right;
  // With article sorting, a gap over 72 ends lines set smaller than 18, and larger lines have no
  // limit here. Otherwise the limit is six main sizes, so 60 at size 10, and words with a marked
  // dictionary are let off.
  if (features & DVK_FEATURE_ARTICLE_SORTING) {
    if (line->mainSize < 18 && gap > 72) return 0;
  } else if (gap > 6 * line->mainSize && !wordMarkedDict(word)) {
    return 0;
  }
  // Leader runs may cross from one zone to another, as they link an entry with a number set far
  // away; other words must lie in the zone of the reference word.
  const bool leaderRun = isText(word) && zpTextIsLeaderRun(word->visual);
  if (page && !leaderRun && zoneInfoForRect(page, &LB).id != zoneInfoForRect(page, &W).id) return 0;
  if (page && lineRuleBetween(page, &L, &W) > 0) {
    // Two kinds of line may pass a rule: one that starts with a bullet or dash and meets a word of
    // nearly its size, and one that ends in leader dots. Sizes 10 and 11 give a ratio of 1.1 and
    // pass, 10 and 13 give 1.3 and do not. The value 99 makes the test fail when either size is
    // unusable.
    const bool bulletLine = startsBulletOrDash(line) && !(word->text && word->text[0] &&
                                                          (icharIsBulletMark(word->text[0]) || icharIsHyphen(word->text[0])));
    const float ratio = line->currentSize > 0 && size > 0 ? std::max(size, line->currentSize) / std::min(size, line->currentSize) : 99;
    if ((bulletLine && ratio < 1.2f) || lineEndsWithDots(line) > 0) {
      // The crossed gap lines are removed, so that they do not part the same line again at a later
      // word.
      clearGapsAlong(page, centre(&L), centre(&W));
    } else {
      // Tells the caller that a rule, not the shape of the text, ended the line.
      if (stopFlag) *stopFlag = 1;
      return 0;
    }
  }
  // Scripts are looked for only when the word is no larger than the line's current size and the
  // line has more than one unit. Superscript is tried first, and only superscripts are reported to
  // the footnote statistics.
  if (line->currentSize >= size && line->charCount > 1) {
    if (wordIsSuperscript(line, &L, word, &W) > 0) {
      word->flags |= DVK_WORD_SUPERSCRIPT;
      noteSuperscript(page, word);
      return 1;
    }
    if (wordIsSubscript(line, &L, word) > 0) {
      word->flags |= DVK_WORD_SUBSCRIPT;
      return 1;
    }
  }
  const bool within = W.top <= L.top && W.bottom >= L.bottom;
  const bool lone = loneSpace(word);
  const float h = L.top - L.bottom;
  if (!within && line->wordCount > 0 && !lone && !fontVertical(word)) {
    // A word whose bottom is off by more than the line's height, or which ends before the line
    // does, is accepted only as the accent partner of the last word.
    const float t = std::fabs(L.bottom - W.bottom);
    if (t > h || L.right > W.right) return wordIsAccentPair(line->words[line->wordCount - 1], word) > 0 ? 1 : 0;
    const bool footRole = page && page->document && statsIsFootnoteFont(page->document, line->mainFont, line->mainSize);
    if (t > std::max(h, (W.top - W.bottom) / 2.6f) && !(word->flags & (DVK_WORD_SUPERSCRIPT | DVK_WORD_SUBSCRIPT)) &&
        !footRole) {
      const double diff = std::fabs(static_cast<double>(lastAngle) - wordAngle);
      const double limit = lineLimit(page, RUNWAY_LIMIT_ANGLE_DIFF, 1) / 10.0;
      if (diff >= 5e-4 && diff < limit) {
        // Text set on a path: it goes on.
      } else if (!(word->text && (icharIsSpace(word->text[0]) || word->text[0] == 0x201D))) {
        return 0;
      }
    }
  }
  if (features & DVK_FEATURE_ARTICLE_SORTING) {
    const ZPPoint a = centre(&L), b = centre(&W);
    if (page && ruleAlong(page, a, b)) return 0;
  } else if (h > 0 && (W.top - W.bottom) > 2 * h) {
    return 0;
  }
  // A footnote number after a leading digit.
  if (line->text[0] && icharIsDigit(line->text[0]) && !lone) {
    // Here the line so far is the small raised number and the word is the full-size text after it.
    // Take a body size of 10, a line of size 7 with its bottom at 104, and a word of size 10 with
    // its bottom at 100: the difference of 4 is above 2 and below 6, and 7 is below 8.1. With
    // fewer than four units and a gap under 40, the line goes on.
    const float diff = L.bottom - W.bottom;
    DVKDoc* doc = page ? page->document : nullptr;
    const float bodySize = doc ? dvkDocGetBodyFontSize(doc) : 0;
    const float body = bodySize > 0 ? bodySize : line->mainSize;
    if (diff > 2 && size * 0.6f > diff && line->mainSize <= body && size * 0.81f > line->mainSize &&
        W.left - L.right < 40 && line->charCount < 4) {
      // The mark came first, so it is the line's own first word that gets the flag, not the new
      // word. The line counts as a footnote only when the statistics know a reference with that
      // text.
      line->wordFlags[0] |= DVK_WORD_SUPERSCRIPT;
      const int32_t ref = doc ? statsFindFootnoteRef(doc, line->words[0]->text) : 0;
      if (ref > 0) line->flags |= DVK_LINE_FOOTNOTE;
      return 1;
    }
  }
  // In tab tables a gap above two thirds of the current size, so 8 at size 12, parts two columns.
  if (features & DVK_FEATURE_TAB_TABLE) {
    const float right = std::min(line->quad.pt[2].x, line->quad.pt[3].x);
    if (word->box.left - right > line->currentSize / 1.5f) return 0;
  }
  if (line->wordCount >= DVK_LINE_MAX_WORDS - 1) return 0;
  // The last test asks for bottoms within 0.9 of the word's size. The superscript test is repeated
  // because words larger than the current size, and lines of one unit, skipped it above.
  if (fontVertical(word) || std::fabs(LB.bottom - W.bottom) <= 0.9f * size || wordIsSuperscript(line, &L, word, &W) > 0)
    return 1;
  return 0;
}

int lineRuleBetween(DVKPage* page, const ZPRect* A, const ZPRect* B) {
  if (!page || !A || !B) return 0;
  // The way between the boxes is taken from centre to centre, so it also runs through half of each
  // box.
  const ZPPoint a = centre(A), b = centre(B);
  const int found = ruleAlong(page, a, b);
  if (!found) return 0;
  // Looks along the box's own middle line. The inset of 1 at both ends keeps a rule that stands
  // right at an edge from counting as one inside the box.
  const float mid = (A->top + A->bottom) / 2;
  const ZPPoint s{A->left + 1, mid}, e{A->right - 1, mid};
  if (s.x < e.x && ruleAlong(page, s, e)) return 0;  // the rule crosses A itself
  if (found == 1) return 1;
  // A gap rule between boxes that practically touch, with a gap above -1 and below 0.2, is taken
  // as no gap at all and cleared. Drawn rules have returned before this point and are kept at any
  // distance.
  const float gap = B->left - A->right;
  if (gap > -1 && gap < 0.2f) {
    clearGapsAlong(page, a, b);
    return 0;
  }
  return 1;
}

// ---- Baselines and scripts ------------------------------------------------------------------

int wordBaseline(DVKPage* page, const DVKWord* word, ZPRect* out) {
  // The result is the word's box with its bottom moved to the baseline. On 0 the box may already
  // have been copied, so callers must look at the return value and not at the box.
  if (!word || !out) return 0;
  *out = word->box;
  if (isText(word)) {
    if (zpTextGetCodeCount(word->visual) <= 0) return 0;
    // The origin of the text matrix lies on the baseline, unlike the bottom of the box, which can
    // follow descenders. It is mapped into the page's quad space to match the other coordinates.
    const ZPMatrix m = zpTextGetMatrix(word->visual);
    ZPPoint origin{m.e, m.f};
    dvkQuadSpaceMapPoint(page ? page->quadSpace : nullptr, &origin);
    out->bottom = origin.y;
    return 1;
  }
  // A word made by the analysis itself has no visual: its quad's bottom edge is its baseline.
  if (!word->text || !word->text[0]) return 0;
  out->bottom = word->quad.pt[0].y;
  return 1;
}

// Finds the baseline that most words of the line share, by counting equal values within the
// tolerance of nearly: baselines of 100, 100 and 104 give 100. The extra element in both arrays
// keeps the sizes above zero for an empty line.
int getModalBaseLine1(float* out, const DVKLine* line) {
  if (!out || !line) return DVK_ERR_INTERNAL;
  const int32_t n = std::min(line->wordCount, static_cast<int32_t>(DVK_LINE_MAX_WORDS));
  auto* values = static_cast<float*>(dvkMalloc(sizeof(float) * (n + 1), "getModalBaseLine1"));
  auto* counts = static_cast<int32_t*>(dvkCalloc(sizeof(int32_t) * (n + 1), "getModalBaseLine2"));
  if (!values || !counts) {
    free(values);
    free(counts);
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("getModalBaseLine1"));
    return DVK_ERR_NO_MEMORY;
  }
  int32_t stored = 0, leader = -1, leaderCount = 0;
  for (int32_t i = 0; i < n; i++) {
    ZPRect base;
    if (!wordBaseline(line->page, line->words[i], &base)) continue;
    int32_t k = 0;
    while (k < stored && !nearly(values[k], base.bottom)) k++;
    if (k == stored) values[stored++] = base.bottom;
    // The comparison is strict, so on a tie the value that reached the count first stays: 100,
    // 104, 104, 100 gives 104.
    if (++counts[k] > leaderCount) {
      leaderCount = counts[k];
      leader = k;
    }
  }
  ZPRect firstBase{};
  // Without a leader no word had a baseline, and the bottom of the first word's box stands in; an
  // empty line gives 0.
  if (leader >= 0) *out = values[leader];
  else *out = (n > 0 && wordBaseline(line->page, line->words[0], &firstBase)) ? firstBase.bottom : (n > 0 ? line->words[0]->box.bottom : 0);
  free(values);
  free(counts);
  return 0;
}

DVKWord* lineBaseWord(const DVKLine* line) {
  if (!line || line->charCount <= 0 || line->wordCount <= 0) return nullptr;
  float modal = 0;
  // A failure here is not passed on: the error is cleared and the first word serves as the base.
  if (getModalBaseLine1(&modal, line) != 0) {
    dvkErrorClear();
    return line->words[0];
  }
  const float average = lineAverageSize(line);
  DVKWord* best = nullptr;
  float closestSize = 1e30f, bestDistance = 1e30f;
  const int32_t n = std::min(line->wordCount, static_cast<int32_t>(DVK_LINE_MAX_WORDS));
  // From the last word back, the words whose size comes ever closer to the line's average are
  // the candidates; the one whose baseline lies nearest the modal baseline wins, the earlier word
  // on a tie.
  for (int32_t i = n - 1; i >= 0; i--) {
    DVKWord* w = line->words[i];
    const float sizeDiff = std::fabs(w->size - average);
    // Take an average of 11, two words of size 12 on the modal baseline and a last word of size 7
    // raised by 4. The small word comes first, at distance 4; the second word is closer in size
    // and at distance 0, so it replaces it; the first word ties and wins.
    if (sizeDiff > closestSize + 5e-4f) continue;
    closestSize = std::min(closestSize, sizeDiff);
    ZPRect base;
    if (!wordBaseline(line->page, w, &base)) continue;
    const float distance = std::fabs(base.bottom - modal);
    if (distance <= bestDistance + 5e-4f) {
      best = w;
      bestDistance = std::min(bestDistance, distance);
    }
  }
  // Reached when no candidate had a baseline.
  return best ? best : line->words[n - 1];
}

namespace {

// The script tests with the line's base word found once by the caller: a line's base word takes
// a pass over all its words.
int superscriptOver(const DVKLine* line, const ZPRect* L, const DVKWord* word, const ZPRect* W,
                    const DVKWord* base) {
  if (!line || !L || !word || !W || word->size <= 0) return 0;
  // An earlier decision stands, so asking again about a flagged word gives the same answer without
  // measuring.
  if (word->flags & DVK_WORD_SUPERSCRIPT) return 1;
  // Points 0 and 3 are the ends of the quad's bottom edge. Unless they are level, heights cannot
  // be compared and the word is not taken for a script.
  if (!nearly(word->quad.pt[0].y, word->quad.pt[3].y)) return 0;
  ZPRect wb;
  if (!wordBaseline(line->page, word, &wb)) return 0;
  ZPRect bb;
  if (!base || base->size <= 0 || !wordBaseline(line->page, base, &bb)) return 0;
  // The raise is measured against the size of the base word. For a base of 12 on baseline 100, a
  // word on 104 gives 0.33 and passes; the accepted range runs from just above 1.92 to 8.52 units.
  const float raise = wb.bottom - bb.bottom;
  const float ratio = raise / base->size;
  if (!(ratio > 0.16f && ratio <= 0.71f)) return 0;
  // The word's top must also lie above the middle between the base's baseline and its top, which
  // keeps out low small marks.
  if (!(word->box.top > (base->box.top + bb.bottom) / 2)) return 0;
  // A limit of 85 means that next to a base of 12 the word must be smaller than 10.2.
  const float sizeRatio = static_cast<float>(lineLimit(line->page, RUNWAY_LIMIT_SUPERSCRIPT_RATIO, 85)) / 100.0f;
  if (!(word->size < sizeRatio * base->size)) return 0;
  const float gap = W->left - L->right;
  const ichar c = lineLastChar(line);
  // The word must stand close: less than 5 units away, or less than 0.55 of its own size, which is
  // 6.6 at size 12. Small text after a bullet is ordinary text, and 20 units or more are too long
  // for a script.
  if (gap < 5 || gap / word->size < 0.55f) return c != 0x2022 && unitCount(word->text) < 20 ? 1 : 0;
  return 0;
}

int subscriptOver(const DVKLine* line, const ZPRect* L, const DVKWord* word, const DVKWord* base) {
  if (!line || !L || !word) return 0;
  if (!nearly(word->quad.pt[0].y, word->quad.pt[3].y)) return 0;
  if (word->flags & DVK_WORD_SUBSCRIPT) return 1;
  ZPRect wb;
  if (!wordBaseline(line->page, word, &wb) || L->top <= word->box.top || line->wordCount <= 0) return 0;
  ZPRect bb;
  if (!base || !wordBaseline(line->page, base, &bb)) return 0;
  const float h = L->top - L->bottom;
  if (bb.bottom - wb.bottom > 0.9f && word->box.top > bb.bottom && word->box.top <= bb.bottom + (h / 3) * 2.2f &&
      base->size > word->size && unitCount(word->text) < 8)
    return 1;
  return 0;
}

}  // namespace

int wordIsSuperscript(const DVKLine* line, const ZPRect* L, const DVKWord* word, const ZPRect* W) {
  if (!line || !word || word->size <= 0) return 0;
  // Answers for flagged words before lineBaseWord makes its pass over the line.
  if (word->flags & DVK_WORD_SUPERSCRIPT) return 1;
  return superscriptOver(line, L, word, W, lineBaseWord(line));
}

int wordIsSubscript(const DVKLine* line, const ZPRect* L, const DVKWord* word) {
  if (!line || !word) return 0;
  return subscriptOver(line, L, word, lineBaseWord(line));
}

// Goes over the finished line again, because its average size and base word can differ from what
// they were when each word was added.
int lineMarkScripts(DVKPage* page) {
  if (!page) return 0;
  DVKLine* line = page->currentLine;
  // A single word has nothing to be raised or lowered against.
  if (!line || line == page->dummyLine || line->wordCount <= 1) return 0;
  const double angle = dvkQuadAngle(&line->words[0]->quad);
  ZPQuad lq = line->quad;
  // The line and its words are levelled by the first word's angle, so that the gap between them is
  // measured along the text.
  zpQuadRotate(&lq, -angle, 0, 0);
  const ZPRect L = quadBox(&lq);
  const float average = lineAverageSize(line);
  // The base word is looked up at most once, and only if some word is smaller than the average. It
  // depends on sizes and baselines and not on flags, so it stays valid while the loop sets them.
  const DVKWord* base = nullptr;
  bool baseKnown = false;
  for (int32_t i = 0; i < line->wordCount; i++) {
    DVKWord* w = line->words[i];
    if (!(w->size < average) || (w->flags & DVK_WORD_SUPERSCRIPT)) continue;
    if (!baseKnown) {
      base = lineBaseWord(line);
      baseKnown = true;
    }
    ZPQuad wq = w->quad;
    zpQuadRotate(&wq, -angle, 0, 0);
    const ZPRect W = quadBox(&wq);
    if (superscriptOver(line, &L, w, &W, base) > 0) {
      w->flags |= DVK_WORD_SUPERSCRIPT;
      // The line keeps its own copy of the flags, and lineContinues reads that copy to find the
      // last unflagged word; both have to change together.
      line->wordFlags[i] = w->flags;
      noteSuperscript(page, w);
    } else if (subscriptOver(line, &L, w, base) > 0) {
      w->flags |= DVK_WORD_SUBSCRIPT;
      line->wordFlags[i] = w->flags;
    }
  }
  return 0;
}

ichar lineLastChar(const DVKLine* line) {
  if (!line || line->charCount <= 0) return 0;
  // Spaces and word breaks are skipped, but a blank mark is returned like a character. If nothing
  // else is found, the first unit is the answer.
  for (int32_t i = std::min(line->charCount, DVK_LINE_TEXT_UNITS - 1) - 1; i >= 0; i--)
    if (line->text[i] != u' ' && line->text[i] != DVK_WORD_BREAK) return line->text[i];
  return line->text[0];
}

int lineEndsWithDots(const DVKLine* line) {
  if (!line) return 0;
  int dots = 0;
  // Counts the dots at the end and looks through spaces, breaks and blank marks, so both \"...\"
  // and \". . .\" count; two dots are not enough.
  for (int32_t i = std::min(line->charCount, DVK_LINE_TEXT_UNITS - 1) - 1; i >= 0; i--) {
    const ichar c = line->text[i];
    if (c == u'.') dots++;
    else if (c == u' ' || c == DVK_WORD_BREAK || c == DVK_BLANK_MARK) continue;
    else break;
  }
  return dots > 2 ? 1 : 0;
}

uint32_t wordLastChar(const DVKWord* word) {
  if (!word) return 0;
  if (isText(word)) {
    // The array belongs to the caller and must be freed. If it cannot be had, the error is cleared
    // and the word's own text is used instead.
    ZPCharArray* chars = zpTextGetUnicode(word->visual);
    if (chars) {
      const uint32_t c = chars->count ? chars->chars[chars->count - 1].unicode : 0;
      free(chars);
      return c;
    }
    dvkErrorClear();
  }
  const int32_t n = unitCount(word->text);
  return n > 0 ? word->text[n - 1] : 0;
}

int wordEndsInEmptyGlyph(const DVKWord* word) {
  if (!isText(word) || !word->font) return 0;
  ZPCharArray* chars = zpTextGetUnicode(word->visual);
  if (!chars) {
    dvkErrorClear();
    return 0;
  }
  // Only characters above 32 are examined: a space has no outline by nature and says nothing about
  // the glyph.
  int empty = 0;
  if (chars->count > 0) {
    const ZPChar& last = chars->chars[chars->count - 1];
    empty = last.unicode > 32 && zpCharHasPath(word->font, last.code, 0) == 73 ? 1 : 0;
  }
  free(chars);
  return empty;
}

// ---- Absorbed marks -------------------------------------------------------------------------

int markFitsLine(const ZPRect* mark, const DVKLine* line) {
  if (!mark || !line) return 0;
  // A line from (72, 100) to (300, 112) and a mark from (62, 105) to (68, 112) fit: the mark sits
  // 5 above the line's bottom, is no taller than the line, overlaps it in height and ends 4 before
  // it. The line must be at least as wide as it is high, and the gap must lie between -5 and 18.
  const ZPRect B = quadBox(&line->quad);
  if (B.top - B.bottom > B.right - B.left) return 0;
  if (mark->bottom - B.bottom < 1) return 0;
  if (!(mark->bottom <= B.top && B.bottom <= mark->top)) return 0;
  if (mark->top - mark->bottom > B.top - B.bottom) return 0;
  if (B.left <= mark->left) return 0;
  const float gap = B.left - mark->right;
  return B.right > mark->right && gap > -5 && gap < 18 ? 1 : 0;
}

// Takes a small raised word that was met after the line began and puts it before the first word.
// It needs the same marked dictionary, clip and angle as the line, and a size below the line's
// main size.
int lineAbsorbsMark(DVKLine* line, DVKWord* word) {
  if (!line || !word || line->wordCount <= 0) return 0;
  DVKPage* page = line->page;
  void* dict = wordMarkedDict(word);
  if (dict && page && dict != page->currentMarkedDict) return 0;
  if (zpVisualsDifferInClip(word->visual, line->words[0]->visual)) return 0;
  if (!(line->mainSize > word->size)) return 0;
  if (!markFitsLine(&word->box, line)) return 0;
  if (std::fabs(dvkQuadAngle(&word->quad) - dvkQuadAngle(&line->words[0]->quad)) >= 5e-4) return 0;
  // The insertion comes before the flag, because only then does slot 0 stand for the mark. If it
  // fails, the error is cleared and the word is left to the caller as not absorbed.
  if (lineInsertWordFirst(word, line) != 0) {
    dvkErrorClear();
    return 0;
  }
  line->wordFlags[0] |= DVK_WORD_SUPERSCRIPT;
  return 1;
}

namespace {

// The page's paragraph items in the order they were made (the page keeps them newest first).
std::vector<DVKParaInfo*> parasInOrder(DVKPage* page) {
  // The order matters to the callers, since the first fitting target wins; the bound ends the walk
  // on a list that loops.
  std::vector<DVKParaInfo*> out;
  int64_t guard = 0;
  for (DVKParaInfo* p = page->paraInfos; p && guard++ < (1 << 24); p = p->nextPara) out.push_back(p);
  std::reverse(out.begin(), out.end());
  return out;
}

bool absorbed(const DVKLine* line) { return line && (line->flags & DVK_LINE_ABSORBED); }

// The galley that holds the paragraph starting at first, with the paragraph's index.
DVKGalley* galleyOfPara(DVKPage* page, const DVKLine* first, int32_t* index) {
  // A paragraph is known by the address of its first line. The index is written only when a galley
  // is returned.
  GalleyInfo* info = page->galleyInfo;
  for (int32_t g = 0; info && g < info->count; g++) {
    DVKGalley* galley = info->galleys[g];
    for (int32_t i = 0; galley && i < galley->paraCount && i < DVK_GALLEY_PARA_ROOM; i++)
      if (galley->paras[i] == first) {
        *index = i;
        return galley;
      }
  }
  return nullptr;
}

bool numberLabelWord(const DVKWord* w, int32_t maxUnits) {
  const int32_t n = unitCount(w->text);
  return n > 0 && n <= maxUnits && istrIsNumberLabel(w->text);
}

bool footnoteFont(DVKDoc* doc, const char* name, float size) {
  return doc && name && statsIsFootnoteFont(doc, name, size) > 0;
}

}  // namespace

// Joins a large initial that was read as a paragraph of its own to the paragraph beside it.
static int absorbDropCaps(DVKPage* page) {
  if (!page || !(lineDocFeatures(page) & DVK_FEATURE_DROP_CAPS)) return 0;
  // Note marks go first: a lone digit left standing would be a paragraph with one visible
  // character, and would be examined below as a drop cap.
  const int rc = lineAbsorbFootnoteMarks(page);
  if (rc) return rc;
  GalleyInfo* info = page->galleyInfo;
  if (!info) return 0;
  for (DVKParaInfo* para : parasInOrder(page)) {
    DVKLine* capLine = para->lines;
    // Only paragraphs of a single line that has not been used up already can hold a cap.
    if (!capLine || capLine->next || absorbed(capLine)) continue;
    // Exactly one visible unit is wanted. Spaces, control codes, breaks and blank marks are not
    // counted, so the line may hold white words as well, and the word with the letter has to be
    // searched for.
    int32_t visible = 0;
    ichar letter = 0;
    for (int32_t i = 0; i < capLine->charCount && i < DVK_LINE_TEXT_UNITS; i++)
      if (capLine->text[i] >= 0x21 && capLine->text[i] <= 0xFFDF && capLine->text[i] != DVK_WORD_BREAK &&
          capLine->text[i] != DVK_BLANK_MARK) {
        visible++;
        letter = capLine->text[i];
      }
    if (visible != 1 || capLine->wordCount < 1) continue;
    DVKWord* cap = nullptr;
    for (int32_t i = 0; i < capLine->wordCount && !cap; i++)
      for (const ichar* t = capLine->words[i]->text; t && *t && !cap; t++)
        if (*t == letter) cap = capLine->words[i];
    if (!cap) continue;
    const ZPRect C = cap->box;
    const float capHeight = C.top - C.bottom;
    DVKLine* target = nullptr;
    bool done = false;
    for (int32_t g = 0; g < info->count && !done; g++) {
      DVKGalley* galley = info->galleys[g];
      for (int32_t i = 0; galley && i < galley->paraCount && i < DVK_GALLEY_PARA_ROOM && !done; i++) {
        DVKLine* first = galley->paras[i];
        if (!first || first == capLine || absorbed(first) || first->wordCount <= 0) continue;
        // The cap is held against two boxes: the whole paragraph, which it must overlap in height
        // by more than 50 percent, and the first line, which it must exceed 1.5 times: at least 18
        // high for a line of 12.
        const ZPRect P = linesGetBox(first);
        const ZPRect F = quadBox(&first->quad);
        float percent = 0;
        if (!dvkRectVertOverlapPercent(&P, &C, &percent) || percent <= 50) continue;
        if (capHeight < 1.5f * (F.top - F.bottom)) continue;
        // The paragraph already starts with this letter as a drop cap. The cap's line is only
        // marked as used up, since inserting the word would double the letter.
        if ((first->flags & DVK_LINE_DROP_CAP) && icharToLower(first->text[0]) == icharToLower(letter)) {
          capLine->flags |= DVK_LINE_ABSORBED;
          done = true;
          break;
        }
        // The first two units must agree in case, unless the second is no letter. \"nce\" and
        // \"NCE\" can take a cap, while \"The\" already has its capital and is passed over.
        const ichar u0 = first->text[0], u1 = first->charCount > 1 ? first->text[1] : 0;
        const bool caseOk = !icharIsAlpha(u1) || (icharIsUpper(u0) && icharIsUpper(u1)) ||
                            (icharIsLower(u0) && icharIsLower(u1));
        // The cap must start no further right than the paragraph's first line, end before that
        // line does and reach into the galley.
        if (F.left >= C.left && C.right < F.right && C.right > galley->hdr.box.left && caseOk) {
          target = first;
          done = true;
        }
      }
    }
    // The paragraph's main size may be at most two thirds of the cap's, so 24 for a cap of 36. The
    // search has ended by now, so a paragraph that fails here is not replaced by another
    // candidate.
    if (target && target->mainSize != 0 && target->mainSize <= cap->size * 2 / 3) {
      if (lineInsertWordFirst(cap, target) == 0) capLine->flags |= DVK_LINE_ABSORBED;
      else dvkErrorClear();
    }
  }
  return 0;
}

static int absorbFootnoteMarks(DVKPage* page) {
  if (!page) return 0;
  DVKDoc* doc = page->document;
  // This copy is walked because splitting a paragraph below changes the page's own list.
  const std::vector<DVKParaInfo*> paras = parasInOrder(page);
  // A label printed as the last line of a paragraph becomes a paragraph of its own.
  for (DVKParaInfo* para : paras) {
    DVKLine* first = para->lines;
    if (!first || !first->next) continue;
    DVKLine* before = first;
    int64_t guard = 0;
    while (before->next && before->next->next && guard++ < (1 << 24)) before = before->next;
    DVKLine* last = before->next;
    if (last->wordCount != 1 || !numberLabelWord(last->words[0], 4)) continue;
    const DVKWord* label = last->words[0];
    // The label must be in a known footnote font and the line before it must not be. Otherwise a
    // number that ends a note's own text would be cut off from it.
    if (!footnoteFont(doc, label->fontKey, label->size) || footnoteFont(doc, before->mainFont, before->mainSize))
      continue;
    int32_t index = 0;
    if (DVKGalley* galley = galleyOfPara(page, first, &index)) {
      if (paraSplitAfter(galley, index, before) != 0) dvkErrorClear();
    }
  }
  // A lone label moves before the line that it fits in front of.
  for (DVKParaInfo* para : parasInOrder(page)) {
    DVKLine* labelLine = para->lines;
    if (!labelLine || labelLine->next || labelLine->wordCount != 1 || absorbed(labelLine)) continue;
    DVKWord* label = labelLine->words[0];
    if (!numberLabelWord(label, 5)) continue;
    bool plain = true;
    // Digits are gathered into a value, and no more are added once it reaches 1000000, which keeps
    // it within 32 bits. Labels with a dot or a percent sign, and values from 1000 up, such as
    // years, are not note marks.
    int32_t value = 0;
    for (const ichar* t = label->text; *t; t++) {
      if (*t == u'.' || *t == u'%') plain = false;
      if (icharIsDigit(*t) && value < 1000000) value = value * 10 + (*t - u'0');
    }
    if (!plain || value >= 1000) continue;
    const ZPRect markBox = quadBox(&labelLine->quad);
    GalleyInfo* info = page->galleyInfo;
    DVKLine* target = nullptr;
    for (int32_t g = 0; info && g < info->count && !target; g++) {
      DVKGalley* galley = info->galleys[g];
      // A label is only moved within its own zone.
      if (!galley || galley->hdr.zone != para->hdr.zone) continue;
      for (int32_t i = 0; i < galley->paraCount && i < DVK_GALLEY_PARA_ROOM && !target; i++) {
        DVKLine* first = galley->paras[i];
        if (first && first != labelLine && !absorbed(first) && markFitsLine(&markBox, first)) target = first;
      }
    }
    if (!target) continue;
    if (lineInsertWordFirst(label, target) != 0) {
      dvkErrorClear();
      continue;
    }
    target->wordFlags[0] |= DVK_WORD_SUPERSCRIPT;
    // The label's own line still holds the word, so it is marked as used up; the drop that follows
    // works from this mark, and without it the number could appear twice.
    labelLine->flags |= DVK_LINE_ABSORBED;
  }
  // A failed clean-up does not fail the step: the error is cleared and the result is 0.
  if (galleyDropAbsorbedParas(page) != 0) dvkErrorClear();
  return 0;
}

// Reorders the visuals in place, so that neighbours on one line read from left to right while the
// lines keep their order.
static int groupRuns(ZPVisual** visuals, int32_t count) {
  if (!visuals || count <= 0) return 0;
  struct Entry {
    ZPVisual* visual;
    ZPRect box;    // levelled bounds
    float x;       // levelled top-left x
  };
  std::vector<Entry> kept;
  kept.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; i++) {
    ZPVisual* v = visuals[i];
    if (!v || zpVisualGetType(v) != ZPVISUAL_TEXT) continue;
    // A copy of the quad is turned level, so that text set at an angle can be grouped by height;
    // the visual itself is not changed.
    ZPQuad q = v->quad;
    zpQuadRotate(&q, -zpTextGetAngle(v), 0, 0);
    kept.push_back({v, quadBox(&q), q.pt[1].x});
  }
  // Runs of visuals that share a baseline band, each sorted left to right.
  size_t start = 0;
  // Runs one step past the end to close the last run. The end test stands first in the condition
  // and so keeps kept[i] from being read there.
  for (size_t i = 1; i <= kept.size(); i++) {
    float percent = 0;
    // Each visual is compared with its neighbour, not with the start of the run, so a run may
    // drift slowly in height. An overlap below 75.5 percent begins a new one.
    const bool close = i == kept.size() || !dvkRectVertOverlapPercent(&kept[i - 1].box, &kept[i].box, &percent) ||
                       percent < 75.5f;
    if (!close) continue;
    // The stable sort keeps visuals with the same x in their former order.
    std::stable_sort(kept.begin() + static_cast<std::ptrdiff_t>(start), kept.begin() + static_cast<std::ptrdiff_t>(i),
                     [](const Entry& a, const Entry& b) { return a.x < b.x; });
    start = i;
  }
  int32_t n = 0;
  for (const Entry& e : kept) visuals[n++] = e.visual;
  // Visuals that are NULL or not text drop out, and the freed slots at the end become NULL: of
  // five entries with two dropped, slots 3 and 4 are cleared.
  for (int32_t i = n; i < count; i++) visuals[i] = nullptr;
  return 0;
}

namespace {

// One character's stretch along the baseline; white cells part the words when widths are measured.
struct Cell {
  ZPPoint start;
  ZPPoint end;
  bool white;
};

// The character cells of a word: from its visual's characters, or for a word without a visual
// one cell along its quad's bottom edge.
void wordCells(const DVKWord* w, std::vector<Cell>& cells) {
  if (isText(w)) {
    ZPCharArray* chars = zpTextGetUnicode(w->visual);
    if (chars) {
      for (uint64_t k = 0; k < chars->count && k < 4096; k++) {
        const ZPChar* c = &chars->chars[k];
        if (zpCharIsUnset(c)) continue;
        cells.push_back({zpCharGetStart(c), zpCharGetEnd(c), icharIsSpace(c->unicode) != 0});
      }
      free(chars);
      return;
    }
    dvkErrorClear();
  }
  // The single cell is white only if the text has nothing but spaces, or no text at all.
  bool white = true;
  for (const ichar* t = w->text; t && *t; t++)
    if (!icharIsSpace(*t)) white = false;
  cells.push_back({w->quad.pt[0], w->quad.pt[3], white});
}

}  // namespace

// Measures words as a reader sees them, as runs of cells that are not white. Several DVKWord items
// without a space between them count as one word, and one item with spaces inside counts as
// several. The caller frees the array.
static float* wordWidths(const DVKLine* line, int32_t* countOut) {
  if (countOut) *countOut = 0;
  if (!line || line->wordCount <= 0) return nullptr;
  std::vector<Cell> cells;
  for (int32_t i = 0; i < line->wordCount && i < DVK_LINE_MAX_WORDS; i++) {
    const DVKWord* w = line->words[i];
    const size_t before = cells.size();
    wordCells(w, cells);
    // A space that exists only as a flag gets a white cell of its own, copied from the last cell.
    // It parts the words but adds no width, as it ends where that cell ends.
    if (w->spaceAfter && cells.size() > before) {
      Cell space = cells.back();
      space.white = true;
      cells.push_back(space);
    }
  }
  // Each width uses up at least one cell, so the number of cells is room enough; the extra element
  // avoids an allocation of size zero.
  const size_t room = std::max<size_t>(cells.size(), static_cast<size_t>(std::max(line->charCount, 0)));
  auto* widths = static_cast<float*>(dvkMalloc(sizeof(float) * (room + 1), "getWordWidths"));
  if (!widths) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("getWordWidths"));
    return nullptr;
  }
  int32_t n = 0;
  size_t i = 0;
  while (i < cells.size() && cells[i].white) i++;
  while (i < cells.size() && static_cast<size_t>(n) < room) {
    const Cell& first = cells[i];
    size_t j = i;
    while (j < cells.size() && !cells[j].white) j++;
    ZPPoint to;
    // A word followed by white is measured up to the end of the first white cell, at its own
    // starting height. With cells 5 wide, \"ab cd\" gives 15 for the first word, space included,
    // and 10 for the second, which ends the line and is measured to its own last cell.
    if (j < cells.size()) {
      to = ZPPoint{cells[j].end.x, first.start.y};
    } else {
      to = cells[j - 1].end;
    }
    widths[n++] = static_cast<float>(dvkPointDistanceTo(&first.start, &to));
    i = j;
    while (i < cells.size() && cells[i].white) i++;
  }
  if (countOut) *countOut = n;
  return widths;
}

int lineAbsorbDropCaps(DVKPage* page) {
  // Scratch lists grow with the page; running out of memory is an error, never an exception.
  try {
    return absorbDropCaps(page);
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("lineAbsorbDropCaps"));
    return DVK_ERR_NO_MEMORY;
  }
}

int lineAbsorbFootnoteMarks(DVKPage* page) {
  // Scratch lists grow with the page; running out of memory is an error, never an exception.
  try {
    return absorbFootnoteMarks(page);
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("lineAbsorbFootnoteMarks"));
    return DVK_ERR_NO_MEMORY;
  }
}

int iplineGroupRuns(ZPVisual** visuals, int32_t count) {
  // Scratch lists grow with the page; running out of memory is an error, never an exception.
  try {
    return groupRuns(visuals, count);
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("iplineGroupRuns"));
    return DVK_ERR_NO_MEMORY;
  }
}

float* getWordWidths(const DVKLine* line, int32_t* countOut) {
  // Scratch lists grow with the page; running out of memory is an error, never an exception.
  try {
    return wordWidths(line, countOut);
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("getWordWidths"));
    // Sets the count to 0 along with the NULL result, so that a caller looping over the count
    // reads nothing.
    if (countOut) *countOut = 0;
    return nullptr;
  }
}

// The result is 0 both for a line without visible words and for a failed measurement. The whole
// line is measured on each call, so a caller that needs several widths does better with
// getWordWidths.
float lineLastWordWidth(const DVKLine* line) {
  int32_t n = 0;
  float* widths = getWordWidths(line, &n);
  const float w = widths && n > 0 ? widths[n - 1] : 0;
  free(widths);
  return w;
}

float lineFirstWordWidth(const DVKLine* line) {
  int32_t n = 0;
  float* widths = getWordWidths(line, &n);
  const float w = widths && n > 0 ? widths[0] : 0;
  free(widths);
  return w;
}
