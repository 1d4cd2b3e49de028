// The view's object commands and their enabling tests: the frame's arrange, group, ungroup, hide and
// show-all commands reach the object-selection tool of the Object mode through here.
#include "edit/zpselect.h"
#include "gui/controls/resource.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/unekselectobj.h"

namespace {

// The objects picked by the tool, 0 without one.
uint32_t pickedCount(const UnekSelectObj* tool) { return tool ? tool->GetSelectedCount() : 0; }

// A ruler guide among the picked objects: guides are not arranged or grouped.
bool pickedGuide(const UnekSelectObj* tool) {
  return tool && tool->GetSelection() && zpSelectGetGuideFlags(tool->GetSelection()) != 0;
}

}  // namespace

int COrvaloUnekView::GetSelectedObjectCount() const { return int(pickedCount(FindSelectObj())); }

bool COrvaloUnekView::ObjectToolHasSelection() const {
  const UnekSelectObj* tool = FindSelectObj();
  return HasPermission(VIEW_PERM_MODIFY) && IsObjectMode(m_nMouseMode) && tool && tool->GetPdf() == Pdf() &&
         pickedCount(tool) != 0;
}

bool COrvaloUnekView::CanBringForward() const {
  if (!ObjectToolHasSelection() || pickedGuide(FindSelectObj())) return false;
  const UnekSelectObj* tool = FindSelectObj();
  return zpSelectIsAtFront(tool->GetSelection(), tool->GetSelectionPage()) == 0;
}

bool COrvaloUnekView::CanSendBackward() const {
  if (!ObjectToolHasSelection() || pickedGuide(FindSelectObj())) return false;
  const UnekSelectObj* tool = FindSelectObj();
  return zpSelectIsAtBack(tool->GetSelection(), tool->GetSelectionPage()) == 0;
}

bool COrvaloUnekView::ObjectCommandState(unsigned id) const {
  const UnekSelectObj* tool = FindSelectObj();
  switch (id) {
    case ID_SHOWALL:
      return HasPermission(VIEW_PERM_MODIFY) && IsObjectMode(m_nMouseMode) && tool && tool->GetPdf() == Pdf();
    case ID_EDIT_BRINGTOFRONT:
    case ID_FORWARD: return CanBringForward();
    case ID_EDIT_SENDTOBACK:
    case ID_BACKWARD: return CanSendBackward();
    default: break;
  }
  if (!ObjectToolHasSelection() || IsImageTagMode() || IsTextTagMode()) return false;
  switch (id) {
    case ID_HIDESELECTION: return m_nMouseMode == MOUSE_MODE_OBJECT;
    case ID_EDIT_GROUPSELECTION: return pickedCount(tool) > 1 && !pickedGuide(tool);
    case ID_EDIT_UNGROUPSELECTION: return zpSelectHasGroup(tool->GetSelection()) != 0;
    default: return false;
  }
}

bool COrvaloUnekView::RunObjectCommand(unsigned id) {
  if (!ObjectCommandState(id)) return false;
  UnekSelectObj* tool = GetSelectObj();
  if (!tool) return false;
  switch (id) {
    case ID_EDIT_BRINGTOFRONT: tool->BringToFront(); break;
    case ID_FORWARD: tool->BringForward(); break;
    case ID_EDIT_SENDTOBACK: tool->SendToBack(); break;
    case ID_BACKWARD: tool->SendBackward(); break;
    case ID_EDIT_GROUPSELECTION: tool->GroupSelection(); break;
    case ID_EDIT_UNGROUPSELECTION: tool->UngroupSelection(); break;
    case ID_HIDESELECTION: tool->HideSelection(); break;
    case ID_SHOWALL: tool->ShowAll(GetCurPageNum()); break;
    default: return false;
  }
  return true;
}

bool COrvaloUnekView::CanAlign(int* selectedCount) const {
  if (selectedCount) *selectedCount = 0;
  const UnekSelectObj* tool = FindSelectObj();
  // A left edge locked in place cannot follow an alignment, nor can a guide line.
  if (!ObjectToolHasSelection() || IsImageTagMode() || IsTextTagMode() || tool->IsLeftLocked() || pickedGuide(tool))
    return false;
  if (selectedCount) *selectedCount = int(pickedCount(tool));
  return true;
}

bool COrvaloUnekView::CanDistribute() const {
  const UnekSelectObj* tool = FindSelectObj();
  // Spacing needs an object between two others.
  return ObjectToolHasSelection() && pickedCount(tool) > 2 && !tool->IsLeftLocked() && !pickedGuide(tool);
}

int COrvaloUnekView::AlignSelection(char code) {
  if (!CanAlign(nullptr)) return 0;
  UnekSelectObj* tool = GetSelectObj();
  return tool ? tool->AlignSelection(code) : 0;
}

int COrvaloUnekView::DistributeSelection(int direction) {
  if (!CanDistribute()) return 0;
  UnekSelectObj* tool = GetSelectObj();
  return tool ? tool->DistributeSelection(direction) : 0;
}
