/*
 * Lists the matches of a text search and takes the page view back to a chosen one. FindAllWith
 * pulls matches from the engine and hands them to AddRow, which also lets key presses through so
 * that Escape can stop the run. A row holds no pointer to its match, only path, member, page and
 * ordinal as text. View reads these back, brings up the document, and GoToTextResult repeats the
 * search on that page until it reaches the ordinal. The text and options kept by SetSearch must
 * therefore stay those that produced the rows.
 */
#include "gui/text/findresults.h"
#include "gui/text/findrephyperlinkdlg.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "document/zpdocapi.h"
#include "document/zpdoccollection.h"
#include "edit/dvkfind.h"
#include "edit/zpselect.h"
#include "gui/controls/appprefs.h"
#include "gui/controls/colouredlists.h"
#include "gui/controls/messagebox.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptline.h"
#include "text/zptlselect.h"

namespace {

constexpr const char* kFindResultsName = "FindResultsDialog";
constexpr int kMinWidth = 300, kMinHeight = 200;
constexpr int64_t kYieldEveryMs = 200;
// Words of context on each side of a match in the "Location" column.
constexpr size_t kContextChars = 40;

// Taken from the steady clock, so a change of the system time does not disturb the intervals. Only
// differences between two values mean anything.
int64_t nowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

wxString fromIchars(const std::u16string& text) {
  // The converted buffer comes from the C heap and is released with free. A failed conversion
  // gives an empty string.
  std::unique_ptr<char, decltype(&free)> utf8(istrtoUTF8Alloc(text.c_str()), &free);
  return utf8 ? wxString::FromUTF8(utf8.get()) : wxString();
}

// The text of the match's line chain around it: what the "Location" column shows.
wxString contextOf(ZPTLSelect* match) {
  ZPTLine* line = nullptr;
  int32_t index = 0;
  if (!match || !zpTLSelectGetStart(match, &line, &index) || !line) return wxString();
  // The match itself begins the after part, since that starts at the match's first character. With
  // index 60, before takes characters 20 to 59, and after takes up to 80 from 60 on.
  std::u16string before, after;
  // Back to the start of the line, on to the end of the next one: enough for a short context.
  for (int32_t i = std::max<int32_t>(0, index - int32_t(kContextChars)); i < index; i++)
    if (ichar c = zpTLGetUnichar(line, i)) before.push_back(char16_t(c));
  ZPTLine* l = line;
  int32_t from = index;
  for (int lines = 0; l && lines < 2 && after.size() < kContextChars * 2; lines++, l = l->next, from = 0) {
    for (int32_t i = from; i < l->count && after.size() < kContextChars * 2; i++)
      if (ichar c = zpTLGetUnichar(l, i)) after.push_back(char16_t(c));
    // A following line in another galley is not taken as context. Within the same galley, a space
    // keeps the last word of one line apart from the first of the next.
    if (l->next && l->next->galley != l->galley) break;
    after.push_back(u' ');
  }
  return NormaliseResultText(fromIchars(before + after)).Trim().Trim(false);
}

wxString fileNameOf(const std::string& path) { return wxFileName(wxString::FromUTF8(path)).GetFullName(); }

// The path a row names for the view's document: the portfolio's when it belongs to one.
std::string documentPathOf(COrvaloUnekView* view) {
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf) return std::string();
  // A portfolio member yields the portfolio's path, so all members of one portfolio share a path
  // and are told apart by the member column.
  ZPDoc* parent = zpDocGetCollectionParent(pdf);
  const char* own = zpDocGetPath(parent ? parent : pdf);
  return own && *own ? std::string(own) : view->GetDocument()->GetPathName();
}

}  // namespace

// ---- Rules -------------------------------------------------------------------------------------------

int ResultsColumnStartWidth(int column, bool problemList) {
  switch (column) {
    case RESULTS_COL_OCCURRENCE: return problemList ? 150 : 0;
    case RESULTS_COL_LOCATION: return 276;
    case RESULTS_COL_PAGE: return 50;
    case RESULTS_COL_MEMBER: return 100;
    // Path, file name and link number start at width 0. ShowFileNameColumn later gives the file
    // name its width.
    default: return 0;
  }
}

bool ResultsColumnHeldHidden(int column, bool problemList, bool manyFiles) {
  switch (column) {
    case RESULTS_COL_PATH:
    case RESULTS_COL_LINK: return true;
    case RESULTS_COL_OCCURRENCE: return !problemList;
    case RESULTS_COL_FILENAME: return !manyFiles;
    default: return false;
  }
}

int ResultsLocationWidth(int listWidth, int margin, const int widths[RESULTS_COL_COUNT]) {
  // Example: a list of 480 with margin 2, a page column of 50 and a member column of 100 leaves
  // 480 - 4 - 150 = 326. The link column is not subtracted because it is held at width 0.
  int rest = listWidth - 2 * margin;
  for (int column : {RESULTS_COL_PATH, RESULTS_COL_OCCURRENCE, RESULTS_COL_FILENAME, RESULTS_COL_PAGE, RESULTS_COL_MEMBER})
    rest -= std::max(0, widths[column]);
  return std::max(0, rest);
}

wxString FindResultsCounterText(int rows, bool searchDone) {
  // Zero rows are reported as no matches only once the search is over; before that the counter
  // shows 0.
  if (searchDone && rows == 0) return "No Matches Found";
  return wxString::Format("&Matches Found:%d", rows);
}

wxString ShowResultsButtonLabel(bool resultsShown) { return resultsShown ? "Hide &Results" : "Show &Results"; }

// Works character by character: U+FB03 becomes "ffi", and "a", tab, "b" becomes "ab". The
// replacements are plain letters and quotes, so running it again changes nothing, and text from
// contextOf may pass through it a second time in AddRow.
wxString NormaliseResultText(const wxString& text) {
  wxString out;
  for (wxUniChar c : text) {
    switch (c.GetValue()) {
      case 0xFB00: out += "ff"; break;
      case 0xFB01: out += "fi"; break;
      case 0xFB02: out += "fl"; break;
      case 0xFB03: out += "ffi"; break;
      case 0xFB04: out += "ffl"; break;
      case 0xFB05:
      case 0xFB06: out += "st"; break;
      case 0x2018:
      case 0x2019:
      case 0x201A:
      case 0x2032: out += '\''; break;
      case 0x201C:
      case 0x201D:
      case 0x201E:
      case 0x2033: out += '"'; break;
      default:
        if (c.GetValue() >= 32) out += c;
    }
  }
  return out;
}

// ---- The base --------------------------------------------------------------------------------------

CResultsBaseDlg::CResultsBaseDlg(ViewHost* frame, const wxString& positionName, const wxString& caption,
                                 bool problemList)
    : CBCGPDialogStyled(frame ? frame->HostWindow() : nullptr, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, positionName),
      m_pFrame(frame),
      m_bProblemList(problemList),
      m_positionName(positionName) {
  // The base creates the controls but leaves the bottom row empty and does not set the sizer. A
  // derived constructor must add the counter and button to m_pButtonRow and then call
  // SetSizerAndFit.
  m_pTopSizer = new wxBoxSizer(wxVERTICAL);
  // The file name's tip shows the whole path; the page number needs none.
  auto* list = new CDravikListCtrl;
  list->EnableCellTips();
  list->SetNoTipColumn();
  list->SetTipColumnSource();
  list->Create(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(480, 220)), wxLC_REPORT | wxLC_SINGLE_SEL);
  m_pList = list;
  static const char* const kHeaders[RESULTS_COL_COUNT] = {"", "", "File Name", "Location", "Page", "Portfolio Name",
                                                          "LinkNum"};
  // Columns are inserted in the order of ResultsColumn, because all later reads and writes address
  // them by these indices.
  for (int column = 0; column < RESULTS_COL_COUNT; column++) {
    const wxString header = column == RESULTS_COL_OCCURRENCE ? (problemList ? "Problem" : "Occurrences") : kHeaders[column];
    const int format = column == RESULTS_COL_PAGE || (column == RESULTS_COL_OCCURRENCE && !problemList)
                           ? wxLIST_FORMAT_CENTRE
                           : wxLIST_FORMAT_LEFT;
    m_pList->InsertColumn(column, header, format, FromDIP(ResultsColumnStartWidth(column, problemList)));
  }
  m_pTopSizer->Add(m_pList, 1, wxEXPAND | wxALL, FromDIP(8));
  m_pButtonRow = new wxBoxSizer(wxHORIZONTAL);
  m_pCounter = new wxStaticText(this, wxID_ANY, problemList ? "0" : "&Matches Found: 0");
  m_pView = new wxButton(this, wxID_ANY, "&View");
  m_pView->SetDefault();
  m_pView->Disable();
  m_pTopSizer->Add(m_pButtonRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));

  m_pView->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { View(); });
  m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { View(); });
  m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    OnSelectionChanged();
    e.Skip();
  });
  m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
    OnSelectionChanged();
    e.Skip();
  });
  m_pList->Bind(wxEVT_LIST_COL_BEGIN_DRAG, [this](wxListEvent& e) {
    if (!DividerDragAllowed(e.GetColumn())) e.Veto();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    // Deferred until the size event has been handled: only then has the sizer given the list its
    // new width, which the calculation reads.
    CallAfter([this] { FitLocationColumn(); });
  });
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    // Escape hides the window; the key still goes on as usual.
    if (e.GetKeyCode() == WXK_ESCAPE && !OnEscapeKey()) Hide();
    e.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // An ordinary close is turned into hiding, so the rows survive. A close that cannot be vetoed
    // goes on to the default handling.
    if (e.CanVeto()) {
      e.Veto();
      CloseWindow();
      return;
    }
    e.Skip();
  });
}

CResultsBaseDlg::~CResultsBaseDlg() = default;

long CResultsBaseDlg::SelectedRow() const { return m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

void CResultsBaseDlg::SelectRow(long row) {
  // Rows outside the list are ignored, so a caller may pass the -1 that SelectedRow returns when
  // nothing is selected.
  if (row < 0 || row >= m_pList->GetItemCount()) return;
  m_pList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
  m_pList->EnsureVisible(row);
}

void CResultsBaseDlg::CloseWindow() {
  SaveWindowPosition(m_positionName, this);
  Hide();
}

bool CResultsBaseDlg::DividerDragAllowed(int column) const {
  return !ResultsColumnHeldHidden(column, m_bProblemList, m_bManyFiles != 0);
}

void CResultsBaseDlg::FitLocationColumn() {
  if (!m_pList) return;
  int widths[RESULTS_COL_COUNT] = {};
  for (int column = 0; column < RESULTS_COL_COUNT; column++) widths[column] = m_pList->GetColumnWidth(column);
  // The list's own border and a vertical scroll bar stand in for the margin.
  const int width = ResultsLocationWidth(m_pList->GetClientSize().GetWidth(), FromDIP(2), widths);
  // A result of 0 means that the other columns use up the list; the column then keeps its width
  // instead of vanishing. An unchanged width is not set again.
  if (width > 0 && width != widths[RESULTS_COL_LOCATION]) m_pList->SetColumnWidth(RESULTS_COL_LOCATION, width);
}

void CResultsBaseDlg::OnSelectionChanged() { m_pView->Enable(SelectedRow() >= 0); }

// ---- Find Results ----------------------------------------------------------------------------------

CFindResults::CFindResults(ViewHost* frame) : CResultsBaseDlg(frame, kFindResultsName, "Find Results", false) {
  m_pButtonRow->Add(m_pCounter, 1, wxALIGN_CENTRE_VERTICAL);
  m_pButtonRow->Add(m_pView, 0);
  SetSizerAndFit(m_pTopSizer);
  // SetSizerAndFit sets a minimum size of its own, so this one has to come after it.
  SetMinSize(FromDIP(wxSize(kMinWidth, kMinHeight)));
  RestoreDialogPosition(kFindResultsName, this);
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    OnShow(e.IsShown());
    e.Skip();
  });
  ApplyVisualManagerStyle();
}

bool CFindResults::OnEscapeKey() {
  // While rows are added, Escape stops the search instead of hiding the window.
  if (!m_bAdding) return false;
  // This only records the key. The search ends when AddRow or the engine's callback in FindAllWith
  // next looks at the flag.
  NoteEscape();
  return true;
}

void CFindResults::OnShow(bool shown) {
  // The find dialogs' show-results buttons say what a press does now, however the window came or
  // went (their button, Escape, Close, a run); "&View" waits for a search that runs.
  bool busy = m_bAdding;
  if (m_pFrame)
    for (wxWindow* child : m_pFrame->HostWindow()->GetChildren())
      if (auto* dialog = dynamic_cast<CFindRepDialog*>(child)) {
        dialog->ResultsShown(shown);
        busy = busy || dialog->IsBusy();
      }
  // Applies only when the window appears; "&View" needs both a selected row and no search running
  // here or in a find dialog.
  if (shown) m_pView->Enable(!busy && SelectedRow() >= 0);
}

// Empties the display only. The search text and options stay, and SetSearch replaces them.
void CFindResults::Clear() {
  if (m_pList->GetItemCount() > 0) m_pList->DeleteAllItems();
  m_pCounter->SetLabel(FindResultsCounterText(0, false));
  m_pView->Disable();
}

void CFindResults::SetSearch(const wxString& text, bool matchCase, bool wholeWords, bool wildcards) {
  m_searchText = text;
  m_bWildcards = wildcards;
  m_bMatchCase = matchCase;
  m_bWholeWords = wholeWords;
}

bool CFindResults::AddRow(const wxString& path, const wxString& fileName, const wxString& pageText, int ordinal,
                          const wxString& context, int link, const wxString& member) {
  // The keys pressed meanwhile reach the window: an Escape stops the search, and no row is added.
  const int64_t now = nowMs();
  // Yielding for each row would slow a long search, so it happens at most about every 200 ms:
  // after a yield at 1000, a row at 1150 goes straight in and one at 1201 yields. A hidden window
  // has no Escape to wait for.
  if (IsShown() && (now - m_lastYieldMs > kYieldEveryMs || now < m_lastYieldMs)) {
    m_lastYieldMs = now;
    m_pList->Update();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive(); loop && !loop->IsYielding())
      loop->YieldFor(wxEVT_CATEGORY_USER_INPUT | wxEVT_CATEGORY_UI);
  }
  if (m_bEscape) {
    // The request is used up here, and true tells the caller to leave its loop.
    m_bEscape = false;
    return true;
  }
  // The path goes into the hidden first column, from which View later takes it to find the
  // document again.
  const long row = m_pList->InsertItem(m_pList->GetItemCount(), path);
  m_pList->SetItem(row, RESULTS_COL_OCCURRENCE, wxString::Format("%d", ordinal));
  m_pList->SetItem(row, RESULTS_COL_FILENAME, fileName);
  m_pList->SetItem(row, RESULTS_COL_LOCATION, NormaliseResultText(context));
  m_pList->SetItem(row, RESULTS_COL_PAGE, pageText);
  m_pList->SetItem(row, RESULTS_COL_MEMBER, member);
  m_pList->SetItem(row, RESULTS_COL_LINK, wxString::Format("%d", link));
  m_pCounter->SetLabel(FindResultsCounterText(m_pList->GetItemCount(), false));
  return false;
}

void CFindResults::SearchDone() {
  m_bAdding = false;
  // An Escape that came too late for this search must not stop the next one.
  m_bEscape = false;
  m_pCounter->SetLabel(FindResultsCounterText(m_pList->GetItemCount(), true));
  m_pView->Enable();
}

void CFindResults::ShowFileNameColumn(bool show) {
  m_bManyFiles = show ? 1 : 0;
  // The width changes before the fit, since FitLocationColumn reads the current widths: showing
  // 100 pixels of file name takes them from the location column.
  m_pList->SetColumnWidth(RESULTS_COL_FILENAME, show ? FromDIP(100) : 0);
  FitLocationColumn();
}

// Builds a find from the text and options of the last SetSearch, which must have run before. The
// caller owns the result and frees it with dvkFindFree. Null means that it could not be made, for
// instance without a document or with an empty text.
DVKFind* CFindResults::CreateFind(COrvaloUnekView* view) {
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (!doc || !doc->GetEditorDoc() || !view->GetPdfDoc()) {
    DVKERR(DVK_ERR_NO_SUCH_OBJECT, "%s", "No document to search");
    return nullptr;
  }
  const std::u16string text = IstrFromWxString(m_searchText);
  if (text.empty()) {
    DVKERR(DVK_ERR_MISSING_ARGS, "%s", "No text to search for");
    return nullptr;
  }
  DVKFind* find = dvkFindCreate(doc->GetEditorDoc(), text.c_str(), m_bMatchCase ? 1 : 0, m_bWholeWords ? 1 : 0);
  if (find) dvkFindSetZPDoc(find, view->GetPdfDoc());
  // View counts the matches of a page again: with the options that found them.
  if (find && m_bWildcards) dvkFindSetWildcards(find, 1);
  FindTakePrefs(find);
  return find;
}

void FindTakePrefs(DVKFind* find) {
  const AppPrefs* prefs = GetAppPrefs();
  // Without a find or preferences nothing is changed, so CreateFind can pass its result on
  // unchecked.
  if (find && prefs) find->includeCropped = prefs->includeCroppedText != 0;
}

int CFindResults::FindAll(COrvaloUnekView* view, const wxString& text, bool matchCase, bool wholeWords) {
  Clear();
  // Must come before CreateFind, which reads these members. The omitted argument also switches off
  // wildcards left from an earlier search.
  SetSearch(text, matchCase, wholeWords);
  std::unique_ptr<DVKFind, decltype(&dvkFindFree)> find(CreateFind(view), &dvkFindFree);
  if (!find) return -1;
  const int32_t pages = view->GetDocument()->GetPageCount();
  // The range counts from 0 and includes both ends: 10 pages give 0 to 9. The lower limit of 0
  // keeps an empty document from giving -1.
  dvkFindSetPageRange(find.get(), 0, std::max(0, pages - 1));
  return FindAllWith(view, find.get(), text, matchCase, wholeWords);
}

int CFindResults::FindAllWith(COrvaloUnekView* view, DVKFind* given, const wxString& text, bool matchCase,
                              bool wholeWords, bool wildcards) {
  Clear();
  SetSearch(text, matchCase, wholeWords, wildcards);
  // Holds the caller's find without freeing it; ownership stays with the caller.
  struct Borrowed {
    DVKFind* p;
    DVKFind* get() const { return p; }
  } find{given};
  if (!given) return -1;
  // The engine asks between pages whether to go on: an Escape pressed in the window stops it.
  dvkFindSetCallback(
      find.get(),
      [](const char*, int32_t, void* self) {
        auto* results = static_cast<CFindResults*>(self);
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive(); loop && !loop->IsYielding())
          loop->YieldFor(wxEVT_CATEGORY_USER_INPUT | wxEVT_CATEGORY_UI);
        // A nonzero result makes the engine stop. This covers stretches without matches, where
        // AddRow is not called and could not notice the key.
        return results->m_bEscape ? int(DVK_ERR_CANCEL) : 0;
      },
      this);
  // Show runs OnShow, which can enable "&View" for a selected row. The button is disabled
  // afterwards, which also covers a window that was already open.
  if (!IsShown()) Show();
  m_bAdding = true;
  m_pView->Disable();
  const wxString path = wxString::FromUTF8(documentPathOf(view));
  const wxString fileName = fileNameOf(documentPathOf(view));
  int found = 0;
  {
    wxBusyCursor wait;
    // The keys let through to see an Escape must not close the document or start another search
    // meanwhile: every other window waits.
    wxWindowDisabler others(this);
    // Starting from page -1 makes the first match number 1. Matches on pages 0, 0 and 2 get the
    // ordinals 1, 2 and 1.
    int32_t page = -1, ordinal = 0;
    while (ZPTLSelect* match = dvkFindNext(find.get())) {
      // Each match is freed at the end of its turn, also when the loop is left early or the match
      // is skipped.
      std::unique_ptr<ZPTLSelect, decltype(&free)> owned(match, &free);
      ZPTLine* line = nullptr;
      int32_t index = 0;
      if (!zpTLSelectGetStart(match, &line, &index) || !line) continue;
      const int32_t at = zpTLGetPageNum(line);
      ordinal = at == page ? ordinal + 1 : 1;
      page = at;
      // Link -1 marks a text match, and "-" says that the row names no portfolio member. The page
      // is shown counted from 1, and View subtracts the 1 again.
      if (AddRow(path, fileName, wxString::Format("%d", at + 1), ordinal, contextOf(match), -1, "-")) break;
      found++;
    }
  }
  // A null match means either the end or a failure, and the error code tells them apart. Escape
  // leaves no error when AddRow stopped the loop and DVK_ERR_CANCEL when the callback did; both
  // return the number of rows found so far.
  const int rc = dvkErrorGetCode();
  SearchDone();
  if (rc && rc != DVK_ERR_CANCEL) return -1;
  dvkErrorClear();
  return found;
}

namespace {

// Brings the portfolio member of that name on show in the view's document (the portfolio's own
// entry list, also from a member). False when the portfolio has no member of that name.
bool showMember(COrvaloUnekView* view, const wxString& member) {
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  if (!pdf || !doc) return false;
  // The view may show the portfolio or one of its members; the list of entries is looked up in the
  // parent in the second case.
  ZPDoc* portfolio = zpDocGetCollectionParent(pdf) ? zpDocGetCollectionParent(pdf) : pdf;
  const int32_t index = zpDocFindCollectionFile(portfolio, member.utf8_string().c_str());
  if (index < 0) return false;
  int32_t count = 0;
  ZPExternalFile* files = zpDocGetCollectionFiles(portfolio, &count);
  // The wanted member is already on show, so it is not loaded again.
  if (files && index < count && files[index].doc == pdf) return true;
  if (doc->ShowPortfolioDocument(portfolio, index) != 0) {
    dvkErrorClear();
    return false;
  }
  return true;
}

}  // namespace

bool CFindResults::SwitchToResultDocument(long row, const wxString& path) {
  COrvaloUnekView* view = m_pFrame ? m_pFrame->ActiveView() : nullptr;
  if (!view || !view->GetDocument()) return false;
  // A row of a portfolio member names it; "-" is a document of its own.
  wxString member = row >= 0 && row < m_pList->GetItemCount() ? m_pList->GetItemText(row, RESULTS_COL_MEMBER) : "-";
  // An empty member cell is treated like "-", a document that is not a portfolio member.
  if (member.empty()) member = "-";
  // Same file: only a member row can still need a change. For any other row the result is false,
  // meaning that no switch took place.
  if (wxString::FromUTF8(documentPathOf(view)) == path) return member != "-" && showMember(view, member);
  ViewAppState* app = GetViewAppState();
  if (!app) return false;
  // Another open document window of that file comes forward; otherwise the file is opened.
  bool reached = false;
  for (COrvaloUnekDoc* doc : app->OpenDocuments()) {
    COrvaloUnekView* other = doc->GetPageView();
    if (other && wxString::FromUTF8(documentPathOf(other)) == path) {
      if (wxWindow* window = other->GetFrame())
        if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(window)) child->Activate();
      reached = true;
      break;
    }
  }
  if (!reached && !app->OpenDocumentFile(path)) return false;
  // The active view is fetched again, because activating or opening a window may have changed it.
  if (member != "-") showMember(m_pFrame->ActiveView(), member);
  return true;
}

void CFindResults::View() {
  // During a search the event loop still runs, so a double click can arrive here while rows are
  // being added.
  if (m_bAdding) {
    AfxMessageBox("Please wait until the search has stopped", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const long row = SelectedRow();
  if (row < 0 || !m_pFrame) return;
  const bool switched = SwitchToResultDocument(row, m_pList->GetItemText(row, RESULTS_COL_PATH));
  // Read only after the switch, so that the view and its document belong to the selected row.
  COrvaloUnekView* view = m_pFrame->ActiveView();
  if (!view || !view->GetPdfDoc()) return;
  // Moving to a match in the document on show is no change: nothing of it goes on the undo stack.
  ZPDoc* pdf = view->GetPdfDoc();
  if (!switched) zpSelectUndoSuspend(pdf, 1);
  // Turns undo recording back on at every way out of this method. After a switch the pointer is
  // null, as nothing was suspended.
  struct Resume {
    ZPDoc* pdf;
    ~Resume() {
      if (pdf) zpSelectUndoSuspend(pdf, 0);
    }
  } resume{switched ? nullptr : pdf};
  long link = -1, page = 0, ordinal = 0;
  m_pList->GetItemText(row, RESULTS_COL_LINK).ToLong(&link);
  m_pList->GetItemText(row, RESULTS_COL_PAGE).ToLong(&page);
  m_pList->GetItemText(row, RESULTS_COL_OCCURRENCE).ToLong(&ordinal);
  // Text rows carry -1 here, so 0 is already a valid link number.
  if (link >= 0) {
    // A row of the hyperlink search: the page's link of that number, with the Hyperlink tool.
    ZPDict* annot = PageLinkAt(view, int32_t(page - 1), int32_t(link));
    if (annot) ShowLinkInView(view, int32_t(page - 1), annot);
    else AfxMessageBox("Hyperlink not found.\nPerhaps it has been deleted.", MB_OK | MB_ICONINFORMATION);
    return;
  }
  GoToTextResult(view, int32_t(page - 1), int(ordinal));
}

void CFindResults::GoToTextResult(COrvaloUnekView* view, int32_t page, int ordinal) {
  if (page < 0 || page >= view->GetDocument()->GetPageCount() || ordinal <= 0) return;
  // The page parameter counts from 0, while GoToPageNum is given a number counted from 1.
  if (view->GetCurPageNum() != page) view->GoToPageNum(page + 1);
  std::unique_ptr<DVKFind, decltype(&dvkFindFree)> find(CreateFind(view), &dvkFindFree);
  if (!find) {
    dvkErrorClear();
    return;
  }
  // Limited to the one page, so that counting starts at its first match, as the ordinals of the
  // rows do.
  dvkFindSetPageRange(find.get(), page, page);
  ZPTLSelect* match = nullptr;
  // For ordinal 3 the first two matches are freed and the third is kept. The first turn frees a
  // null pointer, which does nothing. If the page now has fewer matches, match ends up null.
  for (int i = 0; i < ordinal; i++) {
    free(match);
    match = dvkFindNext(find.get());
    if (!match) break;
  }
  if (!match) {
    // The page changed since the search: the row's match is not there any more.
    dvkErrorClear();
    return;
  }
  wxBusyCursor wait;
  const int rc = view->StartTextEdit(match, true);
  // The match is released whether or not editing could start; the error is shown afterwards.
  free(match);
  if (rc) {
    ShowLastError();
    dvkErrorClear();
  }
  view->RedrawAll();
}

CFindResults* GetFindResults(ViewHost* frame, bool create) {
  if (!frame) return nullptr;
  // The window is found by its name among the frame's children instead of through a stored
  // pointer, so each frame has its own and no pointer outlives it. The constructor must therefore
  // keep passing this name.
  if (auto* found = dynamic_cast<CFindResults*>(wxWindow::FindWindowByName(kFindResultsName, frame ? frame->HostWindow() : nullptr))) return found;
  if (!create) return nullptr;
  auto* results = new CFindResults(frame);
  results->Hide();
  return results;
}
