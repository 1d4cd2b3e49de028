/*
 * Turns mouse presses, moves and releases on a multi-select list into either a plain selection or
 * a drag of the selected cells. A press records its position, motion past a small threshold starts
 * the drag, and the release hands the dragged items and the cell under the pointer to
 * ItemsDropped. A timer scrolls the list while the drag lasts. Release and loss of the mouse
 * capture both end the drag, but only the release can drop.
 */
#include "gui/features/ui/celldraglist.h"

#include <algorithm>
#include <cstdlib>

#include <wx/utils.h>

namespace {
constexpr int kDragTimer = 1;
}  // namespace

CellDragList::CellDragList(wxWindow* parent, wxWindowID id)
    : wxVListBox(parent, id, wxDefaultPosition, wxDefaultSize, wxLB_MULTIPLE | wxBORDER_NONE), m_dragTimer(this, kDragTimer) {
  Bind(wxEVT_LEFT_DOWN, &CellDragList::OnLeftDown, this);
  // A press soon after a click comes as a double click: it may start a drag all the same.
  Bind(wxEVT_LEFT_DCLICK, &CellDragList::OnLeftDown, this);
  Bind(wxEVT_MOTION, &CellDragList::OnMotion, this);
  Bind(wxEVT_LEFT_UP, &CellDragList::OnLeftUp, this);
  Bind(wxEVT_TIMER, &CellDragList::OnDragTimer, this, kDragTimer);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CellDragList::OnCaptureLost, this);
}

std::vector<int32_t> CellDragList::SelectedItems() const {
  std::vector<int32_t> items;
  unsigned long cookie = 0;
  for (int item = GetFirstSelected(cookie); item != wxNOT_FOUND; item = GetNextSelected(cookie))
    items.push_back(int32_t(item));
  std::sort(items.begin(), items.end());
  return items;
}

// Only y counts here: a point left or right of a row still hits it, and a list with several cells
// in a row has to override this.
int32_t CellDragList::ItemAt(const wxPoint& point) const {
  const int item = VirtualHitTest(point.y);
  return item == wxNOT_FOUND ? -1 : int32_t(item);
}

void CellDragList::OnLeftDown(wxMouseEvent& event) {
  m_pressAt = event.GetPosition();
  m_pressed = true;
  m_pressKept = false;
  const int32_t item = ItemAt(m_pressAt);
  // A press on a selected item may start dragging the whole selection: the list keeps it.
  if (item >= 0 && IsSelected(size_t(item)) && !event.ShiftDown() && !event.ControlDown()) {
    m_pressKept = true;
    SetFocus();
    return;
  }
  // Skipping passes the press on to wxVListBox, which does the usual selecting; the kept press
  // above returns without it, so the selection survives until OnLeftUp decides.
  event.Skip();
}

void CellDragList::OnMotion(wxMouseEvent& event) {
  event.Skip();
  if (!m_pressed || !event.LeftIsDown()) return;
  if (!m_dragging) {
    const wxPoint d = event.GetPosition() - m_pressAt;
    // At 100% scaling a move of (3, 3) is still a click, while (4, 0) starts a drag.
    if (std::abs(d.x) < FromDIP(4) && std::abs(d.y) < FromDIP(4)) return;
    const int32_t from = ItemAt(m_pressAt);
    if (from < 0 || !MayDrag()) return;
    // An unselected item, such as one that a Ctrl press has just toggled off, is dragged alone.
    if (!IsSelected(size_t(from))) {
      DeselectAll();
      Select(size_t(from), true);
    }
    m_dragged = SelectedItems();
    m_dragging = true;
    // With the capture, motion and the release still arrive when the pointer leaves the list.
    if (!HasCapture()) CaptureMouse();
    m_dragTimer.Start(75);
  }
  const int32_t target = ItemAt(event.GetPosition());
  if (target != m_dropTarget) {
    m_dropTarget = target;
    Refresh();
  }
}

// Runs off the timer, not off motion, so the list keeps scrolling while the pointer rests at an
// edge.
void CellDragList::OnDragTimer(wxTimerEvent&) {
  if (!m_dragging) return;
  // Near the top or the bottom the list scrolls.
  const wxPoint at = ScreenToClient(wxGetMousePosition());
  if (at.y < FromDIP(10)) ScrollRows(-1);
  else if (at.y > GetClientSize().y - FromDIP(10)) ScrollRows(1);
}

void CellDragList::OnLeftUp(wxMouseEvent& event) {
  const bool wasDragging = m_dragging;
  const int32_t pressed = ItemAt(m_pressAt);
  m_pressed = false;
  if (!wasDragging) {
    // A click on an item of a selection it kept: that item alone is selected now.
    const int32_t item = ItemAt(event.GetPosition());
    if (m_pressKept && item >= 0 && item == pressed && IsSelected(size_t(item)) && !event.ShiftDown() &&
        !event.ControlDown()) {
      DeselectAll();
      Select(size_t(item), true);
      DoSetCurrent(item);
      Refresh();
      ItemClicked(item);
    }
    event.Skip();
    return;
  }
  m_dragging = false;
  m_dragTimer.Stop();
  if (HasCapture()) ReleaseMouse();
  const int32_t drop = ItemAt(event.GetPosition());
  m_dropTarget = -1;
  Refresh();
  // The drag state is cleared before ItemsDropped runs, so an override already sees Dragging()
  // false and DropTarget() -1. A drop on one of the dragged items is passed on too.
  const std::vector<int32_t> dragged = std::move(m_dragged);
  m_dragged.clear();
  if (drop >= 0 && !dragged.empty()) ItemsDropped(dragged, drop);
}

// The capture is already gone here, so it is not released again.
void CellDragList::OnCaptureLost(wxMouseCaptureLostEvent&) {
  m_dragging = m_pressed = false;
  m_dragTimer.Stop();
  m_dropTarget = -1;
  m_dragged.clear();
  Refresh();
}
