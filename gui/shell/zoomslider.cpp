// The zoom slider and its mapping between positions and zoom factors.
#include "gui/shell/zoomslider.h"

#include <algorithm>
#include <cmath>

#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "gui/controls/cmdroute.h"
#include "gui/controls/resource.h"
#include "gui/shell/mainfrm.h"
#include "runtime/diag.h"

int ZoomSliderPosition(float factor) {
  const float z = factor * 100.0f;
  float position = 0;
  if (z <= 100.0f)
    position = (std::max(kZoomSliderLowest, z) - kZoomSliderLowest) * kZoomSliderMiddle / (100.0f - kZoomSliderLowest);
  else
    position = (std::min(kZoomSliderHighest, z) - 100.0f) * (100.0f - kZoomSliderMiddle) / (kZoomSliderHighest - 100.0f) +
               kZoomSliderMiddle;
  // The cast truncates; as position is not negative here, adding a half rounds it to the nearest
  // step.
  return int(position + 0.5f);
}

// The inverse of ZoomSliderPosition apart from its rounding: 25 gives 25 / 50 * 70 + 30 = 65, so
// 0.65, and 75 gives 25 / 50 * 300 + 100 = 250, so 2.5. At 50 both formulas give 1.0, so there is
// no jump at the middle.
float ZoomSliderFactor(int position) {
  const float p = float(std::clamp(position, 0, 100));
  if (kZoomSliderMiddle >= p) return (p / kZoomSliderMiddle * (100.0f - kZoomSliderLowest) + kZoomSliderLowest) / 100.0f;
  return ((p - kZoomSliderMiddle) / (100.0f - kZoomSliderMiddle) * (kZoomSliderHighest - 100.0f) + 100.0f) / 100.0f;
}

CZoomSlider::CZoomSlider(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  SetName("ZoomSlider");
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  // The panes, left to right, each as wide as the classic bar's.
  static const struct {
    unsigned id;
    int width;
    const char* tip;
  } kPanes[] = {{3195, 80, "Page"}, {4509, 100, "Page Label"}, {4510, 80, "Object Size"}, {4511, 100, "Page Size"}};
  for (const auto& pane : kPanes) {
    // wxST_NO_AUTORESIZE keeps a pane's width when its text changes, so the panes to its right do
    // not shift.
    auto* text = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, FromDIP(wxSize(pane.width, -1)),
                                  wxST_NO_AUTORESIZE);
    text->SetToolTip(pane.tip);
    // The panel owns the controls as their parent window; the map only finds them by id.
    m_panes[pane.id] = text;
    sizer->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(8));
  }
  m_text = new wxStaticText(this, wxID_ANY, "100%", wxDefaultPosition, FromDIP(wxSize(48, -1)), wxALIGN_RIGHT);
  // The slider's own id is not the command's: its idle update would otherwise ask about itself.
  m_slider = new wxSlider(this, wxID_ANY, 50, 0, 100, wxDefaultPosition, FromDIP(wxSize(160, -1)));
  m_slider->SetToolTip("Zoom");
  sizer->AddStretchSpacer();
  sizer->Add(m_text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(6));
  sizer->Add(m_slider, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
  SetSizer(sizer);
  m_slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
    // The frame runs command 4830 as for any menu item, and reads the slider.
    wxCommandEvent command(wxEVT_MENU, CommandToWxId(IDC_ZOOMSLIDER));
    command.SetEventObject(this);
    if (wxWindow* top = wxGetTopLevelParent(this)) top->ProcessWindowEvent(command);
  });
}

// wxSlider::SetValue sends no wxEVT_SLIDER, so following the view's zoom here does not start the
// zoom command again. m_shown begins at -1, which lets the first real factor through.
void CZoomSlider::ShowZoom(float factor) {
  if (factor == m_shown) return;
  m_shown = factor;
  // The text is not limited as the slider is: a factor of 6.0 shows "600%" with the slider at 100.
  m_text->SetLabel(wxString::Format("%d%%", int(factor * 100.0f + 0.5f)));
  m_slider->SetValue(ZoomSliderPosition(factor));
}

int CZoomSlider::GetPosition() const { return m_slider->GetValue(); }

void CZoomSlider::SetPositionAsUser(int position) {
  m_slider->SetValue(std::clamp(position, 0, 100));
  // SetValue alone would move the slider silently, so the event a drag would cause is built by
  // hand and takes the same path through the bound handler.
  wxCommandEvent event(wxEVT_SLIDER, m_slider->GetId());
  event.SetEventObject(m_slider);
  event.SetInt(m_slider->GetValue());
  m_slider->ProcessWindowEvent(event);
}

bool CZoomSlider::SetPaneText(unsigned id, const wxString& text) {
  const auto it = m_panes.find(id);
  if (it == m_panes.end() || it->second->GetLabel() == text) return false;
  it->second->SetLabel(text);
  Layout();
  return true;
}

wxString CZoomSlider::GetPaneText(unsigned id) const {
  const auto it = m_panes.find(id);
  return it == m_panes.end() ? wxString() : it->second->GetLabel();
}

std::string CZoomSlider::StateJson() const {
  // The rectangle is given relative to the frame's top left corner on the screen, so it does not
  // change when the frame is moved.
  const wxPoint frameAt = wxGetTopLevelParent(const_cast<CZoomSlider*>(this))->GetScreenPosition();
  const wxPoint at = m_slider->ClientToScreen(wxPoint(0, 0)) - frameAt;
  const wxSize size = m_slider->GetSize();
  std::string panes;
  for (const auto& [id, text] : m_panes) {
    std::string label;
    // Quotes, backslashes and control characters are dropped rather than escaped, which keeps the
    // JSON string well formed; bytes from 0x80 up pass, so UTF-8 text survives.
    for (unsigned char c : text->GetLabel().utf8_string())
      if (c >= 0x20 && c != '"' && c != '\\') label += char(c);
    panes += (panes.empty() ? "\"" : ", \"") + std::to_string(id) + "\": \"" + label + "\"";
  }
  return "{\"shown\": " + std::string(IsShownOnScreen() ? "true" : "false") + ", \"panes\": {" + panes + "}, \"position\": " +
         std::to_string(m_slider->GetValue()) + ", \"text\": \"" + m_text->GetLabel().utf8_string() + "\", \"rect\": [" +
         std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.x + size.x) + ", " +
         std::to_string(at.y + size.y) + "]}";
}

// ---- The frame's slider command

void CMainFrame::OnZoomSlider() {
  // The slider is the ribbon look's; without it there is no position to take.
  if (!m_pZoomSlider) {
    DVKERR(DVK_ERR_NOT_AVAILABLE, "%s", "The zoom slider is part of the ribbon look, which is not in use");
    return;
  }
  // The argument is a factor, 2.5 at position 75, not a percentage.
  SetZoomPercent(ZoomSliderFactor(m_pZoomSlider->GetPosition()));
}
