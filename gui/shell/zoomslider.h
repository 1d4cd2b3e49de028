// The ribbon's status row: the page number, page label, object size and page size panes, and the
// zoom slider: positions 0 to 100, the middle (50) standing for 100 %, the left end for 30 % and
// the right end for 400 %, each half of the slider linear in the zoom. Moving it sets the active
// view's zoom (command 4830); it follows the view's zoom.
#pragma once
#include <map>
#include <string>

#include <wx/panel.h>

class wxSlider;
class wxStaticText;

constexpr float kZoomSliderMiddle = 50.0f;  // the position of 100 %
constexpr float kZoomSliderLowest = 30.0f;  // percent at position 0
constexpr float kZoomSliderHighest = 400.0f;  // percent at position 100

// The slider position of a zoom factor (1.0 = 100 %); zooms beyond the ends give the ends.
int ZoomSliderPosition(float factor);
// The zoom factor of a position (limited to 0 to 100).
float ZoomSliderFactor(int position);

class CZoomSlider : public wxPanel {
 public:
  explicit CZoomSlider(wxWindow* parent);
  // Shows a zoom factor: the text "%d%%" and the slider's position; nothing when it is the one
  // shown already (the user may be dragging).
  void ShowZoom(float factor);
  int GetPosition() const;
  // Moves the slider as a user does (the command follows); for the tests' driver.
  void SetPositionAsUser(int position);
  // The text of a pane: 3195 the page number ("N / M"), 4509 the page label, 4510 the object
  // size, 4511 the page size. False for another id or a text the pane shows already.
  bool SetPaneText(unsigned id, const wxString& text);
  wxString GetPaneText(unsigned id) const;
  std::string StateJson() const;

 private:
  wxSlider* m_slider = nullptr;
  wxStaticText* m_text = nullptr;
  float m_shown = -1;
  std::map<unsigned, wxStaticText*> m_panes;
};
