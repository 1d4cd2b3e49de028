/*
 * Shows the page label ranges of a document in a list and changes them directly in the document,
 * so there is nothing to commit or roll back when the dialog closes. FillList rebuilds the list
 * from the document, one row per label entry in entry order, and a selected row is read back from
 * the document by that same index to fill the edit fields. OnAdd and OnDelete write through the
 * document API, refill the list and then select a row, which brings fields and buttons up to date.
 * Page numbers are 1-based on screen and 0-based in the document calls.
 */
#include "gui/dialogs/pagelabelsdialog.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "document/zpdocapi.h"
#include "document/zppagelabel.h"
#include "gui/controls/messagebox.h"
#include "gui/view/helptopic.h"
#include "gui/view/dravikwinutils.h"
#include "runtime/diag.h"

namespace {

// One choice of numbering style: the text shown to the user and the style name exchanged with the
// document, null for pages without a number.
struct StyleRow {
  const char* text;
  const char* name;
};
// The row order is also the order of the style choice, so a selection index is an index into this
// table. The row with the null name must stay first, because the lookups treat index 0 as "no
// style".
constexpr StyleRow kStyles[] = {
    {"Not Numbered", nullptr},
    {"Decimal (3,4,5...)", "D"},
    {"Upper-case Roman (III, IV, V...)", "R"},
    {"Lower-case Roman (iii, iv, v...)", "r"},
    {"Upper-case Letters (C,D,E...)", "A"},
    {"Lower-case Letters (c,d,e...)", "a"},
};
constexpr int kStyleCount = int(sizeof kStyles / sizeof kStyles[0]);

// The whole decimal number the text starts with (after spaces); 0 when there is none, and for one
// beyond 32 bits.
int32_t leadingNumber(const wxString& text) {
  const std::string s = text.Strip(wxString::both).utf8_string();
  int32_t value = 0;
  // Trailing text is ignored, so "12abc" gives 12. A minus sign is accepted, so callers must check
  // for negative results.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  (void)end;
  return ec == std::errc() ? value : 0;
}

}  // namespace

// Null gives 0. The search starts at 1 because row 0 has no name to compare; it is case-sensitive,
// so "R" gives 2 and "r" gives 3. An unknown name falls back to decimal.
int PageLabelStyleIndex(const char* style) {
  if (!style) return 0;
  for (int i = 1; i < kStyleCount; i++)
    if (std::strcmp(style, kStyles[i].name) == 0) return i;
  return 1;
}

// The reverse lookup: 3 gives "r", while 0 and anything out of range, such as -1 for no selection,
// give null.
const char* PageLabelStyleName(int index) { return index > 0 && index < kStyleCount ? kStyles[index].name : nullptr; }

CPageLabels::CPageLabels(ZPDoc* doc, wxWindow* parent)
    : CDialog(parent, wxID_ANY, "Page Labels", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pDoc(doc),
      m_nPageCount(doc ? zpDocGetPageCount(doc) : 0) {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(460, 180), wxLC_REPORT | wxLC_SINGLE_SEL);
  // FillList writes the columns in this order, and the "Page" text in column 0 is parsed or
  // compared again by OnDelete and OnAdd.
  const char* columns[] = {"Page", "Style", "Start No.", "Prefix"};
  const int widths[] = {60, 220, 80, 100};
  for (int i = 0; i < 4; i++) m_pList->AppendColumn(columns[i], wxLIST_FORMAT_LEFT, FromDIP(widths[i]));
  sizer->Add(m_pList, 1, wxEXPAND | wxALL, 8);

  auto* grid = new wxFlexGridSizer(3, wxSize(8, 4));
  grid->Add(new wxStaticText(this, wxID_ANY, "Start &Page:"), 0, wxALIGN_CENTER_VERTICAL);
  m_pStartPage = new wxTextCtrl(this, wxID_ANY);
  grid->Add(m_pStartPage, 1, wxEXPAND);
  m_pCount = new wxStaticText(this, wxID_ANY, wxString::Format("of %d", m_nPageCount));
  grid->Add(m_pCount, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxStaticText(this, wxID_ANY, "Prefi&x:"), 0, wxALIGN_CENTER_VERTICAL);
  m_pPrefix = new wxTextCtrl(this, wxID_ANY);
  grid->Add(m_pPrefix, 1, wxEXPAND);
  // Fills the third cell of the prefix row; without it the "Start Number" label would move up into
  // that row.
  grid->AddSpacer(0);
  grid->Add(new wxStaticText(this, wxID_ANY, "Start &Number:"), 0, wxALIGN_CENTER_VERTICAL);
  m_pStartNumber = new wxTextCtrl(this, wxID_ANY, "1");
  grid->Add(m_pStartNumber, 1, wxEXPAND);
  m_pStyle = new wxChoice(this, wxID_ANY);
  for (const StyleRow& row : kStyles) m_pStyle->Append(row.text);
  m_pStyle->SetSelection(0);
  grid->Add(m_pStyle, 0, wxEXPAND);
  sizer->Add(grid, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_pAdd = new wxButton(this, wxID_ANY, "&Add");
  m_pDelete = new wxButton(this, wxID_ANY, "&Delete");
  auto* close = new wxButton(this, wxID_OK, "&Close");
  close->SetDefault();
  buttons->Add(m_pAdd, 0, wxALL, 4);
  buttons->Add(m_pDelete, 0, wxALL, 4);
  buttons->AddStretchSpacer();
  buttons->Add(close, 0, wxALL, 4);
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  buttons->Add(help, 0, wxALL, 4);
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("Labels"); });
  sizer->Add(buttons, 0, wxEXPAND | wxALL, 4);
  SetSizerAndFit(sizer);
  // Escape ends the dialog just as the Close button does.
  SetEscapeId(wxID_OK);

  m_pAdd->Enable(false);
  m_pDelete->Enable(false);
  m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
  m_pDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); });
  m_pStartPage->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_pAdd->Enable(!m_pStartPage->GetValue().empty()); });
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &CPageLabels::OnSelectionChanged, this);
  m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, &CPageLabels::OnSelectionChanged, this);
  FillList();
  // Runs after the text handler is bound: SetValue sends a text event, and that enables the Add
  // button.
  SetCurPage(0);
}

void CPageLabels::SetCurPage(int32_t page) {
  // Negative pages become the first one. The upper bound is not checked here but in OnAdd.
  m_nCurPage = page < 0 ? 0 : page;
  m_pStartPage->SetValue(wxString::Format("%d", m_nCurPage + 1));
}

int CPageLabels::DoModal() {
  m_pPrefix->SetFocus();
  CDialog::DoModal();
  // Every change is already in the document: the dialog always ends as closed.
  return IDOK;
}

void CPageLabels::FillList() {
  m_pList->DeleteAllItems();
  for (int32_t n = 0;; n++) {
    int32_t first = 0, number = 1;
    ichar* prefix = nullptr;
    const char* style = nullptr;
    // Entries are read until the first index that yields none. The prefix is allocated for the
    // caller and freed after each row; the style is only borrowed.
    if (!zpDocGetPageLabelEntry(m_pDoc, n, &first, &number, &prefix, &style)) break;
    const long row = m_pList->InsertItem(n, wxString::Format("%d", first + 1));
    m_pList->SetItem(row, 1, kStyles[PageLabelStyleIndex(style)].text);
    m_pList->SetItem(row, 2, wxString::Format("%d", number));
    m_pList->SetItem(row, 3, prefix ? WxStringFromIstr(prefix) : wxString());
    free(prefix);
  }
  // The loop always ends on a failed read, so an error left by it is dropped.
  dvkErrorClear();
  m_pDelete->Enable(m_pList->GetSelectedItemCount() > 0);
}

// Selects exactly one row and deselects the others; a row of -1 clears the selection.
void CPageLabels::SelectRow(long row) {
  for (long i = 0; i < m_pList->GetItemCount(); i++)
    m_pList->SetItemState(i, i == row ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  if (row >= 0 && row < m_pList->GetItemCount()) m_pList->EnsureVisible(row);
  // The selection events may come later (or never, without a shown window): the fields follow now.
  wxListEvent none;
  OnSelectionChanged(none);
}

// The event itself is not used, which lets SelectRow pass an empty one. With no row selected, the
// fields keep their contents and only Delete is disabled.
void CPageLabels::OnSelectionChanged(wxListEvent&) {
  const long row = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  m_pDelete->Enable(row >= 0);
  if (row < 0) return;
  int32_t first = 0, number = 1;
  ichar* prefix = nullptr;
  const char* style = nullptr;
  if (!zpDocGetPageLabelEntry(m_pDoc, int32_t(row), &first, &number, &prefix, &style)) {
    dvkErrorClear();
    return;
  }
  // ChangeValue sends no text event, unlike SetValue, so the Add button has to be enabled
  // explicitly below.
  m_pStartPage->ChangeValue(wxString::Format("%d", first + 1));
  m_pStartNumber->ChangeValue(wxString::Format("%d", number));
  m_pPrefix->ChangeValue(prefix ? WxStringFromIstr(prefix) : wxString());
  m_pStyle->SetSelection(PageLabelStyleIndex(style));
  m_pAdd->Enable(true);
  free(prefix);
}

bool CPageLabels::OnAdd() {
  const int32_t start = leadingNumber(m_pStartPage->GetValue());
  if (start < 1 || start > m_nPageCount) {
    ShowMessageUtf8("Please enter a valid page range");
    return false;
  }
  int32_t number = leadingNumber(m_pStartNumber->GetValue());
  // An empty, unreadable or non-positive start number counts as 1.
  if (number <= 0) number = 1;
  const wxString prefixText = m_pPrefix->GetValue();
  ichar* prefix = prefixText.empty() ? nullptr : istrFromWxStringAlloc(prefixText);
  const int rc = zpDocSetPageLabel(m_pDoc, start - 1, number, prefix, PageLabelStyleName(m_pStyle->GetSelection()));
  free(prefix);
  if (rc != 0) ShowMessageUtf8("Unable to set the page label", false, true);
  dvkErrorClear();
  FillList();
  m_nChanged = 1;
  // The match uses the parsed number, not the typed text: " 05 " becomes 5, is stored at page
  // index 4 and finds the row showing "5".
  const wxString key = wxString::Format("%d", start);
  for (long i = 0; i < m_pList->GetItemCount(); i++)
    if (m_pList->GetItemText(i, 0) == key) {
      SelectRow(i);
      break;
    }
  return rc == 0;
}

void CPageLabels::OnDelete() {
  const long row = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row < 0) return;
  const int32_t first = leadingNumber(m_pList->GetItemText(row, 0));
  zpDocDeletePageLabel(m_pDoc, first - 1);
  // The list shows what the document now holds.
  FillList();
  m_nChanged = 1;
  // Selects the row above the deleted one, so deleting row 2 selects row 1; after deleting row 0
  // nothing is selected.
  SelectRow(row > 0 ? row - 1 : -1);
}
