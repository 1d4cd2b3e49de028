// Text selections: queries about a selection, its geometry on a page, the boxes it passes through,
// and the walks over its lines and paragraphs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "document/zppage.h"
#include "runtime/dvkmalloccopy.h"
#include "runtime/diag.h"
#include "runtime/dvkmalloc.h"
#include "runtime/quad.h"
#include "text/zptext.h"
#include "text/zptlchars.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptlselect.h"
#include "text/zptlselect_internal.h"
#include "text/zptlstyle.h"

namespace {

// Calls fn(line) for the lines from first through last, in chain order; stops on non-zero and
// gives that answer. -1 when the chain ends before last.
template <typename Fn>
int forLinesThrough(ZPTLine* first, ZPTLine* last, Fn fn) {
  int32_t steps = 0;
  for (ZPTLine* l = first; l && steps < kZpTLSelMaxLines; l = l->next, steps++) {
    // The callback runs before the test for last, so last itself is visited too. The callbacks in
    // use answer only 0 or 1, which keeps their stop apart from the -1 of a walk that never met
    // last.
    if (int rc = fn(l)) return rc;
    if (l == last) return 0;
  }
  // Also reached when the step limit runs out, so a chain linked in a ring without last ends here
  // instead of looping on.
  return -1;
}

// The walks' answer for a callback that stopped them: the thread's error, else its own answer.
int stopCode(int rc) { return dvkErrorGetCode() ? dvkErrorGetCode() : rc; }

bool isRemovedLine(ZPTLine* line) {
  // An empty line counts as not removed; without this test the loop below would find nothing to
  // object to and answer true.
  if (!line || line->count <= 0 || !line->chars) return false;
  for (int32_t i = 0; i < line->count; i++)
    if (!zpVisualIsRemoved(line->chars[i])) return false;
  return true;
}

}  // namespace

// ---- Queries -----------------------------------------------------------------------------------

int zpTLSelectIsValid(ZPTLSelect* s) {
  ZPTLine* l = nullptr;
  int32_t i = 0;
  return zpTLSelectGetStart(s, &l, &i);
}

int zpTLSelectContainsChar(ZPTLSelect* s, ZPVisual* character) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!character || !zpTLSelBounds(s, &sl, &si, &el, &ei)) return 0;
  int found = zpTLSelForRangeLines(sl, si, el, ei, [character](ZPTLine* l, int32_t from, int32_t to) {
    for (int32_t i = from; i <= to; i++)
      if (l->chars[i] == character) return 1;
    return 0;
  });
  return found ? 1 : 0;
}

int zpTLSelectEqual(const ZPTLSelect* a, const ZPTLSelect* b) {
  // Two NULL pointers compare equal here, while one NULL against a record gives 0.
  if (a == b) return 1;
  return a && b && a->line == b->line && a->start == b->start && a->end == b->end ? 1 : 0;
}

int zpTLSelectIsOneLine(ZPTLSelect* s) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  // The end used here is the position after the last character, so the answer can be 0 although
  // every selected character lies in one line, namely when that position falls in the next line.
  if (!zpTLSelectGetStart(s, &sl, &si) || !zpTLSelectGetEnd(s, &el, &ei)) return 0;
  return sl == el ? 1 : 0;
}

int zpTLSelectIsSingleMark(ZPTLSelect* s) {
  ZPTLine* l = nullptr;
  int32_t i = 0;
  // Comparing the two pointers first means only a one-character selection is searched for in the
  // chain.
  if (!s || s->start != s->end || !zpTLSelectGetStart(s, &l, &i)) return 0;
  return zpTLIsControlChar(l, i) && zpTextGetCode(l->chars[i]) != ZPTL_BLANK ? 1 : 0;
}

int zpTLSelectHasRemovedLine(ZPTLSelect* s) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(s, &sl, &si, &el, &ei)) return 0;
  // Testing for exactly 1 keeps the -1 of a walk that never reached the end's line from counting
  // as a find.
  return forLinesThrough(sl, el, [](ZPTLine* l) { return isRemovedLine(l) ? 1 : 0; }) == 1 ? 1 : 0;
}

int zpTLSelectHasRunaround(ZPTLSelect* s) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(s, &sl, &si, &el, &ei)) return 0;
  // The walk begins at the record's line, not at the line where the start was found, so lines
  // between the two are tested as well.
  return forLinesThrough(s->line, el, [](ZPTLine* l) { return zpTLHasRunaround(l) ? 1 : 0; }) == 1 ? 1 : 0;
}

int zpTLSelectInTextPlus(ZPTLSelect* s) {
  auto textPlus = [](ZPTLine* l, void*) {
    if (!l->galley || !zpGalleyIsTextPlus(l->galley)) return 0;
    // The stop is the walk's way out, not a failure; callers look at the answer only.
    DVKERR(DVK_ERR_CANCEL, "%s", "");
    return 1;
  };
  return zpTLSelectEnumLines(s, textPlus, nullptr) ? 1 : 0;
}

// ---- Walks -------------------------------------------------------------------------------------

int zpTLSelectEnumLines(ZPTLSelect* s, ZPTLLineFn fn, void* data) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!fn || !zpTLSelBounds(s, &sl, &si, &el, &ei)) return 0;
  // Gathered first: a callback may relink the lines it is given.
  std::vector<ZPTLine*> lines;
  // The lambda never stops the walk, so a non-zero result can only be -1: the end's line was not
  // met. No callback has run by then, so the caller gets either the full range or no call.
  if (forLinesThrough(s->line, el, [&](ZPTLine* l) {
        lines.push_back(l);
        return 0;
      }) != 0)
    return 0;
  for (ZPTLine* l : lines)
    if (int rc = fn(l, data)) return stopCode(rc);
  return 0;
}

int zpTLSelectEnumParaAttribs(ZPTLSelect* s, ZPTLParaAttribsFn fn, void* data) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!fn || !zpTLSelBounds(s, &sl, &si, &el, &ei)) return 0;
  // Paragraph attributes hang on the paragraph mark, which may lie lines beyond the selection's
  // end, so the walk has to run on to the paragraph's last line.
  ZPTLine* last = zpTLSelParaLastLine(el);
  struct Item {
    ZPTLine* line;
    ZPDict* attribs;
  };
  std::vector<Item> items;
  if (forLinesThrough(s->line, last, [&](ZPTLine* l) {
        // Each mark stands for one paragraph, which gives one entry per paragraph; a paragraph
        // without a mark or whose mark has no style is passed over. The line handed on is the one
        // that holds the mark, not the paragraph's first.
        if (l->count > 0 && zpTLEndsWithParaMark(l))
          if (ZPText* mark = zpVisualAsText(l->chars[l->count - 1]); mark && mark->paraStyle)
            items.push_back({l, mark->paraStyle});
        return 0;
      }) != 0)
    return 0;
  // Lines and dictionaries were read before the first call, so a callback must leave those of
  // later paragraphs allocated.
  for (const Item& it : items)
    if (int rc = fn(it.line, it.attribs, data)) return stopCode(rc);
  return 0;
}

int zpTLSelectEnumPara(ZPTLSelect* s, ZPTLParaCharsFn fn, void* context) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!fn || !zpTLSelectGetStart(s, &sl, &si) || !zpTLSelectGetEnd(s, &el, &ei)) return 0;
  ZPTLine* l = sl;
  int32_t from = si;
  for (int32_t steps = 0; l && steps < kZpTLSelMaxLines;) {
    // The paragraph's lines from l: through its paragraph end, or the end position's line.
    ZPTLine* paraLast = l;
    int32_t size = 0;
    int32_t lineSteps = 0;
    // First pass: counts whole lines, so the array is an upper bound. With lines of 5 and 3
    // characters and a start at index 2, size is 8 while at most 6 entries get filled.
    for (ZPTLine* p = l; p && lineSteps < kZpTLSelMaxLines; p = p->next, lineSteps++) {
      size += p->count;
      paraLast = p;
      if (p == el || zpTLIsParaEnd(p)) break;
    }
    // Lines without characters would otherwise ask for zero bytes, where a NULL answer need not
    // mean that memory ran out.
    if (size <= 0) size = 1;
    auto* chars = static_cast<ZPVisual**>(dvkMalloc(sizeof(ZPVisual*) * size_t(size), "zpTLSelectEnumPara Text Array"));
    if (!chars) return DVK_ERR_NO_MEMORY;
    int32_t n = 0;
    bool atEnd = false;
    for (ZPTLine* p = l;; p = p->next) {
      // The end index is used inclusively although it is the position after the selection, which
      // is how the following character gets in. It may equal the line's count, hence the clamp; an
      // empty line gives -1 and the loop is skipped.
      int32_t to = p == el ? ei : p->count - 1;
      if (to >= p->count) to = p->count - 1;
      for (int32_t i = p == l ? from : 0; i <= to && n < size; i++)
        if (!zpTLSelIsSoft(p, i)) chars[n++] = p->chars[i];
      if (p == el) atEnd = true;
      // The loop has no other exit: it relies on the links being the same as in the counting pass,
      // and nothing is called in between that could change them.
      if (p == paraLast) break;
    }
    // A stretch that is empty or holds only soft hyphens gives no call, so last is never negative.
    int rc = n > 0 ? fn(chars, n - 1, context) : 0;
    free(chars);
    if (rc) return stopCode(rc);
    if (atEnd) break;
    // Read after the callback has returned, so the callback must keep this line allocated and its
    // link usable; unlike the other walks, nothing is gathered ahead.
    l = paraLast->next;
    from = 0;
    // The break above leaves the last line uncounted: stopping on the third line gives lineSteps
    // 2, and 3 is added. The limit thus covers lines of all paragraphs together.
    steps += lineSteps + 1;
  }
  return 0;
}

// ---- Geometry ------------------------------------------------------------------------------------

namespace {

// The selected characters of each line that lies on the page and is not removed, with the page's
// quad space. False when the selection cannot be found or the page cannot be had.
struct PageLines {
  struct Run {
    ZPTLine* line;
    int32_t from, to;
  };
  std::vector<Run> runs;
  DVKQuadSpace space{};
};

// True with no runs means that the page exists but shows nothing of the selection. Each run holds
// at least one character, since the range walk skips empty lines, so callers may read chars[from]
// unchecked.
bool linesOnPage(ZPTLSelect* s, int32_t pageIndex, PageLines* out) {
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(s, &sl, &si, &el, &ei) || !sl->page) return false;
  ZPPage* page = zpDocGetPage(sl->page->doc, pageIndex);
  if (!page) return false;
  // The quad space is copied into out, so it stays usable after the page is released below.
  zpPageGetQuadSpace(page, &out->space);
  zpTLSelForRangeLines(sl, si, el, ei, [&](ZPTLine* l, int32_t from, int32_t to) {
    if (zpTLGetPageNum(l) == pageIndex && !isRemovedLine(l)) out->runs.push_back({l, from, to});
    return 0;
  });
  zpPageRelease(page);
  return true;
}

ZPQuad charQuad(ZPVisual* v, const DVKQuadSpace* space) {
  // Maps a copy; the character keeps its quad in its own coordinates.
  ZPQuad q = v->quad;
  dvkQuadSpaceMapQuad(space, &q);
  return q;
}

}  // namespace

ZPQuad* zpTLSelectionGetQuads(ZPTLSelect* s, int32_t pageIndex, int32_t* count) {
  PageLines pl;
  if (count) *count = 0;
  if (!linesOnPage(s, pageIndex, &pl)) return nullptr;
  std::vector<ZPQuad> quads;
  for (const PageLines::Run& r : pl.runs) {
    ZPQuad q{};
    for (int32_t i = r.from; i <= r.to; i++) {
      ZPQuad c = charQuad(r.line->chars[i], &pl.space);
      dvkQuadUnion(&q, &q, &c);
    }
    quads.push_back(q);
  }
  return dvkMallocCopy(quads, count, "zpTLSelectionGetQuads");
}

ZPQuad* zpTLSelectionGetCharQuads(ZPTLSelect* s, int32_t pageIndex, int32_t* count) {
  PageLines pl;
  if (count) *count = 0;
  if (!linesOnPage(s, pageIndex, &pl)) return nullptr;
  std::vector<ZPQuad> quads;
  for (const PageLines::Run& r : pl.runs)
    for (int32_t i = r.from; i <= r.to; i++) quads.push_back(charQuad(r.line->chars[i], &pl.space));
  return dvkMallocCopy(quads, count, "zpTLSelectionGetQuads");
}

ZPRect* zpTLSelectionGetBBoxes(ZPTLSelect* s, int32_t pageIndex, int32_t* count) {
  PageLines pl;
  if (count) *count = 0;
  if (!linesOnPage(s, pageIndex, &pl)) return nullptr;
  std::vector<ZPRect> boxes;
  ZPTextGalley* prevGalley = nullptr;
  for (const PageLines::Run& r : pl.runs) {
    // Starts from a real character's box, so no zero rectangle enters the union. The page mapping
    // comes once, after the union.
    ZPRect box = r.line->chars[r.from]->bbox;
    for (int32_t i = r.from + 1; i <= r.to; i++) dvkRectUnion(&box, &box, &r.line->chars[i]->bbox);
    dvkQuadSpaceMapRect(&pl.space, &box);
    // Lines of one box touch at most: a tall character does not paint over the line above.
    if (!boxes.empty() && r.line->galley && r.line->galley == prevGalley && boxes.back().bottom < box.top)
      box.top = boxes.back().bottom;
    // Updated for every line, so the first line of another box keeps its full height. Within a
    // box, a previous bottom of 700 and a top of 704 give a top of 700, while a top of 690 stays.
    prevGalley = r.line->galley;
    boxes.push_back(box);
  }
  return dvkMallocCopy(boxes, count, "zpTLSelectionGetBBoxes");
}

int zpTLSelectionGetBBox(ZPTLSelect* s, int32_t pageIndex, ZPRect* out) {
  int32_t n = 0;
  ZPRect* boxes = zpTLSelectionGetBBoxes(s, pageIndex, &n);
  // free accepts NULL, so one branch serves both a missing result and a missing out.
  if (!boxes || !out) {
    free(boxes);
    return dvkErrorGetCode();
  }
  // Collected in a local, so out is written only once the whole union is ready.
  ZPRect all{};
  for (int32_t i = 0; i < n; i++) dvkRectUnionNonEmpty(&all, &all, &boxes[i]);
  free(boxes);
  *out = all;
  return 0;
}

// ---- Boxes -----------------------------------------------------------------------------------------

ZPTextGalley** zpTLSelectGetGalleyIds(ZPTLSelect* s, int32_t* count) {
  if (count) *count = 0;
  ZPTLine *sl = nullptr, *el = nullptr;
  int32_t si = 0, ei = 0;
  if (!zpTLSelBounds(s, &sl, &si, &el, &ei)) return nullptr;
  std::vector<ZPTextGalley*> boxes;
  // Only the latest entry is compared: lines in boxes 3, 3, 5, 3 give 3, 5, 3. A line without a
  // box adds nothing and does not break a run. The entries point to the boxes themselves, so the
  // caller frees the array alone.
  zpTLSelForRangeLines(sl, si, el, ei, [&](ZPTLine* l, int32_t, int32_t) {
    // A run of characters in one box gives one entry; so does a box met again after another.
    if (l->galley && (boxes.empty() || boxes.back()->galleyId != l->galley->galleyId)) boxes.push_back(l->galley);
    return 0;
  });
  return dvkMallocCopy(boxes, count, "zpTLSelectGetGalleyIds");
}

char* zpTLSelectGetGalleyIdText(ZPTLSelect* s) {
  int32_t n = 0;
  ZPTextGalley** boxes = zpTLSelectGetGalleyIds(s, &n);
  if (!boxes) return nullptr;
  std::string text;
  for (int32_t i = 0; i < n; i++) {
    if (i) text += ',';
    text += std::to_string(boxes[i]->galleyId);
  }
  free(boxes);
  // The count only picks the label passed to the allocator; the size includes the terminating zero
  // that memcpy copies along.
  auto* out = static_cast<char*>(dvkMalloc(text.size() + 1, n == 1 ? "galleyIdGen 1" : "outputGalleyIds"));
  if (out) memcpy(out, text.c_str(), text.size() + 1);
  return out;
}
