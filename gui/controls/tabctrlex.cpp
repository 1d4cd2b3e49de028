/*
 * Draws a row of tabs and handles the clicks on them, without pages of its own. The items and the
 * selected index are the shared state: GetItemRect works out each tab's place from them, and
 * painting, hit testing and the best size all go through it, so they agree on the layout. A click
 * on another tab changes the selection, repaints and then sends a notebook page-changed event to
 * whoever shows the pages. Changing the selection from code sends no event.
 */
#include "gui/controls/tabctrlex.h"

#include <wx/bookctrl.h>
#include <wx/dcbuffer.h>
#include <wx/imaglist.h>
#include <wx/settings.h>

#include "gui/controls/themecolours.h"

namespace {

// Longer captions are cut to this many characters when the item is inserted, so GetItemText
// returns the shortened text.
constexpr size_t kCaptionMax = 63;

int edgeHeight() {
  const int edge = wxSystemSettings::GetMetric(wxSYS_EDGE_Y);
  // GetMetric gives -1 where the platform has no such value; 2 pixels are used then.
  return edge > 0 ? edge : 2;
}

}  // namespace

// The selected caption is centred in the full height, others sit at the bottom below the edge.
// With y 0, height 30, edge 2 and text 16, the top is (30 - 16) / 2 = 7 when selected and 30 - 16
// = 14 otherwise.
TabCaptionPlace TabCaptionPlaceFor(const wxRect& item, bool selected, int edgeHeight, int textHeight) {
  TabCaptionPlace p;
  p.rect = item;
  p.rect.y += edgeHeight;
  p.rect.height -= edgeHeight;
  if (selected) {
    p.rect.y -= edgeHeight;
    p.rect.height += edgeHeight;
    p.centred = true;
    p.top = p.rect.y + (p.rect.height - textHeight) / 2;
  } else {
    // GetBottom is the last row inside the rectangle, so one is added to get the limit below it.
    p.top = p.rect.GetBottom() + 1 - textHeight;
  }
  return p;
}

CTabCtrlEx::CTabCtrlEx(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  Create(parent, id, pos, size);
}

CTabCtrlEx::~CTabCtrlEx() = default;

bool CTabCtrlEx::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  m_crBackground = ColourFromRef(GetThemeColour(COLOR_MENU));
  m_crSelectedText = ColourFromRef(GetThemeColour(COLOR_MENUHILIGHT));
  m_crText = ColourFromRef(GetThemeColour(COLOR_BTNTEXT));
  if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS)) return false;
  // wxAutoBufferedPaintDC requires this background style; OnPaint then has to fill the whole
  // background itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
  Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { OnLeftDown(e.GetPosition()); });
  return true;
}

int CTabCtrlEx::InsertItem(int index, const wxString& text, int image) {
  if (index < 0 || index > GetItemCount()) index = GetItemCount();
  m_items.insert(m_items.begin() + index, Item{text.Left(kCaptionMax), image});
  // The first item becomes the selected one. Later, an insertion at or before the selected tab
  // moves the index along with it: with tab 1 selected, inserting at 1 makes it 2 and the same tab
  // stays selected.
  if (m_nSel < 0) m_nSel = 0;
  else if (index <= m_nSel && GetItemCount() > 1) m_nSel++;
  InvalidateBestSize();
  Refresh();
  return index;
}

wxString CTabCtrlEx::GetItemText(int index) const {
  return index >= 0 && index < GetItemCount() ? m_items[size_t(index)].text : wxString();
}

int CTabCtrlEx::SetCurSel(int index) {
  if (index < 0 || index >= GetItemCount()) return -1;
  const int previous = m_nSel;
  m_nSel = index;
  Refresh();
  return previous;
}

// Adds up the widths from the left, so a tab's place depends on all tabs before it. Text 40,
// padding 16, image 16 and a blank of 4 make 76, where the next tab starts.
wxRect CTabCtrlEx::GetItemRect(int index) const {
  if (index < 0 || index >= GetItemCount()) return wxRect();
  const int height = GetClientSize().y;
  int x = 0;
  for (int i = 0; i <= index; i++) {
    int width = GetTextExtent(m_items[size_t(i)].text).x + FromDIP(16);
    if (m_pImages && m_items[size_t(i)].image >= 0) {
      int w = 0, h = 0;
      m_pImages->GetSize(0, w, h);
      width += w + GetTextExtent(" ").x;
    }
    if (i == index) return wxRect(x, 0, width, height);
    x += width;
  }
  return wxRect();
}

int CTabCtrlEx::HitTest(const wxPoint& point) const {
  for (int i = 0; i < GetItemCount(); i++)
    if (GetItemRect(i).Contains(point)) return i;
  return -1;
}

wxSize CTabCtrlEx::DoGetBestSize() const {
  int width = 0;
  for (int i = 0; i < GetItemCount(); i++) width += GetItemRect(i).width;
  // The height comes from the font and not from GetItemRect, whose height is just the current
  // client height.
  return wxSize(width, GetCharHeight() + FromDIP(10));
}

void CTabCtrlEx::OnLeftDown(const wxPoint& point) {
  const int hit = HitTest(point);
  if (hit < 0 || hit == m_nSel) return;
  // The selection changes before the event is sent, so a handler already sees the new tab and also
  // gets the old index.
  const int previous = SetCurSel(hit);
  wxBookCtrlEvent event(wxEVT_NOTEBOOK_PAGE_CHANGED, GetId(), hit, previous);
  event.SetEventObject(this);
  ProcessWindowEvent(event);
}

void CTabCtrlEx::OnPaint() {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(m_crBackground));
  dc.Clear();
  for (int i = 0; i < GetItemCount(); i++) DrawItem(dc, i, GetItemRect(i));
}

void CTabCtrlEx::DrawItem(wxDC& dc, int index, const wxRect& item) {
  if (index < 0 || index >= GetItemCount()) return;
  const Item& tab = m_items[size_t(index)];
  const bool selected = index == m_nSel;
  // The changer restores the old font when DrawItem returns. The text is measured only after this
  // line, so the sizes fit the font used.
  wxDCFontChanger font(dc, selected ? (m_fontSelected.IsOk() ? m_fontSelected : GetFont())
                                    : (m_font.IsOk() ? m_font : GetFont()));
  const int textHeight = dc.GetCharHeight();
  wxRect r = item;
  r.y += edgeHeight();
  r.height -= edgeHeight();
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ColourFromRef(GetThemeColour(COLOR_WINDOW))));
  dc.DrawRectangle(r);
  // Starts from the item and not from r, because TabCaptionPlaceFor takes off the edge itself. An
  // image then narrows the area the caption is centred in.
  wxRect text = item;
  if (m_pImages && tab.image >= 0) {
    int w = 0, h = 0;
    m_pImages->GetSize(tab.image, w, h);
    const int blank = dc.GetTextExtent(" ").x;
    m_pImages->Draw(tab.image, dc, text.x + blank, r.y, wxIMAGELIST_DRAW_TRANSPARENT);
    text.x += blank + w;
    text.width -= blank + w;
  }
  const TabCaptionPlace place = TabCaptionPlaceFor(text, selected, edgeHeight(), textHeight);
  dc.SetTextForeground(selected ? m_crSelectedText : m_crText);
  const int width = dc.GetTextExtent(tab.text).x;
  dc.DrawText(tab.text, place.rect.x + (place.rect.width - width) / 2, place.top);
}
