// The frame's style commands on the object selection: lock and unlock, clipping masks, send to
// layer, text backgrounds, no fill and no line, borders, line dash, line width and arrows. The
// active page view's object tool carries them out (orvalounekview_objstyle.cpp) and records the
// undo steps; without a view or a selection nothing happens. The frame keeps the line width of new
// objects (the drawing attributes) and the attributes of the borders it gives.
#include <cmath>
#include <vector>

#include <wx/aui/auibar.h>

#include "content/zpgstate.h"
#include "edit/zpselect_border.h"
#include "gui/annots/borderwidthdlg.h"
#include "gui/controls/cmdroute.h"
#include "gui/controls/commandenabling.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/controls/taskdialog.h"
#include "gui/dialogs/linedlgs.h"
#include "gui/features/ui/classviewbar.h"
#include "gui/shell/framebars.h"
#include "gui/shell/mainfrm.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"

namespace {

// The active view when its object tool holds a selection the commands may change.
COrvaloUnekView* pickedView(CMainFrame& frame) {
  COrvaloUnekView* view = frame.ActiveView();
  return view && view->ObjectToolHasSelection() ? view : nullptr;
}

void runStyleCommand(CMainFrame& frame, unsigned id) {
  COrvaloUnekView* view = frame.ActiveView();
  if (!view || !view->ObjectStyleCommandState(id)) return;
  dvkErrorClear();
  // The engine refuses some selections with a reason (a clip takes one object at a time).
  if (!view->RunObjectStyleCommand(id) && dvkErrorGetCode()) ShowLastError();
  dvkErrorClear();
}

}  // namespace

void CMainFrame::OnLockSelection() { runStyleCommand(*this, ID_OBJECT_LOCKSELECTION); }
void CMainFrame::OnUnlockAll() { runStyleCommand(*this, ID_OBJECT_UNLOCKALL); }
void CMainFrame::OnMakeClipMask() { runStyleCommand(*this, ID_EDIT_MAKECLIPPINGMASK); }
void CMainFrame::OnReleaseClipMask() { runStyleCommand(*this, ID_EDIT_RELEASECLIPPINGMASK); }
void CMainFrame::OnAddToClip() { runStyleCommand(*this, ID_EDIT_ADDTOCLIP); }
void CMainFrame::OnRemoveFromClip() { runStyleCommand(*this, ID_EDIT_REMOVEFROMCLIP); }

void CMainFrame::OnSendToLayer() {
  COrvaloUnekView* view = ActiveView();
  if (!view || !view->ObjectStyleCommandState(ID_EDIT_MOVESELECTIONTOLAYER)) return;
  // The destination is the layer chosen in the layers pane; without one the user is told where to
  // choose it.
  CClassViewBar* layers = LayersPaneOf(FindPaneWindow("Layers"));
  ZPDict* layer = layers ? layers->GetCurrentLayer() : nullptr;
  if (!layer) {
    ShowChooseLayerTaskDialog(this);
    return;
  }
  dvkErrorClear();
  if (view->MoveSelectionToLayer(layer) != 0) {
    ShowLastError();
  } else if (COrvaloUnekDoc* doc = view->GetDocument()) {
    doc->SetModifiedFlag(true);
  }
  dvkErrorClear();
}

// ---- Text backgrounds (the text editor's side comes with the editor)

void CMainFrame::OnBackgroundNone() {
  if (COrvaloUnekView* view = pickedView(*this)) view->RemoveBackground();
}
void CMainFrame::OnBackgroundWhite() {
  if (COrvaloUnekView* view = pickedView(*this)) view->AddBackground(1);
}
void CMainFrame::OnBackgroundBlack() {
  if (COrvaloUnekView* view = pickedView(*this)) view->AddBackground(0);
}

// ---- No fill, no line

namespace {

// Takes the fill or the line off unless the selection would keep neither.
void removePaint(CMainFrame& frame, bool fill) {
  COrvaloUnekView* view = pickedView(frame);
  if (!view) return;
  int fillState = -1, strokeState = -1;
  view->GetSelectionPaintStates(&fillState, &strokeState);
  if ((fill ? strokeState : fillState) == -1) {
    AfxMessageBox(2368u);
    return;
  }
  if (fill) view->RemoveFillColour();
  else view->RemoveStrokeColour();
}

}  // namespace

void CMainFrame::OnNoFill() { removePaint(*this, true); }
void CMainFrame::OnNoLine() { removePaint(*this, false); }

// ---- Borders

void CMainFrame::OnToggleBorder() {
  COrvaloUnekView* view = pickedView(*this);
  if (!view) return;
  if (view->SelectionHasBorder()) view->RemoveBorder();
  else view->AddBorder(GetBorderAttributes());
}

void CMainFrame::OnBorderWidth(unsigned id) {
  COrvaloUnekView* view = pickedView(*this);
  if (!view || id < ID_FRAMEWIDTH_1PT || id > ID_FRAMEWIDTH_1PT_LAST) return;
  const unsigned index = id - ID_FRAMEWIDTH_1PT;
  if (index == 4) {
    if (!(view->SelectionBorderUniform() && !view->SelectionHasBorder())) view->RemoveBorder();
    return;
  }
  float width = float(index + 1);
  if (index == 3) {
    BorderWidthDlg dialog(this);
    if (RunModalOverView(dialog) != IDOK) return;
    width = float(dialog.m_nWidth);
  }
  // The width the borders have already changes nothing.
  if (view->SelectionHasBorder() && std::fabs(view->SelectionBorderWidth() - width) < 0.0005f) return;
  zpvGStateSetLineWidth(GetBorderAttributes(), width);
  view->AddBorder(GetBorderAttributes());
}

// ---- Line dash

void CMainFrame::OnLineDash(unsigned id) {
  COrvaloUnekView* view = pickedView(*this);
  if (!view || id < ID_LINEDASH_NONE || id > ID_LINEDASH_NONE_LAST) return;
  const int preset = int(id - ID_LINEDASH_NONE);
  if (preset == 3) {
    RunLineDashDialog();
    return;
  }
  if (view->GetLineDashKind() == preset) return;
  int32_t count = 0;
  const int32_t* dash = preset ? zpDashPreset(preset, &count) : nullptr;
  view->SetLineDash(dash, count);
}

void CMainFrame::RunLineDashDialog() {
  COrvaloUnekView* view = pickedView(*this);
  if (!view) return;
  const std::vector<int32_t> current = view->GetSelectionDash();
  LineDashDlg dialog(current.data(), int(current.size()), this);
  if (RunModalOverView(dialog) != IDOK) return;
  int count = 0;
  bool changed = false;
  const int32_t* dash = dialog.GetDashes(&count, &changed);
  if (changed) view->SetLineDash(dash, count);
}

// ---- Line width

namespace {

// The width of each command of the range; 0 for the dialog's.
constexpr float kLineWidths[] = {1, 2, 4, 6, 8, 0};

void applyLineWidth(CMainFrame& frame, COrvaloUnekView& view, float width) {
  zpvGStateSetLineWidth(frame.GetDrawingAttributes(), width);
  view.SetOutlineWidth(width);
}

}  // namespace

void CMainFrame::OnLineWidth(unsigned id) {
  COrvaloUnekView* view = pickedView(*this);
  if (!view || id < ID_LINEWIDTH_1 || id > ID_LINEWIDTH_1_LAST) return;
  const float width = kLineWidths[id - ID_LINEWIDTH_1];
  if (width == 0) {
    RunLineWidthDialog();
    return;
  }
  const float current = view->GetSelectionLineWidth();
  // 6 pt is compared exactly, the others by whole points (a 6.2 pt line is "6" for them).
  const bool same = width == 6 ? current == 6 : current >= 0 && RoundedPoints(current) == RoundedPoints(width);
  if (!same) applyLineWidth(*this, *view, width);
}

void CMainFrame::RunLineWidthDialog() {
  COrvaloUnekView* view = pickedView(*this);
  if (!view) return;
  const float current = view->GetSelectionLineWidth();
  LineWidthDlg dialog(current < 0 ? 0 : current, this);
  if (RunModalOverView(dialog) != IDOK) return;
  // Lines of different widths all take the width confirmed, whatever it is.
  if (current < 0 || RoundedPoints(dialog.m_fWidth) != RoundedPoints(current))
    applyLineWidth(*this, *view, dialog.m_fWidth);
}

// ---- Arrows

void CMainFrame::OnStartArrows(unsigned id) {
  COrvaloUnekView* view = pickedView(*this);
  if (view && id >= ID_ARROWSSTART_NONE && id <= ID_ARROWSSTART_NONE_LAST)
    view->SetArrowStyle(0, int(id - ID_ARROWSSTART_NONE));
}

void CMainFrame::OnEndArrows(unsigned id) {
  COrvaloUnekView* view = pickedView(*this);
  if (view && id >= ID_ARROWSEND_NONE && id <= ID_ARROWSEND_NONE_LAST)
    view->SetArrowStyle(1, int(id - ID_ARROWSEND_NONE));
}

// ---- The split buttons' images

namespace {

// The command whose image the split button shows for the state.
unsigned splitButtonChoice(const SplitButtonDef& def, const CommandState& s) {
  // The drop-down's own rules say which entry is checked: none while the selected objects differ.
  const bool selected = EvaluateCommandRule(def.first, s).enable.value_or(false);
  int current = -1;
  for (unsigned id = def.first; id <= def.last && current < 0; id++)
    if (EvaluateCommandRule(id, s).check.value_or(0) == 1) current = int(id - def.first);
  return SplitButtonImage(def, selected, current);
}

// The update of a split button's range (each of its commands) or of the button itself: the
// command's rule, and the selection's choice on the button. The button is looked at once a round:
// for its own update and for the first command of its range.
void updateSplitButton(CMainFrame& frame, CCmdUI* pCmdUI) {
  if (!pCmdUI) return;
  const SplitButtonDef* def = FindSplitButton(pCmdUI->m_nID);
  if (!def || pCmdUI->m_nID != def->button) UpdateFrameCommand(frame, pCmdUI);
  if (!def || (pCmdUI->m_nID != def->button && pCmdUI->m_nID != def->first)) return;
  const CommandState state = GatherCommandState(frame);
  // The button opens its choices; they apply when the first of them does.
  if (pCmdUI->m_nID == def->button) pCmdUI->Enable(EvaluateCommandRule(def->first, state).enable.value_or(false));
  auto* bar = dynamic_cast<wxAuiToolBar*>(frame.FindBarByName(def->bar));
  wxAuiToolBarItem* tool = bar ? bar->FindTool(CommandToWxId(def->button)) : nullptr;
  if (!tool) return;
  const unsigned image = splitButtonChoice(*def, state);
  // The tool keeps the command whose image it shows; it is drawn again only when that changes.
  if (tool->GetUserData() == long(image)) return;
  const wxBitmap bitmap = CommandBitmap(bar, image);
  tool->SetBitmap(bitmap);
  tool->SetDisabledBitmap(bitmap.ConvertToDisabled());
  tool->SetUserData(long(image));
  bar->Refresh(false);
}

}  // namespace

void CMainFrame::OnUpdateLineDash(CCmdUI* pCmdUI) { updateSplitButton(*this, pCmdUI); }
void CMainFrame::OnUpdateLineWidth(CCmdUI* pCmdUI) { updateSplitButton(*this, pCmdUI); }
void CMainFrame::OnUpdateStartArrows(CCmdUI* pCmdUI) { updateSplitButton(*this, pCmdUI); }
void CMainFrame::OnUpdateEndArrows(CCmdUI* pCmdUI) { updateSplitButton(*this, pCmdUI); }
