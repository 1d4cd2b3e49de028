// CNiceSliderCtrl: a slider whose thumb jumps to the point the user clicks and follows the mouse
// while the button is held, instead of moving a page at a time; the owner hears of it through the
// scroll events a slider sends (thumb track while it moves, then the end of the track and the
// thumb's position). The colour ramps of the colour dialogs are built on it. The arithmetic and the
// order of the notifications are plain functions and a small record, so that tests reach them
// without a display.
#pragma once
#include <vector>

#include <wx/slider.h>

// ---- Rules (no display) ----------------------------------------------------------------------------

// The notification codes the slider sends its owner, as a track bar numbers them.
enum SliderNotifyCode : int { SLIDER_THUMB_POSITION = 4, SLIDER_THUMB_TRACK = 5, SLIDER_END_TRACK = 8 };

// The position under a coordinate along the slider: the channel between half a thumb's width in
// from each end maps linearly onto min..max, to the nearest position, kept within the range.
int SliderPosFromPoint(int min, int max, int channelStart, int channelEnd, int thumbWidth, int coordinate);

// The scroll event a notification code becomes (wxEVT_SCROLL_THUMBRELEASE, _THUMBTRACK, _CHANGED).
wxEventType SliderScrollEventOfCode(int code);

// What the mouse does to the slider: each call is told whether the point moved the thumb and
// gives the codes to send, in order.
struct NiceSliderTracker {
  bool dragging = false;
  bool changed = false;
  std::vector<int> Down(bool moved);
  // Outside a drag a move does nothing here (the slider's own handling runs).
  std::vector<int> Move(bool moved);
  std::vector<int> Up(bool moved);
};

// ---- The control -----------------------------------------------------------------------------------

class CNiceSliderCtrl : public wxSlider {
 public:
  CNiceSliderCtrl() = default;
  CNiceSliderCtrl(wxWindow* parent, wxWindowID id, int value, int min, int max, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxSL_HORIZONTAL);
  bool Create(wxWindow* parent, wxWindowID id, int value, int min, int max, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxSL_HORIZONTAL);

  // Moves the thumb to the position under the point (client coordinates); true when it changed.
  bool SetPosFromPoint(const wxPoint& point);
  // Posts the code's scroll event with the current position to the parent.
  void NotifyParent(int code);
  bool IsDragging() const { return m_track.dragging; }

  // The mouse, as the window's handlers call them (tests call them too).
  void OnLButtonDown(const wxPoint& point);
  bool OnMouseMove(const wxPoint& point);
  bool OnLButtonUp(const wxPoint& point);

 private:
  void BindMouse();
  bool Vertical() const { return HasFlag(wxSL_VERTICAL); }
  NiceSliderTracker m_track;
};
