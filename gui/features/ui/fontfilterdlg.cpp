// The "Bookmark Font Filters" dialog (see fontfilterdlg.h).
#include "gui/features/ui/fontfilterdlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "annots/dvksynthbookmark.h"
#include "document/dvkdoc.h"
#include "fonts/zpfontname.h"
#include "gui/view/helptopic.h"
#include "platform/gui/strings.h"

namespace {

// The chain is followed for 10000 entries at most, which ends the walk even if it were circular.
// Names are copied into the entries; the ZPFont pointers are borrowed.
std::vector<FontFilterList::Entry> filtersOf(DVKDoc* doc) {
  std::vector<FontFilterList::Entry> out;
  for (DVKBookmarkFont* f = dvkDocGetBookmarkFonts(doc); f && out.size() < 10000; f = f->next)
    out.push_back({f->name, f->font, true});
  return out;
}

// Compares without regard to case, so "Arial" matches "ARIAL". The sizes come first because this
// form of std::equal takes b's length on trust and would read past a shorter b.
bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

std::string FontFilterAllFontsText() { return "All fonts"; }
std::string FontFilterNoneText() { return "<None>"; }

// The list is not left empty: with no filters it starts with the placeholder row. currentFont is
// kept as a bare pointer and not owned.
FontFilterList::FontFilterList(std::vector<Entry> filters, std::string current, ZPFont* currentFont)
    : m_entries(std::move(filters)), m_current(std::move(current)), m_currentFont(currentFont) {
  if (m_entries.empty()) ShowAllFonts();
}

// The row's isFilter = false, not its text, is what keeps it out of CanDelete, Delete and Filters.
void FontFilterList::ShowAllFonts() { m_entries = {Entry{FontFilterAllFontsText(), nullptr, false}}; }

// Deleting the font just added does not reset m_added, so it cannot be added again before the next
// opening. The placeholder is skipped in the name check, so it cannot block a font of the same
// name.
bool FontFilterList::CanAdd() const {
  if (m_current.empty() || m_added) return false;
  for (const Entry& e : m_entries)
    if (e.isFilter && sameName(e.name, m_current)) return false;
  return true;
}

bool FontFilterList::CanDelete(int firstSelected) const {
  return firstSelected >= 0 && firstSelected < int(m_entries.size()) && m_entries[firstSelected].isFilter;
}

bool FontFilterList::Add() {
  if (!CanAdd()) return false;
  // The placeholder stands alone in the list, so a look at the first entry is enough and clear()
  // loses no filter.
  if (!m_entries.empty() && !m_entries.front().isFilter) m_entries.clear();
  m_entries.push_back({m_current, m_currentFont, true});
  m_added = true;
  return true;
}

// Entries go from the highest index down, so an erase does not shift the ones still to go. With
// five filters and {1, 3} selected, 3 goes, then 1; last is 3, three remain, and the result is
// min(3, 2) = 2. The indexes must be distinct, since a repeated one would hit the entry that moved
// into its place.
int FontFilterList::Delete(const std::vector<int>& selected) {
  std::vector<int> order = selected;
  std::sort(order.begin(), order.end());
  int last = -1;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (*it < 0 || *it >= int(m_entries.size()) || !m_entries[*it].isFilter) continue;
    m_entries.erase(m_entries.begin() + *it);
    last = std::max(last, *it);
  }
  if (m_entries.empty()) ShowAllFonts();
  // Nothing was removed, so there is no row to select. When the last filter went, the placeholder
  // counts as the one entry and the result below is 0.
  if (last < 0) return -1;
  return std::min(last, int(m_entries.size()) - 1);
}

std::vector<FontFilterList::Entry> FontFilterList::Filters() const {
  std::vector<Entry> out;
  for (const Entry& e : m_entries)
    if (e.isFilter) out.push_back(e);
  return out;
}

// ---- The dialog ---------------------------------------------------------------------------------

CFontFilter::CFontFilter(DVKDoc* doc, ZPFont* current, const std::string& currentName, wxWindow* parent)
    : m_pDoc(doc), m_rules(filtersOf(doc), currentName, current) {
  // m_rules already holds its own copy of the document's filters here; the buttons edit that copy,
  // so Cancel leaves the document as it was.
  Create(parent, wxID_ANY, "Bookmark Font Filters");
  auto* column = new wxBoxSizer(wxVERTICAL);
  auto* currentRow = new wxBoxSizer(wxHORIZONTAL);
  currentRow->Add(new wxStaticText(this, wxID_ANY, "Current text uses:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                  FromDIP(6));
  m_pCurrent = new wxStaticText(this, wxID_ANY, wxString());
  currentRow->Add(m_pCurrent, 1, wxALIGN_CENTER_VERTICAL);
  column->Add(currentRow, 0, wxALL | wxEXPAND, FromDIP(10));
  auto* middle = new wxBoxSizer(wxHORIZONTAL);
  m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(260, 160)), wxLC_REPORT);
  m_pList->AppendColumn("Font name", wxLIST_FORMAT_LEFT, FromDIP(240));
  middle->Add(m_pList, 1, wxEXPAND | wxRIGHT, FromDIP(8));
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  m_pAdd = new wxButton(this, wxID_ANY, "&Add To Filters");
  m_pDelete = new wxButton(this, wxID_ANY, "&Delete");
  buttons->Add(m_pAdd, 0, wxEXPAND | wxBOTTOM, FromDIP(6));
  buttons->Add(m_pDelete, 0, wxEXPAND);
  middle->Add(buttons, 0);
  column->Add(middle, 1, wxLEFT | wxRIGHT | wxEXPAND, FromDIP(10));
  auto* std = CreateStdDialogButtonSizer(wxOK | wxCANCEL | wxHELP);
  column->Add(std, 0, wxALL | wxALIGN_RIGHT, FromDIP(8));
  SetSizerAndFit(column);
  m_pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddToFilters(); });
  m_pDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteFilters(); });
  // The handler does not skip the event, so the stock OK handling does not run and OnOK has to end
  // the dialog itself.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
  Bind(wxEVT_BUTTON, [](wxCommandEvent&) { ShowHelpTopic("FontFilters"); }, wxID_HELP);
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
  m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
  // The keys work even while the Delete button is disabled; FontFilterList::Delete ignores the
  // placeholder and an empty selection.
  m_pList->Bind(wxEVT_LIST_KEY_DOWN, [this](wxListEvent& event) {
    if (event.GetKeyCode() == WXK_DELETE || event.GetKeyCode() == WXK_BACK) OnDeleteFilters();
  });
  ApplyVisualManagerStyle();
}

bool CFontFilter::OnInitDialog() {
  m_pCurrent->SetLabel(m_rules.CurrentName().empty() ? wxString::FromUTF8(FontFilterNoneText())
                                                     : wxString::FromUTF8(m_rules.CurrentName()));
  FillFilterList();
  UpdateButtons();
  Layout();
  return true;
}

int CFontFilter::DoModal() {
  OnInitDialog();
  return CBCGPDialogStyled::DoModal();
}

// Rows are inserted in entry order, so a row number is also an index into Entries(); Selected and
// Delete depend on that. Refilling loses the selection.
void CFontFilter::FillFilterList() {
  m_pList->DeleteAllItems();
  for (const FontFilterList::Entry& e : m_rules.Entries())
    m_pList->InsertItem(m_pList->GetItemCount(), wxString::FromUTF8(e.name));
}

// GetNextItem looks after the index it is given, so -1 starts at the top and the result is
// ascending without repeats.
std::vector<int> CFontFilter::Selected() const {
  std::vector<int> out;
  for (long i = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
       i = m_pList->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    out.push_back(int(i));
  return out;
}

void CFontFilter::UpdateButtons() {
  const std::vector<int> selected = Selected();
  // Testing the first selected row is enough: the one row that cannot be deleted has no others
  // beside it.
  m_pDelete->Enable(m_rules.CanDelete(selected.empty() ? -1 : selected.front()));
  m_pAdd->Enable(m_rules.CanAdd());
}

void CFontFilter::OnAddToFilters() {
  if (!m_rules.Add()) return;
  FillFilterList();
  m_pList->EnsureVisible(m_pList->GetItemCount() - 1);
  UpdateButtons();
}

void CFontFilter::OnDeleteFilters() {
  const int next = m_rules.Delete(Selected());
  FillFilterList();
  // The refill cleared the selection, so the neighbouring row is selected again and Delete can be
  // pressed repeatedly.
  if (next >= 0 && next < m_pList->GetItemCount()) {
    m_pList->SetItemState(next, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                          wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pList->SetFocus();
  }
  UpdateButtons();
}

void CFontFilter::OnOK() {
  if (m_pDoc) {
    // The names in m_rules are copies and outlive the list freed here.
    dvkDocFreeBookmarkFonts(m_pDoc);
    // The document's list is newest first: added in reverse, it reads in the dialog's order.
    const std::vector<FontFilterList::Entry> filters = m_rules.Filters();
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
      // A filter without a font is stored by its name, so it is not lost on OK.
      if (it->font) dvkDocAddBookmarkFont(m_pDoc, it->font, 0);
      else dvkDocAddBookmarkFontName(m_pDoc, it->name.c_str(), 0);
    }
  }
  if (IsModal()) EndModal(wxID_OK);
}
