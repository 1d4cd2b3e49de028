// A list of picture cells, many selectable, whose selection the user drags onto another cell (the
// page thumbnails, the portfolio's members). The list owns the press, the drag, the drop target and
// the scrolling near its edges; what a drag may move, what a click shows and what a drop does are
// the derived list's.
#pragma once
#include <cstdint>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/timer.h>
#include <wx/vlbox.h>

class CellDragList : public wxVListBox {
 public:
  CellDragList(wxWindow* parent, wxWindowID id);

  // The selected items, ascending.
  std::vector<int32_t> SelectedItems() const;
  bool Dragging() const { return m_dragging; }
  // The item the pointer is over during a drag, or -1.
  int32_t DropTarget() const { return m_dropTarget; }
  void MakeCurrent(size_t n) { DoSetCurrent(int(n)); }

 protected:
  // The item under a point of the client area, or -1.
  virtual int32_t ItemAt(const wxPoint& point) const;
  // Whether a drag may start now (the list shows something that can be reordered).
  virtual bool MayDrag() const = 0;
  // A click on an item of a selection the press kept: that item is now selected alone.
  virtual void ItemClicked(int32_t item) = 0;
  // The dragged items (ascending, not empty) were dropped on the item drop.
  virtual void ItemsDropped(const std::vector<int32_t>& dragged, int32_t drop) = 0;

 private:
  void OnLeftDown(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnDragTimer(wxTimerEvent& event);
  void OnCaptureLost(wxMouseCaptureLostEvent& event);

  wxPoint m_pressAt;
  bool m_pressed = false;
  bool m_pressKept = false;  // the press was on a selected item, which the list left selected
  bool m_dragging = false;
  std::vector<int32_t> m_dragged;
  int32_t m_dropTarget = -1;
  wxTimer m_dragTimer;
};
