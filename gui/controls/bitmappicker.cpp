/*
 * Draws a drop-down list of bitmaps with names, and keeps an editable pixel copy of a bitmap from
 * which icons and bitmaps are made. The picker stores each caller's bitmap pointer as the item's
 * client data and reads it back when it draws. The largest width and height seen so far set the
 * row height, the selection field and the left edge of the names, so they are updated with each
 * insertion. The pixel copy must be filled by Clone before its other methods give a result.
 */
#include "gui/controls/bitmappicker.h"

#include <algorithm>

#include <wx/dc.h>

#include "gui/controls/themecolours.h"

// With a name, all bitmaps share one top edge, whatever their own height. For an item of 100 x 22
// at (0, 0) and a largest size of 16 x 16, that is (2, 3); a 16 x 16 bitmap without a name goes to
// (42, 3).
wxPoint BitmapPickerImagePos(const wxRect& item, const wxSize& bitmap, const wxSize& largest, bool hasName) {
  if (hasName) return wxPoint(item.x + 2, item.y + item.height / 2 - largest.y / 2);
  return wxPoint(item.x + item.width / 2 - bitmap.x / 2, item.y + item.height / 2 - bitmap.y / 2);
}

// A largest width of 16 puts names at 20, two pixels past a bitmap that covers 2 to 17.
int BitmapPickerTextLeft(const wxRect& item, const wxSize& largest) { return item.x + largest.x + 4; }

// ---- The picker -----------------------------------------------------------------------------

bool CBitmapPickerCombo::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size) {
  return wxOwnerDrawnComboBox::Create(parent, id, wxString(), pos, size, 0, nullptr, wxCB_READONLY);
}

int CBitmapPickerCombo::AddBitmap(const wxBitmap* bitmap, const char* name) {
  return InsertBitmap(int(GetCount()), bitmap, name);
}

int CBitmapPickerCombo::InsertBitmap(int index, const wxBitmap* bitmap, const char* name) {
  // A null name counts as an empty one and is accepted: the item is then drawn as a centred
  // bitmap.
  const wxString text = wxString::FromUTF8(name ? name : "");
  // A name that is not UTF-8 decodes to nothing.
  if (!bitmap || !bitmap->IsOk() || (name && *name && text.empty()) || index < 0 || unsigned(index) > GetCount())
    return -1;
  // Only the pointer is kept, so the bitmap must outlive the item. The cast is needed because
  // client data is not const; GetItemBitmap gives it back as const.
  const int at = Insert(text, unsigned(index), const_cast<wxBitmap*>(bitmap));
  if (at < 0) return -1;
  UpdateMaxSize(bitmap->GetWidth(), bitmap->GetHeight());
  return at;
}

// An index out of range gives null, which DrawItemContent takes as nothing to draw.
const wxBitmap* CBitmapPickerCombo::GetItemBitmap(int index) const {
  if (index < 0 || unsigned(index) >= GetCount()) return nullptr;
  return static_cast<const wxBitmap*>(GetClientData(unsigned(index)));
}

// The two sides grow separately and never shrink: 16 x 16 followed by 32 x 12 gives 32 x 16, and
// rows 22 high.
void CBitmapPickerCombo::UpdateMaxSize(int width, int height) {
  m_largest.x = std::max(m_largest.x, width);
  m_largest.y = std::max(m_largest.y, height);
  // Every item (OnMeasureItem, asked when the list opens) and the selection field are as high as
  // the largest bitmap and a margin.
  SetMinSize(wxSize(GetMinSize().x, ItemHeight()));
  if (GetSize().y < ItemHeight()) SetSize(wxSize(GetSize().x, ItemHeight()));
}

void CBitmapPickerCombo::OnDrawBackground(wxDC& dc, const wxRect& rect, int, int flags) const {
  // A disabled picker draws no background: its items show on the control's own.
  if (!IsEnabled()) return;
  const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0;
  const wxColour colour = ColourFromRef(GetThemeColour(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The pen has the fill's colour, so the rectangle shows no outline.
  dc.SetPen(wxPen(colour));
  dc.SetBrush(wxBrush(colour));
  dc.DrawRectangle(rect);
}

void CBitmapPickerCombo::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const {
  if (IsEnabled()) {
    const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0;
    dc.SetTextBackground(ColourFromRef(GetThemeColour(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW)));
    dc.SetTextForeground(ColourFromRef(GetThemeColour(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)));
  }
  DrawItemContent(dc, rect, item);
}

void CBitmapPickerCombo::DrawItemContent(wxDC& dc, const wxRect& rect, int item) const {
  const wxBitmap* bitmap = GetItemBitmap(item);
  if (!bitmap || !bitmap->IsOk()) return;
  const wxString name = GetString(unsigned(item));
  const wxSize size(bitmap->GetWidth(), bitmap->GetHeight());
  dc.DrawBitmap(*bitmap, BitmapPickerImagePos(rect, size, m_largest, !name.empty()));
  if (name.empty()) return;
  const int left = BitmapPickerTextLeft(rect, m_largest);
  // GetRight is the last column inside, so adding 1 gives the full remaining width. In an item
  // narrower than the name's left edge the width is held at 0 instead of going negative.
  dc.DrawLabel(name, wxRect(left, rect.y, std::max(0, rect.GetRight() + 1 - left), rect.height), wxALIGN_CENTRE_VERTICAL);
}

// ---- The bitmap copy ----------------------------------------------------------------------

bool CCloneBitmap::Clone(const wxBitmap& source) {
  // The old pixels go first, so a failed call never leaves the previous picture behind.
  m_pixels.clear();
  m_width = m_height = 0;
  if (!source.IsOk() || source.GetWidth() <= 0 || source.GetHeight() <= 0) return false;
  const wxImage image = source.ConvertToImage();
  if (!image.IsOk()) return false;
  m_width = image.GetWidth();
  m_height = image.GetHeight();
  m_pixels.resize(size_t(m_width) * m_height);
  const unsigned char* rgb = image.GetData();
  for (int y = 0; y < m_height; y++)
    for (int x = 0; x < m_width; x++) {
      const unsigned char* p = rgb + (size_t(y) * m_width + x) * 3;
      // wxImage rows run from the top, these from the bottom: with a height of 3, row 0 lands in
      // row 2. Bytes 0x12, 0x34, 0x56 become 0x123456; alpha is not copied.
      m_pixels[size_t(m_height - 1 - y) * m_width + x] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  return true;
}

// The whole 32-bit value must match. The result is true even when no pixel had the first value.
bool CCloneBitmap::ReplaceColour(uint32_t from, uint32_t to) {
  if (m_pixels.empty()) return false;
  std::replace(m_pixels.begin(), m_pixels.end(), from, to);
  return true;
}

wxImage CCloneBitmap::Image32(const uint32_t* transparent) const {
  wxImage image(32, 32, true);
  if (transparent) image.InitAlpha();
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      // PixelAt checks no bounds, so this test must come before it. It also keeps the padding
      // opaque when the transparent value is black.
      const bool inside = x < m_width && y < m_height;
      const uint32_t pixel = inside ? PixelAt(x, y) : 0;
      const bool clear = transparent && inside && pixel == *transparent;
      if (transparent) image.SetAlpha(x, y, clear ? 0 : 255);
      // A transparent pixel keeps the black the image was created with.
      if (!clear) image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    }
  return image;
}

wxIcon CCloneBitmap::MakeIcon(uint32_t transparent) const {
  wxIcon icon;
  if (m_pixels.empty()) return icon;
  icon.CopyFromBitmap(wxBitmap(Image32(&transparent)));
  return icon;
}

// Without a transparent value the image gets no alpha channel, so the bitmap is opaque throughout.
std::unique_ptr<wxBitmap> CCloneBitmap::MakeBitmap() const {
  if (m_pixels.empty()) return nullptr;
  return std::make_unique<wxBitmap>(Image32(nullptr));
}
