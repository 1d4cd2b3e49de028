// Selection and pick services. Picking visuals into the selection comes with the object tools;
// until then a selection stays empty (the undo stack is edit/zpselectundo.cpp).
#include "edit/zpselect.h"

#include <cmath>
#include <cstdlib>

#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zppage.h"
#include "edit/zpselect_internal.h"
#include "runtime/dvkbuffer.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

void zpSelectClear(ZPSelect* select) {
  if (!select || select->count <= 0) return;
  dvkBufferClear(select->visuals);
  select->count = 0;
}

// The selection and the undo stack come with the editor; until then these say so.
int zpSelectInRects(ZPSelect*, int32_t, const ZPRect*, int32_t) { return dvkErrorNotInVersion(__func__); }

int zpSelectDeleteWithUndo(ZPSelect*, int32_t, const char*, ZPRect* out) {
  if (out) *out = ZPRect{};
  return dvkErrorNotInVersion(__func__);
}

int zpSelectUndoSaveRemoveWithLine(ZPSelect*, ZPVisual*, int32_t, const char*, int, ZPTLine*) {
  return dvkErrorNotInVersion(__func__);
}

int zpSelectUndoSaveRemove(ZPSelect*, ZPVisual*, int32_t, const char*, int) { return dvkErrorNotInVersion(__func__); }


int zpSelectUndoStatus(int rc) {
  if (rc != DVK_ERR_NOT_IN_VERSION) return rc;
  dvkErrorClear();
  return 0;
}

ZPVisual* zpPageCreateTransparencyGroup(ZPPage* page, ZPVisual* first, ZPVisual* last, float opacity,
                                        int32_t blendIndex, int32_t options) {
  (void)options;
  if (!page || !first) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageCreateTransparencyGroup");
    return nullptr;
  }
  if (!last) last = first;
  // A group drawn opaque in Normal mode composites as its visuals drawn one after another: a Select
  // group. Opacity and blend modes need a transparency form.
  bool plain = std::fabs(opacity - 1.0f) < 5e-4f && blendIndex == 0;
  if (!plain) {
    dvkErrorNotInVersion("zpPageCreateTransparencyGroup");
    return nullptr;
  }
  ZPVisual* runEnd = first;
  while (runEnd != last && runEnd->next) runEnd = runEnd->next;
  if (runEnd != last) {
    DVKERR(DVK_ERR_INVALID_ARG, "%s", "zpPageCreateTransparencyGroup: last does not follow first");
    return nullptr;
  }
  ZPVisual* group = zpGroupCreate(page, ZPGROUP_SELECT, nullptr, nullptr);
  if (!group) return nullptr;
  zpGroupWrapRun(page, group, nullptr, first, last);
  zpGroupComputeQuad(group, 0);
  zpPageSetEdited(page);
  return group;
}

ZPVisual* zpPageFindPickableAt(ZPPage* page, ZPVisual* first, void* reserved, ZPPoint point, int option) {
  (void)reserved;
  (void)option;
  ZPVisual* found = nullptr;
  for (ZPVisual* v = first; v; v = zpVisualWalkNext(v)) {
    uint8_t type = zpVisualGetType(v);
    if (type != ZPVISUAL_TEXT && type != ZPVISUAL_PATH) continue;
    if (zpVisualIsRemoved(v) || !zpVisualIsSelectable(v) || zpVisualIsLocked(v) || zpVisualIsHidden(page, v))
      continue;
    if (zpVisualHitsQuad(v, point)) found = v;
  }
  return found;
}

// A galley chain's clipped text is measured by the layout engine; no chain has any until then.
int zpTLHasClippedText(ZPTLine*) { return 0; }
void zpTLSetAllowClippedText(ZPTLine* first) { (void)first; }
void zpTLDeleteTextClips(ZPTLine* first) { (void)first; }

int zpSelectUndoSavePaste(ZPSelect*, int32_t, ZPVisual*, ZPVisual*) { return dvkErrorNotInVersion(__func__); }

namespace {

// The visual a z-order step moves: a clipping path moves with its Clip group; NULL when that clip
// is at top level (nothing moves).
ZPVisual* zOrderSubject(ZPVisual* v) {
  if (!zpVisualIsClipPath(v)) return v;
  ZPVisual* parent = zpVisualGetParent(v);
  return parent && zpGroupIsClip(parent) ? parent : nullptr;
}

void addBox(ZPRect* outRect, ZPVisual* v) {
  if (!outRect) return;
  ZPRect box = zpVisualGetBBox(v);
  dvkRectUnion(outRect, outRect, &box);
}

int32_t pageNumOf(ZPPage* page) { return page ? page->index : -1; }

}  // namespace

int zpSelectBringForward(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect) {
  if (!page || !v) return 0;
  addBox(outRect, v);
  v = zOrderSubject(v);
  if (!v) return 0;
  ZPVisual* n = zpVisualNextObject(v);
  if (!n) return 0;
  int rc = zpSelectUndoStatus(zpSelectUndoSaveRemove(select, v, pageNumOf(page), zpGStrTr("bring forward"), 0));
  if (rc) return rc;
  zpPageUnlinkVisual(page, v);
  zpVisualClearNext(v);
  zpPageInsertVisualAfter(page, n, v);
  zpVisualMarkGalleysDirty(v, 1);
  zpPageSetEdited(page);
  return zpSelectUndoStatus(zpSelectUndoSavePaste(select, pageNumOf(page), zpVisualGetPrev(v), zpVisualGetNext(v)));
}

int zpSelectSendBackward(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect) {
  if (!page || !v) return 0;
  addBox(outRect, v);
  v = zOrderSubject(v);
  if (!v) return 0;
  ZPVisual* p = zpVisualPrevObject(v);
  if (!p) return 0;
  int rc = zpSelectUndoStatus(zpSelectUndoSaveRemove(select, v, pageNumOf(page), zpGStrTr("send backward"), 0));
  if (rc) return rc;
  zpPageUnlinkVisual(page, v);
  zpVisualClearNext(v);
  ZPVisual* before = zpVisualGetPrev(p);
  if (zpVisualIsGroup(before) && zpGroupGetFirstChild(before) == p) {
    zpGroupSetFirstChild(before, v);
    zpVisualLink(v, p);
  } else {
    zpPageInsertVisualAfter(page, before, v);
  }
  zpVisualMarkGalleysDirty(v, 1);
  zpPageSetEdited(page);
  return zpSelectUndoStatus(zpSelectUndoSavePaste(select, pageNumOf(page), zpVisualGetPrev(v), zpVisualGetNext(v)));
}
