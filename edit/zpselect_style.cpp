// Attribute changes of the object selection: paint removed or set, widths, arrow heads, hiding,
// locking, opacity, export marks of galleys and colour replacement, each recorded for undo.
#include "edit/zpselect_style.h"

#include <cstdlib>
#include <vector>

#include "annots/zparrow.h"
#include "content/zpcolour.h"
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo.h"
#include "edit/zpselectundo_objects.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "text/zptlgalley.h"

namespace {

// Bounds the recursion into nested groups and the climb through parents, so a damaged tree cannot
// run the stack out.
constexpr int kMaxDepth = ZP_GROUP_STACK_SIZE;
// Top-level lists longer than this are damaged (a loop of links); the walk stops there.
constexpr int64_t kMaxListSteps = int64_t(1) << 26;

// Gives null for a null selection, a selection without a document, and a page the document lookup
// does not return; callers test the result before opening an undo group.
ZPPage* loaded(ZPSelect* select, int32_t pageNum) {
  return select && select->doc ? zpDocGetLoadedPage(select->doc, pageNum) : nullptr;
}

int pageError() { return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT); }

// The selection's leaves, freed with the holder.
struct LeafArray {
  // The holder owns the array but not the visuals it points to. Both members have their defaults
  // before the constructor body runs, so the count is already 0 when its address is passed on.
  ZPVisual** array = nullptr;
  int32_t count = 0;
  explicit LeafArray(ZPSelect* select) { array = zpSelectGetLeafArray(select, &count); }
  ~LeafArray() { free(array); }
  // A copy would free the same array a second time.
  LeafArray(const LeafArray&) = delete;
  LeafArray& operator=(const LeafArray&) = delete;
  // The leaves after a split path that belong to it: the index of the last one, or i itself.
  int32_t skipSplit(int32_t i) const {
    // Relies on the leaves of one group lying next to each other in the array. With leaves p, a,
    // b, c, where a and b are inside p's parent and c is not, index 0 gives 2; a path without a
    // parent gives its own index.
    ZPVisual* parent = zpVisualGetParent(array[i]);
    if (!parent) return i;
    while (i + 1 < count && zpVisualIsInside(array[i + 1], parent)) i++;
    return i;
  }
};

// Opens the operation's undo group under its translated label.
int openGroup(ZPSelect* select, const char* label) { return zpSelectUndoBegin(select, zpGStrTr(label)); }

// Closes the group; an empty group has been dropped, which is no failure.
void closeGroup(ZPSelect* select) {
  zpSelectUndoEndMark(select);
  dvkErrorClear();
}

// A split path both clips and paints, so one leaf is visible paint and also the clip of the leaves
// that follow it in its group.
bool isSplit(ZPVisual* v) { return zpPathIsClipPainted(v) != 0; }

}  // namespace

// ---- Paint --------------------------------------------------------------------------------------

int zpSelectRemovePaint(ZPSelect* select, int32_t pageNum, int which) {
  if (!select) return 0;
  ZPPage* page = loaded(select, pageNum);
  if (!page) return pageError();
  // Any value other than the fill constant is taken as stroke.
  bool fill = which == ZPSELECT_PAINT_FILL;
  if (int rc = openGroup(select, fill ? "remove fill" : "remove stroke")) return rc;
  // The array is fetched once and the loop runs over it by index. Its destructor also frees it on
  // the early error returns below.
  LeafArray leaves(select);
  for (int32_t i = 0; i < leaves.count; i++) {
    ZPVisual* v = leaves.array[i];
    if (!zpVisualIsSelectable(v)) continue;
    if (fill) {
      if (zpVisualIsBorderBackground(v)) continue;
      // A path that clips and fills keeps its clip: what its group holds is the clipped content,
      // which stays as it is.
      int32_t last = isSplit(v) ? leaves.skipSplit(i) : i;
      // The record comes before the removal, while the visual still has the fill that undo must
      // bring back.
      if (int rc = zpSelectUndoSaveRemoveColour(select, pageNum, v, ZPUNDO_REMOVE_FILL)) return rc;
      zpVisualRemoveFill(v);
      // The loop's own increment then moves to the first leaf behind the clipped content. If the
      // split path is leaf 0 and its content ends at leaf 2, the next one handled is leaf 3.
      i = last;
    } else {
      if (zpVisualIsBorderFrame(v)) continue;
      if (int rc = zpSelectUndoSaveRemoveColour(select, pageNum, v, ZPUNDO_REMOVE_STROKE)) return rc;
      zpVisualRemoveStroke(v);
    }
  }
  closeGroup(select);
  zpPageSetEdited(page);
  return 0;
}

int zpSelectRemoveFill(ZPSelect* select, int32_t pageNum) {
  int paint = zpSelectHasPaint(select, pageNum);
  // Only 1 goes on. Any other result is handed back as it is, so 0 means success with nothing to
  // do and an error code reaches the caller.
  if (paint != 1) return paint;
  return zpSelectRemovePaint(select, pageNum, ZPSELECT_PAINT_FILL);
}

int zpSelectRemoveStroke(ZPSelect* select, int32_t pageNum) {
  // There is no paint test first: when no leaf qualifies, the group stays empty and is dropped as
  // it closes.
  return zpSelectRemovePaint(select, pageNum, ZPSELECT_PAINT_STROKE);
}

int zpSelectSetColour(ZPSelect* select, const ZPColour* colour, int32_t pageNum, int which, int keepSpace) {
  if (!select || !colour) return 0;
  int paint = zpSelectHasPaint(select, pageNum);
  if (paint != 1) return paint;
  ZPPage* page = loaded(select, pageNum);
  LeafArray leaves(select);
  for (int32_t i = 0; i < leaves.count; i++) {
    ZPVisual* v = leaves.array[i];
    if (!zpVisualIsSelectable(v) || zpVisualIsBorderFrame(v) || zpVisualIsBorderBackground(v)) continue;
    bool split = isSplit(v);
    // For fill and stroke alike, the colour goes to the split path itself and the content it clips
    // is passed over.
    int32_t last = split ? leaves.skipSplit(i) : i;
    if (which == ZPSELECT_PAINT_FILL) {
      if (int rc = zpSelectUndoSaveColour(select, pageNum, v, ZPUNDO_FILL_COLOUR, split ? 0 : 1)) return rc;
      if (int rc = zpVisualChangeFillColour(page, v, colour, 2, keepSpace)) return rc;
    } else {
      if (int rc = zpSelectUndoSaveColour(select, pageNum, v, ZPUNDO_STROKE_COLOUR, 1)) return rc;
      if (int rc = zpVisualChangeStrokeColour(page, v, colour, keepSpace)) return rc;
    }
    i = last;
  }
  zpPageSetEdited(page);
  return 0;
}

// ---- Arrows and widths --------------------------------------------------------------------------

int zpSelectSetArrows(ZPSelect* select, int32_t pageNum, int32_t start, int32_t end) {
  if (!select) return 0;
  ZPPage* page = loaded(select, pageNum);
  if (!page) return pageError();
  if (int rc = openGroup(select, "change line arrows")) return rc;
  LeafArray leaves(select);
  for (int32_t i = 0; i < leaves.count; i++) {
    ZPVisual* v = leaves.array[i];
    // Arrow heads are paths too and can turn up among the leaves; without the last test they would
    // be given heads of their own.
    if (v->type != ZPVISUAL_PATH || !zpVisualIsSelectable(v) || !zpVisualIsStroked(v) || zpVisualIsClipPath(v) ||
        zpPathIsArrowHead(v))
      continue;
    // The present kinds are read before the change because the undo record is built from them.
    int oldStart = 0, oldEnd = 0;
    zpPathGetArrowEnds(v, &oldStart, &oldEnd);
    if (int rc = zpSelectUndoSaveArrows(select, pageNum, v, oldStart, oldEnd)) return rc;
    // Must be read before the heads are set, since that call can create the Arrows group. A path
    // that had no group before and has one afterwards is swapped in the selection; a path that
    // already had one leaves the selection alone.
    bool wrapped = zpPathGetArrowGroup(v) != nullptr;
    if (int rc = zpPathSetArrowHeads(page, v, start, end)) return rc;
    // A new Arrows group takes the line's place in the selection.
    if (ZPVisual* group = zpPathGetArrowGroup(v); group && !wrapped) zpSelectReplaceVisual(select->doc, v, group);
  }
  closeGroup(select);
  zpPageSetEdited(page);
  return 0;
}

int zpSelectApplyLineWidth(ZPSelect* select, float width, int32_t pageNum) {
  if (!select) return 0;
  ZPPage* page = loaded(select, pageNum);
  if (!page) return pageError();
  if (int rc = openGroup(select, "change line width")) return rc;
  LeafArray leaves(select);
  for (int32_t i = 0; i < leaves.count; i++) {
    ZPVisual* v = leaves.array[i];
    // Either kind of paint is enough, so a path that is filled but not stroked also takes the
    // width.
    if (zpVisualGetGuideFlags(v) || !(zpVisualIsFilled(v) || zpVisualIsStroked(v))) continue;
    int32_t last = isSplit(v) ? leaves.skipSplit(i) : i;
    if (int rc = zpSelectUndoSaveLineWidth(select, pageNum, v)) return rc;
    if (int rc = zpVisualSetLineWidth(page, v, width, width)) return rc;
    i = last;
  }
  closeGroup(select);
  zpPageSetEdited(page);
  return 0;
}

int zpSelectSetLineWidth(ZPSelect* select, float width, int32_t pageNum) {
  int paint = zpSelectHasPaint(select, pageNum);
  if (paint != 1) return paint;
  return zpSelectApplyLineWidth(select, width, pageNum);
}

// ---- Hiding and locking -------------------------------------------------------------------------

int zpSelectHide(ZPSelect* select, int32_t pageNum) {
  if (!select) return 0;
  ZPPage* page = loaded(select, pageNum);
  if (!page) return pageError();
  if (int rc = openGroup(select, "hide selection")) return rc;
  // Works on the objects the selection holds, not on their leaves, so a selected group is recorded
  // and hidden as one object.
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    if (!zpVisualIsSelectable(v)) continue;
    if (int rc = zpSelectUndoSaveHide(select, pageNum, v)) return rc;
    zpVisualSetHidden(v, 1);
  }
  closeGroup(select);
  zpPageSetEdited(page);
  return 0;
}

namespace {

// Shows the hidden members of a Clip group (and of Clip groups in it); false on a failed record.
int showHidden(ZPSelect* select, int32_t pageNum, ZPVisual* v, int depth, bool* changed) {
  for (; v; v = v->next) {
    // A hidden object is shown as a whole and not searched further; the search goes down only
    // through Clip groups that do not take this branch.
    if (zpVisualIsSelectable(v) && v->hidden) {
      if (int rc = zpSelectUndoSaveShow(select, pageNum, v)) return rc;
      zpVisualSetHidden(v, 0);
      *changed = true;
    } else if (zpVisualIsGroup(v) && zpGroupIsClip(v) && depth < kMaxDepth) {
      if (int rc = showHidden(select, pageNum, zpGroupGetFirstChild(v), depth + 1, changed)) return rc;
    }
  }
  // Zero means the whole list was walked; a failed record has already returned its nonzero code,
  // which also ends the walks above it.
  return 0;
}

bool inSignature(ZPVisual* v) {
  // The climb starts at the visual itself, so a Signature group counts as inside a signature just
  // like its members.
  for (int depth = 0; v && depth < kMaxDepth; v = zpVisualGetParent(v), depth++)
    if (zpVisualIsGroup(v) && zpGroupGetKind(v) == ZPGROUP_SIGNATURE) return true;
  return false;
}

// Records and selects the locked members of a Clip group at any depth through Clip groups.
void unlockMembers(ZPSelect* select, ZPPage* page, int32_t pageNum, ZPVisual* v, int depth) {
  // The lock flag is only read here, not cleared. Recursion takes in the members of a Clip group
  // whether or not that group was locked itself.
  for (; v; v = v->next) {
    if (zpVisualIsLocked(v) && zpVisualIsSelectable(v) && !inSignature(v)) {
      // An object whose record failed is not selected; the error is cleared and the walk goes on.
      if (zpSelectUndoSaveUnlock(select, pageNum, v) == 0) zpSelectAppend(select, page, v);
      dvkErrorClear();
    }
    if (zpVisualIsGroup(v) && zpGroupIsClip(v) && depth < kMaxDepth)
      unlockMembers(select, page, pageNum, zpGroupGetFirstChild(v), depth + 1);
  }
}

}  // namespace

int zpPageShowAll(ZPSelect* select, int32_t pageNum) {
  if (!select) return 0;
  ZPPage* page = loaded(select, pageNum);
  if (!page) return pageError();
  if (int rc = openGroup(select, "show all")) return rc;
  bool changed = false;
  // The walk begins behind the head node, which is not itself examined. Depth 0 stands for the
  // page's top level.
  if (int rc = showHidden(select, pageNum, page->head->next, 0, &changed)) return rc;
  closeGroup(select);
  // With nothing hidden the page is not marked, and the empty undo group is dropped.
  if (changed) zpPageSetEdited(page);
  return 0;
}

int zpSelectLock(ZPSelect* select, int32_t pageNum) {
  if (!select) return 0;
  ZPPage* page = loaded(select, pageNum);
  if (!page) {
    dvkErrorClear();
    return 0;
  }
  if (openGroup(select, "lock selection") == 0) {
    for (ZPVisual* v : zpSelectHeldVisuals(select)) {
      // The result is ignored on purpose of the contract that locking returns 0: an object is
      // locked even if its record failed, and the error is cleared so it does not leak to the
      // caller.
      zpSelectUndoSaveLock(select, pageNum, v);
      dvkErrorClear();
      zpVisualSetLocked(v, 1);
    }
    closeGroup(select);
  }
  dvkErrorClear();
  // Has to follow the loop, which reads the held objects that this call drops.
  zpSelectClear(select);
  zpPageSetEdited(page);
  return 0;
}

int zpSelectUnlockVisual(ZPSelect* select, ZPPage* page, ZPVisual* visual) {
  if (!select || !page || !visual) return 0;
  zpVisualSetLocked(visual, 0);
  zpSelectClear(select);
  zpSelectAddVisual(select, page, visual);
  // No group is opened here; the one record is added directly, and the page is marked only if that
  // succeeded.
  if (zpSelectUndoSaveUnlock(select, zpPageGetIndex(page), visual) == 0) zpPageSetEdited(page);
  dvkErrorClear();
  return 0;
}

int zpPageUnlockAll(ZPSelect* select, ZPPage* page) {
  if (!select || !page) return 0;
  int32_t pageNum = zpPageGetIndex(page);
  // Clearing first means the selection ends up with just the objects found locked in the walk
  // below.
  zpSelectClear(select);
  // Unlocking goes ahead even if no group could be opened; the flag makes sure that only a group
  // opened here is closed.
  bool began = openGroup(select, "unlock all") == 0;
  int64_t steps = 0;
  for (ZPVisual* v = page->head->next; v && steps < kMaxListSteps; v = v->next, steps++) {
    if (zpVisualIsLocked(v) && zpVisualIsSelectable(v) && !inSignature(v)) {
      if (zpSelectUndoSaveUnlock(select, pageNum, v) == 0) zpSelectAppend(select, page, v);
      dvkErrorClear();
    }
    // Runs before the flag of the top-level object is cleared, so the lock tests inside see the
    // state as it was. Depth starts at 1 because the page list is level 0.
    if (zpVisualIsGroup(v) && zpGroupIsClip(v)) unlockMembers(select, page, pageNum, zpGroupGetFirstChild(v), 1);
    // An appearance of a signature stays locked.
    if (!inSignature(v)) zpVisualSetLocked(v, 0);
  }
  if (began) closeGroup(select);
  dvkErrorClear();
  zpPageSetEdited(page);
  return 0;
}

// ---- Opacity and export marks -------------------------------------------------------------------

int zpSelectSetOpacity(ZPSelect* select, float opacity, int32_t pageNum) {
  if (!select) return 0;
  ZPPage* page = loaded(select, pageNum);
  if (!page) return pageError();
  // Written as a negated range so that NaN is refused too, since its comparisons are false. 0 and
  // 1 pass, 1.5 does not. Testing before the group opens means a refusal leaves no group behind.
  if (!(opacity >= 0 && opacity <= 1)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "opacity %g is not from 0 to 1", static_cast<double>(opacity));
    return DVK_ERR_OUT_OF_RANGE;
  }
  if (int rc = openGroup(select, "set opacity")) return rc;
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    // Unlike the other records here, this one is also given the label.
    if (int rc = zpSelectUndoSaveOpacity(select, v, pageNum, zpGStrTr("set opacity"))) return rc;
    if (int rc = zpVisualSetOpacity(page, v, opacity)) return rc;
  }
  closeGroup(select);
  zpPageSetEdited(page);
  return 0;
}

int zpSelectToggleMarkForExport(ZPSelect* select) {
  int32_t count = 0;
  ZPVisual** galleys = zpSelectGetTextGroups(select, &count);
  int rc = 0;
  // An error ends the loop instead of returning, so the array is still freed below.
  for (int32_t i = 0; i < count && !rc; i++) {
    auto* galley = reinterpret_cast<ZPTextGalley*>(galleys[i]);
    // Each galley is toggled by its own value, not set to a common one: marks of 1 and 0 become 0
    // and 1.
    rc = zpGalleySetAttrStamp(galley, "MarkForExport", zpGalleyGetAttrInt(galley, "MarkForExport") ? 0 : 1);
  }
  free(galleys);
  return rc;
}

// ---- Colour replacement -------------------------------------------------------------------------

namespace {

// Carries the state of one page's run: list() walks the groups, candidate() filters by type and
// flags, and one() compares the colours, records and changes. The pointers are borrowed, and
// nothing is freed here.
struct Replacer {
  ZPPage* page;
  ZPSelect* select;
  ZPColourReplace* request;
  int collect;
  int32_t* count;
  int32_t pageNum;

  bool candidate(ZPVisual* v) const {
    if (!zpVisualIsSelectable(v) || zpVisualIsImage(v)) return false;
    if (zpVisualIsBorderFrame(v) || zpVisualIsBorderBackground(v)) return false;
    if (v->type == ZPVISUAL_PATH) return request->includePaths && zpPathPaints(v) && !zpVisualIsClipPath(v);
    if (v->type == ZPVISUAL_TEXT) return request->includeText != 0;
    return false;
  }

  bool near(const ZPColour* c) const {
    // The request stores its bytes blue first, while this call takes red, green, blue; keep the
    // order when editing.
    return zpColourIsNear(page, c, request->findRed, request->findGreen, request->findBlue) != 0;
  }

  int one(ZPVisual* v) {
    if (!request->findColour || !request->newColour) return 0;
    // One buffer serves both tests, each getter filling it just before its comparison. Both
    // matches are settled before anything changes, so a new fill cannot affect the stroke test.
    ZPColour colour{};
    bool fill = false, stroke = false;
    if (request->replaceFill && zpVisualIsFilled(v)) {
      zpVisualGetFillColour(v, &colour);
      fill = near(&colour);
    }
    if (request->replaceStroke && zpVisualIsStroked(v)) {
      zpVisualGetStrokeColour(v, &colour);
      stroke = near(&colour);
    }
    if (!fill && !stroke) return 0;
    // Taken before the colours change, and added to the union only if both changes succeed.
    ZPRect box = zpVisualGetBBox(v);
    if (fill) {
      if (int rc = zpSelectUndoSaveColour(select, pageNum, v, ZPUNDO_FILL_COLOUR, 0)) return rc;
      if (int rc = zpVisualChangeFillColour(page, v, request->newColour, 1, request->keepSpace)) return rc;
    }
    if (stroke) {
      if (int rc = zpSelectUndoSaveColour(select, pageNum, v, ZPUNDO_STROKE_COLOUR, 0)) return rc;
      if (int rc = zpVisualChangeStrokeColour(page, v, request->newColour, request->keepSpace)) return rc;
    }
    if (collect) {
      dvkRectNormalise(&box);
      // The first box replaces an empty rectangle and later ones widen it: boxes from (0,0) to
      // (10,10) and from (20,5) to (30,15) give (0,0) to (30,15). The rectangle is not reset here,
      // so the caller must pass it in empty for a fresh union.
      if (dvkRectIsEmpty(&request->changed)) request->changed = box;
      else dvkRectUnion(&request->changed, &request->changed, &box);
    }
    // Counts objects, not colours: a path whose fill and stroke both match makes two undo records
    // but adds 1. Neither counter is zeroed here, so the caller sets the starting values.
    if (count) (*count)++;
    request->total++;
    return 0;
  }

  int list(ZPVisual* v, int depth) {
    if (depth >= kMaxDepth) return 0;
    int64_t steps = 0;
    for (; v && steps < kMaxListSteps; v = v->next, steps++) {
      if (zpVisualIsGroup(v)) {
        uint8_t kind = zpGroupGetKind(v);
        // Text groups are entered only when text is wanted; a group of a kind not named here is
        // passed over with all its members.
        bool enter = kind == ZPGROUP_SELECT || kind == ZPGROUP_CLIP || kind == ZPGROUP_FORM || kind == ZPGROUP_ARROWS ||
                     (kind == ZPGROUP_TEXT && request->includeText);
        if (enter)
          if (int rc = list(zpGroupGetFirstChild(v), depth + 1)) return rc;
        // A group is never a candidate itself; only the paths and text in it are.
        continue;
      }
      if (candidate(v))
        if (int rc = one(v)) return rc;
    }
    return 0;
  }
};

}  // namespace

int zpPageReplaceColours(ZPPage* page, ZPSelect* select, ZPColourReplace* request, int collect, int32_t* count) {
  if (!page || !request) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "missing arguments for zpPageReplaceColours");
    return DVK_ERR_MISSING_ARGS;
  }
  Replacer replacer{page, select, request, collect, count, zpPageGetIndex(page)};
  // The total runs on over several pages, so this page's share is the difference: 7 before and 10
  // after means three objects changed here.
  int32_t before = request->total;
  int rc = replacer.list(page->head->next, 0);
  // Comes before the return of the result, so a page changed in part before an error is marked as
  // well.
  if (request->total != before) zpPageSetEdited(page);
  return rc;
}
