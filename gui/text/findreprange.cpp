/*
 * Lets the user choose the part of a document that a find or replace covers, and checks typed page
 * numbers. Run loads a range into the controls and shows the dialog. UpdateFields then keeps the
 * page and odd/even controls enabled only where they apply, and TransferDataFromWindow reads
 * everything back. The stored range changes only after the input passes, so callers read GetRange
 * after Run returns OK.
 */
#include "gui/text/findreprange.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/controls/messagebox.h"

namespace {

// Trims a copy, so " 12 " reads as 12, while "", "3x" and "0" fail. The output is written only on
// success.
bool readPage(const wxString& text, int32_t pageCount, int32_t* page) {
  long value = 0;
  wxString t = text;
  t.Trim().Trim(false);
  if (!t.ToLong(&value) || value < 1 || value > pageCount) return false;
  *page = int32_t(value);
  return true;
}

}  // namespace

bool ReadPageRangeFields(const wxString& fromText, const wxString& toText, int32_t pageCount, int32_t* from,
                         int32_t* to) {
  // Both fields go into locals first: with 5 and 3 the call fails and the caller's from and to
  // stay untouched. Equal numbers are a valid range of one page.
  int32_t a = 0, b = 0;
  if (!readPage(fromText, pageCount, &a) || !readPage(toText, pageCount, &b) || a > b) return false;
  *from = a;
  *to = b;
  return true;
}

CFindRangeDialog::CFindRangeDialog(wxWindow* parent) {
  Create(parent, wxID_ANY, "Search Range");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // The position of a label is the range kind: TransferDataFromWindow stores the index of the
  // checked button, so this order must match the FIND_RANGE_ values.
  const char* const labels[] = {"&Selected text", "Current s&tory", "&Current page", "&All pages in current document",
                                "All pages in all documents in &portfolio", "Pa&ges:"};
  for (int i = 0; i < 6; i++) {
    m_pKinds[i] = new wxRadioButton(this, wxID_ANY, labels[i], wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
    m_pKinds[i]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateFields(); });
    // The sixth button shares a row with the two number fields and is placed below.
    if (i < 5) sizer->Add(m_pKinds[i], 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(6));
  }
  auto* pages = new wxBoxSizer(wxHORIZONTAL);
  m_pFrom = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(50), -1));
  m_pTo = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(FromDIP(50), -1));
  pages->Add(m_pKinds[5], 0, wxALIGN_CENTRE_VERTICAL);
  pages->Add(m_pFrom, 0, wxLEFT, FromDIP(4));
  pages->Add(new wxStaticText(this, wxID_ANY, "to"), 0, wxALIGN_CENTRE_VERTICAL | wxLEFT | wxRIGHT, FromDIP(4));
  pages->Add(m_pTo, 0);
  sizer->Add(pages, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(6));
  m_pOddEven = new wxChoice(this, wxID_ANY);
  // The selected index is stored directly as oddEven, so the order of these entries matters.
  for (const char* s : {"All pages", "Even pages only", "Odd pages only"}) m_pOddEven->Append(s);
  sizer->Add(m_pOddEven, 0, wxALL, FromDIP(6));
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  buttons->Add(ok, 0, wxALL, FromDIP(3));
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, FromDIP(3));
  ok->SetDefault();
  sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, FromDIP(4));
  SetSizerAndFit(sizer);
}

void CFindRangeDialog::UpdateFields() {
  const bool pages = m_pKinds[5]->GetValue();
  m_pFrom->Enable(pages);
  m_pTo->Enable(pages);
  m_pOddEven->Enable(pages || m_pKinds[FIND_RANGE_DOCUMENT]->GetValue() || m_pKinds[FIND_RANGE_PORTFOLIO]->GetValue());
}

int CFindRangeDialog::Run(const FindSearchRange& range, int32_t pageCount, bool offerPortfolio) {
  m_range = range;
  // A count below 1 becomes 1, so that the page check has at least one number to accept.
  m_nPageCount = pageCount > 0 ? pageCount : 1;
  if (m_range.kind == FIND_RANGE_PORTFOLIO && !offerPortfolio) m_range.kind = FIND_RANGE_DOCUMENT;
  m_pKinds[FIND_RANGE_PORTFOLIO]->Enable(offerPortfolio);
  m_pKinds[m_range.kind >= 0 && m_range.kind < 6 ? m_range.kind : FIND_RANGE_DOCUMENT]->SetValue(true);
  m_pFrom->SetValue(wxString::Format("%d", int(m_range.kind == FIND_RANGE_PAGES ? m_range.from : 1)));
  m_pTo->SetValue(wxString::Format("%d", int(m_range.kind == FIND_RANGE_PAGES ? m_range.to : m_nPageCount)));
  m_pOddEven->SetSelection(m_range.oddEven);
  // SetValue on a radio button sends no event, so the enabled states are brought up to date here.
  UpdateFields();
  return DoModal();
}

bool CFindRangeDialog::TransferDataFromWindow() {
  // Works on a copy: when the page numbers are rejected, m_range keeps its earlier value and false
  // keeps the dialog open.
  FindSearchRange range = m_range;
  for (int i = 0; i < 6; i++)
    if (m_pKinds[i]->GetValue()) range.kind = i;
  range.oddEven = m_pOddEven->GetSelection() < 0 ? FIND_PAGES_ALL : m_pOddEven->GetSelection();
  if (range.kind == FIND_RANGE_PAGES &&
      !ReadPageRangeFields(m_pFrom->GetValue(), m_pTo->GetValue(), m_nPageCount, &range.from, &range.to)) {
    ShowMessageUtf8(wxString::Format("Please enter page numbers from 1 to %d, the first not after the last.",
                                     int(m_nPageCount)).utf8_string().c_str());
    return false;
  }
  m_range = range;
  return true;
}
