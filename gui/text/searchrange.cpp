/*
 * Lets the user choose where a search looks and turns the choice into a checked page range and a
 * one-line summary. DoModal builds the controls on first use, fills them from the public members
 * and runs the modal loop; OK leads through TransferDataFromWindow to TakeControls, which writes
 * the members back once SearchRangeValid has passed them. The scope number indexes both the labels
 * and the radio buttons, so their order must match the enumerators.
 */
#include "gui/text/searchrange.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/gui/msgbox.h"

namespace {

const char* const kScopeLabels[6] = {"Selected &text only",
                                     "Current &story",
                                     "&Current page",
                                     "&All pages in current document",
                                     "&All pages in all documents in portfolio",
                                     "&Page:"};

}  // namespace

// An unknown scope reads as the current page. Scope 5 with "2", "9" and RESTRICT_EVEN gives
// "Search pages 2 - 9 even pages only"; both texts go in as typed, without being parsed.
wxString SearchRangeSummary(int32_t scope, int32_t restriction, const wxString& first, const wxString& last) {
  wxString part;
  switch (scope) {
    case SEARCH_SELECTION: part = "selected text only"; break;
    case SEARCH_STORY: part = "current story only"; break;
    case SEARCH_DOCUMENT: part = "all pages in current document"; break;
    case SEARCH_PORTFOLIO: part = "all pages in all documents in portfolio"; break;
    case SEARCH_PAGE_RANGE: part = "pages " + first + " - " + last; break;
    default: part = "current page only"; break;
  }
  // Relies on document, portfolio and page range staying adjacent as 3 to 5. For the other scopes
  // a restriction still held from an earlier choice is left out.
  if (scope >= SEARCH_DOCUMENT && scope <= SEARCH_PAGE_RANGE) {
    if (restriction == RESTRICT_EVEN) part += " even pages only";
    else if (restriction == RESTRICT_ODD) part += " odd pages only";
  }
  return "Search " + part;
}

bool SearchRangeValid(int32_t scope, const wxString& first, const wxString& last, int32_t pageCount) {
  if (scope != SEARCH_PAGE_RANGE) return true;
  const int32_t from = SearchRangePage(first), to = SearchRangePage(last);
  // Parsing stops at a minus sign, so no number is negative and "not 0" means at least 1. With 10
  // pages, "3" to "10" passes, while "5" to "4", "0" to "4" and "3" to "11" fail.
  return to >= from && from != 0 && pageCount >= to;
}

int32_t SearchRangePage(const wxString& text) {
  int32_t value = 0;
  for (wxUniChar c : text.Strip(wxString::both)) {
    if (c < '0' || c > '9') break;
    // Nine digits are the most that count, which keeps the value inside int32_t: 99999999 may
    // still grow to 999999999, but from 100000000 on further digits are dropped. "12a" gives 12
    // and "a12" gives 0.
    if (value < 100000000) value = value * 10 + int32_t(c - '0');
  }
  return value;
}

CPageRange::CPageRange(wxWindow* owner) : m_pOwner(owner) {}

void CPageRange::UpdateSummary() { m_summary = SearchRangeSummary(m_scope, m_restriction, m_first, m_last); }

void CPageRange::Build() {
  CBCGPDialogStyled::Create(m_pOwner, wxID_ANY, "Search Range");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  for (int i = 0; i < 5; i++) {
    // The flag on the first button opens the group, and the later ones join it, including "Page:"
    // made after the loop. A second group started in between would split them.
    m_pScope[i] = new wxRadioButton(this, wxID_ANY, kScopeLabels[i], wxDefaultPosition, wxDefaultSize,
                                    i == 0 ? wxRB_GROUP : 0);
    sizer->Add(m_pScope[i], 0, wxALL, FromDIP(3));
  }
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pScope[5] = new wxRadioButton(this, wxID_ANY, kScopeLabels[5]);
  m_pFirst = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(50), -1));
  m_pLast = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(50), -1));
  m_pCount = new wxStaticText(this, wxID_ANY, "");
  row->Add(m_pScope[5], 0, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(3));
  row->Add(m_pFirst, 0, wxALL, FromDIP(2));
  row->Add(new wxStaticText(this, wxID_ANY, "&to"), 0, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(3));
  row->Add(m_pLast, 0, wxALL, FromDIP(2));
  row->Add(new wxStaticText(this, wxID_ANY, "of"), 0, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(3));
  row->Add(m_pCount, 0, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(3));
  sizer->Add(row, 0);
  auto* restrict = new wxBoxSizer(wxHORIZONTAL);
  restrict->Add(new wxStaticText(this, wxID_ANY, "&Restrict to:"), 0, wxALIGN_CENTRE_VERTICAL | wxALL, FromDIP(3));
  const wxString entries[] = {"Even and Odd pages", "Even pages only", "Odd pages only"};
  m_pRestrict = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, entries);
  restrict->Add(m_pRestrict, 1, wxALL, FromDIP(2));
  sizer->Add(restrict, 0, wxEXPAND);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  buttons->Add(ok, 0, wxALL, FromDIP(3));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, FromDIP(3));
  sizer->Add(buttons, 0, wxALIGN_RIGHT);
  SetSizerAndFit(sizer);
  ok->SetDefault();
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (TransferDataFromWindow()) EndModal(wxID_OK);
  });
  // Typing a page range chooses "Page:"; the scopes that are no pages have no restriction.
  for (wxTextCtrl* field : {m_pFirst, m_pLast})
    field->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
      // SetValue sends no radio button event, so the restriction is updated by hand here. Skip
      // lets the text control do its own focus handling.
      m_pScope[SEARCH_PAGE_RANGE]->SetValue(true);
      EnableRestriction();
      e.Skip();
    });
  for (wxRadioButton* button : m_pScope)
    button->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { EnableRestriction(); });
  ApplyVisualManagerStyle();
}

void CPageRange::EnableRestriction() {
  bool on = true;
  for (int32_t scope : {SEARCH_SELECTION, SEARCH_STORY, SEARCH_PAGE})
    if (m_pScope[scope]->GetValue()) on = false;
  m_pRestrict->Enable(on);
}

void CPageRange::PutControls() {
  const bool single = m_nPageCount != kNoSingleDocument;
  for (int32_t scope : {SEARCH_SELECTION, SEARCH_STORY, SEARCH_PAGE}) m_pScope[scope]->Enable(single);
  m_pScope[SEARCH_PORTFOLIO]->Enable(m_bPortfolio);
  // An entered page range is kept for the next showing. For other scopes the fields restart at the
  // whole document, such as 1 to 12 for 12 pages.
  if (m_scope != SEARCH_PAGE_RANGE) {
    m_first = "1";
    m_last = wxString::Format("%d", m_nPageCount);
  }
  m_pFirst->ChangeValue(m_first);
  m_pLast->ChangeValue(m_last);
  m_pCount->SetLabel(wxString::Format("%d", m_nPageCount));
  if (m_scope >= 0 && m_scope < 6) m_pScope[m_scope]->SetValue(true);
  m_pRestrict->SetSelection(m_restriction >= 0 && m_restriction < 3 ? m_restriction : 0);
  EnableRestriction();
}

bool CPageRange::TakeControls() {
  int32_t scope = m_scope;
  for (int32_t i = 0; i < 6; i++)
    if (m_pScope[i]->GetValue()) scope = i;
  const wxString first = m_pFirst->GetValue(), last = m_pLast->GetValue();
  // The checks work on local copies, so a refused range leaves the earlier choice and its summary
  // as they were.
  if (!SearchRangeValid(scope, first, last, m_nPageCount)) {
    AfxMessageBox("Invalid page number", MB_OK | MB_ICONINFORMATION);
    return false;
  }
  m_scope = scope;
  m_first = first;
  m_last = last;
  m_restriction = m_pRestrict->GetSelection() < 0 ? RESTRICT_NONE : m_pRestrict->GetSelection();
  UpdateSummary();
  return true;
}

int CPageRange::DoModal() {
  // The first button doubles as the sign that Build has run. The controls stay between showings
  // and PutControls refreshes them each time.
  if (!m_pScope[0]) Build();
  PutControls();
  return CBCGPDialogStyled::DoModal();
}
