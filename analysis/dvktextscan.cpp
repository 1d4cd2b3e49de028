/*
 * Places a page's words one by one into lines and paragraphs, and also tidies the picture list,
 * collects style entries and measures paths. textScanWords filters the words and passes them to
 * textScanWord, which extends the current line, adds a line to the open chain, or closes the chain
 * through paraFinish, which makes the paragraph item and offers it to a galley. This state lives
 * on the page (firstLine, currentLine, lastLine, wordCell, paraCell, dropCapPending), so each
 * decision depends on the words before it. For pictures, picturesDropCovered only clears visuals,
 * and picturesDropDead then unlinks what has none.
 */
#include "analysis/dvktextscan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/dvkgalley.h"
#include "analysis/dvklinecont.h"
#include "analysis/dvklines.h"
#include "analysis/dvkpage.h"
#include "analysis/dvkparajoin.h"
#include "analysis/dvktablemodel.h"
#include "analysis/dvkwords.h"
#include "analysis/dvkzones.h"
#include "analysis/dvkcharformat.h"
#include "content/zppath.h"
#include "content/zppath_geom.h"
#include "content/zpvisual.h"
#include "document/dvkdoc.h"
#include "document/zppage.h"
#include "analysis/dvkdisplay.h"
#include "analysis/dvkstats.h"
#include "analysis/runway.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/dvkmalloc.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "text/zptext.h"

// Does not unlink the picture, so a caller must first take it off the page's list, as picturesFree
// and picturesDropDead do.
void pictureFree(DVKImage* picture) {
  if (!picture) return;
  while (DVKCaptionNode* node = picture->captions) {
    picture->captions = node->next;
    free(node);
  }
  free(picture);
}

void picturesFree(DVKPage* page) {
  if (!page) return;
  while (DVKImage* picture = page->images) {
    page->images = picture->nextImage;
    pictureFree(picture);
  }
  page->imageCount = 0;
}

// Walks the list instead of reading page->imageCount, so the result matches what is really linked.
int32_t dvkPageGetImageCount(DVKPage* page) {
  int32_t count = 0;
  if (!page) return 0;
  for (DVKImage* picture = page->images; picture; picture = picture->nextImage) count++;
  return count;
}


namespace {

ZPRect lineBoxOf(const DVKLine* line) {
  ZPRect box;
  dvkQuadBounds(&box, &line->quad);
  return box;
}

// The dummy line stands for "no line yet", so a non-null currentLine alone does not prove that
// there is text to continue.
bool hasOpenLine(const DVKPage* page) {
  return page->firstLine && page->currentLine && page->currentLine != page->dummyLine;
}

bool isEditControlFont(const char* name) { return name && strcmp(name, "EditControl") == 0; }

// Keeps the builder's current and last line on the chain's last line.
void builderTakeChain(DVKPage* page, DVKLine* first) {
  // The guard bounds the walk at 2^24 steps, so a chain that loops cannot hang it. With a null
  // first, currentLine falls back to the dummy line and lastLine becomes null.
  page->firstLine = first;
  DVKLine* last = first;
  int64_t guard = 0;
  while (last && last->next && guard++ < (1 << 24)) last = last->next;
  page->currentLine = last ? last : page->dummyLine;
  page->lastLine = last;
}

}  // namespace

// ---- The text scan --------------------------------------------------------------------------

int textScanWords(DVKPage* page, float share) {
  if (!page) return 0;
  if (!page->currentLine) {
    const int rc = lineBuilderReset(page);
    if (rc) return rc;
  }
  const int64_t count = page->words ? page->wordCount : 0;
  if (count > 0) {
    page->currentMarkedDict = wordMarkedDict(&page->words[0]);
    if (page->corePage) zpPageCacheParents(page->corePage);
  }
  // Rounds up: 250 words give (250 + 99) / 100 = 3 batches of 100, 100 and 50, each reporting a
  // third of share. With no words the loop is not entered, so nothing is divided by zero.
  const int64_t batches = (count + 99) / 100;
  for (int64_t start = 0; start < count; start += 100) {
    const int64_t end = std::min<int64_t>(count, start + 100);
    for (int64_t i = start; i < end; i++) {
      DVKWord* word = &page->words[i];
      if (!word->visual || zpVisualGetType(word->visual) != ZPVISUAL_TEXT) continue;
      if (word->lastIndex == 0 && isEditControlFont(word->fontKey)) continue;
      // Fonts that the input font map lists as superscript or subscript fonts: that map keeps no
      // such list yet, so the marks come from the line builder alone.
      if (word->text) {
        // Looks for the terminator only within DVK_LINE_TEXT_UNITS units. If none is found there,
        // the word's own text is cut in place by a zero in the last of those units.
        int32_t n = 0;
        while (n < DVK_LINE_TEXT_UNITS && word->text[n]) n++;
        if (n >= DVK_LINE_TEXT_UNITS) word->text[DVK_LINE_TEXT_UNITS - 1] = 0;
      }
      const float height = word->box.top - word->box.bottom, width = word->box.right - word->box.left;
      // Both dimensions must be zero to skip the word; one with height but no width still goes on.
      if ((height == 0 && width == 0) || zoneIsDead(page, &word->quad)) continue;
      textScanWord(page, word);
    }
    // A cancelled progress object ends the scan; the cancel error stays recorded.
    if (lineProgressStep(page, share / static_cast<float>(batches))) return DVK_ERR_CANCEL;
  }
  // The loop leaves the last line without a following word to trigger these two steps, so they run
  // once more here. paraFinish is not called directly, so the last chain can still be open on
  // return.
  lineMarkScripts(page);
  lineGappySplit(page);
  DVKDoc* doc = page->document;
  // The sign test must come before the cast, as a negative index would turn into a huge unsigned
  // one.
  if (doc && doc->usageMap && page->pageIndex >= 0 && static_cast<uint32_t>(page->pageIndex) < doc->pageCount)
    doc->usageMap[page->pageIndex] = 1;
  return 0;
}

// The tests run from the closest fit to the loosest: drop capital, same line, absorbed mark, new
// line of the same paragraph, new paragraph. The first that applies ends the call.
int textScanWord(DVKPage* page, DVKWord* W) {
  if (!page || !W) return 0;
  if (!page->currentLine) {
    const int rc = lineBuilderReset(page);
    if (rc) return rc;
  }
  DVKLine* L = page->currentLine;
  const bool open = hasOpenLine(page);
  const uint32_t features = lineDocFeatures(page);
  Runway* runway = page->document ? page->document->runway : nullptr;

  // A big initial letter: the next word beside it, much smaller, makes it a drop capital.
  if (page->dropCapPending == 1) {
    // Cleared before the test, so only the word right after the initial is tried, whether it fits
    // or not.
    page->dropCapPending = 0;
    if (open) {
      const ZPRect LB = lineBoxOf(L);
      const float lw = LB.right - LB.left, lh = LB.top - LB.bottom;
      const float wh = W->box.top - W->box.bottom;
      // With an initial spanning x 100 to 120, 30 high and of size 24, a word 12 high passes if it
      // lies within the initial's height and starts between 120 and 125: 24 / 12 = 2.0 exceeds
      // 1.9, and 30 exceeds 18.
      if (wh > 0 && dvkRectVertWithin(&LB, &W->box) && W->box.left >= LB.right &&
          W->box.left - LB.right <= lw / 4 && L->mainSize / wh > 1.9f && lh > 1.5f * wh) {
        page->dropCapBox = LB;
        page->dropCapPending = 2;
        if (features & DVK_FEATURE_DROP_CAPS) {
          lineAddWord(runway, L, W);
          // The word is stretched left over the initial and its quad becomes the line's, so later
          // words are compared with the height of the text and not with that of the big letter.
          // This must follow lineAddWord to have the last say on the quad.
          W->quad.pt[0].x = W->quad.pt[1].x = LB.left;
          W->box.left = LB.left;
          L->quad = W->quad;
          L->flags |= DVK_LINE_DROP_CAP;
        } else {
          // Without the feature, the initial closes as a paragraph of its own and the word opens a
          // flagged line in a new chain.
          paraFinish(page);
          if (DVKLine* line = createNewLine(page, W)) line->flags |= DVK_LINE_DROP_CAP;
        }
        return 0;
      }
    }
  }

  // A word without a structure element leaves wordCell as it was, so it counts as lying in the
  // same cell as the word before it.
  if (void* element = wordGetStructElem(W))
    page->wordCell = tableCellForStructElem(page, static_cast<ZPDict*>(element));

  // If lineContinues sets stop, the word cannot join this paragraph either: below, it forces a new
  // one without asking isNewParagraph.
  int stop = 0;
  if (open) {
    const ZPRect LB = lineBoxOf(L);
    if (lineContinues(L, &LB, W, &stop) > 0) return lineAddWord(runway, L, W);
  }

  // A lone real space that would open a new paragraph is left out of the analysis. The page
  // itself keeps it: reading never changes the document.
  if (W->text && W->text[0] == u' ' && !W->text[1] && wordIsTrueSpace(runway, W) > 0 &&
      !(page->corePage && zpPageHasGalleys(page->corePage))) {
    // The flags of this trial go into probe and are thrown away. A space that would not open a
    // paragraph falls through and is placed like other words.
    uint32_t probe = 0;
    if (stop || isNewParagraph(page, W, &probe, 0)) return 0;
  }

  if (!(features & DVK_FEATURE_HEBREW) && open && lineAbsorbsMark(L, W) > 0) return 0;

  // The word will not join the current line from here on, so that line is completed before the
  // paragraph test and before a new line follows it.
  lineGappySplit(page);
  lineMarkScripts(page);

  uint32_t flags = 0;
  // A change of table cell always ends the paragraph, even if the geometry would let it run on.
  // flags stays 0 on this path.
  if (page->wordCell != page->paraCell || stop) {
    lineChainSplitFar(page);
  } else {
    const int isNew = isNewParagraph(page, W, &flags, 0);
    if (!isNew) {
      if (DVKLine* line = createNewLine(page, W)) line->flags |= flags;
      return 0;
    }
    // An exact comparison: the split is left out only when the clip break is the sole flag, and
    // any further bit brings it back.
    if (flags != DVK_LINE_CLIP_BREAK) lineChainSplitFar(page);
  }
  paraFinish(page);
  // Recorded for the new paragraph, so the next word's cell is compared with this one. The new
  // line is created only after paraFinish, which resets the line builder.
  page->paraCell = page->wordCell;
  page->currentStructElem = wordGetStructElem(W);
  if (DVKLine* line = createNewLine(page, W)) line->flags |= flags | DVK_LINE_NEW_PARA;
  return 0;
}

// Cuts the chain where the horizontal gap between two neighbouring lines exceeds 44, on either
// side. A line ending at x 200 followed by one starting at 250 is cut (50); one starting at 240 is
// not. Vertical distance plays no part.
int lineChainSplitFar(DVKPage* page) {
  if (!page || !page->firstLine) return 0;
  DVKLine* line = page->firstLine;
  int64_t guard = 0;
  while (line && line->next && guard++ < (1 << 24)) {
    DVKLine* next = line->next;
    const ZPRect a = lineBoxOf(line), b = lineBoxOf(next);
    if (b.left - a.right > 44 || a.left - b.right > 44) {
      // The first part becomes a paragraph of its own; the rest goes on as the chain.
      line->next = nullptr;
      page->currentLine = line;
      page->lastLine = line;
      const int rc = paraFinish(page);
      if (rc) {
        // Restores the link, so that the remaining lines are still reachable from this one after a
        // failure.
        line->next = next;
        return rc;
      }
      next->flags |= DVK_LINE_NEW_PARA | DVK_LINE_GAPPY_SPLIT;
      next->paragraph = nullptr;
      // paraFinish has just reset the builder, so the rest must be installed again as the open
      // chain before the walk goes on.
      builderTakeChain(page, next);
      line = next;
      continue;
    }
    line = next;
  }
  DVKLine* last = page->currentLine;
  // A blank last line is dropped only if another line precedes it, so this step never empties the
  // chain.
  if (last && last != page->dummyLine && lineIsBlank(last) > 0) {
    if (DVKLine* prev = lineFindPrevious(last)) {
      // The blank line leaves the chain; its words stay on the page as they are.
      prev->next = nullptr;
      lineChainFree(last);
      page->currentLine = prev;
      page->lastLine = prev;
    }
  }
  return 0;
}

// An empty chain only resets the builder. If the paragraph item cannot be made, firstLine is kept
// and the error is returned.
int paraFinish(DVKPage* page) {
  if (!page) return 0;
  if (!page->firstLine) return lineBuilderReset(page);
  DVKParaInfo* para = dvkPageAddParaInfo(page, page->firstLine);
  if (!para) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The paragraph item holds the chain now, so the page lets go of it before the builder is reset.
  page->firstLine = nullptr;
  if (!page->galleyInfo) ginfoCreate(page);
  if (page->galleyInfo) {
    // A galley that cannot take the paragraph leaves it on the page without one; the scan goes on.
    if (isPartOfGalley(page->galleyInfo, para) > 0) galleyAppendPara(page->galleyInfo, para);
    else galleyNewFromPara(page, page->galleyInfo, para);
  }
  page->lastLine = nullptr;
  return lineBuilderReset(page);
}

int lineEndsWithHyphen(const ichar* text) {
  if (!text) return 0;
  // Trailing spaces, blank marks and word breaks are passed over first, so "co- " gives 1 and "co"
  // gives 0. A soft hyphen (0x00AD) counts, and text of blanks alone gives 0.
  size_t n = istrlen(text);
  while (n > 0 && (icharIsSpace(text[n - 1]) || text[n - 1] == DVK_BLANK_MARK || text[n - 1] == DVK_WORD_BREAK)) n--;
  return n > 0 && (text[n - 1] == u'-' || text[n - 1] == 0x00AD) ? 1 : 0;
}

// ---- Pictures -------------------------------------------------------------------------------

int picturesSort(DVKPage* page) {
  if (!page || !page->images) return 0;
  std::vector<DVKImage*> pictures;
  int64_t guard = 0;
  try {
    for (DVKImage* p = page->images; p && guard++ < (1 << 24); p = p->nextImage) pictures.push_back(p);
  } catch (const std::bad_alloc&) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", zpGStrTr("No memory for sorting images"));
    return DVK_ERR_NO_MEMORY;
  }
  // Columns first, then height: a picture wholly to the left comes first whatever its top, and two
  // that overlap horizontally go by the higher top. Spans 0 to 100 and 120 to 200 sort left to
  // right; 0 to 100 and 50 to 200 sort by top.
  auto before = [](const DVKImage* a, const DVKImage* b) {
    const ZPRect& A = a->hdr.box;
    const ZPRect& B = b->hdr.box;
    if (A.right < B.left) return true;
    if (B.right < A.left) return false;
    return A.top > B.top;
  };
  // A stable insertion sort: the order is not transitive for every layout, and a sort that
  // assumes it could read outside the array.
  for (size_t i = 1; i < pictures.size(); i++) {
    DVKImage* p = pictures[i];
    size_t j = i;
    while (j > 0 && before(p, pictures[j - 1])) {
      pictures[j] = pictures[j - 1];
      j--;
    }
    pictures[j] = p;
  }
  // Rebuilds the links from the array, with null after the last, and renumbers index from 0 to
  // match the new order.
  for (size_t i = 0; i < pictures.size(); i++) {
    pictures[i]->nextImage = i + 1 < pictures.size() ? pictures[i + 1] : nullptr;
    pictures[i]->index = static_cast<int32_t>(i);
  }
  page->images = pictures.front();
  return 0;
}

// Clears the visual of each unflagged picture that a flagged one covers; nothing is unlinked or
// freed here.
int picturesDropCovered(DVKPage* page) {
  if (!page) return 0;
  bool any = false;
  for (DVKImage* p = page->images; p; p = p->nextImage)
    if (p->hdr.flags & DVK_IMAGE_FLAG_DROPPED) any = true;
  if (!any) return 0;
  for (DVKImage* p = page->images; p; p = p->nextImage) {
    if (p->hdr.flags & DVK_IMAGE_FLAG_DROPPED) continue;
    const float area = dvkRectArea(&p->hdr.box);
    for (DVKImage* q = page->images; q; q = q->nextImage) {
      if (!(q->hdr.flags & DVK_IMAGE_FLAG_DROPPED)) continue;
      ZPRect overlap;
      // A flagged picture the size of the page covers all the others. Otherwise the overlap must
      // exceed 90%: a 200 by 100 picture needs more than 18000 of its 20000. One without area can
      // be cleared only by the first case.
      const bool covers = dvkRectEqual(&q->hdr.box, &page->pageBox) ||
                          (dvkRectIntersect(&overlap, &q->hdr.box, &p->hdr.box) && area > 0 &&
                           dvkRectArea(&overlap) > 0.9f * area);
      if (covers) {
        p->visual = nullptr;
        break;
      }
    }
  }
  return 0;
}

int picturesDropDead(DVKPage* page) {
  if (!page) return 0;
  // link is the address of the pointer that leads to p, so the head and later nodes are removed
  // the same way. After a removal it stays put, as it already leads to the next picture.
  DVKImage** link = &page->images;
  while (DVKImage* p = *link) {
    if (!p->visual || !dvkRectIntersects(&p->hdr.box, &page->pageBox)) {
      *link = p->nextImage;
      pictureFree(p);
      if (page->imageCount > 0) page->imageCount--;
    } else {
      link = &p->nextImage;
    }
  }
  return 0;
}

// ---- Style cross-reference ------------------------------------------------------------------

int styleXrefScan(DVKPage* page, float share) {
  if (!page || !page->words || page->wordCount <= 0) return 0;
  // The limit is held in tenths, so a value of 40 means size 4.0; smaller words add no styles.
  const float minSize = static_cast<float>(lineLimit(page, RUNWAY_LIMIT_MIN_FONT_SIZE, 40)) / 10.0f;
  const float step = share / static_cast<float>(page->wordCount);
  for (int64_t i = 0; i < page->wordCount; i++) {
    DVKWord* word = &page->words[i];
    if (word->size < minSize) continue;
    const int rc = styleXrefAddWord(page, word);
    if (rc) return rc;
    lineProgressStep(page, step);
  }
  return 0;
}

int styleXrefAddWord(DVKPage* page, DVKWord* word) {
  DVKDoc* doc = page ? page->document : nullptr;
  if (!doc || !word || !word->visual || zpVisualGetType(word->visual) != ZPVISUAL_TEXT) return 0;
  const uint32_t features = lineDocFeatures(page);
  // At most 300 pieces of a word are looked at, which bounds the work for very long text objects.
  const int32_t pieces = std::min<int32_t>(zpTextCountPieces(word->visual), 300);
  for (int32_t n = 0; n < pieces; n++) {
    ZPVisual* piece = zpTextGetPiece(word->visual, n);
    if (!piece) continue;
    const int32_t colour = textColourRGB(page, piece, (features & DVK_FEATURE_CROP_WHITE) != 0);
    ZPFont* font = zpTextGetFont(piece);
    const char* name = font ? statsFontNameOf(doc, font) : nullptr;
    const float size = zpTextGetFontSize(piece);
    // A piece whose font has no name or no statistics entry is traced and skipped; it does not
    // fail the scan.
    const int32_t index = name ? statsFindFont(doc, size, name) : -1;
    if (index < 0) {
      dvkTrace(__FILE__, __LINE__, "Failed to find font %s in stats", name ? name : "");
      continue;
    }
    int32_t flags = fontStyleBits(font, name, doc->runway);
    if ((lineDocXFeatures(page) & DVK_XFEATURE_ITALIC_SKEW) && zpTextIsSkewed(piece)) {
      dvkTrace(__FILE__, __LINE__, "Detected maths skew in CSS stage");
      // Skewed text gets the italic bit even if its font is upright, so it is listed as a separate
      // style from the same font unskewed.
      flags |= 2;
    }
    if (styleXrefAdd(doc, index, colour, flags) < 0) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  return 0;
}

int32_t styleXrefFind(DVKDoc* doc, int32_t fontIndex, int32_t colour, int32_t flags) {
  DVKDocStats* stats = doc ? statsGet(doc) : nullptr;
  if (!stats || !stats->styleXref) return -1;
  const auto* entries = reinterpret_cast<const DVKStyleXref*>(dvkBufferGetData(stats->styleXref));
  // The search is limited to whole entries the buffer really holds, so a count that is too high
  // cannot lead it past the end.
  const int64_t room = dvkBufferGetLength(stats->styleXref) / static_cast<int64_t>(sizeof(DVKStyleXref));
  const int64_t n = std::min<int64_t>(stats->styleXrefCount, room);
  for (int64_t i = 0; i < n; i++)
    if (entries[i].fontIndex == fontIndex && entries[i].colour == colour && entries[i].flags == flags)
      return static_cast<int32_t>(i);
  return -1;
}

int32_t styleXrefAdd(DVKDoc* doc, int32_t fontIndex, int32_t colour, int32_t flags) {
  DVKDocStats* stats = doc ? statsGet(doc) : nullptr;
  if (!stats) return -1;
  const int32_t found = styleXrefFind(doc, fontIndex, colour, flags);
  if (found >= 0) return found;
  if (!stats->styleXref) {
    stats->styleXref = dvkBufferCreateX();
    if (!stats->styleXref) return -1;
  }
  const DVKStyleXref entry{fontIndex, colour, flags};
  if (dvkBufferAppend(stats->styleXref, &entry, sizeof entry) != 0) return -1;
  // The old count is the new entry's index, and it grows only after the append succeeded, so count
  // and buffer stay in step.
  return stats->styleXrefCount++;
}

// ---- Path statistics ------------------------------------------------------------------------

namespace {

// The state that the callbacks share through their data pointer during one enumeration.
struct PathWalk {
  DVKPathStats stats{};
  bool started = false;
  bool curved = false;
};

// The first point replaces the zeroed box; extending that box instead would always pull the origin
// into the result.
void extend(PathWalk* w, const ZPPoint* p) {
  if (!w->started) {
    w->stats.box = ZPRect{p->y, p->x, p->y, p->x};
    w->started = true;
  } else {
    dvkRectExtend(p, &w->stats.box);
  }
}

int walkMove(const ZPPoint* p, void* data) {
  auto* w = static_cast<PathWalk*>(data);
  w->stats.current = *p;
  // Only the first move enters the box. A later one just sets the current point, which walkLine
  // adds once something is drawn from it, so a stray move does not widen the box.
  if (!w->started) extend(w, p);
  w->stats.segments++;
  return 1;
}

int walkLine(const ZPPoint* p, void* data) {
  auto* w = static_cast<PathWalk*>(data);
  extend(w, &w->stats.current);
  extend(w, p);
  const float dx = std::fabs(p->x - w->stats.current.x), dy = std::fabs(p->y - w->stats.current.y);
  const bool shortLine = dx < 10 && dy < 10;
  const bool axis = dx * dy < 0.1f;
  const float hi = std::max(dx, dy);
  // Steps of 40 by 20 give 0.5 and count as slanted; 200 by 10 gives 0.05 and does not. Lines
  // under 10 both ways and nearly axis-parallel ones are ignored, and one slanted line marks the
  // whole path.
  if (!shortLine && !axis && hi > 0 && std::min(dx, dy) / hi > 0.1f) w->stats.slanted = 1;
  w->stats.lines++;
  w->stats.segments++;
  w->stats.current = *p;
  return 1;
}

int walkRect(const ZPPoint* a, const ZPPoint* b, void* data) {
  auto* w = static_cast<PathWalk*>(data);
  extend(w, a);
  extend(w, b);
  w->stats.rects++;
  w->stats.segments++;
  return 1;
}

// A Bezier curve stays within the hull of its points, so adding the control points surely covers
// it, though the box can be larger than the curve.
int walkCurve(const ZPPoint* c1, const ZPPoint* c2, const ZPPoint* e, void* data) {
  auto* w = static_cast<PathWalk*>(data);
  extend(w, &w->stats.current);
  extend(w, c1);
  extend(w, c2);
  extend(w, e);
  w->stats.curves++;
  w->stats.segments++;
  w->stats.current = *e;
  return 1;
}

int walkCurve2(const ZPPoint* a, const ZPPoint* e, void* data) {
  auto* w = static_cast<PathWalk*>(data);
  extend(w, a);
  extend(w, e);
  w->stats.curves++;
  w->stats.segments++;
  w->stats.current = *e;
  return 1;
}

int walkOther(void* data, uint32_t) {
  static_cast<PathWalk*>(data)->stats.segments++;
  return 1;
}

}  // namespace

// A null path is not an error: every requested output is set to zero and 0 is returned.
int pathStats(ZPPath* path, ZPRect* box, int32_t* rects, int32_t* curves, int32_t* lines, int32_t* curved,
              int32_t* segments) {
  PathWalk walk;
  if (path) {
    ZPPathOps ops{};
    ops.move = walkMove;
    ops.line = walkLine;
    ops.curve = walkCurve;
    ops.curveY = walkCurve2;
    ops.curveV = walkCurve2;
    ops.rectangle = walkRect;
    ops.close = walkOther;
    zpPathEnum(&path->header, &ops, &walk);
  }
  const DVKPathStats& s = walk.stats;
  if (box) *box = s.box;
  if (rects) *rects = s.rects;
  if (curves) *curves = s.curves;
  if (lines) *lines = s.lines;
  // Slanted lines also count as curved, but only in a path of more than one segment. Moves and
  // closes count as segments, so a move and one slanted line make 2 and give 1.
  if (curved) *curved = (s.curves > 0 || (s.slanted && s.segments > 1)) ? 1 : 0;
  if (segments) *segments = s.segments;
  return 0;
}
