// The shortcut list dialog.
#include "gui/controls/shortcutsdlg.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/controls/resource.h"

namespace {

// The order here is the reverse of the display: ShortcutRows puts each match on top, so with all
// six bound "Increase Font Size" is the first row and "Decrease Line Space" the last.
constexpr ShortcutCommand kShortcutCommands[] = {
    {ID_DECREASE_LINE_SPACING, "Decrease Line Space"},
    {ID_INCREASE_LINE_SPACING, "Increase Line Space"},
    {ID_DECREASE_LETTER_SPACING, "Decrease Letter Space"},
    {ID_INCREASE_LETTER_SPACING, "Increase Letter Space"},
    {ID_DECREASEFONTSIZE, "Decrease Font Size"},
    {ID_INCREASEFONTSIZE, "Increase Font Size"},
};

}  // namespace

// The modifiers come out in a fixed order whatever the flags' values: Shift and Ctrl with ']' give
// "Ctrl + Shift + ]".
wxString ShortcutKeyText(int flags, int key) {
  wxString out;
  if (flags & wxACCEL_CTRL) out += "Ctrl + ";
  if (flags & wxACCEL_ALT) out += "Alt + ";
  if (flags & wxACCEL_SHIFT) out += "Shift + ";
  // Covers the visible ASCII characters, 33 to 126. Space would leave nothing to see after the
  // plus sign, so it goes to the toolkit with the named keys, which are passed without modifiers
  // because the prefix already holds them.
  if (key > ' ' && key < 127) return out + wxString(wxUniChar(key));
  // Named keys (arrows, F-keys, Tab) as the toolkit names them.
  return out + wxAcceleratorEntry(wxACCEL_NORMAL, key).ToString();
}

// The span refers to a constant table that lives as long as the program, so callers may keep it.
std::span<const ShortcutCommand> GetShortcutCommands() { return kShortcutCommands; }

CShortcuts::CShortcuts(wxWindow* parent, const std::vector<ShortcutRow>& rows)
    : CBCGPDialogStyled(parent, wxID_ANY, "Shortcuts") {
  const int gap = FromDIP(8);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new wxStaticText(this, wxID_ANY, "The following keyboard shortcuts may be used during text editing:"),
              0, wxALL, gap);
  m_pList = new CBCGPListCtrlStyled(this, 1204, wxDefaultPosition, wxDefaultSize,
                                    wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
  // Width 0 is a placeholder; the real widths are measured below, once the rows are in.
  m_pList->InsertColumn(0, "Shortcut Keys", wxLIST_FORMAT_LEFT, 0);
  m_pList->InsertColumn(1, "Operation", wxLIST_FORMAT_LEFT, 0);
  for (const ShortcutRow& row : rows) {
    // Inserting at the current count appends, which keeps the order of the given rows.
    const long item = m_pList->InsertItem(m_pList->GetItemCount(), row.keys);
    m_pList->SetItem(item, 1, row.operation);
  }
  for (int c = 0; c < 2; c++) {
    // Each column gets the wider of its header and its contents: a header of 90 over contents of
    // 70 ends at 90.
    m_pList->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
    const int header = m_pList->GetColumnWidth(c);
    m_pList->SetColumnWidth(c, wxLIST_AUTOSIZE);
    if (m_pList->GetColumnWidth(c) < header) m_pList->SetColumnWidth(c, header);
  }
  int width = 0;
  for (int c = 0; c < 2; c++) width += m_pList->GetColumnWidth(c);
  wxRect first;
  // An empty list has no row 0 to measure, so that is tested first and a height of 20 DIP stands
  // in.
  const int rowHeight = rows.empty() || !m_pList->GetItemRect(0, first) ? FromDIP(20) : first.height;
  // Two row heights beyond the rows leave room for the header: six rows of 20 pixels give 160,
  // plus the 8 DIP margin.
  m_pList->SetMinSize(wxSize(width + FromDIP(8), rowHeight * int(rows.size() + 2) + FromDIP(8)));
  column->Add(m_pList, 1, wxLEFT | wxRIGHT | wxEXPAND, gap);
  auto* example = new wxStaticText(this, wxID_ANY,
                                   "For example: select some text with the Text tool then press and hold Ctrl and "
                                              "Shift whilst pressing ']' (to increase letter spacing).");
  // Wrapped before the sizer is fitted, so this long sentence does not set the dialog's width.
  example->Wrap(FromDIP(360));
  column->Add(example, 0, wxALL, gap);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  column->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, gap);
  SetSizerAndFit(column);
  SetEscapeId(wxID_OK);

  // A read-only list: the columns keep their widths and no row stays selected.
  m_pList->Bind(wxEVT_LIST_COL_BEGIN_DRAG, [](wxListEvent& e) { e.Veto(); });
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    m_pList->SetItemState(e.GetIndex(), 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  });
  ApplyVisualManagerStyle();
  CentreOnParent();
}
