// Arranging the selection: z-order, clipping masks, grouping, layers and deleting.
#include "edit/zpselect_arrange.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <utility>
#include <vector>

#include "content/zpgroup.h"
#include "content/zppagecontent.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_arrange.h"
#include "content/zpvisual_geom.h"
#include "content/zpvisual_transform.h"
#include "document/zpdocapi.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "document/zppage_internal.h"
#include "text/zpgalleywalk.h"
#include "text/zptline.h"
#include "edit/zpselect.h"
#include "pdf/zpsettings.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo.h"
#include "edit/zpselectundo_objects.h"
#include "runtime/diag.h"
#include "runtime/dvkbuffer.h"
#include "runtime/gstr.h"
#include "runtime/ichar.h"
#include "runtime/quad.h"
#include "content/zpdoccontent.h"

namespace {

// Deeper nesting than the page's group stack allows cannot come from a page.
constexpr int kMaxDepth = ZP_GROUP_STACK_SIZE;

// The visual a z-order step moves: a clipping path moves with its Clip group; NULL when that clip
// is at top level (nothing moves).
ZPVisual* zOrderSubject(ZPVisual* v) {
  if (!zpVisualIsClipPath(v)) return v;
  ZPVisual* parent = zpVisualGetParent(v);
  return parent && zpGroupIsClip(parent) ? parent : nullptr;
}

void addRect(ZPRect* out, ZPRect box) {
  if (!out) return;
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.bottom > box.top) std::swap(box.bottom, box.top);
  dvkRectUnionNonEmpty(out, out, &box);
}

void addBox(ZPRect* out, ZPVisual* v) {
  if (v) addRect(out, zpVisualGetBBox(v));
}

int32_t pageNumOf(ZPPage* page) { return page ? page->index : -1; }

// The Clip group whose clipping path v is; NULL otherwise.
ZPVisual* clipGroupOf(ZPVisual* v) {
  if (!zpVisualIsClipPath(v)) return nullptr;
  ZPVisual* parent = zpVisualGetParent(v);
  return parent && zpGroupIsClip(parent) && zpGroupGetFirstChild(parent) == v ? parent : nullptr;
}

ZPVisual* topmostAncestor(ZPVisual* v) {
  ZPVisual* top = v;
  int n = 0;
  for (ZPVisual* p = zpVisualGetParent(v); p && n < kMaxDepth; p = zpVisualGetParent(p), n++) top = p;
  return top;
}

// Undo records need a selection: without one the edit is made unrecorded. 0 or the recorder's
// error (none while the undo stack is not in this version).
template <typename Call>
int record(ZPSelect* select, Call call) {
  return select ? zpSelectUndoStatus(call()) : 0;
}

// A move only relocates visuals: galleys inside a moved group stay in their text flow.
struct NoGalleyDetach {
  ZPPage* page;
  int32_t saved;
  explicit NoGalleyDetach(ZPPage* p) : page(p), saved(p ? zpPageGetGroupUnlink(p) : 0) {
    if (page) zpPageSetGroupUnlink(page, 0);
  }
  ~NoGalleyDetach() {
    if (page) zpPageSetGroupUnlink(page, saved);
  }
  NoGalleyDetach(const NoGalleyDetach&) = delete;
  NoGalleyDetach& operator=(const NoGalleyDetach&) = delete;
};

// The loaded page of the selection's document, or NULL with *rc the look-up's error.
ZPPage* loadedPage(ZPSelect* select, int32_t pageNum, int* rc) {
  *rc = 0;
  if (!select || !select->doc) return nullptr;
  ZPPage* page = zpDocGetLoadedPage(select->doc, pageNum);
  if (!page) *rc = dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  return page;
}

// Sorts the selection's slots into display order; the non-null ones.
std::vector<ZPVisual*> sortedSlots(ZPSelect* select, ZPPage* page) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  zpPageSortVisuals(page, slots, n);
  return zpSelectHeldVisuals(select);
}

void finishEdit(ZPPage* page) {
  zpPageUpdateLastVisual(page);
  zpPageNumberVisuals(page);
  zpPageSetEdited(page);
}

// Takes v out of its list with an undo record under label, relocating it (galleys stay in their
// flow). 0 or the recorder's error.
int unlinkForMove(ZPSelect* select, ZPPage* page, ZPVisual* v, const char* label) {
  if (int rc = record(select, [&] { return zpSelectUndoSaveRemove(select, v, pageNumOf(page), label, 0); })) return rc;
  NoGalleyDetach hold(page);
  // The forms it leaves are written again without it.
  zpFormMarkModified(page, v);
  zpPageUnlinkVisual(page, v);
  zpVisualUnlinkBoth(v);
  return 0;
}

// Runs the work that takes a failed edit back, with the edit's error rc recorded again after it.
template <typename Work>
void keepingError(int rc, Work work) {
  char message[256];
  snprintf(message, sizeof message, "%s", dvkErrorGetMessage());
  work();
  DVKERR(rc, "%s", message);
}

// The paste record of a move that unlinkForMove took out could not be made: v leaves its new place
// and its remove record, the newest one, puts it back where it was. rc, the failure, stays recorded.
int takeBackMove(ZPSelect* select, ZPPage* page, ZPVisual* v, int rc) {
  ZPUndoRecord* top = zpSelectUndoPeek(select);
  if (!rc || !top || top->type != ZPUNDO_REMOVE || top->visual != v) return rc;
  keepingError(rc, [&] {
    ZPVisual* parent = zpVisualGetParent(v);
    zpPageUnlinkVisual(page, v);
    zpVisualUnlinkBoth(v);
    if (parent && zpGroupGetFirstChild(parent)) zpGroupComputeQuad(parent, 0);
    zpUndoInfoFree(zpSelectUndoRun(select));
    if (ZPVisual* home = zpVisualGetParent(v)) zpGroupComputeQuad(home, 0);
    finishEdit(page);
  });
  return rc;
}

// ---- Moving runs of the selection ---------------------------------------------------------------
// The selected visuals, in display order, as they are rebuilt into one run: a clipping path with
// its whole Clip group, so that what it clips stays clipped; a visual inside a selected group moves
// with the group. Each node is a visual to move, or a Clip group to make afresh around the nodes
// that lie inside it.
struct Node {
  ZPVisual* visual = nullptr;  // moved as it is
  ZPVisual* clip = nullptr;    // a fresh shell of this Clip group holds children
  std::vector<Node> children;
};

// Every member of the Clip group g in display order, nested Clip groups opened.
void clipMembers(ZPVisual* g, std::vector<ZPVisual*>& out, int depth) {
  if (depth > kMaxDepth) return;
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = zpVisualGetNext(c)) {
    if (zpGroupIsClip(c) && zpVisualIsClipPath(zpGroupGetFirstChild(c)))
      clipMembers(c, out, depth + 1);
    else
      out.push_back(c);
  }
}

// The selected visuals that move: sorted, clipping paths followed by all their group's members,
// visuals inside a moving group left to it, each once.
std::vector<ZPVisual*> movingEntries(const std::vector<ZPVisual*>& sorted) {
  std::unordered_set<ZPVisual*> selected(sorted.begin(), sorted.end());
  std::unordered_set<ZPVisual*> taken;
  std::vector<ZPVisual*> out;
  auto insideTaken = [&](ZPVisual* v) {
    int n = 0;
    for (ZPVisual* p = zpVisualGetParent(v); p && n < kMaxDepth; p = zpVisualGetParent(p), n++)
      if (!zpGroupIsClip(p) && (taken.count(p) || selected.count(p))) return true;
    return false;
  };
  for (ZPVisual* v : sorted) {
    if (taken.count(v) || insideTaken(v)) continue;
    if (ZPVisual* g = clipGroupOf(v)) {
      std::vector<ZPVisual*> members;
      clipMembers(g, members, 0);
      for (ZPVisual* m : members)
        if (taken.insert(m).second) out.push_back(m);
      continue;
    }
    taken.insert(v);
    out.push_back(v);
  }
  return out;
}

// The nodes of the entries from *index that lie inside parent (all without one), as zpVisualsCopy
// copies a run.
int planRun(const std::vector<ZPVisual*>& entries, ZPVisual* parent, size_t* index, std::vector<Node>& out, int depth) {
  if (depth > kMaxDepth) {
    DVKERR(DVK_ERR_LIMIT_CHECK, "%s", "Clip groups nested too deep");
    return DVK_ERR_LIMIT_CHECK;
  }
  while (*index < entries.size()) {
    ZPVisual* v = entries[*index];
    ZPVisual* clip = clipGroupOf(v);
    ZPVisual* unit = clip ? clip : v;
    if (parent && (unit == parent || !zpGroupContains(parent, unit))) break;
    ++*index;
    Node node;
    if (!clip) {
      node.visual = v;
      out.push_back(std::move(node));
      continue;
    }
    node.clip = clip;
    Node path;
    path.visual = v;
    node.children.push_back(std::move(path));
    if (int rc = planRun(entries, clip, index, node.children, depth + 1)) return rc;
    out.push_back(std::move(node));
  }
  return 0;
}

struct Chain {
  ZPVisual* first = nullptr;
  ZPVisual* last = nullptr;
};

void appendTo(ZPVisual* group, Chain& chain, ZPVisual* v) {
  if (chain.last) {
    zpVisualLink(chain.last, v);
  } else {
    chain.first = v;
    if (group) zpGroupSetFirstChild(group, v);
  }
  chain.last = v;
}

// Takes the planned visuals out of the page into a detached run (fresh Clip groups around the
// clipped ones); groups that lost members are collected to be measured again.
int buildRun(ZPSelect* select, ZPPage* page, std::vector<Node>& nodes, ZPVisual* group, Chain& chain, const char* label,
             std::vector<ZPVisual*>& touched) {
  for (Node& node : nodes) {
    if (node.visual) {
      if (ZPVisual* parent = zpVisualGetParent(node.visual)) touched.push_back(parent);
      if (int rc = unlinkForMove(select, page, node.visual, label)) return rc;
      appendTo(group, chain, node.visual);
      continue;
    }
    ZPVisual* shell = zpGroupCopyShell(page, node.clip);
    if (!shell) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    Chain inner;
    if (int rc = buildRun(select, page, node.children, shell, inner, label, touched)) return rc;
    zpGroupComputeQuad(shell, 0);
    appendTo(group, chain, shell);
  }
  return 0;
}

void remeasure(std::vector<ZPVisual*>& touched) {
  for (ZPVisual* g : touched)
    if (zpVisualIsLinked(g) && zpGroupGetFirstChild(g)) zpGroupComputeQuad(g, 0);
}

// The selection (sorted) taken out of the page as one detached run; empty when nothing moves.
int takeRun(ZPSelect* select, ZPPage* page, const std::vector<ZPVisual*>& entries, const char* label, Chain& run) {
  std::vector<Node> nodes;
  size_t index = 0;
  if (int rc = planRun(entries, nullptr, &index, nodes, 0)) return rc;
  std::vector<ZPVisual*> touched;
  int rc = buildRun(select, page, nodes, nullptr, run, label, touched);
  remeasure(touched);
  return rc;
}

// The last visual of the page's top-level list (the page head when it is empty).
ZPVisual* topLevelLast(ZPPage* page) {
  ZPVisual* last = zpVisualGetLast(page->head);
  return last ? last : page->head;
}

int moveToEnd(ZPSelect* select, ZPPage* page, const std::vector<ZPVisual*>& sorted, int toFront, const char* label,
              ZPRect* redraw) {
  if (redraw)
    for (ZPVisual* v : sorted) addBox(redraw, topmostAncestor(v));
  Chain run;
  int rc = takeRun(select, page, movingEntries(sorted), label, run);
  // With a selection the remove records of what was taken out put it back when the caller rolls
  // its group back; without one it goes to its end all the same, so that nothing is lost.
  if (rc && select) {
    finishEdit(page);
    return rc;
  }
  if (run.first) {
    ZPVisual* after = toFront ? topLevelLast(page) : page->head;
    zpPageMoveVisualsAfter(page, after, run.first, run.last);
    zpVisualMarkGalleysDirty(run.first, 0);
    if (!rc)
      rc = record(select, [&] {
        return zpSelectUndoSavePaste(select, pageNumOf(page), zpVisualGetPrev(run.first), zpVisualGetNext(run.last));
      });
    if (rc && select) {
      // Unrecorded, the run leaves its end again: the remove records find the page as they left it.
      ZPVisual* stop = zpVisualGetNext(run.last);
      for (ZPVisual* v = run.first; v && v != stop;) {
        ZPVisual* next = zpVisualGetNext(v);
        zpPageUnlinkVisual(page, v);
        zpVisualUnlinkBoth(v);
        v = next;
      }
    }
  }
  finishEdit(page);
  return rc;
}

// A failed moveToEnd leaves what it took out to the records of the open group: they put it back.
int rolledBack(ZPSelect* select, int rc) {
  zpSelectUndoRollBackOpenGroup(select);
  return rc;
}

// Opens the undo group, runs the step and closes the group (an empty group is dropped by the end
// mark); a failed step leaves its group to zpSelectUndoDiscardOpenGroup. With rollBack the failed
// step's records first take back what it changed, and the group it leaves is empty: for steps that
// leave the page as their records say when they fail.
template <typename Step>
int inUndoGroup(ZPSelect* select, const char* label, Step step, bool rollBack = false) {
  if (int rc = zpSelectUndoStatus(zpSelectUndoBegin(select, label))) return rc;
  int rc = step();
  if (rc) {
    if (rollBack) zpSelectUndoRollBackOpenGroup(select);
    return rc;
  }
  int end = zpSelectUndoEndMark(select);
  return end == DVK_ERR_NOT_AVAILABLE ? 0 : zpSelectUndoStatus(end);
}

}  // namespace

int zpSelectDeleteWithUndo(ZPSelect* select, int32_t pageNum, const char* label, ZPRect* out) {
  int rc = zpSelectDelete(select, pageNum, label, out);
  return rc == 1 ? 0 : rc;
}

// ---- Z-order steps ----------------------------------------------------------------------------

int zpVisualBringForwardOne(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect) {
  if (!page || !v) return 0;
  addBox(outRect, v);
  v = zOrderSubject(v);
  if (!v) return 0;
  // The next page object or Clip group of its list; the group itself when none follows.
  ZPVisual* n = zpVisualNextObject(v);
  if (!n) return 0;
  ZPVisual* left = zpVisualGetParent(v);
  if (int rc = unlinkForMove(select, page, v, zpGStrTr("bring forward"))) return rc;
  zpPageInsertVisualAfter(page, n, v);
  zpFormMarkModified(page, v);
  if (left && zpGroupGetFirstChild(left)) zpGroupComputeQuad(left, 0);
  zpVisualMarkGalleysDirty(v, 1);
  zpPageSetEdited(page);
  int rc = record(select,
                  [&] { return zpSelectUndoSavePaste(select, pageNumOf(page), zpVisualGetPrev(v), zpVisualGetNext(v)); });
  return takeBackMove(select, page, v, rc);
}

int zpVisualSendBackwardOne(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect) {
  if (!page || !v) return 0;
  addBox(outRect, v);
  v = zOrderSubject(v);
  if (!v) return 0;
  ZPVisual* p = zpVisualPrevObject(v);
  if (!p) return 0;
  ZPVisual* left = zpVisualGetParent(v);
  if (int rc = unlinkForMove(select, page, v, zpGStrTr("send backward"))) return rc;
  ZPVisual* before = zpVisualGetPrev(p);
  if (zpVisualIsGroup(before) && zpGroupGetFirstChild(before) == p) {
    zpGroupSetFirstChild(before, v);
    zpVisualLink(v, p);
  } else {
    zpPageInsertVisualAfter(page, before, v);
  }
  zpFormMarkModified(page, v);
  if (left && left != zpVisualGetParent(v) && zpGroupGetFirstChild(left)) zpGroupComputeQuad(left, 0);
  zpVisualMarkGalleysDirty(v, 1);
  zpPageSetEdited(page);
  int rc = record(select,
                  [&] { return zpSelectUndoSavePaste(select, pageNumOf(page), zpVisualGetPrev(v), zpVisualGetNext(v)); });
  return takeBackMove(select, page, v, rc);
}

// ---- The selection: steps and ends ----------------------------------------------------------------

int zpSelectBringForward(ZPSelect* select, int32_t pageNum, ZPRect* redraw) {
  int rc = 0;
  ZPPage* page = loadedPage(select, pageNum, &rc);
  if (!page) return rc;
  std::vector<ZPVisual*> sorted = sortedSlots(select, page);
  if (sorted.empty()) return 0;
  rc = inUndoGroup(select, zpGStrTr("bring forward"), [&] {
    // Frontmost first, so that no visual steps over another selected one.
    for (size_t i = sorted.size(); i-- > 0;) {
      ZPVisual* v = sorted[i];
      // A visual under a selected clipping path moves with its Clip group.
      if (zpVisualIsClippedByAny(v, sorted.data(), static_cast<int32_t>(sorted.size()))) continue;
      if (int step = zpVisualBringForwardOne(select, page, v, redraw)) return step;
    }
    return 0;
  }, true);
  finishEdit(page);
  return rc;
}

int zpSelectSendBackward(ZPSelect* select, int32_t pageNum, ZPRect* redraw) {
  int rc = 0;
  ZPPage* page = loadedPage(select, pageNum, &rc);
  if (!page) return rc;
  std::vector<ZPVisual*> sorted = sortedSlots(select, page);
  if (sorted.empty()) return 0;
  rc = inUndoGroup(select, zpGStrTr("send backward"), [&] {
    ZPVisual* movedClip = nullptr;
    for (ZPVisual* v : sorted) {
      // What a clipping path just moved clips went with its group.
      if (movedClip && zpVisualClipChainHas(v, movedClip)) continue;
      if (int step = zpVisualSendBackwardOne(select, page, v, redraw)) return step;
      if (clipGroupOf(v)) movedClip = v;
    }
    return 0;
  }, true);
  finishEdit(page);
  return rc;
}

int zpSelectMoveToEnd(ZPSelect* select, int32_t pageNum, int toFront, const char* label, ZPRect* redraw) {
  if (zpSelectCount(select) == 0) return 0;
  int rc = 0;
  ZPPage* page = loadedPage(select, pageNum, &rc);
  if (!page) return rc;
  std::vector<ZPVisual*> sorted = sortedSlots(select, page);
  if (sorted.empty()) return 0;
  return inUndoGroup(
      select, label, [&] { return moveToEnd(select, page, sorted, toFront, label, redraw); }, true);
}

int zpSelectBringToFront(ZPSelect* select, int32_t pageNum, ZPRect* redraw) {
  return zpSelectMoveToEnd(select, pageNum, 1, zpGStrTr("bring to front"), redraw);
}

int zpSelectSendToBack(ZPSelect* select, int32_t pageNum, ZPRect* redraw) {
  return zpSelectMoveToEnd(select, pageNum, 0, zpGStrTr("send to back"), redraw);
}

// ---- Clipping masks ---------------------------------------------------------------------------------

int zpSelectMakeClip(ZPSelect* select, int32_t pageNum, ZPRect* redraw) {
  int rc = 0;
  ZPPage* page = loadedPage(select, pageNum, &rc);
  if (!page) return rc;
  std::vector<ZPVisual*> sorted = sortedSlots(select, page);
  // The frontmost selected path that is not a clip already becomes the mask.
  ZPVisual* mask = nullptr;
  for (size_t i = sorted.size(); i-- > 0 && !mask;)
    if (sorted[i]->type == ZPVISUAL_PATH && !zpVisualIsClipPath(sorted[i])) mask = sorted[i];
  // Without a path there is no mask: nothing changes.
  if (!mask) return 0;
  std::vector<ZPVisual*> others;
  // A selected group around the mask stays where it is: it cannot go inside its own member.
  for (ZPVisual* v : sorted)
    if (v != mask && !zpGroupContains(v, mask)) others.push_back(v);
  const char* label = zpGStrTr("convert to clipping mask");
  ZPRect area{};
  addBox(&area, mask);
  for (ZPVisual* v : others) {
    ZPVisual* group = zpVisualGetParent(v);
    if (group && !zpGroupIsClip(group)) {
      ZPRect members{};
      zpGroupGetPaintBounds(group, &members);
      addRect(&area, members);
    } else {
      addBox(&area, v);
    }
  }
  rc = inUndoGroup(select, label, [&] {
    Chain run;
    int step = takeRun(select, page, movingEntries(others), label, run);
    if (!step) step = record(select, [&] { return zpSelectUndoSaveMakeClip(select, pageNumOf(page), mask); });
    int wrapped = zpPageWrapInClipGroup(page, mask);
    if (run.first) {
      // Inside the new Clip group right after its clipping path (or in the mask's old place when
      // wrapping failed): what was taken out is never lost.
      zpPageMoveVisualsAfter(page, mask, run.first, run.last);
      zpVisualMarkGalleysDirty(run.first, 0);
      if (!step && !wrapped)
        step = record(select,
                      [&] { return zpSelectUndoSavePaste(select, pageNumOf(page), mask, zpVisualGetNext(run.last)); });
    }
    if (ZPVisual* g = clipGroupOf(mask)) zpGroupComputeQuad(g, 0);
    zpFormMarkModified(page, mask);
    return step ? step : wrapped;
  });
  finishEdit(page);
  addRect(redraw, area);
  return rc;
}

int zpSelectReleaseClip(ZPSelect* select, int32_t pageNum, ZPRect* redraw) {
  if (redraw) *redraw = ZPRect{};
  int rc = 0;
  ZPPage* page = loadedPage(select, pageNum, &rc);
  if (!page) {
    dvkErrorClear();
    return 0;
  }
  std::vector<ZPVisual*> sorted = sortedSlots(select, page);
  if (sorted.empty()) return 0;
  rc = inUndoGroup(select, zpGStrTr("convert from clipping mask"), [&] {
    for (ZPVisual* v : sorted) {
      ZPVisual* g = clipGroupOf(v);
      if (!g) {
        addBox(redraw, v);
        continue;
      }
      for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = zpVisualGetNext(c)) addBox(redraw, c);
      if (int step = record(select, [&] { return zpSelectUndoSaveUngroup(select, pageNumOf(page), v, g, 1); }))
        return step;
      zpFormMarkModified(page, g);
      zpGroupDissolve(g);
      zpPathMakePlain(v);
    }
    return 0;
  }, true);
  finishEdit(page);
  return rc;
}

int zpVisualReleaseFromClip(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* redraw, int undo) {
  if (!page || !v) return 0;
  if (!undo) select = nullptr;
  ZPVisual* unit = clipGroupOf(v) ? zpVisualGetParent(v) : v;
  ZPVisual* parent = zpVisualGetParent(unit);
  if (!parent) {
    if (!zpGroupIsTextClip(unit)) return 0;
    addBox(redraw, unit);
    ZPVisual* first = zpGroupGetFirstChild(unit);
    if (int rc = record(select, [&] { return zpSelectUndoSaveUngroup(select, pageNumOf(page), first, unit, 0); }))
      return rc;
    zpGroupDissolve(unit);
    return 0;
  }
  if (!zpGroupIsClip(parent) || zpGroupGetFirstChild(parent) == unit) return 0;
  addBox(redraw, unit);
  if (int rc = unlinkForMove(select, page, unit, zpGStrTr("remove from clip"))) return rc;
  zpPageInsertVisualAfter(page, parent, unit);
  zpFormMarkModified(page, unit);
  if (zpGroupGetFirstChild(parent)) zpGroupComputeQuad(parent, 0);
  int rc = record(select, [&] {
    return zpSelectUndoSavePaste(select, pageNumOf(page), zpVisualGetPrev(unit), zpVisualGetNext(unit));
  });
  return takeBackMove(select, page, unit, rc);
}

int zpSelectRemoveFromClip(ZPSelect* select, int32_t pageNum, ZPRect* redraw) {
  if (redraw) *redraw = ZPRect{};
  int rc = 0;
  ZPPage* page = loadedPage(select, pageNum, &rc);
  if (!page) return rc;
  std::vector<ZPVisual*> sorted = sortedSlots(select, page);
  if (sorted.empty()) return 0;
  rc = inUndoGroup(select, zpGStrTr("remove from clipping mask"), [&] {
    for (ZPVisual* v : sorted) {
      // Once for every Clip group around it.
      for (int n = 0; n < kMaxDepth; n++) {
        ZPVisual* unit = clipGroupOf(v) ? zpVisualGetParent(v) : v;
        ZPVisual* parent = zpVisualGetParent(unit);
        bool clipped =
            parent ? zpGroupIsClip(parent) && zpGroupGetFirstChild(parent) != unit : zpGroupIsTextClip(unit) != 0;
        if (!clipped) break;
        if (int step = zpVisualReleaseFromClip(select, page, v, redraw, 1)) return step;
        if (!parent) break;
      }
    }
    return 0;
  }, true);
  finishEdit(page);
  return rc;
}

int zpSelectAddToClip(ZPSelect* select, int32_t pageNum) {
  int rc = 0;
  ZPPage* page = loadedPage(select, pageNum, &rc);
  if (!page) return rc;
  std::vector<ZPVisual*> sorted = sortedSlots(select, page);
  if (sorted.size() > 2) {
    DVKERR(DVK_ERR_INVALID_DATA, "%s", zpGStrTr("You can only add a single object/group to a clip"));
    return DVK_ERR_INVALID_DATA;
  }
  ZPVisual* mask = nullptr;
  ZPVisual* object = nullptr;
  for (ZPVisual* v : sorted) {
    if (!mask && clipGroupOf(v))
      mask = v;
    else
      object = v;
  }
  if (!mask || !object) {
    DVKERR(DVK_ERR_INVALID_DATA, "%s", zpGStrTr("Select a clipping path and the object to add to it"));
    return DVK_ERR_INVALID_DATA;
  }
  if (zpVisualIsClipPath(object) && zpVisualGetNext(object)) {
    DVKERR(DVK_ERR_INVALID_DATA, "%s",
           zpGStrTr("You cannot add clip paths that are currently clipping something to a clip, group the clipped "
                    "objects first"));
    return DVK_ERR_INVALID_DATA;
  }
  ZPVisual* group = zpVisualGetParent(mask);
  ZPVisual* unit = clipGroupOf(object) ? zpVisualGetParent(object) : object;
  if (unit == group || zpGroupContains(unit, mask)) {
    DVKERR(DVK_ERR_INVALID_DATA, "%s", zpGStrTr("Select a clipping path and the object to add to it"));
    return DVK_ERR_INVALID_DATA;
  }
  const char* label = zpGStrTr("add to clipping mask");
  rc = inUndoGroup(select, label, [&] {
    ZPVisual* left = zpVisualGetParent(unit);
    if (int step = unlinkForMove(select, page, unit, label)) return step;
    zpPageInsertVisualAfter(page, zpGroupGetLastChild(group), unit);
    zpFormMarkModified(page, unit);
    if (left && zpVisualIsLinked(left) && zpGroupGetFirstChild(left)) zpGroupComputeQuad(left, 0);
    zpGroupComputeQuad(group, 0);
    int pasted = record(select, [&] {
      return zpSelectUndoSavePaste(select, pageNumOf(page), zpVisualGetPrev(unit), zpVisualGetNext(unit));
    });
    return takeBackMove(select, page, unit, pasted);
  }, true);
  finishEdit(page);
  return rc;
}

// ---- Groups and layers --------------------------------------------------------------------------

int zpPageGroupRange(ZPPage* page, ZPVisual* first, ZPVisual* last) {
  if (!page || !first || !last) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageGroupRange: no run");
    return DVK_ERR_INVALID_ARG;
  }
  // last must follow first in the same list.
  ZPVisual* v = first;
  while (v && v != last) v = zpVisualGetNext(v);
  if (!v) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "zpPageGroupRange: the run's end does not follow its start");
    return DVK_ERR_NO_SUCH_OBJECT;
  }
  ZPVisual* g = zpGroupCreate(page, ZPGROUP_SELECT, nullptr, nullptr);
  if (!g) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  g->ocMembership = first->ocMembership;
  zpGroupWrapRun(page, g, nullptr, first, last);
  zpGroupComputeQuad(g, 0);
  zpFormMarkModified(page, g);
  finishEdit(page);
  return 0;
}

int zpSelectMoveToLayer(ZPSelect* select, int32_t pageNum, ZPDict* layer, ZPRect* redraw) {
  int rc = 0;
  ZPPage* page = loadedPage(select, pageNum, &rc);
  if (!page) return rc;
  int32_t count = 0;
  dvkErrorClear();
  DVKBuffer* tops = zpSelectGetTopVisuals(select, &count);
  if (!tops) return dvkErrorCodeOr(0);
  auto** visuals = reinterpret_cast<ZPVisual**>(dvkBufferGetData(tops));
  DVKBuffer* flat = dvkBufferCreateX();
  rc = flat ? zpVisualsFlatten(visuals, count, flat) : dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  if (!rc) {
    auto n = static_cast<int32_t>(dvkBufferGetLength(flat) / static_cast<int64_t>(sizeof(ZPVisual*)));
    rc = record(select, [&] {
      return zpSelectUndoSaveLayerChange(select, pageNum, reinterpret_cast<ZPVisual**>(dvkBufferGetData(flat)), n);
    });
  }
  if (!rc) {
    for (int32_t i = 0; i < count; i++) {
      zpVisualSetLayer(visuals[i], layer);
      zpFormMarkModified(page, visuals[i]);
      addBox(redraw, visuals[i]);
    }
    zpPageSetEdited(page);
  }
  dvkBufferFree(flat);
  dvkBufferFree(tops);
  return rc;
}

int zpSelectGroup(ZPSelect* select, int32_t pageNum, ZPRect* redraw) {
  int rc = 0;
  ZPPage* page = loadedPage(select, pageNum, &rc);
  if (!page) return rc;
  if (sortedSlots(select, page).empty()) return 0;
  const char* label = zpGStrTr("group selection");
  ZPVisual* group = nullptr;
  rc = inUndoGroup(select, label, [&] {
    std::vector<ZPVisual*> sorted = sortedSlots(select, page);
    if (int step = moveToEnd(select, page, sorted, 1, label, redraw)) return rolledBack(select, step);
    if (zpDocHasLayers(select->doc))
      if (int step = zpSelectMoveToLayer(select, pageNum, sorted.front()->ocMembership, nullptr)) return step;
    sorted = sortedSlots(select, page);
    // The selection now ends the page as one run from the first one's outermost group on.
    ZPVisual* first = topmostAncestor(sorted.front());
    ZPVisual* last = zpVisualGetLast(first);
    if (int step = zpPageGroupRange(page, first, last)) return step;
    group = zpVisualGetParent(first);
    return 0;
  });
  if (group) {
    zpSelectClear(select);
    if (int add = zpSelectAppend(select, page, group)) rc = rc ? rc : add;
    zpGroupComputeQuad(group, 0);
    addBox(redraw, group);
  }
  zpPageSetEdited(page);
  return rc;
}

int zpSelectUngroup(ZPSelect* select, int32_t pageNum, ZPRect* redraw) {
  int rc = 0;
  ZPPage* page = loadedPage(select, pageNum, &rc);
  if (!page) return rc;
  if (sortedSlots(select, page).empty()) return 0;
  const char* label = zpGStrTr("ungroup selection");
  rc = inUndoGroup(select, label, [&] {
    if (int step = moveToEnd(select, page, sortedSlots(select, page), 1, label, redraw))
      return rolledBack(select, step);
    sortedSlots(select, page);
    int32_t n = 0;
    ZPVisual** slots = zpSelectGetSlots(select, &n);
    // The groups are taken first: adding members grows the slots.
    std::vector<ZPVisual*> groups;
    for (int32_t i = 0; i < n; i++)
      // A group that starts with clipping text keeps it: dissolved, its clip would reach everything
      // after it on the page.
      if (slots[i] && zpGroupIsSelectOrForm(slots[i]) && !zpGroupIsTextClip(slots[i])) groups.push_back(slots[i]);
    for (ZPVisual* g : groups) {
      // A group inside one dissolved before it is a member now; it stays whole.
      ZPVisual* first = zpGroupGetFirstChild(g);
      if (int step = record(select, [&] { return zpSelectUndoSaveUngroup(select, pageNum, first, g, 0); })) return step;
      if (zpVisualIsFormGroup(g))
        if (int step = zpFormDetachResources(page, g)) return step;
      zpFormMarkModified(page, g);
      ZPVisual* after = zpGroupDissolve(g);
      slots = zpSelectGetSlots(select, &n);
      for (int32_t i = 0; i < n; i++)
        if (slots[i] == g) {
          zpSelectRemoveSlot(select, slots, i);
          break;
        }
      if (first)
        if (int step = zpSelectAddRange(select, page, first, after)) return step;
    }
    return 0;
  });
  finishEdit(page);
  return rc;
}

// ---- Deleting -----------------------------------------------------------------------------------

int zpSelectDelete(ZPSelect* select, int32_t pageNum, const char* label, ZPRect* redraw) {
  if (redraw) *redraw = ZPRect{};
  if (zpSelectCount(select) == 0 || !select->doc) return 0;
  ZPPage* page = zpDocGetLoadedPage(select->doc, pageNum);
  if (!page) {
    dvkErrorClear();
    return 0;
  }
  std::vector<ZPVisual*> sorted = sortedSlots(select, page);
  std::unordered_set<ZPVisual*> selected(sorted.begin(), sorted.end());
  ZPRect area{};
  // Cutting text frames out of their flow adds the boxes of the flow they leave.
  ZPRect* unlinked = zpGetGalleyUnlinkArea();
  if (unlinked) *unlinked = ZPRect{};
  int rc = inUndoGroup(select, label ? label : "", [&] {
    for (ZPVisual* v : sorted) {
      // A visual inside a selected group goes with the group.
      bool inside = false;
      int depth = 0;
      for (ZPVisual* p = zpVisualGetParent(v); p && depth < kMaxDepth && !inside; p = zpVisualGetParent(p), depth++)
        inside = selected.count(p) != 0;
      if (inside) continue;
      if (int step = record(select, [&] { return zpSelectUndoSaveRemove(select, v, pageNum, label, 0); })) return step;
      if (ZPVisual* g = clipGroupOf(v)) {
        zpGroupComputeQuad(g, 0);
        addBox(&area, g);
      } else {
        addBox(&area, v);
      }
      ZPVisual* parent = zpVisualGetParent(v);
      // The galley-detach switch stays on: deleted text frames leave their text flow.
      zpFormMarkModified(page, v);
      zpPageUnlinkVisual(page, v);
      if (parent && zpVisualIsLinked(parent) && zpGroupGetFirstChild(parent)) zpGroupComputeQuad(parent, 0);
    }
    return 0;
  }, true);
  if (unlinked) dvkRectUnionNonEmpty(&area, &area, unlinked);
  ZPRect crop = page->cropBox;
  ZPRect cut{};
  if (dvkRectIntersect(&cut, &area, &crop))
    area = cut;
  else
    area = ZPRect{};
  if (redraw) *redraw = area;
  zpSelectClear(select);
  finishEdit(page);
  return rc ? rc : 1;
}

int zpSelectDeleteIChar(ZPSelect* select, int32_t pageNum, const char16_t* label, ZPRect* redraw) {
  char* text = istrtoUTF8Alloc(label);
  if (!text) {
    if (redraw) *redraw = ZPRect{};
    return 0;
  }
  int rc = zpSelectDelete(select, pageNum, text, redraw);
  free(text);
  return rc;
}

// ---- Text of a page inside rectangles ---------------------------------------------------------

void zpPageDeleteTLinesInRect(ZPPage* page, ZPSelect* select, const ZPRect* rect) {
  if (!page || !rect) return;
  forGalleys(page, [&](ZPTextGalley* g) {
    forBoxLines(g, [&](ZPTLine* line) {
      if (!dvkRectWithin(&line->box, rect, 0.0f)) return;
      for (int32_t i = line->count - 1; i >= 0; i--) {
        ZPVisual* c = line->chars ? line->chars[i] : nullptr;
        if (!c) continue;
        if (zpSelectUndoSaveRemoveWithLine(select, c, page->index, nullptr, 0, line) != 0) dvkErrorClear();
        zpPageDeleteVisual(page, c);
      }
      if (line->charBuf) dvkBufferClear(line->charBuf);
      line->chars = nullptr;
      line->count = 0;
    });
  });
}

int zpPageDeleteTextInRects(ZPPage* page, const ZPRect* rects, int32_t count, const char* text, ZPRect* out) {
  if (out) *out = ZPRect{};
  if (!page || !rects || count <= 0) return 0;
  ZPSelect* select = page->doc ? zpDocGetSelect(page->doc) : nullptr;
  zpSelectClear(select);
  if (zpSelectInRects(select, page->index, rects, count) != 0) dvkErrorClear();
  if (zpSelectDeleteWithUndo(select, page->index, text, out) != 0) dvkErrorClear();
  zpSelectClear(select);
  for (int32_t i = 0; i < count; i++) zpPageDeleteTLinesInRect(page, select, &rects[i]);
  return 0;
}
