// Arranging the selection: z-order, clipping masks, grouping, layers and deleting.
#include "edit/zpselect_arrange.h"

#include "edit/zpselect.h"
#include "edit/zpselectundo_objects.h"
#include "content/zpgroup.h"
#include "content/zpvisual.h"
#include "content/zpvisual_transform.h"
#include "document/zpdoc.h"
#include "document/zppage.h"
#include "edit/zpselect_internal.h"
#include "runtime/diag.h"
#include "runtime/gstr.h"
#include "runtime/quad.h"

int zpSelectDeleteWithUndo(ZPSelect*, int32_t, const char*, ZPRect* out) {
  if (out) *out = ZPRect{};
  return dvkErrorNotInVersion(__func__);
}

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

int zpVisualBringForwardOne(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect) {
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

int zpVisualSendBackwardOne(ZPSelect* select, ZPPage* page, ZPVisual* v, ZPRect* outRect) {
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

// Stand-ins until the selection's arranging is built.
int zpSelectBringForward(ZPSelect*, int32_t, ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectSendBackward(ZPSelect*, int32_t, ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectBringToFront(ZPSelect*, int32_t, ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectSendToBack(ZPSelect*, int32_t, ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectMoveToEnd(ZPSelect*, int32_t, int, const char*, ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectMakeClip(ZPSelect*, int32_t, ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectReleaseClip(ZPSelect*, int32_t, ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectRemoveFromClip(ZPSelect*, int32_t, ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectAddToClip(ZPSelect*, int32_t) { return dvkErrorNotInVersion(__func__); }
int zpSelectGroup(ZPSelect*, int32_t, ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectUngroup(ZPSelect*, int32_t, ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectDelete(ZPSelect*, int32_t, const char*, ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpSelectDeleteIChar(ZPSelect*, int32_t, const char16_t*, ZPRect*) { return dvkErrorNotInVersion(__func__); }
int zpPageGroupRange(ZPPage*, ZPVisual*, ZPVisual*) { return dvkErrorNotInVersion(__func__); }
