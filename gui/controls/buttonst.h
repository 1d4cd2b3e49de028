// CButtonST: the flat push button of the dialogs' small icon buttons. It shows no frame until the
// mouse is over it, then a thin raised frame, and a sunken one while pressed, when the icon and
// caption also move by a pixel; a disabled button draws its icon greyed and its caption embossed
// and never keeps the focus. A double click counts as a second click.
#pragma once
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/icon.h>

#include "gui/controls/themecolours.h"

// ---- The button's rules, without a window -------------------------------------------------

// Where the icon goes in the item rectangle (right and bottom outside). With a caption it sits 3
// pixels from the left and the caption rectangle starts its width + 3 further right; without one
// it is centred across. It is centred vertically, and moves by (1, 1) while pressed.
wxRect ButtonSTImageRect(bool hasCaption, const wxRect& item, wxRect& caption, bool pressed, int imageWidth,
                         int imageHeight);
// The theme colours (COLOR_ roles) of the one-pixel frame, top-left then bottom-right: pressed
// 16 and 20, in hover 20 and 16; false for no frame (not pressed and not in hover, or no border).
bool ButtonSTFrameColours(bool drawBorder, bool pressed, bool hover, int& topLeft, int& bottomRight);
// Which of the state colours a caption takes: 0 in hover or pressed, 1 focused, 2 normal.
int ButtonSTColourState(bool hover, bool pressed, bool focused);

// ---- The button -------------------------------------------------------------------------

class CButtonST : public wxControl {
 public:
  enum { BTNST_COLOR_BK_IN, BTNST_COLOR_FG_IN, BTNST_COLOR_BK_FOCUS, BTNST_COLOR_FG_FOCUS, BTNST_COLOR_BK_OUT,
         BTNST_COLOR_FG_OUT, BTNST_MAX_COLORS };

  CButtonST();
  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption = wxString(), const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);
  ~CButtonST() override = default;

  // Takes the icon (an invalid one leaves the button without icon); 0, or 1 when its size cannot be
  // read (the button then has none).
  int SetIcon(const wxIcon& icon);
  void HideBorder();
  void DisableFlatFocus();
  void SetTooltipText(const wxString& text);
  void SetDefaultColours(bool redraw);
  // The default push button of its dialog (as the dialog manager sets it).
  void SetDefault(bool isDefault) { m_bIsDefault = isDefault; }
  bool IsDefault() const { return m_bIsDefault; }
  bool IsHover() const { return m_bMouseOnButton; }
  bool IsPressed() const { return m_bPressed; }
  bool DrawsBorder() const { return m_bDrawBorder; }
  bool HasIcon() const { return m_icon.IsOk(); }
  const wxSize& IconSize() const { return m_iconSize; }
  COLORREF StateColour(int index) const { return m_crColors[index]; }
  bool AcceptsFocus() const override { return IsEnabled(); }
  bool Enable(bool enable = true) override;

  // The mouse over the button or not (the mouse events call it).
  void SetHover(bool over);
  void CancelHover() { SetHover(false); }

 protected:
  virtual void OnDrawBackground(wxDC& dc, const wxRect& item);
  virtual void OnDrawBorder(wxDC& dc, const wxRect& item);
  virtual void DrawTheIcon(wxDC& dc, bool hasCaption, const wxRect& item, wxRect& caption);
  virtual void DrawTheText(wxDC& dc, const wxString& text, const wxRect& item, wxRect caption);
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent&) {}
  void OnMouse(wxMouseEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnSysColourChanged(wxSysColourChangedEvent& event);

  bool m_bIsFlat = true, m_bMouseOnButton = false, m_bPressed = false, m_bIsDefault = false;
  bool m_bDrawBorder = true, m_bDrawFlatFocus = false;
  wxPoint m_ptPressedOffset{1, 1}, m_ptImageOrg{3, 3};
  COLORREF m_crColors[BTNST_MAX_COLORS] = {};
  wxIcon m_icon;
  wxBitmap m_disabledIcon;
  wxSize m_iconSize;
};
