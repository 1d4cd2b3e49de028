// The character palette's glyph grid: its layout and scrolling rules, and the window that draws
// the glyphs through the engine's character rasteriser.
#include "gui/text/insertcharwnd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <wx/dcbuffer.h>
#include <wx/image.h>

#include "fonts/zpencoding.h"
#include "fonts/zpfont.h"
#include "fonts/zpunicode.h"
#include "gui/text/insertchardlg.h"
#include "render/ripcharimage.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"

// ---- Rules

int GlyphGridScrollRange(int count) {
  // A partial last row is not counted: 17 entries make 3 rows and a range of 3, while 20 make 4
  // rows, rounded up to 6. Fewer than five entries, or a negative count, give 0.
  const int rows = std::max(count, 0) / kGlyphGridColumns;
  return (rows + kGlyphGridRows - 1) / kGlyphGridRows * kGlyphGridRows;
}

bool GlyphGridHasScrollBar(int count) { return GlyphGridScrollRange(count) >= kGlyphGridRows; }

int GlyphGridScrollLimit(int count) {
  // With 16 entries the range is 3 and the limit 1; with 20 it is 6 and the limit 4. One position
  // is one row, but the limit can exceed the last row, so whoever derives top from a position must
  // clamp it.
  return GlyphGridHasScrollBar(count) ? GlyphGridScrollRange(count) - kGlyphGridRows + 1 : 0;
}

int GlyphGridState::VisibleEnd() const { return std::min(count, top + kGlyphGridPage); }

namespace {

// The first entry of the last row: top never goes past it, so some glyphs always show.
int lastRowStart(int count) { return count > 0 ? (count - 1) / kGlyphGridColumns * kGlyphGridColumns : 0; }

void scrollLines(GlyphGridState& s, int lines) {
  // Position and top move by the same number of rows, so a gap left between them by a jump to the
  // end is kept. They are clamped separately: with 20 entries, going from position 3 to 4 leaves
  // top at 15, the last row.
  const int limit = GlyphGridScrollLimit(s.count);
  const int pos = std::clamp(s.pos + lines, 0, limit);
  if (pos == s.pos) return;
  s.top = std::clamp(s.top + (pos - s.pos) * kGlyphGridColumns, 0, lastRowStart(s.count));
  s.pos = pos;
}

}  // namespace

// The selection must be below count, which the callers check first; otherwise top would land past
// the last entry. With 17 entries and entry 16 selected, the row is 3, so top becomes 15 while the
// position stops at the limit, 1.
void GlyphGridBringIntoView(GlyphGridState& s) {
  if (s.selected < 0 || s.IsVisible(s.selected)) return;
  const int row = s.selected / kGlyphGridColumns;
  s.pos = std::min(row, GlyphGridScrollLimit(s.count));
  s.top = row * kGlyphGridColumns;
}

void GlyphGridScrollBy(GlyphGridState& s, GlyphGridScroll step) {
  switch (step) {
    case GRID_LINE_UP: scrollLines(s, -1); break;
    case GRID_LINE_DOWN: scrollLines(s, 1); break;
    case GRID_PAGE_UP: scrollLines(s, -kGlyphGridRows); break;
    case GRID_PAGE_DOWN: scrollLines(s, kGlyphGridRows); break;
    case GRID_TOP:
      s.pos = 0;
      s.top = 0;
      break;
    // Top goes to the start of the last page of fifteen, not to the last row: 47 entries give 15 *
    // (46 / 15) = 45. Subtracting one first keeps a full last page in view, so 30 entries give 15
    // and not 30. The position goes to the limit on its own, 7 for the 47 entries.
    case GRID_BOTTOM:
      s.pos = GlyphGridScrollLimit(s.count);
      s.top = s.count > 0 ? kGlyphGridPage * ((s.count - 1) / kGlyphGridPage) : 0;
      break;
  }
}

void GlyphGridScrollToThumb(GlyphGridState& s, int position) {
  // The thumb's row on top: the end and the last page leave top and position apart.
  s.pos = std::clamp(position, 0, GlyphGridScrollLimit(s.count));
  // The limit can name a row past the entries: with 20 entries, position 4 would put top at 20 and
  // show nothing, so it is held at 15.
  s.top = std::min(s.pos * kGlyphGridColumns, lastRowStart(s.count));
}

bool GlyphGridKeyMove(GlyphGridState& s, GlyphGridKey key) {
  if (s.count <= 0) return false;
  // Copied before anything changes, so that the result also reports a selection dropped or a view
  // moved by the next two steps, even when the key itself does nothing.
  const GlyphGridState was = s;
  if (s.selected >= s.count) s.selected = -1;
  // The wheel and the bar can leave the selection out of view. It is brought back before the key
  // applies, because the moves below scroll by one row only and count on starting from a visible
  // entry.
  GlyphGridBringIntoView(s);
  const int last = s.count - 1;
  auto moveBy = [&](int delta) {
    const int to = s.selected + delta;
    // A move past either end is dropped, not clamped: with 17 entries, down from 13 would reach 18
    // and does nothing. Without a selection the arrows do nothing either. Left and right run over
    // row ends, so left from entry 5 goes to entry 4.
    if (s.selected < 0 || to < 0 || to > last) return;
    s.selected = to;
    if (!s.IsVisible(to)) scrollLines(s, delta < 0 ? -1 : 1);
  };
  switch (key) {
    case GRID_KEY_LEFT: moveBy(-1); break;
    case GRID_KEY_RIGHT: moveBy(1); break;
    case GRID_KEY_UP: moveBy(-kGlyphGridColumns); break;
    case GRID_KEY_DOWN: moveBy(kGlyphGridColumns); break;
    case GRID_KEY_HOME:
      if (s.selected == 0) break;
      s.selected = 0;
      GlyphGridScrollBy(s, GRID_TOP);
      break;
    case GRID_KEY_END:
      if (s.selected == last) break;
      s.selected = last;
      // When the last entry is already on view the grid stays still; otherwise it jumps to the
      // last page.
      if (!s.IsVisible(last)) GlyphGridScrollBy(s, GRID_BOTTOM);
      break;
    case GRID_KEY_PAGE_DOWN:
      if (s.count <= kGlyphGridPage || s.selected < 0) break;
      // With 40 entries, entry 10 moves to 25 and the view follows by three rows. From entry 30 a
      // whole page would reach 45, past the last entry 39, so the selection stays and only the
      // view goes to the last page.
      if (s.selected + kGlyphGridPage <= last) {
        s.selected += kGlyphGridPage;
        scrollLines(s, kGlyphGridRows);
      } else if (s.pos < GlyphGridScrollLimit(s.count)) {
        GlyphGridScrollBy(s, GRID_BOTTOM);
      }
      break;
    case GRID_KEY_PAGE_UP:
      if (s.count <= kGlyphGridPage || s.selected < 0) break;
      // The mirror of page down: from one of the first fifteen entries the selection stays and
      // only the view returns to the top.
      if (s.selected >= kGlyphGridPage) {
        s.selected -= kGlyphGridPage;
        scrollLines(s, -kGlyphGridRows);
      } else {
        GlyphGridScrollBy(s, GRID_TOP);
      }
      break;
  }
  return s.selected != was.selected || s.top != was.top || s.pos != was.pos;
}

int GlyphGridHit(const GlyphGridState& s, int x, int y, int cellWidth, int cellHeight) {
  // Negative points are refused before the division, which rounds toward zero and would place x =
  // -3 in column 0. The size checks keep the division from a zero cell before the grid is laid
  // out.
  if (x < 0 || y < 0 || cellWidth <= 0 || cellHeight <= 0) return -1;
  const int column = x / cellWidth, row = y / cellHeight;
  // Cell sizes are rounded down, so a strip can remain at the right and bottom: a client width of
  // 203 gives cells of 40, and x = 201 falls in column 5, which does not exist.
  if (column >= kGlyphGridColumns || row >= kGlyphGridRows) return -1;
  const int index = s.top + kGlyphGridColumns * row + column;
  return index < s.count ? index : -1;
}

std::u16string GlyphSearchCharacters(const std::u16string& text) {
  std::u16string out;
  for (char16_t ch : text)
    if (out.find(ch) == std::u16string::npos) out += ch;
  return out;
}

std::vector<int> GlyphSearchMatches(const std::u16string& text, const std::vector<std::u16string>& chars) {
  std::vector<int> out;
  // An entry that holds several of the search characters is listed once for each: the text "fi"
  // over the entries "f", "i" and "fi" gives 0, 2, 1, 2.
  for (char16_t ch : GlyphSearchCharacters(text))
    for (size_t i = 0; i < chars.size(); i++)
      if (chars[i].find(ch) != std::u16string::npos) out.push_back(int(i));
  return out;
}

// ---- The window

wxImage GlyphPicture(ZPPage* page, ZPFont* font, int32_t code, float size, bool invert) {
  int32_t width = 0, height = 0, baseline = 0;
  uint8_t* map = ripGetCharacterBitmap(page, font, code, size, 0, &width, &height, &baseline);
  // Owned before the checks, so that the early return releases the bitmap too.
  std::unique_ptr<uint8_t, void (*)(void*)> owned(map, free);
  if (!map || width <= 0 || height <= 0) return wxImage();
  // Row 0 of the map is its lowest: copied top row first, unless the picture is shown inverted.
  wxImage picture(width, height, false);
  unsigned char* rgb = picture.GetData();
  for (int32_t y = 0; y < height; y++) {
    // In a picture ten rows high, row 0 takes row 9 of the map, or row 0 when inverted. Only the
    // order of the rows changes; the grey levels are copied as they are.
    const int32_t from = invert ? y : height - 1 - y;
    for (int32_t x = 0; x < width; x++) {
      const uint8_t g = map[size_t(from) * size_t(width) + size_t(x)];
      unsigned char* px = rgb + (size_t(y) * size_t(width) + size_t(x)) * 3;
      px[0] = px[1] = px[2] = g;
    }
  }
  return picture;
}

namespace {

// The strings and entry arrays held through this come from C allocation, so they must go back
// through free and not delete.
struct FreeDeleter {
  void operator()(void* p) const { free(p); }
};

}  // namespace

CInsertCharWnd::CInsertCharWnd(InsertCharDialog* owner) : m_owner(owner) {}

CInsertCharWnd::~CInsertCharWnd() { FreeAll(); }

bool CInsertCharWnd::Create(const wxRect& rect, wxWindow* parent) {
  // The buffered paint DC in OnPaint requires this style; the handler paints the whole client
  // area, so no background is erased first.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  // wxWANTS_CHARS lets the arrows, Tab and Enter reach the grid instead of the dialog's own
  // navigation. The full repaint on resize is needed because each cell moves when the size
  // changes.
  if (!wxWindow::Create(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(),
                        wxBORDER_NONE | wxVSCROLL | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE, "CInsertCharWnd"))
    return false;
  SetCursor(wxCursor(wxCURSOR_HAND));
  Bind(wxEVT_PAINT, &CInsertCharWnd::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CInsertCharWnd::OnMouse, this);
  Bind(wxEVT_LEFT_DCLICK, &CInsertCharWnd::OnMouse, this);
  Bind(wxEVT_MOUSEWHEEL, &CInsertCharWnd::OnWheel, this);
  Bind(wxEVT_KEY_DOWN, &CInsertCharWnd::OnKeyDown, this);
  Bind(wxEVT_SIZE, &CInsertCharWnd::OnSize, this);
  // The thumb's tracking events are not bound, so the grid moves when the thumb is released, not
  // while it is dragged.
  for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
                    wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBRELEASE})
    Bind(type, &CInsertCharWnd::OnScroll, this);
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    m_focus = true;
    // The base Refresh is called by name because the override also reports the selection to the
    // dialog, which a change of the frame's colour does not need. Skip lets the default focus
    // handling run.
    wxWindow::Refresh();
    e.Skip();
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    m_focus = false;
    wxWindow::Refresh();
    e.Skip();
  });
  UpdateScrollBar();
  return true;
}

void CInsertCharWnd::FreeAll() {
  // Only the array is released; the fonts it points to, like the page, are not the grid's to free.
  free(m_fonts);
  m_fonts = nullptr;
  m_fontCount = 0;
  m_entries.clear();
  m_hasOCRError.clear();
  m_saved.clear();
  m_savedOCRError.clear();
}

void CInsertCharWnd::SetFontAndPage(ZPFont** fonts, int32_t fontCount, ZPPage* page, ZPFontMappedChar* entries,
                                    int32_t count) {
  // The old array goes first, so fonts must not be the one the grid already holds, as GetFonts
  // returns it.
  FreeAll();
  m_fonts = fonts;
  // A null array forces the count to 0, since other methods read m_fonts[0] as soon as the count
  // is positive.
  m_fontCount = fonts ? fontCount : 0;
  m_page = page;
  if (!entries && m_fontCount > 0) entries = zpFontArrayGetMappedCharArray(m_fonts, m_fontCount, &count);
  // Takes over the caller's array as well as one fetched above; either is freed on return, once
  // the entries have been copied.
  std::unique_ptr<ZPFontMappedChar, FreeDeleter> owned(entries);
  if (entries && count > 0) m_entries.assign(entries, entries + count);
  // One flag for each entry, at the same index. Search filters both lists together to keep them
  // parallel.
  m_hasOCRError.assign(m_entries.size(), 0);
  Show();
  Layout(page);
}

// Any index may be asked for, including -1 for no selection. The pointer leads into m_entries and
// is valid only until a search, a reset or new fonts replace the list.
const ZPFontMappedChar* CInsertCharWnd::GetEntry(int index) const {
  return index >= 0 && size_t(index) < m_entries.size() ? &m_entries[size_t(index)] : nullptr;
}

ZPFont* CInsertCharWnd::FontOf(const ZPFontMappedChar& entry) const {
  // With a single font the entry's own font field is not consulted. With several it may be null,
  // so callers check the result.
  if (m_fontCount == 1) return m_fonts[0];
  return entry.font;
}

void CInsertCharWnd::UpdateScrollBar() {
  const int count = GetCount();
  // For 20 entries the range is 6, so the bar gets a range of 7 and a thumb of 3, and its last
  // position is 7 - 3 = 4, the same as the scroll limit.
  if (GlyphGridHasScrollBar(count)) {
    // Positions 0 to the limit: the range R with a page of three rows.
    SetScrollbar(wxVERTICAL, m_state.pos, kGlyphGridRows, GlyphGridScrollRange(count) + 1);
  } else {
    SetScrollbar(wxVERTICAL, 0, 0, 0);  // an empty range hides the bar
  }
}

void CInsertCharWnd::Layout(ZPPage* page) {
  m_page = page;
  m_state = GlyphGridState{GetCount(), -1, 0, 0};
  // Comes before the client size is read, because showing or hiding the bar changes the width left
  // for the cells.
  UpdateScrollBar();
  const wxSize client = GetClientSize();
  m_cellWidth = client.GetWidth() / kGlyphGridColumns;
  m_cellHeight = client.GetHeight() / kGlyphGridRows;
  // Cleared first so that a layout without fonts, page or room keeps no scale of an earlier font;
  // OnPaint then chooses a size itself.
  m_scale = 0;
  m_baseline = 0;
  if (m_fontCount > 0 && m_page && m_cellWidth > 0 && m_cellHeight > 0) {
    std::vector<RipCharCode> codes;
    codes.reserve(m_entries.size());
    // The scale is asked for with all entries, not just the visible ones, so glyphs keep their
    // size while the grid scrolls.
    for (const ZPFontMappedChar& e : m_entries) codes.push_back(RipCharCode{FontOf(e), e.value});
    m_scale = ripGetCharacterScale(m_page, m_fonts[0], float(m_cellHeight), float(m_cellWidth), &m_baseline,
                                   codes.data(), int32_t(codes.size()));
    dvkErrorClear();
  }
  m_focus = HasFocus();
  m_state.selected = m_entries.empty() ? -1 : 0;
  ShowSelectionInfo();
  wxWindow::Refresh();
  if (m_owner && m_fontCount > 0) {
    std::unique_ptr<char, FreeDeleter> type(zpFontGetTypeStr(m_fonts[0]));
    std::unique_ptr<char, FreeDeleter> source(zpFontGetSourceStr(m_fonts[0]));
    m_owner->SetFontInfo(type ? type.get() : "", source ? source.get() : "");
  }
}

void CInsertCharWnd::OnSize(wxSizeEvent& event) {
  const wxSize client = GetClientSize();
  // Only the cells are measured again: selection, scroll position and glyph scale stay as the last
  // Layout left them, and OnPaint fits the glyphs to the new cells.
  m_cellWidth = client.GetWidth() / kGlyphGridColumns;
  m_cellHeight = client.GetHeight() / kGlyphGridRows;
  wxWindow::Refresh();
  event.Skip();
}

void CInsertCharWnd::ToggleInvert() {
  m_invert = !m_invert;
  wxWindow::Refresh();
  ShowSelectionInfo();
}

void CInsertCharWnd::Refresh(bool eraseBackground, const wxRect* rect) {
  wxWindow::Refresh(eraseBackground, rect);
  ShowSelectionInfo();
}

void CInsertCharWnd::Select(int index) {
  // An index outside the list leaves the current selection in place; this also meets the
  // precondition of GlyphGridBringIntoView.
  if (index < 0 || index >= GetCount()) return;
  m_state.selected = index;
  GlyphGridBringIntoView(m_state);
  UpdateScrollBar();
  wxWindow::Refresh();
  ShowSelectionInfo();
}

std::u16string CInsertCharWnd::getMappedIchar(int index) const {
  const ZPFontMappedChar* entry = GetEntry(index);
  ZPFont* font = entry ? FontOf(*entry) : nullptr;
  if (!font) return {};
  std::unique_ptr<ichar, FreeDeleter> text(zpFontCodeToUnicodeStr(font, entry->value));
  return text ? std::u16string(text.get()) : std::u16string();
}

void CInsertCharWnd::ShowSelectionInfo() {
  if (!m_owner) return;
  const ZPFontMappedChar* entry = GetEntry(m_state.selected);
  if (!entry) return;
  const std::u16string chars = getMappedIchar(m_state.selected);
  // A code without characters returns here, so the dialog is not updated for it.
  if (chars.empty()) return;
  ZPFont* font = FontOf(*entry);
  std::unique_ptr<char, FreeDeleter> glyph(zpFontGetGlyphName(font, entry->value));
  dvkErrorClear();
  // Each character with its own Unicode value (a ligature names both letters).
  wxString names;
  for (size_t i = 0; i < chars.size(); i++) {
    if (i) names += " , ";
    names += wxString::Format("%s (%X)", istrCharName(chars[i]), unsigned(chars[i]));
  }
  m_owner->SetGlyphInfo(names, wxString::Format("%d", int(entry->value)), glyph ? glyph.get() : "");
  // An export code belongs to one character; a ligature such as "fi", listed above with the values
  // 66 and 69, passes null.
  if (m_owner->IsRemapMode()) m_owner->ShowExportCode(chars.size() == 1 ? chars.c_str() : nullptr);
}

void CInsertCharWnd::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize client = GetClientSize();
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.SetPen(*wxBLACK_PEN);
  dc.DrawRectangle(0, 0, client.GetWidth(), client.GetHeight());
  if (m_fontCount <= 0 || m_cellWidth <= 0 || m_cellHeight <= 0) return;
  for (int r = 1; r < kGlyphGridRows; r++) dc.DrawLine(0, r * m_cellHeight, client.GetWidth(), r * m_cellHeight);
  for (int c = 1; c < kGlyphGridColumns; c++) dc.DrawLine(c * m_cellWidth, 0, c * m_cellWidth, client.GetHeight());
  if (m_entries.empty() || !m_page) return;
  // A size that fills most of the cell when the font gives no scale of its own.
  float size = m_scale > 0 && m_scale <= 1000 ? m_scale : float(m_cellHeight) * 0.6f;
  size = std::min(size, float(m_cellHeight) * 0.9f);
  for (int i = m_state.top; i < m_state.VisibleEnd(); i++) {
    ZPFont* font = FontOf(m_entries[size_t(i)]);
    // With several fonts, an entry without one ends the drawing, as it ends the list in Search.
    if (!font) break;
    const int k = i - m_state.top;
    const int left = (k % kGlyphGridColumns) * m_cellWidth, top = (k / kGlyphGridColumns) * m_cellHeight;
    wxImage picture = GlyphPicture(m_page, font, m_entries[size_t(i)].value, size, m_invert);
    if (!picture.IsOk()) {
      dvkErrorClear();  // a blank glyph: its cell stays empty
      continue;
    }
    const int width = picture.GetWidth(), height = picture.GetHeight();
    // One pixel is kept free on each side for the grid lines and the frame. In a cell of 40 by 50,
    // a picture of 76 by 48 is scaled by 38 / 76 = 0.5 to 38 by 24. The minimum of 1 keeps a very
    // thin glyph from a zero size, which Rescale does not accept.
    if (width > m_cellWidth - 2 || height > m_cellHeight - 2) {
      const double fit = std::min(double(m_cellWidth - 2) / width, double(m_cellHeight - 2) / height);
      picture.Rescale(std::max(1, int(width * fit)), std::max(1, int(height * fit)), wxIMAGE_QUALITY_HIGH);
    }
    const wxBitmap bitmap(picture);
    if (!bitmap.IsOk()) {
      DVKERR(16, "Cannot create offscreen for dialog character blit");
      break;
    }
    dc.DrawBitmap(bitmap, left + (m_cellWidth - bitmap.GetWidth()) / 2, top + (m_cellHeight - bitmap.GetHeight()) / 2);
  }
  // Drawn last so that no glyph covers it, with a transparent brush so that the glyph shows
  // through, and one pixel inside the cell so that the grid lines remain. It is red with the focus
  // and pale without.
  if (m_state.selected >= 0 && m_state.IsVisible(m_state.selected)) {
    const int k = m_state.selected - m_state.top;
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(m_focus ? wxColour(255, 0, 0) : wxColour(211, 163, 163)));
    dc.DrawRectangle((k % kGlyphGridColumns) * m_cellWidth + 1, (k / kGlyphGridColumns) * m_cellHeight + 1,
                     m_cellWidth - 2, m_cellHeight - 2);
  }
}

void CInsertCharWnd::OnMouse(wxMouseEvent& event) {
  SetFocus();
  const int hit = GlyphGridHit(m_state, event.GetX(), event.GetY(), m_cellWidth, m_cellHeight);
  // A click on an empty cell keeps the selection. On a double click the entry is selected and
  // reported before OnInsert runs.
  if (hit >= 0) {
    m_state.selected = hit;
    wxWindow::Refresh();
    ShowSelectionInfo();
  }
  if (event.GetEventType() == wxEVT_LEFT_DCLICK && hit >= 0 && m_owner && !m_owner->IsRemapMode())
    m_owner->OnInsert();
}

void CInsertCharWnd::OnWheel(wxMouseEvent& event) {
  // One line a wheel message, whatever its distance.
  GlyphGridScrollBy(m_state, event.GetWheelRotation() > 0 ? GRID_LINE_UP : GRID_LINE_DOWN);
  // The wheel moves the view only; a selection scrolled out of sight stays selected, and the next
  // grid key brings it back.
  UpdateScrollBar();
  wxWindow::Refresh();
}

void CInsertCharWnd::OnScroll(wxScrollWinEvent& event) {
  const auto type = event.GetEventType();
  if (type == wxEVT_SCROLLWIN_TOP) GlyphGridScrollBy(m_state, GRID_TOP);
  else if (type == wxEVT_SCROLLWIN_BOTTOM) GlyphGridScrollBy(m_state, GRID_BOTTOM);
  else if (type == wxEVT_SCROLLWIN_LINEUP) GlyphGridScrollBy(m_state, GRID_LINE_UP);
  else if (type == wxEVT_SCROLLWIN_LINEDOWN) GlyphGridScrollBy(m_state, GRID_LINE_DOWN);
  else if (type == wxEVT_SCROLLWIN_PAGEUP) GlyphGridScrollBy(m_state, GRID_PAGE_UP);
  else if (type == wxEVT_SCROLLWIN_PAGEDOWN) GlyphGridScrollBy(m_state, GRID_PAGE_DOWN);
  else if (type == wxEVT_SCROLLWIN_THUMBRELEASE) GlyphGridScrollToThumb(m_state, event.GetPosition());
  // Sets the bar to the position the state settled on, which clamping may have made different from
  // the one requested.
  UpdateScrollBar();
  wxWindow::Refresh();
}

void CInsertCharWnd::OnKey(int keyCode) {
  GlyphGridKey key;
  switch (keyCode) {
    case WXK_LEFT: key = GRID_KEY_LEFT; break;
    case WXK_RIGHT: key = GRID_KEY_RIGHT; break;
    case WXK_UP: key = GRID_KEY_UP; break;
    case WXK_DOWN: key = GRID_KEY_DOWN; break;
    case WXK_HOME: key = GRID_KEY_HOME; break;
    case WXK_END: key = GRID_KEY_END; break;
    case WXK_PAGEUP: key = GRID_KEY_PAGE_UP; break;
    case WXK_PAGEDOWN: key = GRID_KEY_PAGE_DOWN; break;
    default: return;
  }
  // A key that changed neither selection nor view costs no repaint and no report to the dialog.
  if (!GlyphGridKeyMove(m_state, key)) return;
  UpdateScrollBar();
  wxWindow::Refresh();
  ShowSelectionInfo();
}

void CInsertCharWnd::OnKeyDown(wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  // Tab moves between the dialog's controls; Enter inserts.
  if (code == WXK_TAB) {
    Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
    return;
  }
  // In remap mode Enter falls through to OnKey, which ignores it.
  if ((code == WXK_RETURN || code == WXK_NUMPAD_ENTER) && m_owner && !m_owner->IsRemapMode()) {
    m_owner->OnInsert();
    return;
  }
  OnKey(code);
}

void CInsertCharWnd::Search(const std::u16string& text) {
  // Each search starts from the full list, not from the last result, so it can find entries that
  // the previous one dropped.
  if (!m_saved.empty()) {
    m_entries = m_saved;
    m_hasOCRError = m_savedOCRError;
  }
  std::vector<std::u16string> chars;
  chars.reserve(m_entries.size());
  for (size_t i = 0; i < m_entries.size(); i++) {
    // With several fonts, an entry without one ends the list the search looks at.
    if (m_fontCount > 1 && !m_entries[i].font) return;
    chars.push_back(getMappedIchar(int(i)));
  }
  std::vector<ZPFontMappedChar> found;
  std::vector<int> flags;
  // Entries and flags are picked by the same indices, and before the moves below, since the
  // indices refer to the full list.
  for (int i : GlyphSearchMatches(text, chars)) {
    found.push_back(m_entries[size_t(i)]);
    flags.push_back(m_hasOCRError[size_t(i)]);
  }
  m_saved = std::move(m_entries);
  m_savedOCRError = std::move(m_hasOCRError);
  m_entries = std::move(found);
  m_hasOCRError = std::move(flags);
  // Layout takes the new count and selects the first match; with no match the list is empty and
  // nothing is selected, while the full list stays saved.
  Layout(m_page);
}

void CInsertCharWnd::ResetSearch() {
  if (!m_saved.empty()) {
    m_entries = std::move(m_saved);
    m_hasOCRError = std::move(m_savedOCRError);
    // A vector that was moved from has no guaranteed content, so it is emptied explicitly;
    // HasSavedList relies on that.
    m_saved.clear();
    m_savedOCRError.clear();
  }
  Layout(m_page);
}
