/*
 * Links, cuts and merges line chains and keeps three records of a paragraph in step: the next
 * links, the lines' pointer to their DVKParaInfo item, and the first-line slot in a galley's paras
 * array. The join passes compare neighbouring paragraphs and hand a match to paraMoveChain or
 * paraAppendChain, while paraSplitAtBreaks goes the other way, from flags to separate chains.
 * lineGappySplit works earlier in the flow, on the page's current line, and divides it at wide
 * gaps. The measures at the end walk chains and change nothing.
 */
#include "analysis/dvkparajoin.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvkgalleychain.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparabreaks.h"
#include "analysis/dvktextscan.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "document/dvkdoc.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zpbidi.h"

namespace {

// Longest line chain a pass walks: a chain never holds more lines than the page has words, and a
// damaged (cyclic) chain must not hang the analysis.
constexpr int32_t kMaxChainSteps = 1 << 20;

int32_t clampWords(const DVKLine* line) {
  if (line->wordCount < 0) return 0;
  return line->wordCount < DVK_LINE_MAX_WORDS ? line->wordCount : DVK_LINE_MAX_WORDS;
}

int32_t textUnits(const ichar* text) {
  int32_t n = 0;
  while (n < DVK_LINE_TEXT_UNITS && text[n]) n++;
  return n;
}

// Takes any line of a chain, and null gives null. In a circular chain it returns the line reached
// when the steps run out.
DVKLine* chainLast(DVKLine* line) {
  int32_t steps = 0;
  while (line && line->next && steps++ < kMaxChainSteps) line = line->next;
  return line;
}

// Unlinks a paragraph item from the page's list and frees it without its lines.
void paraInfoDrop(DVKPage* page, DVKParaInfo* item) {
  if (!item) return;
  if (page) {
    // link is the address of the pointer that leads to the item, so the head of the list needs no
    // case of its own. An item that is not in the list is freed all the same but leaves the count
    // alone.
    DVKParaInfo** link = &page->paraInfos;
    while (*link && *link != item) link = &(*link)->nextPara;
    if (*link) {
      *link = item->nextPara;
      page->paraInfoCount--;
    }
  }
  // The lines belong to another item by now, so the pointer is cleared before this one is freed.
  item->lines = nullptr;
  ditemFree(&item->hdr);
}

void paraInfoRebox(DVKParaInfo* item) {
  if (item && item->lines) item->hdr.box = linesGetBox(item->lines);
}

int32_t galleyParaIndex(const DVKGalley* galley, const DVKLine* first) {
  if (!galley) return -1;
  const int32_t count = galley->paraCount < DVK_GALLEY_PARA_ROOM ? galley->paraCount : DVK_GALLEY_PARA_ROOM;
  for (int32_t i = 0; i < count; i++) {
    if (galley->paras[i] == first) return i;
  }
  return -1;
}

float quadWidth(const ZPQuad& q) { return q.pt[2].x - q.pt[1].x; }

}  // namespace

int32_t paraPageLimit(const DVKPage* page, int32_t number) {
  // The document's runway supplies the limit if there is one, else the default applies, so a null
  // page is allowed.
  const Runway* runway = page && page->document ? page->document->runway : nullptr;
  return runway ? runwayGetLimit(runway, number) : runwayDefaultLimit(number);
}

int paraTextIsLeftToRight(const ichar* text) {
  // Empty text, and text in which the bidi code finds no direction, counts as left to right.
  if (!text || !text[0]) return 1;
  // The separators of a line text are private-use units, which the bidi algorithm takes as
  // strong left-to-right; as blanks they leave the direction to the words.
  std::vector<ichar> copy;
  // Reads at most four lines' worth of units. That covers one line in full, while a longer text,
  // such as the one chainIsRightToLeft puts together, is judged by its beginning.
  for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS * 4 && text[i]; i++) {
    copy.push_back(text[i] == DVK_WORD_BREAK || text[i] == DVK_BLANK_MARK ? ichar(u' ') : text[i]);
  }
  copy.push_back(0);
  const int direction = zpBidiGetDirection(copy.data());
  return direction == ZP_BIDI_LTR || direction == ZP_BIDI_NO_OBJECT;
}

int lineJoin(DVKLine* line, DVKLine* next) {
  // Appends the text and words of next to line and frees next, so the caller must not use next
  // after a join. At a size limit nothing changes and next stays a line of its own. The result is
  // 0 in both cases and does not tell them apart.
  if (!line || !next) return 0;
  const int32_t words = line->wordCount + next->wordCount;
  if (words >= DVK_LINE_MAX_WORDS) {
    dvkTrace(__FILE__, __LINE__, "Too many words to join lines - %d+%d = %d (max is %d)!", line->wordCount,
             next->wordCount, words, DVK_LINE_MAX_WORDS);
    return 0;
  }
  const int32_t units = textUnits(line->text) + textUnits(next->text);
  // A total equal to the array size is refused too, because the last slot is needed for the
  // terminator.
  if (units >= DVK_LINE_TEXT_UNITS) {
    dvkTrace(__FILE__, __LINE__, "Too many chars to join lines!");
    return 0;
  }
  const int32_t at = textUnits(line->text);
  memcpy(line->text + at, next->text, static_cast<size_t>(textUnits(next->text)) * sizeof(ichar));
  line->text[units] = 0;
  for (int32_t i = 0; i < clampWords(next); i++) line->words[line->wordCount + i] = next->words[i];
  line->wordCount = words;
  line->charCount = units;
  line->next = next->next;
  // Cut off before the free, so that the lines that now follow line are not freed along with next.
  next->next = nullptr;
  lineChainFree(next);
  return 0;
}

// ---- Paragraph lists ------------------------------------------------------------------------

void paraRemoveFromGalley(DVKGalley* galley, int32_t index) {
  // Closes the gap in the paras array and does nothing else: the chain and its paragraph item live
  // on, and the caller has to link them elsewhere.
  if (!galley || index < 0 || index >= galley->paraCount || index >= DVK_GALLEY_PARA_ROOM) return;
  for (int32_t i = index; i + 1 < galley->paraCount && i + 1 < DVK_GALLEY_PARA_ROOM; i++) {
    galley->paras[i] = galley->paras[i + 1];
  }
  galley->paraCount--;
  galley->paras[galley->paraCount] = nullptr;
}

int paraMoveChain(DVKLine* lastLine, DVKLine* chainFirst, DVKGalley* galley) {
  // Hangs a chain onto the end of another paragraph. lastLine may be any line of that paragraph,
  // as the end is looked up, but chainFirst must be the first line of a different chain, or the
  // links would form a circle.
  if (!lastLine || !chainFirst || lastLine == chainFirst) return 0;
  lastLine = chainLast(lastLine);
  // Both items are read before the loop below overwrites the paragraph pointers. own is needed
  // afterwards, to free the item that is left without lines.
  DVKParaInfo* own = chainFirst->paragraph;
  DVKParaInfo* item = lastLine->paragraph;
  const int32_t index = galleyParaIndex(galley, chainFirst);
  if (index >= 0) paraRemoveFromGalley(galley, index);
  lastLine->next = chainFirst;
  int32_t steps = 0;
  for (DVKLine* line = chainFirst; line && steps++ < kMaxChainSteps; line = line->next) line->paragraph = item;
  if (own && own != item) paraInfoDrop(lastLine->page ? lastLine->page : own->hdr.page, own);
  paraInfoRebox(item);
  return 0;
}

int paraAppendChain(DVKLine* firstLine, DVKLine* chain) {
  // Puts the chain directly behind firstLine and hangs whatever followed firstLine behind the
  // chain. The paras array is not touched, so the caller has to take out the chain's slot, as
  // paraJoinHanging does.
  if (!firstLine || !chain || firstLine == chain) return 0;
  DVKParaInfo* own = chain->paragraph;
  DVKParaInfo* item = firstLine->paragraph;
  // The one-line paragraph ends where the chain begins.
  DVKLine* rest = firstLine->next;
  firstLine->next = chain;
  DVKLine* last = chainLast(chain);
  if (rest && rest != chain && last) last->next = rest;
  int32_t steps = 0;
  for (DVKLine* line = chain; line && steps++ < kMaxChainSteps; line = line->next) line->paragraph = item;
  if (own && own != item) paraInfoDrop(firstLine->page ? firstLine->page : own->hdr.page, own);
  paraInfoRebox(item);
  return 0;
}

int paraSplitAfter(DVKGalley* galley, int32_t index, DVKLine* line) {
  // Makes the lines behind line a paragraph of their own at index + 1; line must belong to
  // paragraph index. With nothing to split or no free slot the result is 0 and the chain stays
  // whole, so 0 does not prove that a split took place.
  if (!galley || !line || !line->next || index < 0 || index >= galley->paraCount) return 0;
  if (galley->paraCount >= DVK_GALLEY_MAX_PARAS) return 0;  // the galley has no room for another
  DVKPage* page = line->page ? line->page : galley->hdr.page;
  DVKLine* rest = line->next;
  DVKParaInfo* cut = line->paragraph;
  // The chain is cut before the new item is made, so that the two paragraphs share no lines. If
  // the item cannot be made, the link is put back.
  line->next = nullptr;
  DVKParaInfo* item = dvkPageAddParaInfo(page, rest);
  if (!item) {
    line->next = rest;
    return DVK_ERR_NO_MEMORY;
  }
  item->hdr.zone = cut ? cut->hdr.zone : galley->hdr.zone;
  // Runs from the end down so that no slot is overwritten before it has moved. Splitting index 1
  // of 4 paragraphs moves slot 3 to 4 and slot 2 to 3, which leaves slot 2 for the rest.
  for (int32_t i = galley->paraCount; i > index + 1; i--) galley->paras[i] = galley->paras[i - 1];
  galley->paras[index + 1] = rest;
  galley->paraCount++;
  paraInfoRebox(cut);
  return 0;
}

int paraSplitAtBreaks(DVKPage* page) {
  if (!page || !page->galleyInfo) return 0;
  GalleyInfo* info = page->galleyInfo;
  for (int32_t g = 0; g < info->count; g++) {
    DVKGalley* galley = info->galleys[g];
    if (!galley) continue;
    for (int32_t p = 0; p < galley->paraCount && p < DVK_GALLEY_PARA_ROOM; p++) {
      int32_t steps = 0;
      // paraCount grows during the loop, so a chain with two flagged lines behind its first is cut
      // on two visits into three paragraphs. The flag on a chain's first line is not looked at, as
      // there is nothing before it to cut off.
      for (DVKLine* line = galley->paras[p]; line && line->next && steps++ < kMaxChainSteps; line = line->next) {
        if (line->next->flags & DVK_LINE_NEW_PARA) {
          int rc = paraSplitAfter(galley, p, line);
          if (rc) return rc;
          break;  // the rest is paragraph p + 1, which the loop visits next
        }
      }
    }
  }
  return 0;
}

// ---- Joins ----------------------------------------------------------------------------------

namespace {

// d1 to d4 tell on which side of one segment the ends of the other lie, and both pairs need
// opposite signs. Zero fits neither case, so segments that merely touch or lie on one line do not
// cross.
bool segmentsCross(const ZPPoint& a, const ZPPoint& b, const ZPPoint& c, const ZPPoint& d) {
  auto cross = [](const ZPPoint& o, const ZPPoint& p, const ZPPoint& q) {
    return (double(p.x) - o.x) * (double(q.y) - o.y) - (double(p.y) - o.y) * (double(q.x) - o.x);
  };
  const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Compares outlines, so a quad that lies wholly inside the other does not count as crossing.
bool quadsCross(const ZPQuad& a, const ZPQuad& b) {
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      if (segmentsCross(a.pt[i], a.pt[(i + 1) % 4], b.pt[j], b.pt[(j + 1) % 4])) return true;
    }
  }
  return false;
}

// Turns about the origin, so turning by an angle and then by its negative gives the point back, up
// to rounding. lineRecomputeQuad depends on that.
ZPPoint turnPoint(const ZPPoint& p, double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return ZPPoint{static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.x * s + p.y * c)};
}

bool sameFont(const char* a, const char* b) { return strncmp(a, b, DVK_FONT_NAME_BYTES) == 0; }

}  // namespace

int paraJoinSplitLines(DVKPage* page) {
  // Puts a line together again that was divided between two neighbouring galleys. A merged galley
  // may match its next neighbour as well, so rounds repeat until one joins nothing; 10000 is a
  // stop for the case that this does not happen.
  if (!page || !page->galleyInfo) return 0;
  GalleyInfo* info = page->galleyInfo;
  for (int32_t round = 0; round < 10000; round++) {
    bool joined = false;
    for (int32_t g = 0; g + 1 < info->count; g++) {
      DVKGalley* first = info->galleys[g];
      DVKGalley* second = info->galleys[g + 1];
      if (!first || !second || first->paraCount <= 0 || second->paraCount <= 0) continue;
      DVKLine* a = first->paras[first->paraCount - 1];
      DVKLine* b = second->paras[0];
      if (!a || !b) continue;
      DVKLine* aLast = chainLast(a);
      ZPQuad qa, qb;
      const ZPRect boxA = linesGetBox(a), boxB = linesGetBox(b);
      dvkRectToQuad(&qa, &boxA);
      dvkRectToQuad(&qb, &boxB);
      if (!quadsCross(qa, qb)) continue;
      if (std::fabs(aLast->mainSize - b->mainSize) > 5e-4f || !sameFont(aLast->mainFont, b->mainFont)) continue;
      const double angle = -dvkQuadAngle(&aLast->quad) * M_PI / 180.0;
      const ZPPoint aBL = turnPoint(aLast->quad.pt[0], angle), aBR = turnPoint(aLast->quad.pt[3], angle);
      const ZPPoint bBL = turnPoint(b->quad.pt[0], angle);
      // In coordinates turned level, the bottoms must agree within 0.0005 and b must begin at or
      // behind the end of a. If a ends at 210, a b that starts at 214 fits and one at 205 does
      // not.
      if (std::fabs(aBL.y - bBL.y) > 5e-4f || bBL.x < aBR.x) continue;
      int rc = galleyMerge(page, g);
      if (rc) return rc;
      // The order matters: paraMoveChain frees the paragraph item of b and relabels its lines
      // while b still exists, and lineJoin then frees b. If the joined line would be too long, b
      // stays as the line that follows.
      paraMoveChain(aLast, b, info->galleys[g]);
      lineJoin(aLast, b);
      info->galleys[g]->hdr.written = 0;
      joined = true;
    }
    if (!joined) break;
  }
  return 0;
}

namespace {

// Whether line f may go on the text of line l: in its font (unless the run context lets fonts
// differ) and size, l not blank.
bool sameRunOfText(const DVKPage* page, const DVKLine* l, const DVKLine* f) {
  // A limit of 0 switches the font test off; the size test and the blank test still apply.
  const int32_t fontDiff = paraPageLimit(page, RUNWAY_LIMIT_PARA_FONT_DIFF);
  const float sizeDiff = static_cast<float>(paraPageLimit(page, RUNWAY_LIMIT_FONT_SIZE_DIFF));
  if (fontDiff != 0 && !sameFont(l->currentFont, f->mainFont)) return false;
  return std::fabs(l->currentSize - f->currentSize) <= sizeDiff && lineIsBlank(l) != 1;
}

}  // namespace

int paraJoinCentred(DVKPage* page) {
  if (!page || !page->galleyInfo) return 0;
  GalleyInfo* info = page->galleyInfo;
  for (int32_t g = 0; g < info->count; g++) {
    DVKGalley* galley = info->galleys[g];
    if (!galley) continue;
    for (int32_t p = 1; p < galley->paraCount && p < DVK_GALLEY_PARA_ROOM; p++) {
      DVKLine* before = galley->paras[p - 1];
      DVKLine* f = galley->paras[p];
      if (!before || !f) continue;
      DVKLine* l = chainLast(before);
      if ((f->wordCount > 0 && f->words[0] && wordGetStructElem(f->words[0])) ||
          (f->flags & DVK_LINE_ABSORBED) || !(f->flags & DVK_LINE_INDENT)) {
        continue;
      }
      if (!sameRunOfText(page, l, f)) continue;
      const float dl = l->quad.pt[1].x - f->quad.pt[1].x;
      const float dr = f->quad.pt[2].x - l->quad.pt[2].x;
      // Equal signs mean that f sticks out beyond l at both ends or falls short at both, as
      // centred lines of different length do. A line shifted to one side gives opposite signs.
      if (!((dl > 0 && dr > 0) || (dl < 0 && dr < 0))) continue;
      const int32_t units = textUnits(l->text) + textUnits(f->text);
      if (units <= 0) continue;
      const float cw = (quadWidth(f->quad) + quadWidth(l->quad)) / static_cast<float>(units);
      // cw is the average width of a unit. With l from 100 to 200 and f from 80 to 221, dl is 20
      // and dr is 21. At 48 units cw is about 5, so the sum of 41 exceeds it, the difference of 1
      // stays below it, and the lines pass as centred.
      if (!(std::fabs(dl) + std::fabs(dr) > cw && cw > std::fabs(std::fabs(dl) - std::fabs(dr)))) continue;
      // A single line shows no alignment of its own and is accepted; a longer paragraph must be
      // found centred by paraAlignment.
      if (before->next == nullptr || paraAlignment(before) == 1) {
        // Both flags go before the chains are linked. With DVK_LINE_NEW_PARA left on f, a later
        // paraSplitAtBreaks would cut the paragraph at the same place again.
        f->flags &= ~uint32_t(DVK_LINE_INDENT | DVK_LINE_NEW_PARA);
        paraMoveChain(l, f, galley);
      }
    }
  }
  return 0;
}

namespace {

float lineLeft(const DVKLine* l) { return std::min(l->quad.pt[0].x, l->quad.pt[1].x); }
float lineRight(const DVKLine* l) { return std::max(l->quad.pt[2].x, l->quad.pt[3].x); }

// Whether the galley's text is set flush right: its lines end at one right edge and start
// wherever their words take them, few of them at its left edge.
bool galleyFlushRight(const DVKGalley* galley, float tolerance) {
  const ZPRect& box = galley->hdr.box;
  int32_t lines = 0, right = 0, left = 0;
  for (int32_t p = 0; p < galley->paraCount && p < DVK_GALLEY_PARA_ROOM; p++) {
    int32_t steps = 0;
    for (const DVKLine* l = galley->paras[p]; l && steps++ < kMaxChainSteps; l = l->next) {
      lines++;
      if (box.right - lineRight(l) <= tolerance) right++;
      if (lineLeft(l) - box.left <= 1) left++;
    }
  }
  // Of 10 lines at least 8 must end at the right edge, and at most 2 may start at the left one.
  // Justified text fails the second test, and fewer than 4 lines show too little to judge.
  return lines >= 4 && right * 10 >= lines * 8 && left * 4 <= lines;
}

}  // namespace

int paraJoinFlushRight(DVKPage* page) {
  if (!page || !page->galleyInfo) return 0;
  GalleyInfo* info = page->galleyInfo;
  for (int32_t g = 0; g < info->count; g++) {
    DVKGalley* galley = info->galleys[g];
    if (!galley) continue;
    const float tolerance = 2;
    if (!galleyFlushRight(galley, tolerance)) continue;
    const ZPRect& box = galley->hdr.box;
    for (int32_t p = 1; p < galley->paraCount && p < DVK_GALLEY_PARA_ROOM; p++) {
      DVKLine* before = galley->paras[p - 1];
      DVKLine* f = galley->paras[p];
      if (!before || !f || f->wordCount <= 0 || !f->words[0]) continue;
      DVKLine* l = chainLast(before);
      // Only a break made for a line that starts further right than the one before: in text set
      // flush right that is no indent.
      if (wordGetStructElem(f->words[0]) || (f->flags & (DVK_LINE_ABSORBED | DVK_LINE_LIST_ITEM)) ||
          !(f->flags & DVK_LINE_INDENT) || !paraTextIsLeftToRight(f->text))
        continue;
      if (!sameRunOfText(page, l, f)) continue;
      if (box.right - lineRight(l) > tolerance || box.right - lineRight(f) > tolerance) continue;
      // A line that had room for the next line's first word ended its paragraph.
      const float room = lineLeft(l) - box.left;
      // If l starts 50 from the left edge of the box and the first word of f is 40 wide at size
      // 12, the need is 40 + 3 = 43. The word would have fitted, so the break is real and stays.
      if (room > lineFirstReadWordWidth(f) + std::max(f->words[0]->size, 1.0f) / 4) continue;
      f->flags &= ~uint32_t(DVK_LINE_INDENT | DVK_LINE_NEW_PARA);
      // This takes the slot of f out of the galley, so paraCount falls with a join and stepping p
      // back cannot go on for ever.
      paraMoveChain(l, f, galley);
      p--;  // the joined paragraph meets the next one
    }
  }
  return 0;
}

int paraJoinHanging(DVKPage* page) {
  if (!page || !page->galleyInfo) return 0;
  GalleyInfo* info = page->galleyInfo;
  // Every galley in creation order: a hanging indent is a property of the paragraphs, whichever
  // galley of a chain holds them.
  for (int32_t g = 0; g < info->count; g++) {
    DVKGalley* galley = info->galleys[g];
    if (!galley) continue;
    for (int32_t p = 1; p < galley->paraCount && p < DVK_GALLEY_PARA_ROOM; p++) {
      DVKLine* q = galley->paras[p - 1];
      DVKLine* f = galley->paras[p];
      // q must be a lone line. It is the candidate for the first line of a hanging paragraph,
      // whose other lines were split off because they are set in.
      if (!q || !f || q->next || !(f->flags & DVK_LINE_INDENT)) continue;
      if (lineIsLeaderDots(q->text) == 1) continue;
      ZPRect a;
      dvkQuadBounds(&a, &q->quad);
      const ZPRect b = linesGetBox(f);
      // Measured on the side where reading starts. For left-to-right text, a first line at 72 and
      // the rest at 90 give 18, which is over the minimum of 5.
      const float indent = paraTextIsLeftToRight(f->text) ? b.left - a.left : a.right - b.right;
      if (indent <= 5) continue;
      if ((f->flags & DVK_LINE_LIST_ITEM) || (f->wordCount > 0 && f->words[0] && wordGetStructElem(f->words[0]))) continue;
      f->flags &= ~uint32_t(DVK_LINE_INDENT | DVK_LINE_NEW_PARA);
      // Right edges more than 10 apart suggest that the text did not simply flow on, so a forced
      // line end takes the place of the paragraph break.
      if (std::fabs(a.right - b.right) > 10) f->flags |= DVK_LINE_HARD_BREAK;
      paraAppendChain(q, f);
      // The paragraph that slides into slot p is not tested against q, which loses nothing: q now
      // has a following line and would fail the q->next test.
      paraRemoveFromGalley(galley, p);
    }
  }
  return 0;
}

// ---- Gappy lines ----------------------------------------------------------------------------

void lineRecomputeQuad(DVKLine* line) {
  if (!line) return;
  const int32_t n = clampWords(line);
  bool any = false;
  double angle = 0;
  ZPRect box{};
  for (int32_t i = 0; i < n; i++) {
    const DVKWord* word = line->words[i];
    if (!word) continue;
    // The first word gives the angle for the whole line. The corners of the words are turned level
    // by it, boxed and turned back, so a slanted line gets a close-fitting slanted quad. Without
    // words the old quad stays.
    if (!any) angle = dvkQuadAngle(&word->quad) * M_PI / 180.0;
    for (const ZPPoint& pt : word->quad.pt) {
      const ZPPoint level = turnPoint(pt, -angle);
      if (!any) box = ZPRect{level.y, level.x, level.y, level.x};
      else dvkRectExtend(&level, &box);
      any = true;
    }
  }
  if (!any) return;
  // The corner order is bottom left, top left, top right, bottom right. Code that takes pt[1].x as
  // the left and pt[2].x as the right end of a line relies on it.
  const ZPPoint corners[4] = {{box.left, box.bottom}, {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}};
  for (int i = 0; i < 4; i++) line->quad.pt[i] = turnPoint(corners[i], angle);
  paraInfoRebox(line->paragraph);
}

void lineDropFirstWord(DVKLine* line) {
  // Moves the parallel arrays down together, since one index has to mean the same word in them.
  // The text is left as it is; lineDropFirstChar shortens it before calling here.
  if (!line || line->wordCount <= 0) return;
  const int32_t n = clampWords(line);
  for (int32_t i = 0; i + 1 < n; i++) {
    line->gaps[i] = line->gaps[i + 1];
    line->offsets[i] = line->offsets[i + 1];
    line->words[i] = line->words[i + 1];
    line->wordFlags[i] = line->wordFlags[i + 1];
  }
  line->wordCount = n - 1;
  line->words[n - 1] = nullptr;
  // A gap is the space before a word, and the word that is now first has none.
  if (line->wordCount > 0) line->gaps[0] = 0;
}

void lineDropFirstChar(DVKLine* line) {
  if (!line || !line->text[0]) return;
  const int32_t units = textUnits(line->text);
  // With | for the separator, "A|Bc" becomes "Bc" and loses its first word too, while "Ab|c"
  // becomes "b|c" and keeps both words.
  const bool wholeWord = units >= 2 && line->text[1] == DVK_WORD_BREAK;
  const int32_t drop = wholeWord ? 2 : 1;
  // The extra unit takes the terminator along: for "Ab|c" four units move, the last of them 0.
  memmove(line->text, line->text + drop, static_cast<size_t>(units - drop + 1) * sizeof(ichar));
  line->charCount = textUnits(line->text);
  if (wholeWord) lineDropFirstWord(line);
}

namespace {

// Units other than the word separator.
int32_t lineUnits(const DVKLine* line) {
  int32_t n = 0;
  for (int32_t i = 0; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++) {
    if (line->text[i] != DVK_WORD_BREAK) n++;
  }
  return n;
}

bool lineIsLeftToRight(const DVKLine* line) { return paraTextIsLeftToRight(line->text); }

// Start of word index in the line text: the unit after the index-th separator, or -1.
int32_t wordStart(const DVKLine* line, int32_t index) {
  int32_t pos = 0;
  for (int32_t seen = 0; seen < index; pos++) {
    if (pos >= DVK_LINE_TEXT_UNITS || !line->text[pos]) return -1;
    if (line->text[pos] == DVK_WORD_BREAK) seen++;
  }
  return pos;
}

}  // namespace

int32_t lineGapSplitPoint(Runway* runway, const DVKLine* line, int32_t skip) {
  // Finds the first word behind skip whose gap is wide compared with the line's own letters, or
  // gives -1. A line with fewer than two words has no gap to split at.
  if (!line || line->wordCount <= 1 || !line->text[0]) return -1;
  DVKDoc* doc = line->page ? line->page->document : nullptr;
  uint32_t features = 0, xfeatures = 0;
  dvkDocGetFeatures(doc, &features, &xfeatures);
  const bool layout = features & DVK_FEATURE_LAYOUT;
  float ratio = static_cast<float>(runway ? runwayGetLimit(runway, RUNWAY_LIMIT_BIG_GAP_RATIO)
                                          : runwayDefaultLimit(RUNWAY_LIMIT_BIG_GAP_RATIO));
  // Layout work uses 1.2 in place of the default, but a ratio that was loaded into the runway
  // wins.
  if (layout && !(runway && runway->limitLoaded[RUNWAY_LIMIT_BIG_GAP_RATIO])) ratio = 1.2f;
  const int32_t n = clampWords(line);
  float gapSum = 0;
  for (int32_t i = 1; i < n; i++) gapSum += line->gaps[i];
  const int32_t units = lineUnits(line);
  if (units <= 0) return -1;
  float threshold = (quadWidth(line->quad) - gapSum) / static_cast<float>(units) * ratio;
  if (!layout && threshold < 10) threshold = 10;
  for (int32_t i = 1; i < n; i++) {
    if (i <= skip) continue;
    if (line->gaps[i] > threshold) return i;
  }
  return -1;
}

int lineGapSplitAllowed(const DVKLine* line, int32_t index, uint32_t features) {
  // The tests run in order of weight: a tag comparison of 1 forbids the split, a gap over 72 then
  // permits it without a look at the text, and for smaller gaps the words on both sides decide.
  if (!line || index <= 0 || index >= clampWords(line)) return 0;
  const DVKWord* w = line->words[index];
  const DVKWord* v = line->words[index - 1];
  DVKDoc* doc = line->page ? line->page->document : nullptr;
  if (w && v) {
    void* tagW = wordGetStructElem(w);
    void* tagV = wordGetStructElem(v);
    if (tagW && tagV && structParaCompare(doc, tagV, tagW) == 1) return 0;
  }
  if (line->gaps[index] > 72) return 1;
  const int32_t vStart = wordStart(line, index - 1);
  const int32_t wStart = wordStart(line, index);
  if (vStart < 0 || wStart < 0) return 0;
  if (!(features & DVK_FEATURE_LAYOUT) && doc) {
    // A list label and the text behind it stay on one line in spite of the gap, unless the zone
    // found for the line has flag 0x02 set.
    if (listLabelKind(doc, line->text + vStart) != 0 && listLabelKind(doc, line->text + wStart) == 0) {
      ZPRect box;
      dvkQuadBounds(&box, &line->quad);
      DVKZone zone = zoneInfoForRect(line->page, &box);
      if (!(zone.flags & 0x02)) return 0;
    }
  }
  if (icharIsSpace(line->text[vStart])) return 0;
  // Something other than blanks must remain on the right, or the split would make an empty line.
  for (int32_t i = wStart; i < DVK_LINE_TEXT_UNITS && line->text[i]; i++) {
    const ichar c = line->text[i];
    if (c != u' ' && c != DVK_WORD_BREAK && c != DVK_BLANK_MARK) return 1;
  }
  return 0;
}

int lineSplitAt(DVKLine* newLine, DVKLine* line, int32_t index) {
  // Moves the words from index on into newLine. When there is nothing to move it returns with both
  // lines unchanged, and the caller can tell by the text of newLine, which is then still empty.
  if (!newLine || !line || index <= 0) return 0;
  const int32_t n = clampWords(line);
  int32_t pos = wordStart(line, index);
  if (pos < 0) return 0;
  // Words of white space alone do not start the new line.
  while (index < n && line->text[pos]) {
    int32_t end = pos;
    bool blank = true;
    while (end < DVK_LINE_TEXT_UNITS && line->text[end] && line->text[end] != DVK_WORD_BREAK) {
      if (!icharIsSpace(line->text[end]) && line->text[end] != DVK_BLANK_MARK) blank = false;
      end++;
    }
    if (!blank) break;
    pos = line->text[end] == DVK_WORD_BREAK ? end + 1 : end;
    index++;
  }
  if (index >= n || !line->text[pos]) return 0;
  const int32_t oldUnits = textUnits(line->text);
  // weightedSize is shared out by unit count: 480 over 40 units is 12 per unit, so parts of 30 and
  // 10 units get 360 and 120. The rate has to be taken before the text is cut.
  const float perUnit = oldUnits > 0 ? line->weightedSize / static_cast<float>(oldUnits) : 0;
  int32_t from = pos;
  if (line->text[from] == DVK_WORD_BREAK) from++;
  const int32_t restUnits = oldUnits - from;
  memcpy(newLine->text, line->text + from, static_cast<size_t>(restUnits) * sizeof(ichar));
  newLine->text[restUnits] = 0;
  line->text[pos] = 0;
  newLine->page = line->page;
  newLine->paragraph = line->paragraph;
  const int32_t moved = n - index;
  for (int32_t i = 0; i < moved; i++) {
    newLine->words[i] = line->words[index + i];
    newLine->gaps[i] = i == 0 ? 0 : line->gaps[index + i];
    newLine->wordFlags[i] = line->wordFlags[index + i];
    // The pointer is handed over, so that a word is held by one line at a time.
    line->words[index + i] = nullptr;
  }
  newLine->wordCount = moved;
  line->wordCount = index;
  newLine->mainSize = line->mainSize;
  memcpy(newLine->mainFont, line->mainFont, sizeof newLine->mainFont);
  newLine->currentSize = line->currentSize;
  memcpy(newLine->currentFont, line->currentFont, sizeof newLine->currentFont);
  newLine->flags = line->flags | DVK_LINE_GAPPY_SPLIT;
  newLine->charCount = textUnits(newLine->text);
  line->charCount = textUnits(line->text);
  // Both quads are measured again from the words each line has left. The offsets below count from
  // the new left edge, so this has to come first.
  lineRecomputeQuad(line);
  lineRecomputeQuad(newLine);
  for (int32_t i = 0; i < moved; i++) {
    newLine->offsets[i] = newLine->words[i] ? newLine->words[i]->box.left - newLine->quad.pt[1].x : 0;
  }
  line->weightedSize = static_cast<float>(line->charCount) * perUnit;
  newLine->weightedSize = static_cast<float>(newLine->charCount) * perUnit;
  return 0;
}

int lineGappySplit(DVKPage* page) {
  // Splits the current line at wide gaps. The left part is finished as a paragraph and the right
  // part becomes the start of a new chain, which the next round examines, so a line with two such
  // gaps ends as three.
  if (!page || !page->currentLine || page->currentLine == page->dummyLine) return 0;
  uint32_t features = 0, xfeatures = 0;
  dvkDocGetFeatures(page->document, &features, &xfeatures);
  if (!(features & DVK_FEATURE_SPLIT_LINES)) return 0;
  if (!(features & DVK_FEATURE_LAYOUT) && pageColumnCount(page) == 1) return 0;
  Runway* runway = page->document ? page->document->runway : nullptr;
  for (int32_t rounds = 0; rounds < DVK_LINE_MAX_WORDS; rounds++) {
    DVKLine* line = page->currentLine;
    if (!line || lineIsLeaderDots(line->text) == 1 || !lineIsLeftToRight(line)) return 0;
    if (line->wordCount > 0 && line->words[0] && wordGetStructElem(line->words[0])) return 0;
    int32_t skip = 0;
    int32_t point = -1;
    // A gap that may not be split becomes the new skip, so the search goes on behind it until one
    // is allowed or -1 ends it.
    while (skip < DVK_LINE_MAX_WORDS) {
      point = lineGapSplitPoint(runway, line, skip);
      if (point < 0 || lineGapSplitAllowed(line, point, features)) break;
      skip = point;
    }
    if (point < 0) return 0;
    DVKLine* fresh = static_cast<DVKLine*>(dvkCalloc(sizeof(DVKLine), "Gappy Line Split"));
    if (!fresh) return 0;
    lineSplitAt(fresh, line, point);
    if (!fresh->text[0]) {
      free(fresh);
      return 0;
    }
    fresh->next = nullptr;
    // lineSplitAt gave the new line the paragraph of the old one. That paragraph is about to be
    // finished without it, so the new line starts with none.
    fresh->paragraph = nullptr;
    // The left part is finished while the page still points at its chain; the three line pointers
    // move to the new line afterwards.
    int rc = lineChainSplitFar(page);
    if (!rc) rc = paraFinish(page);
    if (rc) {
      free(fresh);
      return rc;
    }
    page->firstLine = fresh;
    page->currentLine = fresh;
    page->lastLine = fresh;
  }
  return 0;
}

// ---- Measures -------------------------------------------------------------------------------

const char* paraGetMainFont(const DVKLine* line, float* sizeOut) {
  if (sizeOut) *sizeOut = 0;
  struct Entry {
    const char* name;
    float size;
    int64_t chars;
  };
  // Counts units for each pair of font key and size over the chain from line on. The name returned
  // is a word's own fontKey, not a copy, so it must not be used once that word is gone.
  std::vector<Entry> tally;
  int32_t steps = 0;
  for (const DVKLine* l = line; l && steps++ < kMaxChainSteps; l = l->next) {
    for (int32_t i = 0; i < clampWords(l); i++) {
      const DVKWord* word = l->words[i];
      if (!word || !word->fontKey) continue;
      int64_t chars = 0;
      for (const ichar* t = word->text; t && *t && chars < 100000; t++) chars++;
      // A word without text counts as one unit, so a chain of such words still has a main font.
      if (chars == 0) chars = 1;
      bool found = false;
      for (Entry& e : tally) {
        if (std::fabs(e.size - word->size) <= 5e-4f && strcmp(e.name, word->fontKey) == 0) {
          e.chars += chars;
          found = true;
          break;
        }
      }
      if (!found && tally.size() < DVK_FONT_TALLY_ROOM) tally.push_back({word->fontKey, word->size, chars});
    }
  }
  const Entry* best = nullptr;
  for (const Entry& e : tally) {
    // The strict comparison lets the font met first win a tie.
    if (!best || e.chars > best->chars) best = &e;
  }
  if (!best) return nullptr;
  if (sizeOut) *sizeOut = best->size;
  return best->name;
}

int32_t paraAlignment(const DVKLine* line) {
  // Gives 1 for centred, 2 for justified and 1024 when neither is shown. Centring is judged
  // against the galley's box if the line is found in one, else against the chain's own box.
  if (!line) return 1024;
  ZPRect box = linesGetBox(line);
  int32_t index = 0;
  if (DVKGalley* galley = paraFindGalley(line, &index)) box = galley->hdr.box;
  int32_t lines = 0;
  float marginSum = 0;
  bool centred = true;
  int32_t steps = 0;
  for (const DVKLine* l = line; l && steps++ < kMaxChainSteps; l = l->next) {
    const float left = l->quad.pt[1].x - box.left;
    const float right = box.right - l->quad.pt[2].x;
    // A line that lies at one edge but not at the other is not centred: margins of 0 and 40 rule
    // it out, 20 and 22 do not.
    if ((left > 3 && right < 3) || (right > 3 && left < 3)) centred = false;
    marginSum += left + right;
    lines++;
  }
  // The left and right margins together must average at least 3 per line, so that lines which fill
  // the box do not pass as centred.
  if (centred && lines > 0 && marginSum / static_cast<float>(lines) >= 3) return 1;
  if (lines < 2) return 1024;
  const ZPRect chain = linesGetBox(line);
  steps = 0;
  int32_t i = 0;
  for (const DVKLine* l = line; l && steps++ < kMaxChainSteps; l = l->next, i++) {
    const bool startsLeft = std::fabs(l->quad.pt[1].x - chain.left) <= 3;
    const bool endsRight = std::fabs(chain.right - l->quad.pt[2].x) <= 3;
    // For justified text the last line may end short, and the first is not tested because it may
    // be indented. The lines between must reach both edges of the chain within 3.
    if (!l->next) {
      if (!startsLeft) return 1024;
    } else if (i > 0 && (!startsLeft || !endsRight)) {
      return 1024;
    }
  }
  return 2;
}

DVKGalley* paraFindGalley(const DVKLine* line, int32_t* indexOut) {
  // Searches the galleys line by line, so line may be any line of its paragraph, at a cost that
  // grows with the page. indexOut is left alone when nothing is found.
  if (!line || !line->page || !line->page->galleyInfo) return nullptr;
  GalleyInfo* info = line->page->galleyInfo;
  for (int32_t g = 0; g < info->count; g++) {
    DVKGalley* galley = info->galleys[g];
    if (!galley) continue;
    for (int32_t p = 0; p < galley->paraCount && p < DVK_GALLEY_PARA_ROOM; p++) {
      int32_t steps = 0;
      for (const DVKLine* l = galley->paras[p]; l && steps++ < kMaxChainSteps; l = l->next) {
        if (l == line) {
          if (indexOut) *indexOut = p;
          return galley;
        }
      }
    }
  }
  return nullptr;
}

DVKLine* paraItemOfLine(DVKPage* page, const DVKLine* line) {
  // Gives the first line of the paragraph item that holds line, not the item itself, and null when
  // no item holds it.
  if (!page || !line) return nullptr;
  int64_t items = 0;
  for (DVKParaInfo* item = page->paraInfos; item && items++ <= page->paraInfoCount; item = item->nextPara) {
    int32_t steps = 0;
    for (const DVKLine* l = item->lines; l && steps++ < kMaxChainSteps; l = l->next) {
      if (l == line) return item->lines;
    }
  }
  return nullptr;
}

float paraGetLeading(const DVKLine* line, int32_t* countOut) {
  if (!line) return 0;
  ZPRect box;
  dvkQuadBounds(&box, &line->quad);
  // A lone line has no neighbour to measure to, so its own height stands in, with a count of 1.
  if (!line->next) {
    if (countOut) *countOut = 1;
    return box.top - box.bottom;
  }
  double sum = 0;
  int32_t count = 0;
  int32_t steps = 0;
  for (const DVKLine* l = line; l->next && steps++ < kMaxChainSteps; l = l->next) {
    ZPRect a, b;
    dvkQuadBounds(&a, &l->quad);
    dvkQuadBounds(&b, &l->next->quad);
    // A next line that lies higher, as at the top of another column, ends the measuring, since the
    // step up would spoil the average.
    if (b.bottom > a.bottom) break;
    // Bottoms at 700, 688 and 674 add 12 and 14, which gives a leading of 13 and a count of 2.
    sum += a.bottom - b.bottom;
    count++;
  }
  // The very first step already went up. countOut is not written in this case, so the caller has
  // to preset it.
  if (count == 0) return 0;
  if (countOut) *countOut = count;
  return static_cast<float>(sum / count);
}

