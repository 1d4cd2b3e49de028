// The hyperlink control.
#include "gui/controls/xhyperlink.h"

#include <strings.h>

#include <wx/cursor.h>
#include <wx/dcclient.h>
#include <wx/brush.h>
#include <wx/pen.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "gui/controls/desktopopen.h"

wxDEFINE_EVENT(wxEVT_XHYPERLINK_CLICKED, wxCommandEvent);

wxColour XHyperLinkTextColour(const wxColour& link, const wxColour& visited, const wxColour& hover, bool over,
                              bool visitedState) {
  return over ? hover : visitedState ? visited : link;
}

// Hover underlining exists only in mode -1; any mode other than 1 and -1, not just 0, leaves the
// text plain.
bool XHyperLinkUnderlined(int mode, bool over) { return mode == 1 || (mode == -1 && over); }

bool XHyperLinkOpenable(const std::string& address) {
  const bool mail = address.size() > 7 && strncasecmp(address.c_str(), "mailto:", 7) == 0;
  const size_t scheme = address.find("://");
  return mail || (IsWebAddress(address) && scheme != std::string::npos && address.size() > scheme + 3);
}

// With rect.x 10, width 100 and a new width of 40, centring gives x 40 and right alignment gives
// 109 + 1 - 40 = 70, so the right edge stays at 109. Centring wins when both flags are set. A size
// larger than rect grows outwards from the same anchor.
wxRect XHyperLinkFitRect(const wxRect& rect, const wxSize& size, long align, bool centreVertically) {
  wxRect out(rect.GetPosition(), size);
  if (centreVertically) out.y = rect.y + (rect.height - size.y) / 2;
  if (align & wxALIGN_CENTRE_HORIZONTAL) out.x = rect.x + (rect.width - size.x) / 2;
  else if (align & wxALIGN_RIGHT) out.x = rect.GetRight() + 1 - size.x;
  return out;
}

bool XHyperLinkGotoURL(const std::string& address) {
  // Counting an empty address as success lets OnClicked mark the link visited without a beep.
  if (address.empty()) return true;
  if (!XHyperLinkOpenable(address)) return false;
  return OpenWithDesktopOpener(address) == 0;
}

CXHyperLink::CXHyperLink() = default;

CXHyperLink::~CXHyperLink() = default;

// The public flags and colours should be set before this call, since the tool-tip, the hover
// colour and the first fitting are decided here.
bool CXHyperLink::Create(wxWindow* parent, wxWindowID id, const wxString& text, const wxString& url, const wxPoint& pos,
                         const wxSize& size, long align) {
  m_nAlign = align;
  // The control sizes itself only when asked to (PositionWindow), so it knows its old place.
  if (!wxGenericStaticText::Create(parent, id, text.empty() ? url : text, pos, size, align | wxST_NO_AUTORESIZE))
    return false;
  // Text and address stand in for each other, so an address stored earlier by SetURL is replaced
  // here.
  m_strURL = url.empty() ? text : url;
  if (!m_crHoverColour.IsOk()) m_crHoverColour = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  SetCursor(wxCursor(wxCURSOR_HAND));
  if (m_bToolTip) SetToolTip(m_strURL);
  // The fonts must exist before PositionWindow at the end, which does nothing without them.
  CreateLinkFonts();
  Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent& e) {
    SetHover(true);
    e.Skip();
  });
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    SetHover(false);
    e.Skip();
  });
  Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { OnClicked(); });
  // The text in the colour of the state: the toolkit's own label paint keeps the colour it
  // started with.
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxRect area = GetClientRect();
    const wxWindow* parent = GetParent();
    // The whole area is filled with the parent's background first, so text from the previous state
    // does not show through.
    dc.SetBrush(wxBrush(parent ? parent->GetBackgroundColour() : GetBackgroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(area);
    dc.SetFont(GetFont());
    dc.SetTextForeground(
        XHyperLinkTextColour(m_crLinkColour, m_crVisitedColour, m_crHoverColour, m_bOverControl, m_bVisited));
    dc.DrawLabel(GetLabel(), area, int(m_nAlign & (wxALIGN_CENTRE_HORIZONTAL | wxALIGN_RIGHT)) |
                                       (m_bCentreVertically ? wxALIGN_CENTRE_VERTICAL : wxALIGN_TOP));
  });
  PositionWindow();
  return true;
}

// Changes only the address and its tool-tip; the text shown stays, and SetLinkText changes that.
void CXHyperLink::SetURL(const wxString& url) {
  m_strURL = url;
  if (!GetHandle()) return;
  PositionWindow();
  if (m_bToolTip) SetToolTip(m_strURL);
}

// This overwrites the visited colour too, so a caller wanting another one assigns
// m_crVisitedColour afterwards.
void CXHyperLink::SetColours(const wxColour& link, const wxColour& hover) {
  m_crLinkColour = link;
  m_crHoverColour = hover.IsOk() ? hover : wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  m_crVisitedColour = wxColour(0, 0, 255);
  if (GetHandle()) ApplyLook();
}

void CXHyperLink::SetUnderline(int mode) {
  if (mode == m_nUnderline) return;
  m_nUnderline = mode;
  if (GetHandle()) ApplyLook();
}

void CXHyperLink::SetAutoSize(bool fit) {
  m_bAdjustToFit = fit;
  if (GetHandle()) PositionWindow();
}

void CXHyperLink::SetLinkText(const wxString& text) {
  SetLabel(text);
  PositionWindow();
  Refresh();
}

// The control's present font may already be the underlined one, as ApplyLook sets it, so both
// copies state their underlining explicitly. Heights of 12 and -12 both mean 12 pixels; 0 keeps
// the font's own size.
void CXHyperLink::CreateLinkFonts(int height) {
  wxFont font = GetFont().IsOk() ? GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  if (height) font.SetPixelSize(wxSize(0, height < 0 ? -height : height));
  m_StdFont = font;
  m_StdFont.SetUnderlined(false);
  m_UnderlineFont = font;
  m_UnderlineFont.SetUnderlined(true);
  m_bFontsCreated = true;
  ApplyLook();
}

void CXHyperLink::ApplyLook() {
  if (!m_bFontsCreated) return;
  SetFont(XHyperLinkUnderlined(m_nUnderline, m_bOverControl) ? m_UnderlineFont : m_StdFont);
  SetForegroundColour(XHyperLinkTextColour(m_crLinkColour, m_crVisitedColour, m_crHoverColour, m_bOverControl, m_bVisited));
  Refresh();
}

// The new place is worked out from the present rectangle, so repeated calls keep the same anchor.
// The minimum size is set as well, so that a sizer reserves room for the whole text.
void CXHyperLink::PositionWindow() {
  if (!m_bAdjustToFit || !GetHandle() || !m_bFontsCreated) return;
  // Measured with the underlined font, so hovering never changes the size.
  wxClientDC dc(this);
  dc.SetFont(m_UnderlineFont);
  const wxSize text = dc.GetMultiLineTextExtent(GetLabel());
  const wxSize border = GetSize() - GetClientSize();
  const wxRect now = GetRect();
  const wxRect fitted = XHyperLinkFitRect(now, text + border, m_nAlign, m_bCentreVertically);
  SetMinSize(fitted.GetSize());
  SetSize(fitted);
}

void CXHyperLink::SetHover(bool over) {
  if (over == m_bOverControl) return;
  m_bOverControl = over;
  ApplyLook();
}

// Hover is cleared first because its colour outranks the visited one and would hide the change.
// With m_bGoToURLOnClick off nothing is opened and the click counts as a success. A failed open
// does not undo an earlier visited state, and the parent is told either way, before this returns.
bool CXHyperLink::OnClicked() {
  m_bOverControl = false;
  const bool opened = !m_bGoToURLOnClick || XHyperLinkGotoURL(m_strURL.utf8_string());
  if (opened) m_bVisited = true;
  else wxBell();
  ApplyLook();
  if (m_bNotifyParent && GetParent()) {
    wxCommandEvent clicked(wxEVT_XHYPERLINK_CLICKED, GetId());
    clicked.SetEventObject(this);
    GetParent()->GetEventHandler()->ProcessEvent(clicked);
  }
  return opened;
}

// The flags go in before Create, which reads them. With m_bToolTip off, neither Create nor a later
// SetURL replaces the given tip with the address. The parent window owns the link and deletes it.
CXHyperLink* CreateActionLink(wxWindow* parent, wxWindowID id, const wxString& text, const wxString& tip) {
  auto* link = new CXHyperLink;
  link->m_bGoToURLOnClick = false;
  link->m_bNotifyParent = true;
  link->m_bToolTip = false;
  link->m_bAdjustToFit = true;
  link->Create(parent, id, text);
  link->SetToolTip(tip);
  return link;
}
