/*
 * Runs the dialogs that delete, rotate, extract, move and crop pages and set their margins, on top
 * of one base dialog that owns the page choice. A derived constructor proposes pages, adds its own
 * controls and calls Finish. DoModal shows the dialog, TransferDataFromWindow turns the fields
 * into a page list and calls ReadFields for the derived checks, and Apply hands the result to the
 * view. Fields show 1-based numbers, while m_pages, m_nCurrent and m_nPosition are 0-based.
 * Setting a control from code sends no event, so methods call the matching handlers themselves.
 */
#include "gui/dialogs/pagedialogs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <utility>
#include <cstring>
#include <system_error>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "document/zpdocmerge.h"
#include "content/zpguides.h"
#include "document/zppage.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/orvalounekgui.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/dialogs/pagechoice.h"
#include "gui/view/pageunits.h"
#include "gui/view/viewhost.h"
#include "gui/view/croptool.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/file.h"

namespace {

std::string trim(const std::string& text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

// A whole positive number and nothing else.
bool readNumber(const std::string& text, int64_t* out) {
  // from_chars accepts a leading minus, so "-2" is read here and refused by the range checks in
  // ParsePageRange. Comparing end with the end of the text refuses "3x".
  const std::string t = trim(text);
  if (t.empty()) return false;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), *out);
  return ec == std::errc() && end == t.data() + t.size();
}

constexpr unsigned kPleaseEnterValidRange = 2534;  // "Please enter a valid page range"

// A view without a document falls back to its layout's pages. No view gives 0, with which
// PageRangeIsValid accepts no range.
int32_t pageCountOf(COrvaloUnekView* view) {
  if (!view) return 0;
  if (COrvaloUnekDoc* doc = view->GetDocument()) return doc->GetPageCount();
  return view->GetLayout().GetPageCount();
}

// The document's folder and its file name without the extension.
void splitDocumentPath(COrvaloUnekView* view, std::string* folder, std::string* base) {
  std::string path;
  if (COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr) path = doc->GetLoadedPath();
  // The folder keeps its slash: "/tmp/a.b.pdf" gives "/tmp/" and "a.b". A dot that starts the name
  // is no extension, so ".pdf" stays whole. Without a document both parts are empty.
  const size_t slash = path.rfind('/');
  *folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  *base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// wxRB_GROUP starts a new set of radios, which the ones made after it join. Without it, the
// rotation choices would uncheck the page range radio.
wxRadioButton* addRadio(wxWindow* body, wxSizer* sizer, const wxString& label, bool first) {
  auto* radio = new wxRadioButton(body, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
  sizer->Add(radio, 0, wxALL, 4);
  return radio;
}

wxTextCtrl* addField(wxWindow* body, wxSizer* sizer, const wxString& label, const wxString& value) {
  sizer->Add(new wxStaticText(body, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, 4);
  auto* edit = new wxTextCtrl(body, wxID_ANY, value);
  sizer->Add(edit, 0, wxEXPAND | wxALL, 4);
  return edit;
}

}  // namespace

// The selection is 0-based with both ends included. One that reaches past pageCount gives way to
// the current page.
std::pair<int32_t, int32_t> ProposedPages(int32_t current, int32_t pageCount) {
  int32_t first = -1, last = -1;
  if (ViewHost* host = ViewHost::Get(); host && host->GetThumbnailSelection(first, last) && first >= 0 &&
                                        first <= last && last < pageCount)
    return {first, last};
  return {current, current};
}

bool ParsePageRange(const std::string& text, int32_t pageCount, std::vector<int32_t>* pages) {
  pages->clear();
  std::vector<bool> chosen(pageCount > 0 ? size_t(pageCount) : 0, false);
  size_t start = 0;
  bool any = false;
  // The test is <= so that an empty last item is still seen: "1," leaves start at 2, the text's
  // size, and the empty item refuses the whole text. Empty text is refused the same way.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(start, comma - start);
    start = comma + 1;
    const size_t dash = item.find('-');
    int64_t first = 0, last = 0;
    bool ok = dash == std::string::npos ? readNumber(item, &first) && (last = first, true)
                                        : readNumber(item.substr(0, dash), &first) &&
                                              readNumber(item.substr(dash + 1), &last);
    // Checked before anything is marked, so the index below stays inside chosen. One bad item
    // discards the good ones before it too.
    if (!ok || first < 1 || last < first || last > pageCount) {
      pages->clear();
      return false;
    }
    for (int64_t p = first; p <= last; p++) chosen[size_t(p - 1)] = true;
    any = true;
  }
  // Reading the marks in page order sorts the result and drops repeats: "3,1-2,3" gives 0, 1, 2.
  for (int32_t i = 0; i < pageCount; i++)
    if (chosen[size_t(i)]) pages->push_back(i);
  return any;
}

// ---- PageRangeDialog --------------------------------------------------------------------------

PageRangeDialog::PageRangeDialog(wxWindow* parent, COrvaloUnekView* view, const wxString& title, unsigned choices)
    : CDialog(parent, wxID_ANY, title), m_pView(view), m_nPageCount(pageCountOf(view)) {
  m_pBody = this;
  const int32_t cur = view ? view->GetCurPageNum() : -1;
  m_nCurrent = cur < 0 ? 0 : cur;
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);
  // RANGE_NONE leaves both m_pRange and m_pFirst null, and RANGE_TYPED sets only m_pRange. The
  // other methods tell the three forms of the dialog apart by these two pointers.
  if (choices & RANGE_NONE) return;
  if (choices & RANGE_TYPED) {
    m_pRange = addField(this, sizer, "Pages (for example 1,3-4):", wxString::Format("%d", m_nCurrent + 1));
    return;
  }
  sizer->Add(new wxStaticText(this, wxID_ANY, "Page range:"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
  // Made in tab order: the radios, the two numbers, the restriction.
  bool first = true;
  if (choices & RANGE_CURRENT) {
    m_pCurrent = addRadio(this, sizer, "&Current page", first);
    first = false;
  }
  if (choices & RANGE_ALL) {
    m_pAll = addRadio(this, sizer, "&All Pages", first);
    first = false;
  }
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pRangeRadio = new wxRadioButton(this, wxID_ANY, "&Page:", wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
  row->Add(m_pRangeRadio, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  const wxString number = wxString::Format("%d", m_nCurrent + 1);
  m_pFirst = new wxTextCtrl(this, wxID_ANY, number);
  row->Add(m_pFirst, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  row->Add(new wxStaticText(this, wxID_ANY, "&to"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  m_pLast = new wxTextCtrl(this, wxID_ANY, number);
  row->Add(m_pLast, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  m_pCountText = new wxStaticText(this, wxID_ANY, wxString::Format("of %d", m_nPageCount));
  row->Add(m_pCountText, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  sizer->Add(row);
  if (choices & RANGE_RESTRICT) {
    sizer->Add(new wxStaticText(this, wxID_ANY, "&Restrict to:"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
    // The entries stand in the order of PageRestriction, because the selected index is used as the
    // restriction.
    const wxString entries[] = {"Even and Odd pages", "Even pages only", "Odd pages only"};
    m_pRestrict = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 3, entries);
    m_pRestrict->SetSelection(0);
    sizer->Add(m_pRestrict, 0, wxALL, 4);
  }
  if (m_pCurrent) m_pCurrent->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnCurrentPage(); });
  if (m_pAll) m_pAll->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnAllPages(); });
  m_pRangeRadio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnPageRange(); });
  // Typing a number chooses the range.
  for (wxTextCtrl* edit : {m_pFirst, m_pLast})
    edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
      // Focus alone chooses the range, before a key is pressed. SetValue sends no radio event,
      // hence the call to OnPageRange.
      if (!m_pRangeRadio->GetValue()) {
        m_pRangeRadio->SetValue(true);
        OnPageRange();
      }
      event.Skip();
    });
  // All pages when offered, else the current page; a one-page document has only its page.
  if (m_pAll) {
    m_pAll->SetValue(true);
    OnAllPages();
  } else if (m_pCurrent) {
    m_pCurrent->SetValue(true);
    OnCurrentPage();
  } else {
    m_pRangeRadio->SetValue(true);
  }
  // The numbers stay open to typing whatever is checked; typing in them chooses the range.
  const bool several = m_nPageCount > 1;
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pAll, m_pRangeRadio, m_pFirst, m_pLast})
    if (w) w->Enable(several);
  // A range of one page follows its first number: "2" typed over "1" to "1" means page 2.
  m_pFirst->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
    // The last number follows while it equals what the first showed before this change. With 5 in
    // both, typing "12" over the first gives 1 and 1, then 12 and 12; with 2 to 5, typing 3 leaves
    // the last at 5.
    if (m_pLast->GetValue() == m_firstShown) m_pLast->ChangeValue(m_pFirst->GetValue());
    m_firstShown = m_pFirst->GetValue();
    event.Skip();
  });
  m_firstShown = m_pFirst->GetValue();
  // Shown, the keys go to the first number with its text selected, so that a page typed replaces it.
  if (several)
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
      event.Skip();
      if (!event.IsShown()) return;
      CallAfter([this] {
        if (!IsShown() || !m_pFirst->IsEnabled()) return;
        m_pFirst->SetFocus();
        m_pFirst->SelectAll();
      });
    });
  if (!several) {
    if (m_pRestrict) m_pRestrict->Disable();
    if (m_pCurrent) {
      m_pCurrent->SetValue(true);
      OnCurrentPage();
    }
  }
}

// The restriction goes off as well, since GetPageRange takes the current page whether it is odd or
// even.
void PageRangeDialog::OnCurrentPage() {
  if (m_pRange || !m_pFirst) return;
  m_pFirst->Disable();
  m_pLast->Disable();
  if (m_pRestrict) m_pRestrict->Disable();
}

void PageRangeDialog::OnAllPages() {
  if (m_pRange || !m_pFirst) return;
  m_pFirst->Disable();
  m_pLast->Disable();
  if (m_pRestrict) m_pRestrict->Enable(m_nPageCount > 1);
}

void PageRangeDialog::OnPageRange() {
  if (m_pRange || !m_pFirst) return;
  m_pFirst->Enable();
  m_pLast->Enable();
  if (m_pRestrict) m_pRestrict->Enable(m_nPageCount > 1);
}

// Takes 1-based numbers. ChangeValue sends no text event, so m_firstShown is updated by hand; with
// a stale value there, the last number would follow the first, or fail to, at the next edit.
void PageRangeDialog::SetRange(int32_t first, int32_t last, int restriction) {
  if (m_pRange || !m_pFirst) return;
  m_pFirst->ChangeValue(wxString::Format("%d", first));
  m_firstShown = m_pFirst->GetValue();
  m_pLast->ChangeValue(wxString::Format("%d", last));
  m_pRangeRadio->SetValue(true);
  OnPageRange();
  if (m_pRestrict) m_pRestrict->SetSelection(restriction);
}

// Writes the numbers, then checks the radio that describes them. With page 3 of 10 current, 3 to 3
// checks Current page, 1 to 10 All Pages and 4 to 6 the range. Where a dialog lacks one of the
// first two radios, the range radio takes its place.
void PageRangeDialog::ProposeRange(int32_t first, int32_t last) {
  if (m_pRange || !m_pFirst) return;
  m_pFirst->ChangeValue(wxString::Format("%d", first));
  m_firstShown = m_pFirst->GetValue();
  m_pLast->ChangeValue(wxString::Format("%d", last));
  // The radio alone: the numbers stay open to typing (which chooses the range).
  if (m_pCurrent && first == m_nCurrent + 1 && last == first) {
    m_pCurrent->SetValue(true);
    if (m_pRestrict) m_pRestrict->Disable();
  } else if (m_pAll && first == 1 && last == m_nPageCount) {
    m_pAll->SetValue(true);
  } else if (m_nPageCount > 1) {
    m_pRangeRadio->SetValue(true);
    OnPageRange();
  }
}

// Moves the dialog to a document of count pages. The numbers are rewritten to 1 and count, so that
// none stays beyond the new end. The forms without number fields just keep the new count.
void PageRangeDialog::SetRangePageCount(int32_t count) {
  m_nPageCount = count;
  if (!m_pFirst) return;
  m_pCountText->SetLabel(wxString::Format("of %d", count));
  const bool several = count > 1;
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pAll, m_pRangeRadio, m_pFirst, m_pLast})
    if (w) w->Enable(several);
  ProposeRange(1, count);
  if (m_pAll) {
    m_pAll->SetValue(true);
    OnAllPages();
  }
}

// targetCount bounds the typed position in ReadPlacement. It is kept apart from m_nPageCount,
// which bounds the pages chosen.
void PageRangeDialog::AddPlacement(wxSizer* sizer, const wxString& pageLabel, int32_t targetCount, bool showCount) {
  m_nTargetCount = targetCount;
  auto* placement = new wxBoxSizer(wxHORIZONTAL);
  placement->Add(new wxStaticText(this, wxID_ANY, "Placement"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  const wxString entries[] = {"After", "Before"};
  m_pPlacement = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, entries);
  m_pPlacement->SetSelection(0);
  placement->Add(m_pPlacement, 0, wxALL, 4);
  sizer->Add(placement);
  auto* position = new wxBoxSizer(wxHORIZONTAL);
  m_pFirstPage = new wxRadioButton(this, wxID_ANY, "&First page", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pLastPage = new wxRadioButton(this, wxID_ANY, "&Last page");
  m_pPositionRadio = new wxRadioButton(this, wxID_ANY, pageLabel);
  m_pPosition = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", m_nCurrent + 1));
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_pFirstPage, m_pLastPage, m_pPositionRadio, m_pPosition})
    position->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
  if (showCount)
    position->Add(new wxStaticText(this, wxID_ANY, wxString::Format("of %d", m_nTargetCount)), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 4);
  sizer->Add(position);
  for (wxRadioButton* radio : {m_pFirstPage, m_pLastPage, m_pPositionRadio})
    radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnPositionChoice(); });
  m_pPositionRadio->SetValue(true);
  OnPositionChoice();
  // Shown, the keys go to the position with its number selected.
  Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    if (!event.IsShown()) return;
    CallAfter([this] {
      if (!IsShown() || !m_pPosition->IsEnabled()) return;
      m_pPosition->SetFocus();
      m_pPosition->SelectAll();
    });
  });
}

void PageRangeDialog::OnPositionChoice() { m_pPosition->Enable(m_pPositionRadio->GetValue()); }

// Sets m_nPosition 0-based: page 5 typed gives 4, and the last of 10 pages gives 9. m_nPlacement
// is 1 for Before, else 0. A typed position that is refused leaves both members unchanged.
bool PageRangeDialog::ReadPlacement() {
  if (m_pPositionRadio->GetValue()) {
    int32_t page = 0;
    if (!ReadPageNumber(m_pPosition->GetValue().utf8_string(), 1, m_nTargetCount, &page)) {
      ComplainRange();
      return false;
    }
    m_nPosition = page - 1;
  } else {
    m_nPosition = m_pLastPage->GetValue() ? m_nTargetCount - 1 : 0;
  }
  m_nPlacement = m_pPlacement->GetSelection() == 1 ? 1 : 0;
  return true;
}

// Must come before Finish, which adds a Help button only when a topic is set. Without a place
// name, as in Margin, DoModal neither restores nor saves the window's position.
void PageRangeDialog::SetPlaceAndHelp(const char* placeName, const char* helpTopic) {
  m_placeName = placeName;
  m_helpTopic = helpTopic;
}

// Comes after the derived dialog's own controls: the buttons go to the end of the sizer, and
// SetSizeHints measures what it holds at that moment.
void PageRangeDialog::Finish() {
  if (m_helpTopic) {
    auto* help = new wxButton(Body(), wxID_HELP, "&Help");
    help->Bind(wxEVT_BUTTON, [topic = m_helpTopic](wxCommandEvent&) { ShowHelpTopic(topic); });
    GetSizer()->Add(help, 0, wxALL, 4);
  }
  GetSizer()->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
  GetSizer()->SetSizeHints(this);
}

void PageRangeDialog::Complain(const wxString& text) { ShowMessageUtf8(text.utf8_str()); }

void PageRangeDialog::ComplainRange() {
  DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Page Range");
  Complain(LoadStringOr(kPleaseEnterValidRange, "Please enter a valid page range"));
}

bool PageRangeDialog::GetPageRange(int32_t* first, int32_t* last, int* restriction) {
  m_bWholeDocument = false;
  if (!m_pRange && !m_pFirst) {
    *first = *last = m_nCurrent + 1;
    *restriction = PAGES_EVEN_AND_ODD;
    return true;
  }
  if (m_pRange) {
    // Only the ends survive here: "1,3-4" gives 1 and 4, and the gap is lost.
    // TransferDataFromWindow therefore takes the list from ParsePageRange itself. A successful
    // parse gives at least one page, so front and back are valid.
    std::vector<int32_t> pages;
    if (!ParsePageRange(m_pRange->GetValue().utf8_string(), m_nPageCount, &pages)) {
      ComplainRange();
      return false;
    }
    *first = pages.front() + 1;
    *last = pages.back() + 1;
    *restriction = PAGES_EVEN_AND_ODD;
    return true;
  }
  // With one page the range radio is disabled and its numbers are not read. A dialog without other
  // radios then reaches the last branch, which gives 1 to 1.
  if (m_pRangeRadio->GetValue() && m_pRangeRadio->IsEnabled()) {
    // Whole decimal numbers only: a page label ("iv") is not a page number here.
    if (!ReadPageNumber(m_pFirst->GetValue().utf8_string(), 1, m_nPageCount, first) ||
        !ReadPageNumber(m_pLast->GetValue().utf8_string(), 1, m_nPageCount, last) ||
        !PageRangeIsValid(*first, *last, m_nPageCount)) {
      ComplainRange();
      return false;
    }
    *restriction = m_pRestrict ? m_pRestrict->GetSelection() : PAGES_EVEN_AND_ODD;
    if (*restriction < 0) *restriction = PAGES_EVEN_AND_ODD;
    // The current page and All Pages leave this flag false, so DeletePageDialog also tests the
    // list itself.
    m_bWholeDocument = *first == 1 && *last == m_nPageCount && *restriction == PAGES_EVEN_AND_ODD;
    return true;
  }
  if (m_pCurrent && m_pCurrent->GetValue()) {
    *first = *last = m_nCurrent + 1;
    *restriction = PAGES_EVEN_AND_ODD;
  } else {
    *first = 1;
    *last = m_nPageCount;
    *restriction = m_pRestrict && m_pRestrict->GetSelection() > 0 ? m_pRestrict->GetSelection() : PAGES_EVEN_AND_ODD;
  }
  // Fails for a document without pages, where the current page is 1 and the whole document 1 to 0.
  if (!PageRangeIsValid(*first, *last, m_nPageCount)) {
    ComplainRange();
    return false;
  }
  return true;
}

// Fills m_pages before ReadFields, since the derived checks work on the list. DoModal calls it
// too, so it starts from an empty list each time.
bool PageRangeDialog::TransferDataFromWindow() {
  int32_t first = 0, last = 0;
  int restriction = 0;
  m_pages.clear();
  if (!m_pRange && !m_pFirst) return ReadFields();
  if (m_pRange) {
    if (!ParsePageRange(m_pRange->GetValue().utf8_string(), m_nPageCount, &m_pages)) {
      Complain(wxString::Format("Please give pages between 1 and %d, for example 1,3-4", m_nPageCount));
      return false;
    }
    return ReadFields();
  }
  if (!GetPageRange(&first, &last, &restriction)) return false;
  m_pages = PagesOfRange(first, last, restriction);
  return ReadFields();
}

// The position is saved on cancel as well, before the result is looked at. Fields that are refused
// after OK turn the answer into IDCANCEL.
int PageRangeDialog::DoModal() {
  if (m_placeName) RestoreDialogPosition(m_placeName, this);
  int result = CDialog::DoModal();
  if (m_placeName) SaveWindowPosition(m_placeName, this);
  if (result != IDOK) return result;
  // The test hook answers without the dialog's OK handler: the fields are read here in any case.
  if (!TransferDataFromWindow()) return IDCANCEL;
  // The overrides of Apply use m_pView without a test and rely on this one.
  if (m_pView) Apply();
  return IDOK;
}

// ---- The commands' dialogs -----------------------------------------------------------------------

DeletePageDialog::DeletePageDialog(wxWindow* parent, COrvaloUnekView* view)
    : PageRangeDialog(parent, view, "Delete Pages", RANGE_CURRENT | RANGE_RESTRICT) {
  const auto [first, last] = ProposedPages(m_nCurrent, m_nPageCount);
  ProposeRange(first + 1, last + 1);
  SetPlaceAndHelp("DeletePageDialog", "Delete");
  Finish();
}

bool DeletePageDialog::ReadFields() {
  // Every page, typed or through a restriction that keeps them all (a one-page document).
  if (IsWholeDocument() || !DeletePagesRefusal(GetPages(), m_nPageCount).empty()) {
    ComplainRange();
    return false;
  }
  return true;
}

void DeletePageDialog::Apply() {
  // An empty list (one odd page, even pages only) deletes nothing.
  if (!GetPages().empty()) m_pView->DeletePages(GetPages().data(), int32_t(GetPages().size()));
}

// turn uses the codes that GetTurn returns: 0 anti-clockwise, 1 clockwise, 2 a half turn. Any
// other value preselects clockwise.
RotatePageDialog::RotatePageDialog(wxWindow* parent, COrvaloUnekView* view, int turn)
    : PageRangeDialog(parent, view, "Rotate Pages", RANGE_ALL) {
  const auto [first, last] = ProposedPages(m_nCurrent, m_nPageCount);
  ProposeRange(first + 1, last + 1);
  wxSizer* sizer = GetSizer();
  // The current page's turn as it is now.
  int quarter = 0;
  // The mask keeps the quarter in 0..3, so 3 is shown as 270 degrees and -1 would be as well.
  if (ZPPage* page = view ? view->GetCurPage() : nullptr) quarter = zpPageGetRotationQuarter(page) & 3;
  sizer->Add(new wxStaticText(Body(), wxID_ANY, wxString::Format("Current Rotation: %d degs", 90 * quarter)), 0,
             wxALL, 4);
  m_pClockwise = addRadio(Body(), sizer, "&Clockwise 90", true);
  m_pAntiClockwise = addRadio(Body(), sizer, "&Anti-Clockwise 90", false);
  m_pHalf = addRadio(Body(), sizer, "&180", false);
  (turn == 0 ? m_pAntiClockwise : turn == 2 ? m_pHalf : m_pClockwise)->SetValue(true);
  SetPlaceAndHelp("RotatePageDialog", "Rotate");
  Finish();
}

int RotatePageDialog::GetTurn() const {
  if (m_pAntiClockwise->GetValue()) return 0;
  return m_pHalf->GetValue() ? 2 : 1;
}

void RotatePageDialog::Apply() {
  m_pView->RotatePages(GetPages().data(), int32_t(GetPages().size()), GetTurn(), true);
}

// Choices 0 offers just the two numbers. They are proposed and m_pFile is made before ProposeName
// runs, because it reads the one and writes the other.
ExtractPageDialog::ExtractPageDialog(wxWindow* parent, COrvaloUnekView* view)
    : PageRangeDialog(parent, view, "Extract Pages", 0) {
  const auto [first, last] = ProposedPages(m_nCurrent, m_nPageCount);
  ProposeRange(first + 1, last + 1);
  m_pFile = addField(Body(), GetSizer(), LoadString(2464), "");
  m_pEachPage = new wxCheckBox(Body(), wxID_ANY, "Save each page as a separate PDF");
  GetSizer()->Add(m_pEachPage, 0, wxALL, 4);
  ProposeName();
  for (wxTextCtrl* edit : {GetFirstEdit(), GetLastEdit()})
    edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ProposeName(); });
  SetPlaceAndHelp("ExtractPageDialog", "Extract");
  Finish();
}

// A half-typed or reversed range leaves the last name standing. Pages 3 to 5 of "report.pdf" give
// "report-003-005.pdf" and page 3 alone "report-003.pdf", in the document's folder. A valid change
// of the numbers replaces a name the user typed.
void ExtractPageDialog::ProposeName() {
  int32_t first = 0, last = 0;
  if (!ReadPageNumber(GetFirstEdit()->GetValue().utf8_string(), 1, m_nPageCount, &first) ||
      !ReadPageNumber(GetLastEdit()->GetValue().utf8_string(), first, m_nPageCount, &last))
    return;
  const std::vector<int32_t> pages = PagesOfRange(first, last, PAGES_EVEN_AND_ODD);
  std::string folder, base;
  splitDocumentPath(m_pView, &folder, &base);
  wxString name = pages.size() == 1 ? wxString::Format("%s-%03d.pdf", base, pages.front() + 1)
                                    : wxString::Format("%s-%03d-%03d.pdf", base, pages.front() + 1, pages.back() + 1);
  m_pFile->ChangeValue(wxString::FromUTF8(folder) + name);
}

bool ExtractPageDialog::ReadFields() {
  char path[512];
  const std::string typed = trim(m_pFile->GetValue().utf8_string());
  // The longest name let through has 507 bytes; with four for an extension and the closing zero it
  // fills the 512 of path exactly.
  if (typed.empty() || typed.size() >= sizeof(path) - 4) {
    Complain(LoadString(2464));
    return false;
  }
  std::memcpy(path, typed.c_str(), typed.size() + 1);
  if (EachPage()) {
    // One file a page goes into the folder of the name shown, each named after the document.
    const std::string name = path;
    const size_t slash = name.rfind('/');
    // For "/out/a.pdf" the folder is "/out", for "/a.pdf" it is "/", and a bare name means the
    // current folder.
    m_path = slash == std::string::npos ? std::string(".") : name.substr(0, slash == 0 ? 1 : slash);
    if (!wxDirExists(wxString::FromUTF8(m_path))) {
      Complain("There is no folder " + wxString::FromUTF8(m_path));
      return false;
    }
    return true;
  }
  // The extension is settled first, so that the question about replacing is asked for the name
  // kept in m_path. Answering no refuses the fields.
  dvkEnsurePdfExtension(path, sizeof(path));
  m_path = path;
  if (dvkFileExists(m_path.c_str()) &&
      !ShowMessageUtf8((m_path + " already exists.\nDo you want to replace it?").c_str(), true))
    return false;
  return true;
}

// m_path is a folder when EachPage is true and a file otherwise, as ReadFields left it.
void ExtractPageDialog::Apply() {
  // The view writes the file (or the files) and reports a failure.
  if (!GetPages().empty()) m_pView->ExtractPageList(GetPages(), EachPage(), m_path);
}

bool ExtractPageDialog::EachPage() const { return m_pEachPage && m_pEachPage->GetValue(); }

// The caller's page count and current page replace those the base took from the view, before
// anything is proposed. Choices 0 offers no restriction, so the list is one unbroken run, which
// lets ReadFields and Apply work with its front, back and size.
ReorderPageDialog::ReorderPageDialog(wxWindow* parent, COrvaloUnekView* view, ZPDoc* pdf, int32_t pageCount,
                                     int32_t current)
    : PageRangeDialog(parent, view, "Re-order Pages", 0), m_pPdf(pdf) {
  m_nPageCount = pageCount;
  m_nCurrent = current < 0 ? 0 : current;
  // The moved run: the thumbnail pane's selection, when it is of this document's pages.
  const auto [first, last] = ProposedPages(m_nCurrent, pageCount);
  SetRange(first + 1, last + 1);
  wxSizer* sizer = GetSizer();
  sizer->Add(new wxStaticText(Body(), wxID_ANY, "&New Location:"), 0, wxLEFT | wxRIGHT | wxTOP, 4);
  AddPlacement(sizer, "Pa&ge:", pageCount, false);
  SetPlaceAndHelp("ReorderPageDialog", "Reorder");
  Finish();
}

bool ReorderPageDialog::ReadFields() {
  const std::vector<int32_t>& pages = GetPages();
  // Moving every page leaves them where they are.
  if (int32_t(pages.size()) == m_nPageCount) return true;
  if (!ReadPlacement()) return false;
  // The target may not be one of the moved pages. With pages 3 to 5 moving, the indexes are 2 to
  // 4: page 4 (index 3) is refused, page 6 (index 5) accepted.
  if (m_nPosition >= pages.front() && m_nPosition <= pages.back()) {
    DVKERR(DVK_ERR_OUT_OF_RANGE, "%s", "Page Range Invalid");
    Complain("Unable To reorder Page/s\nLocation is in the page ranges");
    return false;
  }
  return true;
}

void ReorderPageDialog::Apply() {
  const std::vector<int32_t>& pages = GetPages();
  // ReadFields skipped the placement in this case, so m_nPosition holds nothing read from the
  // dialog.
  if (int32_t(pages.size()) == m_nPageCount) return;
  m_pView->MovePages(m_pPdf, pages.front(), int32_t(pages.size()), m_nPosition, m_nPlacement);
}

// Mode 2 crops automatically; any other value removes the crop. Both pass no rectangle to
// CropPages and differ in its last argument.
CropPageDialog::CropPageDialog(wxWindow* parent, COrvaloUnekView* view, int mode)
    : PageRangeDialog(parent, view, mode == 2 ? "Auto Crop" : "Remove Crop",
                      RANGE_CURRENT | RANGE_ALL | RANGE_RESTRICT),
      m_nMode(mode) {
  const auto [first, last] = ProposedPages(m_nCurrent, m_nPageCount);
  ProposeRange(first + 1, last + 1);
  // Removing the crop never changes the MediaBox.
  if (mode == 2) {
    m_pMediaBox = new wxCheckBox(Body(), wxID_ANY, "&Set Page Media Box");
    GetSizer()->Add(m_pMediaBox, 0, wxALL, 4);
  }
  SetPlaceAndHelp("CropPageDialog", mode == 2 ? "Automatic" : "Manually");
  Finish();
}

void CropPageDialog::Apply() {
  // An empty list (one even page, odd pages only) crops nothing.
  if (GetPages().empty()) return;
  const bool media = m_pMediaBox && m_pMediaBox->GetValue();
  m_pView->CropPages(GetPages().data(), int32_t(GetPages().size()), nullptr, media, m_nMode == 2);
}

namespace {

// A distance as C's decimal conversion reads it, whatever the locale: the number the text starts
// with, 0 when it starts with none.
float leadingDistance(const wxString& text) {
  const std::string t = trim(text.utf8_string());
  float value = 0;
  const char* begin = t.data();
  // from_chars takes no plus sign, so "+2.5" is read from its second character.
  if (!t.empty() && *begin == '+') begin++;
  auto [end, ec] = std::from_chars(begin, t.data() + t.size(), value);
  (void)end;
  // NaN is unequal to itself and becomes 0, as does a text like "abc"; "12.5 pt" gives 12.5.
  return ec == std::errc() && value == value ? value : 0;
}

// Side indexes of the distances (top, left, bottom, right) counted clockwise from the top.
constexpr int kClockwise[4] = {0, 3, 2, 1};  // top, right, bottom, left -> distance index
constexpr int kFromIndex[4] = {0, 3, 2, 1};  // distance index -> clockwise position

}  // namespace

// Mode 0 edits the page's margins, mode 1 its crop. In mode 1 a given cropRect supplies the
// distances instead of the page's crop box.
Margin::Margin(wxWindow* parent, COrvaloUnekView* view, int mode, const ZPRect* cropRect)
    : PageRangeDialog(parent, view, mode == 1 ? "Crop Pages" : "Page Margins", RANGE_ALL | RANGE_RESTRICT),
      m_nMode(mode) {
  if (const PageUnit* unit = GetPageUnit(appPrefsGetUnits(GetAppPrefs(), 0) + 1)) {
    m_pUnitName = unit->name;
    m_fFactor = unit->pointsPerUnit;
  }
  const auto [first, last] = ProposedPages(m_nCurrent, m_nPageCount);
  ProposeRange(first + 1, last + 1);
  // Top, left, bottom, right is also the index order of m_pEdits, m_distances and m_shown.
  const char* labels[] = {"&Top:", "&Left:", "&Bottom:", "Ri&ght:"};
  auto* grid = new wxFlexGridSizer(3, wxSize(6, 4));
  for (int i = 0; i < 4; i++) {
    grid->Add(new wxStaticText(Body(), wxID_ANY, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
    m_pEdits[i] = new wxTextCtrl(Body(), wxID_ANY, "0");
    grid->Add(m_pEdits[i], 1, wxEXPAND);
    grid->Add(new wxStaticText(Body(), wxID_ANY, wxString::FromUTF8(m_pUnitName)), 0, wxALIGN_CENTER_VERTICAL);
  }
  GetSizer()->Add(grid, 0, wxALL, 4);
  m_pTie = new wxCheckBox(Body(), wxID_ANY, "Tie &values together");
  GetSizer()->Add(m_pTie, 0, wxALL, 4);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* reset = new wxButton(Body(), wxID_ANY, "Re&set");
  auto* help = new wxButton(Body(), wxID_HELP, "&Help");
  row->Add(reset, 0, wxALL, 4);
  row->Add(help, 0, wxALL, 4);
  GetSizer()->Add(row, 0);

  float distances[4] = {};
  if (ZPPage* page = view ? view->GetCurPage() : nullptr) {
    if (mode == 0) {
      ZPRect widths;
      zpPageGetMargins(page, &widths);
      // Margins are shown as the page stores them, whereas the crop distances below are turned to
      // the page as seen.
      const float own[4] = {widths.top, widths.left, widths.bottom, widths.right};
      std::copy(own, own + 4, distances);
    } else {
      ZPRect media, crop;
      zpPageGetMediaBox(page, &media);
      zpPageGetCropBox(page, &crop);
      dvkRectNormalise(&media);
      dvkRectNormalise(&crop);
      float cut[4];  // left, top, right, bottom
      const ZPRect& inside = cropRect ? *cropRect : crop;
      if (MarginsForRect(media, inside, cut)) {
        // MarginsForRect gives left, top, right, bottom, so the values are put into the order of
        // the fields.
        const float own[4] = {cut[1], cut[0], cut[3], cut[2]};
        TurnDistances(own, zpPageGetRotationQuarter(page), true, distances);
      }
    }
  }
  ShowDistances(distances);
  if (cropRect && view && view->GetCurPage()) {
    // Locale-free, as the fields are.
    std::string text = "Crop rectangle (points):";
    for (float value : {cropRect->left, cropRect->bottom, cropRect->right, cropRect->top}) {
      char number[32];
      text += ' ';
      text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
    }
    GetSizer()->Insert(0, new wxStaticText(Body(), wxID_ANY, wxString::FromUTF8(text)), 0, wxALL, 4);
  }
  // Equal distances open tied.
  bool equal = true;
  // The shown texts are compared, not m_distances. With two decimals they differ by about 0.01 or
  // more if at all, far above the tolerance.
  for (int i = 1; i < 4; i++) equal = equal && std::fabs(leadingDistance(m_pEdits[i]->GetValue()) -
                                                         leadingDistance(m_pEdits[0]->GetValue())) < 0.0005f;
  SetTie(equal);

  for (int i = 0; i < 4; i++) {
    m_pEdits[i]->Bind(wxEVT_TEXT, [this, i](wxCommandEvent&) { OnEditChanged(i); });
    // Ticking the box only sets m_bTie, so unequal values are brought together at the next edit
    // or, through this handler, when a field loses the focus.
    m_pEdits[i]->Bind(wxEVT_KILL_FOCUS, [this, i](wxFocusEvent& event) {
      OnEditChanged(i);
      event.Skip();
    });
  }
  m_pTie->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_bTie = m_pTie->GetValue(); });
  reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); });
  help->Bind(wxEVT_BUTTON, [mode](wxCommandEvent&) {
    ShowHelpTopic(mode == 1 ? "Exact" : "Margins");
  });
  Finish();
  m_pEdits[0]->SetFocus();
  m_pEdits[0]->SelectAll();
}

// Writes left, top, right, bottom, measured inwards. A page of 600 by 800 at the origin and a
// rectangle from 50, 100 to 550, 780 give 50, 20, 50 and 100. On false, margins is not written.
bool Margin::MarginsForRect(const ZPRect& page, const ZPRect& rect, float margins[4]) {
  ZPRect box = page, cut = rect;
  dvkRectNormalise(&box);
  if (!CropClipToBox(&cut, box)) return false;
  margins[0] = cut.left - box.left;
  margins[1] = box.top - cut.top;
  margins[2] = box.right - cut.right;
  margins[3] = cut.bottom - box.bottom;
  return true;
}

// With q = 1, the own left side has index 1 and clockwise position 3; 3 + 1 wraps to 0, so its
// distance goes to the top. With toShown false, the top goes 4 - 1 = 3 positions on, back to the
// left. The arrays must differ, as out is filled while in is still being read.
void Margin::TurnDistances(const float in[4], int quarter, bool toShown, float out[4]) {
  // A clockwise quarter turn shows the page's own left side at the top: own side s is shown at s + q.
  const int q = ((quarter % 4) + 4) % 4;
  for (int i = 0; i < 4; i++) {
    const int shown = (kFromIndex[i] + (toShown ? q : 4 - q)) % 4;
    out[kClockwise[shown]] = in[i];
  }
}

void Margin::ShowDistances(const float distances[4]) {
  // "%.2f" of the unit, with a point before the decimals in every locale, as the fields are read.
  for (int i = 0; i < 4; i++) {
    char text[48];
    auto end = std::to_chars(text, text + sizeof text, distances[i] / m_fFactor, std::chars_format::fixed, 2).ptr;
    std::string shown(text, end);
    if (shown == "-0.00") shown = "0.00";
    m_pEdits[i]->ChangeValue(wxString::FromUTF8(shown));
    // A field left as shown keeps the distance it stands for, not its rounding.
    m_shown[i] = m_pEdits[i]->GetValue();
    m_distances[i] = distances[i];
  }
}

void Margin::SetMargins(float left, float top, float right, float bottom) {
  const float distances[4] = {top, left, bottom, right};
  ShowDistances(distances);
}

// "0" differs from any text ShowDistances writes, such as "0.00", so ReadFields takes it as a true
// zero instead of keeping the distance behind a rounded text.
void Margin::OnReset() {
  for (wxTextCtrl* edit : m_pEdits) edit->ChangeValue("0");
}

void Margin::SetTie(bool on) {
  m_bTie = on;
  m_pTie->SetValue(on);
}

// The text is copied, not its number, so half-typed input appears alike in all four fields.
void Margin::OnEditChanged(int side) {
  if (!m_bTie) return;
  // Cleared while copying, so the copies do not copy again.
  m_bTie = false;
  const wxString text = m_pEdits[side]->GetValue();
  for (int i = 0; i < 4; i++)
    if (i != side && m_pEdits[i]->GetValue() != text) m_pEdits[i]->ChangeValue(text);
  m_bTie = true;
}

bool Margin::ReadFields() {
  for (int i = 0; i < 4; i++) {
    // In inches, at 72 points each, 10 points are shown as "0.14", and reading that back would
    // give 10.08. A field left alone keeps its 10.
    if (m_pEdits[i]->GetValue() != m_shown[i]) m_distances[i] = leadingDistance(m_pEdits[i]->GetValue()) * m_fFactor;
    if (m_distances[i] < 0) {
      Complain("A margin cannot be negative");
      return false;
    }
  }
  return true;
}

void Margin::Apply() {
  ZPDoc* pdf = GetViewPdfDoc(m_pView);
  if (!pdf) return;
  if (m_nMode == 0)
    ApplyMargins(pdf);
  else
    ApplyCrop(pdf);
}

void Margin::ApplyCrop(ZPDoc* pdf) {
  // Each page is cut from its own MediaBox, by the distances as it is shown; pages that come out
  // alike are cropped together, so a range of equal pages is one undo step.
  std::vector<std::pair<ZPRect, std::vector<int32_t>>> groups;
  for (int32_t index : GetPages()) {
    ZPPage* page = zpDocGetPage(pdf, index);
    if (!page) continue;
    ZPRect box;
    zpPageGetMediaBox(page, &box);
    dvkRectNormalise(&box);
    float own[4];
    // The fields describe the page as seen, so each page turns them back by its own rotation: on a
    // page turned one quarter clockwise, the top distance cuts the page's own left side.
    TurnDistances(m_distances, zpPageGetRotationQuarter(page), false, own);
    zpPageRelease(page);
    // ZPRect is filled as top, left, bottom, right. Distances 10, 20, 30, 40 in a 600 by 800 box
    // at the origin give 790, 20, 30 and 560.
    ZPRect cut{box.top - own[0], box.left + own[1], box.bottom + own[2], box.right - own[3]};
    // Such a page is reported and left uncropped, and the others go on.
    if (cut.right <= cut.left || cut.top <= cut.bottom) {
      Complain(wxString::Format("The margins leave nothing of page %d", index + 1));
      continue;
    }
    auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
      return group.first.top == cut.top && group.first.left == cut.left && group.first.bottom == cut.bottom &&
             group.first.right == cut.right;
    });
    if (same == groups.end())
      groups.push_back({cut, {index}});
    else
      same->second.push_back(index);
  }
  for (auto& [cut, pages] : groups) m_pView->CropPages(pages.data(), int32_t(pages.size()), &cut, false, false);
}

void Margin::ApplyMargins(ZPDoc* pdf) {
  // The same widths go to each page, unturned, as the constructor showed them.
  const ZPRect widths{m_distances[0], m_distances[1], m_distances[2], m_distances[3]};
  bool changed = false;
  // The pointer restores the cursor when the method ends, after a failure too. Other threads than
  // the main one go without.
  std::unique_ptr<wxBusyCursor> busy(wxIsMainThread() ? new wxBusyCursor : nullptr);
  for (int32_t index : GetPages()) {
    if (ViewHost* host = ViewHost::Get()) host->ShowStatusText(wxString::Format("%s%d", "Processing...", index + 1));
    ZPPage* page = zpDocGetPage(pdf, index);
    const int rc = page ? zpPageSetMargins(page, &widths) : dvkErrorCodeOr(DVK_ERR_OUT_OF_RANGE);
    if (page) zpPageRelease(page);
    // The first failure ends the loop. Pages done before it keep their new margins, and changed
    // still marks the document as modified.
    if (rc != 0) {
      ShowMessageUtf8(wxString::Format("Unable to set the margins of page %d", index + 1).utf8_str(), false, true);
      break;
    }
    changed = true;
  }
  if (changed)
    if (COrvaloUnekDoc* doc = m_pView->GetDocument()) doc->SetModifiedFlag();
}
