// Page display-list services: the clean-up passes that run after a page's contents are
// interpreted, extra streams interpreted into separate chains, and the display-list operations of edited
// pages.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "content/zpcontentstate.h"
#include "content/zpgstate.h"
#include "content/zpimage.h"
#include "content/zppath.h"
#include "content/zptextvisual.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "content/zpdisplaylist.h"
#include "document/zppage_internal.h"
#include "document/zpdocundo.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfstream.h"
#include "pdf/zpparsecontext.h"
#include "runtime/diag.h"
#include "runtime/dvkchainbuff.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

namespace {

bool isGroupOfKind(ZPVisual* v, uint8_t kind) { return zpVisualIsGroup(v) && zpGroupGetKind(v) == kind; }

// A marked-content start whose tag is Span and whose inline properties carry an integer CI: the
// change-id span the editor wraps around changed text.
bool isChangeIdSpan(ZPVisual* v) {
  if (zpVisualGetType(v) != ZPVISUAL_BDC) return false;
  const ZPObj& tag = v->tag;
  if (tag.kind != ZPOBJ_NAME || !tag.payload.name || strcmp(zpNameGetStr(tag.payload.name), "Span") != 0) return false;
  const ZPObj& properties = reinterpret_cast<ZPMarkVisual*>(v)->properties;
  if (properties.kind != ZPOBJ_DICT || !properties.payload.dict) return false;
  ZPDictEntry* ci = zpDictFind(properties.payload.dict, zpNameIntern("CI"));
  return ci && ci->value.kind == ZPOBJ_INT;
}

bool rectWithin(const ZPRect& inner, const ZPRect& outer) { return dvkRectWithinTol(&inner, &outer); }

}  // namespace

// ---- Clean-up after interpretation -------------------------------------------------------------

void zpPageCloseOpenGroups(ZPPage* page) {
  if (!page) return;
  while (page->run->groupTop >= 0) {
    int32_t top = page->run->groupTop;
    // Groups past the stack's room were never entered: only the top drops.
    ZPGroup* group = top < ZP_GROUP_STACK_SIZE ? page->run->groupStack[top].group : nullptr;
    if (group && zpPageEndGroup(page, &group->header) != 0) dvkErrorClear();
    // Whatever closing did, the stack gets shorter, so the loop ends.
    if (page->run->groupTop >= top) page->run->groupTop = top - 1;
  }
}

void zpPageRemoveChangeIdTag(ZPPage* page, ZPVisual* start) {
  if (!page || !start) return;
  int32_t depth = 0;
  ZPVisual* end = nullptr;
  for (ZPVisual* v = start; v; v = zpVisualWalkNext(v)) {
    uint8_t type = zpVisualGetType(v);
    if (type == ZPVISUAL_BDC || type == ZPVISUAL_BMC) {
      depth++;
    } else if (type == ZPVISUAL_EMC) {
      if (depth == 1) {
        end = v;
        break;
      }
      depth--;
    }
  }
  if (end) zpPageUnlinkVisual(page, end);
  zpPageUnlinkVisual(page, start);
}

void zpPageRemoveEmptyMarks(ZPPage* page) {
  if (!page) return;
  ZPVisual* p = page->head->next;
  while (p) {
    ZPVisual* q = zpVisualWalkNext(p);
    if (zpVisualGetType(p) == ZPVISUAL_BDC && zpVisualGetType(q) == ZPVISUAL_EMC && !zpMarkHasMCID(p)) {
      ZPVisual* before = zpVisualWalkPrev(p);
      if (before == page->head) before = nullptr;
      zpPageUnlinkVisual(page, q);
      zpPageUnlinkVisual(page, p);
      // Going back one visual lets a pair that enclosed this one be seen as empty now. At the start
      // of the list the walk begins again from the first visual rather than stopping.
      p = before ? before : page->head->next;
      continue;
    }
    if (q && isChangeIdSpan(p) && isChangeIdSpan(q)) {
      zpPageRemoveChangeIdTag(page, p);
      p = q;
      continue;
    }
    if (zpVisualIsUnpaintedPath(p)) {
      for (ZPVisual* n = zpVisualGetNext(p); n && zpVisualIsUnpaintedPath(n); n = zpVisualGetNext(p))
        zpPageUnlinkVisual(page, n);
    }
    p = zpVisualWalkNext(p);
  }
  dvkErrorClear();
}

ZPVisual* zpClipGroupSimplify(ZPPage* page, ZPVisual* clipPath) {
  if (!page || !clipPath) return nullptr;
  ZPVisual* group = zpVisualGetParent(clipPath);
  if (!isGroupOfKind(group, ZPGROUP_CLIP)) return nullptr;
  bool rectangle = zpVisualGetType(clipPath) == ZPVISUAL_PATH && zpPathIsRectangle(clipPath);
  ZPRect box = zpVisualGetBBox(clipPath);
  // A picture must stand a point clear of the edges: readers fill its edge pixels whole and the
  // clip's in part, so a clip that fits the picture still cuts the pixels along its edges.
  ZPRect inset = box;
  inset.left += 1;
  inset.right -= 1;
  inset.top -= 1;
  inset.bottom += 1;
  bool cuts = false;
  ZPVisual* v = zpVisualGetNext(clipPath);
  while (v) {
    if (isGroupOfKind(v, ZPGROUP_CLIP)) {
      ZPVisual* inner = zpGroupGetFirstChild(v);
      ZPVisual* next = zpVisualGetNext(v);
      ZPVisual* resumed = inner ? zpClipGroupSimplify(page, inner) : nullptr;
      if (resumed) {
        // The nested clip dissolved: its children now stand here and are judged like the others.
        v = resumed;
        continue;
      }
      if (rectangle && !rectWithin(zpVisualGetBBox(v), box)) cuts = true;
      v = next;
      continue;
    }
    if (rectangle && zpVisualIsSelectable(v) && !rectWithin(zpVisualGetBBox(v), zpVisualIsImage(v) ? inset : box))
      cuts = true;
    v = zpVisualGetNext(v);
  }
  if (!rectangle || cuts) return nullptr;
  ZPVisual* rest = zpVisualGetNext(clipPath);
  ZPVisual* after = zpVisualGetNext(group);
  zpPageUnlinkVisual(page, clipPath);  // dissolves the group
  return rest ? rest : after;
}

void zpPageRemoveEmptyClips(ZPPage* page) {
  if (!page) return;
  ZPVisual* v = page->head->next;
  while (v) {
    ZPVisual* next = zpVisualGetNext(v);
    if (isGroupOfKind(v, ZPGROUP_CLIP)) {
      ZPVisual* clip = zpGroupGetFirstChild(v);
      if (!clip) {
        zpPageUnlinkVisual(page, v);
      } else if (ZPVisual* resumed = zpClipGroupSimplify(page, clip)) {
        v = resumed;
        continue;
      }
    } else if (isGroupOfKind(v, ZPGROUP_SELECT) && reinterpret_cast<ZPGroup*>(v)->clippedImage &&
               isGroupOfKind(zpGroupGetFirstChild(v), ZPGROUP_CLIP)) {
      // A clipped image stands in a Select wrapper made while parsing; a clip that cuts nothing
      // goes, and the wrapper with it, so the image is judged like any other clipped visual.
      ZPVisual* clip = zpGroupGetFirstChild(zpGroupGetFirstChild(v));
      if (clip && zpClipGroupSimplify(page, clip)) {
        ZPVisual* resumed = zpGroupGetFirstChild(v);
        zpGroupDissolve(v);
        if (page->lastVisual == v) zpPageUpdateLastVisual(page);
        v = resumed ? resumed : next;
        continue;
      }
    }
    v = next;
  }
  dvkErrorClear();
}

namespace {

std::atomic<ZPTextOutlineBoundsFn> outlineBoundsHook{nullptr};

// The visual after v's subtree in a depth-first walk.
ZPVisual* afterSubtree(ZPVisual* v) { return v->next ? v->next : zpVisualNextUp(v); }

}  // namespace

void zpTextOutlineBoundsInstallHook(ZPTextOutlineBoundsFn fn) { outlineBoundsHook.store(fn, std::memory_order_release); }

int zpTextOutlineBounds(ZPPage* page, ZPVisual* first, ZPVisual* stop, ZPRect* out, int* found) {
  (void)page;  // the outlines are placed by the text visuals' own page points
  if (out) *out = ZPRect{};
  if (found) *found = 0;
  // A run without text has no character and so no outline.
  if (!zpVisualRunHasText(first, stop)) return 0;
  ZPTextOutlineBoundsFn bounds = outlineBoundsHook.load(std::memory_order_acquire);
  if (!bounds) return (DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "zpTextOutlineBounds: no glyph outlines"), DVK_ERR_NOT_AVAILABLE);
  // Each outline is made and dropped in turn: one glyph's path fits the first block.
  std::unique_ptr<DVKChain, void (*)(DVKChain*)> scratch(dvkChainCreate(5120), dvkChainFree);
  if (!scratch) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  ZPRect all{};
  int any = 0;
  for (ZPVisual* top = first; top && top != stop; top = top->next) {
    ZPVisual* end = afterSubtree(top);
    for (ZPVisual* v = top; v && v != end; v = zpVisualWalkNext(v)) {
      if (v->type != ZPVISUAL_TEXT) continue;
      ZPRect box{};
      int has = 0;
      if (int rc = bounds(v, scratch.get(), &box, &has)) return rc;
      if (!has) continue;
      if (any) dvkRectUnion(&all, &all, &box);
      else all = box;
      any = 1;
    }
  }
  if (out) *out = all;
  if (found) *found = any;
  return 0;
}

namespace {

bool isTextOrMark(ZPVisual* v) { return zpVisualGetType(v) == ZPVISUAL_TEXT || zpVisualIsMark(v); }

int dropTextClipsIn(ZPPage* page, ZPVisual* first) {
  int changed = 0;
  ZPVisual* v = first;
  while (v) {
    ZPVisual* next = zpVisualGetNext(v);
    if (!zpVisualIsGroup(v)) {
      v = next;
      continue;
    }
    ZPVisual* clip = zpGroupGetFirstChild(v);
    ZPVisual* unpainted = zpVisualGetNext(clip);
    bool qualifies = isGroupOfKind(v, ZPGROUP_CLIP) && zpVisualIsClipOnlyPath(clip) && zpVisualIsUnpaintedPath(unpainted);
    if (!qualifies) {
      changed |= dropTextClipsIn(page, zpGroupGetFirstChild(v));
      v = next;
      continue;
    }
    ZPVisual* rest = zpVisualGetNext(unpainted);
    if (!rest) {
      zpPageUnlinkVisual(page, v);
      changed = 1;
      v = next;
      continue;
    }
    bool onlyText = true;
    for (ZPVisual* c = rest; c && onlyText; c = zpVisualGetNext(c)) onlyText = isTextOrMark(c);
    if (!onlyText) {
      changed |= dropTextClipsIn(page, rest);
      v = next;
      continue;
    }
    if (!zpPathIsRectangle(clip)) {
      v = next;
      continue;
    }
    ZPRect bounds{};
    int found = 0;
    if (zpTextOutlineBounds(page, rest, nullptr, &bounds, &found) != 0) {
      dvkErrorClear();
      v = next;
      continue;
    }
    bool inside = !found;
    if (found) {
      ZPRect box = zpVisualGetBBox(clip);
      ZPRect cut{};
      float area = dvkRectArea(&bounds);
      float within = dvkRectIntersect(&cut, &bounds, &box) ? dvkRectArea(&cut) : 0.0f;
      inside = area <= 0.0f || within > 0.95f * area;
    }
    if (inside) {
      zpPageMoveVisualsAfter(page, v, rest, zpVisualGetLast(rest));
      zpPageUnlinkVisual(page, v);
      changed = 1;
    }
    v = next;
  }
  return changed;
}

}  // namespace

int zpPageDropTextClips(ZPPage* page) {
  if (!page) return 0;
  int changed = dropTextClipsIn(page, page->head->next);
  dvkErrorClear();
  return changed;
}

void zpPageDropAllTextClips(ZPPage* page) {
  // Each change removes a group, so the passes end.
  while (zpPageDropTextClips(page)) {
  }
}

// ---- Text and galley compaction ----------------------------------------------------------------

int zpPageCompactTextVisuals(ZPPage* page) {
  if (!page) return 0;
  ZPVisual* v = page->head->next;
  while (v) {
    ZPVisual* next = zpVisualWalkNext(v);
    if (ZPText* t = zpVisualAsText(v)) {
      bool empty = zpTextIsSpecialFontChar(v);
      // A run divided into pieces keeps its characters: the pieces count their places in it. Its
      // deleted characters write nothing either way.
      if (!empty && t->chars && !t->nextPiece) {
        uint64_t kept = 0;
        for (uint64_t i = 0; i < t->chars->count; i++)
          if (t->chars->chars[i].code != ZPTEXT_BLANK) t->chars->chars[kept++] = t->chars->chars[i];
        t->chars->count = kept;
      }
      if (empty || !t->chars || t->chars->count == 0) zpPageUnlinkVisual(page, v);
    }
    v = next;
  }
  return 0;
}

// ---- Extra streams -----------------------------------------------------------------------------

ZPVisual* zpPageParseStreamToVisuals(ZPPage* page, ZPStream* stream, DVKChain* pool, const ZPMatrix* matrix,
                                     const ZPGState* gstate) {
  if (!page || !stream || !pool || !matrix) return nullptr;
  if (!page->parsed) {
    DVKERR(DVK_ERR_PARSING, "%s", zpGStrTr("Page has not yet been parsed"));
    return nullptr;
  }
  ZPVisual* savedFirst = page->head->next;
  ZPVisual* savedLast = page->lastVisual;
  DVKChain* savedPool = page->visPool;
  int32_t savedDepth = page->run->gstateDepth;
  // The current graphics state is large; it is put back whole so that the page is as before.
  auto* savedState = static_cast<ZPGState*>(malloc(sizeof(ZPGState)));
  if (!savedState) {
    DVKERR(DVK_ERR_NO_MEMORY, "%s", "zpPageParseStreamToVisuals");
    return nullptr;
  }
  *savedState = page->run->gstate;
  // The path under construction and the ExtGState cache of the run are made in the caller's pool:
  // the run gets records of its own, so that a path it leaves unpainted or a cache array it grows
  // never reaches the page's records, which outlive that pool.
  ZPPathWork* savedPathWork = page->run->pathWork;
  ZPExtGStateCache* savedGStateWork = page->run->gstateWork;
  page->run->pathWork = nullptr;
  page->run->gstateWork = nullptr;

  page->visPool = pool;
  zpParseContextSetPool(page->parseContext, pool);
  ZPVisual* chain = nullptr;
  if (zpPageResetVisList(page, 0) == 0) {
    ZPMatrix ctm;
    zpMatrixConcat(&ctm, matrix, &page->run->gstate.ctm);
    if (gstate) page->run->gstate = *gstate;
    page->run->gstate.ctm = ctm;
    page->head->next = nullptr;
    page->lastVisual = page->head;
    bool ok = zpStreamReset(stream) == 0;
    if (ok) {
      ok = zpGStatePush(page) == 0;
      if (ok) {
        ok = zpPageExecStream(page, stream) == 0;
        if (zpGStateRestore(page) != 0) ok = false;
        zpPageCloseOpenGroups(page);
      } else {
        zpStreamReleaseFeeds(stream);
      }
    }
    chain = ok ? page->head->next : nullptr;
    if (chain) zpVisualSetPrev(chain, nullptr);
    zpGStateForgetClips(page, pool);
  }
  page->head->next = savedFirst;
  page->lastVisual = savedLast;
  page->visPool = savedPool;
  zpParseContextSetPool(page->parseContext, savedPool);
  // Working records the run made for the page came from the caller's pool: the page must not
  // keep them, and that pool must not clear the page's slots after the page is gone.
  if (pool != savedPool) {
    dvkChainForgetClearPointersIn(pool, page, sizeof(ZPPage));
    dvkChainForgetClearPointersIn(pool, page->run, sizeof(ZPContentState));
  }
  page->run->pathWork = savedPathWork;
  page->run->gstateWork = savedGStateWork;
  page->run->gstate = *savedState;
  page->run->gstateDepth = savedDepth;
  page->run->groupTop = -1;
  free(savedState);
  return chain;
}

// ---- Keeping edited pages consistent -----------------------------------------------------------

namespace {


}  // namespace

// ---- Page display-list operations that save undo records or reach other subsystems -----------

int zpPageDeleteVisualWithUndo(ZPPage* page, ZPVisual* v) {
  if (!page || !v) return 0;
  ZPSelect* select = page->doc ? page->doc->select : nullptr;
  int rc = zpSelectUndoStatus(zpDocUndoSaveRemove(select, v, page->index, zpGStrTr("Delete"), 0));
  if (rc) return rc;
  zpPageDeleteVisual(page, v);
  return 0;
}

int zpPageRemoveVisualWithTextUndo(ZPPage* page, ZPVisual* v) {
  if (!page || !v) return 0;
  ZPSelect* select = page->doc ? page->doc->select : nullptr;
  int rc = zpSelectUndoStatus(zpDocUndoSaveText(select, v, nullptr, 0, 32778, page->index));
  if (rc) return rc;
  zpPageUnlinkVisual(page, v);
  return 0;
}

void zpPageWriteCharIdMark(ZPPage* page, uint16_t cid, FILE* file) {
  if (!page || !file) return;
  fprintf(file, zpGStrTr("\n/%s <</%s %d>> DP\n"), "DravikCID", "CI", static_cast<int>(cid));
  page->run->currentCharId = cid;
}

namespace {

// Wraps the images of a list; *first follows a wrapped first visual. 0 or the first failure's code.
int multiplyImages(ZPPage* page, ZPVisual* v, ZPVisual** first) {
  for (ZPVisual* x = v; x;) {
    ZPVisual* next = zpVisualGetNext(x);
    if (zpVisualIsImage(x)) {
      ZPVisual* wrapped = zpPageCreateTransparencyGroup(page, x, x, 1.0f, 1, 0);
      if (!wrapped) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
      if (first && x == *first) *first = wrapped;
    } else if (zpVisualIsGroup(x)) {
      uint8_t kind = zpGroupGetKind(x);
      if (kind == ZPGROUP_SELECT || kind == ZPGROUP_CLIP || kind == ZPGROUP_FORM || kind == ZPGROUP_BORDER ||
          kind == ZPGROUP_SIGNATURE) {
        if (int rc = multiplyImages(page, zpGroupGetFirstChild(x), nullptr)) return rc;
      }
    }
    x = next;
  }
  return 0;
}

}  // namespace

ZPVisual* zpVisualListMultiplyImages(ZPPage* page, ZPVisual* v) {
  ZPVisual* first = v;
  multiplyImages(page, v, &first);
  return first;
}
