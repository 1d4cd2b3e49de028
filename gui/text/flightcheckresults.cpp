/*
 * Runs the problem report on the active document and lists its findings in a modeless window that
 * an ordinary close only hides. RunFlightCheck makes the findings and ShowFlightCheckResults
 * passes them to the window, which then owns them. Fill turns the filtered findings into rows, and
 * a selected row leads back to its finding through the index kept in the row. View opens the text
 * editor on the finding's box and remembers the box, which Auto Fix relies on. Findings hold plain
 * document pointers, so a document is looked into only after it is matched with the portfolio on
 * show.
 */
#include "gui/text/flightcheckresults.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "analysis/dvkproblemreport.h"
#include "content/zpvisual.h"
#include "document/zpdoccollection.h"
#include "document/zppage.h"
#include "edit/zpselect.h"
#include "gui/controls/messagebox.h"
#include "gui/controls/resource.h"
#include "gui/view/dravikwinutils.h"
#include "gui/view/helptopic.h"
#include "gui/view/orvalounekdoc.h"
#include "gui/view/orvalounekview_public.h"
#include "gui/view/texteditor.h"
#include "gui/view/viewhost.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/strings.h"
#include "runtime/diag.h"
#include "runtime/ichar.h"
#include "text/zptlautofit.h"
#include "text/zptlgalley.h"
#include "text/zptlselect.h"

namespace {

constexpr const char* kPositionName = "FlightCheckResultsDialog";
constexpr const char* kCaption = "Problem Report Results";

// Where a finding's document stands in the checked portfolio: -1 the portfolio itself (or the
// checked document outside a portfolio), else the index of its member entry; kNotAMember when it
// is neither (or there is no portfolio). Pointers are only compared: a finding's document is
// looked into once it is known to be open.
constexpr int32_t kNotAMember = -2;
int32_t memberIndexOf(ZPDoc* portfolio, const ZPDoc* doc) {
  if (!portfolio || !doc) return kNotAMember;
  if (doc == portfolio) return -1;
  int32_t count = 0;
  // A document that is no collection leaves the list null and the loop does not run; in a
  // portfolio, a finding in the second member gives 1.
  ZPExternalFile* files = zpDocIsCollection(portfolio) ? zpDocGetCollectionFiles(portfolio, &count) : nullptr;
  for (int32_t i = 0; files && i < count; i++)
    if (files[i].doc == doc) return i;
  return kNotAMember;
}
constexpr int kWordBreaks = 6;
// The check boxes of the kinds, in the order the window shows them; the image and colour checks
// are not made, so their boxes stay hidden.
constexpr struct {
  int32_t kind;
  const char* label;
  bool visible;
} kFilterBoxes[] = {
    {ZPFLIGHT_OVERSET, "Overset Text", true},
    {ZPFLIGHT_AUTOFIT, "Auto-fit Size Change (>10%)", true},
    {ZPFLIGHT_LOW_RESOLUTION, "Image DPI less than 300", false},
    {ZPFLIGHT_NOT_CMYK, "Non CMYK Colour", false},
};

// A resource string that loads but is empty also gives way to the fallback, so it does not leave a
// blank caption.
wxString stringOr(unsigned id, const char* fallback) {
  wxString text;
  return LoadString(id, text) && !text.empty() ? text : wxString(fallback);
}

// The text of a text box, from the start of its galley.
wxString galleyText(ZPVisual* group) {
  // Each result is owned here and released with free; a null at one step ends in an empty string,
  // not an error.
  std::unique_ptr<ZPTLSelect, decltype(&free)> all(zpTLSelectGalley(group), &free);
  if (!all) return wxString();
  std::unique_ptr<ichar, decltype(&free)> text(zpTLSelectGetText(all.get()), &free);
  std::unique_ptr<char, decltype(&free)> utf8(text ? istrtoUTF8Alloc(text.get()) : nullptr, &free);
  return utf8 ? wxString::FromUTF8(utf8.get()) : wxString();
}

// The null test comes first because callers pass the result of a lookup that may have found
// nothing.
bool isTextGroup(ZPVisual* v) { return v && zpVisualIsGroup(v) && zpGroupIsText(v); }

}  // namespace

// ---- Rules -------------------------------------------------------------------------------------------

bool FlightCheckKindShown(const FlightCheckFilters& filters, int32_t kind) {
  // The kind indexes the array directly, so the range test has to come before the read.
  return kind >= 0 && kind < ZPFLIGHT_KIND_COUNT && filters.shown[kind];
}

// Row numbers and finding indices part ways here: with an overset, a colour and an auto-fit
// finding and the colour filter off, the result is 0 and 2.
std::vector<int32_t> FlightCheckListedItems(ZPFlightCheck* check, const FlightCheckFilters& filters) {
  std::vector<int32_t> listed;
  const int32_t count = zpFlightCheckGetCount(check);
  for (int32_t i = 0; i < count; i++)
    if (FlightCheckKindShown(filters, zpFlightCheckGetItem(check, i)->kind)) listed.push_back(i);
  return listed;
}

wxString FlightCheckTextStart(const wxString& text) {
  wxString out;
  int breaks = 0;
  bool inWord = false;
  for (wxUniChar c : text) {
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0;
    // A break counts at the first blank after a word, so leading blanks and runs of blanks add
    // nothing. A text of seven words stops at the blank after the sixth; a shorter one is taken
    // whole.
    if (space && inWord && ++breaks == kWordBreaks) break;
    inWord = !space;
    // Tabs and line ends are dropped only after the blank test, so they still count as breaks.
    if (c.GetValue() >= 32) out += c;
  }
  return NormaliseResultText(out).Trim();
}

// Other codes come back unchanged, so a caller can compare result and input to see whether the box
// needs a change.
uint8_t AutoFixAlignment(uint8_t code) { return code == 'A' || code == 'F' || code == 'f' ? uint8_t('T') : code; }

bool AutoFixEnabled(int32_t selectedKind, bool editorHasBlock) {
  return selectedKind == ZPFLIGHT_OVERSET && editorHasBlock;
}

// ---- The window ------------------------------------------------------------------------------------

CFlightCheckResults::CFlightCheckResults(ViewHost* frame)
    : CResultsBaseDlg(frame, kPositionName, stringOr(4736, kCaption), true) {
  // The list, the counter, the View button and the sizers come from the base class; the filters
  // and fix buttons are fitted in around them.
  auto* filters = new wxStaticBoxSizer(wxVERTICAL, this, "Filters");
  for (const auto& box : kFilterBoxes) {
    auto* check = new wxCheckBox(filters->GetStaticBox(), wxID_ANY, box.label);
    check->SetValue(m_filters.shown[box.kind]);
    check->Show(box.visible);
    // Hidden boxes are stored as well, so the table has a box for each kind in kFilterBoxes.
    m_pBoxes[box.kind] = check;
    filters->Add(check, 0, wxALL, FromDIP(2));
    // The handler outlives the loop, so it captures a copy of the kind.
    const int32_t kind = box.kind;
    check->Bind(wxEVT_CHECKBOX, [this, kind](wxCommandEvent& e) { SetFilter(kind, e.IsChecked()); });
  }
  auto* fix = new wxStaticBoxSizer(wxHORIZONTAL, this, "Fix");
  m_pAutoFix = new wxButton(fix->GetStaticBox(), wxID_ANY, "&Auto Fix");
  m_pTextFitting = new wxButton(fix->GetStaticBox(), wxID_ANY, "&Text Fitting...");
  fix->Add(m_pAutoFix, 0, wxALL, FromDIP(2));
  fix->Add(m_pTextFitting, 0, wxALL, FromDIP(2));
  auto* options = new wxBoxSizer(wxHORIZONTAL);
  options->Add(filters, 1, wxEXPAND | wxRIGHT, FromDIP(8));
  options->Add(fix, 0, wxEXPAND);
  m_pTopSizer->Insert(1, options, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));

  auto* refresh = new wxButton(this, wxID_ANY, "&Refresh");
  auto* help = new wxButton(this, wxID_HELP, "&Help");
  m_pRecentLabel = new wxStaticText(this, wxID_ANY, "(Recently edited pages only)");
  m_pRecentLabel->Hide();
  m_pButtonRow->Add(new wxStaticText(this, wxID_ANY, "Number of issues:"), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT,
                    FromDIP(4));
  m_pButtonRow->Add(m_pCounter, 0, wxALIGN_CENTRE_VERTICAL);
  m_pButtonRow->Add(m_pRecentLabel, 1, wxALIGN_CENTRE_VERTICAL | wxLEFT, FromDIP(8));
  for (wxButton* b : {m_pView, refresh, help}) m_pButtonRow->Add(b, 0, wxLEFT, FromDIP(4));
  SetSizerAndFit(m_pTopSizer);
  SetMinSize(FromDIP(wxSize(300, 200)));
  RestoreDialogPosition(kPositionName, this);
  // View starts enabled; from then on OnSelectionChanged makes it follow whether a row is
  // selected.
  m_pView->Enable();

  m_pAutoFix->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAutoFix(); });
  m_pTextFitting->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTextFitting(); });
  refresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRefresh(); });
  BindHelpTopic(this, help, "ProblemReport");
  Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
    // Text editing may have started or ended while another window was active, so the buttons are
    // judged again on return.
    if (e.GetActive()) UpdateFixButtons();
    e.Skip();
  });
  // Closing frees the findings; the window stays, hidden, for the next report.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // A close that cannot be refused is passed on; the window is then destroyed and the destructor
    // frees the findings.
    if (!e.CanVeto()) {
      e.Skip();
      return;
    }
    e.Veto();
    DropResults();
    CloseWindow();
  });
  UpdateFixButtons();
  ApplyVisualManagerStyle();
}

CFlightCheckResults::~CFlightCheckResults() { zpFlightCheckFree(m_pResults); }

void CFlightCheckResults::SetResults(COrvaloUnekView* view, ZPFlightCheck* results, bool recentPages, int rerun) {
  // Handing in the set already held must not free it, as the same pointer is stored again below.
  if (results != m_pResults) zpFlightCheckFree(m_pResults);
  m_pResults = results;
  ZPDoc* checked = view ? view->GetPdfDoc() : nullptr;
  // A member is recorded by its parent, so LivePortfolio still matches after the view moves to
  // another member. A document outside a portfolio is recorded as itself.
  m_pCheckedPortfolio = checked && zpDocGetCollectionParent(checked) ? zpDocGetCollectionParent(checked) : checked;
  m_bRecentPages = recentPages;
  m_nRerun = rerun;
  m_pSelectedObject = nullptr;
  // The next Fill selects row 0, the first finding that passes the filters.
  m_nSelectedRow = 0;
}

void CFlightCheckResults::DropResults() {
  if (!m_pResults) return;
  zpFlightCheckFree(m_pResults);
  // The pointer is cleared before the list is emptied, so from here on ItemOfRow answers null
  // instead of reaching into freed findings.
  m_pResults = nullptr;
  m_pSelectedObject = nullptr;
  Clear();
}

void CFlightCheckResults::Clear() {
  m_pList->DeleteAllItems();
  m_pCounter->SetLabel("0");
}

ZPFlightCheckItem* CFlightCheckResults::ItemOfRow(long row) const {
  if (!m_pResults || row < 0 || row >= m_pList->GetItemCount()) return nullptr;
  long index = -1;
  // The row's own number is no use once a filter leaves findings out. If findings 0 and 2 are
  // listed, row 1 holds the text 2, and that is the index looked up.
  if (!m_pList->GetItemText(row, RESULTS_COL_PATH).ToLong(&index)) return nullptr;
  return zpFlightCheckGetItem(m_pResults, int32_t(index));
}

ZPDoc* CFlightCheckResults::LivePortfolio() const {
  COrvaloUnekView* view = m_pFrame ? m_pFrame->ActiveView() : nullptr;
  ZPDoc* pdf = view ? view->GetPdfDoc() : nullptr;
  if (!pdf) return nullptr;
  // The same reduction as in SetResults, a member to its parent and a lone document to itself, so
  // the two pointers can be compared.
  ZPDoc* portfolio = zpDocGetCollectionParent(pdf) ? zpDocGetCollectionParent(pdf) : pdf;
  return portfolio == m_pCheckedPortfolio ? portfolio : nullptr;
}

COrvaloUnekView* CFlightCheckResults::ViewOfItem(const ZPFlightCheckItem* item, bool switchTo) {
  ZPDoc* portfolio = LivePortfolio();
  // The findings' documents are known only while their portfolio is open (another document in the
  // view, or the checked one closed, leaves nothing to show).
  const int32_t member = item ? memberIndexOf(portfolio, item->doc) : kNotAMember;
  // A null item ends here too, so callers may pass ItemOfRow's result unchecked. Past this point
  // the portfolio matched, which means the active view and its document exist.
  if (member == kNotAMember) return nullptr;
  COrvaloUnekView* view = m_pFrame->ActiveView();
  if (view->GetPdfDoc() == item->doc) return view;
  // The portfolio's own document is asked for as member -1. A switch that is not wanted or does
  // not succeed gives no view and leaves no error set.
  if (!switchTo || !view->GetDocument() || view->GetDocument()->ShowPortfolioDocument(portfolio, member) != 0) {
    dvkErrorClear();
    return nullptr;
  }
  // The switch may have changed the active view, so it is fetched again and accepted only if it
  // shows the finding's document.
  view = m_pFrame->ActiveView();
  return view && view->GetPdfDoc() == item->doc ? view : nullptr;
}

void CFlightCheckResults::Fill() {
  // With no findings held, a filter change is merely stored and the list stays as it is.
  if (!m_pResults) return;
  Clear();
  {
    wxBusyCursor wait;
    // The findings' documents are looked into only while a document of their portfolio is on
    // show (others may be closed by now); a portfolio's members are named.
    ZPDoc* portfolio = LivePortfolio();
    long row = 0;
    for (int32_t index : FlightCheckListedItems(m_pResults, m_filters)) {
      const ZPFlightCheckItem* item = zpFlightCheckGetItem(m_pResults, index);
      // The index goes into the row as text because ItemOfRow reads it back from there.
      m_pList->InsertItem(row, wxString::Format("%d", index));
      m_pList->SetItem(row, RESULTS_COL_OCCURRENCE, wxString::FromUTF8(zpFlightCheckItemGetText(item)));
      // Page indices count from 0 and are shown from 1.
      m_pList->SetItem(row, RESULTS_COL_PAGE, wxString::Format("%d", item->pageIndex + 1));
      wxString text = "-";
      // For a document that is not matched the pointer is not followed, and the row keeps its
      // dashes for text and member.
      ZPDoc* pdf = memberIndexOf(portfolio, item->doc) != kNotAMember ? item->doc : nullptr;
      if ((item->kind == ZPFLIGHT_OVERSET || item->kind == ZPFLIGHT_AUTOFIT) && pdf) {
        if (ZPPage* page = zpDocGetPage(pdf, item->pageIndex)) {
          ZPVisual* v = zpPageLoadContents(page) == 0 ? zpPageFindFlightCheckObject(page, item) : nullptr;
          if (isTextGroup(v)) text = FlightCheckTextStart(galleyText(v));
          zpPageRelease(page);
        }
        // A page or box that cannot be read costs only its text; the error is cleared so that no
        // later message picks it up.
        dvkErrorClear();
      }
      m_pList->SetItem(row, RESULTS_COL_LOCATION, text);
      // Only a finding in a member has a file name to show; one in the portfolio's own document or
      // in a lone document gets a dash.
      const char* member = pdf && pdf != portfolio ? zpDocGetCollectionFileName(pdf, portfolio) : nullptr;
      m_pList->SetItem(row, RESULTS_COL_MEMBER, member ? wxString::FromUTF8(member) : wxString("-"));
      row++;
    }
  }
  m_pCounter->SetLabel(wxString::Format("%d", m_pList->GetItemCount()));
  // The remembered row is selected again where it still exists: with row 5 remembered and three
  // rows left, row 2 is taken. An empty list gives -1.
  SelectRow(std::min<long>(m_nSelectedRow, m_pList->GetItemCount() - 1));
  SetTitle(stringOr(4736, kCaption));
  UpdateFixButtons();
}

void CFlightCheckResults::SetFilter(int32_t kind, bool on) {
  if (kind < 0 || kind >= ZPFLIGHT_KIND_COUNT) return;
  m_filters.shown[kind] = on;
  // The filter can also be set from code, so the box is brought into line. SetValue sends no check
  // box event, so this does not call back into SetFilter.
  if (m_pBoxes[kind]) m_pBoxes[kind]->SetValue(on);
  Fill();
}

int32_t CFlightCheckResults::SelectedKind() const {
  const ZPFlightCheckItem* item = ItemOfRow(SelectedRow());
  return item ? item->kind : -1;
}

void CFlightCheckResults::OnSelectionChanged() {
  const long row = SelectedRow();
  // Losing the selection keeps the last row number, which lets Fill select that row again after it
  // has emptied the list.
  if (row >= 0) m_nSelectedRow = row;
  m_pView->Enable(row >= 0);
  UpdateFixButtons();
}

void CFlightCheckResults::UpdateFixButtons() {
  COrvaloUnekView* view = m_pFrame ? m_pFrame->ActiveView() : nullptr;
  // The editor must be on the box of the finding viewed last.
  const bool onBox = view && m_pSelectedObject && view->IsEditingText();
  // The kind comes from the row selected now, the box from the last View. They may belong to
  // different findings, which is why OnAutoFix views the selected one first.
  m_pAutoFix->Enable(AutoFixEnabled(SelectedKind(), onBox));
  m_pRecentLabel->Show(m_bRecentPages);
  // Showing or hiding the label changes the room the button row needs, so the sizers run again.
  Layout();
}

void CFlightCheckResults::View() {
  // Cleared first, so that an early exit leaves no box from an earlier finding for Auto Fix to
  // work on.
  m_pSelectedObject = nullptr;
  const ZPFlightCheckItem* item = ItemOfRow(SelectedRow());
  COrvaloUnekView* view = ViewOfItem(item, true);
  if (!view) {
    UpdateFixButtons();
    return;
  }
  ZPDoc* pdf = view->GetPdfDoc();
  // The index dates from the check and the document may have lost pages since, so it is tested
  // before use.
  if (item->pageIndex < 0 || item->pageIndex >= view->GetDocument()->GetPageCount()) return;
  // Looking at findings is no change: the view's moves record no undo step.
  zpSelectUndoSuspend(pdf, 1);
  // GetCurPageNum counts from 0 and GoToPageNum from 1: page index 4 is reached with 5.
  if (view->GetCurPageNum() != item->pageIndex) view->GoToPageNum(item->pageIndex + 1);
  ZPPage* page = zpDocGetPage(pdf, item->pageIndex);
  ZPVisual* v = page && zpPageLoadContents(page) == 0 ? zpPageFindFlightCheckObject(page, item) : nullptr;
  if (v) {
    // A locked box is shown all the same, and stays locked.
    const int locked = zpVisualIsLocked(v);
    if (locked) zpVisualSetLocked(v, 0);
    // An object that is not a text box needs no editor, so rc stays 0 and it still counts as
    // viewed.
    int rc = 0;
    if (isTextGroup(v)) {
      std::unique_ptr<ZPTLSelect, decltype(&free)> all(zpTLSelectGalley(v), &free);
      rc = all ? view->StartTextEdit(all.get(), true) : dvkErrorCodeOr(DVK_ERR_NO_SUCH_OBJECT);
    }
    // The lock goes back on whether or not the editor started.
    if (locked) zpVisualSetLocked(v, 1);
    if (!rc) m_pSelectedObject = v;
  }
  zpPageRelease(page);
  dvkErrorClear();
  // Pairs with the suspend above. A return between the two would leave undo recording suspended
  // for the document.
  zpSelectUndoSuspend(pdf, 0);
  view->RedrawAll();
  UpdateFixButtons();
}

void CFlightCheckResults::OnAutoFix() {
  const ZPFlightCheckItem* item = ItemOfRow(SelectedRow());
  COrvaloUnekView* view = ViewOfItem(item, true);
  if (!view) return;
  // View opens the editor on the box and sets m_pSelectedObject, which the rest of this method
  // works on; if it reached no text box, nothing is changed.
  View();
  if (!m_pSelectedObject || !isTextGroup(m_pSelectedObject)) return;
  auto* galley = reinterpret_cast<ZPTextGalley*>(m_pSelectedObject);
  const uint8_t align = zpGalleyGetVAlign(galley);
  // Written only when the code really changes, so a box already at Top is left alone.
  if (AutoFixAlignment(align) != align) zpGalleySetVAlign(galley, AutoFixAlignment(align));
  ZPAutofitSettings settings;
  zpTLAutofitInit(&settings);
  // Fonts and leading may both shrink; the settings not named here stay as zpTLAutofitInit left
  // them.
  settings.doShrink = settings.shrinkFonts = settings.shrinkLeading = 1;
  settings.minFontSize = 0.3f;
  int rc = zpGalleySetAutofit(&settings, galley);
  if (!rc) {
    // The box has changed once its settings are accepted, so the page and the document are marked
    // even if the reflow then fails.
    if (ZPPage* page = zpGalleyGetPage(galley)) zpPageSetEdited(page);
    if (CTextEditor* editor = view->GetTextEditor()) rc = editor->ReflowAndAlign(2);
    view->GetDocument()->SetModifiedFlag(true);
  }
  if (rc) ShowLastError();
  dvkErrorClear();
  // This frees the findings, so item must not be used after it.
  OnRefresh();
}

void CFlightCheckResults::OnTextFitting() {
  // The frame's own command does the work; neither the findings nor the selection is consulted.
  if (m_pFrame) m_pFrame->PostCommand(ID_TEXTFITTING);
}

void CFlightCheckResults::OnRefresh() {
  // The old findings go first, so if the check cannot run the list is empty and not out of date.
  // The stored rerun value survives this; a 0 is passed on as 1, because 0 would check without
  // listing.
  DropResults();
  // The check runs again over every page of the active document, when it may be changed.
  if (m_pFrame) RunFlightCheck(m_pFrame, m_nRerun ? m_nRerun : 1);
}

// ---- The frame's side ------------------------------------------------------------------------------

CFlightCheckResults* GetFlightCheckResults(ViewHost* frame, bool create) {
  if (!frame) return nullptr;
  // The window is looked up by name under the frame's own window, so no pointer to it is kept.
  // Reuse works because an ordinary close only hides it.
  if (auto* found = dynamic_cast<CFlightCheckResults*>(wxWindow::FindWindowByName(kPositionName, frame ? frame->HostWindow() : nullptr)))
    return found;
  if (!create) return nullptr;
  auto* results = new CFlightCheckResults(frame);
  results->Hide();
  return results;
}

void ShowFlightCheckResults(ViewHost* frame, COrvaloUnekView* view, ZPFlightCheck* results, bool recentPages,
                            int rerun) {
  CFlightCheckResults* window = GetFlightCheckResults(frame);
  if (!window) {
    // The caller has given up the findings, so with no window to take them they are freed here.
    zpFlightCheckFree(results);
    return;
  }
  // Has to come before Fill, which reads the stored findings, portfolio and row.
  window->SetResults(view, results, recentPages, rerun);
  window->Fill();
  window->Show();
  window->Raise();
  // The first finding is shown once the window is up.
  window->CallAfter([window] { window->View(); });
}

int RunFlightCheck(ViewHost* frame, int show) {
  COrvaloUnekView* view = frame ? frame->ActiveView() : nullptr;
  COrvaloUnekDoc* doc = view ? view->GetDocument() : nullptr;
  ZPDoc* pdf = doc ? doc->GetPdfDoc() : nullptr;
  if (!pdf || !doc->GetEditorDoc() || !view->HasPermission(VIEW_PERM_MODIFY)) return 0;
  const wxString title = stringOr(866, "Preparing Problem Report");
  frame->ShowStatusText(title);
  ZPFlightCheck* check = nullptr;
  int failed = 0;
  {
    wxBusyCursor wait;
    failed = dvkDocProblemReport(doc->GetEditorDoc(), &check);
  }
  frame->ShowStatusText(wxString());
  // A check that could not be made is said; what it found is listed all the same. A stop by the user
  // needs no word.
  if (failed == DVK_ERR_CANCEL) failed = 0;
  if (!failed && check && check->status) {
    failed = check->status;
    // The check's own status becomes the current error, so the message below is read the same way
    // for either kind of failure.
    DVKERR(failed, "%s", check->statusMessage);
  }
  if (failed) AfxMessageBox(title + ": " + wxString::FromUTF8(dvkErrorGetMessage()), MB_OK | MB_ICONEXCLAMATION);
  // Cleared only now, because the message box above still reads the error's text.
  dvkErrorClear();
  if (!zpFlightCheckGetCount(check)) {
    zpFlightCheckFree(check);
    if (show && !failed) AfxMessageBox(stringOr(663, "No problems detected"), MB_OK | MB_ICONINFORMATION);
    // A window left from an earlier check is emptied so it does not go on listing old findings;
    // none is created just for that.
    if (CFlightCheckResults* window = GetFlightCheckResults(frame, false)) window->DropResults();
    return 1;
  }
  if (!show) {
    // Nobody takes over the findings in this case, so they are freed here.
    zpFlightCheckFree(check);
    return 1;
  }
  // The value of show is stored as the rerun value, so Refresh asks for the check with the same
  // number.
  ShowFlightCheckResults(frame, view, check, false, show);
  return 1;
}
