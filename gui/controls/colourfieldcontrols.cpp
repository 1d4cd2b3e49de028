/*
 * Draws the list, combo and button controls of form fields and reports pointer moves to their
 * partner window, in screen coordinates, so that it can show the field's tip. The list and the
 * combo both paint through drawItem and take their row height from a set value or, without one,
 * from the font height at the partner's zoom. The button keeps a hover and a pressed flag, which
 * its mouse handler changes and its paint handler reads. The partner pointer may be null: tips and
 * clicks are then dropped and the zoom counts as 1.
 */
#include "gui/controls/colourfieldcontrols.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>

int ZoomedItemHeight(int height, double zoom) {
  // Both factors are narrowed to float before the product, and lround takes halves away from zero:
  // 17 at zoom 1.5 is 25.5 and gives 26.
  return int(std::lround(static_cast<float>(height) * static_cast<float>(zoom)));
}

FieldItemColours SystemItemColours() {
  return {GetThemeColour(COLOR_WINDOWTEXT), GetThemeColour(COLOR_WINDOW), GetThemeColour(COLOR_HIGHLIGHTTEXT),
          GetThemeColour(COLOR_HIGHLIGHT)};
}

namespace {

// The items' text, one line, centred vertically, in the colours of its state.
void drawItem(wxDC& dc, const wxRect& rect, const wxString& text, bool selected, const FieldItemColours& c) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ColourFromRef(selected ? c.selectedBack : c.back)));
  dc.DrawRectangle(rect);
  // The background callbacks pass an empty string to get the fill alone.
  if (text.empty()) return;
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(ColourFromRef(selected ? c.selectedText : c.text));
  dc.DrawLabel(text, rect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

// The system's item height for the window's font.
int systemItemHeight(const wxWindow* window) { return window->GetCharHeight() + 2; }

}  // namespace

// ---- CColourListBox -------------------------------------------------------------------------------

CColourListBox::CColourListBox() : m_colours(SystemItemColours()) {}

bool CColourListBox::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool multiSelect,
                            bool sorted) {
  if (!wxVListBox::Create(parent, id, pos, size, wxBORDER_NONE | wxVSCROLL | (multiSelect ? wxLB_MULTIPLE : 0)))
    return false;
  m_bSorted = sorted;
  // Skip lets the list box go on with its own handling of the move.
  Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
    if (m_pPartner) m_pPartner->ShowFieldTip(ClientToScreen(e.GetPosition()));
    e.Skip();
  });
  SetItemCount(0);
  return true;
}

int CColourListBox::AddString(const wxString& text) {
  size_t at = m_items.size();
  // upper_bound puts a text after its equals: adding "b" to "a", "b", "c" gives index 2. The
  // search needs m_items in order already, so nothing but this method should insert into a sorted
  // list.
  if (m_bSorted) at = size_t(std::upper_bound(m_items.begin(), m_items.end(), text) - m_items.begin());
  m_items.insert(m_items.begin() + long(at), text);
  SetItemCount(m_items.size());
  return int(at);
}

wxString CColourListBox::GetString(int index) const {
  return index >= 0 && size_t(index) < m_items.size() ? m_items[size_t(index)] : wxString();
}

void CColourListBox::SetItemHeight(int height) {
  // A negative height becomes 0, which stands for the system's height.
  m_nItemHeight = std::max(0, height);
  RefreshAll();
  // The rows are measured again.
  SetItemCount(m_items.size());
}

int CColourListBox::GetItemHeight() const {
  if (m_nItemHeight > 0) return m_nItemHeight;
  // A fixed height is returned as it is, unzoomed; only the system's height follows the zoom. With
  // a character height of 15, zoom 1.5 gives 17 * 1.5 = 25.5, so 26. The floor of 1 keeps a tiny
  // zoom from rounding a row to nothing.
  return std::max(1, ZoomedItemHeight(systemItemHeight(this), m_pPartner ? m_pPartner->FieldZoom() : 1.0));
}

void CColourListBox::SetTopIndex(int index) {
  if (index >= 0 && size_t(index) < m_items.size()) ScrollToRow(size_t(index));
}

std::vector<int> CColourListBox::GetSelectedItems() const {
  std::vector<int> out;
  // The cookie iteration below is valid only for a list box with multiple selection, so the single
  // case is answered from GetSelection.
  if (!HasMultipleSelection()) {
    if (GetSelection() != wxNOT_FOUND) out.push_back(GetSelection());
    return out;
  }
  unsigned long cookie = 0;
  for (int i = GetFirstSelected(cookie); i != wxNOT_FOUND; i = GetNextSelected(cookie)) out.push_back(i);
  return out;
}

void CColourListBox::SelectItem(int index, bool on) {
  if (index < 0 || size_t(index) >= m_items.size()) return;
  // Select works only with multiple selection; a single-selection list has to go through
  // SetSelection.
  if (HasMultipleSelection()) Select(size_t(index), on);
  else SetSelection(on ? index : wxNOT_FOUND);
}

// Replaces the base class's own highlight, so that a selected row gets the field's colour.
void CColourListBox::OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const {
  drawItem(dc, rect, wxString(), IsSelected(n), m_colours);
}

void CColourListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
  drawItem(dc, rect, GetString(int(n)), IsSelected(n), m_colours);
}

wxCoord CColourListBox::OnMeasureItem(size_t) const { return GetItemHeight(); }

// ---- CColourCombo -----------------------------------------------------------------------------------

CColourCombo::CColourCombo() : m_colours(SystemItemColours()) {}

bool CColourCombo::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool editable,
                          bool sorted) {
  long style = (editable ? 0 : wxCB_READONLY) | (sorted ? wxCB_SORT : 0);
  if (!wxOwnerDrawnComboBox::Create(parent, id, wxString(), pos, size, 0, nullptr, style)) return false;
  // One handler serves the box and its text child. Positions are relative to the window that
  // raised the event, so that window, not the combo, converts them to the screen.
  auto tip = [this](wxMouseEvent& e) {
    if (m_pPartner && e.GetEventObject()) {
      auto* from = static_cast<wxWindow*>(e.GetEventObject());
      m_pPartner->ShowFieldTip(from->ClientToScreen(e.GetPosition()));
    }
    e.Skip();
  };
  Bind(wxEVT_MOTION, tip);
  // A read-only combo has no text child and GetTextCtrl gives null.
  if (wxWindow* text = GetTextCtrl()) text->Bind(wxEVT_MOTION, tip);
  return true;
}

int CColourCombo::GetItemHeight() const {
  if (m_nItemHeight > 0) return m_nItemHeight;
  return std::max(1, ZoomedItemHeight(systemItemHeight(this), m_pPartner ? m_pPartner->FieldZoom() : 1.0));
}

void CColourCombo::SetBorderColour(COLORREF colour, int width) {
  m_crBorder = colour;
  m_nBorderWidth = std::max(1, width);
  Refresh();
}

void CColourCombo::OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const {
  const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0;
  drawItem(dc, rect, wxString(), selected, m_colours);
  (void)item;
}

void CColourCombo::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  // The closed box's field shows the chosen item; an empty field draws only its background.
  const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0;
  // The item is negative when nothing is chosen, hence the check before the unsigned conversion.
  const wxString text = item >= 0 && unsigned(item) < GetCount() ? GetString(unsigned(item)) : wxString();
  drawItem(dc, rect, text, selected, m_colours);
  // The frame goes on last, over the fill, and only round the closed box, not round the rows of
  // the drop-down.
  if ((flags & wxODCB_PAINTING_CONTROL) && m_crBorder != CLR_INVALID) {
    dc.SetPen(wxPen(ColourFromRef(m_crBorder), m_nBorderWidth));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
  }
}

wxCoord CColourCombo::OnMeasureItem(size_t) const { return GetItemHeight(); }

// ---- CColouredButton ----------------------------------------------------------------------------------

bool CColouredButton::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size) {
  if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS))
    return false;
  SetLabel(caption);
  // The buffered paint DC requires this style; the whole background is then the paint handler's
  // work.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CColouredButton::OnPaint, this);
  Bind(wxEVT_MOTION, &CColouredButton::OnMouse, this);
  Bind(wxEVT_LEAVE_WINDOW, &CColouredButton::OnMouse, this);
  Bind(wxEVT_LEFT_DOWN, &CColouredButton::OnMouse, this);
  // The second press of a double click arrives as this event and not as another left-down, so it
  // must show the pressed look too.
  Bind(wxEVT_LEFT_DCLICK, &CColouredButton::OnMouse, this);
  Bind(wxEVT_LEFT_UP, &CColouredButton::OnMouse, this);
  SetInitialSize(size);
  return true;
}

void CColouredButton::EndHover() {
  m_bHover = false;
  Refresh();
}

void CColouredButton::OnMouse(wxMouseEvent& event) {
  const wxEventType type = event.GetEventType();
  if (type == wxEVT_LEAVE_WINDOW) {
    EndHover();
    event.Skip();
  } else if (type == wxEVT_MOTION) {
    // A drag that enters with the button already held neither sets the hover nor shows the tip.
    if (event.LeftIsDown() && !m_bHover) return;
    const wxPoint screen = ClientToScreen(event.GetPosition());
    // Asks for the topmost window at the point, so another window lying over the button ends the
    // hover.
    if (wxFindWindowAtPoint(screen) == this) {
      if (m_pPartner) m_pPartner->ShowFieldTip(screen);
      if (!m_bHover) {
        m_bHover = true;
        Refresh();
      }
    } else {
      EndHover();
    }
    event.Skip();
  } else if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK) {
    // No capture and no click of the kit: the release over the button runs it.
    SetFocus();
    m_bPressed = true;
    Refresh();
  } else if (type == wxEVT_LEFT_UP) {
    // The pressed look is cleared before the click is passed on, and no member is touched after
    // that call.
    m_bPressed = false;
    Refresh();
    if (m_pPartner) m_pPartner->OnButtonClick();
  }
}

void CColouredButton::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxRect item(GetClientSize());
  const wxColour fill = ColourFromRef(FillColour());
  if (m_bHasBorder) {
    // Without a positive pen width only the face is filled.
    const int width = CheckSKPenWidth(m_fBorderWidth);
    dc.SetPen(width > 0 ? wxPen(ColourFromRef(FrameColour()), width) : *wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(item);
  } else {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(item);
    // A raised edge normally, a sunken one while pressed.
    const wxColour light = ColourFromRef(GetThemeColour(COLOR_BTNHIGHLIGHT));
    const wxColour dark = ColourFromRef(GetThemeColour(COLOR_BTNSHADOW));
    const wxColour& topLeft = m_bPressed ? dark : light;
    const wxColour& bottomRight = m_bPressed ? light : dark;
    const int r = item.GetRight(), b = item.GetBottom();
    dc.SetPen(wxPen(topLeft));
    // DrawLine leaves out its end point, so each line starts on the corner where the previous one
    // stopped. The last one runs to -1 to include column 0. GetRight and GetBottom are the last
    // pixels inside: 79 for a width of 80.
    dc.DrawLine(0, b, 0, 0);
    dc.DrawLine(0, 0, r, 0);
    dc.SetPen(wxPen(bottomRight));
    dc.DrawLine(r, 0, r, b);
    dc.DrawLine(r, b, -1, b);
  }
  wxString text = GetLabel();
  // Shortens only the local copy; the label keeps its full text.
  if (text.length() > 260) text.Truncate(260);
  dc.SetFont(GetFont());
  dc.SetTextBackground(fill);
  dc.SetTextForeground(ColourFromRef(m_crText));
  dc.DrawLabel(text, item, wxALIGN_CENTER | wxALIGN_CENTER_VERTICAL);
}
