// The object-selection tool's commands on its selection: stacking order, groups, hiding. The engine
// records each as one undo step under its own label ("bring to front", "group selection", ...); the
// tool paints the changed area again from the edited page and rebuilds its frame.
#include <wx/utils.h>

#include "edit/zpselect.h"
#include "edit/zpselect_arrange.h"
#include "edit/zpselect_style.h"
#include "edit/zpselect_transform.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"
#include "runtime/diag.h"

namespace {

bool emptyRect(const ZPRect& r) { return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0; }

}  // namespace

int UnekSelectObj::RunSelectionOp(const std::function<int(ZPSelect*, int32_t, ZPRect*)>& op) {
  if (!select || !View() || GetSelectedCount() == 0) return 0;
  int32_t p = -1;
  const ZPRect before = GetSelectionBounds(&p);
  if (p < 0) return 0;
  ZPRect changed{0, 0, 0, 0};
  int rc = 0;
  {
    wxBusyCursor busy;
    rc = op(select, p, &changed);
  }
  hasSelection = zpSelectCount(select) != 0;
  int32_t afterPage = -1;
  ZPRect after = GetSelectionBounds(&afterPage);
  // What the engine reports is in the page's own orientation; the areas are in the displayed one.
  if (!emptyRect(changed)) {
    const DVKQuadSpace space = SpaceOf(p);
    dvkQuadSpaceMapRect(&space, &changed);
    dvkRectNormalise(&changed);
    if (emptyRect(after)) after = changed;
    else dvkRectUnion(&after, &after, &changed);
  }
  EditDone(p, before, after, 2);
  RebuildSelectRect();
  Refresh();
  return rc;
}

int UnekSelectObj::BringForward() { return RunSelectionOp(zpSelectBringForward); }
int UnekSelectObj::SendBackward() { return RunSelectionOp(zpSelectSendBackward); }
int UnekSelectObj::BringToFront() { return RunSelectionOp(zpSelectBringToFront); }
int UnekSelectObj::SendToBack() { return RunSelectionOp(zpSelectSendToBack); }
int UnekSelectObj::GroupSelection() { return RunSelectionOp(zpSelectGroup); }
int UnekSelectObj::UngroupSelection() { return RunSelectionOp(zpSelectUngroup); }

int UnekSelectObj::AlignSelection(char code) {
  return RunSelectionOp([code](ZPSelect* s, int32_t p, ZPRect*) {
    // The frame stands round the selection's bounds, in the page's own orientation here.
    ZPRect frame{0, 0, 0, 0};
    if (!zpSelectGetBounds(s, p, &frame)) return dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    return zpSelectAlign(s, &frame, p, code);
  });
}

int UnekSelectObj::DistributeSelection(int direction) {
  return RunSelectionOp([direction](ZPSelect* s, int32_t p, ZPRect*) { return zpSelectDistribute(s, p, direction); });
}

int UnekSelectObj::HideSelection() {
  if (!select || !View() || GetSelectedCount() == 0) return 0;
  int32_t p = -1;
  const ZPRect before = GetSelectionBounds(&p);
  if (p < 0) return 0;
  const int rc = zpSelectHide(select, p);
  EditDone(p, before, ZPRect{0, 0, 0, 0}, 2);
  // Hidden objects cannot stay picked: the frame would stand round nothing.
  ClearSelection();
  Refresh();
  return rc;
}

int UnekSelectObj::ShowAll(int32_t onPage) {
  if (!select || !View() || onPage < 0) return 0;
  const int rc = zpPageShowAll(select, onPage);
  if (COrvaloUnekDoc* doc = View()->GetDocument()) doc->SetModifiedFlag(true);
  View()->RedrawEditedPages();
  View()->SetCurPage(View()->GetCurPageNum());
  // What comes back may lie anywhere on the page.
  View()->RedrawAll();
  RebuildSelectRect();
  return rc;
}
