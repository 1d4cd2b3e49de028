/*
 * Turns mouse input on the slider into thumb positions and scroll events for the parent. Each
 * handler first moves the thumb with SetPosFromPoint, then tells the tracker whether it moved, and
 * posts the codes the tracker returns. The tracker holds the drag state between the handlers, and
 * moves or releases outside a drag go back to the toolkit.
 */
#include "gui/controls/niceslider.h"

#include <algorithm>
#include <cmath>

#include <wx/event.h>

int SliderPosFromPoint(int min, int max, int channelStart, int channelEnd, int thumbWidth, int coordinate) {
  const int left = channelStart + thumbWidth / 2, right = channelEnd - thumbWidth / 2;
  if (max < min) std::swap(min, max);
  // A channel no longer than the thumb has no room to map, so just the two ends can be reached.
  if (right <= left) return coordinate <= left ? min : max;
  const double f = double(coordinate - left) / double(right - left);
  // For 0..100, a channel of 0..210 and a thumb of 10, left is 5 and right 205; coordinate 106
  // gives 50.5, which rounds up to 51. Clamping before the conversion keeps far-off coordinates
  // within int.
  const double at = std::floor(min + 0.5 + f * (max - min));
  return int(std::clamp(at, double(min), double(max)));
}

wxEventType SliderScrollEventOfCode(int code) {
  switch (code) {
    case SLIDER_THUMB_TRACK: return wxEVT_SCROLL_THUMBTRACK;
    case SLIDER_END_TRACK: return wxEVT_SCROLL_CHANGED;
    default: return wxEVT_SCROLL_THUMBRELEASE;
  }
}

std::vector<int> NiceSliderTracker::Down(bool moved) {
  dragging = true;
  changed = false;
  if (!moved) return {};
  changed = true;
  return {SLIDER_THUMB_TRACK};
}

std::vector<int> NiceSliderTracker::Move(bool moved) {
  if (!dragging || !moved) return {};
  changed = true;
  return {SLIDER_THUMB_TRACK};
}

// A press and a drag that moved the thumb, then a release on the same spot, give just the thumb
// position (4); a release that moves it once more gives 8, then 4. A click that changes nothing
// sends nothing.
std::vector<int> NiceSliderTracker::Up(bool moved) {
  if (!dragging) return {};
  dragging = false;
  std::vector<int> codes;
  if (moved) {
    codes.push_back(SLIDER_END_TRACK);
    changed = true;
  }
  if (changed) {
    codes.push_back(SLIDER_THUMB_POSITION);
    changed = false;
  }
  return codes;
}

CNiceSliderCtrl::CNiceSliderCtrl(wxWindow* parent, wxWindowID id, int value, int min, int max, const wxPoint& pos,
                                 const wxSize& size, long style) {
  Create(parent, id, value, min, max, pos, size, style);
}

bool CNiceSliderCtrl::Create(wxWindow* parent, wxWindowID id, int value, int min, int max, const wxPoint& pos,
                             const wxSize& size, long style) {
  if (!wxSlider::Create(parent, id, value, min, max, pos, size, style)) return false;
  // Each successful Create binds the handlers again, so it is to run once per control.
  BindMouse();
  return true;
}

void CNiceSliderCtrl::BindMouse() {
  // The handlers do not pass the press on: the toolkit's own paging would move the thumb again.
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnLButtonDown(e.GetPosition()); });
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    if (!OnMouseMove(e.GetPosition())) e.Skip();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    if (!OnLButtonUp(e.GetPosition())) e.Skip();
  });
  // Losing the capture ends the drag without any notification, and later moves count as outside a
  // drag.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_track = NiceSliderTracker{}; });
}

bool CNiceSliderCtrl::SetPosFromPoint(const wxPoint& point) {
  const wxSize size = GetClientSize();
  const int length = Vertical() ? size.y : size.x;
  // The toolkit reports no thumb rectangle: a thumb as wide as the slider is thick, at most a
  // quarter of its length.
  int thumb = GetThumbLength();
  // A slider 200 by 24 gets a thumb of 24, one 60 by 24 a thumb of 15.
  if (thumb <= 0) thumb = std::min(Vertical() ? size.x : size.y, length / 4);
  thumb = std::max(thumb, 0);
  const int pos = SliderPosFromPoint(GetMin(), GetMax(), 0, length, thumb, Vertical() ? point.y : point.x);
  if (pos == GetValue()) return false;
  SetValue(pos);
  Refresh();
  return true;
}

void CNiceSliderCtrl::NotifyParent(int code) {
  wxWindow* owner = GetParent();
  if (!owner) return;
  // The event is queued and carries the value read now, so the thumb has to be moved before this
  // call.
  wxScrollEvent event(SliderScrollEventOfCode(code), GetId(), GetValue(), Vertical() ? wxVERTICAL : wxHORIZONTAL);
  event.SetEventObject(this);
  wxPostEvent(owner->GetEventHandler(), event);
}

void CNiceSliderCtrl::OnLButtonDown(const wxPoint& point) {
  // The capture keeps moves and the release coming when the pointer leaves the slider.
  if (!HasCapture()) CaptureMouse();
  SetFocus();
  for (int code : m_track.Down(SetPosFromPoint(point))) NotifyParent(code);
}

bool CNiceSliderCtrl::OnMouseMove(const wxPoint& point) {
  if (!m_track.dragging) return false;
  for (int code : m_track.Move(SetPosFromPoint(point))) NotifyParent(code);
  return true;
}

bool CNiceSliderCtrl::OnLButtonUp(const wxPoint& point) {
  if (!m_track.dragging) return false;
  if (HasCapture()) ReleaseMouse();
  const bool moved = SetPosFromPoint(point);
  for (int code : m_track.Up(moved)) NotifyParent(code);
  return true;
}
