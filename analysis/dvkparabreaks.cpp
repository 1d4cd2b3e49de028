/*
 * Sets and clears the paragraph flags on the lines of a page's chains, and finds, records and
 * reprints text made bold by printing it several times. The paragraph passes leave the chains
 * linked as they are and write flags; paraSplitAtBreaks does the cutting from DVK_LINE_NEW_PARA.
 * The order of the passes matters, since paraShortLineBreaks skips lines flagged earlier and ends
 * with paraAllLineBreaks, which counts the hard breaks set so far. Bold findings sit in a
 * per-thread list keyed by page pointer, filled by paraDetectBold and asked through
 * boldIsDroppedCopy and boldIsSimulated until boldForget removes them.
 */
#include "analysis/dvkparabreaks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <cstring>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvkgalleychain.h"
#include "analysis/dvklinecont.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/dvkwords.h"
#include "fonts/zpfont.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zppage.h"
#include "document/dvkdoc.h"
#include "analysis/dvkstats.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "pdf/zpd.h"
#include "pdf/zpsettings.h"
#include "runtime/dvkprogress.h"
#include "runtime/quad.h"
#include "content/zptextvisual.h"
#include "text/zptext.h"
#include "content/zpdisplaylist.h"

namespace {

// Upper bound of 1,048,576 steps for a walk along next pointers, so that a chain linked back onto
// itself ends the loop instead of hanging the pass.
constexpr int32_t kMaxChainSteps = 1 << 20;

// Loops over words and gaps take this clamped count, because a raw wordCount below 0 or above the
// array size would index outside the line's arrays.
int32_t clampWords(const DVKLine* line) {
  if (line->wordCount < 0) return 0;
  return line->wordCount < DVK_LINE_MAX_WORDS ? line->wordCount : DVK_LINE_MAX_WORDS;
}

uint32_t pageFeatures(const DVKPage* page, uint32_t* xfeatures = nullptr) {
  uint32_t features = 0, extra = 0;
  dvkDocGetFeatures(page ? page->document : nullptr, &features, &extra);
  if (xfeatures) *xfeatures = extra;
  return features;
}

// Several passes use this to leave a line alone when the document itself tags its first word,
// rather than judge it by position and text.
bool firstWordMarked(const DVKLine* line) {
  return line->wordCount > 0 && line->words[0] && wordGetStructElem(line->words[0]) != nullptr;
}

// Start of word index in the line text (after the index-th separator), or -1.
int32_t wordStart(const DVKLine* line, int32_t index) {
  // With | for DVK_WORD_BREAK, the text "1.|The|cat" gives 0 for index 0, 3 for index 1 and 7 for
  // index 2; index 3 meets the terminator first and gives -1.
  int32_t pos = 0;
  for (int32_t seen = 0; seen < index; pos++) {
    if (pos >= DVK_LINE_TEXT_UNITS || !line->text[pos]) return -1;
    if (line->text[pos] == DVK_WORD_BREAK) seen++;
  }
  return pos;
}

bool isBlankUnit(ichar c) { return c == DVK_WORD_BREAK || c == DVK_BLANK_MARK || icharIsSpace(c); }

// The first unit of the text that is no blank, or 0.
ichar firstRealUnit(const DVKLine* line) {
  for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++) {
    if (!isBlankUnit(line->text[i])) return line->text[i];
  }
  return 0;
}

// The line text without separators and trailing blanks, for the sentence tests.
std::vector<ichar> plainText(const DVKLine* line) {
  // Separators and blank marks become spaces first, so that the loop at the end strips them too. A
  // line made of nothing else leaves just the terminator, an empty string for the sentence test.
  std::vector<ichar> out;
  for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++) {
    ichar c = line->text[i];
    out.push_back(c == DVK_WORD_BREAK || c == DVK_BLANK_MARK ? ichar(u' ') : c);
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  out.push_back(0);
  return out;
}

bool lineEndsSentence(const DVKLine* line) { return istrEndsSentence(plainText(line).data()) != 0; }

bool lineIsLtr(const DVKLine* line) { return paraTextIsLeftToRight(line->text) != 0; }

// Corner 1 is the left end and corner 2 the right end of the line's top edge. This is a horizontal
// extent, so for a line turned by 90 degrees it is near 0 whatever the line's length.
float lineWidth(const DVKLine* line) { return line->quad.pt[2].x - line->quad.pt[1].x; }

// Takes the best measure there is: the word's own box, else the stored offset from the line's left
// edge, else that left edge. The last case also answers for an index outside the arrays, so
// callers need no range check.
float wordLeft(const DVKLine* line, int32_t index) {
  if (index >= 0 && index < clampWords(line) && line->words[index]) return line->words[index]->box.left;
  if (index > 0 && index < DVK_LINE_MAX_WORDS) return line->quad.pt[1].x + line->offsets[index];
  return line->quad.pt[1].x;
}

bool startsWithListLabel(const DVKLine* line) {
  DVKDoc* doc = line->page ? line->page->document : nullptr;
  return doc && listLabelKind(doc, line->text) != 0;
}

// The next item is read after fn returns, so fn must not free the item it is given. The count
// limit ends the walk if the list is linked in a circle.
template <typename Fn>
void forEachParaItem(DVKPage* page, Fn fn) {
  int64_t items = 0;
  for (DVKParaInfo* item = page->paraInfos; item && items++ <= page->paraInfoCount; item = item->nextPara) {
    if (item->lines) fn(item);
  }
}

}  // namespace

// ---- Label and text tests -------------------------------------------------------------------

int32_t lineWordAfterBreaks(const DVKLine* line, int32_t n) {
  // Moves from word n over words that hold nothing but blanks to the first with a real unit: for
  // the words " ", " " and "A" and n = 0 it returns 2. If the text ends first, the last word
  // reached is returned; a null line or a missing word n gives n back.
  if (!line) return n;
  int32_t pos = wordStart(line, n);
  if (pos < 0) return n;
  int32_t word = n;
  for (; pos < DVK_LINE_TEXT_UNITS && line->text[pos]; pos++) {
    const ichar c = line->text[pos];
    if (c == DVK_WORD_BREAK) {
      if (pos + 1 < DVK_LINE_TEXT_UNITS && line->text[pos + 1]) word++;
      continue;
    }
    if (!isBlankUnit(c)) return word;
  }
  return word;
}

// Takes a line as label plus text when a short first word is a bullet or dash, or changes font
// against the second word, and the widest gap lies close behind it. The outputs are written on
// success alone, so callers preset them. Without DVK_XFEATURE_LIST_BREAKS, or with fewer than two
// words, the answer is 0.
int paraLineLabelEnd(const DVKLine* line, int32_t* textStartOut, int* bulletOut) {
  if (!line) return 0;
  uint32_t xfeatures = 0;
  pageFeatures(line->page, &xfeatures);
  const int32_t words = clampWords(line);
  if (!(xfeatures & DVK_XFEATURE_LIST_BREAKS) || words < 2) return 0;
  const int32_t first = lineWordAfterBreaks(line, 0);
  int32_t gapWord = first;
  // gaps[i] is the space before word i, so gapWord ends as the word behind the widest gap, and the
  // strict comparison keeps the leftmost of equal gaps. Gaps of 0, 18 and 4 give word 1.
  for (int32_t i = 0; i < words; i++) {
    if (i > 0 && gapWord >= 0 && gapWord < words && line->gaps[i] > line->gaps[gapWord]) gapWord = i;
  }
  const int32_t at = wordStart(line, first);
  if (at < 0) return 0;
  int32_t pos = at;
  while (pos < DVK_LINE_TEXT_UNITS && line->text[pos] && isBlankUnit(line->text[pos])) pos++;
  const ichar unit = pos < DVK_LINE_TEXT_UNITS ? line->text[pos] : 0;
  // Digits and asterisks are turned down here; paraMarkListItems can still accept such a line
  // through startsWithListLabel.
  if (icharIsDigit(unit) || unit == u'*') return 0;
  int bullet = 0;
  if (icharIsBulletMark(unit) || unit == 0x2013 || unit == 0x2014 || unit == u'-') {
    bullet = 1;
  } else {
    const DVKWord* w0 = line->words[0];
    const DVKWord* w1 = line->words[1];
    if (!w0 || !w1) return 0;
    // Without a bullet, a change of font has to vouch for the label. One font object with two
    // different keys still counts as a change. A first word in the chain's main font is body text,
    // and then it is the second word that stands out, so the main font test below turns the line
    // down.
    if (w0->font == w1->font && (w0->fontKey == w1->fontKey ||
                                 (w0->fontKey && w1->fontKey && strcmp(w0->fontKey, w1->fontKey) == 0))) {
      return 0;
    }
    float size = 0;
    const char* main = paraGetMainFont(line, &size);
    if (main && w0->fontKey && strcmp(main, w0->fontKey) == 0) return 0;
  }
  int32_t firstLength = 0;
  for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i] && line->text[i] != DVK_WORD_BREAK; i++) firstLength++;
  // A label has at most three units, so "iv." fits and "viii" does not, and the text must start at
  // word 2 at the latest.
  if (firstLength > 3 || gapWord > 2) return 0;
  if (bulletOut) *bulletOut = bullet;
  if (textStartOut) *textStartOut = lineWordAfterBreaks(line, gapWord);
  return 1;
}

// Judges the lines as one text, with a space between them so that words at line ends do not run
// together. paraTextIsLeftToRight reads a limited number of units, so in a long chain the opening
// lines decide.
int chainIsRightToLeft(const DVKLine* firstLine) {
  if (!firstLine) return 0;
  std::vector<ichar> text;
  int32_t steps = 0;
  for (const DVKLine* line = firstLine; line && steps++ < kMaxChainSteps && text.size() < 100000; line = line->next) {
    for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++) text.push_back(line->text[i]);
    text.push_back(u' ');
  }
  text.push_back(0);
  return paraTextIsLeftToRight(text.data()) ? 0 : 1;
}

// A pair of single quotes counts as a double quote. One single quote alone does not, since it may
// be an apostrophe at the start of a word.
int lineStartsQuote(const DVKLine* line) {
  if (!line) return 0;
  const ichar* t = line->text;
  if (t[0] == u'"' || t[0] == 0x201C || t[0] == 0x201D) return 1;
  if (t[0] == u'\'' && t[1] == u'\'') return 1;
  if (t[0] == 0x2018 && t[1] == 0x2018) return 1;
  return 0;
}

// ---- Passes ---------------------------------------------------------------------------------

int paraUndoFalseIndents(DVKPage* page) {
  if (!page || !page->galleyInfo) return 0;
  GalleyInfo* info = page->galleyInfo;
  for (int32_t h = 0; h < info->count; h++) {
    DVKGalley* head = info->galleys[h];
    if (!head || head->prev) continue;  // chains are walked from their heads
    float widest = 0;
    const DVKLine* previous = nullptr;
    int32_t galleys = 0;
    for (DVKGalley* galley = head; galley && galleys++ <= info->count; galley = galley->next) {
      for (int32_t p = 0; p < galley->paraCount && p < DVK_GALLEY_PARA_ROOM; p++) {
        int32_t steps = 0;
        for (DVKLine* line = galley->paras[p]; line && steps++ < kMaxChainSteps; line = line->next) {
          if (line->flags & DVK_LINE_NEW_PARA) {
            if (widest > 0 && (line->flags & DVK_LINE_INDENT) && previous &&
                std::fabs(line->quad.pt[1].x - previous->quad.pt[1].x) < widest / 60) {
              int32_t start = 0;
              int bullet = 0;
              // A list label, a structure tag or DVK_LINE_KEEP_BREAK justifies the break without
              // an indent, so such a line keeps its flags.
              if (!paraLineLabelEnd(line, &start, &bullet) && !firstWordMarked(line) &&
                  !(line->flags & DVK_LINE_KEEP_BREAK)) {
                line->flags &= ~uint32_t(DVK_LINE_INDENT | DVK_LINE_NEW_PARA);
              }
            }
            // Measuring starts again here even when the flag was just cleared, so the next test
            // rests on the widths from this line on.
            widest = 0;
          }
          const float width = lineWidth(line);
          if (width > widest) widest = width;
          previous = line;
        }
      }
    }
  }
  return 0;
}

int paraBidiBreaks(DVKPage* page) {
  // Marks lines of right-to-left chains that begin short of the common right edge as indented new
  // paragraphs. The corners are turned by minus the first line's angle, so the right edge can be
  // compared in slanted text as well.
  if (!page) return 0;
  forEachParaItem(page, [&](DVKParaInfo* item) {
    DVKLine* first = item->lines;
    if (!chainIsRightToLeft(first)) return;
    float size = 0;
    paraGetMainFont(first, &size);
    const double angle = -dvkQuadAngle(&first->quad) * M_PI / 180.0;
    const double c = std::cos(angle), s = std::sin(angle);
    std::vector<float> rights;
    int32_t steps = 0;
    for (DVKLine* line = first; line && steps++ < kMaxChainSteps; line = line->next) {
      float right = -1e30f;
      for (const ZPPoint& pt : line->quad.pt) right = std::max(right, static_cast<float>(pt.x * c - pt.y * s));
      rights.push_back(right);
    }
    if (rights.size() < 2) return;
    float chainRight = rights[0];
    for (float r : rights) chainRight = std::max(chainRight, r);
    // A quarter of the main font size, which is 3 at size 12. If no font is found the size is 0,
    // and then a line must lie exactly at the edge to count as flush.
    const float tolerance = size / 4;
    size_t flush = 0;
    for (float r : rights) {
      if (chainRight - r <= tolerance) flush++;
    }
    // More than 65 percent of the lines must reach the edge, or there is no edge to measure an
    // indent from. Two flush lines of three pass (200 against 195), one of two does not (100
    // against 130).
    if (flush * 100 <= rights.size() * 65) return;
    size_t i = 0;
    for (DVKLine* line = first; line && i < rights.size(); line = line->next, i++) {
      if (chainRight - rights[i] <= tolerance) continue;
      // Two short lines in a row that end within 1 of each other form a block set in from the
      // edge, not the indented start of a paragraph, so marking stops for the rest of the chain.
      if (i + 1 < rights.size() && std::fabs(rights[i + 1] - rights[i]) <= 1) break;  // a hanging indent
      line->flags |= DVK_LINE_INDENT | DVK_LINE_NEW_PARA;
    }
  });
  return 0;
}

int paraMarkListItems(DVKPage* page) {
  // A labelled line becomes a hanging list item when the lines after it start where its text
  // starts, up to the next label or the end of the chain. A labelled last line has nothing to
  // compare and passes.
  if (!page) return 0;
  forEachParaItem(page, [&](DVKParaInfo* item) {
    DVKLine* first = item->lines;
    const DVKLine* prev = nullptr;
    int32_t steps = 0;
    for (DVKLine* line = first; line && steps++ < kMaxChainSteps; line = line->next) {
      if (!lineIsLtr(line)) {
        prev = line;
        continue;
      }
      int32_t textStart = 0;
      int bullet = 0;
      const bool labelEnd = paraLineLabelEnd(line, &textStart, &bullet) != 0;
      const bool label = startsWithListLabel(line);
      bool plain = (!labelEnd && !label) || firstWordMarked(line);
      if (!plain && prev) {
        int32_t prevStart = 0;
        int prevBullet = 0;
        const bool prevLabel = paraLineLabelEnd(prev, &prevStart, &prevBullet) != 0;
        // Running text can begin a line with something like a label by chance. So the line before
        // must be a bullet item or end a sentence, unless the chain already starts with a list
        // item.
        if (!(prevLabel && prevBullet) && !lineEndsSentence(prev) && !(first->flags & DVK_LINE_LIST_ITEM)) plain = true;
      }
      if (plain) {
        prev = line;
        continue;
      }
      // paraLineLabelEnd filled nothing in here, so word 0 is taken as the label and the text
      // starts at the first word after it that is not blank.
      if (!labelEnd) textStart = lineWordAfterBreaks(line, 1);
      const float textLeft = wordLeft(line, textStart);
      bool mark = false;
      int32_t walk = 0;
      for (const DVKLine* next = line->next;; next = next->next) {
        if (!next || walk++ >= kMaxChainSteps) {
          mark = true;
          break;
        }
        int32_t ignored = 0;
        int ignoredBullet = 0;
        if (paraLineLabelEnd(next, &ignored, &ignoredBullet)) {
          mark = true;
          break;
        }
        // A line that starts more than 0.5 away ends the walk with mark still false: with the
        // label's text at 90, a next line at 90.3 goes on and one at 72 stops it.
        if (std::fabs(wordLeft(next, lineWordAfterBreaks(next, 0)) - textLeft) > 0.5f) break;
      }
      if (mark) line->flags |= DVK_LINE_HANGING_LIST | DVK_LINE_NEW_PARA;
    }
    // Lines that count on from one another ("1 ", "2 ", ...) in one font are items of their own.
    if (!first->next) return;
    // The first units are compared as plain code values, so "a ", "b ", "c " counts on just as
    // digits do. A list that reaches "10 " fails, because its "1" does not follow "9", and the
    // chain then gets no flags from this step.
    bool counting = true;
    steps = 0;
    for (const DVKLine* line = first; line->next && steps++ < kMaxChainSteps; line = line->next) {
      const DVKLine* next = line->next;
      const ichar a = line->text[0], b = next->text[0];
      const ichar after = b ? next->text[1] : 0;
      if (!a || b != a + 1 || !(after == DVK_WORD_BREAK || after == DVK_BLANK_MARK || icharIsSpace(after)) ||
          strncmp(line->mainFont, next->mainFont, DVK_FONT_NAME_BYTES) != 0 ||
          std::fabs(line->mainSize - next->mainSize) > 5e-4f) {
        counting = false;
        break;
      }
    }
    if (counting) {
      steps = 0;
      for (DVKLine* line = first->next; line && steps++ < kMaxChainSteps; line = line->next) line->flags |= DVK_LINE_NEW_PARA;
    }
  });
  return 0;
}

// line->words[0] must be set; the callers test it first. The word grows run by run until a wide
// gap, a blank or a space inside a run. If that gives no positive width, the whole first run is
// returned.
float lineFirstReadWordWidth(const DVKLine* line) {
  const DVKWord* first = line->words[0];
  const float left = first->box.left;
  float right = first->box.right;
  const int32_t n = clampWords(line);
  for (int32_t i = 0; i < n; i++) {
    const DVKWord* w = line->words[i];
    if (!w) break;
    if (i > 0) {
      const DVKWord* before = line->words[i - 1];
      const float size = std::max(before->size, w->size);
      const float gap = w->box.left - before->box.right;
      // At size 12 the limit is about 1.35; a wider gap is a space between words. The amount is
      // taken without its sign, so a run that jumps far back does not continue the word either.
      if (before->spaceAfter || !(size > 0) || std::fabs(gap) > size / 8.9f) break;
      if (w->text && icharIsSpace(w->text[0])) break;
    }
    // A run with a space inside ends the word there, at its share of the run's width.
    size_t count = 0, cut = 0;
    bool seen = false, cutFound = false;
    for (const ichar* c = w->text; c && *c && count < 4096; c++, count++) {
      const bool white = icharIsSpace(*c) || *c == DVK_BLANK_MARK;
      if (!white) seen = true;
      if (white && seen && !cutFound) {
        cut = count;
        cutFound = true;
      }
    }
    if (cutFound && count > 0) {
      // The run "of the" has 6 units with the space at 2, so a run 60 wide gives a first word of
      // 20. Leading blanks do not cut, because seen is still false there.
      right = w->box.left + (w->box.right - w->box.left) * static_cast<float>(cut) / static_cast<float>(count);
      break;
    }
    right = w->box.right;
  }
  return right > left ? right - left : first->box.right - first->box.left;
}

int paraShortLineBreaks(DVKPage* page) {
  // Looks for lines that end although the next word would have fitted, and breaks after them. The
  // galley widths go into the font statistics first, because the second test below measures lines
  // against the average those statistics give.
  if (!page) return 0;
  DVKDoc* doc = page->document;
  const uint32_t features = pageFeatures(page);
  GalleyInfo* info = page->galleyInfo;
  if (info && doc) {
    for (int32_t g = 0; g < info->count; g++) {
      DVKGalley* galley = info->galleys[g];
      if (!galley) continue;
      float size = 0;
      const char* name = galleyGetMainFont(galley, &size);
      if (name) statsAddFontUse(doc, size, name, galley->hdr.box.right - galley->hdr.box.left);
    }
  }
  const bool singleColumn = pageColumnCount(page) == 1;
  DVKDocStats* stats = doc ? statsGet(doc) : nullptr;
  forEachParaItem(page, [&](DVKParaInfo* item) {
    DVKLine* first = item->lines;
    if (chainIsRightToLeft(first)) {
      const ZPRect chain = linesGetBox(first);
      int32_t steps = 0;
      for (DVKLine* line = first; line->next && steps++ < kMaxChainSteps; line = line->next) {
        // In right-to-left text the free space lies at the left: with the chain's edge at 72 and
        // this line's at 130 there are 58 free, and a smaller word width from the next line marks
        // a new paragraph there.
        if (lineLastWordWidth(line->next) < line->quad.pt[1].x - chain.left) {
          line->next->flags |= DVK_LINE_INDENT | DVK_LINE_NEW_PARA;
        }
      }
      return;
    }
    if (first->flags & DVK_LINE_DROP_CAP) return;
    int32_t paraIndex = 0;
    DVKGalley* galley = paraFindGalley(first, &paraIndex);
    const ZPRect area = galley ? galley->hdr.box : linesGetBox(first);
    const DVKLine* prev = nullptr;
    int32_t steps = 0;
    for (DVKLine* line = first; line && steps++ < kMaxChainSteps; line = line->next) {
      // Lines without words are passed over before prev is set. That way previous has at least one
      // word, and the index clampWords(previous) - 1 further down is valid.
      if (line->wordCount <= 0) continue;
      const DVKLine* previous = prev;
      prev = line;
      if (!(features & DVK_FEATURE_HEBREW) && !firstWordMarked(line) && previous && line->words[0]) {
        // The first word as read: a producer that places glyph by glyph, or a kern inside a word,
        // makes runs of a letter or two, and a run may hold several words; the width of one run
        // would break paragraphs after lines that end short of the edge.
        const float firstWidth = lineFirstReadWordWidth(line);
        // The factor 1.2 leaves room for a space before the word: a first word 30 wide needs more
        // than 36 free at the end of the previous line.
        if (firstWidth * 1.2f < area.right - previous->quad.pt[2].x) {
          const DVKWord* lastWord = previous->words[clampWords(previous) - 1];
          const bool rawEnd = lastWord && zpFontIsRawCoded(lastWord->font);
          const bool rawStart = zpFontIsRawCoded(line->words[0]->font);
          const bool label = startsWithListLabel(line);
          // After a full sentence or before a list label the free space means a new paragraph,
          // which replaces a hard break. Otherwise the paragraph goes on after a forced line end.
          // A raw-coded font on either side rules out the sentence test but not the label test.
          if ((lineEndsSentence(previous) && !rawEnd && !icharIsLower(firstRealUnit(line)) && !rawStart) || label) {
            line->flags = (line->flags | DVK_LINE_NEW_PARA) & ~uint32_t(DVK_LINE_HARD_BREAK);
            continue;
          }
          line->flags |= DVK_LINE_HARD_BREAK;
        }
      }
      DVKLine* next = line->next;
      if (!next || (next->flags & (DVK_LINE_HARD_BREAK | DVK_LINE_NEW_PARA))) continue;
      const int32_t entry = doc ? statsFindFont(doc, line->mainSize, line->mainFont) : -1;
      if (entry < 0 || !stats || entry >= stats->fontCount || !stats->fonts[entry]) continue;
      DVKFontStat* stat = stats->fonts[entry];
      bool taken = false;
      if (stat->uses <= 0) {
        if (!galley) continue;
        // The galley lends its width as the measure for this one line.
        stat->useSum = galley->hdr.box.right - galley->hdr.box.left;
        stat->uses = 1;
        taken = true;
      }
      // The average width of the galleys recorded for this font: 400 and 440 give 420. With
      // several columns the galley's own width counts instead, and without a galley the measure is
      // 0, so no line of positive width is short.
      const float measure = singleColumn ? stat->useSum / static_cast<float>(stat->uses)
                                         : (galley ? galley->hdr.box.right - galley->hdr.box.left : 0);
      const float width = lineWidth(line);
      // The first line is short below three quarters of the measure and later lines below half:
      // 300 and 200 for a measure of 400.
      const float limit = (line == first ? 0.75f : 0.5f) * measure;
      if (width < limit && !icharIsLower(firstRealUnit(next)) && (singleColumn || lineEndsSentence(line)) &&
          !firstWordMarked(next)) {
        const float nextWidth = lineWidth(next);
        if (width > nextWidth || nextWidth > 0.95f * width) {
          if (taken) next->flags |= DVK_LINE_HARD_BREAK;
        } else if (taken || ((first->flags & DVK_LINE_NEW_PARA) && line != first)) {
          next->flags |= DVK_LINE_HARD_BREAK;
        } else {
          next->flags |= DVK_LINE_NEW_PARA;
        }
      }
      // Takes the lent width back, so that the font is again without recorded use when the next
      // line looks it up.
      if (taken) {
        stat->useSum = 0;
        stat->uses = 0;
      }
    }
  });
  return paraAllLineBreaks(page);
}

int paraAllLineBreaks(DVKPage* page) {
  if (!page) return 0;
  forEachParaItem(page, [&](DVKParaInfo* item) {
    DVKLine* first = item->lines;
    if ((first->flags & DVK_LINE_DROP_CAP) || chainIsRightToLeft(first)) return;
    int32_t n = 0, k = 0, units = 0;
    int32_t steps = 0;
    for (const DVKLine* line = first; line && steps++ < kMaxChainSteps; line = line->next) {
      for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++) units++;
      if (line->flags & DVK_LINE_NEW_PARA) continue;
      n++;
      if (line->flags & DVK_LINE_HARD_BREAK) k++;
    }
    // n leaves out lines that start a paragraph. For n = 4 the integer half of 3 is 1, so two hard
    // breaks are enough for the whole chain to count as set line by line. With no hard break k
    // stays 0 and the test fails.
    if (units < 100 && k > (n - 1) / 2) {
      steps = 0;
      for (DVKLine* line = first; line && steps++ < kMaxChainSteps; line = line->next) line->flags |= DVK_LINE_HARD_BREAK;
    }
  });
  return 0;
}

int paraBreakAtSpeech(DVKPage* page) {
  if (!page || !(pageFeatures(page) & DVK_FEATURE_SPEECHMARKS)) return 0;
  forEachParaItem(page, [&](DVKParaInfo* item) {
    DVKLine* first = item->lines;
    const bool firstEnds = lineEndsSentence(first);
    int32_t steps = 0;
    for (DVKLine* line = first->next; line && steps++ < kMaxChainSteps; line = line->next) {
      if (firstEnds && lineStartsQuote(line) && !firstWordMarked(line)) line->flags |= DVK_LINE_NEW_PARA;
    }
    if (firstWordMarked(first)) return;
    steps = 0;
    for (DVKLine* line = first; line->next && steps++ < kMaxChainSteps; line = line->next) {
      // An en or em dash at the start of a line opens speech if the line before ended a sentence;
      // otherwise it may be part of the running sentence.
      const ichar c = line->next->text[0];
      if ((c == 0x2013 || c == 0x2014) && lineEndsSentence(line)) line->next->flags |= DVK_LINE_NEW_PARA;
    }
  });
  return 0;
}

// ---- Simulated bold -------------------------------------------------------------------------

namespace {

// What bold detection found on a core page. The page's display list stays as the document has it
// (a later save must not write text the user never changed): word building asks here instead.
struct BoldFindings {
  // The pointer is a key and is not owned. boldForget has to run before the page is freed, or a
  // new page at the same address would be given the old findings.
  const ZPPage* page;
  std::vector<const ZPVisual*> dropped;  // copies printed over the kept run
  std::vector<const ZPVisual*> bold;     // kept runs that were printed several times
};

// One list per thread needs no lock, but the findings can be seen just by the thread that ran
// paraDetectBold.
thread_local std::vector<BoldFindings> tBold;

// The result points into tBold, so adding or erasing an entry can invalidate it. paraDetectBold
// may hold it through its loop because no entry is added or erased there afterwards.
BoldFindings* boldFindings(const ZPPage* page, bool create) {
  for (BoldFindings& f : tBold) {
    if (f.page == page) return &f;
  }
  if (!create) return nullptr;
  tBold.push_back({page, {}, {}});
  return &tBold.back();
}

bool listHas(const std::vector<const ZPVisual*>& list, const ZPVisual* v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// The bounds of a quad turned level by minus angle (degrees).
ZPRect levelBox(const ZPQuad& quad, double angle) {
  const double r = -angle * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
  ZPRect box{};
  for (int i = 0; i < 4; i++) {
    const ZPPoint p{static_cast<float>(quad.pt[i].x * c - quad.pt[i].y * s),
                    static_cast<float>(quad.pt[i].x * s + quad.pt[i].y * c)};
    // The box starts as a single point at the first corner; growing the zeroed box instead would
    // pull the origin into it.
    if (i == 0) box = ZPRect{p.y, p.x, p.y, p.x};
    else dvkRectExtend(&p, &box);
  }
  return box;
}

float rectArea(const ZPRect& r) { return (r.right - r.left) * (r.top - r.bottom); }

}  // namespace

int boldIsDroppedCopy(const ZPPage* corePage, const ZPVisual* visual) {
  const BoldFindings* f = boldFindings(corePage, false);
  return f && listHas(f->dropped, visual) ? 1 : 0;
}

int boldIsSimulated(const ZPPage* corePage, const ZPVisual* visual) {
  const BoldFindings* f = boldFindings(corePage, false);
  return f && listHas(f->bold, visual) ? 1 : 0;
}

void boldForget(const ZPPage* corePage) {
  for (size_t i = 0; i < tBold.size(); i++) {
    if (tBold[i].page == corePage) {
      tBold.erase(tBold.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

int paraDetectBold(ZPPage* corePage) {
  if (!corePage) return 0;
  // Old findings go first, even when detection is switched off, so a second run on the page does
  // not add to the first.
  boldForget(corePage);
  if (!zpGetDetectBold()) return 0;
  int32_t count = 0;
  ZPVisual** visuals = zpPageGetVisObjectArray(corePage, &count);
  if (!visuals) return count > 0 ? -DVK_ERR_NO_MEMORY : 0;
  struct Run {
    ZPVisual* visual;
    int32_t order;        // index in the display list
    int32_t drawnBefore;  // drawn visuals other than text before it
    std::u16string codes;
    ZPRect box;           // turned level
    double angle;
    bool taken;
  };
  std::vector<Run> runs;
  int32_t drawn = 0;
  for (int32_t i = 0; i < count; i++) {
    ZPVisual* v = visuals[i];
    if (!v || v->hidden || v->removed) continue;
    if (v->type != ZPVISUAL_TEXT) {
      drawn++;
      continue;
    }
    ichar* codes = zpTextGetCodeStr(v);
    if (!codes) continue;
    const double angle = zpTextGetAngle(v);
    // Keeps the number of other visuals drawn so far: two runs with equal numbers have nothing but
    // text drawn between them. The text is copied into the run, so codes can be freed at once.
    runs.push_back({v, i, drawn, std::u16string(reinterpret_cast<const char16_t*>(codes)), levelBox(v->quad, angle), angle, false});
    free(codes);
  }
  free(visuals);
  ZPRect cropBox{};
  const ZPRect* crop = zpPageGetCropBox(corePage, &cropBox);
  int merged = 0;
  BoldFindings* findings = nullptr;
  DVKProgress* progress = zpGetTLocalProgress();
  for (size_t i = 0; i < runs.size(); i++) {
    // The search is quadratic: a long page shows how far it got and can be cancelled.
    if (i > 1000 && i % 10 == 0 && progress) {
      dvkProgressMessage(progress, 1, "Detecting bold text...%d", static_cast<int>(i));
      if (dvkProgressCancelled(progress)) return -DVK_ERR_CANCEL;
    }
    Run& p = runs[i];
    if (p.taken || p.codes.empty() || rectArea(p.box) <= 0) continue;
    if (crop && !dvkRectWithinTol(&p.visual->bbox, crop)) continue;
    std::vector<size_t> copies;
    for (size_t j = 0; j < runs.size() && copies.size() < DVK_BOLD_MAX_COPIES; j++) {
      Run& q = runs[j];
      if (j == i || q.taken || q.codes != p.codes) continue;
      if (!dvkRectIntersects(&p.visual->bbox, &q.visual->bbox)) continue;
      if (std::fabs(q.angle - p.angle) > 0.1) continue;
      if (zpTextGetFont(q.visual) != zpTextGetFont(p.visual) ||
          std::fabs(zpTextGetFontSize(q.visual) - zpTextGetFontSize(p.visual)) > 5e-4f ||
          zpTextGetRenderMode(q.visual) != zpTextGetRenderMode(p.visual) || zpTextColoursDiffer(p.visual, q.visual)) {
        continue;
      }
      // Something drawn between the two prints shows between them: no bold.
      const Run& first = j < i ? q : p;
      const Run& last = j < i ? p : q;
      if (last.drawnBefore != first.drawnBefore) continue;
      // q is turned by the angle of p rather than its own, so that both boxes lie in one frame and
      // their areas can be compared.
      const ZPRect qBox = levelBox(q.visual->quad, p.angle);
      ZPRect overlap;
      // The copy must cover more than 75 percent of p. For a run 40 by 10, a copy moved 0.5 along
      // the line shares 395 of 400 and passes, while one moved 5 up shares 200 and does not.
      if (!dvkRectIntersect(&overlap, &qBox, &p.box) || rectArea(overlap) <= 0.75f * rectArea(p.box)) continue;
      copies.push_back(j);
    }
    // Two copies besides p are needed, so text counts as bold from three prints on and a pair is
    // left alone. boldMakeCopies prints the same number: the original and two copies.
    if (copies.size() < 2) continue;
    if (!findings) findings = boldFindings(corePage, true);
    // The print drawn last stays: it is the one on top.
    size_t keep = i;
    for (size_t j : copies) {
      if (runs[j].order > runs[keep].order) keep = j;
    }
    // Closes the whole group to later rounds, so the run is not found again from one of its
    // copies. One print goes into bold and the others into dropped.
    runs[i].taken = true;
    for (size_t j : copies) runs[j].taken = true;
    findings->bold.push_back(runs[keep].visual);
    if (keep != i) findings->dropped.push_back(runs[i].visual);
    for (size_t j : copies) {
      if (j != keep) findings->dropped.push_back(runs[j].visual);
    }
    merged = 1;
  }
  return merged;
}

// ---- Printing simulated bold again ---------------------------------------------------------

int boldMakeCopies(ZPPage* corePage) {
  if (!corePage) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(corePage, &status);
  if (status) return status;
  // Gathered first: the copies join the list being walked.
  std::vector<ZPVisual*> bold;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    if (zpVisualGetType(v) != ZPVISUAL_TEXT || !zpTextIsFakeBold(v)) continue;
    const ZPFont* font = zpTextGetFont(v);
    if (font && zpFontIsSpecial(font)) continue;
    bold.push_back(v);
  }
  for (ZPVisual* v : bold) {
    const ZPMatrix m = zpTextGetMatrix(v);
    const float length = std::hypot(m.a, m.b);
    // At size 12 this is 0.24 to each side.
    if (!(length > 0)) continue;
    // A translation along the text's own x axis moves the copy without touching its skew.
    const float shift = zpTextGetFontSize(v) / 50;
    ZPVisual* after = v;
    // The first copy moves forward along the baseline and the second back. The second is inserted
    // behind the first, so the display order becomes original, forward copy, backward copy.
    for (float sign : {1.0f, -1.0f}) {
      ZPText* copy = zpTextCopy(corePage->visPool, zpVisualAsText(v));
      if (!copy) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if (int rc = zpTextCopyChars(copy, corePage->visPool)) return rc;
      ZPVisual* visual = &copy->header;
      // A copy that kept the flag would pass the zpTextIsFakeBold test above and be printed again
      // by a later call.
      zpTextSetFakeBold(visual, 0);
      // m.a / length and m.b / length form the unit vector of the baseline. For text turned by 90
      // degrees a is 0, so the shift goes into y alone.
      const ZPMatrix move{1, 0, 0, 1, sign * shift * m.a / length, sign * shift * m.b / length};
      if (int rc = zpTextTransform(corePage, visual, &move, 1)) return rc;
      zpPageInsertVisualAfter(corePage, after, visual);
      after = visual;
    }
  }
  return 0;
}
