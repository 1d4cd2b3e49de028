/*
 * Picks a look for a visual style, keeps one active look for the program and pushes it into wxAUI.
 * CreateVisualManager builds the manager, SetActiveVisualManager publishes its colours and stores
 * it, and ApplyVisualManager reads both to set dock colours, caption fonts and tab art. Set the
 * look before applying it, and apply again to each frame after a change, because windows that
 * already exist are not told. The slot has a lock, and a base look fills it if nothing was set.
 */
#include "gui/shell/visualmanager.h"

#include <algorithm>
#include <mutex>

#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/aui/tabart.h>

namespace {
// Font heights are logical pixels at 96 DPI; wx fonts carry points (72 to the inch).
constexpr double kPointsPerPixel = 72.0 / 96.0;

wxFont WithMaxPixelHeight(wxFont font, double pixels) {
  // Only shrinks: 12 pixels are 9 points, so an 8 point font stays as it is and an 11 point one
  // becomes 9.
  if (font.IsOk() && font.GetFractionalPointSize() > pixels * kPointsPerPixel)
    font.SetFractionalPointSize(pixels * kPointsPerPixel);
  return font;
}

// Blends each colour byte, share 0 giving from and 1 giving to. Adding 0.5 rounds: 240 towards 255
// at 0.5 gives 248.
COLORREF Mix(COLORREF from, COLORREF to, double share) {
  auto channel = [&](int shift) {
    double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    return unsigned(a + (b - a) * share + 0.5) << shift;
  };
  return channel(0) | channel(8) | channel(16);
}

// The look is the whole program's (every frame, bar and pane draws with it): one slot, behind its
// lock, reached through the two functions below.
struct ActiveVisualManager {
  std::mutex lock;
  std::unique_ptr<CBCGPVisualManager> manager;
};
ActiveVisualManager& activeVisualManager() {
  static ActiveVisualManager active;
  return active;
}

// Document tabs moved down as the manager says; the labels in its fonts.
class CDocumentTabArt : public wxAuiGenericTabArt {
 public:
  // Copies the number instead of keeping the manager, which a later change of look destroys while
  // the tabs still draw with this art.
  explicit CDocumentTabArt(const CBCGPVisualManager& manager) : drop_(manager.GetDocumentTabDrop()) {}
  wxAuiTabArt* Clone() override { return new CDocumentTabArt(*this); }
  void DrawTab(wxDC& dc, wxWindow* wnd, const wxAuiNotebookPage& page, const wxRect& rect, int closeButtonState,
               wxRect* outTabRect, wxRect* outButtonRect, int* xExtent) override {
    wxRect moved = rect;
    int drop = wnd ? wnd->FromDIP(drop_) : drop_;
    moved.y += drop;
    // The top moves down and the bottom stays: y 0, height 24 and drop 4 become y 4, height 20.
    moved.height = std::max(0, moved.height - drop);
    wxAuiGenericTabArt::DrawTab(dc, wnd, page, moved, closeButtonState, outTabRect, outButtonRect, xExtent);
  }

 private:
  int drop_;
};
}  // namespace

ThemeColourSet CMvCustomVisualManager::GetColourSet() const {
  ThemeColourSet set = SystemThemeColours();
  // Bars of their own face; with a dark desktop theme they stay dark.
  set.barFace = Mix(set.btnFace, set.window, BarFaceLift());
  return set;
}

wxFont CMvCustomVisualManager::GetPaneCaptionFont(const wxFont& font) const {
  if (!font.IsOk()) return font;
  wxFont bold = font.Bold();
  bold.SetFractionalPointSize(12 * kPointsPerPixel);
  return bold;
}

wxFont CMvCustomVisualManager::GetDocumentTabFont(const wxFont& font, bool active) const {
  if (!font.IsOk()) return font;
  wxFont label = WithMaxPixelHeight(font, 12);
  if (!active) label.SetWeight(wxFONTWEIGHT_NORMAL);
  return label;
}

wxString CMvCustomVisualManager::GetRibbonCaption(const wxString& frameTitle, const wxString& activeDocTitle) const {
  if (activeDocTitle.empty()) return frameTitle;
  // "Main - [a.pdf]" with active title "a.pdf" becomes "Main".
  const wxString tail = " - [" + activeDocTitle + "]";
  size_t at = frameTitle.find(tail);
  // Only the first occurrence counts, and only when it ends the title.
  if (at != wxString::npos && at + tail.length() == frameTitle.length()) return frameTitle.Left(at);
  return frameTitle;
}

std::unique_ptr<CBCGPVisualManager> CreateVisualManager(int visualStyle) {
  if (visualStyle >= 25 && visualStyle <= 28) return std::make_unique<CBCGPVisualManagerMvCustom2016>();
  if (visualStyle >= 36 && visualStyle <= 39) return std::make_unique<CBCGPVisualManagerMvCustom2022>();
  return std::make_unique<CBCGPVisualManager>();
}

void SetActiveVisualManager(std::unique_ptr<CBCGPVisualManager> manager) {
  if (!manager) manager = std::make_unique<CBCGPVisualManager>();
  SetThemeColourSet(manager->GetColourSet());
  ActiveVisualManager& active = activeVisualManager();
  std::lock_guard<std::mutex> hold(active.lock);
  active.manager = std::move(manager);
}

const CBCGPVisualManager& GetActiveVisualManager() {
  ActiveVisualManager& active = activeVisualManager();
  std::lock_guard<std::mutex> hold(active.lock);
  if (!active.manager) active.manager = std::make_unique<CBCGPVisualManager>();
  // The reference outlives the lock and is valid until the next SetActiveVisualManager replaces
  // the manager.
  return *active.manager;
}

void ApplyVisualManager(wxAuiManager& panes, wxAuiNotebook* documentTabs) {
  const CBCGPVisualManager& look = GetActiveVisualManager();
  const ThemeColourSet& colours = GetThemeColourSet();
  if (wxAuiDockArt* art = panes.GetArtProvider()) {
    art->SetFont(wxAUI_DOCKART_CAPTION_FONT, look.GetPaneCaptionFont(art->GetFont(wxAUI_DOCKART_CAPTION_FONT)));
    art->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, ColourFromRef(colours.barFace));
    art->SetColour(wxAUI_DOCKART_SASH_COLOUR, ColourFromRef(colours.barFace));
  }
  if (documentTabs) {
    auto* art = new CDocumentTabArt(look);
    wxFont font = documentTabs->GetFont();
    art->SetNormalFont(look.GetDocumentTabFont(font, false));
    art->SetSelectedFont(look.GetDocumentTabFont(font.Bold(), true));
    // Measured in the selected tab's bold font, so a label still fits when its tab is selected.
    art->SetMeasuringFont(look.GetDocumentTabFont(font.Bold(), true));
    // The notebook takes ownership of art and gives its tab controls clones, so the fonts must be
    // set before this call.
    documentTabs->SetArtProvider(art);
    documentTabs->Refresh();
  }
  panes.Update();
}
