// CTabCtrlEx: a flat tab strip drawn by the system itself in the theme's colours: the background
// in the menu colour (or what the owner sets), each tab in the window colour, the selected tab's
// caption in the menu-highlight colour and centred in it, the other captions in the button-text
// colour at the bottom of their tabs, each after its image when the strip has an image list. The
// colour dialog's colour-model pages are chosen on it. Where a caption goes is a plain function,
// so that tests reach it without a display.
#pragma once
#include <vector>

#include <wx/colour.h>
#include <wx/control.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;
class wxImageList;

// ---- Rules (no display) ----------------------------------------------------------------------------

// Where a tab's caption is drawn inside the item's rectangle: the rectangle comes down by the
// three-dimensional edge height; the selected tab's goes back up and its caption is centred
// vertically, any other caption sits at the rectangle's bottom. The caption's top for a caption
// textHeight high.
struct TabCaptionPlace {
  wxRect rect;
  bool centred = false;
  int top = 0;
};
TabCaptionPlace TabCaptionPlaceFor(const wxRect& item, bool selected, int edgeHeight, int textHeight);

// ---- The control -----------------------------------------------------------------------------------

class CTabCtrlEx : public wxControl {
 public:
  CTabCtrlEx() = default;
  CTabCtrlEx(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
  ~CTabCtrlEx() override;
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

  // The tabs: a caption (at most 63 characters are kept) and an image of the list (-1 none).
  int InsertItem(int index, const wxString& text, int image = -1);
  int GetItemCount() const { return int(m_items.size()); }
  wxString GetItemText(int index) const;
  int GetCurSel() const { return m_nSel; }
  // Selects a tab (no event); the previous selection, -1 for an index outside the tabs.
  int SetCurSel(int index);
  void SetImageList(wxImageList* images) { m_pImages = images; }
  // The tab's rectangle in client coordinates; an empty one outside the tabs.
  wxRect GetItemRect(int index) const;
  // The tab under a client point, -1 for none.
  int HitTest(const wxPoint& point) const;

  // Draws one tab; nothing for an index below 0 or outside the tabs.
  void DrawItem(wxDC& dc, int index, const wxRect& rect);

  wxColour m_crBackground;        // COLOR_MENU at first; the colour dialog sets its own
  wxColour m_crSelectedText;      // COLOR_MENUHILIGHT
  wxColour m_crText;              // COLOR_BTNTEXT
  wxFont m_fontSelected, m_font;  // empty: the control's font

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint();
  void OnLeftDown(const wxPoint& point);
  struct Item {
    wxString text;
    int image = -1;
  };
  std::vector<Item> m_items;
  int m_nSel = -1;
  wxImageList* m_pImages = nullptr;
};
