// CToolbarLabel: a tool-bar item that looks like a read-only combo box holding a text, always 180
// pixels long, its text cut with "..." to fit; a click sends the item's command as the button it
// stands for would. It can be made by its class name, as a tool-bar state read back makes its
// items. The sizing, the cutting of the text and the field's place are plain functions, so that
// tests reach them without a display.
#pragma once
#include <functional>
#include <optional>

#include <wx/control.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// ---- Rules (no display) ----------------------------------------------------------------------------

constexpr int kToolbarLabelLength = 180;

// The text a label shows: as it is when measure finds it no wider than limit; otherwise cut one
// character at a time with "..." behind it until it fits, "..." alone when no cut fits.
wxString ShortenToolbarLabel(const wxString& text, const std::function<int(const wxString&)>& measure,
                             int limit = kToolbarLabelLength);
// The label's size from the size measured for its text: its length (the width on a horizontal
// bar, the height on a vertical one) is always 180.
wxSize ToolbarLabelSize(const wxSize& measured, bool horizontal);
// The field inside the button's rectangle: with a combo box on the bar (its rectangle in the bar's
// coordinates), 2 pixels in from the button's sides with the combo box's top and bottom when its
// vertical centre lies within the button, else its height centred in the button; without one the
// button 2 pixels smaller on each side with its top 1 pixel up.
wxRect ToolbarLabelFieldRect(const wxRect& button, const std::optional<wxRect>& combo);

// ---- The control -----------------------------------------------------------------------------------

class CToolbarLabel : public wxControl {
 public:
  // What the tool-bar state makes by name: command 0, no image, no text, locked.
  CToolbarLabel();
  // The kit's button arguments: command id, image (-1 none), text, user button, locked.
  CToolbarLabel(wxWindow* bar, unsigned command, int image, const wxString& text, bool userButton, bool locked);
  bool Create(wxWindow* bar, unsigned command, const wxString& text);

  unsigned GetCommand() const { return m_nCommand; }
  void SetCommand(unsigned command) { m_nCommand = command; }
  // The full text; the label shows it cut to fit (GetShownText).
  void SetText(const wxString& text);
  const wxString& GetText() const { return m_text; }
  const wxString& GetShownText() const { return m_shown; }
  bool IsLocked() const { return m_bLocked; }

  // The field's rectangle for the button's rectangle on the bar (the bar's first combo box).
  wxRect GetLabelRect(const wxRect& button) const;

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint();
  void OnClick();
  unsigned m_nCommand = 0;
  int m_nImage = -1;
  wxString m_text, m_shown;
  bool m_bUserButton = false, m_bLocked = true;
  wxDECLARE_DYNAMIC_CLASS(CToolbarLabel);
};
