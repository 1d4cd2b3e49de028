// The glyph grid of the character palette: the glyphs of one font (or of the font objects that
// share a name) drawn by the engine's rasteriser, five to a row and three rows on view, with a
// selection that the mouse, the keys and the wheel move. The rules of the grid (rows, scrolling,
// key moves, hits, the search of typed characters) are plain functions below, reached without a
// display.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/window.h>

#include "fonts/zpfontlist.h"

class InsertCharDialog;
struct ZPFont;
struct ZPPage;

inline constexpr int kGlyphGridColumns = 5;
inline constexpr int kGlyphGridRows = 3;
inline constexpr int kGlyphGridPage = kGlyphGridColumns * kGlyphGridRows;

// The scroll bar's range R for count entries: the rows, rounded up to a multiple of three rows.
int GlyphGridScrollRange(int count);
// Whether the grid shows a scroll bar (R at least 3).
bool GlyphGridHasScrollBar(int count);
// The last scroll position: the range less the page of three rows, plus one (0 without a bar).
int GlyphGridScrollLimit(int count);

// Where the grid stands: the entries, the selected one (-1 none), the first visible entry (a
// multiple of five) and the scroll position.
struct GlyphGridState {
  int count = 0;
  int selected = -1;
  int top = 0;
  int pos = 0;
  // The end of the visible range (exclusive): fifteen entries from top, clipped to count.
  int VisibleEnd() const;
  bool IsVisible(int index) const { return index >= top && index < VisibleEnd(); }
};

// Scroll steps of the bar; each keeps the position within 0 and the limit, and top not below 0.
enum GlyphGridScroll { GRID_LINE_UP, GRID_LINE_DOWN, GRID_PAGE_UP, GRID_PAGE_DOWN, GRID_TOP, GRID_BOTTOM };
void GlyphGridScrollBy(GlyphGridState& s, GlyphGridScroll step);
// A selection outside the visible range becomes visible: its row on top.
void GlyphGridBringIntoView(GlyphGridState& s);
// The thumb released at position: that row on top.
void GlyphGridScrollToThumb(GlyphGridState& s, int position);

// Keys of the grid; a move outside the entries is ignored, and the selection is brought into view.
enum GlyphGridKey { GRID_KEY_LEFT, GRID_KEY_RIGHT, GRID_KEY_UP, GRID_KEY_DOWN, GRID_KEY_HOME, GRID_KEY_END,
                    GRID_KEY_PAGE_UP, GRID_KEY_PAGE_DOWN };
// Applies the key; true when the selection or the view changed.
bool GlyphGridKeyMove(GlyphGridState& s, GlyphGridKey key);

// The entry under the point of the client area, -1 when no entry is there.
int GlyphGridHit(const GlyphGridState& s, int x, int y, int cellWidth, int cellHeight);

// The search text with each repeated character dropped, first occurrences kept in order.
std::u16string GlyphSearchCharacters(const std::u16string& text);
// The entries, in the order of the search characters and within them in grid order, one of whose
// characters (chars[i] are entry i's) is that search character.
std::vector<int> GlyphSearchMatches(const std::u16string& text, const std::vector<std::u16string>& chars);

// The glyph of the code as the grid draws it: grey levels, the glyph's top row first (its lowest
// with invert, for fonts whose glyphs are drawn upside down); an empty image for a glyph that
// draws nothing (the engine's error recorded).
wxImage GlyphPicture(ZPPage* page, ZPFont* font, int32_t code, float size, bool invert);

class CInsertCharWnd : public wxWindow {
 public:
  explicit CInsertCharWnd(InsertCharDialog* owner);
  ~CInsertCharWnd() override;
  // Creates the child window on the rectangle of the parent.
  bool Create(const wxRect& rect, wxWindow* parent);
  // Takes the fonts (a dvkMalloc array the grid frees); entries (the grid takes them) or, when
  // null, the fonts' merged character set; shows the grid and lays it out.
  void SetFontAndPage(ZPFont** fonts, int32_t fontCount, ZPPage* page, ZPFontMappedChar* entries, int32_t count);
  // Lays the grid out again: scroll bar, cell size, glyph scale; the first glyph selected.
  void Layout(ZPPage* page);
  void ToggleInvert();
  // Tells the dialog the selected glyph's name, code and character names.
  void ShowSelectionInfo();
  // The characters the entry's code stands for in its font; empty when none.
  std::u16string getMappedIchar(int index) const;
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

  // The search of typed characters over the full list; ResetSearch restores it.
  void Search(const std::u16string& text);
  void ResetSearch();
  bool HasSavedList() const { return !m_saved.empty(); }

  int32_t GetCount() const { return int32_t(m_entries.size()); }
  int GetSelected() const { return m_state.selected; }
  void Select(int index);
  const GlyphGridState& GetState() const { return m_state; }
  const ZPFontMappedChar* GetEntry(int index) const;
  ZPFont* GetFont(int index) const { return index >= 0 && index < m_fontCount ? m_fonts[index] : nullptr; }
  int32_t GetFontCount() const { return m_fontCount; }
  ZPFont** GetFonts() const { return m_fonts; }
  bool IsInverted() const { return m_invert; }
  // A key as the grid takes it (tests send keys through it).
  void OnKey(int keyCode);

 private:
  void OnPaint(wxPaintEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnScroll(wxScrollWinEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnSize(wxSizeEvent& event);
  void UpdateScrollBar();
  void FreeAll();
  ZPFont* FontOf(const ZPFontMappedChar& entry) const;

  InsertCharDialog* m_owner;
  ZPFont** m_fonts = nullptr;
  int32_t m_fontCount = 0;
  std::vector<ZPFontMappedChar> m_entries;
  std::vector<int> m_hasOCRError;
  std::vector<ZPFontMappedChar> m_saved;  // the full list while a search result shows
  std::vector<int> m_savedOCRError;
  ZPPage* m_page = nullptr;
  GlyphGridState m_state;
  bool m_invert = false;
  bool m_focus = false;
  float m_scale = 0;
  int32_t m_baseline = 0;
  int m_cellWidth = 0;
  int m_cellHeight = 0;
};
