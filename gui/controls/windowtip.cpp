// The page view's tool-tip window.
#include "gui/controls/windowtip.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/font.h>

namespace {

// This takes in line feed, tab and backspace.
bool isControl(wxUniChar c) { return c < 0x20; }

}  // namespace

// Only replaces characters and never inserts any, so the length stays the same. The counter passes
// 30 at the 31st character, so the earliest break is at the 32nd; a longer word runs on to its
// end.
wxString WindowTipWrap(const wxString& text) {
  if (text.length() <= size_t(kWindowTipWrapColumn)) return text;
  wxString out = text;
  int counter = 0;
  for (size_t i = 0; i < out.length(); i++) {
    const wxUniChar c = out[i];
    if (c == '\b' && (i == 0 || isControl(out[i - 1]))) {
      // From -1000 the counter needs more than a thousand further characters before a blank can
      // break the line.
      counter = -1000;
    } else if (c == '\n') {
      counter = 0;
    } else if (counter > kWindowTipWrapColumn) {
      if (c == ' ' || isControl(c)) {
        out[i] = '\n';
        counter = 0;
      }
    } else {
      counter++;
    }
  }
  return out;
}

WindowTipLayout LayWindowTipOut(const wxString& source, const std::function<int(const wxString&)>& measure) {
  wxString text = source;
  // A text that starts with a tab keeps all its tabs.
  if (!text.StartsWith("\t")) text.Replace("\t", "     ");
  if (text.StartsWith("\b")) text.Remove(0, 1);
  WindowTipLayout layout;
  // Lines start 2 pixels from the top and lie 15 apart: two lines stand at 2 and 17, and the
  // height becomes 32.
  int y = 2, widest = 0;
  auto draw = [&](const wxString& line) {
    layout.lines.push_back(line);
    layout.y.push_back(y);
    widest = std::max(widest, measure(line));
    y += kWindowTipLineHeight;
  };
  wxString rest = text;
  // Takes the lines that end in a line feed; what follows the last one is drawn after the loop. An
  // empty line inside the text keeps its place, while a line feed at the very end adds none.
  for (int cut; (cut = rest.Find('\n')) != wxNOT_FOUND;) {
    wxString line = rest.Left(size_t(cut));
    rest = rest.Mid(size_t(cut) + 1);
    // A very wide line breaks at its last blank that leaves it narrow enough; the part after the
    // blank goes on as a line of its own.
    while (measure(line) > kWindowTipMaxLineWidth) {
      // Widths grow along the line: the blanks are tried from the left until one leaves too much.
      size_t cut = wxString::npos;
      for (size_t blank = line.find(' '); blank != wxString::npos; blank = line.find(' ', blank + 1)) {
        if (measure(line.Left(blank)) >= kWindowTipMaxLineWidth) break;
        cut = blank;
      }
      // With no usable blank the line is drawn at its full width; without this exit the loop would
      // never end.
      if (cut == wxString::npos) break;
      draw(line.Left(cut));
      // The blank itself is dropped, so the line gets shorter on each pass.
      line = line.Mid(cut + 1);
    }
    draw(line);
    if (rest.StartsWith("\b")) rest.Remove(0, 1);
  }
  if (!rest.empty()) draw(rest);
  // A text 20 pixels wide still gets a window of 50 + 8 = 58.
  layout.width = std::max(widest, 50) + 8;
  layout.height = y;
  return layout;
}

wxRect WindowTipRect(const wxPoint& point, const WindowTipLayout& layout) {
  // The offset puts the window below and to the right of the point, clear of the mouse pointer's
  // tip.
  return wxRect(point.x + 6, point.y + 16, layout.width, layout.height);
}

bool WindowTipRequestStartsTimer(bool showing, int id, int shownId, const wxPoint& point, const wxPoint& asked) {
  if (showing) return false;
  if (id == shownId && id != -1) return false;
  return point != asked;
}

CWindowTip::CWindowTip() : m_timer(this, kWindowTipTimer) {
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTimer(); }, kWindowTipTimer);
}

CWindowTip::~CWindowTip() { m_timer.Stop(); }

bool CWindowTip::Create(wxWindow* owner) {
  if (!wxPopupWindow::Create(owner, wxBORDER_NONE)) return false;
  // wxAutoBufferedPaintDC requires this background style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetSize(0, 0, 10, 10);
  Bind(wxEVT_PAINT, &CWindowTip::OnPaint, this);
  // The owner is set only after the pop-up was made, so ShowTip can use it to refuse requests on a
  // window that failed.
  m_pOwner = owner;
  Hide();
  return true;
}

void CWindowTip::ShowTip(const wxPoint& point, const wxString& text, int id) {
  // A tip that shows keeps its text: its window is sized for it.
  if (m_bShowing) return;
  // The text is stored before the tests below, so a repeated request at the same point still
  // renews the text of the pending tip without restarting the delay.
  m_strText = WindowTipWrap(text);
  if (!GetHandle() || !m_pOwner) return;
  const wxPoint screen = m_pOwner->ClientToScreen(point);
  if (!WindowTipRequestStartsTimer(m_bShowing, id, m_nShownId, screen, m_ptTip)) return;
  m_ptTip = screen;
  m_nPendingId = id;
  // Starting a running timer begins its period afresh, so the delay counts from the last new
  // point.
  m_timer.Start(m_nDelay);
}

void CWindowTip::HideTip() {
  if (m_bShowing) {
    Hide();
    m_bShowing = false;
    // Forgetting the identifier lets the same object show its tip again. The point asked for is
    // kept, so that takes a request at another point.
    m_nShownId = -1;
  }
  m_timer.Stop();
}

void CWindowTip::OnTimer() {
  if (m_nPendingId != m_nShownId || m_nPendingId == -1) {
    m_bShowing = true;
    Place();
    Show();
    Refresh();
    Update();
    m_nShownId = m_nPendingId;
  }
  // The timer repeats by default; stopping it here makes it fire once per request.
  m_timer.Stop();
}

wxFont CWindowTip::TipFont() const {
  wxFont font(wxFontInfo().Family(m_bMonospace ? wxFONTFAMILY_TELETYPE : wxFONTFAMILY_SWISS)
                  .FaceName(m_bMonospace ? "Courier New" : "Arial"));
  font.SetPixelSize(wxSize(0, kWindowTipLineHeight));
  return font;
}

WindowTipLayout CWindowTip::Layout() const {
  // wxClientDC wants a window that is not const, though measuring changes nothing in it.
  wxClientDC dc(const_cast<CWindowTip*>(this));
  dc.SetFont(TipFont());
  return LayWindowTipOut(m_strText, [&dc](const wxString& line) { return dc.GetTextExtent(line).x; });
}

void CWindowTip::Place() { SetSize(WindowTipRect(m_ptTip, Layout())); }

void CWindowTip::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(wxBrush(wxColour(255, 255, 200)));
  dc.DrawRectangle(wxPoint(0, 0), GetClientSize());
  dc.SetFont(TipFont());
  dc.SetTextForeground(*wxBLACK);
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  // The lines are laid out again in the same font as in Layout, so they match the size that Place
  // gave the window.
  const WindowTipLayout layout = LayWindowTipOut(m_strText, [&dc](const wxString& line) { return dc.GetTextExtent(line).x; });
  for (size_t i = 0; i < layout.lines.size(); i++) dc.DrawText(layout.lines[i], 2, layout.y[i]);
}
