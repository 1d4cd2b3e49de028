// The page's galleys and text lines against its display list.
#include "text/zppagegalleys.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "content/zpdisplaylist.h"
#include "content/zpvisual.h"
#include "document/zpdoc.h"
#include "document/zpdocundo.h"
#include "document/zppage.h"
#include "document/zppage_internal.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "runtime/dvkmalloccopy.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/dvkmalloc.h"
#include "runtime/dvkbuffer.h"
#include "pdf/zpsettings.h"
#include "runtime/quad.h"
#include "content/zpgstate.h"
#include "fonts/zpfont.h"
#include "text/zpgalleywalk.h"
#include "text/zptext.h"
#include "text/zptlgalley.h"
#include "text/zptlgalley_geometry.h"
#include "text/zptline.h"
#include "text/zptlreflow.h"

namespace {

// The character visuals held by the page's text lines.
template <typename Fn>
void forLineChars(ZPPage* page, Fn fn) {
  forGalleys(page, [&](ZPTextGalley* g) {
    forBoxLines(g, [&](ZPTLine* line) {
      for (int32_t i = 0; line->chars && i < line->count; i++)
        if (line->chars[i]) fn(line->chars[i]);
    });
  });
}

// Puts copy where old stands in its list (as a group's first child or after its predecessor).
void replaceVisual(ZPPage* page, ZPVisual* old, ZPVisual* copy) {
  ZPVisual* prev = zpVisualGetPrev(old);
  ZPVisual* next = zpVisualGetNext(old);
  ZPVisual* parent = zpVisualGetParent(old);
  // A first child is reached through its group's pointer, not through a predecessor, so that
  // pointer has to change instead.
  if (parent && zpGroupGetFirstChild(parent) == old) {
    zpGroupSetFirstChild(parent, copy);
  } else if (prev) {
    zpVisualSetNext(prev, copy);
  }
  zpVisualSetPrev(copy, prev);
  zpVisualSetNext(copy, next);
  if (next) zpVisualSetPrev(next, copy);
  // The page's pointer to its last visual would otherwise go on naming the replaced one.
  if (page->lastVisual == old) page->lastVisual = copy;
}

// The page number of a NextPg or PrevPg value: a reference is looked up in the page map; the text
// engine writes page numbers before a save turns them into references, so an integer is taken as
// a page number. -1 when none.
int32_t linkedPageOf(ZPDoc* doc, ZPDict* attribs, const char* key) {
  ZPDictEntry* entry = attribs ? zpDictFind(attribs, zpNameIntern(key)) : nullptr;
  if (!entry || !doc) return -1;
  if (entry->value.kind == ZPOBJ_REF) {
    for (int32_t i = 0; i < doc->pageCount; i++)
      if (doc->pageRefs && static_cast<uint32_t>(doc->pageRefs[i]) == entry->value.payload.ref) return i;
    return -1;
  }
  if (entry->value.kind == ZPOBJ_INT && entry->value.payload.i >= 0 && entry->value.payload.i < doc->pageCount)
    return entry->value.payload.i;
  return -1;
}

}  // namespace

// Gives up the page's text boxes and lines. The walks over the galley list come first, and the
// list pointer is dropped and the pool reset only after them. An error from compacting the text
// visuals is returned, but the galleys are gone in that case too.
int zpPageFreeGalleys(ZPPage* page) {
  if (!page) return 0;
  // Undo records that name the lines about to go must not outlive them.
  if (page->doc && page->doc->select) zpDocUndoForgetPageContents(page->doc->select, page, 1);
  forGalleys(page, [](ZPTextGalley* g) {
    zpTLCutForeignLinks(g->firstLine);
    zpTLReleaseGalleyChain(g->firstLine);
    zpTLClearGalleyLines(g->firstLine);
    // The run-around array is a heap block of its own, so resetting the pool would not give it
    // back.
    free(g->runaround);
    g->runaround = nullptr;
    g->runaroundCount = 0;
  });
  // Lines no chain leads to any more (cut off by an undo, dropped by a reflow) give theirs back too.
  zpTLReleaseListedBuffers(page);
  int rc = page->editCount ? zpPageCompactTextVisuals(page) : 0;
  page->galleys = nullptr;
  page->galleysBuilt = 0;
  if (page->galleyPool) dvkChainReset(page->galleyPool);
  return rc;
}

// Replaces visuals whose memory the page does not own by copies in the page's own pool, on parsed
// pages with edits only. An owned visual stays and the walk goes on into its children. If a copy
// fails, the foreign visual stays in the list and the walk goes on.
void zpPageAdoptVisuals(ZPPage* page) {
  if (!page || !page->parsed || !page->editCount) return;
  ZPVisual* v = page->head->next;
  while (v) {
    if (zpPageOwnsMemory(page, v)) {
      v = zpVisualWalkNext(v);
      continue;
    }
    ZPVisual* copy = zpVisualCopy(page, page->visPool, v, 1, 0);
    if (!copy) {
      dvkErrorClear();
      v = zpVisualWalkNext(v);
      continue;
    }
    replaceVisual(page, v, copy);
    // Text lines and the document's edit character point straight at character visuals, so each
    // such pointer to the replaced one is moved to the copy.
    if (zpVisualGetType(v) == ZPVISUAL_TEXT) {
      forGalleys(page, [&](ZPTextGalley* g) {
        forBoxLines(g, [&](ZPTLine* line) {
          for (int32_t i = 0; i < line->count; i++)
            if (line->chars && line->chars[i] == v) line->chars[i] = copy;
        });
      });
      if (page->doc && page->doc->editChar == v) page->doc->editChar = copy;
    }
    // The copy is deep: its children are in the pool already.
    ZPVisual* next = zpVisualGetNext(copy);
    v = next ? next : zpVisualNextUp(copy);
  }
}

// Cuts the text chains between this page and the other one in both directions, clearing both ends
// of each link so that neither page's lines still point into the other's.
void zpPageTrimGalleyLinks(ZPPage* page, ZPPage* other) {
  if (!page || !page->parsed) return;
  forGalleys(page, [&](ZPTextGalley* g) {
    ZPTLine* first = g->firstLine;
    if (first && first->prev && first->prev->page == other) {
      first->prev->next = nullptr;
      first->prev = nullptr;
    }
    forBoxLines(g, [&](ZPTLine* line) {
      ZPTLine* cut = line->next;
      if (!cut || cut->page != other) return;
      cut->prev = nullptr;
      line->next = nullptr;
      // The paragraph can have gone on in the cut line, which this line no longer reaches. Unless
      // it keeps paragraph attributes of its own, it takes those of the cut line, and only then
      // does the page count as edited.
      if (!zpTLKeepsParaAttribs(line)) {
        zpTLSetParaAttribs(line, zpTLGetParaAttribs(cut, nullptr));
        zpPageSetEdited(page);
      }
    });
  });
}

void zpTextRecordUndo(ZPDoc* doc, ZPVisual* v) {
  // Characters and their undo stamps are records of the text layer: no other visual has one.
  if (!doc || zpVisualGetType(v) != ZPVISUAL_TEXT || !zpDocNotReflowing(doc)) return;
  // A failed save is dropped: the caller's change goes ahead without an undo record.
  if (zpDocUndoSaveText(doc->select, v, nullptr, 0, 32801, -1) != 0) dvkErrorClear();
}

// Collects the other pages this page's text is linked with, from the box dictionaries and from the
// line chains, each page once. On page 4, a box with NextPg 5 and PrevPg 3 whose chain leads to
// page 5 gives 5 and 3. The array is a fresh allocation that passes to the caller.
int32_t* zpPageGetLinkedPages(ZPPage* page, int32_t* count) {
  if (count) *count = 0;
  if (!page) return nullptr;
  DVKBuffer* buffer = dvkBufferCreateX();
  if (!buffer) return nullptr;
  forGalleys(page, [&](ZPTextGalley* g) {
    ZPDict* attribs = zpGalleyGetAttribs(&g->group.header);
    for (const char* key : {"NextPg", "PrevPg"}) {
      int32_t n = linkedPageOf(page->doc, attribs, key);
      if (n >= 0 && n != page->index) zpIntBufferAddUnique(buffer, n);
    }
    int32_t linked = zpTLGetLinkedPage(g->firstLine);
    if (linked >= 0 && linked != page->index) zpIntBufferAddUnique(buffer, linked);
  });
  int64_t n = dvkBufferGetLength(buffer) / static_cast<int64_t>(sizeof(int32_t));
  std::vector<int32_t> pages(static_cast<size_t>(n));
  if (n) memcpy(pages.data(), dvkBufferGetData(buffer), static_cast<size_t>(n) * sizeof(int32_t));
  dvkBufferFree(buffer);
  return dvkMallocCopy(pages, count, "zpPageGetLinkedPages");
}

ZPTextGalley** zpPageGetGalleys(ZPPage* page, int32_t* count) {
  if (count) *count = 0;
  if (!page) return nullptr;
  // Tells which listed boxes are still in the display list: the boxes get 99, then everything in
  // the display list gets -1, so a box still at 99 is not in it. Without the first pass, a -1 left
  // by an earlier call would pass for a hit. The former index of each visual is lost.
  forGalleys(page, [](ZPTextGalley* g) { zpVisualSetIndex(&g->group.header, 99); });
  for (ZPVisual* v = page->head->next; v; v = zpVisualWalkNext(v)) zpVisualSetIndex(v, -1);
  std::vector<ZPTextGalley*> found;
  forGalleys(page, [&](ZPTextGalley* g) {
    if (zpVisualGetIndex(&g->group.header) == -1) found.push_back(g);
  });
  return dvkMallocCopy(found, count, "zpPageGetGalleys");
}

// Unwanted boxes become NULL entries and the count stays as it was: of three boxes with the second
// hidden, the result is first, NULL, third with count 3. Boxes that the chain runs through from
// the given line onwards are blanked too. The count pointer must not be NULL here.
ZPTextGalley** zpPageGetVisibleGalleys(ZPPage* page, ZPTLine* chain, int32_t* count) {
  ZPTextGalley** galleys = zpPageGetGalleys(page, count);
  for (int32_t i = 0; galleys && i < *count; i++) {
    ZPTextGalley* g = galleys[i];
    bool inChain = false;
    for (ZPTLine* line = chain; line && !inChain; line = line->next) inChain = line->galley == g;
    if (g->group.header.hidden || inChain) galleys[i] = nullptr;
  }
  return galleys;
}

ZPTextGalley* zpPageFindGalleyAt(ZPPage* page, float x, float y) {
  ZPTextGalley* found = nullptr;
  ZPPoint point{x, y};
  forGalleys(page, [&](ZPTextGalley* g) {
    // The walk cannot be stopped early, so once a box is found the rest are passed over; where
    // boxes overlap, the first in the galley list wins.
    if (found || !zpGalleyHasLines(g) || g->group.header.hidden || zpGalleyIsLocked(g)) return;
    if (dvkQuadContainsPoint(&g->group.header.quad, &point)) found = g;
  });
  return found;
}

ZPTLine* zpPageFindTLineNear(ZPPage* page, float x, float y, float distance, int textPlusOnly) {
  ZPTLNearest nearest;
  zpTLNearestInit(&nearest);
  ZPPoint point{x, y};
  forGalleys(page, [&](ZPTextGalley* g) {
    if (g->group.header.hidden || (textPlusOnly && !zpGalleyIsTextPlus(g)) || !zpGalleyHasLines(g) ||
        zpGalleyIsLocked(g))
      return;
    // The box's quad is tested first, which spares measuring the lines of boxes out of reach.
    if (!dvkQuadNearPoint(&g->group.header.quad, &point, distance)) return;
    zpTLCollectNearest(&nearest, page, g->firstLine, point, distance);
  });
  if (!nearest.line || nearest.distance > distance) return nullptr;
  ZPVisual* group = zpTLGetGroup(nearest.line);
  return group && group->hidden ? nullptr : nearest.line;
}

void zpPageSplitTextVisuals(ZPPage* page) {
  if (!page) return;
  ZPVisual* v = zpPageGetVisListQuiet(page);
  while (v) {
    // Taken before the split, so the walk goes on from the old neighbour and not from pieces the
    // split may add.
    ZPVisual* next = zpVisualWalkNext(v);
    if (zpVisualGetType(v) == ZPVISUAL_TEXT && zpTextSplitAtBlanks(page, v) != 0) dvkErrorClear();
    v = next;
  }
}

// Rebuilds one box's lines, tabs and lists between unrotating and rerotating it, then reflows the
// page's galleys with the overset remedy set to 0. Errors are cleared step by step instead of
// returned, so the rerotation and the restoring of the remedy are reached after a failure as well.
void zpGalleyRelayout(ZPTLine* first) {
  if (!first) return;
  int32_t remedy = zpSetOversetRemedy(0);
  zpTLGalleyUnrotate(first);
  if (zpTLFinishNewLines(first) != 0) dvkErrorClear();
  if (zpTLCreateTabs(first) != 0) dvkErrorClear();
  if (zpTLDetectLists(first) != 0) dvkErrorClear();
  zpTLGalleyRerotate(first);
  if (zpPageReflowGalleys(first->page) != 0) dvkErrorClear();
  zpSetOversetRemedy(remedy);
}

// Runs the same analysis over the page's existing boxes with undo suspended, but without a reflow.
// It builds no galleys: a page without them is left alone.
void zpPageRelayoutGalleys(ZPPage* page) {
  if (!page || !page->galleys) return;
  ZPDoc* doc = page->doc;
  zpDocUndoSuspend(doc, 1);
  std::unordered_set<ZPTLine*> chainsDone;
  forGalleys(page, [&](ZPTextGalley* g) {
    ZPTLine* first = g->firstLine;
    if (!first) return;
    zpTLGalleyUnrotate(first);
    ZPTLine* head = first;
    for (int64_t guard = 1 << 20; head->prev && guard-- > 0;) head = head->prev;
    // New lines are finished once per chain, known by its head line: for a chain through three
    // boxes this runs at the first one met, while tabs and lists are done for all three.
    if (chainsDone.insert(head).second && zpTLFinishNewLines(first) != 0) dvkErrorClear();
    if (zpTLCreateTabs(first) != 0) dvkErrorClear();
    if (!zpGetSkipLineAnalysis() && zpTLDetectLists(first) != 0) dvkErrorClear();
    zpTLGalleyRerotate(first);
  });
  zpDocUndoSuspend(doc, 0);
}

int zpPageIsOverset(ZPPage* page) {
  if (!page) return 0;
  // Before the galleys are built only the flag in the page dictionary can answer; once they exist
  // it is ignored and the boxes themselves decide.
  if (!page->galleys) {
    ZPDictEntry* entry = page->dict ? zpDictFind(page->dict, zpNameIntern("Overset")) : nullptr;
    return entry && entry->value.kind == ZPOBJ_BOOL && entry->value.payload.i ? 1 : 0;
  }
  int overset = 0;
  forGalleys(page, [&](ZPTextGalley* g) {
    if (zpGalleyIsOverset(g)) overset = 1;
  });
  return overset;
}

// Counts character codes, not visuals, and leaves out text with no font or a special one. A run of
// 10 codes in mode 0 and one of 4 in mode 3 give 14, with 10 visible. The result is -1 when the
// contents cannot be read.
int32_t zpPageCountText(ZPPage* page, int32_t* outVisible) {
  if (outVisible) *outVisible = 0;
  if (!page) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return -1;
  int32_t count = 0, visible = 0;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    if (zpVisualGetType(v) != ZPVISUAL_TEXT) continue;
    const ZPFont* font = zpTextGetFont(v);
    if (!font || zpFontIsSpecial(font)) continue;
    const int32_t codes = std::max<int32_t>(zpTextGetCodeCount(v), 0);
    count += codes;
    // Invisible text (mode 3) and text that only clips (mode 7) do not show.
    const int mode = zpTextGetRenderMode(v);
    if (mode != 3 && mode != 7) visible += codes;
  }
  if (outVisible) *outVisible = visible;
  return count;
}

// Uses the removed flag as a mark, overwriting what it held: cleared over the display list, then
// set on characters held by text lines. The order matters, since the reverse would wipe the marks
// just made.
int zpPageMarkAllChars(ZPPage* page) {
  if (!page) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return status;
  zpVisualListSetRemoved(first, 0);
  forLineChars(page, [](ZPVisual* c) { zpVisualSetRemoved(c, 1); });
  return 0;
}

int zpPageClearVisualMarks(ZPPage* page) {
  if (!page) return 0;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return status;
  zpVisualListSetRemoved(first, 0);
  // Goes through the lines as well, so that a character they hold is cleared even if the display
  // list no longer has it.
  forLineChars(page, [](ZPVisual* c) { zpVisualSetRemoved(c, 0); });
  return 0;
}
