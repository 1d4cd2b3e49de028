// The two list controls with coloured rows. CExListCtrl colours cells from a list of entries (the
// colour lists of the colour picker and the swatches, the shortcut list) and sizes its columns to
// their contents; CDravikListCtrl colours whole rows and can show a cell's text as its tool-tip
// (the lists of the find and preflight results and of the batch, page-label and field dialogs).
#pragma once
#include <functional>
#include <vector>

#include <wx/string.h>

#include "gui/controls/styledwrappers.h"
#include "gui/controls/themecolours.h"

// ---- The lists' rules, without a window ------------------------------------------------------

// A cell's colours in CExListCtrl: nSubItem -1 colours every column of the row.
struct SColor {
  int nItem;
  int nSubItem;
  COLORREF crText;
  COLORREF crBack;
};
// A row's colours in CDravikListCtrl.
struct SColoredRow {
  int nItem;
  COLORREF crText;
  COLORREF crBack;
};

struct ListCellColours {
  COLORREF text;
  COLORREF back;
};
// The colours of cell (row, column): black on white unless an entry matches; the last match wins.
ListCellColours ExListCellColours(const std::vector<SColor>& colours, int row, int column);
// The colours of a row: the theme's window text on window colours (COLOR_WINDOWTEXT, COLOR_WINDOW)
// unless the row has an entry.
ListCellColours DravikRowColours(const std::vector<SColoredRow>& rows, int row);
// The index of the row's entry; -1 without one.
int FindRowColour(const std::vector<SColoredRow>& rows, int row);

// The cell-tip columns of CDravikListCtrl; -1: none.
struct CellTipColumns {
  int noTip = -1;   // this column shows no tip
  int tip = -1;     // this column's tip ...
  int source = -1;  // ... shows the text of this column
};
// The identifier of the tip tool of a cell: row * 1024 + column + 1 (0 is no cell).
int CellTipToolId(int row, int column);
// The column at x of a row whose first column starts at left: the first whose span holds x; -1
// for none.
int CellTipColumnAt(int left, const std::vector<int>& widths, int x);
// The tip text of a tool: none for identifier 0 and the no-tip column; the source column's text
// for the tip column; else the cell's own; cut to 79 characters. cellText(row, column) reads a cell.
wxString CellTipText(int toolId, const CellTipColumns& columns, const std::function<wxString(int, int)>& cellText);

// ---- The controls -----------------------------------------------------------------------------

class CExListCtrl : public CBCGPListCtrlStyled {
 public:
  CExListCtrl() = default;
  CExListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);

  // Colours the cell (column -1: the row) with back on black text.
  void AddItemColour(int row, int column, COLORREF back);
  // Each column as wide as its header and contents, and 15 pixels more.
  void AutoSizeColumns();
  // The colours a cell is drawn with.
  ListCellColours CellColours(int row, int column) const { return ExListCellColours(m_Colors, row, column); }

  std::vector<SColor> m_Colors;
  // Window style bits the list never has (wxHSCROLL: never a horizontal scroll bar).
  long m_dwRemoveStyle = 0;

 private:
  // The toolkit's report list colours whole rows: a row is drawn in the colours of its first cell
  // that an entry colours.
  void ApplyColours(long fromRow);
  void RemoveStyles();
};

class CDravikListCtrl : public CBCGPListCtrlStyled {
 public:
  CDravikListCtrl() = default;
  CDravikListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);
  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxLC_REPORT);

  // The row's text colour on white; the list repaints at once.
  void SetRowColour(int row, COLORREF text);
  int FindRowColour(int row) const { return ::FindRowColour(m_RowColours, row); }
  // The first selected row; -1 when none is.
  long GetSelectedItem() const;
  // Cell tips: switched on when the list is made (or at once when it exists already).
  void EnableCellTips();
  // Column 4 shows no tip; the tip of column 2 shows the text of column 0 (the find results).
  void SetNoTipColumn() { m_tipColumns.noTip = 4; }
  void SetTipColumnSource() {
    m_tipColumns.tip = 2;
    m_tipColumns.source = 0;
  }
  // The tip for a point of the list's client area (where GetSubItemRect places cells); empty when
  // no cell or no tip is there.
  wxString CellTipAt(const wxPoint& point) const;
  // The tool of the cell at such a point; 0 for none.
  int CellTipToolAt(const wxPoint& point) const;
  // The window inside the list that draws the rows (the list itself when it has none).
  wxWindow* RowsWindow();

  std::vector<SColoredRow> m_RowColours;
  bool m_bCellTips = false;

 private:
  void ApplyColours(long fromRow);
  void StartCellTips();

  CellTipColumns m_tipColumns;
  bool m_bTipsBound = false;
  int m_nTipTool = 0;
};
