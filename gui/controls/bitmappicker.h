// CBitmapPickerCombo: a drop-down list of small bitmaps with a name beside each (the note and
// stamp dialogs' icon picker). CCloneBitmap: a 32-bit copy of a bitmap whose pixels the program
// changes directly (a note icon drawn in a placeholder colour gets the note's colour), turned into a
// bitmap for the picker or an icon with one colour transparent.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/odcombo.h>

// ---- The picker's rules, without a window -----------------------------------------------------

// Where an item's bitmap goes in the item rectangle: with a name at left + 2, centred on the item's
// middle by the largest height (the name then starts largest width + 4 right of the left edge);
// without one centred in the rectangle.
wxPoint BitmapPickerImagePos(const wxRect& item, const wxSize& bitmap, const wxSize& largest, bool hasName);
// The left edge of an item's name.
int BitmapPickerTextLeft(const wxRect& item, const wxSize& largest);

// ---- The picker -----------------------------------------------------------------------------

class CBitmapPickerCombo : public wxOwnerDrawnComboBox {
 public:
  CBitmapPickerCombo() = default;
  // A read-only drop-down list.
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
  // The bitmaps stay the caller's. The index of the new item, or -1 (CB_ERR) when it could not be
  // added (an invalid bitmap or a name that is not UTF-8), with no size change.
  int AddBitmap(const wxBitmap* bitmap, const char* name);
  int InsertBitmap(int index, const wxBitmap* bitmap, const char* name);
  const wxBitmap* GetItemBitmap(int index) const;
  // The largest bitmap so far; every item (and the selection field) is its height + 6 high.
  const wxSize& LargestBitmap() const { return m_largest; }
  int ItemHeight() const { return m_largest.y + 6; }
  // The item's measured size: largest width + 2, largest height + 2.
  wxSize MeasureItem() const { return wxSize(m_largest.x + 2, m_largest.y + 2); }

 protected:
  void UpdateMaxSize(int width, int height);
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  wxCoord OnMeasureItem(size_t) const override { return ItemHeight(); }
  wxCoord OnMeasureItemWidth(size_t) const override { return MeasureItem().x; }
  // Draws the item's bitmap and name.
  void DrawItemContent(wxDC& dc, const wxRect& rect, int item) const;

 private:
  wxSize m_largest{0, 0};
};

// ---- The bitmap copy ----------------------------------------------------------------------

class CCloneBitmap {
 public:
  // Copies the source (which stays the caller's); false for an invalid one, which leaves no pixels.
  bool Clone(const wxBitmap& source);
  bool HasPixels() const { return !m_pixels.empty(); }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  // Pixels are 0x00RRGGBB, rows from the bottom of the picture up.
  uint32_t* Pixels() { return m_pixels.empty() ? nullptr : m_pixels.data(); }
  uint32_t PixelAt(int x, int y) const { return m_pixels[size_t(m_height - 1 - y) * m_width + x]; }
  // Every pixel of the first value gets the second; false without pixels.
  bool ReplaceColour(uint32_t from, uint32_t to);
  // A 32 x 32 icon through which every pixel of the transparent value shows what lies beneath;
  // an invalid icon without pixels.
  wxIcon MakeIcon(uint32_t transparent) const;
  // A new 32 x 32 bitmap of the pixels (the caller owns it); null without pixels.
  std::unique_ptr<wxBitmap> MakeBitmap() const;

 private:
  // The copy as a 32 x 32 picture (a smaller copy padded with black, a larger one cut to its
  // top-left corner); with transparent, pixels of that value get a mask.
  wxImage Image32(const uint32_t* transparent) const;
  std::vector<uint32_t> m_pixels;
  int m_width = 0, m_height = 0;
};
