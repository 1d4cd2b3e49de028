// CWindowTip: the page view's own tool-tip, a small pop-up with a black frame on light yellow that
// describes the object under the mouse. A request at a point with an identifier shows the tip after
// a delay when the mouse rests; long text is wrapped into lines of about 30 characters; the window
// sizes itself to its text and stays until the caller hides it.
#pragma once
#include <functional>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/popupwin.h>
#include <wx/string.h>
#include <wx/timer.h>

// ---- The tip's rules, without a window ------------------------------------------------------

inline constexpr int kWindowTipDelay = 1000;       // milliseconds from a request to the tip
inline constexpr int kWindowTipTimer = 10001;      // the timer's id
inline constexpr int kWindowTipWrapColumn = 30;    // characters before a blank breaks the line
inline constexpr int kWindowTipLineHeight = 15;    // pixels per line, also the font's height
inline constexpr int kWindowTipMaxLineWidth = 2000;

// Text over 30 characters with a line feed put for the first blank or control character once a
// line has more than 30 characters; a line that starts with a backspace (at the start or after a
// control character) is never broken.
wxString WindowTipWrap(const wxString& text);

// What the tip draws: each line at (2, y[i]), in a window of width by height pixels.
struct WindowTipLayout {
  std::vector<wxString> lines;
  std::vector<int> y;
  int width = 0;
  int height = 0;
};
// Lays the text out with measure giving a line's width in pixels: tabs become five spaces unless the
// text starts with one; a backspace at the start of the text and of each line is dropped; a line
// wider than 2000 pixels breaks at its last blank that leaves less; the widest line (at least 50)
// plus 8 is the width.
WindowTipLayout LayWindowTipOut(const wxString& text, const std::function<int(const wxString&)>& measure);
// The window for a layout shown for the point asked for (screen coordinates).
wxRect WindowTipRect(const wxPoint& point, const WindowTipLayout& layout);

// Whether a request (re)starts the timer: not while a tip shows, not for the identifier already
// shown (-1 always counts as new), not at the point already asked for.
bool WindowTipRequestStartsTimer(bool showing, int id, int shownId, const wxPoint& point, const wxPoint& asked);

// ---- The window -------------------------------------------------------------------------------

class CWindowTip : public wxPopupWindow {
 public:
  CWindowTip();
  ~CWindowTip() override;

  // Makes the hidden pop-up over the owner, whose client coordinates the requests use.
  bool Create(wxWindow* owner);
  void SetMonospace(int flag) { m_bMonospace = static_cast<unsigned char>(flag & 0xFF); }
  void ResetDelay() { m_nDelay = kWindowTipDelay; }
  // Asks for a tip with text at point (the owner's client coordinates) for the object id.
  void ShowTip(const wxPoint& point, const wxString& text, int id);
  void HideTip();

  // What the timer does when it fires: shows the pending tip.
  void OnTimer();
  bool IsTimerRunning() const { return m_timer.IsRunning(); }
  const wxString& GetText() const { return m_strText; }
  // The layout of the text in the tip's font.
  WindowTipLayout Layout() const;

  int m_nDelay = kWindowTipDelay;
  wxPoint m_ptTip{0, 0};
  bool m_bShowing = false;
  unsigned char m_bMonospace = 0;
  int m_nPendingId = -1;
  int m_nShownId = -1;

 private:
  void OnPaint(wxPaintEvent& event);
  // Sizes and places the window for its text.
  void Place();
  wxFont TipFont() const;

  wxWindow* m_pOwner = nullptr;
  wxString m_strText;
  wxTimer m_timer;
};
