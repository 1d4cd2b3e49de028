// The object-selection tool's style commands: locking, clipping masks, borders and backgrounds,
// dashes, arrows, line widths, paint taken off and layers. Each is one engine operation on the
// selection's page that records its own undo step under its label; the tool paints the changed
// area again and its frame follows the engine's selection.
#include <functional>

#include <wx/utils.h>

#include "document/zppage.h"
#include "content/zpvisual.h"
#include "edit/zpselect.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselect_border.h"
#include "edit/zpselect_style.h"
#include "edit/zpselectundo.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "runtime/diag.h"

namespace {

using SelectionOp = std::function<int(ZPSelect*, int32_t, ZPRect*)>;

// A failing engine operation may leave the undo group it opened for its caller to drop: the group
// and what it recorded go, so that later steps do not fall into it.
SelectionOp dropOpenGroupOnFailure(SelectionOp op) {
  return [op](ZPSelect* s, int32_t p, ZPRect* changed) {
    const ZPUndoRecord* before = zpSelectUndoPeek(s);
    const int rc = op(s, p, changed);
    const ZPUndoRecord* top = zpSelectUndoPeek(s);
    if (rc && top && top != before && (top->type == ZPUNDO_BEGIN || zpSelectUndoCountOpenGroup(s) > 0))
      zpSelectUndoDiscardOpenGroup(s);
    return rc;
  };
}

}  // namespace

int UnekSelectObj::LockSelection() {
  return RunSelectionOp([](ZPSelect* s, int32_t p, ZPRect*) { return zpSelectLock(s, p); });
}

int UnekSelectObj::UnlockAll(int32_t onPage) {
  if (!select || !View() || !m_pdf || onPage < 0) return 0;
  ZPPage* page = zpDocGetLoadedPage(m_pdf, onPage);
  if (!page) return 0;
  const int rc = zpPageUnlockAll(select, page);
  hasSelection = zpSelectCount(select) != 0;
  if (COrvaloUnekDoc* doc = View()->GetDocument()) doc->SetModifiedFlag(true);
  View()->RedrawEditedPages();
  View()->SetCurPage(View()->GetCurPageNum());
  // What was locked may lie anywhere on the page.
  View()->RedrawAll();
  RebuildSelectRect();
  Refresh();
  return rc;
}

int UnekSelectObj::MakeClipMask() { return RunSelectionOp(zpSelectMakeClip); }
int UnekSelectObj::ReleaseClipMask() { return RunSelectionOp(zpSelectReleaseClip); }
int UnekSelectObj::RemoveFromClip() { return RunSelectionOp(zpSelectRemoveFromClip); }
int UnekSelectObj::AddToClip() {
  return RunSelectionOp([](ZPSelect* s, int32_t p, ZPRect*) { return zpSelectAddToClip(s, p); });
}

int UnekSelectObj::AddBorder(const ZPGState* attributes) {
  return RunSelectionOp(
      dropOpenGroupOnFailure([attributes](ZPSelect* s, int32_t p, ZPRect*) { return zpSelectAddBorder(s, p, attributes); }));
}

int UnekSelectObj::RemoveBorder(int kind) {
  return RunSelectionOp([kind](ZPSelect* s, int32_t p, ZPRect*) { return zpSelectRemoveBorder(s, p, kind); });
}

int UnekSelectObj::AddBackground(int white) {
  return RunSelectionOp(
      dropOpenGroupOnFailure([white](ZPSelect* s, int32_t p, ZPRect*) { return zpSelectAddBackground(s, p, white); }));
}

int UnekSelectObj::SetLineDash(const int32_t* dash, int32_t count) {
  return RunSelectionOp(
      dropOpenGroupOnFailure([dash, count](ZPSelect* s, int32_t p, ZPRect*) { return zpSelectSetDash(s, p, dash, count); }));
}

int UnekSelectObj::SetArrows(int32_t start, int32_t end) {
  return RunSelectionOp(
      dropOpenGroupOnFailure([start, end](ZPSelect* s, int32_t p, ZPRect*) { return zpSelectSetArrows(s, p, start, end); }));
}

int UnekSelectObj::SetLineWidth(float width) {
  if (!(width >= 0)) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "A line width cannot be below 0");
    return DVK_ERR_OUT_OF_RANGE;
  }
  return RunSelectionOp(
      dropOpenGroupOnFailure([width](ZPSelect* s, int32_t p, ZPRect*) { return zpSelectSetLineWidth(s, width, p); }));
}

int UnekSelectObj::RemovePaint(int which) {
  return RunSelectionOp(dropOpenGroupOnFailure([which](ZPSelect* s, int32_t p, ZPRect*) {
    return which == ZPSELECT_PAINT_FILL ? zpSelectRemoveFill(s, p) : zpSelectRemoveStroke(s, p);
  }));
}

int UnekSelectObj::MoveToLayer(ZPDict* layer) {
  return RunSelectionOp([layer](ZPSelect* s, int32_t p, ZPRect* changed) { return zpSelectMoveToLayer(s, p, layer, changed); });
}
