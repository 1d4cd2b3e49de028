// The owner-drawn controls of list-box, combo-box and push-button form fields on the page:
// CColourListBox and CColourCombo draw their items in the field's colours and grow and shrink their
// items with the page view's zoom; CColouredButton is drawn with the widget's face, border and
// caption colours, darkened while pressed, and runs the button when released over it. Each tells
// its form-field window (CFieldControlPartner) where the pointer is, so that the field's tip shows.
#pragma once
#include <vector>

#include <wx/control.h>
#include <wx/odcombo.h>
#include <wx/vlbox.h>

#include "gui/controls/checksk.h"

// The item height the system gives, at the view's zoom (single precision, half away from zero).
int ZoomedItemHeight(int height, double zoom);

// The colours of the items of a list or combo box (COLORREF).
struct FieldItemColours {
  COLORREF text;
  COLORREF back;
  COLORREF selectedText;
  COLORREF selectedBack;
};
// The system's: window text on window, highlight text on highlight.
FieldItemColours SystemItemColours();

class CColourListBox : public wxVListBox {
 public:
  CColourListBox();
  // multiSelect: extended selection; sorted: items are kept in order of their text.
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool multiSelect, bool sorted);

  void SetPartner(CFieldControlPartner* partner) { m_pPartner = partner; }
  void SetItemColours(const FieldItemColours& colours) { m_colours = colours; }
  const FieldItemColours& GetItemColours() const { return m_colours; }
  // Adds an item (in order, or sorted); its index.
  int AddString(const wxString& text);
  int GetCount() const { return int(m_items.size()); }
  wxString GetString(int index) const;
  // Every item the same height (pixels); 0 gives the system's height at the zoom.
  void SetItemHeight(int height);
  int GetItemHeight() const;
  // The first visible item.
  void SetTopIndex(int index);
  int GetTopIndex() const { return int(GetVisibleRowsBegin()); }
  // The selected items in order (one at most without extended selection).
  std::vector<int> GetSelectedItems() const;
  void SelectItem(int index, bool on);

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;

 private:
  CFieldControlPartner* m_pPartner = nullptr;
  FieldItemColours m_colours;
  std::vector<wxString> m_items;
  bool m_bSorted = false;
  int m_nItemHeight = 0;
};

class CColourCombo : public wxOwnerDrawnComboBox {
 public:
  CColourCombo();
  // editable: a drop-down with an edit part (else a drop-down list); sorted by the items' text.
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, bool editable, bool sorted);

  void SetPartner(CFieldControlPartner* partner) { m_pPartner = partner; }
  void SetItemColours(const FieldItemColours& colours) { m_colours = colours; }
  const FieldItemColours& GetItemColours() const { return m_colours; }
  // The height of the list's items (pixels); 0 gives the system's height at the zoom.
  void SetItemHeight(int height) { m_nItemHeight = height; }
  int GetItemHeight() const;
  // The box's frame in that colour (CLR_INVALID: the kit's own).
  void SetBorderColour(COLORREF colour, int width);

 protected:
  void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, int item, int flags) const override;
  wxCoord OnMeasureItem(size_t item) const override;

 private:
  CFieldControlPartner* m_pPartner = nullptr;
  FieldItemColours m_colours;
  int m_nItemHeight = 0;
  COLORREF m_crBorder = CLR_INVALID;
  int m_nBorderWidth = 1;
};

class CColouredButton : public wxControl {
 public:
  CColouredButton() = default;
  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size);

  void SetPartner(CFieldControlPartner* partner) { m_pPartner = partner; }
  void SetTextColour(COLORREF colour) { m_crText = colour; }
  void SetBackgroundColour(COLORREF colour) { m_crFace = colour; }
  // Also switches the border on.
  void SetBorderColour(COLORREF colour) {
    m_crBorder = colour;
    m_bHasBorder = true;
  }
  void SetBorderWidth(float width) { m_fBorderWidth = width; }

  bool IsPressed() const { return m_bPressed; }
  bool IsHover() const { return m_bHover; }
  bool HasBorder() const { return m_bHasBorder; }
  // The colours the button is drawn with now: the face (fill) and the frame.
  COLORREF FillColour() const { return m_bPressed ? DarkenColour(m_crFace) : m_crFace; }
  COLORREF FrameColour() const { return m_bPressed ? DarkenColour(m_crBorder) : m_crBorder; }
  bool AcceptsFocus() const override { return IsEnabled(); }

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void EndHover();

  CFieldControlPartner* m_pPartner = nullptr;
  bool m_bHover = false;
  bool m_bPressed = false;
  COLORREF m_crText = 0;
  COLORREF m_crFace = 0xFFE4DD;
  bool m_bHasBorder = false;
  COLORREF m_crBorder = 0xFFE4DD;
  float m_fBorderWidth = 1.0f;
};
