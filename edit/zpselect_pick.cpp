// Selecting by point, rectangle and range: the object tool's clicks and marquees, select all, and
// the selection of content just placed on a page. Every walk goes in painting order, so the
// topmost visual is the one painted last.
#include "content/zpgroup.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_geom.h"
#include "document/zpdoc_state.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "edit/zpselect_clipboard.h"
#include "edit/zpselect_internal.h"
#include "pdf/zpsettings.h"
#include "runtime/diag.h"
#include "runtime/quad.h"
#include "content/zpdoccontent.h"

namespace {

// Groups nest no deeper than the page's group stack allows.
constexpr int kMaxDepth = ZP_GROUP_STACK_SIZE;

// A null page counts as one that hides its guides, so candidate and zpPageIsPickable then refuse
// guide visuals.
bool showsGuides(ZPPage* page) { return page && zpDocGetShowGuides(page->doc); }
bool ocrMode(ZPPage* page) { return page && zpDocInOCRCorrectionMode(page->doc); }

// The loaded page of the index with its display list; NULL with the look-up's error.
ZPPage* loadedPage(ZPSelect* select, int32_t pageNum, ZPVisual** list) {
  // The list pointer is cleared before anything can fail, so a caller never reads a stale one. A
  // page whose list is empty is still returned, with a null list; only a non-zero status counts as
  // failure.
  if (list) *list = nullptr;
  if (!select || !select->doc) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "No selection");
    return nullptr;
  }
  ZPPage* page = zpDocGetLoadedPage(select->doc, pageNum);
  if (!page) return nullptr;
  int status = 0;
  ZPVisual* first = zpPageGetVisList(page, &status);
  if (status) return nullptr;
  if (list) *list = first;
  return page;
}

// Turns the failed look-up into a return value: the recorded error code, or DVK_ERR_NO_SUCH_OBJECT
// when none was recorded.
int pageError() { return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT); }

// A candidate of the point walks: selectable, shown, not removed, no image XObject in OCR
// correction mode and no hidden guide.
bool candidate(ZPPage* page, ZPVisual* v) {
  // Locked visuals pass this test, so a walk that must leave them out checks for the lock in its
  // own accept function.
  if (!zpVisualIsSelectable(v) || zpVisualIsRemoved(v) || zpVisualIsHidden(page, v)) return false;
  if (v->type == ZPVISUAL_IMAGE && ocrMode(page)) return false;
  return !(zpVisualGetGuideFlags(v) && !showsGuides(page));
}

bool isClipGroup(ZPVisual* v) { return zpVisualIsGroup(v) && zpGroupIsClip(v); }

// Each accepted visual overwrites found, and because the walk follows painting order the last one
// left there is the topmost; stopping at the first hit would give the bottommost. In A, clip group
// {B, C}, D with A and C accepted, the result is C. A clip group is entered but never offered
// itself, while any other group is offered as one visual.
template <typename Accept>
void topWalk(ZPPage* page, ZPVisual* list, Accept&& accept, ZPVisual*& found, int depth) {
  for (ZPVisual* v = list; v; v = v->next) {
    if (isClipGroup(v)) {
      // At the depth limit only the contents of this group are passed over; its later siblings are
      // still visited.
      if (depth < kMaxDepth) topWalk(page, zpGroupGetFirstChild(v), accept, found, depth + 1);
      continue;
    }
    if (candidate(page, v) && accept(v)) found = v;
  }
}

// The part the three rectangle tests share. It lets guides and OCR-mode images through, unlike
// candidate; zpSelectByRect drops the guides once its walk is over.
int rectPasses(ZPPage* page, ZPVisual* v) {
  return zpVisualIsSelectable(v) && !zpVisualIsRemoved(v) && !zpVisualIsHidden(page, v);
}

// Clip groups are opened and their members tested one by one, so a rectangle can pick part of a
// group. The first non-zero result ends the whole walk, and what was selected until then stays
// selected.
int byRectInList(ZPSelect* select, ZPPage* page, ZPVisual* list, const ZPRect* rect, ZPSelectRectTest test, int mode,
                 int depth) {
  for (ZPVisual* v = list; v; v = v->next) {
    if (isClipGroup(v)) {
      if (depth >= kMaxDepth) continue;
      if (int rc = byRectInList(select, page, zpGroupGetFirstChild(v), rect, test, mode, depth + 1)) return rc;
      continue;
    }
    if (!test(page, rect, v)) continue;
    // Mode 1 appends and any other value toggles. The runs over several rectangles use 1, because
    // toggling would let a second, overlapping rectangle drop what the first had picked.
    int rc = mode == 1 ? zpSelectAppend(select, page, v) : zpSelectToggleVisual(select, v, page, nullptr);
    if (rc) return rc;
  }
  return 0;
}

int addAllInList(ZPSelect* select, ZPPage* page, ZPVisual* list, int depth) {
  for (ZPVisual* v = list; v; v = v->next) {
    if (isClipGroup(v)) {
      if (depth >= kMaxDepth) continue;
      if (int rc = addAllInList(select, page, zpGroupGetFirstChild(v), depth + 1)) return rc;
      continue;
    }
    // Uses the full pickable test, so select all leaves out locked visuals, unpainted paths,
    // hidden guides and, in OCR correction mode, images.
    if (!zpPageIsPickable(page, v)) continue;
    if (int rc = zpSelectAddVisual(select, page, v)) return rc;
  }
  return 0;
}

// Adds from first up to but not including stop: with A, B, C and stop at C, it adds A and B. A
// null stop runs to the end of the list.
int addRange(ZPSelect* select, ZPPage* page, ZPVisual* first, ZPVisual* stop, int depth) {
  for (ZPVisual* v = first; v && v != stop; v = v->next) {
    if (isClipGroup(v)) {
      if (depth >= kMaxDepth) continue;
      // Members of a nested group run to their end, since stop is looked for in the outer list
      // only.
      if (int rc = addRange(select, page, zpGroupGetFirstChild(v), nullptr, depth + 1)) return rc;
      continue;
    }
    // Wider than zpPageIsPickable: unpainted paths, guides and OCR-mode images are added too.
    if (!zpVisualIsSelectable(v) || zpVisualIsLocked(v) || zpVisualIsRemoved(v) || zpVisualIsHidden(page, v)) continue;
    if (int rc = zpSelectAddVisual(select, page, v)) return rc;
  }
  return 0;
}

int addBetween(ZPSelect* select, ZPPage* page, ZPVisual* first, ZPVisual* stop, int depth) {
  for (ZPVisual* v = first; v && v != stop; v = v->next) {
    // These tests come before the clip group test, so a removed, locked or hidden clip group is
    // skipped with everything in it. In addRange such a group is still opened and its members are
    // judged singly.
    if (zpVisualIsRemoved(v) || zpVisualIsLocked(v) || zpVisualIsHidden(page, v) || zpVisualGetGuideFlags(v)) continue;
    if (isClipGroup(v)) {
      if (depth >= kMaxDepth) continue;
      if (int rc = addBetween(select, page, zpGroupGetFirstChild(v), nullptr, depth + 1)) return rc;
      continue;
    }
    if (!zpVisualIsSelectable(v) || zpVisualIsUnpaintedPath(v)) continue;
    // Characters belong to their galleys while the engine keeps text as text lines.
    if (v->type == ZPVISUAL_TEXT && zpGetMakeTextLines()) continue;
    if (int rc = zpSelectAddVisual(select, page, v)) return rc;
  }
  return 0;
}

// One step of the click-through walk back: the previous visual of the list, or the group of a
// first member (left, never entered again).
ZPVisual* stepBack(ZPVisual* v, bool* leaving) {
  // The prev link of a first member leads to its group, which is told from an ordinary previous
  // sibling by having v as its first child. In a group G of A and B, stepping back from B gives A
  // with leaving false, and from A gives G with leaving true.
  ZPVisual* p = v->prev;
  *leaving = p && zpVisualIsGroup(p) && zpGroupGetFirstChild(p) == v;
  return p;
}

// Display lists never hold more visuals than this; a walk that goes on longer met a broken list.
constexpr int64_t kMaxSteps = int64_t(1) << 28;

}  // namespace

// The strictest of the pick tests: beyond what candidate asks, the visual must be unlocked and
// must not be an unpainted path. Select all and the click-through walk rely on it.
int zpPageIsPickable(ZPPage* page, ZPVisual* v) {
  if (!v || !zpVisualIsSelectable(v) || zpVisualIsUnpaintedPath(v) || zpVisualIsLocked(v) || zpVisualIsRemoved(v))
    return 0;
  if (zpVisualIsHidden(page, v)) return 0;
  if (v->type == ZPVISUAL_IMAGE && ocrMode(page)) return 0;
  return zpVisualGetGuideFlags(v) && !showsGuides(page) ? 0 : 1;
}

int zpVisualHitTest(ZPVisual* v, const ZPPoint* point, float tolerance) {
  if (!v || !point) return 0;
  return zpVisualHitsPoint(v, point, tolerance);
}

// The rectangle is used as it stands here; zpSelectByRect passes in a normalised copy, and a
// direct caller has to do the same for swapped corners.
int zpSelectTestInside(ZPPage* page, const ZPRect* rect, ZPVisual* v) {
  return rect && rectPasses(page, v) && zpVisualHitsRect(v, rect) ? 1 : 0;
}

int zpSelectTestClippedInside(ZPPage* page, const ZPRect* rect, ZPVisual* v) {
  return rect && rectPasses(page, v) && zpVisualInClipRect(v, rect) ? 1 : 0;
}

int zpSelectTestTouching(ZPPage* page, const ZPRect* rect, ZPVisual* v) {
  return rect && rectPasses(page, v) && zpVisualTouchesRect(v, rect) ? 1 : 0;
}

// A locked visual can be the answer here, since neither candidate nor the hit test looks at the
// lock.
ZPVisual* zpPageTopVisualAt(ZPPage* page, ZPVisual* list, ZPPoint point, float tolerance) {
  ZPVisual* found = nullptr;
  topWalk(page, list, [&](ZPVisual* v) { return zpVisualHitTest(v, &point, tolerance) != 0; }, found, 0);
  return found;
}

ZPVisual* zpPageTopVisualAtPreferSelected(ZPPage* page, ZPVisual* list, ZPPoint point, float tolerance,
                                          ZPSelect* select) {
  ZPVisual* found = nullptr;
  topWalk(
      page, list,
      [&](ZPVisual* v) {
        // A locked visual is refused outright, so the click reaches whatever lies beneath it.
        if (zpVisualIsLocked(v)) return false;
        if (zpVisualHitTest(v, &point, tolerance)) return true;
        // A visual already selected also counts when the point is anywhere in its quad, so it can
        // be grabbed by an unpainted interior. Painting order still decides: an unselected visual
        // painted later and hit by the point wins over it.
        return zpSelectContains(select, v) && zpVisualHitsQuad(v, point);
      },
      found, 0);
  return found;
}

ZPVisual* zpPageTopLeafAt(ZPPage* page, ZPVisual* list, ZPPoint point, float tolerance) {
  ZPVisual* found = nullptr;
  // The walk descends into groups and climbs out again, so a null next cannot mark the end of a
  // nested list. The visual that follows the list's last one, taken further up, is the stop
  // instead.
  ZPVisual* end = list ? zpVisualNextUp(zpVisualGetLast(list)) : nullptr;
  int64_t steps = 0;
  for (ZPVisual* v = list; v && v != end && steps < kMaxSteps; v = zpVisualWalkNext(v), steps++) {
    // Only text and painted paths that do not clip count as leaves, so an image or a group is
    // never returned.
    bool leaf = v->type == ZPVISUAL_TEXT ||
                (v->type == ZPVISUAL_PATH && !zpVisualIsClipPath(v) && !zpVisualIsUnpaintedPath(v));
    if (!leaf || !zpVisualIsSelectable(v) || zpVisualIsLocked(v) || zpVisualIsRemoved(v) || zpVisualIsHidden(page, v))
      continue;
    if (zpVisualHitTest(v, &point, tolerance)) found = v;
  }
  return found;
}

// Starts from the last visual of the list v belongs to and walks backwards, entering clip groups
// from their end. The walk is not confined to that list: past a group's first member it climbs out
// and goes on, so a caller wanting a member of one group must check the result.
ZPVisual* zpPageLastPickable(ZPPage* page, ZPVisual* v) {
  v = zpVisualGetLast(v);
  bool leaving = false;
  for (int64_t steps = 0; v && v->type != 0 && steps < kMaxSteps; steps++) {
    // Without the leaving test, a group just left by its first member would be entered again from
    // its end, and the walk would circle inside it until the step limit.
    if (!leaving && isClipGroup(v) && zpGroupGetFirstChild(v)) {
      v = zpVisualGetLast(zpGroupGetFirstChild(v));
      continue;
    }
    if (zpPageIsPickable(page, v)) return v;
    // The head of the page's list (type 0) or a list's start ends the walk: nothing is pickable.
    v = stepBack(v, &leaving);
  }
  return nullptr;
}

// Finds the next visual under the point below given, going round from the bottom of the page to
// its top once. When nothing else qualifies the answer is given itself, so NULL comes back only
// for a missing page or visual.
ZPVisual* zpPageGetVisualBelowAt(ZPPage* page, ZPVisual* given, ZPPoint point) {
  if (!page || !given) return nullptr;
  ZPVisual* v = given;
  bool leaving = false;
  bool wrapped = false;
  for (int64_t steps = 0; steps < kMaxSteps; steps++) {
    v = stepBack(v, &leaving);
    if (!v || v->type == 0) {
      // Past the bottom: on from the top of the page, once.
      if (wrapped) return given;
      wrapped = true;
      // The topmost pickable visual is tested right here, because the next stepBack would already
      // move past it. Clearing leaving matters too: the walk now arrives from above and has not
      // just come out of a group.
      v = zpPageLastPickable(page, page->head->next);
      if (!v) return given;
      leaving = false;
      if (v == given) return given;
      if (zpVisualHitsQuad(v, point)) return v;
      continue;
    }
    if (v == given) return given;
    if (!leaving && isClipGroup(v)) {
      // Met from above, a clip group is replaced by its last pickable member. That search can run
      // out of the group when nothing inside qualifies, hence the zpVisualIsInside check; v then
      // stays on the group and the next step moves to what lies before it.
      ZPVisual* top = zpPageLastPickable(page, zpGroupGetFirstChild(v));
      if (!top || !zpVisualIsInside(top, v)) continue;  // nothing pickable inside: on past the group
      v = top;
      if (v == given) return given;
      if (zpVisualHitsQuad(v, point)) return v;
      continue;
    }
    // A group reached by stepping out of its first member is only passed through, as its members
    // have been visited already.
    if (!leaving && zpPageIsPickable(page, v) && zpVisualHitsQuad(v, point)) return v;
  }
  return given;
}

int zpSelectToggleVisualAt(ZPSelect* select, int32_t pageNum, ZPPoint point, int* removed, float tolerance) {
  if (!select) return 0;
  ZPVisual* list = nullptr;
  ZPPage* page = loadedPage(select, pageNum, &list);
  if (!page) return pageError();
  ZPVisual* v = zpPageTopVisualAt(page, list, point, tolerance);
  // A click that hits nothing is a success, and removed is then not written here, so the caller
  // should give it a value beforehand.
  return v ? zpSelectToggleVisual(select, v, page, removed) : 0;
}

int zpSelectPickAt(ZPSelect* select, int32_t pageNum, ZPPoint point, int* removed, float tolerance) {
  int rc = zpSelectToggleVisualAt(select, pageNum, point, removed, tolerance);
  // Guides are dropped only after a successful toggle; on an error the selection is left as the
  // toggle left it.
  if (rc == 0) zpSelectDropGuides(select);
  return rc;
}

int zpSelectPickVisual(ZPSelect* select, ZPVisual* v, ZPPage* page) {
  int rc = zpSelectToggleVisual(select, v, page, nullptr);
  if (rc == 0) zpSelectDropGuides(select);
  return rc;
}

int zpSelectIsHitAt(ZPSelect* select, int32_t pageNum, ZPPoint point, float tolerance) {
  if (!select || select->count <= 0) return 0;
  ZPVisual* list = nullptr;
  ZPPage* page = loadedPage(select, pageNum, &list);
  // The answer is a plain yes or no, so a page that cannot be loaded counts as no hit.
  if (!page) return 0;
  ZPVisual* v = zpPageTopVisualAtPreferSelected(page, list, point, tolerance, select);
  // Only the topmost visual decides: a selected object covered at this point by an unselected one
  // gives 0.
  return v && zpSelectContains(select, v) ? 1 : 0;
}

// Unlike zpSelectIsHitAt this ignores what covers the selection and which page the point is on:
// one held visual containing the point is enough.
int zpSelectContainsPoint(ZPSelect* select, ZPPoint point) {
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  for (int32_t i = 0; i < n; i++) {
    ZPVisual* v = slots[i];
    if (!v) continue;
    if (zpVisualIsObjectGroup(v) ? zpGroupHitsPoint(v, point) : zpVisualHitsQuad(v, point)) return 1;
  }
  return 0;
}

// Works on the bounding boxes of the text visuals, so a point between the strokes of a character
// still counts.
int zpPageHasTextAt(ZPPage* page, ZPPoint point) {
  int64_t steps = 0;
  for (ZPVisual* v = page ? page->head->next : nullptr; v && steps < kMaxSteps; v = zpVisualWalkNext(v), steps++) {
    if (v->type != ZPVISUAL_TEXT || zpVisualIsLocked(v) || zpVisualIsRemoved(v)) continue;
    ZPRect box = zpVisualGetBBox(v);
    dvkRectNormalise(&box);
    if (dvkRectContainsPoint(&box, &point)) return 1;
  }
  return 0;
}

int zpSelectByRect(ZPSelect* select, int32_t pageNum, const ZPRect* rect, ZPSelectRectTest test, int mode) {
  // Old errors are cleared first, so that pageError reports this look-up and not an earlier
  // failure.
  dvkErrorClear();
  if (!select || !rect || !test) return 0;
  ZPRect r = *rect;
  dvkRectNormalise(&r);
  ZPVisual* list = nullptr;
  ZPPage* page = loadedPage(select, pageNum, &list);
  if (!page) return pageError();
  int rc = byRectInList(select, page, list, &r, test, mode, 0);
  // Guides go even when the walk stopped with an error, since part of the rectangle may have been
  // selected by then.
  zpSelectDropGuides(select);
  return rc;
}

// The setting chooses between the clipped and the plain inside test. Mode 0 makes a second marquee
// over the same objects toggle them again.
int zpSelectInRect(ZPSelect* select, int32_t pageNum, const ZPRect* rect) {
  return zpSelectByRect(select, pageNum, rect, zpGetMarqueeUsesClip() ? zpSelectTestClippedInside : zpSelectTestInside,
                        0);
}

int zpSelectInRects(ZPSelect* select, int32_t pageNum, const ZPRect* rects, int32_t count) {
  // A null array selects nothing. The first failing rectangle ends the run, and the picks of those
  // before it stay.
  for (int32_t i = 0; rects && i < count; i++)
    if (int rc = zpSelectByRect(select, pageNum, &rects[i], zpSelectTestInside, 1)) return rc;
  return 0;
}

int zpSelectTouchingRects(ZPSelect* select, int32_t pageNum, const ZPRect* rects, int32_t count) {
  for (int32_t i = 0; rects && i < count; i++)
    if (int rc = zpSelectByRect(select, pageNum, &rects[i], zpSelectTestTouching, 1)) return rc;
  return 0;
}

int zpSelectAll(ZPSelect* select, int32_t pageNum) {
  if (!select) return 0;
  ZPVisual* list = nullptr;
  ZPPage* page = loadedPage(select, pageNum, &list);
  if (!page) return pageError();
  // The old selection is cleared only after the page was found, so a failed look-up leaves it as
  // it was.
  zpSelectClear(select);
  int rc = addAllInList(select, page, list, 0);
  zpSelectDropGuides(select);
  return rc;
}

int zpSelectToggleAllInList(ZPPage* page, ZPSelect* select, ZPVisual* list) {
  if (!select) return 0;
  int rc = 0;
  for (ZPVisual* v = list; v && rc == 0; v = v->next) {
    if (isClipGroup(v)) {
      rc = zpSelectToggleAllInList(page, select, zpGroupGetFirstChild(v));
      continue;
    }
    // Locked visuals and unpainted paths are toggled too, unlike in zpSelectAll.
    if (!zpVisualIsSelectable(v) || zpVisualIsRemoved(v) || zpVisualIsHidden(page, v)) continue;
    rc = zpSelectToggleVisual(select, v, page, nullptr);
  }
  return rc;
}

int zpSelectAddRange(ZPSelect* select, ZPPage* page, ZPVisual* first, ZPVisual* stop) {
  if (!select) return 0;
  return addRange(select, page, first, stop, 0);
}

int zpSelectAddBetween(ZPSelect* select, ZPPage* page, ZPVisual* first, ZPVisual* stop) {
  if (!select) return 0;
  return addBetween(select, page, first, stop, 0);
}

// Selects a run just placed between anchor and stop, both exclusive, then optionally moves it. A
// null anchor means the run starts the page's list. The old selection is gone even if a later step
// fails, and outRect stays zeroed unless a move succeeds.
int zpSelectPlaced(ZPSelect* select, ZPPage* page, ZPVisual* anchor, ZPVisual* stop, int position,
                   const ZPRect* centreRect, ZPRect* outRect, int centre, const ZPRect* targetRect) {
  if (!select || !page) return 0;
  if (outRect) *outRect = ZPRect{};
  zpSelectClear(select);
  ZPVisual* first = nullptr;
  if (anchor) {
    first = anchor->next;
  } else {
    int status = 0;
    first = zpPageGetVisList(page, &status);
    if (status) return status;
  }
  if (!first || first == stop) return 0;
  if (int rc = zpSelectAddBetween(select, page, first, stop)) return rc;
  // Without position the run is only selected; with nothing selectable in it there is nothing to
  // move.
  if (!position || zpSelectCount(select) == 0) return 0;
  // The selection is exactly the placed run, so its bounds are the run's.
  ZPRect box{};
  zpSelectGetBounds(select, page->index, &box);
  ZPRect out{};
  // Centring comes first: with centre set, targetRect is ignored and the off-page check below is
  // not made.
  if (centre) {
    int rc = zpSelectPasteCentre(select, page, &box, centreRect, &out, page->index);
    if (!rc && outRect) *outRect = out;
    return rc;
  }
  if (!targetRect) return 0;
  if (int rc = zpSelectPasteKeepOffset(select, page, &box, targetRect, &out, page->index)) return rc;
  if (outRect) *outRect = out;
  // By now the content has moved and outRect is written, so ZPSELECT_PLACED_OFF_PAGE only reports
  // where it ended up. Both rectangles are normalised before they are compared.
  ZPRect crop{};
  zpPageGetCropBox(page, &crop);
  dvkRectNormalise(&crop);
  dvkRectNormalise(&out);
  // Content placed wholly off the page is told apart, without an error of its own.
  return dvkRectIntersects(&out, &crop) || dvkRectWithinTol(&out, &crop) ? 0 : ZPSELECT_PLACED_OFF_PAGE;
}
