/*
 * Puts borders and backgrounds round page objects, takes them off, reads their look, and sets or
 * reads the dashes of stroked paths. A framed object sits in a Border group ordered background,
 * object, border; the entries "Border" 1 and "Background" 2 tell which of the two paths exist, so
 * entries and child list must change together. Adding to the selection opens an undo group, runs
 * the page function on each held visual and stores the visual it returns in the slot, since
 * wrapping and unwrapping change what stands for the object. The dash functions share one walk
 * over stroked paths, which a non-zero answer stops.
 */
#include "edit/zpselect_border.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "content/zpcolour.h"
#include "content/zpgroup.h"
#include "content/zpgstate.h"
#include "content/zppagecontent.h"
#include "content/zppath.h"
#include "content/zpvisual.h"
#include "content/zpvisual_style.h"
#include "document/zpdocapi.h"
#include "document/zppage.h"
#include "content/zppagedraw.h"
#include "edit/zpselect.h"
#include "edit/zpselect_internal.h"
#include "edit/zpselectundo_objects.h"
#include "pdf/zpfarray.h"
#include "pdf/zpfdict.h"
#include "pdf/zpfobject.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/dvkmalloc.h"
#include "text/zptlgalley.h"
#include "text/zptline.h"

namespace {

// Depth of group nesting a walk of the selection descends; deeper members are left alone.
constexpr int kMaxDepth = 256;

ZPGroup* asGroup(ZPVisual* v) { return zpVisualIsGroup(v) ? reinterpret_cast<ZPGroup*>(v) : nullptr; }
ZPPath* asPath(ZPVisual* v) { return zpVisualGetType(v) == ZPVISUAL_PATH ? reinterpret_cast<ZPPath*>(v) : nullptr; }

ZPDict* dictOf(ZPVisual* group) {
  ZPGroup* g = asGroup(group);
  return g ? g->attributes : nullptr;
}

// Gives -1 for a visual that is no group, a missing dictionary or key, or a value that is no
// integer, so all of these read as "absent" in the two tests below.
int intEntry(ZPVisual* group, const char* key) {
  ZPObj* value = dictOf(group) ? zpDictProbe(dictOf(group), key) : nullptr;
  return value && value->kind == ZPOBJ_INT ? zpObjGetInt(value) : -1;
}
// The marks differ: 1 for a border and 2 for a background, as zpPageAddBorderPath and
// zpPageAddBackgroundPath write them. Any other value counts as absent.
bool hasBorder(ZPVisual* group) { return intEntry(group, "Border") == 1; }
bool hasBackground(ZPVisual* group) { return intEntry(group, "Background") == 2; }
void removeEntry(ZPVisual* group, const char* key) {
  if (ZPDict* d = dictOf(group)) zpDictRemove(d, zpNameIntern(key));
}

// The Border group a visual is or lies in directly; NULL when none.
ZPVisual* borderGroupOf(ZPVisual* v) {
  if (zpVisualIsBorderGroup(v)) return v;
  ZPVisual* parent = zpVisualGetParent(v);
  return zpVisualIsBorderGroup(parent) ? parent : nullptr;
}

// The wrapped object of a Border group: after the background when it has one.
ZPVisual* objectOf(ZPVisual* group) {
  // Depends on the "Background" entry, not on the type of the first child. The entry must
  // therefore match the list whenever this is called: with it, the second child is the object;
  // without it, the first.
  ZPVisual* first = zpGroupGetFirstChild(group);
  return first && hasBackground(group) ? first->next : first;
}

// Unlinking a galley while borders change must not cut it out of its text flow: the page's switch
// for that is off while a scope lives.
class KeepFlows {
 public:
  // Saving the old value lets scopes nest: zpPageAddBorderBackground holds one while
  // zpPageWrapInBorderGroup opens another, and the inner one puts back 0, not the page's original
  // setting. Copying is deleted because a copy would restore the setting a second time.
  explicit KeepFlows(ZPPage* page) : page_(page), saved_(zpPageGetGroupUnlink(page)) { zpPageSetGroupUnlink(page, 0); }
  ~KeepFlows() { zpPageSetGroupUnlink(page_, saved_); }
  KeepFlows(const KeepFlows&) = delete;
  KeepFlows& operator=(const KeepFlows&) = delete;

 private:
  ZPPage* page_;
  int32_t saved_;
};

// Puts v (outside any list) where old stands and takes old off the page.
void replaceInList(ZPPage* page, ZPVisual* old, ZPVisual* v) {
  // The insertion comes first because old marks the place; once unlinked it could not serve as the
  // anchor.
  zpPageInsertVisualAfter(page, old, v);
  zpPageUnlinkVisual(page, old);
  zpVisualUnlinkBoth(old);
}

// Takes a child out of its group's list.
void takeOut(ZPPage* page, ZPVisual* child) {
  zpPageUnlinkVisual(page, child);
  zpVisualUnlinkBoth(child);
}

// The four corners of a quad from bottom-left round to bottom-left again.
void ring(const ZPQuad& q, ZPPoint* out) {
  // The fifth point repeats the first, which is why the polygon requests below pass a count of 5.
  out[0] = q.pt[0];
  out[1] = q.pt[3];
  out[2] = q.pt[2];
  out[3] = q.pt[1];
  out[4] = q.pt[0];
}

// DVK_ERR_NOT_AVAILABLE from the end mark counts as success; other codes are passed on.
int closeGroup(ZPSelect* select) {
  int rc = zpSelectUndoEndMark(select);
  return rc == DVK_ERR_NOT_AVAILABLE ? 0 : rc;
}

ZPPage* loadedPage(ZPSelect* select, int32_t index) {
  return select && select->doc ? zpDocGetLoadedPage(select->doc, index) : nullptr;
}

// Anything but a path answers false, as does a path that only fills, only clips or paints nothing.
bool strokes(ZPVisual* v) {
  ZPPath* path = asPath(v);
  if (!path) return false;
  switch (path->paintType) {
    case ZPPAINT_FILL_STROKE:
    case ZPPAINT_FILL_STROKE_EO:
    case ZPPAINT_STROKE:
    case ZPPAINT_CLIP_FILL_STROKE:
    case ZPPAINT_CLIP_FILL_STROKE_EO: return true;
    default: return false;
  }
}

// Calls fn on every stroked path of the list from v (dashable groups descended); a non-zero
// answer stops the walk and is returned.
template <class Fn>
int forStrokedPaths(ZPVisual* v, int depth, Fn& fn) {
  // Walks v and its members, not v's siblings. A Border group is not dashable, so its frame path
  // is not reached from the group. fn is taken by reference, so what it gathers carries over from
  // one path to the next.
  if (!v || depth > kMaxDepth) return 0;
  if (zpVisualIsGroup(v)) {
    if (!zpGroupIsDashable(v)) return 0;
    for (ZPVisual* c = zpGroupGetFirstChild(v); c; c = c->next)
      if (int rc = forStrokedPaths(c, depth + 1, fn)) return rc;
    return 0;
  }
  return strokes(v) ? fn(v) : 0;
}

}  // namespace

// ---- Borders and backgrounds --------------------------------------------------------------------

int zpVisualIsBorderGroup(const ZPVisual* v) { return zpVisualIsGroup(v) && zpGroupGetKind(v) == ZPGROUP_BORDER; }

// The content layer knows a Border group's members; these are the names the selection asks by.
int zpPathIsBorderFill(ZPVisual* v) { return zpVisualIsBorderFrame(v); }

int zpPathIsBackground(ZPVisual* v) { return zpVisualIsBorderBackground(v); }

ZPVisual* zpPageWrapInBorderGroup(ZPPage* page, ZPVisual* v) {
  if (!page || !v) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageWrapInBorderGroup");
    return nullptr;
  }
  // The place of v is noted before unlinking, which takes away its neighbours and parent.
  ZPVisual* prev = v->prev;
  ZPVisual* parent = zpVisualGetParent(v);
  const bool firstChild = parent && zpGroupGetFirstChild(parent) == v;
  KeepFlows keep(page);
  zpPageUnlinkVisual(page, v);
  zpVisualUnlinkBoth(v);
  ZPVisual* group = zpGroupCreateTyped(page, nullptr, ZPGROUP_BORDER, v, "Border");
  // If the group cannot be made, v itself goes back to its old place, so a failure does not drop
  // the object from the page; the NULL result still reports it.
  ZPVisual* put = group ? group : v;
  // A first child has no sibling before it to be inserted after, so it goes in through the parent.
  // At the top level, page->head is the anchor when nothing precedes v. For A, v, B the result is
  // A, group, B.
  if (firstChild) zpGroupInsertFirstChild(parent, put);
  else zpPageInsertVisualAfter(page, prev ? prev : page->head, put);
  if (group) zpGroupComputeQuad(group, 0);
  return group;
}

int zpPageAddBorderPath(ZPPage* page, ZPVisual* group, ZPVisual* object, const ZPGState* gstate) {
  // Without a graphics state there is no border to draw: nothing changes, and this is no error.
  if (!gstate) return 0;
  if (!page || !zpVisualIsBorderGroup(group) || !object) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageAddBorderPath");
    return DVK_ERR_INVALID_ARG;
  }
  // A stroke lies half on each side of its path, so the frame is moved out by half the line width.
  // At width 4 it runs 2 outside the object, and the stroke's inner edge just meets the object
  // instead of covering it.
  ZPQuad q = zpVisualGetQuad(object);
  const float half = gstate->lineWidth / 2;
  dvkQuadInflate(&q, half, half);
  ZPPoint points[5];
  ring(q, points);
  // Only the line width is taken from the caller's state; the stroke is always black here. A
  // caller that wants another colour sets it on the finished path, as
  // zpPageRefreshBorderBackground does.
  ZPGState state;
  zpvGStateReset(&state);
  state.strokeColour = zpColourMakeGray(0);
  state.fillColour = ZPColour{};
  state.lineWidth = gstate->lineWidth;
  ZPPolygonRequest request{};
  request.points = points;
  request.count = 5;
  request.gstate = &state;
  request.closed = 1;
  ZPVisual* path = zpPageDrawPolygon(page, &request);
  if (!path) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The border must be the last child: it then paints over the object, and the functions that read
  // or remove it look for it there.
  zpGroupAppendChild(group, path);
  zpGroupComputeQuad(group, 0);
  // The mark is written last, so a path that could not be drawn leaves the group without it.
  return zpDictPutInt(dictOf(group), "Border", 1);
}

int zpPageAddBackgroundPath(ZPPage* page, ZPVisual* group, ZPVisual* object, int white) {
  if (!page || !zpVisualIsBorderGroup(group) || !object) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageAddBackgroundPath");
    return DVK_ERR_INVALID_ARG;
  }
  // Unlike the border, the fill covers exactly the object's quad, with no widening.
  ZPQuad q = zpVisualGetQuad(object);
  ZPPoint points[5];
  ring(q, points);
  const ZPColour fill = zpColourMakeGray(white ? 1.0f : 0.0f);
  ZPPolygonRequest request{};
  request.points = points;
  request.count = 5;
  request.fill = &fill;
  request.closed = 1;
  ZPVisual* path = zpPageDrawPolygon(page, &request);
  if (!path) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  // The background goes first so that it paints beneath the object. Until the "Background" entry
  // is written below, objectOf would take this path for the object.
  zpGroupInsertFirstChild(group, path);
  zpGroupComputeQuad(group, 0);
  return zpDictPutInt(dictOf(group), "Background", 2);
}

// Returns the visual that now stands for the object, which callers must use from then on: the
// group while its other part remains, the bare object when the group was dissolved, or NULL when
// nothing was done. Example: with both parts, removing the border returns the group, and removing
// the background after that returns the object.
ZPVisual* zpPageRemoveBorderBackground(ZPPage* page, ZPVisual* visual, int kind) {
  if (!page || zpPathGetGuideFlags(visual)) return nullptr;
  ZPVisual* group = borderGroupOf(visual);
  if (!group) return nullptr;
  KeepFlows keep(page);
  // Looked up before any entry is removed, because objectOf reads the "Background" entry to choose
  // the child.
  ZPVisual* object = objectOf(group);
  if (kind == ZP_BORDER_KIND_BORDER) {
    // With no background to keep, the group has no further use, so the object takes its place on
    // the page.
    if (!hasBackground(group)) {
      if (!object) return nullptr;
      // The object must leave the group's list first, as replaceInList expects a visual outside
      // any list.
      takeOut(page, object);
      replaceInList(page, group, object);
      zpPageSetEdited(page);
      return object;
    }
    ZPVisual* last = zpGroupGetLastChild(group);
    // The comparison with object keeps the wrapped object from being taken out when the group is
    // marked but holds no frame path.
    if (hasBorder(group) && last && last != object) takeOut(page, last);
    removeEntry(group, "Border");
  } else {
    // The mirror case: a group that still has a border stays, and one without is replaced by its
    // object.
    if (hasBorder(group)) {
      ZPVisual* first = zpGroupGetFirstChild(group);
      if (hasBackground(group) && first && first != object) takeOut(page, first);
      removeEntry(group, "Background");
    } else {
      if (!object) return nullptr;
      takeOut(page, object);
      replaceInList(page, group, object);
      zpPageSetEdited(page);
      return object;
    }
  }
  // The group's box must be worked out again now that one of its paths is gone.
  zpGroupComputeQuad(group, 0);
  zpPageSetEdited(page);
  return group;
}

// On success gives the Border group holding the visual. NULL means either that the visual was
// passed over, with no error set by this check, or that a step failed; eachSlot tells the two
// apart by the error code.
ZPVisual* zpPageAddBorderBackground(ZPPage* page, ZPVisual* visual, const ZPGState* gstate, int kind, int white,
                                    int record) {
  if (!page || !visual || zpPathGetGuideFlags(visual) || !zpVisualIsSelectable(visual) ||
      zpVisualIsClipPath(visual))
    return nullptr;
  ZPDoc* doc = zpPageGetDoc(page);
  // The undo record is taken before any wrapping, while the visual still stands as it was, and a
  // failure here leaves the page unchanged. A refresh passes record 0.
  if (record) {
    if (zpSelectUndoSaveBorder(doc ? zpDocGetSelect(doc) : nullptr, zpPageGetIndex(page), visual, kind))
      return nullptr;
  }
  KeepFlows keep(page);
  // Uses the Border group the visual is or lies in directly, and wraps the visual only when there
  // is none, so a second part joins the first in one group.
  auto find = [&](ZPVisual* v) -> ZPVisual* {
    if (ZPVisual* g = borderGroupOf(v)) return g;
    return zpPageWrapInBorderGroup(page, v);
  };
  ZPVisual* group = find(visual);
  if (!group) return nullptr;
  int rc = 0;
  if (kind == ZP_BORDER_KIND_BORDER) {
    // An old border goes first, so the group never holds two. If a background remains, the same
    // group comes back; if not, the removal dissolves the group and find wraps the bare object
    // anew.
    if (hasBorder(group)) {
      ZPVisual* left = zpPageRemoveBorderBackground(page, group, ZP_BORDER_KIND_BORDER);
      group = left ? find(left) : nullptr;
      if (!group) return nullptr;
    }
    rc = zpPageAddBorderPath(page, group, objectOf(group), gstate);
  } else {
    if (hasBackground(group)) {
      ZPVisual* left = zpPageRemoveBorderBackground(page, group, ZP_BORDER_KIND_BACKGROUND);
      group = left ? find(left) : nullptr;
      if (!group) return nullptr;
    }
    rc = zpPageAddBackgroundPath(page, group, objectOf(group), white);
  }
  if (rc) return nullptr;
  zpPageSetEdited(page);
  return group;
}

namespace {

// The selection operations: each slot's visual through op, the slot then holding what op gave.
template <class Op>
int eachSlot(ZPSelect* select, ZPPage* page, Op op) {
  // The slots and their number are read once, so op may replace visuals on the page but must not
  // resize the selection.
  int32_t n = 0;
  ZPVisual** slots = zpSelectGetSlots(select, &n);
  for (int32_t i = 0; i < n; i++) {
    if (!slots[i]) continue;
    // A visual the operation passes over gives NULL with no error; an error left by an earlier
    // visual's work must not be taken for its failure.
    dvkErrorClear();
    // NULL without an error leaves the slot as it was; NULL with one stops the loop, and later
    // slots are not touched.
    if (ZPVisual* put = op(slots[i])) slots[i] = put;
    else if (int rc = dvkErrorGetCode()) return rc;
  }
  zpPageSetEdited(page);
  return 0;
}

int needPage(ZPSelect* select, int32_t index, ZPPage** page) {
  *page = loadedPage(select, index);
  if (*page) return 0;
  DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "page not loaded");
  return DVK_ERR_NO_SUCH_OBJECT;
}

// Text boxes take a background, bare or in a Border group. In a group without one the first child
// is the object, so a bordered image is refused; a group that already has a background is accepted
// whatever it holds, which lets its shade be changed.
bool takesBackground(ZPVisual* v) {
  if (zpVisualIsTextGroup(v)) return true;
  if (!zpVisualIsBorderGroup(v)) return false;
  return hasBackground(v) || zpVisualIsTextGroup(zpGroupGetFirstChild(v));
}

}  // namespace

int zpSelectAddBorder(ZPSelect* select, int32_t index, const ZPGState* gstate) {
  if (!select || zpSelectCount(select) == 0) return 0;
  ZPPage* page = nullptr;
  if (int rc = needPage(select, index, &page)) return rc;
  // Opened before the loop, so that the records made for each visual fall into one undo group.
  if (int rc = zpSelectUndoBegin(select, zpGStrTr("border/background"))) return rc;
  int rc = eachSlot(select, page, [&](ZPVisual* v) {
    return zpPageAddBorderBackground(page, v, gstate, ZP_BORDER_KIND_BORDER, 0, 1);
  });
  if (rc) return rc;
  return closeGroup(select);
}

int zpSelectAddBackground(ZPSelect* select, int32_t index, int white) {
  if (!select || zpSelectCount(select) == 0) return 0;
  ZPPage* page = nullptr;
  if (int rc = needPage(select, index, &page)) return rc;
  if (int rc = zpSelectUndoBegin(select, zpGStrTr("border/background"))) return rc;
  int rc = eachSlot(select, page, [&](ZPVisual* v) -> ZPVisual* {
    // No error is set here, so eachSlot goes on to the next visual and keeps this slot.
    if (!takesBackground(v)) return nullptr;
    return zpPageAddBorderBackground(page, v, nullptr, ZP_BORDER_KIND_BACKGROUND, white, 1);
  });
  if (rc) return rc;
  return closeGroup(select);
}

int zpSelectRemoveBorder(ZPSelect* select, int32_t index, int kind) {
  if (!select || zpSelectCount(select) == 0) return 0;
  ZPPage* page = nullptr;
  if (int rc = needPage(select, index, &page)) return rc;
  // A dissolved group's slot receives the bare object; a visual outside any Border group keeps its
  // slot.
  return eachSlot(select, page, [&](ZPVisual* v) { return zpPageRemoveBorderBackground(page, v, kind); });
}

// The pointer leads into the background path itself: writing through it changes the path, and it
// must not be used after that path is removed.
ZPColour* zpVisualGetBackgroundColour(ZPVisual* v) {
  ZPVisual* group = borderGroupOf(v);
  if (!group || !hasBackground(group)) return nullptr;
  ZPPath* path = asPath(zpGroupGetFirstChild(group));
  return path ? &path->fillColour : nullptr;
}

ZPColour* zpVisualGetBorderColour(ZPVisual* v) {
  ZPVisual* group = borderGroupOf(v);
  if (!group || !hasBorder(group)) return nullptr;
  ZPPath* path = asPath(zpGroupGetLastChild(group));
  return path ? &path->strokeColour : nullptr;
}

int zpPageRefreshBorderBackground(ZPPage* page, ZPVisual* visual) {
  ZPVisual* group = borderGroupOf(visual);
  if (!page || !group) return 0;
  // Marks, colours and width are copied by value before the removal, since the paths they come
  // from are taken off below. The starting values serve when a path cannot be read: black border,
  // white background, width 1.
  const bool border = hasBorder(group), background = hasBackground(group);
  ZPColour borderColour = zpColourMakeGray(0), backgroundColour = zpColourMakeGray(1);
  float width = 1;
  if (border) {
    if (ZPColour* c = zpVisualGetBorderColour(group)) borderColour = *c;
    if (ZPPath* p = asPath(zpGroupGetLastChild(group))) width = p->lineWidth;
  }
  if (background)
    if (ZPColour* c = zpVisualGetBackgroundColour(group)) backgroundColour = *c;
  // Follows whichever visual stands for the object. With both parts, the first removal gives back
  // the group and the second the bare object, so the new paths are measured on the object alone.
  ZPVisual* standing = group;
  if (border) standing = zpPageRemoveBorderBackground(page, standing, ZP_BORDER_KIND_BORDER);
  if (background && standing) standing = zpPageRemoveBorderBackground(page, standing, ZP_BORDER_KIND_BACKGROUND);
  if (!standing) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
  // The border keeps its colour and width (its path is drawn black, then given the old colour).
  if (border) {
    ZPGState state;
    zpvGStateReset(&state);
    state.strokeColour = borderColour;
    state.lineWidth = width;
    // Redrawing the border before the background still gives the right order, as the one is
    // appended last and the other inserted first.
    standing = zpPageAddBorderBackground(page, standing, &state, ZP_BORDER_KIND_BORDER, 0, 0);
    if (!standing) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    if (ZPPath* p = asPath(zpGroupGetLastChild(standing))) p->strokeColour = borderColour;
  }
  if (background) {
    const bool black = backgroundColour.kind == ZP_CS_DEVICE_GRAY && backgroundColour.components[0] == 0;
    standing = zpPageAddBorderBackground(page, standing, nullptr, ZP_BORDER_KIND_BACKGROUND, black ? 0 : 1, 0);
    if (!standing) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
  }
  return 0;
}

// Gives a colour only when one holds for all: differing backgrounds, or a text box in no Border
// group, give NULL, while has still reports that some background exists. The loop runs to the end
// because a background may turn up after the answer is already NULL. Visuals of other kinds are
// ignored.
ZPColour* zpSelectGetBackgroundColour(ZPSelect* select, int* has) {
  if (has) *has = 0;
  ZPColour* common = nullptr;
  bool plainText = false, differ = false;
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    if (zpVisualIsTextGroup(v) && !borderGroupOf(v)) {
      plainText = true;
      continue;
    }
    if (!zpVisualIsBorderGroup(v)) continue;
    ZPColour* c = zpVisualGetBackgroundColour(v);
    if (!c) continue;
    if (has) *has = 1;
    if (!common) common = c;
    else if (!zpColourCompare(common, c)) differ = true;
  }
  return plainText || differ ? nullptr : common;
}

// An empty selection answers 0 here and in zpSelectHasNoBorder. A mixed selection answers 0 to
// both as well, so one answer cannot be derived from the other.
int zpSelectIsAllBorder(ZPSelect* select) {
  std::vector<ZPVisual*> held = zpSelectHeldVisuals(select);
  if (held.empty()) return 0;
  for (ZPVisual* v : held)
    if (!zpVisualIsBorderGroup(v) || !hasBorder(v)) return 0;
  return 1;
}

int zpSelectHasNoBorder(ZPSelect* select) {
  std::vector<ZPVisual*> held = zpSelectHeldVisuals(select);
  if (held.empty()) return 0;
  for (ZPVisual* v : held)
    if (zpVisualIsBorderGroup(v) && hasBorder(v)) return 0;
  return 1;
}

float zpSelectGetBorderWidth(ZPSelect* select) {
  if (!zpSelectIsAllBorder(select)) return -1;
  float width = -1;
  bool first = true;
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    ZPPath* p = asPath(zpGroupGetLastChild(v));
    if (!p) return -1;
    // Each later width is compared with the first one: 1.0 and 1.0004 pass as equal, 1.0 and 1.001
    // give -1.
    if (first) width = p->lineWidth;
    else if (std::fabs(p->lineWidth - width) >= 0.0005f) return -1;
    first = false;
  }
  return width;
}

// ---- Line dashes --------------------------------------------------------------------------------

int zpGroupIsDashable(const ZPVisual* g) {
  if (!zpVisualIsGroup(g)) return 0;
  switch (zpGroupGetKind(g)) {
    case ZPGROUP_SELECT:
    case ZPGROUP_CLIP:
    case ZPGROUP_FORM:
    case ZPGROUP_ARROWS: return 1;
    default: return 0;
  }
}

int zpSelectSetDash(ZPSelect* select, int32_t index, const int32_t* dash, int32_t count) {
  if (!select || zpSelectCount(select) == 0) return 0;
  ZPPage* page = loadedPage(select, index);
  if (!page) return 0;
  // A NULL dash with count 0 is valid and makes the paths solid.
  if (count < 0 || (count > 0 && !dash)) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpSelectSetDash: no dash array");
    return DVK_ERR_INVALID_ARG;
  }
  if (int rc = zpSelectUndoBegin(select, zpGStrTr("add/remove line dash"))) return rc;
  // One entry d dashes as [d d].
  std::vector<int32_t> entries(dash, dash + count);
  if (count == 1) entries.push_back(dash[0]);
  // Entries alternate dash and gap, so the odd indexes are the gaps and one non-zero gap is
  // enough. [3] has become [3 3] and passes; [3 0] does not.
  bool drawable = false;
  for (size_t i = 1; i < entries.size(); i += 2) drawable = drawable || entries[i] != 0;
  bool invalid = false;
  auto apply = [&](ZPVisual* v) -> int {
    auto* path = reinterpret_cast<ZPPath*>(v);
    // Saved before the phase and array change, so the record holds the old dash.
    if (int rc = zpSelectUndoSaveDash(select, index, v)) return rc;
    path->dashPhase = 0;
    if (entries.empty() || invalid || !drawable) {
      // A dash without a gap draws nothing: it and every later path of the call stay solid.
      if (!entries.empty()) invalid = true;
      path->dashArray = nullptr;
      return 0;
    }
    // Each path gets an array of its own, so a later change to one does not reach the others.
    ZPArray* array = zpArrayCreate(zpPageGetDoc(page), static_cast<int32_t>(entries.size()));
    if (!array) return dvkErrorCodeOr(DVK_ERR_NO_MEMORY);
    for (size_t i = 0; i < entries.size(); i++) {
      ZPObj value;
      zpObjSetInt(entries[i], &value);
      if (int rc = zpArraySet(array, static_cast<int32_t>(i), &value)) return rc;
    }
    path->dashArray = array;
    return 0;
  };
  int rc = 0;
  for (ZPVisual* v : zpSelectHeldVisuals(select)) {
    rc = forStrokedPaths(v, 0, apply);
    if (rc) break;
  }
  // The undo group is closed even after a failed path, and the path's error then takes precedence
  // over the result of closing.
  const int closed = closeGroup(select);
  zpPageSetEdited(page);
  return rc ? rc : closed;
}

// Meant to be called path after path: a negative count means nothing has been collected, so the
// first path sets the pattern and later ones are compared with it. A solid path counts as a
// pattern of 0 entries, so [3 3] followed by a solid path clears same. The returned array replaces
// the caller's pointer and is the caller's to free.
int32_t* zpVisualCompareDashArray(ZPVisual* v, int32_t* collected, int32_t* count, int* same) {
  ZPPath* path = asPath(v);
  if (!path || !count || !same || !*same) return collected;
  ZPArray* dash = path->dashArray;
  const int32_t n = dash ? zpArrayGetCount(dash) : 0;
  // Entries are rounded to whole numbers, so 2.4 is collected and compared as 2.
  auto entry = [&](int32_t i) { return static_cast<int32_t>(std::lround(zpObjGetReal(zpArrayGet(dash, i)))); };
  if (*count < 0) {
    *count = n;
    if (n == 0) return collected;
    collected = static_cast<int32_t*>(dvkMalloc(sizeof(int32_t) * n, "zpVisualCompareDashArray"));
    if (!collected) {
      *count = 0;
      return nullptr;
    }
    for (int32_t i = 0; i < n; i++) collected[i] = entry(i);
    return collected;
  }
  bool equal = n == *count;
  for (int32_t i = 0; equal && i < n; i++) equal = collected && collected[i] == entry(i);
  if (!equal) *same = 0;
  return collected;
}

int32_t* zpSelectGetCommonDash(ZPSelect* select, int32_t index, int32_t* count, int* same) {
  int32_t n = -1;
  int isSame = 1;
  int32_t* collected = nullptr;
  (void)index;  // the selection holds the visuals of its page
  // The first difference answers 1, which ends the walk.
  auto compare = [&](ZPVisual* v) -> int {
    collected = zpVisualCompareDashArray(v, collected, &n, &isSame);
    return isSame ? 0 : 1;
  };
  dvkErrorClear();
  for (ZPVisual* v : zpSelectHeldVisuals(select))
    if (forStrokedPaths(v, 0, compare)) break;
  if (same) *same = isSame;
  // Here n is -1 when no stroked path was met and 0 when the paths are solid. Both end as NULL
  // with count 0, like differing dashes; only same tells those apart, being 0 for them.
  if (!isSame || n <= 0) {
    free(collected);
    collected = nullptr;
    n = 0;
  }
  if (count) *count = n;
  return collected;
}

// The arrays are static and must not be freed. Any preset other than 1 or 2 gives NULL and a count
// of 0.
const int32_t* zpDashPreset(int preset, int32_t* count) {
  static const int32_t kPreset1[2] = {2, 2};
  static const int32_t kPreset2[2] = {5, 7};
  const int32_t* out = preset == 1 ? kPreset1 : preset == 2 ? kPreset2 : nullptr;
  if (count) *count = out ? 2 : 0;
  return out;
}

int zpSelectGetDashPreset(ZPSelect* select, int32_t index) {
  int32_t n = 0;
  int same = 1;
  int32_t* dash = zpSelectGetCommonDash(select, index, &n, &same);
  // Gives -1 for differing dashes, 0 for solid or no stroked paths, and 3 for a dash that matches
  // no preset: [5 7] ends as 2, [4 4] stays 3.
  int preset = !same ? -1 : !dash ? 0 : 3;
  for (int p = 1; dash && p <= 2; p++) {
    int32_t pn = 0;
    const int32_t* a = zpDashPreset(p, &pn);
    // The length is compared first, so dash[1] is read only when there are two entries.
    if (n == pn && dash[0] == a[0] && dash[1] == a[1]) preset = p;
  }
  free(dash);
  return preset;
}

namespace {

// Gives 1 while the group holds only images, text, border frames, clip paths and paths that paint
// nothing; a filled path among them gives 0. The flags are only ever set, so callers clear them
// beforehand, and as they may be set before a 0 is returned, the result must be tested first.
int imageTextFlags(ZPVisual* g, int* image, int* text, int depth) {
  if (depth > kMaxDepth) return 0;
  if (zpVisualIsTextGroup(g)) {
    if (text) *text = 1;
    return 1;
  }
  for (ZPVisual* c = zpGroupGetFirstChild(g); c; c = c->next) {
    if (zpVisualIsGroup(c)) {
      if (!imageTextFlags(c, image, text, depth + 1)) return 0;
    } else if (zpVisualGetType(c) == ZPVISUAL_IMAGE) {
      if (image) *image = 1;
    } else if (zpPathIsBorderFill(c) || zpVisualIsClipPath(c)) {
      continue;
    } else if (!(asPath(c) && !zpPathPaints(c))) {
      return 0;
    }
  }
  return 1;
}

}  // namespace

int zpGroupGetImageTextFlags(ZPVisual* group, int* image, int* text) {
  if (!zpVisualIsGroup(group)) return 0;
  return imageTextFlags(group, image, text, 0);
}

// ---- Frames of text boxes -----------------------------------------------------------------------

int zpGalleyUpdateFrame(ZPTextGalley* box) {
  if (!box) return 0;
  ZPVisual* object = &box->group.header;
  ZPVisual* outer = zpVisualGetParent(object);
  // A frame given to the box on the page (its Border group) follows the box's new geometry.
  if (zpVisualIsBorderGroup(outer)) {
    // The page is reached through the box's first line, so a box without lines is left as it is.
    ZPPage* page = box->firstLine ? box->firstLine->page : nullptr;
    return page ? zpPageRefreshBorderBackground(page, object) : 0;
  }
  // Either key is enough, whatever its value. The error is cleared because a failed probe is an
  // ordinary "no" here.
  auto hasFrame = [](ZPDict* dict) {
    bool found = dict && (zpDictProbe(dict, "Border") || zpDictProbe(dict, "Background"));
    dvkErrorClear();
    return found;
  };
  ZPObj* tag = outer ? zpVisualGetTag(outer) : nullptr;
  // Frames kept only in the box's stored attributes are drawn by nothing on the page yet.
  if (hasFrame(box->attribs) || (tag && tag->kind == ZPOBJ_DICT && hasFrame(tag->payload.dict)))
    return dvkErrorNotInVersion("zpGalleyUpdateFrame");
  return 0;
}
