// The frame's commands on the object selection: the active page view's object tool carries them
// out (orvalounekview_objcmds.cpp); without a view, or when the command does not apply, nothing
// happens (the enabling rules keep such commands disabled).
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekview_public.h"

namespace {

void runObjectCommand(CMainFrame& frame, unsigned id) {
  if (COrvaloUnekView* view = frame.ActiveView()) view->RunObjectCommand(id);
}

}  // namespace

void CMainFrame::OnBringToFront() { runObjectCommand(*this, ID_EDIT_BRINGTOFRONT); }
void CMainFrame::OnSendToBack() { runObjectCommand(*this, ID_EDIT_SENDTOBACK); }
void CMainFrame::OnBringForward() { runObjectCommand(*this, ID_FORWARD); }
void CMainFrame::OnSendBackward() { runObjectCommand(*this, ID_BACKWARD); }
void CMainFrame::OnGroupSelection() { runObjectCommand(*this, ID_EDIT_GROUPSELECTION); }
void CMainFrame::OnUngroupSelection() { runObjectCommand(*this, ID_EDIT_UNGROUPSELECTION); }
void CMainFrame::OnHideSelection() { runObjectCommand(*this, ID_HIDESELECTION); }
void CMainFrame::OnShowAll() { runObjectCommand(*this, ID_SHOWALL); }
