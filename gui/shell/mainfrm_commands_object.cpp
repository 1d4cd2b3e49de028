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

namespace {

void alignSelection(CMainFrame& frame, char code) {
  if (COrvaloUnekView* view = frame.ActiveView()) view->AlignSelection(code);
}

void distributeSelection(CMainFrame& frame, int direction) {
  if (COrvaloUnekView* view = frame.ActiveView()) view->DistributeSelection(direction);
}

}  // namespace

void CMainFrame::OnAlignTop() { alignSelection(*this, 'T'); }
void CMainFrame::OnAlignMiddle() { alignSelection(*this, 'M'); }
void CMainFrame::OnAlignBottom() { alignSelection(*this, 'B'); }
void CMainFrame::OnAlignLeft() { alignSelection(*this, 'L'); }
void CMainFrame::OnAlignCentre() { alignSelection(*this, 'C'); }
void CMainFrame::OnAlignRight() { alignSelection(*this, 'R'); }
void CMainFrame::OnDistributeAcross() { distributeSelection(*this, 1); }
void CMainFrame::OnDistributeDown() { distributeSelection(*this, 2); }
