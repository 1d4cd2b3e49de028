/*
 * Draws a text in a native combo box frame on a tool bar and turns a click into a menu command for
 * the bar. Setting the text cuts it to the room available and then resizes the control from the
 * cut text; painting and measuring use that cut text, while the full one is kept beside it. The
 * geometry and cutting rules are free functions that the control feeds with real measurements.
 */
#include "gui/controls/toolbarlabel.h"

#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/renderer.h>

#include "gui/controls/themecolours.h"

wxIMPLEMENT_DYNAMIC_CLASS(CToolbarLabel, wxControl);

wxString ShortenToolbarLabel(const wxString& text, const std::function<int(const wxString&)>& measure, int limit) {
  if (measure(text) <= limit) return text;
  // The length test keeps an empty text from wrapping the unsigned subtraction.
  wxString kept = text.Left(text.length() > 0 ? text.length() - 1 : 0);
  wxString shown = kept + "...";
  // With 10 pixels per character and a limit of 60, "Highlight" shrinks to "Hig...". The check on
  // kept ends the loop even when the dots alone are too wide.
  while (measure(shown) > limit && !kept.empty()) {
    kept.RemoveLast();
    shown = kept + "...";
  }
  return shown;
}

wxSize ToolbarLabelSize(const wxSize& measured, bool horizontal) {
  wxSize size = measured;
  if (horizontal) size.x = kToolbarLabelLength;
  else size.y = kToolbarLabelLength;
  return size;
}

wxRect ToolbarLabelFieldRect(const wxRect& button, const std::optional<wxRect>& combo) {
  if (!combo) {
    wxRect field = button;
    field.Deflate(2, 2);
    // Moving the top up and growing by the same pixel leaves the bottom edge in place: a button of
    // 180 x 24 at 0,0 gives a field at 2,1 of 176 x 21.
    field.y -= 1;
    field.height += 1;
    return field;
  }
  wxRect field;
  field.x = button.x + 2;
  field.width = button.width - 4;
  const int centre = combo->y + combo->height / 2;
  if (centre >= button.y && centre < button.y + button.height) {
    field.y = combo->y;
    field.height = combo->height;
  } else {
    field.height = combo->height;
    field.y = button.y + (button.height - combo->height) / 2;
  }
  return field;
}

CToolbarLabel::CToolbarLabel() = default;

CToolbarLabel::CToolbarLabel(wxWindow* bar, unsigned command, int image, const wxString& text, bool userButton,
                             bool locked)
    : m_nImage(image), m_bUserButton(userButton), m_bLocked(locked) {
  Create(bar, command, text);
}

bool CToolbarLabel::Create(wxWindow* bar, unsigned command, const wxString& text) {
  m_nCommand = command;
  if (!wxControl::Create(bar, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE)) return false;
  // wxAutoBufferedPaintDC requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnClick(); });
  // Comes last because measuring the text needs the created window.
  SetText(text);
  return true;
}

void CToolbarLabel::SetText(const wxString& text) {
  m_text = text;
  // The room left for the text inside the field's frame and arrow.
  const int room = kToolbarLabelLength - FromDIP(28);
  m_shown = ShortenToolbarLabel(text, [this](const wxString& t) { return GetTextExtent(t).x; }, room);
  // m_shown must be set by now, since DoGetBestSize measures it; the cached size has to be dropped
  // before it is asked for again.
  InvalidateBestSize();
  SetInitialSize(GetBestSize());
  Refresh();
}

wxSize CToolbarLabel::DoGetBestSize() const {
  // "M" gives an empty label the height of one text line.
  const wxSize text = GetTextExtent(m_shown.empty() ? wxString("M") : m_shown);
  return ToolbarLabelSize(wxSize(text.x, text.y + FromDIP(10)), true);
}

wxRect CToolbarLabel::GetLabelRect(const wxRect& button) const {
  std::optional<wxRect> combo;
  if (wxWindow* bar = GetParent())
    for (wxWindow* child : bar->GetChildren())
      if (auto* box = dynamic_cast<wxComboBox*>(child)) {
        combo = box->GetRect();
        break;
      }
  return ToolbarLabelFieldRect(button, combo);
}

void CToolbarLabel::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
  dc.Clear();
  const wxRect field = GetLabelRect(wxRect(GetClientSize()));
  const bool disabled = !IsEnabled();
  wxRendererNative::Get().DrawComboBox(this, dc, field, disabled ? int(wxCONTROL_DISABLED) : 0);
  wxRect inner = field;
  inner.Deflate(2);
  // The rectangle covers the inside of the native field, arrow included, so it must be drawn
  // before the text.
  if (disabled) {
    dc.SetBrush(wxBrush(ColourFromRef(GetThemeColour(COLOR_BTNFACE))));
    dc.SetPen(wxPen(ColourFromRef(GetThemeColour(COLOR_GRAYTEXT))));
    dc.DrawRectangle(inner);
  }
  dc.SetTextForeground(disabled ? ColourFromRef(GetThemeColour(COLOR_GRAYTEXT))
                                : ColourFromRef(GetThemeColour(COLOR_WINDOWTEXT)));
  dc.DrawText(m_shown, inner.x + FromDIP(3), inner.y + (inner.height - dc.GetCharHeight()) / 2);
}

void CToolbarLabel::OnClick() {
  if (!IsEnabled() || !m_nCommand) return;
  wxCommandEvent event(wxEVT_MENU, int(m_nCommand));
  event.SetEventObject(this);
  // The event is handled synchronously, going through the bar's event handler chain. Command 0
  // never gets here.
  if (wxWindow* bar = GetParent()) bar->GetEventHandler()->ProcessEvent(event);
}
