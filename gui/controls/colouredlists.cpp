// The list controls with coloured rows.
#include "gui/controls/colouredlists.h"

#include <climits>
#include <unordered_map>

#include <wx/wupdlock.h>

#include <wx/tooltip.h>

// The loop runs to the end without stopping, so the last matching entry wins: a row entry (-1)
// added after a cell entry overrides it, and one added before is overridden. Cells without an
// entry are black on white.
ListCellColours ExListCellColours(const std::vector<SColor>& colours, int row, int column) {
  ListCellColours out{RGB(0, 0, 0), RGB(255, 255, 255)};
  for (const SColor& c : colours)
    if (c.nItem == row && (c.nSubItem == column || c.nSubItem == -1)) out = {c.crText, c.crBack};
  return out;
}

// Searches from the back so that the newest entry for a row wins. The index is tested before it is
// decremented, which lets an unsigned counter end cleanly at 0 and makes an empty list give -1.
int FindRowColour(const std::vector<SColoredRow>& rows, int row) {
  for (size_t i = rows.size(); i-- > 0;)
    if (rows[i].nItem == row) return int(i);
  return -1;
}

// Rows without an entry follow the theme, unlike ExListCellColours with its fixed black on white.
ListCellColours DravikRowColours(const std::vector<SColoredRow>& rows, int row) {
  const int at = FindRowColour(rows, row);
  if (at >= 0) return {rows[size_t(at)].crText, rows[size_t(at)].crBack};
  return {GetThemeColour(COLOR_WINDOWTEXT), GetThemeColour(COLOR_WINDOW)};
}

// The added 1 keeps 0 free to mean "no cell". Row 2, column 3 gives 2 * 1024 + 3 + 1 = 2052;
// columns must stay below 1024 or they would run into the next row.
int CellTipToolId(int row, int column) { return row * 1024 + column + 1; }

// A column owns its left edge but not its right one. With left 10 and widths 50 and 30, x = 59 is
// in column 0, x = 60 in column 1, and x = 90 gives -1.
int CellTipColumnAt(int left, const std::vector<int>& widths, int x) {
  for (size_t i = 0; i < widths.size(); i++) {
    if (x >= left && x < left + widths[i]) return int(i);
    left += widths[i];
  }
  return -1;
}

// Undoes CellTipToolId: 2052 less 1 is 2051, whose upper bits give row 2 and lower ten bits column
// 3. One column can be barred from having tips, and another can show the text of a source column
// instead of its own. The tip is cut to 79 characters.
wxString CellTipText(int toolId, const CellTipColumns& columns, const std::function<wxString(int, int)>& cellText) {
  if (toolId <= 0) return wxString();
  const int row = (toolId - 1) >> 10, column = (toolId - 1) & 1023;
  if (column == columns.noTip) return wxString();
  const wxString text = cellText(row, column == columns.tip ? columns.source : column);
  return text.Left(79);
}

namespace {

// Rows from fromRow on take their colours again: entries name rows by index, so an inserted row
// moves the colours of those after it.
void paintRows(wxListCtrl& list, long fromRow, const std::function<ListCellColours(long)>& colours) {
  // A negative start is raised to 0; a start past the last row paints nothing.
  for (long row = std::max(0L, fromRow); row < list.GetItemCount(); row++) {
    const ListCellColours c = colours(row);
    list.SetItemTextColour(row, ColourFromRef(c.text));
    list.SetItemBackgroundColour(row, ColourFromRef(c.back));
  }
}

}  // namespace

CExListCtrl::CExListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  Create(parent, id, pos, size, style);
}

bool CExListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  if (!CBCGPListCtrlStyled::Create(parent, id, pos, size, style)) return false;
  // Entries are bound to row numbers and do not move with an insertion, so the new row and those
  // below it are painted again.
  Bind(wxEVT_LIST_INSERT_ITEM, [this](wxListEvent& e) {
    ApplyColours(e.GetIndex());
    e.Skip();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    RemoveStyles();
    e.Skip();
  });
  return true;
}

// The entry is kept even when the window or the row does not exist yet; the insert handler applies
// it once the row arrives. The text colour of such entries is black.
void CExListCtrl::AddItemColour(int row, int column, COLORREF back) {
  m_Colors.push_back({row, column, RGB(0, 0, 0), back});
  if (GetHandle() && row >= 0 && row < GetItemCount()) ApplyColours(row);
}

// Gathering the entries by row first saves a pass over the whole colour list for each row. Their
// order within a row is kept, so the last match still wins.
void CExListCtrl::ApplyColours(long fromRow) {
  // Each row's entries, gathered once for all rows.
  std::unordered_map<int, std::vector<SColor>> byRow;
  for (const SColor& c : m_Colors)
    if (c.nItem >= fromRow) byRow[c.nItem].push_back(c);
  paintRows(*this, fromRow, [&](long row) {
    auto it = byRow.find(int(row));
    if (it == byRow.end()) return ExListCellColours({}, 0, 0);
    // The row shows its first coloured cell (an entry for the row colours its first cell).
    int column = INT_MAX;
    // Colours are set for whole rows here, so one column has to speak for the row: entries for
    // columns 3 and 1 show those of column 1. A whole-row entry of -1 counts as column 0.
    for (const SColor& c : it->second) column = std::min(column, std::max(c.nSubItem, 0));
    return ExListCellColours(it->second, int(row), column);
  });
}

void CExListCtrl::RemoveStyles() {
  if (!m_dwRemoveStyle) return;
  const long style = GetWindowStyleFlag();
  // The style is written only when one of the unwanted bits is set, so the size handler does not
  // touch the window needlessly.
  if (style & m_dwRemoveStyle) SetWindowStyleFlag(style & ~m_dwRemoveStyle);
  // The toolkit's list shows its scroll bars itself.
  if (m_dwRemoveStyle & wxHSCROLL) ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
}

// Each column is first fitted to its contents and header, and the resulting width is read back to
// add 15 pixels. The locker holds back repainting until the function returns.
void CExListCtrl::AutoSizeColumns() {
  wxWindowUpdateLocker frozen(this);
  for (int column = 0; column < GetColumnCount(); column++) {
    SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    SetColumnWidth(column, GetColumnWidth(column) + 15);
  }
}

CDravikListCtrl::CDravikListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  Create(parent, id, pos, size, style);
}

bool CDravikListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style) {
  if (!CBCGPListCtrlStyled::Create(parent, id, pos, size, style)) return false;
  Bind(wxEVT_LIST_INSERT_ITEM, [this](wxListEvent& e) {
    ApplyColours(e.GetIndex());
    e.Skip();
  });
  // Tips may have been enabled before the window existed; that request is carried out now.
  if (m_bCellTips) StartCellTips();
  return true;
}

// Replaces the row's entry if there is one, so repeated calls do not lengthen the list. A row that
// is not there yet is only recorded and gets its colours when it is inserted.
void CDravikListCtrl::SetRowColour(int row, COLORREF text) {
  const SColoredRow entry{row, text, RGB(255, 255, 255)};
  const int at = FindRowColour(row);
  if (at >= 0) m_RowColours[size_t(at)] = entry;
  else m_RowColours.push_back(entry);
  if (!GetHandle() || row < 0 || row >= GetItemCount()) return;
  SetItemTextColour(row, ColourFromRef(entry.crText));
  SetItemBackgroundColour(row, ColourFromRef(entry.crBack));
  Refresh();
  // Paints at once instead of waiting for the next paint event.
  Update();
}

// A later entry overwrites an earlier one in the map, which agrees with FindRowColour's search
// from the back. The theme colours are fetched once for the whole run.
void CDravikListCtrl::ApplyColours(long fromRow) {
  std::unordered_map<int, ListCellColours> byRow;
  for (const SColoredRow& r : m_RowColours) byRow[r.nItem] = {r.crText, r.crBack};
  const ListCellColours theme{GetThemeColour(COLOR_WINDOWTEXT), GetThemeColour(COLOR_WINDOW)};
  paintRows(*this, fromRow, [&](long row) {
    auto it = byRow.find(int(row));
    return it == byRow.end() ? theme : it->second;
  });
}

// Gives -1 when no row is selected.
long CDravikListCtrl::GetSelectedItem() const { return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

void CDravikListCtrl::EnableCellTips() {
  m_bCellTips = true;
  if (GetHandle()) StartCellTips();
}

// Returns 0 when the point is on no cell, or when row or column is too large for the identifier:
// the row must stay below INT_MAX >> 10 so that the multiplication by 1024 cannot overflow. In
// report view the full row is tested, in other views only icon and label, so the gap around them
// gives no tip.
int CDravikListCtrl::CellTipToolAt(const wxPoint& point) const {
  const long count = GetItemCount();
  if (count <= 0) return 0;
  const bool report = InReportView();
  std::vector<int> widths;
  if (report)
    for (int c = 0; c < GetColumnCount(); c++) widths.push_back(GetColumnWidth(c));
  else
    widths.push_back(100000);  // the whole row is one column
  const long top = std::max(0L, GetTopItem());
  // One row beyond the full page is included, as the last one may be partly visible.
  const long last = std::min(count - 1, top + GetCountPerPage());
  for (long row = top; row <= last; row++) {
    wxRect rect;
    if (report) {
      if (!GetItemRect(row, rect, wxLIST_RECT_BOUNDS) || !rect.Contains(point)) continue;
    } else {
      wxRect icon, label;
      const bool onIcon = GetItemRect(row, icon, wxLIST_RECT_ICON) && icon.Contains(point);
      const bool onLabel = GetItemRect(row, label, wxLIST_RECT_LABEL) && label.Contains(point);
      if (!onIcon && !onLabel) continue;
      rect = onIcon ? icon : label;
    }
    // Columns are measured from the row rectangle's left edge, so the result follows horizontal
    // scrolling.
    const int column = CellTipColumnAt(rect.x, widths, point.x);
    // The tool's identifier keeps the column in 10 bits.
    if (column < 0 || column >= 1024 || row > (INT_MAX >> 10) - 1) return 0;
    return CellTipToolId(int(row), column);
  }
  return 0;
}

// The column is checked again because the source column set for tips need not exist in the list.
wxString CDravikListCtrl::CellTipAt(const wxPoint& point) const {
  return CellTipText(CellTipToolAt(point), m_tipColumns, [this](int row, int column) {
    return column >= 0 && column < GetColumnCount() ? GetItemText(row, column) : wxString();
  });
}

// Falls back to the list itself when it has no children; of equally large children the first is
// taken.
wxWindow* CDravikListCtrl::RowsWindow() {
  // The toolkit's list draws its rows in its largest child; the header is the other one.
  wxWindow* rows = this;
  int area = -1;
  for (wxWindow* child : GetChildren()) {
    const wxSize size = child->GetSize();
    if (size.x * size.y > area) {
      area = size.x * size.y;
      rows = child;
    }
  }
  return rows;
}

// The flag keeps a second call from binding another handler to the same window.
void CDravikListCtrl::StartCellTips() {
  if (m_bTipsBound) return;
  m_bTipsBound = true;
  wxWindow* rows = RowsWindow();
  rows->Bind(wxEVT_MOTION, [this, rows](wxMouseEvent& e) {
    // Skipped first, so the list's own mouse handling goes on whichever way the handler ends.
    e.Skip();
    // The event is in the child's coordinates, while item rectangles are in those of the list.
    const wxPoint at = ScreenToClient(rows->ClientToScreen(e.GetPosition()));
    const int tool = CellTipToolAt(at);
    // The tip is set only when the pointer enters another cell; setting it on each motion would
    // disturb a tip that is showing. Leaving the cells gives 0 and so removes the tip.
    if (tool == m_nTipTool) return;
    m_nTipTool = tool;
    const wxString tip = CellTipAt(at);
    if (tip.empty()) rows->UnsetToolTip();
    else rows->SetToolTip(tip);
  });
}
